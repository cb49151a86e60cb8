/*
 * Paces the processing pass through a PassClock whose functions give the tick, sleep, random draw,
 * event pump and local time. PacingWait spaces out two due keywords of one client, RankingInterval
 * clamps a client's ranking interval, and KeywordIsDue compares a keyword's last ranking plus that
 * interval with now.
 */
#include "processor/Pacing.h"

#include <QCoreApplication>

#include <cstdlib>
#include <thread>

namespace quorist::processor {

PassClock PassClock::system()
{
    PassClock clock;
    clock.tick = [] {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        // Cutting the milliseconds to 32 bits makes the tick wrap about every 49.7 days.
        return static_cast<std::uint32_t>(ms.count());
    };
    clock.sleep = [](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); };
    clock.random = [] { return static_cast<std::int32_t>(std::rand()); };
    clock.pump = [] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };
    clock.now = [] { return db::Timestamp::now(); };
    return clock;
}

// A lastStart of tick minus FirstKeywordHeadStartMs gives elapsed 90000, which is over the
// minimum, so the first keyword returns 0 at once.
int PacingWait(std::uint32_t lastStart, const PassClock& clock)
{
    // Unsigned arithmetic: a wrap of the tick between the two readings does no harm.
    const std::uint32_t elapsed = clock.tick() - lastStart;
    if (elapsed >= PacingMinimumMs)
        return 0;
    const std::uint32_t rest = PacingMinimumMs - elapsed;
    const auto step = static_cast<std::uint32_t>(PacingStep.count());
    std::uint32_t waited = 0;
    int steps = 0;
    for (;;) {
        const auto r = static_cast<std::uint32_t>(clock.random()) % PacingRandomSpan;
        // With elapsed 5000, rest is 15000: at least 75 steps are made (r = 0), and at most 125,
        // since r + rest never exceeds 24999.
        if (waited >= r + rest)
            break;
        clock.pump();
        clock.sleep(PacingStep);
        waited += step;
        ++steps;
    }
    return steps;
}

int RankingInterval(const db::Value& daysBetweenRanking)
{
    const auto days = static_cast<std::int32_t>(daysBetweenRanking.asInteger());
    // A NULL or zero interval reads as 1 day.
    return days < 1 ? 1 : days;
}

bool KeywordIsDue(const db::Value& lastRankDate, int interval, const db::Timestamp& now)
{
    if (lastRankDate.isNull())
        return true;
    const db::Timestamp last = lastRankDate.asTimestamp();
    // Whole seconds since the epoch with extraDays added: last ranked on day D at 10:00 with
    // interval 1 is due from day D+1 at 10:00 on.
    const auto secondsOf = [](const db::Timestamp& t, std::int64_t extraDays) {
        return (static_cast<std::int64_t>(t.daysSinceEpoch()) + extraDays) * 86400
            + t.hour * 3600 + t.minute * 60 + t.second;
    };
    return secondsOf(last, interval) <= secondsOf(now, 0);
}

} // namespace quorist::processor
