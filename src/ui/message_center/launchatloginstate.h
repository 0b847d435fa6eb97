#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class AppServices;

// The account page's switch "开机时自动启动": the system's answer, read
// anew each time the page asks (the person may change it in the system's
// settings too), and the person's change, made at once. A change the
// system refuses is said in a notice and the switch shows what is true.
// Without the system's service (tests that leave it out) it is unavailable.
class LaunchAtLoginState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppServices *services READ services WRITE setServices NOTIFY servicesChanged REQUIRED)
    Q_PROPERTY(bool available READ isAvailable NOTIFY servicesChanged)
    Q_PROPERTY(bool enabled READ isEnabled NOTIFY enabledChanged)

public:
    using QObject::QObject;

    [[nodiscard]] AppServices *services() const { return m_services; }
    void setServices(AppServices *services);
    [[nodiscard]] bool isAvailable() const;
    [[nodiscard]] bool isEnabled() const { return m_enabled; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setEnabled(bool enabled);

Q_SIGNALS:
    void servicesChanged();
    void enabledChanged();
    void noticeRequested(const QString &text, bool error);

private:
    void show(bool enabled);

    QPointer<AppServices> m_services;
    bool m_enabled = false;
};
