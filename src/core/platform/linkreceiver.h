#pragma once

#include <QObject>
#include <QUrl>

// Delivers every link opened with the client's scheme, also while it runs.
class LinkReceiver : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void linkReceived(const QUrl &link);
};
