// Writes the api 4 services.xml and ubouquets.xml by hand, in the receiver's own formatting.
#include <charconv>
#include <string_view>

#include "zapit/api4_model.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

// Writes the value in base 10 without padding; 24 bytes hold any long long with its sign, so
// to_chars always has room and its ptr marks the end of the digits.
void append_decimal(std::string& out, long long value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// The receiver reads ids with %x and types as plain hex; ids keep four digits as it writes them.
void append_hex(std::string& out, unsigned value, int width) {
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    // Pads with leading zeros up to width but never cuts: with width 4, 0x1a becomes "001a" and
    // 0x12345 stays "12345"; to_chars gives lowercase digits.
    for (auto length = end - digits; length < width; ++length) out += '0';
    out.append(digits, end);
}

// Each attribute helper appends a leading space and name="value", so they chain after an element's
// opening tag; text values are stripped and escaped by append_api4_text.
void append_attribute_text(std::string& out, std::string_view name, std::string_view utf8) {
    out += ' ';
    out += name;
    out += "=\""sv;
    append_api4_text(out, utf8);
    out += '"';
}

void append_attribute_decimal(std::string& out, std::string_view name, long long value) {
    out += ' ';
    out += name;
    out += "=\""sv;
    append_decimal(out, value);
    out += '"';
}

void append_attribute_hex(std::string& out, std::string_view name, unsigned value, int width) {
    out += ' ';
    out += name;
    out += "=\""sv;
    append_hex(out, value, width);
    out += '"';
}

// Both documents share this header and footer, and every line they hold ends in CR LF.
constexpr std::string_view header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<zapit api=\"4\">\r\n";
constexpr std::string_view footer = "</zapit>\r\n";

}  // namespace

namespace {

// How many bytes at i are no text: control codes, and U+0081, U+0082, U+0086, U+0087 and
// U+008A, the markers for emphasis and line breaks inside broadcast names (C2 xx in UTF-8).
std::size_t non_text_at(std::string_view utf8, std::size_t i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Every byte below 0x20 counts as one control code, tab, CR and LF included.
    if (c < 0x20) return 1;
    // A C2 lead byte counts only together with one of the marker bytes after it; a C2 at the very
    // end or before any other byte is kept, so "A\xC2\x86B" gives "AB" while "\xC2\xA0" stays as
    // it is.
    if (c == 0xC2 && i + 1 < utf8.size()) {
        const auto next = static_cast<unsigned char>(utf8[i + 1]);
        if (next == 0x81 || next == 0x82 || next == 0x86 || next == 0x87 || next == 0x8A) return 2;
    }
    return 0;
}

}  // namespace

std::string api4_name(std::string_view utf8) {
    std::string text;
    text.reserve(utf8.size());
    // The index moves by the skipped length or by one byte, so every other multibyte character is
    // copied byte by byte unchanged.
    for (std::size_t i = 0; i < utf8.size();) {
        if (std::size_t skip = non_text_at(utf8, i)) {
            i += skip;
            continue;
        }
        text += utf8[i++];
    }
    return text;
}

void append_api4_text(std::string& out, std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        if (std::size_t skip = non_text_at(utf8, i)) {
            i += skip;
            continue;
        }
        const char c = utf8[i++];
        // Only these four characters are escaped; attributes are always double-quoted, so an
        // apostrophe needs none.
        switch (c) {
        case '"': out += "&quot;"sv; break;
        case '&': out += "&amp;"sv; break;
        case '<': out += "&lt;"sv; break;
        case '>': out += "&gt;"sv; break;
        default: out += c;
        }
    }
}

std::string write_api4_services(const Api4ChannelList& list) {
    std::string out;
    out += header;
    for (const Api4Sat& sat : list.sats) {
        out += "\t<sat"sv;
        append_attribute_text(out, "name", sat.name);
        // Every sat element gets the list's single position, and diseqc and uncommited are written
        // as -1.
        append_attribute_decimal(out, "position", list.position);
        out += " diseqc=\"-1\" uncommited=\"-1\">\r\n"sv;
        for (const Api4Transponder& ts : sat.transponders) {
            out += "\t\t<TS"sv;
            append_attribute_hex(out, "id", ts.transport_stream_id, 4);
            append_attribute_hex(out, "on", ts.original_network_id, 4);
            append_attribute_decimal(out, "frq", ts.frequency_khz);
            // inv is always 2; the frequency goes out in kHz as stored.
            out += " inv=\"2\""sv;
            append_attribute_decimal(out, "sr", ts.symbol_rate);
            append_attribute_decimal(out, "fec", ts.fec);
            append_attribute_decimal(out, "pol", ts.polarization);
            append_attribute_decimal(out, "mod", ts.modulation);
            append_attribute_decimal(out, "sys", ts.system);
            out += ">\r\n"sv;
            for (const Api4Service& service : ts.services) {
                out += "\t\t\t<S"sv;
                append_attribute_hex(out, "i", service.service_id, 4);
                append_attribute_text(out, "n", service.name);
                // The service type is hex with no padding: 1 stays "1", 0x19 becomes "19".
                append_attribute_hex(out, "t", service.service_type, 1);
                out += " s=\"0\" num=\"0\" f=\"0\"/>\r\n"sv;
            }
            out += "\t\t</TS>\r\n"sv;
        }
        out += "\t</sat>\r\n"sv;
    }
    out += footer;
    return out;
}

std::string write_api4_bouquets(const Api4ChannelList& list) {
    std::string out;
    out += header;
    for (const Api4Bouquet& bouquet : list.bouquets) {
        out += "\t<Bouquet"sv;
        append_attribute_text(out, "name", bouquet.name);
        append_attribute_text(out, "hidden", bouquet.hidden);
        append_attribute_text(out, "locked", bouquet.locked);
        out += " epg=\"0\">\r\n"sv;
        for (const Api4BouquetEntry& entry : bouquet.entries) {
            out += "\t\t<S"sv;
            append_attribute_hex(out, "i", entry.service_id, 4);
            append_attribute_text(out, "n", entry.name);
            // t carries the transport stream id, and s repeats the list's position for each entry.
            append_attribute_hex(out, "t", entry.transport_stream_id, 4);
            append_attribute_hex(out, "on", entry.original_network_id, 4);
            append_attribute_decimal(out, "s", list.position);
            // An unmatched entry gets no frq attribute at all rather than frq="0".
            if (entry.matched) append_attribute_decimal(out, "frq", entry.frequency_mhz);
            out += "/>\r\n"sv;
        }
        out += "\t</Bouquet>\r\n"sv;
    }
    out += footer;
    return out;
}

}  // namespace quorvel
