// Writes a made-up binary DVB channel list of N records, the same bytes for the same N.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "channellist/channel_record.h"

namespace {

using quorvel::ChannelRecord;
using quorvel::RecordField;

// A small fixed generator, so the output does not depend on the standard library's.
struct Sequence {
    // All state lives here. The same seed gives the same sequence, so the output file depends only
    // on N.
    std::uint32_t state;
    // Each call takes one linear congruential step modulo 2^32, through unsigned wraparound, and
    // drops the low 8 bits, so results lie in 0 to 2^24-1.
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

const char* const words[] = {"Nordlicht", "Kanal", "Meridian", "Sterntal", "Bergblick", "Aurora",
                             "Hafen", "Polaris", "Lindenhof", "Kobalt", "Seeblick", "Orion"};
const char* const kinds[] = {"TV", "Radio", "News", "Sport", "Kids", "Musik", "HD", "Info"};

// Writes value big-endian into the field's width bytes at its offset. Bits above that width are
// dropped. For example, width 2 and value 0x1234 give the bytes 0x12 then 0x34.
void put(ChannelRecord& record, RecordField field, unsigned value) {
    const auto& place = quorvel::place_of(field);
    for (std::size_t i = 0; i < place.width; ++i)
        record.bytes[place.offset + i] = static_cast<unsigned char>(value >> (8 * (place.width - 1 - i)));
}

// Draws a second number only for index%7 of 1 or of 3 to 6. The number of next() calls per record
// therefore depends on the index, and moving a call shifts every later value. For index 10 (10%7
// is 3) the result is a word, a kind and " 10".
std::string channel_name(Sequence& sequence, long index) {
    std::string name = words[sequence.next() % std::size(words)];
    switch (index % 7) {
    case 0: name += " & Co"; break;
    // Pads with two spaces on each side, so the converter sees names with surrounding blanks.
    case 1: name = "  " + name + " " + kinds[sequence.next() % std::size(kinds)] + "  "; break;
    case 2: name += " M\xE4rz"; break;
    default: name += std::string(" ") + kinds[sequence.next() % std::size(kinds)] + " " + std::to_string(index % 100);
    }
    // At most 24 bytes are kept and copied into the record name.
    return name.substr(0, 24);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_channel_list RECORDS OUTPUT\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    std::FILE* out = std::fopen(argv[2], "wb");
    if (count < 0 || !out) {
        std::fprintf(stderr, "gen_channel_list: cannot write %s\n", argv[2]);
        return 1;
    }
    Sequence sequence{0x5eed};
    // About eight channels per transponder, as on a real satellite; records come in a
    // scrambled order so the converter has sorting to do.
    const long transponders = count / 8 + 1;
    // Records collect in a 64 KiB buffer and go out in batches, not one fwrite per record.
    std::vector<char> buffer;
    buffer.reserve(1 << 16);
    for (long index = 0; index < count; ++index) {
        ChannelRecord record{};
        std::memcpy(record.bytes, quorvel::record_magic, 4);
        // The transponder index lies in 0 to transponders-1, so with count 16 there are three
        // transponders, 0 to 2.
        const long transponder = static_cast<long>(sequence.next() % static_cast<std::uint32_t>(transponders));
        // The tsid is the transponder index plus 1, kept to 16 bits.
        put(record, RecordField::transport_stream_id, static_cast<unsigned>(transponder + 1) & 0xFFFF);
        // The service id is index*7+100 (index 3 gives 121). It wraps at 16 bits once the index
        // passes 9348.
        put(record, RecordField::service_id, static_cast<unsigned>(index * 7 + 100) & 0xFFFF);
        put(record, RecordField::original_network_id, 1 + static_cast<unsigned>(transponder % 3));
        // The frequency lies between 10700 and 12749, since the product is taken modulo 2050.
        put(record, RecordField::frequency, 10700 + static_cast<unsigned>(transponder * 37 % 2050));
        // Every fourth transponder, index 0 included, gets 22000, and the others get 27500.
        put(record, RecordField::symbol_rate, transponder % 4 == 0 ? 22000 : 27500);
        put(record, RecordField::fec, 2 + static_cast<unsigned>(transponder % 5));
        put(record, RecordField::polarization, static_cast<unsigned>(transponder % 2));
        put(record, RecordField::diseqc, 0);
        // Every fifth record (index 4, 9, ...) gets service type 2, and the others get 1.
        put(record, RecordField::service_type, index % 5 == 4 ? 2 : 1);
        const std::string name = channel_name(sequence, index);
        std::memcpy(quorvel::record_name(record), name.data(), name.size());
        buffer.insert(buffer.end(), record.bytes, record.bytes + quorvel::record_size);
        if (buffer.size() >= (1 << 16)) {
            std::fwrite(buffer.data(), 1, buffer.size(), out);
            buffer.clear();
        }
    }
    // Flushes what is left after the loop. This may be nothing when count is 0 or a multiple of
    // the batch.
    std::fwrite(buffer.data(), 1, buffer.size(), out);
    // The exit status also reports a failure while closing, which can surface buffered write
    // errors.
    return std::fclose(out) == 0 ? 0 : 1;
}
