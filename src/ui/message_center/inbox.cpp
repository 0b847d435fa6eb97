#include "message_center/inbox.h"

#include "api/apiclient.h"
#include "async/signalwakeup.h"
#include "controls/actionfailure.h"
#include "logging/logcategories.h"
#include "wire/serviceformaterror.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace
{
// Counters are only lowered while above 0, so local updates never make them negative.
void lower(int &counter)
{
    if (counter > 0) {
        --counter;
    }
}

// The id as the service's paths take it; a message without one cannot be sent.
QString requireId(const Message &message)
{
    if (!message.identity().isValid()) {
        throw ServiceFormatError(u"the message has no \"id\""_s);
    }
    return message.id();
}

// The current local date-time as the client stores a read mark: milliseconds
// and no zone. QDateTime has no microseconds, so those digits never appear.
QString localReadStamp()
{
    return QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

bool containsFolded(const QString &text, const QString &part)
{
    return text.toLower().contains(part.toLower());
}
}

Inbox::Inbox(QObject *parent)
    : QObject(parent)
{
}

void Inbox::setApi(ApiClient *api)
{
    m_api = api;
}

bool Inbox::applyFilters(const MessageFilters &filters)
{
    if (filters == m_filters) {
        return false;
    }
    const Snapshot before = snapshot();
    m_filters = filters;
    publish(before);
    return true;
}

int Inbox::beginLoad()
{
    const Snapshot before = snapshot();
    m_loadingMore = false;
    m_sinceLoadMore.clear();
    publish(before);
    setLoading(true);
    // The page about to be asked for shows what happened before it was read;
    // what the stream brings from now on may or may not be in it.
    m_sinceLoad.clear();
    return ++m_loadTicket;
}

void Inbox::showFirstPage(int ticket, MessagePage page)
{
    if (!isNewestLoad(ticket)) {
        return;
    }
    const Snapshot before = snapshot();
    m_messages.reset(std::move(page.items));
    showCounters(page);
    m_position = StreamPosition::of(page);
    for (const MessageEvent &event : std::exchange(m_sinceLoad, {})) {
        applyEvent(event);
    }
    publish(before);
    checkStreamCovered();
}

void Inbox::endLoad(int ticket)
{
    if (isNewestLoad(ticket)) {
        m_sinceLoad.clear();
        setLoading(false);
        checkStreamCovered();
    }
}

void Inbox::streamStartsAt(StreamPosition start)
{
    m_streamStart = start;
    checkStreamCovered();
}

void Inbox::checkStreamCovered()
{
    // A load under way may bring a page that covers it; its end checks again.
    if (!m_loading && m_position && m_streamStart && *m_streamStart > *m_position) {
        qCDebug(lcUi) << "The message stream starts after the list: reloading the first page";
        m_streamStart.reset();
        Q_EMIT reloadNeeded();
    }
}

QCoro::Task<> Inbox::loadMore()
{
    if (m_loadingMore || !canLoadMore() || !m_api) {
        co_return;
    }
    QPointer<Inbox> self(this);
    const int ticket = m_loadTicket;
    const Snapshot before = snapshot();
    m_loadingMore = true;
    publish(before);

    // A load of the first page since makes this page moot.
    const auto current = [&] { return self && isNewestLoad(ticket); };
    m_sinceLoadMore.clear();
    try {
        MessagePage page = co_await m_api->messages(query(m_page + 1));
        const std::optional<StreamPosition> pagePosition = StreamPosition::of(page);
        // Read after events the stream has not brought yet: they come in a
        // moment, and are counted as they come, before the rows they may
        // change are here.
        if (current() && pagePosition && m_position && *pagePosition > *m_position) {
            QTimer limit;
            limit.setSingleShot(true);
            limit.start(m_api ? m_api->answerLimit() : std::chrono::milliseconds(0));
            while (current() && m_position && *pagePosition > *m_position && limit.isActive()) {
                SignalWakeup wakeup;
                wakeup.onSignalOrGone(this, &Inbox::positionAdvanced);
                wakeup.on(&limit, &QTimer::timeout);
                co_await wakeup.wait();
            }
        }
        if (current()) {
            const Snapshot loaded = snapshot();
            QSet<MessageId> listed;
            for (const Message &message : m_messages.messages()) {
                listed.insert(message.identity());
            }
            QList<Message> fresh;
            QSet<MessageId> appended;
            for (Message &message : page.items) {
                if (!listed.contains(message.identity())) {
                    listed.insert(message.identity());
                    appended.insert(message.identity());
                    fresh.append(std::move(message));
                }
            }
            m_messages.append(fresh);
            if (pagePosition && m_position) {
                // The counters stand at the list's position already; what
                // came after the page was read changes its rows too.
                m_page = page.page;
                for (const MessageEvent &event : std::exchange(m_sinceLoadMore, {})) {
                    const std::optional<StreamPosition> at = StreamPosition::of(event);
                    if (at && *at > *pagePosition) {
                        bringUpToDate(event, appended);
                    }
                }
            } else {
                showCounters(page);
            }
            publish(loaded);
        }
    } catch (...) {
        const QString notice = failureNotice("loading more messages");
        if (current()) {
            Q_EMIT noticeRequested(notice, true);
        }
    }
    if (current()) {
        const Snapshot settled = snapshot();
        m_loadingMore = false;
        m_sinceLoadMore.clear();
        publish(settled);
    }
}

void Inbox::bringUpToDate(const MessageEvent &event, const QSet<MessageId> &loadedWithPage)
{
    const MessageId &identity = event.message.identity();
    if (!loadedWithPage.contains(identity)) {
        return;
    }
    // Only the row: the counters took the event when it came.
    const int row = m_messages.rowOf(identity);
    if (row < 0) {
        return;
    }
    switch (event.kind()) {
    case MessageEvent::Kind::Read:
        if (m_filters.unreadOnly) {
            m_messages.removeRow(row);
        } else {
            m_messages.replace(row, event.message);
        }
        break;
    case MessageEvent::Kind::Deleted:
    case MessageEvent::Kind::Created:
        // A new version of it is at the top already, or it no longer matches.
        m_messages.removeRow(row);
        break;
    case MessageEvent::Kind::Other:
    case MessageEvent::Kind::Position:
        break;
    }
}

QCoro::Task<> Inbox::markRead(Message message)
{
    if (!m_api) {
        co_return;
    }
    QPointer<Inbox> self(this);
    co_await m_api->markRead(requireId(message));
    if (!self) {
        co_return;
    }
    const int row = m_messages.rowOf(message.identity());
    if (row >= 0 && m_messages.at(row).isUnread()) {
        // Counted here, unless the stream's event was first.
        m_settledHere.insert(settledKey(MessageEvent::Kind::Read, message.identity()));
        showRead(row, m_messages.at(row).markedRead(localReadStamp()));
    }
}

QCoro::Task<> Inbox::deleteMessage(Message message)
{
    if (!m_api) {
        co_return;
    }
    QPointer<Inbox> self(this);
    co_await m_api->deleteMessage(requireId(message));
    if (!self) {
        co_return;
    }
    if (const int row = m_messages.rowOf(message.identity()); row >= 0) {
        m_settledHere.insert(settledKey(MessageEvent::Kind::Deleted, message.identity()));
        removeAt(row);
    }
}

void Inbox::apply(const MessageEvent &event)
{
    if (event.kind() == MessageEvent::Kind::Position) {
        return;
    }
    applyEvent(event);
    // Kept for a page on its way, which joins them when it lands.
    if (m_loading) {
        m_sinceLoad.append(event);
    }
    if (m_loadingMore) {
        m_sinceLoadMore.append(event);
    }
}

void Inbox::applyEvent(const MessageEvent &event)
{
    const std::optional<StreamPosition> at = StreamPosition::of(event);
    if (!at || !m_position) {
        applyUnpositioned(event);
        return;
    }
    if (*at <= *m_position) {
        return; // the list shows it already
    }
    m_position = at;
    applyPositioned(event);
    Q_EMIT positionAdvanced();
}

void Inbox::applyUnpositioned(const MessageEvent &event)
{
    switch (event.kind()) {
    case MessageEvent::Kind::Created:
        listArrival(event.message);
        break;
    case MessageEvent::Kind::Read: {
        if (const int row = m_messages.rowOf(event.message.identity()); row >= 0) {
            showRead(row, event.message);
        }
        break;
    }
    case MessageEvent::Kind::Deleted:
        removeAt(m_messages.rowOf(event.message.identity()));
        break;
    case MessageEvent::Kind::Other:
    case MessageEvent::Kind::Position:
        break;
    }
}

// With positions every event is news, reported once: a read or a deletion
// changes the counters even for a message the list has not loaded (the
// deletion carries the record as it was), and a new message counts as unread
// only when it is.
void Inbox::applyPositioned(const MessageEvent &event)
{
    const Message &message = event.message;
    const int row = m_messages.rowOf(message.identity());
    switch (event.kind()) {
    case MessageEvent::Kind::Created:
        listArrival(message, NewUnread::WhenUnread);
        return;
    case MessageEvent::Kind::Read:
        if (row >= 0) {
            showRead(row, message);
        } else if (!m_settledHere.remove(settledKey(MessageEvent::Kind::Read, message.identity()))) {
            const Snapshot before = snapshot();
            lower(m_unreadTotal);
            if (m_filters.unreadOnly && matchesFilters(message, ReadState::Ignored)) {
                lower(m_total);
            }
            publish(before);
        }
        return;
    case MessageEvent::Kind::Deleted:
        if (row >= 0) {
            removeAt(row);
        } else if (!m_settledHere.remove(settledKey(MessageEvent::Kind::Deleted, message.identity()))) {
            const Snapshot before = snapshot();
            lower(m_allTotal);
            // A record as it was tells the rest; a bare id does not.
            if (message.record().contains(u"read_at")) {
                if (message.isUnread()) {
                    lower(m_unreadTotal);
                }
                if (matchesFilters(message)) {
                    lower(m_total);
                }
            }
            publish(before);
        }
        return;
    case MessageEvent::Kind::Other:
    case MessageEvent::Kind::Position:
        return;
    }
}

QString Inbox::settledKey(MessageEvent::Kind kind, const MessageId &identity)
{
    return (kind == MessageEvent::Kind::Read ? u"read:"_s : u"deleted:"_s) + identity.text();
}

bool Inbox::matchesFilters(const Message &message) const
{
    return matchesFilters(message, ReadState::Counts);
}

bool Inbox::matchesFilters(const Message &message, ReadState readState) const
{
    if (readState == ReadState::Counts && m_filters.unreadOnly && !message.isUnread()) {
        return false;
    }
    if (!m_filters.level.isEmpty() && message.record().value(u"level") != QJsonValue(m_filters.level)) {
        return false;
    }
    if (!m_filters.source.isEmpty() && !containsFolded(message.sourceText(), m_filters.source)) {
        return false;
    }
    return m_filters.query.isEmpty() || containsFolded(message.title(), m_filters.query) || containsFolded(message.body(), m_filters.query);
}

void Inbox::listArrival(const Message &message, NewUnread newUnread)
{
    const Snapshot before = snapshot();
    bool listed = false;
    for (int row = m_messages.rowOf(message.identity()); row >= 0; row = m_messages.rowOf(message.identity())) {
        listed = true;
        m_messages.removeRow(row);
    }
    if (!listed) {
        ++m_allTotal;
        if (newUnread == NewUnread::Always || message.isUnread()) {
            ++m_unreadTotal;
        }
    }
    if (matchesFilters(message)) {
        m_messages.insertFront(message);
        if (!listed) {
            ++m_total;
        }
        // Arrivals never grow the list past the pages the person asked for.
        if (m_messages.count() > pageSize * m_page) {
            m_messages.removeRow(m_messages.count() - 1);
        }
    }
    publish(before);
}

void Inbox::showRead(int row, const Message &message)
{
    const Snapshot before = snapshot();
    if (m_messages.at(row).isUnread()) {
        lower(m_unreadTotal);
    }
    if (m_filters.unreadOnly) {
        m_messages.removeRow(row);
        lower(m_total);
    } else {
        m_messages.replace(row, message);
    }
    publish(before);
}

void Inbox::removeAt(int row)
{
    if (row < 0) {
        return;
    }
    const Snapshot before = snapshot();
    const bool unread = m_messages.at(row).isUnread();
    m_messages.removeRow(row);
    lower(m_total);
    lower(m_allTotal);
    if (unread) {
        lower(m_unreadTotal);
    }
    publish(before);
}

MessageQuery Inbox::query(int page) const
{
    return {
        .level = m_filters.level,
        .search = m_filters.query,
        .source = m_filters.source,
        .unreadOnly = m_filters.unreadOnly,
        .page = page,
    };
}

void Inbox::showCounters(const MessagePage &page)
{
    m_page = page.page;
    m_total = page.total;
    m_allTotal = page.allTotal;
    m_unreadTotal = page.unreadTotal;
}

void Inbox::setLoading(bool loading)
{
    if (m_loading != loading) {
        m_loading = loading;
        Q_EMIT loadingChanged();
    }
}

Inbox::Snapshot Inbox::snapshot() const
{
    return {
        .total = m_total,
        .allTotal = m_allTotal,
        .unreadTotal = m_unreadTotal,
        .count = m_messages.count(),
        .loadingMore = m_loadingMore,
        .filters = m_filters,
    };
}

void Inbox::publish(const Snapshot &before)
{
    if (before.total != m_total || before.allTotal != m_allTotal || before.unreadTotal != m_unreadTotal || before.count != m_messages.count()) {
        Q_EMIT countersChanged();
    }
    if (before.loadingMore != m_loadingMore) {
        Q_EMIT loadingMoreChanged();
    }
    if (before.filters.unreadOnly != m_filters.unreadOnly || before.filters.level != m_filters.level
        || (before.filters != MessageFilters()) != filtersActive()) {
        Q_EMIT filtersChanged();
    }
}
