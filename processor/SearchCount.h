#pragma once
// The search-count look-up: posts a keyword to the search-inventory service, reads the table of
// search terms and counts it answers with, and takes the count of the first term that matches
// the keyword as written, with its words in another order, or with one plural word made
// singular (one further request per singular variant tried).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorist::processor {

inline constexpr const char* SearchInventoryPath = "/d/searchinventory/suggestion";
// Each request of the look-up is cut after this many seconds and then counts as failed.
inline constexpr int SearchInventoryTimeLimit = 60;

struct SearchInventoryRow {
    std::string term;
    std::int32_t count = 0;
};
using SearchInventoryRows = std::vector<SearchInventoryRow>;

// Sends one form body ("term=...") to the service; true with the answer's body in page.
using SearchInventoryPost = std::function<bool(const std::string& body, std::string& page)>;

// Monthly search count of a keyword from the service whose host (optionally ":port") the
// settings file names (section "Engines", key "Search Inventory"). 0 when nothing matched or
// the first request failed.
std::int32_t GetSearchCount(const std::string& keyword);

// The same against the given host, each request limited to timeLimitSeconds.
std::int32_t GetSearchCount(const std::string& keyword, const std::string& host,
                            int timeLimitSeconds = SearchInventoryTimeLimit);

// The look-up's steps with the requests made through post.
std::int32_t LookUpSearchCount(const std::string& keyword, const SearchInventoryPost& post);

// "http://" + host + SearchInventoryPath.
std::string SearchInventoryUrl(const std::string& host);

// truncate(count x SearchCountFactor), that is count x 297 / 100 in integer division, held
// to the 32-bit range.
std::int32_t EstimateSearches(std::int32_t count);

// Reads an answer's rows (term, count) in answer order into rows, emptying it first. Returns
// the number of rows; 0 when the header cells "count" and "search term" are missing.
// A row whose term is longer than maxTermLength is left out: the look-up passes the length of
// the phrase it matches, and no term longer than that can equal the phrase, one of its word
// orders or a singular variant. Without the bound, an answer whose rows lack their own "</a>"
// would hold a copy of nearly the whole answer per row.
int ParseSearchInventory(const std::string& page, SearchInventoryRows& rows,
                         std::string::size_type maxTermLength = std::string::npos);

// The position just after the next '>' at or after pos; the end of the text when none follows.
std::string::size_type SkipTag(const std::string& text, std::string::size_type pos);

// A word counts as plural when it has two characters or more, ends in "s" and not in "ss".
bool IsPluralWord(const std::string& word);

// The singular variants of a search phrase, in the order they are tried: the phrase's words
// (trimmed, empty ones dropped) that are not plural, then the plural ones with the j-th made
// singular (its last character dropped), each word followed by one space. None when the
// phrase has no plural word.
std::vector<std::string> SingularVariants(const std::string& phrase);

} // namespace quorist::processor
