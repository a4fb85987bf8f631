// The 64-byte channel-list record: its field layout, its sort key and the text helpers for its name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvel {

inline constexpr std::size_t record_size = 64;

// One record as it stands in the file.
struct ChannelRecord {
    unsigned char bytes[record_size];
};
static_assert(sizeof(ChannelRecord) == record_size);

// The fields that are read; the bytes between them carry nothing we use.
enum class RecordField {
    magic,
    service_id,
    frequency,
    symbol_rate,
    fec,
    polarization,
    diseqc,
    service_type,
    transport_stream_id,
    name,
    original_network_id,
};

struct FieldPlace {
    RecordField field;
    std::size_t offset;
    std::size_t width;
};

// The record layout in one place. Numbers of two bytes are big-endian; the name is 8-bit
// text ended by a zero byte or by the end of the field.
inline constexpr std::array<FieldPlace, 11> record_layout{{
    {RecordField::magic, 0, 4},
    {RecordField::service_id, 4, 2},
    {RecordField::frequency, 8, 2},
    {RecordField::symbol_rate, 10, 2},
    {RecordField::fec, 12, 1},
    {RecordField::polarization, 14, 1},
    {RecordField::diseqc, 15, 1},
    {RecordField::service_type, 27, 1},
    {RecordField::transport_stream_id, 30, 2},
    {RecordField::name, 32, 24},
    {RecordField::original_network_id, 62, 2},
}};

constexpr const FieldPlace& place_of(RecordField field) {
    return record_layout[static_cast<std::size_t>(field)];
}

constexpr bool layout_is_consistent() {
    for (std::size_t i = 0; i < record_layout.size(); ++i) {
        const FieldPlace& place = record_layout[i];
        if (static_cast<std::size_t>(place.field) != i) return false;
        if (place.width == 0 || place.offset + place.width > record_size) return false;
        if (i > 0 && record_layout[i - 1].offset + record_layout[i - 1].width > place.offset) return false;
    }
    return true;
}
static_assert(layout_is_consistent(), "fields in order, inside the record, not overlapping");

inline constexpr char record_magic[] = "DVSO";
// Names keep at most this many bytes: the last byte of the field is always a zero.
inline constexpr std::size_t name_length_limit = 23;

inline const unsigned char* field_bytes(const ChannelRecord& record, RecordField field) {
    return record.bytes + place_of(field).offset;
}
inline unsigned char* field_bytes(ChannelRecord& record, RecordField field) {
    return record.bytes + place_of(field).offset;
}

// The field's bytes as a big-endian number (a single byte as itself).
inline unsigned field_value(const ChannelRecord& record, RecordField field) {
    const unsigned char* bytes = field_bytes(record, field);
    unsigned value = 0;
    for (std::size_t i = 0; i < place_of(field).width; ++i) value = value << 8 | bytes[i];
    return value;
}

inline char* record_name(ChannelRecord& record) {
    return reinterpret_cast<char*>(field_bytes(record, RecordField::name));
}
inline const char* record_name(const ChannelRecord& record) {
    return reinterpret_cast<const char*>(field_bytes(record, RecordField::name));
}

// Four lowercase hex digits of a two-byte field, most significant first, into out (5 bytes).
void format_field_hex(const ChannelRecord& record, RecordField field, char* out);

// Checks the magic, cuts and cleans the name. False when the magic is wrong; the record is
// then left as it was.
bool prepare_record(ChannelRecord& record);

// The name as prepare_record leaves it, from a record that is not cleaned in place: into
// out (room for name_length_limit bytes, not zero-terminated); its length.
std::size_t clean_name(const ChannelRecord& record, char* out);

// What the XML writer needs of a record, its name cleaned: the element of the conversion's
// list. Much smaller than the record, so a long list takes less fresh memory to hold.
struct ChannelEntry {
    std::uint16_t service_id, transport_stream_id, original_network_id, frequency, symbol_rate;
    std::uint8_t fec, polarization, diseqc, service_type;
    std::uint8_t name_length;
    char name[name_length_limit];
};

// The entry of a record with the magic.
ChannelEntry entry_of(const ChannelRecord& record);

// What the list is sorted by: the transport stream id, then the service id, both unsigned.
std::uint64_t entry_sort_key(const void* entry);

// In-place text edits on zero-terminated texts; each returns its text.
char* remove_char(char* text, int byte_value);
char* trim_spaces(char* text);
// abcd becomes cdab.
char* swap_hex_pairs(char* text);

}  // namespace quorvel
