// The zapit XML writer: sat, transponder and channel elements from sorted channel records.
#include "channellist/zapit_writer.h"

#include <array>
#include <charconv>
#include <string_view>

#include "channellist/channel_record.h"
#include "convert/messages.h"
#include "convert/opening.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

// What differs between the two layouts; everything else is written the same way. Every
// line ends in CR LF, the line end the receivers' files have.
struct LayoutText {
    std::string_view sat_end;             // after the diseqc value
    std::string_view after_frequency;     // between frequency and symbol_rate
    std::array<unsigned char, 8> fec;     // fec_inner for the codes 0 to 7
    int service_type_digits;
    std::string_view channel_end;         // after the service type
};

constexpr LayoutText new_layout_text{
    "\" position=\"0\">\r\n", "\" inversion=\"0\" symbol_rate=\"", {0, 0, 1, 2, 3, 5, 5, 7}, 2, "\"/>\r\n"};
constexpr LayoutText old_layout_text{
    "\">\r\n", "\" symbol_rate=\"", {0, 0, 1, 2, 3, 5, 4, 5}, 4, "\" channel_nr=\"0\"/>\r\n"};

const LayoutText& text_of(ZapitLayout layout) {
    return layout == ZapitLayout::old_layout ? old_layout_text : new_layout_text;
}

void append_number(std::string& out, unsigned long value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// The record holds MHz and kS/s; receivers read kHz and S/s.
void append_scaled(std::string& out, unsigned value) { append_number(out, value * 1000ul); }

// Receivers read the service type as hexadecimal.
void append_hex_padded(std::string& out, unsigned value, int digits) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value, 16).ptr;
    const auto length = static_cast<int>(end - text);
    if (length < digits) out.append(static_cast<std::size_t>(digits - length), '0');
    out.append(text, end);
}

void append_hex_field(std::string& out, const ChannelRecord& record, RecordField field) {
    char digits[5];
    format_field_hex(record, field, digits);
    out.append(digits, 4);
}

void append_sat_line(std::string& out, const LayoutText& layout, const std::string& sat_name, unsigned diseqc) {
    out += "<sat name=\""sv;
    write_xml_text(out, sat_name.c_str());
    out += "\" diseqc=\""sv;
    append_number(out, diseqc);
    out += layout.sat_end;
}

void append_transponder_line(std::string& out, const LayoutText& layout, const ChannelRecord& record) {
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
    out += "\">\r\n"sv;
}

void append_channel_line(std::string& out, const LayoutText& layout, const ChannelRecord& record) {
    out += "\t\t<channel service_id=\""sv;
    append_hex_field(out, record, RecordField::service_id);
    out += "\" name=\""sv;
    write_xml_text(out, record_name(record));
    out += "\" service_type=\""sv;
    append_hex_padded(out, field_value(record, RecordField::service_type), layout.service_type_digits);
    out += layout.channel_end;
}

}  // namespace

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

int write_zapit_xml(Ui& ui, std::string& output, RecordList* list, ZapitLayout layout_id, std::string& sat_name) {
    const LayoutText& layout = text_of(layout_id);
    if (sat_name.empty()) sat_name = unknown_sat_name;

    const std::int32_t count = list->count;
    output.reserve(output.size() + 256 + static_cast<std::size_t>(count) * 100);
    output += "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"sv;
    output += "<zapit>\r\n"sv;

    ChannelRecord record{};
    // The sat element carries the DiSEqC number of the first record in sorted order; an
    // empty list still gets a complete document.
    unsigned diseqc = count > 0 ? field_value(*static_cast<const ChannelRecord*>(list_peek(list, 1)),
                                              RecordField::diseqc)
                                : 0;
    append_sat_line(output, layout, sat_name, diseqc);

    unsigned previous_tsid = 0;
    int written = 0;
    for (std::int32_t position = 1; position <= count; ++position) {
        list_get(list, position, &record);
        const unsigned tsid = field_value(record, RecordField::transport_stream_id);
        if (position == 1 || tsid != previous_tsid) {
            if (position != 1) output += "</transponder>\r\n"sv;
            append_transponder_line(output, layout, record);
        }
        previous_tsid = tsid;
        append_channel_line(output, layout, record);
        ++written;
    }
    if (count > 0) output += "</transponder>\r\n\r\n"sv;
    output += "</sat>\r\n\r\n"sv;
    output += "</zapit>\r\n"sv;

    set_status(ui, format_text(messages::channels_written, written));
    return 1;
}

}  // namespace quorvel
