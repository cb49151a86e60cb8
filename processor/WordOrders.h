#pragma once
// The orderings of a phrase's words, as the search-count look-up compares them with the terms
// of a search-inventory answer: listed one by one for small phrases, or decided for one term
// at a time without listing them (WordOrderMatcher), which gives the same answer for every
// phrase of up to MaxOrderedWords words.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorist::processor {

// Phrases with more words have no orders at all.
inline constexpr int MaxOrderedWords = 18;

using WordIndexes = std::array<int, 20>;

// The words of a phrase: cut at every space, carriage return and line feed (a carriage return
// directly followed by a line feed cuts once; a tab does not cut). Adjacent cuts leave an empty
// word between them; a cut at the very end adds no empty word. "" has no words.
std::vector<std::string> PhraseWords(const std::string& phrase);

// Empties orders and fills it with every ordering of the phrase's words: the words in that
// sequence, each followed by one space, the whole trimmed (codes 0 to 32). The phrase's own
// order comes first; repeated words give repeated orders. n words give n! orders, so this is
// for small phrases only; with more than MaxOrderedWords words the list stays empty.
void WordOrderVariants(const std::string& phrase, std::vector<std::string>& orders);

// Appends the orders of the words whose indexes stand in indexes[start..count-1], the first
// `start` indexes kept in place. Permutes indexes in place and restores them before returning.
void PermuteWords(WordIndexes& indexes, int count, int start, const std::vector<std::string>& words,
                  std::vector<std::string>& orders);

void SwapIndexes(int& a, int& b);

// Tells whether a term equals any one of a phrase's word orders, without listing them.
//
// Words never hold a space, so a term splits at its spaces into exactly the words of the
// order that made it. Trimming only eats the "blank" words (all characters 0 to 32, the empty
// word included) standing before the first and after the last other ("solid") word, and the
// blank characters at the outer ends of those two. So with two or more solid words a term
// matches when: its first piece is a solid word with its leading blanks removed, its last
// piece another solid word with its trailing blanks removed, and the pieces between are the
// remaining solid words plus some of the blank words, in any sequence.
class WordOrderMatcher final {
public:
    explicit WordOrderMatcher(const std::string& phrase);

    bool Matches(std::string_view term) const;

private:
    bool matchesSimple(std::string_view term) const;

    bool m_tooManyWords = false;
    // No blank word and no word with blank characters at its ends: trimming then changes
    // nothing, and a term matches exactly when its pieces are the words in some sequence.
    bool m_simple = false;
    std::size_t m_joinedLength = 0;     // the words joined by single spaces
    std::uint64_t m_wordHashSum = 0;    // sum of the words' mixed hashes (order-blind)
    std::vector<std::string> m_solid; // sorted
    std::vector<std::string> m_blank; // sorted
    std::string m_onlySolidTrimmed;   // with exactly one solid word: that word trimmed
};

} // namespace quorist::processor
