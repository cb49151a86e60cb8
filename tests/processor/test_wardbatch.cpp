// wardbatch as a process: fixture engines and a fixture search-inventory service on loopback,
// a temporary settings file naming them, a temporary embedded database, and the real program.

#include "EngineFixtures.h"

#include "processor/DatabaseLock.h"
#include "support/TempDatabase.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

using namespace quorist;
using namespace quorist::test;
using quorist::processor::DatabaseLock;
using namespace std::chrono_literals;

namespace {

std::set<std::string> asSet(const std::vector<std::string>& items)
{
    return {items.begin(), items.end()};
}

class Wardbatch : public ::testing::Test {
protected:
    TempHome home;
    TempDatabase db;
    FixtureEngines engines;

    void writeSettings(const std::string& extra = "")
    {
        home.writeSettings(engines.settings(db.path(), extra));
    }

    std::unique_ptr<WardbatchProcess> start(const std::vector<std::string>& arguments)
    {
        return std::make_unique<WardbatchProcess>(arguments, home.dir() + "/wardbatch.out");
    }
    // A process with an output file of its own.
    std::unique_ptr<WardbatchProcess> startNamed(const std::vector<std::string>& arguments, const std::string& name)
    {
        return std::make_unique<WardbatchProcess>(arguments, home.dir() + "/" + name + ".out");
    }

    // Runs wardbatch to its end; it must end by itself, with exit code 0.
    void run(const std::vector<std::string>& arguments)
    {
        auto process = start(arguments);
        ASSERT_TRUE(process->waitFor(30s)) << "wardbatch did not end by itself";
        ASSERT_TRUE(process->exitedNormally()) << process->output();
        ASSERT_EQ(process->exitCode(), 0) << process->output();
    }

    std::vector<std::string> rows(const std::string& sql) { return RowsOf(db.connection(), sql); }

    std::vector<std::string> rankingsAfter(long seqid)
    {
        return rows("select keywordid,siteid,engineid,ranking,lastranking,"
                    " case when datecreated=cast('today' as date) then 'today' else 'other' end"
                    " from keywordrankings where seqid>" + std::to_string(seqid)
                    + " order by keywordid,siteid,engineid,ranking");
    }
    long lastSeqid() { return static_cast<long>(db.scalar("select max(seqid) from keywordrankings").asInteger()); }

    std::vector<std::string> marketShare()
    {
        return rows("select keywordid,engineid,domainname,clicks,clientid from marketshare"
                    " order by keywordid,engineid,clicks desc,domainname");
    }
    std::vector<std::string> keywordStates()
    {
        return rows("select keywordid,searchcount,case when lastrankdate is null then 'null'"
                    " when lastrankdate=cast('today' as date) then 'today' else 'earlier' end"
                    " from keywords order by keywordid");
    }
};

// Four clients, each with one due keyword (so pacing never holds a keyword back):
//  client 0:  sites example.com, rival.org and the removed gone.net; "  cheap flights  " never
//             ranked, with older rankings for the look-back; "done today" ranked today.
//  client 7:  daysbetweenranking 0 (counts as 1); site shop.co.uk; "hotels" ranked yesterday
//             with a stored search count; its Inktomi request fails.
//  client 9:  no site; "lonely words" never ranked.
//  client 11: site example.com; "broken", whose four requests all fail.
void seedPassScenario(TempDatabase& db, FixtureEngines& engines)
{
    db.exec("insert into clients (clientid,daysbetweenranking) values (7,0)");
    db.exec("insert into clients (clientid,daysbetweenranking) values (9,3)");
    db.exec("insert into clients (clientid,daysbetweenranking) values (11,1)");

    db.exec("insert into sites (siteid,clientid,site,sitetype,isactive) values (1,0,'example.com','Main Site','Y')");
    db.exec("insert into sites (siteid,clientid,site,sitetype,isactive) values (2,0,'rival.org','Competitor','Y')");
    db.exec("insert into sites (siteid,clientid,site,sitetype,isactive) values (3,0,'gone.net','Other','N')");
    db.exec("insert into sites (siteid,clientid,site,sitetype,isactive) values (5,7,'shop.co.uk','Main Site','Y')");
    db.exec("insert into sites (siteid,clientid,site,sitetype,isactive) values (6,11,'example.com','Main Site','Y')");

    db.exec("insert into keywords (keywordid,clientid,keyword,searchcount) values (10,0,'  cheap flights  ',0)");
    db.exec("insert into keywords (keywordid,clientid,keyword,lastrankdate,searchcount)"
            " values (11,0,'done today',cast('today' as date),40)");
    db.exec("insert into keywords (keywordid,clientid,keyword,lastrankdate,searchcount)"
            " values (20,7,'hotels',cast('today' as date)-1,500)");
    db.exec("insert into keywords (keywordid,clientid,keyword,searchcount) values (30,9,'lonely words',0)");
    db.exec("insert into keywords (keywordid,clientid,keyword,searchcount) values (40,11,'broken',0)");

    // Earlier rankings of "cheap flights" for the look-back.
    const auto ranking = [&db](int site, int engine, int daysAgo, int rank) {
        db.exec("insert into keywordrankings (keywordid,siteid,engineid,datecreated,ranking,lastranking)"
                " values (10," + std::to_string(site) + "," + std::to_string(engine) + ",cast('today' as date)-"
                + std::to_string(daysAgo) + "," + std::to_string(rank) + ",0)");
    };
    ranking(1, 1, 3, 2);
    ranking(1, 1, 3, 3);
    ranking(1, 1, 10, 7);
    ranking(1, 1, 40, 9);  // outside the window
    ranking(1, 2, 1, 1);
    ranking(2, 1, 30, 5);  // just outside the window
    ranking(2, 4, 29, 3);  // just inside it
    ranking(2, 2, 0, 9);   // today's rows never count

    db.exec("insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values ('keep.com',11,1,5,0)");
    db.exec("insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values ('stale.com',20,1,99,7)");
    db.exec("insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values ('old.com',40,2,12,11)");

    engines.setResults(1, "cheap flights",
                       {"www.rival.org", "www.example.com", "news.example.com", "other.com", "gone.net",
                        "Example.COM", "example.com.au", "deep.sub.example.com"});
    engines.setResults(2, "cheap flights", {"example.com", "www.rival.org"});
    engines.setResults(3, "cheap flights", {"a.com", "b.com", "c.com", "www.example.com"});
    engines.setResults(4, "cheap flights", {"www.rival.org"});
    engines.setInventory("cheap flights", 100);

    engines.setResults(1, "hotels", {"www.shop.co.uk", "booking.com", "myshop.co.uk"});
    engines.setResults(2, "hotels", {"booking.com", "shop.co.uk"});
    engines.setResults(3, "hotels", {"booking.com"});
    engines.failFor(4, "hotels");
    engines.setInventory("hotels", 300);

    engines.setResults(1, "lonely words", {"lonely.com"});
    engines.setInventory("lonely words", 1000);

    for (int engine = 1; engine <= 4; ++engine)
        engines.failFor(engine, "broken");
    engines.setInventory("broken", 50);
}

const std::vector<std::string> ExpectedMarketShare = {
    "10,1,example.com,74,0", // positions 2, 3, 6 (Example.COM) and 8: 35 + 31 + 6 + 2
    "10,1,rival.org,41,0",
    "10,1,other.com,18,0",
    "10,1,gone.net,10,0",
    "10,1,example.com.au,2,0",
    "10,2,example.com,4,0",
    "10,2,rival.org,4,0",
    "10,3,a.com,5,0",
    "10,3,b.com,5,0",
    "10,3,c.com,4,0",
    "10,3,example.com,2,0",
    "10,4,rival.org,2,0",
    "11,1,keep.com,5,0",      // not due: left alone
    "20,1,shop.co.uk,69,7",   // the stored 500 searches, not the look-up's 891
    "20,1,booking.com,59,7",
    "20,1,myshop.co.uk,52,7",
    "20,2,booking.com,7,7",
    "20,2,shop.co.uk,6,7",
    "20,3,booking.com,10,7",  // Inktomi failed: no row of engine 4
    "30,1,lonely.com,415,9",
    "40,2,old.com,12,11",     // every request failed: kept
};

} // namespace

TEST_F(Wardbatch, OnePassWritesRankingsMarketShareSearchCountsAndRankDates)
{
    seedPassScenario(db, engines);
    writeSettings();
    const long before = lastSeqid();

    run({"2"});

    EXPECT_EQ(rankingsAfter(before), (std::vector<std::string>{
                                         "10,1,1,2,3,today",
                                         "10,1,1,3,2,today",
                                         "10,1,1,6,2,today",
                                         "10,1,1,8,2,today",
                                         "10,1,2,1,1,today",
                                         "10,1,3,4,0,today",
                                         "10,2,1,1,0,today",
                                         "10,2,2,2,0,today",
                                         "10,2,4,1,3,today",
                                         "20,5,1,1,0,today",
                                         "20,5,2,2,0,today",
                                     }));
    EXPECT_EQ(marketShare(), ExpectedMarketShare);
    EXPECT_EQ(keywordStates(), (std::vector<std::string>{
                                   "10,297,today",
                                   "11,40,today",
                                   "20,500,today",
                                   "30,2970,null",   // no active site: never marked
                                   "40,0,null",      // every request failed: stays due
                               }));

    // The requests: trimmed and encoded keywords, due ones only; no look-up for a keyword
    // whose pages all failed.
    for (int engine = 1; engine <= 4; ++engine) {
        SCOPED_TRACE(engine);
        EXPECT_EQ(asSet(engines.keywordsAsked(engine)),
                  (std::set<std::string>{"cheap flights", "hotels", "lonely words", "broken"}));
    }
    const auto google = engines.engine(1).requests();
    const auto cheap = std::find_if(google.begin(), google.end(), [](const RecordedRequest& r) {
        return r.queryParam("q") == "cheap flights";
    });
    ASSERT_NE(cheap, google.end());
    EXPECT_EQ(cheap->target, "/search?hl=en&ie=UTF-8&oe=UTF-8&num=100&q=cheap%20flights");
    const auto inktomi = engines.engine(4).requests();
    EXPECT_EQ(inktomi.at(0).path, "/result.html");
    EXPECT_EQ(inktomi.at(0).query.rfind("bool=all&z=1111121111111111211&languagefield=any&numresult_field=100"
                                        "&description_field=url&uk=ww&hs=s&query=", 0),
              0u);
    EXPECT_EQ(engines.engine(2).requests().at(0).query.rfind("cat=web&cs=utf-8&l=any&hits=100&q=", 0), 0u);
    EXPECT_EQ(engines.engine(3).requests().at(0).target.rfind("/sites/search/web?nbq=50&pg=q&avkw=qtrp&kl=XX&q=", 0), 0u);
    EXPECT_EQ(asSet(engines.termsPosted()), (std::set<std::string>{"cheap flights", "hotels", "lonely words"}));

    // A second pass the same day ranks only what is still due.
    engines.engine(1).clearRequests();
    engines.inventory().clearRequests();
    const long afterFirst = lastSeqid();
    run({"2"});
    EXPECT_EQ(asSet(engines.keywordsAsked(1)), (std::set<std::string>{"lonely words", "broken"}));
    EXPECT_EQ(engines.termsPosted(), (std::vector<std::string>{"lonely words"}));
    EXPECT_TRUE(rankingsAfter(afterFirst).empty());
    EXPECT_EQ(marketShare(), ExpectedMarketShare);
}

TEST_F(Wardbatch, TwoProcessesShareTheEmbeddedFileWithTheTestsConnectionOpen)
{
    // The fixture's own connection stays open throughout.
    db.exec("insert into sites (siteid,clientid,site,sitetype) values (1,0,'example.com','Main Site')");
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
    engines.setResults(1, "shoes", {"www.example.com"});
    engines.setInventory("shoes", 100);
    writeSettings();

    auto first = start({"2"});
    auto second = start({"2"});
    for (auto* process : {first.get(), second.get()}) {
        ASSERT_TRUE(process->waitFor(30s));
        EXPECT_TRUE(process->exitedNormally());
        EXPECT_EQ(process->exitCode(), 0) << process->output();
    }
    // Both ran their pass: each found the keyword due or had it marked by the other.
    EXPECT_GE(engines.engine(1).requestCount(), 1u);
    EXPECT_EQ(keywordStates(), (std::vector<std::string>{"10,297,today"}));
    const auto rankings = rows("select distinct keywordid,siteid,engineid,ranking from keywordrankings");
    EXPECT_EQ(rankings, (std::vector<std::string>{"10,1,1,1"}));
}

TEST_F(Wardbatch, NeverProcessEndsAtOnceWithoutConnecting)
{
    // A database that cannot be reached would hold a connecting pass for 20 s.
    home.writeSettings(engines.settings(home.dir() + "/missing/none.gdb",
                                        "[Preferences]\nNever Process=1\n"));
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"2"}, std::vector<std::string>{}}) {
        auto process = start(arguments);
        ASSERT_TRUE(process->waitFor(10s));
        EXPECT_EQ(process->exitCode(), 0);
        EXPECT_LT(process->runTime(), 5s);
    }
    EXPECT_EQ(engines.engine(1).requestCount(), 0u);
}

TEST_F(Wardbatch, WithoutBackgroundProcessingTheResidentModeMakesOnePass)
{
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')"); // no site: due at every pass
    writeSettings("[Preferences]\nAllow Background Process=0\n");
    run({});
    EXPECT_EQ(engines.keywordsAsked(1), (std::vector<std::string>{"shoes"}));
}

TEST_F(Wardbatch, CloseSignalDuringTheHourlyWaitEndsTheProgram)
{
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
    engines.setInventory("shoes", 10);
    writeSettings();
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        engines.inventory().clearRequests();
        auto process = start({});
        // The pass ends with the search-count look-up; the wait follows.
        ASSERT_TRUE(engines.inventory().waitForRequests(1, 20000));
        std::this_thread::sleep_for(300ms);
        ASSERT_FALSE(process->waitFor(0ms)) << "the resident program ended by itself";
        const auto signalled = std::chrono::steady_clock::now();
        process->signal(sig);
        ASSERT_TRUE(process->waitFor(5s));
        EXPECT_LT(std::chrono::steady_clock::now() - signalled, 2500ms);
        EXPECT_TRUE(process->exitedNormally());
        EXPECT_EQ(process->exitCode(), 0);
    }
}

TEST_F(Wardbatch, CloseSignalDuringAPassLetsThePassComplete)
{
    db.exec("insert into sites (siteid,clientid,site,sitetype) values (1,0,'example.com','Main Site')");
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
    engines.setResults(4, "shoes", {"www.example.com"});
    std::atomic<bool> slow{true};
    engines.setObserver([&slow](int engine, const std::string&) {
        if (engine == 1 && slow)
            std::this_thread::sleep_for(1500ms);
    });
    writeSettings();

    auto process = start({});
    ASSERT_TRUE(engines.engine(1).waitForRequests(1, 20000));
    process->signal(SIGHUP);
    ASSERT_TRUE(process->waitFor(30s));
    EXPECT_EQ(process->exitCode(), 0);
    // The pass went on to the other engines and recorded its rows.
    EXPECT_EQ(engines.engine(4).requestCount(), 1u);
    EXPECT_EQ(rows("select keywordid,siteid,engineid,ranking from keywordrankings"),
              (std::vector<std::string>{"10,1,4,1"}));
    EXPECT_EQ(keywordStates(), (std::vector<std::string>{"10,0,today"}));
}

// --- One resident per database

class WardbatchResident : public Wardbatch {
protected:
    void SetUp() override
    {
        // A keyword without an active site stays due, so every pass asks for it once.
        db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
        engines.setInventory("shoes", 10);
        writeSettings();
    }

    // A resident that has made its first pass and waits for the next hour.
    std::unique_ptr<WardbatchProcess> startWaitingResident(const std::string& name)
    {
        const std::size_t asked = engines.inventory().requestCount();
        auto process = startNamed({}, name);
        EXPECT_TRUE(engines.inventory().waitForRequests(asked + 1, 20000)) << process->output();
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(process->waitFor(0ms)) << "the resident program ended by itself: " << process->output();
        return process;
    }
};

TEST_F(WardbatchResident, ASecondResidentOnTheSameDatabaseEndsAtOnceAndOnePassRunsStillWork)
{
    auto first = startWaitingResident("first");
    ASSERT_EQ(engines.engine(1).requestCount(), 1u);

    // The same database named as the first found it, and spelled another way.
    const std::string folder = std::filesystem::path(db.dir()).filename().string();
    const std::string respelled = db.dir() + "/../" + folder + "/./" + std::filesystem::path(db.path()).filename().string();
    const struct {
        const char* what;
        std::string database;
    } cases[] = {{"the same path", db.path()}, {"the same file spelled another way", respelled}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        home.writeSettings(engines.settings(c.database));
        auto second = startNamed({}, "second" + std::to_string(n++));
        ASSERT_TRUE(second->waitFor(10s)) << "a second resident went on running";
        EXPECT_LT(second->runTime(), 5s);
        EXPECT_TRUE(second->exitedNormally());
        EXPECT_EQ(second->exitCode(), 1);
        const std::string output = second->output();
        EXPECT_EQ(output.rfind("Quorist AutoProc: a resident wardbatch already runs for the database \"", 0), 0u) << output;
        EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line: " << output;
        EXPECT_EQ(engines.engine(1).requestCount(), 1u) << "the second resident asked nothing";
    }

    // One-pass runs go on beside the resident.
    run({"2"});
    EXPECT_EQ(engines.engine(1).requestCount(), 2u);
    EXPECT_EQ(keywordStates(), (std::vector<std::string>{"10,29,null"}));

    // The first resident is still there, waiting, and ends as usual.
    ASSERT_FALSE(first->waitFor(0ms)) << first->output();
    first->signal(SIGTERM);
    ASSERT_TRUE(first->waitFor(5s));
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_EQ(first->output(), "");
}

TEST_F(WardbatchResident, TheGuardIsFreeAgainOnceItsHolderIsKilledOrHasEnded)
{
    for (const int sig : {SIGKILL, SIGTERM}) {
        SCOPED_TRACE(sig);
        auto holder = startWaitingResident("holder" + std::to_string(sig));
        holder->signal(sig);
        ASSERT_TRUE(holder->waitFor(5s));
    }
    // Each holder found the guard free and made its pass; so does the next, which holds it now.
    EXPECT_EQ(engines.engine(1).requestCount(), 2u);
    auto next = startWaitingResident("next");
    EXPECT_EQ(engines.engine(1).requestCount(), 3u);
    auto refused = startNamed({}, "refused");
    ASSERT_TRUE(refused->waitFor(10s));
    EXPECT_EQ(refused->exitCode(), 1);
}

// --- Passes on one database take turns

namespace {

// Holds the requests that wait() is called for until open(); opens when it goes.
class HeldAnswers final {
public:
    ~HeldAnswers() { open(); }
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_opened.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

std::vector<std::string> sorted(std::vector<std::string> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace

class WardbatchPassTurns : public Wardbatch {
protected:
    // Destroyed before the engines, so no answer stays held when they stop.
    HeldAnswers held;

    void SetUp() override
    {
        // Two clients with one due keyword each: the first due keyword of a client never waits
        // for the pacing. Every engine lists both clients' sites.
        db.exec("insert into clients (clientid,daysbetweenranking) values (7,1)");
        db.exec("insert into sites (siteid,clientid,site,sitetype,isactive) values (1,0,'example.com','Main Site','Y')");
        db.exec("insert into sites (siteid,clientid,site,sitetype,isactive) values (2,7,'shop.co.uk','Main Site','Y')");
        db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'alpha')");
        db.exec("insert into keywords (keywordid,clientid,keyword) values (20,7,'beta')");
        for (const char* keyword : {"alpha", "beta", "gamma"}) {
            for (int engine = 1; engine <= 4; ++engine)
                engines.setResults(engine, keyword, {"www.example.com", "www.shop.co.uk"});
            engines.setInventory(keyword, 100);
        }
        // A pass that reaches client 7's keyword is held there until the test lets it go on.
        engines.setObserver([this](int engine, const std::string& keyword) {
            if (engine == 1 && keyword == "beta")
                held.wait();
        });
        writeSettings();
    }

    // The resident, its pass held at "beta" (client 0's "alpha" done by then).
    std::unique_ptr<WardbatchProcess> startHeldResident()
    {
        auto resident = startNamed({}, "resident");
        EXPECT_TRUE(WaitUntil([this] { return sorted(engines.keywordsAsked(1)) == sorted({"alpha", "beta"}); }, 20s))
            << resident->output();
        return resident;
    }

    // True once a start waits for the running pass: it holds the database's waiting place.
    bool aStartWaits()
    {
        const std::string file = DatabaseLock::DefaultFolder() + "/"
            + DatabaseLock::FileName(db.path(), DatabaseLock::Kind::PassWaiting);
        return WaitUntil([&file] { return FileIsFlocked(file); }, 10s);
    }

    std::vector<std::string> keywordsAskedBy(int engine) { return sorted(engines.keywordsAsked(engine)); }
};

TEST_F(WardbatchPassTurns, AOnePassStartedDuringTheResidentsPassWaitsForItAndEachKeywordIsRankedOnce)
{
    auto resident = startHeldResident();
    // Added meanwhile to the client the resident's pass has done with.
    db.exec("insert into keywords (keywordid,clientid,keyword) values (11,0,'gamma')");
    auto second = startNamed({"2"}, "second");
    EXPECT_TRUE(aStartWaits()) << "the one-pass run does not wait for the resident's pass";

    // A third start finds a pass running and another waiting: it ends at once, without a pass.
    auto third = startNamed({"2"}, "third");
    EXPECT_TRUE(third->waitFor(10s)) << "the third start went on while the resident's pass was held";
    EXPECT_FALSE(second->waitFor(0ms)) << "the waiting one-pass run ended: " << second->output();

    held.open();
    for (WardbatchProcess* process : {second.get(), third.get()}) {
        ASSERT_TRUE(process->waitFor(30s)) << "a one-pass run did not end";
        EXPECT_TRUE(process->exitedNormally());
        EXPECT_EQ(process->exitCode(), 0) << process->output();
        EXPECT_EQ(process->output(), "");
    }

    // Every engine and the search-inventory service were asked once per keyword, and each
    // keyword got one set of rows: the one-pass run ranked only what the resident had left.
    for (int engine = 1; engine <= 4; ++engine) {
        SCOPED_TRACE(engine);
        EXPECT_EQ(keywordsAskedBy(engine), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    }
    EXPECT_EQ(sorted(engines.termsPosted()), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    const struct {
        const char* keywordAndSite;
        int ranking;
    } ranked[] = {{"10,1", 1}, {"11,1", 1}, {"20,2", 2}};
    std::vector<std::string> expected;
    for (const auto& r : ranked) {
        for (int engine = 1; engine <= 4; ++engine)
            expected.push_back(std::string(r.keywordAndSite) + "," + std::to_string(engine) + "," + std::to_string(r.ranking));
    }
    EXPECT_EQ(rows("select keywordid,siteid,engineid,ranking from keywordrankings order by keywordid,engineid"),
              expected);
    EXPECT_EQ(keywordStates(), (std::vector<std::string>{"10,297,today", "11,297,today", "20,297,today"}));

    // The resident waits for its next hour and ends as usual.
    ASSERT_FALSE(resident->waitFor(0ms)) << resident->output();
    resident->signal(SIGTERM);
    ASSERT_TRUE(resident->waitFor(5s));
    EXPECT_EQ(resident->exitCode(), 0);
    EXPECT_EQ(resident->output(), "");
}

TEST_F(WardbatchPassTurns, ACloseSignalEndsAStartThatWaitsForThePassAtOnce)
{
    auto resident = startHeldResident();
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        auto waiting = startNamed({"2"}, "waiting" + std::to_string(sig));
        ASSERT_TRUE(aStartWaits()) << waiting->output();
        waiting->signal(sig);
        // The resident's pass is still held: the waiting start ends without it.
        ASSERT_TRUE(waiting->waitFor(5s)) << "the waiting start did not end";
        EXPECT_TRUE(waiting->exitedNormally());
        EXPECT_EQ(waiting->exitCode(), 0);
        EXPECT_EQ(waiting->output(), "");
    }

    held.open();
    resident->signal(SIGTERM); // its pass completes first
    ASSERT_TRUE(resident->waitFor(30s));
    EXPECT_EQ(resident->exitCode(), 0);
    EXPECT_EQ(keywordsAskedBy(1), (std::vector<std::string>{"alpha", "beta"})) << "no pass but the resident's";
}

TEST(WardbatchFailure, APassWithoutItsDatabaseEndsWithOneLineOnStderrAndExitCodeOne)
{
    // Each case runs with a settings home of its own, all at once: each waits out its
    // connection tries (10, 2 s apart).
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string database; // for the "settings" section, or the [Server] section in server mode
        std::string named;    // the database as the report names it
        std::string extra;
    };
    const std::string password = "Pw-Not-For-Logs";
    std::vector<std::unique_ptr<TempHome>> homes;
    std::vector<Case> cases;
    std::vector<std::unique_ptr<WardbatchProcess>> processes;
    for (int i = 0; i < 4; ++i) {
        homes.push_back(std::make_unique<TempHome>()); // the spawned process sees this home
        const std::string dir = homes.back()->dir();
        const std::string notADatabase = dir + "/notadb.gdb";
        std::ofstream(notADatabase) << "these bytes are no database\n";
        const Case all[] = {
            {"one pass, the database missing", {"2"}, dir + "/missing/none.gdb", dir + "/missing/none.gdb", ""},
            {"one pass, a file that is no database", {"2"}, notADatabase, notADatabase, ""},
            {"server mode, no server there", {"1"}, "/srv/none.gdb", "localhost/1:/srv/none.gdb",
             "[Server]\nhost=localhost/1\nDatabase=/srv/none.gdb\nusername=sysdba\npassword=" + password + "\n"},
            {"resident mode made one pass by the preference", {}, dir + "/missing/none.gdb",
             dir + "/missing/none.gdb", "[Preferences]\nAllow Background Process=0\n"},
        };
        cases.push_back(all[i]);
        homes.back()->writeSettings("[settings]\nDatabase=" + cases.back().database + "\nusername=sysdba\npassword="
                                    + password + "\n" + cases.back().extra);
        processes.push_back(std::make_unique<WardbatchProcess>(cases.back().arguments, dir + "/wardbatch.out"));
    }

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        WardbatchProcess& process = *processes[i];
        ASSERT_TRUE(process.waitFor(60s)) << "wardbatch did not end by itself";
        EXPECT_TRUE(process.exitedNormally());
        EXPECT_EQ(process.exitCode(), 1);
        const std::string output = process.output();
        const std::string prefix = "Quorist AutoProc: the pass on the database \"" + cases[i].named + "\" failed: ";
        ASSERT_EQ(output.rfind(prefix, 0), 0u) << output;
        const std::size_t end = output.find('\n');
        EXPECT_EQ(end, output.size() - 1) << "one line, nothing else: " << output;
        EXPECT_GT(end, prefix.size()) << "the database's error follows: " << output;
        EXPECT_EQ(output.find(password), std::string::npos) << output;
    }
    processes.clear();
    // Each home puts back the environment it found: the last made goes first.
    while (!homes.empty())
        homes.pop_back();
}

// --- Close signals while a pass writes: the database client library must not shut the
// connection down under the pass.

namespace {

// `count` active sites of client 0 (site01.com, ...), each listed once on every engine's page for
// each keyword, among a few other domains, so that a keyword's step writes a ranking per site and
// engine and a market-share row per domain.
void seedManySites(TempDatabase& db, FixtureEngines& engines, int count, const std::vector<std::string>& keywords)
{
    std::vector<std::string> hosts;
    for (int i = 1; i <= count; ++i) {
        const std::string site = (i < 10 ? "site0" : "site") + std::to_string(i) + ".com";
        db.exec("insert into sites (siteid,clientid,site,sitetype,isactive) values (" + std::to_string(i) + ",0,'" + site
                + "','Main Site','Y')");
        hosts.push_back("www." + site);
        if (i % 4 == 0)
            hosts.push_back("other" + std::to_string(i) + ".org");
    }
    int id = 10;
    for (const std::string& keyword : keywords) {
        db.exec("insert into keywords (keywordid,clientid,keyword,searchcount) values (" + std::to_string(id++) + ",0,'"
                + keyword + "',0)");
        for (int engine = 1; engine <= 4; ++engine) {
            // Each engine in an order of its own.
            std::vector<std::string> page = hosts;
            std::rotate(page.begin(), page.begin() + static_cast<long>((engine * 3) % page.size()), page.end());
            engines.setResults(engine, keyword, page);
        }
        engines.setInventory(keyword, 5000);
    }
}

} // namespace

class WardbatchCloseSignals : public Wardbatch {
protected:
    // What a keyword's step left: its rankings, its market-share rows and its own row.
    std::vector<std::string> keywordResult(int keywordId)
    {
        const std::string id = std::to_string(keywordId);
        std::vector<std::string> result = rows(
            "select 'ranking',siteid,engineid,ranking,lastranking from keywordrankings where keywordid=" + id
            + " order by siteid,engineid,ranking");
        for (const std::string& row : rows("select 'share',engineid,domainname,clicks,clientid from marketshare"
                                           " where keywordid=" + id + " order by engineid,domainname"))
            result.push_back(row);
        for (const std::string& row : rows("select 'keyword',searchcount,case when lastrankdate=cast('today' as date)"
                                           " then 'today' else 'not today' end from keywords where keywordid=" + id))
            result.push_back(row);
        return result;
    }
    // Back to before the first pass.
    void forgetPasses()
    {
        db.exec("delete from keywordrankings");
        db.exec("delete from marketshare");
        db.exec("update keywords set lastrankdate=null,searchcount=0");
    }
};

TEST_F(WardbatchCloseSignals, SignalWhileTheStepWritesLetsTheKeywordComplete)
{
    seedManySites(db, engines, 20, {"garden tools"});
    writeSettings();
    // What an undisturbed pass leaves.
    run({"2"});
    const std::vector<std::string> complete = keywordResult(10);
    ASSERT_GT(complete.size(), 150u);

    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        forgetPasses();
        engines.inventory().clearRequests();
        auto process = start({"2"});
        // The look-up is the step's last request; its rows are written right after it.
        ASSERT_TRUE(engines.inventory().waitForRequests(1, 20000));
        process->signal(sig);
        ASSERT_TRUE(process->waitFor(30s));
        ASSERT_TRUE(process->exitedNormally()) << process->output();
        EXPECT_EQ(process->exitCode(), 0) << process->output();
        EXPECT_EQ(keywordResult(10), complete);
    }
}

TEST_F(WardbatchCloseSignals, SignalInThePacingWaitLetsThePassRankTheNextKeyword)
{
    // Two keywords of one client: the second waits 20 to 30 s after the first one's start.
    seedManySites(db, engines, 5, {"garden tools", "garden chairs"});
    writeSettings();

    auto process = start({"2"});
    ASSERT_TRUE(engines.inventory().waitForRequests(1, 20000));
    std::this_thread::sleep_for(1500ms); // the first keyword's rows are written; the wait runs
    ASSERT_EQ(engines.inventory().requests().size(), 1u);
    process->signal(SIGTERM);
    ASSERT_TRUE(process->waitFor(60s));
    ASSERT_TRUE(process->exitedNormally()) << process->output();
    EXPECT_EQ(process->exitCode(), 0) << process->output();

    EXPECT_EQ(engines.termsPosted(), (std::vector<std::string>{"garden tools", "garden chairs"}));
    // Both keywords got the same pages: the second one's rows are the first one's.
    const std::vector<std::string> first = keywordResult(10);
    ASSERT_GT(first.size(), 40u);
    EXPECT_EQ(keywordResult(11), first);
}

TEST_F(WardbatchCloseSignals, RepeatedSignalsAtVariedMomentsNeverCrashOrLoseRows)
{
    seedManySites(db, engines, 3, {"garden tools"});
    writeSettings();
    run({"2"});
    const std::vector<std::string> complete = keywordResult(10);

    // Moments spread evenly from the first request (the connection is open by then) to past
    // the end of the pass.
    constexpr int Runs = 24;
    const int signals[] = {SIGTERM, SIGINT, SIGHUP};
    for (int i = 0; i < Runs; ++i) {
        SCOPED_TRACE("run " + std::to_string(i));
        forgetPasses();
        engines.engine(1).clearRequests();
        auto process = start({"2"});
        ASSERT_TRUE(engines.engine(1).waitForRequests(1, 20000));
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 300 / Runs));
        process->signal(signals[i % 3]);
        ASSERT_TRUE(process->waitFor(30s));
        ASSERT_TRUE(process->exitedNormally()) << "ended by signal; " << process->output();
        ASSERT_EQ(process->exitCode(), 0) << process->output();
        ASSERT_EQ(keywordResult(10), complete);
    }
}
