#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

// A JSON object that keeps its members in the order they were added. The
// service's request bodies have a fixed member order, which QJsonObject, sorting
// its keys, cannot keep.
class JsonMembers
{
public:
    JsonMembers() = default;
    JsonMembers(std::initializer_list<QPair<QString, QJsonValue>> members);

    void append(const QString &key, const QJsonValue &value);

    [[nodiscard]] const QList<QPair<QString, QJsonValue>> &members() const { return m_members; }
    [[nodiscard]] QByteArray toJson() const;
    [[nodiscard]] QJsonObject toObject() const;

    bool operator==(const JsonMembers &) const = default;

private:
    QList<QPair<QString, QJsonValue>> m_members;
};
