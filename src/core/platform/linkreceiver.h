#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// Delivers every link opened with the client's scheme, also while it runs.
class LinkReceiver : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // `activationToken` lets the window come forward for the link (see
    // ActivationToken); empty when none came with it.
    void linkReceived(const QUrl &link, const QString &activationToken);
};
