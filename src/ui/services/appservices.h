#pragma once

#include "api/apiclient.h"
#include "notifications/notificationservice.h"
#include "platform/clipboard.h"
#include "platform/networkreachability.h"
#include "platform/systemresume.h"
#include "platform/urllauncher.h"
#include "session/session.h"
#include "session/streamresumepoint.h"

#include <QObject>

class LaunchAtLogin;
#include <QtQml/qqmlregistration.h>

// What the screens work with: the service client, the session and the
// operating system's services. Start-up makes one and hands it to the root
// state; every screen state takes it as its `services`. Each member may be
// null in tests that leave it out; a screen then does without it.
class AppServices : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made at start-up")
    Q_PROPERTY(ApiClient *api MEMBER api CONSTANT)
    Q_PROPERTY(Session *session MEMBER session CONSTANT)
    Q_PROPERTY(NotificationService *notifications MEMBER notifications CONSTANT)
    Q_PROPERTY(Clipboard *clipboard MEMBER clipboard CONSTANT)
    Q_PROPERTY(UrlLauncher *urlLauncher MEMBER urlLauncher CONSTANT)
    Q_PROPERTY(SystemResume *systemResume MEMBER systemResume CONSTANT)
    Q_PROPERTY(NetworkReachability *networkReachability MEMBER networkReachability CONSTANT)

public:
    using QObject::QObject;

    ApiClient *api = nullptr;
    Session *session = nullptr;
    NotificationService *notifications = nullptr;
    Clipboard *clipboard = nullptr;
    UrlLauncher *urlLauncher = nullptr;
    // A wake from suspend or a returning network reconnects the message stream at once.
    SystemResume *systemResume = nullptr;
    NetworkReachability *networkReachability = nullptr;
    // Where the message stream resumes at the next start.
    StreamResumePoint *streamResumePoint = nullptr;
    // Whether the client starts with the session (the account page's switch).
    LaunchAtLogin *launchAtLogin = nullptr;
};
