// Pacing between due keywords and the due test, with a clock, sleep and random source that
// only count, so no test waits.

#include "processor/Pacing.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace quorist;
using namespace quorist::processor;

namespace {

// A clock standing still at `now`; every sleep and pump is counted, and the random source
// hands out `draws` in turn (then repeats the last one).
struct CountingClock {
    std::uint32_t now = 0;
    std::deque<std::int32_t> draws{0};
    int sleeps = 0;
    int pumps = 0;
    int randomCalls = 0;
    std::vector<std::chrono::milliseconds> sleepLengths;

    PassClock clock()
    {
        PassClock c;
        c.tick = [this] { return now; };
        c.sleep = [this](std::chrono::milliseconds ms) {
            ++sleeps;
            sleepLengths.push_back(ms);
        };
        c.random = [this] {
            ++randomCalls;
            const std::int32_t r = draws.front();
            if (draws.size() > 1)
                draws.pop_front();
            return r;
        };
        c.pump = [this] { ++pumps; };
        c.now = [] { return db::Timestamp{}; };
        return c;
    }
};

} // namespace

TEST(PacingWait, StepsFollowTheRestOfTwentySecondsPlusTheDraw)
{
    struct Case {
        const char* what;
        std::uint32_t lastStart;
        std::uint32_t now;
        std::int32_t draw;
        int steps;
    };
    const Case cases[] = {
        {"5 s predecessor, smallest draw", 100000, 105000, 0, 75},
        {"5 s predecessor, largest draw", 100000, 105000, 9999, 125},
        {"5 s predecessor, draw 2^31-1 taken modulo 10000 (3647)", 100000, 105000, 2147483647, 94},
        {"19.9 s predecessor", 100000, 119900, 0, 1},
        {"20 s predecessor: no wait", 100000, 120000, 9999, 0},
        {"60 s predecessor: no wait", 100000, 160000, 9999, 0},
        {"just now", 100000, 100000, 0, 100},
        {"tick wrapped between the two readings", 0xFFFFF000u, 0x00000388u, 0, 75},
        {"tick wrapped, largest draw", 0xFFFFF000u, 0x00000388u, 9999, 125},
        {"first keyword of a client (start 90 s back)", 5000u - FirstKeywordHeadStartMs, 5000, 9999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingClock fake;
        fake.now = c.now;
        fake.draws = {c.draw};
        EXPECT_EQ(PacingWait(c.lastStart, fake.clock()), c.steps);
        EXPECT_EQ(fake.sleeps, c.steps);
        EXPECT_EQ(fake.pumps, c.steps);
        // One draw per check: the one that ends the wait included, none when there is no wait.
        EXPECT_EQ(fake.randomCalls, c.steps == 0 && c.now - c.lastStart >= 20000 ? 0 : c.steps + 1);
        for (auto ms : fake.sleepLengths)
            EXPECT_EQ(ms.count(), 200);
    }
}

TEST(PacingWait, TheRandomPartIsDrawnAnewAtEveryCheck)
{
    // 5 s predecessor: the rest is 15000 ms, and check k comes after k steps (200k ms waited).
    // Draws of 9999 up to check 79 keep it waiting; the draw 0 at check 80 ends it there.
    CountingClock fake;
    fake.now = 105000;
    fake.draws.assign(80, 9999);
    fake.draws.push_back(0);
    EXPECT_EQ(PacingWait(100000, fake.clock()), 80);
    EXPECT_EQ(fake.randomCalls, 81);

    // Draws of 0 would end it at check 75; that check's own draw of 1000 holds it one step
    // longer, and the 0 drawn at check 76 ends it.
    CountingClock late;
    late.now = 105000;
    late.draws.assign(75, 0);
    late.draws.push_back(1000);
    late.draws.push_back(0);
    EXPECT_EQ(PacingWait(100000, late.clock()), 76);
}

TEST(RankingInterval, BelowOneOrNullCountsAsOne)
{
    EXPECT_EQ(RankingInterval(db::Value()), 1);
    EXPECT_EQ(RankingInterval(db::Value(0)), 1);
    EXPECT_EQ(RankingInterval(db::Value(-5)), 1);
    EXPECT_EQ(RankingInterval(db::Value(1)), 1);
    EXPECT_EQ(RankingInterval(db::Value(7)), 7);
}

TEST(KeywordIsDue, LastRankDatePlusIntervalNotLaterThanNow)
{
    const auto at = [](int day, int hour = 0, int minute = 0, int second = 0) {
        db::Timestamp t = db::Timestamp::fromDaysSinceEpoch(20000 + day);
        t.hour = hour;
        t.minute = minute;
        t.second = second;
        return t;
    };
    struct Case {
        const char* what;
        db::Value last;
        int interval;
        db::Timestamp now;
        bool due;
    };
    const Case cases[] = {
        {"never ranked", db::Value(), 1, at(0, 12), true},
        {"ranked today, interval 1, late evening", db::Value(at(0)), 1, at(0, 23, 59, 59), false},
        {"ranked yesterday, interval 1, midnight exactly", db::Value(at(-1)), 1, at(0), true},
        {"ranked yesterday, interval 1, a second before midnight", db::Value(at(-1)), 1,
         at(-1, 23, 59, 59), false},
        {"ranked yesterday, interval 2", db::Value(at(-1)), 2, at(0, 18), false},
        {"ranked two days ago, interval 2", db::Value(at(-2)), 2, at(0, 0, 0, 1), true},
        {"time of day counts: 10:00 plus a day, at 09:59:59", db::Value(at(-1, 10)), 1,
         at(0, 9, 59, 59), false},
        {"time of day counts: 10:00 plus a day, at 10:00", db::Value(at(-1, 10)), 1, at(0, 10),
         true},
        {"ranked long ago", db::Value(at(-400)), 30, at(0), true},
        {"a date in the future", db::Value(at(5)), 1, at(0, 12), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeywordIsDue(c.last, c.interval, c.now), c.due);
    }
}
