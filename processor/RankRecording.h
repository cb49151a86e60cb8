#pragma once
// Rank recording: one keywordrankings row per position a site holds on one engine's result
// page, each with the site's earlier ranking on that engine from the 29 days before today.

#include <string>

namespace quorist::processor {

class TdmMain;

// Positions beyond the first this many of a list are not recorded.
inline constexpr int MaxRecordedPositions = 100;

// Inserts the rows for the positions list (such as "3,17") of site siteid on engine `engine`
// for keyword keywordid, through dm's work query. An insert the database refuses is passed
// over; an error of the look-back select is raised (db::Error), the rows inserted for earlier
// positions staying.
void InsertRankings(TdmMain& dm, int keywordid, int engine, const std::string& positions, int siteid);

// The look-back select: rankings of the keyword, site and engine from the 29 days before
// today, newest day first and the smallest ranking first within a day.
std::string RankingLookBackSql(int keywordid, int siteid, int engine);

std::string RankingInsertSql(int keywordid, int siteid, int engine, int ranking, int lastranking);

} // namespace quorist::processor
