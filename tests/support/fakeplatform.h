#pragma once

#include "platform/clock.h"
#include "platform/desktopnotifications.h"
#include "platform/linkreceiver.h"
#include "platform/preferencesstore.h"
#include "platform/securecredentialstore.h"
#include "platform/urllauncher.h"
#include "platform/windowhost.h"

#include <QMap>
#include <QStringList>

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
};

class MemoryPreferencesStore final : public PreferencesStore
{
public:
    [[nodiscard]] std::optional<QString> value(const QString &key) const override;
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
    void focus() override;

    bool minimized = false;
    bool visible = false;
    QStringList calls;
};

class FakeUrlLauncher final : public UrlLauncher
{
public:
    QCoro::Task<bool> open(QUrl uri) override;

    QList<QUrl> opened;
    bool succeeds = true;
};

class FakeLinkReceiver final : public LinkReceiver
{
public:
    void deliver(const QUrl &link) { Q_EMIT linkReceived(link); }
};

class FakeDesktopNotifications final : public DesktopNotifications
{
public:
    QCoro::Task<bool> registerApplication() override;
    QCoro::Task<> show(DesktopNotification notification) override;
    // A click on a notification, as the system reports it.
    void click(const QString &payload) { Q_EMIT activated(payload); }

    bool accepts = true;
    bool fails = false; // show throws DesktopNotificationError
    int registrations = 0;
    QList<DesktopNotification> shown;
};
