#pragma once
// Small stateless text, URL and domain functions both programs share. Texts are byte strings;
// only the letters A to Z and a to z have a case.

#include <cstdint>
#include <string>

namespace quorist {

// Doubles every apostrophe, for a text placed inside an SQL string literal.
std::string EscapeQuotes(const std::string& text);

// The number at item `index` (0 = first; below 0 reads the first) of a comma list such as
// "3,17,42", read the way atol reads; 0 when the list has no such item.
std::int32_t GetListItem(const char* list, std::int32_t index);

// First occurrence of needle in haystack, folding only A-Z; nullptr when none.
// An empty needle gives the haystack's start.
const char* StrIStr(const char* haystack, const char* needle);

// Percent-encodes bytes of 128 and above and the characters space * # ? % < > & ' " as %XX
// (upper-case hexadecimal); every other byte passes unchanged. Stops at the first zero byte.
std::string UrlEncode(const std::string& text);

// Primary domain of a URL or host: the last two labels, or the last three when the
// top-level label has two characters; the whole host when it has fewer labels; empty
// when it has no dot. Only a leading "http://" (any case) is taken off.
std::string PrimaryDomain(const std::string& text);

// Removes leading and trailing characters with codes 0 to 32.
std::string Trim(const std::string& text);

// Changes only the letters A to Z.
std::string LowerCase(const std::string& text);

// Case-blind (A-Z only) comparison of two texts.
bool SameTextAZ(const std::string& a, const std::string& b);

} // namespace quorist
