#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>

// Opens a URI with the handler the system has for its scheme, outside the
// client. A QObject so that the screens can be handed it.
class UrlLauncher : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<bool> open(QUrl uri) = 0;
};
