// quorvel-cli api4 as a user runs it: the files it leaves, what it prints, and refusals that touch nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api4_documents.h"
#include "channellist/channel_fixture.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"
#include "support/xml_check.h"

namespace quorvel {
namespace {

using testing::Channel;
using testing::channel_bytes;
using testing::quoted;
using testing::read_file;
using testing::run_cli;
using testing::TempDir;
using testing::write_file;

// A bouquets file in the old layout: entries carry serviceID and onid but no tsid. The first names
// service 6D66 on onid 0001, the default channel, and is found. Service 0042 is in no services
// channel, which gives the summary's "1 not found in services".
const std::string old_bouquets =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n<Bouquet name=\"Swiss\" hidden=\"0\" locked=\"1\">\n"
    "<channel serviceID=\"6D66\" name=\"alpha one\" onid=\"0001\"/>\n"
    "<channel serviceID=\"0042\" name=\"Missing\" onid=\"0001\"/>\n"
    "</Bouquet>\n</zapit>\n";

// One Hot Bird sat at position 130 with a transponder at 11954000 Hz, polarization 0, system 1,
// modulation 2. Matching the default channel's transponder, it is what turns the written TS into
// sys="1" and mod="9".
const std::string satellites =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<satellites>\n<sat name=\"Hot Bird\" position=\"130\">\n"
    "<transponder frequency=\"11954000\" symbol_rate=\"27500000\" polarization=\"0\" fec_inner=\"3\" system=\"1\" "
    "modulation=\"2\"/>\n</sat>\n</satellites>\n";

// The default channel plus one on tsid 0500 at 12188 MHz. Two tsids give the summary's two
// transponders, and 12188 MHz has no counterpart in satellites.xml.
std::string two_channel_list() {
    Channel second;
    second.tsid = 0x0500;
    second.sid = 0x0101;
    second.frequency = 12188;
    second.name = "Zweites";
    return channel_bytes(Channel{}) + channel_bytes(second);
}

TEST(Api4Cli, WritesServicesAndBouquetsIntoTheFolder) {
    TempDir dir;
    write_file(dir.path("list.dvb"), two_channel_list());
    write_file(dir.path("bouquets.xml"), old_bouquets);
    write_file(dir.path("satellites.xml"), satellites);
    std::filesystem::create_directory(dir.path("box"));
    // An existing services.xml must be replaced, and the folder listing below checks that nothing
    // is left beside the two outputs.
    write_file(dir.path("box/services.xml"), "an older list");

    // 13.0E is written as the tenths 130, the s value of each bouquet entry checked below.
    auto result = run_cli(dir, "api4 --position 13.0E --satellites " + quoted(dir.path("satellites.xml")) +
                                   " --bouquets " + quoted(dir.path("bouquets.xml")) + " " +
                                   quoted(dir.path("list.dvb")) + " " + quoted(dir.path("box")));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Both bouquet entries count as written, although one of them is unmatched.
    EXPECT_EQ(result.out,
              "api 4: 1 satellite, 2 transponders, 2 channels, 2 bouquet entries (1 not found in services) written.\n");
    EXPECT_EQ(testing::list_folder(dir.path("box")), "services.xml\nubouquets.xml\n");

    const std::string services = read_file(dir.path("box/services.xml"));
    const std::string bouquets = read_file(dir.path("box/ubouquets.xml"));
    EXPECT_TRUE(testing::xml_text_is_well_formed(services));
    EXPECT_TRUE(testing::xml_text_is_well_formed(bouquets));
    // Lines end in CR LF. The list's fec 3 becomes 2, while sys 1 and mod 9 can only come from the
    // satellites.xml transponder, since a list exported without one gives mod 0 and sys 0.
    EXPECT_NE(services.find("<TS id=\"0441\" on=\"0001\" frq=\"11954000\" inv=\"2\" sr=\"27500000\" fec=\"2\" pol=\"0\" "
                            "mod=\"9\" sys=\"1\">\r\n"),
              std::string::npos)
        << services;
    // The matched entry keeps the bouquet's own name and gets its service id in lower case, the
    // services tsid 0441 and frq in MHz. The unmatched entry is written with tsid 0000 and no frq.
    // The bouquet gains epg="0".
    EXPECT_NE(bouquets.find("\t<Bouquet name=\"Swiss\" hidden=\"0\" locked=\"1\" epg=\"0\">\r\n"
                            "\t\t<S i=\"6d66\" n=\"alpha one\" t=\"0441\" on=\"0001\" s=\"130\" frq=\"11954\"/>\r\n"
                            "\t\t<S i=\"0042\" n=\"Missing\" t=\"0000\" on=\"0001\" s=\"130\"/>\r\n"),
              std::string::npos)
        << bouquets;
}

TEST(Api4Cli, RefusalsLeaveEveryOutputAsItWas) {
    TempDir dir;
    write_file(dir.path("list.dvb"), two_channel_list());
    // Two good records, then a third starting with DVSX, which the program reports as Entry 3.
    write_file(dir.path("bad.dvb"), two_channel_list() + "DVSX" + std::string(60, '\0'));
    write_file(dir.path("bouquets.xml"), old_bouquets);
    write_file(dir.path("broken.xml"), "<zapit>\n<Bouquet name=\"x\">\n</zapit>\n");
    write_file(dir.path("text.txt"), "just text\n");
    std::filesystem::create_directory(dir.path("box"));
    // Both outputs already exist with marker texts, which are checked after every refused run.
    write_file(dir.path("box/services.xml"), "old services");
    write_file(dir.path("box/ubouquets.xml"), "old bouquets");
    const std::string box = " " + quoted(dir.path("box"));
    const std::string list = " " + quoted(dir.path("list.dvb"));
    const std::string with_bouquets = " --bouquets " + quoted(dir.path("bouquets.xml"));

    struct Case {
        std::string arguments;
        std::string message;
    };
    // Each row holds the arguments and a piece of the error text: no position, a position without
    // E or W, a plain text file, a bad record, malformed bouquets, a bouquets file given as the
    // source, and a satellites.xml that does not exist.
    const std::vector<Case> table{
        {"api4" + list + box, "ERROR: No satellite position specified !"},
        {"api4 --position 19.2" + list + box, "ERROR: The satellite position '19.2' is not valid"},
        {"api4 --position 13E " + quoted(dir.path("text.txt")) + box, "is neither a DVB channel list, a services.xml, a lamedb, "},
        {"api4 --position 13E " + quoted(dir.path("bad.dvb")) + box, "Error in channellist '" + dir.path("bad.dvb") +
                                                                       "'. Entry 3 is invalid."},
        {"api4 --position 13E --bouquets " + quoted(dir.path("broken.xml")) + list + box,
         "is malformed at line 3, column "},
        {"api4 --position 13E " + quoted(dir.path("bouquets.xml")) + box, "bouquets need a services source"},
        {"api4 --position 13E --satellites " + quoted(dir.path("nowhere.xml")) + list + box,
         "ERROR: Input-file couldn't be opened !"},
    };
    // Every refusal must exit with 1, print no summary, keep both markers and add no file to the
    // folder.
    for (const Case& c : table) {
        auto result = run_cli(dir, c.arguments);
        EXPECT_EQ(result.exit_code, 1) << c.arguments;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << "\n" << result.err;
        EXPECT_EQ(result.out.find("api 4:"), std::string::npos) << c.arguments;
        EXPECT_EQ(read_file(dir.path("box/services.xml")), "old services") << c.arguments;
        EXPECT_EQ(read_file(dir.path("box/ubouquets.xml")), "old bouquets") << c.arguments;
        EXPECT_EQ(testing::list_folder(dir.path("box")), "services.xml\nubouquets.xml\n") << c.arguments;
    }

    // The bouquets output cannot be replaced: services.xml is not replaced either.
    std::filesystem::remove(dir.path("box/ubouquets.xml"));
    // A directory where ubouquets.xml should be makes that output impossible to open.
    std::filesystem::create_directory(dir.path("box/ubouquets.xml"));
    auto blocked = run_cli(dir, "api4 --position 13E" + with_bouquets + list + box);
    EXPECT_EQ(blocked.exit_code, 1);
    EXPECT_NE(blocked.err.find("Output-file couldn't be opened"), std::string::npos) << blocked.err;
    // services.xml keeps its old text, so services are not written ahead of bouquets that cannot
    // be written.
    EXPECT_EQ(read_file(dir.path("box/services.xml")), "old services");
}

}  // namespace
}  // namespace quorvel
