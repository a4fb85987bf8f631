// The api 4 export in memory: every mapping rule, the bouquets lookup, satellites.xml, errors.
#include "receivers/receiver_conversion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "api4_documents.h"
#include "channellist/channel_fixture.h"
#include "receivers/satellites_xml.h"
#include "convert/messages.h"

namespace quorvel {
namespace {

using testing::Channel;
using testing::channel_bytes;
using testing::elements_named;
using testing::read_elements;
using testing::XmlElement;

// The outcome of one in-memory export. services() and bouquets() parse the written texts again and
// give an empty vector when a text does not parse.
struct Export {
    bool ok;
    ReceiverDocuments documents;
    std::string error;
    std::vector<XmlElement> services() const { return read_elements(documents.services); }
    std::vector<XmlElement> bouquets() const { return read_elements(documents.bouquets); }
};

// Builds an api 4 request whose input is always named in.file. The bouquets and satellites sources
// are added only when given, named bouquets.xml and satellites.xml, which are the names the error
// messages quote.
Export run(const std::string& input, const std::string& position = "13E", const std::string* bouquets = nullptr,
           const std::string* satellites = nullptr) {
    ReceiverRequest request{Generation::api4, position, {"in.file", input}, std::nullopt, std::nullopt};
    if (bouquets) request.bouquets = ReceiverSource{"bouquets.xml", *bouquets};
    if (satellites) request.satellites = ReceiverSource{"satellites.xml", *satellites};
    Export result;
    // make_receiver_documents reports success and fills either the documents or the error.
    result.ok = make_receiver_documents(request, result.documents, result.error);
    return result;
}

// A zapit document with no api attribute around the given body, declaring the given encoding.
std::string services_xml(const std::string& encoding, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n<zapit>\n" + body + "</zapit>\n";
}

// One transponder of a services file with its channels, in the new layout unless the
// attributes say otherwise.
std::string sat(const std::string& transponders, const std::string& sat_attributes = "position=\"0\"") {
    // The sat is always named Hot Bird with diseqc 0. Passing "" as the attributes leaves out
    // position, which gives the old layout.
    return "<sat name=\"Hot Bird\" diseqc=\"0\" " + sat_attributes + ">\n" + transponders + "</sat>\n";
}

// The whole services document is compared byte for byte, so any change to spacing, order or line
// endings shows here.
TEST(Api4Dvb, WritesTheReceiversFormatExactly) {
    // The diseqc and the inversion are what the channel-list conversion writes into the new
    // layout, so the list gives the same file directly and through that layout.
    Channel first;  // 0441, 6d66, onid 1, 11954 MHz, 27500 kS/s, fec 3, pol 0, type 1
    first.name = "Hot Bird";
    // The second record copies the first and then changes its ids, tuning and type. Its name holds
    // quotes, a Latin-1 byte, markup characters and the byte 0x8A. The 0x8A is split off so that
    // the hex escape does not swallow the 2.
    Channel second = first;
    second.sid = 0x1133;
    second.tsid = 0x2af8;
    second.onid = 0x013e;
    second.frequency = 10719;
    second.fec = 4;
    second.polarization = 1;
    second.service_type = 0x19;
    second.name = "BBC \"F\xE4rst\" <&> \x8A" "2";
    auto result = run(channel_bytes(first) + channel_bytes(second), "13E");
    ASSERT_TRUE(result.ok) << result.error;
    // Expected: CR LF and tabs, position 130 from 13E, frq in Hz from MHz, inv 2, fec 3 and 4 as 2
    // and 3, and mod and sys 0 without a satellites.xml. The type is hexadecimal without padding.
    // In the name, quotes and markup are escaped, the Latin-1 byte becomes two UTF-8 bytes and
    // 0x8A is gone.
    EXPECT_EQ(result.documents.services,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<zapit api=\"4\">\r\n"
              "\t<sat name=\"Hot Bird\" position=\"130\" diseqc=\"0\" uncommited=\"-1\">\r\n"
              "\t\t<TS id=\"0441\" on=\"0001\" frq=\"11954000\" inv=\"2\" sr=\"27500000\" fec=\"2\" pol=\"0\" "
              "mod=\"0\" sys=\"0\">\r\n"
              "\t\t\t<S i=\"6d66\" n=\"Hot Bird\" t=\"1\" s=\"0\" num=\"0\" f=\"0\"/>\r\n"
              "\t\t</TS>\r\n"
              "\t\t<TS id=\"2af8\" on=\"013e\" frq=\"10719000\" inv=\"2\" sr=\"27500000\" fec=\"3\" pol=\"1\" "
              "mod=\"0\" sys=\"0\">\r\n"
              "\t\t\t<S i=\"1133\" n=\"BBC &quot;F\xC3\xA4rst&quot; &lt;&amp;&gt; 2\" t=\"19\" s=\"0\" num=\"0\" "
              "f=\"0\"/>\r\n"
              "\t\t</TS>\r\n"
              "\t</sat>\r\n"
              "</zapit>\r\n");
    // Without a bouquets source the bouquets document is empty.
    EXPECT_EQ(result.documents.bouquets, "");
    // With false, the summary leaves out the bouquet part.
    EXPECT_EQ(receiver_summary(Generation::api4, result.documents.counts, false), "api 4: 1 satellite, 2 transponders, 2 channels written.");
}

TEST(Api4Dvb, FecCodesBecomeTheReceiversCodeRates) {
    // Pairs of a list fec code and the api 4 code it must become. Codes 0, 1, 8 and 255 all give
    // 9.
    const std::vector<std::pair<int, std::string>> table{{0, "9"}, {1, "9"}, {2, "1"}, {3, "2"}, {4, "3"},
                                                         {5, "5"}, {6, "5"}, {7, "7"}, {8, "9"}, {255, "9"}};
    std::string list;
    for (std::size_t i = 0; i < table.size(); ++i) {
        Channel c;
        // Each record gets its own tsid, so each becomes a TS of its own. Because TSs come out
        // ordered by tsid, the i-th TS carries the i-th code.
        c.tsid = static_cast<std::uint16_t>(i + 1);
        c.fec = static_cast<std::uint8_t>(table[i].first);
        list += channel_bytes(c);
    }
    auto result = run(list);
    ASSERT_TRUE(result.ok) << result.error;
    auto ts = elements_named(result.services(), "TS");
    ASSERT_EQ(ts.size(), table.size());
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(ts[i]["fec"], table[i].second) << table[i].first;
}

TEST(Api4Dvb, GroupsAsTheChannelListConversionDoes) {
    // Out of order in the file; the sat takes the first record's cleaned name, the
    // transponder the attributes of its lowest service id.
    Channel late{.tsid = 0x0010, .sid = 0x0002, .frequency = 12000, .name = "  First \x86In File "};
    Channel low{.tsid = 0x0002, .sid = 0x0009, .frequency = 11000};
    Channel lower{.tsid = 0x0010, .sid = 0x0001, .frequency = 12500};
    // Three bytes after the last record do not fail the list.
    auto result = run(channel_bytes(late) + channel_bytes(low) + channel_bytes(lower) + "DVS");
    ASSERT_TRUE(result.ok) << result.error;
    auto all = result.services();
    EXPECT_EQ(elements_named(all, "sat")[0]["name"], "First In File");
    auto ts = elements_named(all, "TS");
    ASSERT_EQ(ts.size(), 2u);
    // TSs are sorted by tsid, although 0010 comes first in the file.
    EXPECT_EQ(ts[0]["id"], "0002");
    EXPECT_EQ(ts[1]["id"], "0010");
    // TS 0010 takes 12500 MHz from lower, whose service id 0001 is below late's 0002. It does not
    // take the 12000 of the record read first.
    EXPECT_EQ(ts[1]["frq"], "12500000");
    auto services = elements_named(all, "S");
    ASSERT_EQ(services.size(), 3u);
    // Services follow their TS and go by service id inside it: 0009 on TS 0002 first, then 0001
    // and 0002.
    EXPECT_EQ(services[1]["i"], "0001");
    EXPECT_EQ(services[2]["i"], "0002");
}

TEST(Api4Dvb, ListWithoutNameOrChannels) {
    Channel nameless{.name = "   "};
    auto result = run(channel_bytes(nameless));
    ASSERT_TRUE(result.ok);
    // A name of only spaces falls back to this fixed text.
    EXPECT_EQ(elements_named(result.services(), "sat")[0]["name"], "unknown (not defined in DVB)");
}

TEST(Api4Services, FecOfBothLayouts) {
    struct Case {
        std::string fec_attribute;  // empty: none
        std::string new_layout, old_layout;
    };
    // Each row gives fec_inner, the new-layout result and the old-layout result. The new layout
    // keeps 1, 3, 4, 5 and 7 and turns 0 into 9. The old layout maps 4, 5 and 7 to 5, 7 and 9. In
    // both layouts 15 gives 0 and a missing attribute gives 9.
    const std::vector<Case> table{{"0", "9", "9"}, {"1", "1", "1"}, {"3", "3", "3"}, {"4", "4", "5"},
                                  {"5", "5", "7"}, {"7", "7", "9"}, {"15", "0", "0"}, {"", "9", "9"}};
    for (const Case& c : table) {
        const std::string fec = c.fec_attribute.empty() ? "" : " fec_inner=\"" + c.fec_attribute + "\"";
        const std::string channel = "<channel service_id=\"0001\" name=\"A\" service_type=\"01\"/>\n";
        // New layout: the transponder has an inversion and the sat a position.
        auto newer = run(services_xml("UTF-8", sat("<transponder id=\"0001\" onid=\"0001\" frequency=\"11836000\" "
                                                   "inversion=\"0\" symbol_rate=\"27500000\"" + fec + ">\n" +
                                                   channel + "</transponder>\n")));
        // Old layout: there is no inversion, and the empty attributes leave the sat without a
        // position.
        auto older = run(services_xml("UTF-8", sat("<transponder id=\"0001\" onid=\"0001\" frequency=\"11836000\" "
                                                   "symbol_rate=\"27500000\"" + fec + ">\n" + channel +
                                                   "</transponder>\n", "")));
        ASSERT_TRUE(newer.ok && older.ok) << newer.error << older.error;
        EXPECT_EQ(elements_named(newer.services(), "TS")[0]["fec"], c.new_layout) << "new " << c.fec_attribute;
        EXPECT_EQ(elements_named(older.services(), "TS")[0]["fec"], c.old_layout) << "old " << c.fec_attribute;
    }
}

TEST(Api4Services, SmallValuesAreMegahertzAndKilosymbols) {
    struct Case {
        std::string frequency, symbol_rate;
        std::string frq, sr;
    };
    // Values below 20000 for frequency and below 50000 for symbol rate are multiplied by 1000.
    // 20000 and 50000 are taken as they stand. Leading zeros are read as decimal, so 011836 is
    // 11836.
    const std::vector<Case> table{{"11836", "27500", "11836000", "27500000"},
                                  {"11836000", "27500000", "11836000", "27500000"},
                                  {"19999", "49999", "19999000", "49999000"},
                                  {"20000", "50000", "20000", "50000"},
                                  {"011836", "022000", "11836000", "22000000"}};
    for (const Case& c : table) {
        auto result = run(services_xml(
            "UTF-8", sat("<transponder id=\"0001\" onid=\"0001\" frequency=\"" + c.frequency + "\" inversion=\"0\" "
                         "symbol_rate=\"" + c.symbol_rate + "\" fec_inner=\"3\" polarization=\"1\">\n"
                         "<channel service_id=\"0001\" name=\"A\" service_type=\"01\"/>\n</transponder>\n")));
        ASSERT_TRUE(result.ok) << result.error;
        auto ts = elements_named(result.services(), "TS")[0];
        EXPECT_EQ(ts["frq"], c.frq) << c.frequency;
        EXPECT_EQ(ts["sr"], c.sr) << c.symbol_rate;
        // Polarization 1 passes through unchanged.
        EXPECT_EQ(ts["pol"], "1");
    }
}

TEST(Api4Services, NamesTypesAndAttributeOrder) {
    // ISO-8859-1 as our layouts declare it: a raw byte and a character reference; the
    // type is hexadecimal in both widths; attributes in an order of their own.
    const std::string latin1 = services_xml(
        "iso-8859-1",
        "<sat diseqc=\"1\" name=\"S&#252;d &amp; Nord\">\n"
        "<transponder symbol_rate=\"27500\" polarization=\"0\" fec_inner=\"5\" frequency=\"12109\" onid=\"0085\" "
        "id=\"0402\">\n"
        "<channel service_type=\"0019\" name=\"M\xF6we &#228; &lt;1&gt;\" channel_nr=\"0\" service_id=\"0A0B\"/>\n"
        "<channel name=\"Zwei\" service_id=\"0a0c\" service_type=\"1f\" channel_nr=\"0\"/>\n"
        "</transponder>\n</sat>\n");
    // The attributes come in another order and the sat has no position, so this is the old layout:
    // fec 5 becomes 7, and 12109 and 27500 are multiplied by 1000.
    auto result = run(latin1);
    ASSERT_TRUE(result.ok) << result.error;
    // The character reference becomes UTF-8 ü, and the ampersand is escaped again on writing.
    EXPECT_NE(result.documents.services.find("<sat name=\"S\xC3\xBC" "d &amp; Nord\" position=\"130\""),
              std::string::npos);
    EXPECT_NE(result.documents.services.find("<TS id=\"0402\" on=\"0085\" frq=\"12109000\" inv=\"2\" sr=\"27500000\" "
                                             "fec=\"7\" pol=\"0\" mod=\"0\" sys=\"0\">"),
              std::string::npos)
        << result.documents.services;
    // Service id 0A0B is written in lower case, and type 0019 gives 19. The raw byte 0xF6 and
    // &#228; both come out as UTF-8.
    EXPECT_NE(result.documents.services.find("<S i=\"0a0b\" n=\"M\xC3\xB6we \xC3\xA4 &lt;1&gt;\" t=\"19\""),
              std::string::npos);
    EXPECT_NE(result.documents.services.find("<S i=\"0a0c\" n=\"Zwei\" t=\"1f\""), std::string::npos);

    // The same channel from a UTF-8 file gives the same name.
    auto utf8 = run(services_xml("UTF-8", sat("<transponder id=\"0402\" onid=\"0085\" frequency=\"12109\" "
                                              "inversion=\"0\" symbol_rate=\"27500\" fec_inner=\"7\">\n"
                                              "<channel service_id=\"0a0b\" name=\"M\xC3\xB6we \xC3\xA4 &lt;1&gt;\" "
                                              "service_type=\"19\"/>\n</transponder>\n")));
    ASSERT_TRUE(utf8.ok) << utf8.error;
    // Read back through libxml2, &lt;1&gt; is <1>, so the UTF-8 source gives the same name as the
    // Latin-1 one.
    EXPECT_EQ(elements_named(utf8.services(), "S")[0]["n"], "M\xC3\xB6we \xC3\xA4 <1>");
}

TEST(Api4Services, EverySatIsWrittenAtTheGivenPosition) {
    const std::string ts = "<transponder id=\"0001\" onid=\"0001\" frequency=\"11836\" inversion=\"0\" "
                           "symbol_rate=\"27500\" fec_inner=\"3\">\n"
                           "<channel service_id=\"0001\" name=\"A\" service_type=\"01\"/>\n</transponder>\n";
    // Three sats with one, two and no transponders, all written at 30.0W.
    auto result = run(services_xml("UTF-8", sat(ts) + sat(ts + ts) + sat("")), "30.0W");
    ASSERT_TRUE(result.ok) << result.error;
    auto sats = elements_named(result.services(), "sat");
    ASSERT_EQ(sats.size(), 3u);
    // West is negative and in tenths: 30.0W is -300 for every sat, whatever position the source
    // gave it.
    for (const auto& s : sats) EXPECT_EQ(s["position"], "-300");
    // The empty sat still counts as a satellite, and the transponders add up to 1 + 2 + 0 = 3.
    EXPECT_EQ(receiver_summary(Generation::api4, result.documents.counts, false), "api 4: 3 satellites, 3 transponders, 3 channels written.");
}

// A services file with channels that bouquets name in several ways.
const std::string lookup_services = services_xml(
    "UTF-8",
    sat("<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" inversion=\"0\" symbol_rate=\"27500\" "
        "fec_inner=\"3\" polarization=\"1\">\n"
        "<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"01\"/>\n"
        "<channel service_id=\"0a0b\" name=\"\xC3\x84rger &amp; Co\" service_type=\"01\"/>\n"
        "</transponder>\n"
        "<transponder id=\"0402\" onid=\"0085\" frequency=\"12109500\" inversion=\"0\" symbol_rate=\"27500\" "
        "fec_inner=\"3\" polarization=\"0\">\n"
        "<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"01\"/>\n"
        "<channel service_id=\"2ee3\" name=\"Radio Eins\" service_type=\"02\"/>\n"
        "</transponder>\n"
        "<transponder id=\"0403\" onid=\"0085\" frequency=\"12150\" inversion=\"0\" symbol_rate=\"27500\" "
        "fec_inner=\"3\" polarization=\"0\">\n"
        "<channel service_id=\"2ee3\" name=\"Radio Eins\" service_type=\"02\"/>\n"
        "</transponder>\n"));

// One Bouquet with the given attributes, by default hidden 1 and locked 0, under a Latin-1
// declaration.
std::string bouquets_xml(const std::string& channels, const std::string& head = "name=\"Favourites\" hidden=\"1\" "
                                                                                "locked=\"0\"") {
    return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n<Bouquet " + head + ">\n" + channels +
           "</Bouquet>\n</zapit>\n";
}

TEST(Api4Bouquets, OldLayoutIsLookedUpByOnidThenByName) {
    const std::string bouquets = bouquets_xml(
        // by service id and onid: the second services channel 6d66 has onid 0085
        "<channel serviceID=\"6d66\" name=\"Renamed\" onid=\"0085\"/>\n"
        // onid unknown to services: by name, in another letter case (Latin-1 umlaut too)
        "<channel serviceID=\"0A0B\" name=\"\xE4RGER &amp; CO\" onid=\"0999\"/>\n"
        // no onid: by name; several match, the first in file order wins
        "<channel serviceID=\"2ee3\" name=\"radio eins\"/>\n"
        // nothing matches
        "<channel serviceID=\"7777\" name=\"Gone\" onid=\"0001\"/>\n");
    auto result = run(lookup_services, "19.2E", &bouquets);
    ASSERT_TRUE(result.ok) << result.error;
    // The name and its letter case come from the bouquet. frq is rounded to MHz, so 12109500 Hz
    // gives 12110. on comes from services, so the second entry's 0999 is written as 0001. s is 192
    // from 19.2E. The unmatched entry has t 0000 and no frq.
    EXPECT_EQ(result.documents.bouquets,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<zapit api=\"4\">\r\n"
              "\t<Bouquet name=\"Favourites\" hidden=\"1\" locked=\"0\" epg=\"0\">\r\n"
              "\t\t<S i=\"6d66\" n=\"Renamed\" t=\"0402\" on=\"0085\" s=\"192\" frq=\"12110\"/>\r\n"
              "\t\t<S i=\"0a0b\" n=\"\xC3\xA4RGER &amp; CO\" t=\"0401\" on=\"0001\" s=\"192\" frq=\"11836\"/>\r\n"
              "\t\t<S i=\"2ee3\" n=\"radio eins\" t=\"0402\" on=\"0085\" s=\"192\" frq=\"12110\"/>\r\n"
              "\t\t<S i=\"7777\" n=\"Gone\" t=\"0000\" on=\"0001\" s=\"192\"/>\r\n"
              "\t</Bouquet>\r\n"
              "</zapit>\r\n");
    // Five channels across three transponders, and four entries of which one is unmatched.
    EXPECT_EQ(receiver_summary(Generation::api4, result.documents.counts, true),
              "api 4: 1 satellite, 3 transponders, 5 channels, 4 bouquet entries (1 not found in services) written.");
}

TEST(Api4Bouquets, NewLayoutTakesItsTsid) {
    const std::string bouquets = bouquets_xml(
        // the tsid picks the third transponder, where the onid alone would give the second
        "<channel serviceID=\"2ee3\" name=\"Radio Eins\" tsid=\"0403\" onid=\"0085\" sat_position=\"0\"/>\n"
        // a tsid no services transponder has: the onid decides, and the services tsid is written
        "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"0999\" onid=\"0001\" sat_position=\"0\"/>\n"
        // a placeholder left open is no tsid
        "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"????\" onid=\"0085\" sat_position=\"0\"/>\n"
        // unmatched: written with the tsid it has
        "<channel serviceID=\"0001\" name=\"Lost\" tsid=\"4321\" onid=\"0002\" sat_position=\"0\"/>\n",
        "name=\"New\"");
    // A plain 192 is accepted as the position in tenths.
    auto result = run(lookup_services, "192", &bouquets);
    ASSERT_TRUE(result.ok) << result.error;
    auto bouquet = elements_named(result.bouquets(), "Bouquet");
    ASSERT_EQ(bouquet.size(), 1u);
    // The head here names only the bouquet, and hidden and locked are written as 0.
    EXPECT_EQ(bouquet[0]["hidden"], "0");
    EXPECT_EQ(bouquet[0]["locked"], "0");
    auto entries = elements_named(result.bouquets(), "S");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0]["t"] + " " + entries[0]["frq"], "0403 12150");
    EXPECT_EQ(entries[1]["t"] + " " + entries[1]["frq"], "0401 11836");
    EXPECT_EQ(entries[2]["t"] + " " + entries[2]["frq"], "0402 12110");
    // The unmatched entry keeps its own tsid and onid and gets the export's position, but no frq.
    EXPECT_EQ(entries[3]["t"] + " " + entries[3]["on"] + " " + entries[3]["s"], "4321 0002 192");
    EXPECT_FALSE(entries[3].has("frq"));
    EXPECT_EQ(result.documents.counts.unmatched_entries, 1);
}

// What the receiver does with the two files: every entry with a frequency must name a
// channel id that services.xml defines.
void expect_entries_resolve(const ReceiverDocuments& documents, int matched) {
    // Rebuilds every channel id from services.xml as channel_id computes it, then checks that each
    // bouquet entry with a frq names one of them. matched is how many such entries there must be.
    bool services_parsed = false, bouquets_parsed = false;
    auto services = read_elements(documents.services, &services_parsed);
    auto bouquets = read_elements(documents.bouquets, &bouquets_parsed);
    ASSERT_TRUE(services_parsed && bouquets_parsed);
    std::set<std::uint64_t> ids;
    long long position = 0, mhz = 0;
    unsigned tsid = 0, onid = 0;
    for (const auto& element : services) {
        // Elements come in document order, so each S takes the position of the last sat read and
        // the tuning of the last TS read.
        if (element.name == "sat") position = std::stoll(element["position"]);
        if (element.name == "TS") {
            // frq in Hz is rounded to MHz: 12109500 gives (12109500 + 500) / 1000 = 12110, the
            // same value a bouquet entry carries.
            mhz = (std::stoll(element["frq"]) + 500) / 1000;
            tsid = std::stoul(element["id"], nullptr, 16);
            onid = std::stoul(element["on"], nullptr, 16);
        }
        if (element.name == "S") ids.insert(testing::channel_id(position, mhz, tsid, onid,
                                                                std::stoul(element["i"], nullptr, 16)));
    }
    int resolved = 0;
    for (const auto& entry : elements_named(bouquets, "S")) {
        // Entries without frq are the unmatched ones and are not checked.
        if (!entry.has("frq")) continue;
        EXPECT_EQ(ids.count(testing::channel_id(std::stoll(entry["s"]), std::stoll(entry["frq"]),
                                                std::stoul(entry["t"], nullptr, 16), std::stoul(entry["on"], nullptr, 16),
                                                std::stoul(entry["i"], nullptr, 16))),
                  1u)
            << entry["n"];
        ++resolved;
    }
    EXPECT_EQ(resolved, matched);
}

TEST(Api4Bouquets, MatchedEntriesResolveToServicesChannelIds) {
    // Three entries match, one by onid, one by name and one by tsid. Service 1234 matches nothing.
    const std::string bouquets =
        bouquets_xml("<channel serviceID=\"6d66\" name=\"x\" onid=\"0085\"/>\n"
                     "<channel serviceID=\"0a0b\" name=\"\xC4rger &amp; Co\"/>\n"
                     "<channel serviceID=\"2ee3\" name=\"Radio Eins\" tsid=\"0403\" onid=\"0085\"/>\n"
                     "<channel serviceID=\"1234\" name=\"None\"/>\n") +
        "";
    // West, east and zero positions, so the position sum inside the channel id is tried with both
    // signs.
    for (const std::string position : {"30.0W", "19.2E", "0"}) {
        auto result = run(lookup_services, position, &bouquets);
        ASSERT_TRUE(result.ok) << result.error;
        expect_entries_resolve(result.documents, 3);
    }
}

// Four transponders of one sat at 13E. Each is looked for among the position 130 transponders of
// satellites.xml by polarization and by distance of at most 2 MHz.
TEST(Api4Satellites, MatchingTransponderGivesSystemModulationAndMissingFec) {
    const std::string services = services_xml(
        "UTF-8",
        sat("<transponder id=\"0001\" onid=\"0001\" frequency=\"11000\" inversion=\"0\" symbol_rate=\"27500\" "
            "fec_inner=\"0\" polarization=\"1\">\n<channel service_id=\"1\" name=\"A\" service_type=\"1\"/>\n"
            "</transponder>\n"
            "<transponder id=\"0002\" onid=\"0001\" frequency=\"12000\" inversion=\"0\" symbol_rate=\"27500\" "
            "fec_inner=\"3\" polarization=\"0\">\n<channel service_id=\"2\" name=\"B\" service_type=\"1\"/>\n"
            "</transponder>\n"
            "<transponder id=\"0003\" onid=\"0001\" frequency=\"12500\" inversion=\"0\" symbol_rate=\"27500\" "
            "fec_inner=\"3\" polarization=\"0\">\n<channel service_id=\"3\" name=\"C\" service_type=\"1\"/>\n"
            "</transponder>\n"
            "<transponder id=\"0004\" onid=\"0001\" frequency=\"12600\" inversion=\"0\" symbol_rate=\"27500\" "
            "fec_inner=\"3\" polarization=\"1\">\n<channel service_id=\"4\" name=\"D\" service_type=\"1\"/>\n"
            "</transponder>\n"));
    const std::string satellites =
        "<?xml version=\"1.0\"?>\n<satellites>\n"
        "<sat name=\"Elsewhere\" position=\"192\">\n"
        "<transponder frequency=\"12000000\" symbol_rate=\"27500000\" polarization=\"0\" fec_inner=\"2\" "
        "system=\"1\" modulation=\"5\"/>\n</sat>\n"
        "<sat name=\"Hot Bird\" position=\"130\">\n"
        // 11000: within 2 MHz, fec taken since the source has none; a nearer one wins
        "<transponder frequency=\"11002000\" symbol_rate=\"27500000\" polarization=\"1\" fec_inner=\"2\" "
        "system=\"1\" modulation=\"2\"/>\n"
        "<transponder frequency=\"10999500\" symbol_rate=\"27500000\" polarization=\"1\" fec_inner=\"3\" "
        "system=\"1\" modulation=\"4\"/>\n"
        // 12000: only other polarizations, other positions and 2.001 MHz away
        "<transponder frequency=\"12000000\" symbol_rate=\"27500000\" polarization=\"1\" fec_inner=\"2\" "
        "system=\"1\" modulation=\"2\"/>\n"
        "<transponder frequency=\"12002001\" symbol_rate=\"27500000\" polarization=\"0\" fec_inner=\"2\" "
        "system=\"1\" modulation=\"2\"/>\n"
        // 12500: the source's fec stays
        "<transponder frequency=\"12498\" symbol_rate=\"27500\" polarization=\"0\" fec_inner=\"5\" "
        "system=\"1\" modulation=\"2\"/>\n"
        // 12600: circular right counts as vertical; a nearer one of another system is no match
        "<transponder frequency=\"12600100\" symbol_rate=\"27500000\" polarization=\"1\" "
        "system=\"2\" modulation=\"1\"/>\n"
        "<transponder frequency=\"12600000\" symbol_rate=\"27500000\" polarization=\"3\" "
        "system=\"1\" modulation=\"2\"/>\n"
        "</sat>\n</satellites>\n";
    auto result = run(services, "13E", nullptr, &satellites);
    ASSERT_TRUE(result.ok) << result.error;
    auto ts = elements_named(result.services(), "TS");
    ASSERT_EQ(ts.size(), 4u);
    auto tuning = [](const XmlElement& e) { return e["sys"] + " " + e["mod"] + " " + e["fec"]; };
    // For 11000, both Hot Bird candidates lie within 2 MHz with polarization 1. 10999500 is
    // nearer, so its modulation 4 gives 10 and its fec 3 fills the source's missing one.
    EXPECT_EQ(tuning(ts[0]), "1 10 3");
    // For 12000, no candidate qualifies, so sys and mod stay 0 and the source's fec 3 is kept.
    EXPECT_EQ(tuning(ts[1]), "0 0 3");
    // For 12500, 12498 MHz is 2 MHz off and matches. Its modulation 2 gives 9, and the source's
    // fec 3 is kept over the 5.
    EXPECT_EQ(tuning(ts[2]), "1 9 3");
    // For 12600, the nearer system 2 transponder is skipped, and the one with polarization 3
    // matches vertical 1.
    EXPECT_EQ(tuning(ts[3]), "1 9 3");
}

TEST(Api4Satellites, TheReceiversCodesBecomeApi4Codes) {
    struct Case {
        unsigned code, system, expected;
    };
    // Rows of a satellites.xml modulation code, an unused system and the api 4 code: 1 gives 0, 2
    // gives 9, 4 gives 10, 5 gives 11, and the others give 6.
    const std::vector<Case> modulations{{1, 0, 0}, {2, 0, 9}, {4, 0, 10}, {5, 0, 11}, {0, 0, 6}, {3, 0, 6}, {9, 0, 6}};
    for (const Case& c : modulations) EXPECT_EQ(modulation_from_satellites(c.code), c.expected) << c.code;
    // The same fec code can differ by system: 6 gives 9 under DVB-S but 8 under DVB-S2, and 10
    // gives 6 under DVB-S but 9 under DVB-S2.
    const std::vector<Case> fecs{
        // DVB-S
        {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 5}, {5, 0, 7}, {10, 0, 6}, {15, 0, 0}, {0, 0, 9}, {6, 0, 9},
        {9, 0, 9},
        // DVB-S2
        {1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {4, 1, 5}, {5, 1, 7}, {6, 1, 8}, {7, 1, 10}, {8, 1, 4}, {9, 1, 11},
        {11, 1, 12}, {10, 1, 9}, {15, 1, 9}, {0, 1, 9}};
    for (const Case& c : fecs) EXPECT_EQ(fec_from_satellites(c.code, c.system), c.expected) << c.code << "/" << c.system;
    EXPECT_EQ(system_from_satellites(0), 0u);
    EXPECT_EQ(system_from_satellites(1), 1u);
    // Codes 0 and 1 give 0 and 1. Codes 2, 3 and 5 must test false, which matches the system 2
    // transponder being no match in the matching test above.
    for (unsigned other : {2u, 3u, 5u}) EXPECT_FALSE(system_from_satellites(other)) << other;
}

TEST(Api4Satellites, AReceiversOwnFileTunesItsTranspondersRight) {
    // As the receiver writes it: a DVB-S2 8PSK 3/5 and a DVB-S QPSK 5/6 transponder.
    const std::string satellites =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<satellites>\n"
        "<sat name=\"Hot Bird 13E\" flags=\"1\" position=\"130\">\n"
        "<transponder frequency=\"11954000\" symbol_rate=\"27500000\" polarization=\"0\" fec_inner=\"7\" "
        "system=\"1\" modulation=\"2\"/>\n"
        "<transponder frequency=\"10719000\" symbol_rate=\"27500000\" polarization=\"1\" fec_inner=\"4\" "
        "system=\"0\" modulation=\"1\"/>\n"
        "</sat>\n</satellites>\n";
    Channel s2;                // 11954 MHz horizontal
    s2.fec = 0;                // no code rate in the list: the receiver's file gives it
    Channel s;
    s.tsid = 0x2af8;
    s.frequency = 10719;
    s.polarization = 1;
    s.fec = 0;
    // Both list records have fec 0, so their code rates must come from the receiver's file.
    auto result = run(channel_bytes(s2) + channel_bytes(s), "13E", nullptr, &satellites);
    ASSERT_TRUE(result.ok) << result.error;
    auto ts = elements_named(result.services(), "TS");
    ASSERT_EQ(ts.size(), 2u);
    EXPECT_EQ(ts[0]["frq"], "11954000");
    // DVB-S2 8PSK 3/5: modulation 2 gives 9, and fec 7 under system 1 gives 10.
    EXPECT_EQ(ts[0]["sys"] + " " + ts[0]["mod"] + " " + ts[0]["fec"], "1 9 10");
    EXPECT_EQ(ts[1]["frq"], "10719000");
    // DVB-S QPSK 5/6: modulation 1 gives 0, fec 4 under system 0 gives 5, and the system is
    // written as 0.
    EXPECT_EQ(ts[1]["sys"] + " " + ts[1]["mod"] + " " + ts[1]["fec"], "0 0 5");
}

// One refusal: a label, the sources and position to run with, and the start of the error the run
// must give.
struct ErrorCase {
    const char* what;
    std::string input;
    std::string position = "13E";
    std::optional<std::string> bouquets = std::nullopt;
    std::optional<std::string> satellites = std::nullopt;
    std::string expected_error;
};

TEST(Api4Errors, EachRefusalSaysWhy) {
    Channel good;
    const std::string services = services_xml("UTF-8", sat(""));
    // Most messages open with ERROR and two CR LF, while the channel-list error uses bare
    // newlines. Malformed XML is reported by line, with the column left unchecked.
    const std::vector<ErrorCase> table{
        {"no position", services, "", {}, {}, "ERROR:\r\n\r\nNo satellite position specified !"},
        {"bad position", services, "19.2X", {}, {}, "ERROR:\r\n\r\nThe satellite position '19.2X' is not valid"},
        {"binary", std::string("\x01\x02zz", 4), "13E", {}, {},
         "ERROR:\r\n\r\n'in.file' is neither a DVB channel list, a services.xml, a lamedb, "},
        {"empty", "", "13E", {}, {}, "ERROR:\r\n\r\n'in.file' is empty."},
        {"other xml", "<html><body/></html>", "13E", {}, {},
         "ERROR:\r\n\r\n'in.file' is no zapit file: its root element is <html>, not <zapit>."},
        {"unknown api", "<zapit api=\"5\"><sat/></zapit>", "13E", {}, {},
         "ERROR:\r\n\r\n'in.file' is written for zapit api=\"5\", which Quorvel does not know"},
        {"malformed", "<?xml version=\"1.0\"?>\n<zapit>\n  <sat name=\"a></sat>\n</zapit>\n", "13E", {}, {},
         "ERROR:\r\n\r\nThe XML of 'in.file' is malformed at line 3, column "},
        {"undefined entity", "<zapit>\n<sat name=\"&auml;\"/>\n</zapit>", "13E", {}, {},
         "ERROR:\r\n\r\nThe XML of 'in.file' is malformed at line 2, column "},
        {"invalid record", channel_bytes(good) + channel_bytes(good) + "DVSX" + channel_bytes(good).substr(4), "13E",
         {}, {}, "Error in channellist 'in.file'.\nEntry 3 is invalid.\n"},
        {"bouquets as input", bouquets_xml(""), "13E", {}, {},
         "ERROR:\r\n\r\n'in.file' is a bouquets file: bouquets need a services source."},
        {"services as bouquets", services, "13E", services_xml("UTF-8", sat("")), {},
         "ERROR:\r\n\r\n'bouquets.xml' is not a bouquets file"},
        {"malformed bouquets", services, "13E", std::string("<zapit><Bouquet>\n</zapit>"), {},
         "ERROR:\r\n\r\nThe XML of 'bouquets.xml' is malformed at line 2, column "},
        {"not satellites", services, "13E", {}, services, "ERROR:\r\n\r\n'satellites.xml' is not a satellites.xml"},
        {"bad number", services_xml("UTF-8", sat("<transponder id=\"04g1\" onid=\"1\" frequency=\"1\" "
                                                 "symbol_rate=\"1\"/>\n")),
         "13E", {}, {}, "ERROR:\r\n\r\n'in.file', line 4: id=\"04g1\" is not a 16-bit hexadecimal number"},
        {"missing id", services_xml("UTF-8", sat("<transponder id=\"0401\" onid=\"1\" frequency=\"1\" "
                                                 "symbol_rate=\"1\">\n<channel name=\"x\" service_type=\"1\"/>\n"
                                                 "</transponder>\n")),
         "13E", {}, {}, "ERROR:\r\n\r\n'in.file', line 5: <channel> has no service_id"},
        {"document type", "<?xml version=\"1.0\"?>\n<!DOCTYPE zapit [<!ENTITY e \"x\">]>\n<zapit/>\n", "13E", {},
         {}, "ERROR:\r\n\r\n'in.file' declares a document type"},
    };
    for (const ErrorCase& c : table) {
        // The optional strings become pointers for run, and null when they are absent.
        auto result = run(c.input, c.position, c.bouquets ? &*c.bouquets : nullptr,
                          c.satellites ? &*c.satellites : nullptr);
        EXPECT_FALSE(result.ok) << c.what;
        // Only the start of the error is compared, so a message may go on with more detail.
        EXPECT_EQ(result.error.substr(0, c.expected_error.size()), c.expected_error) << c.what << ": " << result.error;
        // No refusal leaves a partial services document behind.
        EXPECT_EQ(result.documents.services, "") << c.what;
    }
}

TEST(Api4Errors, EntityExpansionIsRefusedQuickly) {
    // Entity a is 32 characters, and each of b to k holds ten references to the one before.
    // Expanding k would therefore give 32 × 10^10 characters.
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE zapit [\n<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n";
    std::string previous = "a";
    for (char name = 'b'; name <= 'k'; ++name) {
        bomb += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i) bomb += "&" + previous + ";";
        bomb += "\">\n";
        previous = std::string(1, name);
    }
    bomb += "]>\n<zapit><sat name=\"&k;\"/></zapit>\n";
    const auto start = std::chrono::steady_clock::now();
    auto result = run(bomb);
    EXPECT_FALSE(result.ok);
    // The refusal must come within 5 seconds, far too little time to expand k.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace quorvel
