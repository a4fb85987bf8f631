// Every generation into every other and back: the values come back wherever the middle one holds them.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "api4_documents.h"
#include "channellist/channel_fixture.h"
#include "generation_lists.h"
#include "receivers/receiver_conversion.h"

namespace quorvel {
namespace {

using testing::AttributeMeaning;
using testing::ElementMeaning;
using testing::every_generation;
using testing::generation_label;
using testing::generation_list;
using testing::generation_meaning;
using testing::is_layout;
using testing::Kind;

// One element as its consumer reads it: numbers as numbers, code rates by name, names decoded.
struct Reading {
    std::string element;
    std::string level;
    std::map<std::string, std::string> values;  // by meaning
};

std::vector<Reading> read_list(const std::string& document, Generation generation, bool bouquets) {
    bool parsed = false;
    const auto elements = testing::read_elements(document, &parsed);
    EXPECT_TRUE(parsed) << document;
    const auto meaning = generation_meaning(generation);
    std::vector<Reading> readings;
    std::string network;
    for (const auto& element : elements) {
        if (element.name == "zapit") continue;
        const bool entry = bouquets && element.name != "Bouquet";
        if (!entry && (element.name == "sat" || element.name == "terrestrial" || element.name == "cable"))
            network = element.name;
        // A transponder's attributes are those of its network's kind.
        const std::string name = entry ? "entry"
                                 : element.name == "TS" && network != "sat" ? "TS " + network
                                                                            : element.name;
        const auto found = meaning.find(name);
        if (found == meaning.end()) {
            readings.push_back({element.name, "unexpected element", {}});
            continue;
        }
        Reading reading{entry ? element.name : name, found->second.level, {}};
        for (const AttributeMeaning& attribute : found->second.attributes) {
            if (!element.has(attribute.attribute)) {
                reading.values[attribute.key] = "<absent>";
                continue;
            }
            const std::string text = element[attribute.attribute];
            try {
                switch (attribute.kind) {
                case Kind::text: reading.values[attribute.key] = text; break;
                case Kind::hex: reading.values[attribute.key] = std::to_string(std::stoul(text, nullptr, 16)); break;
                case Kind::decimal: reading.values[attribute.key] = std::to_string(std::stoll(text)); break;
                case Kind::fec: reading.values[attribute.key] = testing::code_rate(generation, std::stoi(text)); break;
                case Kind::combined: {
                    const testing::CombinedMeaning combined = testing::combined_meaning(std::stoi(text));
                    reading.values["fec"] = combined.rate;
                    reading.values["system"] = combined.system;
                    reading.values["modulation"] = combined.modulation;
                    break;
                }
                }
            } catch (const std::exception&) {
                reading.values[attribute.key] = "unreadable '" + text + "'";
            }
        }
        readings.push_back(reading);
    }
    return readings;
}

// Whether the generation has a place for the value at that element.
bool holds(Generation generation, const Reading& reading, const std::string& key) {
    const auto meaning = generation_meaning(generation);
    for (const auto& [name, element] : meaning) {
        if (element.level != reading.level) continue;
        if ((reading.level == "network" || reading.level == "transponder") && name != reading.element) continue;
        for (const AttributeMeaning& attribute : element.attributes)
            if (attribute.key == key || (attribute.kind == Kind::combined && (key == "system" || key == "modulation")))
                return true;
    }
    return false;
}

// The networks the generation has no element for are left out with everything they hold.
std::vector<Reading> what_fits(const std::vector<Reading>& readings, Generation generation) {
    const auto meaning = generation_meaning(generation);
    std::vector<Reading> kept;
    bool network_kept = true;
    for (const Reading& reading : readings) {
        if (reading.level == "network") network_kept = meaning.count(reading.element) != 0;
        if (network_kept) kept.push_back(reading);
    }
    return kept;
}

struct Leg {
    bool ok;
    ReceiverDocuments documents;
    std::string error;
};

Leg convert(Generation target, const std::string& services, const std::string& bouquets) {
    // A position for the satellites of a source that has none; those with their own keep it.
    ReceiverRequest request{target, "13E", {"services.xml", services}, std::nullopt,
                            ReceiverSource{"bouquets.xml", bouquets}};
    Leg leg;
    leg.ok = make_receiver_documents(request, leg.documents, leg.error);
    return leg;
}

// What a satellite transponder's code rate, system and modulation are after the middle
// generation wrote them: what it has no code for becomes the auto of the system.
std::map<std::string, std::string> through_middle(const Reading& reading, Generation middle) {
    std::map<std::string, std::string> values;
    if (reading.element != "TS" && reading.element != "transponder") return values;
    if (!reading.values.count("fec")) return values;
    const std::string rate = reading.values.at("fec");
    const auto value_or = [&](const char* key, const char* fallback) {
        const auto found = reading.values.find(key);
        return found == reading.values.end() || found->second == "<absent>" ? std::string(fallback) : found->second;
    };
    const std::string system = value_or("system", "0");
    const std::string modulation = value_or("modulation", "0");
    if (middle == Generation::api4) return values;
    if (is_layout(middle)) {
        values["fec"] = testing::fec_codes(middle).count(rate) ? rate : "auto";
        return values;
    }
    values = {{"fec", "auto"}, {"system", system == "1" ? "1" : "0"}, {"modulation", system == "1" ? "6" : "0"}};
    for (const testing::CombinedMeaning& combined : testing::combined_codes())
        if (combined.system == values["system"] && combined.rate == rate &&
            (combined.system == "0" || combined.modulation == modulation))
            values = {{"fec", rate}, {"system", combined.system}, {"modulation", combined.modulation}};
    return values;
}

// Compares the source with what came back through the middle generation, value by value.
void expect_values_back(const std::vector<Reading>& source, const std::vector<Reading>& back, Generation generation,
                        Generation middle, const std::string& file) {
    const std::vector<Reading> expected = what_fits(source, middle);
    ASSERT_EQ(back.size(), expected.size()) << file;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(back[i].element, expected[i].element) << file << " element " << i;
        const std::map<std::string, std::string> through = through_middle(expected[i], middle);
        for (const auto& [key, value] : expected[i].values) {
            if (!holds(middle, expected[i], key)) continue;
            // Between the layouts the layouts' own conversions decide what a code rate the
            // old layout has no number for becomes.
            if (key == "fec" && through.count("fec") && through.at("fec") != value && is_layout(generation) &&
                is_layout(middle))
                continue;
            const std::string wanted = through.count(key) ? through.at(key) : value;
            EXPECT_EQ(back[i].values.at(key), wanted) << file << " <" << expected[i].element << "> " << i << " " << key;
        }
    }
}

// What the first conversion writes and leaves out: the lists hold 2 satellites, 3 satellite
// transponders (2 of them DVB-S2 in api 4) and 4 satellite channels (3 with pids); api 3 and 4
// add a terrestrial network with 1 transponder and a cable network with 2, 1 channel each.
std::string expected_count_line(Generation source, Generation target) {
    const bool networks = source == Generation::api3 || source == Generation::api4;
    const bool target_networks = target == Generation::api3 || target == Generation::api4;
    const bool pids = !is_layout(source);
    // Only the layouts cannot say DVB-S2.
    const bool dvb_s2 = !is_layout(source) && is_layout(target);
    // 3/5 of the api lists has no number in the layouts; the old layout's none has no code of
    // its own in api 2 and 3. Between the layouts their own conversions carry the codes.
    const bool as_auto = (!is_layout(source) && is_layout(target)) ||
                         (is_layout(source) && (target == Generation::api2 || target == Generation::api3) &&
                          source == Generation::old_layout);
    std::string line = std::string(generation_label(target)) + ": 2 satellites";
    if (networks && target_networks) line += ", 1 terrestrial network, 1 cable network, 6 transponders";
    else line += ", 3 transponders";
    if (dvb_s2) line += " (2 DVB-S2)";
    line += networks && target_networks ? ", 7 channels" : ", 4 channels";
    line += ", 3 bouquet entries (0 not found in services) written";
    std::vector<std::string> left_out;
    if (networks && !target_networks) {
        left_out.push_back("1 terrestrial network (1 transponder)");
        left_out.push_back("1 cable network (2 transponders)");
    }
    if (pids && is_layout(target)) left_out.push_back("the pids of 3 channels");
    for (std::size_t i = 0; i < left_out.size(); ++i) line += (i == 0 ? "; " : ", ") + left_out[i];
    if (!left_out.empty()) line += " left out";
    if (as_auto) line += "; 1 transponder with a code rate or modulation the target has no code for, written as auto";
    return line + ".";
}

TEST(GenerationRoundTrip, EveryPairGivesTheSourcesValuesBackWhereTheMiddleHoldsThem) {
    for (Generation source : every_generation) {
        const testing::GenerationList list = generation_list(source);
        const auto source_services = read_list(list.services, source, false);
        const auto source_bouquets = read_list(list.bouquets, source, true);
        for (Generation middle : every_generation) {
            // A layout is never converted into itself.
            if (source == middle && is_layout(source)) continue;
            const std::string pair = std::string(generation_label(source)) + " to " + generation_label(middle);
            SCOPED_TRACE(pair);
            const Leg there = convert(middle, list.services, list.bouquets);
            ASSERT_TRUE(there.ok) << there.error;
            EXPECT_EQ(receiver_summary(middle, there.documents.counts, true), expected_count_line(source, middle));
            if (source == middle) {
                // The same generation is rewritten through the model: nothing changes.
                expect_values_back(source_services, read_list(there.documents.services, source, false), source,
                                   source, "services");
                expect_values_back(source_bouquets, read_list(there.documents.bouquets, source, true), source,
                                   source, "bouquets");
                continue;
            }
            const Leg back = convert(source, there.documents.services, there.documents.bouquets);
            ASSERT_TRUE(back.ok) << back.error;
            EXPECT_EQ(back.documents.counts.unmatched_entries, 0);
            expect_values_back(source_services, read_list(back.documents.services, source, false), source, middle,
                               "services");
            expect_values_back(source_bouquets, read_list(back.documents.bouquets, source, true), source, middle,
                               "bouquets");
        }
    }
}

TEST(GenerationRoundTrip, TheListsUseEveryValueTheirGenerationCarries) {
    // Otherwise a value could go missing in a round trip without any comparison noticing.
    for (Generation generation : every_generation) {
        SCOPED_TRACE(generation_label(generation));
        const testing::GenerationList list = generation_list(generation);
        std::set<std::string> seen, absent_somewhere;
        for (const auto& readings : {read_list(list.services, generation, false),
                                     read_list(list.bouquets, generation, true)})
            for (const Reading& reading : readings) {
                ASSERT_NE(reading.level, "unexpected element") << reading.element;
                for (const auto& [key, value] : reading.values)
                    if (value != "<absent>") seen.insert(reading.element + "." + key);
            }
        for (const auto& [name, element] : generation_meaning(generation))
            for (const AttributeMeaning& attribute : element.attributes) {
                const std::string element_name =
                    name != "entry" ? name : is_layout(generation) ? "channel" : "S";
                EXPECT_TRUE(seen.count(element_name + "." + attribute.key)) << element_name << "." << attribute.key;
            }
    }
}

TEST(GenerationRoundTrip, DvbS2KnownFromSatellitesXmlIsCountedWhereverTheTargetCannotSayIt) {
    // The receiver knows 11954 MHz vertical at 19.2E as DVB-S2 8PSK and 12000 MHz at 30.0W as DVB-S.
    const std::string satellites =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<satellites>\n<sat name=\"Astra\" position=\"192\">\n"
        "<transponder frequency=\"11954000\" symbol_rate=\"27500000\" polarization=\"1\" system=\"1\" "
        "modulation=\"2\"/>\n</sat>\n<sat name=\"Hispasat\" position=\"-300\">\n"
        "<transponder frequency=\"12000000\" symbol_rate=\"29900000\" polarization=\"0\" system=\"0\" "
        "modulation=\"1\"/>\n</sat>\n</satellites>\n";
    testing::Channel vertical;
    vertical.polarization = 1;
    const std::string dvb = testing::channel_bytes(vertical);
    struct Case {
        Generation target;
        std::string services;
        const char* what;
        const char* combined;  // api 2 and 3 say DVB-S2 8PSK 3/4 in the code; the layouts cannot
    };
    const std::vector<Case> table{
        {Generation::old_layout, generation_list(Generation::new_layout).services, "new to old", nullptr},
        {Generation::new_layout, generation_list(Generation::old_layout).services, "old to new", nullptr},
        {Generation::api2, generation_list(Generation::new_layout).services, "new to api 2", "21"},
        {Generation::api3, generation_list(Generation::old_layout).services, "old to api 3", "21"},
        {Generation::new_layout, dvb, "DVB list to new", nullptr},
        {Generation::old_layout, dvb, "DVB list to old", nullptr},
    };
    for (const Case& c : table) {
        ReceiverRequest request{c.target, "19.2E", {"services.xml", c.services},
                                ReceiverSource{"satellites.xml", satellites}, std::nullopt};
        ReceiverDocuments documents;
        std::string error;
        ASSERT_TRUE(make_receiver_documents(request, documents, error)) << c.what << ": " << error;
        const std::string line = receiver_summary(c.target, documents.counts, false);
        if (c.combined) {
            EXPECT_EQ(documents.counts.dvb_s2, 0) << c.what;
            EXPECT_EQ(line.find("DVB-S2"), std::string::npos) << c.what << ": " << line;
            EXPECT_EQ(testing::elements_named(testing::read_elements(documents.services), "TS").at(0)["fec"], c.combined)
                << c.what;
            continue;
        }
        EXPECT_EQ(documents.counts.dvb_s2, 1) << c.what;
        EXPECT_NE(line.find(" (1 DVB-S2), "), std::string::npos) << c.what << ": " << line;
    }
}

TEST(GenerationRoundTrip, SystemAndModulationComeFromTheSourceElseFromSatellitesXml) {
    // satellites.xml disagrees with the api 4 list; for an api 3 list it wins only where the
    // code says DVB-S, which tools that know no DVB-S2 write for everything.
    const std::string satellites =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<satellites>\n<sat name=\"Astra\" position=\"192\">\n"
        "<transponder frequency=\"11954000\" symbol_rate=\"27500000\" polarization=\"1\" system=\"0\" "
        "modulation=\"1\"/>\n<transponder frequency=\"10744000\" symbol_rate=\"22000000\" polarization=\"0\" "
        "system=\"1\" modulation=\"2\"/>\n</sat>\n</satellites>\n";
    const std::string api3_dvb_s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"3\">\n<sat name=\"Astra\" position=\"192\">\n"
        "<TS id=\"0441\" on=\"0001\" frq=\"11954000\" inv=\"2\" sr=\"27500000\" fec=\"21\" pol=\"1\"/>\n"
        "<TS id=\"0442\" on=\"0001\" frq=\"10744000\" inv=\"2\" sr=\"22000000\" fec=\"5\" pol=\"0\"/>\n"
        "<TS id=\"0443\" on=\"0001\" frq=\"12000000\" inv=\"2\" sr=\"22000000\" fec=\"3\" pol=\"0\"/>\n"
        "</sat>\n</zapit>\n";
    struct Case {
        const char* what;
        std::string services;
        std::vector<std::string> expected;  // sys, mod and fec of the first three satellite transponders
    };
    for (const Case& c : {Case{"api 4", generation_list(Generation::api4).services, {"1 9 3", "1 0 10", "0 0 5"}},
                          Case{"api 3", api3_dvb_s, {"1 9 3", "1 9 5", "0 0 3"}}}) {
        ReceiverRequest request{Generation::api4, "", {"services.xml", c.services},
                                ReceiverSource{"satellites.xml", satellites}, std::nullopt};
        ReceiverDocuments documents;
        std::string error;
        ASSERT_TRUE(make_receiver_documents(request, documents, error)) << error;
        std::vector<std::string> tuning;
        bool on_sat = false;
        for (const auto& element : testing::read_elements(documents.services)) {
            if (element.name == "sat" || element.name == "terrestrial" || element.name == "cable")
                on_sat = element.name == "sat";
            if (element.name == "TS" && on_sat && tuning.size() < 3)
                tuning.push_back(element["sys"] + " " + element["mod"] + " " + element["fec"]);
        }
        EXPECT_EQ(tuning, c.expected) << c.what;
    }
}

TEST(GenerationRoundTrip, TheModelWritesALayoutAsTheChannelListConversionDoes) {
    // A DVB list by way of an api generation comes out of the model's layout writer with the
    // bytes the channel-list conversion writes straight from the list. Record codes 5 and 8
    // and above are left out: that conversion writes 5 as 5/6 in the new layout and as 7/8 in
    // the old one, and carries codes from 8 on unchanged.
    const std::uint8_t fec_codes[] = {0, 1, 2, 3, 4, 6, 7, 2};
    std::string list;
    for (int i = 0; i < 16; ++i) {
        testing::Channel c;
        c.tsid = static_cast<std::uint16_t>(0x0400 + i / 2);
        c.sid = static_cast<std::uint16_t>(0x6d00 + (i * 37) % 23);
        c.onid = static_cast<std::uint16_t>(1 + i % 3);
        c.frequency = static_cast<std::uint16_t>(10700 + 147 * (i / 2));
        c.symbol_rate = i % 2 ? 27500 : 22000;
        c.fec = fec_codes[(i / 2) % 8];
        c.polarization = static_cast<std::uint8_t>(i % 2);
        c.diseqc = 3;
        c.service_type = static_cast<std::uint8_t>(i % 3 == 0 ? 0x19 : 1 + i % 9);
        c.name = i == 0 ? "Sat \xC4lpha & <Co> \xFF" : "K\xE4nal \"" + std::to_string(i) + "\" '";
        list += testing::channel_bytes(c);
    }
    for (const auto& [layout, middle] : {std::pair{ZapitLayout::new_layout, Generation::api4},
                                         std::pair{ZapitLayout::old_layout, Generation::api3},
                                         std::pair{ZapitLayout::old_layout, Generation::api2}}) {
        testing::FakeUi ui;
        const testing::Conversion direct = testing::convert_bytes(ui, list, layout);
        ASSERT_EQ(direct.result, 1);
        ReceiverDocuments there, back;
        std::string error;
        // The position the layouts' placeholder stands for.
        ASSERT_TRUE(make_receiver_documents({middle, "0", {"list.dvb", list}, std::nullopt, std::nullopt}, there, error))
            << error;
        const Generation target = layout == ZapitLayout::new_layout ? Generation::new_layout : Generation::old_layout;
        ASSERT_TRUE(make_receiver_documents({target, "", {"services.xml", there.services}, std::nullopt, std::nullopt},
                                            back, error))
            << error;
        // Except where the channel-list conversion writes placeholders into the new layout: its
        // inversion 0 and code rate 0 stand for nothing known, which the model writes as auto.
        std::string expected = direct.output;
        if (target == Generation::new_layout)
            for (const auto& [placeholder, written] : {std::pair{"inversion=\"0\"", "inversion=\"2\""},
                                                       std::pair{"fec_inner=\"0\"", "fec_inner=\"9\""}})
                for (auto at = expected.find(placeholder); at != std::string::npos; at = expected.find(placeholder, at))
                    expected.replace(at, std::string_view(placeholder).size(), written);
        EXPECT_EQ(back.services, expected) << generation_label(middle);
    }
}

TEST(GenerationRoundTrip, TheGivenPositionGoesOnlyToSatellitesWithoutOne) {
    const std::string transponder =
        "<transponder id=\"0001\" onid=\"0001\" frequency=\"11954000\" inversion=\"0\" symbol_rate=\"27500000\" "
        "fec_inner=\"3\" polarization=\"0\">\n<channel service_id=\"0001\" name=\"A\" service_type=\"01\"/>\n"
        "</transponder>\n";
    // The new layout's placeholder 0, and a position of its own.
    const std::string new_layout = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n"
                                   "<sat name=\"A\" diseqc=\"0\" position=\"0\">\n" + transponder + "</sat>\n"
                                   "<sat name=\"B\" diseqc=\"1\" position=\"-300\">\n" + transponder + "</sat>\n"
                                   "</zapit>\n";
    // In api 4, 0 is a position of its own (0.0 degrees).
    const std::string api4 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"4\">\n"
                             "<sat name=\"A\" position=\"0\"/>\n<sat name=\"B\" position=\"-300\"/>\n</zapit>\n";
    for (const auto& [source, expected] : {std::pair{new_layout, std::vector<std::string>{"130", "-300"}},
                                           std::pair{api4, std::vector<std::string>{"0", "-300"}}}) {
        for (Generation target : {Generation::api2, Generation::api3, Generation::api4}) {
            ReceiverDocuments documents;
            std::string error;
            ASSERT_TRUE(make_receiver_documents({target, "13E", {"services.xml", source}, std::nullopt, std::nullopt},
                                                documents, error))
                << error;
            std::vector<std::string> positions;
            for (const auto& sat : testing::elements_named(testing::read_elements(documents.services), "sat"))
                positions.push_back(sat["position"]);
            EXPECT_EQ(positions, expected) << generation_label(target) << "\n" << source;
        }
    }
}

}  // namespace
}  // namespace quorvel
