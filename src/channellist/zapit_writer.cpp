// The zapit XML writer: sat, transponder and channel elements from sorted channel records.
#include "channellist/zapit_writer.h"

#include <array>
#include <charconv>
#include <cstring>
#include <string_view>

#include "channellist/channel_record.h"
#include "convert/control_ids.h"
#include "convert/messages.h"
#include "convert/opening.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

// What differs between the two layouts; everything else is written the same way.
struct ZapitLayout {
    std::string_view sat_end;             // after the diseqc value
    std::string_view after_frequency;     // between frequency and symbol_rate
    std::array<unsigned char, 8> fec;     // fec_inner for the codes 0 to 7
    int service_type_digits;
    std::string_view channel_end;         // after the service type
};

constexpr ZapitLayout new_layout{
    "\" position=\"0\">\n", "\" inversion=\"0\" symbol_rate=\"", {0, 0, 1, 2, 3, 5, 5, 7}, 2, "\"/>\n"};
constexpr ZapitLayout old_layout{
    "\">\n", "\" symbol_rate=\"", {0, 0, 1, 2, 3, 5, 4, 5}, 4, "\" channel_nr=\"0\"/>\n"};

const ZapitLayout& layout_for(int id) { return id == dvb_to_xml_old ? old_layout : new_layout; }

constexpr std::size_t chunk_size = 1 << 16;

void append_number(std::string& out, unsigned value) {
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// Frequency and symbol rate are stored in thousands; padding on the right scales them.
void append_scaled(std::string& out, unsigned value) {
    char text[16];
    *std::to_chars(text, text + 8, value).ptr = '\0';
    out.append(pad_text(text, 8, -1, '0', text));
}

void append_zero_padded(std::string& out, unsigned value, int digits) {
    char text[16];
    *std::to_chars(text, text + 8, value).ptr = '\0';
    out.append(pad_text(text, digits, 1, '0', text));
}

void append_hex_field(std::string& out, const ChannelRecord& record, RecordField field) {
    char digits[5];
    format_field_hex(record, field, digits);
    out.append(digits, 4);
}

void append_sat_line(std::string& out, const ZapitLayout& layout, const std::string& sat_name, unsigned diseqc) {
    out += "<sat name=\""sv;
    write_xml_text(out, sat_name.c_str());
    out += "\" diseqc=\""sv;
    append_number(out, diseqc);
    out += layout.sat_end;
}

void append_transponder_line(std::string& out, const ZapitLayout& layout, const ChannelRecord& record) {
    out += "<transponder id=\""sv;
    append_hex_field(out, record, RecordField::transport_stream_id);
    out += "\" onid=\""sv;
    append_hex_field(out, record, RecordField::original_network_id);
    out += "\" frequency=\""sv;
    append_scaled(out, field_value(record, RecordField::frequency));
    out += layout.after_frequency;
    append_scaled(out, field_value(record, RecordField::symbol_rate));
    out += "\" fec_inner=\""sv;
    unsigned code = field_value(record, RecordField::fec);
    append_number(out, code < layout.fec.size() ? layout.fec[code] : code);
    out += "\" polarization=\""sv;
    append_number(out, field_value(record, RecordField::polarization));
    out += "\">\n"sv;
}

void append_channel_line(std::string& out, const ZapitLayout& layout, const ChannelRecord& record) {
    out += "\t\t<channel service_id=\""sv;
    append_hex_field(out, record, RecordField::service_id);
    out += "\" name=\""sv;
    write_xml_text(out, record_name(record));
    out += "\" service_type=\""sv;
    append_zero_padded(out, field_value(record, RecordField::service_type), layout.service_type_digits);
    out += layout.channel_end;
}

}  // namespace

unsigned fec_inner_for(unsigned code, int id) {
    const ZapitLayout& layout = layout_for(id);
    return code < layout.fec.size() ? layout.fec[code] : code;
}

int write_xml_text(std::string& out, const char* text) {
    if (!text) return 1;
    for (const auto* byte = reinterpret_cast<const unsigned char*>(text); *byte; ++byte) {
        const unsigned char c = *byte;
        switch (c) {
        case '"': out += "&quot;"sv; break;
        case '&': out += "&amp;"sv; break;
        case '<': out += "&lt;"sv; break;
        // Control codes and the receiver's emphasis and line-break markers are not text.
        case 0x81: case 0x82: case 0x86: case 0x87: case 0x8A: break;
        default:
            if (c < 0x20) break;
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += "&#"sv;
                append_number(out, c);
                out += ';';
            }
        }
    }
    return 0;
}

char* pad_text(char* destination, int width, int mode, char fill, const char* source) {
    std::size_t length = std::strlen(source);
    std::memmove(destination, source, length + 1);
    if (width <= 0 || length == 0) return destination;
    const auto target = static_cast<std::size_t>(width);
    if (mode < 0) {
        if (length < target) {
            std::memset(destination + length, fill, target - length);
            destination[target] = '\0';
        }
    } else if (mode > 0) {
        if (length < target) {
            std::memmove(destination + (target - length), destination, length + 1);
            std::memset(destination, fill, target - length);
        }
    } else if (length >= target) {
        destination[target] = '\0';
    } else {
        std::size_t front = (target - length) / 2;
        std::size_t back = front;
        if (front + length + back + 1 == target) ++back;
        std::memmove(destination + front, destination, length);
        std::memset(destination, fill, front);
        std::memset(destination + front + length, fill, back);
        destination[target] = '\0';
    }
    return destination;
}

int write_zapit_xml(Ui& ui, OutputFile& output, RecordList* list, int id, std::string& sat_name) {
    const ZapitLayout& layout = layout_for(id);
    if (sat_name.empty()) sat_name = unknown_sat_name;

    std::string chunk;
    chunk.reserve(chunk_size + 512);
    chunk += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"sv;
    chunk += "<zapit>\n"sv;

    const std::int32_t count = list->count;
    ChannelRecord record{};
    // The sat element carries the DiSEqC number of the first record in sorted order; an
    // empty list still gets a complete document.
    unsigned diseqc = count > 0 ? field_value(*static_cast<const ChannelRecord*>(list_peek(list, 1)),
                                              RecordField::diseqc)
                                : 0;
    append_sat_line(chunk, layout, sat_name, diseqc);

    unsigned previous_tsid = 0;
    int written = 0;
    for (std::int32_t position = 1; position <= count; ++position) {
        list_get(list, position, &record);
        const unsigned tsid = field_value(record, RecordField::transport_stream_id);
        if (position == 1 || tsid != previous_tsid) {
            if (position != 1) chunk += "</transponder>\n"sv;
            append_transponder_line(chunk, layout, record);
        }
        previous_tsid = tsid;
        append_channel_line(chunk, layout, record);
        ++written;
        if (chunk.size() >= chunk_size) {
            if (!output.write(chunk)) break;  // the failure sticks; commit reports it
            chunk.clear();
        }
    }
    if (count > 0) chunk += "</transponder>\n\n"sv;
    chunk += "</sat>\n\n"sv;
    chunk += "</zapit>\n"sv;
    output.write(chunk);

    if (!commit_output(ui, output)) return 0;
    set_status(ui, format_text(messages::channels_written, written));
    return 1;
}

}  // namespace quorvel
