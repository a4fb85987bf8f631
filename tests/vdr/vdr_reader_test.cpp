// channels.conf into the channel model: VDR's own lines, every parameter letter, groups and numbers, what VDR refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdr/vdr.h"

namespace quorvel {
namespace {

// One read_vdr call and its outcome, with accessors that turn model indexes into text; at() throws
// on a bad service, side text or bouquet index instead of reading past the end.
struct Read {
    bool ok = false;
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;

    // The model answers no_value when the service does not carry the field.
    std::uint32_t service(std::size_t s, Field field) const {
        return model.service_value(model.services.at(s), field);
    }
    std::string name(std::size_t s) const { return std::string(model.name_of(model.services.at(s).name)); }
    // The provider is held as an index into side_texts; no_value is shown as "(none)", so a
    // missing provider can be told from an empty name.
    std::string provider(std::size_t s) const {
        const std::uint32_t index = service(s, Field::provider);
        return index == no_value ? "(none)" : std::string(model.name_of(model.side_texts.at(index)));
    }
    // The same lookup for any field stored as side text, such as cache_rest.
    std::string side(std::size_t s, Field field) const {
        const std::uint32_t index = service(s, field);
        return index == no_value ? "(none)" : std::string(model.name_of(model.side_texts.at(index)));
    }
    std::string bouquet(std::size_t b) const { return std::string(model.name_of(model.bouquets.at(b).name)); }
};

// read_vdr takes the file name because the default bouquet is named after it and errors quote it.
Read read(const std::string& bytes, const std::string& file_name = "channels.conf") {
    Read result;
    result.ok = read_vdr(bytes, file_name, result.model, result.counts, result.error);
    return result;
}

// One line each for a satellite, a cable and a terrestrial source, so each builds its own network
// and transponder.
TEST(VdrReader, TheFormatsOwnExampleLines) {
    const Read r = read(
        "RTL Television,RTL;CBC:12187:HC34M2S0:S19.2E:27500:163=2:104=deu@3;106=deu@106:105;110=deu:0:12003:1:1089:0\n"
        "Das Erste:410:M64:C:6900:101:102:104:0:28106:0:0:0\n"
        "701 (TV):529833:I0C34D0M16B8T2G32Y0:T:27500:203:407:0:0:19456:0:0:0\n");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.model.networks.size(), 3u);
    const Network& sat = r.model.networks[0];
    EXPECT_EQ(sat.kind, NetworkKind::sat);
    // "S19.2E" gives position 192, tenths of a degree, and the network takes the source text
    // without its leading S as its name.
    EXPECT_EQ(sat.get(Field::position), 192u);
    EXPECT_EQ(r.model.name_of(sat.name), "19.2E");
    EXPECT_EQ(r.model.networks[1].kind, NetworkKind::cable);
    EXPECT_EQ(r.model.networks[2].kind, NetworkKind::terrestrial);

    ASSERT_EQ(r.model.transponders.size(), 3u);
    const Transponder& rtl = r.model.transponders[0];
    // The satellite frequency 12187 MHz is stored in kHz as 12187000, and the symbol rate 27500 as
    // 27500000.
    EXPECT_EQ(rtl.get(Field::frequency), 12187000u);
    EXPECT_EQ(rtl.get(Field::symbol_rate), 27500000u);
    EXPECT_EQ(rtl.get(Field::polarization), 0u);
    EXPECT_EQ(rtl.get(Field::fec), 3u);
    EXPECT_EQ(rtl.get(Field::modulation), 0u);
    EXPECT_EQ(rtl.get(Field::system), system_dvb_s);
    EXPECT_EQ(rtl.get(Field::inversion), 2u);
    EXPECT_EQ(rtl.get(Field::transport_stream_id), 1089u);
    EXPECT_EQ(rtl.get(Field::original_network_id), 1u);
    EXPECT_FALSE(rtl.has(Field::rolloff));

    // The name field "RTL Television,RTL;CBC" holds the short name after the comma and the
    // provider after the semicolon.
    EXPECT_EQ(r.name(0), "RTL Television");
    EXPECT_EQ(r.provider(0), "CBC");
    EXPECT_EQ(r.model.services[0].service_id, 12003u);
    EXPECT_EQ(r.model.services[0].service_type, 1u);
    // VPID "163=2" has no "+", so the PCR pid is the video pid; stream type 2 maps to video_type
    // 0.
    EXPECT_EQ(r.service(0, Field::video_pid), 163u);
    EXPECT_EQ(r.service(0, Field::pcr_pid), 163u);
    EXPECT_EQ(r.service(0, Field::video_type), 0u);  // MPEG-2
    // In the audio field "104=deu@3;106=deu@106", the first pid before the semicolon is the audio
    // pid and the first after it is the Dolby pid. The TPID field "105;110=deu" gives teletext
    // 105.
    EXPECT_EQ(r.service(0, Field::audio_pid), 104u);
    EXPECT_EQ(r.service(0, Field::ac3_pid), 106u);
    EXPECT_EQ(r.service(0, Field::teletext_pid), 105u);
    // A CA field of 0 leaves scrambled unset, and channel numbers start at 1 in file order.
    EXPECT_EQ(r.service(0, Field::scrambled), no_value);
    EXPECT_EQ(r.service(0, Field::number), 1u);

    const Transponder& cable = r.model.transponders[1];
    // Cable 410 MHz is stored as 410000 kHz, and M64 gives modulation 3. With no C letter, fec is
    // fec_auto.
    EXPECT_EQ(cable.get(Field::frequency), 410000u);
    EXPECT_EQ(cable.get(Field::symbol_rate), 6900000u);
    EXPECT_EQ(cable.get(Field::modulation), 3u);
    EXPECT_EQ(cable.get(Field::fec), fec_auto);
    EXPECT_EQ(cable.get(Field::system), system_dvb_c);
    EXPECT_EQ(r.model.services[1].service_id, 28106u);

    const Transponder& terrestrial = r.model.transponders[2];
    // 529833 is already in kHz and is kept. D0 gives code_rate_lp fec_none. The 27500 in the
    // symbol-rate field is not stored for a terrestrial transponder.
    EXPECT_EQ(terrestrial.get(Field::frequency), 529833u);
    EXPECT_EQ(terrestrial.get(Field::inversion), 0u);
    EXPECT_EQ(terrestrial.get(Field::code_rate_hp), 3u);
    EXPECT_EQ(terrestrial.get(Field::code_rate_lp), fec_none);
    EXPECT_EQ(terrestrial.get(Field::modulation), 1u);
    EXPECT_EQ(terrestrial.get(Field::bandwidth), 0u);
    EXPECT_EQ(terrestrial.get(Field::transmission_mode), 0u);
    EXPECT_EQ(terrestrial.get(Field::guard_interval), 0u);
    EXPECT_EQ(terrestrial.get(Field::hierarchy), 0u);
    EXPECT_EQ(terrestrial.get(Field::system), system_dvb_t);
    EXPECT_FALSE(terrestrial.has(Field::symbol_rate));

    // No group: one bouquet named after the file, its entries naming each channel.
    ASSERT_EQ(r.model.bouquets.size(), 1u);
    // "channels.conf" loses its extension to name the bouquet. Each entry is matched to its
    // service and names it by SID, TSID, ONID, position and frequency, the satellite frequency in
    // MHz.
    EXPECT_EQ(r.bouquet(0), "channels");
    ASSERT_EQ(r.model.entries.size(), 3u);
    const BouquetEntry& entry = r.model.entries[0];
    EXPECT_TRUE(entry.matched);
    EXPECT_EQ(entry.get(Field::entry_service_id), 12003u);
    EXPECT_EQ(entry.get(Field::entry_transport_stream_id), 1089u);
    EXPECT_EQ(entry.get(Field::entry_original_network_id), 1u);
    EXPECT_EQ(entry.get(Field::entry_position), 192u);
    EXPECT_EQ(entry.get(Field::entry_frequency), 12187u);
    EXPECT_EQ(r.model.entries[1].get(Field::entry_frequency), 4100u);  // cable: units of 100 kHz
}

// Each letter on a transponder it applies to: the model's value, with VDR's defaults for the rest.
struct LetterCase {
    const char* parameters;
    const char* source;
    Field field;
    std::uint32_t value;
};

TEST(VdrReader, EveryParameterLetter) {
    const LetterCase cases[] = {
        {"HS0", "S19.2E", Field::polarization, 0},   {"VS0", "S19.2E", Field::polarization, 1},
        {"LS0", "S19.2E", Field::polarization, 2},   {"RS0", "S19.2E", Field::polarization, 3},
        {"hs0", "S19.2E", Field::polarization, 0},   // VDR reads letters in either case
        {"B5", "T", Field::bandwidth, 4},            {"B6", "T", Field::bandwidth, 2},
        {"B7", "T", Field::bandwidth, 1},            {"B8", "T", Field::bandwidth, 0},
        {"B10", "T", Field::bandwidth, 5},           {"B1712", "T", Field::bandwidth, 6},
        {"B999", "T", Field::bandwidth, 3},          {"M64", "T", Field::bandwidth, 0},  // VDR's default, 8 MHz
        {"HC0S0", "S19.2E", Field::fec, 0},          {"HC12S0", "S19.2E", Field::fec, 1},
        {"HC23S0", "S19.2E", Field::fec, 2},         {"HC34S0", "S19.2E", Field::fec, 3},
        {"HC35S1", "S19.2E", Field::fec, 10},        {"HC45S1", "S19.2E", Field::fec, 4},
        {"HC56S0", "S19.2E", Field::fec, 5},         {"HC67S0", "S19.2E", Field::fec, 6},
        {"HC78S0", "S19.2E", Field::fec, 7},         {"HC89S1", "S19.2E", Field::fec, 8},
        {"HC910S1", "S19.2E", Field::fec, 11},       {"HC999S0", "S19.2E", Field::fec, fec_auto},
        {"C34", "T", Field::code_rate_hp, 3},        {"C34M64", "C", Field::fec, 3},
        {"D12", "T", Field::code_rate_lp, 1},        {"D999", "T", Field::code_rate_lp, fec_auto},
        {"G4", "T", Field::guard_interval, 3},       {"G8", "T", Field::guard_interval, 2},
        {"G16", "T", Field::guard_interval, 1},      {"G32", "T", Field::guard_interval, 0},
        {"G128", "T", Field::guard_interval, 5},     {"G19128", "T", Field::guard_interval, 6},
        {"G19256", "T", Field::guard_interval, 7},   {"G999", "T", Field::guard_interval, 4},
        {"I0M64", "C", Field::inversion, 0},         {"I1M64", "C", Field::inversion, 1},
        {"I999M64", "C", Field::inversion, 2},       {"M64", "C", Field::inversion, 2},
        {"HM2S1", "S19.2E", Field::modulation, 0},   {"HM5S1", "S19.2E", Field::modulation, 9},
        {"HM6S1", "S19.2E", Field::modulation, 10},  {"HM7S1", "S19.2E", Field::modulation, 11},
        {"HM5S0", "S19.2E", Field::modulation, 0},   // DVB-S tunes QPSK whatever it says
        {"M16", "C", Field::modulation, 1},          {"M32", "C", Field::modulation, 2},
        {"M64", "C", Field::modulation, 3},          {"M128", "C", Field::modulation, 4},
        {"M256", "C", Field::modulation, 5},         {"M999", "C", Field::modulation, 6},
        {"M10", "T", Field::modulation, 7},          {"M11", "T", Field::modulation, 8},
        {"M12", "T", Field::modulation, 12},
        {"HN0S1", "S19.2E", Field::pilot, 1},        {"HN1S1", "S19.2E", Field::pilot, 0},
        {"HN999S1", "S19.2E", Field::pilot, 2},      {"HS1", "S19.2E", Field::pilot, 2},
        {"HO0S1", "S19.2E", Field::rolloff, 3},      {"HO20S1", "S19.2E", Field::rolloff, 1},
        {"HO25S1", "S19.2E", Field::rolloff, 2},     {"HO35S1", "S19.2E", Field::rolloff, 0},
        {"HP7S1", "S19.2E", Field::stream_id, 7},    {"P3S1", "T", Field::stream_id, 3},
        {"S1", "T", Field::stream_id, 0},            {"HS1", "S19.2E", Field::system, system_dvb_s2},
        {"HS0", "S19.2E", Field::system, system_dvb_s}, {"S0", "T", Field::system, system_dvb_t},
        {"S1", "T", Field::system, system_dvb_t2},   {"M64", "C", Field::system, system_dvb_c},
        {"T1", "T", Field::transmission_mode, 4},    {"T2", "T", Field::transmission_mode, 0},
        {"T4", "T", Field::transmission_mode, 3},    {"T8", "T", Field::transmission_mode, 1},
        {"T16", "T", Field::transmission_mode, 5},   {"T32", "T", Field::transmission_mode, 6},
        {"T999", "T", Field::transmission_mode, 2},
        {"Y0", "T", Field::hierarchy, 0},            {"Y1", "T", Field::hierarchy, 1},
        {"Y2", "T", Field::hierarchy, 2},            {"Y4", "T", Field::hierarchy, 3},
        {"Y999", "T", Field::hierarchy, 4},
    };
    // Apart from its parameters and source, every line is the same, so a failure is reported with
    // just those two.
    for (const LetterCase& c : cases) {
        const Read r = read(std::string("X:11700:") + c.parameters + ":" + c.source + ":27500:0:101:0:0:1:2:3:0\n");
        ASSERT_TRUE(r.ok) << c.parameters << ": " << r.error;
        ASSERT_EQ(r.model.transponders.size(), 1u) << c.parameters;
        EXPECT_EQ(r.model.transponders[0].get(c.field), c.value) << c.parameters << " on " << c.source;
        EXPECT_EQ(r.counts.vdr_parameters_cut, 0) << c.parameters;
    }
}

// Each broken form comes after a valid C23, which still gives fec 2. Only the broken M is dropped
// and counted once, so modulation keeps its QPSK default of 0.
TEST(VdrReader, AParameterVdrDoesNotKnowKeepsWhatCameBefore) {
    const struct {
        const char* parameters;
        std::uint32_t fec, modulation;
    } cases[] = {
        {"C23Z7M64", 2, 0},  // an unknown letter: M stays at VDR's default, QPSK
        {"C23M63", 2, 0},    // a number the letter has no value for
        {"C23M", 2, 0},      // a letter without its number
        {"C23M64", 2, 3},    // whole
    };
    for (const auto& c : cases) {
        const Read r = read(std::string("X:410:") + c.parameters + ":C:6900:0:101:0:0:1:2:3:0\n");
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.model.transponders[0].get(Field::fec), c.fec) << c.parameters;
        EXPECT_EQ(r.model.transponders[0].get(Field::modulation), c.modulation) << c.parameters;
        // Only the whole form reaches modulation 3, so that value marks the one case expected to
        // drop nothing.
        EXPECT_EQ(r.counts.vdr_parameters_cut, c.modulation == 3 ? 0 : 1) << c.parameters;
    }
}

// A positive or west position is kept in tenths of a degree, and west is negative: "S30W" gives
// -300 and "S0.8W" gives -8, both stored wrapped into an unsigned value. Cable and terrestrial
// networks take the fixed positions 0xF01 and 0xE11. A frequency given in MHz, kHz or Hz comes out
// in kHz, so 410, 410000 and 410000000 all give 410000.
TEST(VdrReader, FrequenciesAndSources) {
    const struct {
        const char* frequency;
        const char* source;
        NetworkKind kind;
        std::uint32_t position;
        std::uint32_t khz;
    } cases[] = {
        {"12187", "S19.2E", NetworkKind::sat, 192, 12187000},
        {"11778", "S13E", NetworkKind::sat, 130, 11778000},
        {"11778", "S30W", NetworkKind::sat, static_cast<std::uint32_t>(-300), 11778000},
        {"11778", "S0.8W", NetworkKind::sat, static_cast<std::uint32_t>(-8), 11778000},
        {"410", "C", NetworkKind::cable, 0xF01, 410000},
        {"410000", "C", NetworkKind::cable, 0xF01, 410000},
        {"410000000", "C", NetworkKind::cable, 0xF01, 410000},
        {"474", "T", NetworkKind::terrestrial, 0xE11, 474000},
        {"474000", "T", NetworkKind::terrestrial, 0xE11, 474000},
        {"474000000", "T", NetworkKind::terrestrial, 0xE11, 474000},
    };
    for (const auto& c : cases) {
        const Read r = read(std::string("X:") + c.frequency + ":M64S0:" + c.source + ":6900:0:101:0:0:1:2:3:0\n");
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.model.networks.size(), 1u) << c.source;
        EXPECT_EQ(r.model.networks[0].kind, c.kind) << c.source;
        EXPECT_EQ(r.model.networks[0].get(Field::position), c.position) << c.source;
        EXPECT_EQ(r.model.transponders[0].get(Field::frequency), c.khz) << c.frequency << " " << c.source;
    }
    // Sources VDR does not know, and ATSC, which the model has no network for, are left out
    // and counted; their channels still take their numbers.
    const Read r = read("A:11778:HS0:S19,2E:27500:0:101:0:0:1:2:3:0\n"
                        "B:11778:HS0:I:27500:0:101:0:0:1:2:3:0\n"
                        "C:11778:HS0:s19.2E:27500:0:101:0:0:1:2:3:0\n"
                        "D:57000:M10:A:0:0:101:0:0:1:2:3:0\n"
                        "E:57000:M10:A:0:0:101:0:0:2:2:3:0\n"
                        "F:11778:HS0:S19.2E:27500:0:101:0:0:1:2:3:0\n");
    ASSERT_TRUE(r.ok) << r.error;
    // "S19,2E", "I" and the lower-case "s19.2E" are the three unknown sources. D and E share
    // frequency, NID and TID, so they are one ATSC transponder. Only F survives, and it is
    // numbered 6 because the five dropped channels used up 1 to 5.
    EXPECT_EQ(r.counts.vdr_sources_left_out, 3);
    EXPECT_EQ(r.counts.atsc_left_out, 1);  // one ATSC transponder
    ASSERT_EQ(r.model.services.size(), 1u);
    EXPECT_EQ(r.name(0), "F");
    EXPECT_EQ(r.service(0, Field::number), 6u);
}

TEST(VdrReader, NamesPidsAndIds) {
    const Read r = read(
        "NDR 90,3,;ARD:12109:HC34M2S0:S19.2E:27500:0:2401=deu:0:0:12100:1:1073:0\n"
        "Sky Cinema|HD,SkyHD;Sky:11914:HC910M5O35S1:S19.2E:27500:511+8190=27:0;515=eng@106:0;2050=deu:9C4,98C:1:2:3:0\n"
        "Radio;:11914:HC910M5O35S1:S19.2E:27500:0+301:0;302,303:0:0:2:2:3:7\n"
        "Radio;:11914:HC910M5O35S1:S19.2E:27500:0+301:0;302,303:0:0:2:2:3:8\n"
        "HEVC:11914:HC910M5O35S1:S19.2E:27500:600=36:601=deu,602=eng:0:1:3:2:3\n"
        "Old:11914:HS1:S19.2E:27500:700:701:1702:4\n");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.model.services.size(), 6u);
    // The rightmost comma separates the short name, so a name with one is written with a trailing comma.
    EXPECT_EQ(r.name(0), "NDR 90,3");
    EXPECT_EQ(r.provider(0), "ARD");
    // A VPID of 0 means no video, so video_pid is unset and the service is typed 2.
    EXPECT_EQ(r.model.services[0].service_type, 2u);
    EXPECT_EQ(r.service(0, Field::video_pid), no_value);

    // "|" in a name stands for the colon that a colon-separated field cannot hold. VPID
    // "511+8190=27" gives pid 511, PCR 8190 and stream type 27, which maps to video_type 1.
    EXPECT_EQ(r.name(1), "Sky Cinema:HD");
    EXPECT_EQ(r.service(1, Field::video_pid), 511u);
    EXPECT_EQ(r.service(1, Field::pcr_pid), 8190u);
    EXPECT_EQ(r.service(1, Field::video_type), 1u);  // H.264
    EXPECT_EQ(r.service(1, Field::audio_pid), 515u);  // Dolby alone: the audio pid too
    EXPECT_EQ(r.service(1, Field::ac3_pid), 515u);
    EXPECT_EQ(r.service(1, Field::teletext_pid), no_value);
    // The CA field "9C4,98C" is read as hex CA system ids: they mark the service scrambled and are
    // kept lower-cased as "C:9c4,C:98c".
    EXPECT_EQ(r.service(1, Field::scrambled), 1u);
    EXPECT_EQ(r.side(1, Field::cache_rest), "C:9c4,C:98c");

    // Channels that differ only by RID stay apart.
    EXPECT_EQ(r.name(2), "Radio");
    // "Radio;" has an empty provider, which is stored as no provider at all. VPID "0+301" gives no
    // video but PCR 301, and "302,303" gives audio pid 302.
    EXPECT_EQ(r.provider(2), "(none)");
    EXPECT_EQ(r.service(2, Field::radio_id), 7u);
    EXPECT_EQ(r.service(3, Field::radio_id), 8u);
    EXPECT_EQ(r.service(2, Field::pcr_pid), 301u);
    EXPECT_EQ(r.service(2, Field::audio_pid), 302u);

    // 12 fields: no RID. CA 1 is a device number, no CA system.
    EXPECT_EQ(r.service(4, Field::video_type), 6u);
    // In "601=deu,602=eng" the first pid is the audio pid, and stream type 36 maps to video_type
    // 6.
    EXPECT_EQ(r.service(4, Field::audio_pid), 601u);
    EXPECT_EQ(r.service(4, Field::radio_id), no_value);
    EXPECT_EQ(r.service(4, Field::scrambled), no_value);

    // The old nine fields: the CA id in decimal where the TPID stands, the SID last.
    EXPECT_EQ(r.model.services[5].service_id, 4u);
    // In the nine-field form, 1702 in decimal is 0x6a6, giving "C:6a6"; that field holds the CA,
    // so teletext stays unset.
    EXPECT_EQ(r.side(5, Field::cache_rest), "C:6a6");
    EXPECT_EQ(r.service(5, Field::teletext_pid), no_value);
}

TEST(VdrReader, GroupsAreBouquetsAndNumbersFollowVdr) {
    const Read r = read("A:410:M64:C:6900:101:102:0:0:1:0:0:0\n"
                        ":Public\n"
                        "B:410:M64:C:6900:101:102:0:0:2:0:0:0\n"
                        ":@100 Private|Mine\n"
                        "C:410:M64:C:6900:101:102:0:0:3:0:0:0\n"
                        "\n"
                        ":@50 Lower\n"
                        "D:410:M64:C:6900:101:102:0:0:4:0:0:0\n"
                        ":@200\n"
                        "E:410:M64:C:6900:101:102:0:0:5:0:0:0\r\n",
                        "/home/vdr/mine.conf");
    // Channels before the first group fill a bouquet named after the file, "mine" from
    // "/home/vdr/mine.conf" with its folder and extension dropped. "|" in a group name becomes
    // ':', a blank line is skipped, and a CR LF ending is read like LF.
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.model.bouquets.size(), 4u);
    EXPECT_EQ(r.bouquet(0), "mine");
    EXPECT_EQ(r.bouquet(1), "Public");
    EXPECT_EQ(r.bouquet(2), "Private:Mine");
    EXPECT_EQ(r.bouquet(3), "Lower");
    // A number without a name goes on numbering within the group before it.
    EXPECT_EQ(r.model.bouquets[3].entry_count, 2u);
    // A and B take 1 and 2, and "@100" gives C 100. D gets 101 because "@50" is below the next
    // number, and "@200" gives E 200.
    const std::uint32_t numbers[] = {1, 2, 100, 101, 200};
    // The services stand by transponder: all five share one, in file order.
    ASSERT_EQ(r.model.services.size(), 5u);
    for (std::size_t s = 0; s < 5; ++s) EXPECT_EQ(r.service(s, Field::number), numbers[s]) << s;
}

TEST(VdrReader, TextThatIsNotUtf8IsIso8859_1) {
    const Read latin = read("M\xfcnchen;Bayerischer Rundfunk \xc4:410:M64:C:6900:101:102:0:0:1:0:0:0\n:Gr\xfc\xdf" "e\n");
    // Text that is not valid UTF-8 is read byte by byte as ISO-8859-1: 0xFC becomes 0xC3 0xBC and
    // 0xC4 becomes 0xC3 0x84. The group is bouquet 1 because the file-named bouquet comes first.
    ASSERT_TRUE(latin.ok) << latin.error;
    EXPECT_EQ(latin.name(0), "M\xc3\xbcnchen");
    EXPECT_EQ(latin.provider(0), "Bayerischer Rundfunk \xc3\x84");
    EXPECT_EQ(latin.bouquet(1), "Gr\xc3\xbc\xc3\x9f" "e");
    // A byte order mark before the first line is passed over.
    const Read utf8 = read("\xEF\xBB\xBF" ":Gruppe\nM\xc3\xbcnchen:410:M64:C:6900:101:102:0:0:1:0:0:0\n");
    // When the file opens with a group, no file-named bouquet is made, so "Gruppe" is bouquet 0;
    // the UTF-8 name is kept as it stands.
    ASSERT_TRUE(utf8.ok) << utf8.error;
    EXPECT_EQ(utf8.name(0), "M\xc3\xbcnchen");
    EXPECT_EQ(utf8.bouquet(0), "Gruppe");
}

TEST(VdrReader, TransponderIsSourceFrequencyPolarisationAndIds) {
    const Read r = read("A:11778:HC34S0:S19.2E:27500:0:101:0:0:1:1:1000:0\n"
                        "B:11778:HC23S0:S19.2E:27500:0:101:0:0:2:1:1000:0\n"  // the first channel's values stay
                        "C:11778:VC34S0:S19.2E:27500:0:101:0:0:3:1:1000:0\n"
                        "D:11778:HC34S0:S13E:27500:0:101:0:0:4:1:1000:0\n"
                        "E:11778:HC34S0:S19.2E:27500:0:101:0:0:5:1:1001:0\n"
                        "F:11778:HC34S0:S19.2E:27500:0:101:0:0:6:1:1000:0\n");
    // B differs from A only in fec, so it joins A's transponder, which keeps fec 3. C's V
    // polarization, D's source S13E and E's TSID 1001 each open a new transponder, four in all
    // over two networks. F joins the first, and since services are held by transponder, F comes
    // third there after A and B.
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.model.networks.size(), 2u);
    ASSERT_EQ(r.model.transponders.size(), 4u);
    const Transponder& first = r.model.transponders[0];
    EXPECT_EQ(first.get(Field::fec), 3u);
    ASSERT_EQ(first.service_count, 3u);
    EXPECT_EQ(r.name(first.first_service + 2), "F");
}

TEST(VdrReader, LinesVdrRefusesNameTheirLine) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"X:11778:HS0:S19.2E:27500:0:101:0", "has 8 fields: VDR reads a channel of 9 fields or more"},
        {"X", "has 1 field: VDR reads a channel of 9 fields or more"},
        {"X:abc:HS0:S19.2E:27500:0:101:0:0:1:1:1:0", "the frequency is not a number"},
        {"X:11778x:HS0:S19.2E:27500:0:101:0:0:1:1:1:0", "the frequency is not a number"},
        {"X:11778::S19.2E:27500:0:101:0:0:1:1:1:0", "the parameters field is empty"},
        {"X:11778:HS0:S19.2E:fast:0:101:0:0:1:1:1:0", "the symbol rate is not a number"},
        {"X:11778:HS0:S19.2E:27500:v:101:0:0:1:1:1:0", "the VPID is not a number"},
        {"X:11778:HS0:S19.2E:27500:101=x:101:0:0:1:1:1:0", "the video stream type after '=' is not a number"},
        {"X:11778:HS0:S19.2E:27500:101+x:101:0:0:1:1:1:0", "the PCR pid after '+' is not a number"},
        {"X:11778:HS0:S19.2E:27500:0:101:t:0:1:1:1:0", "the TPID is not a number"},
        {"X:11778:HS0:S19.2E:27500:0:101:0:0:s:1:1:0", "the SID is not a number"},
        {"X:11778:HS0:S19.2E:27500:0:101:0:0:1:n:1:0", "the NID is not a number"},
        {"X:11778:HS0:S19.2E:27500:0:101:x:1", "the CA id of the old form is not a number"},
    };
    for (const auto& c : cases) {
        const Read r = read(std::string(":Group\nGood:11778:HS0:S19.2E:27500:0:101:0:0:1:1:1:0\n\n") + c.line + "\n",
                            "channels.conf");
        EXPECT_FALSE(r.ok) << c.line;
        EXPECT_EQ(r.error, std::string("ERROR:\r\n\r\n'channels.conf', line 4: ") + c.message) << c.line;
    }
    // What VDR reads all the same: blanks before a number's colon, an empty trailing field.
    const Read r = read("X:11778 :HS0:S19.2E: 27500 :0:101:0:0:1 :1:1:\n");
    // Blanks around a number and an empty last field are accepted.
    EXPECT_TRUE(r.ok) << r.error;
}

TEST(VdrReader, RecognisedByContent) {
    // A file counts as VDR only when it holds a channel line; a byte order mark and CR LF are
    // allowed. Groups alone, other formats' openings and empty text are refused.
    EXPECT_TRUE(looks_like_vdr(":Group\nDas Erste:410:M64:C:6900:101:102:104:0:28106:0:0:0\n"));
    EXPECT_TRUE(looks_like_vdr("\xEF\xBB\xBF" "A:11778:HS0:S19.2E:27500:0:101:0:0:1:1:1:0\r\n"));
    EXPECT_FALSE(looks_like_vdr(":Only groups\n:More\n"));
    EXPECT_FALSE(looks_like_vdr("eDVB services /4/\ntransponders\n"));
    EXPECT_FALSE(looks_like_vdr("<?xml version=\"1.0\"?>\n<zapit api=\"4\">\n"));
    EXPECT_FALSE(looks_like_vdr("#EXTM3U\n#EXTINF:-1,Das Erste\nhttp://box:8001/1:0:1\n"));
    EXPECT_FALSE(looks_like_vdr("[Das Erste]\n\tSERVICE_ID = 28106\n\tFREQUENCY = 410000000\n"));
    EXPECT_FALSE(looks_like_vdr(""));
}

}  // namespace
}  // namespace quorvel
