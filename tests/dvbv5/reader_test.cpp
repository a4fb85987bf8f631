// dvbv5 channel files into the channel model: every key and spelling, the model's order, what is counted and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvbv5/dvbv5.h"
#include "dvbv5_fixture.h"

namespace quorvel {
namespace {

using dvbv5_test::read;
using dvbv5_test::Read;

// One channel of the given delivery system with the given key lines; its transponder.
Transponder transponder_of(const std::string& system, const std::string& lines) {
    // rfind at position 0 is a prefix test, so "DVBS" and "DVBS2" get a satellite frequency in
    // kHz. Every other spelling, including "DVB-S" and "dvbs2", gets 474000000. Those cases check
    // only the system, and the frequency is there only because an entry without one is refused.
    const std::string frequency = system.rfind("DVBS", 0) == 0 ? "11493750" : "474000000";
    // DELIVERY_SYSTEM comes after the key lines, as dvbv5 writes it. Values that depend on the
    // system, such as ROLLOFF = 20 giving no_value for DVBS, can therefore only be settled once
    // the whole entry has been read.
    Read result = read("[Das Erste]\n\tSERVICE_ID = 28106\n\tFREQUENCY = " + frequency + "\n" + lines +
                       "\tDELIVERY_SYSTEM = " + system + "\n");
    EXPECT_TRUE(result.ok) << lines << result.error;
    // Anything but one transponder fails here and returns a default Transponder, so the caller's
    // comparison also fails.
    if (result.model.transponders.size() != 1) {
        ADD_FAILURE() << lines;
        return {};
    }
    return result.model.transponders[0];
}

// One key line, the system it is read under, and the model number it must give in field.
struct KeyCase {
    const char* system;
    const char* line;
    Field field;
    std::uint32_t value;
};

TEST(Dvbv5Read, EveryKeyAndSpellingGivesTheModelsNumber) {
    // Each row is a whole entry of its own, so one row cannot affect another. For example, DVBT
    // with no extra line checks that 474000000 Hz becomes 474000 in the model.
    const KeyCase cases[] = {
        // Units: satellites in kHz, cable and terrestrial in Hz, symbol rates in symbols per second.
        {"DVBS", "", Field::frequency, 11493750},
        {"DVBT", "", Field::frequency, 474000},
        {"DVBC/ANNEX_A", "", Field::frequency, 474000},
        {"DVBS", "SYMBOL_RATE = 22000000", Field::symbol_rate, 22000000},
        {"DVBS", "INVERSION = OFF", Field::inversion, 0},
        {"DVBS", "INVERSION = ON", Field::inversion, 1},
        {"DVBS", "INVERSION = AUTO", Field::inversion, 2},
        {"DVBS", "POLARIZATION = HORIZONTAL", Field::polarization, 0},
        {"DVBS", "POLARIZATION = VERTICAL", Field::polarization, 1},
        {"DVBS", "POLARIZATION = LEFT", Field::polarization, 2},
        {"DVBS", "POLARIZATION = RIGHT", Field::polarization, 3},
        {"DVBS", "INNER_FEC = NONE", Field::fec, 0},
        {"DVBS", "INNER_FEC = 3/4", Field::fec, 3},
        {"DVBS", "INNER_FEC = AUTO", Field::fec, 9},
        {"DVBS2", "INNER_FEC = 3/5", Field::fec, 10},
        {"DVBS2", "INNER_FEC = 9/10", Field::fec, 11},
        {"DVBS2", "INNER_FEC = 2/5", Field::fec, 12},
        {"DVBS2", "INNER_FEC = 1/4", Field::fec, 14},
        {"DVBS2", "INNER_FEC = 13/45", Field::fec, 24},
        {"DVBS2", "INNER_FEC = 7/15", Field::fec, 32},
        {"DVBS", "MODULATION = PSK/8", Field::modulation, 0},  // DVB-S tunes QPSK whatever it says
        {"DVBS2", "MODULATION = QPSK", Field::modulation, 0},
        {"DVBS2", "MODULATION = PSK/8", Field::modulation, 9},
        {"DVBS2", "MODULATION = APSK/16", Field::modulation, 10},
        {"DVBS2", "MODULATION = APSK/32", Field::modulation, 11},
        {"DVBS2", "MODULATION = APSK/64", Field::modulation, 19},
        {"DVBS2", "PILOT = ON", Field::pilot, 0},
        {"DVBS2", "PILOT = OFF", Field::pilot, 1},
        {"DVBS2", "PILOT = AUTO", Field::pilot, 2},
        {"DVBS2", "ROLLOFF = 35", Field::rolloff, 0},
        {"DVBS2", "ROLLOFF = 20", Field::rolloff, 1},
        {"DVBS2", "ROLLOFF = 25", Field::rolloff, 2},
        {"DVBS2", "ROLLOFF = AUTO", Field::rolloff, 3},
        {"DVBS2", "ROLLOFF = 15", Field::rolloff, 4},
        {"DVBS2", "ROLLOFF = 10", Field::rolloff, 5},
        {"DVBS2", "ROLLOFF = 5", Field::rolloff, 6},
        {"DVBS", "ROLLOFF = 20", Field::rolloff, no_value},  // DVB-S has 0.35 alone
        {"DVBS2", "STREAM_ID = 5", Field::stream_id, 5},
        {"DVBS2", "STREAM_ID = 4294967295", Field::stream_id, no_value},
        {"DVBS2", "PLS CODE = 8", Field::pls_code, 8},
        {"DVBS2", "PLS_CODE = 131070", Field::pls_code, 131070},
        {"DVBS2", "PLS MODE = 0", Field::pls_mode, 0},
        {"DVBS2", "PLS_MODE = ROOT", Field::pls_mode, 0},
        {"DVBS2", "PLS_MODE = GOLD", Field::pls_mode, 1},
        {"DVBS2", "PLS_MODE = COMBO", Field::pls_mode, 2},
        {"DVBS2", "STREAM_ID = 5", Field::pls_mode, 1},  // a multistream without its PLS: gold 0
        {"DVBS2", "STREAM_ID = 5", Field::pls_code, 0},
        {"DVBT", "BANDWIDTH_HZ = 8000000", Field::bandwidth, 0},
        {"DVBT", "BANDWIDTH_HZ = 7000000", Field::bandwidth, 1},
        {"DVBT", "BANDWIDTH_HZ = 6000000", Field::bandwidth, 2},
        {"DVBT", "BANDWIDTH_HZ = 0", Field::bandwidth, 3},
        {"DVBT", "BANDWIDTH_HZ = 5000000", Field::bandwidth, 4},
        {"DVBT2", "BANDWIDTH_HZ = 10000000", Field::bandwidth, 5},
        {"DVBT2", "BANDWIDTH_HZ = 1712000", Field::bandwidth, 6},
        {"DVBT", "CODE_RATE_HP = 2/3", Field::code_rate_hp, 2},
        {"DVBT", "CODE_RATE_LP = NONE", Field::code_rate_lp, 0},
        {"DVBT", "MODULATION = QAM/64", Field::modulation, 3},
        {"DVBT", "MODULATION = QAM/AUTO", Field::modulation, 6},
        {"DVBC/ANNEX_A", "MODULATION = QAM/256", Field::modulation, 5},
        {"DVBT", "TRANSMISSION_MODE = 2K", Field::transmission_mode, 0},
        {"DVBT", "TRANSMISSION_MODE = 8K", Field::transmission_mode, 1},
        {"DVBT2", "TRANSMISSION_MODE = 1K", Field::transmission_mode, 4},
        {"DVBT2", "TRANSMISSION_MODE = 32K", Field::transmission_mode, 6},
        {"DVBT", "GUARD_INTERVAL = 1/32", Field::guard_interval, 0},
        {"DVBT", "GUARD_INTERVAL = 1/4", Field::guard_interval, 3},
        {"DVBT2", "GUARD_INTERVAL = 19/256", Field::guard_interval, 7},
        {"DVBT2", "GUARD_INTERVAL = 1/64", Field::guard_interval, 11},
        {"DVBT", "HIERARCHY = NONE", Field::hierarchy, 0},
        {"DVBT", "HIERARCHY = 4", Field::hierarchy, 3},
        {"DVBT", "HIERARCHY = AUTO", Field::hierarchy, 4},
        {"DVBT2", "STREAM_ID = 3", Field::stream_id, 3},
        {"DVBT", "STREAM_ID = 3", Field::stream_id, no_value},  // a PLP is DVB-T2's alone
        // The systems in every spelling.
        {"DVBS", "", Field::system, 0},
        {"DVB-S", "", Field::system, 0},
        {"DVBS2", "", Field::system, 1},
        {"DVB-S2", "", Field::system, 1},
        {"dvbs2", "", Field::system, 1},
        {"DVBC/ANNEX_A", "", Field::system, 2},
        {"DVBC/ANNEX_AC", "", Field::system, 2},
        {"DVBT", "", Field::system, 4},
        {"DVBT2", "", Field::system, 5},
        {"DVB-C", "", Field::system, 2},
        {"DVB-T", "", Field::system, 4},
        {"DVB-T2", "", Field::system, 5},
        {"DTMB", "", Field::system, 6},
        {"DSS", "", Field::system, 7},
        {"TURBO", "", Field::system, 8},
        {"ISDBS", "", Field::system, 9},
        {"ISDBC", "", Field::system, 10},
        {"ISDBT", "", Field::system, 11},
        // Keys and values in any case; blanks around them; no blank before '='.
        {"DVBS2", "modulation = apsk/32", Field::modulation, 11},
        {"DVBS2", "Rolloff=20  ", Field::rolloff, 1},
        {"DVBS", "TRANSPORT_ID = 1101", Field::transport_stream_id, 1101},
        {"DVBS", "NETWORK_ID = 1", Field::original_network_id, 1},
    };
    // An empty line in a case adds no key line, leaving only SERVICE_ID, FREQUENCY and
    // DELIVERY_SYSTEM.
    for (const KeyCase& c : cases) {
        const std::string line = *c.line ? std::string("\t") + c.line + "\n" : "";
        EXPECT_EQ(transponder_of(c.system, line).get(c.field), c.value) << c.system << ": " << c.line;
    }
}

// packed is 67108864 + 256000 + 7 = 67364871. The reader splits it back into stream 7 from the low
// 8 bits, code 1000 from bits 8 to 25, and mode 1 from bits 26 and 27.
TEST(Dvbv5Read, AStreamIdPackedWithItsPlsIsUnpackedAndKeysOfTheirOwnWin) {
    // Gold mode (1) in bits 26-27, code 1000 in bits 8-25, input stream 7.
    const std::uint32_t packed = 1u << 26 | 1000u << 8 | 7u;
    const Transponder alone = transponder_of("DVBS2", "\tSTREAM_ID = " + std::to_string(packed) + "\n");
    EXPECT_EQ(alone.get(Field::stream_id), 7u);
    EXPECT_EQ(alone.get(Field::pls_code), 1000u);
    EXPECT_EQ(alone.get(Field::pls_mode), 1u);
    // When PLS CODE and PLS MODE are also present, their values replace the ones unpacked from
    // STREAM_ID, while the stream itself stays 7.
    const Transponder keyed =
        transponder_of("DVBS2", "\tSTREAM_ID = " + std::to_string(packed) + "\n\tPLS CODE = 8\n\tPLS MODE = 0\n");
    EXPECT_EQ(keyed.get(Field::stream_id), 7u);
    EXPECT_EQ(keyed.get(Field::pls_code), 8u);
    EXPECT_EQ(keyed.get(Field::pls_mode), 0u);
}

TEST(Dvbv5Read, ChannelsAreHeldByTransponderAndNetworkInTheOrderFirstNamed) {
    // Two channels of one transponder apart, a cable channel between them, a satellite
    // channel on another transponder; comments, blank lines, CR LF and unknown keys between.
    const std::string file =
        "# written by a scan\r\n"
        "[Das Erste HD]\r\n"
        "\tSERVICE_ID = 10301\r\n\tNETWORK_ID = 1\r\n\tTRANSPORT_ID = 1019\r\n"
        "\tVIDEO_PID = 5101\r\n\tAUDIO_PID = 5102 5103 5106\r\n\tPID_06 = 5104 5105\r\n\tLNB = UNIVERSAL\r\n"
        "\tFREQUENCY = 11494000\r\n\tINVERSION = AUTO\r\n\tSYMBOL_RATE = 22000000\r\n\tINNER_FEC = 2/3\r\n"
        "\tMODULATION = PSK/8\r\n\tPILOT = AUTO\r\n\tROLLOFF = 35\r\n\tPOLARIZATION = HORIZONTAL\r\n"
        "\tSTREAM_ID = 4294967295\r\n\tDELIVERY_SYSTEM = DVBS2\r\n\r\n"
        "[Kabel 1]\n\tSERVICE_ID = 28106\n\tVIDEO_PID = 101\n\tAUDIO_PID = 102\n\tFREQUENCY = 346000000\n"
        "\tMODULATION = QAM/256\n\tINVERSION = AUTO\n\tSYMBOL_RATE = 6900000\n\tINNER_FEC = NONE\n"
        "\tDELIVERY_SYSTEM = DVBC/ANNEX_A\n\n"
        "[NDR 90,3]\n\tSERVICE_ID = 10302\n\tNETWORK_ID = 1\n\tTRANSPORT_ID = 1019\n\tAUDIO_PID = 5201\n"
        "\tVCHANNEL = 7\n"
        "\tFREQUENCY = 11494000\n\tINVERSION = AUTO\n\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 2/3\n"
        "\tMODULATION = PSK/8\n\tPILOT = AUTO\n\tROLLOFF = 35\n\tPOLARIZATION = HORIZONTAL\n"
        "\tDELIVERY_SYSTEM = DVBS2\n"
        "[CHANNEL]\n\tSERVICE_ID = 61\n\tFREQUENCY = 12187000\n\tSYMBOL_RATE = 27500000\n"
        "\tPOLARIZATION = VERTICAL\n\tDELIVERY_SYSTEM = DVB-S\n";
    const Read result = read(file);
    ASSERT_TRUE(result.ok) << result.error;
    const ChannelModel& model = result.model;
    // Networks come in the order their first entry appears. The satellite network is first because
    // the file opens with a satellite entry, even though a cable entry sits before the later
    // satellite ones.
    ASSERT_EQ(model.networks.size(), 2u);
    EXPECT_EQ(model.networks[0].kind, NetworkKind::sat);
    // The reading's file name gives no position, and the entries have no key for one.
    EXPECT_FALSE(model.networks[0].has(Field::position));
    // Das Erste HD and NDR 90,3 share 11494000 and so share one transponder although the cable
    // entry separates them; [CHANNEL] at 12187000 is the second.
    EXPECT_EQ(model.networks[0].transponder_count, 2u);
    EXPECT_EQ(model.networks[1].kind, NetworkKind::cable);
    // The cable network gets the name "Cable" though no entry names one.
    EXPECT_EQ(model.name_of(model.networks[1].name), "Cable");
    ASSERT_EQ(model.transponders.size(), 3u);
    EXPECT_EQ(model.transponders[0].service_count, 2u);
    EXPECT_EQ(model.transponders[0].get(Field::frequency), 11494000u);
    EXPECT_EQ(model.transponders[1].get(Field::frequency), 12187000u);
    // The cable frequency 346000000 Hz is held as 346000 kHz.
    EXPECT_EQ(model.transponders[2].get(Field::frequency), 346000u);

    struct Expected {
        const char* name;
        std::uint32_t service_id, type, video, audio, number;
    };
    // Services are grouped by transponder: both 11494000 channels, then 12187000, then cable. The
    // type is 1 with a VIDEO_PID, 2 with only audio, and unset with neither. A [CHANNEL] entry
    // that has a SERVICE_ID is a channel with an empty name. Only the first AUDIO_PID is kept, and
    // VCHANNEL gives the number.
    const Expected expected[] = {{"Das Erste HD", 10301, 1, 5101, 5102, no_value},
                                 {"NDR 90,3", 10302, 2, no_value, 5201, 7},
                                 {"", 61, no_value, no_value, no_value, no_value},
                                 {"Kabel 1", 28106, 1, 101, 102, no_value}};
    ASSERT_EQ(model.services.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Service& svc = model.services[i];
        EXPECT_EQ(model.name_of(svc.name), expected[i].name);
        EXPECT_EQ(svc.service_id, expected[i].service_id) << i;
        EXPECT_EQ(svc.service_type, expected[i].type) << i;
        EXPECT_EQ(model.service_value(svc, Field::video_pid), expected[i].video) << i;
        EXPECT_EQ(model.service_value(svc, Field::audio_pid), expected[i].audio) << i;
        EXPECT_EQ(model.service_value(svc, Field::number), expected[i].number) << i;
    }
    // For this file the reader counts 1 for the pids it leaves out, which include PID_06 and the
    // extra AUDIO_PID values.
    EXPECT_EQ(result.counts.dvbv5_pids_left_out, 1);
    // No entry here lacks a SERVICE_ID, so none is counted as a transponder-only entry.
    EXPECT_EQ(result.counts.transponder_entries, 0);
}

// [CHANNEL] entries without a SERVICE_ID become transponders with no channel. The third entry
// repeats the first and merges into it, while the count still records all three entries.
TEST(Dvbv5Read, AScanTableGivesTranspondersAndNoChannel) {
    // As dtv-scan-tables write them: [CHANNEL] entries, PLS with underscores and its mode named.
    const std::string file =
        "# Astra 19.2E SDT info service transponder\n"
        "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 12551500\n\tPOLARIZATION = VERTICAL\n"
        "\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 5/6\n\tMODULATION = QPSK\n\tINVERSION = AUTO\n\n"
        "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS2\n\tFREQUENCY = 11538000\n\tPOLARIZATION = HORIZONTAL\n"
        "\tSYMBOL_RATE = 30000000\n\tINNER_FEC = 3/4\n\tMODULATION = PSK/8\n\tSTREAM_ID = 4\n"
        "\tPLS_CODE = 262140\n\tPLS_MODE = ROOT\n\tROLLOFF = 20\n\n"
        "[CHANNEL]\n\tDELIVERY_SYSTEM = DVBS\n\tFREQUENCY = 12551500\n\tPOLARIZATION = VERTICAL\n"
        "\tSYMBOL_RATE = 22000000\n\tINNER_FEC = 5/6\n\tMODULATION = QPSK\n\tINVERSION = AUTO\n";
    const Read result = read(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(result.model.services.empty());
    ASSERT_EQ(result.model.transponders.size(), 2u);  // the third entry repeats the first
    EXPECT_EQ(result.counts.transponder_entries, 3);
    const Transponder& multistream = result.model.transponders[1];
    EXPECT_EQ(multistream.get(Field::stream_id), 4u);
    EXPECT_EQ(multistream.get(Field::pls_code), 262140u);
    // PLS_MODE = ROOT gives 0, the same number as PLS MODE = 0.
    EXPECT_EQ(multistream.get(Field::pls_mode), 0u);
    for (const Transponder& ts : result.model.transponders) EXPECT_EQ(ts.service_count, 0u);
}

// ATSC is counted apart; DVBC/ANNEX_B is a system the model cannot hold. A 6.5 MHz bandwidth and
// PLP 300 are values without a model number; they make the count of 2 and are dropped, but their
// channels are kept.
TEST(Dvbv5Read, SystemsAndValuesWithoutAPlaceInTheModelAreCountedAndLeftOut) {
    const std::string file =
        "[WABC]\n\tSERVICE_ID = 3\n\tFREQUENCY = 539000000\n\tMODULATION = VSB/8\n\tDELIVERY_SYSTEM = ATSC\n"
        "[US Cable]\n\tSERVICE_ID = 4\n\tFREQUENCY = 555000000\n\tMODULATION = QAM/256\n"
        "\tDELIVERY_SYSTEM = DVBC/ANNEX_B\n"
        "[Odd]\n\tSERVICE_ID = 5\n\tFREQUENCY = 474000000\n\tBANDWIDTH_HZ = 6500000\n\tDELIVERY_SYSTEM = DVBT\n"
        "[Deep PLP]\n\tSERVICE_ID = 6\n\tFREQUENCY = 482000000\n\tSTREAM_ID = 300\n\tDELIVERY_SYSTEM = DVBT2\n";
    const Read result = read(file);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.counts.atsc_left_out, 1);
    EXPECT_EQ(result.counts.dvbv5_systems_left_out, 1);
    EXPECT_EQ(result.counts.dvbv5_values_left_out, 2);
    ASSERT_EQ(result.model.services.size(), 2u);
    // The ATSC and Annex B entries make no transponder, so Odd's transponder is first and Deep
    // PLP's is second.
    EXPECT_FALSE(result.model.transponders[0].has(Field::bandwidth));
    EXPECT_FALSE(result.model.transponders[1].has(Field::stream_id));
}

TEST(Dvbv5Read, WhatDvbv5RefusesIsAnErrorNamingTheLine) {
    const std::string entry = "[A]\n\tSERVICE_ID = 1\n\tFREQUENCY = 11494000\n";
    struct Case {
        std::string file;
        std::string message;
    };
    const Case cases[] = {
        {entry + "\tINNER_FEC = 5/7\n\tDELIVERY_SYSTEM = DVBS\n", "line 4: INNER_FEC = 5/7 is no value dvbv5 knows"},
        {entry + "\tDELIVERY_SYSTEM = DVB-X\n", "line 4: DELIVERY_SYSTEM = DVB-X is no value dvbv5 knows"},
        {entry + "\tMODULATION = 8PSK\n\tDELIVERY_SYSTEM = DVBS2\n", "line 4: MODULATION = 8PSK is no value"},
        {entry + "\tPLS_MODE = SILVER\n\tDELIVERY_SYSTEM = DVBS2\n", "line 4: PLS_MODE = SILVER is no value"},
        {entry + "\tSYMBOL_RATE = 27.5M\n\tDELIVERY_SYSTEM = DVBS\n", "line 4: SYMBOL_RATE = 27.5M is not a number"},
        {entry + "\tAUDIO_PID = 102 x\n\tDELIVERY_SYSTEM = DVBS\n", "line 4: AUDIO_PID = 102 x is not a number"},
        {entry + "\tFREQUENCY = 99999999999\n\tDELIVERY_SYSTEM = DVBS\n", "line 4: FREQUENCY = 99999999999 is not"},
        {"# list\n" + entry + "\n[B]\n\tDELIVERY_SYSTEM = DVBS\n", "line 2: the entry names no DELIVERY_SYSTEM"},
        {entry + "\tDELIVERY_SYSTEM = DVBS\n[B]\n\tSERVICE_ID = 2\n\tDELIVERY_SYSTEM = DVBS\n",
         "line 5: the entry names no FREQUENCY"},
        {entry + "\tDELIVERY_SYSTEM DVBS\n", "line 4: the line is neither an entry's [name] nor KEY = VALUE"},
        {"\tFREQUENCY = 11494000\n" + entry, "line 1: a value comes before the first entry's [name]"},
        {"[A\n\tFREQUENCY = 11494000\n", "line 1: the entry's name is not closed by ']'"},
        {entry + "\t= 3\n", "line 4: the line names no key before its '='"},
    };
    for (const Case& c : cases) {
        const Read result = read(c.file);
        EXPECT_FALSE(result.ok) << c.file;
        EXPECT_EQ(result.error.rfind("ERROR:\r\n\r\n'dvb_channel.conf', ", 0), 0u) << result.error;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    }
}

// Each accepted case has a [name] line followed by SERVICE_ID or DELIVERY_SYSTEM, in any case and
// with or without blanks, optionally after a BOM and comments. A bracket line followed by an
// unknown key, or by nothing, is refused, as are the other families' files and empty input.
TEST(Dvbv5Read, RecognisedByContent) {
    const std::string entry = "[Das Erste]\n\tSERVICE_ID = 28106\n";
    struct Case {
        std::string bytes;
        bool dvbv5;
    };
    const Case cases[] = {
        {entry, true},
        {"\xEF\xBB\xBF# scan of 19.2E\n\n" + entry, true},
        {"[CHANNEL]\r\n\tDELIVERY_SYSTEM = DVBS\r\n", true},
        {"[CHANNEL]\n\tdelivery_system=DVBS\n", true},
        {"[Section]\nname = value\n", false},  // an INI file
        {"[Das Erste]\n", false},
        {"Das Erste;ARD:11836:HC34M2S0:S19.2E:27500:101=2:102=deu:104:0:28106:1:1101:0\n", false},
        {"#EXTM3U\n#EXTINF:-1,Das Erste\nhttp://box:8001/1:0:1:6DCA:44D:1:C00000:0:0:0:\n", false},
        {"eDVB services /4/\ntransponders\n", false},
        {"<?xml version=\"1.0\"?>\n<zapit api=\"4\">\n", false},
        {"", false},
    };
    // Only the content is judged; no file name is given.
    for (const Case& c : cases) EXPECT_EQ(looks_like_dvbv5(c.bytes), c.dvbv5) << c.bytes;
}

// Positions are in tenths of a degree, east positive and west negative, so 1.0W gives -10 and 5W
// gives -50. Directories and an extension are skipped. The number just before E or W counts, so
// Intelsat-901-18.0W gives -180 and Yamal201-90.0E gives 900. Beyond 180 degrees there is no
// position, and so too when the digits follow a letter directly, as in S19.2E.
TEST(Dvbv5Read, ThePositionAFileNameGives) {
    struct Case {
        const char* name;
        std::optional<int> position;
    };
    const Case cases[] = {
        {"Astra-19.2E", 192},
        {"dvb-s/Astra-28.2E", 282},
        {"C:\\scan\\Hotbird-13.0E.conf", 130},
        {"Thor-1.0W", -10},
        {"Intelsat-901-18.0W", -180},
        {"Eutelsat-5W", -50},
        {"astra_19.2e", 192},
        {"Yamal201-90.0E", 900},
        {"dvb_channel.conf", std::nullopt},
        {"de-Berlin", std::nullopt},
        {"Sat-190.0E", std::nullopt},  // beyond half the circle
        {"S19.2E", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(position_in_file_name(c.name), c.position) << c.name;
}

}  // namespace
}  // namespace quorvel
