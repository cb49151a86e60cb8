// Result-page parsing of the four engines: one fixture page per engine in its own layout,
// and generated pages for the limits and the ways a page can break off.

#include "shared/ResultParsing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

using namespace quorist;

namespace {

// How one engine writes a result item: head + scheme + "://" + host + tail.
struct EngineFormat {
    int id;
    const char* name;
    std::string headBeforeScheme;
    std::string tail; // begins with a host terminator
    int limit;
    const char* fixture;
};

const EngineFormat Engines[] = {
    {1, "Google", "<p class=g><a href=", "/index.html>A result</a><br><font size=-1>Words.</font>\n",
     100, "google.html"},
    {2, "Fast", "<!--IS--><a class=\"res\" href=\"http://x.test/\" onMouseOver=\"self.status='",
     "/';return true\">A result</a>\n", 100, "fast.html"},
    {3, "AltaVista", "<br class=lb><a class=csr href=\"http://rd.test/r\" onMouseOver=\"status='",
     "/';return true;\">A result</a>\n", 50, "altavista.html"},
    {4, "Inktomi", "<tr><td class='num'><b>1.</b></td><td><a href='",
     "/'>A result</a></td></tr>\n", 100, "inktomi.html"},
};

void PrintTo(const EngineFormat& engine, std::ostream* out)
{
    *out << engine.name;
}

std::string item(const EngineFormat& engine, const std::string& host, const std::string& scheme = "http")
{
    return engine.headBeforeScheme + scheme + "://" + host + engine.tail;
}

std::string hostOf(int n)
{
    return "www.site" + std::to_string(n) + ".com";
}

// count items with hosts www.siteN.com, but www.example.com where N is in matching.
std::string page(const EngineFormat& engine, int count, std::initializer_list<int> matching = {},
                 const std::string& scheme = "http")
{
    std::string text = "<html><body>\n";
    for (int n = 1; n <= count; ++n) {
        bool match = false;
        for (int m : matching)
            match = match || m == n;
        text += item(engine, match ? "www.example.com" : hostOf(n), scheme);
    }
    return text;
}

std::string positionsOf(const EngineFormat& engine, const std::string& text, const std::string& site)
{
    std::string positions = "junk from before";
    EXPECT_TRUE(FindSitePositionsOf(engine.id)(text, site, positions));
    return positions;
}

DomainList domainsOf(const EngineFormat& engine, const std::string& text)
{
    DomainList list{{"stale.com", 7}};
    ListResultDomainsOf(engine.id)(text, list);
    return list;
}

std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(QUORIST_FIXTURE_DIR) + "/pages/" + name, std::ios::binary);
    if (!in)
        throw std::runtime_error("missing fixture page " + name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ResultParsingTest : public ::testing::TestWithParam<EngineFormat> {
};

} // namespace

TEST(ResultParsing, EngineTableAndAccessors)
{
    EXPECT_STREQ(ResultMarkers[1], "<p class=g><a href=http");
    EXPECT_STREQ(ResultMarkers[2], "<!--IS-->");
    EXPECT_STREQ(ResultMarkers[3], " class=csr ");
    EXPECT_STREQ(ResultMarkers[4], "'><b>");

    EXPECT_EQ(FindSitePositionsOf(1), &FindSitePositionsGoogle);
    EXPECT_EQ(FindSitePositionsOf(2), &FindSitePositionsFast);
    EXPECT_EQ(FindSitePositionsOf(3), &FindSitePositionsAltaVista);
    EXPECT_EQ(FindSitePositionsOf(4), &FindSitePositionsInktomi);
    EXPECT_EQ(ListResultDomainsOf(1), &ListResultDomainsGoogle);
    EXPECT_EQ(ListResultDomainsOf(2), &ListResultDomainsFast);
    EXPECT_EQ(ListResultDomainsOf(3), &ListResultDomainsAltaVista);
    EXPECT_EQ(ListResultDomainsOf(4), &ListResultDomainsInktomi);
    for (int bad : {0, 5, -1}) {
        EXPECT_THROW(FindSitePositionsOf(bad), std::out_of_range);
        EXPECT_THROW(ListResultDomainsOf(bad), std::out_of_range);
    }
}

// Each fixture page holds, in its engine's layout and with noise around the results, the same
// nine items: cheapflights, https and capitals, a marker in capitals with the host ended by the
// other terminator, look-alike hosts, a two-letter top-level domain, an empty host, a host
// without a dot and a host with a port.
TEST_P(ResultParsingTest, FixturePage)
{
    const EngineFormat& engine = GetParam();
    const std::string text = readFixture(engine.fixture);

    struct Case {
        const char* site;
        const char* positions;
    } cases[] = {
        {"example.com", "2,3"},   // not .com.au, myexample.com or a host with a port
        {"EXAMPLE.COM", "2,3"},
        {"www.example.com", "2"},
        {"cheapflights.com", "1"},
        {"example.com.au", "4"},
        {"example.co.uk", "6"},
        {"co.uk", "6"},
        {"intranet", "8"},
        {"example.net", ""},      // only in the advertisements
        {"travel.example", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(positionsOf(engine, text, c.site), c.positions) << c.site;

    const DomainList expected{
        {"cheapflights.com", 1}, {"Example.COM", 2}, {"example.com", 3},
        {"example.com.au", 4},   {"myexample.com", 5}, {"example.co.uk", 6},
        {"", 7},                 {"", 8},             {"example.com", 9}, // www.example.com:80 without its port
    };
    EXPECT_EQ(domainsOf(engine, text), expected);
}

TEST_P(ResultParsingTest, EveryItemCountsAndDomainsRepeat)
{
    const EngineFormat& engine = GetParam();
    const std::string text = page(engine, 20, {3, 17});
    EXPECT_EQ(positionsOf(engine, text, "example.com"), "3,17");
    EXPECT_EQ(positionsOf(engine, text, "site5.com"), "5");
    EXPECT_EQ(positionsOf(engine, text, "nowhere.com"), "");

    const DomainList domains = domainsOf(engine, text);
    ASSERT_EQ(domains.size(), 20u);
    for (int n = 1; n <= 20; ++n) {
        const std::string domain = (n == 3 || n == 17) ? "example.com" : "site" + std::to_string(n) + ".com";
        EXPECT_EQ(domains[n - 1], (ResultDomain{domain, n}));
    }
}

TEST_P(ResultParsingTest, ReadsAtMostTheEnginesLimit)
{
    const EngineFormat& engine = GetParam();
    const std::string text = page(engine, 120, {1, 49, 50, 51, 100, 101, 120});
    EXPECT_EQ(positionsOf(engine, text, "example.com"), engine.limit == 50 ? "1,49,50" : "1,49,50,51,100");

    const DomainList domains = domainsOf(engine, text);
    ASSERT_EQ(domains.size(), static_cast<std::size_t>(engine.limit));
    EXPECT_EQ(domains.back().position, engine.limit);
}

TEST_P(ResultParsingTest, HttpsLinksAndCapitalMarkersAreRead)
{
    const EngineFormat& engine = GetParam();
    EXPECT_EQ(positionsOf(engine, page(engine, 5, {2, 4}, "https"), "example.com"), "2,4");
    EXPECT_EQ(positionsOf(engine, page(engine, 5, {2, 4}, "HTTP"), "example.com"), "2,4");

    std::string shouted;
    for (char c : page(engine, 5, {2, 4}))
        shouted += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    EXPECT_EQ(positionsOf(engine, shouted, "example.com"), "2,4");
    const DomainList domains = domainsOf(engine, shouted);
    ASSERT_EQ(domains.size(), 5u);
    EXPECT_EQ(domains[1], (ResultDomain{"EXAMPLE.COM", 2})); // the page's case is kept
}

TEST_P(ResultParsingTest, HostMatchingRules)
{
    const EngineFormat& engine = GetParam();
    struct Case {
        const char* host;
        const char* site;
        bool matches;
    } cases[] = {
        {"example.com", "example.com", true},
        {"www.example.com", "example.com", true},
        {"WWW.Example.COM", "example.com", true},
        {"a.b.example.com", "example.com", true},
        {"www.example.com", "EXAMPLE.COM", true},
        {"myexample.com", "example.com", false},
        {"example.com.au", "example.com", false},
        {"www.example.com:80", "example.com", false},
        {"xample.com", "example.com", false},
        {"", "example.com", false},
        {"www.ex\xc4mple.com", "www.ex\xe4mple.com", false}, // only A-Z fold
    };
    for (const auto& c : cases) {
        const std::string text = item(engine, hostOf(1)) + item(engine, c.host);
        EXPECT_EQ(positionsOf(engine, text, c.site), c.matches ? "2" : "") << c.host << " / " << c.site;
    }
}

TEST_P(ResultParsingTest, BrokenItemsEndTheWalk)
{
    const EngineFormat& engine = GetParam();
    const std::string good = page(engine, 3, {2});
    const std::string head = engine.headBeforeScheme + "http://";
    const std::string after = item(engine, "www.example.com");

    struct Case {
        const char* what;
        std::string text;
        std::size_t items;
    } cases[] = {
        {"empty page", "", 0},
        {"no results", "<html><body>No pages were found.</body></html>", 0},
        // nothing after these: a later item's link would be taken as theirs
        {"item marker without a link", good + ResultMarkers[engine.id] + "<b>no link at all</b>", 3},
        {"link without ://", good + engine.headBeforeScheme + "http:/www.example.com" + engine.tail, 3},
        {"host runs to the end of the page", good + head + "www.example.com", 3},
        {"page cut by a zero byte", good + std::string(1, '\0') + after, 3},
        {"empty host counts", good + head + engine.tail + after, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DomainList domains = domainsOf(engine, c.text);
        ASSERT_EQ(domains.size(), c.items);
        for (std::size_t i = 0; i < domains.size(); ++i)
            EXPECT_EQ(domains[i].position, static_cast<int>(i) + 1);
        EXPECT_EQ(positionsOf(engine, c.text, "example.com"), c.items == 5 ? "2,5" : c.items ? "2" : "");
        if (c.items == 5) {
            EXPECT_EQ(domains[3], (ResultDomain{"", 4}));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, ResultParsingTest, ::testing::ValuesIn(Engines),
                         [](const auto& info) { return std::string(info.param.name); });
