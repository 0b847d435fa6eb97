#pragma once

#include <QList>
#include <QObject>
#include <QString>

// One entry of the tray icon's menu. Entries are told apart by key; an entry
// without key and label is a separator.
struct TrayMenuItem {
    QString key;
    QString label;

    [[nodiscard]] static TrayMenuItem separator() { return {}; }
    [[nodiscard]] bool isSeparator() const { return key.isEmpty() && label.isEmpty(); }
    bool operator==(const TrayMenuItem &) const = default;
};

// The client's icon in the system tray with its context menu. The tray shell
// drives it; tests use a fake.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // `path` is a file or a Qt resource (":/...").
    virtual void setIcon(const QString &path) = 0;
    virtual void setToolTip(const QString &toolTip) = 0;
    virtual void setMenu(const QList<TrayMenuItem> &items) = 0;
    // Shows the menu at the pointer where the platform did not already.
    virtual void popUpMenu() = 0;
    // Takes the icon out of the tray.
    virtual void remove() = 0;
    // Whether the desktop shows tray icons at all, now.
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // Whether the desktop can show a short message from the icon (a balloon on
    // Windows): where it offers no other notifications, they go there.
    [[nodiscard]] virtual bool canShowMessages() const = 0;
    // Shows nothing while the icon is out of the tray.
    virtual void showMessage(const QString &title, const QString &body) = 0;

Q_SIGNALS:
    // A press on the icon: Qt::LeftButton or Qt::RightButton.
    void pressed(Qt::MouseButton button);
    void menuItemChosen(const QString &key);
    // A click on the message shown last.
    void messageClicked();
};
