#include "shared/TextHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

using namespace quorist;

TEST(EscapeQuotes, DoublesEveryApostropheOnly)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"it's", "it''s"},
        {"'", "''"},
        {"''", "''''"},
        {"a\"b\\c", "a\"b\\c"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(EscapeQuotes(in), out) << in;
}

TEST(GetListItem, ReadsItemsLikeAtol)
{
    struct Case {
        const char* list;
        int index;
        int expected;
    };
    const Case cases[] = {
        {"3,17,42", 0, 3}, {"3,17,42", 1, 17}, {"3,17,42", 2, 42}, {"3,17,42", 3, 0},
        {"3,17,42", -1, 3}, {"", 0, 0},         {"", 5, 0},         {"5,,9", 1, 0},
        {"5,,9", 2, 9},     {" 7, -2,x", 0, 7}, {" 7, -2,x", 1, -2}, {" 7, -2,x", 2, 0},
        {"12abc", 0, 12},   {"100", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetListItem(c.list, c.index), c.expected) << c.list << " [" << c.index << "]";
    EXPECT_EQ(GetListItem(nullptr, 0), 0);
}

TEST(StrIStr, FoldsOnlyAsciiLetters)
{
    const std::string hay = "xxabcxx";
    EXPECT_EQ(StrIStr(hay.c_str(), "ABC"), hay.c_str() + 2);
    EXPECT_EQ(StrIStr(hay.c_str(), ""), hay.c_str());
    EXPECT_EQ(StrIStr("abc", "abcd"), nullptr);
    EXPECT_EQ(StrIStr("", "a"), nullptr);

    const std::string overlap = "aaab";
    EXPECT_EQ(StrIStr(overlap.c_str(), "AAB"), overlap.c_str() + 1);

    // Bytes of 128 and above compare exactly: no case folding of Latin-1 letters.
    const std::string latin = "caf\xC9 caf\xE9";
    EXPECT_EQ(StrIStr(latin.c_str(), "CAF\xE9"), latin.c_str() + 5);
    EXPECT_EQ(StrIStr("\xC9", "\xE9"), nullptr);
    // '[' (0x5B) is not the upper case of '{' (0x7B).
    EXPECT_EQ(StrIStr("{", "["), nullptr);
}

namespace {

// Reference: try every starting point, folding A-Z only.
const char* naiveStrIStr(const char* hay, const char* needle)
{
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    for (const char* s = hay;; ++s) {
        const char* h = s;
        const char* n = needle;
        while (*n && *h && fold(*h) == fold(*n)) {
            ++h;
            ++n;
        }
        if (!*n)
            return s;
        if (!*s)
            return nullptr;
    }
}

} // namespace

TEST(StrIStr, AgreesWithTheReferenceOnRandomText)
{
    // A small alphabet makes near-misses and overlapping matches common.
    const char alphabet[] = "aAbB<>=\"/ .:";
    unsigned seed = 12345;
    const auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 20000; ++round) {
        std::string hay, needle;
        for (unsigned i = next() % 40; i > 0; --i)
            hay += alphabet[next() % (sizeof alphabet - 1)];
        for (unsigned i = 1 + next() % 5; i > 0; --i)
            needle += alphabet[next() % (sizeof alphabet - 1)];
        ASSERT_EQ(StrIStr(hay.c_str(), needle.c_str()), naiveStrIStr(hay.c_str(), needle.c_str()))
            << "hay=" << hay << " needle=" << needle;
    }
}

TEST(UrlEncode, EncodesTheTenCharactersControlBytesAndHighBytes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"cheap flights", "cheap%20flights"},
        {"a+b", "a+b"},
        {"50%", "50%25"},
        {"trail ", "trail%20"},
        {"AZaz09-_.~/=,:;@$!()[]{}|\\^`", "AZaz09-_.~/=,:;@$!()[]{}|\\^`"},
        {"*#?<>&'\"", "%2A%23%3F%3C%3E%26%27%22"},
        {"caf\xE9", "caf%E9"},
        // Control bytes can never stand in a URL.
        {"\x01\x1F\x7F", "%01%1F%7F"},
        {"cheap\tflights\r\n", "cheap%09flights%0D%0A"},
        {std::string("ab\0cd", 5), "ab"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UrlEncode(in), out) << in;
}

TEST(PrimaryDomain, TakesTwoOrThreeLabels)
{
    const std::pair<std::string, std::string> cases[] = {
        {"http://shop.example.com/page?x=1", "example.com"},
        {"HTTP://shop.example.com/page?x=1", "example.com"},
        {"example.com", "example.com"},
        {"shop.example.com", "example.com"},
        {"shop.example.co.uk", "example.co.uk"},
        {"a.b.shop.example.co.uk", "example.co.uk"},
        {"example.co.uk", "example.co.uk"},
        {"example.de", "example.de"},
        {"shop.example.de", "shop.example.de"},
        {"localhost", ""},
        {"", ""},
        {"https://www.example.com/", "example.com"},
        {"HTTPS://shop.example.co.uk?x=1", "example.co.uk"},
        {"https://localhost/", ""},
        {"ftp://www.example.com/", ""}, // any other scheme: the host is cut at its first slash
        // A port, a user part and the root's trailing dot never stay in the domain.
        {"example.co.uk:8080", "example.co.uk"},
        {"https://www.example.com:8080/x", "example.com"},
        {"www.example.com:", "example.com"},
        {"user@example.com", "example.com"},
        {"http://user:secret@shop.example.com:81/", "example.com"},
        {"www.example.com.", "example.com"},
        {"shop.example.co.uk.:443", "example.co.uk"},
        {"example.com..", "example.com"},
        {"Shop.Example.COM.", "Example.COM"},
        {"user@localhost:8080", ""},
        {"example.com@localhost", ""}, // the host is what follows the "@"
        {".", ""},
        {"Shop.EXAMPLE.com\\path", "EXAMPLE.com"},
        {"www.example.com?q=a.b.c", "example.com"},
        {"www.example.com#a.b.c", "example.com"},
        // An IPv4 address stays whole; anything else of numbers is labels.
        {"192.168.0.1", "192.168.0.1"},
        {"http://user@10.0.0.7:8080/x", "10.0.0.7"},
        {"1.2.3.4.5", "4.5"},
        {"192.168.0.256", "0.256"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PrimaryDomain(in), out) << in;
}

TEST(IsHostName, TakesNamesAndAddressesOnly)
{
    const std::pair<std::string, bool> cases[] = {
        {"www.example.com", true},
        {"WWW.Example.COM", true},
        {"xn--bcher-kva.example", true},
        {"b\xc3\xbc" "cher.example", true},
        {"my_blog.example.com", true},
        {"localhost", true},
        {"192.168.0.1", true},
        {"0.0.0.0", true},
        {"www.example.3com", true},
        {"", false},
        {"www..com", false},
        {".example.com", false},
        {"example.com.", false}, // HostOf drops the root's dot before
        {"www.exa mple.com", false},
        {"example.com#top", false},
        {"exa%mple.com", false},
        {"example.com:80", false},
        {"192.168.0.256", false},
        {"192.168.0.1.2", false},
        {"192.168.0", false},
        {"1234.1.1.1", false},
        {"[::1]", false},
    };
    for (const auto& [host, valid] : cases)
        EXPECT_EQ(IsHostName(host), valid) << host;
}

TEST(TrimAndLowerCase, TouchOnlyWhatTheyShould)
{
    EXPECT_EQ(Trim(std::string("\t\n \x01hello world\x20\x1F")), "hello world");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim("\xA0x\xA0"), "\xA0x\xA0");
    EXPECT_EQ(LowerCase("HeLLo \xC9[]"), "hello \xC9[]");
    EXPECT_TRUE(SameTextAZ("Hotels", "HOTELS"));
    EXPECT_FALSE(SameTextAZ("hotel", "hotels"));
}

TEST(ToValidUtf8, KeepsUtf8AndReadsOtherBytesAsWindows1252)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"example.com", "example.com"},
        {"caf\xC3\xA9-\xE2\x82\xAC-\xF0\x9F\x98\x80", "caf\xC3\xA9-\xE2\x82\xAC-\xF0\x9F\x98\x80"}, // UTF-8 as it is
        {"caf\xE9.com", "caf\xC3\xA9.com"},                              // é
        {"\x80\x8A\x9F\xFF", "\xE2\x82\xAC\xC5\xA0\xC5\xB8\xC3\xBF"},    // € Š Ÿ ÿ
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, // undefined in the code page
        {"\xC3\xA9\xE9", "\xC3\xA9\xC3\xA9"},                             // both in one text
        {"a\xC3", "a\xC3\x83"},                                           // a sequence cut short
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                                 // overlong form
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},                 // a surrogate
        {"\xF4\x90\x80\x80", "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"}, // above U+10FFFF
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ToValidUtf8(in), out) << in;

    // Whatever the bytes, the result is valid: made valid again, it stays as it is.
    std::uint32_t state = 12345;
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        for (int i = round % 13; i > 0; --i) {
            state = state * 1103515245u + 12345u;
            bytes += static_cast<char>(state >> 16);
        }
        const std::string valid = ToValidUtf8(bytes);
        ASSERT_EQ(ToValidUtf8(valid), valid) << round;
    }
}

TEST(CutToCharacters, CutsOnACharacterBoundary)
{
    const std::string e = "\xC3\xA9", smile = "\xF0\x9F\x98\x80";
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"abc", 2, "ab"},           {"abc", 3, "abc"},        {"abc", 9, "abc"},
        {"", 0, ""},                {"a", 0, ""},             {e + e + e, 2, e + e},
        {smile + "x", 1, smile},    {"a" + smile + e, 2, "a" + smile},
    };
    for (const auto& [in, characters, out] : cases)
        EXPECT_EQ(CutToCharacters(in, characters), out) << in << " " << characters;
}
