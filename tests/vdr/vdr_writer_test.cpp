// The channel model as a channels.conf: VDR's spelling and key order, groups, and what survives writing and reading back.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "enigma2/enigma2.h"
#include "vdr/vdr.h"
#include "zapit/zapit_reader.h"

namespace quorvel {
namespace {

// Runs the writer into a string. EXPECT_TRUE only records a failure, so the bytes written so far
// are still returned and the caller's comparison still runs and shows what came out.
std::string write(const ChannelModel& model) {
    std::string bytes;
    StringSink sink(bytes);
    EXPECT_TRUE(write_vdr(model, sink));
    return bytes;
}

// Parses the bytes as a file named channels.conf into a fresh model. If parsing fails, the
// reader's error text is added to the failure message. The counts are not checked here.
ChannelModel read(const std::string& bytes) {
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
    EXPECT_TRUE(read_vdr(bytes, "channels.conf", model, counts, error)) << error;
    return model;
}

// A model made by hand: networks, transponders with their values, services on the last one.
struct Builder {
    // The builder owns the model. Each adder returns a reference into one of its vectors, and the
    // next push_back may move that vector, so keep the reference only until the next call.
    ChannelModel model;

    // Call this before any transponder, because transponder() counts itself into networks.back().
    // The signed position is stored as its unsigned bit pattern, so -300 round-trips.
    // first_transponder is the current transponder count, so the transponders added next belong to
    // this network.
    Network& network(NetworkKind kind, std::int32_t position, const std::string& name = "N") {
        Network network;
        network.kind = kind;
        network.set(Field::position, static_cast<std::uint32_t>(position));
        network.name = model.store(name);
        network.first_transponder = static_cast<std::uint32_t>(model.transponders.size());
        model.networks.push_back(network);
        return model.networks.back();
    }
    // Belongs to the last network added. first_service is the current service count, so services
    // added until the next transponder land on this one.
    Transponder& transponder(std::initializer_list<std::pair<Field, std::uint32_t>> values) {
        Transponder ts;
        for (const auto& [field, value] : values) ts.set(field, value);
        ts.first_service = static_cast<std::uint32_t>(model.services.size());
        model.transponders.push_back(ts);
        ++model.networks.back().transponder_count;
        return model.transponders.back();
    }
    // Belongs to the last transponder added. The service type is 1 unless the caller changes it
    // afterwards. Values go through the model's set_service_value rather than into the service
    // directly.
    Service& service(const std::string& name, std::uint32_t sid,
                     std::initializer_list<std::pair<Field, std::uint32_t>> values = {}) {
        Service service;
        service.name = model.store(name);
        service.service_id = sid;
        service.service_type = 1;
        for (const auto& [field, value] : values) model.set_service_value(service, field, value);
        model.services.push_back(service);
        ++model.transponders.back().service_count;
        return model.services.back();
    }
    // Stores the text and returns its index in side_texts. Tests pass that index as the value of
    // Field::provider or Field::cache_rest.
    std::uint32_t side_text(const std::string& text) {
        model.side_texts.push_back(model.store(text));
        return static_cast<std::uint32_t>(model.side_texts.size() - 1);
    }
    // Entries added after this call belong to this bouquet, starting at the current end of the
    // entries.
    void bouquet(const std::string& name) {
        Bouquet bouquet;
        bouquet.name = model.store(name);
        bouquet.first_entry = static_cast<std::uint32_t>(model.entries.size());
        model.bouquets.push_back(bouquet);
    }
    // An entry as the route resolves it onto the service s.
    void entry(std::uint32_t s, EntryKind kind = EntryKind::service) {
        BouquetEntry entry;
        entry.kind = kind;
        // Finds the transponder whose service range holds s and copies its ids and its network's
        // position. If s is in no range, no ids are set and matched stays false.
        for (std::uint32_t n = 0; n < model.networks.size(); ++n) {
            const Network& network = model.networks[n];
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const Transponder& ts = model.transponders[network.first_transponder + t];
                if (s < ts.first_service || s >= ts.first_service + ts.service_count) continue;
                entry.set(Field::entry_service_id, model.services[s].service_id);
                entry.set(Field::entry_transport_stream_id, ts.get(Field::transport_stream_id));
                entry.set(Field::entry_original_network_id, ts.get(Field::original_network_id));
                entry.set(Field::entry_position, network.get(Field::position));
                const std::uint32_t khz = ts.get(Field::frequency);
                // Cable frequencies are divided by 100 and the others are rounded to the nearest
                // thousand: 410000 gives 4100 and 11494000 gives 11494.
                entry.set(Field::entry_frequency, network.kind == NetworkKind::cable ? khz / 100 : (khz + 500) / 1000);
                // Only service entries count as matched; a marker keeps matched false even though
                // its ids are filled.
                entry.matched = kind == EntryKind::service;
            }
        }
        model.entries.push_back(entry);
        ++model.bouquets.back().entry_count;
    }
};

// Reading and then writing drops what the writer does not keep. The short name ",RTL", the audio
// languages and the teletext's second pid are gone. "101" becomes "101=2". The terrestrial
// parameters come back sorted with S0 added, and their symbol rate becomes 0. The writer starts
// the file with a ":channels" group line.
TEST(VdrWriter, TheFormatsOwnLinesAsVdrWritesThem) {
    const ChannelModel model = read(
        "RTL Television,RTL;CBC:12187:HC34M2S0:S19.2E:27500:163=2:104=deu@3;106=deu@106:105;110=deu:0:12003:1:1089:0\n"
        "Das Erste:410:M64:C:6900:101:102:104:0:28106:0:0:0\n"
        "701 (TV):529833:I0C34D0M16B8T2G32Y0:T:27500:203:407:0:0:19456:0:0:0\n");
    EXPECT_EQ(write(model),
              ":channels\n"
              "RTL Television;CBC:12187:HC34M2S0:S19.2E:27500:163=2:104;106:105:0:12003:1:1089:0\n"
              "Das Erste:410:M64:C:6900:101=2:102:104:0:28106:0:0:0\n"
              "701 (TV):529833:B8C34D0G32I0M16S0T2Y0:T:0:203=2:407:0:0:19456:0:0:0\n");
}

// Each letter appears only where it applies. The position -300 is written as S30W and -8 as S0.8W.
// 11494000 becomes 11494, and 27499600 rounds to 27500. A name containing a comma, or an empty
// one, gets a trailing comma. The fec_auto line has no C. The cable frequency 346000 is written in
// MHz as 346, while 346250 stays 346250. Terrestrial lines get 0 for the symbol rate.
TEST(VdrWriter, ParametersInVdrsOrderOnlyWhereTheyApply) {
    Builder b;
    b.network(NetworkKind::sat, -300);
    b.transponder({{Field::frequency, 11494000}, {Field::symbol_rate, 22000000}, {Field::polarization, 1},
                   {Field::fec, 2}, {Field::modulation, 9}, {Field::system, system_dvb_s2}, {Field::rolloff, 1},
                   {Field::pilot, 0}, {Field::stream_id, 3}, {Field::inversion, 1}, {Field::bandwidth, 0},
                   {Field::pls_code, 8}, {Field::pls_mode, 1}});
    b.service("SPORT FM 94,6", 1, {{Field::audio_pid, 301}});
    b.transponder({{Field::frequency, 11495000}, {Field::symbol_rate, 22000000}, {Field::polarization, 3},
                   {Field::fec, fec_auto}, {Field::modulation, 6}, {Field::system, system_dvb_s2},
                   {Field::rolloff, 3}, {Field::pilot, 2}});
    b.service("Auto", 2);
    b.network(NetworkKind::sat, -8);
    b.transponder({{Field::frequency, 10719400}, {Field::symbol_rate, 27499600}, {Field::polarization, 0},
                   {Field::fec, 12}, {Field::modulation, 0}, {Field::system, system_dvb_s}, {Field::rolloff, 0}});
    b.service("", 3);
    b.network(NetworkKind::terrestrial, 0xE11);
    b.transponder({{Field::frequency, 490000}, {Field::bandwidth, 6}, {Field::code_rate_hp, 2},
                   {Field::code_rate_lp, fec_auto}, {Field::modulation, 5}, {Field::transmission_mode, 6},
                   {Field::guard_interval, 5}, {Field::hierarchy, 0}, {Field::system, system_dvb_t2},
                   {Field::stream_id, 1}, {Field::symbol_rate, 6900000}});
    b.service("T2", 4);
    b.network(NetworkKind::cable, 0xF01);
    b.transponder({{Field::frequency, 346000}, {Field::symbol_rate, 6900000}, {Field::modulation, 6},
                   {Field::fec, fec_auto}, {Field::inversion, 2}, {Field::system, system_dvb_c}});
    b.service("Cable auto", 5);
    b.transponder({{Field::frequency, 346250}, {Field::symbol_rate, 6875000}, {Field::modulation, 5},
                   {Field::fec, 3}, {Field::system, system_dvb_c}});
    b.service("Cable", 6);
    EXPECT_EQ(write(b.model),
              "SPORT FM 94,6,:11494:VC23I1M5N1O20P3S1:S30W:22000:0:301:0:0:1:0:0:0\n"
              "Auto:11495:RO0P0S1:S30W:22000:0:0:0:0:2:0:0:0\n"
              ",:10719:HM2S0:S0.8W:27500:0:0:0:0:3:0:0:0\n"
              "T2:490:B1712C23G128M256P1Q0S1T32X0Y0:T:0:0:0:0:0:4:0:0:0\n"
              "Cable auto:346:M999:C:6900:0:0:0:0:5:0:0:0\n"
              "Cable:346250:C34M256:C:6875:0:0:0:0:6:0:0:0\n");
}

// Colons in names and providers become "|" because ":" separates the fields. A pcr pid different
// from the video pid follows it after "+". When the audio pid equals the Dolby pid, the audio part
// is written as 0. Of the CA text "c:0664,C:500,C:1802,C:ff,a:1", only "500,1802" is written.
TEST(VdrWriter, PidsIdsAndNames) {
    Builder b;
    b.network(NetworkKind::sat, 192);
    b.transponder({{Field::frequency, 12187000}, {Field::symbol_rate, 27500000}, {Field::polarization, 0},
                   {Field::transport_stream_id, 1089}, {Field::original_network_id, 1}, {Field::system, 0}});
    const std::uint32_t provider = b.side_text("ARD:Digital");
    const std::uint32_t cas = b.side_text("c:0664,C:500,C:1802,C:ff,a:1");
    b.service("Das Erste HD", 10301,
              {{Field::video_pid, 5101}, {Field::pcr_pid, 5100}, {Field::video_type, 1}, {Field::audio_pid, 5102},
               {Field::ac3_pid, 5106}, {Field::teletext_pid, 5104}, {Field::provider, provider},
               {Field::cache_rest, cas}, {Field::radio_id, 2}});
    // enigma2 gives a channel with Dolby audio alone that pid as its audio pid too.
    b.service("Dolby: only", 10302, {{Field::video_pid, 5201}, {Field::pcr_pid, 5201}, {Field::audio_pid, 5206},
                                    {Field::ac3_pid, 5206}, {Field::video_type, 6}});
    EXPECT_EQ(write(b.model),
              "Das Erste HD;ARD|Digital:12187:HS0:S19.2E:27500:5101+5100=27:5102;5106:5104:500,1802:10301:1:1089:2\n"
              "Dolby| only:12187:HS0:S19.2E:27500:5201=36:0;5206:0:0:10302:1:1089:0\n");
}

// Each channel is written once, under the first bouquet that resolves to it. Bouquet names become
// ":" group lines, and channels left over go last under vdr_rest_group. A number given to a
// group's first channel is written before the group's name, as "@300".
TEST(VdrWriter, BouquetsAreGroupsEachChannelOnceAndTheRestLast) {
    Builder b;
    b.network(NetworkKind::cable, 0xF01);
    b.transponder({{Field::frequency, 410000}, {Field::symbol_rate, 6900000}, {Field::modulation, 3}});
    for (std::uint32_t s = 0; s < 5; ++s)
        b.service("C" + std::to_string(s), 100 + s, {{Field::number, s == 2 ? 300u : s == 3 ? 50u : 0u}});
    b.service("C1 again", 101, {{Field::radio_id, 9}});  // differs only by RID
    b.bouquet("First: the");
    b.entry(1);
    b.entry(0);
    // A marker entry writes no channel.
    b.entry(0, EntryKind::marker);
    b.bouquet("@Second");
    b.entry(2);
    b.entry(1);  // written with the first bouquet; the second channel of its ids takes it
    b.entry(0);  // written already
    b.bouquet("Empty");
    // An enigma2 title between bouquets and a group of alternatives are no groups.
    b.bouquet("Title");
    // A marker set on a bouquet makes it an enigma2 title, which is written as no group.
    b.model.bouquets.back().marker = b.model.store("1:64:0:0:0:0:0:0:0:0::Title");
    b.bouquet("Alternatives");
    b.model.bouquets.back().alternatives = true;
    // Alternatives write no group, so C4 is still unplaced and goes to the rest group with C3.
    b.entry(4);
    EXPECT_EQ(write(b.model),
              ":First| the\n"
              "C1:410:M64:C:6900:0:0:0:0:101:0:0:0\n"
              "C0:410:M64:C:6900:0:0:0:0:100:0:0:0\n"
              ":@300  @Second\n"
              "C2:410:M64:C:6900:0:0:0:0:102:0:0:0\n"
              "C1 again:410:M64:C:6900:0:0:0:0:101:0:0:9\n"
              ":Empty\n"
              ":" + std::string(vdr_rest_group) + "\n"
              "C3:410:M64:C:6900:0:0:0:0:103:0:0:0\n"
              "C4:410:M64:C:6900:0:0:0:0:104:0:0:0\n");
    // Read back: the groups in order, the numbers as written.
    const ChannelModel back = read(write(b.model));
    // Reading back gives four groups: First: the, @Second, Empty and the rest group.
    ASSERT_EQ(back.bouquets.size(), 4u);
    EXPECT_EQ(back.name_of(back.bouquets[0].name), "First: the");
    EXPECT_EQ(back.name_of(back.bouquets[1].name), "@Second");
    EXPECT_EQ(back.bouquets[1].entry_count, 2u);
    EXPECT_EQ(back.name_of(back.bouquets[3].name), vdr_rest_group);
    // The read-back services follow the written order C1, C0, C2…, so index 2 is C2, and it
    // regains 300 from ":@300".
    EXPECT_EQ(back.service_value(back.services[2], Field::number), 300u);
}

// Every value VDR holds, on every kind of transponder and in every code VDR has, comes back
// from writing and reading again as it was.
TEST(VdrWriter, WriteThenReadKeepsEveryValueVdrHolds) {
    Builder b;
    std::uint32_t sid = 1;
    // Twelve fec codes, one per transponder k of a network.
    const std::uint32_t fecs[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    const std::uint32_t sat_modulations[] = {0, 9, 10, 11, 6, 1};
    const std::uint32_t cable_modulations[] = {1, 2, 3, 4, 5, 6};
    const std::uint32_t terrestrial_modulations[] = {0, 1, 3, 5, 6, 7, 8, 12, 2, 4};
    // Adds a TV service and a radio service for each transponder, so sid rises by 2 per call. The
    // pcr pid equals the video pid only on odd k, video_type cycles through four values, and the
    // radio id through five.
    const auto services = [&](std::uint32_t k) {
        const std::uint32_t provider = b.side_text("Provider " + std::to_string(k % 3));
        b.service("TV " + std::to_string(sid), sid,
                  {{Field::video_pid, 100 + k}, {Field::pcr_pid, k % 2 ? 100 + k : 200 + k},
                   {Field::video_type, std::array{0u, 1u, 6u, 16u}[k % 4]}, {Field::audio_pid, 300 + k},
                   {Field::ac3_pid, 400 + k}, {Field::teletext_pid, 500 + k}, {Field::provider, provider},
                   {Field::number, sid}, {Field::radio_id, k % 5}});
        ++sid;
        b.model.services.back().service_type = 1;
        b.service("Radio, " + std::to_string(sid), sid, {{Field::audio_pid, 600 + k}, {Field::number, sid}});
        b.model.services.back().service_type = 2;
        ++sid;
    };
    // Counts DVB-S2 transponders across all satellite networks, so modulation, rolloff and pilot
    // cycle through their codes in steps independent of k.
    std::uint32_t s2 = 0;  // the DVB-S2 transponders so far, which step through their codes
    // The positions include both ends of the range and a small value. Of the 12 transponders per
    // position, those with k % 3 != 0 are DVB-S2, which is 8 per position and 40 in all.
    for (const std::int32_t position : {192, -300, 1800, -1799, 5}) {
        b.network(NetworkKind::sat, position);
        for (std::uint32_t k = 0; k < 12; ++k) {
            const bool second = k % 3 != 0;
            b.transponder({{Field::frequency, 10700000 + k * 1000}, {Field::symbol_rate, 22000000 + k * 1000},
                           {Field::polarization, k % 4}, {Field::fec, fecs[k]}, {Field::inversion, k % 3},
                           {Field::system, second ? system_dvb_s2 : system_dvb_s},
                           {Field::modulation, second ? sat_modulations[s2 % 6] : 0},
                           {Field::transport_stream_id, k}, {Field::original_network_id, 1}});
            if (second) {
                Transponder& ts = b.model.transponders.back();
                ts.set(Field::rolloff, s2 % 4);
                ts.set(Field::pilot, s2 % 3);
                // Only odd-k DVB-S2 transponders get a stream id, so writing without one is
                // covered too.
                if (k % 2) ts.set(Field::stream_id, k);
                ++s2;
            }
            services(k);
        }
    }
    b.network(NetworkKind::cable, 0xF01);
    for (std::uint32_t k = 0; k < 12; ++k) {
        // Odd k adds 250, so half the cable frequencies are not whole MHz: k = 1 gives 314250.
        b.transponder({{Field::frequency, 306000 + k * 8000 + (k % 2) * 250}, {Field::symbol_rate, 6900000},
                       {Field::fec, fecs[k]}, {Field::inversion, k % 3}, {Field::modulation, cable_modulations[k % 6]},
                       {Field::system, system_dvb_c}, {Field::transport_stream_id, k}, {Field::original_network_id, 2}});
        services(k);
    }
    b.network(NetworkKind::terrestrial, 0xE11);
    for (std::uint32_t k = 0; k < 12; ++k) {
        const bool second = k % 2 == 1;
        // The low-priority code rate runs through the fec table backwards, so it differs from the
        // high-priority one on every k.
        b.transponder({{Field::frequency, 474000 + k * 8000}, {Field::bandwidth, k % 7}, {Field::code_rate_hp, fecs[k]},
                       {Field::code_rate_lp, fecs[11 - k]}, {Field::modulation, terrestrial_modulations[k % 10]},
                       {Field::transmission_mode, k % 7}, {Field::guard_interval, k % 8}, {Field::hierarchy, k % 5},
                       {Field::inversion, k % 3}, {Field::system, second ? system_dvb_t2 : system_dvb_t},
                       {Field::transport_stream_id, k}, {Field::original_network_id, 3}});
        // Only odd-k DVB-T2 transponders carry a stream id.
        if (second) b.model.transponders.back().set(Field::stream_id, k);
        services(k);
    }

    // The comparison goes by index, so the writer and the reader must keep networks, transponders
    // and services in the same order.
    const ChannelModel back = read(write(b.model));
    ASSERT_EQ(back.networks.size(), b.model.networks.size());
    ASSERT_EQ(back.transponders.size(), b.model.transponders.size());
    ASSERT_EQ(back.services.size(), b.model.services.size());
    for (std::size_t n = 0; n < back.networks.size(); ++n) {
        EXPECT_EQ(back.networks[n].kind, b.model.networks[n].kind);
        EXPECT_EQ(back.networks[n].get(Field::position), b.model.networks[n].get(Field::position)) << n;
        EXPECT_EQ(back.networks[n].transponder_count, b.model.networks[n].transponder_count) << n;
    }
    for (std::size_t t = 0; t < back.transponders.size(); ++t) {
        const Transponder& was = b.model.transponders[t];
        for (std::size_t f = 0; f < was.values.size(); ++f) {
            // The values array starts at Field::transport_stream_id, so index f maps to that field
            // plus f.
            const auto field = static_cast<Field>(static_cast<std::size_t>(Field::transport_stream_id) + f);
            // Skips fields that were never set and values that vdr_holds says VDR cannot keep.
            if (!was.has(field) || !vdr_holds.holds_value(field, was.get(field))) continue;
            EXPECT_EQ(back.transponders[t].get(field), was.get(field)) << "transponder " << t << " field " << f;
        }
    }
    for (std::size_t s = 0; s < back.services.size(); ++s) {
        const Service& was = b.model.services[s];
        EXPECT_EQ(back.name_of(back.services[s].name), b.model.name_of(was.name));
        // Walks every service field from service_id to radio_id inclusive.
        for (auto f = static_cast<std::size_t>(Field::service_id); f <= static_cast<std::size_t>(Field::radio_id); ++f) {
            const auto field = static_cast<Field>(f);
            const std::uint32_t value = b.model.service_value(was, field);
            // no_value marks a field the service never had.
            if (value == no_value || !vdr_holds.holds_value(field, value)) continue;
            // The radio id 0 is VDR's "none".
            if (field == Field::radio_id && value == 0) continue;
            // The provider is an index into each model's own side_texts, and the indices need not
            // match, so the texts are compared.
            if (field == Field::provider) {
                EXPECT_EQ(back.name_of(back.side_texts[back.service_value(back.services[s], field)]),
                          b.model.name_of(b.model.side_texts[value]));
                continue;
            }
            EXPECT_EQ(back.service_value(back.services[s], field), value) << "service " << s << " field " << f;
        }
    }
}

// One transponder of each kind read from lamedb 5, zapit api 4 and channels.conf: the same values.
TEST(VdrCodes, TheSameTransponderFromEveryFamily) {
    // The same transponder written as a lamedb 5 line, a zapit api 4 TS element and a
    // channels.conf line.
    const struct {
        const char* lamedb;
        const char* zapit;
        const char* vdr;
    } cases[] = {
        {"t:00c00000:03fb:0001,s:11494000:22000000:0:2:192:2:0:1:2:0:2",
         "<sat name=\"S\" position=\"192\">\n<TS id=\"03fb\" on=\"0001\" frq=\"11494000\" inv=\"2\" sr=\"22000000\" "
         "fec=\"2\" pol=\"0\" mod=\"9\" sys=\"1\">\n</TS>\n</sat>\n",
         "X:11494:HC23M5O35S1:S19.2E:22000:0:0:0:0:1:1:1019:0"},
        {"t:00c00000:0441:0001,s:12188000:27500000:1:3:192:2:0",
         "<sat name=\"S\" position=\"192\">\n<TS id=\"0441\" on=\"0001\" frq=\"12188000\" inv=\"2\" sr=\"27500000\" "
         "fec=\"3\" pol=\"1\" mod=\"0\" sys=\"0\">\n</TS>\n</sat>\n",
         "X:12188:VC34M2S0:S19.2E:27500:0:0:0:0:1:1:1089:0"},
        {"t:ffff0000:0000:0000,c:410000:6900000:2:3:0:0:0",
         "<cable name=\"C\" position=\"3841\">\n<TS id=\"0000\" on=\"0000\" frq=\"410000\" inv=\"2\" sr=\"6900000\" "
         "fec=\"9\" mod=\"3\" sys=\"2\">\n</TS>\n</cable>\n",
         "X:410:M64:C:6900:0:0:0:0:1:0:0:0"},
        {"t:eeee0000:0001:0001,t:529833000:0:2:5:1:0:0:0:0:0:0",
         "<terrestrial name=\"T\" position=\"3601\">\n<TS id=\"0001\" on=\"0001\" frq=\"529833000\" inv=\"0\" bw=\"0\" "
         "hp=\"3\" lp=\"9\" con=\"1\" tm=\"0\" gi=\"0\" hi=\"0\" sys=\"4\">\n</TS>\n</terrestrial>\n",
         "X:529833:B8C34G32I0M16S0T2Y0:T:0:0:0:0:0:1:1:1:0"},
        {"t:eeee0000:0002:0001,t:490000000:0:1:5:4:6:5:0:2:0:1:1",
         "<terrestrial name=\"T\" position=\"3601\">\n<TS id=\"0002\" on=\"0001\" frq=\"490000000\" inv=\"2\" bw=\"0\" "
         "hp=\"2\" lp=\"9\" con=\"5\" tm=\"6\" gi=\"5\" hi=\"0\" pli=\"1\" sys=\"5\">\n</TS>\n</terrestrial>\n",
         "X:490:B8C23G128M256P1S1T32Y0:T:0:0:0:0:0:1:1:2:0"},
    };
    for (const auto& c : cases) {
        ChannelModel enigma2, zapit;
        ReceiverCounts counts;
        std::string error;
        // lamedb needs its header line before the transponder line, and the empty braces pass no
        // extra input.
        ASSERT_TRUE(read_lamedb(std::string("eDVB services /5/\n") + c.lamedb + "\n", "lamedb", {}, enigma2, counts,
                                error))
            << error;
        ZapitFile file;
        // The TS element is wrapped in an XML declaration and a zapit root with api="4".
        ASSERT_TRUE(read_zapit_file(std::string("<?xml version=\"1.0\"?>\n<zapit api=\"4\">\n") + c.zapit + "</zapit>\n",
                                    "services.xml", zapit, file, error))
            << error;
        const ChannelModel vdr = read(std::string(c.vdr) + "\n");
        ASSERT_EQ(enigma2.transponders.size(), 1u);
        ASSERT_EQ(zapit.transponders.size(), 1u);
        ASSERT_EQ(vdr.transponders.size(), 1u);
        const Transponder& v = vdr.transponders[0];
        for (const auto& [family, other] : {std::pair{"lamedb", &enigma2.transponders[0]}, {"zapit", &zapit.transponders[0]}}) {
            int compared = 0;
            for (std::size_t f = 0; f < v.values.size(); ++f) {
                const auto field = static_cast<Field>(static_cast<std::size_t>(Field::transport_stream_id) + f);
                // Compares only fields that VDR holds and that both readings set, so values that
                // one format lacks are not counted as differences.
                if (!vdr_holds.holds(field) || !other->has(field) || !v.has(field)) continue;
                EXPECT_EQ(v.get(field), other->get(field)) << c.vdr << " against " << family << ", field " << f;
                ++compared;
            }
            // At least 7 fields must be compared for each family, so a case that shares too few
            // fields fails instead of passing with nothing checked.
            EXPECT_GE(compared, 7) << c.vdr << " against " << family;
        }
    }
}

}  // namespace
}  // namespace quorvel
