#pragma once
// Market-share estimate: one engine's result page for one keyword turned into marketshare rows,
// the estimated clicks of every domain on the page.

#include "shared/ResultParsing.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quorist::processor {

class TdmMain;

// At most this many domains of one page are written.
inline constexpr std::size_t MaxMarketShareRows = 100;
// Width of marketshare.domainname in characters in the databases made here: the longest host
// name there can be. Older databases have a narrower column.
inline constexpr std::size_t MarketShareDomainWidth = 253;
// The width taken when the database does not tell its own: the narrowest column there is.
inline constexpr std::size_t FallbackDomainWidth = 100;

// A domain's summed clicks on one page, under the letter case of its first item.
struct DomainTotal {
    std::string domain;
    std::int32_t clicks = 0;
};

// Order of two totals: negative when a has more clicks (stands first), positive when b has,
// 0 when they are equal.
int CompareObjectsDesc(const DomainTotal& a, const DomainTotal& b);

// The per-domain totals of a domain list: every item's clicks (EstimatedClicks of searchcount,
// its position and the engine, each truncated on its own) added to the entry of its domain,
// domains compared with only the letters A to Z folded. Largest total first; equal totals in
// the order their domains first appear. Throws std::out_of_range for an item outside positions
// 1 to 100 or an engine outside 1 to 4.
std::vector<DomainTotal> DomainTotals(int engine, std::int32_t searchcount, const DomainList& list);

// The width in characters of marketshare.domainname in dm's connected database, read from the
// database's metadata; FallbackDomainWidth when it cannot be read.
std::size_t ReadDomainWidth(TdmMain& dm);

// Inserts the first MaxMarketShareRows totals with at least one click as marketshare rows of
// keywordid, engine and clientid, through dm's ExecQuery; a refused insert is passed over.
// The domains, text of a page, are first made valid UTF-8 (ToValidUtf8) and cut to
// domainWidth characters (the column's width), and the totals are taken over them as they are
// stored.
void InsertMarketShare(TdmMain& dm, int engine, std::int32_t searchcount, int keywordid,
                       const DomainList& list, int clientid, std::size_t domainWidth);

// The insert of one row; the domain is written with its apostrophes doubled.
std::string MarketShareInsertSql(const std::string& domain, int keywordid, int engine,
                                 std::int32_t clicks, int clientid);

} // namespace quorist::processor
