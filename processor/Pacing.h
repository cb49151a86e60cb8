#pragma once
// Timing of the processing pass: the clock, sleep and random source it uses (replaceable so
// tests count the pacing steps without waiting), the pacing wait between two due keywords of
// one client, and the due test of a keyword.

#include "shared/Database.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace quorist::processor {

struct PassClock {
    // A 32-bit millisecond tick that wraps around; only differences of it are meaningful.
    std::function<std::uint32_t()> tick;
    std::function<void(std::chrono::milliseconds)> sleep;
    // Whole numbers from 0 to 2^31 - 1.
    std::function<std::int32_t()> random;
    // Lets the calling thread handle its pending events while it waits.
    std::function<void()> pump;
    // The local date and time for the due test.
    std::function<db::Timestamp()> now;

    // Steady clock, real sleeps, the C run-time generator, Qt's event processing, local time.
    static PassClock system();
};

// At least this long between the beginnings of two due keywords of one client, plus a random
// part below PacingRandomSpan, waited in steps of PacingStep.
inline constexpr std::uint32_t PacingMinimumMs = 20000;
inline constexpr std::uint32_t PacingRandomSpan = 10000;
inline constexpr std::chrono::milliseconds PacingStep{200};
// The first due keyword of a client starts this long "after" a fictitious predecessor, so it
// never waits.
inline constexpr std::uint32_t FirstKeywordHeadStartMs = 90000;

// Waits until PacingMinimumMs plus a random part have passed since lastStart (tick values).
// The random part is drawn anew at every check; the wait counts the steps it made, not the
// time that passed. Returns the number of steps made.
int PacingWait(std::uint32_t lastStart, const PassClock& clock);

// A client's days between two rankings of a keyword: values below 1 (NULL reads as 0) count as 1.
int RankingInterval(const db::Value& daysBetweenRanking);

// A keyword is due when lastrankdate is NULL or lastrankdate + interval days is not later
// than now (date and time of day both count).
bool KeywordIsDue(const db::Value& lastRankDate, int interval, const db::Timestamp& now);

} // namespace quorist::processor
