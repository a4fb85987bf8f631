// The byte-string edits the line rewriting is built from.
#include "revision/text_edit.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

TEST(FindText, FindsLeftmostOccurrenceAtOrAfterTheStart) {
    constexpr std::size_t none = std::string_view::npos;
    struct Case { std::string_view pattern, text; std::size_t from, expected; };
    const Case cases[] = {
        {"ab", "xxabyab", 0, 2},
        {"ab", "abxab", 0, 0},
        {"ab", "abxab", 1, 3},
        {"ab", "xa", 0, none},
        {"abc", "xxab", 0, none},      // the text ends inside the pattern
        {"ab", "", 0, none},
        {"onid=", "ONID=", 0, none},   // case-sensitive
        {"aab", "aaab", 0, 1},         // a failed partial match does not skip the real one
        {"a=2", std::string_view("a=1\0a=2", 7), 0, 4},  // a zero byte is an ordinary character
    };
    for (const auto& c : cases)
        EXPECT_EQ(find_text(c.pattern, c.text, c.from), c.expected) << c.pattern << " in " << c.text;
}

TEST(ReplaceAll, LeftToRightNeverSearchingInsertedText) {
    struct Case { std::string text; const char* pattern; const char* replacement; std::string expected; };
    const Case cases[] = {
        {"a=1 a=2", "a=", "b=", "b=1 b=2"},
        {"aXa", "a", "aa", "aaXaa"},
        {"aaa", "aa", "b", "ba"},
        {"abcabc", "b", "", "acac"},
        {"aabb", "ab", "", "ab"},  // the occurrence formed across the joint stays
        {"abc", "", "zz", "abc"},
        {"", "a", "b", ""},
        {"symbol_rate=\"1\"", "symbol_rate=", "inversion=\"0\" symbol_rate=",
         "inversion=\"0\" symbol_rate=\"1\""},
        {"x\r\r\n", "\r\n", "\n", "x\r\n"},
        {"nothing here", "zz", "y", "nothing here"},
        {std::string("a=1\0a=2\n", 8), "a=", "bb=", std::string("bb=1\0bb=2\n", 10)},
    };
    for (const auto& c : cases) {
        std::string line = c.text;
        replace_all(line, c.pattern, c.replacement);
        EXPECT_EQ(line, c.expected) << c.text << " / " << c.pattern << " / " << c.replacement;
    }
}

TEST(FindText, UnquotedCountsTheQuotesFromTheLineStart) {
    constexpr std::size_t none = std::string_view::npos;
    struct Case { std::string_view line; std::size_t from, expected; };
    const Case cases[] = {
        {"a=\"a=\" a=", 0, 0},
        {"a=\"a=\" a=", 1, 7},      // the one in quotes is passed over
        {"\"a=\" a=", 0, 5},
        {"\"a=", 0, none},          // a quote left open runs to the line end
        {"\"\"a=", 0, 2},           // an empty value closes at once
        {"\"x\" \"a=\" a=", 5, 9},  // quotes in front of from still count
    };
    for (const auto& c : cases) EXPECT_EQ(find_unquoted("a=", c.line, c.from), c.expected) << c.line;
}

TEST(ReplaceAll, UnquotedReplacesOnlyOutsideValues) {
    struct Case { std::string line, expected; };
    const Case cases[] = {
        {"onid=\"1\" name=\"onid=\" onid=", "X\"1\" name=\"onid=\" X"},
        {"\"onid=", "\"onid="},
        {"onid=onid=", "XX"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        replace_unquoted(line, "onid=", "X");
        EXPECT_EQ(line, c.expected) << c.line;
    }
}

}  // namespace
}  // namespace quorvel
