// Reads a binary DVB channel list into a sorted record list and hands it to the XML writer.
#include "channellist/channel_list.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "channellist/channel_record.h"
#include "channellist/record_list.h"
#include "channellist/zapit_writer.h"
#include "convert/messages.h"
#include "convert/opening.h"

namespace quorvel {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

void format_hex4(unsigned value, char* out) {
    out[0] = hex_digits[(value >> 12) & 0xF];
    out[1] = hex_digits[(value >> 8) & 0xF];
    out[2] = hex_digits[(value >> 4) & 0xF];
    out[3] = hex_digits[value & 0xF];
    out[4] = '\0';
}

// Bytes the receiver uses as markers inside names; they carry no text.
constexpr unsigned char name_markers[] = {0x86, 0x87, 0xF8};

bool has_magic(const ChannelRecord& record) {
    return std::memcmp(field_bytes(record, RecordField::magic), record_magic, place_of(RecordField::magic).width) == 0;
}

}  // namespace

void format_field_hex(const ChannelRecord& record, RecordField field, char* out) {
    // The field read in the machine's order and then pair-swapped gives the digits of the
    // big-endian value, the way the receiver's own tools print these ids.
    const unsigned char* bytes = field_bytes(record, field);
    format_hex4(static_cast<unsigned>(bytes[0]) | static_cast<unsigned>(bytes[1]) << 8, out);
    swap_hex_pairs(out);
}

char* remove_char(char* text, int byte_value) {
    const auto target = static_cast<unsigned char>(byte_value);
    char* to = text;
    for (const char* from = text; *from; ++from)
        if (static_cast<unsigned char>(*from) != target) *to++ = *from;
    *to = '\0';
    return text;
}

char* trim_spaces(char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ') --length;
    std::size_t start = 0;
    while (start < length && text[start] == ' ') ++start;
    std::memmove(text, text + start, length - start);
    text[length - start] = '\0';
    return text;
}

char* swap_hex_pairs(char* text) {
    std::swap(text[0], text[2]);
    std::swap(text[1], text[3]);
    return text;
}

bool prepare_record(ChannelRecord& record) {
    if (!has_magic(record)) return false;
    char* name = record_name(record);
    name[name_length_limit] = '\0';
    for (unsigned char marker : name_markers) remove_char(name, marker);
    trim_spaces(name);
    return true;
}

std::size_t clean_name(const ChannelRecord& record, char* out) {
    const char* name = record_name(record);
    std::size_t length = 0;
    std::size_t kept = 0;  // the length up to the last byte that is no blank
    for (std::size_t i = 0; i < name_length_limit && name[i] != '\0'; ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == name_markers[0] || byte == name_markers[1] || byte == name_markers[2]) continue;
        if (byte == ' ' && length == 0) continue;
        out[length++] = name[i];
        if (byte != ' ') kept = length;
    }
    return kept;
}

ChannelEntry entry_of(const ChannelRecord& record) {
    const auto value = [&](RecordField field) { return static_cast<std::uint16_t>(field_value(record, field)); };
    ChannelEntry entry;
    entry.service_id = value(RecordField::service_id);
    entry.transport_stream_id = value(RecordField::transport_stream_id);
    entry.original_network_id = value(RecordField::original_network_id);
    entry.frequency = value(RecordField::frequency);
    entry.symbol_rate = value(RecordField::symbol_rate);
    entry.fec = static_cast<std::uint8_t>(value(RecordField::fec));
    entry.polarization = static_cast<std::uint8_t>(value(RecordField::polarization));
    entry.diseqc = static_cast<std::uint8_t>(value(RecordField::diseqc));
    entry.service_type = static_cast<std::uint8_t>(value(RecordField::service_type));
    entry.name_length = static_cast<std::uint8_t>(clean_name(record, entry.name));
    return entry;
}

std::uint64_t entry_sort_key(const void* element) {
    const auto& entry = *static_cast<const ChannelEntry*>(element);
    return std::uint64_t{entry.transport_stream_id} << 16 | entry.service_id;
}

bool sort_channel_entries(RecordList* list) {
    return list->count == 0 || list_sort_by_key(list, entry_sort_key, 1);
}

bool order_channel_entries(std::span<const std::uint32_t> keys, std::span<std::uint32_t> order) {
    if (keys.empty()) return true;
    // The sort looks at nothing but the keys and where they stand, so a list of the keys
    // alone sorts as the list of the entries does, in a ninth of the memory.
    std::unique_ptr<RecordList, RecordListDelete> list(list_create(sizeof(std::uint32_t), nullptr, 0));
    if (!list) return false;
    for (const std::uint32_t& key : keys)
        if (!list_add(list.get(), &key, 1)) return false;
    const auto key_of = [](const void* element) -> std::uint64_t {
        std::uint32_t key;
        std::memcpy(&key, element, sizeof key);
        return key;
    };
    if (!list_sort_by_key(list.get(), key_of, 1)) return false;
    // Each element still lies in the slot it was added to, its index among the keys.
    std::copy_n(list->slot_at.get(), keys.size(), order.begin());
    return true;
}

int convert_channel_list_stream(Ui& ui, ByteSource& input, ZapitLayout layout, ByteSink& output,
                                std::string_view input_name) {
    return guard_conversion(ui, [&] {
        std::unique_ptr<RecordList, RecordListDelete> list(list_create(sizeof(ChannelEntry), nullptr, 0));
        if (!list) throw std::bad_alloc();
        std::string sat_name;
        // Read a whole number of records at a time, so that only the last read can end
        // inside one: that short tail is ignored. Short lists are the common case: the
        // reads start small and grow.
        constexpr std::size_t most_block_records = 16384;
        std::unique_ptr<ChannelRecord[]> block;
        std::size_t block_records = 0;
        std::size_t entry = 0;
        for (;;) {
            if (block_records < most_block_records) {
                block_records = block_records == 0 ? 512 : block_records * 2;
                block = std::make_unique_for_overwrite<ChannelRecord[]>(block_records);
            }
            char* const block_bytes = reinterpret_cast<char*>(block.get());
            const std::size_t got = input.read(block_bytes, block_records * record_size);
            for (std::size_t k = 0; k < got / record_size; ++k, ++entry) {
                const ChannelRecord& record = block[k];
                if (!has_magic(record)) {
                    // A read failure further on is what gets reported, as it would if the
                    // file had been read whole before its records were looked at.
                    while (input.read(block_bytes, block_records * record_size) > 0) {
                    }
                    if (input.failed()) return 0;
                    show_error(ui, format_text(messages::invalid_entry, std::string(input_name).c_str(),
                                               static_cast<int>(entry + 1)));
                    return 0;
                }
                const ChannelEntry channel = entry_of(record);
                if (entry == 0) sat_name.assign(channel.name, channel.name_length);
                if (!list_add(list.get(), &channel, 1)) throw std::bad_alloc();
            }
            if (got < block_records * record_size) break;
        }
        if (input.failed()) return 0;  // whoever attached the input reports it
        // An unsorted list written as if sorted would be a failure reported as success.
        if (!sort_channel_entries(list.get())) throw std::bad_alloc();
        return write_zapit_xml(ui, output, list.get(), layout, sat_name);
    });
}

int convert_channel_list_bytes(Ui& ui, std::string_view input, ZapitLayout layout, std::string& output,
                               std::string_view input_name) {
    StringSource source(input);
    std::string written;
    StringSink sink(written);
    const int result = convert_channel_list_stream(ui, source, layout, sink, input_name);
    if (result) output = std::move(written);
    return result;
}

int convert_channel_list(Ui& ui, const std::string& input_path, const std::string& output_path,
                         ZapitLayout layout) {
    return convert_file_streamed(ui, input_path, output_path, [&](Ui& held, ByteSource& input, ByteSink& output) {
        return convert_channel_list_stream(held, input, layout, output, input_path);
    });
}

}  // namespace quorvel
