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

// The characters of the Windows-1252 bytes 0x80 to 0x9F; the others stand for themselves.
constexpr char32_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Four decimal numbers of 0 to 255 (one to three digits each), separated by dots.
bool isIPv4Address(const std::string& host)
{
    int numbers = 0;
    std::string::size_type i = 0;
    while (true) {
        std::string::size_type digits = 0;
        int value = 0;
        while (i < host.size() && host[i] >= '0' && host[i] <= '9' && digits < 4) {
            value = value * 10 + (host[i] - '0');
            ++i;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        if (++numbers == 4)
            return i == host.size();
        if (i == host.size() || host[i] != '.')
            return false;
        ++i;
    }
}

bool inRange(unsigned char c, unsigned char low, unsigned char high)
{
    return c >= low && c <= high;
}

// Length of the well-formed UTF-8 sequence at text[i] (Unicode's table of well-formed byte
// sequences: no overlong forms, no surrogates, nothing above U+10FFFF); 0 when there is none.
std::size_t utf8SequenceAt(const std::string& text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (inRange(lead, 0xC2, 0xDF)) {
        length = 2;
    } else if (inRange(lead, 0xE0, 0xEF)) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (inRange(lead, 0xF0, 0xF4)) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - i < length || !inRange(byte(1), low, high))
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (!inRange(byte(k), 0x80, 0xBF))
            return 0;
    return length;
}

} // namespace

std::string ToValidUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = utf8SequenceAt(text, i);
        if (length > 0) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        const auto c = static_cast<unsigned char>(text[i]);
        appendUtf8(out, c >= 0x80 && c < 0xA0 ? Windows1252High[c - 0x80] : c);
        ++i;
    }
    return out;
}

std::string CutToCharacters(const std::string& utf8, std::size_t characters)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // Every byte but a continuation byte begins a character.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && count++ == characters)
            return utf8.substr(0, i);
    }
    return utf8;
}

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
        // Control bytes too: libcurl refuses a URL holding one, so it would never be asked.
        if (c >= 127 || c < 32 || std::strchr(" *#?%<>&'\"", c)) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

std::string HostOf(const std::string& text)
{
    std::string::size_type begin = 0;
    for (const std::string scheme : {"http://", "https://"})
        if (SameTextAZ(text.substr(0, scheme.size()), scheme))
            begin = scheme.size();
    std::string::size_type end = text.find_first_of("\\/?#", begin);
    if (end == std::string::npos)
        end = text.size();
    std::string host = text.substr(begin, end - begin);
    // Result hosts never carry a user name, a port or the root's trailing dot, and a site is
    // matched by the host's ending: none of them may stay in the domain.
    const auto at = host.rfind('@');
    if (at != std::string::npos)
        host.erase(0, at + 1);
    const auto colon = host.find(':');
    if (colon != std::string::npos)
        host.erase(colon);
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    return host;
}

std::string PrimaryDomain(const std::string& text)
{
    const std::string host = HostOf(text);
    // An address has no registrable part: its last numbers name nothing.
    if (isIPv4Address(host))
        return host;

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

bool IsHostName(const std::string& host)
{
    if (isIPv4Address(host))
        return true;
    bool lastIsNumber = true;
    std::string::size_type labelLength = 0;
    for (const char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '.') {
            if (labelLength == 0)
                return false;
            labelLength = 0;
            lastIsNumber = true;
            continue;
        }
        const bool digit = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!digit && !letter && c != '-' && c != '_' && byte < 128)
            return false;
        lastIsNumber = lastIsNumber && digit;
        ++labelLength;
    }
    return labelLength > 0 && !lastIsNumber;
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
