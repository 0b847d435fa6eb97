#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Chooses where a short wrapped text breaks so that its lines come out about
// equally long, instead of the last one holding a single character ("继" /
// "续。"). The text keeps the number of lines it has at the full width; only
// the width it wraps at shrinks, to the narrowest that still keeps that count.
class LineBalancer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The width to wrap `text` at, at most `available`. `wrapMode` is a
    // QTextOption::WrapMode, the values Text.wrapMode takes in QML.
    Q_INVOKABLE static qreal balancedWidth(const QString &text, const QFont &font, qreal available, int wrapMode);
};
