#pragma once

#include "api/applicationdescription.h"
#include "services/appservices.h"
#include "authorization/authorizationrequest.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

// What the consent page and the quick account page share: an external
// application's pending request, the application as the service describes it,
// the way back to that application and the link to copy when the system cannot
// open it. Work starts when the QML component is complete; a later request
// with the same state replaces `request` without starting anything again.
class ApplicationRequestState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_INTERFACES(QQmlParserStatus)

    // Set by the root before the component completes.
    Q_PROPERTY(AppServices *services MEMBER m_services NOTIFY servicesChanged REQUIRED)
    Q_PROPERTY(AuthorizationRequest request READ request WRITE setRequest NOTIFY requestChanged)

    // The application's "name", or "第三方应用" when the service gives none.
    Q_PROPERTY(QString applicationName READ applicationName NOTIFY applicationChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY busyChanged)

public:
    explicit ApplicationRequestState(QObject *parent = nullptr);

    void classBegin() override { }
    void componentComplete() override;

    [[nodiscard]] const AuthorizationRequest &request() const { return m_request; }
    void setRequest(const AuthorizationRequest &request);
    [[nodiscard]] QString applicationName() const;
    [[nodiscard]] bool isBusy() const { return m_busy; }

    // "复制返回链接": the link the page offers, then the notice "返回链接已复制".
    Q_INVOKABLE void copyReturnLink();
    // "完成" and "返回鸣啾啾": the request is over for this page.
    Q_INVOKABLE void finish();

Q_SIGNALS:
    void servicesChanged();
    void requestChanged();
    void applicationChanged();
    void busyChanged();
    // The root ends the pending request and chooses the screen again.
    void finished();
    // A transient notice at the bottom of the window.
    void noticeRequested(const QString &text, bool error);

protected:
    // The lookups the page starts with; run once, from componentComplete.
    virtual QCoro::Task<> load() = 0;
    // The link "复制返回链接" copies; empty while the page offers none.
    [[nodiscard]] virtual QUrl returnLink() const = 0;

    // Opens `uri` with the system's handler; a failure, or no handler given, reads as false.
    QCoro::Task<bool> openOutside(QUrl uri);
    void setApplication(const ApplicationDescription &application);
    [[nodiscard]] bool hasApplication() const { return m_hasApplication; }
    [[nodiscard]] const ApplicationDescription &application() const { return m_application; }
    void setBusy(bool busy);

    [[nodiscard]] ApiClient *api() const { return m_services ? m_services->api : nullptr; }
    [[nodiscard]] Clipboard *clipboard() const { return m_services ? m_services->clipboard : nullptr; }
    [[nodiscard]] UrlLauncher *urlLauncher() const { return m_services ? m_services->urlLauncher : nullptr; }

private:
    QCoro::Task<> copy(QUrl link);

    QPointer<AppServices> m_services;
    AuthorizationRequest m_request;
    ApplicationDescription m_application;
    bool m_hasApplication = false;
    bool m_busy = false;
};
