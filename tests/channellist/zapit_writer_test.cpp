// The zapit XML writer: both layouts byte for byte, the value formats and the name escaping.
#include "channellist/zapit_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "channel_fixture.h"
#include "support/xml_check.h"

namespace quorvel {
namespace {

using testing::Channel;
using testing::channel_bytes;
using testing::convert_bytes;
using testing::with_crlf;
using testing::FakeUi;
using testing::TempDir;

std::string worked_example_input() {
    Channel r1;  // defaults: 0441, 6d66, onid 1, 11954, 27500, fec 3, pol 0, type 1, Alpha One
    Channel r2 = r1;
    r2.sid = 0x6d67;
    r2.name = "Beta & Co";
    Channel r3;
    r3.tsid = 0x0453;
    r3.sid = 0x3331;
    r3.frequency = 12363;
    r3.fec = 5;
    r3.polarization = 1;
    r3.service_type = 2;
    r3.name = "Gamma";
    return channel_bytes(r1) + channel_bytes(r2) + channel_bytes(r3);
}

TEST(ZapitWriter, WorkedExampleInTheNewLayout) {
    TempDir dir;
    FakeUi ui;
    auto conversion = convert_bytes(dir, ui, worked_example_input(), 1008);
    ASSERT_EQ(conversion.result, 1);
    EXPECT_EQ(conversion.output,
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
              "</zapit>\r\n");
    EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("out.xml")));
    EXPECT_EQ(ui.status_texts(), std::vector<std::string>{"3 channels written."});
}

TEST(ZapitWriter, WorkedExampleInTheOldLayout) {
    TempDir dir;
    FakeUi ui;
    auto conversion = convert_bytes(dir, ui, worked_example_input(), 1013);
    ASSERT_EQ(conversion.result, 1);
    EXPECT_EQ(conversion.output,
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
              "</zapit>\r\n");
    EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("out.xml")));
    EXPECT_EQ(ui.status(), "3 channels written.");
}

TEST(ZapitWriter, OneTransportStreamTakesItsAttributesFromTheLowestServiceId) {
    TempDir dir;
    FakeUi ui;
    Channel high;
    high.tsid = 0xFFFF;
    high.sid = 0x0200;
    high.frequency = 12000;
    Channel low = high;
    low.sid = 0x0100;
    low.frequency = 0;
    low.symbol_rate = 6111;
    low.onid = 0xABCD;
    auto conversion = convert_bytes(dir, ui, channel_bytes(high) + channel_bytes(low), 1008);
    ASSERT_EQ(conversion.result, 1);
    EXPECT_EQ(conversion.output.find("<transponder "), conversion.output.rfind("<transponder "));
    EXPECT_NE(conversion.output.find("<transponder id=\"ffff\" onid=\"abcd\" frequency=\"00000000\" inversion=\"0\" "
                                     "symbol_rate=\"61110000\""),
              std::string::npos)
        << conversion.output;
    EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("out.xml")));
}

TEST(ZapitWriter, NumbersAreScaledAndPaddedPerLayout) {
    struct Case {
        std::uint16_t frequency, symbol_rate;
        std::uint8_t service_type, polarization, fec;
        int id;
        const char* expected;
    };
    for (Case c : std::vector<Case>{
             {65535, 9750, 200, 255, 6, 1008,
              "frequency=\"65535000\" inversion=\"0\" symbol_rate=\"97500000\" fec_inner=\"5\" polarization=\"255\">"},
             {65535, 9750, 200, 255, 6, 1013,
              "frequency=\"65535000\" symbol_rate=\"97500000\" fec_inner=\"4\" polarization=\"255\">"},
             {1, 10, 0, 0, 9, 1008, "frequency=\"10000000\" inversion=\"0\" symbol_rate=\"10000000\" fec_inner=\"9\""},
         }) {
        TempDir dir;
        FakeUi ui;
        Channel channel;
        channel.frequency = c.frequency;
        channel.symbol_rate = c.symbol_rate;
        channel.service_type = c.service_type;
        channel.polarization = c.polarization;
        channel.fec = c.fec;
        auto output = convert_bytes(dir, ui, channel_bytes(channel), c.id).output;
        EXPECT_NE(output.find(c.expected), std::string::npos) << output;
        std::string type = c.service_type == 200 ? (c.id == 1008 ? "\"200\"" : "\"0200\"") : "\"00\"";
        EXPECT_NE(output.find("service_type=" + type), std::string::npos) << output;
    }
}

TEST(ZapitWriter, FecCodesMapPerLayout) {
    const unsigned expected_new[] = {0, 0, 1, 2, 3, 5, 5, 7, 8, 9};
    const unsigned expected_old[] = {0, 0, 1, 2, 3, 5, 4, 5, 8, 9};
    for (unsigned code = 0; code < 10; ++code) {
        EXPECT_EQ(fec_inner_for(code, 1008), expected_new[code]) << code;
        EXPECT_EQ(fec_inner_for(code, 1013), expected_old[code]) << code;
    }
    EXPECT_EQ(fec_inner_for(255, 1013), 255u);
}

TEST(ZapitWriter, SatNameComesFromTheFileAndDiseqcFromTheSortedList) {
    struct Case {
        const char* first_name;
        const char* sat_line;
    };
    for (Case c : std::vector<Case>{
             {"Sky & Co", "<sat name=\"Sky &amp; Co\" diseqc=\"3\" position=\"0\">"},
             {"   ", "<sat name=\"unknown (not defined in DVB)\" diseqc=\"3\" position=\"0\">"},
         }) {
        TempDir dir;
        FakeUi ui;
        Channel first_in_file;
        first_in_file.tsid = 0x0900;
        first_in_file.diseqc = 1;
        first_in_file.name = c.first_name;
        Channel first_sorted;
        first_sorted.tsid = 0x0100;
        first_sorted.diseqc = 3;
        first_sorted.name = "Named";
        auto conversion = convert_bytes(dir, ui, channel_bytes(first_in_file) + channel_bytes(first_sorted));
        EXPECT_NE(conversion.output.find(c.sat_line), std::string::npos) << conversion.output;
        EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("out.xml")));
    }
}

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
        std::string out = "keep:";
        EXPECT_EQ(write_xml_text(out, c.in), 0);
        EXPECT_EQ(out, std::string("keep:") + c.out) << c.in;
    }
    std::string out = "keep";
    EXPECT_EQ(write_xml_text(out, nullptr), 1);
    EXPECT_EQ(out, "keep");
}

TEST(ZapitWriter, NamesOfEveryByteGiveWellFormedXml) {
    TempDir dir;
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
    after_zero.name = std::string("ab\0cd", 5);
    input += channel_bytes(after_zero);
    for (int id : {1008, 1013}) {
        auto conversion = convert_bytes(dir, ui, input, id);
        ASSERT_EQ(conversion.result, 1);
        std::string error;
        EXPECT_TRUE(testing::xml_file_is_well_formed(dir.path("out.xml"), &error)) << error;
        EXPECT_NE(conversion.output.find("name=\"ab\""), std::string::npos);
        EXPECT_NE(conversion.output.find("&#255;"), std::string::npos);
        for (unsigned char c : conversion.output) EXPECT_TRUE(c >= 0x20 ? c < 0x80 : c == '\t' || c == '\r' || c == '\n');
    }
}

TEST(PadText, FillsRightLeftOrCentreAndOnlyCentreCuts) {
    struct Case {
        int width, mode;
        const char* source;
        const char* expected;
    };
    for (Case c : std::vector<Case>{
             {8, -1, "11954", "11954000"},
             {8, -1, "0", "00000000"},
             {8, -1, "123456789", "123456789"},
             {4, 1, "7", "***7"},
             {2, 1, "200", "200"},
             {7, 0, "abc", "**abc**"},
             {8, 0, "abc", "**abc***"},
             {4, 0, "abc", "abc*"},
             {2, 0, "abcdef", "ab"},
             {3, 0, "abc", "abc"},
             {0, -1, "abc", "abc"},
             {-5, 0, "abc", "abc"},
             {6, 1, "", ""},
         }) {
        char destination[32];
        std::memset(destination, 'X', sizeof destination);
        const char fill = c.width == 8 && c.mode < 0 ? '0' : '*';
        EXPECT_EQ(pad_text(destination, c.width, c.mode, fill, c.source), destination);
        EXPECT_STREQ(destination, c.expected) << c.width << " " << c.mode << " " << c.source;

        char same[32];
        std::strcpy(same, c.source);
        EXPECT_STREQ(pad_text(same, c.width, c.mode, fill, same), c.expected) << "in place";
    }
}

}  // namespace
}  // namespace quorvel
