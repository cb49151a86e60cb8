// wardbatch ending with its database still attached (a one-pass run whose pass failed after it
// connected, here on a database without the program's tables), with close signals coming all
// through its end: it must end by itself, and its database must then open at once.

#include "EngineFixtures.h"

#include "support/ChildProcess.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace quorist;
using namespace quorist::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

constexpr int CloseSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

std::chrono::milliseconds TimeLeft(std::chrono::steady_clock::time_point deadline)
{
    return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

// True once the process has the file open.
bool HasOpen(pid_t pid, const std::string& file)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkError;
        if (fs::read_symlink(entry.path(), linkError) == file)
            return true;
    }
    return false;
}

class WardbatchEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A database with none of the program's tables: the pass connects, then fails.
        const std::string script = home.dir() + "/create.sql";
        std::ofstream(script) << "create database '" << emptyDatabase() << "' user SYSDBA;\n";
        ChildProcess isql({QUORIST_ISQL, "-q", "-b", "-i", script}, home.dir() + "/create.out");
        ASSERT_TRUE(isql.waitFor(30s));
        ASSERT_EQ(isql.exitCode(), 0) << isql.output();
        std::ofstream(queryFile()) << "select count(*) from rdb$relations;\n";
    }

    std::string emptyDatabase() const { return home.dir() + "/empty.fdb"; }
    std::string queryFile() const { return home.dir() + "/query.sql"; }

    TempHome home;
};

} // namespace

TEST_F(WardbatchEnd, CloseSignalsThroughTheEndOfAFailedOnePassRunLetItEndAndFreeItsDatabase)
{
    constexpr int Runs = 60;
    std::vector<std::string> databases;
    std::vector<std::unique_ptr<WardbatchProcess>> processes;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string database = home.dir() + "/db" + std::to_string(run) + ".fdb";
        fs::copy_file(emptyDatabase(), database);
        databases.push_back(database);
        home.writeSettings("[settings]\nDatabase=" + database + "\n");
        processes.push_back(std::make_unique<WardbatchProcess>(std::vector<std::string>{"2"},
                                                               home.dir() + "/wardbatch" + std::to_string(run) + ".out"));
        WardbatchProcess& process = *processes.back();

        // Once its pass has the database open, a close signal every 100 us until it has ended.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        bool opened = false;
        while (!opened && !process.waitFor(0ms) && std::chrono::steady_clock::now() < deadline)
            opened = HasOpen(process.pid(), database);
        ASSERT_TRUE(opened) << "the pass did not open its database within 20 s: " << process.output();
        const auto volleyEnd = std::chrono::steady_clock::now() + 300ms;
        for (int i = 0; !process.waitFor(0ms) && std::chrono::steady_clock::now() < volleyEnd; ++i) {
            process.signal(CloseSignalNumbers[i % 3]);
            std::this_thread::sleep_for(100us);
        }
    }

    // Generous bounds, the same for all: a wardbatch that has not ended by then never will.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        WardbatchProcess& process = *processes[run];
        if (!process.waitFor(TimeLeft(deadline))) {
            ADD_FAILURE() << "wardbatch still runs 20 s after its pass failed";
            continue;
        }
        EXPECT_TRUE(process.exitedNormally()) << process.output();
        EXPECT_EQ(process.exitCode(), 1) << process.output();
        EXPECT_NE(process.output().find("failed"), std::string::npos) << process.output();
    }

    // Then a new connection opens each database at once.
    std::vector<std::unique_ptr<ChildProcess>> queries;
    for (int run = 0; run < Runs; ++run)
        queries.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{QUORIST_ISQL, "-q", "-b", "-user", "SYSDBA", "-i", queryFile(), databases[run]},
            home.dir() + "/isql" + std::to_string(run) + ".out"));
    deadline = std::chrono::steady_clock::now() + 20s;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(queries[run]->waitFor(TimeLeft(deadline))) << "the database does not open";
        EXPECT_EQ(queries[run]->exitCode(), 0) << queries[run]->output();
    }
}
