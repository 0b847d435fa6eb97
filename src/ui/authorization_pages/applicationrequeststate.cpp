/*
 * Carries the work common to the pages that answer an application's request. Completion of the QML
 * component starts the subclass's load(), whose answer comes in through setApplication(). Copying
 * the return link and opening a URI run as coroutines, with the clipboard and launcher taken from
 * the services object. Outcomes leave as signals.
 */
#include "authorization_pages/applicationrequeststate.h"

#include "async/detachedtask.h"
#include "authorization/openexternaluri.h"
#include "controls/actionfailure.h"
#include "logging/logcategories.h"
#include "platform/clipboard.h"
#include "platform/urllauncher.h"

using namespace Qt::StringLiterals;

ApplicationRequestState::ApplicationRequestState(QObject *parent)
    : QObject(parent)
{
}

void ApplicationRequestState::componentComplete()
{
    // Not possible from the constructor: load() is pure virtual there, and QML has not yet
    // assigned the services and the request it reads.
    startDetached(load(), "looking up the application of a request");
}

void ApplicationRequestState::setRequest(const AuthorizationRequest &request)
{
    if (m_request == request) {
        return;
    }
    m_request = request;
    Q_EMIT requestChanged();
}

QString ApplicationRequestState::applicationName() const
{
    return m_application.shownName();
}

void ApplicationRequestState::copyReturnLink()
{
    const QUrl link = returnLink();
    // clipboard() is null without a services object too, so that case also ends here.
    if (link.isEmpty() || !clipboard()) {
        return;
    }
    startDetached(copy(link), "copying the return link");
}

void ApplicationRequestState::finish()
{
    Q_EMIT finished();
}

QCoro::Task<> ApplicationRequestState::copy(QUrl link)
{
    // The page can be destroyed during the await; the guard then reads null and no signal is
    // emitted on it.
    QPointer<ApplicationRequestState> self(this);
    try {
        // The same encoded form the request bodies use, so that the application
        // reads exactly the parameters it would have received.
        co_await clipboard()->setText(link.toString(QUrl::FullyEncoded));
    } catch (...) {
        // Taken before the check of `self`, so that an unexpected failure is logged even when the
        // page is gone.
        const QString notice = failureNotice("copying the return link");
        if (self) {
            Q_EMIT noticeRequested(notice, true);
        }
        co_return;
    }
    if (self) {
        Q_EMIT noticeRequested(u"返回链接已复制"_s, false);
    }
}

QCoro::Task<bool> ApplicationRequestState::openOutside(QUrl uri)
{
    if (!urlLauncher()) {
        qCWarning(lcLinks) << "No handler to open the way back to the application with";
        co_return false;
    }
    // No member is touched after this await, so this coroutine needs no guard of its own.
    const bool opened = co_await openExternalUri(urlLauncher(), std::move(uri));
    if (!opened) {
        // Never the URI itself: after an approval it carries the authorization code.
        qCInfo(lcLinks) << "The system did not open the way back to the application";
    }
    co_return opened;
}

void ApplicationRequestState::setApplication(const ApplicationDescription &application)
{
    m_application = application;
    m_hasApplication = true;
    Q_EMIT applicationChanged();
}

void ApplicationRequestState::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT busyChanged();
}
