// The convert-button command: path checks, the opening protocol and what the user sees.
#include "dispatch/conversion.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "convert/messages.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

namespace quorvel {
namespace {

using testing::FakeUi;
using testing::TempDir;
using testing::UiEvent;

// The messages are held as std::string so they compare directly with the vectors FakeUi returns.
const std::string no_input(messages::no_input);
const std::string no_output(messages::no_output);
const std::string output_not_opened(messages::output_not_opened);
const std::string input_not_opened(messages::input_not_opened);

// The input field is at id - 4 and the output field at id - 1; every event recorded on ui is
// returned.
std::vector<UiEvent> run(FakeUi& ui, int id, const std::string& input, const std::string& output) {
    ui.set_main_field(id - 4, input);
    ui.set_main_field(id - 1, output);
    run_conversion(ui, id);
    return ui.events;
}

// An empty field produces exactly four events: wait cursor, a status event with empty text, the
// error box, and the arrow cursor. An empty input is reported before an empty output, so the first
// two cases both give no_input.
TEST(RunConversion, EmptyFieldsAreRefusedBetweenWaitAndArrowCursor) {
    struct Case {
        std::string input, output, message;
    };
    for (const auto& c : {Case{"", "", no_input}, Case{"", "out.xml", no_input}, Case{"in.dvb", "", no_output}}) {
        FakeUi ui;
        // A field is preset with text, while the expected status event carries empty text.
        ui.set_main_field(1035, "old status");
        EXPECT_EQ(run(ui, dvb_to_xml_new, c.input, c.output),
                  (std::vector<UiEvent>{{UiEvent::cursor, "wait"},
                                        {UiEvent::status, ""},
                                        {UiEvent::message, c.message, MessageIcon::error},
                                        {UiEvent::cursor, "arrow"}}))
            << c.input << " / " << c.output;
    }
}

// Row r reads input field 1004 + 5r and output field 1007 + 5r; with the run helper's distances,
// row 0's command id is 1008.
TEST(RunConversion, RowsReadTheirOwnFieldsByFixedDistance) {
    for (const auto& row : conversion_rows) {
        FakeUi ui;
        ui.set_main_field(row.input_field(), "in");
        run_conversion(ui, row.id);  // output field empty: the input field was found
        EXPECT_EQ(ui.messages(), std::vector<std::string>{no_output}) << row.id;
        EXPECT_EQ(row.input_field(), 1004 + 5 * row.row);
        EXPECT_EQ(row.output_field(), 1007 + 5 * row.row);
    }
}

// When both paths are missing, only the output is reported, in the message and in the diagnostic,
// so the input is never opened.
TEST(OpeningProtocol, OutputIsTriedFirstAndAloneWhenItFails) {
    TempDir dir;
    FakeUi ui;
    const auto output = dir.path("missing-folder/out.xml");
    run(ui, dvb_to_xml_new, dir.path("missing.dvb"), output);
    EXPECT_EQ(ui.messages(), std::vector<std::string>{output_not_opened});
    // The diagnostic reads "Couldn't read file" even for the output path.
    EXPECT_EQ(ui.diagnostics(), std::vector<std::string>{"Couldn't read file: " + output + "\n"});
    EXPECT_EQ(ui.status(), "");
}

// A missing input or a folder as input is reported only after the output was opened, yet no new
// output file may remain and an existing one keeps its bytes.
TEST(OpeningProtocol, MissingOrFolderInputLeavesTheOutputPathAsItWas) {
    TempDir dir;
    std::filesystem::create_directory(dir.path("folder"));
    testing::write_file(dir.path("kept.xml"), "keep me");
    struct Case {
        std::string input, output, output_after;
    };
    for (const auto& c : {Case{dir.path("missing.dvb"), dir.path("new.xml"), ""},
                          Case{dir.path("folder"), dir.path("new.xml"), ""},
                          Case{dir.path("missing.dvb"), dir.path("kept.xml"), "keep me"}}) {
        FakeUi ui;
        run(ui, dvb_to_xml_old, c.input, c.output);
        EXPECT_EQ(ui.messages(), std::vector<std::string>{input_not_opened});
        EXPECT_EQ(ui.diagnostics(), std::vector<std::string>{"Couldn't read file: " + c.input + "\n"});
        EXPECT_EQ(testing::file_exists(c.output), !c.output_after.empty());
        if (!c.output_after.empty()) {
            EXPECT_EQ(testing::read_file(c.output), c.output_after);
        }
    }
    // Nothing besides the folder and kept.xml may be left in the directory.
    EXPECT_EQ(testing::list_folder(dir.root()), "folder\nkept.xml\n");
}

// The temporary directory itself is passed as the output path.
TEST(OpeningProtocol, OutputThatIsAFolderIsNotOpened) {
    TempDir dir;
    testing::write_file(dir.path("in.dvb"), "");
    FakeUi ui;
    run(ui, dvb_to_xml_new, dir.path("in.dvb"), dir.root().string());
    EXPECT_EQ(ui.messages(), std::vector<std::string>{output_not_opened});
}

// Four 80-character folder names give a path of more than 320 characters plus the root; every row
// must convert the empty input, create its output and show a status.
TEST(RunConversion, LongPathsAreUsedWholeInEveryRow) {
    TempDir dir;
    // A path far beyond 253 characters: cutting it would name another file.
    std::filesystem::path folder = dir.root();
    for (int i = 0; i < 4; ++i) folder /= std::string(80, static_cast<char>('a' + i));
    std::filesystem::create_directories(folder);
    const auto input = (folder / "in").string();
    testing::write_file(input, "");
    for (const auto& row : conversion_rows) {
        const auto output = (folder / ("out" + std::to_string(row.id))).string();
        // Each output path is checked to be over 330 characters before use.
        ASSERT_GT(output.size(), 330u);
        FakeUi ui;
        run(ui, row.id, input, output);
        EXPECT_TRUE(ui.messages().empty()) << row.id << ": " << ui.messages()[0];
        EXPECT_TRUE(testing::file_exists(output)) << row.id;
        // Even an empty input produces a status text.
        EXPECT_NE(ui.status(), "") << row.id;
    }
}

}  // namespace
}  // namespace quorvel
