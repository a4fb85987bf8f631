// M3U playlists: each firmware's address of known channels, the receiver's host checked, lists to playlists and back.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "enigma2/enigma2.h"
#include "m3u/m3u.h"

namespace quorvel {
namespace {

using namespace std::string_view_literals;

// Every playlist written, by name, in the order asked for.
struct Written {
    // Names in the order the writer asked for sinks.
    std::vector<std::string> names;
    // Contents by name. Each StringSink writes straight into its map entry, whose reference stays
    // valid as more names are inserted.
    std::map<std::string, std::string> files;
    // Owns the sinks, so the pointers handed to the writer stay alive until the Written is
    // destroyed.
    std::vector<std::unique_ptr<StringSink>> sinks;
};

// A port of 0 means none given; the writer then uses the firmware's default, which the tests show
// as 8001 for enigma2 and 31339 for Neutrino. A failed write is flagged inside this helper, so
// callers only look at the files.
Written write(const ChannelModel& model, StreamFirmware firmware, std::string host = "box", std::uint16_t port = 0) {
    Written written;
    M3uOptions options;
    options.host = {std::move(host), port};
    options.firmware = firmware;
    // Called once for each playlist: it records the name, opens an empty string for it, and
    // returns a sink writing into that string.
    const bool ok = write_m3u_playlists(model, options, [&](std::string_view name) -> ByteSink* {
        written.names.emplace_back(name);
        written.sinks.push_back(std::make_unique<StringSink>(written.files[std::string(name)]));
        return written.sinks.back().get();
    });
    EXPECT_TRUE(ok);
    return written;
}

struct Read {
    bool ok = false;
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
};

// By default the name is "list.m3u". Entries with no group go into a bouquet named "list", and
// writing them back gives "01-list.m3u".
Read read(std::string_view bytes, std::string_view name = "list.m3u") {
    Read result;
    result.ok = read_m3u(bytes, name, result.model, result.counts, result.error);
    return result;
}

// A list of one channel on one transponder of one network, without bouquets.
ChannelModel one_channel(NetworkKind kind, std::int32_t position, std::uint32_t khz, std::uint32_t tsid,
                         std::uint32_t onid, std::uint32_t sid, std::uint32_t type) {
    ChannelModel model;
    Network network;
    network.kind = kind;
    // A negative west position is stored as its unsigned wrap.
    network.set(Field::position, static_cast<std::uint32_t>(position));
    // Counts are set by hand, so the one network owns the one transponder, which owns the one
    // service.
    network.name = model.store("Net");
    network.transponder_count = 1;
    model.networks.push_back(network);
    Transponder ts;
    ts.set(Field::frequency, khz);
    ts.set(Field::polarization, 0);
    ts.set(Field::transport_stream_id, tsid);
    ts.set(Field::original_network_id, onid);
    ts.service_count = 1;
    model.transponders.push_back(ts);
    Service service;
    service.service_id = sid;
    service.service_type = type;
    service.name = model.store("Channel");
    model.services.push_back(service);
    return model;
}

// Finds the first line starting with "http" after a newline; a URL on the very first line is never
// found, which is fine because playlists start with #EXTM3U. Returns empty if there is none. If
// the URL line has no trailing newline, find gives npos, and substr then takes the rest of the
// playlist.
std::string url_line(const std::string& playlist) {
    const std::size_t start = playlist.find("\nhttp");
    if (start == std::string::npos) return {};
    return playlist.substr(start + 1, playlist.find('\n', start + 1) - start - 1);
}

// Each firmware's address of a channel: enigma2 its reference as a userbouquet holds it,
// Neutrino the id zapit makes, (position + frequency id * 4) << 48 | tsid << 32 | onid << 16
// | sid, worked out by hand here.
TEST(M3uWriter, AddressOfKnownChannelsForEachFirmware) {
    // For each channel: its network, transponder and service values, and the expected URL for each
    // firmware.
    struct Case {
        const char* what;
        NetworkKind kind;
        std::int32_t position;
        std::uint32_t khz, tsid, onid, sid, type;
        const char* enigma2;
        const char* neutrino;
    };
    const Case cases[] = {
        // 192 + 11494 * 4 = 46168 = 0xB458; 11493750 kHz rounds to 11494 MHz.
        {"19.2E", NetworkKind::sat, 192, 11493750, 0x3FB, 1, 0x283D, 0x19, "http://box:8001/1:0:19:283D:3FB:1:C00000:0:0:0:",
         "http://box:31339/id=b45803fb0001283d"},
        // West: -300 + 11094 * 4 = 44076 = 0xAC2C; enigma2 counts 30.0W as 3300 East.
        {"30.0W", NetworkKind::sat, -300, 11094000, 0x44, 0x2, 0x12, 1, "http://box:8001/1:0:1:12:44:2:CE40000:0:0:0:",
         "http://box:31339/id=ac2c004400020012"},
        // Ka band: 235 + 20185 * 4 = 80975, of which the low 16 bits, 15439 = 0x3C4F, survive.
        {"Ka band", NetworkKind::sat, 235, 20185000, 0x1, 0x3, 0x4, 1, "http://box:8001/1:0:1:4:1:3:EB0000:0:0:0:",
         "http://box:31339/id=3c4f000100030004"},
        // An invalid pair (onid 0): enigma2 hashes frequency and polarization into the namespace;
        // 130 + 10719 * 4 = 43006 = 0xA7FE.
        {"hashed", NetworkKind::sat, 130, 10719000, 0x1, 0, 0x5, 2, "http://box:8001/1:0:2:5:1:0:8229DF:0:0:0:",
         "http://box:31339/id=a7fe000100000005"},
        // Cable: 0xF01 + 3460 * 4 = 17681 = 0x4511, the frequency id in units of 100 kHz.
        {"cable", NetworkKind::cable, 0xF01, 346000, 0x1, 0x85, 0x2F, 1, "http://box:8001/1:0:1:2F:1:85:FFFF0000:0:0:0:",
         "http://box:31339/id=451100010085002f"},
        // Terrestrial: 0xE11 + 474 * 4 = 5497 = 0x1579, MHz cut from the frequency.
        {"terrestrial", NetworkKind::terrestrial, 0xE11, 474166, 0x3, 0x8468, 0x100, 0x16,
         "http://box:8001/1:0:16:100:3:8468:EEEE0000:0:0:0:", "http://box:31339/id=1579000384680100"},
    };
    // Each case is built as a one-channel model and written once for each firmware.
    for (const Case& c : cases) {
        const ChannelModel model = one_channel(c.kind, c.position, c.khz, c.tsid, c.onid, c.sid, c.type);
        Written e2 = write(model, StreamFirmware::enigma2);
        Written neutrino = write(model, StreamFirmware::neutrino);
        EXPECT_EQ(url_line(e2.files["all.m3u"]), c.enigma2) << c.what;
        EXPECT_EQ(url_line(neutrino.files["all.m3u"]), c.neutrino) << c.what;
        // The EPG's key is enigma2's reference for either firmware.
        const std::string reference = std::string(c.enigma2).substr(16);
        // Even the Neutrino playlist must carry the enigma2 reference as its tvg-id.
        EXPECT_NE(neutrino.files["all.m3u"].find("tvg-id=\"" + reference + "\""), std::string::npos) << c.what;
    }
}

// An explicit port replaces the default. A bracketed IPv6 host is written with its brackets.
TEST(M3uWriter, PortAndHostAsGiven) {
    const ChannelModel model = one_channel(NetworkKind::sat, 192, 11494000, 0x3FB, 1, 0x283D, 0x19);
    EXPECT_EQ(url_line(write(model, StreamFirmware::enigma2, "[fd00::10]", 8002).files["all.m3u"]),
              "http://[fd00::10]:8002/1:0:19:283D:3FB:1:C00000:0:0:0:");
    EXPECT_EQ(url_line(write(model, StreamFirmware::neutrino, "10.0.0.2", 80).files["all.m3u"]),
              "http://10.0.0.2:80/id=b45803fb0001283d");
}

// Port 0 means no port was given. Brackets stay part of an IPv6 host; a trailing dot on a name is
// kept.
TEST(StreamHost, AcceptedAndRefused) {
    struct Accepted {
        const char* text;
        const char* host;
        std::uint16_t port;
    };
    for (const Accepted& a : {Accepted{"receiver.local", "receiver.local", 0}, Accepted{"box", "box", 0},
                              Accepted{"vu-plus.fritz.box.", "vu-plus.fritz.box.", 0},
                              Accepted{"192.168.1.10", "192.168.1.10", 0},
                              Accepted{"192.168.1.10:8001", "192.168.1.10", 8001}, Accepted{"box:65535", "box", 65535},
                              Accepted{"[fd00::10]:31339", "[fd00::10]", 31339}, Accepted{"[::1]", "[::1]", 0},
                              Accepted{"[::ffff:10.0.0.1]", "[::ffff:10.0.0.1]", 0},
                              Accepted{"[2001:db8:0:0:0:0:0:1]:1", "[2001:db8:0:0:0:0:0:1]", 1}}) {
        std::string error;
        const auto host = parse_stream_host(a.text, error);
        ASSERT_TRUE(host) << a.text << ": " << error;
        EXPECT_EQ(host->host, a.host);
        EXPECT_EQ(host->port, a.port) << a.text;
    }
    struct Refused {
        const char* text;
        const char* says;
    };
    // Each refused text must give an error naming its problem, such as a scheme, credentials, a
    // path, a blank, a bad or missing port, unbracketed or malformed IPv6, or a name that is
    // neither a valid host name nor an IPv4 address.
    for (const Refused& r : {Refused{"", "host name or IP address"}, Refused{"http://box", "scheme"},
                             Refused{"user:pass@box", "password"}, Refused{"box/stream", "path"},
                             Refused{"my box", "blank"}, Refused{"box:0", "1 to 65535"},
                             Refused{"box:65536", "1 to 65535"}, Refused{"box:80x", "1 to 65535"},
                             Refused{"box:", "missing"}, Refused{"fd00::10", "brackets"},
                             Refused{"[fd00::1::2]", "IPv6"}, Refused{"[fd00::10", "IPv6"},
                             Refused{"[1:2:3:4:5:6:7:8:9]", "IPv6"}, Refused{"256.1.1.1", "neither"},
                             Refused{"1.2.3", "neither"}, Refused{"-box", "neither"}, Refused{"box_1", "neither"},
                             Refused{"[::1]x", "only a port"}}) {
        std::string error;
        EXPECT_FALSE(parse_stream_host(r.text, error)) << r.text;
        // rfind with position 0 is a starts-with check: every error begins with the "ERROR:"
        // prefix and a blank line.
        EXPECT_EQ(error.rfind("ERROR:\r\n\r\n", 0), 0u) << r.text;
        EXPECT_NE(error.find(r.says), std::string::npos) << r.text << ": " << error;
    }
}

// Indexes are padded to two digits and not cut at three. A run of forbidden characters becomes a
// single '_'. Accents are dropped to plain letters, and a run of non-Latin letters becomes '_'.
// Trailing dots and spaces are cut, an empty name becomes "bouquet", and a long name is cut to 60
// characters.
TEST(M3uWriter, FileNamesEveryFileSystemTakes) {
    EXPECT_EQ(playlist_file_name(1, "Sports & News"), "01-Sports & News.m3u");
    EXPECT_EQ(playlist_file_name(12, "a/b:c*?\"<>|\\d"), "12-a_b_c_d.m3u");
    EXPECT_EQ(playlist_file_name(3, "Télé Öster"), "03-Tele Oster.m3u");
    EXPECT_EQ(playlist_file_name(4, "Новости 24"), "04-_ 24.m3u");
    EXPECT_EQ(playlist_file_name(5, "Ends with dots. . "), "05-Ends with dots.m3u");
    EXPECT_EQ(playlist_file_name(6, ""), "06-bouquet.m3u");
    EXPECT_EQ(playlist_file_name(100, std::string(200, 'x')), "100-" + std::string(60, 'x') + ".m3u");
}

// A small enigma2 list: two satellites, a TV bouquet with a marker, a stream and a bouquet
// shown inside it, and a radio bouquet.
ChannelModel enigma2_list() {
    // The service names hold a double quote and a comma, to exercise the playlist's quoting.
    const std::string lamedb =
        "eDVB services /4/\ntransponders\n"
        "00c00000:03fb:0001\n\ts 11493750:22000000:0:2:192:2:0:1:2:0:2\n/\n"
        "0ce40000:0044:0002\n\ts 11094000:27500000:1:3:-300:2:0\n/\n"
        "end\nservices\n"
        "283d:00c00000:03fb:0001:25:0:0\nDas Erste HD\np:ARD\n"
        "2842:00c00000:03fb:0001:2:0:0\nRadio \"Eins\"\np:ARD\n"
        "0012:0ce40000:0044:0002:1:0:0\nWest, Channel\np:X\n"
        "end\nHave a lot of bugs!\n";
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
    // ScanFileNames{} is passed empty.
    EXPECT_TRUE(read_lamedb(lamedb, "lamedb", ScanFileNames{}, model, counts, error)) << error;
    // std::less<> makes the map's comparator transparent, so find below can look names up by
    // string_view without copying.
    const std::map<std::string, std::string, std::less<>> files = {
        {"bouquets.tv",
         "#NAME Bouquets (TV)\r\n#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.main.tv\" ORDER BY bouquet\r\n"},
        {"bouquets.radio", "#NAME Bouquets (Radio)\r\n#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET "
                           "\"userbouquet.radio.radio\" ORDER BY bouquet\r\n"},
        {"userbouquet.main.tv",
         "#NAME Main / TV\r\n#SERVICE 1:64:0:0:0:0:0:0:0:0::News\r\n#DESCRIPTION News\r\n"
         "#SERVICE 1:0:19:283D:3FB:1:C00000:0:0:0:\r\n"
         "#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//example.org/live.m3u8:Web TV\r\n#DESCRIPTION Web TV\r\n"
         "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.west.tv\" ORDER BY bouquet\r\n"},
        {"userbouquet.west.tv", "#NAME West\r\n#SERVICE 1:0:1:12:44:2:CE40000:0:0:0:\r\n"},
        {"userbouquet.radio.radio", "#NAME Radio\r\n#SERVICE 1:0:2:2842:3FB:1:C00000:0:0:0:\r\n"},
    };
    std::vector<BouquetIndex> indexes = {{"bouquets.tv", files.at("bouquets.tv")},
                                         {"bouquets.radio", files.at("bouquets.radio")}};
    // The loader answers each userbouquet name from the map, and a name it lacks gives nullopt.
    EXPECT_TRUE(read_enigma2_bouquets(
        indexes,
        [&](std::string_view name) -> std::optional<std::string_view> {
            const auto found = files.find(name);
            if (found == files.end()) return std::nullopt;
            return std::string_view(found->second);
        },
        model, counts, error))
        << error;
    // What the route does before writing: each entry named by its channel.
    for (BouquetEntry& entry : model.entries)
        if (entry.kind == EntryKind::service && entry.url.length == 0 && entry.name.length == 0)
            for (const Service& service : model.services)
                if (service.service_id == entry.get(Field::entry_service_id)) entry.name = service.name;
    return model;
}

// The nested West bouquet is not its own playlist; its channel appears inside Main with Main's
// group-title, and the marker is left out. In tvg-name the radio name's double quotes become
// single quotes, while the display name after the comma keeps them. A stream has no tvg-id.
// all.m3u joins the bouquets under one #EXTM3U header.
TEST(M3uWriter, OnePlaylistPerBouquetAndOneOfThemAll) {
    const Written written = write(enigma2_list(), StreamFirmware::enigma2, "192.168.1.10");
    EXPECT_EQ(written.names, (std::vector<std::string>{"01-Main _ TV.m3u", "02-Radio.m3u", "all.m3u"}));
    const std::string main =
        "#EXTM3U\n"
        "#EXTINF:-1 tvg-id=\"1:0:19:283D:3FB:1:C00000:0:0:0:\" tvg-name=\"Das Erste HD\" group-title=\"Main / TV\","
        "Das Erste HD\nhttp://192.168.1.10:8001/1:0:19:283D:3FB:1:C00000:0:0:0:\n"
        "#EXTINF:-1 tvg-name=\"Web TV\" group-title=\"Main / TV\",Web TV\nhttp://example.org/live.m3u8\n"
        "#EXTINF:-1 tvg-id=\"1:0:1:12:44:2:CE40000:0:0:0:\" tvg-name=\"West, Channel\" group-title=\"Main / TV\","
        "West, Channel\nhttp://192.168.1.10:8001/1:0:1:12:44:2:CE40000:0:0:0:\n";
    EXPECT_EQ(written.files.at("01-Main _ TV.m3u"), main);
    const std::string radio =
        "#EXTINF:-1 tvg-id=\"1:0:2:2842:3FB:1:C00000:0:0:0:\" tvg-name=\"Radio 'Eins'\" group-title=\"Radio\","
        "Radio \"Eins\"\nhttp://192.168.1.10:8001/1:0:2:2842:3FB:1:C00000:0:0:0:\n";
    EXPECT_EQ(written.files.at("02-Radio.m3u"), "#EXTM3U\n" + radio);
    EXPECT_EQ(written.files.at("all.m3u"), main + radio);
}

// Written, read back and written again, a playlist is the same, and every channel and
// bouquet of the list came through.
TEST(M3uReader, ListToPlaylistAndBack) {
    // Two bouquets come back, because the nested West bouquet was flattened into Main on writing;
    // Main then holds three entries and the stream is the second of them.
    const ChannelModel list = enigma2_list();
    const Written first = write(list, StreamFirmware::enigma2);
    const Read back = read(first.files.at("all.m3u"), "all.m3u");
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_EQ(back.model.bouquets.size(), 2u);
    EXPECT_EQ(back.model.name_of(back.model.bouquets[0].name), "Main / TV");
    EXPECT_EQ(back.model.bouquets[0].entry_count, 3u);
    EXPECT_EQ(back.model.services.size(), 3u);
    EXPECT_EQ(back.model.networks.size(), 2u);
    EXPECT_EQ(back.counts.m3u_streams, 1);
    const BouquetEntry& stream = back.model.entries[1];
    EXPECT_EQ(stream.kind, EntryKind::stream);
    EXPECT_EQ(back.model.name_of(stream.url), "http://example.org/live.m3u8");
    // The model read back must write the same all.m3u again.
    const Written again = write(back.model, StreamFirmware::enigma2);
    EXPECT_EQ(again.files.at("all.m3u"), first.files.at("all.m3u"));
}

// For Neutrino the id holds the position and the frequency as one sum; the enigma2 reference
// in tvg-id gives the position back, and so the frequency.
TEST(M3uReader, NeutrinoPlaylistAndBack) {
    struct Case {
        NetworkKind kind;
        std::int32_t position;
        std::uint32_t khz;
    };
    // All four frequencies are whole MHz, or whole 100 kHz for cable, so the id's frequency part
    // can give them back exactly.
    for (const Case& c : {Case{NetworkKind::sat, 192, 11494000}, Case{NetworkKind::sat, -300, 11094000},
                          Case{NetworkKind::cable, 0xF01, 346000}, Case{NetworkKind::terrestrial, 0xE11, 474000}}) {
        const ChannelModel list = one_channel(c.kind, c.position, c.khz, 0x3FB, 1, 0x283D, 0x19);
        const Written first = write(list, StreamFirmware::neutrino);
        const Read back = read(first.files.at("all.m3u"));
        ASSERT_TRUE(back.ok) << back.error;
        ASSERT_EQ(back.model.transponders.size(), 1u);
        EXPECT_EQ(back.model.transponders[0].get(Field::frequency), c.khz);
        EXPECT_EQ(static_cast<std::int32_t>(back.model.networks[0].get(Field::position)), c.position);
        // The re-read model must write the same Neutrino playlist, and the same enigma2 address as
        // the original list.
        EXPECT_EQ(write(back.model, StreamFirmware::neutrino).files.at("all.m3u"), first.files.at("all.m3u"));
        EXPECT_EQ(url_line(write(back.model, StreamFirmware::enigma2).files.at("all.m3u")),
                  url_line(write(list, StreamFirmware::enigma2).files.at("all.m3u")));
    }
}

// Neutrino's own playlists: an id alone names the same channel again, though its satellite
// and frequency cannot be told apart; enigma2 cannot name it.
TEST(M3uReader, NeutrinoIdAlone) {
    // No tvg-id here, only the Neutrino id, so the service and transport stream ids come back but
    // no enigma2 reference.
    const Read back = read("#EXTM3U\n#EXTINF:-1,Das Erste HD\nhttp://box:31339/id=b45803fb0001283d\n");
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.counts.m3u_neutrino_ids, 1);
    ASSERT_EQ(back.model.entries.size(), 1u);
    EXPECT_EQ(back.model.entries[0].get(Field::entry_service_id), 0x283Du);
    EXPECT_EQ(back.model.entries[0].get(Field::entry_transport_stream_id), 0x3FBu);
    // The entry had no group, so it lands in the "list" bouquet named after the read's default
    // name.
    EXPECT_EQ(url_line(write(back.model, StreamFirmware::neutrino, "box").files.at("01-list.m3u")),
              "http://box:31339/id=b45803fb0001283d");
}

TEST(M3uReader, AddressesGroupsAndText) {
    // Covers a BOM, CRLF line ends, a header attribute, a group-title with a doubled quote,
    // #EXTGRP, a blank line, an #EXTVLCOPT line, an empty display name, an rtsp URL and a DDDD0000
    // namespace.
    const Read back = read(
        "\xEF\xBB\xBF#EXTM3U x-tvg-url=\"http://epg\"\r\n"
        "#EXTINF:-1 group-title=\"News, \"\"Today\",Percent encoded\r\n"
        "http://box:8001/1%3A0%3A1%3A12%3A44%3A2%3ACE40000%3A0%3A0%3A0%3A\r\n"
        "#EXTINF:-1,Enigma2 reference on Neutrino's port\r\n#EXTGRP:Other\r\n"
        "http://box:31339/1:0:1:283D:3FB:1:C00000:0:0:0:\r\n"
        "\r\n#EXTVLCOPT:network-caching=1000\r\n"
        "#EXTINF:-1 tvg-name=\"By name\",\r\nrtsp://cam/stream\r\n"
        "#EXTINF:-1,IPTV namespace\r\nhttp://box:8001/1:0:1:1:1:1:DDDD0000:0:0:0:\r\n");
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_EQ(back.model.bouquets.size(), 3u);
    // The group-title value read is "News, "; nothing after the doubled quote is kept.
    EXPECT_EQ(back.model.name_of(back.model.bouquets[0].name), "News, ");
    EXPECT_EQ(back.model.name_of(back.model.bouquets[1].name), "Other");
    // The entries with no group fall into the bouquet named after the file.
    EXPECT_EQ(back.model.name_of(back.model.bouquets[2].name), "list");
    EXPECT_EQ(back.model.services.size(), 2u);
    // The rtsp entry and the DDDD0000 entry are both counted as streams, not services.
    EXPECT_EQ(back.counts.m3u_streams, 2);
    // An empty name after the comma falls back to tvg-name.
    EXPECT_EQ(back.model.name_of(back.model.entries[2].name), "By name");
    // The percent-encoded reference is decoded, and its namespace gives the position -300.
    EXPECT_EQ(back.model.entries[0].get(Field::entry_name_space), 0xCE40000u);
    EXPECT_EQ(static_cast<std::int32_t>(back.model.entries[0].get(Field::entry_position)), -300);
}

TEST(M3uReader, Latin1PlaylistIsReadAsUtf8) {
    const Read back = read("#EXTM3U\n#EXTINF:-1,T\xE9l\xE9\nhttp://example.org/a\n");
    ASSERT_TRUE(back.ok) << back.error;
    // Latin-1 bytes that are not valid UTF-8 are converted; each é becomes its two-byte UTF-8
    // form.
    EXPECT_EQ(back.model.name_of(back.model.entries[0].name), "T\xC3\xA9l\xC3\xA9");
}

TEST(M3uReader, Refused) {
    struct Case {
        const char* bytes;
        const char* says;
    };
    for (const Case& c : {Case{"#EXTM3U\n#EXTINF:-1,A\nC:\\Videos\\a.ts\n", "line 3: 'C:\\Videos\\a.ts' is not an address"},
                          Case{"#EXTM3U\n\n#EXTINF:-1,A\n", "holds no address"}}) {
        const Read back = read(c.bytes);
        EXPECT_FALSE(back.ok);
        // Errors start with the prefix followed by the quoted file name.
        EXPECT_EQ(back.error.rfind("ERROR:\r\n\r\n'list.m3u'", 0), 0u) << back.error;
        // A bad address is reported with its line number. A playlist that has entries but no
        // address line is refused as a whole.
        EXPECT_NE(back.error.find(c.says), std::string::npos) << back.error;
    }
}

TEST(M3uReader, RecognisedByContent) {
    EXPECT_TRUE(looks_like_m3u("#EXTM3U\n"));
    // A BOM and a blank line before #EXTINF still count as M3U; a bare URL or a bouquet index does
    // not.
    EXPECT_TRUE(looks_like_m3u("\xEF\xBB\xBF\r\n#EXTINF:-1,A\nhttp://a/\n"));
    EXPECT_FALSE(looks_like_m3u("http://a/\n"));
    EXPECT_FALSE(looks_like_m3u("#NAME Bouquets (TV)\r\n"));
    // One :31339 address is enough for Neutrino, even among other addresses. A reference on port
    // 8001 means enigma2, and no receiver address gives nullopt.
    EXPECT_EQ(m3u_firmware("#EXTM3U\nhttp://example.org/\nhttp://b:31339/id=1\n"), StreamFirmware::neutrino);
    EXPECT_EQ(m3u_firmware("#EXTM3U\nhttp://b:31339/1:0:1:1:1:1:C00000:0:0:0:\n"), StreamFirmware::neutrino);
    EXPECT_EQ(m3u_firmware("#EXTM3U\nhttp://b:8001/1:0:1:1:1:1:C00000:0:0:0:\n"), StreamFirmware::enigma2);
    EXPECT_EQ(m3u_firmware("#EXTM3U\nhttp://example.org/\n"), std::nullopt);
}

// What a Neutrino playlist cannot name is counted, and the positions it takes on trust.
TEST(M3uWriter, Counted) {
    // Entries read from bouquets carry no frequency, so Neutrino can name none of the three
    // channels, and all three playlists are still counted.
    const ChannelModel list = enigma2_list();  // entries without their frequency
    ReceiverCounts counts;
    count_m3u_playlists(list, StreamFirmware::neutrino, false, counts);
    EXPECT_EQ(counts.m3u_playlists, 3);
    EXPECT_EQ(counts.m3u_unnamed, 3);
    // Only the stream is written; the channels Neutrino cannot name are left out.
    const Written written = write(list, StreamFirmware::neutrino);
    EXPECT_EQ(written.files.at("all.m3u"),
              "#EXTM3U\n#EXTINF:-1 tvg-name=\"Web TV\" group-title=\"Main / TV\",Web TV\nhttp://example.org/live.m3u8\n");
    ReceiverCounts cable;
    count_m3u_playlists(one_channel(NetworkKind::cable, 0xF01, 346000, 1, 1, 1, 1), StreamFirmware::neutrino, false,
                        cable);
    // A cable channel's position is counted as taken on trust, unless the third argument is true,
    // as for a zapit source.
    EXPECT_EQ(cable.m3u_assumed_positions, 1);
    ReceiverCounts from_zapit;
    count_m3u_playlists(one_channel(NetworkKind::cable, 0xF02, 346000, 1, 1, 1, 1), StreamFirmware::neutrino, true,
                        from_zapit);
    EXPECT_EQ(from_zapit.m3u_assumed_positions, 0);
}

}  // namespace
}  // namespace quorvel
