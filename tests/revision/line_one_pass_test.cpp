// The one-pass line rewriting against the steps one by one, on generated lines.
#include "revision/line_converters.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/fake_ui.h"

namespace quorvel {
namespace {

constexpr RuleSet all_rule_sets[] = {RuleSet::services_old_to_new, RuleSet::services_new_to_old,
                                     RuleSet::bouquets_old_to_new, RuleSet::bouquets_new_to_old};

// What a whole file becomes when every line takes the steps: the slow, obvious form.
std::string convert_step_by_step(RuleSet rules, std::string_view input) {
    std::string output;
    for (std::size_t from = 0; from < input.size();) {
        const std::size_t feed = input.find('\n', from);
        const std::size_t end = feed == std::string_view::npos ? input.size() : feed + 1;
        std::string line(input.substr(from, end - from));
        from = end;
        rewrite_line(rules, line);
        for (char c : line) {
            if (c == '\n') output += '\r';
            output += c;
        }
    }
    return output;
}

// Lines made of the pieces the rules react to: every attribute name of the four rule sets,
// names that only end like them, values the rules test for, quotes, blanks, '=' and line ends.
class LineMaker {
public:
    explicit LineMaker(unsigned seed) : random_(seed) {}

    std::string line() {
        std::string text = pick({"<channel", "<transponder", "\t<sat", "", "\t\t<c"});
        const int parts = static_cast<int>(random_() % 7);
        for (int i = 0; i < parts; ++i) text += part();
        text += pick({"/>", ">", "", "\"", " "});
        text += pick({"\n", "\r\n", "\r\r\n", "\r\r\r\n", "\r", "", "\n", "\n"});
        return text;
    }

private:
    std::string pick(std::initializer_list<const char*> choices) {
        return *(choices.begin() + random_() % choices.size());
    }

    std::string value() {
        return pick({"0", "1", "4", "5", "7", "00", "0001", "0019", "01", "????", "0401", "", "12", "a tsid=1",
                     "onid=3", "x\" b=\"y"});
    }

    std::string part() {
        // Mostly plain attributes, now and then something that is not one.
        const std::string name = pick({"diseqc", "position", "symbol_rate", "inversion", "service_type",
                                       "channel_nr", "fec_inner", "onid", "tsid", "sat_position", "name",
                                       "service_id", "serviceID", "xdiseqc", "sat_", "my_onid", "id"});
        switch (random_() % 12) {
        case 0: return pick({" ", "\t", "\"", "=", "\r", " \"quoted = text\""});
        case 1: return "\t" + name + "=\"" + value() + "\"";
        case 2: return " " + name + "=" + value();
        case 3: return " " + name + "=\"" + value();
        case 4: return name + "=\"" + value() + "\"";
        default: return " " + name + "=\"" + value() + "\"";
        }
    }

    std::mt19937 random_;
};

TEST(OnePassRewriting, GivesTheBytesOfTheStepsOnGeneratedLines) {
    LineMaker maker(20240611);
    for (RuleSet rules : all_rule_sets) {
        int in_one_pass = 0, lines = 0;
        for (int file = 0; file < 300; ++file) {
            std::string input;
            for (int i = 0; i < 12; ++i) input += maker.line();
            for (std::size_t from = 0; from < input.size(); ++lines) {
                const std::size_t feed = input.find('\n', from);
                const std::size_t end = feed == std::string::npos ? input.size() : feed + 1;
                const std::string line = input.substr(from, end - from);
                from = end;
                std::string one_pass;
                if (!rewrite_line_in_one_pass(rules, line, one_pass)) continue;
                ++in_one_pass;
                ASSERT_EQ(one_pass, convert_step_by_step(rules, line)) << static_cast<int>(rules) << ": " << line;
            }
            testing::FakeUi ui;
            std::string output;
            ASSERT_EQ(convert_lines(ui, rules, input, output), 1);
            ASSERT_EQ(output, convert_step_by_step(rules, input)) << static_cast<int>(rules) << ": " << input;
        }
        // The comparison means something only if the one pass took a fair share of the lines.
        EXPECT_GT(in_one_pass, lines / 4) << static_cast<int>(rules);
        EXPECT_LT(in_one_pass, lines) << static_cast<int>(rules);
    }
}

TEST(OnePassRewriting, DeclinesLinesWhereTheStepsCouldInteract) {
    struct Case {
        RuleSet rules;
        const char* line;
    };
    const Case cases[] = {
        {RuleSet::services_old_to_new, "<sat xdiseqc=\"1\">\n"},                 // holds "diseqc=" inside a name
        {RuleSet::services_old_to_new, "<t a=1 fec_inner=\"5\">\n"},              // an unquoted value
        {RuleSet::services_old_to_new, "<sat\tdiseqc=\"1\">\n"},                  // no space in front of the name
        {RuleSet::bouquets_new_to_old, "<c x=\"1\"tsid=\"0401\" onid=\"1\"/>\n"},  // no blank between attributes
        {RuleSet::bouquets_old_to_new, "<c onid=\"0001/>\n"},                     // value left open
    };
    for (const Case& c : cases) {
        std::string output = "kept";
        EXPECT_FALSE(rewrite_line_in_one_pass(c.rules, c.line, output)) << c.line;
        EXPECT_EQ(output, "kept");
    }
}

}  // namespace
}  // namespace quorvel
