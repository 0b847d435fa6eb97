/*
 * Keeps the effect of each call in public fields, so a test can arrange a failure or a delay
 * beforehand and read the state afterwards. The storage, launcher, notification and clipboard
 * methods are coroutines: they run at once up to their first wait, and an exception reaches the
 * caller through the awaited task. Window and tray calls pass through record(), which can also
 * feed a journal shared by several fakes. fakePlatformServices() builds a fresh set around a link
 * receiver supplied by the caller.
 */
#include "fakeplatform.h"

#include "async/signalwakeup.h"
#include "platform/storageerror.h"

#include <QCoroTimer>
#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

// The log entry and the keyring check happen at the call; failingReads and the entries are looked
// at after the delay. Two delayed reads started together bring mostReadsInFlight to 2, while the
// same reads awaited one after the other leave it at 1. The key is taken by value because it must
// outlive the wait.
QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key)
{
    log.append(u"read "_s + key);
    if (unavailable) {
        throw StorageError(u"no keyring"_s);
    }
    // Counted only after the keyring check, so a read refused there leaves no count behind.
    mostReadsInFlight = std::max(mostReadsInFlight, ++readsInFlight);
    if (const auto delay = readDelays.find(key); delay != readDelays.end()) {
        co_await QCoro::sleepFor(*delay);
    }
    // Lowered before the failure check, so that a read that throws also counts as answered.
    --readsInFlight;
    if (failingReads.contains(key)) {
        throw StorageError(u"cannot read "_s + key);
    }
    co_return entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt;
}

QCoro::Task<> MemoryCredentialStore::write(QString key, QString value)
{
    log.append(u"write "_s + key);
    // With writesBeforeFailure at 2, two writes take it to 1 and 0 and the third throws, as does
    // each later one until the test resets it. A negative value matches neither condition and so
    // sets no limit.
    if (unavailable || writesBeforeFailure == 0) {
        throw StorageError(u"no keyring"_s);
    }
    if (writesBeforeFailure > 0) {
        --writesBeforeFailure;
    }
    entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemoryCredentialStore::remove(QString key)
{
    log.append(u"remove "_s + key);
    // Removals do not use up writesBeforeFailure, and removing a key that is not there is no
    // error.
    if (unavailable) {
        throw StorageError(u"no keyring"_s);
    }
    entries.remove(key);
    co_return;
}

std::optional<QString> MemoryPreferencesStore::value(const QString &key) const
{
    // Asks contains() first, so a stored empty string stays distinct from a missing key.
    return entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt;
}

void MemoryPreferencesStore::remove(const QString &key)
{
    entries.remove(key);
}

void FakeWindowHost::setSkipTaskbar(bool skip)
{
    record(skip ? u"skipTaskbar"_s : u"joinTaskbar"_s);
}

void FakeWindowHost::restore()
{
    // Leaves `visible` alone: a hidden window that is restored stays hidden until show().
    minimized = false;
    record(u"restore"_s);
}

void FakeWindowHost::show()
{
    visible = true;
    record(u"show"_s);
}

void FakeWindowHost::hide()
{
    visible = false;
    record(u"hide"_s);
}

void FakeWindowHost::focus(const QString &activationToken)
{
    activationTokens.append(activationToken);
    record(u"focus"_s);
}

void FakeWindowHost::minimize()
{
    minimized = true;
    record(u"minimize"_s);
}

void FakeWindowHost::setCloseBlocked(bool blocked)
{
    closeBlocked = blocked;
    record(blocked ? u"blockClose"_s : u"allowClose"_s);
}

void FakeWindowHost::destroy()
{
    visible = false;
    destroyed = true;
    record(u"destroy"_s);
}

// Plays the user's part, so it does not call record(): `calls` and the journal hold only what the
// program asked for. While closing is blocked the window's state does not change.
void FakeWindowHost::requestClose()
{
    if (closeBlocked) {
        Q_EMIT closeRequested();
    } else {
        visible = false;
        destroyed = true;
    }
}

void FakeWindowHost::record(const QString &call)
{
    calls.append(call);
    // The journal is borrowed; the list must live as long as calls can still arrive.
    if (journal) {
        journal->append(call);
    }
}

void FakeTrayIcon::setIcon(const QString &path)
{
    icon = path;
    // Setting an icon is what makes the tray icon appear; remove() hides it but keeps the last
    // icon, tool tip and menu readable.
    shown = true;
    record(u"icon"_s);
}

void FakeTrayIcon::setToolTip(const QString &text)
{
    toolTip = text;
    record(u"toolTip"_s);
}

void FakeTrayIcon::setMenu(const QList<TrayMenuItem> &items)
{
    menu = items;
    record(u"menu"_s);
}

void FakeTrayIcon::popUpMenu()
{
    record(u"popUpMenu"_s);
}

void FakeTrayIcon::remove()
{
    shown = false;
    record(u"remove"_s);
}

void FakeTrayIcon::showMessage(const QString &title, const QString &body)
{
    messages.append({title, body});
    record(u"message"_s);
}

void FakeTrayIcon::record(const QString &call)
{
    calls.append(call);
    if (journal) {
        journal->append(call);
    }
}

QCoro::Task<bool> FakeUrlLauncher::open(QUrl uri)
{
    opened.append(uri);
    // The outcome is not reset afterwards, so it holds for later opens too until the test changes
    // it.
    if (outcome == Outcome::Throws) {
        throw std::runtime_error("no handler for the scheme");
    }
    co_return outcome == Outcome::Opens;
}

QCoro::Task<bool> FakeDesktopNotifications::registerApplication()
{
    ++registrations;
    if (registrationHeld) {
        // The signal is connected before the wait begins. `registrations` has already gone up, so
        // a test can see the pending registration, and `accepts` is read after the wait, so the
        // answer can still be chosen meanwhile.
        SignalWakeup answered;
        answered.on(this, &FakeDesktopNotifications::registrationAnswered);
        co_await answered.wait();
    }
    co_return accepts;
}

QCoro::Task<> FakeDesktopNotifications::show(DesktopNotification notification)
{
    // A refused notification does not enter `shown`.
    if (fails) {
        throw DesktopNotificationError(u"refused"_s);
    }
    shown.append(std::move(notification));
    co_return;
}

QCoro::Task<> FakeDesktopNotifications::withdraw(quint32 /*number*/, QString payload)
{
    withdrawn.append(std::move(payload));
    co_return;
}

QCoro::Task<> FakeClipboard::setText(QString text)
{
    texts.append(std::move(text));
    co_return;
}

void FakeLaunchAtLogin::setEnabled(bool on)
{
    // Thrown before the assignment, so a refused change leaves the old setting in place.
    if (refuses) {
        throw StorageError(u"the system refused"_s);
    }
    enabled = on;
}

PlatformServices fakePlatformServices(LinkReceiver *links)
{
    PlatformServices platform;
    platform.credentialStore = std::make_unique<MemoryCredentialStore>();
    platform.preferences = std::make_unique<MemoryPreferencesStore>();
    platform.clock = std::make_unique<FakeClock>();
    platform.urlLauncher = std::make_unique<FakeUrlLauncher>();
    platform.lifecycle = std::make_unique<FakeApplicationLifecycle>();
    platform.links = links;
    platform.trayIcon = std::make_unique<FakeTrayIcon>();
    platform.notifications = std::make_unique<FakeDesktopNotifications>();
    platform.clipboard = std::make_unique<FakeClipboard>();
    platform.systemResume = std::make_unique<FakeSystemResume>();
    platform.networkReachability = std::make_unique<FakeNetworkReachability>();
    platform.launchAtLogin = std::make_unique<FakeLaunchAtLogin>();
    return platform;
}
