#pragma once

#include "message_center/arrivalgate.h"
#include "message_center/messagelistmodel.h"
#include "platform/networkreachability.h"
#include "platform/systemresume.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <memory>
#include <optional>

class ApiClient;
class Clipboard;
class NotificationService;
class OwnedCoroutine;
class Session;
namespace QCoro
{
template<typename T>
class AsyncGenerator;
}

// The state of the message center a signed-in person sees: the profile, the
// loaded messages with the three counters of the inbox, the filters and the
// two inputs that feed them, the realtime subscription with its reconnect
// timer, and every operation on messages. The views only read it and call it.
//
// QML makes it with its collaborators set as properties; work starts when the
// component is complete (first load, then the realtime stream).
class HomePageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    // Collaborators, set once by the root before the component completes.
    Q_PROPERTY(ApiClient *api MEMBER m_api NOTIFY collaboratorsChanged)
    Q_PROPERTY(Session *session MEMBER m_session NOTIFY collaboratorsChanged)
    Q_PROPERTY(NotificationService *notifications MEMBER m_notifications NOTIFY collaboratorsChanged)
    Q_PROPERTY(Clipboard *clipboard MEMBER m_clipboard NOTIFY collaboratorsChanged)
    // A wake from suspend or a returning network reconnects the stream at once.
    Q_PROPERTY(SystemResume *systemResume MEMBER m_systemResume NOTIFY collaboratorsChanged)
    Q_PROPERTY(NetworkReachability *networkReachability MEMBER m_networkReachability NOTIFY collaboratorsChanged)

    // Which of the three screens shows: the error page, the first-load spinner or the layout.
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString loadErrorText READ loadErrorText NOTIFY viewChanged)
    Q_PROPERTY(Section section READ section WRITE setSection NOTIFY sectionChanged)

    // The profile as the frame shows it.
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY profileChanged)
    Q_PROPERTY(QString account READ account NOTIFY profileChanged)

    // The inbox.
    Q_PROPERTY(MessageListModel *messages READ messages CONSTANT)
    Q_PROPERTY(int total READ total NOTIFY countersChanged)
    Q_PROPERTY(int allTotal READ allTotal NOTIFY countersChanged)
    Q_PROPERTY(int unreadTotal READ unreadTotal NOTIFY countersChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY countersChanged)
    Q_PROPERTY(bool canLoadMore READ canLoadMore NOTIFY countersChanged)
    Q_PROPERTY(bool loadingMore READ isLoadingMore NOTIFY loadingMoreChanged)
    // A load (first, refresh, pull-down, retry, filter change) has not finished yet:
    // the pull-down indicator spins until it has.
    Q_PROPERTY(bool refreshing READ isRefreshing NOTIFY refreshingChanged)

    // The two inputs (edited freely) and the applied filters.
    Q_PROPERTY(QString queryText READ queryText WRITE setQueryText NOTIFY queryTextChanged)
    Q_PROPERTY(QString sourceText READ sourceText WRITE setSourceText NOTIFY sourceTextChanged)
    Q_PROPERTY(bool unreadOnly READ unreadOnly NOTIFY filtersChanged)
    Q_PROPERTY(QString levelFilter READ levelFilter NOTIFY filtersChanged)
    Q_PROPERTY(bool filtersActive READ filtersActive NOTIFY filtersChanged)
    // The amber dot of the narrow bar's "更多筛选" button: source text typed or a level applied.
    Q_PROPERTY(bool moreFiltersMarked READ moreFiltersMarked NOTIFY moreFiltersMarkedChanged)

    // Whether new messages arrive as they come, as the status card says it.
    Q_PROPERTY(LiveStatus liveStatus READ liveStatus NOTIFY liveStatusChanged)
    Q_PROPERTY(QString liveTitle READ liveTitle NOTIFY liveStatusChanged)
    Q_PROPERTY(QString liveDetail READ liveDetail NOTIFY liveStatusChanged)

public:
    enum class View { Loading, Error, Ready };
    Q_ENUM(View)
    enum class Section { Messages, Account };
    Q_ENUM(Section)
    // Live: the stream is open and notifications show. Reconnecting: the
    // stream is not open (yet, or again). NotificationsUnavailable: the
    // stream is open and the list follows it, but the desktop shows nothing.
    enum class LiveStatus { Live, Reconnecting, NotificationsUnavailable };
    Q_ENUM(LiveStatus)
    // Whether an arrival raises its own desktop notification.
    enum class Announce { No, Yes };

    static constexpr int pageSize = 20;
    static constexpr std::chrono::seconds reconnectDelay{5};
    // A catch-up with more new messages than this raises one notification for all.
    static constexpr int catchUpSummaryAbove = 3;
    // How long a reconnect waits for the service to take the new stream
    // before it reloads all the same.
    static constexpr std::chrono::seconds streamOpenLimit{5};

    explicit HomePageState(QObject *parent = nullptr);
    ~HomePageState() override;

    void classBegin() override { }
    void componentComplete() override;

    [[nodiscard]] View view() const;
    [[nodiscard]] QString loadErrorText() const;
    [[nodiscard]] Section section() const { return m_section; }
    void setSection(Section section);
    [[nodiscard]] QString displayName() const;
    [[nodiscard]] QString initial() const;
    [[nodiscard]] QString account() const;
    [[nodiscard]] MessageListModel *messages() { return &m_messages; }
    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] int allTotal() const { return m_allTotal; }
    [[nodiscard]] int unreadTotal() const { return m_unreadTotal; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] QString countLine() const;
    [[nodiscard]] bool canLoadMore() const;
    [[nodiscard]] bool isLoadingMore() const { return m_loadingMore; }
    [[nodiscard]] bool isRefreshing() const { return m_refreshing; }
    [[nodiscard]] QString queryText() const { return m_queryText; }
    void setQueryText(const QString &text);
    [[nodiscard]] QString sourceText() const { return m_sourceText; }
    void setSourceText(const QString &text);
    [[nodiscard]] bool unreadOnly() const { return m_unreadOnly; }
    [[nodiscard]] QString queryFilter() const { return m_queryFilter; }
    [[nodiscard]] QString sourceFilter() const { return m_sourceFilter; }
    [[nodiscard]] QString levelFilter() const { return m_levelFilter; }
    [[nodiscard]] bool filtersActive() const;
    [[nodiscard]] bool moreFiltersMarked() const;
    [[nodiscard]] bool isReconnectPending() const { return m_reconnectTimer.isActive(); }
    [[nodiscard]] LiveStatus liveStatus() const;
    [[nodiscard]] QString liveTitle() const;
    [[nodiscard]] QString liveDetail() const;

    // The operations of the screen. Each is a task so tests can wait for it;
    // QML calls the Q_INVOKABLE wrappers below, which start them detached.
    QCoro::Task<> load();
    QCoro::Task<> loadMore();
    QCoro::Task<> setLevelFilter(QString level);
    QCoro::Task<> setUnreadFilter(bool unreadOnly);
    QCoro::Task<> applyTextFilters();
    QCoro::Task<> clearFilters();
    // Marks an unread message read (only after the service confirms), then asks for its dialog.
    QCoro::Task<> openMessage(QJsonObject record);
    // Asks for confirmation, deletes on the service, removes the row. True when deleted.
    QCoro::Task<bool> deleteMessage(QJsonObject record);
    QCoro::Task<> copyAccount();
    void removeMessage(const QString &id);
    void onMessage(const MessageEvent &event, Announce announce = Announce::Yes);
    [[nodiscard]] bool matchesActiveFilters(const QJsonObject &record) const;

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void requestLoadMore();
    Q_INVOKABLE void chooseLevel(const QString &level);
    Q_INVOKABLE void chooseUnreadOnly(bool unreadOnly);
    Q_INVOKABLE void submitTextFilters();
    Q_INVOKABLE void resetFilters();
    Q_INVOKABLE void open(int row);
    Q_INVOKABLE void remove(int row);
    Q_INVOKABLE void copyAccountNumber();
    Q_INVOKABLE void signOut();
    // The delete confirmation's answer: true for "删除", false for "取消" or any other way of closing it.
    Q_INVOKABLE void answerDeleteConfirmation(bool confirmed);

Q_SIGNALS:
    void collaboratorsChanged();
    void viewChanged();
    void sectionChanged();
    void profileChanged();
    void countersChanged();
    void loadingMoreChanged();
    void refreshingChanged();
    void queryTextChanged();
    void sourceTextChanged();
    void filtersChanged();
    void moreFiltersMarkedChanged();
    void liveStatusChanged();
    // The newest stream was taken by the service, or failed.
    void streamAttemptSettled();
    // Show the detail dialog for this record (title, body, levelLabel, sourceName, timeText, level, ...).
    void messageDialogRequested(const QVariantMap &message);
    // Show the delete confirmation for a message with this title ("这条消息" when it has none);
    // answer with answerDeleteConfirmation().
    void deleteConfirmationRequested(const QString &title);
    void deleteConfirmationAnswered(bool confirmed);
    // A transient notice at the bottom of the window.
    void noticeRequested(const QString &text, bool error);

private:
    // What the views read, taken before a change so that one change emits
    // each affected notification once, after the whole change is made.
    struct Snapshot {
        View view;
        QString loadErrorText;
        QString displayName;
        QString account;
        int total;
        int allTotal;
        int unreadTotal;
        int count;
        bool loadingMore;
        bool unreadOnly;
        QString levelFilter;
        bool filtersActive;
        bool moreFiltersMarked;
    };
    [[nodiscard]] Snapshot snapshot() const;
    void publish(const Snapshot &before);

    QCoro::Task<> connectAndLoad();
    void reconnectNow();
    void openStream(int generation);
    OwnedCoroutine listen(QCoro::AsyncGenerator<MessageEvent> events, int generation);
    void scheduleReconnect();
    void setStreamLive(bool live);
    void settleStream(int generation);
    [[nodiscard]] int rowOf(const QJsonValue &id) const;
    void removeAt(int row);
    void showNotice(const QString &text, bool error);

    QPointer<ApiClient> m_api;
    QPointer<Session> m_session;
    QPointer<NotificationService> m_notifications;
    QPointer<Clipboard> m_clipboard;
    QPointer<SystemResume> m_systemResume;
    QPointer<NetworkReachability> m_networkReachability;
    MessageListModel m_messages;
    std::optional<QJsonObject> m_profile;
    std::exception_ptr m_loadError;
    Section m_section = Section::Messages;
    int m_total = 0;
    int m_allTotal = 0;
    int m_unreadTotal = 0;
    int m_page = 1;
    bool m_loadingMore = false;
    void setRefreshing(bool refreshing);
    bool m_refreshing = false; // true from the start of a load until the newest load ends
    int m_loadGeneration = 0;
    bool m_unreadOnly = false;
    QString m_queryText;
    QString m_sourceText;
    QString m_queryFilter;
    QString m_sourceFilter;
    QString m_levelFilter;
    QTimer m_reconnectTimer;
    // Numbers each load-then-connect; only the newest one opens the stream.
    int m_connectGeneration = 0;
    // The realtime stream's listener; dropping it closes the stream.
    std::unique_ptr<OwnedCoroutine> m_listener;
    // The stream before a reconnect, read until the reload has landed.
    std::unique_ptr<OwnedCoroutine> m_retiringListener;
    ArrivalGate m_arrivals;
    int m_settledGeneration = 0; // the newest connection whose stream opened or failed
    bool m_streamLive = false;
    QDateTime m_streamDownSince; // invalid until a stream was live and broke
    QTimer m_downTicker; // the status's "for N minutes" moves on

};
