// lamedb written from the model, read back by enigma2's own rules: layout, every value of the cross-walk, namespaces, line limits.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "enigma2_rules.h"
#include "writer_fixture.h"

namespace quorvel {
namespace {

using enigma2_rules::load_lamedb;
using enigma2_rules::Loaded;
using testing::lamedb_bytes;
using testing::ModelBuilder;

// Two Astra transponders (DVB-S2 and DVB-S), a western one whose onid enigma2 calls
// invalid, a terrestrial and a cable network.
ModelBuilder small_list() {
    // Each b.set and b.side_text after b.service applies to the service just added, and each
    // service joins the transponder added last. The terrestrial transponder gets no service, so
    // the lists hold five transponders but four services.
    ModelBuilder b;
    b.network(NetworkKind::sat, 192, "Astra 19.2E");
    // Position 192 gives the namespace 0x00C00000, with 0xC0 in the upper half. This pair of tsid
    // 0x3fb and onid 1 leaves the lower half zero, as the expected "00c00000:03fb:0001" shows.
    Transponder& s2 = b.transponder(0x3fb, 1, 11362000);
    s2.set(Field::symbol_rate, 22000000);
    s2.set(Field::polarization, 0);
    s2.set(Field::fec, 2);
    // Being DVB-S2, this line runs past the flags to system 1, modulation, rolloff and pilot.
    // Modulation 9 is written as enigma2's 2, and the unset rolloff and pilot as 0 and 2.
    s2.set(Field::system, system_dvb_s2);
    s2.set(Field::modulation, 9);
    s2.set(Field::inversion, 2);
    b.service(0x283d, "Das Erste HD", 25);
    b.set(Field::video_pid, 0x13ed);
    b.set(Field::audio_pid, 0x13ee);
    b.set(Field::teletext_pid, 0x13f0);
    b.set(Field::pcr_pid, 0x13ed);
    b.set(Field::ac3_pid, 0x13f2);
    b.set(Field::video_type, 1);
    b.side_text(Field::provider, "ARD");
    // A DVB-S line stops after the flags field. Fec 5 becomes enigma2's 4, and the unset inversion
    // is written as 2.
    Transponder& s = b.transponder(0x44d, 1, 10744000);
    s.set(Field::symbol_rate, 22000000);
    s.set(Field::fec, 5);
    s.set(Field::system, system_dvb_s);
    s.set(Field::modulation, 0);
    b.service(0x6d66, "Radio One", 2);
    b.set(Field::audio_pid, 0xc9);
    b.set(Field::video_pid, 0);  // zapit's "no video"
    // The western position -300 is written as -300 in the transponder line, yet the namespace's
    // upper half is 3600 - 300 = 3300 (0xCE4).
    b.network(NetworkKind::sat, -300, "Hispasat");
    Transponder& west = b.transponder(1, 0, 12015000);
    west.set(Field::symbol_rate, 27500000);
    west.set(Field::polarization, 1);
    west.set(Field::fec, 3);
    west.set(Field::system, system_dvb_s);
    b.service(1, "Canal");
    b.network(NetworkKind::terrestrial, 0xE11, "Terrestrial");
    // The terrestrial line writes this frequency times 1000, as 474000000. Code rate hp 3 becomes
    // 2 and modulation 3 becomes 2.
    Transponder& t = b.transponder(0x401, 0x2114, 474000);
    t.set(Field::bandwidth, 0);
    t.set(Field::code_rate_hp, 3);
    t.set(Field::code_rate_lp, 0);  // none: enigma2 has no such code, nor needs one without hierarchy
    t.set(Field::modulation, 3);
    t.set(Field::transmission_mode, 1);
    t.set(Field::guard_interval, 2);
    t.set(Field::hierarchy, 0);
    t.set(Field::system, system_dvb_t2);
    t.set(Field::stream_id, 0);
    b.network(NetworkKind::cable, 0xF01, "Cable");
    // Cable keeps the frequency as given, 346000, and fec 9 is written as 0.
    Transponder& c = b.transponder(1, 0xa00, 346000);
    c.set(Field::symbol_rate, 6900000);
    c.set(Field::modulation, 5);
    c.set(Field::fec, 9);
    c.set(Field::system, system_dvb_c);
    // Without a type, the service is written with type 1, as its line "...:1:0:0" shows.
    b.service(0x2ee, "Kabel Eins");
    return b;
}

// The lines that are not comments, which enigma2's version 5 reader skips.
std::string without_comments(const std::string& bytes) {
    std::string kept;
    for (std::size_t at = 0; at < bytes.size();) {
        // end is one past the newline, so each kept piece carries its own newline.
        const std::size_t end = bytes.find('\n', at) + 1;
        // A line that starts with '#' is dropped whole.
        if (bytes[at] != '#') kept.append(bytes, at, end - at);
        at = end;
    }
    return kept;
}

// Writes small_list in version 4 and compares every byte. It then writes version 5 and compares it
// with its comment lines stripped. One counts object collects both writes.
TEST(LamedbWriter, WritesBothVersionsAsTheReceiverDoes) {
    const ModelBuilder b = small_list();
    ReceiverCounts counts;
    EXPECT_EQ(lamedb_bytes(b.model, 4, counts),
              "eDVB services /4/\n"
              "transponders\n"
              "00c00000:03fb:0001\n"
              "\ts 11362000:22000000:0:2:192:2:0:1:2:0:2\n"
              "/\n"
              "00c00000:044d:0001\n"
              "\ts 10744000:22000000:0:4:192:2:0\n"
              "/\n"
              "0ce4aeef:0001:0000\n"
              "\ts 12015000:27500000:1:3:-300:2:0\n"
              "/\n"
              "eeee0000:0401:2114\n"
              "\tt 474000000:0:2:5:2:1:2:0:2:0:1:0\n"
              "/\n"
              "ffff0000:0001:0a00\n"
              "\tc 346000:6900000:2:5:0:0:0\n"
              "/\n"
              "end\n"
              "services\n"
              "283d:00c00000:03fb:0001:25:0:0\n"
              "Das Erste HD\n"
              "p:ARD,c:0013ed,c:0113ee,c:0213f0,c:0313ed,c:0413f2,c:050001\n"
              "6d66:00c00000:044d:0001:2:0:0\n"
              "Radio One\n"
              "p:,c:0100c9\n"
              "0001:0ce4aeef:0001:0000:1:0:0\n"
              "Canal\n"
              "p:\n"
              "02ee:ffff0000:0001:0a00:1:0:0\n"
              "Kabel Eins\n"
              "p:\n"
              "end\n"
              "Have a lot of bugs!\n");
    // code_rate_lp 0 has no enigma2 code and is written as 5. With hierarchy 0 this count stays
    // zero, while the cross-walk row with hierarchy 1 counts it once.
    EXPECT_EQ(counts.code_rates_as_auto, 0);

    // Version 5 puts each transponder on one "t:" line and each service on one "s:" line with the
    // name in quotes. It writes c: values without leading zeros (c:051, c:01c9) and leaves out an
    // empty provider.
    const std::string v5 = lamedb_bytes(b.model, 5, counts);
    // The 18-byte header must come first, before any comment line.
    EXPECT_EQ(v5.substr(0, 18), "eDVB services /5/\n");
    EXPECT_EQ(without_comments(v5),
              "eDVB services /5/\n"
              "t:00c00000:03fb:0001,s:11362000:22000000:0:2:192:2:0:1:2:0:2\n"
              "t:00c00000:044d:0001,s:10744000:22000000:0:4:192:2:0\n"
              "t:0ce4aeef:0001:0000,s:12015000:27500000:1:3:-300:2:0\n"
              "t:eeee0000:0401:2114,t:474000000:0:2:5:2:1:2:0:2:0:1:0\n"
              "t:ffff0000:0001:0a00,c:346000:6900000:2:5:0:0:0\n"
              "s:283d:00c00000:03fb:0001:25:0:0,\"Das Erste HD\",p:ARD,c:0013ed,c:0113ee,c:0213f0,c:0313ed,c:0413f2,c:051\n"
              "s:6d66:00c00000:044d:0001:2:0:0,\"Radio One\",c:01c9\n"
              "s:0001:0ce4aeef:0001:0000:1:0:0,\"Canal\"\n"
              "s:02ee:ffff0000:0001:0a00:1:0:0,\"Kabel Eins\"\n");
    // The closing comment counts the five transponders as channels, plus the four services.
    EXPECT_TRUE(v5.ends_with("\n# done. 5 channels and 4 services\n"));
    EXPECT_EQ(counts.multistream_left_out + counts.code_rates_as_auto + counts.names_cut + counts.names_with_quote, 0);
}

// One row of the cross-walk: a model value set on a one-transponder list, and the number enigma2
// must read back at one index of that transponder's line.
struct CrossWalkCase {
    NetworkKind kind;
    Field field;
    std::uint32_t model;  // no_value: the model does not know it
    std::size_t index;    // the field of the transponder line
    std::int64_t enigma2;
    // The code_rates_as_auto total expected once both versions are written.
    int as_auto = 0;
    Field other = Field::name;  // a second value where the first depends on it
    // Used only when other is not Field::name.
    std::uint32_t other_value = 0;
};

// Each row builds a fresh one-transponder list, writes it in both versions, and loads each through
// enigma2's rules to read one field.
TEST(LamedbWriter, WritesEveryValueOfTheCrossWalk) {
    constexpr auto sat = NetworkKind::sat;
    constexpr auto ter = NetworkKind::terrestrial;
    constexpr auto cab = NetworkKind::cable;
    // sat fields: 2 pol, 3 fec, 5 inv, 7 system, 8 mod, 9 rolloff, 10 pilot, 11-13 PLS, 14-15 T2-MI
    // terrestrial: 0 freq, 1 bw, 2 hp, 3 lp, 4 mod, 5 tm, 6 guard, 7 hierarchy, 8 inv, 10 system, 11 plp
    // cable: 2 inv, 3 mod, 4 fec, 6 system
    const CrossWalkCase cases[] = {
        {sat, Field::fec, 9, 3, 0},       {sat, Field::fec, 1, 3, 1},        {sat, Field::fec, 2, 3, 2},
        {sat, Field::fec, 3, 3, 3},       {sat, Field::fec, 5, 3, 4},        {sat, Field::fec, 7, 3, 5},
        {sat, Field::fec, 8, 3, 6},       {sat, Field::fec, 10, 3, 7},       {sat, Field::fec, 4, 3, 8},
        {sat, Field::fec, 11, 3, 9},      {sat, Field::fec, 6, 3, 10},       {sat, Field::fec, 0, 3, 15},
        {sat, Field::fec, 12, 3, 0, 1},   {sat, Field::fec, no_value, 3, 0},
        {sat, Field::modulation, 0, 8, 1},  {sat, Field::modulation, 9, 8, 2},  {sat, Field::modulation, 1, 8, 3},
        {sat, Field::modulation, 10, 8, 4}, {sat, Field::modulation, 11, 8, 5}, {sat, Field::modulation, 6, 8, 0},
        {sat, Field::modulation, 2, 8, 0, 1}, {sat, Field::modulation, no_value, 8, 1},
        {sat, Field::system, 12, 7, 1},
        {sat, Field::rolloff, 0, 9, 0},   {sat, Field::rolloff, 1, 9, 2},    {sat, Field::rolloff, 2, 9, 1},
        {sat, Field::rolloff, 3, 9, 3},   {sat, Field::rolloff, no_value, 9, 0},
        {sat, Field::pilot, 0, 10, 1},    {sat, Field::pilot, 1, 10, 0},     {sat, Field::pilot, 2, 10, 2},
        {sat, Field::pilot, no_value, 10, 2},
        {sat, Field::polarization, 3, 2, 3}, {sat, Field::inversion, 0, 5, 0}, {sat, Field::inversion, 1, 5, 1},
        {sat, Field::inversion, no_value, 5, 2},
        {sat, Field::stream_id, 5, 11, 5},  {sat, Field::pls_code, 8, 12, 8},  {sat, Field::pls_mode, 0, 13, 0},
        {sat, Field::pls_mode, 2, 13, 2},   {sat, Field::t2mi_plp_id, 1, 14, 1}, {sat, Field::t2mi_plp_id, 1, 15, 4096},
        {sat, Field::t2mi_plp_id, 1, 11, -1}, {sat, Field::t2mi_plp_id, 1, 13, 1},
        {sat, Field::transponder_flags, 1, 6, 1},
        {ter, Field::frequency, 474000, 0, 474000000},
        {ter, Field::bandwidth, 0, 1, 0}, {ter, Field::bandwidth, 1, 1, 1}, {ter, Field::bandwidth, 2, 1, 2},
        {ter, Field::bandwidth, 3, 1, 3}, {ter, Field::bandwidth, 4, 1, 4}, {ter, Field::bandwidth, 5, 1, 6},
        {ter, Field::bandwidth, 6, 1, 5}, {ter, Field::bandwidth, no_value, 1, 3},
        {ter, Field::code_rate_hp, 1, 2, 0}, {ter, Field::code_rate_hp, 2, 2, 1}, {ter, Field::code_rate_hp, 3, 2, 2},
        {ter, Field::code_rate_hp, 5, 2, 3}, {ter, Field::code_rate_hp, 7, 2, 4}, {ter, Field::code_rate_hp, 9, 2, 5},
        {ter, Field::code_rate_hp, 6, 2, 6}, {ter, Field::code_rate_hp, 8, 2, 7}, {ter, Field::code_rate_hp, 10, 2, 8},
        {ter, Field::code_rate_hp, 4, 2, 9}, {ter, Field::code_rate_hp, 0, 2, 5, 1},
        {ter, Field::code_rate_lp, 5, 3, 3}, {ter, Field::code_rate_lp, 12, 3, 5, 1}, {ter, Field::code_rate_lp, 0, 3, 5},
        {ter, Field::code_rate_lp, 0, 3, 5, 1, Field::hierarchy, 1},
        {ter, Field::modulation, 0, 4, 0}, {ter, Field::modulation, 1, 4, 1}, {ter, Field::modulation, 3, 4, 2},
        {ter, Field::modulation, 6, 4, 3}, {ter, Field::modulation, 5, 4, 4}, {ter, Field::modulation, 2, 4, 3, 1},
        {ter, Field::transmission_mode, 6, 5, 6}, {ter, Field::transmission_mode, 7, 5, 2, 1},
        {ter, Field::transmission_mode, no_value, 5, 2},
        {ter, Field::guard_interval, 7, 6, 7}, {ter, Field::guard_interval, 8, 6, 4, 1},
        {ter, Field::hierarchy, 3, 7, 3}, {ter, Field::hierarchy, 4, 7, 4}, {ter, Field::inversion, 1, 8, 1},
        {ter, Field::system, 4, 10, 0}, {ter, Field::system, 5, 10, 1}, {ter, Field::stream_id, 3, 11, 3},
        {cab, Field::modulation, 6, 3, 0}, {cab, Field::modulation, 1, 3, 1}, {cab, Field::modulation, 3, 3, 3},
        {cab, Field::modulation, 5, 3, 5}, {cab, Field::modulation, 0, 3, 0, 1}, {cab, Field::fec, 5, 4, 4},
        {cab, Field::fec, 9, 4, 0}, {cab, Field::fec, no_value, 4, 0}, {cab, Field::inversion, no_value, 2, 2},
        {cab, Field::system, 2, 6, 0}, {cab, Field::symbol_rate, 6900000, 1, 6900000},
    };
    // Rows with no_value check the default for an unset field; unset sat inversion reads 2, for
    // example. The t2mi_plp_id rows show that setting plp 1 alone also writes the pid 4096 at
    // index 15, stream id -1 at 11 and PLS mode 1 at 13.
    for (const CrossWalkCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind) << ", field "
                                        << static_cast<int>(c.field) << ", model value " << c.model);
        ModelBuilder b;
        // Satellite takes position 130. Terrestrial and cable take the network ids 0xE11 and
        // 0xF01, which give their fixed namespaces.
        b.network(c.kind, c.kind == sat ? 130 : c.kind == ter ? 0xE11 : 0xF01);
        // Every kind uses frequency 474000; the terrestrial frequency row expects it back times
        // 1000 at index 0.
        Transponder& t = b.transponder(1, 0x13e, 474000);
        // Satellite is made DVB-S2 first, so its line carries the fields past the flags. A system
        // row then overrides this, which is why system 12 reads 1.
        if (c.kind == sat) t.set(Field::system, system_dvb_s2);
        if (c.model != no_value) t.set(c.field, c.model);
        // Field::name serves as the no-second-field sentinel. The code_rate_lp row that counts one
        // auto uses it to set hierarchy 1.
        if (c.other != Field::name) t.set(c.other, c.other_value);
        ReceiverCounts counts;
        // Both versions share counts, so the as_auto check below covers the sum of both writes.
        for (int version : {4, 5}) {
            const Loaded loaded = load_lamedb(lamedb_bytes(b.model, version, counts));
            ASSERT_EQ(loaded.error, "") << "version " << version;
            ASSERT_EQ(loaded.transponders.size(), 1u);
            EXPECT_EQ(loaded.transponders[0].fields.at(c.index), c.enigma2) << "version " << version;
        }
        EXPECT_EQ(counts.code_rates_as_auto, c.as_auto) << "counted once for both versions";
    }
}

// A DVB-S line ends at the flags. DVB-S2 adds system, modulation, rolloff and pilot. A T2-MI plp
// id adds stream id, PLS code, PLS mode, plp and pid.
TEST(LamedbWriter, WritesTheFieldsAfterTheFlagsOnlyForDvbS2) {
    ModelBuilder b;
    b.network(NetworkKind::sat, 130);
    Transponder& s = b.transponder(1, 0x13e, 11000000);
    s.set(Field::system, system_dvb_s);
    s.set(Field::modulation, 9);
    s.set(Field::stream_id, 4);  // a DVB-S line has no place for it
    Transponder& s2 = b.transponder(2, 0x13e, 11100000);
    s2.set(Field::system, system_dvb_s2);
    Transponder& t2mi = b.transponder(3, 0x13e, 11200000);
    t2mi.set(Field::system, system_dvb_s2);
    t2mi.set(Field::t2mi_plp_id, 0);
    t2mi.set(Field::t2mi_pid, 4097);
    ReceiverCounts counts;
    const std::string v4 = lamedb_bytes(b.model, 4, counts);
    // Unset symbol rate and fec are written as 0 and unset inversion as 2. The DVB-S line drops
    // the stream id 4.
    EXPECT_NE(v4.find("\ts 11000000:0:0:0:130:2:0\n"), std::string::npos) << v4;
    // With nothing set but the system, modulation reads 1, rolloff 0 and pilot 2.
    EXPECT_NE(v4.find("\ts 11100000:0:0:0:130:2:0:1:1:0:2\n"), std::string::npos) << v4;
    // Setting t2mi_plp_id also writes stream id -1, PLS code 0 and PLS mode 1 ahead of plp 0 and
    // pid 4097.
    EXPECT_NE(v4.find("\ts 11200000:0:0:0:130:2:0:1:1:0:2:-1:0:1:0:4097\n"), std::string::npos) << v4;
    const std::string v5 = lamedb_bytes(b.model, 5, counts);
    // Version 5 ends the DVB-S2 line at the pilot field and moves T2-MI into its own
    // ",T2MI:plp:pid" item.
    EXPECT_NE(v5.find(",s:11200000:0:0:0:130:2:0:1:1:0:2,T2MI:0:4097\n"), std::string::npos) << v5;
    // Both writes feed these counts, and the one stream id left out totals 1.
    EXPECT_EQ(counts.multistream_left_out, 1);
}

// A namespace row gives where a transponder sits and its key, plus the namespace enigma2 must read
// for both the transponder and its service.
struct NamespaceCase {
    NetworkKind kind;
    int position;
    std::uint32_t tsid, onid, frequency, polarization;
    std::uint32_t expected;
    // The position enigma2 reads at field 4: a western position reads as 3600 plus it, so -300
    // gives 3300 and -50 gives 3550.
    std::int64_t loaded_position;
};

// The upper half is the read position: 192 gives 0xC0, 130 gives 0x82, 3300 gives 0xCE4, 3550
// gives 0xDDE. The rows with a valid pair keep the lower half zero. The onid-0 row and Hispasat in
// small_list share 12015000 vertical, and both get the lower half 0xAEEF.
TEST(LamedbWriter, GivesTransponderAndServicesEnigma2sNamespace) {
    const NamespaceCase cases[] = {
        {NetworkKind::sat, 192, 0x3fb, 1, 11362000, 0, 0x00C00000, 192},                   // valid pair
        {NetworkKind::sat, 130, 2, 1, 11000000, 0, 0x00820000, 130},                       // onid 1, tsid 2: valid
        {NetworkKind::sat, 130, 1, 1, 11000000, 0, 0x00822AF8, 130},                       // onid 1, tsid 1: hashed
        {NetworkKind::sat, 130, 0x400, 0, 12015000, 1, 0x0082AEEF, 130},                   // onid 0, vertical
        {NetworkKind::sat, -300, 5, 2, 10000000, 0, 0x0CE40000, 3300},                     // West, valid
        {NetworkKind::sat, -300, 5, 0xFF00, 10000000, 3, 0x0CE4A710, 3300},                // West, right circular
        {NetworkKind::sat, -50, 0x10, 0xFFFF, 10714000, 2, 0x0DDE29DA, 3550},              // left circular: H
        {NetworkKind::cable, 0xF01, 1, 0, 346000, 0, 0xFFFF0000, 0},
        {NetworkKind::terrestrial, 0xE11, 1, 0, 474000, 0, 0xEEEE0000, 0},
    };
    for (const NamespaceCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "position " << c.position << ", onid " << c.onid << ", tsid " << c.tsid);
        ModelBuilder b;
        b.network(c.kind, c.position);
        b.transponder(c.tsid, c.onid, c.frequency).set(Field::polarization, c.polarization);
        b.service(0x77, "One");
        for (int version : {4, 5}) {
            const Loaded loaded = load_lamedb(lamedb_bytes(b.model, version));
            ASSERT_EQ(loaded.error, "");
            ASSERT_EQ(loaded.transponders.size(), 1u);
            ASSERT_EQ(loaded.services.size(), 1u);
            EXPECT_EQ(loaded.transponders[0].name_space, c.expected);
            EXPECT_EQ(loaded.services[0].name_space, c.expected);
            // Field 4 is checked only for satellite.
            if (c.kind == NetworkKind::sat) {
                EXPECT_EQ(loaded.transponders[0].fields[4], c.loaded_position);
            }
        }
    }
    // A namespace the source carried is kept, whatever the rule would give.
    ModelBuilder b;
    b.network(NetworkKind::sat, 192);
    // 0x00C02C62 differs from the 0x00C00000 the rule gives this key.
    b.transponder(0x3fb, 1, 11362000).set(Field::name_space, 0x00C02C62);
    b.service(0x77, "One");
    EXPECT_EQ(load_lamedb(lamedb_bytes(b.model, 4)).services.at(0).name_space, 0x00C02C62u);
}

TEST(LamedbWriter, CutsLongLinesOnCharacterBoundariesAndCountsThemOnce) {
    // "x" plus 150 two-byte é makes 301 bytes. The longest whole name is 253 bytes, "x" and 126 é.
    std::string name = "x";
    for (int i = 0; i < 150; ++i) name += "\xC3\xA9";  // é: a cut at byte 254 would split the 127th
    ModelBuilder b;
    b.network(NetworkKind::sat, 192);
    b.transponder(0x3fb, 1, 11362000);
    b.service(0x10, name);
    // The 300-byte provider keeps 243 bytes, because "p:" (2), the provider and ",c:000100" (9)
    // fill 254.
    b.side_text(Field::provider, std::string(300, 'P'));
    b.set(Field::video_pid, 0x100);
    b.service(0x11, "Short");
    std::string cas;
    // Sixty items from "C:1000" to "C:103b" take 6 bytes each plus commas, 419 bytes in all, too
    // long for one line.
    for (int i = 0; i < 60; ++i) {
        char item[16];
        // Each item is at most 7 characters, so the 16-byte buffer holds it with its terminator.
        std::snprintf(item, sizeof item, "%sC:%x", i ? "," : "", 0x1000 + i);
        cas += item;
    }
    b.side_text(Field::cache_rest, cas);

    // Both versions write into the same counts.
    ReceiverCounts counts;
    for (int version : {4, 5}) {
        SCOPED_TRACE(version);
        const Loaded loaded = load_lamedb(lamedb_bytes(b.model, version, counts));
        ASSERT_EQ(loaded.error, "");  // every line fits the receiver's buffer
        ASSERT_EQ(loaded.services.size(), 2u);
        const auto& cut = loaded.services[0];
        EXPECT_EQ(cut.name, name.substr(0, 253));
        // "p:" and the video pid's item as version 4 spells it fit beside it, in both versions.
        EXPECT_EQ(cut.provider, std::string(254 - 2 - 9, 'P'));
        EXPECT_EQ(cut.cache.at(0), 0x100u);
        // The CA ids that do not fit are dropped whole, from the end.
        const auto& many = loaded.services[1];
        ASSERT_FALSE(many.ca_ids.empty());
        EXPECT_LT(many.ca_ids.size(), 60u);
        EXPECT_EQ(many.ca_ids.front(), 0x1000u);
        EXPECT_EQ(many.ca_ids.back(), 0x1000u + many.ca_ids.size() - 1);
    }
    // Both writes feed one counts object, and together they reach 2.
    EXPECT_EQ(counts.names_cut, 2);
}

// Version 4 has the name on a line of its own, so a quote stays. Version 5 wraps the name in
// quotes and drops a quote inside it, while the provider outside the quotes keeps its own.
TEST(LamedbWriter, KeepsAQuoteInVersion4AndDropsItFromVersion5) {
    ModelBuilder b;
    b.network(NetworkKind::sat, 192);
    b.transponder(0x3fb, 1, 11362000);
    b.service(0x10, "Say \"Hi\"");
    b.side_text(Field::provider, "Q\"P");
    ReceiverCounts counts;
    const Loaded v4 = load_lamedb(lamedb_bytes(b.model, 4, counts));
    const Loaded v5 = load_lamedb(lamedb_bytes(b.model, 5, counts));
    ASSERT_EQ(v4.error, "");
    ASSERT_EQ(v5.error, "");
    EXPECT_EQ(v4.services.at(0).name, "Say \"Hi\"");
    EXPECT_EQ(v5.services.at(0).name, "Say Hi");
    EXPECT_EQ(v5.services.at(0).provider, "Q\"P") << "the provider is not inside the quotes";
    // The single quoted name is counted once over both writes.
    EXPECT_EQ(counts.names_with_quote, 1);
}

TEST(LamedbWriter, WritesTheCacheAsEachVersionSpellsIt) {
    ModelBuilder b;
    b.network(NetworkKind::sat, 192);
    b.transponder(0x3fb, 1, 11362000);
    b.service(0x10, "HEVC");
    b.set(Field::video_pid, 0x1ff);
    b.set(Field::video_type, 6);  // zapit's HEVC
    b.set(Field::audio_pid, 0x200);
    b.set(Field::ac3_pid, 0x200);  // the AC3 track is the audio: c:04 alone says so
    b.set(Field::pmt_pid, 0x64);   // its cache index differs between images: never written
    b.set(Field::service_flags, 0x40);
    b.set(Field::source_id, 0x1a);
    b.side_text(Field::cache_rest, "c:0664,C:500,C:1802,a:1");
    b.service(0x11, "Radio", 10);
    b.set(Field::video_pid, 0);
    b.set(Field::video_type, 0);  // no video, so no video type
    b.set(Field::audio_pid, 0x300);
    b.side_text(Field::provider, "A, B");

    // Version 4 writes source id 0x1a as the last field of the service line. Because the audio pid
    // equals the AC3 pid, only c:040200 is written, with no c:01. Video type 6 becomes 7, c:0664
    // from cache_rest widens to c:060064, C:500 to C:0500, and the flags go last as f:40.
    const std::string v4 = lamedb_bytes(b.model, 4);
    EXPECT_NE(v4.find("0010:00c00000:03fb:0001:1:0:1a\nHEVC\np:,c:0001ff,c:040200,c:050007,c:060064,C:0500,C:1802,a:1,f:40\n"),
              std::string::npos) << v4;
    // A comma in the provider would stop enigma2 before the pids: it goes last.
    EXPECT_NE(v4.find("0011:00c00000:03fb:0001:10:0:0\nRadio\nc:010300,p:A, B\n"), std::string::npos) << v4;
    const std::string v5 = lamedb_bytes(b.model, 5);
    // Version 5 writes the same items without padding: c:001ff, c:04200, c:057, C:500.
    EXPECT_NE(v5.find(",\"HEVC\",c:001ff,c:04200,c:057,c:0664,C:500,C:1802,a:1,f:40\n"), std::string::npos) << v5;

    for (const std::string& bytes : {v4, v5}) {
        const Loaded loaded = load_lamedb(bytes);
        ASSERT_EQ(loaded.error, "");
        const auto& hevc = loaded.services.at(0);
        // Index 6 comes only from cache_rest, since the pmt pid itself is never written.
        EXPECT_EQ(hevc.cache, (std::map<int, std::uint32_t>{{0, 0x1ff}, {4, 0x200}, {5, 7}, {6, 0x64}}));
        EXPECT_EQ(hevc.ca_ids, (std::vector<std::uint32_t>{0x500, 0x1802}));
        EXPECT_EQ(hevc.flags, 0x40u);
        EXPECT_EQ(hevc.source_id, 0x1au);
        const auto& radio = loaded.services.at(1);
        EXPECT_EQ(radio.type, 10);
        EXPECT_EQ(radio.cache, (std::map<int, std::uint32_t>{{1, 0x300}}));
        EXPECT_EQ(radio.provider, "A");  // enigma2 itself ends it at the comma
    }
}

// One key at two frequencies, with no call to assign_namespaces, loads as two transponders, 0x3fb
// and 0x3fc. Only the first frequency is kept. Service 1 is held once under that key, and B from
// the second frequency joins it.
TEST(LamedbWriter, WritesASharedKeyOnceAndEachServiceOfItOnce) {
    ModelBuilder b;
    b.network(NetworkKind::sat, 192);
    b.transponder(0x3fb, 1, 11362000);
    b.service(1, "A");
    b.service(1, "A again");
    b.transponder(0x3fb, 1, 11376000);  // the same key on another frequency
    b.service(1, "A elsewhere");
    b.service(2, "B");
    b.transponder(0x3fc, 1, 11390000);
    b.service(1, "Other");
    const Loaded loaded = load_lamedb(lamedb_bytes(b.model, 4));
    ASSERT_EQ(loaded.error, "");
    ASSERT_EQ(loaded.transponders.size(), 2u);
    EXPECT_EQ(loaded.transponders[0].fields[0], 11362000);
    std::vector<std::string> names;
    for (const auto& s : loaded.services) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Other"}));
}

// enigma2 keys a service by its reference, which names the service type: one id as TV and
// as radio is two services, each written; the same id and type again is written once.
TEST(LamedbWriter, WritesEachServiceTypeOfOneId) {
    // Id 0x1216 appears as type 1 and as type 25 on one transponder, both kept. "Again" repeats
    // type 25 there, and "Elsewhere" sits on tsid 0x442.
    ModelBuilder b;
    b.network(NetworkKind::sat, 192);
    b.transponder(0x441, 1, 11362000);
    b.service(0x1216, "10803H SID 0x1216", 1);
    b.service(0x1216, "Top Radio TV", 25);
    b.service(0x1216, "Again", 25);
    b.service(0x1217, "Other", 1);
    b.transponder(0x442, 1, 11376000);
    b.service(0x1216, "Elsewhere", 25);
    for (const int version : {4, 5}) {
        // Counts are fresh for each version, and are checked only for version 4.
        ReceiverCounts counts;
        const Loaded loaded = load_lamedb(lamedb_bytes(b.model, version, counts));
        ASSERT_EQ(loaded.error, "");
        std::vector<std::string> services;
        for (const auto& svc : loaded.services) services.push_back(svc.name + " " + std::to_string(svc.type));
        EXPECT_EQ(services, (std::vector<std::string>{"10803H SID 0x1216 1", "Top Radio TV 25", "Other 1",
                                                      "Elsewhere 25"}))
            << version;
        if (version == 4) EXPECT_EQ(counts.channels_given_twice, 1);
    }
}

// Transponders of one tsid and onid on other frequencies are kept under enigma2's
// sub-network namespace, with their services; the same transponder given twice is held once.
TEST(LamedbWriter, KeepsTranspondersOfOneKeyApartAndHoldsTrueDuplicatesOnce) {
    // Satellite services share the key 0x80e/2, and the cable ones share 1/0xa00.
    ModelBuilder b;
    b.network(NetworkKind::sat, 282, "Astra 28.2E");
    // Each call adds a transponder of key 0x80e/2 and a service whose id is 0x1000 plus the
    // frequency in MHz; 11038000 gives 0x1000 + 11038.
    const auto sat = [&](std::uint32_t frequency, std::uint32_t polarization, const char* name) {
        Transponder& t = b.transponder(0x80e, 2, frequency);
        t.set(Field::polarization, polarization);
        t.set(Field::symbol_rate, 27500000);
        t.set(Field::system, system_dvb_s);
        b.service(0x1000 + frequency / 1000, name);
    };
    sat(11038000, 1, "11038 V");
    sat(12032000, 0, "12032 H");
    sat(11038000, 1, "11038 V again");  // the first, listed twice
    sat(11038000, 0, "11038 H");        // another polarization
    b.network(NetworkKind::cable, 0xF01, "Cable");
    for (const char* name : {"346 MHz", "346 MHz again"}) {
        b.transponder(1, 0xa00, 346000).set(Field::symbol_rate, 6900000);
        b.service(0x2ee, name);
    }
    b.transponder(1, 0xa00, 354000).set(Field::symbol_rate, 6900000);
    b.service(0x2ee, "354 MHz");
    // Position 282 (0x11A) fills the upper half. The first transponder of a key keeps lower half
    // 0. A later one at another frequency or polarization takes the frequency in MHz, such as
    // 12032 or 11038. A true duplicate shares the first one's namespace, and cable 354000 takes
    // 354.
    assign_namespaces(b.model);
    std::vector<std::uint32_t> spaces;
    for (const Transponder& t : b.model.transponders) spaces.push_back(t.get(Field::name_space));
    EXPECT_EQ(spaces, (std::vector<std::uint32_t>{0x011A0000, 0x011A0000 | 12032, 0x011A0000, 0x011A0000 | 11038,
                                                  0xFFFF0000, 0xFFFF0000, 0xFFFF0000 | 354}));
    ReceiverCounts counts;
    const Loaded loaded = load_lamedb(lamedb_bytes(b.model, 4, counts));
    ASSERT_EQ(loaded.error, "");
    // Three satellite and two cable transponders; each duplicate is held once.
    EXPECT_EQ(loaded.transponders.size(), 5u);
    std::vector<std::string> services;
    for (const auto& svc : loaded.services) services.push_back(svc.name);
    // a duplicate's services are the first's, given again
    EXPECT_EQ(services, (std::vector<std::string>{"11038 V", "12032 H", "11038 H", "346 MHz", "354 MHz"}));
    // The second 11038 V and the second 346 MHz are the two duplicates; their repeated services
    // make the two channels given twice.
    EXPECT_EQ(counts.transponders_given_twice, 2);
    EXPECT_EQ(counts.channels_given_twice, 2);
}

TEST(LamedbWriter, BothVersionsLoadTheSameList) {
    // Adds to small_list a DVB-S2 multistream transponder with PLS and T2-MI, and a service with
    // flags and a cache_rest. Version 4 spells these positionally and version 5 as items, and both
    // must load equal.
    ModelBuilder b = small_list();
    b.network(NetworkKind::sat, 90);
    Transponder& mis = b.transponder(0x20, 0x70, 12500000);
    mis.set(Field::system, system_dvb_s2);
    mis.set(Field::modulation, 10);
    mis.set(Field::rolloff, 1);
    mis.set(Field::pilot, 0);
    mis.set(Field::stream_id, 3);
    mis.set(Field::pls_code, 131070);
    mis.set(Field::pls_mode, 1);
    mis.set(Field::t2mi_plp_id, 2);
    mis.set(Field::t2mi_pid, 4096);
    b.service(0x30, "Multistream");
    b.set(Field::service_flags, 1);
    b.side_text(Field::cache_rest, "c:1264,C:d95,A:3");
    const Loaded v4 = load_lamedb(lamedb_bytes(b.model, 4));
    const Loaded v5 = load_lamedb(lamedb_bytes(b.model, 5));
    ASSERT_EQ(v4.error, "");
    ASSERT_EQ(v5.error, "");
    // small_list's five transponders plus the new one, and its four services plus Multistream.
    EXPECT_EQ(v4.transponders.size(), 6u);
    EXPECT_EQ(v4.services.size(), 5u);
    EXPECT_EQ(v4.transponders, v5.transponders);
    EXPECT_EQ(v4.services, v5.services);
}

// Past the first block the sink is handed: nothing lost or doubled at the block boundaries.
TEST(LamedbWriter, ALongListLoadsWhole) {
    // 400 transponders of 20 services make 8000 services.
    ModelBuilder b;
    b.network(NetworkKind::sat, 192);
    for (std::uint32_t t = 0; t < 400; ++t) {
        b.transponder(t + 1, 1, 10700000 + t * 1000);
        for (std::uint32_t s = 0; s < 20; ++s) {
            b.service(s + 1, "Service " + std::to_string(t) + "." + std::to_string(s));
            b.set(Field::video_pid, 0x100 + s);
        }
    }
    for (int version : {4, 5}) {
        const std::string bytes = lamedb_bytes(b.model, version);
        // 256 << 10 is 262144 bytes.
        ASSERT_GT(bytes.size(), std::size_t{256} << 10);
        const Loaded loaded = load_lamedb(bytes);
        ASSERT_EQ(loaded.error, "");
        ASSERT_EQ(loaded.transponders.size(), 400u);
        ASSERT_EQ(loaded.services.size(), 8000u);
        // Index 4321 is 216 × 20 + 1, so transponder 216's service 1, whose tsid is 216 + 1 = 217.
        EXPECT_EQ(loaded.services[4321].name, "Service 216.1");
        EXPECT_EQ(loaded.services[4321].tsid, 217u);
        // The last service has s = 19, so its video pid is 0x100 + 19 = 0x113.
        EXPECT_EQ(loaded.services.back().cache.at(0), 0x113u);
    }
}

// Lists of any values and names, control codes, quotes, commas and over-long texts
// included: both versions load, and load alike but for the quotes lamedb5 cannot hold.
TEST(LamedbWriter, AnyListLoadsAlikeFromBothVersions) {
    // The fixed seed 7 makes each run build the same 300 lists.
    std::mt19937 random(7);
    // Gives 0 to n - 1 by modulo.
    const auto below = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
    const auto text = [&](std::uint32_t longest) {
        // Includes a control code, a newline, a quote, a comma, the two bytes of é (which can land
        // unpaired), letters, a space and a colon.
        static constexpr char pieces[] = {'\x01', '\n', '"', ',', '\xC3', '\xA9', 'a', 'b', ' ', ':'};
        std::string made(below(longest), ' ');
        for (char& c : made) c = pieces[below(sizeof pieces)];
        return made;
    };
    const Field transponder_fields[] = {
        Field::inversion,    Field::symbol_rate,       Field::fec,         Field::polarization, Field::modulation,
        Field::system,       Field::bandwidth,         Field::code_rate_hp, Field::code_rate_lp, Field::transmission_mode,
        Field::guard_interval, Field::hierarchy,       Field::stream_id,   Field::pls_code,     Field::pls_mode,
        Field::rolloff,      Field::pilot,             Field::t2mi_plp_id, Field::t2mi_pid,     Field::transponder_flags};
    const Field service_fields[] = {Field::video_pid, Field::audio_pid,     Field::pcr_pid,   Field::teletext_pid,
                                    Field::video_type, Field::ac3_pid,      Field::service_flags, Field::source_id};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        ModelBuilder b;
        for (std::uint32_t n = below(3) + 1; n > 0; --n) {
            const auto kind = static_cast<NetworkKind>(below(3));
            // Satellite positions run from -1800 to 1799; both other kinds get network id 0xE11.
            b.network(kind, kind == NetworkKind::sat ? static_cast<int>(below(3600)) - 1800 : 0xE11);
            for (std::uint32_t t = below(4); t > 0; --t) {
                // Tsids under 4 make keys repeat often, and onid is 0 a third of the time.
                Transponder& ts = b.transponder(below(4), below(3) ? below(0x10000) : 0, below(20000000));
                for (Field f : transponder_fields)
                    if (below(2)) ts.set(f, below(3) ? below(16) : static_cast<std::uint32_t>(random()));
                for (std::uint32_t s = below(5); s > 0; --s) {
                    // Names mostly run up to 29 bytes and one time in ten up to 599. The type is
                    // left unset a third of the time.
                    b.service(below(8), text(below(10) ? 30 : 600), below(3) ? below(30) : no_value);
                    for (Field f : service_fields)
                        if (below(2)) b.set(f, below(3) ? below(0x2000) : static_cast<std::uint32_t>(random()));
                    if (below(2)) b.side_text(Field::provider, text(below(10) ? 20 : 400));
                    if (below(3) == 0) {
                        std::string rest;
                        // Up to 79 items, each "C:" or "c:1" followed by a digit and "ab".
                        for (std::uint32_t i = below(80); i > 0; --i)
                            rest += (rest.empty() ? "" : ",") + std::string(below(2) ? "C:" : "c:1") +
                                    std::to_string(below(10)) + "ab";
                        b.side_text(Field::cache_rest, rest);
                    }
                }
            }
        }
        const Loaded v4 = load_lamedb(lamedb_bytes(b.model, 4));
        const Loaded v5 = load_lamedb(lamedb_bytes(b.model, 5));
        ASSERT_EQ(v4.error, "");
        ASSERT_EQ(v5.error, "");
        EXPECT_EQ(v4.transponders, v5.transponders);
        ASSERT_EQ(v4.services.size(), v5.services.size());
        for (std::size_t i = 0; i < v4.services.size(); ++i) {
            // Version 5 drops quotes from names, so the version 4 service is compared with its
            // name's quotes erased, and every other field must match.
            enigma2_rules::LoadedService quoteless = v4.services[i];
            std::erase(quoteless.name, '"');
            EXPECT_EQ(quoteless, v5.services[i]) << v4.services[i].name;
        }
    }
}

// A sink whose every write fails.
class RefusingSink : public ByteSink {
public:
    bool write(std::string_view) override { return false; }
};

// write_lamedb returns false in both versions once the sink refuses a write.
TEST(LamedbWriter, StopsWhenTheSinkRefuses) {
    const ModelBuilder b = small_list();
    RefusingSink sink;
    ReceiverCounts counts;
    EXPECT_FALSE(write_lamedb(b.model, 4, sink, counts));
    EXPECT_FALSE(write_lamedb(b.model, 5, sink, counts));
}

}  // namespace
}  // namespace quorvel
