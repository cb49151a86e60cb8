/*
 * Checks the click estimate tables and the two functions built on them against fixed numbers.
 * ClickThroughRates is indexed by ranking position minus one and EngineShares by engine minus one.
 * EstimatedClicks multiplies a search count by both entries and truncates toward zero, and
 * DisplayClicks scales that result by ClickDisplayFactor for the traffic column.
 */
#include "shared/Estimates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

using namespace quorist;

namespace {

// One worked row: a search count, a ranking position from 1 to 100, an engine from 1 to 4, and the
// count expected from them.
struct ClickCase {
    std::int32_t searches;
    int position;
    int engine;
    std::int32_t clicks;
};

} // namespace

TEST(Estimates, TablesHoldTheSinglePrecisionValues)
{
    // Comparing with the exact double form of each float entry pins the tables to single
    // precision; a table of doubles would hold 0.2 itself and fail here.
    EXPECT_EQ(static_cast<double>(ClickThroughRates[0]), 0.20000000298023224);
    EXPECT_EQ(static_cast<double>(ClickThroughRates[6]), 0.009999999776482582);
    EXPECT_EQ(static_cast<double>(EngineShares[0]), 0.699999988079071);

    const float top[] = {0.20f, 0.17f, 0.15f, 0.09f, 0.05f, 0.03f};
    for (int position = 1; position <= 100; ++position) {
        const float expected = position <= 6 ? top[position - 1] : position <= 30 ? 0.01f : 0.001f;
        EXPECT_EQ(ClickThroughRates[position - 1], expected) << "position " << position;
    }
    EXPECT_EQ(EngineShares[1], 0.08f);
    EXPECT_EQ(EngineShares[2], 0.10f);
    EXPECT_EQ(EngineShares[3], 0.05f);
    EXPECT_EQ(ClickDisplayFactor, 0.5f);
    EXPECT_EQ(SearchCountFactor, 2.97);
}

// Worked values of the rank processor's market share and of the desktop's traffic column.
TEST(Estimates, EstimatedClicksWorkedValues)
{
    // Truncation makes the float error visible: for 1000 searches at position 1 on engine 1, 1000
    // x 0.2000000030 x 0.6999999881 is 139.9999997, so 139 rather than 140. The rows with 2858 and
    // 2857 searches at position 100 sit on either side of 2.0.
    const ClickCase cases[] = {
        {100, 1, 1, 13},     {1000, 1, 1, 139},  {1000, 2, 1, 118}, {1000, 7, 1, 6},
        {2970, 1, 1, 415},   {10, 1, 1, 1},      {100, 1, 3, 2},    {100, 1, 4, 1},
        {500, 3, 3, 7},      {1000, 2, 4, 8},    {1000, 31, 1, 0},  {10000, 31, 2, 0},
        {1000, 1, 2, 15},    {10000, 100, 1, 7}, {2858, 100, 1, 2}, {2857, 100, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EstimatedClicks(c.searches, c.position, c.engine), c.clicks)
            << c.searches << " searches, position " << c.position << ", engine " << c.engine;

    for (int position = 1; position <= 100; ++position)
        for (int engine = 1; engine <= 4; ++engine)
            EXPECT_EQ(EstimatedClicks(0, position, engine), 0);
}

TEST(Estimates, TrafficColumnWorkedValues)
{
    const ClickCase cases[] = {
        // searches, ranking, engine, Traffic
        {100, 1, 1, 6},     {1000, 7, 1, 3},    {2970, 1, 1, 207},  {1000, 1, 2, 7},
        {10000, 100, 1, 3}, {2858, 100, 1, 1},  {2857, 100, 1, 0},
    };
    // DisplayClicks halves the estimate and truncates again: 2970 searches give 415 clicks, which
    // are shown as 207.
    for (const auto& c : cases)
        EXPECT_EQ(DisplayClicks(EstimatedClicks(c.searches, c.position, c.engine)), c.clicks)
            << c.searches << " searches, ranking " << c.position << ", engine " << c.engine;
}

TEST(Estimates, TruncatesTowardZeroAndStaysInRange)
{
    // The largest count keeps its product below the 32-bit limit.
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    EXPECT_EQ(EstimatedClicks(max, 1, 1), 300647709); // 2147483647 x 0.2000000029... x 0.6999999880...
    EXPECT_EQ(EstimatedClicks(-100, 1, 1), -13);      // toward zero, not down

    EXPECT_EQ(DisplayClicks(0), 0);
    EXPECT_EQ(DisplayClicks(1), 0);
    EXPECT_EQ(DisplayClicks(415), 207);
    EXPECT_EQ(DisplayClicks(-3), -1);
    // A count past the 32-bit range is clamped to its maximum rather than wrapped.
    EXPECT_EQ(DisplayClicks(std::int64_t{1} << 40), max);
}

TEST(Estimates, RefusesPositionsAndEnginesWithoutEntries)
{
    // Positions 0 and 101 and engines 0 and 5 fall outside the tables, so each call throws instead
    // of reading past them.
    EXPECT_THROW(EstimatedClicks(100, 0, 1), std::out_of_range);
    EXPECT_THROW(EstimatedClicks(100, 101, 1), std::out_of_range);
    EXPECT_THROW(EstimatedClicks(100, 1, 0), std::out_of_range);
    EXPECT_THROW(EstimatedClicks(100, 1, 5), std::out_of_range);
}
