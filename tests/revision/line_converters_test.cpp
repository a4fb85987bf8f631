// The four converters on files: what lands on disk, what the user sees, round trips and bad input.
#include "revision/line_converters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch/conversion.h"
#include "support/file_faults.h"
#include "support/xml_check.h"
#include "revision/zapit_fixtures.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"
#include "support/update_action.h"

namespace quorvel {
namespace {

using testing::FakeUi;
using testing::TempDir;
using testing::UiEvent;
using testing::read_file;
using testing::with_crlf;
using testing::write_file;

// Presses the row's convert button with both path fields filled.
void press_convert(FakeUi& ui, int id, const std::string& input, const std::string& output) {
    // The row's path fields sit at fixed offsets below its button id, input four below and output
    // one below. The read and write failure test sets the same two fields by number.
    ui.set_main_field(id - 4, input);
    ui.set_main_field(id - 1, output);
    // Runs the whole conversion on the fake UI, including any update dialog, before returning.
    run_conversion(ui, id);
}

// Converts bytes through one row and gives the output file's bytes.
std::string convert_bytes(const TempDir& dir, int id, const std::string& input) {
    // Every call on the same folder reuses in.xml and out.xml, so a later call overwrites the
    // files of an earlier one.
    write_file(dir.path("in.xml"), input);
    FakeUi ui;
    press_convert(ui, id, dir.path("in.xml"), dir.path("out.xml"));
    // gtest streams the message only when the check fails, so front() is reached only when at
    // least one message exists.
    EXPECT_TRUE(ui.messages().empty()) << ui.messages().front();
    return read_file(dir.path("out.xml"));
}

// Outputs compared byte for byte with these are then well-formed too.
TEST(LineConverters, FixturesAreWellFormed) {
    // The byte-for-byte comparisons below lean on these fixtures, so a malformed fixture would
    // make a matching output malformed too.
    for (const std::string* fixture : {&testing::services_old, &testing::services_new, &testing::bouquets_new})
        EXPECT_TRUE(testing::xml_text_is_well_formed(*fixture)) << *fixture;
}

TEST(LineConverters, ServicesOldToNewWritesTheNewLayoutAndReportsItsLines) {
    TempDir dir;
    // The input already ends its lines in CR LF. The expected head shows one CR per line end, not
    // two, because a CR just before the LF counts as part of the line end.
    write_file(dir.path("services.xml"), with_crlf(testing::services_old));
    FakeUi ui;
    press_convert(ui, services_old_to_new, dir.path("services.xml"), dir.path("new.xml"));

    const std::string written = read_file(dir.path("new.xml"));
    const std::string expected_head =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<zapit>\r\n"
        "\t<sat name=\"Example Sat\" diseqc=\"1\" position=\"0\">\r\n"
        "\t\t<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" inversion=\"0\" symbol_rate=\"27500\" fec_inner=\"5\" polarization=\"1\">\r\n"
        "\t\t\t<channel service_id=\"6d66\" name=\"Example TV\" service_type=\"01\"/>\r\n";
    // Only the head is pinned here. The whole text is checked for well-formedness instead.
    EXPECT_EQ(written.substr(0, expected_head.size()), expected_head);
    EXPECT_TRUE(testing::xml_text_is_well_formed(written));
    // The wait cursor and a cleared status come before the work, and the count and the arrow
    // cursor come after it, in exactly this order.
    const std::vector<UiEvent> expected{{UiEvent::cursor, "wait"},
                                        {UiEvent::status, ""},
                                        {UiEvent::status, " (13) lines converted"},
                                        {UiEvent::cursor, "arrow"}};
    EXPECT_EQ(ui.events, expected);
}

TEST(LineConverters, ServicesRoundTripsGiveTheOriginalBack) {
    TempDir dir;
    // The fixture has LF ends, but every output uses CR LF. That is why the round trip compares
    // against with_crlf of the original.
    const std::string to_new = convert_bytes(dir, services_old_to_new, testing::services_old);
    EXPECT_TRUE(testing::xml_text_is_well_formed(to_new));
    const std::string back_to_old = convert_bytes(dir, services_new_to_old, to_new);
    EXPECT_EQ(back_to_old, with_crlf(testing::services_old));

    const std::string to_old = convert_bytes(dir, services_new_to_old, testing::services_new);
    EXPECT_TRUE(testing::xml_text_is_well_formed(to_old));
    // Going from new to old adds channel_nr="0" and widens service_type to four digits. The
    // reverse direction drops both, as the "0001" to "01" case further down shows.
    EXPECT_NE(to_old.find("service_type=\"0019\" channel_nr=\"0\"/>"), std::string::npos);
    EXPECT_NE(to_old.find("diseqc=\"12\" position=\"192\">"), std::string::npos);
    // Converting the old layout back to new must give the new fixture exactly.
    EXPECT_EQ(convert_bytes(dir, services_old_to_new, to_old), with_crlf(testing::services_new));
}

TEST(LineConverters, BouquetsRoundTripWithTsidUpdateRestoresEveryTsid) {
    TempDir dir;
    write_file(dir.path("services.xml"), testing::services_new);
    // Going from new to old drops both tsid and sat_position, so nothing of the transport ids
    // survives in the old layout.
    const std::string old_layout = convert_bytes(dir, bouquets_new_to_old, testing::bouquets_new);
    EXPECT_TRUE(testing::xml_text_is_well_formed(old_layout));
    EXPECT_EQ(old_layout.find("tsid="), std::string::npos);
    EXPECT_EQ(old_layout.find("sat_position"), std::string::npos);

    write_file(dir.path("old.xml"), old_layout);
    FakeUi ui;
    std::string before_update;
    // The dialog runs inside press_convert, so this snapshot shows the converted file before the
    // update touches it.
    ui.update_dialog_action = [&](FakeUi& dialog) {
        // The dialog opens only once the converted file has replaced its target.
        before_update = read_file(dir.path("new.xml"));
        testing::press_update_with(dir.path("services.xml"))(dialog);
    };
    press_convert(ui, bouquets_old_to_new, dir.path("old.xml"), dir.path("new.xml"));

    EXPECT_NE(before_update.find("tsid=\"????\""), std::string::npos);
    const std::string restored = read_file(dir.path("new.xml"));
    EXPECT_EQ(restored, with_crlf(testing::bouquets_new));
    // Equal sizes show that the update changed no length: each four-character placeholder became a
    // value of the same length.
    EXPECT_EQ(restored.size(), before_update.size());
    EXPECT_TRUE(testing::xml_text_is_well_formed(restored));
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(ui.update_dialog_openings(), 1);
    // The status counts the lines converted, not the tsids restored.
    EXPECT_EQ(ui.status(), " (12) lines converted");
}

TEST(LineConverters, NamesThatLookLikeAttributesStayNamesAndTheFileStaysWellFormed) {
    struct Case {
        int id;
        std::string input, expected;
    };
    // In "Info onid=3" the onid has no quote after its equals sign, so tsid goes before the real
    // onid attribute. The name symbol_rate= does contain symbol_rate=" through its closing quote,
    // yet inversion is added only on the transponder line, before the real attribute.
    const Case cases[] = {
        {bouquets_old_to_new,
         "<zapit>\n<Bouquet name=\"News\">\n<channel serviceID=\"6d66\" name=\"Info onid=3\" onid=\"0001\"/>\n"
         "</Bouquet>\n</zapit>\n",
         "<zapit>\r\n<Bouquet name=\"News\">\r\n<channel serviceID=\"6d66\" name=\"Info onid=3\" tsid=\"????\" "
         "onid=\"0001\" sat_position=\"0\"/>\r\n</Bouquet>\r\n</zapit>\r\n"},
        {services_old_to_new,
         "<zapit>\n<sat name=\"S\" diseqc=\"0\">\n"
         "<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" symbol_rate=\"27500\" fec_inner=\"3\" polarization=\"1\">\n"
         "<channel service_id=\"6d66\" name=\"symbol_rate=\" service_type=\"0001\" channel_nr=\"0\"/>\n"
         "</transponder>\n</sat>\n</zapit>\n",
         "<zapit>\r\n<sat name=\"S\" diseqc=\"0\" position=\"0\">\r\n"
         "<transponder id=\"0401\" onid=\"0001\" frequency=\"11836\" inversion=\"0\" symbol_rate=\"27500\" fec_inner=\"3\" polarization=\"1\">\r\n"
         "<channel service_id=\"6d66\" name=\"symbol_rate=\" service_type=\"01\"/>\r\n"
         "</transponder>\r\n</sat>\r\n</zapit>\r\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        EXPECT_EQ(convert_bytes(dir, c.id, c.input), c.expected) << c.id;
        // Checks that the expectation itself is valid XML, so a match proves the output is
        // well-formed.
        EXPECT_TRUE(testing::xml_text_is_well_formed(c.expected)) << c.id;
    }
}

TEST(LineConverters, OnlyTheBouquetsOldToNewConversionOpensTheUpdateDialog) {
    for (int id : {bouquets_old_to_new, bouquets_new_to_old, services_old_to_new, services_new_to_old}) {
        TempDir dir;
        // Empty input gives zero lines, an empty output and still a status line.
        write_file(dir.path("in.xml"), "");  // no placeholder written: the dialog opens all the same
        FakeUi ui;
        press_convert(ui, id, dir.path("in.xml"), dir.path("out.xml"));
        // Only bouquets_old_to_new opens the update dialog, and it opens it after every successful
        // run, whatever was written.
        EXPECT_EQ(ui.update_dialog_openings(), id == bouquets_old_to_new ? 1 : 0) << id;
        EXPECT_EQ(ui.status(), " (0) lines converted") << id;
        EXPECT_EQ(read_file(dir.path("out.xml")), "") << id;
    }
}

TEST(LineConverters, AwkwardInputIsCopiedWholeWithItsLinesCounted) {
    const std::string long_value(100 * 1024, 'x');
    // Files are read and written in blocks of a megabyte and less: these cross many.
    const std::string huge_value(3 * 1024 * 1024 + 7, 'y');
    std::string many_lines_in, many_lines_out;
    // Each of the 100,000 lines gains a tsid placeholder before onid and a sat_position after it,
    // and its LF becomes CR LF.
    for (int i = 0; i < 100000; ++i) {
        const std::string name = std::to_string(i);
        many_lines_in += "<c name=\"" + name + "\" onid=\"0001\"/>\n";
        many_lines_out += "<c name=\"" + name + "\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\r\n";
    }
    struct Case {
        const char* name;
        std::string input, expected;
        int lines;
    };
    // Blank lines count as lines: "\x01\x02…\n\n" gives 2. A lone CR does not end a line:
    // "<a>\r<b>\r\n" gives 1.
    const std::vector<Case> cases = {
        {"no final line feed", "<zapit>\n</zapit>", "<zapit>\r\n</zapit>", 2},
        {"CR CR CR LF keeps one CR", "<a>\r\r\r\n<b>\r\r\n", "<a>\r\r\n<b>\r\n", 2},
        {"CR alone is not a line end", "<a>\r<b>\r\n", "<a>\r<b>\r\n", 1},
        {"not XML at all", "\x01\x02 onid=\"7\"\xff\n\n", "\x01\x02 tsid=\"????\" onid=\"7\" sat_position=\"0\"\xff\r\n\r\n", 2},
        {"a line of 100 KB is one line, edited past its first 254 bytes",
         "<c name=\"" + long_value + "\" onid=\"0001\"/>\n",
         "<c name=\"" + long_value + "\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\r\n", 1},
        {"a line of 3 MB is one line",
         "<c name=\"" + huge_value + "\" onid=\"0001\"/>\n",
         "<c name=\"" + huge_value + "\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\r\n", 1},
        {"100,000 lines, the last without a line feed",
         many_lines_in + "<c name=\"last\" onid=\"0002\"/>",
         many_lines_out + "<c name=\"last\" tsid=\"????\" onid=\"0002\" sat_position=\"0\"/>", 100001},
        {"zero byte inside a line: nothing behind it is lost",
         std::string("<c name=\"a\0b\" onid=\"0001\"/>\n", 28),
         std::string("<c name=\"a\0b\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\r\n", 58), 1},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir.path("in.xml"), c.input);
        FakeUi ui;
        press_convert(ui, bouquets_old_to_new, dir.path("in.xml"), dir.path("out.xml"));
        EXPECT_EQ(read_file(dir.path("out.xml")), c.expected) << c.name;
        EXPECT_EQ(ui.status(), " (" + std::to_string(c.lines) + ") lines converted") << c.name;
        EXPECT_TRUE(ui.messages().empty()) << c.name;
    }
}

TEST(LineConverters, OpeningFailuresAreReportedAndNothingFollows) {
    TempDir dir;
    FakeUi missing_input;
    write_file(dir.path("out.xml"), "kept");
    // The input is missing, so the output must not be opened or truncated. "kept" proves it was
    // left alone.
    press_convert(missing_input, bouquets_old_to_new, dir.path("nowhere.xml"), dir.path("out.xml"));
    EXPECT_EQ(missing_input.messages(), std::vector<std::string>{"ERROR:\r\n\r\nInput-file couldn't be opened !"});
    // Beside the user's message box, a diagnostic line names the path that failed.
    EXPECT_EQ(missing_input.diagnostics(), std::vector<std::string>{"Couldn't read file: " + dir.path("nowhere.xml") + "\n"});
    EXPECT_EQ(missing_input.update_dialog_openings(), 0);
    // The status is never set, not even cleared, when opening fails.
    EXPECT_EQ(missing_input.status(), "");
    EXPECT_EQ(read_file(dir.path("out.xml")), "kept");

    FakeUi missing_folder;
    write_file(dir.path("in.xml"), testing::services_old);
    // A missing folder makes the output fail to open after the input opened fine.
    press_convert(missing_folder, services_old_to_new, dir.path("in.xml"), dir.path("no/such/out.xml"));
    EXPECT_EQ(missing_folder.messages(), std::vector<std::string>{"ERROR:\r\n\r\nOutput-file couldn't be opened !"});
    EXPECT_EQ(missing_folder.status(), "");
}

TEST(LineConverters, ReadAndWriteFailuresAreReportedAndLeaveTheOutputAsItWas) {
    struct Case {
        const char* name;
        FileFaults faults;
        const char* message;
    };
    const Case cases[] = {
        {"read fails", {-1, 10}, "ERROR:\r\n\r\nInput-file couldn't be read !"},
        {"write fails", {10, -1}, "ERROR:\r\n\r\nOutput-file couldn't be written !"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        write_file(dir.path("in.xml"), testing::bouquets_new);
        write_file(dir.path("out.xml"), "previous output");
        FakeUi ui;
        // Sets the same fields press_convert would for this row, then calls the converter directly
        // to see its return value.
        ui.set_main_field(1014, dir.path("in.xml"));
        ui.set_main_field(1017, dir.path("out.xml"));
        {
            // The faults hold only inside this scope, so the file checks after it read the disk
            // normally.
            testing::FaultGuard faults(c.faults);
            // A failed conversion returns 0.
            EXPECT_EQ(convert_bouquets_old_to_new(ui, dir.path("in.xml"), dir.path("out.xml")), 0) << c.name;
        }
        EXPECT_EQ(ui.messages(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(read_file(dir.path("out.xml")), "previous output") << c.name;
        // No other file is left behind next to the input and the output.
        EXPECT_EQ(testing::list_folder(dir.root()), "in.xml\nout.xml\n") << c.name;
        EXPECT_EQ(ui.update_dialog_openings(), 0) << c.name;
        // A failed read or write sets no status text at all.
        EXPECT_EQ(ui.status_texts(), std::vector<std::string>{}) << c.name;
    }
}

TEST(LineConverters, InputAndOutputMayBeTheSameFile) {
    TempDir dir;
    write_file(dir.path("services.xml"), testing::services_old);
    FakeUi ui;
    // Reading and writing the same path must still yield a complete, well-formed file.
    press_convert(ui, services_old_to_new, dir.path("services.xml"), dir.path("services.xml"));
    EXPECT_TRUE(testing::xml_text_is_well_formed(read_file(dir.path("services.xml"))));
    // The result must match converting the same fixture into a separate file.
    EXPECT_EQ(read_file(dir.path("services.xml")), convert_bytes(dir, services_old_to_new, testing::services_old));
}

}  // namespace
}  // namespace quorvel
