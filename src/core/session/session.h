#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <memory>
#include <optional>

class Clock;
class PreferencesStore;
class SecureCredentialStore;

// The signed-in state: the token pair and the time of the last renewal, kept in
// the secure store. There is one per process; it emits changed() after every
// save and clear, and the root picks its screen again on that signal.
class Session : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool signedIn READ isSignedIn NOTIFY changed)
    Q_PROPERTY(QString storageProblem READ storageProblem CONSTANT)

public:
    // Reads the stored session, moving an older plain copy into the secure store.
    // Throws StorageError when a store cannot be used.
    static QCoro::Task<std::unique_ptr<Session>> load(SecureCredentialStore *store, PreferencesStore *preferences, const Clock *clock);

    // A signed-out session for a process whose secure store could not be reached;
    // `problem` says why, for the sign-in page to show.
    static std::unique_ptr<Session> unavailable(SecureCredentialStore *store, PreferencesStore *preferences, const Clock *clock, QString problem);

    QCoro::Task<> save(QString accessToken, QString refreshToken);
    QCoro::Task<> clear();

    [[nodiscard]] bool isSignedIn() const;
    [[nodiscard]] bool needsDailyRenewal() const;

    [[nodiscard]] const std::optional<QString> &accessToken() const { return m_accessToken; }
    [[nodiscard]] const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    [[nodiscard]] const std::optional<QDateTime> &lastRenewedAt() const { return m_lastRenewedAt; }
    [[nodiscard]] QString storageProblem() const { return m_storageProblem; }

Q_SIGNALS:
    void changed();

private:
    Session(SecureCredentialStore *store, PreferencesStore *preferences, const Clock *clock);
    void clearLegacySession();

    SecureCredentialStore *m_store;
    PreferencesStore *m_preferences;
    const Clock *m_clock;
    std::optional<QString> m_accessToken;
    std::optional<QString> m_refreshToken;
    std::optional<QDateTime> m_lastRenewedAt;
    QString m_storageProblem;
};
