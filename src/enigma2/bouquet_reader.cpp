// enigma2's bouquet files into the model: the index files, the userbouquets they name, and the references in them.
#include <array>
#include <climits>
#include <cstring>

#include "enigma2/enigma2.h"

namespace quorvel {

namespace {

// Reference flags: a directory or descent (a bouquet; alternatives descend without being a
// directory), a marker, a group of alternatives, invisible.
constexpr std::uint32_t flag_directory = 1 | 2 | 4;
constexpr std::uint32_t flag_marker = 64;
constexpr std::uint32_t flag_group = 128;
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
    // Reads a userbouquet's entries into bouquet; its name where name is given.
    bool read_userbouquet(std::string_view file, std::string_view from, int from_line, std::uint32_t bouquet,
                          std::string_view* name);
    std::optional<std::string_view> open_named(std::string_view file, std::string_view from, int from_line);

    const BouquetFileOpener& open_;
    ChannelModel& model_;
    ReceiverCounts& counts_;
    std::string& error_;
    std::size_t first_bouquet_;
    std::vector<std::string_view> reading_;  // the files being read, outermost first
    std::vector<BouquetEntry> entries_;
    std::vector<std::uint32_t> entry_bouquet_;
    struct TvBouquet {
        std::string name;
        std::uint32_t bouquet;
        bool merged;
    };
    std::vector<TvBouquet> tv_bouquets_;
};

std::optional<std::string_view> BouquetReader::open_named(std::string_view file, std::string_view from, int from_line) {
    // Userbouquets lie in the settings folder itself; a name that leaves it names nothing there.
    const bool inside = !file.empty() && file.find('/') == std::string_view::npos &&
                        file.find('\\') == std::string_view::npos && file != "." && file != "..";
    const auto bytes = inside ? open_(file) : std::nullopt;
    if (!bytes)
        fail(from, from_line,
             format_text("FROM BOUQUET names '%.*s', which is not in the folder.", static_cast<int>(file.size()), file.data()));
    return bytes;
}

bool BouquetReader::read_userbouquet(std::string_view file, std::string_view from, int from_line, std::uint32_t bouquet,
                                     std::string_view* name) {
    const auto bytes = open_named(file, from, from_line);
    if (!bytes) return false;
    reading_.push_back(file);
    bool ok = true;
    // The entry a #DESCRIPTION names: the last one this file added.
    std::size_t last_entry = SIZE_MAX;
    for_each_line(*bytes, [&](std::string_view line, int number) {
        std::string_view value;
        if (keyed(line, "#NAME", value)) {
            if (name && name->data() == nullptr) *name = value;
            return true;
        }
        if (keyed(line, "#DESCRIPTION", value)) {
            // Some images add "•provider" to a description and split it off again when reading.
            value = value.substr(0, value.find("\xE2\x80\xA2"));
            if (last_entry != SIZE_MAX) entries_[last_entry].name = model_.store_kept(value, true);
            last_entry = SIZE_MAX;
            return true;
        }
        if (!keyed(line, "#SERVICE", value)) return true;
        last_entry = SIZE_MAX;
        const auto reference = parse_reference(value);
        if (!reference) return ok = fail(file, number, "the service reference does not parse");
        if (reference->flags & flag_marker) {
            ++counts_.markers_left_out;
            return true;
        }
        if (reference->flags & (flag_directory | flag_group)) {
            const auto sub = bouquet_file_of(reference->path);
            if (!sub) return true;
            if (is_alternatives(*reference, *sub)) {
                ++counts_.alternatives_left_out;
                return true;
            }
            // A sub-bouquet's entries take its place; one that contains itself is read once.
            for (std::string_view open : reading_)
                if (open == *sub) return true;
            if (reading_.size() >= deepest_nesting) return true;
            return ok = read_userbouquet(*sub, file, number, bouquet, nullptr);
        }
        BouquetEntry entry;
        entry.set(Field::entry_service_type, reference->data[0]);
        if (!reference->path.empty()) {
            // A stream: its address in the path, played by whichever player the type names.
            const std::string url = percent_decoded(reference->path);
            entry.url = model_.store(url);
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
        entry.name = model_.store_kept(percent_decoded(reference->name), true);
        last_entry = entries_.size();
        entries_.push_back(entry);
        entry_bouquet_.push_back(bouquet);
        return true;
    });
    reading_.pop_back();
    return ok;
}

bool BouquetReader::read_index(const BouquetIndex& index, bool radio) {
    bool ok = true;
    for_each_line(index.bytes, [&](std::string_view line, int number) {
        std::string_view value;
        if (!keyed(line, "#SERVICE", value)) return true;
        const auto reference = parse_reference(value);
        if (!reference) return ok = fail(index.name, number, "the service reference does not parse");
        if (reference->flags & flag_marker) {
            ++counts_.markers_left_out;
            return true;
        }
        if (!(reference->flags & (flag_directory | flag_group))) return true;
        const auto file = bouquet_file_of(reference->path);
        if (!file) return true;
        if (is_alternatives(*reference, *file)) {
            ++counts_.alternatives_left_out;
            return true;
        }
        const auto bouquet_index = static_cast<std::uint32_t>(model_.bouquets.size());
        const std::size_t entries_before = entries_.size();
        std::string_view name;
        reading_.push_back(index.name);
        ok = read_userbouquet(*file, index.name, number, bouquet_index, &name);
        reading_.pop_back();
        if (!ok) return false;
        const TextRef stored =
            model_.store_kept(name.data() ? name : (radio ? "Favourites (Radio)" : "Favourites (TV)"), true);
        const std::string kept(model_.name_of(stored));
        if (radio) {
            // A radio userbouquet of a TV one's name adds to it, behind the TV entries.
            for (TvBouquet& tv : tv_bouquets_) {
                if (tv.merged || tv.name != kept) continue;
                tv.merged = true;
                for (std::size_t e = entries_before; e < entries_.size(); ++e) entry_bouquet_[e] = tv.bouquet;
                return true;
            }
        }
        Bouquet bouquet;
        bouquet.name = stored;
        bouquet.set(Field::hidden, (reference->flags & flag_invisible) ? 1 : 0);
        model_.bouquets.push_back(bouquet);
        if (!radio) tv_bouquets_.push_back({kept, bouquet_index, false});
        return true;
    });
    return ok;
}

// Each bouquet's entries contiguous, in the order they were read (TV before radio).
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
