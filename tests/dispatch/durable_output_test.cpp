// Every converter and the tsid update against every failure on the way to the disk: the
// user gets the box for it, and the output path keeps every byte it had.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "channellist/channel_fixture.h"
#include "channellist/channel_list.h"
#include "convert/messages.h"
#include "dispatch/conversion.h"
#include "revision/line_converters.h"
#include "revision/tsid_resolver.h"
#include "revision/zapit_fixtures.h"
#include "support/fake_ui.h"
#include "support/file_faults.h"
#include "support/temp_dir.h"
#include "support/update_action.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testing::FakeUi;
using testing::FaultGuard;
using testing::TempDir;
using testing::list_folder;
using testing::read_file;
using testing::write_file;

// The marker content a failed conversion must leave in place, compared byte for byte.
const std::string previous_output = "previous output\r\n";

// Bouquets in the old layout, using the serviceID attribute, as input for the old-to-new
// converter.
const std::string bouquets_old =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
    "<zapit>\n"
    "<Bouquet name=\"Favourites\">\n"
    "<channel serviceID=\"6d66\" name=\"Example TV\" onid=\"0001\"/>\n"
    "</Bouquet>\n"
    "</zapit>\n";

// id is the command passed to run_conversion; input is the file content written to the input path
// before the run.
struct Converter {
    int id;
    const char* name;
    std::string input;
};

// The table is built once on first use through a static local initialized by a lambda; the three
// channel records differ only by sid.
const std::vector<Converter>& converters() {
    static const std::vector<Converter> all = [] {
        std::string channel_list;
        for (std::uint16_t sid : {0x6d66, 0x0123, 0x4711}) {
            testing::Channel channel;
            channel.sid = sid;
            channel_list += testing::channel_bytes(channel);
        }
        return std::vector<Converter>{
            {dvb_to_xml_new, "channel list, new layout", channel_list},
            {dvb_to_xml_old, "channel list, old layout", channel_list},
            {bouquets_old_to_new, "bouquets old to new", bouquets_old},
            {bouquets_new_to_old, "bouquets new to old", testing::bouquets_new},
            {services_old_to_new, "services old to new", testing::services_old},
            {services_new_to_old, "services new to old", testing::services_new},
        };
    }();
    return all;
}

// A FileFaults setting for FaultGuard, together with the one message the user must get for it.
struct Fault {
    const char* name;
    FileFaults faults;
    std::string_view message;
};

// The converters hand their whole output over at once, so the first write is the final
// flush; the short budget cuts it in the middle.
const Fault faults[] = {
    {"disk full at the final flush", {.write_budget = 0}, messages::output_not_written},
    {"disk full within the final flush", {.write_budget = 20}, messages::output_not_written},
    {"sync fails", {.sync_fails = true}, messages::output_not_written},
    {"close fails", {.close_fails = true}, messages::output_not_written},
    {"move fails", {.move_fails = true}, messages::output_not_written},
    {"temporary cannot be created", {.create_fails = true}, messages::output_not_opened},
    {"input cannot be read", {.read_budget = 10}, messages::input_not_read},
};

// The input and output fields are found by subtracting fixed distances from the command id; the
// FakeUi is returned so the caller can inspect its messages and status.
FakeUi press_convert(int id, const std::string& input, const std::string& output) {
    FakeUi ui;
    ui.set_main_field(id - input_field_distance, input);
    ui.set_main_field(id - output_field_distance, output);
    run_conversion(ui, id);
    return ui;
}

TEST(DurableOutput, EveryConverterConvertsTheFixtureWithoutFaults) {
    // Without this the table below could pass on converters that never write at all.
    for (const auto& converter : converters()) {
        SCOPED_TRACE(converter.name);
        TempDir dir;
        write_file(dir.path("in"), converter.input);
        write_file(dir.path("out.xml"), previous_output);
        const FakeUi ui = press_convert(converter.id, dir.path("in"), dir.path("out.xml"));
        // No message box at all means the conversion succeeded.
        EXPECT_TRUE(ui.messages().empty());
        EXPECT_NE(read_file(dir.path("out.xml")), previous_output);
        // More than 20 bytes, so the fault with write_budget 20 really cuts the final flush in the
        // middle.
        EXPECT_GT(read_file(dir.path("out.xml")).size(), 20u);
        // list_folder gives sorted names, one per line; only the two files may remain, with no
        // temporary left beside them.
        EXPECT_EQ(list_folder(dir.root()), "in\nout.xml\n");
    }
}

// 6 converters, 7 faults and an output that did or did not exist before: 84 runs. Each must show
// exactly the fault's message, no status count and no update dialog.
TEST(DurableOutput, EveryFailureOfEveryConverterIsReportedAndKeepsTheOutputPath) {
    for (const auto& converter : converters()) {
        for (const auto& fault : faults) {
            for (const bool had_output : {true, false}) {
                SCOPED_TRACE(std::string(converter.name) + ", " + fault.name +
                             (had_output ? ", output existed" : ", no output before"));
                TempDir dir;
                write_file(dir.path("in"), converter.input);
                if (had_output) write_file(dir.path("out.xml"), previous_output);
                FakeUi ui;
                {
                    // The guard's scope ends before the files are read back, so the faults affect
                    // only the conversion, not the test's own checks.
                    FaultGuard guard(fault.faults);
                    ui = press_convert(converter.id, dir.path("in"), dir.path("out.xml"));
                }
                EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(fault.message)});
                EXPECT_EQ(ui.status(), "") << "no count claims a conversion that failed";
                EXPECT_EQ(ui.update_dialog_openings(), 0);
                if (had_output) {
                    EXPECT_EQ(read_file(dir.path("out.xml")), previous_output);
                    EXPECT_EQ(list_folder(dir.root()), "in\nout.xml\n");
                } else {
                    // When no output existed, a failure must create nothing at the output path,
                    // neither an empty file nor a temporary.
                    EXPECT_EQ(list_folder(dir.root()), "in\n");
                }
            }
        }
    }
}

// Large outputs are written from a second thread while the next blocks are made: the file
// gets exactly the bytes the conversion on memory gives, and a disk that fills up or an
// input that stops being readable late ends as it does for a small output.
TEST(DurableOutput, LargeOutputsWrittenAlongsideTheConversionKeepTheirGuarantees) {
    // 320000 records: sid k*7 wraps at 16 bits, so sids repeat, and tsid k%977 spreads them over
    // 977 transport streams.
    std::string channel_list;
    for (int k = 0; k < 320000; ++k) {
        testing::Channel channel;
        channel.sid = static_cast<std::uint16_t>(k * 7);
        channel.tsid = static_cast<std::uint16_t>(k % 977);
        channel_list += testing::channel_bytes(channel);
    }
    // Repeats everything from the first "\t\t<transponder" of the old services fixture 50000 times
    // under one opening <zapit>.
    std::string services = "<zapit>\n";
    for (int k = 0; k < 50000; ++k) services += testing::services_old.substr(testing::services_old.find("\t\t<transponder"));
    struct Large {
        int id;
        const char* name;
        // The cases hold references to channel_list and services, which outlive the loop.
        const std::string& input;
        std::string expected;
    };
    std::vector<Large> cases{{dvb_to_xml_new, "channel list", channel_list, {}},
                             {services_old_to_new, "services", services, {}}};
    // The expected bytes come from the same conversions run on memory, each checked to return 1
    // before any file is written.
    FakeUi memory;
    ASSERT_EQ(convert_channel_list_bytes(memory, channel_list, ZapitLayout::new_layout, cases[0].expected), 1);
    ASSERT_EQ(convert_lines(memory, RuleSet::services_old_to_new, services, cases[1].expected), 1);
    for (const Large& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.expected.size(), 20000000u) << "enough for the second thread to start";
        TempDir dir;
        write_file(dir.path("in"), c.input);
        write_file(dir.path("out.xml"), previous_output);
        EXPECT_TRUE(press_convert(c.id, dir.path("in"), dir.path("out.xml")).messages().empty());
        EXPECT_EQ(read_file(dir.path("out.xml")), c.expected);

        // Near the end, where the second thread does the writing.
        const auto written = static_cast<long long>(c.expected.size()) - 100000;
        // The read budget ends 10000 bytes before the end of the input, so reading fails late. The
        // write budget above cuts writing 100000 bytes before the end of the output.
        const auto read = static_cast<long long>(c.input.size()) - 10000;
        for (const Fault& fault : {Fault{"disk full near the end", {.write_budget = written}, messages::output_not_written},
                                   Fault{"input unreadable near the end", {.read_budget = read}, messages::input_not_read}}) {
            SCOPED_TRACE(fault.name);
            // The successful run above replaced out.xml, so the marker is written back before each
            // fault run.
            write_file(dir.path("out.xml"), previous_output);
            FakeUi ui;
            {
                FaultGuard guard(fault.faults);
                ui = press_convert(c.id, dir.path("in"), dir.path("out.xml"));
            }
            EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(fault.message)});
            EXPECT_EQ(read_file(dir.path("out.xml")), previous_output);
            EXPECT_EQ(list_folder(dir.root()), "in\nout.xml\n");
        }
    }
}

// Outputs the converters may not replace, and an output that is the input itself.
TEST(DurableOutput, OutputPathsThatCannotBeReplacedAreRefusedUntouched) {
    // Two outputs must be refused with output_not_opened and left as they were: a folder holding a
    // file, and a file only its owner may read.
    for (const auto& converter : converters()) {
        SCOPED_TRACE(converter.name);
        TempDir dir;
        write_file(dir.path("in"), converter.input);
        fs::create_directory(dir.path("folder"));
        write_file(dir.path("folder/inside"), "kept");
        write_file(dir.path("read-only.xml"), previous_output);
        fs::permissions(dir.path("read-only.xml"), fs::perms::owner_read);
        for (const auto& output : {dir.path("folder"), dir.path("read-only.xml")}) {
            // access reports write permission only when the permission bits do not apply to the
            // process, and then the read-only case cannot be refused.
            if (output == dir.path("read-only.xml") && ::access(output.c_str(), W_OK) == 0)
                continue;  // run as root: the permission does not hold anyone back
            const FakeUi ui = press_convert(converter.id, dir.path("in"), output);
            EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(messages::output_not_opened)}) << output;
        }
        EXPECT_EQ(read_file(dir.path("read-only.xml")), previous_output);
        EXPECT_EQ(list_folder(dir.path("folder")), "inside\n");
        // The listing shows that no temporary was left in the folder either.
        EXPECT_EQ(list_folder(dir.root()), "folder\nin\nread-only.xml\n");
    }
}

// With a link as output, the link must stay a link in both runs. On success only the file it
// points to changes; on a sync failure that file keeps the marker.
TEST(DurableOutput, ALinkAsOutputKeepsTheLinkAndItsFileAsTheyWereOnFailure) {
    for (const auto& converter : converters()) {
        SCOPED_TRACE(converter.name);
        for (const bool fails : {true, false}) {
            TempDir dir;
            write_file(dir.path("in"), converter.input);
            write_file(dir.path("real.xml"), previous_output);
            fs::create_symlink(dir.path("real.xml"), dir.path("link.xml"));
            FakeUi ui;
            {
                // An empty FileFaults is the control run with no fault.
                FaultGuard guard(fails ? FileFaults{.sync_fails = true} : FileFaults{});
                ui = press_convert(converter.id, dir.path("in"), dir.path("link.xml"));
            }
            EXPECT_TRUE(fs::is_symlink(dir.path("link.xml")));
            EXPECT_EQ(list_folder(dir.root()), "in\nlink.xml\nreal.xml\n");
            if (fails) {
                EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(messages::output_not_written)});
                EXPECT_EQ(read_file(dir.path("real.xml")), previous_output);
            } else {
                EXPECT_TRUE(ui.messages().empty());
                EXPECT_NE(read_file(dir.path("real.xml")), previous_output);
            }
        }
    }
}

// Input and output are the same path: a failed move must leave the input bytes in place, and
// success replaces them, with no second file left in the folder either way.
TEST(DurableOutput, ConvertingAFileOntoItselfReplacesItOnlyOnSuccess) {
    for (const auto& converter : converters()) {
        SCOPED_TRACE(converter.name);
        for (const bool fails : {true, false}) {
            TempDir dir;
            write_file(dir.path("same"), converter.input);
            FakeUi ui;
            {
                FaultGuard guard(fails ? FileFaults{.move_fails = true} : FileFaults{});
                ui = press_convert(converter.id, dir.path("same"), dir.path("same"));
            }
            EXPECT_EQ(list_folder(dir.root()), "same\n");
            if (fails) {
                EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(messages::output_not_written)});
                EXPECT_EQ(read_file(dir.path("same")), converter.input);
            } else {
                EXPECT_TRUE(ui.messages().empty());
                EXPECT_NE(read_file(dir.path("same")), converter.input);
            }
        }
    }
}

// The update replaces the bouquets file whole, so it gets the same guarantees.
TEST(DurableOutput, EveryFailureOfTheTsidUpdateIsReportedAndKeepsTheBouquetsFile) {
    const std::string placeholders =
        "<zapit>\r\n<Bouquet name=\"Favourites\">\r\n"
        "<channel serviceID=\"6d66\" name=\"Example TV\" tsid=\"????\" onid=\"0001\" sat_position=\"0\"/>\r\n"
        "</Bouquet>\r\n</zapit>\r\n";
    // The update is run against the same faults as the converters and must report the same message
    // for each.
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        TempDir dir;
        write_file(dir.path("services.xml"), testing::services_new);
        write_file(dir.path("bouquets.xml"), placeholders);
        FakeUi ui;
        ui.set_main_field(bouquets_output_field_id, dir.path("bouquets.xml"));
        {
            FaultGuard guard(fault.faults);
            // press_update_with returns a callable, which is run here against ui.
            testing::press_update_with(dir.path("services.xml"))(ui);
        }
        EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(fault.message)});
        EXPECT_EQ(read_file(dir.path("bouquets.xml")), placeholders);
        EXPECT_EQ(list_folder(dir.root()), "bouquets.xml\nservices.xml\n");
    }
    // And without a fault the same files fill the placeholder, so the faults above mattered.
    TempDir dir;
    write_file(dir.path("services.xml"), testing::services_new);
    write_file(dir.path("bouquets.xml"), placeholders);
    FakeUi ui;
    ui.set_main_field(bouquets_output_field_id, dir.path("bouquets.xml"));
    testing::press_update_with(dir.path("services.xml"))(ui);
    EXPECT_TRUE(ui.messages().empty());
    // Success is shown by the placeholder being gone from the bouquets file.
    EXPECT_EQ(read_file(dir.path("bouquets.xml")).find("????"), std::string::npos);
}

}  // namespace
}  // namespace quorvel
