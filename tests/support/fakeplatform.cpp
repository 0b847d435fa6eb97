#include "fakeplatform.h"

#include "platform/storageerror.h"

using namespace Qt::StringLiterals;

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key)
{
    log.append(u"read "_s + key);
    if (unavailable) {
        throw StorageError(u"no keyring"_s);
    }
    co_return entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt;
}

QCoro::Task<> MemoryCredentialStore::write(QString key, QString value)
{
    log.append(u"write "_s + key);
    if (unavailable) {
        throw StorageError(u"no keyring"_s);
    }
    entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryCredentialStore::remove(QString key)
{
    log.append(u"remove "_s + key);
    if (unavailable) {
        throw StorageError(u"no keyring"_s);
    }
    entries.remove(key);
    co_return;
}

std::optional<QString> MemoryPreferencesStore::value(const QString &key) const
{
    return entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt;
}

void MemoryPreferencesStore::remove(const QString &key)
{
    entries.remove(key);
}

void FakeWindowHost::setSkipTaskbar(bool skip)
{
    calls.append(skip ? u"skipTaskbar"_s : u"joinTaskbar"_s);
}

void FakeWindowHost::restore()
{
    minimized = false;
    calls.append(u"restore"_s);
}

void FakeWindowHost::show()
{
    visible = true;
    calls.append(u"show"_s);
}

void FakeWindowHost::hide()
{
    visible = false;
    calls.append(u"hide"_s);
}

void FakeWindowHost::focus()
{
    calls.append(u"focus"_s);
}

QCoro::Task<bool> FakeUrlLauncher::open(QUrl uri)
{
    opened.append(uri);
    co_return succeeds;
}

QCoro::Task<bool> FakeDesktopNotifications::registerApplication()
{
    ++registrations;
    co_return accepts;
}

QCoro::Task<> FakeDesktopNotifications::show(DesktopNotification notification)
{
    if (fails) {
        throw DesktopNotificationError(u"refused"_s);
    }
    shown.append(std::move(notification));
    co_return;
}
