#pragma once
// Small stateless text, URL and domain functions both programs share. Texts are byte strings;
// only the letters A to Z and a to z have a case.

#include <cstddef>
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

// Percent-encodes bytes of 128 and above, the control bytes 1 to 31 and 127, and the characters
// space * # ? % < > & ' " as %XX (upper-case hexadecimal); every other byte passes unchanged.
// Stops at the first zero byte.
std::string UrlEncode(const std::string& text);

// The host of a URL or host text: only a leading "http://" or "https://" (any case) is taken
// off; the host ends at the first "\", "/", "?" or "#", and within it a user part up to the
// last "@", a port from the first ":" and any trailing dots are dropped.
std::string HostOf(const std::string& text);

// Primary domain of a URL or host (its HostOf): the last two labels, or the last three when
// the top-level label has two characters; the whole host when it has fewer labels or is an
// IPv4 address; empty when it has no dot.
std::string PrimaryDomain(const std::string& text);

// True when `host` can be a result's host: labels separated by single dots, none empty, made
// of letters, digits, "-", "_" and bytes of 128 and above (names written in Unicode), the last
// not a number unless the whole is an IPv4 address (four numbers of 0 to 255).
bool IsHostName(const std::string& host);

// Text taken from a page made valid UTF-8, as the database and the windows need it: every
// well-formed UTF-8 sequence is kept, and every other byte is read as Windows-1252 (the five
// bytes that code page leaves undefined as the control characters of the same number).
// Valid UTF-8 comes back unchanged.
std::string ToValidUtf8(const std::string& text);

// The first `characters` characters of a valid UTF-8 text; the whole text when it has no more.
std::string CutToCharacters(const std::string& utf8, std::size_t characters);

// Removes leading and trailing characters with codes 0 to 32.
std::string Trim(const std::string& text);

// Changes only the letters A to Z.
std::string LowerCase(const std::string& text);

// Case-blind (A-Z only) comparison of two texts.
bool SameTextAZ(const std::string& a, const std::string& b);

} // namespace quorist
