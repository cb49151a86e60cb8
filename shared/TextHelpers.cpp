#include "shared/TextHelpers.h"

#include <cstdlib>
#include <cstring>

namespace quorist {

namespace {

char foldAZ(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isTrimmed(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

std::string EscapeQuotes(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        out += c;
        if (c == '\'')
            out += '\'';
    }
    return out;
}

std::int32_t GetListItem(const char* list, std::int32_t index)
{
    if (!list)
        return 0;
    const char* p = list;
    for (std::int32_t i = 0; i < index; ++i) {
        p = std::strchr(p, ',');
        if (!p)
            return 0;
        ++p;
    }
    return static_cast<std::int32_t>(std::atol(p));
}

const char* StrIStr(const char* haystack, const char* needle)
{
    if (!needle || !*needle)
        return haystack;
    if (!haystack)
        return nullptr;

    const auto matchesAt = [needle](const char* h) {
        const char* n = needle;
        while (*n && *h && foldAZ(*h) == foldAZ(*n)) {
            ++h;
            ++n;
        }
        return *n == '\0';
    };

    // Result pages are long and the needles are markup: anchor the scan on a needle byte that
    // has no case, found with strchr, instead of comparing at every byte of the haystack.
    // Markup punctuation is rarer than blanks and dots in a page, so it makes the better anchor.
    const auto anchorRank = [](char c) {
        if (foldAZ(c) >= 'a' && foldAZ(c) <= 'z')
            return 0; // has a case: cannot anchor a case-blind search
        if (c == ' ' || c == '.' || c == '/')
            return 1;
        return std::strchr("<>=\"'#|;!", c) ? 3 : 2;
    };
    std::size_t anchor = 0;
    int bestRank = 0;
    for (std::size_t i = 0; needle[i]; ++i) {
        const int rank = anchorRank(needle[i]);
        if (rank > bestRank) {
            bestRank = rank;
            anchor = i;
        }
    }
    if (bestRank > 0) {
        const char anchorByte = needle[anchor];
        // The first candidate's anchor lies at least `anchor` bytes into the haystack.
        const char* from = haystack;
        for (std::size_t i = 0; i < anchor; ++i, ++from)
            if (!*from)
                return nullptr;
        for (const char* hit = std::strchr(from, anchorByte); hit; hit = std::strchr(hit + 1, anchorByte)) {
            const char* start = hit - anchor;
            if (matchesAt(start))
                return start;
        }
        return nullptr;
    }

    for (const char* start = haystack; *start; ++start) {
        const char* h = start;
        const char* n = needle;
        while (*n && *h && foldAZ(*h) == foldAZ(*n)) {
            ++h;
            ++n;
        }
        if (!*n)
            return start;
        if (!*h)
            return nullptr; // the rest of the haystack is shorter than the needle
    }
    return nullptr;
}

std::string UrlEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() + 16);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0)
            break;
        if (c >= 128 || std::strchr(" *#?%<>&'\"", c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string PrimaryDomain(const std::string& text)
{
    std::string::size_type begin = 0;
    if (text.size() >= 7 && SameTextAZ(text.substr(0, 7), "http://"))
        begin = 7;
    std::string::size_type end = text.find_first_of("\\/?", begin);
    if (end == std::string::npos)
        end = text.size();
    const std::string host = text.substr(begin, end - begin);

    const auto last = host.rfind('.');
    if (last == std::string::npos)
        return {};
    if (host.size() - last == 3) {
        const auto second = last == 0 ? std::string::npos : host.rfind('.', last - 1);
        const auto third = (second == std::string::npos || second == 0)
            ? std::string::npos
            : host.rfind('.', second - 1);
        if (second != std::string::npos && third != std::string::npos)
            return host.substr(third + 1);
        return host;
    }
    const auto second = last == 0 ? std::string::npos : host.rfind('.', last - 1);
    if (second != std::string::npos)
        return host.substr(second + 1);
    return host;
}

std::string Trim(const std::string& text)
{
    std::string::size_type b = 0, e = text.size();
    while (b < e && isTrimmed(text[b]))
        ++b;
    while (e > b && isTrimmed(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::string LowerCase(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        c = foldAZ(c);
    return out;
}

bool SameTextAZ(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::string::size_type i = 0; i < a.size(); ++i)
        if (foldAZ(a[i]) != foldAZ(b[i]))
            return false;
    return true;
}

} // namespace quorist
