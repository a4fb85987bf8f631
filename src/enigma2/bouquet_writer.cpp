// enigma2's bouquet files made from the model's bouquets: the two index files and a userbouquet per bouquet and kind.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "enigma2/enigma2.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

constexpr std::string_view own_prefix = "userbouquet.quorvel_"sv;

// zapit gives cable and terrestrial networks placeholder positions above every orbital one.
constexpr std::int32_t first_terrestrial_position = 0xE00;
constexpr std::int32_t first_cable_position = 0xF00;

bool is_radio(std::uint32_t service_type) { return service_type == 2 || service_type == 10; }

void append_upper_hex(std::string& to, std::uint32_t value) {
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    for (char* d = digits; d != end; ++d)
        if (*d >= 'a') *d = static_cast<char>(*d - 'a' + 'A');
    to.append(digits, end);
}

std::uint32_t value_or(std::uint32_t value, std::uint32_t fallback) { return value == no_value ? fallback : value; }

// A line's text: no control codes, which would end the line early.
void append_line_text(std::string& to, std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20) to += c;
}

// A reference's path and name, percent-encoded as enigma2 encodes them: the colon that
// separates the fields, the percent sign itself and the control codes.
void append_encoded(std::string& to, std::string_view text) {
    static constexpr char digits[] = "0123456789abcdef";
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || c == ':' || c == '%') {
            to += '%';
            to += digits[byte >> 4];
            to += digits[byte & 15];
        } else {
            to += c;
        }
    }
}

// The model's services by sid, tsid, onid and position, so that an entry names its service
// under the namespace lamedb gives its transponder, and takes the service's type where it
// has none of its own (zapit's bouquets give none).
struct ListedService {
    std::uint32_t name_space;
    std::uint32_t service_type;
};

class ServiceIndex {
public:
    explicit ServiceIndex(const ChannelModel& model) {
        keyed_.reserve(model.services.size());
        for (const Network& network : model.networks) {
            const auto position = static_cast<std::int32_t>(value_or(network.get(Field::position), 0));
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const Transponder& ts = model.transponders[network.first_transponder + t];
                const std::uint32_t name_space = ts.has(Field::name_space) ? ts.get(Field::name_space)
                                                                           : enigma2_namespace(network.kind, position, ts);
                const std::uint32_t mhz = value_or(ts.get(Field::frequency), 0) / 1000;
                for (std::uint32_t s = 0; s < ts.service_count; ++s) {
                    const Service& service = model.services[ts.first_service + s];
                    keyed_.push_back({key(value_or(service.service_id, 0), value_or(ts.get(Field::transport_stream_id), 0),
                                          value_or(ts.get(Field::original_network_id), 0), position),
                                      mhz, {name_space, service.service_type}});
                }
            }
        }
        std::stable_sort(keyed_.begin(), keyed_.end(), [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    }

    // The entry's service; the one on the entry's frequency where several transponders at
    // one position share the ids.
    std::optional<ListedService> find(const BouquetEntry& entry) const {
        const std::uint64_t wanted = key(value_or(entry.get(Field::entry_service_id), 0),
                                         value_or(entry.get(Field::entry_transport_stream_id), 0),
                                         value_or(entry.get(Field::entry_original_network_id), 0),
                                         static_cast<std::int32_t>(value_or(entry.get(Field::entry_position), 0)));
        auto it = std::lower_bound(keyed_.begin(), keyed_.end(), wanted,
                                   [](const Keyed& k, std::uint64_t w) { return k.key < w; });
        if (it == keyed_.end() || it->key != wanted) return std::nullopt;
        const std::uint32_t mhz = entry.get(Field::entry_frequency);
        if (mhz == no_value) return it->service;
        auto nearest = it;
        const auto distance = [&](auto k) { return k->mhz > mhz ? k->mhz - mhz : mhz - k->mhz; };
        for (auto same = it; same != keyed_.end() && same->key == wanted; ++same)
            if (distance(same) < distance(nearest)) nearest = same;
        return nearest->service;
    }

private:
    static std::uint64_t key(std::uint32_t sid, std::uint32_t tsid, std::uint32_t onid, std::int32_t position) {
        return std::uint64_t{sid & 0xFFFF} << 48 | std::uint64_t{tsid & 0xFFFF} << 32 |
               std::uint64_t{onid & 0xFFFF} << 16 | (static_cast<std::uint32_t>(position) & 0xFFFF);
    }
    struct Keyed {
        std::uint64_t key;
        std::uint32_t mhz;
        ListedService service;
    };
    std::vector<Keyed> keyed_;
};

// An entry whose service is not in the list: its namespace by enigma2's rule from what the
// entry says (its position and frequency; the polarization it cannot say).
std::uint32_t entry_namespace(const BouquetEntry& entry) {
    const auto position = static_cast<std::int32_t>(value_or(entry.get(Field::entry_position), 0));
    const NetworkKind kind = position >= first_cable_position         ? NetworkKind::cable
                             : position >= first_terrestrial_position ? NetworkKind::terrestrial
                                                                      : NetworkKind::sat;
    Transponder ts;
    ts.set(Field::transport_stream_id, value_or(entry.get(Field::entry_transport_stream_id), 0));
    ts.set(Field::original_network_id, value_or(entry.get(Field::entry_original_network_id), 0));
    if (entry.has(Field::entry_frequency)) ts.set(Field::frequency, entry.get(Field::entry_frequency) * 1000);
    return enigma2_namespace(kind, position, ts);
}

std::string userbouquet_name(std::size_t number, bool radio) {
    std::string name(own_prefix);
    if (number < 10) name += '0';
    name += std::to_string(number);
    name += radio ? ".radio"sv : ".tv"sv;
    return name;
}

}  // namespace

std::vector<BouquetFile> make_enigma2_bouquet_files(const ChannelModel& model, ReceiverCounts& counts) {
    (void)counts;  // every entry has its form in enigma2; nothing is left out
    std::vector<BouquetFile> files;
    BouquetFile tv{"bouquets.tv", "#NAME Bouquets (TV)\r\n"};
    BouquetFile radio{"bouquets.radio", "#NAME Bouquets (Radio)\r\n"};
    std::optional<ServiceIndex> index;
    const auto listed = [&](const BouquetEntry& entry) {
        if (!index) index.emplace(model);
        return index->find(entry);
    };
    // A bouquet read from enigma2's files keeps its file's name, where that cannot be taken for
    // another file of the folder and no other bouquet has it: a file read in two places (a
    // bouquet shown inside two others) may hold other entries in each, where a bouquet it
    // shows leads back to one of them. Listed bouquets choose first; the others are numbered.
    std::vector<std::string> kept_names(model.bouquets.size());
    std::unordered_set<std::string> taken;
    for (const bool nested : {false, true}) {
        for (std::size_t b = 0; b < model.bouquets.size(); ++b) {
            const Bouquet& bouquet = model.bouquets[b];
            if (bouquet.nested != nested || bouquet.kind == BouquetKind::mixed || bouquet.is_marker()) continue;
            const std::string_view kept = model.name_of(bouquet.file);
            const auto ends = [&](std::string_view end) {
                return kept.size() > end.size() && kept.substr(kept.size() - end.size()) == end;
            };
            const bool radio_kind = bouquet.kind == BouquetKind::radio;
            std::string name = (ends(".tv"sv) || ends(".radio"sv)) && kept != "bouquets.tv"sv && kept != "bouquets.radio"sv
                                   ? std::string(kept)
                                   : userbouquet_name(b + 1, radio_kind);
            for (std::size_t number = b + 1; taken.count(name) != 0; number += model.bouquets.size())
                name = userbouquet_name(number, radio_kind);
            taken.insert(name);
            kept_names[b] = std::move(name);
        }
    }
    const auto file_name = [&](std::size_t b, bool radio_kind) {
        return kept_names[b].empty() ? userbouquet_name(b + 1, radio_kind) : kept_names[b];
    };
    const auto bouquet_line = [&](std::string& to, std::size_t b, bool radio_kind, bool hidden) {
        to += hidden ? (radio_kind ? "#SERVICE 1:519:2:0:0:0:0:0:0:0:FROM BOUQUET \""
                                   : "#SERVICE 1:519:1:0:0:0:0:0:0:0:FROM BOUQUET \"")
                     : (radio_kind ? "#SERVICE 1:7:2:0:0:0:0:0:0:0:FROM BOUQUET \""
                                   : "#SERVICE 1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"");
        to += file_name(b, radio_kind);
        to += "\" ORDER BY bouquet\r\n";
    };
    // A line enigma2 wrote and this program keeps as it was, with the name enigma2 shows.
    const auto kept_reference = [&](std::string& out, TextRef reference, TextRef name) {
        out += "#SERVICE ";
        append_line_text(out, model.name_of(reference));
        out += "\r\n";
        if (name.length == 0) return;
        out += "#DESCRIPTION ";
        append_line_text(out, model.name_of(name));
        out += "\r\n";
    };
    const auto kept_line = [&](std::string& out, const BouquetEntry& entry) {
        kept_reference(out, entry.reference, entry.name);
    };

    for (std::size_t b = 0; b < model.bouquets.size(); ++b) {
        const Bouquet& bouquet = model.bouquets[b];
        if (bouquet.is_marker()) {
            kept_reference(bouquet.kind == BouquetKind::radio ? radio.bytes : tv.bytes, bouquet.marker, bouquet.name);
            continue;
        }
        std::string header = "#NAME ";
        append_line_text(header, model.name_of(bouquet.name));
        header += "\r\n";
        std::string lines[2] = {header, header};  // TV, radio
        // enigma2's own bouquets are the one kind or the other whatever they hold; zapit's are
        // split by their entries, and an empty one is still a TV bouquet.
        const bool whole = bouquet.kind != BouquetKind::mixed;
        const int own_kind = bouquet.kind == BouquetKind::radio ? 1 : 0;
        bool has[2] = {!whole && bouquet.entry_count == 0, false};
        if (whole) has[own_kind] = true;
        for (std::uint32_t e = 0; e < bouquet.entry_count; ++e) {
            const BouquetEntry& entry = model.entries[bouquet.first_entry + e];
            if (entry.kind == EntryKind::marker) {
                kept_line(lines[own_kind], entry);
                continue;
            }
            if (entry.kind == EntryKind::bouquet) {
                const Bouquet& sub = model.bouquets[entry.sub_bouquet];
                if (sub.alternatives) {
                    // The line as read where it still names the file the group is written to.
                    const std::string name = file_name(entry.sub_bouquet, sub.kind == BouquetKind::radio);
                    const std::string_view reference = model.name_of(entry.reference);
                    if (reference.find("\"" + name + "\"") != std::string_view::npos) {
                        kept_line(lines[own_kind], entry);
                    } else {
                        lines[own_kind] += "#SERVICE 1:134:1:0:0:0:0:0:0:0:FROM BOUQUET \"" + name +
                                           "\" ORDER BY bouquet\r\n";
                    }
                    continue;
                }
                bouquet_line(lines[own_kind], entry.sub_bouquet, sub.kind == BouquetKind::radio,
                             sub.get(Field::hidden) == 1);
                continue;
            }
            const bool stream = entry.url.length != 0;
            const bool known = entry.has(Field::entry_name_space) && entry.has(Field::entry_service_type);
            const std::optional<ListedService> service = stream || known ? std::nullopt : listed(entry);
            std::uint32_t type = entry.get(Field::entry_service_type);
            if (type == no_value) type = service && service->service_type != no_value ? service->service_type : 1;
            const int kind = whole ? own_kind : is_radio(type) ? 1 : 0;
            has[kind] = true;
            std::string& out = lines[kind];
            if (stream && entry.reference.length != 0) {
                kept_line(out, entry);
                continue;
            }
            if (stream) {
                const std::string_view name = model.name_of(entry.name);
                out += "#SERVICE 4097:0:";
                append_upper_hex(out, type);
                out += ":0:0:0:0:0:0:0:";
                append_encoded(out, model.name_of(entry.url));
                out += ':';
                append_encoded(out, name);
                out += "\r\n#DESCRIPTION ";
                append_line_text(out, name);
                out += "\r\n";
                continue;
            }
            out += "#SERVICE 1:0:";
            append_upper_hex(out, type);
            out += ':';
            append_upper_hex(out, value_or(entry.get(Field::entry_service_id), 0));
            out += ':';
            append_upper_hex(out, value_or(entry.get(Field::entry_transport_stream_id), 0));
            out += ':';
            append_upper_hex(out, value_or(entry.get(Field::entry_original_network_id), 0));
            out += ':';
            append_upper_hex(out, entry.has(Field::entry_name_space) ? entry.get(Field::entry_name_space)
                                  : service                          ? service->name_space
                                                                     : entry_namespace(entry));
            out += ":0:0:0:\r\n";
            // A name an enigma2 bouquet gives its channel, which enigma2 shows for the channel's own.
            if (entry.named && entry.name.length != 0) {
                out += "#DESCRIPTION ";
                append_line_text(out, model.name_of(entry.name));
                out += "\r\n";
            }
        }
        for (int kind = 0; kind < 2; ++kind) {
            if (!has[kind]) continue;
            // A bouquet shown inside another is named there alone.
            if (!bouquet.nested)
                bouquet_line(kind == 1 ? radio.bytes : tv.bytes, b, kind == 1, whole && bouquet.get(Field::hidden) == 1);
            // A file two entries name was read, and is written, once.
            files.push_back({file_name(b, kind == 1), std::move(lines[kind])});
        }
    }
    files.insert(files.begin(), std::move(radio));
    files.insert(files.begin(), std::move(tv));
    return files;
}

bool is_own_userbouquet(std::string_view file_name) {
    if (file_name.substr(0, own_prefix.size()) != own_prefix) return false;
    std::string_view rest = file_name.substr(own_prefix.size());
    const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
    if (digits == 0) return false;
    rest.remove_prefix(digits);
    return rest == ".tv"sv || rest == ".radio"sv;
}

}  // namespace quorvel
