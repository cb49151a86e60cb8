/*
 * Tests the search-count look-up piece by piece and end to end: the integer estimate from a count,
 * the parse of the service's HTML answer into (term, count) rows, the listing and matching of word
 * orders, the singular variants, and GetSearchCount posting form bodies to a local fixture server.
 * InventoryService ties the HTTP tests together by mapping each exact form body to a canned page.
 * A test therefore scripts what rows each request sees, then checks from the recorded bodies which
 * requests the look-up made and in what order. Answers are registered with answerWith before the
 * look-up that needs them.
 */
#include "processor/SearchCount.h"
#include "processor/WordOrders.h"

#include "support/FixtureServer.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

// Clang tells of its sanitizers only through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUORIST_HAS_SANITIZER 1
#endif
#endif
#ifndef QUORIST_HAS_SANITIZER
// Defined as 0 when no sanitizer is detected, so the preprocessor test in the megabyte test can
// use it as a plain value.
#define QUORIST_HAS_SANITIZER 0
#endif

using namespace quorist::processor;
using quorist::test::FixtureResponse;
using quorist::test::FixtureServer;
using quorist::test::RecordedRequest;

namespace {

std::string readFixture(const std::string& name)
{
    // Binary mode keeps the fixture's bytes unchanged, including its line breaks, which the parse
    // of suggestion.html depends on.
    std::ifstream in(std::string(QUORIST_FIXTURE_DIR) + "/inventory/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An answer in the service's layout, one row per (term, count).
std::string answer(const std::vector<std::pair<std::string, std::string>>& rows)
{
    // The header uses mixed case, which the parse accepts because its header markers are matched
    // without regard to case.
    std::string page = "<html><body><table>\n<tr><th>Count</th><th>Search Term</th></tr>\n";
    for (const auto& [term, count] : rows)
        page += "<tr class=r><td align=right>" + count + "</td><td><a href=\"/t\">" + term + "</a></td></tr>\n";
    // With no rows the page still carries the header, so a parse of answer({}) yields zero rows
    // rather than failing on the header.
    return page + "</table></body></html>\n";
}

// Bodies come in the order the server recorded them, so a test can assert the exact sequence of
// requests, variants included.
std::vector<std::string> bodies(const FixtureServer& server)
{
    std::vector<std::string> out;
    for (const auto& request : server.requests())
        out.push_back(request.body);
    return out;
}

// A fixture service answering each form body with the page given for it; any other body gets
// an answer without rows.
class InventoryService {
public:
    // Any body without a scripted page gets a header-only answer, so an unscripted variant request
    // sees zero rows instead of an error status.
    InventoryService()
    {
        m_server.onPost(SearchInventoryPath, [this](const RecordedRequest& request) {
            // The lookup is by the exact encoded body, so a scripted body must match the look-up's
            // encoding byte for byte, e.g. "term=new%20york".
            const auto it = m_answers.find(request.body);
            if (it == m_answers.end())
                return FixtureResponse::html(answer({}));
            return it->second;
        });
    }

    // A later call for the same body replaces the earlier page; status lets a test script a failed
    // request with the rows still present.
    void answerWith(const std::string& body, const std::string& page, int status = 200)
    {
        m_answers[body] = FixtureResponse::html(page, status);
    }

    // Passing the fixture's host and port means no settings file is consulted.
    std::int32_t lookUp(const std::string& keyword, int timeLimit = SearchInventoryTimeLimit)
    {
        return GetSearchCount(keyword, m_server.hostAndPort(), timeLimit);
    }

    // Exposes the server so tests can read, count and clear its recorded requests or stop it.
    FixtureServer& server() { return m_server; }

private:
    // Declared before m_server, so m_server, whose handler reads this map through this, is
    // destroyed first.
    std::map<std::string, FixtureResponse> m_answers; // set before any request is made
    FixtureServer m_server;
};

} // namespace

// ---- EstimateSearches ----

TEST(EstimateSearches, WorkedValuesAndIntegerEquivalence)
{
    // 100 x 297 / 100 = 297; 33 x 297 = 9801, / 100 = 98; 250 x 297 = 74250, / 100 = 742.
    EXPECT_EQ(EstimateSearches(100), 297);
    EXPECT_EQ(EstimateSearches(33), 98);
    EXPECT_EQ(EstimateSearches(250), 742);
    // 297 / 100 = 2.97 is truncated to 2, not rounded.
    EXPECT_EQ(EstimateSearches(1), 2);
    EXPECT_EQ(EstimateSearches(0), 0);

    // count x 297 / 100 in integer division wherever the result fits.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::int32_t> any(0, 723058467); // the largest count whose estimate fits
    // Every count below 200000 is checked against a reference computed in 64 bits, where count x
    // 297 cannot overflow.
    for (std::int64_t count = 0; count < 200000; ++count)
        ASSERT_EQ(EstimateSearches(static_cast<std::int32_t>(count)), count * 297 / 100) << count;
    // A fixed seed makes the random sample of larger counts the same on every run.
    for (int i = 0; i < 200000; ++i) {
        const std::int64_t count = any(random);
        ASSERT_EQ(EstimateSearches(static_cast<std::int32_t>(count)), count * 297 / 100) << count;
    }
    // 723058467 x 297 = 214748364699, / 100 = 2147483646, one below the 32-bit maximum.
    EXPECT_EQ(EstimateSearches(723058467), 2147483646);
    // Beyond, the estimate is held at the largest 32-bit value.
    EXPECT_EQ(EstimateSearches(723058468), std::numeric_limits<std::int32_t>::max());
    // Even the largest input is clamped rather than wrapped.
    EXPECT_EQ(EstimateSearches(std::numeric_limits<std::int32_t>::max()), std::numeric_limits<std::int32_t>::max());
}

// ---- ParseSearchInventory ----

TEST(ParseSearchInventory, ReadsTheServiceLayout)
{
    // The stale row shows the parse clears its output before filling it.
    SearchInventoryRows rows{{"left over", 5}};
    // The return value is the number of rows produced.
    EXPECT_EQ(ParseSearchInventory(readFixture("suggestion.html"), rows), 4);
    ASSERT_EQ(rows.size(), 4u);
    // Lower-cased; tags, blanks and &nbsp; before the term skipped; a separator keeps the last digits.
    EXPECT_EQ(rows[0].term, "cheap flights to paris");
    EXPECT_EQ(rows[0].count, 345);
    EXPECT_EQ(rows[1].term, "paris cheap flights");
    EXPECT_EQ(rows[1].count, 4817);
    // A blank between the digits and the cell's end gives 0.
    EXPECT_EQ(rows[2].term, "cheap flight paris");
    EXPECT_EQ(rows[2].count, 0);
    // A '>' after the skipped tags is skipped too; the term is kept untrimmed and undecoded.
    EXPECT_EQ(rows[3].term, "flights &amp; hotels paris ");
    EXPECT_EQ(rows[3].count, 77);
    // The row opened by "<TR" and a line break ended the parse.
}

TEST(ParseSearchInventory, RowRules)
{
    const std::string header = "<table><tr><th>count</th><th>search term</th></tr>";
    // Each case names a page and the rows it must yield, in order.
    struct Case {
        const char* name;
        std::string page;
        std::vector<std::pair<std::string, std::int32_t>> rows;
    } cases[] = {
        {"plain", header + "<tr><td>12</td><td><a>abc</a></td></tr>", {{"abc", 12}}},
        {"row with attributes", header + "<tr class=x><td>3</td><td><a href=q>x y</a>", {{"x y", 3}}},
        {"point in count", header + "<tr><td>1.5</td><td><a>t</a>", {{"t", 5}}},
        {"no digits", header + "<tr><td>n/a</td><td><a>t</a>", {{"t", 0}}},
        {"count too large", header + "<tr><td>99999999999</td><td><a>t</a>", {{"t", 2147483647}}},
        {"blanks and tags", header + "<tr><td>4</td><td>\t\r\n\v\f <span><b>&nbsp;&nbsp;</b></span><a>t</a>", {{"t", 4}}},
        {"upper case markup", header + "<TR><TD>4</TD><TD><A HREF=Q>New York</A>", {{"new york", 4}}},
        {"tags inside the term kept", header + "<tr><td>4</td><td><a>new <b>york</b></a>", {{"new <b>york</b>", 4}}},
        // An empty link's "</a>" is skipped as a tag; the next "</a>" ends the term.
        {"empty link", header + "<tr><td>4</td><td><a></a>", {}},
        {"empty link then another", header + "<tr><td>4</td><td><a></a>x</a>", {{"x", 4}}},
        {"&nbsp; after text not skipped", header + "<tr><td>4</td><td><a>a&nbsp;b</a>", {{"a&nbsp;b", 4}}},
        {"<tr followed by tab ends", header + "<tr><td>1</td><td><a>a</a><tr\t><td>2</td><td><a>b</a>", {{"a", 1}}},
        {"<tr at the very end", header + "<tr><td>1</td><td><a>a</a><tr", {{"a", 1}}},
        {"<track ends", header + "<tr><td>1</td><td><a>a</a></tr><track><td>2</td><td><a>b</a>", {{"a", 1}}},
        {"second cell not plain <td>", header + "<tr><td>1</td><td class=t><a>a</a></td></tr>", {}},
        {"no </a>", header + "<tr><td>1</td><td><a>a</td></tr>", {}},
        {"no </td>", header + "<tr><td>1<td><a>a</a>", {}},
        {"unclosed tag before the term", header + "<tr><td>1</td><td><a href", {}},
        // The next row is searched from the start of the term, so a "<tr " inside it opens a row.
        {"row searched from the term", header + "<tr><td>1</td><td><a>a <tr >9</td><td><a>b</a>",
         {{"a <tr >9</td><td><a>b", 1}, {"b", 9}}},
        {"repeated terms kept", header + "<tr><td>1</td><td><a>a</a><tr><td>2</td><td><a>a</a>", {{"a", 1}, {"a", 2}}},
    };
    // Each case parses into a fresh vector; the return must equal the row count and every term and
    // count must match in order, with the case name in any failure message.
    for (const auto& c : cases) {
        SearchInventoryRows rows;
        const int n = ParseSearchInventory(c.page, rows);
        EXPECT_EQ(n, static_cast<int>(c.rows.size())) << c.name;
        // ASSERT, so the index loop below never runs past the shorter vector.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].term, c.rows[i].first) << c.name;
            EXPECT_EQ(rows[i].count, c.rows[i].second) << c.name;
        }
    }
}

// The third argument is the longest term kept; here 3, so "abcd" is dropped while the other rows,
// including the empty link's "x", are kept.
TEST(ParseSearchInventory, TermsLongerThanTheBoundAreLeftOut)
{
    const std::string header = "<table><tr><th>count</th><th>search term</th></tr>";
    SearchInventoryRows rows;
    // The return counts only the rows kept, 3 of the 4 found.
    EXPECT_EQ(ParseSearchInventory(header + "<tr><td>1</td><td><a>ab</a><tr><td>2</td><td><a>abcd</a>"
                                            "<tr><td>3</td><td><a>abc</a><tr><td>4</td><td><a></a>x</a>",
                                   rows, 3),
              3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].term, "ab");
    EXPECT_EQ(rows[1].term, "abc");
    EXPECT_EQ(rows[2].term, "x");

    // A row without its own "</a>" reaches into the next; the next row is still read.
    EXPECT_EQ(ParseSearchInventory(header + "<tr><td>1</td><td><a>a <tr >9</td><td><a>b</a>", rows, 1), 1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].term, "b");
    EXPECT_EQ(rows[0].count, 9);
}

// As the cases show, the markers "<th>", "count", "</th>", "<th>", "search term", "</th>" must all
// appear in that order, case aside, with other text allowed between them; "search terms" passes
// because it contains "search term". Any marker missing or out of order gives no rows.
TEST(ParseSearchInventory, HeaderNeedsAllSixMarkersInOrder)
{
    const std::string body = "<tr><td>12</td><td><a>abc</a></td></tr>";
    const std::pair<const char*, int> headers[] = {
        {"<th>count</th><th>search term</th>", 1},
        {"<TH>COUNT</TH><TH>SEARCH TERM</TH>", 1},
        {"<th>Monthly count of searches</th><th>the search term here</th>", 1},
        {"<th>count</th><th>search terms</th>", 1},
        {"count</th><th>search term</th>", 0},
        {"<th></th><th>search term</th>", 0},
        {"<th>count<th>search term</th>", 0},
        {"<th>count</th>search term</th>", 0},
        {"<th>count</th><th>term</th>", 0},
        {"<th>count</th><th>search term", 0},
        {"<th>search term</th><th>count</th>", 0},
        {"", 0},
    };
    for (const auto& [header, expected] : headers) {
        // The stale row shows the output is cleared even when the header is rejected.
        SearchInventoryRows rows{{"stale", 1}};
        EXPECT_EQ(ParseSearchInventory(std::string("<table><tr>") + header + "</tr>" + body, rows), expected) << header;
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(expected)) << header;
    }
}

// SkipTag returns the index just past the first '>' at or after pos, or the text's size when there
// is none.
TEST(ParseSearchInventory, SkipTag)
{
    const std::string text = "<a href=x>b<c";
    // In "<a href=x>b<c" the first '>' is at index 9, so the result is 10.
    EXPECT_EQ(SkipTag(text, 0), 10u);
    // Starting on the '>' itself still skips it.
    EXPECT_EQ(SkipTag(text, 9), 10u);
    // From 10 on there is no further '>', so the text's size, 13, comes back.
    EXPECT_EQ(SkipTag(text, 10), text.size());
    EXPECT_EQ(SkipTag(text, 11), text.size());
    EXPECT_EQ(SkipTag("", 0), 0u);
}

// ---- Word orders ----

TEST(WordOrders, ListsEveryOrderingInPermutationSequence)
{
    // The stale entry shows the output is replaced, not appended to.
    std::vector<std::string> orders{"stale"};
    WordOrderVariants("a b c", orders);
    // The sequence is not lexicographic ("c b a" precedes "c a b"), so the comparison is against
    // this exact order.
    EXPECT_EQ(orders, (std::vector<std::string>{"a b c", "a c b", "b a c", "b c a", "c b a", "c a b"}));

    // The words are "new", "" and "york", so 3! = 6 orders with duplicates kept; as the expected
    // values show, each order is joined by single blanks and trimmed at both ends. Sorting drops
    // the dependence on sequence.
    WordOrderVariants("new  york", orders); // the empty word between the two blanks
    std::sort(orders.begin(), orders.end());
    EXPECT_EQ(orders, (std::vector<std::string>{"new  york", "new york", "new york", "york  new", "york new", "york new"}));

    // No words give one empty order.
    WordOrderVariants("", orders);
    EXPECT_EQ(orders, std::vector<std::string>{""});
    // Equal words are not merged: 2! = 2 identical orders.
    WordOrderVariants("a a", orders);
    EXPECT_EQ(orders, (std::vector<std::string>{"a a", "a a"}));
    WordOrderVariants("a b ", orders); // a blank at the end adds no word
    EXPECT_EQ(orders, (std::vector<std::string>{"a b", "b a"}));
    // The tab stays inside the word "a\tb", so only 2 words and 2 orders.
    WordOrderVariants("a\tb c", orders); // a tab does not cut
    EXPECT_EQ(orders, (std::vector<std::string>{"a\tb c", "c a\tb"}));
    // Four words, a b c d, give 4! = 24 orders, the first in the phrase's own sequence joined by
    // single blanks.
    WordOrderVariants("a\r\nb\nc\rd", orders); // line breaks cut, CR LF once
    EXPECT_EQ(orders.size(), 24u);
    EXPECT_EQ(orders.front(), "a b c d");

    std::string words18, words19;
    for (int i = 0; i < 19; ++i)
        (i < 18 ? words18 : words19) += "w ";
    // words19 becomes eighteen "w " followed by "w": nineteen words.
    words19 = words18 + "w";
    // At nineteen words no orders are listed at all.
    WordOrderVariants(words19, orders);
    EXPECT_TRUE(orders.empty());
    // Seven words still list all 7! = 5040 orders.
    WordOrderVariants("a b c d e f g", orders);
    EXPECT_EQ(orders.size(), 5040u);
}

// Each single blank cuts, so adjacent blanks and a leading blank yield empty words; one trailing
// blank adds none, a second adds one empty word. CR LF cuts once, a lone LF cuts, and a tab stays
// inside its word.
TEST(WordOrders, PhraseWords)
{
    EXPECT_EQ(PhraseWords(""), std::vector<std::string>{});
    EXPECT_EQ(PhraseWords("a"), std::vector<std::string>{"a"});
    EXPECT_EQ(PhraseWords("a  b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(PhraseWords(" a"), (std::vector<std::string>{"", "a"}));
    EXPECT_EQ(PhraseWords("a "), (std::vector<std::string>{"a"}));
    EXPECT_EQ(PhraseWords("a  "), (std::vector<std::string>{"a", ""}));
    EXPECT_EQ(PhraseWords("a\r\n\nb"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(PhraseWords("a\t b"), (std::vector<std::string>{"a\t", "b"}));
}

// Each phrase is paired with terms and whether the matcher must accept them; as the cases show, a
// term matches when it equals one of the phrase's listed orders, trimmed at both ends of blanks
// and tabs, and at nineteen words even the phrase itself is refused.
TEST(WordOrders, MatcherExamples)
{
    const std::pair<const char*, std::vector<std::pair<const char*, bool>>> cases[] = {
        {"new york", {{"york new", true}, {"new york", true}, {"york  new", false}, {"new york ", false},
                      {" york new", false}, {"york", false}, {"york new york", false}, {"new\tyork", false}}},
        {"new  york", {{"york new", true}, {"new york", true}, {"york  new", true}, {"new   york", false}}},
        {"  new york", {{"new york", true}, {"york  new", true}, {"york   new", true}, {"york    new", false}}},
        {"a a b", {{"a b a", true}, {"b a a", true}, {"a b b", false}, {"a b", false}}},
        {"a\t b", {{"a\t b", true}, {"b a", true}, {"b a\t", false}}},
        {"\ta b", {{"a b", true}, {"b \ta", true}, {"b a", false}, {"\ta b", false}}},
        {"\t a", {{"a", true}, {"\t a", false}}},
        {"a", {{"a", true}, {"a ", false}, {"", false}}},
        {"", {{"", true}, {" ", false}}},
        {"  ", {{"", true}}},
        {"w w w w w w w w w w w w w w w w w w w", {{"w w w w w w w w w w w w w w w w w w w", false}}},
        {"w w w w w w w w w w w w w w w w w x", {{"x w w w w w w w w w w w w w w w w w", true}}},
    };
    for (const auto& [phrase, terms] : cases) {
        // One matcher per phrase answers all its terms.
        const WordOrderMatcher matcher(phrase);
        for (const auto& [term, expected] : terms)
            EXPECT_EQ(matcher.Matches(term), expected) << "phrase [" << phrase << "] term [" << term << "]";
    }
}

// The matcher decides as the listed orders do: the same first matching row for every answer.
TEST(WordOrders, MatcherPicksTheSameRowAsTheListedOrders)
{
    // The vocabulary mixes plain words, words with tabs at either end, a control byte and
    // plural-looking words, so trimming and cutting are exercised.
    const std::vector<std::string> vocabulary = {"a", "b", "ab", "s", "bus", "a\t", "\tb", "\x01", "\t", "b\x01"};
    // A fixed seed keeps the generated phrases and terms the same on every run.
    std::mt19937 random(20240601);
    // Uniform over 0 to n - 1, so n must be at least 1.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // A single blank is four of the eight choices; the rest add empty words or line breaks.
    const char* separators[] = {" ", " ", " ", " ", "  ", "   ", "\n", "\r\n"};

    // Phrases of at most 7 words (empty ones included), so that listing their orders stays cheap.
    auto makePhrase = [&](std::size_t words) {
        // Retried until the phrase has at most 7 words, since extra blanks and a leading blank add
        // empty words beyond the count asked for.
        for (;;) {
            std::string phrase;
            // One phrase in six starts with a blank, giving a leading empty word.
            if (pick(6) == 0)
                phrase += " ";
            for (std::size_t i = 0; i < words; ++i) {
                if (i)
                    phrase += separators[pick(8)];
                phrase += vocabulary[pick(vocabulary.size())];
            }
            // One phrase in four ends with one or two blanks, of which only the second adds a
            // word.
            if (pick(4) == 0)
                phrase += pick(2) ? " " : "  ";
            if (PhraseWords(phrase).size() <= 7)
                return phrase;
        }
    };
    // Terms near the orders: an order itself, changed a little, or a fresh phrase.
    auto makeTerm = [&](const std::vector<std::string>& orders) {
        // With no listed orders, as for an empty phrase, a fresh short phrase stands in as the
        // base.
        std::string term = orders.empty() ? makePhrase(pick(4)) : orders[pick(orders.size())];
        switch (pick(8)) {
        case 0: return term;
        case 1: return term + " ";
        case 2: return " " + term;
        // Doubles the first blank, which changes the word count and so should usually stop a
        // match.
        case 3: {
            const auto space = term.find(' ');
            if (space != std::string::npos)
                term.insert(space, " ");
            return term;
        }
        // Removes the last blank, joining two words.
        case 4: {
            const auto space = term.rfind(' ');
            if (space != std::string::npos)
                term.erase(space, 1);
            return term;
        }
        case 5: return term + " " + vocabulary[pick(vocabulary.size())];
        // The replacement is drawn from a, b, s, blank or tab, so it may also cut or join words.
        case 6: // one character changed: same length, other words
            if (!term.empty())
                term[pick(term.size())] = "abs \t"[pick(5)];
            return term;
        default: return makePhrase(pick(6));
        }
    };

    std::size_t matchedRows = 0, phrases = 0;
    // Each of the 3000 phrases gets 4 answers of 1 to 12 terms.
    for (int round = 0; round < 3000; ++round) {
        const std::string phrase = makePhrase(pick(8));
        std::vector<std::string> orders;
        WordOrderVariants(phrase, orders);
        // The set of listed orders is the reference the matcher must agree with.
        const std::unordered_set<std::string> listedOrders(orders.begin(), orders.end());
        const WordOrderMatcher matcher(phrase);
        ++phrases;
        for (int a = 0; a < 4; ++a) {
            std::vector<std::string> terms(1 + pick(12));
            for (auto& term : terms)
                term = makeTerm(orders);
            // terms.size() stands for "no matching row" in both indices.
            std::size_t listed = terms.size(), fast = terms.size();
            for (std::size_t i = 0; i < terms.size(); ++i) {
                const bool inList = listedOrders.count(terms[i]) > 0;
                // Every single term must agree, not only the first matching one.
                ASSERT_EQ(matcher.Matches(terms[i]), inList)
                    << "phrase [" << phrase << "] term [" << terms[i] << "]";
                if (inList && listed == terms.size())
                    listed = i;
                if (matcher.Matches(terms[i]) && fast == terms.size())
                    fast = i;
            }
            // The first matching row, or its absence, must be the same by both methods.
            ASSERT_EQ(fast, listed);
            // The bool adds 1 for each answer that held a matching row.
            matchedRows += listed < terms.size();
        }
    }
    // The generated answers exercise both outcomes often.
    std::cout << "answers with a matching row: " << matchedRows << " of " << 4 * phrases << "\n";
    // Of the 12000 answers, between 3000 and 11000 must hold a match, so neither outcome is rare.
    EXPECT_GT(matchedRows, 3000u);
    EXPECT_LT(matchedRows, 11000u);
    EXPECT_EQ(phrases, 3000u);
}

// ---- Singular variants ----

TEST(SingularVariants, PluralWordsAndVariants)
{
    // As the cases show, a plural word ends in "s", is longer than one character and does not end
    // in "ss"; "paris " fails on its trailing blank.
    EXPECT_TRUE(IsPluralWord("bus"));
    EXPECT_TRUE(IsPluralWord("as"));
    EXPECT_FALSE(IsPluralWord("s"));
    EXPECT_FALSE(IsPluralWord("glass"));
    EXPECT_FALSE(IsPluralWord("paris "));

    // One variant per plural word: the expected values list the other words first, then the plural
    // ones in order with only that one stripped of its final "s", each word followed by one blank.
    EXPECT_EQ(SingularVariants("cheap flights to paris"),
              (std::vector<std::string>{"cheap to flight paris ", "cheap to flights pari "}));
    EXPECT_EQ(SingularVariants("glass doors"), std::vector<std::string>{"glass door "});
    EXPECT_EQ(SingularVariants("bus"), std::vector<std::string>{"bu "});
    // No plural word, so no variants.
    EXPECT_EQ(SingularVariants("s glass"), std::vector<std::string>{});
    // Blanks, tabs and line breaks all separate here, and empty words are dropped.
    EXPECT_EQ(SingularVariants("  cars \t  for\r\nsale "), std::vector<std::string>{"for sale car "});
}

// ---- The look-up over HTTP ----

TEST(GetSearchCount, PostsTheEncodedPhraseToTheService)
{
    InventoryService service;
    service.answerWith("term=new%20york", answer({{"new york", "1,250"}}));
    // The keyword is trimmed and lower-cased before encoding, the blank encoded as %20; the count
    // "1,250" keeps only the digits after the comma, 250.
    EXPECT_EQ(service.lookUp("  New York\t"), 250);

    const auto requests = service.server().requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, SearchInventoryPath);
    EXPECT_EQ(requests[0].body, "term=new%20york");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

// An exact row ends the look-up even at count 0, with no variant request, though "flights" is
// plural and an earlier row holds another order with 900.
TEST(GetSearchCount, ExactTermDecidesWhateverItsCount)
{
    InventoryService service;
    service.answerWith("term=cheap%20flights", answer({{"flights cheap", "900"}, {"cheap flights", "0"}}));
    EXPECT_EQ(service.lookUp("cheap flights"), 0);
    EXPECT_EQ(bodies(service.server()), std::vector<std::string>{"term=cheap%20flights"});
}

// "new yorker" is no order of the words, so the second row decides.
TEST(GetSearchCount, WordOrderMatches)
{
    InventoryService service;
    service.answerWith("term=new%20york", answer({{"new yorker", "7"}, {"york new", "250"}}));
    EXPECT_EQ(service.lookUp("NEW YORK"), 250);
    // 250 x 297 / 100 = 742.
    EXPECT_EQ(EstimateSearches(service.lookUp("new york")), 742);

    // Two blanks in the keyword match a term with one blank, in either order.
    service.answerWith("term=new%20%20york", answer({{"york new", "31"}}));
    // The encoded body keeps both blanks; the keyword's words are "new", "" and "york", and "york
    // new" is one of their trimmed orders.
    EXPECT_EQ(service.lookUp("new  york"), 31);
}

// Unlike an exact row, an order match with count 0 sends the look-up on to the singular variants.
TEST(GetSearchCount, FirstOrderMatchWithCountZeroGoesToTheVariants)
{
    InventoryService service;
    // A later row holding another order with a count is not considered once the first matched.
    service.answerWith("term=big%20red%20cars",
                       answer({{"cars big red", "0"}, {"red  big cars", "5"}, {"red cars big", "6"}}));
    // The variant's trailing blank is encoded too, as the final %20.
    service.answerWith("term=big%20red%20car%20", answer({{"car red big", "40"}}));
    EXPECT_EQ(service.lookUp("big red cars"), 40);
    EXPECT_EQ(bodies(service.server()), (std::vector<std::string>{"term=big%20red%20cars", "term=big%20red%20car%20"}));
}

TEST(GetSearchCount, VariantsAreTriedInTurn)
{
    InventoryService service;
    // The first variant's only match has count 0; the second variant's term stands in another order.
    service.answerWith("term=cheap%20to%20flight%20paris%20", answer({{"cheap to flight paris", "0"}, {"flight to cheap paris", "8"}}));
    service.answerWith("term=cheap%20to%20flights%20pari%20", answer({{"pari flights to cheap", "12"}}));
    EXPECT_EQ(service.lookUp("cheap flights to paris"), 12);
    // The original phrase first, then one variant per plural word, flights before paris.
    EXPECT_EQ(bodies(service.server()), (std::vector<std::string>{"term=cheap%20flights%20to%20paris",
                                                                  "term=cheap%20to%20flight%20paris%20",
                                                                  "term=cheap%20to%20flights%20pari%20"}));
    // Only the recorded requests are cleared; the scripted answers stay.
    service.server().clearRequests();

    // A match in the first variant's answer ends the look-up there.
    service.answerWith("term=cheap%20to%20flight%20paris%20", answer({{"paris flight to cheap", "3"}}));
    EXPECT_EQ(service.lookUp("cheap flights to paris"), 3);
    // The original request plus the first variant.
    EXPECT_EQ(service.server().requestCount(), 2u);
}

TEST(GetSearchCount, RequestsMadeWithoutAMatch)
{
    InventoryService service;
    // Without a plural word: one request.
    EXPECT_EQ(service.lookUp("glass door"), 0);
    EXPECT_EQ(service.server().requestCount(), 1u);
    service.server().clearRequests();

    // An answer without the header gives no rows, yet the variants are posted.
    service.answerWith("term=glass%20doors", "<table><tr><th>count</th><th>term</th></tr>"
                                             "<tr><td>5</td><td><a>glass doors</a></td></tr></table>");
    // The header lacks "search term", so no rows; "doors" is plural, so its one variant is still
    // posted.
    EXPECT_EQ(service.lookUp("glass doors"), 0);
    EXPECT_EQ(bodies(service.server()), (std::vector<std::string>{"term=glass%20doors", "term=glass%20door%20"}));
    service.server().clearRequests();

    // An entity in a term never equals the character itself.
    service.answerWith("term=bed%20%26%20breakfast", answer({{"bed &amp; breakfast", "70"}}));
    // "&" is sent as %26, but "&amp;" in the row is never decoded, and no word is plural, so one
    // request and no count.
    EXPECT_EQ(service.lookUp("bed & breakfast"), 0);
    EXPECT_EQ(service.server().requestCount(), 1u);
}

TEST(GetSearchCount, NineteenWordsMatchOnlyTheExactTerm)
{
    // Nineteen words, none plural, so no variant requests follow.
    std::string keyword = "w1";
    for (int i = 2; i <= 19; ++i)
        keyword += " w" + std::to_string(i);
    std::string reversed = "w19";
    for (int i = 18; i >= 1; --i)
        reversed += " w" + std::to_string(i);
    std::string body = "term=w1";
    for (int i = 2; i <= 19; ++i)
        body += "%20w" + std::to_string(i);

    InventoryService service;
    // The reversed row is not accepted because no orders exist at nineteen words.
    service.answerWith(body, answer({{reversed, "5"}}));
    EXPECT_EQ(service.lookUp(keyword), 0);
    // Replaces the earlier page; now the exact row decides.
    service.answerWith(body, answer({{reversed, "5"}, {keyword, "6"}}));
    EXPECT_EQ(service.lookUp(keyword), 6);

    // Eighteen words still match in another order, decided without listing 18! orders.
    const std::string eighteen = keyword.substr(0, keyword.rfind(' '));
    // Drops the leading "w19" from the reversed phrase.
    const std::string eighteenReversed = reversed.substr(reversed.find(' ') + 1);
    // Drops the final "%20w19" from the body.
    const std::string eighteenBody = body.substr(0, body.rfind("%20"));
    service.answerWith(eighteenBody, answer({{eighteenReversed, "9"}}));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(service.lookUp(eighteen), 9);
    // Five seconds bounds a look-up that must not list all 18! orders.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(GetSearchCount, FailedRequests)
{
    InventoryService service;
    // The first request fails: 0 and nothing more is asked.
    service.answerWith("term=cheap%20flights%20to%20paris", answer({{"cheap flights to paris", "5"}}), 500);
    // A failed status counts as failure even with a matching row, and ends the look-up.
    EXPECT_EQ(service.lookUp("cheap flights to paris"), 0);
    EXPECT_EQ(service.server().requestCount(), 1u);
    service.server().clearRequests();

    // The first variant's request fails: the second variant is tried.
    service.answerWith("term=cheap%20flights%20to%20paris", answer({}));
    // The first variant fails; its rows are ignored and the second variant is tried.
    service.answerWith("term=cheap%20to%20flight%20paris%20", answer({{"cheap to flight paris", "5"}}), 503);
    service.answerWith("term=cheap%20to%20flights%20pari%20", answer({{"cheap to flights pari", "17"}}));
    EXPECT_EQ(service.lookUp("cheap flights to paris"), 17);
    EXPECT_EQ(service.server().requestCount(), 3u);

    // No service at all.
    const std::string host = service.server().hostAndPort();
    service.server().stop();
    EXPECT_EQ(GetSearchCount("cheap flights", host), 0);
}

TEST(GetSearchCount, RequestPastTheTimeLimitCountsAsFailed)
{
    FixtureServer server;
    // The server accepts the post but never answers.
    server.hangOnPost(SearchInventoryPath);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(GetSearchCount("slow cars", server.hostAndPort(), 1), 0);
    const auto took = std::chrono::steady_clock::now() - start;
    // A limit of 1 waits at least about a second before giving up.
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_EQ(server.requestCount(), 1u); // no variant after a failed first request
}

TEST(GetSearchCount, AMegabyteAnswerWithoutALinkEndPerRowIsReadInLittleMemory)
{
    // Rows without their own "</a>": each one's term runs on to the single "</a>" at the end.
    std::string page = "<html><body><table>\n<tr><th>Count</th><th>Search Term</th></tr>\n";
    // Rows are added until the page reaches 1 MiB; each row's term, lacking its own "</a>", runs
    // to the final one.
    for (int i = 0; page.size() < 1024 * 1024; ++i)
        page += "<tr class=r><td align=right>" + std::to_string(i) + "</td><td><a href=\"/t\">term "
            + std::to_string(i) + "</td></tr>\n";
    // The last row holds an order of "new york", found after all the long terms are passed over.
    page += "<tr class=r><td align=right>250</td><td><a href=\"/t\">york new</a></td></tr>\n</table></body></html>\n";
    InventoryService service;
    service.answerWith("term=new%20york", page);

    // The look-up runs in a child process whose address space may grow by 256 MB at most, so
    // a parse that copies the answer per row fails there rather than exhausting the machine.
    // Sanitizers reserve far more address space than that and do not all bear a fork of a
    // process with threads, so under them the look-up runs here, unlimited.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || QUORIST_HAS_SANITIZER
    EXPECT_EQ(service.lookUp("new york"), 250);
#else
    // fork copies only the calling thread, so the fixture server keeps answering in the parent,
    // which records the child's request.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        long pages = 0;
        // The first field of statm is the process's total size in pages.
        std::ifstream("/proc/self/statm") >> pages;
        // The limit is the current size plus 256 MiB.
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (256u << 20);
        const rlimit addressSpace{limit, limit};
        // Exit code 3 marks a limit that could not be read or set.
        if (pages <= 0 || setrlimit(RLIMIT_AS, &addressSpace) != 0)
            _exit(3);
        // Code 2 remains if the look-up raises, e.g. when an allocation fails under the limit.
        int code = 2;
        try {
            code = service.lookUp("new york") == 250 ? 0 : 1;
        } catch (...) {
        }
        // _exit skips the test framework's and static destructors in the copied process.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A signal, such as a crash from exhausted memory, fails here with its number.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong count; 2: raised (out of memory); 3: no limit set";
#endif
    // Holds for both branches, since the parent's server records the request either way.
    EXPECT_EQ(bodies(service.server()), std::vector<std::string>{"term=new%20york"});
}

TEST(GetSearchCount, HostFromTheSettingsFile)
{
    quorist::test::TempHome home;
    InventoryService service;
    service.answerWith("term=bus", answer({{"bus", "44"}}));
    // Settings name the service host under [Engines] as "Search Inventory".
    home.writeSettings("[Engines]\nSearch Inventory=" + service.server().hostAndPort() + "\n");
    // Without a host argument the look-up reads the host from the settings file.
    EXPECT_EQ(GetSearchCount("bus"), 44);
    EXPECT_EQ(service.server().requestCount(), 1u);
    EXPECT_EQ(SearchInventoryUrl("inventory.overture.com"), "http://inventory.overture.com/d/searchinventory/suggestion");
}
