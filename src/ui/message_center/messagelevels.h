#pragma once

#include "api/message.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// How one message level looks and is named, wherever it shows: the tile's
// icon and colour, the dialog's label, the level filter's entry.
struct LevelLook {
    Q_GADGET
    QML_VALUE_TYPE(levelLook)
    QML_UNCREATABLE("Read from MessageLevels")
    Q_PROPERTY(QString filterValue MEMBER filterValue CONSTANT)
    Q_PROPERTY(QString filterLabel MEMBER filterLabel CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)

public:
    Message::Level level = Message::Level::Info;
    QString filterValue; // what the service's level filter takes
    QString filterLabel; // the level filter's entry
    QString label; // the message's level as a sentence names it
    QString icon; // a Material icon name
    QColor color;
};

// The one table of the message levels. QML reads it as `MessageLevels.look(level)`
// and `MessageLevels.filterChoices`; C++ through lookOf().
class MessageLevels : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The level filter's entries in order, {text, value}, "全部等级" first with the value "".
    Q_PROPERTY(QVariantList filterChoices READ filterChoices CONSTANT)

public:
    using QObject::QObject;

    [[nodiscard]] static const LevelLook &lookOf(Message::Level level);
    // `level` is a Message::Level; QML holds it as a number.
    Q_INVOKABLE [[nodiscard]] LevelLook look(int level) const { return lookOf(Message::Level(level)); }
    [[nodiscard]] QVariantList filterChoices() const;
};
