/*
 * Implements the sorted, case-blind text list. While the list is sorted, lookups and inserts
 * binary-search with the collator, so the order Add keeps and the order IndexOf searches rely on
 * the same comparison. After CustomSort the list counts as unsorted: Add appends and IndexOf scans
 * every entry.
 */
#include "desktop/MarketShareList.h"

#include <algorithm>
#include <numeric>

namespace quorist::desktop {

MarketShareList::MarketShareList()
{
    // With case-insensitive collation, texts differing only in case compare equal, so Add keeps
    // the first of them and ignores the rest.
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

int MarketShareList::lowerBound(const QString& text) const
{
    // The search must use the collator that placed the entries; any other comparison would land on
    // the wrong index.
    const auto it = std::lower_bound(m_entries.begin(), m_entries.end(), text,
                                     [this](const Entry& e, const QString& t) { return m_collator.compare(e.text, t) < 0; });
    return static_cast<int>(it - m_entries.begin());
}

int MarketShareList::IndexOf(const QString& text) const
{
    if (m_sorted) {
        const int i = lowerBound(text);
        if (i < Count() && m_collator.compare(m_entries[static_cast<std::size_t>(i)].text, text) == 0)
            return i;
        return -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (m_collator.compare(m_entries[static_cast<std::size_t>(i)].text, text) == 0)
            return i;
    return -1;
}

int MarketShareList::Add(const QString& text, std::int32_t sum)
{
    if (!m_sorted) {
        m_entries.push_back({text, sum});
        return Count() - 1;
    }
    // An equal text at the found index makes the new entry a duplicate: it is dropped, and its sum
    // with it.
    const int i = lowerBound(text);
    if (i < Count() && m_collator.compare(m_entries[static_cast<std::size_t>(i)].text, text) == 0)
        return -1;
    m_entries.insert(m_entries.begin() + i, Entry{text, sum});
    return i;
}

void MarketShareList::CustomSort(CompareFunction compare)
{
    // Cleared first, since the new order no longer follows the texts and a binary search over it
    // would fail.
    m_sorted = false;
    // Indices are sorted rather than the entries, so `compare`, which reads entries by index, sees
    // the unchanged list throughout; stable_sort keeps entries it finds equal in their first
    // order.
    std::vector<int> order(m_entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Entry> sorted;
    sorted.reserve(m_entries.size());
    for (int i : order)
        sorted.push_back(std::move(m_entries[static_cast<std::size_t>(i)]));
    m_entries = std::move(sorted);
}

} // namespace quorist::desktop
