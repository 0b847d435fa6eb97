/*
 * Stores the messages in a flat list and derives the tile texts on demand in data(), so nothing
 * but the messages themselves is kept. Each change to the list is wrapped in the matching begin
 * and end calls or followed by dataChanged, which keeps attached views in step. countChanged
 * follows once the model is consistent again.
 */
#include "message_center/messagelistmodel.h"

#include "message_center/messagepresentation.h"

using namespace Qt::StringLiterals;

namespace
{
// A tile shows one line at every width: the breaks of a longer text become
// spaces, and the line is cut with an ellipsis where it does not fit.
QString oneLine(QString text)
{
    // The pair goes first so that it becomes one space: "a\r\nb" gives "a b", where the loop below
    // alone would leave two.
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
    // A valid parent is a message row, and rows have no children in a flat list.
    return parent.isValid() ? 0 : count();
}

QVariant MessageListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Message &message = m_messages.at(index.row());
    switch (role) {
    case MessageRole:
        return QVariant::fromValue(message);
    case BodyLineRole:
        return oneLine(message.body());
    case TimeTextRole:
        return timeText(message);
    case AccessibleTextRole: {
        const QString time = timeText(message);
        QString sentence = (message.isUnread() ? u"未读消息："_s : u"已读消息："_s) + message.title() + u"，来自"_s + message.senderName();
        // A missing or unreadable time gives an empty text, and the sentence then ends at the
        // sender without a dangling comma.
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
        {MessageRole, "message"},
        {BodyLineRole, "bodyLine"},
        {TimeTextRole, "timeText"},
        {AccessibleTextRole, "accessibleText"},
    };
}

int MessageListModel::rowOf(const MessageId &identity) const
{
    for (int row = 0; row < count(); ++row) {
        if (m_messages.at(row).identity() == identity) {
            return row;
        }
    }
    return -1;
}

void MessageListModel::reset(QList<Message> messages)
{
    // Taken before the move, because a reset to the same number of rows must not signal a new
    // count.
    const int before = count();
    beginResetModel();
    m_messages = std::move(messages);
    endResetModel();
    if (count() != before) {
        Q_EMIT countChanged();
    }
}

void MessageListModel::append(const QList<Message> &messages)
{
    if (messages.isEmpty()) {
        return;
    }
    // The last row is inclusive: 10 messages added to 20 take rows 20 to 29. An empty list would
    // make last smaller than first, hence the early return.
    beginInsertRows({}, count(), count() + static_cast<int>(messages.size()) - 1);
    m_messages.append(messages);
    endInsertRows();
    Q_EMIT countChanged();
}

void MessageListModel::insertFront(const Message &message)
{
    beginInsertRows({}, 0, 0);
    m_messages.prepend(message);
    endInsertRows();
    Q_EMIT countChanged();
}

void MessageListModel::replace(int row, const Message &message)
{
    // The row must exist; a -1 from rowOf() has to be caught by the caller.
    m_messages[row] = message;
    const QModelIndex changed = index(row);
    // Without a list of roles, views read every role again, which the texts derived from the
    // message need.
    Q_EMIT dataChanged(changed, changed);
}

void MessageListModel::removeRow(int row)
{
    beginRemoveRows({}, row, row);
    m_messages.removeAt(row);
    endRemoveRows();
    Q_EMIT countChanged();
}
