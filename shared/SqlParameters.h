#pragma once
// Named parameters of a statement text: each ":name" outside string literals, quoted
// identifiers and comments becomes a "?" placeholder for the client library.

#include <string>
#include <string_view>
#include <vector>

namespace quorist::db {

struct ParsedSql {
    std::string text;                 // the statement with "?" in place of every ":name"
    std::vector<std::string> names;   // distinct names, in order of first use, as first written
    std::vector<int> placeholders;    // per "?" in text order: index into names
};

// Names are letters, digits, "_" and "$", beginning with a letter or "_"; two spellings that
// differ only in letter case are one parameter. A colon followed by anything else stays.
ParsedSql parseSqlParameters(std::string_view sql);

// Case-blind comparison of identifiers (letters A to Z only).
bool sameName(std::string_view a, std::string_view b);

} // namespace quorist::db
