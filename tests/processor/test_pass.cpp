// The processing pass, the worker's loop and the request watchdog, run in-process the way
// main runs them (data module, main object, worker, event loop until the worker's quit), with
// a clock, sleep and random source that count instead of waiting.

#include "EngineFixtures.h"
#include "PassApplication.h"

#include "processor/DatabaseLock.h"
#include "processor/Pacing.h"
#include "processor/TdmMain.h"
#include "processor/TfrmMain.h"
#include "processor/UpdateThread.h"
#include "shared/IniFile.h"
#include "support/TempDatabase.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

using namespace quorist;
using namespace quorist::processor;
using namespace quorist::test;
using namespace std::chrono_literals;

namespace {

// A clock whose tick only moves when told; sleeps (and the time they would take) and pumps are
// counted, and `onSleep` sees
// each sleep (on the worker thread).
struct FakeClock {
    std::atomic<std::uint32_t> now{100000};
    std::atomic<std::int32_t> draw{0};
    std::atomic<int> sleeps{0};
    std::atomic<long long> sleptMs{0};
    std::atomic<int> pumps{0};
    std::function<void(int)> onSleep;

    PassClock clock()
    {
        PassClock c = PassClock::system();
        c.tick = [this] { return now.load(); };
        c.random = [this] { return draw.load(); };
        c.sleep = [this](std::chrono::milliseconds ms) {
            sleptMs += ms.count();
            const int n = ++sleeps;
            if (onSleep)
                onSleep(n);
        };
        c.pump = [this] { ++pumps; };
        return c;
    }
};

// The lines of wardbatch's failure reports in `output`, each checked to be whole.
std::vector<std::string> FailureReports(const std::string& output)
{
    std::vector<std::string> reports;
    std::size_t at = 0;
    while ((at = output.find("Quorist AutoProc: ", at)) != std::string::npos) {
        const std::size_t end = output.find('\n', at);
        reports.push_back(output.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end;
    }
    return reports;
}

class Pass : public ::testing::Test {
protected:
    TempHome home;
    TempDatabase db;
    FixtureEngines engines;
    std::string lastLabel;
    int connectPauses = 0;

    void SetUp() override
    {
        application();
        // The process-wide flags only ever go one way in the program; each test starts afresh.
        ServerMode = false;
        RunOnce = false;
        ProcessingEnabled = true;
    }

    void writeSettings(const std::string& extra = "") { home.writeSettings(engines.settings(db.path(), extra)); }

    // Start-up as main does it, then the event loop until the worker's quit request.
    // Returns the loop's exit code (1 when the test's own time limit ended it).
    int runProgram(const std::vector<std::string>& arguments, PassClock clock,
                   std::chrono::milliseconds watchdogLimit = TfrmMain::WatchdogLimit)
    {
        std::vector<std::string> args = {"wardbatch"};
        args.insert(args.end(), arguments.begin(), arguments.end());
        TdmMain dm(args, IniFile());
        dm.sleep = [this](std::chrono::milliseconds) { ++connectPauses; };
        dmMain = &dm;
        int rc = 0;
        {
            QTimer limit;
            limit.setSingleShot(true);
            QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            limit.start(30000);
            TfrmMain frm(dm, std::move(clock), watchdogLimit);
            frmMain = &frm;
            rc = QCoreApplication::exec();
            frm.FormCloseQuery();
            lastLabel = frm.labBuildCount;
        }
        frmMain = nullptr;
        dmMain = nullptr;
        return rc;
    }

    std::vector<std::string> rows(const std::string& sql) { return RowsOf(db.connection(), sql); }
};

} // namespace

TEST_F(Pass, WatchdogCutsAResultPageThatNeverComesAndTheOtherEnginesAreStillAsked)
{
    db.exec("insert into sites (siteid,clientid,site,sitetype) values (1,0,'example.com','Main Site')");
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
    engines.hang(1);
    engines.setResults(2, "shoes", {"other.com", "www.example.com"});
    engines.setInventory("shoes", 100);
    writeSettings();

    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(runProgram({"2"}, PassClock::system(), 800ms), 0);
    const auto took = std::chrono::steady_clock::now() - started;

    EXPECT_GE(took, 750ms);
    EXPECT_LT(took, 10s);
    for (int engine = 1; engine <= 4; ++engine)
        EXPECT_EQ(engines.keywordsAsked(engine), (std::vector<std::string>{"shoes"})) << engine;
    EXPECT_EQ(rows("select keywordid,siteid,engineid,ranking,lastranking from keywordrankings"),
              (std::vector<std::string>{"10,1,2,2,0"}));
    // One engine answered, so the keyword counts as ranked.
    EXPECT_EQ(rows("select count(*) from keywords where lastrankdate=cast('today' as date)"),
              (std::vector<std::string>{"1"}));
}

TEST_F(Pass, WithoutASearchCountTheKeywordsMarketShareIsClearedAndItsRankingsStillRecorded)
{
    for (const auto& [id, site] : {std::pair<int, const char*>{1, "example.com"}, {2, "rival.org"}, {3, "third.net"}})
        db.exec("insert into sites (siteid,clientid,site,sitetype) values (" + std::to_string(id) + ",0,'" + site
                + "','Competitor')");
    db.exec("insert into keywords (keywordid,clientid,keyword,searchcount) values (10,0,'quiet words',0)");
    db.exec("insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values ('old.com',10,1,12,0)");
    db.exec("insert into marketshare (domainname,keywordid,engineid,clicks,clientid) values ('old.net',10,3,4,0)");
    engines.setResults(1, "quiet words", {"www.example.com", "rival.org"});
    // The search-inventory service knows no count for it.
    writeSettings();

    FakeClock fake;
    ASSERT_EQ(runProgram({"2"}, fake.clock()), 0);

    // Looked up (the look-up may go on to other forms of the phrase), and nothing found.
    ASSERT_FALSE(engines.termsPosted().empty());
    EXPECT_EQ(engines.termsPosted().front(), "quiet words");
    EXPECT_EQ(rows("select count(*) from marketshare"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(rows("select keywordid,siteid,engineid,ranking from keywordrankings order by siteid"),
              (std::vector<std::string>{"10,1,1,1", "10,2,1,2"}));
    EXPECT_EQ(rows("select searchcount,case when lastrankdate=cast('today' as date) then 'today' end"
                   " from keywords"),
              (std::vector<std::string>{"0,today"}));
}

TEST_F(Pass, AKeywordHoldingATabIsRequestedAndRanked)
{
    db.exec("insert into sites (siteid,clientid,site,sitetype) values (1,0,'example.com','Main Site')");
    // Add Keyword splits only at commas and line breaks, so a tab is stored as typed.
    const std::string keyword = "cheap\tflights";
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'" + keyword + "')");
    for (int engine = 1; engine <= 4; ++engine)
        engines.setResults(engine, keyword, {"other.com", "www.example.com"});
    engines.setInventory(keyword, 100);
    writeSettings();

    FakeClock fake;
    ASSERT_EQ(runProgram({"2"}, fake.clock()), 0);

    for (int engine = 1; engine <= 4; ++engine) {
        EXPECT_EQ(engines.keywordsAsked(engine), (std::vector<std::string>{keyword})) << engine;
        ASSERT_EQ(engines.engine(engine).requests().size(), 1u);
        EXPECT_NE(engines.engine(engine).requests()[0].query.find("=cheap%09flights"), std::string::npos);
    }
    EXPECT_EQ(engines.termsPosted(), (std::vector<std::string>{keyword}));
    EXPECT_EQ(engines.inventory().requests().at(0).body, "term=cheap%09flights");
    EXPECT_EQ(rows("select engineid,ranking from keywordrankings order by engineid"),
              (std::vector<std::string>{"1,2", "2,2", "3,2", "4,2"}));
    EXPECT_EQ(rows("select searchcount,case when lastrankdate=cast('today' as date) then 'today' end"
                   " from keywords"),
              (std::vector<std::string>{"297,today"}));
}

TEST_F(Pass, AWindows1252PageAndALongDomainKeepTheirMarketShareRows)
{
    db.exec("insert into keywords (keywordid,clientid,keyword,searchcount) values (10,0,'hotels',1000)");
    const std::string long120 = std::string(116, 'h') + ".com";
    // The page's bytes are Windows-1252: e9 is an e with an acute accent.
    engines.setResults(1, "hotels", {"www.caf\xE9-paris.com", "www." + long120, "plain.org"});
    writeSettings();

    FakeClock fake;
    ASSERT_EQ(runProgram({"2"}, fake.clock()), 0);

    ASSERT_EQ(engines.keywordsAsked(1), (std::vector<std::string>{"hotels"}));
    EXPECT_EQ(rows("select domainname,clicks from marketshare where engineid=1 order by clicks desc"),
              (std::vector<std::string>{"caf\xC3\xA9-paris.com,139", long120 + ",118", "plain.org,105"}));
}

TEST_F(Pass, ADatabaseWithTheNarrowDomainColumnKeepsALongDomainCutToIt)
{
    // The domain column as databases made before the wider one have it.
    db.exec("drop table marketshare");
    db.exec("create table marketshare (domainname varchar(100),keywordid integer,engineid integer,"
            "clicks integer,clientid integer)");
    db.exec("insert into keywords (keywordid,clientid,keyword,searchcount) values (10,0,'hotels',1000)");
    const std::string long111 = std::string(107, 'h') + ".com";
    engines.setResults(1, "hotels", {"www." + long111, "short.org"});
    writeSettings();

    FakeClock fake;
    ASSERT_EQ(runProgram({"2"}, fake.clock()), 0);

    ASSERT_EQ(engines.keywordsAsked(1), (std::vector<std::string>{"hotels"}));
    EXPECT_EQ(rows("select domainname,clicks from marketshare where engineid=1 order by clicks desc"),
              (std::vector<std::string>{long111.substr(0, 100) + ",139", "short.org,118"}));
}

TEST_F(Pass, PacingHoldsDueKeywordsOfOneClientApartAndLetsEachClientsFirstBeginAtOnce)
{
    // Client 0: two due keywords with one that is not due between them; client 5: one due keyword.
    db.exec("insert into clients (clientid,daysbetweenranking) values (5,1)");
    db.exec("insert into keywords (keywordid,clientid,keyword) values (1,0,'first')");
    db.exec("insert into keywords (keywordid,clientid,keyword,lastrankdate) values (2,0,'ranked',cast('today' as date))");
    db.exec("insert into keywords (keywordid,clientid,keyword) values (3,0,'second')");
    db.exec("insert into keywords (keywordid,clientid,keyword) values (4,5,'other client')");
    writeSettings();

    struct Case {
        const char* what;
        std::uint32_t startTick;
        std::uint32_t requestTime; // how long the first keyword's requests take
        std::int32_t draw;
        int steps;
    };
    const Case cases[] = {
        {"5 s predecessor, smallest draw", 100000, 5000, 0, 75},
        {"5 s predecessor, largest draw", 100000, 5000, 9999, 125},
        {"5 s predecessor across a wrap of the tick", 0xFFFFF000u, 5000, 0, 75},
        {"20 s predecessor", 100000, 20000, 9999, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.exec("update keywords set lastrankdate=null where keywordid<>2");
        for (int engine = 1; engine <= 4; ++engine)
            engines.engine(engine).clearRequests();

        FakeClock fake;
        fake.now = c.startTick;
        fake.draw = c.draw;
        std::vector<std::string> labelsWhileWaiting;
        fake.onSleep = [&](int) { labelsWhileWaiting.push_back(frmMain->labBuildCount); };
        // Each keyword's Google request moves the clock on by the time its requests take.
        engines.setObserver([&fake, &c](int engine, const std::string&) {
            if (engine == 1)
                fake.now += c.requestTime;
        });

        ASSERT_EQ(runProgram({"2"}, fake.clock()), 0);
        EXPECT_EQ(fake.sleeps, c.steps);
        EXPECT_EQ(fake.pumps, c.steps);
        EXPECT_EQ(engines.keywordsAsked(1), (std::vector<std::string>{"first", "second", "other client"}));
        // The wait is the third keyword's of three; the label ends on the last client's.
        for (const std::string& label : labelsWhileWaiting)
            EXPECT_EQ(label, "3 of 3");
        EXPECT_EQ(lastLabel, "1 of 1");
    }
}

TEST_F(Pass, UnreachableDatabaseEndsThePassAfterItsTriesAndReportsIt)
{
    const std::string missing = home.dir() + "/missing/none.gdb";
    home.writeSettings("[settings]\nDatabase=" + missing + "\npassword=Pw-Not-For-Logs\n");
    FakeClock fake;
    testing::internal::CaptureStderr();
    const int rc = runProgram({"2"}, fake.clock());
    const std::vector<std::string> reports = FailureReports(testing::internal::GetCapturedStderr());
    EXPECT_EQ(rc, 1) << "a one-pass run whose pass failed";
    EXPECT_EQ(connectPauses, TdmMain::ConnectTries);
    EXPECT_EQ(lastLabel, "");
    EXPECT_EQ(engines.engine(1).requestCount(), 0u);
    ASSERT_EQ(reports.size(), 1u);
    const std::string prefix = "Quorist AutoProc: the pass on the database \"" + missing + "\" failed: ";
    EXPECT_EQ(reports[0].rfind(prefix, 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find("none.gdb", prefix.size()), std::string::npos)
        << "the database's own error: " << reports[0];
    EXPECT_EQ(reports[0].find("Pw-Not-For-Logs"), std::string::npos);
}

TEST_F(Pass, ResidentModeWaitsAnHourBetweenPassesAndRereadsThePreferences)
{
    // A keyword without an active site stays due, so every pass asks the engines for it.
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
    engines.setInventory("shoes", 10);

    struct Case {
        const char* what;
        std::string change; // written into [Preferences] at the tenth second of the first wait
        int passes;
        int waitedSeconds;
    };
    const Case cases[] = {
        {"background processing switched off: one more pass", "Allow Background Process=0", 2, 3600},
        {"never process switched on: no further pass", "Never Process=1", 1, 3600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        writeSettings();
        engines.engine(1).clearRequests();
        FakeClock fake;
        fake.onSleep = [&](int n) {
            if (n == 10)
                writeSettings("[Preferences]\n" + c.change + "\n");
        };
        ASSERT_EQ(runProgram({}, fake.clock()), 0);
        EXPECT_EQ(engines.engine(1).requestCount(), static_cast<std::size_t>(c.passes));
        EXPECT_EQ(fake.sleeps, c.waitedSeconds);
    }
}

TEST_F(Pass, AResidentWaitsQuietlyForItsDatabaseFileAndPassesOnceItIsThere)
{
    // The database is made elsewhere and moved into place during the first hour's wait.
    const std::string later = home.dir() + "/later/quorist.gdb";
    const std::string made = home.dir() + "/made.gdb";
    TempDatabase::createFile(made);
    {
        db::Connection connection;
        connection.setPath(made);
        connection.setUsername("SYSDBA");
        connection.connect();
        db::Query insert(connection);
        insert.setSql("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
        insert.execSql();
        connection.disconnect();
    }
    engines.setInventory("shoes", 10);
    home.writeSettings(engines.settings(later));

    FakeClock fake;
    fake.onSleep = [&](int n) {
        if (n == 10) {
            std::filesystem::create_directories(home.dir() + "/later");
            std::filesystem::rename(made, later);
        }
        if (n == UpdateThread::HourlyWaitSeconds + 5)
            frmMain->FormCloseQuery();
    };
    testing::internal::CaptureStderr();
    const int rc = runProgram({}, fake.clock());
    const std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(output, "") << "nothing reported while the file was missing";
    EXPECT_EQ(connectPauses, 0) << "no connection tried while the file was missing";
    EXPECT_EQ(fake.sleeps, UpdateThread::HourlyWaitSeconds + 5);
    EXPECT_EQ(engines.engine(1).requestCount(), 1u) << "the pass after the first hour";
}

TEST_F(Pass, CloseRequestDuringTheWaitEndsItAtTheNextSecond)
{
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
    engines.setInventory("shoes", 10);
    writeSettings();
    FakeClock fake;
    fake.onSleep = [](int n) {
        if (n == 5)
            frmMain->FormCloseQuery();
    };
    ASSERT_EQ(runProgram({}, fake.clock()), 0);
    EXPECT_EQ(fake.sleeps, 5);
    EXPECT_EQ(engines.engine(1).requestCount(), 1u);
}

TEST_F(Pass, AResidentWaitsForAnotherPassOnItsDatabaseOrSkipsTheHourWhenAnotherStartWaitsToo)
{
    // A keyword without an active site stays due, so every pass asks the engines for it.
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
    engines.setInventory("shoes", 10);

    // The test stands in for another pass (and another waiting start) until the releaseAt-th
    // sleep; the close request comes at the closeAt-th.
    struct Case {
        const char* what;
        bool anotherWaits;
        int releaseAt;
        int closeAt;
        long long sleptMs;
    };
    const Case cases[] = {
        {"a pass runs: the resident polls until it ends, then makes its pass", false, 5, 15, 5 * 200 + 10 * 1000},
        {"a pass runs and another start waits: the resident skips the pass and waits its hour", true, 10,
         UpdateThread::HourlyWaitSeconds + 5, (UpdateThread::HourlyWaitSeconds + 5) * 1000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        writeSettings();
        engines.engine(1).clearRequests();
        DatabaseLock running(db.path(), DatabaseLock::Kind::Pass, DatabaseLock::DefaultFolder());
        DatabaseLock waiting(db.path(), DatabaseLock::Kind::PassWaiting, DatabaseLock::DefaultFolder());
        ASSERT_TRUE(running.tryLock());
        if (c.anotherWaits) {
            ASSERT_TRUE(waiting.tryLock());
        }
        FakeClock fake;
        fake.onSleep = [&](int n) {
            if (n == c.releaseAt) {
                running.unlock();
                waiting.unlock();
            }
            if (n == c.closeAt)
                frmMain->FormCloseQuery();
        };
        testing::internal::CaptureStderr();
        const int rc = runProgram({}, fake.clock());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(engines.engine(1).requestCount(), 1u);
        EXPECT_EQ(fake.sleeps, c.closeAt);
        EXPECT_EQ(fake.sleptMs, c.sleptMs);
    }
}

TEST_F(Pass, APassThatRaisesIsReportedAndTheNextComesAfterTheHour)
{
    // A column the pass reads is missing: every pass raises at the first client.
    db.exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'shoes')");
    db.exec("alter table clients drop daysbetweenranking");
    writeSettings();
    FakeClock fake;
    fake.onSleep = [this](int n) {
        if (n == 1)
            writeSettings("[Preferences]\nAllow Background Process=0\n");
    };
    testing::internal::CaptureStderr();
    const int rc = runProgram({}, fake.clock());
    const std::vector<std::string> reports = FailureReports(testing::internal::GetCapturedStderr());
    // The resident pass's failure is reported and the loop goes on; the last pass, made a
    // one-pass run by the preference, fails too and sets the exit code.
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(fake.sleeps, UpdateThread::HourlyWaitSeconds);
    EXPECT_EQ(engines.engine(1).requestCount(), 0u);
    ASSERT_EQ(reports.size(), 2u);
    for (const std::string& report : reports) {
        EXPECT_EQ(report.rfind("Quorist AutoProc: the pass on the database \"" + db.path() + "\" failed: ", 0), 0u)
            << report;
        EXPECT_NE(report.find("\"daysbetweenranking\" not found"), std::string::npos) << report;
    }
}

TEST(PassClockSystem, WorksFromAThreadOtherThanTheMainOne)
{
    application();
    const PassClock clock = PassClock::system();
    std::uint32_t first = 0, second = 0;
    std::int32_t draw = -1;
    std::thread worker([&] {
        first = clock.tick();
        clock.pump(); // the worker's own events, of which it has none
        clock.sleep(20ms);
        second = clock.tick();
        draw = clock.random();
    });
    worker.join();
    EXPECT_GE(static_cast<std::uint32_t>(second - first), 20u);
    EXPECT_LT(static_cast<std::uint32_t>(second - first), 5000u);
    EXPECT_GE(draw, 0);
}
