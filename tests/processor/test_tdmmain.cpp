// wardbatch's data module: the command line, the connection parameters it takes from the
// settings file (or the server settings), and its four operations on a real embedded database.

#include "processor/TdmMain.h"
#include "shared/IniFile.h"
#include "support/TempDatabase.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace quorist;
using namespace quorist::processor;
using namespace quorist::test;
using namespace std::chrono_literals;

namespace {

// Each test gets a fresh temporary home for the settings file and a fresh temporary database.
class DataModule : public ::testing::Test {
protected:
    TempHome home;
    TempDatabase db;

    void SetUp() override
    {
        // The flags only ever go one way in the program; each case starts afresh.
        ServerMode = false;
        RunOnce = false;
    }

    // The settings are read when the module is built, so tests write them before calling make; the
    // program name is prepended as the first argument.
    std::unique_ptr<TdmMain> make(std::vector<std::string> arguments)
    {
        // The constructor sets these globals, so each module built in a loop starts from false.
        ServerMode = false;
        RunOnce = false;
        arguments.insert(arguments.begin(), "wardbatch");
        return std::make_unique<TdmMain>(arguments, IniFile(home.settingsFile()));
    }

    // A data module on the test database, with its retry pauses counted instead of slept.
    std::unique_ptr<TdmMain> onTestDatabase(std::vector<std::chrono::milliseconds>& pauses)
    {
        // The test database in one-pass mode's [settings] section, without a password line.
        home.writeSettings("[settings]\nDatabase=" + db.path() + "\nusername=SYSDBA\n");
        // "2" selects the one-pass mode, which takes the [settings] section.
        auto dm = make({"2"});
        // The recorder captures pauses by reference, so the caller's vector must outlive the
        // module's use of sleep.
        dm->sleep = [&pauses](std::chrono::milliseconds ms) { pauses.push_back(ms); };
        return dm;
    }
};

} // namespace

// '1' first sets server mode, '2' first sets run-once, anything else, a leading blank, an empty
// argument or none, sets neither; building never connects.
TEST_F(DataModule, OnlyTheFirstCharacterOfTheFirstArgumentCounts)
{
    struct Case {
        std::vector<std::string> arguments;
        bool serverMode;
        bool runOnce;
    };
    const Case cases[] = {
        {{"1"}, true, false},
        {{"12"}, true, false},
        {{"1", "2"}, true, false},
        {{"2"}, false, true},
        {{"21"}, false, true},
        {{"2", "1"}, false, true},
        {{"x"}, false, false},
        {{"x", "1"}, false, false},
        {{" 1"}, false, false},
        {{""}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& a : c.arguments)
            trace += "[" + a + "]";
        // The arguments, bracketed, appear in any failure message.
        SCOPED_TRACE(trace);
        auto dm = make(c.arguments);
        EXPECT_EQ(ServerMode, c.serverMode);
        EXPECT_EQ(RunOnce, c.runOnce);
        EXPECT_FALSE(dm->dbMain.connected());
    }
}

TEST_F(DataModule, ConnectionParametersComeFromTheSettingsOrTheServerSettings)
{
    struct Case {
        const char* what;
        std::string settings; // "" : no settings file at all
        std::vector<std::string> arguments;
        std::string server, path, username, password;
        db::Protocol protocol;
    };
    const std::string local = "[settings]\nDatabase=/data/other.gdb\nusername=clerk\npassword=secret\n";
    const std::string server = "[Server]\nhost=dbhost/3051\nDatabase=/srv/q.gdb\nusername=ops\npassword=pw\n";
    // Without a settings file the defaults apply locally; server mode ignores [settings] and takes
    // [Server] when present, else a local host over TCP/IP; [Server] is ignored outside server
    // mode.
    const Case cases[] = {
        {"no settings file, no argument", "", {}, "", "quorist101.gdb", "sysdba", "quietpond",
         db::Protocol::Local},
        {"one pass with the settings' database", local, {"2"}, "", "/data/other.gdb", "clerk",
         "secret", db::Protocol::Local},
        {"server mode ignores the settings section", local, {"1"}, "localhost",
         "/var/lib/firebird/3.0/data/quorist101.gdb", "sysdba", "quietpond", db::Protocol::TcpIp},
        {"server mode with server settings", local + server, {"1"}, "dbhost/3051", "/srv/q.gdb",
         "ops", "pw", db::Protocol::TcpIp},
        {"server settings do not count outside server mode", server, {"2"}, "", "quorist101.gdb",
         "sysdba", "quietpond", db::Protocol::Local},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the previous case's file; for the first case there may be none.
        std::remove(home.settingsFile().c_str());
        if (!c.settings.empty())
            home.writeSettings(c.settings);
        auto dm = make(c.arguments);
        EXPECT_EQ(dm->dbMain.server(), c.server);
        EXPECT_EQ(dm->dbMain.path(), c.path);
        EXPECT_EQ(dm->dbMain.username(), c.username);
        EXPECT_EQ(dm->dbMain.password(), c.password);
        EXPECT_EQ(dm->dbMain.protocol(), c.protocol);
        EXPECT_FALSE(dm->dbMain.connected());
    }
}

TEST_F(DataModule, ConnectTriesTenTimesTwoSecondsApartThenGivesUp)
{
    // A database in a directory that does not exist, so every attempt fails.
    home.writeSettings("[settings]\nDatabase=" + home.dir() + "/missing/none.gdb\nusername=SYSDBA\n");
    auto dm = make({"2"});
    std::vector<std::chrono::milliseconds> pauses;
    dm->sleep = [&pauses](std::chrono::milliseconds ms) { pauses.push_back(ms); };
    EXPECT_FALSE(dm->ConnectDatabase());
    // Ten pauses of 2000 ms are recorded before the module gives up.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(10, 2000ms));
    EXPECT_FALSE(dm->dbMain.connected());
}

TEST_F(DataModule, ConnectSucceedsAtOnceAlsoWhenAlreadyConnected)
{
    std::vector<std::chrono::milliseconds> pauses;
    auto dm = onTestDatabase(pauses);
    EXPECT_TRUE(dm->ConnectDatabase());
    // A second call while connected succeeds with no pause.
    EXPECT_TRUE(dm->ConnectDatabase());
    EXPECT_TRUE(pauses.empty());
    dm->DisconnectDatabase();
    EXPECT_FALSE(dm->dbMain.connected());
}

TEST_F(DataModule, OpenQueryAndExecQueryOnTheWorkQueryOrAGivenOne)
{
    std::vector<std::chrono::milliseconds> pauses;
    auto dm = onTestDatabase(pauses);
    ASSERT_TRUE(dm->ConnectDatabase());

    // No row: false, the query left open and empty.
    EXPECT_FALSE(dm->OpenQuery("select keywordid from keywords where keywordid=-1"));
    EXPECT_TRUE(dm->qryWork.active());
    EXPECT_TRUE(dm->qryWork.isEmpty());

    // A statement's change is committed at once: another connection sees it.
    EXPECT_TRUE(dm->ExecQuery("insert into keywords (keywordid,clientid,keyword) values (7,0,'shoes')"));
    EXPECT_FALSE(dm->qryWork.active());
    EXPECT_EQ(db.scalar("select keyword from keywords where keywordid=7").asString(), "shoes");

    // Rows: true, positioned on the first.
    EXPECT_TRUE(dm->OpenQuery("select keywordid,keyword from keywords where keywordid=7"));
    // recNo counts from 0 at the first row.
    EXPECT_EQ(dm->qryWork.recNo(), 0);
    EXPECT_EQ(dm->qryWork.fieldByName("keyword").asString(), "shoes");

    // A statement the database rejects: false, nothing raised; a select that fails raises.
    EXPECT_FALSE(dm->ExecQuery("insert into nosuchtable values (1)"));
    // A value of the wrong type is rejected by the database, again without raising.
    EXPECT_FALSE(dm->ExecQuery("insert into keywords (keywordid,clientid,keyword) values ('x',0,'y')"));
    EXPECT_THROW(dm->OpenQuery("select nosuchcolumn from keywords"), db::Error);

    // A query of the caller's instead of the work query.
    db::Query own(dm->dbMain);
    EXPECT_TRUE(dm->OpenQuery("select count(*) from keywords", &own));
    // One row, the keyword inserted above.
    EXPECT_EQ(own.field(0).asInteger(), 1);
    EXPECT_TRUE(dm->ExecQuery("delete from keywords where keywordid=7", &own));
    // The delete on the caller's query is committed, seen by the test's own connection.
    EXPECT_EQ(db.scalar("select count(*) from keywords").asInteger(), 0);

    dm->DisconnectDatabase();
    EXPECT_FALSE(dm->dbMain.connected());
}
