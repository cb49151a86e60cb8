#include "processor/RankRecording.h"

#include "processor/TdmMain.h"
#include "shared/TextHelpers.h"

#include <cstdint>

namespace quorist::processor {

std::string RankingLookBackSql(int keywordid, int siteid, int engine)
{
    return "select ranking from keywordrankings where keywordid=" + std::to_string(keywordid)
        + " and siteid=" + std::to_string(siteid) + " and engineid=" + std::to_string(engine)
        + " and datecreated>'today'-30 and datecreated<'today'"
        + " order by datecreated desc,ranking asc";
}

std::string RankingInsertSql(int keywordid, int siteid, int engine, int ranking, int lastranking)
{
    return "insert into keywordrankings (keywordid,siteid,engineid,ranking,lastranking) values ("
        + std::to_string(keywordid) + "," + std::to_string(siteid) + "," + std::to_string(engine) + ","
        + std::to_string(ranking) + "," + std::to_string(lastranking) + ")";
}

void InsertRankings(TdmMain& dm, int keywordid, int engine, const std::string& positions, int siteid)
{
    db::Query& work = dm.qryWork;
    for (int i = 0; i < MaxRecordedPositions; ++i) {
        const std::int32_t position = GetListItem(positions.c_str(), i);
        if (position == 0)
            break;

        // The first earlier ranking that differs from this position; the position itself when
        // all of them equal it; 0 without any. Rows of today never count.
        std::int32_t lastranking = 0;
        if (dm.OpenQuery(RankingLookBackSql(keywordid, siteid, engine))) {
            for (work.first(); !work.eof(); work.next()) {
                lastranking = static_cast<std::int32_t>(work.fieldByName("ranking").asInteger());
                if (lastranking != position)
                    break;
            }
        }
        work.close();

        try {
            work.setSql(RankingInsertSql(keywordid, siteid, engine, position, lastranking));
            work.execSql();
        } catch (const std::exception&) {
            // A refused row is passed over; the other positions are still recorded.
        }
    }
}

} // namespace quorist::processor
