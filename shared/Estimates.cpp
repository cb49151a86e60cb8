/*
 * Builds the traffic-estimate tables, turns searches into estimated clicks, and turns clicks into
 * the figures shown. EstimatedClicks checks both indices first, then reads the click-through table
 * and the engine shares. DisplayClicks scales a click count and clamps it to the int32 range.
 */
#include "shared/Estimates.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace quorist {

namespace {

// Positions 1 to 6 take their own rates, 7 to 30 take 0.01 and 31 to 100 take 0.001.
constexpr std::array<float, 100> makeClickThroughRates()
{
    std::array<float, 100> rates{};
    const float top[] = {0.20f, 0.17f, 0.15f, 0.09f, 0.05f, 0.03f};
    for (int i = 0; i < 100; ++i) {
        if (i < 6)
            rates[i] = top[i];
        else if (i < 30)
            rates[i] = 0.01f;
        else
            rates[i] = 0.001f;
    }
    return rates;
}

} // namespace

const std::array<float, 100> ClickThroughRates = makeClickThroughRates();

const std::array<float, 4> EngineShares = {0.70f, 0.08f, 0.10f, 0.05f};

std::int32_t EstimatedClicks(std::int32_t searches, int position, int engine)
{
    if (position < FirstPosition || position > LastPosition)
        throw std::out_of_range("no click-through rate for position " + std::to_string(position));
    if (engine < FirstEngine || engine > LastEngine)
        throw std::out_of_range("no search share for engine " + std::to_string(engine));
    // Both table entries widen exactly to double; the rate times the searches first, then the share.
    const double rate = static_cast<double>(ClickThroughRates[position - 1]);
    const double share = static_cast<double>(EngineShares[engine - 1]);
    // Example: 1000 searches at position 1 on engine 1 give 0.2f × 1000 ≈ 200.0000030, then × 0.7f
    // ≈ 139.9999997, which truncates to 139 rather than 140.
    const double clicks = (rate * static_cast<double>(searches)) * share;
    // |clicks| < |searches|, so the truncated value always fits.
    return static_cast<std::int32_t>(std::trunc(clicks));
}

std::int32_t DisplayClicks(std::int64_t clicks)
{
    // 0.5 is exact, so 7 clicks show as 3 and -7 as -3 after truncation toward zero.
    const double shown = std::trunc(static_cast<double>(clicks) * static_cast<double>(ClickDisplayFactor));
    // Results at or beyond either end of the int32 range are clamped to that end.
    if (shown >= 2147483647.0)
        return 2147483647;
    if (shown <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(shown);
}

} // namespace quorist
