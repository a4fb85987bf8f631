// lamedb 4 and 5 into the channel model: every value by enigma2's tables, the order of the model, and what is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "enigma2/enigma2.h"

namespace quorvel {
namespace {

struct Read {
    bool ok = false;
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
};

Read read(const std::string& bytes, const ScanFileNames& names = {}, std::size_t part_size = 0) {
    Read result;
    result.ok = read_lamedb(bytes, "lamedb", names, result.model, result.counts, result.error, nullptr, part_size);
    return result;
}

std::string v4(const std::string& transponders, const std::string& services) {
    return "eDVB services /4/\ntransponders\n" + transponders + "end\nservices\n" + services + "end\nHave a lot of bugs!\n";
}

// One transponder of namespace 00c00000 (19.2E), tsid 0441, onid 0001, from its version 4
// data line; its version 5 line must give the same values.
Transponder transponder_of(const std::string& data) {
    Read four = read(v4("00c00000:0441:0001\n\t" + data + "\n/\n", ""));
    Read five = read("eDVB services /5/\nt:00c00000:0441:0001," + data.substr(0, 1) + ":" + data.substr(2) + "\n");
    EXPECT_TRUE(four.ok && five.ok) << data << ": " << four.error << five.error;
    if (four.model.transponders.size() != 1 || five.model.transponders.size() != 1) {
        ADD_FAILURE() << data;
        return {};
    }
    EXPECT_EQ(four.model.transponders[0].values, five.model.transponders[0].values) << data;
    return four.model.transponders[0];
}

std::string text(const ChannelModel& model, std::uint32_t side_index) {
    if (side_index == no_value) return "(none)";
    return std::string(model.name_of(model.side_texts[side_index]));
}

// Every value of the model, one line per element, to compare two readings whole.
std::string dump(const ChannelModel& model) {
    std::string out;
    const auto values = [&](const auto& element) {
        for (std::uint32_t value : element.values) out += std::to_string(value) + ' ';
    };
    for (const Network& network : model.networks) {
        out += "N " + std::string(model.name_of(network.name)) + ' ';
        values(network);
        out += '\n';
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            const Transponder& transponder = model.transponders[network.first_transponder + t];
            out += " T ";
            values(transponder);
            out += '\n';
            for (std::uint32_t s = 0; s < transponder.service_count; ++s) {
                const Service& service = model.services[transponder.first_service + s];
                out += "  S " + std::string(model.name_of(service.name));
                for (auto f = static_cast<int>(Field::service_id); f <= static_cast<int>(Field::cache_rest); ++f) {
                    const auto field = static_cast<Field>(f);
                    const std::uint32_t value = model.service_value(service, field);
                    out += ' ' + (field == Field::provider || field == Field::cache_rest ? text(model, value)
                                                                                         : std::to_string(value));
                }
                out += '\n';
            }
        }
    }
    return out;
}

TEST(LamedbReader, SatelliteValuesByTheCrossWalk) {
    struct Case {
        std::string data;
        Field field;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"s 11836000:27500000:1:3:192:2:0", Field::frequency, 11836000},
        {"s 11836000:27500000:1:3:192:2:0", Field::symbol_rate, 27500000},
        {"s 11836000:27500000:3:3:192:2:0", Field::polarization, 3},
        {"s 11836000:27500000:1:3:192:1:0", Field::inversion, 1},
        {"s 11836000:27500000:1:3:192:2:1", Field::transponder_flags, 1},
        // enigma2's code rates against the drivers'
        {"s 11836000:27500000:1:0:192:2:0", Field::fec, 9},
        {"s 11836000:27500000:1:4:192:2:0", Field::fec, 5},
        {"s 11836000:27500000:1:5:192:2:0", Field::fec, 7},
        {"s 11836000:27500000:1:6:192:2:0", Field::fec, 8},
        {"s 11836000:27500000:1:7:192:2:0:1:2:0:2", Field::fec, 10},
        {"s 11836000:27500000:1:8:192:2:0:1:2:0:2", Field::fec, 4},
        {"s 11836000:27500000:1:9:192:2:0:1:2:0:2", Field::fec, 11},
        {"s 11836000:27500000:1:10:192:2:0:1:2:0:2", Field::fec, 6},
        {"s 11836000:27500000:1:15:192:2:0", Field::fec, 0},
        // DVB-S tunes QPSK whatever the line says; DVB-S2 by the table
        {"s 11836000:27500000:1:3:192:2:0", Field::system, 0},
        {"s 11836000:27500000:1:3:192:2:0", Field::modulation, 0},
        {"s 11836000:27500000:1:3:192:2:0:0:2:0:2", Field::modulation, 0},
        {"s 11836000:27500000:1:3:192:2:0:1:1:0:2", Field::modulation, 0},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2", Field::modulation, 9},
        {"s 11836000:27500000:1:3:192:2:0:1:3:0:2", Field::modulation, 1},
        {"s 11836000:27500000:1:3:192:2:0:1:4:0:2", Field::modulation, 10},
        {"s 11836000:27500000:1:3:192:2:0:1:5:0:2", Field::modulation, 11},
        {"s 11836000:27500000:1:3:192:2:0:1:0:0:2", Field::modulation, 6},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2", Field::system, 1},
        // rolloff and pilot swap their numbers between enigma2 and the drivers
        {"s 11836000:27500000:1:3:192:2:0:1:2:1:2", Field::rolloff, 2},
        {"s 11836000:27500000:1:3:192:2:0:1:2:2:2", Field::rolloff, 1},
        {"s 11836000:27500000:1:3:192:2:0:1:2:3:2", Field::rolloff, 3},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:0", Field::pilot, 1},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:1", Field::pilot, 0},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2", Field::pilot, 2},
        // multistream and T2-MI, positional in version 4
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2:5:262142:2", Field::stream_id, 5},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2:5:262142:2", Field::pls_code, 262142},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2:5:262142:2", Field::pls_mode, 2},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2:-1:0:1:3:4097", Field::stream_id, no_value},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2:-1:0:1:3:4097", Field::pls_mode, no_value},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2:-1:0:1:3:4097", Field::t2mi_plp_id, 3},
        {"s 11836000:27500000:1:3:192:2:0:1:2:0:2:-1:0:1:3:4097", Field::t2mi_pid, 4097},
        // the namespace is kept as written, not made again
        {"s 11836000:27500000:1:3:192:2:0", Field::name_space, 0x00C00000},
        {"s 11836000:27500000:1:3:192:2:0", Field::transport_stream_id, 0x441},
        {"s 11836000:27500000:1:3:192:2:0", Field::original_network_id, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transponder_of(c.data).get(c.field), c.expected) << c.data << " field " << static_cast<int>(c.field);
    // DVB-S has no rolloff or pilot, even where a line gives them.
    const Transponder dvb_s = transponder_of("s 11836000:27500000:1:3:192:2:0:0:1:1:1");
    EXPECT_FALSE(dvb_s.has(Field::rolloff));
    EXPECT_FALSE(dvb_s.has(Field::pilot));
}

// enigma2 reads a transponder line with one scanf of up to 16 numbers: a line of any field
// count from 7 on is taken, with the defaults for the fields it lacks; an empty last field, a
// field that is no number, or fields past the sixteenth end what is read.
TEST(LamedbReader, TransponderLinesOfEveryFieldCount) {
    struct Case {
        std::string data;
        std::uint32_t flags, system, modulation, rolloff, stream_id, pls_code, pls_mode, t2mi_plp_id, t2mi_pid;
    };
    const std::uint32_t n = no_value;
    const std::string s6 = "s 12585000:35500000:0:2:-50:2";
    const std::vector<Case> cases = {
        {s6, n, 0, 0, n, n, n, n, n, n},
        {s6 + ":1", 1, 0, 0, n, n, n, n, n, n},
        {s6 + ":1:", 1, 0, 0, n, n, n, n, n, n},
        {s6 + ":0:1", 0, 1, 0, n, n, n, n, n, n},
        {s6 + ":0:1:2", 0, 1, 9, n, n, n, n, n, n},
        {s6 + ":0:1:2:1", 0, 1, 9, 2, n, n, n, n, n},
        {s6 + ":0:1:2:1:2", 0, 1, 9, 2, n, n, n, n, n},
        {s6 + ":0:1:2:1:2:", 0, 1, 9, 2, n, n, n, n, n},
        {s6 + ":0:1:2:0:2:20", 0, 1, 9, 0, 20, 0, 1, n, n},
        {s6 + ":0:1:2:0:2:20:262140", 0, 1, 9, 0, 20, 262140, 1, n, n},
        {s6 + ":0:1:2:0:2:20:262140:2", 0, 1, 9, 0, 20, 262140, 2, n, n},
        // the published line: T2-MI with an empty last field, its pid enigma2's default
        {s6 + ":0:1:2:0:2:20:262140:1:0:", 0, 1, 9, 0, 20, 262140, 1, 0, 4096},
        {s6 + ":0:1:2:0:2:-1:0:1:3:4097", 0, 1, 9, 0, n, n, n, 3, 4097},
        {s6 + ":0:1:2:0:2:-1:0:1:3:4097:", 0, 1, 9, 0, n, n, n, 3, 4097},
        {s6 + ":0:1:2:0:2:-1:0:1:3:4097:7:8:x", 0, 1, 9, 0, n, n, n, 3, 4097},
        {s6 + ":0:1:2:0:2:-1:0:1:-1:4097", 0, 1, 9, 0, n, n, n, n, n},
        // a field that is no number ends the reading there
        {s6 + ":1:1:2:0:x:5", 1, 1, 9, 0, n, n, n, n, n},
        {s6 + ":1:1:2 :5", 1, 1, 9, n, n, n, n, n, n},
        {s6 + ":1:1: 2:1", 1, 1, 9, 2, n, n, n, n, n},
        // enigma2 keeps the mode's two bits and the code's 18, and turns a root code into gold
        {s6 + ":0:1:2:0:2:-1:131072:0", 0, 1, 9, 0, n, 1, 1, n, n},
        {s6 + ":0:1:2:0:2:-1:262145:5", 0, 1, 9, 0, n, 1, 1, n, n},
    };
    for (const Case& c : cases) {
        const Transponder t = transponder_of(c.data);
        const std::uint32_t got[] = {t.get(Field::transponder_flags), t.get(Field::system), t.get(Field::modulation),
                                     t.get(Field::rolloff), t.get(Field::stream_id), t.get(Field::pls_code),
                                     t.get(Field::pls_mode), t.get(Field::t2mi_plp_id), t.get(Field::t2mi_pid)};
        const std::uint32_t want[] = {c.flags,     c.system,   c.modulation,  c.rolloff, c.stream_id,
                                      c.pls_code, c.pls_mode, c.t2mi_plp_id, c.t2mi_pid};
        for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << c.data << " value " << i;
        EXPECT_EQ(t.get(Field::frequency), 12585000u) << c.data;
        EXPECT_EQ(t.get(Field::fec), 2u) << c.data;
    }
    // Version 5's options take as many numbers as scanf finds, over the positional fields;
    // options of other names are passed over, as enigma2 does.
    const auto five = [](const std::string& line) {
        Read result = read("eDVB services /5/\nt:00c00000:0441:0001," + line + "\n");
        EXPECT_TRUE(result.ok) << line << ": " << result.error;
        return result.model.transponders.empty() ? Transponder{} : result.model.transponders[0];
    };
    const std::string s2 = "s:12585000:35500000:0:2:-50:2:0:1:2:0:2";
    const Transponder options = five(s2 + ",FEATURE:1:2:3,MIS/PLS:20:262140:1,T2MI:0:");
    EXPECT_EQ(options.get(Field::stream_id), 20u);
    EXPECT_EQ(options.get(Field::pls_code), 262140u);
    EXPECT_EQ(options.get(Field::t2mi_plp_id), 0u);
    EXPECT_EQ(options.get(Field::t2mi_pid), 4096u);
    const Transponder partial = five(s2 + ":7:99:2:4:300,MIS/PLS:9,T2MI:x");
    EXPECT_EQ(partial.get(Field::stream_id), 9u);
    EXPECT_EQ(partial.get(Field::pls_code), 99u);
    EXPECT_EQ(partial.get(Field::pls_mode), 2u);
    EXPECT_EQ(partial.get(Field::t2mi_plp_id), 4u);
    EXPECT_EQ(partial.get(Field::t2mi_pid), 300u);
}

TEST(LamedbReader, CableAndTerrestrialValuesByTheCrossWalk) {
    struct Case {
        std::string data;
        Field field;
        std::uint32_t expected;
    };
    const std::vector<Case> cases = {
        {"c 346000:6900000:2:3:0:0:0", Field::frequency, 346000},
        {"c 346000:6900000:2:3:0:0:0", Field::symbol_rate, 6900000},
        {"c 346000:6900000:2:3:0:0:0", Field::inversion, 2},
        {"c 346000:6900000:2:3:0:0:0", Field::modulation, 3},
        {"c 346000:6900000:2:0:0:0:0", Field::modulation, 6},
        {"c 346000:6900000:2:5:4:0:0", Field::modulation, 5},
        {"c 346000:6900000:2:5:4:0:0", Field::fec, 5},
        {"c 346000:6900000:2:5:0:0:0", Field::fec, 9},
        {"c 346000:6900000:2:3:0:0:0", Field::system, 2},
        {"c 346000:6900000", Field::inversion, 2},  // enigma2's defaults for what a line leaves out
        {"c 346000:6900000", Field::modulation, 6},
        {"c 346000:6900000", Field::fec, 9},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::frequency, 474000},
        {"t 474000:0:7:9:4:5:2:4:2:0:1:3", Field::frequency, 474000},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::bandwidth, 0},
        {"t 474000000:5:7:9:4:5:2:4:2:0:1:3", Field::bandwidth, 6},
        {"t 474000000:6:7:9:4:5:2:4:2:0:1:3", Field::bandwidth, 5},
        {"t 474000000:3:7:9:4:5:2:4:2:0:1:3", Field::bandwidth, 3},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::code_rate_hp, 8},
        {"t 474000000:0:3:9:4:5:2:4:2:0:1:3", Field::code_rate_hp, 5},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::code_rate_lp, 4},
        {"t 474000000:0:7:5:4:5:2:4:2:0:1:3", Field::code_rate_lp, 9},
        {"t 474000000:0:7:8:4:5:2:4:2:0:1:3", Field::code_rate_lp, 10},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::modulation, 5},
        {"t 474000000:0:7:9:2:5:2:4:2:0:1:3", Field::modulation, 3},
        {"t 474000000:0:7:9:3:5:2:4:2:0:1:3", Field::modulation, 6},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::transmission_mode, 5},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::guard_interval, 2},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::hierarchy, 4},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::inversion, 2},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::system, 5},
        {"t 474000000:0:7:9:4:5:2:4:2:0:1:3", Field::stream_id, 3},
        {"t 474000000:0:7:9:4:5:2:4:2:0:0:3", Field::system, 4},
        {"t 474000000:0:7:9:4:5:2:4:2:0:0:3", Field::stream_id, no_value},
        {"t 474000000:0:7:9:4:5:2:4:2:0:-1:0", Field::system, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(transponder_of(c.data).get(c.field), c.expected) << c.data << " field " << static_cast<int>(c.field);
}

TEST(LamedbReader, CodesWithoutEquivalentAreAutoAndCounted) {
    Read result = read(v4("00c00000:0441:0001\n\ts 11836000:27500000:1:11:192:2:0:1:7:0:2\n/\n"
                          "ffff0000:0001:0085\n\tc 346000:6900000:2:3:0:0:1\n/\n",
                          ""));
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.model.transponders[0].get(Field::fec), fec_auto);
    EXPECT_EQ(result.model.transponders[0].get(Field::modulation), 6u);
    EXPECT_EQ(result.model.transponders[1].get(Field::system), system_dvb_c);  // annex C
    EXPECT_EQ(result.counts.code_rates_as_auto, 3);
    // without scan files, networks are named from the position, or by their kind
    EXPECT_EQ(result.model.name_of(result.model.networks[0].name), "19.2E");
    EXPECT_EQ(result.model.name_of(result.model.networks[1].name), "Cable");
}

// The same list as version 4 and 5, with values of every kind; the cache unpadded in 5.
const std::string services_v4 =
    "283d:00c00000:0441:0001:1:0\nDas Erste HD\np:ARD,c:001389,c:011392,c:031389,c:050001,f:1\n"
    "0065:00c00000:0441:0001:25:0:1f\n\xC2\x86" "Arte\xEE\x82\x87 HD\np:,c:000065,c:040066,c:020067,C:0b00,C:1702\n"
    "0066:00c00000:0441:0001:10:0\nRadio\np:ARD,c:050007,c:160064,c:090003,a:1,c:-50001\n"
    "0001:ffff0000:0001:0085:1:0\nCable One\nCableProvider\n"
    "0002:eeee0000:0401:2114:22:0\nT2 One\np:DVB-T2,c:050006\n";
const std::string transponders_v4 =
    "00c00000:0441:0001\n\ts 11836000:27500000:1:3:192:2:0\n/\n"
    "0ce40000:0001:0002\n\ts 10845000:22000000:0:5:-300:2:0\n/\n"
    "ffff0000:0001:0085\n\tc 346000:6900000:2:3:0:0:0\n/\n"
    "00c00000:0442:0001\n\ts 12188000:27500000:0:3:192:2:0:1:2:0:2:4:8:0:3:4097\n/\n"
    "eeee0000:0401:2114\n\tt 474000000:0:7:9:4:5:2:4:2:0:1:3\n/\n";
const std::string lamedb4 = v4(transponders_v4, services_v4);
const std::string lamedb5 =
    "eDVB services /5/\n# Transponders: t:dvb_namespace:transport_stream_id:original_network_id,FEPARMS\n"
    "t:00c00000:0441:0001,s:11836000:27500000:1:3:192:2:0\n"
    "t:0ce40000:0001:0002,s:10845000:22000000:0:5:-300:2:0\n"
    "t:ffff0000:0001:0085,c:346000:6900000:2:3:0:0:0\n"
    "t:00c00000:0442:0001,s:12188000:27500000:0:3:192:2:0:1:2:0:2,MIS/PLS:4:8:0,T2MI:3:4097\n"
    "t:eeee0000:0401:2114,t:474000000:0:7:9:4:5:2:4:2:0:1:3\n"
    "# Services: s:service_id:dvb_namespace:transport_stream_id:original_network_id:service_type:service_number\n"
    "s:283d:00c00000:0441:0001:1:0,\"Das Erste HD\",p:ARD,c:001389,c:011392,c:031389,c:051,f:1\n"
    "s:0065:00c00000:0441:0001:25:0:1f,\"\xC2\x86" "Arte\xEE\x82\x87 HD\",c:0065,c:0466,c:0267,C:b00,C:1702\n"
    "s:0066:00c00000:0441:0001:10:0,\"Radio\",p:ARD,c:057,c:1664,c:093,a:1,c:-50001\n"
    "s:0001:ffff0000:0001:0085:1:0,\"Cable One\",p:CableProvider\n"
    "s:0002:eeee0000:0401:2114:22:0,\"T2 One\",p:DVB-T2,c:056\n"
    "# done. 5 channels and 5 services\n";

TEST(LamedbReader, VersionFourAndFiveGiveTheSameModel) {
    EXPECT_EQ(lamedb_version(lamedb4), 4);
    EXPECT_EQ(lamedb_version(lamedb5), 5);
    const ScanFileNames names{{{192, "Astra 19.2E"}}, {{346000, "Kabel Deutschland"}}, {}};
    Read four = read(lamedb4, names);
    Read five = read(lamedb5, names);
    ASSERT_TRUE(four.ok) << four.error;
    ASSERT_TRUE(five.ok) << five.error;
    EXPECT_EQ(dump(four.model), dump(five.model));
    EXPECT_NE(dump(four.model).find("Das Erste HD"), std::string::npos);  // the dump sees the services
}

TEST(LamedbReader, ServicesWithTheirCache) {
    Read result = read(lamedb4);
    ASSERT_TRUE(result.ok) << result.error;
    const ChannelModel& model = result.model;
    ASSERT_EQ(model.services.size(), 5u);
    const auto value = [&](std::size_t s, Field field) { return model.service_value(model.services[s], field); };
    // Das Erste HD
    EXPECT_EQ(model.name_of(model.services[0].name), "Das Erste HD");
    EXPECT_EQ(value(0, Field::service_id), 0x283Du);
    EXPECT_EQ(value(0, Field::service_type), 1u);
    EXPECT_EQ(value(0, Field::video_pid), 0x1389u);
    EXPECT_EQ(value(0, Field::audio_pid), 0x1392u);
    EXPECT_EQ(value(0, Field::pcr_pid), 0x1389u);
    EXPECT_EQ(value(0, Field::video_type), 1u);
    EXPECT_EQ(value(0, Field::service_flags), 1u);
    EXPECT_EQ(value(0, Field::pmt_pid), no_value);
    EXPECT_EQ(text(model, value(0, Field::provider)), "ARD");
    EXPECT_EQ(value(0, Field::cache_rest), no_value);
    // Arte: the emphasis marks dropped, the audio pid from the AC3 pid, an empty provider, CA ids unpadded
    EXPECT_EQ(model.name_of(model.services[1].name), "Arte HD");
    EXPECT_EQ(value(1, Field::audio_pid), 0x66u);
    EXPECT_EQ(value(1, Field::ac3_pid), 0x66u);
    EXPECT_EQ(value(1, Field::teletext_pid), 0x67u);
    EXPECT_EQ(value(1, Field::source_id), 0x1Fu);
    EXPECT_EQ(value(1, Field::provider), no_value);
    EXPECT_EQ(text(model, value(1, Field::cache_rest)), "C:b00,C:1702");
    // Radio: type 10 kept, HEVC as zapit's 6, the PMT pid and every other item left in the rest
    EXPECT_EQ(value(2, Field::service_type), 10u);
    EXPECT_EQ(value(2, Field::video_type), 6u);
    EXPECT_EQ(value(2, Field::pmt_pid), no_value);
    EXPECT_EQ(text(model, value(2, Field::cache_rest)), "c:1664,c:093,a:1,c:-50001");
    EXPECT_EQ(value(0, Field::provider), value(2, Field::provider));  // one text for a provider
    // the very old third line: the provider alone
    EXPECT_EQ(text(model, value(3, Field::provider)), "CableProvider");
    // MPEG1 has no zapit number; it stays in enigma2's cache
    EXPECT_EQ(value(4, Field::video_type), no_value);
    EXPECT_EQ(text(model, value(4, Field::cache_rest)), "c:056");
}

TEST(LamedbReader, NetworksInOrderOfFirstAppearanceWithTheirTranspondersAndServices) {
    const ScanFileNames names{{{192, "Astra 19.2E"}}, {{346000, "Kabel Deutschland"}}, {{474000000, "DVB-T2 Berlin"}}};
    Read result = read(lamedb4, names);
    ASSERT_TRUE(result.ok) << result.error;
    const ChannelModel& model = result.model;
    struct Expected {
        std::string name;
        NetworkKind kind;
        std::uint32_t position;
        std::vector<std::uint32_t> tsids;
    };
    const std::vector<Expected> expected = {
        {"Astra 19.2E", NetworkKind::sat, 192, {0x441, 0x442}},
        {"30.0W", NetworkKind::sat, static_cast<std::uint32_t>(-300), {0x1}},
        {"Kabel Deutschland", NetworkKind::cable, 0xF01, {0x1}},
        {"DVB-T2 Berlin", NetworkKind::terrestrial, 0xE11, {0x401}},
    };
    ASSERT_EQ(model.networks.size(), expected.size());
    for (std::size_t n = 0; n < expected.size(); ++n) {
        const Network& network = model.networks[n];
        EXPECT_EQ(model.name_of(network.name), expected[n].name);
        EXPECT_EQ(network.kind, expected[n].kind);
        EXPECT_EQ(network.get(Field::position), expected[n].position) << expected[n].name;
        ASSERT_EQ(network.transponder_count, expected[n].tsids.size()) << expected[n].name;
        for (std::size_t t = 0; t < expected[n].tsids.size(); ++t)
            EXPECT_EQ(model.transponders[network.first_transponder + t].get(Field::transport_stream_id), expected[n].tsids[t]);
    }
    // services under their transponders, in file order
    const Transponder& first = model.transponders[model.networks[0].first_transponder];
    ASSERT_EQ(first.service_count, 3u);
    EXPECT_EQ(model.services[first.first_service].service_id, 0x283Du);
    EXPECT_EQ(model.services[first.first_service + 2].service_id, 0x66u);
    EXPECT_EQ(model.transponders[0].get(Field::name_space), 0x00C00000u);
    EXPECT_EQ(model.transponders[1].get(Field::stream_id), 4u);
    // a root code, which enigma2 holds as its gold code
    EXPECT_EQ(model.transponders[1].get(Field::pls_code), 262140u);
    EXPECT_EQ(model.transponders[1].get(Field::pls_mode), 1u);
    EXPECT_EQ(model.transponders[1].get(Field::t2mi_plp_id), 3u);
    EXPECT_EQ(model.transponders[1].get(Field::t2mi_pid), 4097u);
}

TEST(LamedbReader, WhatEnigma2CannotTuneIsLeftOutAndCounted) {
    // A service of a transponder that is not there; an ATSC transponder and its service; a
    // transponder given twice, of which enigma2 keeps the last line's values, a service given
    // twice, of which it keeps the first; services before transponders in 5.
    const std::string lamedb =
        "eDVB services /5/\n"
        "s:0001:00c00000:0441:0001:1:0,\"Orphan\"\n"
        "s:0002:00c00000:0442:0001:1:0,\"Kept\"\n"
        "s:0003:eeee0000:0001:0001:1:0,\"ATSC\"\n"
        "s:0002:00c00000:0442:0001:1:0,\"Again\"\n"
        "t:00c00000:0442:0001,s:12188000:27500000:0:3:192:2:0\n"
        "t:00c00000:0442:0001,s:10000000:27500000:0:3:192:2:0\n"
        "t:eeee0000:0001:0001,a:57000000:2:6:0:0\n";
    Read result = read(lamedb);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.counts.services_without_transponder, 1);
    EXPECT_EQ(result.counts.atsc_left_out, 1);
    ASSERT_EQ(result.model.transponders.size(), 1u);
    EXPECT_EQ(result.model.transponders[0].get(Field::frequency), 10000000u);
    ASSERT_EQ(result.model.services.size(), 1u);
    EXPECT_EQ(result.model.name_of(result.model.services[0].name), "Kept");
    EXPECT_EQ(result.counts.transponders_given_twice, 1);
    EXPECT_EQ(result.counts.channels_given_twice, 1);
}

// enigma2 keys a service by its reference, service type included: one id as type 1 and as
// type 25 are two services; one id and type again is the first, counted.
TEST(LamedbReader, ServicesOfOneIdAndAnotherTypeAreBothKept) {
    const std::string lamedb = v4("00c00000:0441:0001\n\ts 11362000:22000000:0:2:192:2:0\n/\n",
                                  "1216:00c00000:0441:0001:1:0\n10803H SID 0x1216\np:\n"
                                  "1216:00c00000:0441:0001:25:0\nTop Radio TV\np:\n"
                                  "1216:00c00000:0441:0001:25:0\nAgain\np:\n"
                                  "1217:00c00000:0441:0001:1:0\nOther\np:\n"
                                  "1216:00c00000:0441:0001:1:0\nAgain 1\np:\n");
    for (const std::size_t part_size : {std::size_t{0}, std::size_t{64}}) {
        const Read result = read(lamedb, {}, part_size);
        ASSERT_TRUE(result.ok) << result.error;
        std::vector<std::string> services;
        for (const Service& s : result.model.services)
            services.push_back(std::string(result.model.name_of(s.name)) + " " + std::to_string(s.service_type));
        EXPECT_EQ(services, (std::vector<std::string>{"10803H SID 0x1216 1", "Top Radio TV 25", "Other 1"}));
        EXPECT_EQ(result.counts.channels_given_twice, 2);
    }
}

TEST(LamedbReader, ReadsCrLfAndAnyHexWidth) {
    std::string crlf;
    for (char c : v4("c00000:441:1\n\ts 11836000:27500000:1:3:192:2:0\n/\n", "283D:C00000:441:1:1:0\nName\np:P\n"))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Read result = read(crlf);
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.model.services.size(), 1u);
    EXPECT_EQ(result.model.name_of(result.model.services[0].name), "Name");
    EXPECT_EQ(result.model.transponders[0].get(Field::name_space), 0xC00000u);
}

// A service's first line as enigma2's scanf reads it: hexadecimal of any width where the value
// fits, signed decimals, an optional source id; what does not fit is refused with its line.
TEST(LamedbReader, ServiceLinesOfAnyWidth) {
    const std::string sat = "00c00000:0441:0001\n\ts 11836000:27500000:1:3:192:2:0\n/\n";
    struct Case {
        std::string line;
        std::uint32_t service_id = 0, type = 0, source = no_value;
        std::string error;  // empty where the line is read
    };
    const std::vector<Case> cases = {
        {"283d:00c00000:0441:0001:25:0", 0x283D, 25, no_value, ""},
        {"0000000001:000000000c00000:441:1:1:0", 1, 1, no_value, ""},
        {"1:C00000:0441:0001:-0:-5", 1, 0, no_value, ""},
        {"1:c00000:441:1:1:123456789012:1f", 1, 1, 0x1F, ""},
        {"1:c00000:441:1:1:0:000000001f", 1, 1, 0x1F, ""},
        {"10000:c00000:441:1:1:0", 0, 0, no_value, "the service id is not"},
        {"1:100c00000:441:1:1:0", 0, 0, no_value, "the namespace is not"},
        {"1:c00000:441:1:65536:0", 0, 0, no_value, "the service type is not"},
        // What follows the seventh field, or a seventh that is no number, scanf leaves alone.
        {"1:c00000:441:1:1:1234567890123", 1, 1, no_value, ""},
        {"1:c00000:441:1:1:0:1:2", 1, 1, 1, ""},
        {"1:c00000:441:1:1:0:", 1, 1, no_value, ""},
        {"1:c00000:441:1:1:0:x1", 1, 1, no_value, ""},
        {"1:c00000:441:1:1:0:10000zz", 1, 1, 0x10000, ""},
        {"1:c00000:441:1:1:0x:5", 1, 1, no_value, ""},
        {"1:c00000:441:1:1:x", 0, 0, no_value, "the service line does not parse"},
        {"1:c00000::1:1:0", 0, 0, no_value, "the tsid is not"},
    };
    for (const Case& c : cases) {
        const Read result = read(v4(sat, c.line + "\nName\np:P\n"));
        if (!c.error.empty()) {
            EXPECT_NE(result.error.find("line 8: " + c.error), std::string::npos) << c.line << ": " << result.error;
            continue;
        }
        ASSERT_TRUE(result.ok) << c.line << ": " << result.error;
        ASSERT_EQ(result.model.services.size(), 1u) << c.line;
        const Service& service = result.model.services[0];
        EXPECT_EQ(service.service_id, c.service_id) << c.line;
        EXPECT_EQ(service.service_type, c.type) << c.line;
        EXPECT_EQ(result.model.service_value(service, Field::source_id), c.source) << c.line;
    }
}

// The items of a service: values of any width that fit, everything else kept as written,
// up to the first item that is no "X:".
TEST(LamedbReader, ServiceItemsAsEnigma2TakesThem) {
    const std::string sat = "00c00000:0441:0001\n\ts 11836000:27500000:1:3:192:2:0\n/\n";
    struct Case {
        std::string items;
        std::uint32_t video_pid;
        std::string provider, kept;
    };
    const std::vector<Case> cases = {
        {"p:X,c:00001f,c:01,f:xyz,c:7,C:0000000000b00,c:0012345678,c:00123456789", 0x12345678, "X",
         "c:01,f:xyz,c:7,C:b00,c:00123456789"},
        {"c:000001,zz,c:000002", 1, "(none)", "(none)"},
        {"c:000001,,c:000002", 1, "(none)", "(none)"},
        {"p:A,b,C:1", no_value, "A", "(none)"},
        {"c:00000g,C:-1,p:,f:1", no_value, "(none)", "c:00000g,C:-1"},
        {"c:000001,C:0b00,p:Late,f:1", 1, "Late", "C:b00"},
    };
    for (const Case& c : cases) {
        const Read result = read(v4(sat, "0001:00c00000:0441:0001:1:0\nName\n" + c.items + "\n"));
        ASSERT_TRUE(result.ok) << c.items << ": " << result.error;
        const Service& service = result.model.services.at(0);
        EXPECT_EQ(result.model.service_value(service, Field::video_pid), c.video_pid) << c.items;
        EXPECT_EQ(text(result.model, result.model.service_value(service, Field::provider)), c.provider) << c.items;
        EXPECT_EQ(text(result.model, result.model.service_value(service, Field::cache_rest)), c.kept) << c.items;
    }
}

TEST(LamedbReader, RefusesWhatDoesNotParseNamingTheLine) {
    const std::string sat = "00c00000:0441:0001\n\ts 11836000:27500000:1:3:192:2:0\n/\n";
    struct Case {
        std::string bytes;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "'lamedb' is empty."},
        {"eDVB services /3/\ntransponders\nend\n", "version 3, which Quorvel does not know"},
        {"<?xml version=\"1.0\"?>\n", "is no lamedb"},
        {v4("00c00000:0441\n\ts 1:2:3:4:5:6\n/\n", ""), "line 3: the transponder line does not parse"},
        {v4("00c0000g:0441:0001\n\ts 1:2:3:4:5:6\n/\n", ""), "line 3: the namespace is not"},
        {v4("100c00000:0441:0001\n\ts 1:2:3:4:5:6\n/\n", ""), "line 3: the namespace is not"},
        {v4("00c00000:10441:0001\n\ts 1:2:3:4:5:6\n/\n", ""), "line 3: the tsid is not"},
        {v4("00c00000:0441:x1\n\ts 1:2:3:4:5:6\n/\n", ""), "line 3: the onid is not"},
        {v4("00c00000:0441:0001\n\ts 11836000:27500000:1\n/\n", ""), "line 4: the satellite transponder line has too few"},
        {v4("00c00000:0441:0001\n\ts 11836000:2750000x:1:3:192:2\n/\n", ""), "line 4: the satellite transponder line has too few"},
        {v4("00c00000:0441:0001\n\ts :1:2:3:4:5:6\n/\n", ""), "line 4: the satellite transponder line has too few"},
        {v4("00c00000:0441:0001\n\tx 1:2:3\n/\n", ""), "line 4: the transponder line is of no known kind"},
        {v4("00c00000:0441:0001\n\ts 11836000:27500000:1:3:192:2:0\n", ""), "line 5: the transponder is not closed"},
        {v4(sat, "10000:00c00000:0441:0001:1:0\nA\np:\n"), "line 8: the service id is not"},
        {v4(sat, "0001:00c00000:0441:0001:x:0\nA\np:\n"), "line 8: the service type is not"},
        {v4(sat, "0001:00c00000:0441:0001:1\nA\np:\n"), "line 8: the service line does not parse"},
        {v4(sat, "0001:00c00000:0441:0001:1:0\nA\np:\n0002:00c00000:0441:000z:1:0\nB\np:\n"),
         "line 11: the onid is not"},
        {"eDVB services /4/\ntransponders\n" + sat, "ends inside its transponders"},
        {"eDVB services /4/\ntransponders\n" + sat + "end\nservices\n0001:00c00000:0441:0001:1:0\nA\n",
         "ends inside its services"},
        {"eDVB services /5/\nt:00c00000:0441:0001,s:11836000:27500000:1:3:192:2:0\ns:0001:00c00000:0441:0001:1:0,\"A",
         "ends inside a line"},
        {"eDVB services /5/\ns:0001:00c00000:0441:0001:1:0,\"A\n", "line 2: the service name is not closed"},
    };
    for (const Case& c : cases) {
        Read result = read(c.bytes);
        EXPECT_FALSE(result.ok) << c.bytes;
        EXPECT_EQ(result.error.rfind("ERROR:\r\n\r\n'lamedb'", 0), 0u) << result.error;
        EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    }
}

// A list with every kind of line a part may begin at: providers and cache items that
// neighbours share, names that look like a service's first line (three services in a row,
// so that a guess of where a service begins can fall on them), an empty name, a service of
// no transponder; in version 5, a transponder after services.
std::string many_services(int version) {
    const char* const data[] = {"s 11836000:27500000:1:3:192:2:0", "s 10845000:22000000:0:5:-300:2:0",
                                "c 346000:6900000:2:3:0:0:0"};
    const char* const keys[] = {"00c00000:0441:0001", "0ce40000:0001:0002", "ffff0000:0001:0085", "00c00000:0999:0001"};
    std::string transponders;
    for (int t = 0; t < 3; ++t)
        transponders += version == 4 ? std::string(keys[t]) + "\n\t" + data[t] + "\n/\n"
                                     : "t:" + std::string(keys[t]) + "," + data[t][0] + ":" + (data[t] + 2) + "\n";
    std::string services;
    for (int i = 0; i < 60; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "%04x", i + 1);
        const std::string key = keys[i == 17 ? 3 : i % 3];
        const std::string name = i >= 20 && i < 26 ? "1:2:3:4:" + std::to_string(i) + ":0" : i == 30 ? "" : "Name " + std::to_string(i);
        const std::string items = "p:Provider " + std::to_string(i % 4) + ",c:00" + id + ",c:01" + id + (i % 5 ? ",C:0b00" : "");
        services += version == 4 ? std::string(id) + ":" + key + ":1:0\n" + name + "\n" + items + "\n"
                                 : "s:" + std::string(id) + ":" + key + ":1:0,\"" + name + "\"," + items + "\n";
        if (version == 5 && i == 40) services += "t:00c00000:0442:0001,s:12188000:27500000:0:3:192:2:0\n";
    }
    return version == 4 ? v4(transponders, services) : "eDVB services /5/\n" + transponders + services;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A large file is read in parts side by side; wherever the parts begin, what is read, and the
// first error of the file, are what one reading from the start gives.
TEST(LamedbReader, PartsReadWhatOneReadingReads) {
    const std::string four = many_services(4);
    const std::string five = many_services(5);
    // Service lines of eight fields, whose last enigma2 ignores, where parts may begin.
    const auto with_end = [&](const std::string& end) {
        std::string list = four;
        for (std::size_t at = 0; (at = list.find(":1:0\n", at)) != std::string::npos; at += end.size())
            list.replace(at, 5, end);
        return list;
    };
    const std::string eight = with_end(":1:0:0:7\n");
    const std::vector<std::string> lists = {
        four,
        five,
        // The services' end in the middle of the file, and what follows it no lamedb.
        replaced(four, "0020:0ce40000", "end\nnot a service\n\n0020:0ce40000"),
        // An error late in the file, and the same text in a name's place, where it is none.
        replaced(four, "0037:00c00000:0441:0001", "0037:00c00000:0441:000g"),
        replaced(four, "Name 33", "003x:00c00000:0441:0001:1:0"),
        // Cut off: no end line.
        four.substr(0, four.find("end\nHave a lot")),
        // Version 5: a transponder's error before a service's, and after it.
        replaced(replaced(five, "s:0030:", "s:0030x:"), "t:00c00000:0442:0001,s:", "t:00c00000:0442:0001,x:"),
        replaced(replaced(five, "s:0010:", "s:0010x:"), "t:00c00000:0442:0001,s:", "t:00c00000:0442:0001,x:"),
        five.substr(0, five.size() - 1),
        eight,
    };
    const std::vector<bool> readable = {true, true, true, false, true, false, false, false, false, true};
    for (std::size_t n = 0; n < lists.size(); ++n) {
        const std::string& list = lists[n];
        const Read whole = read(list, {}, list.size());
        EXPECT_EQ(whole.ok, readable[n]) << n << ": " << whole.error;
        // Sizes that put the parts' beginnings on every kind of line, a few of them many parts.
        for (std::size_t part_size = 8; part_size < list.size(); part_size += part_size < 400 ? 7 : 301) {
            const Read parts = read(list, {}, part_size);
            ASSERT_EQ(parts.ok, whole.ok) << part_size << ": " << parts.error;
            ASSERT_EQ(parts.error, whole.error) << part_size;
            ASSERT_EQ(dump(parts.model), dump(whole.model)) << part_size;
            ASSERT_EQ(parts.counts.services_without_transponder, whole.counts.services_without_transponder);
        }
    }
    EXPECT_EQ(dump(read(eight).model), dump(read(with_end(":1:0:0\n")).model));
    const Read whole = read(four, {}, four.size());
    EXPECT_EQ(whole.model.services.size(), 59u);
    EXPECT_EQ(whole.model.side_texts.size(), 5u);  // four providers and one cache item, each once
    EXPECT_NE(dump(whole.model).find("1:2:3:4:22:0"), std::string::npos);
    EXPECT_NE(read(lists[3], {}, four.size()).error.find("line 176: the onid"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
