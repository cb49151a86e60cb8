#pragma once
// Reading the search engines' result pages: which positions a site holds, and the primary
// domain of every result item.
//
// All eight functions walk a page the same way (engine table in ResultParsing.cpp):
// item after item, find the item marker (case-blind), on engines 2 to 4 then the link
// marker (case-blind), then "://" exactly; the host runs from there to the first of the
// engine's two host terminators. An item lacking any of these ends the walk, so positions
// have no gaps; every item read counts, matching or not; at most 100 items are read
// (50 on engine 3). A page is read up to its first zero byte.

#include <string>
#include <vector>

namespace quorist {

// The primary domain of one result item and that item's 1-based position.
struct ResultDomain {
    std::string domain;
    int position = 0;

    bool operator==(const ResultDomain& other) const
    {
        return position == other.position && domain == other.domain;
    }
};

// The primary domains of a page's items, in page order.
using DomainList = std::vector<ResultDomain>;

// The texts that open one result item on each engine's page, indexed by engine id 1 to 4
// (index 0 is unused and empty).
extern const char* const ResultMarkers[5];

// Positions list of the items whose host is site or ends with "." and site (A-Z compared
// case-blind): ascending positions joined by ",", "" when none. Always true; positions is
// emptied first.
bool FindSitePositionsGoogle(const std::string& page, const std::string& site, std::string& positions);
bool FindSitePositionsFast(const std::string& page, const std::string& site, std::string& positions);
bool FindSitePositionsAltaVista(const std::string& page, const std::string& site, std::string& positions);
bool FindSitePositionsInktomi(const std::string& page, const std::string& site, std::string& positions);

// Empties list, then appends the primary domain (PrimaryDomain of the host, in the page's
// letter case; "" for a host without a dot) and position of every item read.
void ListResultDomainsGoogle(const std::string& page, DomainList& list);
void ListResultDomainsFast(const std::string& page, DomainList& list);
void ListResultDomainsAltaVista(const std::string& page, DomainList& list);
void ListResultDomainsInktomi(const std::string& page, DomainList& list);

using FindSitePositionsFunction = bool (*)(const std::string& page, const std::string& site,
                                           std::string& positions);
using ListResultDomainsFunction = void (*)(const std::string& page, DomainList& list);

// The functions of engine id 1 to 4; std::out_of_range for any other id.
FindSitePositionsFunction FindSitePositionsOf(int engineId);
ListResultDomainsFunction ListResultDomainsOf(int engineId);

} // namespace quorist
