// The byte-string edits: each table runs through the zero-terminated and the line forms.
#include "revision/text_edit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace quorvel {
namespace {

// A buffer with room to grow, filled with a guard byte behind the string so a write past
// the terminator shows.
struct Buffer {
    char bytes[64];
    explicit Buffer(const char* text) {
        std::memset(bytes, '#', sizeof bytes);
        std::strcpy(bytes, text);
    }
    std::string str() const { return bytes; }
};

TEST(FindText, FindsLeftmostOccurrenceOrMinusOne) {
    struct Case { const char* pattern; const char* text; std::int32_t expected; };
    const Case cases[] = {
        {"ab", "xxabyab", 2},
        {"ab", "abxab", 0},
        {"ab", "xa", -1},
        {"abc", "xxab", -1},      // the text ends inside the pattern
        {"ab", "", -1},
        {"onid=", "ONID=", -1},   // case-sensitive
        {"a", "bba", 2},
        {"aab", "aaab", 1},       // a failed partial match does not skip the real one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " in " + c.text);
        EXPECT_EQ(find_text(c.pattern, c.text), c.expected);
        const std::size_t line_result = find_text(std::string_view(c.pattern), std::string_view(c.text));
        EXPECT_EQ(line_result == std::string_view::npos ? -1 : static_cast<std::int32_t>(line_result),
                  c.expected);
    }
}

TEST(StartsWith, ComparesThePrefixBytes) {
    EXPECT_EQ(starts_with("", "abc"), 1);
    EXPECT_EQ(starts_with("ab", "abc"), 1);
    EXPECT_EQ(starts_with("abc", "abc"), 1);
    EXPECT_EQ(starts_with("abc", "ab"), 0);
    EXPECT_EQ(starts_with("abd", "abc"), 0);
    EXPECT_EQ(starts_with("A", "abc"), 0);
}

TEST(DeleteChars, ShortensInPlace) {
    struct Case { const char* text; int offset; std::int32_t n; const char* expected; };
    const Case cases[] = {
        {"abcdef", 2, 3, "abf"},
        {"abcdef", 2, 0, "abcdef"},
        {"abcdef", 2, -1, "abcdef"},
        {"abcdef", 2, 10, "ab"},
        {"abcdef", 2, 4, "ab"},
        {"abcdef", 0, 1, "bcdef"},
        {"abcdef", 6, 2, "abcdef"},  // at the terminator
    };
    for (const auto& c : cases) {
        Buffer b(c.text);
        EXPECT_EQ(delete_chars(b.bytes + c.offset, c.n), b.bytes + c.offset);
        EXPECT_EQ(b.str(), c.expected) << c.text << " at " << c.offset << " n " << c.n;
    }
}

TEST(InsertText, OpensAGapWithoutLosingTheTail) {
    struct Case { const char* text; int offset; const char* insertion; const char* expected; };
    const Case cases[] = {
        {"abc", 1, "XY", "aXYbc"},
        {"abc", 3, "XY", "abcXY"},  // at the terminator: appends
        {"abc", 0, "XY", "XYabc"},
        {"abc", 1, "", "abc"},
        {"", 0, "XY", "XY"},
        {"abcdefgh", 2, "0123456789", "ab0123456789cdefgh"},  // gap longer than the tail
    };
    for (const auto& c : cases) {
        Buffer b(c.text);
        EXPECT_EQ(insert_text(b.bytes + c.offset, c.insertion), b.bytes + c.offset);
        EXPECT_EQ(b.str(), c.expected) << c.text << " at " << c.offset;
        EXPECT_EQ(b.bytes[std::strlen(c.expected) + 1], '#') << "wrote past the terminator";
    }
}

TEST(ReplaceAll, LeftToRightNeverSearchingInsertedText) {
    struct Case { const char* text; const char* pattern; const char* replacement; const char* expected; };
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern + " / " + c.replacement);
        Buffer b(c.text);
        EXPECT_EQ(replace_all(b.bytes, c.pattern, c.replacement), b.bytes);
        EXPECT_EQ(b.str(), c.expected);
        std::string line = c.text;
        replace_all(line, c.pattern, c.replacement);
        EXPECT_EQ(line, c.expected);
    }
}

TEST(ReplaceAll, LineFormEditsPastZeroBytes) {
    std::string line("a=1\0a=2\n", 8);
    replace_all(line, "a=", "bb=");
    EXPECT_EQ(line, std::string("bb=1\0bb=2\n", 10));
    EXPECT_EQ(find_text("a=2", std::string_view("a=1\0a=2", 7)), 4u);
}

TEST(ReplaceChar, CountsBytesNotCharacters) {
    char four[] = "aaaa";
    replace_char(four, 'a', 'b', 3);
    EXPECT_STREQ(four, "bbba");

    char with_zero[] = {'a', '\0', 'a', 'x', '\0'};
    replace_char(with_zero, 'a', 'b', 4);  // goes on past the first terminator
    EXPECT_EQ(std::string(with_zero, 4), std::string("b\0bx", 4));

    char untouched[] = "aa";
    replace_char(untouched, 'a', 'b', 0);
    replace_char(untouched, 'a', 'b', -1);
    EXPECT_STREQ(untouched, "aa");
}

}  // namespace
}  // namespace quorvel
