#pragma once

#include "api/message.h"

#include <QAbstractListModel>
#include <QList>

// The loaded messages of the inbox, in display order. Changed row by row: an arrival is one insert, a
// read mark one dataChanged, a deletion one removal; only a fresh first page
// resets it. A tile gets the message itself and what only the list shows of
// it, so QML never reads raw JSON.
class MessageListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // QML names each role after its enumerator without "Role", starting lower case:
    // message, bodyLine, timeText, accessibleText.
    enum Role {
        MessageRole = Qt::UserRole + 1, // the whole Message; its own properties are read from it
        BodyLineRole, // "body" on one line, each line break a space; "" when absent
        TimeTextRole, // timeText(): "created_at" relative to now
        AccessibleTextRole, // title, source, time and read state in one sentence for screen readers
    };
    Q_ENUM(Role)

    explicit MessageListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return static_cast<int>(m_messages.size()); }
    [[nodiscard]] const QList<Message> &messages() const { return m_messages; }
    [[nodiscard]] const Message &at(int row) const { return m_messages.at(row); }
    // The first row holding the message with this identity, or -1.
    [[nodiscard]] int rowOf(const MessageId &identity) const;

    void reset(QList<Message> messages);
    void append(const QList<Message> &messages);
    void insertFront(const Message &message);
    void replace(int row, const Message &message);
    void removeRow(int row);

Q_SIGNALS:
    void countChanged();

private:
    QList<Message> m_messages;
};
