/*
 * Runs the quick account page from lookup to result. load() has to deliver the application before
 * the form appears; submit() then checks the password and hands a copy to send(). An answer from
 * the service becomes the result view, and send() goes on to open the way back. The request
 * finishes there when the system opens the URI; otherwise the result stays with its return link to
 * copy. Cancelling takes its own path through the error callback.
 */
#include "authorization_pages/quickaccountpagestate.h"

#include "api/apiclient.h"
#include "api/apiexception.h"
#include "async/detachedtask.h"
#include "controls/actionfailure.h"
#include "controls/passwordrule.h"
#include "logging/failuredescription.h"
#include "logging/logcategories.h"

using namespace Qt::StringLiterals;

QuickAccountPageState::QuickAccountPageState(QObject *parent)
    : ApplicationRequestState(parent)
{
}

QuickAccountPageState::View QuickAccountPageState::view() const
{
    // Derived on each read, so load() and send() emit viewChanged() after changing what it depends
    // on.
    if (m_loadFailed) {
        return View::Error;
    }
    if (!hasApplication()) {
        return View::Loading;
    }
    return m_result ? View::Result : View::Form;
}

QString QuickAccountPageState::username() const
{
    return request().username().value_or(QString());
}

QString QuickAccountPageState::email() const
{
    return request().email().value_or(QString());
}

void QuickAccountPageState::setPassword(const QString &password)
{
    if (m_password == password) {
        return;
    }
    m_password = password;
    Q_EMIT passwordChanged();
}

QString QuickAccountPageState::account() const
{
    return m_result ? m_result->account : QString();
}

QString QuickAccountPageState::resultText() const
{
    if (!m_result) {
        return {};
    }
    return m_result->created ? u"已创建啾啾号并准备返回应用。"_s : u"已验证账号并准备返回应用。"_s;
}

QString QuickAccountPageState::returnLinkText() const
{
    return u"未能自动打开 "_s + applicationName() + u"，可复制返回链接继续。"_s;
}

QUrl QuickAccountPageState::returnLink() const
{
    // Available as soon as the service has answered, whether or not the system opened it. Before
    // that it is empty, and copyReturnLink() does nothing.
    return m_result ? m_result->redirectTo : QUrl();
}

void QuickAccountPageState::submit()
{
    // Only the form submits: no account is made for a request the service did
    // not recognise, nor a second time once an answer is shown.
    if (isBusy() || view() != View::Form || !api()) {
        return;
    }
    // An empty text means the password passes. It is stored as well, so a valid submission clears
    // the earlier error; a second submission with the same problem emits no signal but still stops
    // below.
    const QString error = passwordProblem(m_password);
    if (m_passwordError != error) {
        m_passwordError = error;
        Q_EMIT passwordErrorChanged();
    }
    if (!error.isEmpty()) {
        return;
    }
    setBusy(true);
    // send() gets its own copy, so the field keeps the password and the person can retry after a
    // failure.
    startDetached(send(m_password), "creating a quick account");
}

void QuickAccountPageState::deny()
{
    startDetached(sendRefusal(), "cancelling a quick account");
}

void QuickAccountPageState::togglePasswordVisible()
{
    m_passwordVisible = !m_passwordVisible;
    Q_EMIT passwordVisibleChanged();
}

QCoro::Task<> QuickAccountPageState::load()
{
    QPointer<QuickAccountPageState> self(this);
    std::optional<ApplicationDescription> application;
    if (api()) {
        try {
            // A copy for the length of the call, since setRequest() can replace the member in the
            // meantime.
            const AuthorizationRequest pending = request();
            application = co_await api()->authorizationApplication(pending);
        } catch (const ApiException &error) {
            // Both handlers leave `application` empty, which turns into the error view below.
            // Status 0 in the log means the error carried no status code.
            qCDebug(lcUi) << "The service refused the quick account request's application, status" << error.statusCode().value_or(0);
        } catch (...) {
            qCWarning(lcUi).noquote() << "Looking up a quick account request failed:" << describeFailure(std::current_exception());
        }
    } else {
        qCWarning(lcUi) << "The quick account page has no service client to look the request up with";
    }
    if (!self) {
        co_return;
    }
    // Success and failure each set the one field view() needs, and the single signal after them
    // covers both.
    if (application) {
        setApplication(*application);
    } else {
        m_loadFailed = true;
    }
    Q_EMIT viewChanged();
}

QCoro::Task<> QuickAccountPageState::send(QString password)
{
    QPointer<QuickAccountPageState> self(this);
    const AuthorizationRequest pending = request();
    std::optional<QuickAccountResult> result;
    try {
        // Moved in, so that this frame holds no copy while the call runs.
        result = co_await api()->quickAccount(pending, std::move(password));
    } catch (...) {
        // The notice is built even when the page is gone, because building it also logs an
        // unexpected failure. `result` stays empty, so the form remains as it was.
        const QString notice = failureNotice("creating a quick account");
        if (self) {
            Q_EMIT noticeRequested(notice, true);
        }
    }
    if (!self) {
        co_return;
    }
    if (result) {
        // Goes through the setter so that the bound input field is emptied too, before the result
        // is shown.
        setPassword(QString());
        m_result = std::move(result);
        Q_EMIT viewChanged();
        // Busy stays raised while the system opens the URI. The argument is copied into the call,
        // so it does not depend on the page surviving the await.
        const bool opened = co_await openOutside(m_result->redirectTo);
        // Without an opened URI the request is not finished: the result view stays, with the
        // account number and the link to copy.
        if (self && opened) {
            Q_EMIT finished();
        }
    }
    if (self) {
        setBusy(false);
    }
}

QCoro::Task<> QuickAccountPageState::sendRefusal()
{
    QPointer<QuickAccountPageState> self(this);
    // Whether or not the application hears of it, the person has cancelled.
    co_await openOutside(request().errorCallback());
    if (self) {
        Q_EMIT finished();
    }
}
