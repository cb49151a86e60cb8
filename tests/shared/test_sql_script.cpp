// Reading an isql script into statements: terminators inside comments and quoted text do not
// count, "set term" and "set sql dialect" are carried out, and a broken script is refused.

#include "shared/Database.h"
#include "shared/SqlScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quorist;

namespace {

std::vector<std::string> statementsOf(const std::string& script)
{
    std::vector<std::string> out;
    for (const db::ScriptStatement& s : db::splitSqlScript(script))
        out.push_back(std::to_string(s.dialect) + ":" + s.sql);
    return out;
}

} // namespace

TEST(SqlScript, SplitsAsIsqlReadsIt)
{
    struct Case {
        const char* script;
        std::vector<std::string> statements;
    };
    const Case cases[] = {
        {"", {}},
        {"  /* only; a comment */ \n -- and; another\n", {}},
        {"create table t (a integer);\ninsert into t values (1) ;", {"1:create table t (a integer)", "1:insert into t values (1)"}},
        // Terminators in quoted text, quoted names and comments inside a statement.
        {"insert into t values ('a;b''c;'); select \"x;y\" /* ; */ from t -- ;\n;",
         {"1:insert into t values ('a;b''c;')", "1:select \"x;y\" /* ; */ from t -- ;"}},
        // A changed terminator, a body with ';' inside, and back.
        {"SET TERM ^ ;\ncreate trigger x as begin a; b; end^\nset term ; ^\ncommit;",
         {"1:create trigger x as begin a; b; end", "1:commit"}},
        {"set sql dialect 3; select 1 from t; set sql dialect 1; select 2 from t;",
         {"3:select 1 from t", "1:select 2 from t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(statementsOf(c.script), c.statements);
    }
}

TEST(SqlScript, ABrokenScriptIsRefused)
{
    for (const char* script : {
             "select 1 from t",                     // no terminator at the end
             "select 1 from t; /* open comment",
             "insert into t values ('open);",
             "set term ^ ;\ncreate trigger x as begin end;", // ends without the new terminator
             "set term;",
             "set sql dialect 4;",
         }) {
        SCOPED_TRACE(script);
        EXPECT_THROW(db::splitSqlScript(script), db::Error);
    }
}
