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

#include <cstdio>
#include <cstdlib>
#include <filesystem>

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
        FILE* out = popen((script() + " start " + m_dir).c_str(), "r");
        if (!out)
            throw std::runtime_error("cannot run test-server");
        char line[4096];
        while (std::fgets(line, sizeof line, out)) {
            std::string text(line);
            if (!text.empty() && text.back() == '\n')
                text.pop_back();
            if (text.rfind("QUORIST_TEST_SERVER=", 0) == 0)
                m_target = text.substr(text.find('=') + 1);
            else if (text.rfind("QUORIST_TEST_SERVER_PASSWORD=", 0) == 0)
                m_password = text.substr(text.find('=') + 1);
        }
        if (pclose(out) != 0 || m_target.empty())
            throw std::runtime_error("test-server start failed in " + m_dir);
    }
    ~PrivateServer()
    {
        std::system((script() + " stop " + m_dir + " >/dev/null 2>&1").c_str());
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    PrivateServer(const PrivateServer&) = delete;
    PrivateServer& operator=(const PrivateServer&) = delete;

    bool stop() { return std::system((script() + " stop " + m_dir).c_str()) == 0; }
    bool restart() { return std::system((script() + " restart " + m_dir).c_str()) == 0; }

    // "host/port:path" of the server's database, and SYSDBA's password.
    const std::string& target() const { return m_target; }
    const std::string& password() const { return m_password; }

private:
    static std::string script() { return std::string(QUORIST_SOURCE_DIR) + "/database/test-server"; }

    std::string m_dir, m_target, m_password;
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

} // namespace

TEST(PassServer, TheNextPassReconnectsAfterTheServerDroppedTheConnection)
{
    if (!std::getenv("QUORIST_TEST_SERVER"))
        GTEST_SKIP() << "no test servers here (QUORIST_TEST_SERVER)";
    application();
    ServerMode = false;
    RunOnce = false;
    ProcessingEnabled = true;

    TempHome home;
    PrivateServer server;
    const auto connect = [&server](db::Connection& c) {
        c.setPath(server.target());
        c.setUsername("sysdba");
        c.setPassword(server.password());
        c.connect();
    };
    {
        db::Connection seed;
        connect(seed);
        for (const char* sql : {
                 "insert into clients (clientid,daysbetweenranking) values (7,1)",
                 "insert into sites (siteid,clientid,site,sitetype) values (1,0,'example.com','Main Site')",
                 "insert into sites (siteid,clientid,site,sitetype) values (2,7,'example.com','Main Site')",
                 "insert into keywords (keywordid,clientid,keyword) values (10,0,'garden tools')",
                 "insert into keywords (keywordid,clientid,keyword) values (20,7,'rake')",
             }) {
            db::Query q(seed);
            q.setSql(sql);
            q.execSql();
        }
    }

    FixtureEngines engines;
    engines.setResults(1, "garden tools", {"www.example.com"});
    engines.setResults(1, "rake", {"other.com", "example.com"});
    engines.setInventory("garden tools", 100);
    engines.setInventory("rake", 100);
    // The server goes away while the first pass fetches its first keyword's pages, so the
    // pass's next select fails and the pass ends with its connection still made.
    std::atomic<bool> stopped{false};
    std::atomic<bool> stopFailed{false};
    engines.setObserver([&](int engine, const std::string&) {
        if (engine == 1 && !stopped.exchange(true))
            stopFailed = !server.stop();
    });
    const auto writeSettings = [&](const std::string& preferences) {
        // The user and password lines go into the settings section after the Database line.
        home.writeSettings(engines.settings(server.target() + "\nusername=sysdba\npassword=" + server.password(),
                                            preferences));
    };
    writeSettings("");

    // During the hour's wait the server comes back, and the next pass is the last.
    std::atomic<int> sleeps{0};
    std::atomic<bool> restartFailed{false};
    PassClock clock = FastClock(sleeps, [&](int n) {
        if (n == 1) {
            restartFailed = !server.restart();
            writeSettings("[Preferences]\nAllow Background Process=0\n");
        }
    });

    testing::internal::CaptureStderr();
    int rc = 0;
    {
        TdmMain dm({"wardbatch"}, IniFile());
        dm.sleep = [](std::chrono::milliseconds) {};
        dmMain = &dm;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        limit.start(60000);
        TfrmMain frm(dm, clock);
        frmMain = &frm;
        rc = QCoreApplication::exec();
        frm.FormCloseQuery();
    }
    frmMain = nullptr;
    dmMain = nullptr;
    const std::string errors = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(stopped);
    ASSERT_FALSE(stopFailed);
    ASSERT_FALSE(restartFailed);
    EXPECT_EQ(sleeps, UpdateThread::HourlyWaitSeconds);
    EXPECT_EQ(rc, 0) << "the last pass must succeed: " << errors;
    // The first pass's failure, and only that, is reported.
    const std::string report = "Quorist AutoProc: the pass on the database \"" + server.target() + "\" failed: ";
    EXPECT_EQ(errors.rfind(report, 0), 0u) << errors;
    EXPECT_EQ(errors.find(report, 1), std::string::npos) << errors;

    db::Connection check;
    connect(check);
    EXPECT_EQ(RowsOf(check, "select keywordid,siteid,engineid,ranking from keywordrankings order by keywordid"),
              (std::vector<std::string>{"10,1,1,1", "20,2,1,2"}));
    EXPECT_EQ(RowsOf(check, "select keywordid,case when lastrankdate=cast('today' as date) then 'today'"
                            " else 'not today' end from keywords order by keywordid"),
              (std::vector<std::string>{"10,today", "20,today"}));
}
