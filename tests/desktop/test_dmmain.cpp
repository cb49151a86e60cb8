// wardview's data module on a real embedded database: connection from the settings file,
// the three statement operations, and the start of wardbatch.

#include "DesktopTestSupport.h"

#include "shared/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::TdmMain;

namespace {

class DataModuleTest : public DesktopTest {};

TEST_F(DataModuleTest, ConnectsToTheDatabaseNamedInTheSettings)
{
    TdmMain& data = makeDataModule();
    EXPECT_TRUE(createErrors.empty());
    EXPECT_TRUE(data.dbMain.connected());
    EXPECT_EQ(data.dbMain.path(), db.path());
}

TEST_F(DataModuleTest, WithoutSettingsFileUsesTheDefaultDatabaseAndUserAndCreatesItWhenMissing)
{
    // No settings file: "quorist101.gdb" under the data folder, sysdba / quietpond.
    std::filesystem::remove(home.settingsFile());
    const std::string defaultFile = home.dataHome() + "/quorist/quorist101.gdb";
    ASSERT_FALSE(std::filesystem::exists(home.dataHome() + "/quorist"));
    {
        TdmMain data(IniFile(), [this](const std::exception& e) { createErrors.push_back(e.what()); });
        EXPECT_EQ(data.dbMain.path(), "quorist101.gdb");
        EXPECT_EQ(data.dbMain.username(), "sysdba");
        EXPECT_EQ(data.dbMain.password(), "quietpond");
        EXPECT_EQ(data.dbMain.connectionString(), defaultFile);

        // An account's first start: the file is made from the schema and opened, as for a new
        // user (no site yet, so the wizard runs; the shipped rows are there).
        EXPECT_TRUE(createErrors.empty()) << createErrors.front();
        ASSERT_TRUE(data.dbMain.connected());
        EXPECT_TRUE(std::filesystem::is_regular_file(defaultFile));
        EXPECT_FALSE(data.OpenQuery("select siteid from sites"));
        ASSERT_TRUE(data.OpenQuery("select (select count(*) from clients where clientid=0) as c,"
                                   " (select count(*) from keywordengines) as e from rdb$database"));
        EXPECT_EQ(data.qryWork.fieldByName("c").asInteger(), 1);
        EXPECT_EQ(data.qryWork.fieldByName("e").asInteger(), 4);
        EXPECT_TRUE(data.ExecQuery("insert into sites(clientid,sitetype,site) values (0,'Main Site','example.com')"));
    }
    // The next start opens that file as it is.
    TdmMain again(IniFile(), [this](const std::exception& e) { createErrors.push_back(e.what()); });
    EXPECT_TRUE(createErrors.empty());
    ASSERT_TRUE(again.OpenQuery("select site from sites"));
    EXPECT_EQ(again.qryWork.fieldByName("site").asString(), "example.com");
}

TEST_F(DataModuleTest, AMissingDatabaseIsCreatedOnlyWhereTheDefaultOneLives)
{
    const std::string dataFolder = home.dataHome() + "/quorist";
    struct Case {
        std::string database; // the "Database" setting
        std::string file;     // where a created file would appear
    };
    const Case cases[] = {
        {"quorist101.gdb", dataFolder + "/quorist101.gdb"},         // the default name
        {dataFolder + "/quorist101.gdb", dataFolder + "/quorist101.gdb"}, // the default, written out
        {"other.gdb", dataFolder + "/other.gdb"},                   // another name in the data folder
        {home.dir() + "/disk/quorist101.gdb", home.dir() + "/disk/quorist101.gdb"}, // another folder
        {"localhost:" + home.dir() + "/server.gdb", home.dir() + "/server.gdb"},     // a server's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database);
        std::filesystem::remove_all(dataFolder);
        createErrors.clear();
        const bool isDefault = c.file == dataFolder + "/quorist101.gdb";
        TdmMain& data = makeDataModule(c.database);
        EXPECT_EQ(data.dbMain.connected(), isDefault);
        EXPECT_EQ(std::filesystem::exists(c.file), isDefault);
        if (isDefault) {
            EXPECT_TRUE(createErrors.empty());
        } else {
            // The connection's error, shown once as before; nothing made anywhere.
            EXPECT_EQ(createErrors.size(), 1u);
            EXPECT_FALSE(std::filesystem::exists(dataFolder + "/quorist101.gdb"));
            EXPECT_FALSE(std::filesystem::exists(home.dir() + "/disk"));
        }
    }
}

TEST_F(DataModuleTest, UnreachableDatabaseLeavesStatementsFailingWithoutCrash)
{
    TdmMain& data = makeDataModule(home.dir() + "/missing/none.gdb");
    ASSERT_EQ(createErrors.size(), 1u);
    EXPECT_FALSE(createErrors[0].empty());
    EXPECT_FALSE(data.dbMain.connected());

    EXPECT_THROW(data.OpenQuery("select siteid from sites"), std::exception);
    EXPECT_FALSE(data.ExecQuery("insert into keywords(clientid,keyword) values (0,'x')"));
    EXPECT_THROW(data.GetNextId("KEYWORDS_GEN"), std::exception);
    // Still usable afterwards: the same calls fail the same way.
    EXPECT_THROW(data.OpenQuery("select siteid from sites"), std::exception);
}

TEST_F(DataModuleTest, OpenQueryTellsWhetherRowsCameBackAndLeavesTheQueryOpen)
{
    TdmMain& data = makeDataModule();
    EXPECT_FALSE(data.OpenQuery("select siteid from sites"));
    EXPECT_TRUE(data.qryWork.active());
    EXPECT_TRUE(data.qryWork.isEmpty());

    db.exec("insert into sites(clientid,sitetype,site) values (0,'Main Site','example.com')");
    ASSERT_TRUE(data.OpenQuery("select site from sites"));
    EXPECT_EQ(data.qryWork.fieldByName("site").asString(), "example.com");

    // The next operation closes the previous result itself.
    EXPECT_TRUE(data.ExecQuery("update sites set sitetype='Competitor'"));
    EXPECT_FALSE(data.qryWork.active());

    EXPECT_THROW(data.OpenQuery("select nothing from nowhere"), db::Error);
}

TEST_F(DataModuleTest, ExecQueryReportsAFailedStatementByFalseAlone)
{
    TdmMain& data = makeDataModule();
    EXPECT_TRUE(data.ExecQuery("insert into keywords(clientid,keyword) values (0,'hotels')"));
    EXPECT_EQ(count("select count(*) from keywords where keyword='hotels'"), 1);

    const std::string tooLong(101, 'k');
    EXPECT_FALSE(data.ExecQuery("insert into keywords(clientid,keyword) values (0,'" + tooLong + "')"));
    EXPECT_FALSE(data.ExecQuery("this is not sql"));
    EXPECT_TRUE(dialogs.asked().empty());
    // The connection stays usable after a failure.
    EXPECT_TRUE(data.ExecQuery("insert into keywords(clientid,keyword) values (0,'motels')"));
    EXPECT_EQ(count("select count(*) from keywords"), 2);
}

TEST_F(DataModuleTest, GetNextIdDrawsAGrowingValueAndRaisesForAnUnknownGenerator)
{
    TdmMain& data = makeDataModule();
    const int first = data.GetNextId("SITES_GEN");
    const int second = data.GetNextId("SITES_GEN");
    EXPECT_GT(first, 0);
    EXPECT_EQ(second, first + 1);
    EXPECT_FALSE(data.qryNextId.active());
    EXPECT_GT(data.GetNextId("KEYWORDS_GEN"), 0);

    EXPECT_THROW(data.GetNextId("NO_SUCH_GEN"), db::Error);
    // A later call works again.
    EXPECT_EQ(data.GetNextId("SITES_GEN"), second + 1);
}

TEST_F(DataModuleTest, StartRankProcessorStartsWardbatchBesideTheProgramForOnePass)
{
    TdmMain& data = makeDataModule();
    data.StartRankProcessor();
    data.StartRankProcessor();
    ASSERT_EQ(started.size(), 2u);
    const QString expected = QDir(QCoreApplication::applicationDirPath()).filePath("wardbatch");
    for (const StartedProcess& p : started) {
        EXPECT_EQ(p.program, expected);
        EXPECT_EQ(p.args, QStringList{"2"});
    }
}

TEST_F(DataModuleTest, StartRankProcessorIsSilentWhenWardbatchIsMissing)
{
    makeDataModule();
    TdmMain real{IniFile()}; // with the real starter: QProcess, no shell
    ASSERT_FALSE(QFileInfo::exists(TdmMain::rankProcessorPath()));
    EXPECT_NO_THROW(real.StartRankProcessor());
    EXPECT_TRUE(dialogs.asked().empty());
}

} // namespace
