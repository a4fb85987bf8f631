// The four rule sets, one line at a time: every step, its order and its guards.
#include "revision/line_converters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

struct LineCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Each case starts from a fresh copy of its input, because rewrite_line edits the string in place.
// A failing case is reported by its name, and the loop goes on with the rest.
void expect_rewrites(RuleSet rules, const std::vector<LineCase>& cases) {
    for (const auto& c : cases) {
        std::string line = c.input;
        rewrite_line(rules, line);
        EXPECT_EQ(line, c.expected) << c.name;
    }
}

// Up to two CRs in front of the final LF are dropped and a third is kept: CR CR CR LF comes out as
// one CR LF. A CR inside the line is left where it is, and a line without an LF keeps its text as
// it is.
TEST(RewriteLine, LineEndsBecomeOneLineFeedInEveryRuleSet) {
    for (RuleSet rules : {RuleSet::services_old_to_new, RuleSet::services_new_to_old,
                          RuleSet::bouquets_old_to_new, RuleSet::bouquets_new_to_old}) {
        expect_rewrites(rules, {
            {"LF", "<zapit>\n", "<zapit>\n"},
            {"CR LF", "<zapit>\r\n", "<zapit>\n"},
            {"CR CR LF", "<zapit>\r\r\n", "<zapit>\n"},
            {"CR CR CR LF keeps one CR", "<zapit>\r\r\r\n", "<zapit>\r\n"},
            {"CR inside the line stays", "<za\rpit>\r\n", "<za\rpit>\n"},
            {"no line end", "</zapit>", "</zapit>"},
            {"empty", "", ""},
        });
    }
}

// Old to new puts position="0" behind the closing quote of diseqc's value and inversion="0" in
// front of every symbol_rate=. It drops the leading 00 of a service type, removes channel_nr="0"
// with its blank, and maps fec_inner 5 to 7 and 4 to 5. The zero-byte case turns a 4 into 5 and a
// 5 into 7 on one line, so a 4 is not carried on to 7, and a zero byte does not end the line.
TEST(RewriteLine, ServicesOldToNew) {
    // An attribute already on the line stops the matching insertion: position="192" keeps its
    // value and no second inversion is added. A diseqc value that is unquoted or not closed gets
    // no position, and upper-case names match nothing.
    expect_rewrites(RuleSet::services_old_to_new, {
        {"sat", "\t<sat name=\"Example Sat\" diseqc=\"1\">\r\n",
         "\t<sat name=\"Example Sat\" diseqc=\"1\" position=\"0\">\n"},
        {"transponder",
         "<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" symbol_rate=\"27500\" fec_inner=\"4\" polarization=\"1\">\n",
         "<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" inversion=\"0\" symbol_rate=\"27500\" fec_inner=\"5\" polarization=\"1\">\n"},
        {"channel", "<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"0001\" channel_nr=\"0\"/>\n",
         "<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"01\"/>\n"},
        {"two-character diseqc gets position behind its quote", "<sat diseqc=\"12\">",
         "<sat diseqc=\"12\" position=\"0\">"},
        {"diseqc at the line end: appended", "<sat diseqc=\"1\"", "<sat diseqc=\"1\" position=\"0\""},
        {"diseqc value not closed on the line", "<sat diseqc=\"1\n", "<sat diseqc=\"1\n"},
        {"diseqc without a quoted value", "<sat diseqc=1>", "<sat diseqc=1>"},
        {"position already there", "<sat diseqc=\"1\" position=\"192\">", "<sat diseqc=\"1\" position=\"192\">"},
        {"inversion already there", "<t inversion=\"1\" symbol_rate=\"1\">", "<t inversion=\"1\" symbol_rate=\"1\">"},
        {"every symbol_rate gets one inversion", "symbol_rate=symbol_rate=",
         "inversion=\"0\" symbol_rate=inversion=\"0\" symbol_rate="},
        {"service type 0010", "service_type=\"0010\"", "service_type=\"10\""},
        {"service type 0100 stays", "service_type=\"0100\"", "service_type=\"0100\""},
        {"channel_nr other than 0 stays", "<c channel_nr=\"5\"/>", "<c channel_nr=\"5\"/>"},
        {"fec 5 to 7", "fec_inner=\"5\"", "fec_inner=\"7\""},
        {"fec 7 stays", "fec_inner=\"7\"", "fec_inner=\"7\""},
        {"fec 3 stays", "fec_inner=\"3\"", "fec_inner=\"3\""},
        {"case matters", "<SAT DISEQC=\"1\" SYMBOL_RATE=\"1\">", "<SAT DISEQC=\"1\" SYMBOL_RATE=\"1\">"},
        {"zero byte inside the line: edits on both sides",
         std::string("fec_inner=\"4\"\0fec_inner=\"5\"\r\n", 29),
         std::string("fec_inner=\"5\"\0fec_inner=\"7\"\n", 28)},
    });
}

// New to old undoes those steps. position="0" and inversion="0" go with their blank, and fec_inner
// 5 becomes 4 and 7 becomes 5, so a 7 stops at 5 rather than going on to 4. Every service type
// gets 00 in front, whatever its length. channel_nr="0" follows the value's closing quote unless
// channel_nr is already there or the quote is missing.
TEST(RewriteLine, ServicesNewToOld) {
    expect_rewrites(RuleSet::services_new_to_old, {
        {"sat", "<sat name=\"Example Sat\" diseqc=\"1\" position=\"0\">\r\n", "<sat name=\"Example Sat\" diseqc=\"1\">\n"},
        {"transponder",
         "<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" inversion=\"0\" symbol_rate=\"27500\" fec_inner=\"7\" polarization=\"1\">\n",
         "<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" symbol_rate=\"27500\" fec_inner=\"5\" polarization=\"1\">\n"},
        {"channel", "<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"01\"/>\n",
         "<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"0001\" channel_nr=\"0\"/>\n"},
        {"one-digit service type: channel_nr behind its quote", "<c service_type=\"1\"/>",
         "<c service_type=\"001\" channel_nr=\"0\"/>"},
        {"four-digit service type: channel_nr behind its quote", "<c service_type=\"0001\"/>",
         "<c service_type=\"000001\" channel_nr=\"0\"/>"},
        {"channel_nr already there", "<c service_type=\"01\" channel_nr=\"3\"/>",
         "<c service_type=\"0001\" channel_nr=\"3\"/>"},
        {"service type value not closed", "<c service_type=\"01", "<c service_type=\"0001"},
        {"position and inversion other than 0 stay", "<s position=\"1\" inversion=\"1\">",
         "<s position=\"1\" inversion=\"1\">"},
        {"fec 5 to 4", "fec_inner=\"5\"", "fec_inner=\"4\""},
        {"fec 4 stays", "fec_inner=\"4\"", "fec_inner=\"4\""},
    });
}

TEST(RewriteLine, BouquetsOldToNew) {
    expect_rewrites(RuleSet::bouquets_old_to_new, {
        {"channel", "<channel serviceID=\"6d66\" name=\"Example TV\" onid=\"0001\"/>\r\n",
         "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\n"},
        {"short onid", "<c onid=\"1\"/>", "<c tsid=\"????\" onid=\"1\" sat_position=\"0\"/>"},
        {"long onid", "<c onid=\"000001\"/>", "<c tsid=\"????\" onid=\"000001\" sat_position=\"0\"/>"},
        {"two onids: two placeholders, one sat_position", "<c onid=\"0001\" onid=\"0002\"/>",
         "<c tsid=\"????\" onid=\"0001\" sat_position=\"0\" tsid=\"????\" onid=\"0002\"/>"},
        {"already has a tsid", "<c tsid=\"0401\" onid=\"0001\" sat_position=\"0\"/>",
         "<c tsid=\"0401\" onid=\"0001\" sat_position=\"0\"/>"},
        {"onid value cut by the line end", "<c onid=\"0001\n", "<c tsid=\"????\" onid=\"0001\n"},
        {"bouquet line untouched", "<Bouquet name=\"Favourites\" hidden=\"0\">\n",
         "<Bouquet name=\"Favourites\" hidden=\"0\">\n"},
    });
}

// A tsid attribute is removed with its blank and its whole value, whatever its length. In the case
// with three tsids, the two equal to the first are removed and 0402 stays. A tsid whose value is
// not closed stays, and sat_position is removed only when it is 0.
TEST(RewriteLine, BouquetsNewToOld) {
    expect_rewrites(RuleSet::bouquets_new_to_old, {
        {"channel", "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"0401\" onid=\"0001\" sat_position=\"0\"/>\r\n",
         "<channel serviceID=\"6d66\" name=\"Example TV\" onid=\"0001\"/>\n"},
        {"placeholder", "<c tsid=\"????\" onid=\"0001\"/>", "<c onid=\"0001\"/>"},
        {"short tsid does not eat the next attribute", "<c tsid=\"41\" onid=\"0001\"/>", "<c onid=\"0001\"/>"},
        {"long tsid removed whole", "<c tsid=\"040100\" onid=\"0001\"/>", "<c onid=\"0001\"/>"},
        {"every exact occurrence, another value stays",
         "<c tsid=\"0401\" a=\"1\" tsid=\"0401\" tsid=\"0402\"/>", "<c a=\"1\" tsid=\"0402\"/>"},
        {"tsid value not closed on the line", "<c tsid=\"0401\n", "<c tsid=\"0401\n"},
        {"sat_position other than 0 stays", "<c onid=\"1\" sat_position=\"192\"/>", "<c onid=\"1\" sat_position=\"192\"/>"},
    });
}

// Quotes are counted from the line start. A pattern inside a quoted value neither triggers a step
// nor counts as the attribute that would block one, and a quote left open hides everything after
// it. The line end is still normalised inside a value that is not closed.
TEST(RewriteLine, PatternsInsideQuotedValuesAreLeftAlone) {
    struct Case {
        RuleSet rules;
        LineCase line;
    };
    const std::vector<Case> cases = {
        {RuleSet::bouquets_old_to_new,
         {"onid= in a name", "<channel serviceID=\"1\" name=\"Info onid=3\" onid=\"0001\"/>\n",
          "<channel serviceID=\"1\" name=\"Info onid=3\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\n"}},
        {RuleSet::bouquets_old_to_new,
         {" tsid= in a name does not count as a tsid", "<c name=\"a tsid=1\" onid=\"0001\"/>",
          "<c name=\"a tsid=1\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>"}},
        {RuleSet::bouquets_old_to_new,
         {"a quote left open hides the rest", "<c name=\"x onid=\"1\"/>", "<c name=\"x onid=\"1\"/>"}},
        {RuleSet::services_old_to_new,
         {"symbol_rate= as a name", "<channel service_id=\"1\" name=\"symbol_rate=\" service_type=\"0001\" channel_nr=\"0\"/>\n",
          "<channel service_id=\"1\" name=\"symbol_rate=\" service_type=\"01\"/>\n"}},
        {RuleSet::services_old_to_new,
         {" inversion= in a name does not count as an inversion",
          "<t name=\"x inversion=\" symbol_rate=\"27500\">", "<t name=\"x inversion=\" inversion=\"0\" symbol_rate=\"27500\">"}},
        {RuleSet::services_old_to_new,
         {"diseqc= in the sat name", "<sat name=\"A diseqc=\" diseqc=\"1\">",
          "<sat name=\"A diseqc=\" diseqc=\"1\" position=\"0\">"}},
        {RuleSet::services_new_to_old,
         {"service_type= as a name", "<c name=\"service_type=\" service_type=\"01\"/>",
          "<c name=\"service_type=\" service_type=\"0001\" channel_nr=\"0\"/>"}},
        {RuleSet::bouquets_new_to_old,
         {" tsid= in a name", "<c name=\"a tsid=\" tsid=\"0401\" onid=\"0001\"/>", "<c name=\"a tsid=\" onid=\"0001\"/>"}},
        {RuleSet::bouquets_new_to_old,
         {"line ends are normalised inside a value too", "<c name=\"open\r\n", "<c name=\"open\n"}},
    };
    // Each case runs under its own rule set, wrapped as a one-case list.
    for (const auto& c : cases) expect_rewrites(c.rules, {c.line});
}

}  // namespace
}  // namespace quorvel
