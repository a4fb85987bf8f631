// quorvel-cli convert as a user runs it: refusals that leave the folder alone, the layouts'
// own bytes between the layouts, and a receiver's settings folder as the input.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "api4_documents.h"
#include "channellist/channel_fixture.h"
#include "generation_lists.h"
#include "revision/zapit_fixtures.h"
#include "support/cli_runner.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::Channel;
using testing::channel_bytes;
using testing::elements_named;
using testing::generation_list;
using testing::quoted;
using testing::read_elements;
using testing::read_file;
using testing::run_cli;
using testing::TempDir;
using testing::write_file;

namespace fs = std::filesystem;

// Every file of a folder with its bytes: a refusal must leave all of it as it was.
std::map<std::string, std::string> folder_contents(const fs::path& folder) {
    // Lists only the folder's top level, keyed by file name, so a file created or removed there
    // also changes the map; a subfolder counts as "<dir>" whatever it holds.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::directory_iterator(folder))
        contents[entry.path().filename().string()] = entry.is_regular_file() ? read_file(entry.path().string()) : "<dir>";
    return contents;
}

// Two channels: one with Channel's defaults, and one on another transport stream whose name mixes
// a Latin-1 byte with "&" and "<", so the byte comparisons also cover escaping and non-ASCII
// names.
std::string dvb_list() {
    Channel second;
    second.tsid = 0x0500;
    second.sid = 0x0101;
    second.frequency = 12188;
    second.fec = 4;
    second.polarization = 1;
    second.name = "Zw\xF6lf & <Co>";
    return channel_bytes(Channel{}) + channel_bytes(second);
}

const std::string old_bouquets =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n"
    "\t<Bouquet name=\"Favourites\" hidden=\"0\" locked=\"0\">\n"
    "\t\t<channel serviceID=\"6d66\" name=\"EXAMPLE tv\" onid=\"0001\"/>\n"
    "\t\t<channel serviceID=\"0a0b\" name=\"M\x94we &amp; Co\" onid=\"0085\"/>\n"
    "\t\t<channel serviceID=\"7777\" name=\"Nowhere\" onid=\"0001\"/>\n"
    "\t</Bouquet>\n</zapit>\n";

// Each row must fail with exit code 1, carry its message on stderr, print no "written" and leave
// every file of the box folder exactly as it was.
TEST(ConvertCli, RefusalsLeaveTheFolderByteForByte) {
    TempDir dir;
    // Writes the file and returns its quoted path with a leading space, so each argument can be
    // appended straight onto the command text.
    const auto in = [&](const std::string& name, const std::string& bytes) {
        write_file(dir.path(name), bytes);
        return " " + quoted(dir.path(name));
    };
    // Well-formed sources in each generation: these rows fail only on the combination of
    // arguments, never on the input itself.
    const std::string api4 = in("api4.xml", generation_list(Generation::api4).services);
    const std::string api4_bouquets = in("api4_bouquets.xml", generation_list(Generation::api4).bouquets);
    const std::string old_services = in("old.xml", generation_list(Generation::old_layout).services);
    const std::string old_bouquets_file = in("old_bouquets.xml", generation_list(Generation::old_layout).bouquets);
    const std::string new_services = in("new.xml", generation_list(Generation::new_layout).services);
    // services_new cut just before the "Second" satellite and closed again, so only the satellite
    // whose position the new layout leaves as placeholder 0 remains.
    const std::string placeholder = in("placeholder.xml", testing::services_new.substr(0, testing::services_new.find(
                                                                                             "\t<sat name=\"Second")) +
                                                              "</zapit>\n");
    const std::string dvb = in("list.dvb", dvb_list());
    // A well-formed list whose api attribute is 5.
    const std::string api5 = in("api5.xml", "<?xml version=\"1.0\"?>\n<zapit api=\"5\">\n<sat name=\"S\" "
                                            "position=\"192\"/>\n</zapit>\n");
    // Well-formed XML, but the root element is <satellites>, not <zapit>.
    const std::string satellites = in("satellites.xml", "<?xml version=\"1.0\"?>\n<satellites>\n<sat name=\"S\" "
                                                        "position=\"192\"/>\n</satellites>\n");
    const std::string malformed = in("malformed.xml", "<?xml version=\"1.0\"?>\n<zapit api=\"4\">\n<sat name=\"a>"
                                                      "</sat>\n</zapit>\n");
    // i="10000" has five hex digits and so does not fit in 16 bits.
    const std::string long_sid =
        in("long_sid.xml", "<?xml version=\"1.0\"?>\n<zapit api=\"4\">\n<sat name=\"S\" position=\"192\">\n"
                           "<TS id=\"0001\" on=\"0001\" frq=\"11954000\" sr=\"27500000\" fec=\"3\" pol=\"0\">\n"
                           "<S i=\"10000\" n=\"A\" t=\"1\"/>\n</TS>\n</sat>\n</zapit>\n");
    // Old-layout transponder whose id holds an "x" among its hex digits.
    const std::string bad_tsid = in("bad_tsid.xml", "<?xml version=\"1.0\"?>\n<zapit>\n<sat name=\"S\" diseqc=\"0\">\n"
                                                    "<transponder id=\"04x1\" onid=\"0001\" frequency=\"11954\" "
                                                    "symbol_rate=\"27500\" fec_inner=\"3\" polarization=\"0\">\n"
                                                    "</transponder>\n</sat>\n</zapit>\n");
    // Api 4 bouquets whose entry has a negative t, to be refused when read as the bouquets source.
    const std::string bad_entry_tsid =
        in("bad_entry.xml", "<?xml version=\"1.0\"?>\n<zapit api=\"4\">\n<Bouquet name=\"B\">\n"
                            "<S i=\"6d66\" n=\"A\" t=\"-441\" on=\"0001\" s=\"192\"/>\n</Bouquet>\n</zapit>\n");
    // Used as services source in one row and as bouquets source in another; both rows expect the
    // same "is empty" message.
    const std::string empty = in("empty.xml", "");
    // A folder given as input that holds bouquets.xml but no services.xml.
    fs::create_directory(dir.path("no_services"));
    write_file(dir.path("no_services/bouquets.xml"), generation_list(Generation::old_layout).bouquets);
    // A folder whose services.xml holds bouquets: the content decides, not the name.
    fs::create_directory(dir.path("misnamed"));
    // The file name says services, the content is bouquets; the row expects "is a bouquets file".
    write_file(dir.path("misnamed/services.xml"), generation_list(Generation::api4).bouquets);

    const fs::path box = dir.path("box");
    fs::create_directory(box);
    write_file(dir.path("box/services.xml"), "services of yesterday\r\n");
    write_file(dir.path("box/bouquets.xml"), "bouquets of yesterday\r\n");
    write_file(dir.path("box/ubouquets.xml"), "ubouquets of yesterday\r\n");
    // Taken once, before the table runs; every row is compared with this same snapshot.
    const auto before = folder_contents(box);
    const std::string to = " " + quoted(box.string());

    struct Case {
        std::string arguments;
        std::string message;
    };
    // Each row holds the command's arguments after "convert" and a piece of the message stderr
    // must contain.
    const std::vector<Case> table{
        {"--to new" + api5 + to, "api=\"5\", which Quorvel does not know"},
        {"--to api4 --position 13E" + satellites + to, "its root element is <satellites>, not <zapit>"},
        {"--to old" + malformed + to, "The XML of '" + dir.path("malformed.xml") + "' is malformed at line 3, column "},
        {"--to api3 --position 13E --bouquets" + malformed + api4 + to, "is malformed at line 3, column "},
        {"--to api2" + api4_bouquets + to, "is a bouquets file: bouquets need a services source"},
        {"--to new --position 13E" + old_bouquets_file + to, "is a bouquets file"},
        {"--to api4 --bouquets" + new_services + api4 + to, "is not a bouquets file"},
        {"--to old --bouquets" + new_services + api4 + to, "is not a bouquets file"},
        {"--to api4" + old_services + to, "ERROR: No satellite position specified !"},
        {"--to api3" + dvb + to, "ERROR: No satellite position specified !"},
        // The new layout's placeholder 0 is no position.
        {"--to api2" + placeholder + to, "ERROR: No satellite position specified !"},
        {"--to api4 --position 19.2" + old_services + to, "The satellite position '19.2' is not valid"},
        {"--to api4 --position 200E" + dvb + to, "The satellite position '200E' is not valid"},
        {"--to old" + long_sid + to, "i=\"10000\" is not a 16-bit hexadecimal number"},
        {"--to api4 --position 13E" + bad_tsid + to, "id=\"04x1\" is not a 16-bit hexadecimal number"},
        {"--to new --bouquets" + bad_entry_tsid + api4 + to, "t=\"-441\" is not a 16-bit hexadecimal number"},
        {"--to api4 --position 13E" + empty + to, "ERROR: '" + dir.path("empty.xml") + "' is empty."},
        {"--to api4 --bouquets" + empty + api4 + to, "ERROR: '" + dir.path("empty.xml") + "' is empty."},
        {"--to new" + new_services + to, "is already in the new layout"},
        {"--to api1" + new_services + to, "is already in the new layout"},
        {"--to old" + old_services + to, "is already in the old layout"},
        {"--to api4 " + quoted(dir.path("no_services")) + to, "holds no services.xml"},
        {"--to api3 " + quoted(dir.path("misnamed")) + to, "is a bouquets file"},
    };
    // Runs from the same dir for every row; the folder check sits inside the loop, so a row that
    // writes shows as its own failure.
    for (const Case& c : table) {
        const auto result = run_cli(dir, "convert " + c.arguments);
        EXPECT_EQ(result.exit_code, 1) << c.arguments << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.arguments << "\n" << result.err;
        // A successful run's count line ends in "written", so its absence shows that no row
        // reported a write.
        EXPECT_EQ(result.out.find("written"), std::string::npos) << c.arguments << "\n" << result.out;
        EXPECT_EQ(folder_contents(box), before) << c.arguments;
    }
}

// Runs quorvel-cli and expects it to succeed.
std::string run_ok(const TempDir& dir, const std::string& arguments) {
    // Uses EXPECT, not ASSERT, so a failed run is reported while the test goes on; the stdout it
    // returns is what callers compare count lines against.
    const auto result = run_cli(dir, arguments);
    EXPECT_EQ(result.exit_code, 0) << arguments << "\n" << result.err;
    return result.out;
}

// For each row, convert must write byte for byte what the separate services and bouquets commands
// write for the same direction.
TEST(ConvertCli, BetweenTheLayoutsTheLayoutsOwnConversionsWriteEveryByte) {
    TempDir dir;
    // What the new-to-old bouquets conversion makes of new bouquets with a position: old
    // bouquets that keep their sat_position.
    const std::string positioned_new_bouquets =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n"
        "\t<Bouquet name=\"Second\" hidden=\"0\" locked=\"0\">\n"
        "\t\t<channel serviceID=\"0001\" name=\"Example TV\" tsid=\"1001\" onid=\"0002\" sat_position=\"192\"/>\n"
        "\t\t<channel serviceID=\"6d67\" name=\"Zweites Beispiel\" tsid=\"0401\" onid=\"0001\" sat_position=\"0\"/>\n"
        "\t</Bouquet>\n</zapit>\n";
    // First makes old bouquets that still carry sat_position, to use as the input of the fourth
    // row.
    write_file(dir.path("positioned_new.xml"), positioned_new_bouquets);
    run_ok(dir, "bouquets --to old " + quoted(dir.path("positioned_new.xml")) + " " +
                    quoted(dir.path("positioned_old.xml")));
    // Without this check the fourth row would run on bouquets without a kept position and prove
    // nothing new.
    ASSERT_NE(read_file(dir.path("positioned_old.xml")).find("sat_position=\"192\""), std::string::npos);

    struct Case {
        const char* what;
        std::string services, bouquets;
        const char* to;
    };
    // Rows cover both directions, CR LF input, kept positions and "api1" as another name of the
    // new layout.
    const std::vector<Case> table{
        {"old to new", testing::services_old, old_bouquets, "new"},
        {"old to new, CR LF", testing::with_crlf(testing::services_old), testing::with_crlf(old_bouquets), "new"},
        {"new to old", testing::services_new, testing::bouquets_new, "old"},
        {"old to new, bouquets with a kept sat_position", testing::services_old,
         read_file(dir.path("positioned_old.xml")), "new"},
        {"api1 is the new layout", testing::services_old, old_bouquets, "api1"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // Any target but "old" counts as the new layout, which makes "api1" go the new way.
        const bool to_new = std::string(c.to) != "old";
        write_file(dir.path("services.xml"), c.services);
        write_file(dir.path("bouquets.xml"), c.bouquets);
        // Both folders are emptied and made again for each row, so the listing at the next check
        // shows only what this row wrote.
        fs::remove_all(dir.path("by_convert"));
        fs::remove_all(dir.path("by_layouts"));
        fs::create_directory(dir.path("by_convert"));
        fs::create_directory(dir.path("by_layouts"));

        // No position: the layouts need none, and none is used.
        const std::string line =
            run_ok(dir, std::string("convert --to ") + c.to + " --bouquets " + quoted(dir.path("bouquets.xml")) +
                            " " + quoted(dir.path("services.xml")) + " " + quoted(dir.path("by_convert")));
        // No satellites.xml or ubouquets.xml is written by a conversion between the layouts.
        EXPECT_EQ(testing::list_folder(dir.path("by_convert")), "bouquets.xml\nservices.xml\n");

        // The services and bouquets commands take only "new" or "old", so "api1" becomes "new"
        // here.
        const std::string direction = to_new ? "new" : "old";
        run_ok(dir, "services --to " + direction + " " + quoted(dir.path("services.xml")) + " " +
                        quoted(dir.path("by_layouts/services.xml")));
        // Bouquets going to the new layout get the services just converted via --services, as
        // new-layout entries carry tsids; going to old, none is passed.
        run_ok(dir, "bouquets --to " + direction + " " + quoted(dir.path("bouquets.xml")) + " " +
                        quoted(dir.path("by_layouts/bouquets.xml")) +
                        (to_new ? " --services " + quoted(dir.path("by_layouts/services.xml")) : ""));
        EXPECT_EQ(read_file(dir.path("by_convert/services.xml")), read_file(dir.path("by_layouts/services.xml")));
        EXPECT_EQ(read_file(dir.path("by_convert/bouquets.xml")), read_file(dir.path("by_layouts/bouquets.xml")));
        // The count line starts with the target layout's name.
        EXPECT_NE(line.find(to_new ? "new layout: " : "old layout: "), std::string::npos) << line;
    }

    // The unfound channel of the old bouquets keeps its placeholder, and the count line says so.
    write_file(dir.path("services.xml"), testing::services_old);
    // Runs the first row once more, this time checking the exact count line.
    write_file(dir.path("bouquets.xml"), old_bouquets);
    fs::remove_all(dir.path("by_convert"));
    fs::create_directory(dir.path("by_convert"));
    // Three entries, one of them not found: the 7777 entry of old_bouquets.
    EXPECT_EQ(run_ok(dir, "convert --to new --bouquets " + quoted(dir.path("bouquets.xml")) + " " +
                              quoted(dir.path("services.xml")) + " " + quoted(dir.path("by_convert"))),
              "new layout: 1 satellite, 2 transponders, 4 channels, 3 bouquet entries (1 not found in services) "
              "written.\n");
    const auto entries = elements_named(read_elements(read_file(dir.path("by_convert/bouquets.xml"))), "channel");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["tsid"] + " " + entries[1]["tsid"] + " " + entries[2]["tsid"], "0401 0402 ????");
}

// A DVB list converted into a layout must give the same services as dvb2xml, and for the new
// layout the same bouquets as the bouquets command.
TEST(ConvertCli, FromADvbListIntoALayoutTheChannelListConversionWritesEveryByte) {
    TempDir dir;
    write_file(dir.path("list.dvb"), dvb_list());
    write_file(dir.path("bouquets.xml"), old_bouquets);
    // Both layouts reuse the same by_convert folder, emptied first.
    for (const std::string layout : {"new", "old"}) {
        SCOPED_TRACE(layout);
        fs::remove_all(dir.path("by_convert"));
        fs::create_directory(dir.path("by_convert"));
        run_ok(dir, "convert --to " + layout + " --bouquets " + quoted(dir.path("bouquets.xml")) + " " +
                        quoted(dir.path("list.dvb")) + " " + quoted(dir.path("by_convert")));
        // dvb2xml's output is the reference the convert result is compared with.
        run_ok(dir, "dvb2xml --layout " + layout + " " + quoted(dir.path("list.dvb")) + " " +
                        quoted(dir.path("dvb2xml.xml")));
        EXPECT_EQ(read_file(dir.path("by_convert/services.xml")), read_file(dir.path("dvb2xml.xml")));
        // Bouquets in a layout go as between the layouts, with the services just written.
        if (layout != "new") continue;
        // Only the new layout's bouquets are compared; the old-layout run goes on to the next
        // layout.
        run_ok(dir, "bouquets --to new " + quoted(dir.path("bouquets.xml")) + " " +
                        quoted(dir.path("layouts_bouquets.xml")) + " --services " + quoted(dir.path("dvb2xml.xml")));
        EXPECT_EQ(read_file(dir.path("by_convert/bouquets.xml")), read_file(dir.path("layouts_bouquets.xml")));
    }

    // And api4 is convert --to api4.
    for (const std::string command : {"api4", "convert --to api4"}) {
        // Each command writes into its own folder, so the two results can be compared file by
        // file.
        const std::string folder = dir.path(command == "api4" ? "by_api4" : "by_convert_api4");
        fs::create_directory(folder);
        // The DVB list carries no position, so --position 13E is required; without it the refusals
        // table expects "No satellite position specified".
        run_ok(dir, command + " --position 13E --bouquets " + quoted(dir.path("bouquets.xml")) + " " +
                        quoted(dir.path("list.dvb")) + " " + quoted(folder));
    }
    EXPECT_EQ(read_file(dir.path("by_api4/services.xml")), read_file(dir.path("by_convert_api4/services.xml")));
    EXPECT_EQ(read_file(dir.path("by_api4/ubouquets.xml")), read_file(dir.path("by_convert_api4/ubouquets.xml")));
    // Checks the output is not empty, so the equality above cannot hold between two empty results.
    EXPECT_FALSE(read_file(dir.path("by_api4/ubouquets.xml")).empty());
}

// A receiver's settings folder given as input: the folder's own files are read, the output may be
// the same folder, and named files replace the folder's own.
TEST(ConvertCli, AReceiversSettingsFolderIsTheInputAndMayBeTheOutput) {
    TempDir dir;
    // An older receiver's folder: the new layout, its bouquets, and the receiver's
    // satellites.xml, which knows the first transponder as DVB-S2 8PSK.
    const auto list = generation_list(Generation::new_layout);
    // services.xml and bouquets.xml of the new layout, plus satellites.xml describing the first
    // transponder.
    fs::create_directory(dir.path("box"));
    write_file(dir.path("box/services.xml"), list.services);
    write_file(dir.path("box/bouquets.xml"), list.bouquets);
    // The transponder has the same frequency, symbol rate, polarization and FEC as a transponder
    // of the services list, with system 1 and modulation 2.
    write_file(dir.path("box/satellites.xml"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<satellites>\n<sat name=\"Astra\" position=\"192\">\n"
               "<transponder frequency=\"11954000\" symbol_rate=\"27500000\" polarization=\"1\" fec_inner=\"3\" "
               "system=\"1\" modulation=\"2\"/>\n</sat>\n</satellites>\n");

    // Into itself: services.xml is replaced, ubouquets.xml added, the inputs' bouquets stay.
    const auto result = run_cli(dir, "convert --to api4 " + quoted(dir.path("box")) + " " + quoted(dir.path("box")));
    EXPECT_EQ(result.exit_code, 0) << result.err;
    // The count line names the three files read, satellites.xml among them.
    EXPECT_EQ(result.out,
              "api 4: 2 satellites, 3 transponders, 4 channels, 3 bouquet entries (0 not found in services) written "
              "(read services.xml, bouquets.xml and satellites.xml).\n");
    // ubouquets.xml is added; bouquets.xml and satellites.xml stay in the folder.
    EXPECT_EQ(testing::list_folder(dir.path("box")), "bouquets.xml\nsatellites.xml\nservices.xml\nubouquets.xml\n");
    // The input bouquets.xml is left byte for byte.
    EXPECT_EQ(read_file(dir.path("box/bouquets.xml")), list.bouquets);
    const auto all = read_elements(read_file(dir.path("box/services.xml")));
    ASSERT_EQ(elements_named(all, "TS").size(), 3u);
    // The first TS carries the satellites.xml system as sys 1, and its modulation 2 shows up as
    // mod 9, not copied as given.
    EXPECT_EQ(elements_named(all, "TS")[0]["sys"] + " " + elements_named(all, "TS")[0]["mod"], "1 9");
    // One S entry for each of the three bouquet entries.
    EXPECT_EQ(elements_named(read_elements(read_file(dir.path("box/ubouquets.xml"))), "S").size(), 3u);

    // Now that the folder is a current receiver's, ubouquets.xml is its bouquets file; the
    // satellites.xml's DVB-S2 transponder is counted where the layouts cannot say so.
    fs::create_directory(dir.path("older"));
    // box now holds ubouquets.xml, which the count line shows was read as the bouquets file in
    // place of bouquets.xml.
    const auto back = run_cli(dir, "convert --to new " + quoted(dir.path("box")) + " " + quoted(dir.path("older")));
    EXPECT_EQ(back.exit_code, 0) << back.err;
    EXPECT_EQ(back.out,
              "new layout: 2 satellites, 3 transponders (1 DVB-S2), 4 channels, 3 bouquet entries (0 not found in "
              "services) written (read services.xml, ubouquets.xml and satellites.xml).\n");
    // Going to the new layout writes only the two layout files.
    EXPECT_EQ(testing::list_folder(dir.path("older")), "bouquets.xml\nservices.xml\n");

    // A layout conversion in place, both files replaced, with the folder's path ending in a separator.
    fs::create_directory(dir.path("layouts"));
    // A new-layout folder to be converted to old in place.
    write_file(dir.path("layouts/services.xml"), testing::services_new);
    write_file(dir.path("layouts/bouquets.xml"), testing::bouquets_new);
    // Reference copies, turned to old in place by the services and bouquets commands; this also
    // runs those commands with one file as input and output.
    write_file(dir.path("expected_services.xml"), testing::services_new);
    write_file(dir.path("expected_bouquets.xml"), testing::bouquets_new);
    run_ok(dir, "services --to old " + quoted(dir.path("expected_services.xml")) + " " +
                    quoted(dir.path("expected_services.xml")));
    run_ok(dir, "bouquets --to old " + quoted(dir.path("expected_bouquets.xml")) + " " +
                    quoted(dir.path("expected_bouquets.xml")));
    // Input path ends in "/", output path does not; both name the same folder.
    const auto in_place = run_cli(dir, "convert --to old " + quoted(dir.path("layouts") + "/") + " " +
                                           quoted(dir.path("layouts")));
    EXPECT_EQ(in_place.exit_code, 0) << in_place.err;
    // With no satellites.xml in the folder, the read list names only the two layout files.
    EXPECT_EQ(in_place.out, "old layout: 2 satellites, 3 transponders, 5 channels, 5 bouquet entries (0 not found in "
                            "services) written (read services.xml and bouquets.xml).\n");
    EXPECT_EQ(read_file(dir.path("layouts/services.xml")), read_file(dir.path("expected_services.xml")));
    EXPECT_EQ(read_file(dir.path("layouts/bouquets.xml")), read_file(dir.path("expected_bouquets.xml")));
    // Converting in place creates no file beyond the two replaced.
    EXPECT_EQ(testing::list_folder(dir.path("layouts")), "bouquets.xml\nservices.xml\n");

    // Files named on the command line are taken instead of the folder's own.
    write_file(dir.path("other.xml"), generation_list(Generation::old_layout).bouquets);
    // Removed so satellites.xml is no longer among the files read.
    fs::remove(dir.path("box/satellites.xml"));
    const auto named = run_cli(dir, "convert --to api3 --bouquets " + quoted(dir.path("other.xml")) + " " +
                                        quoted(dir.path("box")) + " " + quoted(dir.path("older")));
    EXPECT_EQ(named.exit_code, 0) << named.err;
    // Only services.xml is listed as read from the folder; the bouquets come from the file named
    // with --bouquets.
    EXPECT_EQ(named.out,
              "api 3: 2 satellites, 3 transponders, 4 channels, 3 bouquet entries (0 not found in "
              "services) written (read services.xml).\n");
}

}  // namespace
}  // namespace quorvel
