// The channel-list reader: name cleaning, keys, sorting, and every way a conversion can fail.
#include "channellist/channel_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <vector>

#include "channel_fixture.h"
#include "channellist/channel_record.h"
#include "convert/messages.h"
#include "platform/file.h"
#include "support/xml_check.h"

namespace quorvel {
namespace {

using testing::Channel;
using testing::channel_bytes;
using testing::convert_bytes;
using testing::FakeUi;
using testing::TempDir;

TEST(ChannelText, RemoveCharDropsEveryOccurrenceOfTheByte) {
    char text[] = "\x86" "A\x86\x86" "B\x86";
    EXPECT_STREQ(remove_char(text, 0x86), "AB");
    char high[] = "a\xF8\xF8z";
    EXPECT_STREQ(remove_char(high, 0xF8), "az");
    char none[] = "abc";
    EXPECT_STREQ(remove_char(none, 'x'), "abc");
}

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

TEST(ChannelText, SwapHexPairsExchangesTheByteDigits) {
    char text[] = "abcd";
    EXPECT_STREQ(swap_hex_pairs(text), "cdab");
}

TEST(ChannelRecord, PreparedRecordHasCleanedNameAndBigEndianKey) {
    ChannelRecord record{};
    Channel c;
    c.tsid = 0x0441;
    c.sid = 0x6d66;
    c.name = std::string("  ABC \x86TV  ");
    std::memcpy(record.bytes, channel_bytes(c).data(), 64);
    std::memset(record.key, 'x', sizeof record.key);
    ASSERT_TRUE(prepare_record(record));
    EXPECT_STREQ(record_name(record), "ABC TV");
    EXPECT_STREQ(record.key, "04416d66");
    EXPECT_EQ(std::string(record.key + 8, 32), std::string(32, '\0'));
}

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

TEST(ChannelRecord, WrongMagicIsRefused) {
    ChannelRecord record{};
    std::string bytes = channel_bytes(Channel{});
    bytes[3] = 'o';
    std::memcpy(record.bytes, bytes.data(), 64);
    EXPECT_FALSE(prepare_record(record));
}

TEST(ChannelRecord, KeysCompareAsUnsignedBytes) {
    ChannelRecord a{}, b{};
    std::strcpy(a.key, "00100001");
    std::strcpy(b.key, "0002ffff");
    EXPECT_GT(compare_record_keys(&a, &b), 0);
    EXPECT_LT(compare_record_keys(&b, &a), 0);
    std::strcpy(b.key, "00100001");
    b.key[9] = 'z';  // behind the terminator: not compared
    EXPECT_EQ(compare_record_keys(&a, &b), 0);
    a.key[0] = '\xE0';
    EXPECT_GT(compare_record_keys(&a, &b), 0);
}

TEST(ChannelRecord, SortKeyOrdersExactlyAsTheKeyText) {
    // The conversion sorts by the numeric key; any pair it orders differently from the
    // key text would change the written order.
    const std::uint16_t ids[] = {0x0000, 0x0001, 0x00ff, 0x0100, 0x0a00, 0x7fff, 0x8000, 0xfffe, 0xffff};
    std::vector<ChannelRecord> records;
    for (auto tsid : ids)
        for (auto sid : ids) {
            Channel c;
            c.tsid = tsid;
            c.sid = sid;
            ChannelRecord record{};
            std::memcpy(record.bytes, channel_bytes(c).data(), 64);
            ASSERT_TRUE(prepare_record(record));
            records.push_back(record);
        }
    auto sign = [](long long v) { return (v > 0) - (v < 0); };
    for (const auto& a : records)
        for (const auto& b : records)
            ASSERT_EQ(sign(compare_record_keys(&a, &b)),
                      sign(static_cast<long long>(record_sort_key(&a)) - static_cast<long long>(record_sort_key(&b))))
                << a.key << " " << b.key;
}

TEST(ChannelList, RecordsAreWrittenByTransportStreamThenServiceId) {
    TempDir dir;
    FakeUi ui;
    std::string input;
    for (auto [tsid, sid, name] : std::vector<std::tuple<int, int, const char*>>{
             {0x0010, 0x0002, "T10 S2"}, {0x0002, 0x0300, "T2 S300"}, {0x0010, 0x0001, "T10 S1"},
             {0x0002, 0x0004, "T2 S4"}}) {
        Channel c;
        c.tsid = static_cast<std::uint16_t>(tsid);
        c.sid = static_cast<std::uint16_t>(sid);
        c.name = name;
        input += channel_bytes(c);
    }
    auto conversion = convert_bytes(dir, ui, input);
    ASSERT_EQ(conversion.result, 1);
    std::vector<std::size_t> at;
    // The sat line carries the first name of the file too; look at channel lines only.
    for (const char* name : {"T2 S4", "T2 S300", "T10 S1", "T10 S2"})
        at.push_back(conversion.output.find(std::string("\"") + name + "\" service_type"));
    for (std::size_t i = 0; i < at.size(); ++i) ASSERT_NE(at[i], std::string::npos);
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(ui.status(), "4 channels written.");
}

TEST(ChannelList, EqualKeysReachTheFileInThePartitioningOrder) {
    TempDir dir;
    FakeUi ui;
    std::string input;
    for (const char* name : {"A1", "A2", "A3", "A4"}) {
        Channel c;
        c.name = name;
        input += channel_bytes(c);
    }
    auto output = convert_bytes(dir, ui, input).output;
    std::vector<std::size_t> at;
    for (const char* name : {"A3", "A4", "A1", "A2"}) {
        at.push_back(output.find(std::string("\"") + name + "\" service_type"));
        ASSERT_NE(at.back(), std::string::npos);
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << output;
}

TEST(ChannelList, ShortTailIsIgnored) {
    TempDir dir;
    FakeUi ui;
    Channel second;
    second.sid = 0x6d67;
    second.name = "Second";
    auto conversion = convert_bytes(dir, ui, channel_bytes(Channel{}) + channel_bytes(second) + "DV");
    EXPECT_EQ(conversion.result, 1);
    EXPECT_NE(conversion.output.find("Second"), std::string::npos);
    EXPECT_EQ(ui.status(), "2 channels written.");
    EXPECT_TRUE(ui.messages().empty());
}

TEST(ChannelList, EmptyOrTooShortInputGivesACompleteEmptyDocument) {
    for (const std::string& input : {std::string(), std::string(63, 'D')}) {
        TempDir dir;
        FakeUi ui;
        auto conversion = convert_bytes(dir, ui, input);
        EXPECT_EQ(conversion.result, 1);
        EXPECT_EQ(conversion.output, testing::with_crlf("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
                                                    "<zapit>\n"
                                                    "<sat name=\"unknown (not defined in DVB)\" diseqc=\"0\" position=\"0\">\n"
                                                    "</sat>\n\n"
                                                    "</zapit>\n"));
        EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("out.xml")));
        EXPECT_EQ(ui.status(), "0 channels written.");
    }
}

// What every failed conversion must leave: the one box, no status, and the output path
// exactly as it was (absent or with its old bytes), with no temporary file beside it.
void expect_failure_left_output_alone(TempDir& dir, FakeUi& ui, const std::string& message,
                                      const std::string* old_output) {
    EXPECT_EQ(ui.messages(), std::vector<std::string>{message});
    EXPECT_EQ(ui.status(), "");
    if (old_output) {
        EXPECT_EQ(testing::read_file(dir.path("out.xml")), *old_output);
    } else {
        EXPECT_FALSE(testing::file_exists(dir.path("out.xml")));
    }
    std::string expected_entries = old_output ? "in.dvb\nout.xml\n" : "in.dvb\n";
    EXPECT_EQ(testing::list_folder(dir.root()), expected_entries);
}

TEST(ChannelList, InvalidEntryIsReportedWithItsNumberAndNothingIsWritten) {
    const std::string old_output = "old\r\nbytes\r\n";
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
            auto conversion = convert_bytes(dir, ui, input);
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
    for (bool folder : {false, true}) {
        TempDir dir;
        FakeUi ui;
        testing::write_file(dir.path("out.xml"), old_output);
        if (folder) std::filesystem::create_directory(dir.path("in.dvb"));
        EXPECT_EQ(convert_channel_list(ui, dir.path("in.dvb"), dir.path("out.xml"), 1008), 0);
        EXPECT_EQ(ui.diagnostics(), std::vector<std::string>{"Couldn't read file: " + dir.path("in.dvb") + "\n"});
        EXPECT_EQ(ui.messages(), std::vector<std::string>{std::string(messages::input_not_opened)});
        EXPECT_EQ(testing::read_file(dir.path("out.xml")), old_output);
    }
}

class FaultGuard {
public:
    explicit FaultGuard(FileFaults faults) { set_file_faults(faults); }
    ~FaultGuard() { set_file_faults({}); }
};

std::string many_channels(int count) {
    std::string input;
    for (int i = 0; i < count; ++i) {
        Channel c;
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
        testing::write_file(dir.path("in.dvb"), many_channels(3000));  // more than one read block
        int result;
        {
            FaultGuard faults({-1, 70000});
            result = convert_channel_list(ui, dir.path("in.dvb"), dir.path("out.xml"), 1008);
        }
        EXPECT_EQ(result, 0);
        expect_failure_left_output_alone(dir, ui, std::string(messages::input_not_read),
                                         had_output ? &old_output : nullptr);
    }
}

TEST(ChannelList, FullDiskDuringTheWriteKeepsTheOldOutput) {
    const std::string old_output = "keep me";
    for (long long budget : {0LL, 100LL, 200000LL}) {
        for (bool had_output : {false, true}) {
            TempDir dir;
            FakeUi ui;
            if (had_output) testing::write_file(dir.path("out.xml"), old_output);
            testing::write_file(dir.path("in.dvb"), many_channels(3000));
            int result;
            {
                FaultGuard faults({budget, -1});
                result = convert_channel_list(ui, dir.path("in.dvb"), dir.path("out.xml"), 1013);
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
    EXPECT_EQ(convert_channel_list(ui, dir.path("list"), dir.path("list"), 1008), 1);
    EXPECT_NE(testing::read_file(dir.path("list")).find("name=\"Alpha One\""), std::string::npos);
    EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("list")));
}

TEST(ChannelList, LongPathsAreUsedWhole) {
    TempDir dir;
    FakeUi ui;
    std::filesystem::path folder = dir.root();
    for (int i = 0; i < 4; ++i) folder /= std::string(70, static_cast<char>('a' + i));
    std::filesystem::create_directories(folder);
    const std::string input = (folder / "in.dvb").string();
    const std::string output = (folder / "out.xml").string();
    ASSERT_GT(output.size(), 290u);
    testing::write_file(input, channel_bytes(Channel{}));
    EXPECT_EQ(convert_channel_list(ui, input, output, 1008), 1);
    EXPECT_TRUE(testing::xml_file_is_well_formed(output));
    EXPECT_EQ(ui.status(), "1 channels written.");
}

TEST(ChannelList, ListsBeyond32767RecordsAreWrittenWhole) {
    TempDir dir;
    FakeUi ui;
    const int count = 40000;
    auto conversion = convert_bytes(dir, ui, many_channels(count));
    ASSERT_EQ(conversion.result, 1);
    EXPECT_EQ(ui.status(), "40000 channels written.");
    std::size_t channels = 0, transponders = 0;
    for (std::size_t at = 0; (at = conversion.output.find("<channel ", at)) != std::string::npos; ++at) ++channels;
    for (std::size_t at = 0; (at = conversion.output.find("<transponder ", at)) != std::string::npos; ++at)
        ++transponders;
    EXPECT_EQ(channels, static_cast<std::size_t>(count));
    EXPECT_EQ(transponders, static_cast<std::size_t>(count / 10));
    EXPECT_NE(conversion.output.find("name=\"Channel 39999\""), std::string::npos);
    EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("out.xml")));
}

TEST(ChannelList, SampleConvertsInBothLayouts) {
    const std::string sample = std::string(QUORVEL_SAMPLES_DIR) + "/channels.dvb";
    const std::string sample_bytes = testing::read_file(sample);
    ASSERT_EQ(sample_bytes.size(), 40u * 64u);
    for (int id : {1008, 1013}) {
        TempDir dir;
        FakeUi ui;
        ASSERT_EQ(convert_channel_list(ui, sample, dir.path("out.xml"), id), 1);
        EXPECT_EQ(ui.status(), "40 channels written.");
        std::string error;
        EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("out.xml"), &error)) << error;
        const std::string output = testing::read_file(dir.path("out.xml"));
        EXPECT_NE(output.find("&amp; Co"), std::string::npos);
        EXPECT_EQ(testing::read_file(sample), sample_bytes);  // the input is only read
    }
}

}  // namespace
}  // namespace quorvel
