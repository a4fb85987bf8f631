// The zapit XML writer: sat, transponder and channel elements from sorted channel records.
#include "channellist/zapit_writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <memory>
#include <string_view>

#include "channellist/channel_record.h"
#include "convert/messages.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

// What differs between the two layouts; everything else is written the same way. Every
// line ends in CR LF, the line end the receivers' files have.
struct LayoutText {
    std::string_view sat_end;             // after the diseqc value
    std::string_view after_frequency;     // between frequency and symbol_rate
    std::array<unsigned char, 8> fec;     // fec_inner for the codes 0 to 7
    std::string_view service_type_lead;   // zeros in front of the service type's two digits
    std::string_view channel_end;         // after the service type
};

constexpr LayoutText new_layout_text{
    "\" position=\"0\">\r\n", "\" inversion=\"0\" symbol_rate=\"", {0, 0, 1, 2, 3, 5, 5, 7}, "", "\"/>\r\n"};
constexpr LayoutText old_layout_text{
    "\">\r\n", "\" symbol_rate=\"", {0, 0, 1, 2, 3, 5, 4, 5}, "00", "\" channel_nr=\"0\"/>\r\n"};

const LayoutText& text_of(ZapitLayout layout) {
    return layout == ZapitLayout::old_layout ? old_layout_text : new_layout_text;
}

// Two lowercase hexadecimal digits for every byte value.
constexpr auto hex_pairs = [] {
    constexpr char digits[] = "0123456789abcdef";
    std::array<std::array<char, 2>, 256> pairs{};
    for (std::size_t byte = 0; byte < pairs.size(); ++byte) pairs[byte] = {digits[byte >> 4], digits[byte & 0xF]};
    return pairs;
}();

// What each byte of a name becomes in the XML: itself, an entity, a character reference
// or nothing.
struct Escaped {
    char text[7];
    unsigned char length;
};

constexpr auto escapes = [] {
    std::array<Escaped, 256> table{};
    const auto set = [&](std::size_t byte, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) table[byte].text[i] = text[i];
        table[byte].length = static_cast<unsigned char>(text.size());
    };
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        if (byte < 0x20) {
            set(byte, "");  // control codes are not text
        } else if (byte < 0x80) {
            const char self[] = {static_cast<char>(byte)};
            set(byte, std::string_view(self, 1));
        } else {
            const char reference[] = {'&', '#', static_cast<char>('0' + byte / 100),
                                      static_cast<char>('0' + byte / 10 % 10), static_cast<char>('0' + byte % 10), ';'};
            set(byte, std::string_view(reference, sizeof reference));
        }
    }
    set('"', "&quot;");
    set('&', "&amp;");
    set('<', "&lt;");
    // The receiver's emphasis and line-break markers.
    for (std::size_t marker : {0x81, 0x82, 0x86, 0x87, 0x8A}) set(marker, "");
    return table;
}();

// Lines are made straight in one buffer, which goes to the output whenever a block is
// ready, so the document is never held whole. Larger blocks were measured to be slower:
// from about half a megabyte on, the system's copy of each block out of a buffer that the
// writing has pushed out of the processor's cache costs more than the calls it saves.
constexpr std::size_t block_bytes = std::size_t{128} << 10;
// Free room guaranteed for the lines of one record: well above the longest, an end of
// group, a transponder line and a channel line whose 23 name bytes each take six.
constexpr std::size_t record_room = 1024;

class BlockBuffer {
public:
    explicit BlockBuffer(ByteSink& sink)
        : sink_(sink), bytes_(std::make_unique_for_overwrite<char[]>(block_bytes + record_room)), end_(bytes_.get()) {}

    // Where the next line goes, with record_room bytes free behind it.
    char* end() const { return end_; }
    // The lines made reach up to end; a full block goes out. False once the output failed.
    bool advance(char* end) {
        end_ = end;
        return static_cast<std::size_t>(end_ - bytes_.get()) < block_bytes || send();
    }
    bool append(std::string_view text) {
        if (text.size() > record_room) return send() && sink_.write(text);
        std::memcpy(end_, text.data(), text.size());
        return advance(end_ + text.size());
    }
    bool send() {
        const std::string_view ready(bytes_.get(), static_cast<std::size_t>(end_ - bytes_.get()));
        end_ = bytes_.get();
        return ready.empty() || sink_.write(ready);
    }

private:
    ByteSink& sink_;
    std::unique_ptr<char[]> bytes_;
    char* end_;
};

constexpr std::int32_t prefetch_distance = 16;

char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* put_number(char* at, unsigned long value) { return std::to_chars(at, at + 24, value).ptr; }

// Four digits, most significant first, the way the receiver's own tools print these ids.
char* put_hex_id(char* at, std::uint16_t value) {
    at = put(at, std::string_view(hex_pairs[value >> 8].data(), 2));
    return put(at, std::string_view(hex_pairs[value & 0xFF].data(), 2));
}

char* put_escaped(char* at, const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (const auto* byte = bytes; byte != bytes + length; ++byte) {
        const Escaped& escaped = escapes[*byte];
        // The whole entry goes in and only its length counts: one fixed copy instead of
        // one of varying length, and the room behind the line is there.
        std::memcpy(at, escaped.text, sizeof escaped.text);
        at += escaped.length;
    }
    return at;
}

// The record holds MHz and kS/s; receivers read kHz and S/s.
char* put_scaled(char* at, unsigned value) { return put_number(at, value * 1000ul); }

char* put_transponder_line(char* at, const LayoutText& layout, const ChannelEntry& entry) {
    at = put(at, "<transponder id=\""sv);
    at = put_hex_id(at, entry.transport_stream_id);
    at = put(at, "\" onid=\""sv);
    at = put_hex_id(at, entry.original_network_id);
    at = put(at, "\" frequency=\""sv);
    at = put_scaled(at, entry.frequency);
    at = put(at, layout.after_frequency);
    at = put_scaled(at, entry.symbol_rate);
    at = put(at, "\" fec_inner=\""sv);
    const unsigned code = entry.fec;
    at = put_number(at, code < layout.fec.size() ? layout.fec[code] : code);
    at = put(at, "\" polarization=\""sv);
    at = put_number(at, entry.polarization);
    return put(at, "\">\r\n"sv);
}

char* put_channel_line(char* at, const LayoutText& layout, const ChannelEntry& entry) {
    at = put(at, "\t\t<channel service_id=\""sv);
    at = put_hex_id(at, entry.service_id);
    at = put(at, "\" name=\""sv);
    at = put_escaped(at, entry.name, entry.name_length);
    at = put(at, "\" service_type=\""sv);
    // Receivers read the service type as hexadecimal.
    at = put(at, layout.service_type_lead);
    at = put(at, std::string_view(hex_pairs[entry.service_type].data(), 2));
    return put(at, layout.channel_end);
}

const ChannelEntry& entry_at(RecordList* list, std::int32_t position) {
    return *static_cast<const ChannelEntry*>(list_peek(list, position));
}

std::string sat_line(const LayoutText& layout, const std::string& sat_name, unsigned diseqc) {
    std::string line = "<sat name=\"";
    write_xml_text(line, sat_name.c_str());
    line += "\" diseqc=\""sv;
    line += std::to_string(diseqc);
    line += layout.sat_end;
    return line;
}

}  // namespace

int write_xml_text(std::string& out, const char* text) {
    if (!text) return 1;
    for (const auto* byte = reinterpret_cast<const unsigned char*>(text); *byte; ++byte) {
        const Escaped& escaped = escapes[*byte];
        out.append(escaped.text, escaped.length);
    }
    return 0;
}

int write_zapit_xml(Ui& ui, ByteSink& output, RecordList* list, ZapitLayout layout_id, std::string& sat_name) {
    const LayoutText& layout = text_of(layout_id);
    if (sat_name.empty()) sat_name = unknown_sat_name;
    const std::int32_t count = list->count;

    BlockBuffer buffer(output);
    // The sat element carries the DiSEqC number of the first record in sorted order; an
    // empty list still gets a complete document.
    const unsigned diseqc = count > 0 ? entry_at(list, 1).diseqc : 0;
    if (!buffer.append("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<zapit>\r\n"sv) ||
        !buffer.append(sat_line(layout, sat_name, diseqc)))
        return 0;

    unsigned previous_tsid = 0;
    for (std::int32_t position = 1; position <= count; ++position) {
        const ChannelEntry& entry = entry_at(list, position);
        // Sorted order jumps about the list's memory, and the wait for each record would
        // dominate: ask for one a few records ahead while this one is written.
        if (position + prefetch_distance <= count) {
            // An entry may straddle two cache lines: ask for both.
            const auto* ahead = static_cast<const char*>(list_peek(list, position + prefetch_distance));
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + sizeof(ChannelEntry) - 1);
        }
        char* at = buffer.end();
        const unsigned tsid = entry.transport_stream_id;
        if (position == 1 || tsid != previous_tsid) {
            if (position != 1) at = put(at, "</transponder>\r\n"sv);
            at = put_transponder_line(at, layout, entry);
        }
        previous_tsid = tsid;
        at = put_channel_line(at, layout, entry);
        if (!buffer.advance(at)) return 0;
    }
    if (count > 0 && !buffer.append("</transponder>\r\n\r\n"sv)) return 0;
    if (!buffer.append("</sat>\r\n\r\n</zapit>\r\n"sv) || !buffer.send()) return 0;

    set_status(ui, format_text(messages::channels_written, static_cast<int>(count)));
    return 1;
}

}  // namespace quorvel
