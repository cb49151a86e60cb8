// Result-page parsing as the ranking of one keyword does it: on each of the four engines'
// pages of 100 items (50 read on AltaVista), the positions of 10 sites and the domain list.

#include "shared/ResultParsing.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

using namespace quorist;

namespace {

constexpr int ItemsPerPage = 100;
constexpr int SitesPerKeyword = 10;

// Head of a result item up to the scheme, and what follows the host, per engine id 1 to 4.
struct ItemLayout {
    const char* head;
    const char* tail;
};

const ItemLayout Layouts[5] = {
    {"", ""},
    {"<p class=g><a href=", "/some/path/page.html>Result title with <b>keyword</b> words</a><br>"
                            "<font size=-1>"},
    {"<!--IS--><span class=\"resTitle\"><a class=\"res\" href=\"http://r.test/\" "
     "onMouseOver=\"self.status='",
     "/some/path/page.html';return true\">Result title with <b>keyword</b> words</a></span><br>"
     "<span class=\"resTeaser\">"},
    {"<br class=lb><a class=csr href=\"http://rd.test/r?ck_sm=1\" onMouseOver=\"status='",
     "/some/path/page.html';return true;\" onMouseOut=\"status='';\">Result title with "
     "<b>keyword</b> words</a><br class=lb><span class=s>"},
    {"<tr><td class='num'><b>1.</b></td><td class='res'><a href='",
     "/some/path/page.html'>Result title with <b>keyword</b> words</a><br>"},
};

// Snippet is appended after each item's tail, so it sits between items and makes each item several
// hundred bytes long.
const char* const Snippet =
    "A snippet of about the length engines print under each result, with the <b>keyword</b> "
    "in bold here and there, a date, a size and a cached link: lorem ipsum dolor sit amet, "
    "consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore et dolore magna "
    "aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco laboris nisi ut aliquip "
    "ex ea commodo consequat. - 24k - Cached - Similar pages</font>\n";

// The tracked sites show up now and then; most items belong to other domains.
std::string hostOf(int position)
{
    // Positions 3, 20, 37, 54, 71 and 88 give site3, site0, site7, site4, site1 and site8. This
    // test comes first, so 71 stays a tracked site although 71 % 11 == 5.
    if (position % 17 == 3)
        return "www.site" + std::to_string(position % SitesPerKeyword) + ".com";
    if (position % 11 == 5)
        return "shop.example" + std::to_string(position) + ".co.uk";
    return "www.result" + std::to_string(position) + ".com";
}

std::string makePage(int engineId)
{
    std::string page = "<html><head><title>keyword - search results</title></head><body>\n";
    // The results start 4,000 bytes into the page, so every walk first crosses this filler.
    page += std::string(4000, ' '); // page furniture before the results
    for (int position = 1; position <= ItemsPerPage; ++position) {
        page += Layouts[engineId].head;
        // Positions 9, 18, 27… use https.
        page += position % 9 == 0 ? "https://" : "http://";
        page += hostOf(position);
        page += Layouts[engineId].tail;
        page += Snippet;
    }
    page += "</body></html>\n";
    return page;
}

// pages[0] stays empty so pages index by engine id. bytes adds up the four real pages.
struct Keyword {
    std::array<std::string, 5> pages;
    std::vector<std::string> sites;
    std::size_t bytes = 0;

    Keyword()
    {
        for (int id = 1; id <= 4; ++id) {
            pages[id] = makePage(id);
            bytes += pages[id].size();
        }
        for (int n = 0; n < SitesPerKeyword; ++n)
            sites.push_back(n < 5 ? "site" + std::to_string(n) + ".com" : "absent" + std::to_string(n) + ".com");
    }
};

const Keyword& keyword()
{
    // The static is built on the first call, before any timing loop, and all three benchmarks
    // share it.
    static const Keyword instance;
    return instance;
}

void BM_RankOneKeyword(benchmark::State& state)
{
    const Keyword& k = keyword();
    std::string positions;
    DomainList domains;
    domains.reserve(ItemsPerPage);
    std::size_t found = 0;
    for (auto _ : state) {
        for (int id = 1; id <= 4; ++id) {
            // The engine's function is looked up inside the timed loop, once per engine and
            // iteration.
            const FindSitePositionsFunction find = FindSitePositionsOf(id);
            for (const std::string& site : k.sites) {
                find(k.pages[id], site, positions);
                // found adds up every result size, and DoNotOptimize keeps it, so the parsing
                // cannot be dropped as unused.
                found += positions.size();
            }
            ListResultDomainsOf(id)(k.pages[id], domains);
            found += domains.size();
        }
        benchmark::DoNotOptimize(found);
    }
    // Every walk starts at the top of its page; a keyword makes 11 walks per engine. Bytes
    // count whole pages, though the walk on AltaVista's page stops after its 50th item.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(k.bytes)
                            * (SitesPerKeyword + 1));
    // kIsRate divides the iteration count by elapsed time, which gives keywords per second.
    state.counters["keywords/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
    state.counters["page_bytes"] = static_cast<double>(k.bytes);
}
BENCHMARK(BM_RankOneKeyword)->Unit(benchmark::kMicrosecond);

void BM_ListResultDomains(benchmark::State& state)
{
    // DenseRange(1, 4) runs this once for each engine id, 1 to 4.
    const int id = static_cast<int>(state.range(0));
    const std::string& page = keyword().pages[id];
    DomainList domains;
    for (auto _ : state) {
        ListResultDomainsOf(id)(page, domains);
        benchmark::DoNotOptimize(domains.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_ListResultDomains)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

void BM_FindSitePositions(benchmark::State& state)
{
    const int id = static_cast<int>(state.range(0));
    const std::string& page = keyword().pages[id];
    std::string positions;
    for (auto _ : state) {
        FindSitePositionsOf(id)(page, "site3.com", positions);
        benchmark::DoNotOptimize(positions.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_FindSitePositions)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

} // namespace

// BENCHMARK_MAIN supplies main, so no Qt application is created for these benchmarks.
BENCHMARK_MAIN();
