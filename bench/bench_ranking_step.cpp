// The ranking step's own work for one keyword, without pacing and without the network: the
// four result pages (100 items, 50 read on AltaVista) parsed for 10 active sites and for the
// domain list, the search-count update, the market-share rebuild, the look-backs and inserts of
// the rankings and the marking, against an embedded database.
//
// Beside it, the same statements through isql-fb, one commit after each as the program's
// connection does it, as the database's own speed for this work. One iteration is one keyword,
// so the time column reads as the time per keyword.

#include "BenchSupport.h"

#include "processor/MarketShare.h"
#include "processor/RankRecording.h"
#include "processor/TdmMain.h"
#include "processor/TfrmMain.h"
#include "processor/UpdateThread.h"
#include "shared/IniFile.h"
#include "shared/ResultParsing.h"
#include "support/TempDatabase.h"
#include "support/TempHome.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace quorist;
using namespace quorist::processor;

namespace {

constexpr int Sites = 10;
constexpr int KeywordId = 10;
constexpr std::int32_t SearchCount = 100000; // every item worth at least one click
constexpr int IsqlRepeats = 20;

struct ItemLayout {
    const char* head;
    const char* tail;
};

// Per engine id 1 to 4: what comes before "http://host" and after the host of one item.
const ItemLayout Layouts[5] = {
    {"", ""},
    {"<p class=g><a href=", "/page.html>Result title</a><br><font size=-1>A snippet of the result "
                            "with a few words about it.<br><font color=#008000>result - 14k</font></font>\n"},
    {"<!--IS--><dl><dt><a class=\"res\" href=\"http://r.test/\" onmouseover=\"self.status='",
     "/page.html';return true\">Result title</a></dt><dd>A snippet of the result with a few words "
     "about it.</dd></dl>\n"},
    {"<br><a class=csr href=\"http://rd.test/r\" onMouseOver=\"status='",
     "/page.html'; return true;\">Result title</a><br><span class=s>A snippet of the result with "
     "a few words about it.</span>\n"},
    {"<li><span class='t'><b>Result title</b></span><br><a href='",
     "/page.html'>result</a><br><span class='d'>A snippet of the result with a few words.</span>\n"},
};

// Each tracked site stands at two positions of every page; the other items are other domains,
// some of them more than once.
std::string hostOf(int engine, int position)
{
    const int slot = (position + engine * 3) % 50;
    if (slot < 2 * Sites && slot % 2 == 0)
        return "www.site" + std::to_string(slot / 2) + ".com";
    if (slot < 2 * Sites)
        return "shop.site" + std::to_string(slot / 2) + ".com";
    return "www.other" + std::to_string(position % 70) + ".com";
}

std::string makePage(int engine)
{
    std::string page = "<html><head><title>keyword - results</title></head><body>\n";
    for (int position = 1; position <= 100; ++position)
        page += std::string(Layouts[engine].head) + "http://" + hostOf(engine, position) + Layouts[engine].tail;
    return page + "</body></html>\n";
}

// One embedded database with 10 active sites, a keyword and a month of its earlier rankings;
// the program's data module and main object on it, the pass's queries open on client 0.
class Fixture {
public:
    Fixture()
    {
        home.writeSettings("[settings]\nDatabase=" + db.path() + "\n[Preferences]\nNever Process=1\n");
        for (int site = 0; site < Sites; ++site)
            db.exec("insert into sites (siteid,clientid,site,sitetype) values (" + std::to_string(site + 1)
                    + ",0,'site" + std::to_string(site) + ".com','Main Site')");
        db.exec("insert into keywords (keywordid,clientid,keyword) values (" + std::to_string(KeywordId)
                + ",0,'garden tools')");
        for (int day = 1; day <= 29; day += 4)
            for (int site = 1; site <= Sites; ++site)
                for (int engine = 1; engine <= 4; ++engine)
                    db.exec("insert into keywordrankings (keywordid,siteid,engineid,datecreated,ranking,lastranking)"
                            " values (10," + std::to_string(site) + "," + std::to_string(engine)
                            + ",cast('today' as date)-" + std::to_string(day) + "," + std::to_string(site + day)
                            + ",0)");
        for (int engine = 1; engine <= 4; ++engine)
            pass.pages[engine - 1] = makePage(engine);

        // "Never Process" ends the worker at once: the step is driven from here alone.
        dm = std::make_unique<TdmMain>(std::vector<std::string>{"wardbatch", "2"}, IniFile());
        frm = std::make_unique<TfrmMain>(*dm);
        frm->Updater->WaitFor();
        if (!dm->ConnectDatabase())
            throw std::runtime_error("cannot connect to " + db.path());
        frm->qryClients.open();
        frm->qrySites.setParam("clientid", 0);
        frm->qrySites.open();
        frm->qryBuildRankings.setParam("clientid", 0);
        frm->qryBuildRankings.open();
    }
    ~Fixture()
    {
        dm->DisconnectDatabase();
        frm.reset();
        dm.reset();
    }

    long count(const std::string& table)
    {
        return static_cast<long>(db.scalar("select count(*) from " + table).asInteger());
    }

    // The statements the step runs for the keyword, as text, in the step's order.
    std::vector<std::string> statements()
    {
        std::vector<std::string> sql;
        sql.push_back("update keywords set searchcount=" + std::to_string(SearchCount)
                      + " where searchcount=0 and keywordid=10");
        sql.push_back("delete from marketshare where keywordid=10");
        for (int engine = 1; engine <= 4; ++engine) {
            ListResultDomainsOf(engine)(pass.pages[engine - 1], pass.domains);
            int written = 0;
            for (const DomainTotal& total : DomainTotals(engine, SearchCount, pass.domains)) {
                if (total.clicks >= 1 && written++ < static_cast<int>(MaxMarketShareRows))
                    sql.push_back(MarketShareInsertSql(total.domain, KeywordId, engine, total.clicks, 0));
            }
        }
        for (int site = 1; site <= Sites; ++site) {
            for (int engine = 1; engine <= 4; ++engine) {
                std::string positions;
                FindSitePositionsOf(engine)(pass.pages[engine - 1], "site" + std::to_string(site - 1) + ".com",
                                            positions);
                for (std::size_t at = 0; at < positions.size();) {
                    const auto comma = positions.find(',', at);
                    const int position = std::stoi(positions.substr(at, comma - at));
                    sql.push_back(RankingLookBackSql(KeywordId, site, engine));
                    sql.push_back(RankingInsertSql(KeywordId, site, engine, position, 0));
                    at = comma == std::string::npos ? positions.size() : comma + 1;
                }
            }
            sql.push_back("update keywords set lastrankdate='TODAY' where keywordid=10");
        }
        return sql;
    }

    test::TempHome home;
    test::TempDatabase db;
    PassState pass;
    std::unique_ptr<TdmMain> dm;
    std::unique_ptr<TfrmMain> frm;
};

void BM_RankingStep(benchmark::State& state)
{
    Fixture fixture;
    const long rankingsBefore = fixture.count("keywordrankings");
    for (auto _ : state)
        fixture.frm->RecordKeyword(fixture.pass, SearchCount);
    const long rankings = fixture.count("keywordrankings") - rankingsBefore;
    const long marketShareRows = fixture.count("marketshare");
    // Inserted rankings and market-share rows, and the keyword row marked once per site.
    const long rowsWritten = rankings + (marketShareRows + Sites) * static_cast<long>(state.iterations());
    state.counters["rankings/keyword"] = static_cast<double>(rankings) / state.iterations();
    state.counters["marketshare/keyword"] = static_cast<double>(marketShareRows);
    state.counters["rows_written/s"] = benchmark::Counter(static_cast<double>(rowsWritten), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RankingStep)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

double runIsql(const std::string& database, const std::string& script)
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        execl(QUORIST_ISQL, QUORIST_ISQL, "-q", "-b", "-user", "SYSDBA", "-i", script.c_str(), database.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("isql-fb failed on " + script);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// isql-fb runs the step's statements IsqlRepeats times per start; its start-up and connection
// (an empty script) is subtracted, and each keyword's share of the rest is the iteration time.
void BM_RankingStepStatementsInIsql(benchmark::State& state)
{
    Fixture fixture;
    const std::vector<std::string> statements = fixture.statements();
    fixture.dm->DisconnectDatabase();

    const std::string script = fixture.db.dir() + "/step.sql";
    const std::string empty = fixture.db.dir() + "/empty.sql";
    {
        std::ofstream out(script);
        out << "set sql dialect 1;\nset autoddl off;\n";
        for (int i = 0; i < IsqlRepeats; ++i)
            for (const std::string& sql : statements)
                out << sql << ";\ncommit;\n";
        std::ofstream(empty) << "set sql dialect 1;\n";
    }
    long rows = 0;
    for (const std::string& sql : statements)
        if (sql.rfind("insert", 0) == 0)
            ++rows;
    rows += Sites; // the marking updates

    for (auto _ : state) {
        const double startup = runIsql(fixture.db.path(), empty);
        const double total = runIsql(fixture.db.path(), script);
        state.SetIterationTime((total - startup) / IsqlRepeats);
    }
    state.counters["statements/keyword"] = static_cast<double>(statements.size());
    state.counters["rows_written/s"] = benchmark::Counter(static_cast<double>(rows) * state.iterations(),
                                                          benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RankingStepStatementsInIsql)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return quorist::bench::RunSelectedBenchmarks(argc, argv);
}
