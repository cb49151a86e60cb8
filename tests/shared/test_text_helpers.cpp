#include "shared/TextHelpers.h"

#include <gtest/gtest.h>

#include <string>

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

TEST(UrlEncode, EncodesTheTenCharactersAndHighBytes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"cheap flights", "cheap%20flights"},
        {"a+b", "a+b"},
        {"50%", "50%25"},
        {"trail ", "trail%20"},
        {"AZaz09-_.~/=,:;@$!()[]{}|\\^`", "AZaz09-_.~/=,:;@$!()[]{}|\\^`"},
        {"*#?<>&'\"", "%2A%23%3F%3C%3E%26%27%22"},
        {"caf\xE9", "caf%E9"},
        {"\x01\x1F\x7F", "\x01\x1F\x7F"},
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
        {"https://www.example.com/", ""},
        {"example.co.uk:8080", "co.uk:8080"},
        {"www.example.com.", "com."},
        {"Shop.EXAMPLE.com\\path", "EXAMPLE.com"},
        {"www.example.com?q=a.b.c", "example.com"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PrimaryDomain(in), out) << in;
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
