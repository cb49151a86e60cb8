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

TEST_F(DataModuleTest, WithoutSettingsFileUsesTheDefaultDatabaseAndUser)
{
    // No settings file: "quorist101.gdb" under the data folder, sysdba / quietpond.
    std::filesystem::remove(home.settingsFile());
    TdmMain data(IniFile(), [this](const std::exception& e) { createErrors.push_back(e.what()); });
    EXPECT_EQ(data.dbMain.path(), "quorist101.gdb");
    EXPECT_EQ(data.dbMain.username(), "sysdba");
    EXPECT_EQ(data.dbMain.password(), "quietpond");
    EXPECT_EQ(data.dbMain.connectionString(), db::resolveDatabasePath("quorist101.gdb"));

    // That file does not exist in the test's data folder: the error is shown once and the
    // data module goes on unconnected.
    ASSERT_EQ(createErrors.size(), 1u);
    EXPECT_FALSE(data.dbMain.connected());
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
