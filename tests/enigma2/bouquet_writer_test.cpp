// enigma2's bouquet files made from the model: their bytes, each entry's namespace against lamedb's, and the names of our own files.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "enigma2_rules.h"
#include "writer_fixture.h"

namespace quorvel {
namespace {

using testing::ModelBuilder;

// Three networks, two satellite and one cable, each with one transponder and its services, then
// four bouquets. Favourites mixes a TV channel, a radio channel, a stream and a hashed-namespace
// channel, which forces it to be split between the TV and radio files.
ModelBuilder bouquet_list() {
    ModelBuilder b;
    b.network(NetworkKind::sat, 192);
    b.transponder(0x3fb, 1, 11362000);
    b.service(0x283d, "Das Erste HD", 25);
    b.service(0x6d66, "Radio One", 2);
    b.network(NetworkKind::sat, 130);
    b.transponder(1, 1, 11000000).set(Field::polarization, 1);  // an invalid pair: hashed, vertical
    b.service(0x10, "Hashed");
    b.network(NetworkKind::cable, 0xF01);
    b.transponder(1, 0xa00, 346000);
    b.service(0x2ee, "Kabel Eins");

    b.bouquet("Favourites");
    b.entry(0x283d, 0x3fb, 1, 192, 0x19);
    b.entry(0x6d66, 0x3fb, 1, 192, 2);
    b.stream("http://host:8001/a%20b", "Web TV");
    // The namespace written for this entry, 82AAF8, is checked against lamedb's in the next test.
    b.entry(0x10, 1, 1, 130).set(Field::entry_frequency, 11000);
    b.bouquet("Empty");
    b.bouquet("Radio only");
    b.entry(0x20, 5, 2, -300, 10);  // not in the list: the namespace by the rule alone
    // A namespace set on the entry is written as it stands, C02C62, instead of the C00000 of its
    // transponder.
    b.entry(0x30, 0x3fb, 1, 192, 2).set(Field::entry_name_space, 0x00C02C62);
    b.bouquet("Cable");
    b.entry(0x2ee, 1, 0xa00, 0xF01);
    b.entry(9, 1, 0, 130).set(Field::entry_frequency, 12015);  // not in the list, invalid pair
    return b;
}

// Bouquets are numbered by position with two digits. A bouquet with both TV and radio entries gets
// a .tv and a .radio file under the same number, and each index lists only the files of its kind.
// Radio index lines carry 2 in the third field where TV lines carry 1. Empty goes to TV, and Radio
// only gets no TV file. In the stream URL ':' becomes %3a and '%' becomes %25, so %20 is written
// as %2520. Only the stream gets a #DESCRIPTION line.
TEST(BouquetWriter, WritesTheIndexFilesAndAUserbouquetPerBouquetAndKind) {
    const ModelBuilder b = bouquet_list();
    ReceiverCounts counts;
    const std::vector<BouquetFile> files = make_enigma2_bouquet_files(b.model, counts);
    const std::vector<BouquetFile> expected = {
        {"bouquets.tv",
         "#NAME Bouquets (TV)\r\n"
         "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.quorvel_01.tv\" ORDER BY bouquet\r\n"
         "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.quorvel_02.tv\" ORDER BY bouquet\r\n"
         "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.quorvel_04.tv\" ORDER BY bouquet\r\n"},
        {"bouquets.radio",
         "#NAME Bouquets (Radio)\r\n"
         "#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.quorvel_01.radio\" ORDER BY bouquet\r\n"
         "#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.quorvel_03.radio\" ORDER BY bouquet\r\n"},
        {"userbouquet.quorvel_01.tv",
         "#NAME Favourites\r\n"
         "#SERVICE 1:0:19:283D:3FB:1:C00000:0:0:0:\r\n"
         "#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//host%3a8001/a%2520b:Web TV\r\n"
         "#DESCRIPTION Web TV\r\n"
         "#SERVICE 1:0:1:10:1:1:82AAF8:0:0:0:\r\n"},
        {"userbouquet.quorvel_01.radio",
         "#NAME Favourites\r\n"
         "#SERVICE 1:0:2:6D66:3FB:1:C00000:0:0:0:\r\n"},
        {"userbouquet.quorvel_02.tv", "#NAME Empty\r\n"},
        {"userbouquet.quorvel_03.radio",
         "#NAME Radio only\r\n"
         "#SERVICE 1:0:A:20:5:2:CE40000:0:0:0:\r\n"
         "#SERVICE 1:0:2:30:3FB:1:C02C62:0:0:0:\r\n"},
        {"userbouquet.quorvel_04.tv",
         "#NAME Cable\r\n"
         "#SERVICE 1:0:1:2EE:1:A00:FFFF0000:0:0:0:\r\n"
         "#SERVICE 1:0:1:9:1:0:822EEF:0:0:0:\r\n"},
    };
    // Files come in order: the two indexes, then the userbouquets by number, .tv before .radio
    // under the same number.
    ASSERT_EQ(files.size(), expected.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, expected[i].name);
        EXPECT_EQ(files[i].bytes, expected[i].bytes) << files[i].name;
    }
}

// Every entry of a listed service names it as lamedb does, hashed namespaces included.
TEST(BouquetWriter, EntriesNameTheirServicesAsLamedbDoes) {
    const ModelBuilder b = bouquet_list();
    // The lamedb built from the same model is the reference; it must load without error for the
    // comparison to mean anything.
    const auto loaded = enigma2_rules::load_lamedb(testing::lamedb_bytes(b.model, 4));
    ASSERT_EQ(loaded.error, "");
    ReceiverCounts counts;
    int found = 0;
    for (const BouquetFile& file : make_enigma2_bouquet_files(b.model, counts)) {
        // Only channel lines, which start with "#SERVICE 1:0:", are scanned, so stream lines are
        // skipped. Searching again from at + 1 moves on to the next line.
        for (std::size_t at = file.bytes.find("#SERVICE 1:0:"); at != std::string::npos;
             at = file.bytes.find("#SERVICE 1:0:", at + 1)) {
            unsigned type, sid, tsid, onid, name_space;
            ASSERT_EQ(std::sscanf(file.bytes.c_str() + at, "#SERVICE 1:0:%X:%X:%X:%X:%X:", &type, &sid, &tsid, &onid,
                                  &name_space),
                      5);
            // Services are matched by sid, tsid and onid only, so a wrong namespace still counts
            // as found and fails the check above.
            for (const auto& s : loaded.services)
                if (s.sid == sid && s.tsid == tsid && s.onid == onid) {
                    EXPECT_EQ(s.name_space, name_space) << s.name;
                    ++found;
                }
        }
    }
    // Four entries name listed services: Das Erste HD, Radio One, Hashed and Kabel Eins. The
    // entries with sids 0x20, 0x30 and 9 name no service in the list.
    EXPECT_EQ(found, 4);
}

// zapit's bouquets say nothing of a service's type: the listed service's decides the file.
TEST(BouquetWriter, EntriesWithoutATypeTakeTheirServicesType) {
    ModelBuilder b;
    b.network(NetworkKind::sat, 192);
    b.transponder(0x3fb, 1, 11362000);
    b.service(1, "HD", 25);
    b.service(2, "Radio", 2);
    b.service(3, "Radio AAC", 10);
    b.bouquet("Zapit");
    // Sid 4 has no listed service, so with no type at all it is written as type 1 in the TV file.
    for (std::uint32_t sid : {1u, 2u, 3u, 4u}) b.entry(sid, 0x3fb, 1, 192).set(Field::entry_service_type, no_value);
    ReceiverCounts counts;
    const auto files = make_enigma2_bouquet_files(b.model, counts);
    // Two index files, then the .tv and .radio files of bouquet 01, so files[2] is TV and files[3]
    // is radio. Type 25 is written as 19 in hex, and type 10 as A, which goes to radio.
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[2].bytes,
              "#NAME Zapit\r\n"
              "#SERVICE 1:0:19:1:3FB:1:C00000:0:0:0:\r\n"
              "#SERVICE 1:0:1:4:3FB:1:C00000:0:0:0:\r\n");
    EXPECT_EQ(files[3].name, "userbouquet.quorvel_01.radio");
    EXPECT_EQ(files[3].bytes,
              "#NAME Zapit\r\n"
              "#SERVICE 1:0:2:2:3FB:1:C00000:0:0:0:\r\n"
              "#SERVICE 1:0:A:3:3FB:1:C00000:0:0:0:\r\n");
}

TEST(BouquetWriter, EncodesAStreamsAddressAndNameAsEnigma2Does) {
    ModelBuilder b;
    b.bouquet("Web");
    b.stream("rtsp://h:554/x\x01y", "A:B 50%\x02");
    ReceiverCounts counts;
    const auto files = make_enigma2_bouquet_files(b.model, counts);
    ASSERT_EQ(files.size(), 3u);
    // Control bytes in the URL and the name are written as %01 and %02, ':' as %3a and '%' as %25.
    // The #DESCRIPTION line keeps ':' and '%' but drops the control byte.
    EXPECT_EQ(files[2].bytes,
              "#NAME Web\r\n"
              "#SERVICE 4097:0:1:0:0:0:0:0:0:0:rtsp%3a//h%3a554/x%01y:A%3aB 50%25%02\r\n"
              "#DESCRIPTION A:B 50%\r\n");
}

// enigma2's own bouquets come back as they were: each TV or radio whatever it holds, with its
// markers, spacers, streams (of any player) and the bouquets it shows, which no index names.
TEST(BouquetWriter, KeepsEnigma2BouquetsAsTheyWere) {
    // This folder checks a round trip. Its own file names, the flags 519, the 5002 player type,
    // the Renamed description and sub.tv, which only a bouquet names and no index does, must all
    // be written back byte for byte.
    const std::map<std::string, std::string, std::less<>> folder = {
        {"bouquets.tv", "#NAME Bouquets (TV)\r\n"
                        "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.news.tv\" ORDER BY bouquet\r\n"
                        "#SERVICE 1:519:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.abm.tv\" ORDER BY bouquet\r\n"},
        {"bouquets.radio", "#NAME Bouquets (Radio)\r\n"
                           "#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.news.radio\" ORDER BY bouquet\r\n"},
        {"userbouquet.news.tv",
         "#NAME News\r\n"
         "#SERVICE 1:64:0:0:0:0:0:0:0:0::--- Germany ---\r\n#DESCRIPTION --- Germany ---\r\n"
         "#SERVICE 1:0:19:283D:3FB:1:C00000:0:0:0:\r\n"
         "#SERVICE 1:832:D:0:0:0:0:0:0:0:\r\n"
         "#SERVICE 1:512:0:0:0:0:0:0:0:0:\r\n"
         "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.sub.tv\" ORDER BY bouquet\r\n"
         "#SERVICE 5002:0:1:0:0:0:0:0:0:0:http%3a//example.org/a.m3u8:Web%3a TV\r\n#DESCRIPTION Web: TV\r\n"},
        {"userbouquet.sub.tv", "#NAME Sub\r\n#SERVICE 1:0:1:1:2:3:820000:0:0:0:\r\n#DESCRIPTION Renamed\r\n"},
        {"userbouquet.abm.tv", "#NAME ABM\r\n"},
        // a radio bouquet holding a TV channel, of a TV bouquet's name
        {"userbouquet.news.radio", "#NAME News\r\n#SERVICE 1:0:2:6F:44D:1:C00000:0:0:0:\r\n"
                                   "#SERVICE 1:0:19:70:44D:1:C00000:0:0:0:\r\n"},
    };
    const std::vector<BouquetIndex> indexes = {{"bouquets.tv", folder.at("bouquets.tv")},
                                               {"bouquets.radio", folder.at("bouquets.radio")}};
    const BouquetFileOpener open = [&](std::string_view name) -> std::optional<std::string_view> {
        const auto found = folder.find(name);
        if (found == folder.end()) return std::nullopt;
        return std::string_view(found->second);
    };
    ChannelModel model;
    ReceiverCounts counts;
    std::string error;
    ASSERT_TRUE(read_enigma2_bouquets(indexes, open, model, counts, error)) << error;
    const std::vector<BouquetFile> files = make_enigma2_bouquet_files(model, counts);
    // The expected files equal the input files.
    const std::vector<BouquetFile> expected = {
        {"bouquets.tv",
         "#NAME Bouquets (TV)\r\n"
         "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.news.tv\" ORDER BY bouquet\r\n"
         "#SERVICE 1:519:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.abm.tv\" ORDER BY bouquet\r\n"},
        {"bouquets.radio",
         "#NAME Bouquets (Radio)\r\n"
         "#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.news.radio\" ORDER BY bouquet\r\n"},
        {"userbouquet.news.tv",
         "#NAME News\r\n"
         "#SERVICE 1:64:0:0:0:0:0:0:0:0::--- Germany ---\r\n#DESCRIPTION --- Germany ---\r\n"
         "#SERVICE 1:0:19:283D:3FB:1:C00000:0:0:0:\r\n"
         "#SERVICE 1:832:D:0:0:0:0:0:0:0:\r\n"
         "#SERVICE 1:512:0:0:0:0:0:0:0:0:\r\n"
         "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.sub.tv\" ORDER BY bouquet\r\n"
         "#SERVICE 5002:0:1:0:0:0:0:0:0:0:http%3a//example.org/a.m3u8:Web%3a TV\r\n#DESCRIPTION Web: TV\r\n"},
        {"userbouquet.sub.tv", "#NAME Sub\r\n#SERVICE 1:0:1:1:2:3:820000:0:0:0:\r\n#DESCRIPTION Renamed\r\n"},
        {"userbouquet.abm.tv", "#NAME ABM\r\n"},
        {"userbouquet.news.radio", "#NAME News\r\n#SERVICE 1:0:2:6F:44D:1:C00000:0:0:0:\r\n"
                                         "#SERVICE 1:0:19:70:44D:1:C00000:0:0:0:\r\n"},
    };
    ASSERT_EQ(files.size(), expected.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, expected[i].name);
        EXPECT_EQ(files[i].bytes, expected[i].bytes) << files[i].name;
    }
}

// A userbouquet shown inside two bouquets may hold other entries in each, where it leads back
// to one of them: each copy has a file of its own, so that reading the written files gives
// every entry again.
TEST(BouquetWriter, AFileReadInTwoPlacesIsWrittenForEach) {
    using Folder = std::map<std::string, std::string, std::less<>>;
    const auto from = [](const char* file) {
        return "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"" + std::string(file) + "\" ORDER BY bouquet\r\n";
    };
    // Sub names A again, so reading makes a loop: A, Sub, then A inside Sub under B.
    const Folder folder = {
        {"bouquets.tv", from("userbouquet.a.tv") + from("userbouquet.b.tv")},
        {"userbouquet.a.tv", "#NAME A\r\n" + from("userbouquet.sub.tv")},
        {"userbouquet.b.tv", "#NAME B\r\n" + from("userbouquet.sub.tv")},
        {"userbouquet.sub.tv", "#NAME Sub\r\n#SERVICE 1:0:1:1:2:3:C00000:0:0:0:\r\n" + from("userbouquet.a.tv")},
    };
    // Each read checks that it succeeds and that no file was missing, for both the original folder
    // and the written one.
    const auto read = [](const Folder& files, ChannelModel& model) {
        const BouquetIndex indexes[] = {{"bouquets.tv", files.at("bouquets.tv")}};
        const BouquetFileOpener open = [&](std::string_view name) -> std::optional<std::string_view> {
            const auto found = files.find(name);
            if (found == files.end()) return std::nullopt;
            return std::string_view(found->second);
        };
        ReceiverCounts counts;
        std::string error;
        EXPECT_TRUE(read_enigma2_bouquets(indexes, open, model, counts, error)) << error;
        EXPECT_TRUE(counts.missing_bouquet_files.empty());
    };
    ChannelModel model;
    read(folder, model);
    // A, Sub in A, B, Sub in B (which shows A again), A in Sub in B.
    ASSERT_EQ(model.bouquets.size(), 5u);
    ReceiverCounts counts;
    Folder written;
    for (BouquetFile& file : make_enigma2_bouquet_files(model, counts)) {
        // No name may be written twice, or one copy of Sub would overwrite the other.
        EXPECT_EQ(written.count(file.name), 0u) << file.name;
        written[file.name] = std::move(file.bytes);
    }
    // The names that were read are written again, and the extra copies get names of their own.
    for (const char* kept : {"userbouquet.a.tv", "userbouquet.b.tv", "userbouquet.sub.tv"})
        EXPECT_EQ(written.count(kept), 1u) << kept;
    ChannelModel back;
    // Reading the written files back gives as many bouquets and entries as the first read.
    read(written, back);
    EXPECT_EQ(back.bouquets.size(), model.bouquets.size());
    EXPECT_EQ(back.entries.size(), model.entries.size());
}

TEST(BouquetWriter, KnowsItsOwnUserbouquetFiles) {
    // A name counts as its own only if it is "userbouquet.quorvel_" followed by at least one
    // decimal digit and then exactly ".tv" or ".radio" at the end. Missing digits, a hex digit, a
    // suffix after the kind, a shortened kind or a prefix before the name each fail.
    const std::pair<const char*, bool> cases[] = {
        {"userbouquet.quorvel_01.tv", true},      {"userbouquet.quorvel_7.radio", true},
        {"userbouquet.quorvel_123.tv", true},     {"userbouquet.quorvel_.tv", false},
        {"userbouquet.quorvel_01.tv.del", false}, {"userbouquet.quorvel_0a.tv", false},
        {"userbouquet.quorvel_01.radi", false},   {"userbouquet.favourites.tv", false},
        {"xuserbouquet.quorvel_01.tv", false},    {"bouquets.tv", false},
    };
    for (const auto& [name, own] : cases) EXPECT_EQ(is_own_userbouquet(name), own) << name;
}

}  // namespace
}  // namespace quorvel
