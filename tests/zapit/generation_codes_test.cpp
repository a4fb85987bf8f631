// The code-rate and inversion numbers of every generation, and names beyond ISO-8859-1 in the layouts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api4_documents.h"
#include "channellist/channel_fixture.h"
#include "generation_lists.h"
#include "receivers/receiver_conversion.h"

namespace quorvel {
namespace {

using testing::elements_named;
using testing::every_generation;
using testing::generation_label;
using testing::is_layout;
using testing::read_elements;
using testing::XmlElement;

// Marks a generation that has no number of its own for a code rate; number_in then falls back to
// that generation's auto.
constexpr int no_number = -1;

// Each code rate by the number each generation writes for a DVB-S transponder, in the order
// old, new, api 2, api 3, api 4; where a generation has no number for it, it writes its auto.
// api 2 and 3 write the combined code, whose DVB-S part is the drivers' 1/2 to 8/9 and auto;
// the new layout's receivers know no rate beyond 8/9.
struct FecRow {
    // The code rate's name; the tests match the "auto" and "none" rows by this text.
    std::string rate;
    // Indexed by static_cast<int>(Generation), so the enumerators must run 0 to 4 in the order the
    // comment above gives: old, new, api 2, api 3, api 4.
    int numbers[5];
};
// Inside one column no two code rates share a number, so a written number identifies its rate. The
// api 4 column runs 0 to 12, which lets the first test put every rate into one api 4 source.
const std::vector<FecRow> fec_table{
    {"none", {15, 0, no_number, no_number, 0}},
    {"1/2", {1, 1, 1, 1, 1}},
    {"2/3", {2, 2, 2, 2, 2}},
    {"3/4", {3, 3, 3, 3, 3}},
    {"4/5", {no_number, 4, 4, 4, 4}},
    {"5/6", {4, 5, 5, 5, 5}},
    {"6/7", {no_number, 6, 6, 6, 6}},
    {"7/8", {5, 7, 7, 7, 7}},
    {"8/9", {no_number, 8, 8, 8, 8}},
    {"auto", {0, 9, 9, 9, 9}},
    {"3/5", {no_number, no_number, no_number, no_number, 10}},
    {"9/10", {no_number, no_number, no_number, no_number, 11}},
    {"2/5", {no_number, no_number, no_number, no_number, 12}},
};

// Gives the number a transponder with this rate should carry once converted to the generation. For
// example, "4/5" into the old layout has no number there, so the loop finds the auto row and
// returns its old-layout 0. "3/5" into api 2 returns 9 the same way.
int number_in(const FecRow& row, Generation generation) {
    const int number = row.numbers[static_cast<int>(generation)];
    if (number != no_number) return number;
    for (const FecRow& auto_row : fec_table)
        if (auto_row.rate == "auto") return auto_row.numbers[static_cast<int>(generation)];
    // Only reached if the table has no "auto" row.
    return no_number;
}

// A services file of the generation with one transponder for each of the given transponder
// attribute texts (fec and inversion), each with one channel.
std::string services_with(Generation generation, const std::vector<std::string>& transponders) {
    // Each transponder gets id 1000+i and frequency 10700000+10000*i, so i=2 gives id 1002 and
    // 10720000. No two transponders share an id or frequency, and each channel reuses its
    // transponder's id as service id and in its name.
    std::string body;
    for (std::size_t i = 0; i < transponders.size(); ++i) {
        const std::string id = std::to_string(1000 + i);
        const std::string frequency = std::to_string(10700000 + 10000 * i);
        // The layouts use long attribute names and carry the channel inside a transponder element.
        // The old layout writes a four-digit service type with a channel_nr, and the new layout
        // writes a two-digit type.
        if (is_layout(generation))
            body += "<transponder id=\"" + id + "\" onid=\"0001\" frequency=\"" + frequency +
                    "\" symbol_rate=\"27500000\" polarization=\"0\" " + transponders[i] + ">\n" +
                    "<channel service_id=\"" + id + "\" name=\"C" + id + "\" service_type=\"" +
                    (generation == Generation::old_layout ? "0001\" channel_nr=\"0\"" : "01\"") + "/>\n</transponder>\n";
        else
            // The receiver reads a plain code rate only beside a sys.
            body += "<TS id=\"" + id + "\" on=\"0001\" frq=\"" + frequency + "\" sr=\"27500000\" pol=\"0\" " +
                    transponders[i] + (generation == Generation::api4 ? " sys=\"0\"" : "") + ">\n<S i=\"" + id +
                    "\" n=\"C" + id + "\" t=\"1\"/>\n</TS>\n";
    }
    // The layouts are declared ISO-8859-1 and have no api attribute; only the new layout carries a
    // position. The api generations are declared UTF-8 and write the enumerator's value as their
    // api number, so the api 2 to api 4 enumerators must equal their api numbers.
    switch (generation) {
    case Generation::old_layout:
        return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n<sat name=\"S\" diseqc=\"0\">\n" + body +
               "</sat>\n</zapit>\n";
    case Generation::new_layout:
        return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n<sat name=\"S\" diseqc=\"0\" "
               "position=\"192\">\n" + body + "</sat>\n</zapit>\n";
    default:
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"" +
               std::to_string(static_cast<int>(generation)) + "\">\n<sat name=\"S\" position=\"192\">\n" + body +
               "</sat>\n</zapit>\n";
    }
}

// The layouts name the code rate and inversion attributes differently from the api generations;
// every test reads and writes through these two helpers.
std::string fec_attribute(Generation generation) { return is_layout(generation) ? "fec_inner" : "fec"; }
std::string inversion_attribute(Generation generation) { return is_layout(generation) ? "inversion" : "inv"; }

// Returns the transponders in document order, and the tests line them up index by index with the
// order they were written in. A document with no layout transponders is taken as an api one, so an
// empty result means neither kind was found.
std::vector<XmlElement> transponders_of(const std::string& services) {
    const auto all = read_elements(services);
    const auto layout = elements_named(all, "transponder");
    return layout.empty() ? elements_named(all, "TS") : layout;
}

// The source is named services.xml, and the fourth and fifth fields, the bouquets source among
// them, stay empty. A failed conversion is only recorded by EXPECT_TRUE. The callers' size
// assertions then stop at the empty services it leaves behind.
ReceiverDocuments convert_services(Generation target, const std::string& services) {
    ReceiverRequest request{target, "19.2E", {"services.xml", services}, std::nullopt, std::nullopt};
    ReceiverDocuments documents;
    std::string error;
    EXPECT_TRUE(make_receiver_documents(request, documents, error)) << error;
    return documents;
}

// One api 4 source holds every rate, numbered 0 to 12, and is converted into each generation. For
// example, "9/10" (api 4 number 11) must come out as 0 in the old layout, and "none" as 9 in api
// 2, since those generations fall back to auto.
TEST(GenerationCodes, EveryCodeRateIsWrittenWithTheTargetsNumberOrAsAuto) {
    std::vector<std::string> transponders;
    for (const FecRow& row : fec_table)
        transponders.push_back("fec=\"" + std::to_string(row.numbers[static_cast<int>(Generation::api4)]) + "\"");
    const std::string source = services_with(Generation::api4, transponders);
    for (Generation target : every_generation) {
        const auto written = transponders_of(convert_services(target, source).services);
        ASSERT_EQ(written.size(), fec_table.size()) << generation_label(target);
        for (std::size_t i = 0; i < fec_table.size(); ++i)
            EXPECT_EQ(written[i][fec_attribute(target)], std::to_string(number_in(fec_table[i], target)))
                << generation_label(target) << " " << fec_table[i].rate;
    }
}

// The opposite direction: each generation's own numbers are converted into api 4 and must give the
// api 4 number of the same rate. Rows the generation has no number for are left out, so api 2 and
// 3 send no "none".
TEST(GenerationCodes, EveryGenerationsNumbersAreReadAsTheirCodeRates) {
    for (Generation source : every_generation) {
        std::vector<std::string> transponders;
        std::vector<std::string> expected;  // api 4 numbers
        for (const FecRow& row : fec_table) {
            const int number = row.numbers[static_cast<int>(source)];
            // The new layout is read as the layouts' conversions write it: 0 auto, 15 none.
            if (number == no_number || (source == Generation::new_layout && row.rate == "none")) continue;
            transponders.push_back(fec_attribute(source) + "=\"" + std::to_string(number) + "\"");
            expected.push_back(std::to_string(row.numbers[static_cast<int>(Generation::api4)]));
        }
        // A number the generation does not use, and none at all, leave the choice to the tuner.
        transponders.push_back(fec_attribute(source) + "=\"29\"");
        // 29 lies outside every column, so every generation reads it as api 4 auto, 9. The empty
        // text after it leaves the attribute out entirely.
        expected.push_back("9");
        transponders.push_back("");
        expected.push_back("9");
        // Checks the new layout's own reading: 0 gives api 4 auto (9), and 15 gives api 4 none
        // (0).
        if (source == Generation::new_layout) {
            transponders.push_back("fec_inner=\"0\"");
            expected.push_back("9");
            transponders.push_back("fec_inner=\"15\"");
            expected.push_back("0");
        }
        const auto written = transponders_of(convert_services(Generation::api4, services_with(source, transponders)).services);
        ASSERT_EQ(written.size(), expected.size()) << generation_label(source);
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(written[i]["fec"], expected[i]) << generation_label(source) << " " << transponders[i];
    }
}

// Only rates both layouts number are sent: 1/2, 2/3 and 3/4 keep their numbers, while 5/6 goes old
// 4 to new 5 and 7/8 goes old 5 to new 7, and back the other way.
TEST(GenerationCodes, TheLayoutConversionsAgreeWithTheTablesWhereBothLayoutsHaveANumber) {
    // Between the layouts convert runs the layouts' own conversions.
    for (const auto& [from, to] : {std::pair{Generation::old_layout, Generation::new_layout},
                                   std::pair{Generation::new_layout, Generation::old_layout}}) {
        std::vector<std::string> transponders;
        std::vector<const FecRow*> rows;
        for (const FecRow& row : fec_table) {
            if (row.numbers[static_cast<int>(from)] == no_number || row.numbers[static_cast<int>(to)] == no_number)
                continue;
            // These carry the old layout's codes (0, 15), which the new layout is read with.
            if (row.rate == "auto" || row.rate == "none") continue;
            transponders.push_back("fec_inner=\"" + std::to_string(row.numbers[static_cast<int>(from)]) + "\"");
            rows.push_back(&row);
        }
        const auto written = transponders_of(convert_services(to, services_with(from, transponders)).services);
        ASSERT_EQ(written.size(), rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(written[i]["fec_inner"], std::to_string(rows[i]->numbers[static_cast<int>(to)]))
                << generation_label(to) << " " << rows[i]->rate;
    }
}

// Expected values depend only on the source, so every target must write the same inversion number
// in its own attribute name.
TEST(GenerationCodes, InversionIsCarriedBetweenTheNewLayoutAndTheApiGenerations) {
    // 0 off, 1 on, 2 auto; a source without one is auto.
    for (Generation source : {Generation::new_layout, Generation::api2, Generation::api3, Generation::api4}) {
        const std::string attribute = inversion_attribute(source);
        std::vector<std::string> transponders{attribute + "=\"0\"", attribute + "=\"1\"", attribute + "=\"2\""};
        // The new layout's 0 is the placeholder of the conversions that know no inversion.
        std::vector<std::string> expected{source == Generation::new_layout ? "2" : "0", "1", "2"};
        // Only the api sources get an empty inversion text, which must give auto (2); new-layout
        // sources are not tested without one.
        if (source != Generation::new_layout) {
            transponders.push_back("");
            expected.push_back("2");
        }
        const std::string services = services_with(source, transponders);
        for (Generation target : {Generation::new_layout, Generation::api2, Generation::api3, Generation::api4}) {
            // A new-layout source is not converted into the new layout itself; api sources are
            // still converted into their own generation.
            if (target == source && is_layout(source)) continue;
            const auto written = transponders_of(convert_services(target, services).services);
            ASSERT_EQ(written.size(), expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i)
                EXPECT_EQ(written[i][inversion_attribute(target)], expected[i])
                    << generation_label(source) << " to " << generation_label(target) << " " << transponders[i];
        }
    }
}

TEST(GenerationCodes, ListsWithoutInversionGiveAutoWhicheverWayTheyTake) {
    // The channel-list conversion into the new layout writes its placeholder 0 for the old
    // layout and for DVB lists; straight or through it, the api generations get auto, which
    // lets the tuner find the inversion of an inverting LNB.
    const std::string old_services = services_with(Generation::old_layout, {"fec_inner=\"3\""});
    // A DVB channel list built from a default Channel serves as the second source that carries no
    // inversion.
    const std::string dvb = testing::channel_bytes(testing::Channel{});
    const std::string old_through_new = convert_services(Generation::new_layout, old_services).services;
    const std::string dvb_through_new = convert_services(Generation::new_layout, dvb).services;
    // .at(0) throws if the conversion produced no transponder, and the test fails on that instead
    // of reading past the end.
    EXPECT_EQ(transponders_of(old_through_new).at(0)["inversion"], "0");
    EXPECT_EQ(transponders_of(dvb_through_new).at(0)["inversion"], "0");
    for (Generation target : {Generation::api2, Generation::api3, Generation::api4}) {
        // Covers each source both straight and after the new-layout pass, so the placeholder 0 is
        // never carried into an api generation.
        for (const std::string& source : {old_services, dvb, old_through_new, dvb_through_new})
            EXPECT_EQ(transponders_of(convert_services(target, source).services).at(0)["inv"], "2")
                << generation_label(target) << "\n" << source;
    }
}

TEST(GenerationNames, CharactersBeyondLatin1GoThroughTheLayoutsAsReferences) {
    // The euro sign, CJK, a character beyond the basic plane, Latin-1 letters and markup.
    const std::string sat_name = "Astra \xE2\x82\xAC";
    const std::string name = "\xE4\xB8\xAD\xE6\x96\x87 \xC3\x84 & <\"\xF0\x9F\x98\x80\">";
    const std::string services =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"4\">\n<sat name=\"" + sat_name +
        "\" position=\"192\">\n<TS id=\"0001\" on=\"0001\" frq=\"11954000\" sr=\"27500000\" fec=\"3\" pol=\"0\">\n"
        "<S i=\"0001\" n=\"\xE4\xB8\xAD\xE6\x96\x87 \xC3\x84 &amp; &lt;&quot;\xF0\x9F\x98\x80&quot;&gt;\" t=\"1\"/>\n"
        "</TS>\n</sat>\n</zapit>\n";
    const std::string bouquets =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"4\">\n<Bouquet name=\"" + sat_name + "\">\n"
        "<S i=\"0001\" n=\"\xE4\xB8\xAD\xE6\x96\x87 \xC3\x84 &amp; &lt;&quot;\xF0\x9F\x98\x80&quot;&gt;\" t=\"0001\" "
        "on=\"0001\" s=\"192\"/>\n</Bouquet>\n</zapit>\n";
    // Collects every name and n attribute in document order, for the sat or bouquet first and then
    // the channel. Comparing them with the raw UTF-8 strings only holds if read_elements hands
    // back attribute values with references and entities resolved.
    const auto names = [](const std::string& document) {
        std::vector<std::string> found;
        for (const XmlElement& element : read_elements(document))
            for (const char* attribute : {"name", "n"})
                if (element.has(attribute)) found.push_back(element[attribute]);
        return found;
    };
    const std::vector<std::string> services_names{sat_name, name}, bouquets_names{sat_name, name};

    // The source is api 4 UTF-8 with both services and bouquets, converted into each layout and
    // then checked on the way back.
    for (Generation layout : {Generation::old_layout, Generation::new_layout}) {
        SCOPED_TRACE(generation_label(layout));
        ReceiverRequest request{layout, "", {"services.xml", services}, std::nullopt,
                                ReceiverSource{"ubouquets.xml", bouquets}};
        ReceiverDocuments there;
        std::string error;
        ASSERT_TRUE(make_receiver_documents(request, there, error)) << error;
        for (const std::string* written : {&there.services, &there.bouquets}) {
            // Characters the ISO-8859-1 layouts cannot hold must appear as hexadecimal numeric
            // character references, in both the services and the bouquets document.
            EXPECT_NE(written->find("&#x20AC;"), std::string::npos) << *written;
            EXPECT_NE(written->find("&#x4E2D;&#x6587;"), std::string::npos) << *written;
            EXPECT_NE(written->find("&#x1F600;"), std::string::npos) << *written;
            // Declared ISO-8859-1 and written in ASCII, nothing replaced by a question mark.
            for (char c : *written) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << *written;
            // The search starts after the XML declaration's closing "?>", whose own question mark
            // would otherwise match.
            EXPECT_EQ(written->find('?', written->find("?>") + 2), std::string::npos) << *written;
        }
        EXPECT_EQ(names(there.services), services_names);
        EXPECT_EQ(names(there.bouquets), bouquets_names);

        // Back, also by way of the other layout through the layouts' own conversions.
        std::vector<ReceiverDocuments> layouts{there};
        const Generation other = layout == Generation::old_layout ? Generation::new_layout : Generation::old_layout;
        ReceiverDocuments converted;
        // Converts this layout's output into the other layout, which runs the layouts' own
        // conversions; the names must come through unchanged.
        ASSERT_TRUE(make_receiver_documents({other, "", {"services.xml", there.services}, std::nullopt,
                                             ReceiverSource{"bouquets.xml", there.bouquets}},
                                            converted, error))
            << error;
        EXPECT_EQ(names(converted.services), services_names);
        EXPECT_EQ(names(converted.bouquets), bouquets_names);
        layouts.push_back(converted);
        for (const ReceiverDocuments& documents : layouts) {
            ReceiverDocuments back;
            ASSERT_TRUE(make_receiver_documents({Generation::api4, "19.2E", {"services.xml", documents.services},
                                                 std::nullopt, ReceiverSource{"bouquets.xml", documents.bouquets}},
                                                back, error))
                << error;
            EXPECT_EQ(names(back.services), services_names);
            EXPECT_EQ(names(back.bouquets), bouquets_names);
            // Api 4 is declared UTF-8, so the channel name's leading characters must come back as
            // raw UTF-8 bytes rather than as references.
            EXPECT_NE(back.services.find("\xE4\xB8\xAD\xE6\x96\x87"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace quorvel
