// The search-count look-up of an 18-word keyword with 6 plural words against answers of 1000
// rows each, served from memory: one request for the keyword and one per singular variant,
// none of whose rows matches, so every answer is parsed and every row compared. Also the
// look-up of a malformed 1 MB answer, with its peak memory.

#include "BenchSupport.h"
#include "processor/SearchCount.h"
#include "processor/WordOrders.h"
#include "shared/TextHelpers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace quorist;
using namespace quorist::processor;

namespace {

const std::string Keyword =
    "cheap fast red blue new old big small good best top fine cars boats planes trains bikes buses";
constexpr int RowsPerAnswer = 1000;

// Terms holding the phrase's words in a random order with one letter of one word changed: as
// close to a match as a term gets without being one (same words but one, same length).
std::vector<std::string> nearMisses(const std::string& phrase, std::mt19937& random)
{
    std::vector<std::string> words;
    for (const auto& w : PhraseWords(phrase))
        words.push_back(w);
    std::vector<std::string> terms;
    for (int i = 0; i < RowsPerAnswer; ++i) {
        auto shuffled = words;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        auto& changed = shuffled[random() % shuffled.size()];
        changed.back() = changed.back() == 'x' ? 'y' : 'x';
        std::string term;
        for (const auto& w : shuffled)
            term += (term.empty() ? "" : " ") + w;
        terms.push_back(term);
    }
    return terms;
}

std::string answerPage(const std::vector<std::string>& terms)
{
    std::string page = "<html><body><table>\n<tr><th>Count</th><th>Search Term</th></tr>\n";
    int count = 1000;
    for (const auto& term : terms)
        page += "<tr bgcolor=\"#ffffff\"><td align=right>" + std::to_string(count++)
            + "</td><td>&nbsp;<a href=\"/d/searchinventory/suggestion?term=x\">" + term + "</a></td></tr>\n";
    return page + "</table></body></html>\n";
}

// form body -> answer, for the keyword and each of its singular variants.
struct Answers {
    std::map<std::string, std::string> pages;
    std::vector<std::string> phrases;

    Answers()
    {
        std::mt19937 random(18);
        phrases.push_back(Keyword);
        for (const auto& v : SingularVariants(Keyword))
            phrases.push_back(v);
        for (const auto& phrase : phrases)
            pages["term=" + UrlEncode(phrase)] = answerPage(nearMisses(Trim(phrase), random));
    }
};

const Answers& answers()
{
    static const Answers a;
    return a;
}

void BM_LookUpFromMemory(benchmark::State& state)
{
    const auto& a = answers();
    int requests = 0;
    const SearchInventoryPost post = [&](const std::string& body, std::string& page) {
        ++requests;
        page = a.pages.at(body);
        return true;
    };
    for (auto _ : state) {
        requests = 0;
        benchmark::DoNotOptimize(LookUpSearchCount(Keyword, post));
    }
    if (requests != 7)
        state.SkipWithError("expected 7 requests");
    state.counters["requests"] = requests;
}
BENCHMARK(BM_LookUpFromMemory)->Unit(benchmark::kMillisecond);

void BM_ParseAnswers(benchmark::State& state)
{
    const auto& a = answers();
    SearchInventoryRows rows;
    for (auto _ : state)
        for (const auto& [body, page] : a.pages)
            benchmark::DoNotOptimize(ParseSearchInventory(page, rows));
}
BENCHMARK(BM_ParseAnswers)->Unit(benchmark::kMillisecond);

void BM_MatchRows(benchmark::State& state)
{
    const auto& a = answers();
    std::vector<std::pair<std::string, SearchInventoryRows>> parsed;
    for (const auto& phrase : a.phrases) {
        SearchInventoryRows rows;
        ParseSearchInventory(a.pages.at("term=" + UrlEncode(phrase)), rows);
        parsed.emplace_back(phrase, std::move(rows));
    }
    for (auto _ : state) {
        int matched = 0;
        for (const auto& [phrase, rows] : parsed) {
            const WordOrderMatcher matcher(phrase);
            for (const auto& row : rows)
                matched += matcher.Matches(row.term);
        }
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(BM_MatchRows)->Unit(benchmark::kMillisecond);

// A 1 MB answer whose rows lack their own "</a>", so that every row's term would run on to the
// one "</a>" at the end; the last row matches the keyword's words in another order. The
// process's peak resident size is reported (run this benchmark alone to read the look-up's:
// --benchmark_filter=BM_LookUpOfAMegabyteAnswerWithoutLinkEnds).
void BM_LookUpOfAMegabyteAnswerWithoutLinkEnds(benchmark::State& state)
{
    std::string page = "<html><body><table>\n<tr><th>Count</th><th>Search Term</th></tr>\n";
    for (int i = 0; page.size() < 1024 * 1024; ++i)
        page += "<tr class=r><td align=right>" + std::to_string(i) + "</td><td><a href=\"/t\">term "
            + std::to_string(i) + "</td></tr>\n";
    page += "<tr class=r><td align=right>250</td><td><a href=\"/t\">york new</a></td></tr>\n</table>\n";
    const SearchInventoryPost post = [&](const std::string&, std::string& answer) {
        answer = page;
        return true;
    };
    std::int32_t count = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(count = LookUpSearchCount("new york", post));
    if (count != 250)
        state.SkipWithError("expected the count 250");
    state.counters["peak_rss_MB"] = quorist::bench::PeakRssMb();
}
BENCHMARK(BM_LookUpOfAMegabyteAnswerWithoutLinkEnds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
