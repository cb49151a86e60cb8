// The worker's passes, run in-process as main runs them, against a Firebird server of the
// test's own (database/test-server), which the test takes away and brings back. Runs where the
// test servers can run (QUORIST_TEST_SERVER is set, by tools/test); the shared server of the
// other tests is left alone.

#include "EngineFixtures.h"
#include "PassApplication.h"

#include "processor/Pacing.h"
#include "processor/TdmMain.h"
#include "processor/TfrmMain.h"
#include "processor/UpdateThread.h"
#include "shared/IniFile.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

using namespace quorist;
using namespace quorist::processor;
using namespace quorist::test;
using namespace std::chrono_literals;

namespace {

// A private server in a temporary folder, stopped and removed with the object.
class PrivateServer final {
public:
    PrivateServer()
    {
        char tmpl[] = "/tmp/quorist-fbrestart-XXXXXX";
        if (!mkdtemp(tmpl))
            throw std::runtime_error("cannot create a temporary folder");
        m_dir = tmpl;
        std::string output;
        const bool started = run("start " + m_dir, output);
        std::istringstream lines(output);
        for (std::string text; std::getline(lines, text);) {
            if (text.rfind("QUORIST_TEST_SERVER=", 0) == 0)
                m_target = text.substr(text.find('=') + 1);
            else if (text.rfind("QUORIST_TEST_SERVER_PASSWORD=", 0) == 0)
                m_password = text.substr(text.find('=') + 1);
        }
        if (!started || m_target.empty())
            throw std::runtime_error("test-server start failed in " + m_dir + ": " + output);
    }
    ~PrivateServer()
    {
        std::system((script() + " stop " + m_dir + " >/dev/null 2>&1").c_str());
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    // What the script says goes into log(), not onto the test's stderr, which the tests read as
    // the program's own (a server slow to end under load is killed, and the script says so).
    bool stop() { return run("stop " + m_dir, m_log); }
    bool restart() { return run("restart " + m_dir, m_log); }
    const std::string& log() const { return m_log; }

    // "host/port:path" of the server's database, and SYSDBA's password.
    const std::string& target() const { return m_target; }
    const std::string& password() const { return m_password; }

private:
    static std::string script() { return std::string(QUORIST_SOURCE_DIR) + "/database/test-server"; }

    // Runs the script with `arguments`, appending its standard output and error to `output`.
    static bool run(const std::string& arguments, std::string& output)
    {
        FILE* out = popen((script() + " " + arguments + " 2>&1").c_str(), "r");
        if (!out)
            throw std::runtime_error("cannot run test-server");
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, out)) > 0)
            output.append(buffer, n);
        return pclose(out) == 0;
    }

    std::string m_dir, m_target, m_password, m_log;
};

// Fixed tick, no real sleeps; `onSleep` sees each sleep of the hourly wait (on the worker).
PassClock FastClock(std::atomic<int>& sleeps, std::function<void(int)> onSleep)
{
    PassClock c = PassClock::system();
    c.tick = [] { return std::uint32_t{100000}; };
    c.random = [] { return std::int32_t{0}; };
    c.sleep = [&sleeps, onSleep](std::chrono::milliseconds) { onSleep(++sleeps); };
    return c;
}

void Connect(db::Connection& c, const PrivateServer& server)
{
    c.setPath(server.target());
    c.setUsername("sysdba");
    c.setPassword(server.password());
    c.connect();
}

void Seed(const PrivateServer& server, std::initializer_list<const char*> statements)
{
    db::Connection seed;
    Connect(seed, server);
    for (const char* sql : statements) {
        db::Query q(seed);
        q.setSql(sql);
        q.execSql();
    }
}

// The settings of the server's database, with the engines' hosts and `preferences`.
void WriteSettings(TempHome& home, const FixtureEngines& engines, const PrivateServer& server,
                   const std::string& preferences)
{
    // The user and password lines go into the settings section after the Database line.
    home.writeSettings(
        engines.settings(server.target() + "\nusername=sysdba\npassword=" + server.password(), preferences));
}

// wardbatch with `arguments`, run in-process as main runs it until the worker's quit request;
// the loop's exit code (99 when the test's own time limit ended it).
int RunWardbatch(const std::vector<std::string>& arguments, PassClock clock)
{
    std::vector<std::string> args = {"wardbatch"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    int rc = 0;
    {
        TdmMain dm(args, IniFile());
        dm.sleep = [](std::chrono::milliseconds) {};
        dmMain = &dm;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        limit.start(60000);
        TfrmMain frm(dm, std::move(clock));
        frmMain = &frm;
        rc = QCoreApplication::exec();
        frm.FormCloseQuery();
    }
    frmMain = nullptr;
    dmMain = nullptr;
    return rc;
}

// Whether the server was stopped, and whether stopping it failed.
struct ServerStop {
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
};

// The server is stopped while engine 1's first result page is being requested.
void StopAtFirstPage(FixtureEngines& engines, PrivateServer& server, ServerStop& stop)
{
    engines.setObserver([&server, &stop](int engine, const std::string&) {
        if (engine == 1 && !stop.done.exchange(true))
            stop.failed = !server.stop();
    });
}

class PassServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("QUORIST_TEST_SERVER"))
            GTEST_SKIP() << "no test servers here (QUORIST_TEST_SERVER)";
        application();
        ServerMode = false;
        RunOnce = false;
        ProcessingEnabled = true;
    }
};

} // namespace

TEST_F(PassServer, TheNextPassReconnectsAfterTheServerDroppedTheConnection)
{
    TempHome home;
    PrivateServer server;
    Seed(server, {
                     "insert into clients (clientid,daysbetweenranking) values (7,1)",
                     "insert into sites (siteid,clientid,site,sitetype) values (1,0,'example.com','Main Site')",
                     "insert into sites (siteid,clientid,site,sitetype) values (2,7,'example.com','Main Site')",
                     "insert into keywords (keywordid,clientid,keyword) values (10,0,'garden tools')",
                     "insert into keywords (keywordid,clientid,keyword) values (20,7,'rake')",
                 });

    FixtureEngines engines;
    engines.setResults(1, "garden tools", {"www.example.com"});
    engines.setResults(1, "rake", {"other.com", "example.com"});
    engines.setInventory("garden tools", 100);
    engines.setInventory("rake", 100);
    // The server goes away while the first pass fetches its first keyword's pages, so the
    // pass's next select fails and the pass ends with its connection still made.
    ServerStop stop;
    StopAtFirstPage(engines, server, stop);
    WriteSettings(home, engines, server, "");

    // During the hour's wait the server comes back, and the next pass is the last.
    std::atomic<int> sleeps{0};
    std::atomic<bool> restartFailed{false};
    PassClock clock = FastClock(sleeps, [&](int n) {
        if (n == 1) {
            restartFailed = !server.restart();
            WriteSettings(home, engines, server, "[Preferences]\nAllow Background Process=0\n");
        }
    });

    testing::internal::CaptureStderr();
    const int rc = RunWardbatch({}, clock);
    const std::string errors = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(stop.done);
    ASSERT_FALSE(stop.failed) << server.log();
    ASSERT_FALSE(restartFailed) << server.log();
    EXPECT_EQ(sleeps, UpdateThread::HourlyWaitSeconds);
    EXPECT_EQ(rc, 0) << "the last pass must succeed: " << errors;
    // The first pass's failure, and only that, is reported.
    const std::string report = "Quorist AutoProc: the pass on the database \"" + server.target() + "\" failed: ";
    EXPECT_EQ(errors.rfind(report, 0), 0u) << errors;
    EXPECT_EQ(errors.find(report, 1), std::string::npos) << errors;

    db::Connection check;
    Connect(check, server);
    EXPECT_EQ(RowsOf(check, "select keywordid,siteid,engineid,ranking from keywordrankings order by keywordid"),
              (std::vector<std::string>{"10,1,1,1", "20,2,1,2"}));
    EXPECT_EQ(RowsOf(check, "select keywordid,case when lastrankdate=cast('today' as date) then 'today'"
                            " else 'not today' end from keywords order by keywordid"),
              (std::vector<std::string>{"10,today", "20,today"}));
}

TEST_F(PassServer, AOnePassRunThatLosesItsDatabaseDuringThePassEndsWithTheReportAndExitCodeOne)
{
    TempHome home;
    PrivateServer server;
    // The keyword's one active site is on no result page: after the pages every statement of
    // the step is one whose failure the pass lets go.
    Seed(server, {
                     "insert into sites (siteid,clientid,site,sitetype) values (1,0,'example.com','Main Site')",
                     "insert into keywords (keywordid,clientid,keyword) values (10,0,'garden tools')",
                 });
    FixtureEngines engines;
    engines.setResults(1, "garden tools", {"other.com"});
    engines.setInventory("garden tools", 100);
    ServerStop stop;
    StopAtFirstPage(engines, server, stop);
    WriteSettings(home, engines, server, "");

    std::atomic<int> sleeps{0};
    testing::internal::CaptureStderr();
    const int rc = RunWardbatch({"2"}, FastClock(sleeps, [](int) {}));
    const std::string errors = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(stop.done);
    ASSERT_FALSE(stop.failed) << server.log();
    EXPECT_EQ(rc, 1);
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(errors.rfind("Quorist AutoProc: the pass on the database \"" + server.target() + "\" failed: ", 0), 0u)
        << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}
