#pragma once

#include "api/messageevent.h"
#include "api/messagepage.h"
#include "api/messagequery.h"
#include "api/streamposition.h"
#include "message_center/messagelistmodel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QtQml/qqmlregistration.h>

class ApiClient;

// The filters a page of the inbox is fetched through. Empty texts filter nothing.
struct MessageFilters {
    bool unreadOnly = false;
    QString level;
    QString query;
    QString source;

    bool operator==(const MessageFilters &) const = default;
};

// The inbox as the list shows it: the loaded messages, the three counters,
// paging, the applied filters, and the rules by which the stream's events
// change what is loaded. It fetches the
// further pages itself; the first page comes from the screen's load, which
// asks for the profile alongside it.
//
// Where the service says at which of the account's events a page was read,
// the list stands at a position: it shows everything up to it, and an event
// of the stream is applied only when it comes after it. A page answered
// while events kept coming is joined to them the same way: the events that
// came meanwhile are applied again on top of it when they are later than
// the page. Without positions each event is applied once as it comes, and
// again on a first page that lands after it (best effort).
class Inbox : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the message center's state")

    Q_PROPERTY(MessageListModel *messages READ messages CONSTANT)
    Q_PROPERTY(int total READ total NOTIFY countersChanged)
    Q_PROPERTY(int allTotal READ allTotal NOTIFY countersChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY countersChanged)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY countersChanged)
    Q_PROPERTY(bool loadingMore READ isLoadingMore NOTIFY loadingMoreChanged)
    // A load of the first page (first, refresh, pull-down, retry, filter
    // change) has not finished yet: the pull-down indicator spins until it has.
    Q_PROPERTY(bool loading READ isLoading NOTIFY loadingChanged)
    // The applied filters.
    Q_PROPERTY(bool unreadOnly READ unreadOnly NOTIFY filtersChanged)
    Q_PROPERTY(QString levelFilter READ levelFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool filtersActive READ filtersActive NOTIFY filtersChanged)

public:
    static constexpr int pageSize = MessageQuery::pageSize;

    explicit Inbox(QObject *parent = nullptr);

    void setApi(ApiClient *api);

    [[nodiscard]] MessageListModel *messages() { return &m_messages; }
    [[nodiscard]] const MessageListModel &list() const { return m_messages; }
    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] int allTotal() const { return m_allTotal; }
    [[nodiscard]] int unreadTotal() const { return m_unreadTotal; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] bool canLoadMore() const { return m_messages.count() < m_total; }
    [[nodiscard]] bool isLoadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] const MessageFilters &filters() const { return m_filters; }
    [[nodiscard]] bool unreadOnly() const { return m_filters.unreadOnly; }
    [[nodiscard]] QString levelFilter() const { return m_filters.level; }
    [[nodiscard]] bool filtersActive() const { return m_filters != MessageFilters(); }

    // Applies `filters`; false when they are the applied ones already.
    bool applyFilters(const MessageFilters &filters);

    // Loading the first page: begin returns the load's ticket and ends any
    // load-more; the answer is shown only for the newest ticket.
    [[nodiscard]] int beginLoad();
    [[nodiscard]] bool isNewestLoad(int ticket) const { return ticket == m_loadTicket; }
    [[nodiscard]] MessageQuery firstPageQuery() const { return query(1); }
    // Shows the page the newest load brought.
    void showFirstPage(int ticket, MessagePage page);
    // Ends the newest load, whether it brought a page or failed.
    void endLoad(int ticket);

    QCoro::Task<> loadMore();
    // Marks a message read on the service; the list changes only once it confirmed.
    QCoro::Task<> markRead(Message message);
    QCoro::Task<> deleteMessage(Message message);

    // An event of the stream: a new message is listed when it passes the
    // filters, a read one changes its row, a deleted one goes.
    void apply(const MessageEvent &event);
    [[nodiscard]] bool matchesFilters(const Message &message) const;
    // The current stream starts at `start`: when the list stands before it,
    // what lies between is missing, and reloadNeeded() asks for a first page.
    void streamStartsAt(StreamPosition start);

Q_SIGNALS:
    void countersChanged();
    void loadingMoreChanged();
    void loadingChanged();
    void filtersChanged();
    void noticeRequested(const QString &text, bool error);
    // The list misses events the stream will not bring: load the first page.
    void reloadNeeded();
    void positionAdvanced();

private:
    // Whether the read state counts when an arrival is matched against the filters.
    enum class ReadState { Counts, Ignored };
    [[nodiscard]] bool matchesFilters(const Message &message, ReadState readState) const;
    // Applies an event, by positions when both the list and it have one.
    void applyEvent(const MessageEvent &event);
    void applyPositioned(const MessageEvent &event);
    void applyUnpositioned(const MessageEvent &event);
    // What an event after `page`'s position changes of rows loaded with that page.
    void bringUpToDate(const MessageEvent &event, const QSet<MessageId> &loadedWithPage);
    void checkStreamCovered();
    // Messages read or deleted here whose event may yet come: it then changes no counter again.
    [[nodiscard]] static QString settledKey(MessageEvent::Kind kind, const MessageId &identity);

    // What the views read, taken before a change so that one change emits
    // each affected notification once, after the whole change is made.
    struct Snapshot {
        int total;
        int allTotal;
        int unreadTotal;
        int count;
        bool loadingMore;
        MessageFilters filters;
    };
    [[nodiscard]] Snapshot snapshot() const;
    void publish(const Snapshot &before);

    [[nodiscard]] MessageQuery query(int page) const;
    void showCounters(const MessagePage &page);
    void setLoading(bool loading);
    // How a message the list did not hold counts: as unread whatever it says
    // (a service without positions, as before), or only when it is.
    enum class NewUnread { Always, WhenUnread };
    void listArrival(const Message &message, NewUnread newUnread = NewUnread::Always);
    // Row `row` is now `message`, read.
    void showRead(int row, const Message &message);
    void removeAt(int row);

    // Where the list stands in the account's events; nothing without positions.
    std::optional<StreamPosition> m_position;
    std::optional<StreamPosition> m_streamStart;
    // Events applied while the newest first page, or a next page, was on its way.
    QList<MessageEvent> m_sinceLoad;
    QList<MessageEvent> m_sinceLoadMore;
    QSet<QString> m_settledHere;
    QPointer<ApiClient> m_api;
    MessageListModel m_messages;
    int m_total = 0;
    int m_allTotal = 0;
    int m_unreadTotal = 0;
    int m_page = 1;
    bool m_loadingMore = false;
    bool m_loading = false;
    int m_loadTicket = 0;
    MessageFilters m_filters;
};
