#pragma once
// The traffic estimate both programs share: click-through rates per result position, each
// engine's share of all searches, and the factors applied to click figures and search counts.

#include <array>
#include <cstdint>

namespace quorist {

// Share of a keyword's searches that click the result at position 1 to 100 (index 0 holds
// position 1). Single precision on purpose: the estimates depend on the stored values, which
// lie a little off the decimal ones.
extern const std::array<float, 100> ClickThroughRates;

// Share of all searches made on engine 1 to 4 (index 0 holds engine 1).
extern const std::array<float, 4> EngineShares;

// Applied to every click figure the desktop shows (never to percentages).
inline constexpr float ClickDisplayFactor = 0.5f;

// Applied to a search-inventory count to estimate a keyword's monthly searches.
inline constexpr double SearchCountFactor = 2.97;

inline constexpr int FirstPosition = 1;
inline constexpr int LastPosition = 100;
inline constexpr int FirstEngine = 1;
inline constexpr int LastEngine = 4;

// Estimated monthly clicks of a result at `position` (1 to 100) on `engine` (1 to 4) for a
// keyword searched `searches` times: rate x searches, then x share, in double precision from the
// single-precision entries, truncated toward zero. Throws std::out_of_range for a position or
// engine without an entry.
std::int32_t EstimatedClicks(std::int32_t searches, int position, int engine);

// A click figure as the desktop shows it: truncate(clicks x ClickDisplayFactor).
std::int32_t DisplayClicks(std::int64_t clicks);

} // namespace quorist
