#include "session/dailyrenewal.h"

#include "async/detachedtask.h"
#include "logging/logcategories.h"
#include "platform/applicationlifecycle.h"
#include "platform/clock.h"
#include "platform/systemresume.h"
#include "session/session.h"

#include <QPointer>

namespace
{
// Coarse timers may fire up to half a second early; the last stretch before a
// new day is waited for precisely, so that an early check that finds nothing
// due is followed by one at the right moment instead of a run of early ones.
constexpr std::chrono::seconds preciseBelow{60};
}

DailyRenewal::DailyRenewal(Session *session, Refresh refresh, const Clock *clock, ApplicationLifecycle *lifecycle, SystemResume *systemResume, QObject *parent)
    : QObject(parent)
    , m_session(session)
    , m_refresh(std::move(refresh))
    , m_clock(clock)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { startDetached(renew(), "the daily renewal"); });
    connect(lifecycle, &ApplicationLifecycle::resumed, this, [this] { schedule(std::nullopt, true); });
    connect(systemResume, &SystemResume::resumedFromSleep, this, [this] { schedule(std::nullopt, true); });
    connect(m_session, &Session::changed, this, [this] { schedule(std::nullopt, true); });
    schedule(std::nullopt, true);
}

DailyRenewal::~DailyRenewal()
{
    m_timer.stop();
}

std::optional<std::chrono::milliseconds> DailyRenewal::dueIn() const
{
    if (!m_timer.isActive()) {
        return std::nullopt;
    }
    return m_timer.remainingTimeAsDuration();
}

void DailyRenewal::schedule(std::optional<std::chrono::milliseconds> after, bool immediate)
{
    m_timer.stop();
    if (!m_session->isSignedIn()) {
        return;
    }
    if (immediate && m_session->needsDailyRenewal()) {
        startDetached(renew(), "the daily renewal");
        return;
    }
    const std::chrono::milliseconds delay = after.value_or(untilNextLocalDay());
    m_timer.setTimerType(delay < preciseBelow ? Qt::PreciseTimer : Qt::VeryCoarseTimer);
    m_timer.start(delay);
}

QCoro::Task<> DailyRenewal::renew()
{
    if (m_renewing || !m_session->needsDailyRenewal()) {
        schedule();
        co_return;
    }
    QPointer<DailyRenewal> self(this);
    m_renewing = true;
    bool refreshed = false;
    try {
        refreshed = co_await m_refresh();
    } catch (...) {
        // Nothing is armed until the next session change or resume; the
        // failure itself reaches the log through startDetached.
        if (self) {
            m_renewing = false;
        }
        throw;
    }
    if (!self) {
        co_return;
    }
    m_renewing = false;
    qCDebug(lcSession) << "daily renewal" << (refreshed ? "succeeded" : "did not succeed");
    Q_EMIT renewalFinished(refreshed);
    if (m_session->isSignedIn()) {
        schedule(refreshed ? std::nullopt : std::optional<std::chrono::milliseconds>(retryDelay));
    }
}

std::chrono::milliseconds DailyRenewal::untilNextLocalDay() const
{
    const QDateTime now = m_clock->now().toLocalTime();
    // Not 00:00 itself: where daylight saving starts at midnight that time does
    // not exist, and the check would run at once, again and again, all day.
    const QDateTime nextDay = now.date().addDays(1).startOfDay();
    return std::chrono::milliseconds(std::max<qint64>(now.msecsTo(nextDay), 0));
}
