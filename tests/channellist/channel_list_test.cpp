// The channel-list reader: name cleaning, keys, sorting, and every way a conversion can fail.
#include "channellist/channel_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <tuple>
#include <vector>

#include "channel_fixture.h"
#include "channellist/channel_record.h"
#include "convert/messages.h"
#include "support/file_faults.h"
#include "support/xml_check.h"

namespace quorvel {
namespace {

using testing::Channel;
using testing::channel_bytes;
using testing::convert_bytes;
using testing::FakeUi;
using testing::TempDir;

// The byte is given as a value above 0x7F, so the comparison must treat the text as unsigned
// bytes; runs of the byte next to each other all go, and the result is compared as the cleaned
// text.
TEST(ChannelText, RemoveCharDropsEveryOccurrenceOfTheByte) {
    char text[] = "\x86" "A\x86\x86" "B\x86";
    EXPECT_STREQ(remove_char(text, 0x86), "AB");
    char high[] = "a\xF8\xF8z";
    EXPECT_STREQ(remove_char(high, 0xF8), "az");
    char none[] = "abc";
    EXPECT_STREQ(remove_char(none, 'x'), "abc");
}

// Only the ' ' character counts as a blank: a tab at either end stays, and spaces inside the name
// stay too.
TEST(ChannelText, TrimSpacesRemovesOuterBlanksOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (Case c : std::vector<Case>{{"  ABC TV  ", "ABC TV"}, {"    ", ""}, {"", ""}, {"\tX ", "\tX"},
                                   {"A  B", "A  B"}, {" x\t", "x\t"}}) {
        char text[32];
        std::strcpy(text, c.in);
        EXPECT_STREQ(trim_spaces(text), c.out) << '"' << c.in << '"';
    }
}

// With four characters, the first pair and the second pair change places.
TEST(ChannelText, SwapHexPairsExchangesTheByteDigits) {
    char text[] = "abcd";
    EXPECT_STREQ(swap_hex_pairs(text), "cdab");
}

// Preparing the record trims the outer spaces and drops the 0x86 byte from the name field, in
// place.
TEST(ChannelRecord, PreparedRecordHasCleanedName) {
    ChannelRecord record{};
    Channel c;
    c.name = std::string("  ABC \x86TV  ");
    std::memcpy(record.bytes, channel_bytes(c).data(), 64);
    ASSERT_TRUE(prepare_record(record));
    EXPECT_STREQ(record_name(record), "ABC TV");
}

// A full 24-byte name comes back as 23 bytes; the 0x87, 0xF8 and 0x86 bytes are removed wherever
// they sit, leaving "Sport 1".
TEST(ChannelRecord, NameKeepsAtMost23BytesAndMarkersVanish) {
    ChannelRecord record{};
    Channel c;
    c.name = std::string(24, 'N');
    std::memcpy(record.bytes, channel_bytes(c).data(), 64);
    ASSERT_TRUE(prepare_record(record));
    EXPECT_EQ(std::string(record_name(record)), std::string(23, 'N'));

    c.name = "\x87Sport\xF8 1\x86";
    std::memcpy(record.bytes, channel_bytes(c).data(), 64);
    ASSERT_TRUE(prepare_record(record));
    EXPECT_STREQ(record_name(record), "Sport 1");
}

// The conversion cleans names in one pass as it takes each record; it must agree with the
// cleaning in place, byte for byte, on names of blanks, markers and text in any mix.
TEST(ChannelRecord, NameCleanedInOnePassEqualsThePreparedName) {
    // A fixed seed makes a failing round repeatable from the number the assertion prints.
    std::mt19937 random(11);
    // Space appears four times (0x20 among them) so blanks are common; the zero byte lets names
    // end early, and 0x81 and 0xFF are high bytes that are not removed.
    const unsigned char alphabet[] = {' ', ' ', ' ', 0x86, 0x87, 0xF8, 'A', 'b', '\t', 0x81, 0x20, 0xFF, 0};
    for (int round = 0; round < 20000; ++round) {
        ChannelRecord record{};
        std::memcpy(record.bytes, record_magic, 4);
        for (std::size_t i = 0; i < 24; ++i)
            field_bytes(record, RecordField::name)[i] = alphabet[random() % sizeof alphabet];
        char cleaned[name_length_limit];
        // clean_name reads the raw bytes and must run before prepare_record, which rewrites the
        // same field.
        const std::size_t length = clean_name(record, cleaned);
        ASSERT_TRUE(prepare_record(record));
        // The one-pass result is compared by the length it returns, not by a terminator.
        ASSERT_EQ(std::string(cleaned, length), std::string(record_name(record))) << "round " << round;
    }
}

TEST(ChannelRecord, WrongMagicIsRefused) {
    ChannelRecord record{};
    std::string bytes = channel_bytes(Channel{});
    // "DVSO" becomes "DVSo", a single wrong letter in the magic.
    bytes[3] = 'o';
    std::memcpy(record.bytes, bytes.data(), 64);
    EXPECT_FALSE(prepare_record(record));
}

// The expected order is by transport stream id, then by service id, both as unsigned 16-bit
// numbers, so 0x8000 comes last and sid 0xFFFF comes after sid 2.
TEST(ChannelList, RecordsAreWrittenByTransportStreamThenServiceId) {
    FakeUi ui;
    std::string input;
    // Ids with the top bit set sort above the others: the ids are unsigned.
    for (auto [tsid, sid, name] : std::vector<std::tuple<int, int, const char*>>{
             {0x0010, 0x0002, "T10 S2"}, {0x8000, 0x0001, "T8000 S1"}, {0x0002, 0x0300, "T2 S300"},
             {0x0010, 0xFFFF, "T10 SFFFF"}, {0x0010, 0x0001, "T10 S1"}, {0x0002, 0x0004, "T2 S4"},
             {0x00FF, 0x0000, "TFF S0"}}) {
        Channel c;
        c.tsid = static_cast<std::uint16_t>(tsid);
        c.sid = static_cast<std::uint16_t>(sid);
        c.name = name;
        input += channel_bytes(c);
    }
    auto conversion = convert_bytes(ui, input);
    ASSERT_EQ(conversion.result, 1);
    std::vector<std::size_t> at;
    // The sat line carries the first name of the file too; look at channel lines only.
    for (const char* name : {"T2 S4", "T2 S300", "T10 S1", "T10 S2", "T10 SFFFF", "TFF S0", "T8000 S1"})
        at.push_back(conversion.output.find(std::string("\"") + name + "\" service_type"));
    for (std::size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(ui.status(), "7 channels written.");
}

// All four records share the default ids, so their order comes from the sort alone; the test fixes
// it as A3, A4, A1, A2.
TEST(ChannelList, EqualKeysReachTheFileInThePartitioningOrder) {
    FakeUi ui;
    std::string input;
    for (const char* name : {"A1", "A2", "A3", "A4"}) {
        Channel c;
        c.name = name;
        input += channel_bytes(c);
    }
    auto output = convert_bytes(ui, input).output;
    std::vector<std::size_t> at;
    for (const char* name : {"A3", "A4", "A1", "A2"}) {
        at.push_back(output.find(std::string("\"") + name + "\" service_type"));
        ASSERT_NE(at.back(), std::string::npos);
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << output;
}

TEST(ChannelList, ShortTailIsIgnored) {
    FakeUi ui;
    Channel second;
    second.sid = 0x6d67;
    second.name = "Second";
    // Two whole records followed by two stray bytes: the tail, shorter than a 64-byte record, is
    // dropped without a message.
    auto conversion = convert_bytes(ui, channel_bytes(Channel{}) + channel_bytes(second) + "DV");
    EXPECT_EQ(conversion.result, 1);
    EXPECT_NE(conversion.output.find("Second"), std::string::npos);
    EXPECT_EQ(ui.status(), "2 channels written.");
    EXPECT_TRUE(ui.messages().empty());
}

TEST(ChannelList, EmptyOrTooShortInputGivesACompleteEmptyDocument) {
    // No input, and 63 bytes that make no whole record, both give the empty document with CRLF
    // line ends and a count of 0.
    for (const std::string& input : {std::string(), std::string(63, 'D')}) {
        FakeUi ui;
        auto conversion = convert_bytes(ui, input);
        EXPECT_EQ(conversion.result, 1);
        EXPECT_EQ(conversion.output, testing::with_crlf("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                                    "<zapit>\n"
                                                    "<sat name=\"unknown (not defined in DVB)\" diseqc=\"0\" position=\"0\">\n"
                                                    "</sat>\n\n"
                                                    "</zapit>\n"));
        EXPECT_TRUE(testing::xml_text_is_well_formed(conversion.output));
        EXPECT_EQ(ui.status(), "0 channels written.");
    }
}

// What every failed conversion must leave: the one box, no status, and the output path
// exactly as it was (absent or with its old bytes), with no temporary file beside it.
void expect_failure_left_output_alone(TempDir& dir, FakeUi& ui, const std::string& message,
                                      const std::string* old_output) {
    // Exactly one box with the expected text, and the status left empty.
    EXPECT_EQ(ui.messages(), std::vector<std::string>{message});
    EXPECT_EQ(ui.status(), "");
    if (old_output) {
        EXPECT_EQ(testing::read_file(dir.path("out.xml")), *old_output);
    } else {
        EXPECT_FALSE(testing::file_exists(dir.path("out.xml")));
    }
    // The folder listing proves no temporary output file is left next to out.xml.
    std::string expected_entries = old_output ? "in.dvb\nout.xml\n" : "in.dvb\n";
    EXPECT_EQ(testing::list_folder(dir.root()), expected_entries);
}

TEST(ChannelList, InvalidEntryIsReportedWithItsNumberAndNothingIsWritten) {
    const std::string old_output = "old\r\nbytes\r\n";
    // The bad magic is tried on the first, a middle and the last of five records; entries are
    // counted from 1.
    for (int bad : {1, 3, 5}) {
        for (bool had_output : {false, true}) {
            TempDir dir;
            FakeUi ui;
            if (had_output) testing::write_file(dir.path("out.xml"), old_output);
            std::string input;
            for (int entry = 1; entry <= 5; ++entry) {
                std::string record = channel_bytes(Channel{});
                if (entry == bad) record.replace(0, 4, "DVS0");
                input += record;
            }
            auto conversion = convert_file_bytes(dir, ui, input);
            EXPECT_EQ(conversion.result, 0);
            SCOPED_TRACE("entry " + std::to_string(bad));
            expect_failure_left_output_alone(
                dir, ui,
                "Error in channellist '" + dir.path("in.dvb") + "'.\nEntry " + std::to_string(bad) + " is invalid.\n",
                had_output ? &old_output : nullptr);
        }
    }
}

TEST(ChannelList, InputThatCannotBeOpenedLeavesTheOutputAlone) {
    const std::string old_output = "keep me";
    // A missing input and a folder in its place both fail to open with the same diagnostic line
    // and box.
    for (bool folder : {false, true}) {
        TempDir dir;
        FakeUi ui;
        testing::write_file(dir.path("out.xml"), old_output);
        if (folder) std::filesystem::create_directory(dir.path("in.dvb"));
        EXPECT_EQ(convert_channel_list(ui, dir.path("in.dvb"), dir.path("out.xml"), ZapitLayout::new_layout), 0);
        EXPECT_EQ(ui.diagnostics(), std::vector<std::string>{"Couldn't read file: " + dir.path("in.dvb") + "\n"});
        EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(messages::input_not_opened)});
        EXPECT_EQ(testing::read_file(dir.path("out.xml")), old_output);
    }
}

std::string many_channels(int count) {
    std::string input;
    for (int i = 0; i < count; ++i) {
        Channel c;
        // Ten channels share each transport stream id, so 40000 channels give 4000 transponders.
        c.tsid = static_cast<std::uint16_t>(i / 10);
        c.sid = static_cast<std::uint16_t>(i);
        c.name = "Channel " + std::to_string(i);
        input += channel_bytes(c);
    }
    return input;
}

TEST(ChannelList, ReadFailureIsNotTakenForTheEndOfTheList) {
    const std::string old_output = "keep me";
    for (bool had_output : {false, true}) {
        TempDir dir;
        FakeUi ui;
        if (had_output) testing::write_file(dir.path("out.xml"), old_output);
        // 3000 records are 192000 bytes; the guard below lets reading fail partway through them.
        testing::write_file(dir.path("in.dvb"), many_channels(3000));  // more than one read block
        int result;
        {
            // -1 leaves writing alone; the second value stops reading at 70000 bytes, while the
            // full-disk test uses the two values the other way round.
            testing::FaultGuard faults({-1, 70000});
            result = convert_channel_list(ui, dir.path("in.dvb"), dir.path("out.xml"), ZapitLayout::new_layout);
        }
        EXPECT_EQ(result, 0);
        expect_failure_left_output_alone(dir, ui, std::string(messages::input_not_read),
                                         had_output ? &old_output : nullptr);
    }
}

TEST(ChannelList, ReadFailureWinsOverAnInvalidEntryBeforeIt) {
    TempDir dir;
    FakeUi ui;
    std::string input = many_channels(3000);
    // The bad entry sits at byte 64, well inside the part read before the failure, yet the
    // expected box is the read failure alone.
    input.replace(64, 4, "DVS0");  // entry 2, inside the part that is read
    testing::write_file(dir.path("in.dvb"), input);
    int result;
    {
        testing::FaultGuard faults({-1, 70000});
        result = convert_channel_list(ui, dir.path("in.dvb"), dir.path("out.xml"), ZapitLayout::new_layout);
    }
    EXPECT_EQ(result, 0);
    expect_failure_left_output_alone(dir, ui, std::string(messages::input_not_read), nullptr);
}

TEST(ChannelList, FullDiskDuringTheWriteKeepsTheOldOutput) {
    const std::string old_output = "keep me";
    // The large list's output goes to the disk in several blocks while it is made; the
    // disk fills up after the first of them.
    for (auto [records, budget] : std::vector<std::pair<int, long long>>{
             {3000, 0}, {3000, 100}, {3000, 200000}, {40000, 1500000}}) {
        for (bool had_output : {false, true}) {
            TempDir dir;
            FakeUi ui;
            if (had_output) testing::write_file(dir.path("out.xml"), old_output);
            testing::write_file(dir.path("in.dvb"), many_channels(records));
            int result;
            {
                testing::FaultGuard faults({budget, -1});
                result = convert_channel_list(ui, dir.path("in.dvb"), dir.path("out.xml"), ZapitLayout::old_layout);
            }
            SCOPED_TRACE("budget " + std::to_string(budget));
            EXPECT_EQ(result, 0);
            expect_failure_left_output_alone(dir, ui, std::string(messages::output_not_written),
                                             had_output ? &old_output : nullptr);
        }
    }
}

TEST(ChannelList, OutputMayReplaceItsOwnInput) {
    TempDir dir;
    FakeUi ui;
    testing::write_file(dir.path("list"), channel_bytes(Channel{}));
    // Input and output are the same path; the conversion succeeds and the file ends up holding the
    // XML.
    EXPECT_EQ(convert_channel_list(ui, dir.path("list"), dir.path("list"), ZapitLayout::new_layout), 1);
    EXPECT_NE(testing::read_file(dir.path("list")).find("name=\"Alpha One\""), std::string::npos);
    EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("list")));
}

TEST(ChannelList, ListsBeyond32767RecordsAreWrittenWhole) {
    FakeUi ui;
    const int count = 40000;
    // 40000 is more than a signed 16-bit count can hold, and every record must still be written.
    auto conversion = convert_bytes(ui, many_channels(count));
    ASSERT_EQ(conversion.result, 1);
    // Several output blocks: the file gets the very bytes the memory form makes.
    TempDir dir;
    FakeUi file_ui;
    // The file form writes in several blocks and must match the memory form byte for byte.
    EXPECT_EQ(testing::convert_file_bytes(dir, file_ui, many_channels(count)).output, conversion.output);
    EXPECT_EQ(ui.status(), "40000 channels written.");
    std::size_t channels = 0, transponders = 0;
    for (std::size_t at = 0; (at = conversion.output.find("<channel ", at)) != std::string::npos; ++at) ++channels;
    for (std::size_t at = 0; (at = conversion.output.find("<transponder ", at)) != std::string::npos; ++at)
        ++transponders;
    EXPECT_EQ(channels, static_cast<std::size_t>(count));
    // Ten channels per transport stream id give 4000 transponder lines.
    EXPECT_EQ(transponders, static_cast<std::size_t>(count / 10));
    EXPECT_NE(conversion.output.find("name=\"Channel 39999\""), std::string::npos);
    EXPECT_TRUE(testing::xml_text_is_well_formed(conversion.output));
}

TEST(ChannelList, SampleConvertsInBothLayouts) {
    // The sample holds 40 records of 64 bytes; its output must escape a '&' in a name as "&amp;".
    const std::string sample = std::string(QUORVEL_SAMPLES_DIR) + "/channels.dvb";
    const std::string sample_bytes = testing::read_file(sample);
    ASSERT_EQ(sample_bytes.size(), 40u * 64u);
    for (ZapitLayout layout : {ZapitLayout::new_layout, ZapitLayout::old_layout}) {
        TempDir dir;
        FakeUi ui;
        ASSERT_EQ(convert_channel_list(ui, sample, dir.path("out.xml"), layout), 1);
        EXPECT_EQ(ui.status(), "40 channels written.");
        std::string error;
        EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("out.xml"), &error)) << error;
        const std::string output = testing::read_file(dir.path("out.xml"));
        EXPECT_NE(output.find("&amp; Co"), std::string::npos);
        // The input file is compared after each layout's run to show that it is only read.
        EXPECT_EQ(testing::read_file(sample), sample_bytes);  // the input is only read
    }
}

}  // namespace
}  // namespace quorvel
