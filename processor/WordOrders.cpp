/*
 * Tells whether a search term is one of the word orders of a phrase. PhraseWords splits the phrase
 * on spaces and line breaks. WordOrderVariants builds every order by permutation, each joined with
 * single spaces and trimmed. WordOrderMatcher gets the same answer without building the orders: in
 * its constructor it sorts the words into solid and blank ones once. Matches then takes the term
 * apart at its spaces and compares the pieces as sorted multisets. A phrase of more than
 * MaxOrderedWords words has no orders and matches no term.
 */
#include "processor/WordOrders.h"

#include "shared/TextHelpers.h"

#include <algorithm>

namespace quorist::processor {

namespace {

// Bytes 0 to 32, read unsigned, so a byte of 128 or above never counts as blank.
bool isBlankChar(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Also true for the empty word, which doubled separators produce, so such words file as blank.
bool isBlankWord(std::string_view word)
{
    return std::all_of(word.begin(), word.end(), isBlankChar);
}

// Mirrors what trimming an order does to its first word; trimRight does the same for its last.
std::string_view trimLeft(std::string_view text)
{
    std::string_view::size_type b = 0;
    while (b < text.size() && isBlankChar(text[b]))
        ++b;
    return text.substr(b);
}

// A hash of one word, mixed so that sums of several stay well spread.
std::uint64_t wordHash(std::string_view word)
{
    std::uint64_t h = 1469598103934665603ULL; // FNV-1a
    for (const char c : word) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

std::string_view trimRight(std::string_view text)
{
    auto e = text.size();
    while (e > 0 && isBlankChar(text[e - 1]))
        --e;
    return text.substr(0, e);
}

} // namespace

// Every separator ends a word, even an empty one, so "a  b" gives "a", "", "b" and a leading space
// gives a first empty word.
std::vector<std::string> PhraseWords(const std::string& phrase)
{
    std::vector<std::string> words;
    std::string word;
    std::string::size_type i = 0;
    while (i < phrase.size()) {
        const char c = phrase[i];
        if (c == ' ' || c == '\r' || c == '\n') {
            words.push_back(word);
            word.clear();
            // A CR directly followed by LF counts as one separator, so "a\r\nb" gives two words,
            // not three.
            i += (c == '\r' && i + 1 < phrase.size() && phrase[i + 1] == '\n') ? 2 : 1;
        } else {
            word += c;
            ++i;
        }
    }
    // A trailing separator adds no empty word: "a " gives only "a".
    if (!word.empty())
        words.push_back(word);
    return words;
}

void SwapIndexes(int& a, int& b)
{
    const int t = a;
    a = b;
    b = t;
}

// Puts each remaining index at position start, recurses on the rest and swaps back, so indexes are
// restored on return; this yields count! orders, repeated when words repeat.
void PermuteWords(WordIndexes& indexes, int count, int start, const std::vector<std::string>& words,
                  std::vector<std::string>& orders)
{
    if (start >= count) {
        std::string order;
        for (int i = 0; i < count; ++i) {
            order += words[static_cast<std::size_t>(indexes[static_cast<std::size_t>(i)])];
            order += ' ';
        }
        // Trimming drops the final space and any blank words or blank characters at the order's
        // ends.
        orders.push_back(Trim(order));
        return;
    }
    for (int i = start; i < count; ++i) {
        SwapIndexes(indexes[static_cast<std::size_t>(start)], indexes[static_cast<std::size_t>(i)]);
        PermuteWords(indexes, count, start + 1, words, orders);
        SwapIndexes(indexes[static_cast<std::size_t>(start)], indexes[static_cast<std::size_t>(i)]);
    }
}

void WordOrderVariants(const std::string& phrase, std::vector<std::string>& orders)
{
    orders.clear();
    const std::vector<std::string> words = PhraseWords(phrase);
    // Too many words leaves orders empty; a phrase with no words still gets one order, the empty
    // text.
    if (words.size() > static_cast<std::size_t>(MaxOrderedWords))
        return;
    WordIndexes indexes{};
    const int count = static_cast<int>(words.size());
    for (int i = 0; i < count; ++i)
        indexes[static_cast<std::size_t>(i)] = i;
    PermuteWords(indexes, count, 0, words, orders);
}

WordOrderMatcher::WordOrderMatcher(const std::string& phrase)
{
    std::vector<std::string> words = PhraseWords(phrase);
    if (words.size() > static_cast<std::size_t>(MaxOrderedWords)) {
        m_tooManyWords = true;
        return;
    }
    for (auto& word : words)
        (isBlankWord(word) ? m_blank : m_solid).push_back(std::move(word));
    std::sort(m_solid.begin(), m_solid.end());
    std::sort(m_blank.begin(), m_blank.end());
    if (m_solid.size() == 1)
        m_onlySolidTrimmed = Trim(m_solid.front());

    // With no blank words and no blank character at either end of a solid word, trimming changes
    // no order. Every order is then the solid words joined by single spaces.
    m_simple = m_blank.empty() && m_solid.size() >= 2
        && std::all_of(m_solid.begin(), m_solid.end(), [](const std::string& w) {
               return !isBlankChar(w.front()) && !isBlankChar(w.back());
           });
    if (m_simple) {
        // The words plus one space between each pair: for "ab" and "c" that is 2 + 1 + 1 = 4.
        m_joinedLength = m_solid.size() - 1;
        for (const auto& w : m_solid) {
            m_joinedLength += w.size();
            // A sum does not depend on order, so one number stands for every order of the words.
            m_wordHashSum += wordHash(w);
        }
    }
}

bool WordOrderMatcher::matchesSimple(std::string_view term) const
{
    if (term.size() != m_joinedLength)
        return false;
    std::array<std::string_view, MaxOrderedWords> pieces;
    std::size_t pieceCount = 0;
    std::uint64_t hashSum = 0;
    std::string_view::size_type from = 0;
    for (;;) {
        // Stops at one piece more than there are words, which also keeps pieces within its array.
        if (pieceCount == m_solid.size())
            return false;
        const auto space = term.find(' ', from);
        const auto piece = term.substr(from, space == std::string_view::npos ? std::string_view::npos : space - from);
        hashSum += wordHash(piece);
        pieces[pieceCount++] = piece;
        if (space == std::string_view::npos)
            break;
        from = space + 1;
    }
    if (pieceCount != m_solid.size() || hashSum != m_wordHashSum)
        return false;
    // Equal sums may still be a coincidence: compare the sorted pieces with the sorted words.
    std::sort(pieces.begin(), pieces.begin() + static_cast<std::ptrdiff_t>(pieceCount));
    return std::equal(m_solid.begin(), m_solid.end(), pieces.begin(),
                      [](const std::string& w, std::string_view p) { return std::string_view(w) == p; });
}

bool WordOrderMatcher::Matches(std::string_view term) const
{
    if (m_tooManyWords)
        return false;
    if (m_solid.empty()) // every order trims to the empty text
        return term.empty();
    if (m_solid.size() == 1) // the blank words all trim away around the one solid word
        return term == m_onlySolidTrimmed;
    if (m_simple)
        return matchesSimple(term);

    // The term's pieces between its spaces; at most one per word of the phrase.
    const std::size_t wordCount = m_solid.size() + m_blank.size();
    std::array<std::string_view, MaxOrderedWords> pieces;
    std::size_t pieceCount = 0;
    std::string_view::size_type from = 0;
    for (;;) {
        if (pieceCount == wordCount)
            return false;
        const auto space = term.find(' ', from);
        pieces[pieceCount++] = term.substr(from, space == std::string_view::npos ? std::string_view::npos : space - from);
        if (space == std::string_view::npos)
            break;
        from = space + 1;
    }
    if (pieceCount < 2)
        return false;

    // An order's first and last pieces are its end solid words, trimmed on their outer side. The
    // blank words beside them are trimmed away; the middle pieces are the other solid words and
    // the blank words left between them.
    const std::string_view first = pieces[0];
    const std::string_view last = pieces[pieceCount - 1];
    std::array<std::string_view, MaxOrderedWords> solidMiddle, blankMiddle;
    std::size_t solidCount = 0, blankCount = 0;
    for (std::size_t i = 1; i + 1 < pieceCount; ++i) {
        if (isBlankWord(pieces[i]))
            blankMiddle[blankCount++] = pieces[i];
        else
            solidMiddle[solidCount++] = pieces[i];
    }
    // All solid words but the two at the ends must sit in the middle, and there can be no more
    // blank pieces than blank words.
    if (solidCount != m_solid.size() - 2 || blankCount > m_blank.size())
        return false;

    std::sort(blankMiddle.begin(), blankMiddle.begin() + static_cast<std::ptrdiff_t>(blankCount));
    // Both ranges are sorted, so this checks that the blank pieces are a sub-multiset of the
    // phrase's blank words; a duplicate counts only as often as it occurs.
    if (!std::includes(m_blank.begin(), m_blank.end(), blankMiddle.begin(),
                       blankMiddle.begin() + static_cast<std::ptrdiff_t>(blankCount),
                       [](std::string_view a, std::string_view b) { return a < b; }))
        return false;

    // The solid words left over once the middle ones are taken out must be exactly two.
    std::sort(solidMiddle.begin(), solidMiddle.begin() + static_cast<std::ptrdiff_t>(solidCount));
    std::array<std::string_view, 2> ends;
    std::size_t endCount = 0;
    std::size_t m = 0;
    // Walks the sorted words beside the sorted middle pieces, taking each match once. Any word
    // left over becomes an end candidate.
    for (const auto& word : m_solid) {
        if (m < solidCount && solidMiddle[m] == word) {
            ++m;
            continue;
        }
        if (m < solidCount && solidMiddle[m] < std::string_view(word))
            return false; // a middle piece that is no word of the phrase
        if (endCount == 2)
            return false;
        ends[endCount++] = word;
    }
    if (m != solidCount || endCount != 2)
        return false;

    // Either leftover word may have stood first in the order.
    return (trimLeft(ends[0]) == first && trimRight(ends[1]) == last)
        || (trimLeft(ends[1]) == first && trimRight(ends[0]) == last);
}

} // namespace quorist::processor
