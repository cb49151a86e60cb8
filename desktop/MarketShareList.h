#pragma once
// The working list of the market-share builds: texts (a domain, or a keyword id and keyword)
// each carrying a signed click sum. While it is filled it stays sorted by text, compared
// without regard to case by the locale's collation, and a text already present (in that
// comparison) is ignored. CustomSort then orders it by a comparison of two entries and ends
// the sorted mode.

#include <QCollator>
#include <QString>

#include <cstdint>
#include <vector>

namespace quorist::desktop {

class MarketShareList final {
public:
    struct Entry {
        QString text;
        std::int32_t sum = 0;
    };
    // Result < 0 puts index1 before index2, > 0 after, 0 leaves them as they are.
    using CompareFunction = int (*)(const MarketShareList& list, int index1, int index2);

    MarketShareList();

    // Index of the entry whose text equals `text` (case-blind collation); -1 when none.
    int IndexOf(const QString& text) const;
    // Adds an entry at its sorted place (or at the end once CustomSort ran); returns its
    // index, or -1 when the text is already present and the entry was ignored.
    int Add(const QString& text, std::int32_t sum);

    int Count() const { return static_cast<int>(m_entries.size()); }
    const Entry& operator[](int index) const { return m_entries.at(static_cast<std::size_t>(index)); }
    std::int32_t Sum(int index) const { return (*this)[index].sum; }
    void SetSum(int index, std::int32_t sum) { m_entries.at(static_cast<std::size_t>(index)).sum = sum; }

    // Orders the entries by `compare`; entries it finds equal keep their order.
    void CustomSort(CompareFunction compare);
    bool Sorted() const { return m_sorted; }

private:
    // First index whose text is not before `text`.
    int lowerBound(const QString& text) const;

    std::vector<Entry> m_entries;
    QCollator m_collator;
    bool m_sorted = true;
};

} // namespace quorist::desktop
