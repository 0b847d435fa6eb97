/*
 * Keeps one event id in the preferences and ties it to the session, whose change signal leads to
 * forgetOnSignOut(). m_saved holds the last id written, so repeating it costs no write. A
 * StorageError is logged here and does not reach the caller.
 */
#include "session/streamresumepoint.h"

#include "logging/logcategories.h"
#include "platform/preferencesstore.h"
#include "platform/storageerror.h"
#include "session/session.h"

StreamResumePoint::StreamResumePoint(PreferencesStore *preferences, Session *session, QObject *parent)
    : QObject(parent)
    , m_preferences(preferences)
    , m_session(session)
{
    if (session) {
        connect(session, &Session::changed, this, &StreamResumePoint::forgetOnSignOut);
    }
}

std::optional<qint64> StreamResumePoint::load() const
{
    if (!m_preferences) {
        return std::nullopt;
    }
    try {
        const std::optional<QString> text = m_preferences->value(preferencesKey);
        bool ok = false;
        // Text that is no number, or one out of range, leaves ok false, as does a missing entry; 0
        // is a valid id.
        const qint64 id = text ? text->toLongLong(&ok) : 0;
        return ok && id >= 0 ? std::optional(id) : std::nullopt;
    } catch (const StorageError &error) {
        qCWarning(lcSession) << "the stream's resume point cannot be read:" << error.what();
        return std::nullopt;
    }
}

void StreamResumePoint::save(qint64 eventId)
{
    if (!m_preferences || m_saved == eventId || !m_session || !m_session->isSignedIn()) {
        return;
    }
    try {
        m_preferences->setValue(preferencesKey, QString::number(eventId));
        // Set only after the write, so the same id is tried again after a failure.
        m_saved = eventId;
    } catch (const StorageError &error) {
        qCWarning(lcSession) << "the stream's resume point cannot be kept:" << error.what();
    }
}

void StreamResumePoint::forgetOnSignOut()
{
    // The signal follows a save of new tokens too; the id must survive that.
    if (!m_preferences || !m_session || m_session->isSignedIn()) {
        return;
    }
    // Otherwise save() would skip this id after the next sign-in, although the stored one is gone.
    m_saved.reset();
    try {
        m_preferences->remove(preferencesKey);
    } catch (const StorageError &error) {
        qCWarning(lcSession) << "the stream's resume point cannot be removed:" << error.what();
    }
}
