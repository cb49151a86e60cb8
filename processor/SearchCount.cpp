#include "processor/SearchCount.h"

#include "processor/WordOrders.h"
#include "shared/Curl.h"
#include "shared/Estimates.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"
#include "shared/TextHelpers.h"

#include <cmath>
#include <limits>

namespace quorist::processor {

namespace {

constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The decimal number text[begin, end), held to the 32-bit range.
std::int32_t readCount(const std::string& text, std::string::size_type begin, std::string::size_type end)
{
    std::int64_t value = 0;
    for (auto i = begin; i < end; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > Int32Max)
            return Int32Max;
    }
    return static_cast<std::int32_t>(value);
}

std::string formBody(const std::string& phrase)
{
    return "term=" + UrlEncode(phrase);
}

} // namespace

std::int32_t EstimateSearches(std::int32_t count)
{
    // The double 2.97 lies a little above 2.97, so this equals count x 297 / 100 in integer
    // division for every 32-bit count; only the result may leave the 32-bit range.
    const double estimate = std::trunc(static_cast<double>(count) * SearchCountFactor);
    if (estimate >= static_cast<double>(Int32Max))
        return Int32Max;
    if (estimate <= static_cast<double>(Int32Min))
        return Int32Min;
    return static_cast<std::int32_t>(estimate);
}

std::string::size_type SkipTag(const std::string& text, std::string::size_type pos)
{
    const auto close = text.find('>', pos);
    return close == std::string::npos ? text.size() : close + 1;
}

int ParseSearchInventory(const std::string& page, SearchInventoryRows& rows, std::string::size_type maxTermLength)
{
    rows.clear();
    const std::string text = LowerCase(page);

    // Header: a cell "count" before a cell "search term"; nothing else of it is looked at.
    std::string::size_type place = 0;
    for (const char* marker : {"<th>", "count", "</th>", "<th>", "search term", "</th>"}) {
        place = text.find(marker, place);
        if (place == std::string::npos)
            return 0;
    }

    // The next "</a>" at or after the place of the last search: each row's term starts past the
    // previous one's, so a link end found for an earlier row still serves until it is passed.
    auto linkEnd = std::string::npos;
    for (;;) {
        const auto row = text.find("<tr", place);
        if (row == std::string::npos)
            break;
        if (row + 3 >= text.size() || (text[row + 3] != ' ' && text[row + 3] != '>'))
            break; // a row that breaks the expected shape ends the parse

        // The count: the digits right before the first cell's end.
        const auto cellEnd = text.find("</td>", row);
        if (cellEnd == std::string::npos)
            break;
        auto digits = cellEnd;
        while (digits > 0 && isDigit(text[digits - 1]))
            --digits;
        const std::int32_t count = readCount(text, digits, cellEnd);

        // The term: the text of the link in the next cell.
        const auto cell = text.find("<td>", cellEnd + 5);
        if (cell == std::string::npos)
            break;
        auto pos = cell;
        while (pos < text.size()) {
            if (isWhiteSpace(text[pos]))
                ++pos;
            else if (text[pos] == '<')
                pos = SkipTag(text, pos);
            else if (text.compare(pos, 6, "&nbsp;") == 0)
                pos += 6;
            else
                break;
        }
        if (pos < text.size() && text[pos] == '>')
            ++pos;
        if (linkEnd == std::string::npos || linkEnd < pos)
            linkEnd = text.find("</a>", pos);
        if (linkEnd == std::string::npos)
            break;

        if (linkEnd - pos <= maxTermLength)
            rows.push_back({text.substr(pos, linkEnd - pos), count});
        place = pos;
    }
    return static_cast<int>(rows.size());
}

bool IsPluralWord(const std::string& word)
{
    const auto n = word.size();
    return n >= 2 && word[n - 1] == 's' && word[n - 2] != 's';
}

std::vector<std::string> SingularVariants(const std::string& phrase)
{
    std::string prefix;
    std::vector<std::string> plurals;
    for (const auto& piece : PhraseWords(phrase)) {
        const std::string word = Trim(piece);
        if (word.empty())
            continue;
        if (IsPluralWord(word)) {
            plurals.push_back(word);
        } else {
            prefix += word;
            prefix += ' ';
        }
    }

    std::vector<std::string> variants;
    variants.reserve(plurals.size());
    for (std::size_t j = 0; j < plurals.size(); ++j) {
        std::string variant = prefix;
        for (std::size_t k = 0; k < plurals.size(); ++k) {
            variant += k == j ? plurals[k].substr(0, plurals[k].size() - 1) : plurals[k];
            variant += ' ';
        }
        variants.push_back(std::move(variant));
    }
    return variants;
}

std::int32_t LookUpSearchCount(const std::string& keyword, const SearchInventoryPost& post)
{
    const std::string phrase = Trim(LowerCase(keyword));

    std::string page;
    if (!post(formBody(phrase), page))
        return 0;
    SearchInventoryRows rows;
    ParseSearchInventory(page, rows, phrase.size());

    // The term as written decides, whatever its count.
    for (const auto& row : rows)
        if (row.term == phrase)
            return row.count;

    // The first term holding the words in another order decides when its count is not 0.
    {
        const WordOrderMatcher orders(phrase);
        for (const auto& row : rows) {
            if (orders.Matches(row.term)) {
                if (row.count != 0)
                    return row.count;
                break;
            }
        }
    }

    // One request per singular variant until one yields a matching term with a count.
    for (const auto& variant : SingularVariants(phrase)) {
        page.clear();
        if (!post(formBody(variant), page))
            page.clear(); // a failed request counts as an empty answer
        ParseSearchInventory(page, rows, variant.size());
        const WordOrderMatcher orders(variant);
        for (const auto& row : rows) {
            if (orders.Matches(row.term)) {
                if (row.count > 0)
                    return row.count;
                break;
            }
        }
    }
    return 0;
}

std::string SearchInventoryUrl(const std::string& host)
{
    return "http://" + host + SearchInventoryPath;
}

std::int32_t GetSearchCount(const std::string& keyword, const std::string& host, int timeLimitSeconds)
{
    // A fetcher of the look-up's own, released when the look-up returns.
    CURL fetcher;
    fetcher.SetTimeLimit(timeLimitSeconds);
    const std::string url = SearchInventoryUrl(host);
    return LookUpSearchCount(keyword, [&](const std::string& body, std::string& page) {
        return fetcher.HttpPost(url, body, page);
    });
}

std::int32_t GetSearchCount(const std::string& keyword)
{
    const std::string host = IniFile().ReadString(settings::SectionEngines, settings::KeySearchInventory,
                                                  settings::DefaultSearchInventory);
    return GetSearchCount(keyword, host);
}

} // namespace quorist::processor
