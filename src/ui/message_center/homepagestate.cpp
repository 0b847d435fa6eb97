/*
 * Runs the message center screen: it loads the profile and first page, feeds live events into the
 * inbox, and carries out filtering, opening, deleting and copying. Services come first, then
 * componentComplete builds the stream, which calls load back and reports arrivals and
 * announcements through signals. The start methods launch the matching coroutines detached, for
 * callers that cannot await. Coroutines that touch members after a wait check a QPointer to this
 * object first, since it may be destroyed meanwhile.
 */
#include "message_center/homepagestate.h"

#include "api/apiclient.h"
#include "api/apiexception.h"
#include "api/transporterror.h"
#include "services/appservices.h"
#include "async/detachedtask.h"
#include "async/signalwakeup.h"
#include "controls/actionfailure.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"
#include "notifications/notificationservice.h"
#include "platform/clipboard.h"

using namespace Qt::StringLiterals;

namespace
{
// Turns a task with a result into one without, for callers that need only its completion. The task
// is taken by value, so this coroutine's frame keeps it alive; an exception still reaches whoever
// awaits.
template<typename T>
QCoro::Task<> ignoreResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// The request got no answer: the connection could not be made, broke or
// timed out, as opposed to an answer that reports an error.
bool noAnswerCame(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        // A status code proves that an answer arrived: an error with status 500 gives false here,
        // one without a status gives true.
        return !error.statusCode();
    } catch (const TransportError &) {
        return true;
    } catch (...) {
        return false;
    }
}
}

HomePageState::HomePageState(QObject *parent)
    : QObject(parent)
{
    connect(&m_inbox, &Inbox::noticeRequested, this, &HomePageState::noticeRequested);
    connect(&m_inbox, &Inbox::reloadNeeded, this, &HomePageState::startLoad);
}

HomePageState::~HomePageState() = default;

// Null is accepted and leaves the inbox without a client. The stream is not updated from here, so
// the services have to be set before componentComplete runs.
void HomePageState::setServices(AppServices *services)
{
    if (m_services == services) {
        return;
    }
    m_services = services;
    m_inbox.setApi(services ? services->api : nullptr);
    Q_EMIT servicesChanged();
}

void HomePageState::componentComplete()
{
    // Without services the stream still gets built, from default values, so the connections below
    // always have an object to attach to.
    LiveStream::Services streamServices;
    if (m_services) {
        streamServices = {
            .api = m_services->api,
            .session = m_services->session,
            .notifications = m_services->notifications,
            .resumePoint = m_services->streamResumePoint,
            .systemResume = m_services->systemResume,
            .networkReachability = m_services->networkReachability,
        };
    }
    // The stream gets load as a callback and sees its result, which is false when the service
    // could not be reached.
    m_stream = std::make_unique<LiveStream>(streamServices, [this] { return load(); });
    connect(m_stream.get(), &LiveStream::arrived, this, &HomePageState::onArrival);
    connect(m_stream.get(), &LiveStream::announced, this, &HomePageState::announce);
    connect(m_stream.get(), &LiveStream::caughtUp, this, &HomePageState::showCaughtUp);
    connect(m_stream.get(), &LiveStream::streamStarted, &m_inbox, &Inbox::streamStartsAt);
    Q_EMIT liveStreamChanged();
    // Started last, after the signals are connected, so that nothing emitted during the start is
    // missed.
    m_stream->start();
}

HomePageState::View HomePageState::view() const
{
    // The error is checked first because a failed reload keeps the earlier profile: with both
    // present, the view is Error.
    if (m_loadError) {
        return View::Error;
    }
    return m_profile ? View::Ready : View::Loading;
}

QString HomePageState::loadErrorText() const
{
    return m_loadError ? failureText(m_loadError) : QString();
}

void HomePageState::setSection(Section section)
{
    if (m_section == section) {
        return;
    }
    m_section = section;
    Q_EMIT sectionChanged();
}

// Fetches profile and first page together and shows them only if both succeed. The result says
// whether the service answered, not whether the load worked: a refused request gives true, a
// broken connection or a missing client gives false.
QCoro::Task<bool> HomePageState::load()
{
    QPointer<HomePageState> self(this);
    // The ticket identifies this load, so that an answer overtaken by a newer load can be
    // recognised after the waits.
    const int ticket = m_inbox.beginLoad();
    // Clears an earlier error but keeps the profile: a first load shows Loading, while a reload
    // leaves the view Ready.
    setLoaded(m_profile, nullptr);
    ApiClient *api = m_services ? m_services->api : nullptr;
    if (!api) {
        m_inbox.endLoad(ticket);
        qCWarning(lcUi) << "The message center has no service client to load from";
        co_return false;
    }

    // Both requests are on their way before either is awaited.
    QCoro::Task<Profile> profileRequest = api->me();
    QCoro::Task<MessagePage> pageRequest = api->messages(m_inbox.firstPageQuery());
    std::exception_ptr failure;
    std::optional<Profile> profile;
    std::optional<MessagePage> page;
    try {
        profile = co_await std::move(profileRequest);
    } catch (...) {
        failure = std::current_exception();
    }
    // Awaited even when the profile failed, so both requests have finished before the outcome is
    // judged. If both fail, the profile's failure is the one kept.
    try {
        page = co_await std::move(pageRequest);
    } catch (...) {
        if (!failure) {
            failure = std::current_exception();
        }
    }
    // A newer load owns the view now, so this one changes nothing, not even on failure. It returns
    // true because it has no failure of its own to report. The pointer is tested first, as m_inbox
    // goes with this object.
    if (!self || !m_inbox.isNewestLoad(ticket)) {
        co_return true;
    }
    if (failure) {
        qCDebug(lcUi).noquote() << "Loading the message center failed:" << describeFailure(failure);
        setLoaded(m_profile, failure);
    } else {
        // The rows are in place before the view they show in is made.
        m_inbox.showFirstPage(ticket, std::move(*page));
        setLoaded(std::move(profile), nullptr);
    }
    m_inbox.endLoad(ticket);
    co_return !failure || !noAnswerCame(failure);
}

// Replaces profile and error together and signals only what differs to a reader: the derived view
// and texts are compared before and after. The profile comes by value, so callers can pass
// m_profile itself to keep it.
void HomePageState::setLoaded(std::optional<Profile> profile, std::exception_ptr failure)
{
    const View viewBefore = view();
    const QString errorBefore = loadErrorText();
    const QString nameBefore = displayName();
    const QString accountBefore = account();
    m_profile = std::move(profile);
    m_loadError = std::move(failure);
    if (viewBefore != view() || errorBefore != loadErrorText()) {
        Q_EMIT viewChanged();
    }
    if (nameBefore != displayName() || accountBefore != account()) {
        Q_EMIT profileChanged();
    }
}

QCoro::Task<> HomePageState::loadMore()
{
    return m_inbox.loadMore();
}

// Loads only if applyFilters returns true. The filters are taken by value because the coroutine
// may outlive the caller's copy.
QCoro::Task<> HomePageState::refilter(MessageFilters filters)
{
    if (m_inbox.applyFilters(filters)) {
        co_await load();
    }
}

// Starts from the draft, so text typed but not yet searched for is applied along with the level.
QCoro::Task<> HomePageState::setLevelFilter(QString level)
{
    MessageFilters filters = m_draft.appliedWithTexts();
    filters.level = std::move(level);
    return refilter(std::move(filters));
}

QCoro::Task<> HomePageState::setUnreadFilter(bool unreadOnly)
{
    MessageFilters filters = m_draft.appliedWithTexts();
    filters.unreadOnly = unreadOnly;
    return refilter(std::move(filters));
}

QCoro::Task<> HomePageState::applyTextFilters()
{
    return refilter(m_draft.appliedWithTexts());
}

QCoro::Task<> HomePageState::clearFilters()
{
    // Loads even when nothing was filtered: clearing is also a way to reload.
    m_draft.clear();
    // The return value is ignored on purpose, unlike in refilter, since the load follows either
    // way.
    m_inbox.applyFilters({});
    return ignoreResult(load());
}

// The message is held by value, since its row may move or vanish during the wait. One already read
// skips the service and opens at once; an unread one does not open without a client.
QCoro::Task<> HomePageState::openMessage(Message message)
{
    QPointer<HomePageState> self(this);
    if (message.isUnread()) {
        if (!m_services || !m_services->api) {
            co_return;
        }
        // Not optimistic: the list changes only once the service has confirmed.
        // A failure ends the operation here, without a dialog and without a notice.
        co_await m_inbox.markRead(message);
        if (!self) {
            co_return;
        }
        withdrawNotification(message);
    }
    Q_EMIT messageDialogRequested(message);
}

QCoro::Task<bool> HomePageState::deleteMessage(Message message)
{
    QPointer<HomePageState> self(this);
    // Listening before asking, so that an answer given at once is not missed.
    const auto answer = std::make_shared<std::optional<bool>>();
    // Records the answer's value, while SignalWakeup below only ends the wait. The optional is
    // shared with the lambda, and the first answer stands: a later signal cannot overrule it.
    const QMetaObject::Connection recording = connect(this, &HomePageState::deleteConfirmationAnswered, this, [answer](bool confirmed) {
        if (!answer->has_value()) {
            *answer = confirmed;
        }
    });
    SignalWakeup answered;
    // Also wakes when this object is destroyed, so the coroutine does not wait forever for an
    // answer.
    answered.onSignalOrGone(this, &HomePageState::deleteConfirmationAnswered);
    Q_EMIT deleteConfirmationRequested(message.titleForQuestion());
    co_await answered.wait();
    if (!self) {
        co_return false;
    }
    disconnect(recording);
    // No recorded answer counts as a refusal. The services are looked up again here because they
    // may have changed while the question was open.
    if (!answer->value_or(false) || !m_services || !m_services->api) {
        co_return false;
    }

    try {
        co_await m_inbox.deleteMessage(message);
    } catch (...) {
        const QString notice = failureNotice("deleting a message");
        if (self) {
            Q_EMIT noticeRequested(notice, true);
        }
        co_return false;
    }
    if (self) {
        withdrawNotification(message);
        Q_EMIT noticeRequested(u"消息已删除，并同步到其他设备"_s, false);
    }
    // True even if the screen has gone meanwhile, because the deletion itself succeeded; only the
    // notice and the withdrawal are skipped.
    co_return true;
}

QCoro::Task<> HomePageState::copyAccount()
{
    Clipboard *clipboard = m_services ? m_services->clipboard : nullptr;
    if (!clipboard) {
        co_return;
    }
    // Guards the notice: the screen may close while the clipboard is being written.
    QPointer<HomePageState> self(this);
    co_await clipboard->setText(account());
    if (self) {
        Q_EMIT noticeRequested(u"鸣啾啾号已复制"_s, false);
    }
}

// A message read or deleted elsewhere loses its desktop notification, whether or not the inbox
// lists it. The inbox gets the event in each case, even while the error view shows.
void HomePageState::onArrival(const MessageEvent &event)
{
    if (event.kind() == MessageEvent::Kind::Read || event.kind() == MessageEvent::Kind::Deleted) {
        withdrawNotification(event.message);
    }
    m_inbox.apply(event);
    // The error view gives way to a load, which also fetches what the
    // failed one lacked: the loading view never shows without one running.
    if (event.kind() == MessageEvent::Kind::Created && m_loadError) {
        startLoad();
    }
}

void HomePageState::announce(const Message &message)
{
    // Every new message is announced, also one already listed or filtered out.
    if (NotificationService *notifications = m_services ? m_services->notifications : nullptr) {
        startDetached(notifications->showMessage(message), "showing a desktop notification");
    }
}

void HomePageState::showCaughtUp(const QList<Message> &messages, const QString &key)
{
    if (NotificationService *notifications = m_services ? m_services->notifications : nullptr) {
        startDetached(notifications->showSummary(messages, key), "showing a desktop notification");
    }
}

void HomePageState::withdrawNotification(const Message &message)
{
    if (NotificationService *notifications = m_services ? m_services->notifications : nullptr) {
        startDetached(notifications->withdrawMessage(message), "taking back a desktop notification");
    }
}

// The result can be dropped here because load stores a failure for the view itself.
void HomePageState::startLoad()
{
    startDetached(ignoreResult(load()), "loading the message center");
}

void HomePageState::startLoadMore()
{
    startDetached(loadMore(), "loading more messages");
}

void HomePageState::startSetLevelFilter(const QString &level)
{
    startDetached(setLevelFilter(level), "filtering by level");
}

void HomePageState::startSetUnreadFilter(bool unreadOnly)
{
    // The option already chosen takes no taps: not even text typed but not
    // yet searched for is applied by it.
    if (unreadOnly == m_inbox.unreadOnly()) {
        return;
    }
    startDetached(setUnreadFilter(unreadOnly), "filtering unread messages");
}

void HomePageState::startApplyTextFilters()
{
    startDetached(applyTextFilters(), "searching messages");
}

void HomePageState::startClearFilters()
{
    startDetached(clearFilters(), "clearing the filters");
}

// The row is resolved to a message right away, so later changes to the list do not redirect the
// operation. With 5 messages, rows 0 to 4 count; -1 or 5 is ignored.
void HomePageState::startOpenMessage(int row)
{
    if (row >= 0 && row < m_inbox.list().count()) {
        startDetached(openMessage(m_inbox.list().at(row)), "opening a message");
    }
}

void HomePageState::startDeleteMessage(int row)
{
    if (row >= 0 && row < m_inbox.list().count()) {
        startDetached(ignoreResult(deleteMessage(m_inbox.list().at(row))), "deleting a message");
    }
}

void HomePageState::startCopyAccount()
{
    startDetached(copyAccount(), "copying the account number");
}

void HomePageState::signOut()
{
    // Not awaited: logout always ends in a cleared session, and the root then leaves this screen.
    if (m_services && m_services->api) {
        startDetached(m_services->api->logout(), "signing out");
    }
}

// Resumes a deleteMessage waiting for its answer; with none waiting, it deletes nothing.
void HomePageState::answerDeleteConfirmation(bool confirmed)
{
    Q_EMIT deleteConfirmationAnswered(confirmed);
}
