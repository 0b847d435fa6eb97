#include "message_center/inbox.h"

#include "api/apiclient.h"
#include "controls/actionfailure.h"
#include "wire/serviceformaterror.h"

#include <QDateTime>
#include <QSet>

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

// The id as the service's paths take it; a message without a text id cannot be sent.
QString requireTextId(const Message &message)
{
    if (!message.hasTextId()) {
        throw ServiceFormatError(u"the message has no text \"id\""_s);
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

QString Inbox::countLine() const
{
    if (m_messages.count() < m_total) {
        return u"已加载 %1 条，共 %2 条结果"_s.arg(m_messages.count()).arg(m_total);
    }
    return u"共 %1 条结果"_s.arg(m_total);
}

void Inbox::setQueryText(const QString &text)
{
    if (m_queryText == text) {
        return;
    }
    m_queryText = text;
    Q_EMIT queryTextChanged();
}

void Inbox::setSourceText(const QString &text)
{
    if (m_sourceText == text) {
        return;
    }
    const Snapshot before = snapshot();
    m_sourceText = text;
    Q_EMIT sourceTextChanged();
    publish(before);
}

bool Inbox::moreFiltersMarked() const
{
    return !m_sourceText.trimmed().isEmpty() || !m_filters.level.isEmpty();
}

MessageFilters Inbox::filtersWithInputs() const
{
    MessageFilters filters = m_filters;
    filters.query = m_queryText.trimmed();
    filters.source = m_sourceText.trimmed();
    return filters;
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

void Inbox::clearInputs()
{
    setQueryText(QString());
    setSourceText(QString());
}

int Inbox::beginLoad()
{
    const Snapshot before = snapshot();
    m_loadingMore = false;
    publish(before);
    setLoading(true);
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
    publish(before);
}

void Inbox::endLoad(int ticket)
{
    if (isNewestLoad(ticket)) {
        setLoading(false);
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
    try {
        MessagePage page = co_await m_api->messages(query(m_page + 1));
        if (current()) {
            const Snapshot loaded = snapshot();
            QSet<QJsonValue> listed;
            for (const Message &message : m_messages.messages()) {
                listed.insert(message.identity());
            }
            QList<Message> fresh;
            for (Message &message : page.items) {
                if (!listed.contains(message.identity())) {
                    listed.insert(message.identity());
                    fresh.append(std::move(message));
                }
            }
            m_messages.append(fresh);
            showCounters(page);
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
        publish(settled);
    }
}

QCoro::Task<> Inbox::markRead(Message message)
{
    if (!m_api) {
        co_return;
    }
    QPointer<Inbox> self(this);
    co_await m_api->markRead(requireTextId(message));
    if (!self) {
        co_return;
    }
    const int row = m_messages.rowOf(message.identity());
    if (row >= 0 && m_messages.at(row).isUnread()) {
        showRead(row, m_messages.at(row).markedRead(localReadStamp()));
    }
}

QCoro::Task<> Inbox::deleteMessage(Message message)
{
    if (!m_api) {
        co_return;
    }
    QPointer<Inbox> self(this);
    co_await m_api->deleteMessage(requireTextId(message));
    if (self) {
        removeAt(m_messages.rowOf(message.identity()));
    }
}

void Inbox::apply(const MessageEvent &event)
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
        break;
    }
}

bool Inbox::matchesFilters(const Message &message) const
{
    if (m_filters.unreadOnly && !message.isUnread()) {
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

void Inbox::listArrival(const Message &message)
{
    const Snapshot before = snapshot();
    bool listed = false;
    for (int row = m_messages.rowOf(message.identity()); row >= 0; row = m_messages.rowOf(message.identity())) {
        listed = true;
        m_messages.removeRow(row);
    }
    if (!listed) {
        ++m_allTotal;
        ++m_unreadTotal;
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
        .moreFiltersMarked = moreFiltersMarked(),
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
    if (before.moreFiltersMarked != moreFiltersMarked()) {
        Q_EMIT moreFiltersMarkedChanged();
    }
}
