/*
 * Turns one result page into marketshare rows. DomainTotals gives each item its estimated clicks,
 * sums them per domain with letter case folded and sorts the totals largest first;
 * InsertMarketShare first makes every domain valid UTF-8 and cuts it to the column width that
 * ReadDomainWidth reads from the database, then builds each row's text with MarketShareInsertSql
 * and runs it through dm's work query.
 */
#include "processor/MarketShare.h"

#include "processor/TdmMain.h"
#include "shared/Estimates.h"
#include "shared/TextHelpers.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace quorist::processor {

// Only clicks are compared, so two totals with equal clicks compare as 0 whatever their domains.
int CompareObjectsDesc(const DomainTotal& a, const DomainTotal& b)
{
    if (a.clicks > b.clicks)
        return -1;
    if (a.clicks < b.clicks)
        return 1;
    return 0;
}

std::vector<DomainTotal> DomainTotals(int engine, std::int32_t searchcount, const DomainList& list)
{
    // The clamp is symmetric, so the low bound is -2147483647, not INT32_MIN.
    constexpr std::int64_t maxTotal = std::numeric_limits<std::int32_t>::max();
    std::vector<DomainTotal> totals;
    // Sums are kept in 64 bits beside the totals so many large per-item estimates cannot overflow
    // before the clamp below.
    std::vector<std::int64_t> sums;
    std::unordered_map<std::string, std::size_t> entryOf; // domain with A-Z folded -> entry
    for (const auto& item : list) {
        const std::int32_t clicks = EstimatedClicks(searchcount, item.position, engine);
        // The first spelling seen is kept: "A.com" at position 1 and "a.com" at position 3 make
        // one entry "A.com" holding both items' clicks.
        const auto [it, added] = entryOf.emplace(LowerCase(item.domain), totals.size());
        if (added) {
            totals.push_back({item.domain, 0});
            sums.push_back(0);
        }
        sums[it->second] += clicks;
    }
    for (std::size_t i = 0; i < totals.size(); ++i)
        totals[i].clicks = static_cast<std::int32_t>(std::clamp<std::int64_t>(sums[i], -maxTotal, maxTotal));

    // A stable sort with "compare < 0" puts more clicks first and leaves equal totals in
    // first-appearance order.
    std::stable_sort(totals.begin(), totals.end(),
                     [](const DomainTotal& a, const DomainTotal& b) { return CompareObjectsDesc(a, b) < 0; });
    return totals;
}

std::string MarketShareInsertSql(const std::string& domain, int keywordid, int engine,
                                 std::int32_t clicks, int clientid)
{
    return "insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values ('"
        + EscapeQuotes(domain) + "'," + std::to_string(keywordid) + "," + std::to_string(engine) + ","
        + std::to_string(clicks) + "," + std::to_string(clientid) + ")";
}

std::size_t ReadDomainWidth(TdmMain& dm)
{
    std::int64_t width = 0;
    try {
        // Firebird system tables: the declared character length of MARKETSHARE.DOMAINNAME.
        if (dm.OpenQuery("select f.rdb$character_length from rdb$relation_fields rf"
                         " join rdb$fields f on f.rdb$field_name=rf.rdb$field_source"
                         " where rf.rdb$relation_name='MARKETSHARE' and rf.rdb$field_name='DOMAINNAME'"))
            width = dm.qryWork.field(0).asInteger();
        // With no row the width stays 0, and 0 or a negative width falls back to
        // FallbackDomainWidth.
        dm.qryWork.close();
    } catch (const db::Error&) {
        // Metadata the server will not show: the narrowest column there is.
    }
    return width > 0 ? static_cast<std::size_t>(width) : FallbackDomainWidth;
}

void InsertMarketShare(TdmMain& dm, int engine, std::int32_t searchcount, int keywordid,
                       const DomainList& list, int clientid, std::size_t domainWidth)
{
    // A page need not be UTF-8 and a host may be longer than the column: either would make the
    // database refuse the row.
    DomainList stored = list;
    for (ResultDomain& item : stored)
        item.domain = CutToCharacters(ToValidUtf8(item.domain), domainWidth);

    // Totals are taken after cutting, so two hosts that only differ past domainWidth characters
    // merge into one row.
    const std::vector<DomainTotal> totals = DomainTotals(engine, searchcount, stored);
    // The bound counts entries before the click test, so entries under one click still use up
    // places; being sorted, they stand at the end.
    const std::size_t count = std::min(totals.size(), MaxMarketShareRows);
    for (std::size_t i = 0; i < count; ++i) {
        if (totals[i].clicks < 1)
            continue;
        // A refused insert is passed over; the next domain is still written.
        dm.ExecQuery(MarketShareInsertSql(totals[i].domain, keywordid, engine, totals[i].clicks, clientid));
    }
}

} // namespace quorist::processor
