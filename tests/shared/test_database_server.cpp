// The access layer against a Firebird server over TCP/IP (server mode). Runs when a test
// server is named (database/test-server start prints both variables):
//   QUORIST_TEST_SERVER           "host/port:path" of the database on the server
//   QUORIST_TEST_SERVER_PASSWORD  SYSDBA's password there
#include "shared/Database.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace quorist;

namespace {

class DatabaseServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* target = std::getenv("QUORIST_TEST_SERVER");
        const char* password = std::getenv("QUORIST_TEST_SERVER_PASSWORD");
        if (!target || !*target || !password)
            GTEST_SKIP() << "no test server (QUORIST_TEST_SERVER, QUORIST_TEST_SERVER_PASSWORD)";
        const std::string t = target;
        const size_t colon = t.find(':');
        ASSERT_NE(colon, std::string::npos) << "QUORIST_TEST_SERVER is not host/port:path";
        m_server = t.substr(0, colon);
        m_path = t.substr(colon + 1);
        m_password = password;
        m_target = t;
        m_local.emplace();
    }

    void configure(db::Connection& c, const std::string& password) const
    {
        c.setServer(m_server);
        c.setPath(m_path);
        c.setUsername("sysdba");
        c.setPassword(password);
        c.setProtocol(db::Protocol::TcpIp);
    }

    std::string m_server, m_path, m_password, m_target;
    // Keeps this process's engine configuration and data folder temporary.
    std::optional<test::TempDatabase> m_local;
};

TEST_F(DatabaseServerTest, WritesAndReadsOverTcp)
{
    db::Connection c;
    configure(c, m_password);
    EXPECT_EQ(c.connectionString(), m_target);
    c.connect();
    ASSERT_TRUE(c.connected());

    const std::string keyword = "server test " + std::to_string(::getpid());
    db::Query q(c);
    q.setSql("insert into keywords (clientid,keyword) values (0,:k)");
    q.setParam("k", keyword);
    q.execSql();
    q.setSql("select keywordid, isactive, searchcount from keywords where keyword=:k");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_GT(q.fieldByName("keywordid").asInteger(), 0);
    EXPECT_EQ(q.fieldByName("isactive").asString(), "Y");
    EXPECT_EQ(q.fieldByName("searchcount").asInteger(), 0);

    // A second connection sees the committed row at once.
    db::Connection other;
    configure(other, m_password);
    other.connect();
    db::Query r(other);
    r.setSql("select count(*) from keywords where keyword=:k");
    r.setParam("k", keyword);
    r.open();
    EXPECT_EQ(r.field(0).asInteger(), 1);

    q.setSql("delete from keywords where keyword=:k");
    q.execSql();
    EXPECT_EQ(q.rowsAffected(), 1);
    c.disconnect();
    EXPECT_FALSE(c.connected());
}

TEST_F(DatabaseServerTest, WrongPasswordIsRefusedWithAClearError)
{
    db::Connection c;
    configure(c, m_password + "-wrong");
    try {
        c.connect();
        FAIL() << "connected with a wrong password";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.sqlState(), "28000") << e.what();
        EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
        // The password itself never appears in the message.
        EXPECT_EQ(std::string(e.what()).find(m_password), std::string::npos);
    }
    EXPECT_FALSE(c.connected());

    // The same object connects once the password is right.
    c.setPassword(m_password);
    c.connect();
    EXPECT_TRUE(c.connected());
}

TEST_F(DatabaseServerTest, UnreachableServerGivesAnError)
{
    db::Connection c;
    configure(c, m_password);
    c.setServer("127.0.0.1/1"); // nothing listens on port 1
    EXPECT_THROW(c.connect(), db::Error);
    EXPECT_FALSE(c.connected());
}

} // namespace
