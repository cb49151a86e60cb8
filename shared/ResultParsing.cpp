/*
 * Finds result items in a search engine's page and reads each item's host. One walker, driven by a
 * per-engine layout of markers and host terminators, hands every host and its 1-based position to
 * a callback. One callback keeps the positions whose host belongs to a given site; the other keeps
 * each host's primary domain. The public functions bind a layout to one of the two callbacks, and
 * the two lookups pick them by engine id 1 to 4, the same ids that index ResultMarkers.
 */
#include "shared/ResultParsing.h"

#include "shared/TextHelpers.h"

#include <cstring>
#include <stdexcept>

namespace quorist {

namespace {

constexpr char GoogleItem[] = "<p class=g><a href=http";
constexpr char FastItem[] = "<!--IS-->";
constexpr char AltaVistaItem[] = " class=csr ";
constexpr char InktomiItem[] = "'><b>";

} // namespace

// Indexed by engine id, so slot 0 is an empty filler and slots 1 to 4 follow the same engine order
// as the lookup tables at the end of the file.
const char* const ResultMarkers[5] = {"", GoogleItem, FastItem, AltaVistaItem, InktomiItem};

namespace {

// What tells one engine's result page from another's.
struct EngineLayout {
    const char* itemMarker;
    const char* linkMarker; // nullptr: "://" is searched for right after the item marker
    const char* hostEnds;   // the two bytes that end a host
    int maxItems;
};

constexpr EngineLayout Google{GoogleItem, nullptr, ">/", 100};
constexpr EngineLayout Fast{FastItem, "self.status='http", "'/", 100};
constexpr EngineLayout AltaVista{AltaVistaItem, "onMouseOver=\"status='http", "'/", 50};
constexpr EngineLayout Inktomi{InktomiItem, "<a href='http", "</", 100};

// Calls onItem(hostBegin, hostEnd, position) for every item read from the page.
template <typename OnItem>
void walkResults(const EngineLayout& layout, const std::string& page, OnItem onItem)
{
    const std::size_t itemMarkerLength = std::strlen(layout.itemMarker);
    // Scanning works on the C string, so a zero byte inside the page ends the walk as if the page
    // ended there.
    const char* point = page.c_str();
    int position = 0;
    for (;;) {
        // Counted before the search, so the first item is 1, and every item found counts whether
        // or not the callback keeps it.
        ++position;
        const char* item = StrIStr(point, layout.itemMarker);
        if (!item)
            return;
        const char* schemeFrom = item + itemMarkerLength;
        if (layout.linkMarker) {
            schemeFrom = StrIStr(schemeFrom, layout.linkMarker);
            if (!schemeFrom)
                return;
        }
        const char* scheme = std::strstr(schemeFrom, "://");
        if (!scheme)
            return;
        const char* hostBegin = scheme + 3;
        // strpbrk treats hostEnds as a set: on the Google layout the host stops at whichever of
        // '>' or '/' comes first.
        const char* hostEnd = std::strpbrk(hostBegin, layout.hostEnds);
        if (!hostEnd)
            return; // the host runs to the end of the page: the item is not read
        onItem(hostBegin, hostEnd, position);
        // The next search resumes after this host, so one item is never read twice.
        point = hostEnd;
        // Checked after the callback, so with a limit of 100 the 100th item is still reported.
        if (position >= layout.maxItems)
            return;
    }
}

char foldAZ(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The host is the site, or ends with "." and the site; A-Z compared case-blind.
bool hostBelongsToSite(const char* hostBegin, const char* hostEnd, const std::string& site)
{
    const std::size_t hostLength = static_cast<std::size_t>(hostEnd - hostBegin);
    if (hostLength < site.size())
        return false;
    const char* tail = hostEnd - site.size();
    for (std::size_t i = 0; i < site.size(); ++i)
        if (foldAZ(tail[i]) != foldAZ(site[i]))
            return false;
    return tail == hostBegin || tail[-1] == '.';
}

bool findSitePositions(const EngineLayout& layout, const std::string& page, const std::string& site,
                       std::string& positions)
{
    positions.clear();
    walkResults(layout, page, [&](const char* hostBegin, const char* hostEnd, int position) {
        if (!hostBelongsToSite(hostBegin, hostEnd, site))
            return;
        if (!positions.empty())
            positions += ',';
        positions += std::to_string(position);
    });
    // Nothing here can fail, so the result is always true; an empty positions text means no item
    // matched.
    return true;
}

void listResultDomains(const EngineLayout& layout, const std::string& page, DomainList& list)
{
    list.clear();
    walkResults(layout, page, [&](const char* hostBegin, const char* hostEnd, int position) {
        // Every item read is listed, even one whose primary domain comes back empty.
        list.push_back({PrimaryDomain(std::string(hostBegin, hostEnd)), position});
    });
}

} // namespace

bool FindSitePositionsGoogle(const std::string& page, const std::string& site, std::string& positions)
{
    return findSitePositions(Google, page, site, positions);
}

bool FindSitePositionsFast(const std::string& page, const std::string& site, std::string& positions)
{
    return findSitePositions(Fast, page, site, positions);
}

bool FindSitePositionsAltaVista(const std::string& page, const std::string& site, std::string& positions)
{
    return findSitePositions(AltaVista, page, site, positions);
}

bool FindSitePositionsInktomi(const std::string& page, const std::string& site, std::string& positions)
{
    return findSitePositions(Inktomi, page, site, positions);
}

void ListResultDomainsGoogle(const std::string& page, DomainList& list)
{
    listResultDomains(Google, page, list);
}

void ListResultDomainsFast(const std::string& page, DomainList& list)
{
    listResultDomains(Fast, page, list);
}

void ListResultDomainsAltaVista(const std::string& page, DomainList& list)
{
    listResultDomains(AltaVista, page, list);
}

void ListResultDomainsInktomi(const std::string& page, DomainList& list)
{
    listResultDomains(Inktomi, page, list);
}

FindSitePositionsFunction FindSitePositionsOf(int engineId)
{
    static const FindSitePositionsFunction functions[] = {
        FindSitePositionsGoogle, FindSitePositionsFast, FindSitePositionsAltaVista,
        FindSitePositionsInktomi};
    // Ids are checked before indexing; id 2, for example, gives functions[1].
    if (engineId < 1 || engineId > 4)
        throw std::out_of_range("no search engine with id " + std::to_string(engineId));
    return functions[engineId - 1];
}

ListResultDomainsFunction ListResultDomainsOf(int engineId)
{
    static const ListResultDomainsFunction functions[] = {
        ListResultDomainsGoogle, ListResultDomainsFast, ListResultDomainsAltaVista,
        ListResultDomainsInktomi};
    if (engineId < 1 || engineId > 4)
        throw std::out_of_range("no search engine with id " + std::to_string(engineId));
    return functions[engineId - 1];
}

} // namespace quorist
