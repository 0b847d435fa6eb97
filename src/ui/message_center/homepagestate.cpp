#include "message_center/homepagestate.h"

#include "api/apiclient.h"
#include "api/apiexception.h"
#include "async/detachedtask.h"
#include "async/ownedcoroutine.h"
#include "async/signalwakeup.h"
#include "controls/actionfailure.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"
#include "message_center/messagepresentation.h"
#include "notifications/notificationservice.h"
#include "platform/clipboard.h"
#include "wire/serviceformaterror.h"

#include <QDateTime>
#include <QSet>

using namespace Qt::StringLiterals;

namespace
{
const QString createdType = u"message.created"_s;
const QString readType = u"message.read"_s;
const QString deletedType = u"message.deleted"_s;

// Counters are only lowered while above 0, so local updates never make them negative.
void lower(int &counter)
{
    if (counter > 0) {
        --counter;
    }
}

// A record's "id", with an absent one read as null, so that both compare alike.
QJsonValue idOf(const QJsonObject &record)
{
    const QJsonValue id = record.value(u"id"_s);
    return id.isUndefined() ? QJsonValue(QJsonValue::Null) : id;
}

// The id as the service's paths take it; a record without a text id cannot be sent.
QString requireTextId(const QJsonObject &record)
{
    const QJsonValue id = record.value(u"id"_s);
    if (!id.isString()) {
        throw ServiceFormatError(u"the message has no text \"id\""_s);
    }
    return id.toString();
}

// The current local date-time as the client stores a read mark: milliseconds
// and no zone. QDateTime has no microseconds, so those digits never appear.
QString localReadStamp()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

QVariantMap dialogFields(const QJsonObject &record)
{
    const LevelVisual visual = levelVisual(record);
    return {
        {u"id"_s, record.value(u"id"_s).toString()},
        {u"title"_s, record.value(u"title"_s).toString()},
        {u"body"_s, record.value(u"body"_s).toString()},
        {u"level"_s, visual.key},
        {u"levelLabel"_s, visual.label},
        {u"sourceName"_s, sourceName(record)},
        {u"timeText"_s, formatTime(record.value(u"created_at"_s), QDateTime::currentDateTime())},
    };
}

QCoro::Task<> ignoreResult(QCoro::Task<bool> task)
{
    co_await std::move(task);
}
}

HomePageState::HomePageState(QObject *parent)
    : QObject(parent)
{
    m_reconnectTimer.setSingleShot(true);
    m_reconnectTimer.setInterval(reconnectDelay);
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { startDetached(connectAndLoad(), "reconnecting the message stream"); });
    m_downTicker.setInterval(std::chrono::seconds(30));
    connect(&m_downTicker, &QTimer::timeout, this, &HomePageState::liveStatusChanged);
}

HomePageState::~HomePageState()
{
    m_reconnectTimer.stop();
    // Drops the listeners and with them the streams' connections.
    m_listener.reset();
    m_retiringListener.reset();
}

HomePageState::View HomePageState::view() const
{
    if (m_loadError) {
        return View::Error;
    }
    return m_profile ? View::Ready : View::Loading;
}

QString HomePageState::loadErrorText() const
{
    if (!m_loadError) {
        return {};
    }
    try {
        std::rethrow_exception(m_loadError);
    } catch (const ApiException &error) {
        return error.message();
    } catch (...) {
        return u"操作失败，请稍后重试"_s;
    }
}

void HomePageState::setSection(Section section)
{
    if (m_section == section) {
        return;
    }
    m_section = section;
    Q_EMIT sectionChanged();
}

QString HomePageState::displayName() const
{
    return ::displayName(m_profile.value_or(QJsonObject()));
}

QString HomePageState::initial() const
{
    return ::initial(displayName());
}

QString HomePageState::account() const
{
    return m_profile ? m_profile->value(u"account"_s).toString() : QString();
}

QString HomePageState::countLine() const
{
    if (m_messages.count() < m_total) {
        return u"已加载 %1 条，共 %2 条结果"_s.arg(m_messages.count()).arg(m_total);
    }
    return u"共 %1 条结果"_s.arg(m_total);
}

bool HomePageState::canLoadMore() const
{
    return m_messages.count() < m_total;
}

void HomePageState::setQueryText(const QString &text)
{
    if (m_queryText == text) {
        return;
    }
    m_queryText = text;
    Q_EMIT queryTextChanged();
}

void HomePageState::setSourceText(const QString &text)
{
    if (m_sourceText == text) {
        return;
    }
    const Snapshot before = snapshot();
    m_sourceText = text;
    Q_EMIT sourceTextChanged();
    publish(before);
}

bool HomePageState::filtersActive() const
{
    return m_unreadOnly || !m_queryFilter.isEmpty() || !m_sourceFilter.isEmpty() || !m_levelFilter.isEmpty();
}

bool HomePageState::moreFiltersMarked() const
{
    return !m_sourceText.trimmed().isEmpty() || !m_levelFilter.isEmpty();
}

QCoro::Task<> HomePageState::load()
{
    QPointer<HomePageState> self(this);
    const int generation = ++m_loadGeneration;
    const Snapshot before = snapshot();
    m_loadError = nullptr;
    m_loadingMore = false;
    publish(before);
    setRefreshing(true);
    if (!m_api) {
        setRefreshing(false);
        qCWarning(lcUi) << "The message center has no service client to load from";
        co_return;
    }

    // Both requests are on their way before either is awaited.
    QCoro::Task<QJsonObject> profileRequest = m_api->me();
    QCoro::Task<MessagePage> pageRequest = m_api->messages({
        .level = m_levelFilter,
        .search = m_queryFilter,
        .source = m_sourceFilter,
        .unreadOnly = m_unreadOnly,
    });
    std::exception_ptr failure;
    QJsonObject profile;
    MessagePage page;
    try {
        profile = co_await std::move(profileRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        page = co_await std::move(pageRequest);
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    if (!self || generation != m_loadGeneration) {
        co_return;
    }

    const Snapshot loaded = snapshot();
    if (failure) {
        qCDebug(lcUi).noquote() << "Loading the message center failed:" << describeFailure(failure);
        m_loadError = failure;
    } else {
        m_profile = std::move(profile);
        m_messages.reset(std::move(page.items));
        m_page = page.page;
        m_total = page.total;
        m_allTotal = page.allTotal;
        m_unreadTotal = page.unreadTotal;
    }
    publish(loaded);
    setRefreshing(false);
}

void HomePageState::setRefreshing(bool refreshing)
{
    if (m_refreshing != refreshing) {
        m_refreshing = refreshing;
        Q_EMIT refreshingChanged();
    }
}

QCoro::Task<> HomePageState::loadMore()
{
    if (m_loadingMore || m_messages.count() >= m_total || !m_api) {
        co_return;
    }
    QPointer<HomePageState> self(this);
    const int generation = m_loadGeneration;
    const Snapshot before = snapshot();
    m_loadingMore = true;
    publish(before);

    const auto current = [&] { return self && generation == m_loadGeneration; };
    try {
        MessagePage page = co_await m_api->messages({
            .level = m_levelFilter,
            .search = m_queryFilter,
            .source = m_sourceFilter,
            .unreadOnly = m_unreadOnly,
            .page = m_page + 1,
        });
        if (current()) {
            const Snapshot loaded = snapshot();
            QSet<QJsonValue> held;
            for (const QJsonObject &record : m_messages.records()) {
                held.insert(idOf(record));
            }
            QList<QJsonObject> fresh;
            for (QJsonObject &record : page.items) {
                const QJsonValue id = idOf(record);
                if (!held.contains(id)) {
                    held.insert(id);
                    fresh.append(std::move(record));
                }
            }
            m_messages.append(fresh);
            m_page = page.page;
            m_total = page.total;
            m_allTotal = page.allTotal;
            m_unreadTotal = page.unreadTotal;
            publish(loaded);
        }
    } catch (const ApiException &error) {
        if (current()) {
            showNotice(error.message(), true);
        }
    } catch (...) {
        const QString notice = unexpectedFailureNotice("loading more messages");
        if (current()) {
            showNotice(notice, true);
        }
    }
    if (current()) {
        const Snapshot settled = snapshot();
        m_loadingMore = false;
        publish(settled);
    }
}

QCoro::Task<> HomePageState::setLevelFilter(QString level)
{
    const QString query = m_queryText.trimmed();
    const QString source = m_sourceText.trimmed();
    if (m_levelFilter == level && m_queryFilter == query && m_sourceFilter == source) {
        co_return;
    }
    const Snapshot before = snapshot();
    m_levelFilter = level;
    m_queryFilter = query;
    m_sourceFilter = source;
    publish(before);
    co_await load();
}

QCoro::Task<> HomePageState::setUnreadFilter(bool unreadOnly)
{
    const QString query = m_queryText.trimmed();
    const QString source = m_sourceText.trimmed();
    if (m_unreadOnly == unreadOnly && m_queryFilter == query && m_sourceFilter == source) {
        co_return;
    }
    const Snapshot before = snapshot();
    m_unreadOnly = unreadOnly;
    m_queryFilter = query;
    m_sourceFilter = source;
    publish(before);
    co_await load();
}

QCoro::Task<> HomePageState::applyTextFilters()
{
    const QString query = m_queryText.trimmed();
    const QString source = m_sourceText.trimmed();
    if (m_queryFilter == query && m_sourceFilter == source) {
        co_return;
    }
    const Snapshot before = snapshot();
    m_queryFilter = query;
    m_sourceFilter = source;
    publish(before);
    co_await load();
}

QCoro::Task<> HomePageState::clearFilters()
{
    setQueryText(QString());
    setSourceText(QString());
    const Snapshot before = snapshot();
    m_queryFilter.clear();
    m_sourceFilter.clear();
    m_levelFilter.clear();
    m_unreadOnly = false;
    publish(before);
    co_await load();
}

QCoro::Task<> HomePageState::openMessage(QJsonObject record)
{
    QPointer<HomePageState> self(this);
    if (isUnread(record)) {
        if (!m_api) {
            co_return;
        }
        // Not optimistic: the list changes only once the service has confirmed.
        // A failure ends the operation here, without a dialog and without a notice.
        co_await m_api->markRead(requireTextId(record));
        if (!self) {
            co_return;
        }
        const int row = rowOf(idOf(record));
        if (row >= 0 && isUnread(m_messages.at(row))) {
            const Snapshot before = snapshot();
            lower(m_unreadTotal);
            if (m_unreadOnly) {
                m_messages.removeRow(row);
                lower(m_total);
            } else {
                QJsonObject marked = m_messages.at(row);
                marked.insert(u"read_at"_s, localReadStamp());
                m_messages.replace(row, marked);
            }
            publish(before);
        }
    }
    Q_EMIT messageDialogRequested(dialogFields(record));
}

QCoro::Task<bool> HomePageState::deleteMessage(QJsonObject record)
{
    QPointer<HomePageState> self(this);
    const QJsonValue title = record.value(u"title"_s);
    // Listening before asking, so that an answer given at once is not missed.
    // The wait also ends when the state goes unanswered (signed out while the
    // question is open): a wait for a signal of a deleted sender would
    // otherwise hold this frame forever.
    const auto answer = std::make_shared<std::optional<bool>>();
    const QMetaObject::Connection recording = connect(this, &HomePageState::deleteConfirmationAnswered, this, [answer](bool confirmed) {
        if (!answer->has_value()) {
            *answer = confirmed;
        }
    });
    SignalWakeup answered;
    answered.on(this, &HomePageState::deleteConfirmationAnswered);
    answered.on(this, &QObject::destroyed);
    Q_EMIT deleteConfirmationRequested(title.isUndefined() || title.isNull() ? u"这条消息"_s : title.toString());
    co_await answered.wait();
    if (!self) {
        co_return false;
    }
    disconnect(recording);
    if (!answer->value_or(false) || !m_api) {
        co_return false;
    }

    QString id;
    try {
        id = requireTextId(record);
        co_await m_api->deleteMessage(id);
    } catch (const ApiException &error) {
        if (self) {
            showNotice(error.message(), true);
        }
        co_return false;
    } catch (...) {
        const QString notice = unexpectedFailureNotice("deleting a message");
        if (self) {
            showNotice(notice, true);
        }
        co_return false;
    }
    if (!self) {
        co_return true;
    }
    removeMessage(id);
    showNotice(u"消息已删除，并同步到其他设备"_s, false);
    co_return true;
}

QCoro::Task<> HomePageState::copyAccount()
{
    if (!m_clipboard) {
        co_return;
    }
    QPointer<HomePageState> self(this);
    co_await m_clipboard->setText(account());
    if (self) {
        showNotice(u"鸣啾啾号已复制"_s, false);
    }
}

void HomePageState::removeMessage(const QString &id)
{
    removeAt(rowOf(QJsonValue(id)));
}

void HomePageState::onMessage(const MessageEvent &event, Announce announce)
{
    const QJsonValue id = idOf(event.data);
    if (event.type == createdType) {
        const Snapshot before = snapshot();
        bool held = false;
        for (int row = rowOf(id); row >= 0; row = rowOf(id)) {
            held = true;
            m_messages.removeRow(row);
        }
        if (!held) {
            ++m_allTotal;
            ++m_unreadTotal;
        }
        if (matchesActiveFilters(event.data)) {
            m_messages.insertFront(event.data);
            if (!held) {
                ++m_total;
            }
            // Arrivals never grow the list past the pages the person asked for.
            if (m_messages.count() > pageSize * m_page) {
                m_messages.removeRow(m_messages.count() - 1);
            }
        }
        publish(before);
        // The error view gives way to a load, which also fetches what the
        // failed one lacked: the loading view never shows without one running.
        if (m_loadError) {
            refresh();
        }
        // Every new message is announced, also one already listed or filtered out.
        if (m_notifications && announce == Announce::Yes) {
            startDetached(m_notifications->showMessage(event.data), "showing a desktop notification");
        }
    } else if (event.type == readType) {
        const int row = rowOf(id);
        if (row < 0) {
            return;
        }
        const Snapshot before = snapshot();
        if (isUnread(m_messages.at(row))) {
            lower(m_unreadTotal);
        }
        if (m_unreadOnly) {
            m_messages.removeRow(row);
            lower(m_total);
        } else {
            m_messages.replace(row, event.data);
        }
        publish(before);
    } else if (event.type == deletedType) {
        removeAt(rowOf(id));
    }
}

bool HomePageState::matchesActiveFilters(const QJsonObject &record) const
{
    if (m_unreadOnly && !isUnread(record)) {
        return false;
    }
    if (!m_levelFilter.isEmpty() && record.value(u"level"_s) != QJsonValue(m_levelFilter)) {
        return false;
    }
    if (!m_sourceFilter.isEmpty() && !record.value(u"source_name"_s).toString().toLower().contains(m_sourceFilter.toLower())) {
        return false;
    }
    if (m_queryFilter.isEmpty()) {
        return true;
    }
    const QString query = m_queryFilter.toLower();
    return record.value(u"title"_s).toString().toLower().contains(query) || record.value(u"body"_s).toString().toLower().contains(query);
}

void HomePageState::refresh()
{
    startDetached(load(), "loading the message center");
}

void HomePageState::requestLoadMore()
{
    startDetached(loadMore(), "loading more messages");
}

void HomePageState::chooseLevel(const QString &level)
{
    startDetached(setLevelFilter(level), "filtering by level");
}

void HomePageState::chooseUnreadOnly(bool unreadOnly)
{
    // The option already chosen takes no taps: not even text typed but not
    // yet searched for is applied by it.
    if (unreadOnly == m_unreadOnly) {
        return;
    }
    startDetached(setUnreadFilter(unreadOnly), "filtering unread messages");
}

void HomePageState::submitTextFilters()
{
    startDetached(applyTextFilters(), "searching messages");
}

void HomePageState::resetFilters()
{
    startDetached(clearFilters(), "clearing the filters");
}

void HomePageState::open(int row)
{
    if (row >= 0 && row < m_messages.count()) {
        startDetached(openMessage(m_messages.at(row)), "opening a message");
    }
}

void HomePageState::remove(int row)
{
    if (row >= 0 && row < m_messages.count()) {
        startDetached(ignoreResult(deleteMessage(m_messages.at(row))), "deleting a message");
    }
}

void HomePageState::copyAccountNumber()
{
    startDetached(copyAccount(), "copying the account number");
}

void HomePageState::signOut()
{
    // Not awaited: logout always ends in a cleared session, and the root then leaves this screen.
    if (m_api) {
        startDetached(m_api->logout(), "signing out");
    }
}

void HomePageState::answerDeleteConfirmation(bool confirmed)
{
    Q_EMIT deleteConfirmationAnswered(confirmed);
}

HomePageState::Snapshot HomePageState::snapshot() const
{
    return {
        .view = view(),
        .loadErrorText = loadErrorText(),
        .displayName = displayName(),
        .account = account(),
        .total = m_total,
        .allTotal = m_allTotal,
        .unreadTotal = m_unreadTotal,
        .count = m_messages.count(),
        .loadingMore = m_loadingMore,
        .unreadOnly = m_unreadOnly,
        .levelFilter = m_levelFilter,
        .filtersActive = filtersActive(),
        .moreFiltersMarked = moreFiltersMarked(),
    };
}

void HomePageState::publish(const Snapshot &before)
{
    if (before.view != view() || before.loadErrorText != loadErrorText()) {
        Q_EMIT viewChanged();
    }
    if (before.displayName != displayName() || before.account != account()) {
        Q_EMIT profileChanged();
    }
    if (before.total != m_total || before.allTotal != m_allTotal || before.unreadTotal != m_unreadTotal || before.count != m_messages.count()) {
        Q_EMIT countersChanged();
    }
    if (before.loadingMore != m_loadingMore) {
        Q_EMIT loadingMoreChanged();
    }
    if (before.unreadOnly != m_unreadOnly || before.levelFilter != m_levelFilter || before.filtersActive != filtersActive()) {
        Q_EMIT filtersChanged();
    }
    if (before.moreFiltersMarked != moreFiltersMarked()) {
        Q_EMIT moreFiltersMarkedChanged();
    }
}

int HomePageState::rowOf(const QJsonValue &id) const
{
    const QList<QJsonObject> &records = m_messages.records();
    for (int row = 0; row < records.size(); ++row) {
        if (idOf(records.at(row)) == id) {
            return row;
        }
    }
    return -1;
}

void HomePageState::removeAt(int row)
{
    if (row < 0) {
        return;
    }
    const Snapshot before = snapshot();
    const bool unread = isUnread(m_messages.at(row));
    m_messages.removeRow(row);
    lower(m_total);
    lower(m_allTotal);
    if (unread) {
        lower(m_unreadTotal);
    }
    publish(before);
}

void HomePageState::showNotice(const QString &text, bool error)
{
    Q_EMIT noticeRequested(text, error);
}
