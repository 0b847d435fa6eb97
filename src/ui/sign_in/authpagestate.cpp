/*
 * Runs the sign-in form from typed text to finished request. Setters store the text and signal
 * real changes; submit() validates the whole form, publishes the messages and starts send() only
 * when every field passed. The busy flag spans the request, blocking a second submission and a
 * change of mode. Failures leave as a notice, while success only clears the flag.
 */
#include "sign_in/authpagestate.h"

#include "api/apiclient.h"
#include "async/detachedtask.h"
#include "controls/actionfailure.h"
#include "platform/storageerror.h"

using namespace Qt::StringLiterals;

AuthPageState::AuthPageState(QObject *parent)
    : QObject(parent)
{
}

void AuthPageState::setDisplayName(const QString &text)
{
    // Signalling only on a real change keeps a two-way binding with the text field from looping.
    if (m_input.displayName == text) {
        return;
    }
    m_input.displayName = text;
    Q_EMIT displayNameChanged();
}

void AuthPageState::setIdentifier(const QString &text)
{
    if (m_input.identifier == text) {
        return;
    }
    m_input.identifier = text;
    Q_EMIT identifierChanged();
}

void AuthPageState::setPassword(const QString &text)
{
    if (m_input.password == text) {
        return;
    }
    m_input.password = text;
    Q_EMIT passwordChanged();
}

void AuthPageState::setMode(bool registering)
{
    if (m_busy || registering == m_input.registering) {
        return;
    }
    m_input.registering = registering;
    // The rules differ by mode; a message about the other mode's rule would mislead.
    setErrors({});
    Q_EMIT registerModeChanged();
}

void AuthPageState::togglePasswordVisible()
{
    m_passwordVisible = !m_passwordVisible;
    Q_EMIT passwordVisibleChanged();
}

void AuthPageState::submit()
{
    if (m_busy || !m_services || !m_services->api) {
        return;
    }
    const AuthFormErrors errors = validateAuthForm(m_input);
    // Stored even when everything passed, which clears the messages of the previous attempt.
    setErrors(errors);
    if (!errors.passed()) {
        return;
    }
    // Must come before send(): a QCoro task runs at once up to its first suspension, so a request
    // that ended immediately would otherwise clear the flag before it was set.
    setBusy(true);
    startDetached(send(m_input), "signing in");
}

// The form is taken by value so that it lives in the coroutine frame; typing during the request,
// or the page's destruction, cannot touch it.
QCoro::Task<> AuthPageState::send(AuthFormInput input)
{
    // The page may be destroyed while the request is suspended, so members are used after the
    // co_await only once this pointer proves non-null.
    QPointer<AuthPageState> self(this);
    const std::optional<QString> displayName = input.registering ? std::optional<QString>(input.displayName.trimmed()) : std::nullopt;
    try {
        co_await m_services->api->login(input.registering ? ApiClient::LoginMode::Register : ApiClient::LoginMode::SignIn, input.identifier.trimmed(),
                                        input.password, displayName);
    } catch (const StorageError &) {
        // The service accepted the sign-in but the keyring refused the tokens.
        // Nothing is kept, and the person must not think they are signed in.
        if (self) {
            Q_EMIT noticeRequested(u"无法保存登录状态：系统密钥环不可用，请启用或解锁密钥环后重试"_s, true);
        }
    } catch (...) {
        const QString notice = failureNotice("signing in");
        if (self) {
            Q_EMIT noticeRequested(notice, true);
        }
    }
    if (self) {
        setBusy(false);
    }
}

void AuthPageState::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT busyChanged();
}

void AuthPageState::setErrors(const AuthFormErrors &errors)
{
    // One signal serves all three messages, so the whole set is compared.
    if (m_errors == errors) {
        return;
    }
    m_errors = errors;
    Q_EMIT errorsChanged();
}
