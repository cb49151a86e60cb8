// The market-share table at the largest report depth the preferences accept (5000) over a
// `marketshare` table of 20,000 domains and 500 keywords: 500 keywords x 4 engines x 100
// positions, every domain on ten rows, clicks falling with the position, and five site
// domains of which two stand beyond the depth. Reported in seconds.

#include "desktop/MarketShareBuilder.h"
#include "desktop/TdmMain.h"
#include "shared/IniFile.h"
#include "support/TempDatabase.h"
#include "support/TempHome.h"
#include "widgets/MemData.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace quorist;

namespace {

constexpr int Domains = 20000;
constexpr int Keywords = 500;
constexpr int Depth = 5000;

struct Fixture {
    test::TempHome home;
    test::TempDatabase db;
    std::unique_ptr<desktop::TdmMain> dm;

    Fixture()
    {
        const std::string numbers = "with recursive ks(k) as (select 1 from rdb$database union all select k + 1 from ks where k < " +
                                    std::to_string(Keywords) + "), "
                                    "es(e) as (select 1 from rdb$database union all select e + 1 from es where e < 4), "
                                    "ps(p) as (select 1 from rdb$database union all select p + 1 from ps where p < 100) ";
        db.exec("insert into keywords(keywordid,clientid,keyword) " + numbers + "select k, 0, 'keyword ' || cast(k as integer) from ks");
        // Row n = ((k-1)*4 + (e-1))*100 + (p-1) lands on domain 7n mod 20000: a bijection per
        // 20,000 rows, so each domain holds ten rows (always at the same position).
        db.exec("insert into marketshare(domainname,keywordid,engineid,clicks,clientid) " + numbers +
                "select 'domain' || cast(mod((((k - 1) * 4 + (e - 1)) * 100 + (p - 1)) * 7, " + std::to_string(Domains) +
                ") as integer) || '.com', k, e, cast(1 + 3000 / (p * p) as integer), 0 from ks cross join es cross join ps");
        for (int i : {1, 7, 4242, 19998, 12345})
            db.exec("insert into sites(clientid,sitetype,site) values (0,'Main Site','domain" + std::to_string(i) + ".com')");
        home.writeSettings("[settings]\nDatabase=" + db.path() + "\n");
        dm = std::make_unique<desktop::TdmMain>(IniFile());
    }
};

void BM_BuildMarketShare(benchmark::State& state)
{
    static Fixture fixture;
    widgets::MemData domains;
    widgets::MemData keywords;
    desktop::MarketShareBuilder::DefineMarketShareFields(domains);
    desktop::MarketShareBuilder::DefineKeywordBreakdownFields(keywords);
    bool building = false;
    desktop::MarketShareBuilder builder(*fixture.dm, domains, keywords, building);
    for (auto _ : state) {
        builder.BuildMarketShare(Depth);
        benchmark::DoNotOptimize(domains.RecordCount());
    }
    state.counters["rows"] = domains.RecordCount();
}
BENCHMARK(BM_BuildMarketShare)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
