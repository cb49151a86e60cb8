/*
 * Cuts a script into statements in one forward pass. A scanner skips comments and quoted text, so
 * a terminator inside them is ignored, and each statement runs to the current terminator. The
 * statement's words then decide what it is. A "set term" or "set sql dialect" command changes the
 * reader's state for the statements after it; anything else is returned with the dialect in force.
 */
#include "shared/SqlScript.h"

#include "shared/Database.h"
#include "shared/TextHelpers.h"

#include <cctype>

namespace quorist::db {

namespace {

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

bool startsWith(std::string_view text, size_t pos, std::string_view prefix)
{
    return text.compare(pos, prefix.size(), prefix) == 0;
}

// The position after the comment or quoted text that starts at `pos`, or `pos` itself when
// none starts there. Throws Error when it is not closed.
size_t skipCommentOrQuote(std::string_view script, size_t pos)
{
    if (startsWith(script, pos, "/*")) {
        const size_t end = script.find("*/", pos + 2);
        if (end == std::string_view::npos)
            throw Error("The script ends inside a comment");
        // An unclosed block comment is an error, while a line comment may run to the end of the
        // script.
        return end + 2;
    }
    if (startsWith(script, pos, "--")) {
        const size_t end = script.find('\n', pos);
        return end == std::string_view::npos ? script.size() : end + 1;
    }
    const char quote = script[pos];
    // Returning pos unchanged is how callers learn that nothing was skipped.
    if (quote != '\'' && quote != '"')
        return pos;
    // A quote inside is written twice.
    for (size_t i = pos + 1; i < script.size(); ++i) {
        if (script[i] != quote)
            continue;
        if (i + 1 < script.size() && script[i + 1] == quote)
            ++i;
        else
            return i + 1;
    }
    throw Error("The script ends inside quoted text");
}

size_t skipBlanksAndComments(std::string_view script, size_t pos)
{
    while (pos < script.size()) {
        if (isBlank(script[pos])) {
            ++pos;
        } else if (startsWith(script, pos, "/*") || startsWith(script, pos, "--")) {
            pos = skipCommentOrQuote(script, pos);
        } else {
            break;
        }
    }
    return pos;
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < text.size() && !isBlank(text[pos]))
            ++pos;
        if (pos > start)
            words.push_back(text.substr(start, pos - start));
    }
    return words;
}

} // namespace

std::vector<ScriptStatement> splitSqlScript(std::string_view script)
{
    std::vector<ScriptStatement> statements;
    std::string terminator = ";";
    int dialect = 1;
    // Leading blanks and comments are dropped so a statement starts at its first word; comments
    // inside it stay in its text.
    size_t pos = skipBlanksAndComments(script, 0);
    while (pos < script.size()) {
        const size_t start = pos;
        // Comments and quoted text first: a terminator inside them does not count.
        while (pos < script.size()) {
            const size_t after = skipCommentOrQuote(script, pos);
            if (after > pos)
                pos = after;
            else if (startsWith(script, pos, terminator))
                break;
            else
                ++pos;
        }
        if (pos >= script.size())
            throw Error("The script's last statement has no terminator \"" + terminator + "\"");
        std::string sql(script.substr(start, pos - start));
        while (!sql.empty() && isBlank(sql.back()))
            sql.pop_back();
        // The text after the terminator is skipped the same way, so the next start, or the loop's
        // end, lands on real text.
        pos = skipBlanksAndComments(script, pos + terminator.size());

        const std::vector<std::string> words = wordsOf(sql);
        // The "set term" command is itself ended by the old terminator: "set term ^ ;" gives the
        // words set, term and ^, and "^" takes effect for the statements after it.
        if (words.size() >= 2 && SameTextAZ(words[0], "set") && SameTextAZ(words[1], "term")) {
            if (words.size() != 3)
                throw Error("The script's \"" + sql + "\" names no single terminator");
            terminator = words[2];
        } else if (words.size() >= 3 && SameTextAZ(words[0], "set") && SameTextAZ(words[1], "sql")
                   && SameTextAZ(words[2], "dialect")) {
            if (words.size() != 4 || (words[3] != "1" && words[3] != "2" && words[3] != "3"))
                throw Error("The script's \"" + sql + "\" names no SQL dialect");
            // Only "1", "2" or "3" pass the check above, so the first byte less '0' is the dialect
            // number.
            dialect = words[3][0] - '0';
        } else {
            statements.push_back({std::move(sql), dialect});
        }
    }
    return statements;
}

} // namespace quorist::db
