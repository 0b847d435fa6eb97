#pragma once

#include "platform/applicationlifecycle.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "platform/desktopnotifications.h"
#include "platform/launchatlogin.h"
#include "platform/linkreceiver.h"
#include "platform/networkreachability.h"
#include "platform/platformservices.h"
#include "platform/preferencesstore.h"
#include "platform/securecredentialstore.h"
#include "platform/systemresume.h"
#include "platform/trayicon.h"
#include "platform/urllauncher.h"
#include "platform/windowhost.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <chrono>

// In-memory stand-ins for the operating-system services.

class MemoryCredentialStore final : public SecureCredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    QMap<QString, QString> entries;
    QStringList log; // "read key", "write key", "remove key", in call order
    bool unavailable = false; // every call throws StorageError, as without a keyring
    int writesBeforeFailure = -1; // when not negative, writes after that many throw StorageError
    // Reads of these keys answer only after the delay, from the entries as they are then.
    QMap<QString, std::chrono::milliseconds> readDelays;
    QSet<QString> failingReads; // reads of these keys throw StorageError naming the key, when they answer
    int readsInFlight = 0; // asked for and not yet answered
    int mostReadsInFlight = 0;
};

class MemoryPreferencesStore final : public PreferencesStore
{
public:
    [[nodiscard]] std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override { entries.insert(key, value); }
    void remove(const QString &key) override;

    QMap<QString, QString> entries;
};

class FakeClock final : public Clock
{
public:
    [[nodiscard]] QDateTime now() const override { return current; }
    QDateTime current = QDateTime::currentDateTime();
};

class FakeWindowHost final : public WindowHost
{
public:
    void setSkipTaskbar(bool skip) override;
    [[nodiscard]] bool isMinimized() const override { return minimized; }
    void restore() override;
    void show() override;
    void hide() override;
    void focus(const QString &activationToken) override;
    void minimize() override;
    [[nodiscard]] bool canMinimize() const override { return minimizable; }
    void setCloseBlocked(bool blocked) override;
    void destroy() override;
    // The title-bar close button: reported while closing is blocked, otherwise
    // the window closes for good.
    void requestClose();

    bool minimized = false;
    bool visible = false;
    bool minimizable = true;
    bool closeBlocked = false;
    bool destroyed = false;
    QStringList calls;
    QStringList *journal = nullptr; // when set, also gets every call, to see the order across fakes
    QStringList activationTokens; // the token of every focus call, empty where none came

private:
    void record(const QString &call);
};

class FakeTrayIcon final : public TrayIcon
{
public:
    void setIcon(const QString &path) override;
    void setToolTip(const QString &toolTip) override;
    void setMenu(const QList<TrayMenuItem> &items) override;
    void popUpMenu() override;
    void remove() override;
    [[nodiscard]] bool isAvailable() const override { return available; }
    [[nodiscard]] bool canShowMessages() const override { return messagesAvailable; }
    void showMessage(const QString &title, const QString &body) override;
    // What the desktop reports of the icon.
    void press(Qt::MouseButton button) { Q_EMIT pressed(button); }
    void choose(const QString &key) { Q_EMIT menuItemChosen(key); }
    void clickMessage() { Q_EMIT messageClicked(); }

    struct Message {
        QString title;
        QString body;
        bool operator==(const Message &) const = default;
    };

    bool available = true;
    bool messagesAvailable = true;
    QList<Message> messages; // every message shown, in order
    bool shown = false;
    QString icon;
    QString toolTip;
    QList<TrayMenuItem> menu;
    QStringList calls;
    QStringList *journal = nullptr; // as FakeWindowHost::journal

private:
    void record(const QString &call);
};

class FakeUrlLauncher final : public UrlLauncher
{
public:
    // What the system makes of the next open: it opens the URI, reports that it
    // could not, or fails outright (callers must treat both alike).
    enum class Outcome { Opens, Refuses, Throws };

    QCoro::Task<bool> open(QUrl uri) override;

    QList<QUrl> opened; // every URI asked for, also those that did not open
    Outcome outcome = Outcome::Opens;
};

class FakeLinkReceiver final : public LinkReceiver
{
public:
    void deliver(const QUrl &link, const QString &activationToken = QString()) { Q_EMIT linkReceived(link, activationToken); }
};

class FakeDesktopNotifications final : public DesktopNotifications
{
    Q_OBJECT

public:
    QCoro::Task<bool> registerApplication() override;
    // With `registrationHeld`, a registration waits for this.
    void answerRegistration() { Q_EMIT registrationAnswered(); }
    QCoro::Task<> show(DesktopNotification notification) override;
    QCoro::Task<> withdraw(quint32 number, QString payload) override;
    // A click on a notification, as the system reports it.
    void click(const QString &payload, const QString &activationToken = QString()) { Q_EMIT activated(payload, activationToken); }
    // The system's notification service starting after the client.
    void appear() { Q_EMIT serviceAppeared(); }

    bool accepts = true;
    bool registrationHeld = false;
    bool fails = false; // show throws DesktopNotificationError
    int registrations = 0;
    QList<DesktopNotification> shown;
    QStringList withdrawn; // the payloads taken back, in order

Q_SIGNALS:
    void registrationAnswered();
};

class FakeClipboard final : public Clipboard
{
    Q_OBJECT

public:
    QCoro::Task<> setText(QString text) override;

    QStringList texts; // every text put on it, in order
};

class FakeApplicationLifecycle final : public ApplicationLifecycle
{
public:
    void resume() { Q_EMIT resumed(); }
};

class FakeSystemResume final : public SystemResume
{
public:
    // The machine waking from suspend, as the system reports it.
    void wake() { Q_EMIT resumedFromSleep(); }
};

class FakeNetworkReachability final : public NetworkReachability
{
public:
    void watch() override { watching = true; }
    // The network coming back after it was gone, as the system reports it,
    // also before watch(): the message center's own tests never call it.
    void comeBack() { Q_EMIT backOnline(); }

    bool watching = false; // start-up asked it to follow the system
};

class FakeLaunchAtLogin final : public LaunchAtLogin
{
public:
    [[nodiscard]] bool isEnabled() const override { return enabled; }
    void setEnabled(bool on) override;

    bool enabled = false;
    bool refuses = false; // the system refuses every change
};

// Every service as one of the stand-ins above, each with its defaults.
[[nodiscard]] PlatformServices fakePlatformServices(LinkReceiver *links);
