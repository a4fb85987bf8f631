// Builds channel-list bytes for tests, and runs the converter on them in a scratch folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "channellist/channel_list.h"
#include "support/fake_ui.h"
#include "support/temp_dir.h"

namespace quorvel::testing {

struct Channel {
    std::uint16_t tsid = 0x0441;
    std::uint16_t sid = 0x6d66;
    std::uint16_t onid = 0x0001;
    std::uint16_t frequency = 11954;
    std::uint16_t symbol_rate = 27500;
    std::uint8_t fec = 3;
    std::uint8_t polarization = 0;
    std::uint8_t diseqc = 0;
    std::uint8_t service_type = 1;
    std::string name = "Alpha One";  // up to 24 bytes; the rest of the field stays zero
};

// One 64-byte record, written byte by byte at the offsets of the file format (not through
// the program's own layout table, so a wrong entry there shows).
inline std::string channel_bytes(const Channel& c) {
    std::string r(64, '\0');
    auto put16 = [&](std::size_t at, std::uint16_t v) {
        r[at] = static_cast<char>(v >> 8);
        r[at + 1] = static_cast<char>(v & 0xFF);
    };
    r.replace(0, 4, "DVSO");
    put16(4, c.sid);
    r[6] = r[7] = '\x55';  // unread bytes carry noise
    put16(8, c.frequency);
    put16(10, c.symbol_rate);
    r[12] = static_cast<char>(c.fec);
    r[13] = '\x55';
    r[14] = static_cast<char>(c.polarization);
    r[15] = static_cast<char>(c.diseqc);
    r[27] = static_cast<char>(c.service_type);
    put16(30, c.tsid);
    r.replace(32, std::min<std::size_t>(c.name.size(), 24), c.name.substr(0, 24));
    put16(62, c.onid);
    return r;
}

struct Conversion {
    int result;
    std::string output;  // the bytes of the output file, empty when there is none
};

// Writes the input into dir, converts it into dir/out.xml and returns what was written.
inline Conversion convert_file_bytes(TempDir& dir, FakeUi& ui, const std::string& input,
                                     ZapitLayout layout = ZapitLayout::new_layout) {
    write_file(dir.path("in.dvb"), input);
    int result = convert_channel_list(ui, dir.path("in.dvb"), dir.path("out.xml"), layout);
    return {result, read_file(dir.path("out.xml"))};
}

// The conversion on memory, as the file converter runs it.
inline Conversion convert_bytes(FakeUi& ui, const std::string& input, ZapitLayout layout = ZapitLayout::new_layout) {
    Conversion conversion{0, {}};
    conversion.result = convert_channel_list_bytes(ui, input, layout, conversion.output, "in.dvb");
    return conversion;
}

}  // namespace quorvel::testing
