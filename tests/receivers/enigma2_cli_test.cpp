// quorvel-cli convert between enigma2's settings and the zapit files, as a user runs it: round
// trips that keep what both families hold, one result whichever way a list came, refusals
// that leave the folder alone, and the user's own bouquet files kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::quoted;
using testing::read_file;
using testing::run_cli;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

// A list as enigma2 writes it, with values both families hold: every namespace by enigma2's
// own rule, a DVB-S2 8PSK transponder at 19.2E, a DVB-S one at 30.0W, cable and DVB-T2.
const std::string lamedb =
    "eDVB services /4/\n"
    "transponders\n"
    "00c00000:0441:0001\n"
    "\ts 11362000:22000000:0:2:192:2:0:1:2:0:2\n"
    "/\n"
    "0ce40000:0003:0046\n"
    "\ts 11013000:27500000:1:3:-300:2:0\n"
    "/\n"
    "ffff0000:0401:f001\n"
    "\tc 346000:6900000:2:3:3:0:0\n"
    "/\n"
    "eeee0000:0401:2174\n"
    "\tt 474000000:0:5:5:2:1:4:4:2:0:1:0\n"
    "/\n"
    "end\n"
    "services\n"
    "283d:00c00000:0441:0001:25:0:0\n"
    "Das Erste HD\n"
    "p:,c:001401,c:011402,c:021404,c:031401,c:050001\n"
    "2845:00c00000:0441:0001:2:0:0\n"
    "Radio Eins\n"
    "p:,c:011410\n"
    "0065:0ce40000:0003:0046:1:0:0\n"
    "West \xc3\x9c" "bersicht\n"
    "p:\n"
    "0101:ffff0000:0401:f001:1:0:0\n"
    "Kabel Eins\n"
    "p:\n"
    "0201:eeee0000:0401:2174:25:0:0\n"
    "Antenne T2\n"
    "p:\n"
    "end\n"
    "Have a lot of bugs!\n";

// The index as enigma2 writes it, with CRLF line ends and a single FROM BOUQUET line naming the TV
// userbouquet.
const std::string bouquets_tv =
    "#NAME Bouquets (TV)\r\n"
    "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.favourites.tv\" ORDER BY bouquet\r\n";
// The radio index, like the TV one, names one userbouquet of its own.
const std::string bouquets_radio =
    "#NAME Bouquets (Radio)\r\n"
    "#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"userbouquet.favourites.radio\" ORDER BY bouquet\r\n";
const std::string favourites_tv =
    "#NAME Favourites\r\n"
    "#SERVICE 1:0:19:283D:441:1:C00000:0:0:0:\r\n"
    "#SERVICE 1:64:0:0:0:0:0:0:0:0::News\r\n"
    "#DESCRIPTION News\r\n"
    "#SERVICE 1:0:1:65:3:46:CE40000:0:0:0:\r\n"
    "#SERVICE 4097:0:1:0:0:0:0:0:0:0:http%3a//example.com/live.m3u8:Live\r\n"
    "#DESCRIPTION Live\r\n";
// The radio bouquet holds only the Radio Eins service.
const std::string favourites_radio =
    "#NAME Favourites\r\n"
    "#SERVICE 1:0:2:2845:441:1:C00000:0:0:0:\r\n";
// Names for the positions 192 and -300 that lamedb's transponders use. The api4 output is expected
// to take "Astra 19.2E" from here.
const std::string satellites_xml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<satellites>\n"
    "\t<sat name=\"Astra 19.2E\" flags=\"0\" position=\"192\"/>\n"
    "\t<sat name=\"Hispasat 30.0W\" flags=\"0\" position=\"-300\"/>\n</satellites>\n";
// Gives the cable network the name Kabelnetz, which the api4 output is expected to carry.
const std::string cables_xml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cables>\n\t<cable name=\"Kabelnetz\" flags=\"0\">\n"
    "\t\t<transponder frequency=\"346000\" symbol_rate=\"6900000\"/>\n\t</cable>\n</cables>\n";

// Writes a full settings folder. services_name lets the list go in as lamedb5 instead of lamedb.
// The files are written over existing ones, so calling it on a used folder restores these
// contents.
void write_settings(const TempDir& dir, const std::string& folder, const std::string& services_name = "lamedb",
                    const std::string& services = lamedb) {
    fs::create_directories(dir.path(folder));
    write_file(dir.path(folder + "/" + services_name), services);
    write_file(dir.path(folder + "/bouquets.tv"), bouquets_tv);
    write_file(dir.path(folder + "/bouquets.radio"), bouquets_radio);
    write_file(dir.path(folder + "/userbouquet.favourites.tv"), favourites_tv);
    write_file(dir.path(folder + "/userbouquet.favourites.radio"), favourites_radio);
    write_file(dir.path(folder + "/satellites.xml"), satellites_xml);
    write_file(dir.path(folder + "/cables.xml"), cables_xml);
}

// Maps each file name directly in the folder to its bytes; directory_iterator does not descend, so
// only the top level is compared.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] = read_file(entry.path().string());
    return contents;
}

// The bouquet file without the lines zapit cannot hold (the marker and its description).
std::string without_marker(const std::string& bouquet) {
    std::string kept;
    bool skip_description = false;
    for (std::size_t at = 0; at < bouquet.size();) {
        const std::size_t end = bouquet.find('\n', at) + 1;
        const std::string line = bouquet.substr(at, end - at);
        at = end;
        // `rfind(prefix, 0) == 0` is a starts-with test: it looks only at position 0.
        if (line.rfind("#SERVICE 1:64:", 0) == 0) {
            skip_description = true;
            continue;
        }
        if (skip_description && line.rfind("#DESCRIPTION", 0) == 0) {
            skip_description = false;
            continue;
        }
        // The flag is cleared on every other line, so only a description right after a marker is
        // dropped.
        skip_description = false;
        kept += line;
    }
    return kept;
}

TEST(Enigma2Convert, SettingsThroughApi4ComeBackAsTheyWere) {
    TempDir dir;
    write_settings(dir, "e2");
    const auto to_api4 = run_cli(dir, "convert --to api4 " + quoted(dir.path("e2")) + " " + quoted(dir.path("box")));
    ASSERT_EQ(to_api4.exit_code, 0) << to_api4.err;
    // The counts follow from the inputs. There are 4 transponders and 5 services in lamedb. There
    // are 4 entries: 283D, 65 and the stream in the TV bouquet, plus 2845 in the radio bouquet.
    // The one marker cannot go into zapit.
    EXPECT_NE(to_api4.out.find("api 4: 2 satellites, 1 terrestrial network, 1 cable network, 4 transponders, "
                               "5 channels, 4 bouquet entries (0 not found in services) written; 1 marker left out"),
              std::string::npos)
        << to_api4.out;
    // A folder input reads these five files, and the read list has no "from ... in", which only a
    // pack adds.
    EXPECT_NE(to_api4.out.find("(read lamedb, satellites.xml, bouquets.tv, bouquets.radio and cables.xml)"),
              std::string::npos)
        << to_api4.out;
    const std::string services = read_file(dir.path("box/services.xml"));
    EXPECT_NE(services.find("<sat name=\"Astra 19.2E\" position=\"192\""), std::string::npos) << services;
    EXPECT_NE(services.find("<cable name=\"Kabelnetz\""), std::string::npos) << services;
    // The zapit files name what the receiver reads: 8PSK as the drivers' 9, DVB-S2 as 1.
    EXPECT_NE(services.find("frq=\"11362000\" inv=\"2\" sr=\"22000000\" fec=\"2\" pol=\"0\" mod=\"9\" sys=\"1\""),
              std::string::npos)
        << services;
    const std::string bouquets = read_file(dir.path("box/ubouquets.xml"));
    EXPECT_NE(bouquets.find("u=\"http://example.com/live.m3u8\""), std::string::npos) << bouquets;

    const auto back = run_cli(dir, "convert --to enigma2 " + quoted(dir.path("box")) + " " + quoted(dir.path("back")));
    ASSERT_EQ(back.exit_code, 0) << back.err;
    // The round trip must give lamedb back byte for byte, all of the original text included.
    EXPECT_EQ(read_file(dir.path("back/lamedb")), lamedb);
    // The bouquets come back under names the converter chooses (quorvel_01), without the marker
    // zapit could not hold.
    EXPECT_EQ(read_file(dir.path("back/userbouquet.quorvel_01.tv")), without_marker(favourites_tv));
    EXPECT_EQ(read_file(dir.path("back/userbouquet.quorvel_01.radio")), favourites_radio);
    EXPECT_NE(read_file(dir.path("back/bouquets.tv")).find("FROM BOUQUET \"userbouquet.quorvel_01.tv\""),
              std::string::npos);
    EXPECT_NE(read_file(dir.path("back/bouquets.radio")).find("FROM BOUQUET \"userbouquet.quorvel_01.radio\""),
              std::string::npos);
}

// enigma2 to enigma2 gives back every file as enigma2 wrote it: the bouquets with their
// markers and streams, TV and radio of one name apart, and cache items such as a video type
// given without a video pid.
TEST(Enigma2Convert, Enigma2ToEnigma2KeepsEveryFile) {
    TempDir dir;
    std::string list = lamedb;
    // Adds a service whose cache has a video type entry (c:05) but no video pid entry (c:00). An
    // enigma2-to-enigma2 run must keep that unchanged.
    list.insert(list.find("0065:"), "2846:00c00000:0441:0001:25:0:0\nType Alone\np:,c:050001\n");
    write_settings(dir, "e2", "lamedb", list);
    // A title between the bouquets, and a group of alternatives in a bouquet.
    write_file(dir.path("e2/bouquets.tv"),
               bouquets_tv + "#SERVICE 1:64:0:0:0:0:0:0:0:0::Between\r\n#DESCRIPTION Between\r\n");
    write_file(dir.path("e2/userbouquet.favourites.tv"),
               favourites_tv +
                   "#SERVICE 1:134:1:0:0:0:0:0:0:0:FROM BOUQUET \"alternatives.erste.tv\" ORDER BY bouquet\r\n");
    write_file(dir.path("e2/alternatives.erste.tv"),
               "#NAME Das Erste\r\n#SERVICE 1:0:19:283D:441:1:C00000:0:0:0:\r\n#SERVICE 1:0:1:65:3:46:CE40000:0:0:0:\r\n");
    const auto result = run_cli(dir, "convert --to enigma2 " + quoted(dir.path("e2")) + " " + quoted(dir.path("out")));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("6 bouquet entries (0 not found in services) written"), std::string::npos) << result.out;
    // From enigma2 to enigma2 nothing is lost, so the count line must have no "left out" part.
    EXPECT_EQ(result.out.find("left out"), std::string::npos) << result.out;
    EXPECT_EQ(read_file(dir.path("out/lamedb")), list);
    for (const char* name : {"bouquets.tv", "bouquets.radio", "userbouquet.favourites.tv", "userbouquet.favourites.radio",
                             "alternatives.erste.tv"})
        EXPECT_EQ(read_file(dir.path(std::string("out/") + name)), read_file(dir.path(std::string("e2/") + name))) << name;
    // Into zapit, which has neither, both are counted.
    const auto zapit = run_cli(dir, "convert --to api4 " + quoted(dir.path("e2")) + " " + quoted(dir.path("box")));
    ASSERT_EQ(zapit.exit_code, 0) << zapit.err;
    // Two markers: the title between the bouquets in bouquets.tv and the one in favourites. The
    // single alternative is the group entry for alternatives.erste.tv.
    EXPECT_NE(zapit.out.find("2 markers"), std::string::npos) << zapit.out;
    EXPECT_NE(zapit.out.find("1 alternative"), std::string::npos) << zapit.out;
}

TEST(Enigma2Convert, ApiFourThroughEnigma2ComesBackAsItWas) {
    TempDir dir;
    write_settings(dir, "e2");
    ASSERT_EQ(run_cli(dir, "convert --to api4 " + quoted(dir.path("e2")) + " " + quoted(dir.path("box"))).exit_code, 0);
    const auto to_e2 = run_cli(dir, "convert --to enigma2 " + quoted(dir.path("box")) + " " + quoted(dir.path("e2b")));
    ASSERT_EQ(to_e2.exit_code, 0) << to_e2.err;
    // The receiver's scan files name the networks again, as they named them at first.
    for (const char* name : {"satellites.xml", "cables.xml"})
        write_file(dir.path(std::string("e2b/") + name), read_file(dir.path(std::string("e2/") + name)));
    const auto again = run_cli(dir, "convert --to api4 " + quoted(dir.path("e2b")) + " " + quoted(dir.path("box2")));
    ASSERT_EQ(again.exit_code, 0) << again.err;
    // zapit to enigma2 and back must give services.xml and ubouquets.xml byte for byte.
    EXPECT_EQ(read_file(dir.path("box2/services.xml")), read_file(dir.path("box/services.xml")));
    EXPECT_EQ(read_file(dir.path("box2/ubouquets.xml")), read_file(dir.path("box/ubouquets.xml")));
}

TEST(Enigma2Convert, LamedbFourAndFiveGiveTheSameFiles) {
    TempDir dir;
    write_settings(dir, "v4");
    ASSERT_EQ(run_cli(dir, "convert --to enigma2 " + quoted(dir.path("v4")) + " " + quoted(dir.path("written")))
                  .exit_code,
              0);
    // lamedb5 alone is read where there is no lamedb.
    write_settings(dir, "v5", "lamedb5", read_file(dir.path("written/lamedb5")));
    for (const char* folder : {"v4", "v5"}) {
        const auto result = run_cli(dir, "convert --to api4 " + quoted(dir.path(folder)) + " " +
                                             quoted(dir.path(std::string("out_") + folder)));
        ASSERT_EQ(result.exit_code, 0) << folder << result.err;
    }
    EXPECT_EQ(read_file(dir.path("out_v5/services.xml")), read_file(dir.path("out_v4/services.xml")));
    EXPECT_EQ(read_file(dir.path("out_v5/ubouquets.xml")), read_file(dir.path("out_v4/ubouquets.xml")));
    // Where both are there, enigma2 reads lamedb, and so does the conversion.
    write_file(dir.path("v4/lamedb5"), "eDVB services /5/\n# done. 0 channels and 0 services\n");
    ASSERT_EQ(run_cli(dir, "convert --to api4 " + quoted(dir.path("v4")) + " " + quoted(dir.path("both"))).exit_code,
              0);
    EXPECT_EQ(read_file(dir.path("both/services.xml")), read_file(dir.path("out_v4/services.xml")));
}

TEST(Enigma2Convert, ADvbListGivesTheSameFilesDirectlyAndThroughEnigma2) {
    TempDir dir;
    // QUORVEL_SAMPLES_DIR must be a string literal, so it joins the path by literal concatenation.
    const std::string sample = QUORVEL_SAMPLES_DIR "/channels.dvb";
    // Both runs get the same `--position`, because the channels.dvb sample is converted only with
    // a position given.
    ASSERT_EQ(run_cli(dir, "convert --to api4 --position 19.2E " + quoted(sample) + " " + quoted(dir.path("direct")))
                  .exit_code,
              0);
    ASSERT_EQ(run_cli(dir, "convert --to enigma2 --position 19.2E " + quoted(sample) + " " + quoted(dir.path("e2")))
                  .exit_code,
              0);
    const auto result = run_cli(dir, "convert --to api4 " + quoted(dir.path("e2")) + " " + quoted(dir.path("through")));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // enigma2 keeps neither the satellite's name nor its diseqc (a setting of the receiver's,
    // which zapit writes and never reads): the sat line aside, the files are the same.
    const auto without_sat_line = [](std::string services) {
        const std::size_t sat = services.find("\t<sat ");
        return services.erase(sat, services.find('\n', sat) - sat);
    };
    const std::string through = read_file(dir.path("through/services.xml"));
    // Through enigma2 the satellite's name is just its position written out, 19.2E.
    EXPECT_NE(through.find("<sat name=\"19.2E\" position=\"192\""), std::string::npos);
    EXPECT_EQ(without_sat_line(through), without_sat_line(read_file(dir.path("direct/services.xml"))));
}

// What zapit has no place for is said on the count line; what it has is written.
TEST(Enigma2Convert, WhatZapitCannotHoldIsCountedAndTheRestWritten) {
    TempDir dir;
    const std::string list =
        "eDVB services /4/\ntransponders\n"
        // DVB-S2 multistream: stream 5, PLS code 1234, Root (enigma2 holds it as Gold 173374);
        // rolloff 0.25, pilot on.
        "00c00000:0441:0001\n\ts 11362000:22000000:0:2:192:2:0:1:2:1:1:5:1234:0\n/\n"
        // T2-MI behind the default PLS.
        "00c00000:0442:0001\n\ts 11377000:22000000:0:2:192:2:0:1:2:0:2:-1:0:1:1:4096\n/\n"
        "eeee0000:0001:0001\n\ta 473000000:2:6:0:0\n/\n"
        "end\nservices\n"
        "0001:00c00000:0441:0001:10:0:0\nNeues Radio\np:\n"
        "0002:eeee0000:0001:0001:1:0:0\nATSC\np:\n"
        "0003:00c00000:9999:0001:1:0:0\nNowhere\np:\n"
        "end\n";
    write_file(dir.path("lamedb"), list);
    struct Case {
        std::string target;
        std::vector<std::string> written;
        std::string count_line;
    };
    // Both targets drop the transponderless service (transponder 9999 is not in the list) and the
    // ATSC one. The radio service of type 10 must still be written as t="2". api4 writes the PLS
    // values and leaves out only the T2-MI transponder's. api3 counts both transponders.
    const std::vector<Case> table{
        {"api4",
         {"pli=\"5\" plc=\"173374\" plm=\"1\"", "<S i=\"0001\" n=\"Neues Radio\" t=\"2\""},
         "1 service without a transponder, 1 ATSC transponder, the rolloff of 1 transponder, the pilot of 1 "
         "transponder, the multistream (PLS, T2-MI) values of 1 transponder left out"},
        {"api3", {"<S i=\"0001\" n=\"Neues Radio\" t=\"2\""}, "the multistream (PLS, T2-MI) values of 2 transponders"},
    };
    for (const Case& c : table) {
        const auto result = run_cli(dir, "convert --to " + c.target + " " + quoted(dir.path("lamedb")) + " " +
                                             quoted(dir.path("out_" + c.target)));
        ASSERT_EQ(result.exit_code, 0) << c.target << result.err;
        EXPECT_NE(result.out.find(c.count_line), std::string::npos) << c.target << "\n" << result.out;
        const std::string services = read_file(dir.path("out_" + c.target + "/services.xml"));
        for (const std::string& text : c.written) EXPECT_NE(services.find(text), std::string::npos) << c.target << text;
    }
}

// enigma2 keys a transponder by namespace, tsid and onid and a service by its id and type:
// a service zapit lists twice is one entry, counted as given twice; a second transponder of
// one tsid and onid on another frequency is kept under its sub-network namespace.
TEST(Enigma2Convert, TheCountLineCountsWhatEnigma2Gets) {
    TempDir dir;
    write_file(dir.path("services.xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"4\">\n"
               "<sat name=\"Astra\" position=\"192\">\n"
               "<TS id=\"0441\" on=\"0001\" frq=\"11362000\" inv=\"2\" sr=\"22000000\" fec=\"2\" pol=\"0\" mod=\"0\" sys=\"0\">\n"
               "<S i=\"0001\" n=\"A\" t=\"1\"/>\n<S i=\"0001\" n=\"A again\" t=\"1\"/>\n</TS>\n"
               "<TS id=\"0441\" on=\"0001\" frq=\"11377000\" inv=\"2\" sr=\"22000000\" fec=\"2\" pol=\"0\" mod=\"0\" sys=\"0\">\n"
               "<S i=\"0002\" n=\"B\" t=\"1\"/>\n</TS>\n</sat>\n</zapit>\n");
    const auto result = run_cli(dir, "convert --to enigma2 " + quoted(dir.path("services.xml")) + " " + quoted(dir.path("e2")));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The whole output is compared: 2 transponders, and 2 channels because the two i="0001"
    // entries on one TS become one.
    EXPECT_EQ(result.out, "enigma2: 1 satellite, 2 transponders, 2 channels written; 1 channel given twice, held once.\n");
    const std::string lamedb = read_file(dir.path("e2/lamedb"));
    // find equal to rfind means the first transponder's key appears only once.
    EXPECT_EQ(lamedb.find("00c00000:0441:0001\n"), lamedb.rfind("00c00000:0441:0001\n"));
    // The second transponder, with the same tsid and onid, is expected under a namespace of its
    // own, and service B under that same key.
    EXPECT_NE(lamedb.find("00c02c71:0441:0001\n\ts 11377000:"), std::string::npos) << lamedb;
    EXPECT_NE(lamedb.find("0002:00c02c71:0441:0001:1:0:0\nB\n"), std::string::npos) << lamedb;
}

// zapit names a channel by satellite and frequency besides its ids: an entry for the channel of
// the second transponder of one tsid and onid finds that one, into enigma2 and into zapit.
TEST(Enigma2Convert, AnEntryFindsItsChannelOnItsOwnTransponderOfOneKey) {
    TempDir dir;
    fs::create_directories(dir.path("box"));
    write_file(dir.path("box/services.xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit api=\"4\">\n"
               "<sat name=\"Astra\" position=\"282\">\n"
               "<TS id=\"080e\" on=\"0002\" frq=\"11038000\" inv=\"2\" sr=\"23000000\" fec=\"2\" pol=\"1\" mod=\"0\" sys=\"0\">\n"
               "<S i=\"0001\" n=\"V one\" t=\"1\"/>\n</TS>\n"
               "<TS id=\"080e\" on=\"0002\" frq=\"12032000\" inv=\"2\" sr=\"27500000\" fec=\"2\" pol=\"0\" mod=\"0\" sys=\"0\">\n"
               "<S i=\"0001\" n=\"H one\" t=\"1\"/>\n</TS>\n</sat>\n</zapit>\n");
    write_file(dir.path("box/ubouquets.xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zapit>\n<Bouquet name=\"Fav\">\n"
               "<S i=\"0001\" n=\"H one\" t=\"080e\" on=\"0002\" s=\"282\" frq=\"12032\"/>\n"
               "<S i=\"0001\" n=\"V one\" t=\"080e\" on=\"0002\" s=\"282\" frq=\"11038\"/>\n"
               "</Bouquet>\n</zapit>\n");
    const auto e2 = run_cli(dir, "convert --to enigma2 " + quoted(dir.path("box")) + " " + quoted(dir.path("e2")));
    ASSERT_EQ(e2.exit_code, 0) << e2.err;
    std::string userbouquet;
    for (const auto& file : fs::directory_iterator(dir.path("e2")))
        if (file.path().filename().string().rfind("userbouquet.", 0) == 0) userbouquet += read_file(file.path());
    // The two entries must give two different namespaces.
    const std::size_t h = userbouquet.find("1:0:1:1:80E:2:11A2F00:0:0:0:");
    const std::size_t v = userbouquet.find("1:0:1:1:80E:2:11A0000:0:0:0:");
    EXPECT_NE(h, std::string::npos) << userbouquet;
    EXPECT_NE(v, std::string::npos) << userbouquet;
    // H comes first in the bouquet, and it must come first in the output as well.
    EXPECT_LT(h, v) << userbouquet;

    const auto api4 = run_cli(dir, "convert --to api4 " + quoted(dir.path("box")) + " " + quoted(dir.path("z")));
    ASSERT_EQ(api4.exit_code, 0) << api4.err;
    const std::string bouquets = read_file(dir.path("z/ubouquets.xml"));
    const std::size_t first = bouquets.find("<S i=\"0001\"");
    ASSERT_NE(first, std::string::npos) << bouquets;
    EXPECT_NE(bouquets.find("frq=\"12032\"", first), std::string::npos) << bouquets;
    // Into api4, the same entries keep their frequencies and their order.
    EXPECT_LT(bouquets.find("frq=\"12032\""), bouquets.find("frq=\"11038\"")) << bouquets;
}

TEST(Enigma2Convert, RefusalsLeaveTheFolderByteForByte) {
    TempDir dir;
    const fs::path box = dir.path("box");
    write_settings(dir, "box");
    const auto before = folder_contents(box);
    struct Case {
        std::string name;
        std::string lamedb;
        std::string message;
    };
    const std::string head = "eDVB services /4/\ntransponders\n";
    const std::vector<Case> table{
        {"version", "eDVB services /3/\ntransponders\nend\nservices\nend\n", "version 3"},
        {"transponder", head + "00c00000:0441:0001\n\ts 11362000:x:0:2:192:2:0\n/\nend\nservices\nend\n", "line 4"},
        {"namespace", head + "00c0000g:0441:0001\n\ts 11362000:22000000:0:2:192:2:0\n/\nend\nservices\nend\n",
         "line 3"},
        {"tsid", head + "00c00000:10441:0001\n\ts 11362000:22000000:0:2:192:2:0\n/\nend\nservices\nend\n", "line 3"},
        {"service", head + "end\nservices\n283d:00c00000:0441\nName\np:\nend\n", "line 5"},
        {"cut", head + "00c00000:0441:0001\n\ts 11362000:22000000:0:2:192:2:0\n/\n", "end"},
        {"empty", "", "empty"},
    };
    for (const Case& c : table) {
        write_file(dir.path("bad.lamedb"), c.lamedb);
        const auto result =
            run_cli(dir, "convert --to api4 --position 19.2E " + quoted(dir.path("bad.lamedb")) + " " + quoted(box.string()));
        EXPECT_EQ(result.exit_code, 1) << c.name << "\n" << result.out;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << "\n" << result.err;
        // A refusal prints nothing on stdout; the message goes to stderr only.
        EXPECT_EQ(result.out, "") << c.name;
        EXPECT_EQ(folder_contents(box), before) << c.name;
    }
    // A bouquet index that names a file outside its folder: nothing is written.
    write_settings(dir, "outside");
    // The index names a userbouquet through `..`, so the file lies outside its folder and the
    // whole conversion is refused.
    write_file(dir.path("outside/bouquets.radio"),
               "#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \"../e2/userbouquet.favourites.radio\" ORDER BY bouquet\r\n");
    const auto outside = run_cli(dir, "convert --to enigma2 " + quoted(dir.path("outside")) + " " + quoted(box.string()));
    EXPECT_EQ(outside.exit_code, 1);
    EXPECT_NE(outside.err.find("'../e2/userbouquet.favourites.radio', which is outside the folder"), std::string::npos)
        << outside.err;
    EXPECT_EQ(folder_contents(box), before);
}

// A pack may list userbouquets it does not ship: enigma2 loads the rest, and so does the
// conversion, naming the missing file on the count line.
TEST(Enigma2Convert, AMissingUserbouquetIsLeftOutAndNamed) {
    TempDir dir;
    write_settings(dir, "partial");
    fs::remove(dir.path("partial/userbouquet.favourites.radio"));
    const auto result = run_cli(dir, "convert --to enigma2 " + quoted(dir.path("partial")) + " " + quoted(dir.path("out")));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_NE(result.out.find("1 bouquet whose file is not there (userbouquet.favourites.radio) left out"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(read_file(dir.path("out/userbouquet.favourites.tv")), favourites_tv);
    EXPECT_EQ(read_file(dir.path("out/bouquets.tv")), bouquets_tv);
    // The missing file's entry is dropped from bouquets.radio, which keeps only its name line,
    // while the TV files come through unchanged.
    EXPECT_EQ(read_file(dir.path("out/bouquets.radio")), "#NAME Bouquets (Radio)\r\n");
}

TEST(Enigma2Convert, TheUsersOwnBouquetFilesStayAndOursAreReplaced) {
    TempDir dir;
    write_settings(dir, "e2");
    ASSERT_EQ(run_cli(dir, "convert --to api4 " + quoted(dir.path("e2")) + " " + quoted(dir.path("box"))).exit_code, 0);
    // The receiver's folder: its own bouquets, one the index does not name, and a file an
    // earlier conversion wrote for a bouquet the list no longer has.
    write_settings(dir, "receiver");
    // A file named like the converter's own (quorvel_) is expected to be removed, and a user's
    // file (mine) to stay.
    write_file(dir.path("receiver/userbouquet.quorvel_07.tv"), "#NAME Gone\r\n");
    write_file(dir.path("receiver/userbouquet.mine.tv"), "#NAME Mine\r\n");
    const auto result =
        run_cli(dir, "convert --to enigma2 " + quoted(dir.path("box")) + " " + quoted(dir.path("receiver")));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    EXPECT_FALSE(fs::exists(dir.path("receiver/userbouquet.quorvel_07.tv")));
    EXPECT_EQ(read_file(dir.path("receiver/userbouquet.mine.tv")), "#NAME Mine\r\n");
    // The three that stay are the two favourites files and userbouquet.mine.tv: the index the
    // conversion writes names only quorvel_ files.
    EXPECT_EQ(read_file(dir.path("receiver/userbouquet.favourites.tv")), favourites_tv);
    // The user's three files stay, and enigma2 loads them beside the new ones.
    EXPECT_NE(result.out.find("3 userbouquet files of the folder that bouquets.tv and bouquets.radio do not name stay"),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(fs::exists(dir.path("receiver/userbouquet.quorvel_01.tv")));
}

TEST(Enigma2Convert, AMissingOutputFolderIsMadeWhereItsParentIsThere) {
    TempDir dir;
    write_settings(dir, "e2");
    // The folder `new` is made because its parent, the temp root, exists.
    const auto made = run_cli(dir, "convert --to api3 " + quoted(dir.path("e2")) + " " + quoted(dir.path("new")));
    EXPECT_EQ(made.exit_code, 0) << made.err;
    EXPECT_TRUE(fs::exists(dir.path("new/services.xml")));
    // `none` does not exist, so `none/deeper` is refused: nothing goes to stdout, the error names
    // the path, and `none` is not created.
    const auto refused =
        run_cli(dir, "convert --to api3 " + quoted(dir.path("e2")) + " " + quoted(dir.path("none/deeper")));
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(dir.path("none/deeper")), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(dir.path("none")));
}

}  // namespace
}  // namespace quorvel
