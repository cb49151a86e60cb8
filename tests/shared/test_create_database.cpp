// database/create-database run as a process, two at once on one path.

#include "shared/Database.h"
#include "support/ChildProcess.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace quorist;
namespace fs = std::filesystem;

namespace {

// create-database on `path`, its output (stdout and stderr) into `log`.
std::unique_ptr<test::ChildProcess> startCreateDatabase(const std::string& path, const std::string& log)
{
    return std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"/bin/bash", std::string(QUORIST_SOURCE_DIR) + "/database/create-database", path}, log);
}

int exitCodeOf(test::ChildProcess& process)
{
    if (!process.waitFor(std::chrono::minutes(2)))
        return -2;
    return process.exitCode();
}

} // namespace

TEST(CreateDatabase, TwoRunsOnOnePathLeaveOneValidDatabaseAndOneRefusal)
{
    test::TempDatabase::prepareEngine(); // the engine's private configuration, for both runs
    setenv("ISQL", QUORIST_ISQL, 1);
    char tmpl[] = "/tmp/quorist-create-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;

    // A few rounds, since the runs' timing varies.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = dir + "/round" + std::to_string(round);
        const std::string path = folder + "/quorist101.gdb";
        const auto first = startCreateDatabase(path, dir + "/first" + std::to_string(round) + ".log");
        const auto second = startCreateDatabase(path, dir + "/second" + std::to_string(round) + ".log");
        const int firstCode = exitCodeOf(*first);
        const int secondCode = exitCodeOf(*second);
        const std::string firstOutput = first->output();
        const std::string secondOutput = second->output();

        ASSERT_EQ(firstCode + secondCode, 1) << firstOutput << "\n---\n" << secondOutput;
        const std::string& made = firstCode == 0 ? firstOutput : secondOutput;
        const std::string& refused = firstCode == 0 ? secondOutput : firstOutput;
        EXPECT_EQ(made, path + "\n");
        EXPECT_EQ(refused, "create-database: " + path + " already exists; it is left as it is\n");

        // Nothing else is left beside it.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"quorist101.gdb"});

        // It is whole: the schema and the shipped rows are there.
        db::Connection connection;
        connection.setPath(path);
        connection.setUsername("SYSDBA");
        ASSERT_NO_THROW(connection.connect());
        db::Query query(connection);
        query.setSql("select (select count(*) from clients), (select count(*) from keywordengines),"
                     " (select count(*) from keywords) from rdb$database");
        query.open();
        EXPECT_EQ(query.field(0).asInteger(), 1);
        EXPECT_EQ(query.field(1).asInteger(), 4);
        EXPECT_EQ(query.field(2).asInteger(), 0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
