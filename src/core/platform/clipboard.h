#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// The system clipboard, plain text only. A task, because some platforms hand
// the text over asynchronously.
class Clipboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QCoro::Task<> setText(QString text) = 0;
};
