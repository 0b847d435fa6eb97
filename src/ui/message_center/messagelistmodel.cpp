#include "message_center/messagelistmodel.h"

#include "message_center/messagepresentation.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace
{
// A tile shows one line at every width: the breaks of a longer text become
// spaces, and the line is cut with an ellipsis where it does not fit.
QString oneLine(QString text)
{
    text.replace(u"\r\n"_s, u" "_s);
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return text;
}
}

MessageListModel::MessageListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int MessageListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const QJsonObject &record = m_records.at(index.row());
    switch (role) {
    case IdRole:
        return record.value(u"id"_s).toString();
    case TitleRole:
        return record.value(u"title"_s).toString();
    case BodyLineRole:
        return oneLine(record.value(u"body"_s).toString());
    case LevelRole:
        return levelVisual(record).key;
    case LevelLabelRole:
        return levelVisual(record).label;
    case SourceNameRole:
        return sourceName(record);
    case TimeTextRole:
        return formatTime(record.value(u"created_at"_s), QDateTime::currentDateTime());
    case UnreadRole:
        return isUnread(record);
    case AccessibleTextRole: {
        const QString time = formatTime(record.value(u"created_at"_s), QDateTime::currentDateTime());
        QString sentence = (isUnread(record) ? u"未读消息："_s : u"已读消息："_s) + record.value(u"title"_s).toString() + u"，来自"_s + sourceName(record);
        if (!time.isEmpty()) {
            sentence += u"，"_s + time;
        }
        return sentence;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    return {
        {IdRole, "id"},
        {TitleRole, "title"},
        {BodyLineRole, "bodyLine"},
        {LevelRole, "level"},
        {LevelLabelRole, "levelLabel"},
        {SourceNameRole, "sourceName"},
        {TimeTextRole, "timeText"},
        {UnreadRole, "unread"},
        {AccessibleTextRole, "accessibleText"},
    };
}

int MessageListModel::rowOf(const QString &id) const
{
    const QJsonValue wanted(id);
    for (int row = 0; row < count(); ++row) {
        if (m_records.at(row).value(u"id"_s) == wanted) {
            return row;
        }
    }
    return -1;
}

void MessageListModel::reset(QList<QJsonObject> records)
{
    const int before = count();
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

void MessageListModel::append(const QList<QJsonObject> &records)
{
    if (records.isEmpty()) {
        return;
    }
    beginInsertRows({}, count(), count() + static_cast<int>(records.size()) - 1);
    m_records.append(records);
    endInsertRows();
    Q_EMIT countChanged();
}

void MessageListModel::insertFront(const QJsonObject &record)
{
    beginInsertRows({}, 0, 0);
    m_records.prepend(record);
    endInsertRows();
    Q_EMIT countChanged();
}

void MessageListModel::replace(int row, const QJsonObject &record)
{
    m_records[row] = record;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed);
}

void MessageListModel::removeRow(int row)
{
    beginRemoveRows({}, row, row);
    m_records.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}
