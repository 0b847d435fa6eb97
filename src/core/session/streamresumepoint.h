#pragma once

#include <QObject>
#include <QPointer>
#include <optional>

class PreferencesStore;
class Session;

// Where the signed-in person's message stream last stood (the id of the last
// event handled), kept across runs so that what arrived while the client was
// not running is announced at the next start. Not a secret: it is kept in the
// plain preferences. It belongs to the signed-in account, so it goes when the
// session does.
class StreamResumePoint : public QObject
{
    Q_OBJECT

public:
    static inline const QString preferencesKey = QStringLiteral("stream_last_event_id");

    StreamResumePoint(PreferencesStore *preferences, Session *session, QObject *parent = nullptr);

    // Nothing when none is kept, or it cannot be read.
    [[nodiscard]] std::optional<qint64> load() const;
    // A failure to write is logged: at worst the next start announces less.
    void save(qint64 eventId);

private:
    void forgetOnSignOut();

    PreferencesStore *m_preferences;
    QPointer<Session> m_session;
    std::optional<qint64> m_saved;
};
