// The table of format families and the one route over it: what every front offers, the fitting step, and lists through VDR and dvbv5.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "channellist/channel_fixture.h"
#include "receivers/receiver_conversion.h"
#include "receivers/route_state.h"
#include "zapit/generation.h"

namespace quorvel {
namespace {

// A list enigma2 wrote: DVB-S2 8PSK at 19.2E with rolloff 0.25 and pilot on, DVB-S at 30.0W,
// cable and DVB-T2; a radio service of type 10 (AAC) beside one of type 2.
const std::string lamedb =
    "eDVB services /4/\ntransponders\n"
    "00c00000:0441:0001\n\ts 11362000:22000000:0:2:192:2:0:1:2:0:2\n/\n"
    "00c00000:0443:0001\n\ts 11390000:22000000:0:2:192:2:0:1:2:1:1\n/\n"
    "0ce40000:0003:0046\n\ts 11013000:27500000:1:3:-300:2:0\n/\n"
    "ffff0000:0401:f001\n\tc 346000:6900000:2:3:3:0:0\n/\n"
    "eeee0000:0401:2174\n\tt 474000000:0:5:5:2:1:4:4:2:0:1:0\n/\n"
    "end\nservices\n"
    "283d:00c00000:0441:0001:25:0:0\nDas Erste HD\np:,c:001401,c:011402,c:031401\n"
    "2845:00c00000:0441:0001:2:0:0\nRadio Eins\np:,c:011410\n"
    "2846:00c00000:0443:0001:10:0:0\nRadio AAC\np:,c:011411\n"
    "0065:0ce40000:0003:0046:1:0:0\nWest\np:\n"
    "0101:ffff0000:0401:f001:1:0:0\nKabel Eins\np:\n"
    "0201:eeee0000:0401:2174:25:0:0\nAntenne T2\np:\n"
    "end\n";

// The same list as VDR keeps it, in the groups VDR would give it.
const std::string channels_conf =
    ":Favourites\n"
    "Das Erste HD:11362:HC23M5O35P0S1:S19.2E:22000:5121=27:5122:0:0:10301:1:1089:0\n"
    "West:11013:VC34M2S0:S30W:27500:0:0:0:0:101:70:3:0\n"
    "Radio Eins:11362:HC23M5O35P0S1:S19.2E:22000:0:5136:0:0:10309:1:1089:0\n"
    "Radio AAC:11390:HC23M5N1O25P0S1:S19.2E:22000:0:5137:0:0:10310:1:1091:0\n"
    ":Other channels\n"
    "Kabel Eins:346:C34M64:C:6900:0:0:0:0:257:61441:1025:0\n"
    "Antenne T2:474:B8M64P0Q0S1T8X0:T:0:0:0:0:0:513:8564:1025:0\n";

// One satellite channel as a dvbv5 file gives it: no position, which the file's name gives.
const std::string dvb_channel_conf =
    "[Das Erste HD]\n\tSERVICE_ID = 10301\n\tNETWORK_ID = 1\n\tTRANSPORT_ID = 1089\n\tVIDEO_PID = 5121\n"
    "\tAUDIO_PID = 5122\n\tFREQUENCY = 11362000\n\tINVERSION = AUTO\n\tSYMBOL_RATE = 22000000\n"
    "\tINNER_FEC = 2/3\n\tMODULATION = PSK/8\n\tPOLARIZATION = HORIZONTAL\n\tDELIVERY_SYSTEM = DVBS2\n";

struct Converted {
    bool ok = false;
    std::string error;
    ReceiverDocuments documents;
    std::string file(std::string_view name) const {
        for (const auto& [file, bytes] : documents.files)
            if (file == name) return bytes;
        return {};
    }
    std::string summary(Generation target) const { return receiver_summary(target, documents.counts, false); }
};

Converted convert(Generation target, std::string_view name, const std::string& bytes, std::string_view position = "") {
    Converted result;
    ReceiverRequest request{target, position, {name, bytes}};
    result.ok = make_receiver_documents(request, result.documents, result.error);
    return result;
}

// The lines of a text that start (after tabs) with the prefix, in order.
std::vector<std::string> lines_starting(const std::string& text, std::string_view prefix) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t start = line.find_first_not_of('\t');
        if (start != std::string::npos && line.compare(start, prefix.size(), prefix) == 0) lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// A lamedb's transponders section.
std::string transponders_of(const std::string& lamedb_text) {
    const std::size_t from = lamedb_text.find("transponders\n");
    const std::size_t to = lamedb_text.find("end\n", from);
    return from == std::string::npos || to == std::string::npos ? std::string() : lamedb_text.substr(from, to - from);
}

TEST(FormatTable, EveryFrontOffersTheTablesFormatsByItemAndName) {
    // VDR and dvbv5 come right after enigma2, the zapit generations after the families.
    ASSERT_GE(receiver_formats.size(), 8u);
    EXPECT_EQ(receiver_formats[0].item, "api 4 (current receivers)");
    EXPECT_EQ(receiver_formats[1].item, "enigma2");
    EXPECT_EQ(receiver_formats[2].item, "VDR channels.conf");
    EXPECT_EQ(receiver_formats[3].item, "dvbv5 channel file");
    EXPECT_EQ(receiver_formats.back().item, "old layout");
    for (const ReceiverFormat& format : receiver_formats) {
        EXPECT_EQ(generation_named(format.item), format.generation) << format.item;
        const FormatRow* row = format_row(format.generation);
        ASSERT_NE(row, nullptr) << format.item;
        EXPECT_NE(row->holds, nullptr) << format.item;
        EXPECT_FALSE(row->services_file.empty()) << format.item;
    }
    const std::vector<std::string> names = target_names();
    for (const auto& [name, generation] : std::vector<std::pair<std::string, Generation>>{
             {"vdr", Generation::vdr}, {"dvbv5", Generation::dvbv5}, {"enigma2", Generation::enigma2},
             {"api1", Generation::new_layout}, {"new", Generation::new_layout}, {"old", Generation::old_layout}}) {
        EXPECT_EQ(generation_named(name), generation) << name;
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    EXPECT_EQ(generation_named("channels.conf"), std::nullopt);
    // zapit's rows name the files and labels its generations' own table does.
    for (const FormatRow& row : format_rows) {
        if (row.family != FamilyId::zapit) continue;
        const GenerationTable& table = generation_table(*row.target);
        EXPECT_EQ(row.services_file, table.services_file);
        EXPECT_EQ(row.bouquets_file, table.bouquets_file);
        EXPECT_EQ(row.label, table.label);
    }
}

TEST(FormatTable, InputsAreKnownByContentNotByName) {
    const std::vector<std::pair<std::string, FamilyId>> table{
        {lamedb, FamilyId::enigma2},
        {channels_conf, FamilyId::vdr},
        {dvb_channel_conf, FamilyId::dvbv5},
        {"<?xml version=\"1.0\"?>\n<zapit api=\"4\"/>\n", FamilyId::zapit},
        {testing::channel_bytes({}), FamilyId::dvb_list},
    };
    for (const auto& [bytes, family] : table) {
        const FormatRow* row = recognise_format(bytes);
        ASSERT_NE(row, nullptr) << bytes.substr(0, 20);
        EXPECT_EQ(row->family, family) << bytes.substr(0, 20);
    }
    EXPECT_EQ(recognise_format("plain text, no list\n"), nullptr);
    const Converted unknown = convert(Generation::api4, "notes.conf", "plain text, no list\n", "19.2E");
    EXPECT_FALSE(unknown.ok);
    EXPECT_NE(unknown.error.find("a VDR channels.conf"), std::string::npos) << unknown.error;
    EXPECT_NE(unknown.error.find("a dvbv5 channel file"), std::string::npos) << unknown.error;
}

// zapit shows only type 2 as radio: a type 10 service is written as 2 whichever way it came.
TEST(Route, RadioOfANewerCodecIsZapitsRadioWhateverTheSource) {
    testing::Channel radio;
    radio.service_type = 10;
    radio.name = "Radio AAC";
    const std::string api4_services = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"4\">\n"
                                      "<sat name=\"Astra\" position=\"192\">\n"
                                      "<TS id=\"0441\" on=\"0001\" frq=\"11362000\" inv=\"2\" sr=\"22000000\" fec=\"2\" "
                                      "pol=\"0\" mod=\"9\" sys=\"1\">\n"
                                      "<S i=\"2846\" n=\"Radio AAC\" a=\"1411\" t=\"a\"/>\n</TS>\n</sat>\n</zapit>\n";
    const std::vector<std::pair<std::string, std::string>> sources{
        {"channels.dvb", testing::channel_bytes(radio)},
        {"lamedb", lamedb},
        {"services.xml", api4_services},
    };
    for (const auto& [name, bytes] : sources)
        for (const Generation target : {Generation::api4, Generation::api3}) {
            const Converted converted = convert(target, name, bytes, "19.2E");
            ASSERT_TRUE(converted.ok) << name << ": " << converted.error;
            const std::string services = converted.file("services.xml");
            const std::size_t at = services.find("n=\"Radio AAC\"");
            ASSERT_NE(at, std::string::npos) << name;
            const std::string line = services.substr(at, services.find('\n', at) - at);
            EXPECT_NE(line.find("t=\"2\""), std::string::npos) << name << ": " << line;
        }
}

// The same list given as a lamedb or as a channels.conf ends as the same transponders in
// zapit and in enigma2.
TEST(Route, VdrListEqualsTheSameListGivenAsLamedb) {
    for (const Generation target : {Generation::api4, Generation::enigma2}) {
        const Converted from_lamedb = convert(target, "lamedb", lamedb);
        const Converted from_vdr = convert(target, "channels.conf", channels_conf);
        ASSERT_TRUE(from_lamedb.ok) << from_lamedb.error;
        ASSERT_TRUE(from_vdr.ok) << from_vdr.error;
        if (target == Generation::api4) {
            const auto ts = lines_starting(from_lamedb.file("services.xml"), "<TS ");
            EXPECT_EQ(ts.size(), 5u);
            EXPECT_EQ(lines_starting(from_vdr.file("services.xml"), "<TS "), ts);
        } else {
            EXPECT_EQ(transponders_of(from_vdr.file("lamedb")), transponders_of(from_lamedb.file("lamedb")));
        }
    }
}

// enigma2 -> VDR -> enigma2 keeps every transponder value VDR holds, and the count line
// names what it does not (the radio bouquet joins the TV one of its name, as VDR has one kind).
TEST(Route, ThroughVdrAndDvbv5KeepsWhatTheMiddleHoldsAndCountsTheRest) {
    const Converted to_vdr = convert(Generation::vdr, "lamedb", lamedb);
    ASSERT_TRUE(to_vdr.ok) << to_vdr.error;
    const std::string middle = to_vdr.file("channels.conf");
    ASSERT_FALSE(middle.empty());
    const Converted back = convert(Generation::enigma2, "channels.conf", middle);
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(transponders_of(back.file("lamedb")), transponders_of(convert(Generation::enigma2, "lamedb", lamedb).file("lamedb")));

    // api 4 -> dvbv5 -> api 4: dvbv5 has no positions (the file's name gives one), no PCR or
    // teletext pid and no bouquets; the transponders come back as they were.
    const std::string api4 = convert(Generation::api4, "lamedb", lamedb).file("services.xml");
    const Converted to_dvbv5 = convert(Generation::dvbv5, "services.xml", api4);
    ASSERT_TRUE(to_dvbv5.ok) << to_dvbv5.error;
    EXPECT_EQ(to_dvbv5.documents.counts.pcr_teletext_pids_left_out, 1);
    EXPECT_NE(to_dvbv5.summary(Generation::dvbv5).find("the PCR or teletext pids of 1 channel"), std::string::npos)
        << to_dvbv5.summary(Generation::dvbv5);
    const Converted from_dvbv5 = convert(Generation::api4, "Astra-19.2E", to_dvbv5.file("dvb_channel.conf"));
    ASSERT_TRUE(from_dvbv5.ok) << from_dvbv5.error;
    const auto original = lines_starting(api4, "<TS ");
    const auto returned = lines_starting(from_dvbv5.file("services.xml"), "<TS ");
    ASSERT_EQ(returned.size(), original.size());
    for (const std::string& ts : original)
        EXPECT_NE(std::find(returned.begin(), returned.end(), ts), returned.end()) << ts;
}

TEST(Route, Dvbv5SatelliteTakesThePositionGivenElseTheFileNames) {
    const auto sat_line = [](const Converted& converted) {
        const auto lines = lines_starting(converted.file("services.xml"), "<sat ");
        return lines.empty() ? std::string() : lines.front();
    };
    const Converted named = convert(Generation::api4, "dvb-s/Astra-19.2E", dvb_channel_conf);
    ASSERT_TRUE(named.ok) << named.error;
    EXPECT_NE(sat_line(named).find("position=\"192\""), std::string::npos) << sat_line(named);
    const Converted given = convert(Generation::api4, "dvb-s/Astra-19.2E", dvb_channel_conf, "13E");
    ASSERT_TRUE(given.ok) << given.error;
    EXPECT_NE(sat_line(given).find("position=\"130\""), std::string::npos) << sat_line(given);
    const Converted unnamed = convert(Generation::api4, "dvb_channel.conf", dvb_channel_conf);
    EXPECT_FALSE(unnamed.ok);
    EXPECT_NE(unnamed.error.find("position"), std::string::npos) << unnamed.error;
    // dvbv5 itself needs no position.
    EXPECT_TRUE(convert(Generation::dvbv5, "dvb_channel.conf", dvb_channel_conf).ok);
}

// What a VDR or dvbv5 source gives that the lists cannot use is named on the count line.
TEST(Route, TheCountLineNamesWhatVdrAndDvbv5SourcesLose) {
    const std::vector<std::tuple<std::string, std::string, std::string>> table{
        {"Astra-19.2E",
         "[Scan]\n\tFREQUENCY = 11362000\n\tSYMBOL_RATE = 22000000\n\tPOLARIZATION = HORIZONTAL\n"
         "\tDELIVERY_SYSTEM = DVBS2\n",
         "1 dvbv5 entry without a SERVICE_ID read as a transponder alone"},
        {"channels.conf",
         "Alpha:11362:HC23M5O35P0S1:S19.2E:22000:5121:5122:0:0:10301:1:1089:0\n"
         "Beta:11362:H:Q99:22000:0:0:0:0:1:1:1:0\n",
         "1 channel of a source VDR does not know left out"},
    };
    for (const auto& [name, bytes, said] : table) {
        const Converted converted = convert(Generation::api4, name, bytes);
        ASSERT_TRUE(converted.ok) << name << ": " << converted.error;
        const std::string summary = converted.summary(Generation::api4);
        EXPECT_NE(summary.find(said), std::string::npos) << summary;
    }
}

// A TV bouquet showing a marker, a stream and a nested bouquet, and a radio bouquet of its name.
ChannelModel bouquet_model() {
    ChannelModel model;
    const auto bouquet = [&](std::string_view name, BouquetKind kind, bool nested) {
        Bouquet b;
        b.name = model.store(name);
        b.kind = kind;
        b.nested = nested;
        b.first_entry = static_cast<std::uint32_t>(model.entries.size());
        model.bouquets.push_back(b);
        return model.bouquets.size() - 1;
    };
    const auto entry = [&](std::size_t b, EntryKind kind, std::string_view url = {}, std::uint32_t sub = 0) {
        BouquetEntry e;
        e.kind = kind;
        e.url = model.store(url);
        e.sub_bouquet = sub;
        model.entries.push_back(e);
        ++model.bouquets[b].entry_count;
    };
    const std::size_t tv = bouquet("Favourites", BouquetKind::tv, false);
    entry(tv, EntryKind::service);
    entry(tv, EntryKind::marker);
    entry(tv, EntryKind::stream, "http://example.com/live");
    entry(tv, EntryKind::bouquet, {}, 2);
    const std::size_t radio = bouquet("Favourites", BouquetKind::radio, false);
    entry(radio, EntryKind::service);
    const std::size_t sub = bouquet("Sport", BouquetKind::tv, true);
    entry(sub, EntryKind::service);
    entry(sub, EntryKind::service);
    return model;
}

TEST(Fitting, BouquetFeaturesTheTargetLacksAreTakenOutAndCounted) {
    struct Case {
        const char* what;
        BouquetFeatures features;
        std::size_t bouquets;
        std::size_t entries;
        int markers, streams, bouquets_left_out;
    };
    using F = BouquetFeature;
    const std::vector<Case> table{
        // zapit: the nested bouquet's channels in its place, the radio bouquet behind the TV one.
        {"bouquets alone", {F::bouquets}, 1, 4, 1, 1, 0},
        {"with streams", {F::bouquets, F::streams}, 1, 5, 1, 0, 0},
        // The nested bouquet stays, its entry following it to its new place.
        {"nested and markers", {F::bouquets, F::nested, F::markers, F::streams}, 2, 7, 0, 0, 0},
        {"everything", {F::bouquets, F::tv_and_radio, F::nested, F::markers, F::streams}, 3, 7, 0, 0, 0},
        {"no bouquets", {}, 0, 0, 0, 0, 2},
    };
    for (const Case& c : table) {
        ChannelModel model = bouquet_model();
        FamilyHolds holds;
        holds.bouquets = c.features;
        holds.keys_by_service_type = true;
        ReceiverCounts counts;
        fit_to_target(model, holds, counts);
        EXPECT_EQ(model.bouquets.size(), c.bouquets) << c.what;
        EXPECT_EQ(model.entries.size(), c.entries) << c.what;
        EXPECT_EQ(counts.markers_left_out, c.markers) << c.what;
        EXPECT_EQ(counts.streams_left_out, c.streams) << c.what;
        EXPECT_EQ(counts.bouquets_left_out, c.bouquets_left_out) << c.what;
        for (const BouquetEntry& entry : model.entries)
            if (entry.kind == EntryKind::bouquet) {
                ASSERT_LT(entry.sub_bouquet, model.bouquets.size()) << c.what;
                EXPECT_EQ(model.name_of(model.bouquets[entry.sub_bouquet].name), "Sport") << c.what;
            }
    }
}

// Values the target does not keep are counted unless it tunes with them anyway; values its
// receivers read otherwise are folded.
TEST(Fitting, TransponderValuesAreCountedFromTheTargetsDescription) {
    ChannelModel model;
    model.networks.push_back(Network{});
    model.networks[0].transponder_count = 3;
    for (const auto& [rolloff, pilot] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 2}, {2, 0}, {1, 2}}) {
        Transponder ts;
        ts.set(Field::rolloff, rolloff);
        ts.set(Field::pilot, pilot);
        ts.set(Field::system, 12);
        model.transponders.push_back(ts);
    }
    static constexpr AssumedValue assumed[] = {{Field::rolloff, 0}, {Field::pilot, 2}};
    static constexpr FoldedValue folded[] = {{Field::system, 12, system_dvb_s2}};
    FamilyHolds holds;
    holds.fields = {Field::system};
    holds.assumed = assumed;
    holds.assumed_count = std::size(assumed);
    holds.folded = folded;
    holds.folded_count = std::size(folded);
    ReceiverCounts counts;
    fit_to_target(model, holds, counts);
    EXPECT_EQ(counts.rolloff_left_out, 2);
    EXPECT_EQ(counts.pilot_left_out, 1);
    for (const Transponder& ts : model.transponders) EXPECT_EQ(ts.get(Field::system), system_dvb_s2);

    // A target that keeps them counts nothing.
    ReceiverCounts kept;
    holds.fields = holds.fields.with(Field::rolloff).with(Field::pilot);
    fit_to_target(model, holds, kept);
    EXPECT_EQ(kept.rolloff_left_out + kept.pilot_left_out, 0);
}

}  // namespace
}  // namespace quorvel
