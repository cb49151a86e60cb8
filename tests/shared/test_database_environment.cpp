// Where the database and the engine's private configuration live, and the embedded engine
// run from that configuration: UTF-8 text, error messages, and two processes on one file.
//
// Only the last test loads the engine; the others change the environment and restore it.
#include "shared/Database.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace quorist;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for one test and puts the old values back after.
class EnvironmentGuard final {
public:
    EnvironmentGuard()
    {
        for (const char* name : {"XDG_DATA_HOME", "HOME", "FIREBIRD", "FIREBIRD_LOCK"}) {
            const char* v = std::getenv(name);
            m_saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
        char tmpl[] = "/tmp/quorist-env-XXXXXX";
        m_dir = mkdtemp(tmpl);
    }
    ~EnvironmentGuard()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    const std::string& dir() const { return m_dir; }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    std::string m_dir;
};

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DatabaseEnvironment, DataDirectoryFollowsXdgDataHome)
{
    EnvironmentGuard guard;
    setenv("XDG_DATA_HOME", "/data/home", 1);
    EXPECT_EQ(db::dataDirectory(), "/data/home/quorist");
    EXPECT_EQ(db::resolveDatabasePath("quorist101.gdb"), "/data/home/quorist/quorist101.gdb");
    EXPECT_EQ(db::resolveDatabasePath("/srv/q.gdb"), "/srv/q.gdb");
    EXPECT_EQ(db::resolveDatabasePath("sub/q.gdb"), "/data/home/quorist/sub/q.gdb");
    EXPECT_EQ(db::resolveDatabasePath("dbhost/3051:/srv/q.gdb"), "dbhost/3051:/srv/q.gdb");
    EXPECT_EQ(db::resolveDatabasePath("dbhost:q.gdb"), "dbhost:q.gdb");
    EXPECT_EQ(db::resolveDatabasePath("sub/dir/a:b.gdb"), "/data/home/quorist/sub/dir/a:b.gdb");
    unsetenv("XDG_DATA_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(db::dataDirectory(), "/home/someone/.local/share/quorist");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(db::dataDirectory(), "/home/someone/.local/share/quorist");
}

TEST(DatabaseEnvironment, ConnectionStringByProtocol)
{
    EnvironmentGuard guard;
    setenv("XDG_DATA_HOME", "/data/home", 1);
    db::Connection c;
    c.setPath("quorist101.gdb");
    EXPECT_EQ(c.connectionString(), "/data/home/quorist/quorist101.gdb");
    c.setServer("dbhost/3051");
    EXPECT_EQ(c.connectionString(), "/data/home/quorist/quorist101.gdb"); // local protocol
    c.setProtocol(db::Protocol::TcpIp);
    c.setPath("/var/lib/firebird/3.0/data/quorist101.gdb");
    EXPECT_EQ(c.connectionString(), "dbhost/3051:/var/lib/firebird/3.0/data/quorist101.gdb");
    c.setServer("");
    EXPECT_EQ(c.connectionString(), "/var/lib/firebird/3.0/data/quorist101.gdb");
}

TEST(DatabaseEnvironment, PrivateConfigurationWrittenWhenNoneIsNamed)
{
    EnvironmentGuard guard;
    setenv("XDG_DATA_HOME", guard.dir().c_str(), 1);
    unsetenv("FIREBIRD");
    unsetenv("FIREBIRD_LOCK");
    db::ensureEmbeddedEnvironment();
    const std::string root = guard.dir() + "/quorist/firebird";
    EXPECT_EQ(env("FIREBIRD"), root);
    EXPECT_EQ(env("FIREBIRD_LOCK"), root + "/lock");
    EXPECT_TRUE(fs::is_directory(root + "/lock"));
    EXPECT_NE(readFile(root + "/firebird.conf").find("ServerMode = SuperClassic"), std::string::npos);

    // A configuration the user changed is left alone.
    std::ofstream(root + "/firebird.conf") << "ServerMode = SuperClassic\nLockMemSize = 2M\n";
    unsetenv("FIREBIRD");
    db::ensureEmbeddedEnvironment();
    EXPECT_EQ(readFile(root + "/firebird.conf"), "ServerMode = SuperClassic\nLockMemSize = 2M\n");

    // A lock folder named by the environment is kept.
    unsetenv("FIREBIRD");
    setenv("FIREBIRD_LOCK", "/tmp/elsewhere-lock", 1);
    db::ensureEmbeddedEnvironment();
    EXPECT_EQ(env("FIREBIRD_LOCK"), "/tmp/elsewhere-lock");

    // A configuration named by the environment is used as it is: nothing written.
    setenv("XDG_DATA_HOME", (guard.dir() + "/other").c_str(), 1);
    setenv("FIREBIRD", "/etc/firebird/3.0", 1);
    db::ensureEmbeddedEnvironment();
    EXPECT_EQ(env("FIREBIRD"), "/etc/firebird/3.0");
    EXPECT_FALSE(fs::exists(guard.dir() + "/other"));
}

TEST(DatabaseEnvironment, UnwritableDataFolderGivesAnError)
{
    EnvironmentGuard guard;
    setenv("XDG_DATA_HOME", "/proc/quorist-cannot-write", 1);
    unsetenv("FIREBIRD");
    EXPECT_THROW(db::ensureEmbeddedEnvironment(), db::Error);
}

// An isql-fb process attached to `path`, fed statements through its standard input.
class IsqlProcess final {
public:
    IsqlProcess(const std::string& path, const std::string& outputFile)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> args = {QUORIST_ISQL, "-q", "-user", "SYSDBA", path};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[0], 0);
            const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(out, 2);
            close(fds[1]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[0]);
        m_input = fds[1];
    }
    ~IsqlProcess() { finish(); }

    void send(const std::string& text) { ASSERT_EQ(write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
    int finish()
    {
        if (m_input >= 0) {
            close(m_input);
            m_input = -1;
        }
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            m_pid = -1;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return m_status;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_status = -1;
};

// The programs' own set-up: no engine configuration named, the database in the data folder
// under its relative default name. Another process (isql-fb) holds the same file open and
// writes to it while this one reads and writes.
TEST(DatabaseEnvironment, TwoProcessesShareOneFileThroughThePrivateConfiguration)
{
    EnvironmentGuard guard;
    setenv("XDG_DATA_HOME", guard.dir().c_str(), 1);
    unsetenv("FIREBIRD");
    unsetenv("FIREBIRD_LOCK");
    db::ensureEmbeddedEnvironment();
    test::TempDatabase::createFile(db::dataDirectory() + "/quorist101.gdb");

    db::Connection c;
    c.setPath("quorist101.gdb");
    c.setUsername("sysdba");
    c.setPassword("quietpond");
    c.connect();
    EXPECT_EQ(env("FIREBIRD"), guard.dir() + "/quorist/firebird");

    // UTF-8 text and the engine's messages work from the private configuration.
    db::Query q(c);
    q.setSql("insert into keywords (clientid,keyword) values (0,'\xd0\xbc\xd0\xb8\xd1\x80 \xe2\x82\xac')");
    q.execSql();
    q.setSql("select keyword, octet_length(keyword) as bytes, char_length(keyword) as chars from keywords");
    q.open();
    EXPECT_EQ(q.fieldByName("keyword").asString(), "\xd0\xbc\xd0\xb8\xd1\x80 \xe2\x82\xac");
    EXPECT_EQ(q.fieldByName("bytes").asInteger(), 10);
    EXPECT_EQ(q.fieldByName("chars").asInteger(), 5);
    q.setSql("select * from missing_table");
    try {
        q.open();
        ADD_FAILURE() << "a missing table was opened";
    } catch (const db::Error& e) {
        EXPECT_NE(std::string(e.what()).find("Table unknown"), std::string::npos) << e.what();
    }

    // isql-fb attaches and writes while this process stays attached.
    const std::string output = guard.dir() + "/isql.out";
    IsqlProcess isql(db::dataDirectory() + "/quorist101.gdb", output);
    isql.send("insert into keywords (clientid,keyword) values (0,'from isql');\ncommit;\n");
    db::Query count(c);
    count.setSql("select count(*) from keywords where keyword=:k");
    count.setParam("k", "from isql");
    std::int64_t seen = 0;
    for (int i = 0; i < 200 && seen == 0; ++i) {
        count.open();
        seen = count.field(0).asInteger();
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(seen, 1) << readFile(output);

    // This process writes while isql-fb is still attached; isql-fb reads it and writes again.
    q.setSql("insert into keywords (clientid,keyword) values (0,'from test')");
    q.execSql();
    isql.send("commit;\nselect 'seen: ' || keyword from keywords where keyword='from test';\n"
              "insert into keywords (clientid,keyword) values (0,'from isql again');\ncommit;\n");
    EXPECT_EQ(isql.finish(), 0) << readFile(output);
    EXPECT_NE(readFile(output).find("seen: from test"), std::string::npos) << readFile(output);
    count.setParam("k", "from isql again");
    count.open();
    EXPECT_EQ(count.field(0).asInteger(), 1);
    c.disconnect();
}

} // namespace
