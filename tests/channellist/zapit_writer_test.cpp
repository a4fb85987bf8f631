// The zapit XML writer: both layouts byte for byte, the values receivers read and the name escaping.
#include "channellist/zapit_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "channel_fixture.h"
#include "support/xml_check.h"

namespace quorvel {
namespace {

using testing::Channel;
using testing::channel_bytes;
using testing::convert_bytes;
using testing::FakeUi;

// Three records in file order: r1 and r2 share one transport stream and r3 sits on a second, so
// the expected output holds two transponder elements, the first with two channels.
std::string worked_example_input() {
    Channel r1;  // defaults: 0441, 6d66, onid 1, 11954, 27500, fec 3, pol 0, type 1, Alpha One
    // The copy keeps r1's tsid, onid, frequency and symbol rate, so r2 lands under the same
    // transponder and differs only in sid and name.
    Channel r2 = r1;
    r2.sid = 0x6d67;
    // The ampersand checks the name escaping, which appears as &amp; in both expected layouts.
    r2.name = "Beta & Co";
    // A fresh default record with another tsid; its other values are set so every transponder
    // attribute it writes differs from r1's.
    Channel r3;
    r3.tsid = 0x0453;
    r3.sid = 0x3331;
    r3.frequency = 12363;
    // Per the fec table further down, code 5 is written as fec_inner 5 in both layouts, while r1's
    // default code 3 becomes 2.
    r3.fec = 5;
    r3.polarization = 1;
    r3.service_type = 2;
    r3.name = "Gamma";
    // Records are concatenated in file order; the writer is expected to group them by transport
    // stream, not by position in the file.
    return channel_bytes(r1) + channel_bytes(r2) + channel_bytes(r3);
}

// Frequency 11954 becomes 11954000 and symbol rate 27500 becomes 27500000 in both layouts. The new
// layout adds position on sat and inversion on transponder and writes service_type as two hex
// digits; the old layout drops both attributes, writes four hex digits and adds channel_nr="0".
TEST(ZapitWriter, WorkedExampleInBothLayouts) {
    struct Case {
        ZapitLayout layout;
        const char* expected;
    };
    // Each expected text uses CRLF line ends, tab-indented channel lines and blank lines before
    // the closing sat and zapit tags, so any change in whitespace fails the test.
    const Case cases[] = {
        {ZapitLayout::new_layout,
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
         "<zapit>\r\n"
         "<sat name=\"Alpha One\" diseqc=\"0\" position=\"0\">\r\n"
         "<transponder id=\"0441\" onid=\"0001\" frequency=\"11954000\" inversion=\"0\" "
         "symbol_rate=\"27500000\" fec_inner=\"2\" polarization=\"0\">\r\n"
         "\t\t<channel service_id=\"6d66\" name=\"Alpha One\" service_type=\"01\"/>\r\n"
         "\t\t<channel service_id=\"6d67\" name=\"Beta &amp; Co\" service_type=\"01\"/>\r\n"
         "</transponder>\r\n"
         "<transponder id=\"0453\" onid=\"0001\" frequency=\"12363000\" inversion=\"0\" "
         "symbol_rate=\"27500000\" fec_inner=\"5\" polarization=\"1\">\r\n"
         "\t\t<channel service_id=\"3331\" name=\"Gamma\" service_type=\"02\"/>\r\n"
         "</transponder>\r\n"
         "\r\n"
         "</sat>\r\n"
         "\r\n"
         "</zapit>\r\n"},
        {ZapitLayout::old_layout,
         "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
         "<zapit>\r\n"
         "<sat name=\"Alpha One\" diseqc=\"0\">\r\n"
         "<transponder id=\"0441\" onid=\"0001\" frequency=\"11954000\" "
         "symbol_rate=\"27500000\" fec_inner=\"2\" polarization=\"0\">\r\n"
         "\t\t<channel service_id=\"6d66\" name=\"Alpha One\" service_type=\"0001\" channel_nr=\"0\"/>\r\n"
         "\t\t<channel service_id=\"6d67\" name=\"Beta &amp; Co\" service_type=\"0001\" channel_nr=\"0\"/>\r\n"
         "</transponder>\r\n"
         "<transponder id=\"0453\" onid=\"0001\" frequency=\"12363000\" "
         "symbol_rate=\"27500000\" fec_inner=\"5\" polarization=\"1\">\r\n"
         "\t\t<channel service_id=\"3331\" name=\"Gamma\" service_type=\"0002\" channel_nr=\"0\"/>\r\n"
         "</transponder>\r\n"
         "\r\n"
         "</sat>\r\n"
         "\r\n"
         "</zapit>\r\n"},
    };
    // Each layout gets its own FakeUi, so the status check sees only that run's texts.
    for (const Case& c : cases) {
        FakeUi ui;
        auto conversion = convert_bytes(ui, worked_example_input(), c.layout);
        // A result of 1 is success; ASSERT stops the case before the byte comparison when the
        // conversion failed.
        ASSERT_EQ(conversion.result, 1);
        EXPECT_EQ(conversion.output, c.expected);
        EXPECT_TRUE(testing::xml_text_is_well_formed(conversion.output));
        // The count covers all three records, not the two transponders.
        EXPECT_EQ(ui.status_texts(), std::vector<std::string>{"3 channels written."});
    }
}

// Two records on tsid 0xFFFF, with the higher sid first in the file: the single transponder must
// take onid abcd, 3794000 and 6111000 from the 0x0100 record, not the values of the first record
// read.
TEST(ZapitWriter, OneTransportStreamTakesItsAttributesFromTheLowestServiceId) {
    FakeUi ui;
    Channel high;
    high.tsid = 0xFFFF;
    high.sid = 0x0200;
    high.frequency = 12000;
    Channel low = high;
    low.sid = 0x0100;
    low.frequency = 3794;
    low.symbol_rate = 6111;
    low.onid = 0xABCD;
    auto conversion = convert_bytes(ui, channel_bytes(high) + channel_bytes(low));
    ASSERT_EQ(conversion.result, 1);
    // find and rfind give the same position only when "<transponder " occurs once; the next check
    // shows that it occurs at all.
    EXPECT_EQ(conversion.output.find("<transponder "), conversion.output.rfind("<transponder "));
    // tsid 0xFFFF and onid 0xABCD appear as lowercase hex, and the 16-bit values are multiplied by
    // 1000.
    EXPECT_NE(conversion.output.find("<transponder id=\"ffff\" onid=\"abcd\" frequency=\"3794000\" inversion=\"0\" "
                                     "symbol_rate=\"6111000\""),
              std::string::npos)
        << conversion.output;
}

// The transponder and channel lines of a one-record list.
std::string written_lines(const Channel& channel, ZapitLayout layout) {
    // Every call parses its own input with a fresh FakeUi, so the layouts and cases stay
    // independent.
    FakeUi ui;
    const std::string output = convert_bytes(ui, channel_bytes(channel), layout).output;
    const std::size_t from = output.find("<transponder ");
    // The slice runs from the transponder's opening tag up to, but not including, its closing tag,
    // so it holds the transponder line and the one channel line.
    return output.substr(from, output.find("</transponder>") - from);
}

// The 16-bit values are multiplied by 1000: 0 stays "0" with no padding, and 65535 gives 65535000,
// which does not fit in 16 bits, so the writer must widen the value before multiplying.
TEST(ZapitWriter, FrequencyAndSymbolRateAreWrittenInKilohertzAndSymbolsPerSecond) {
    struct Case {
        std::uint16_t value;
        const char* written;
    };
    const Case cases[] = {{11954, "11954000"}, {3794, "3794000"}, {6111, "6111000"}, {0, "0"},
                          {1, "1000"}, {65535, "65535000"}};
    for (const Case& c : cases) {
        Channel channel;
        channel.frequency = c.value;
        channel.symbol_rate = c.value;
        // Both fields are set to the same value, so one expected string is checked twice per
        // layout.
        for (ZapitLayout layout : {ZapitLayout::new_layout, ZapitLayout::old_layout}) {
            const std::string lines = written_lines(channel, layout);
            EXPECT_NE(lines.find(std::string("frequency=\"") + c.written + "\""), std::string::npos) << lines;
            EXPECT_NE(lines.find(std::string(" symbol_rate=\"") + c.written + "\""), std::string::npos) << lines;
        }
    }
}

// service_type is lowercase hex, zero-padded to two digits in the new layout and four in the old;
// for example 200 becomes c8 and 00c8, and 0 becomes 00 and 0000.
TEST(ZapitWriter, ServiceTypeIsLowercaseHexOfTwoOrFourDigits) {
    struct Case {
        std::uint8_t type;
        const char* new_layout;
        const char* old_layout;
    };
    const Case cases[] = {{1, "01", "0001"},  {25, "19", "0019"}, {10, "0a", "000a"},
                          {200, "c8", "00c8"}, {0, "00", "0000"}, {255, "ff", "00ff"}};
    for (const Case& c : cases) {
        Channel channel;
        channel.service_type = c.type;
        // The trailing "/>" anchors the match to the end of the new layout's channel element, and
        // in the old layout channel_nr must directly follow service_type.
        EXPECT_NE(written_lines(channel, ZapitLayout::new_layout)
                      .find(std::string(" service_type=\"") + c.new_layout + "\"/>"),
                  std::string::npos)
            << int(c.type);
        EXPECT_NE(written_lines(channel, ZapitLayout::old_layout)
                      .find(std::string(" service_type=\"") + c.old_layout + "\" channel_nr=\"0\"/>"),
                  std::string::npos)
            << int(c.type);
    }
}

// The fec code is mapped; the layouts differ only for 6 (5 new, 4 old) and 7 (7 new, 5 old). Codes
// 0 and 1 both give 0, and 8 and 255 pass through unchanged.
TEST(ZapitWriter, FecCodesAndPolarizationPerLayout) {
    struct Case {
        std::uint8_t code;
        const char* new_layout;
        const char* old_layout;
    };
    const Case cases[] = {{0, "0", "0"}, {1, "0", "0"}, {2, "1", "1"}, {3, "2", "2"}, {4, "3", "3"},
                          {5, "5", "5"}, {6, "5", "4"}, {7, "7", "5"}, {8, "8", "8"}, {255, "255", "255"}};
    for (const Case& c : cases) {
        Channel channel;
        channel.fec = c.code;
        // Polarization 255 is written as it is, which shows it is not mapped, and its fixed text
        // anchors the end of each fec match.
        channel.polarization = 255;
        EXPECT_NE(written_lines(channel, ZapitLayout::new_layout)
                      .find(std::string(" fec_inner=\"") + c.new_layout + "\" polarization=\"255\">"),
                  std::string::npos)
            << int(c.code);
        EXPECT_NE(written_lines(channel, ZapitLayout::old_layout)
                      .find(std::string(" fec_inner=\"") + c.old_layout + "\" polarization=\"255\">"),
                  std::string::npos)
            << int(c.code);
    }
}

// The sat name comes from the first record in the file; diseqc comes from the record with the
// lower tsid (0x0100, diseqc 3), not from the file's first record (diseqc 1).
TEST(ZapitWriter, SatNameComesFromTheFileAndDiseqcFromTheSortedList) {
    struct Case {
        const char* first_name;
        const char* sat_line;
    };
    // A name of spaces only is replaced by the fixed text "unknown (not defined in DVB)".
    for (Case c : std::vector<Case>{
             {"Sky & Co", "<sat name=\"Sky &amp; Co\" diseqc=\"3\" position=\"0\">"},
             {"   ", "<sat name=\"unknown (not defined in DVB)\" diseqc=\"3\" position=\"0\">"},
         }) {
        FakeUi ui;
        Channel first_in_file;
        first_in_file.tsid = 0x0900;
        first_in_file.diseqc = 1;
        first_in_file.name = c.first_name;
        Channel first_sorted;
        first_sorted.tsid = 0x0100;
        first_sorted.diseqc = 3;
        first_sorted.name = "Named";
        // first_in_file goes first in the input even though its tsid sorts after first_sorted's.
        auto conversion = convert_bytes(ui, channel_bytes(first_in_file) + channel_bytes(first_sorted));
        EXPECT_NE(conversion.output.find(c.sat_line), std::string::npos) << conversion.output;
        // The &amp; in the first case keeps the sat attribute well-formed.
        EXPECT_TRUE(testing::xml_text_is_well_formed(conversion.output));
    }
}

// write_xml_text appends and returns 0. It escapes quote, ampersand and less-than but leaves > and
// ' as they are. It drops tab and the other bytes below 0x20 and keeps 0x7f. Bytes from 0x80 up
// become decimal references, except the dropped bytes in the fifth case.
TEST(ZapitWriter, XmlTextEscapesMarkupAndDropsControlAndMarkerBytes) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (Case c : std::vector<Case>{
             {"a\"b&c<d", "a&quot;b&amp;c&lt;d"},
             {"x>y'z", "x>y'z"},
             {"\tA\x01\x1f" "B\x7f", "AB\x7f"},
             {"M\xE4rz", "M&#228;rz"},
             {"\x80\x81\x82\x86\x87\x8A\x8B\xFF", "&#128;&#139;&#255;"},
             {"", ""},
         }) {
        // The "keep:" prefix shows that the text is appended to out, not written over it.
        std::string out = "keep:";
        EXPECT_EQ(write_xml_text(out, c.in), 0);
        EXPECT_EQ(out, std::string("keep:") + c.out) << c.in;
    }
    std::string out = "keep";
    // A null name returns 1 and leaves out unchanged.
    EXPECT_EQ(write_xml_text(out, nullptr), 1);
    EXPECT_EQ(out, "keep");
}

// All 256 byte values, split into names of 23 bytes: starts 0, 23, ..., 253, so twelve records
// with the last only three bytes long. Each name is given its own sid.
TEST(ZapitWriter, NamesOfEveryByteGiveWellFormedXml) {
    FakeUi ui;
    std::string input;
    std::string all_bytes;
    for (int byte = 0; byte <= 0xFF; ++byte) all_bytes += static_cast<char>(byte);
    // 23 bytes per name, each chunk starting with its own zero byte cut off at other places.
    for (std::size_t at = 0; at < all_bytes.size(); at += 23) {
        Channel c;
        c.sid = static_cast<std::uint16_t>(at);
        c.name = all_bytes.substr(at, 23);
        input += channel_bytes(c);
    }
    Channel after_zero;
    after_zero.sid = 0x7000;
    // The bytes after the embedded zero must not be written; the name is expected to be written as
    // just "ab".
    after_zero.name = std::string("ab\0cd", 5);
    input += channel_bytes(after_zero);
    for (ZapitLayout layout : {ZapitLayout::new_layout, ZapitLayout::old_layout}) {
        auto conversion = convert_bytes(ui, input, layout);
        ASSERT_EQ(conversion.result, 1);
        std::string error;
        EXPECT_TRUE(testing::xml_text_is_well_formed(conversion.output, &error)) << error;
        EXPECT_NE(conversion.output.find("name=\"ab\""), std::string::npos);
        EXPECT_NE(conversion.output.find("&#255;"), std::string::npos);
        // Every output byte must be printable ASCII or tab, CR or LF, so each byte from 0x80 up
        // must have become a reference or been dropped.
        for (unsigned char c : conversion.output) EXPECT_TRUE(c >= 0x20 ? c < 0x80 : c == '\t' || c == '\r' || c == '\n');
    }
}

}  // namespace
}  // namespace quorvel
