// database/create-database run as a process, two at once on one path.

#include "shared/Database.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

using namespace quorist;
namespace fs = std::filesystem;

namespace {

// create-database on `path`, its output (stdout and stderr) into `log`.
pid_t startCreateDatabase(const std::string& path, const std::string& log)
{
    std::vector<std::string> args = {"/bin/bash", std::string(QUORIST_SOURCE_DIR) + "/database/create-database", path};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        throw std::runtime_error("cannot start create-database");
    return pid;
}

int exitCodeOf(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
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
        const pid_t first = startCreateDatabase(path, dir + "/first.log");
        const pid_t second = startCreateDatabase(path, dir + "/second.log");
        const int firstCode = exitCodeOf(first);
        const int secondCode = exitCodeOf(second);
        const std::string firstOutput = readFile(dir + "/first.log");
        const std::string secondOutput = readFile(dir + "/second.log");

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
