/*
 * Runs the consent page from lookup to answer. load() fetches the application and the profile side
 * by side, and view() derives the page from what has arrived. approve() and deny() raise the busy
 * flag and start a coroutine each; both end in returnToApplication(), which either finishes the
 * request or keeps the URI as a return link. Every coroutine guards the page with a QPointer
 * across its awaits.
 */
#include "authorization_pages/authorizationpagestate.h"

#include "api/apiclient.h"
#include "api/apiexception.h"
#include "async/detachedtask.h"
#include "controls/actionfailure.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"

using namespace Qt::StringLiterals;

namespace
{
// Awaits `task` and yields its result, or nothing when it failed; the failure
// is kept in `firstFailure` unless an earlier one already is. Two of these
// started side by side report whichever lookup failed first in time.
template<typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::exception_ptr &firstFailure)
{
    try {
        // Awaited inside the try block, so that an exception from the lookup surfaces here and not
        // in the caller.
        co_return co_await std::move(task);
    } catch (...) {
        // If the profile lookup fails first and the application lookup after it, the profile's
        // failure is the one kept, although load() awaits the application first.
        if (!firstFailure) {
            firstFailure = std::current_exception();
        }
    }
    co_return std::nullopt;
}

QString loadErrorText(const std::exception_ptr &failure)
{
    // Rethrowing is the way to sort a stored exception by type. The service's own message is shown
    // without a log entry; anything else is logged and gets a general sentence.
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &error) {
        return error.message();
    } catch (...) {
        qCWarning(lcUi).noquote() << "Looking up an authorization request failed:" << describeFailure(failure);
        return u"无法读取授权请求"_s;
    }
}
}

AuthorizationPageState::AuthorizationPageState(QObject *parent)
    : ApplicationRequestState(parent)
{
}

AuthorizationPageState::View AuthorizationPageState::view() const
{
    // Nothing stores the view: it follows from these fields, so a change to one of them has to be
    // followed by viewChanged().
    if (m_loadError) {
        return View::Error;
    }
    if (!hasApplication() || !m_profile) {
        return View::Loading;
    }
    return m_returnUri ? View::ReturnLink : View::Decision;
}

QString AuthorizationPageState::heading() const
{
    if (m_returnUri) {
        return u"已完成授权"_s;
    }
    return applicationName() + u" 想使用鸣啾啾登录"_s;
}

QString AuthorizationPageState::description() const
{
    return application().description;
}

QString AuthorizationPageState::account() const
{
    return m_profile ? m_profile->account : QString();
}

QString AuthorizationPageState::errorText() const
{
    return m_loadError.value_or(QString());
}

QString AuthorizationPageState::returnLinkText() const
{
    return u"未能自动打开 "_s + applicationName() + u"。你可以复制返回链接，粘贴到该应用中继续。"_s;
}

QString AuthorizationPageState::returnUriText() const
{
    return m_returnUri ? m_returnUri->toString(QUrl::FullyEncoded) : QString();
}

void AuthorizationPageState::approve()
{
    // Only from the decision: once a return link is offered, the answer is given.
    if (isBusy() || view() != View::Decision || !api()) {
        return;
    }
    // Raised before the coroutine starts, so that a second press stops at the check above.
    // sendApproval() lowers it again.
    setBusy(true);
    startDetached(sendApproval(), "approving an application");
}

void AuthorizationPageState::deny()
{
    // Unlike approve(), this needs no service client: the error callback comes from the request
    // itself.
    if (isBusy() || view() != View::Decision) {
        return;
    }
    setBusy(true);
    startDetached(sendRefusal(), "refusing an application");
}

QCoro::Task<> AuthorizationPageState::load()
{
    QPointer<AuthorizationPageState> self(this);
    if (!api()) {
        qCWarning(lcUi) << "The consent page has no service client to look the request up with";
        m_loadError = u"无法读取授权请求"_s;
        Q_EMIT viewChanged();
        co_return;
    }
    // Both lookups are on their way before either is awaited.
    const AuthorizationRequest pending = request();
    // Both lookups write here by reference, and the service calls are given `pending`. Both live
    // in this frame, so each lookup is awaited to its end before the function can return.
    std::exception_ptr failure;
    QCoro::Task<std::optional<ApplicationDescription>> applicationLookup = settle(api()->authorizationApplication(pending), failure);
    QCoro::Task<std::optional<Profile>> profileLookup = settle(api()->me(), failure);
    std::optional<ApplicationDescription> application = co_await std::move(applicationLookup);
    std::optional<Profile> profile = co_await std::move(profileLookup);
    if (!self) {
        co_return;
    }
    if (failure) {
        m_loadError = loadErrorText(failure);
    } else {
        // settle() yields nothing only after recording a failure, so without one both values are
        // present and `application` can be dereferenced.
        m_profile = std::move(profile);
        setApplication(*application);
    }
    // Comes after setApplication(), which emits only applicationChanged(); the heading and the
    // account are announced through this signal.
    Q_EMIT viewChanged();
}

QCoro::Task<> AuthorizationPageState::sendApproval()
{
    QPointer<AuthorizationPageState> self(this);
    // The call keeps a reference to the request; this copy outlives the page.
    const AuthorizationRequest pending = request();
    std::optional<QUrl> redirect;
    try {
        redirect = co_await api()->authorizeApplication(pending);
    } catch (...) {
        const QString notice = failureNotice("approving an application");
        if (self) {
            Q_EMIT noticeRequested(notice, true);
        }
    }
    if (!self) {
        co_return;
    }
    // After a failed call there is no redirect: the page stays on the decision, and once busy is
    // lowered the person can answer again.
    if (redirect) {
        co_await returnToApplication(*redirect);
    }
    // Checked again because finished() may have been emitted during the await, and its receiver
    // may have removed the page.
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> AuthorizationPageState::sendRefusal()
{
    QPointer<AuthorizationPageState> self(this);
    co_await returnToApplication(request().errorCallback());
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> AuthorizationPageState::returnToApplication(QUrl uri)
{
    QPointer<AuthorizationPageState> self(this);
    // Passed as a copy, since the same URI is needed below when the system does not open it.
    const bool opened = co_await openOutside(uri);
    if (!self) {
        co_return;
    }
    if (opened) {
        Q_EMIT finished();
        co_return;
    }
    // Setting this switches view() to the return link, which closes approve() and deny(), and
    // gives copyReturnLink() its link through returnLink().
    m_returnUri = std::move(uri);
    Q_EMIT viewChanged();
}
