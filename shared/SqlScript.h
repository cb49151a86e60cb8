#pragma once
// Splits a script written for isql into the statements the database engine runs, reading it
// as isql does: statements end at the terminator (";" until "set term" changes it), which
// counts only outside comments and quoted text, and the isql commands "set term" and
// "set sql dialect" are carried out by the reader instead of being returned.

#include <string>
#include <string_view>
#include <vector>

namespace quorist::db {

struct ScriptStatement {
    std::string sql;  // without its terminator and the comments in front of it
    int dialect = 1;  // the SQL dialect the script had set when the statement came
};

// Throws Error for a comment or quoted text left open, a statement without its terminator at
// the end, or a "set term" or "set sql dialect" without a valid value.
std::vector<ScriptStatement> splitSqlScript(std::string_view script);

} // namespace quorist::db
