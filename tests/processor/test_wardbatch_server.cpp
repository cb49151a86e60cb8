// "wardbatch 1" against a Firebird server over TCP/IP. Runs when a test server is named
// (database/test-server start prints both variables):
//   QUORIST_TEST_SERVER           "host/port:path" of a database on the server
//   QUORIST_TEST_SERVER_PASSWORD  SYSDBA's password there
// The test makes a database of its own beside that one, so other tests sharing the server's
// database neither disturb nor see this pass.

#include "EngineFixtures.h"

#include "processor/DatabaseLock.h"
#include "support/TempDatabase.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace quorist;
using namespace quorist::test;
using quorist::processor::DatabaseLock;
using namespace std::chrono_literals;

TEST(WardbatchServerMode, OnePassWaitsForThePassRunningOnItsServerDatabaseThenWritesItsRowsThere)
{
    const char* target = std::getenv("QUORIST_TEST_SERVER");
    const char* password = std::getenv("QUORIST_TEST_SERVER_PASSWORD");
    if (!target || !*target || !password)
        GTEST_SKIP() << "no test server (QUORIST_TEST_SERVER, QUORIST_TEST_SERVER_PASSWORD)";
    const std::string shared = target;
    const auto colon = shared.find(':');
    ASSERT_NE(colon, std::string::npos) << "QUORIST_TEST_SERVER is not host/port:path";
    const std::string server = shared.substr(0, colon);
    const std::string sharedPath = shared.substr(colon + 1);
    const std::string path = sharedPath.substr(0, sharedPath.rfind('/') + 1) + "wardbatch-server-"
        + std::to_string(::getpid()) + ".gdb";

    TempHome home;
    TempDatabase local; // keeps this process's engine configuration temporary
    setenv("ISC_USER", "SYSDBA", 1);
    setenv("ISC_PASSWORD", password, 1);
    TempDatabase::createFile(server + ":" + path);
    unsetenv("ISC_PASSWORD");

    db::Connection connection;
    connection.setServer(server);
    connection.setPath(path);
    connection.setUsername("sysdba");
    connection.setPassword(password);
    connection.setProtocol(db::Protocol::TcpIp);
    connection.connect();
    const auto exec = [&connection](const std::string& sql) {
        db::Query query(connection);
        query.setSql(sql);
        query.execSql();
    };
    exec("insert into sites (siteid,clientid,site,sitetype) values (1,0,'example.com','Main Site')");

    FixtureEngines engines;
    engines.setResults(1, "garden tools", {"other.com", "www.example.com"});
    engines.setInventory("garden tools", 100);
    // The "settings" section names a database that does not exist: server mode never reads it.
    home.writeSettings(engines.settings(home.dir() + "/missing/none.gdb",
                                        "[Server]\nhost=" + server + "\nDatabase=" + path
                                            + "\nusername=sysdba\npassword=" + password + "\n"));

    // The test stands in for a pass running on the server's database, which is known by its
    // connection string.
    const std::string database = server + ":" + path;
    DatabaseLock running(database, DatabaseLock::Kind::Pass, DatabaseLock::DefaultFolder());
    ASSERT_TRUE(running.tryLock());
    WardbatchProcess process({"1"}, home.dir() + "/wardbatch.out");
    const std::string waitingFile =
        DatabaseLock::DefaultFolder() + "/" + DatabaseLock::FileName(database, DatabaseLock::Kind::PassWaiting);
    ASSERT_TRUE(WaitUntil([&waitingFile] { return FileIsFlocked(waitingFile); }, 20s))
        << "the pass does not wait for the running one: " << process.output();
    // Added while it waits: its pass reads the keywords once it is its turn.
    exec("insert into keywords (keywordid,clientid,keyword) values (10,0,'garden tools')");
    EXPECT_EQ(engines.engine(1).requestCount(), 0u);
    running.unlock();

    ASSERT_TRUE(process.waitFor(60s)) << "wardbatch did not end by itself";
    EXPECT_EQ(process.exitCode(), 0) << process.output();

    EXPECT_EQ(RowsOf(connection, "select keywordid,siteid,engineid,ranking,lastranking from keywordrankings"),
              (std::vector<std::string>{"10,1,1,2,0"}));
    EXPECT_EQ(RowsOf(connection, "select keywordid,searchcount,case when lastrankdate=cast('today' as date)"
                                 " then 'today' else 'not today' end from keywords"),
              (std::vector<std::string>{"10,297,today"}));
    EXPECT_EQ(RowsOf(connection, "select domainname,engineid,clicks from marketshare order by clicks desc"),
              (std::vector<std::string>{"other.com,1,41", "example.com,1,35"}));
}
