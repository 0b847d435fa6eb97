#pragma once

#include <QProcess>
#include <QString>

// An X server of the test's own (Xvfb: no TCP, no window manager) for what
// Qt's offscreen platform lacks, such as a system tray. Start it before the
// application object, point DISPLAY at name(); it ends with this object.
class PrivateDisplay
{
public:
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay &) = delete;
    PrivateDisplay &operator=(const PrivateDisplay &) = delete;

    // ":N", or empty when the server could not be started; error() says why.
    [[nodiscard]] QString name() const { return m_name; }
    [[nodiscard]] QString error() const { return m_error; }

private:
    QProcess m_server;
    QString m_name;
    QString m_error;
};
