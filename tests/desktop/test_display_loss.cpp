// wardview whose X display goes away (the X server ends) while it runs on an attached database,
// with close signals before, during and after the loss of the display: it must end by itself,
// and its database must then open at once. Each case runs wardview on a private Xvfb and a
// database of its own (so that its end is the last detach of that database, which is the one
// that closes the database for good); the cases of a round run side by side.

#include "support/ChildProcess.h"
#include "support/TempDatabase.h"
#include "support/TempHome.h"
#include "support/XvfbServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace quorist;
using namespace quorist::test;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// A close signal, sent `at` after the X server is told to end (before it when negative).
struct Shot {
    std::chrono::microseconds at;
    int signal;
};

struct Case {
    const char* name;
    std::vector<Shot> shots;
};

constexpr int CloseSignalNumbers[] = {SIGTERM, SIGINT, SIGHUP};

// A close signal every 250 us over the first 20 ms after the X server is told to end, the three
// in turn from the `first`: one comes at whatever moment of wardview's end, however long the
// loss of the display takes to reach it.
std::vector<Shot> Volley(int first)
{
    std::vector<Shot> shots;
    for (auto at = 0us; at <= 20000us; at += 250us)
        shots.push_back({at, CloseSignalNumbers[(first + shots.size()) % 3]});
    return shots;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases = {
        {"display alone", {}},
        {"SIGTERM 20 ms before", {{-20000us, SIGTERM}}},
        {"SIGHUP 30 ms after", {{30000us, SIGHUP}}},
    };
    for (int ms = 0; ms <= 4; ++ms)
        cases.push_back({"one signal 0 to 4 ms after", {{std::chrono::milliseconds(ms), CloseSignalNumbers[ms % 3]}}});
    for (int i = 0; i < 6; ++i)
        cases.push_back({"volley", Volley(i % 3)});
    return cases;
}

// One case: its X server, its database, and wardview on both.
struct Lane {
    Case testCase;
    std::unique_ptr<XvfbServer> server;
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<ChildProcess> wardview;
};

class DisplayLossTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (XvfbServer::Program().empty())
            GTEST_SKIP() << "Xvfb is not installed";
        std::ofstream(queryFile()) << "select site from sites;\n";
    }

    // Every case on an X server, a database and a wardview of its own, run side by side.
    void runRound(int round)
    {
        std::vector<Lane> lanes;
        for (Case& testCase : Cases()) {
            const std::string name = laneName(round, lanes.size());
            lanes.push_back({std::move(testCase), std::make_unique<XvfbServer>(name + "-x.out"),
                             std::make_unique<TempDatabase>(), nullptr});
        }
        for (size_t i = 0; i < lanes.size(); ++i) {
            Lane& lane = lanes[i];
            // A site, so that no first-run wizard comes up; and nothing but wardview holds the
            // database while it runs.
            lane.db->exec("insert into sites(clientid,sitetype,site,isactive) values (0,'Main Site','example.com','Y')");
            lane.db->connection().disconnect();
            // A settings file of its own, naming its database.
            const std::string config = laneName(round, i) + "-config";
            fs::create_directories(config);
            std::ofstream(config + "/quorist$.ini") << "[settings]\nDatabase=" << lane.db->path() << "\n";

            const std::string display = lane.server->waitForDisplay(20s);
            ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << lane.server->output();
            lane.wardview = std::make_unique<ChildProcess>(
                std::vector<std::string>{"/usr/bin/env", "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                         "XDG_CONFIG_HOME=" + config, BuiltProgram("wardview")},
                laneName(round, i) + "-wardview.out");
        }

        // The main windows show about two seconds after the start. Then each display goes in
        // turn, with its case's close signals around that moment.
        std::this_thread::sleep_for(3500ms);
        for (Lane& lane : lanes) {
            SCOPED_TRACE(lane.testCase.name);
            ASSERT_FALSE(lane.wardview->waitFor(0ms)) << "ended before its display went: " << lane.wardview->output();
            endDisplay(lane);
        }

        // Generous bounds, the same for all: a wardview that has not ended by then never will.
        auto deadline = std::chrono::steady_clock::now() + 20s;
        for (Lane& lane : lanes) {
            SCOPED_TRACE(lane.testCase.name);
            if (lane.wardview->waitFor(timeLeft(deadline))) {
                EXPECT_TRUE(lane.wardview->exitedNormally()) << lane.wardview->output();
            } else {
                ADD_FAILURE() << "wardview still runs 20 s after its display went";
            }
            lane.server->waitFor(timeLeft(deadline));
        }

        // Then a new connection opens each database at once and finds its rows.
        std::vector<std::unique_ptr<ChildProcess>> queries;
        for (size_t i = 0; i < lanes.size(); ++i)
            queries.push_back(std::make_unique<ChildProcess>(
                std::vector<std::string>{QUORIST_ISQL, "-q", "-b", "-user", "SYSDBA", "-i", queryFile(),
                                         lanes[i].db->path()},
                laneName(round, i) + "-isql.out"));
        deadline = std::chrono::steady_clock::now() + 20s;
        for (size_t i = 0; i < lanes.size(); ++i) {
            SCOPED_TRACE(lanes[i].testCase.name);
            ASSERT_TRUE(queries[i]->waitFor(timeLeft(deadline))) << "the database does not open";
            EXPECT_EQ(queries[i]->exitCode(), 0) << queries[i]->output();
            EXPECT_NE(queries[i]->output().find("example.com"), std::string::npos) << queries[i]->output();
        }
    }

    // Tells the lane's X server to end, with the lane's close signals at their moments.
    static void endDisplay(Lane& lane)
    {
        const std::vector<Shot>& shots = lane.testCase.shots;
        const auto lead = shots.empty() ? 0us : std::max(0us, -shots.front().at);
        const auto serverEnds = std::chrono::steady_clock::now() + lead;
        bool serverEnded = false;
        auto endServer = [&] {
            std::this_thread::sleep_until(serverEnds);
            lane.server->end();
            serverEnded = true;
        };
        for (const Shot& shot : shots) {
            if (!serverEnded && shot.at >= 0us)
                endServer();
            std::this_thread::sleep_until(serverEnds + shot.at);
            lane.wardview->signal(shot.signal);
        }
        if (!serverEnded)
            endServer();
    }

    static std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point deadline)
    {
        return std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    }

    std::string laneName(int round, size_t lane) const
    {
        return home.dir() + "/r" + std::to_string(round) + "-" + std::to_string(lane);
    }
    std::string queryFile() const { return home.dir() + "/sites.sql"; }

    TempHome home;
};

} // namespace

TEST_F(DisplayLossTest, WardviewEndsAndFreesItsDatabaseWhateverCloseSignalsComeWithTheLossOfItsDisplay)
{
    for (int round = 0; round < 2 && !HasFatalFailure(); ++round)
        runRound(round);
}
