// The export dialog's Export button as every front presses it: fields in, files and texts out.
#include "receivers/receiver_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "channellist/channel_fixture.h"
#include "convert/control_ids.h"
#include "convert/messages.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::Channel;
using testing::channel_bytes;
using testing::FakeUi;
using testing::read_file;
using testing::TempDir;
using testing::UiEvent;
using testing::write_file;

// The five text fields of the export dialog, in the order fill writes them.
struct Fields {
    std::string input, position, satellites, bouquets, folder;
};

// Sets every field, so an empty member stands for an empty field in the dialog.
void fill(FakeUi& ui, const Fields& f) {
    ui.fields[{Window::export_dialog, export_input_field_id}] = f.input;
    ui.fields[{Window::export_dialog, export_position_field_id}] = f.position;
    ui.fields[{Window::export_dialog, export_satellites_field_id}] = f.satellites;
    ui.fields[{Window::export_dialog, export_bouquets_field_id}] = f.bouquets;
    ui.fields[{Window::export_dialog, export_folder_field_id}] = f.folder;
}

// The dialog's result line: after a success it holds the summary, and any failure must empty it.
std::string result_line(FakeUi& ui) { return ui.field_text(Window::export_dialog, export_result_id); }

// The position is needed only by a source without one, which shows once it is read.
TEST(Api4Dialog, EmptyFieldsAreRefusedInTheDialogsOrder) {
    struct Case {
        Fields fields;
        std::string_view message;
    };
    // Input is checked before the folder. The third row has no position yet is refused for the
    // folder, so an empty position alone does not stop the run before the input is read.
    const std::vector<Case> table{
        {{"", "", "", "", ""}, messages::no_input},
        {{"", "13E", "", "", "box"}, messages::no_input},
        {{"in.dvb", "", "", "", ""}, messages::no_output_folder},
        {{"in.dvb", "13E", "sat.xml", "b.xml", ""}, messages::no_output_folder},
    };
    for (const Case& c : table) {
        FakeUi ui;
        fill(ui, c.fields);
        // A line left from an earlier export, which the refusal must clear.
        ui.fields[{Window::export_dialog, export_result_id}] = "api 4: an earlier export";
        EXPECT_EQ(run_receiver_conversion(ui), 0);
        // The whole exchange: a wait cursor, the status cleared, one error box, then the arrow
        // cursor again, and nothing else.
        EXPECT_EQ(ui.events, (std::vector<UiEvent>{{UiEvent::cursor, "wait"},
                                                   {UiEvent::status, ""},
                                                   {UiEvent::message, std::string(c.message), MessageIcon::error},
                                                   {UiEvent::cursor, "arrow"}}))
            << c.message;
        EXPECT_EQ(result_line(ui), "") << c.message;
    }
}

TEST(Api4Dialog, ExportWritesBothFilesAndTheCountLineTwice) {
    TempDir dir;
    write_file(dir.path("list.dvb"), channel_bytes(Channel{}));
    write_file(dir.path("bouquets.xml"),
               "<zapit>\n<Bouquet name=\"Fav\">\n<channel serviceID=\"6d66\" name=\"Alpha One\" onid=\"0001\"/>\n"
               "</Bouquet>\n</zapit>\n");
    FakeUi ui;
    // A folder given with its last separator is the same folder.
    fill(ui, {dir.path("list.dvb"), "19.2E", "", dir.path("bouquets.xml"), dir.path("")});
    // run_receiver_conversion returns 1 on success and 0 on refusal. On failure the first message
    // is printed to help diagnosis.
    ASSERT_EQ(run_receiver_conversion(ui), 1) << (ui.messages().empty() ? "" : ui.messages().front());
    // Counts of one take the singular: 1 transponder, 1 channel, 1 bouquet entry.
    const std::string summary =
        "api 4: 1 satellite, 1 transponder, 1 channel, 1 bouquet entry (0 not found in services) written.";
    EXPECT_EQ(result_line(ui), summary);
    // The same summary also goes to the status bar, the second time the test's name speaks of.
    EXPECT_EQ(ui.status(), summary);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_NE(read_file(dir.path("services.xml")).find("<S i=\"6d66\" n=\"Alpha One\""), std::string::npos);
    EXPECT_NE(read_file(dir.path("ubouquets.xml")).find("<Bouquet name=\"Fav\""), std::string::npos);
}

TEST(Api4Dialog, AFailedExportEmptiesTheResultLineAndTouchesNothing) {
    TempDir dir;
    // A file that is a single record starting with DVSX, which the export refuses.
    write_file(dir.path("bad.dvb"), "DVSX" + std::string(60, '\0'));
    write_file(dir.path("services.xml"), "an older list");
    FakeUi ui;
    fill(ui, {dir.path("bad.dvb"), "13E", "", "", dir.root().string()});
    ui.fields[{Window::export_dialog, export_result_id}] = "api 4: an earlier export";
    EXPECT_EQ(run_receiver_conversion(ui), 0);
    EXPECT_EQ(result_line(ui), "");
    // Exactly one error message is shown, and the services.xml already in the folder is left as it
    // was.
    EXPECT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(read_file(dir.path("services.xml")), "an older list");
}

}  // namespace
}  // namespace quorvel
