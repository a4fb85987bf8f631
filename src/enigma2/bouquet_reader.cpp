// enigma2's bouquet files into the model: the index files, the userbouquets they name, and the references in them.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "enigma2/enigma2.h"

namespace quorvel {

namespace {

// Reference flags: a directory or descent (a bouquet; alternatives descend without being a
// directory), a marker, a group of alternatives, a numbered marker, invisible.
constexpr std::uint32_t flag_directory = 1 | 2 | 4;
constexpr std::uint32_t flag_marker = 64;
constexpr std::uint32_t flag_group = 128;
constexpr std::uint32_t flag_numbered = 256;
constexpr std::uint32_t flag_invisible = 512;

// Sub-bouquets nest no deeper than this; deeper ones are a cycle or a broken folder.
constexpr std::size_t deepest_nesting = 16;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::uint32_t> parse_number(std::string_view text, int base) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        const int digit = hex_digit(c);
        if (digit < 0 || digit >= base) return std::nullopt;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// References write ':', '%' and control codes in their path and name as %xx.
std::string percent_decoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// type:flags:d0:...:d7:path[:name], type and flags decimal, the d values hexadecimal.
struct Reference {
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    std::array<std::uint32_t, 8> data{};
    std::string_view path;
    std::string_view name;
};

std::optional<Reference> parse_reference(std::string_view text) {
    Reference reference;
    for (int i = 0; i < 10; ++i) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const auto value = parse_number(text.substr(0, colon), i < 2 ? 10 : 16);
        if (!value) return std::nullopt;
        if (i == 0) reference.type = *value;
        else if (i == 1) reference.flags = *value;
        else reference.data[static_cast<std::size_t>(i - 2)] = *value;
        text.remove_prefix(colon + 1);
    }
    const std::size_t colon = text.find(':');
    reference.path = text.substr(0, colon);
    if (colon != std::string_view::npos) reference.name = text.substr(colon + 1);
    return reference;
}

// The file a directory reference names: FROM BOUQUET "file" ..., or the legacy bare file name.
std::optional<std::string_view> bouquet_file_of(std::string_view path) {
    constexpr std::string_view from = "FROM BOUQUET \"";
    if (path.substr(0, from.size()) == from) {
        path.remove_prefix(from.size());
        const std::size_t quote = path.find('"');
        if (quote == std::string_view::npos) return std::nullopt;
        return path.substr(0, quote);
    }
    // Queries (FROM SATELLITES, FROM PROVIDERS) are lists enigma2 makes itself, no file.
    if (path.empty() || path.find(' ') != std::string_view::npos || path.find('(') != std::string_view::npos)
        return std::nullopt;
    return path;
}

// A title or a spacer, which names no channel: a marker (numbered or not), or an entry that is
// only invisible and names nothing else.
bool is_marker(const Reference& reference) {
    if (reference.flags & (flag_directory | flag_group)) return false;
    if (reference.flags & (flag_marker | flag_numbered)) return true;
    return (reference.flags & flag_invisible) && reference.path.empty() && reference.data[1] == 0 &&
           reference.data[2] == 0 && reference.data[3] == 0 && reference.data[4] == 0;
}

bool is_alternatives(const Reference& reference, std::string_view file) {
    return (reference.flags & flag_group) != 0 || file.substr(0, 13) == "alternatives.";
}

// One line of a bouquet file: "#KEY value" or "#KEY: value", the CR of a CR LF dropped.
bool keyed(std::string_view line, std::string_view key, std::string_view& value) {
    if (line.substr(0, key.size()) != key) return false;
    line.remove_prefix(key.size());
    const bool colon = !line.empty() && line.front() == ':';
    if (colon) line.remove_prefix(1);
    if (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    else if (!line.empty() && !colon) return false;  // another key that begins alike
    value = line;
    return true;
}

template <typename Each>
void for_each_line(std::string_view bytes, Each each) {
    int number = 0;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!each(line, ++number)) return;
    }
}

class BouquetReader {
public:
    BouquetReader(const BouquetFileOpener& open, ChannelModel& model, ReceiverCounts& counts, std::string& error)
        : open_(open), model_(model), counts_(counts), error_(error), first_bouquet_(model.bouquets.size()) {}

    bool read_index(const BouquetIndex& index, bool radio);
    void place();

private:
    bool fail(std::string_view file, int line, const std::string& what) {
        error_ = format_text("ERROR:\r\n\r\n'%.*s', line %d: %s", static_cast<int>(file.size()), file.data(), line,
                             what.c_str());
        return false;
    }
    // Reads the userbouquet a line of from names as a bouquet of its own; added is its index,
    // or none where the folder lacks the file (enigma2 loads the others without it).
    bool add_bouquet(std::string_view file, std::string_view from, int from_line, BouquetKind kind, bool nested,
                     bool hidden, std::optional<std::uint32_t>& added, bool alternatives = false);
    bool read_entries(std::string_view file, std::string_view bytes, std::uint32_t bouquet, std::string_view& name);
    void add_entry(const BouquetEntry& entry, std::uint32_t bouquet) {
        entries_.push_back(entry);
        entry_bouquet_.push_back(bouquet);
    }

    const BouquetFileOpener& open_;
    ChannelModel& model_;
    ReceiverCounts& counts_;
    std::string& error_;
    std::size_t first_bouquet_;
    std::vector<std::string_view> reading_;  // the files being read, outermost first
    std::vector<BouquetEntry> entries_;
    std::vector<std::uint32_t> entry_bouquet_;
};

bool BouquetReader::add_bouquet(std::string_view file, std::string_view from, int from_line, BouquetKind kind,
                                bool nested, bool hidden, std::optional<std::uint32_t>& added, bool alternatives) {
    added.reset();
    // Userbouquets lie in the settings folder itself; a name that leaves it is refused.
    const bool inside = !file.empty() && file.find('/') == std::string_view::npos &&
                        file.find('\\') == std::string_view::npos && file != "." && file != "..";
    if (!inside)
        return fail(from, from_line,
                    format_text("FROM BOUQUET names '%.*s', which is outside the folder.", static_cast<int>(file.size()),
                                file.data()));
    const auto bytes = open_(file);
    if (!bytes) {
        auto& missing = counts_.missing_bouquet_files;
        if (std::find(missing.begin(), missing.end(), file) == missing.end()) missing.emplace_back(file);
        return true;
    }
    const auto index = static_cast<std::uint32_t>(model_.bouquets.size());
    Bouquet bouquet;
    bouquet.kind = kind;
    bouquet.nested = nested;
    bouquet.alternatives = alternatives;
    bouquet.set(Field::hidden, hidden ? 1 : 0);
    bouquet.file = model_.store(file);
    model_.bouquets.push_back(bouquet);
    std::string_view name;
    reading_.push_back(file);
    const bool ok = read_entries(file, *bytes, index, name);
    reading_.pop_back();
    if (!ok) return false;
    const bool radio = kind == BouquetKind::radio;
    model_.bouquets[index].name =
        model_.store_kept(name.data() ? name : (radio ? "Favourites (Radio)" : "Favourites (TV)"), true);
    added = index;
    return true;
}

bool BouquetReader::read_entries(std::string_view file, std::string_view bytes, std::uint32_t bouquet,
                                 std::string_view& name) {
    bool ok = true;
    // The entry a #DESCRIPTION names: the last one this file added.
    std::size_t last_entry = SIZE_MAX;
    for_each_line(bytes, [&](std::string_view line, int number) {
        std::string_view value;
        if (keyed(line, "#NAME", value)) {
            if (name.data() == nullptr) name = value;
            return true;
        }
        if (keyed(line, "#DESCRIPTION", value)) {
            // Some images add "•provider" to a description and split it off again when reading.
            value = value.substr(0, value.find("\xE2\x80\xA2"));
            if (last_entry != SIZE_MAX) {
                entries_[last_entry].name = model_.store_kept(value, true);
                entries_[last_entry].named = true;
            }
            last_entry = SIZE_MAX;
            return true;
        }
        if (!keyed(line, "#SERVICE", value)) return true;
        last_entry = SIZE_MAX;
        const auto reference = parse_reference(value);
        if (!reference) return ok = fail(file, number, "the service reference does not parse");
        BouquetEntry entry;
        entry.name = model_.store_kept(percent_decoded(reference->name), true);
        entry.named = entry.name.length != 0;
        if (is_marker(*reference)) {
            entry.kind = EntryKind::marker;
            entry.reference = model_.store(value);
            last_entry = entries_.size();
            add_entry(entry, bouquet);
            return true;
        }
        if (reference->flags & (flag_directory | flag_group)) {
            const auto sub = bouquet_file_of(reference->path);
            if (!sub) return true;
            // A group of alternatives is a file of its own too, whose first channel that tunes
            // the entry plays; kept whole, its line as it was.
            const bool alternatives = is_alternatives(*reference, *sub);
            // A bouquet that contains itself is read once.
            for (std::string_view open : reading_)
                if (open == *sub) return true;
            if (reading_.size() >= deepest_nesting) return true;
            std::optional<std::uint32_t> added;
            const BouquetKind kind = model_.bouquets[bouquet].kind;
            if (!add_bouquet(*sub, file, number, kind, true, (reference->flags & flag_invisible) != 0, added,
                             alternatives))
                return ok = false;
            if (!added) return true;
            entry.kind = EntryKind::bouquet;
            entry.sub_bouquet = *added;
            if (alternatives) entry.reference = model_.store(value);
            last_entry = entries_.size();
            add_entry(entry, bouquet);
            return true;
        }
        entry.set(Field::entry_service_type, reference->data[0]);
        if (!reference->path.empty()) {
            // A stream: its address in the path, played by whichever player the type names.
            const std::string url = percent_decoded(reference->path);
            entry.url = model_.store(url);
            entry.kind = EntryKind::stream;
            entry.reference = model_.store(value);
        } else {
            const std::uint32_t name_space = reference->data[4];
            if (reference->data[1] > 0xFFFF || reference->data[2] > 0xFFFF || reference->data[3] > 0xFFFF)
                return ok = fail(file, number, "the service reference holds an id beyond 16 bits");
            entry.set(Field::entry_service_id, reference->data[1]);
            entry.set(Field::entry_transport_stream_id, reference->data[2]);
            entry.set(Field::entry_original_network_id, reference->data[3]);
            entry.set(Field::entry_name_space, name_space);
            // A satellite's namespace holds its position, East, in tenths; cable, terrestrial
            // and IPTV namespaces (FFFF, EEEE, DDDD) hold none.
            const std::uint32_t east = name_space >> 16;
            if (east < 3600) entry.set(Field::entry_position, static_cast<std::uint32_t>(east > 1800 ? static_cast<int>(east) - 3600 : static_cast<int>(east)));
        }
        last_entry = entries_.size();
        add_entry(entry, bouquet);
        return true;
    });
    return ok;
}

bool BouquetReader::read_index(const BouquetIndex& index, bool radio) {
    bool ok = true;
    // The marker a #DESCRIPTION names: the one read last.
    std::size_t last_marker = SIZE_MAX;
    for_each_line(index.bytes, [&](std::string_view line, int number) {
        std::string_view value;
        if (keyed(line, "#DESCRIPTION", value)) {
            if (last_marker != SIZE_MAX) model_.bouquets[last_marker].name = model_.store_kept(value, true);
            last_marker = SIZE_MAX;
            return true;
        }
        if (!keyed(line, "#SERVICE", value)) return true;
        last_marker = SIZE_MAX;
        const auto reference = parse_reference(value);
        if (!reference) return ok = fail(index.name, number, "the service reference does not parse");
        if (is_marker(*reference)) {
            // A title or spacer between the bouquets, kept in its place among them.
            Bouquet marker;
            marker.kind = radio ? BouquetKind::radio : BouquetKind::tv;
            marker.marker = model_.store(value);
            marker.name = model_.store_kept(percent_decoded(reference->name), true);
            marker.first_entry = 0;
            model_.bouquets.push_back(marker);
            last_marker = model_.bouquets.size() - 1;
            return true;
        }
        if (!(reference->flags & (flag_directory | flag_group))) return true;
        const auto file = bouquet_file_of(reference->path);
        if (!file) return true;
        if (is_alternatives(*reference, *file)) {
            ++counts_.alternatives_left_out;
            return true;
        }
        std::optional<std::uint32_t> added;
        reading_.push_back(index.name);
        ok = add_bouquet(*file, index.name, number, radio ? BouquetKind::radio : BouquetKind::tv, false,
                         (reference->flags & flag_invisible) != 0, added);
        reading_.pop_back();
        return ok;
    });
    return ok;
}

// Each bouquet's entries contiguous, in the order they were read.
void BouquetReader::place() {
    const std::size_t bouquets = model_.bouquets.size() - first_bouquet_;
    std::vector<std::uint32_t> start(bouquets + 1, 0);
    for (std::uint32_t b : entry_bouquet_) ++start[b - first_bouquet_ + 1];
    const auto first_entry = static_cast<std::uint32_t>(model_.entries.size());
    for (std::size_t b = 0; b < bouquets; ++b) {
        Bouquet& bouquet = model_.bouquets[first_bouquet_ + b];
        bouquet.first_entry = first_entry + start[b];
        bouquet.entry_count = start[b + 1];
        start[b + 1] += start[b];
    }
    model_.entries.resize(first_entry + entries_.size());
    for (std::size_t e = 0; e < entries_.size(); ++e)
        model_.entries[first_entry + start[entry_bouquet_[e] - first_bouquet_]++] = entries_[e];
}

}  // namespace

bool read_enigma2_bouquets(std::span<const BouquetIndex> indexes, const BouquetFileOpener& open, ChannelModel& model,
                           ReceiverCounts& counts, std::string& error) {
    BouquetReader reader(open, model, counts, error);
    for (const BouquetIndex& index : indexes) {
        const bool radio = index.name.size() >= 6 && index.name.substr(index.name.size() - 6) == ".radio";
        if (!reader.read_index(index, radio)) return false;
    }
    reader.place();
    return true;
}

}  // namespace quorvel
