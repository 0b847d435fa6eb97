#pragma once

#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>

class ApplicationLifecycle;
class Clock;
class Session;
class SystemResume;

// Renews the session once per local calendar day: when it starts, whenever
// the session changes, when the person comes back to the client, when the
// machine wakes from suspend (its timer's clock stood still meanwhile), and
// at the start of the next local day. A renewal that could not reach the service is
// tried again 900 seconds later. Renewing is a token refresh; a refresh for
// any other reason stamps the day too, so nothing is left to do then.
class DailyRenewal : public QObject
{
    Q_OBJECT

public:
    using Refresh = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::seconds retryDelay{900};

    DailyRenewal(Session *session, Refresh refresh, const Clock *clock, ApplicationLifecycle *lifecycle, SystemResume *systemResume, QObject *parent = nullptr);
    ~DailyRenewal() override;

    // Time until the armed check, when one is armed.
    [[nodiscard]] std::optional<std::chrono::milliseconds> dueIn() const;
    [[nodiscard]] bool isRenewing() const { return m_renewing; }

Q_SIGNALS:
    // A renewal's refresh ended; `refreshed` tells whether new tokens were saved.
    void renewalFinished(bool refreshed);

private:
    // Arms the check `after` from now, or at the start of the next local day;
    // with `immediate`, renews at once instead when the session is due.
    void schedule(std::optional<std::chrono::milliseconds> after = std::nullopt, bool immediate = false);
    QCoro::Task<> renew();
    [[nodiscard]] std::chrono::milliseconds untilNextLocalDay() const;

    Session *m_session;
    Refresh m_refresh;
    const Clock *m_clock;
    QTimer m_timer;
    bool m_renewing = false;
};
