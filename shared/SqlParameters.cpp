/*
 * Rewrites a statement's ":name" parameters as "?" in one left-to-right pass. String literals,
 * quoted identifiers and comments are copied whole, so a colon inside them stays text. Names are
 * numbered case-blind, so a repeated name reuses its index.
 */
#include "shared/SqlParameters.h"

namespace quorist::db {

namespace {

bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '$';
}

char foldCase(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Index just past a quoted run that starts at `i` (an apostrophe or a double quote);
// a doubled quote inside stands for itself. An unterminated run ends with the text.
size_t skipQuoted(std::string_view sql, size_t i)
{
    // Requires sql[i] to be the opening quote; e.g. 'it''s' is skipped as one run, its doubled
    // apostrophe consumed by the inner ++i.
    const char quote = sql[i];
    for (++i; i < sql.size(); ++i) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    return sql.size();
}

} // namespace

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCase(a[i]) != foldCase(b[i]))
            return false;
    return true;
}

ParsedSql parseSqlParameters(std::string_view sql)
{
    ParsedSql out;
    out.text.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        size_t end = i + 1;
        if (c == '\'' || c == '"') {
            end = skipQuoted(sql, i);
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            // The line comment stops before its newline, which the next pass copies as ordinary
            // text.
            end = sql.find('\n', i);
            end = end == std::string_view::npos ? sql.size() : end;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            end = sql.find("*/", i + 2);
            end = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == ':' && i + 1 < sql.size() && isNameStart(sql[i + 1])) {
            end = i + 1;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            const std::string_view name = sql.substr(i + 1, end - i - 1);
            int index = -1;
            // Names stay distinct, so at most one entry matches; e.g. ":a = :A" gives the text "?
            // = ?", names {"a"} and placeholders {0, 0}.
            for (size_t n = 0; n < out.names.size(); ++n)
                if (sameName(out.names[n], name))
                    index = static_cast<int>(n);
            if (index < 0) {
                index = static_cast<int>(out.names.size());
                out.names.emplace_back(name);
            }
            out.placeholders.push_back(index);
            out.text += '?';
            i = end;
            continue;
        }
        out.text.append(sql.substr(i, end - i));
        i = end;
    }
    return out;
}

} // namespace quorist::db
