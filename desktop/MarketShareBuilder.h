#pragma once
// The market-share figures without any widget: fills the domain table (the domains with
// the largest estimated click sums in `marketshare`, the site domains wherever they stand,
// and "(Other Domains)") and the keyword breakdown of one domain, from the statements run on
// the data module's work query. Click figures are shown through ClickDisplayFactor,
// percentages come from the unscaled sums.
//
// The clicks per engine come from one grouped statement per table (by domain and engine, and
// by keyword and engine within the domain) rather than one statement per row: the same sums,
// matched to the rows as the database compares texts (trailing blanks do not count), rows
// without a domain or keyword id left out as those statements never match them, without
// thousands of round trips at a deep report depth.

#include "desktop/MarketShareList.h"

#include <QString>

#include <cstdint>

namespace quorist::widgets {
class MemData;
}

namespace quorist::desktop {

class TdmMain;

// Descending by the absolute value of the entries' sums: 1 when entry index2's is greater,
// 0 when both are equal, -1 otherwise.
int CompareAbsObjectsDesc(const MarketShareList& list, int index1, int index2);

class MarketShareBuilder final {
public:
    static constexpr int OtherDomainsIdnum = 999999;
    static constexpr int DomainNameSize = 80;
    static constexpr int KeywordSize = 100;

    // The tables must outlive the builder; `buildingMarketShare` is set while the domain
    // table is refilled (the grid's focus changes are ignored meanwhile).
    MarketShareBuilder(TdmMain& dm, widgets::MemData& mdMarketShare, widgets::MemData& mdMarketShareByKeyword,
                       bool& buildingMarketShare);

    // Field definitions of the two tables (call once, while they are closed).
    static void DefineMarketShareFields(widgets::MemData& table);
    static void DefineKeywordBreakdownFields(widgets::MemData& table);

    // "Market Share Report Depth" of the preferences, read anew at each call (default 100).
    static int ReportDepth();

    // Refills the domain table with the depth of the preferences and leaves its cursor on the
    // first row. A statement the database rejects raises db::Error; the rows posted so far
    // stay, and the building flag is cleared all the same.
    void BuildMarketShare();
    void BuildMarketShare(int depth);

    // Refills the breakdown table with the keywords of one domain, cursor on the first row.
    void BuildKeywordBreakdown(const QString& domainname);

    // "Breakdown by keyword for '<domain>'" for the domain table's current row.
    QString BreakdownCaption() const;

private:
    TdmMain& m_dm;
    widgets::MemData& m_marketShare;
    widgets::MemData& m_byKeyword;
    bool& m_building;
};

} // namespace quorist::desktop
