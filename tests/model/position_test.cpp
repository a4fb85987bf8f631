// Orbital positions in the forms users know, and what is refused.
#include "model/position.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Each user form gives tenths of a degree with east positive: "19.2E" gives 192, "30.0W" gives
// -300, the letter may be lower case, and a bare number such as "-300" is already in tenths, up to
// 1800 either way.
TEST(Position, UserFormsGiveTenthsEastPositive) {
    struct Case {
        std::string text;
        int tenths;
    };
    for (const Case& c : std::vector<Case>{{"19.2E", 192}, {"13E", 130}, {"30.0W", -300}, {"192", 192},
                                           {"-300", -300}, {"0.8w", -8}, {"180.0E", 1800}, {"0", 0},
                                           {"1800", 1800}, {"-1800", -1800}, {"4.8e", 48}})
        EXPECT_EQ(parse_position(c.text), std::optional<int>(c.tenths)) << c.text;
}

TEST(Position, RefusesWhatIsNoPosition) {
    // Refused here: a decimal without E or W, two decimals, a point with no digit on one side, a
    // comma, a plus sign, a sign before a lettered form, spaces, and anything past 180.0 degrees
    // such as "180.1E" or "1801".
    for (const std::string text : {"", "E", "19.2", "19.25E", "19.E", ".5E", "19,2E", "+192", "192E ", " 192",
                                   "180.1E", "1801", "-1801", "19.2N", "-19.2E", "12x", "999999E"})
        EXPECT_EQ(parse_position(text), std::nullopt) << '"' << text << '"';
}

}  // namespace
}  // namespace quorvel
