// Playlists of the receiver's streams, one per bouquet and one of them all, written from the channel model.
#include <charconv>
#include <string>
#include <vector>

#include "enigma2/enigma2.h"
#include "m3u/m3u.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

// zapit gives cable and terrestrial networks placeholder positions above every orbital one.
constexpr std::int32_t first_terrestrial_position = 0xE00;
constexpr std::int32_t first_cable_position = 0xF00;
// Lines are gathered in memory and handed to the sink once they reach this size, 1 MiB, so a large
// list goes out in a few large writes rather than one per line.
constexpr std::size_t block_size = std::size_t{1} << 20;

// Fields the source did not give read as no_value, so a channel without a service type is written
// as type 1 and missing ids as 0.
std::uint32_t value_or(std::uint32_t value, std::uint32_t fallback) { return value == no_value ? fallback : value; }

// Base-16 digits with no prefix or padding; 20 chars hold the 16 digits of any 64-bit value. With
// upper set, a to f become A to F, as enigma2 references use, while Neutrino ids stay lower case.
void append_hex(std::string& to, std::uint64_t value, bool upper) {
    char digits[20];
    char* end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    if (upper)
        for (char* d = digits; d != end; ++d)
            if (*d >= 'a') *d = static_cast<char>(*d - 'a' + 'A');
    to.append(digits, end);
}

void append_number(std::string& to, unsigned value) {
    char digits[12];
    to.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// At or above 0xF00 is cable, from 0xE00 terrestrial, and everything below, negative western
// positions included, is satellite.
NetworkKind kind_of_position(std::int32_t position) {
    return position >= first_cable_position         ? NetworkKind::cable
           : position >= first_terrestrial_position ? NetworkKind::terrestrial
                                                    : NetworkKind::sat;
}

// zapit's frequency id of a transponder: whole MHz, rounded, for satellite; units of
// 100 kHz for cable; MHz cut from Hz for terrestrial.
std::uint32_t frequency_id(NetworkKind kind, std::uint32_t khz) {
    // Cable at 346000 kHz gives 3460, terrestrial at 674000 kHz gives 674, and a satellite's
    // 11493750 kHz rounds to 11494.
    if (kind == NetworkKind::cable) return khz / 100;
    if (kind == NetworkKind::terrestrial) return khz / 1000;
    return (khz + 500) / 1000;
}

// What one line of a playlist says, and which of the two addresses can be made of it.
struct Item {
    StreamChannel channel;
    bool has_reference = false;  // enigma2's reference can be made
    bool has_id = false;         // Neutrino's id can be made
    // Set for a channel that is not on a satellite, so its position is a placeholder rather than
    // an orbital one; it is counted for Neutrino playlists.
    bool assumed_position = false;
    std::string_view name;
    std::string_view url;  // a stream's own address
};

// A bouquet entry, as the route leaves it: its channel's ids, type, namespace, position and
// frequency id.
Item item_of(const ChannelModel& model, const BouquetEntry& entry) {
    Item item;
    item.name = model.name_of(entry.name);
    // A stream carries its own address, so no ids are read and neither flag is set; nameable
    // accepts it through its url.
    if (entry.url.length != 0) {
        item.url = model.name_of(entry.url);
        return item;
    }
    StreamChannel& channel = item.channel;
    // Missing ids become 0 and a missing type becomes 1, so an address built from an entry with
    // partial ids carries zeros there.
    channel.service_type = value_or(entry.get(Field::entry_service_type), 1);
    channel.service_id = value_or(entry.get(Field::entry_service_id), 0);
    channel.transport_stream_id = value_or(entry.get(Field::entry_transport_stream_id), 0);
    channel.original_network_id = value_or(entry.get(Field::entry_original_network_id), 0);
    // Taken before the fallback, because 0 is a real orbital position and would not show that the
    // position was missing.
    const bool has_position = entry.has(Field::entry_position);
    channel.position = static_cast<std::int32_t>(value_or(entry.get(Field::entry_position), 0));
    channel.frequency_id = value_or(entry.get(Field::entry_frequency), 0);
    const NetworkKind kind = kind_of_position(channel.position);
    // A namespace read from the source is used as it is. Otherwise one is derived, but only from a
    // known position that is terrestrial, cable, or a satellite between -1800 and 1800.
    if (entry.has(Field::entry_name_space)) {
        channel.name_space = entry.get(Field::entry_name_space);
        item.has_reference = true;
    } else if (has_position && (kind != NetworkKind::sat || (channel.position >= -1800 && channel.position <= 1800))) {
        Transponder ts;
        ts.set(Field::transport_stream_id, channel.transport_stream_id);
        ts.set(Field::original_network_id, channel.original_network_id);
        if (entry.has(Field::entry_frequency))
            ts.set(Field::frequency, channel.frequency_id * (kind == NetworkKind::cable ? 100 : 1000));
        channel.name_space = enigma2_namespace(kind, channel.position, ts);
        item.has_reference = true;
    }
    // Neutrino's id needs both a position and a frequency id; if either is missing, the line is
    // left out of Neutrino playlists.
    item.has_id = has_position && entry.has(Field::entry_frequency);
    item.assumed_position = kind != NetworkKind::sat;
    return item;
}

// A channel of the services list, used when there are no bouquets. Its namespace is the
// transponder's own or a derived one, so an enigma2 reference can always be made.
Item item_of(const ChannelModel& model, const Network& network, const Transponder& ts, const Service& service) {
    Item item;
    item.name = model.name_of(service.name);
    StreamChannel& channel = item.channel;
    channel.service_type = value_or(service.service_type, 1);
    channel.service_id = value_or(service.service_id, 0);
    channel.transport_stream_id = value_or(ts.get(Field::transport_stream_id), 0);
    channel.original_network_id = value_or(ts.get(Field::original_network_id), 0);
    const bool has_position = network.has(Field::position);
    channel.position = static_cast<std::int32_t>(value_or(network.get(Field::position), 0));
    // The transponder's kHz become zapit's frequency id for the network's kind. A missing
    // frequency gives 0, but has_id then stays false.
    channel.frequency_id = frequency_id(network.kind, value_or(ts.get(Field::frequency), 0));
    channel.name_space = ts.has(Field::name_space) ? ts.get(Field::name_space)
                                                   : enigma2_namespace(network.kind, channel.position, ts);
    item.has_reference = true;
    item.has_id = has_position && ts.has(Field::frequency);
    item.assumed_position = network.kind != NetworkKind::sat;
    return item;
}

// A line is written only if it can be addressed: a stream by its url, a broadcast channel by
// enigma2's reference or Neutrino's id, depending on the firmware.
bool nameable(const Item& item, StreamFirmware firmware) {
    return !item.url.empty() || (firmware == StreamFirmware::enigma2 ? item.has_reference : item.has_id);
}

// Every line of a bouquet in order, a bouquet shown inside it in its place (once on any one
// path, so that bouquets showing each other end); markers say nothing in a playlist.
template <typename Visit>
void walk_bouquet(const ChannelModel& model, std::uint32_t b, std::vector<std::uint32_t>& path, Visit& visit) {
    // path holds the bouquets being walked, outermost first. Each call pops what it pushed, so one
    // vector serves every walk in turn.
    path.push_back(b);
    const Bouquet& bouquet = model.bouquets[b];
    for (std::uint32_t e = 0; e < bouquet.entry_count; ++e) {
        const BouquetEntry& entry = model.entries[bouquet.first_entry + e];
        if (entry.kind == EntryKind::marker) continue;
        if (entry.kind == EntryKind::bouquet) {
            // An index outside the model's bouquets is skipped rather than followed.
            if (entry.sub_bouquet >= model.bouquets.size()) continue;
            bool seen = false;
            for (std::uint32_t on_path : path) seen = seen || on_path == entry.sub_bouquet;
            if (!seen) walk_bouquet(model, entry.sub_bouquet, path, visit);
            continue;
        }
        // Service and stream entries each become one item, handed to visit in display order.
        visit(item_of(model, entry));
    }
    path.pop_back();
}

// Without bouquets, every channel, by network.
template <typename Visit>
void walk_services(const ChannelModel& model, Visit& visit) {
    // Networks, then their transponders, then their services, each in model order. The network
    // also goes to visit, which uses its name as the group.
    for (const Network& network : model.networks)
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            const Transponder& ts = model.transponders[network.first_transponder + t];
            for (std::uint32_t s = 0; s < ts.service_count; ++s)
                visit(item_of(model, network, ts, model.services[ts.first_service + s]), network);
        }
}

// A name inside an attribute's quotes: no quote, which would end it, and no control code.
void append_attribute_text(std::string& to, std::string_view text) {
    // A double quote becomes an apostrophe, so the attribute ends only at its own closing quote.
    // Bytes below 0x20 are dropped, and UTF-8 bytes are kept.
    for (char c : text) {
        if (c == '"') to += '\'';
        else if (static_cast<unsigned char>(c) >= 0x20) to += c;
    }
}

// For the title after the comma and for the url line: control bytes, newlines included, would
// split the entry and are dropped, while quotes stay.
void append_line_text(std::string& to, std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20) to += c;
}

// Writes one playlist at a time: start opens it with the header, add appends a two-line entry, and
// finish flushes the rest. The same writer serves every file of a run.
class PlaylistWriter {
public:
    PlaylistWriter(const M3uOptions& options) : options_(options) {
        // A port of 0 means none was given, so the firmware's usual streaming port is used.
        const std::uint16_t port = options.host.port != 0 ? options.host.port : default_stream_port(options.firmware);
        prefix_ = "http://";
        prefix_ += options.host.host;
        prefix_ += ':';
        append_number(prefix_, port);
        prefix_ += '/';
        // Neutrino addresses a channel as id= followed by its hex id; enigma2 puts the reference
        // directly after the slash.
        if (options.firmware == StreamFirmware::neutrino) prefix_ += "id=";
        // Headroom above the flush threshold, so the entry that crosses it usually fits without
        // reallocating.
        buffer_.reserve(block_size + 4096);
    }

    bool start(ByteSink* out) {
        out_ = out;
        // Replaces whatever the buffer held, so the previous playlist must be finished before the
        // next one starts.
        buffer_ = "#EXTM3U\n";
        // A null sink means the file could not be opened, and the caller stops on false.
        return out_ != nullptr;
    }

    bool add(const Item& item, std::string_view group) {
        // A skipped line is not a failure: returning true keeps the walk going.
        if (!nameable(item, options_.firmware)) return true;
        buffer_ += "#EXTINF:-1";
        // tvg-id is the enigma2 reference of any broadcast channel that has one, in Neutrino
        // playlists too; streams get none.
        if (item.url.empty() && item.has_reference) {
            buffer_ += " tvg-id=\"";
            append_enigma2_reference(buffer_, item.channel);
            buffer_ += '"';
        }
        buffer_ += " tvg-name=\"";
        append_attribute_text(buffer_, item.name);
        buffer_ += "\" group-title=\"";
        append_attribute_text(buffer_, group);
        buffer_ += "\",";
        append_line_text(buffer_, item.name);
        buffer_ += '\n';
        if (!item.url.empty()) {
            append_line_text(buffer_, item.url);
        } else {
            buffer_ += prefix_;
            if (options_.firmware == StreamFirmware::enigma2) append_enigma2_reference(buffer_, item.channel);
            else append_hex(buffer_, neutrino_channel_id(item.channel), false);
        }
        buffer_ += '\n';
        // Flushing only after a whole entry keeps each write to the sink a run of complete lines.
        if (buffer_.size() >= block_size) return flush();
        return true;
    }

    bool finish() { return flush(); }

private:
    // The buffer is cleared even when the write fails, and the failure is passed back so the
    // caller stops.
    bool flush() {
        if (buffer_.empty()) return true;
        const bool written = out_->write(buffer_);
        buffer_.clear();
        return written;
    }

    // A reference, so the options must outlive the writer.
    const M3uOptions& options_;
    std::string prefix_;
    std::string buffer_;
    ByteSink* out_ = nullptr;
};

// The bouquets of the list of bouquets, in order: a bouquet shown inside another has no
// playlist of its own.
std::vector<std::uint32_t> listed_bouquets(const ChannelModel& model) {
    // Bouquets that no entry nests, in model order; their places give the files their numbers.
    std::vector<std::uint32_t> listed;
    for (std::uint32_t b = 0; b < model.bouquets.size(); ++b)
        if (!model.bouquets[b].nested) listed.push_back(b);
    return listed;
}

// A Latin-1 letter's plain form, for file names: UTF-8 C3 80 to C3 BF.
char plain_letter(unsigned char second) {
    static constexpr char upper[] = "AAAAAAACEEEEIIIIDNOOOOO_OUUUUYPs";
    static constexpr char lower[] = "aaaaaaaceeeeiiiidnooooo_ouuuuypy";
    // Only second bytes 0x80 to 0xBF make such a letter. 0x80 to 0x9F index upper and 0xA0 to 0xBF
    // index lower, and each table has 32 letters.
    if (second < 0x80 || second > 0xBF) return '_';
    return second < 0xA0 ? upper[second - 0x80] : lower[second - 0xA0];
}

}  // namespace

// Ten colon-separated hex fields and a closing colon: 1:0, the type, the three ids cut to 16 bits,
// the namespace and three zeros. Type 1, sid 0x1B, ts 2, onid 3 and namespace 4 give
// 1:0:1:1B:2:3:4:0:0:0:.
void append_enigma2_reference(std::string& to, const StreamChannel& channel) {
    to += "1:0:";
    append_hex(to, channel.service_type, true);
    to += ':';
    append_hex(to, channel.service_id & 0xFFFF, true);
    to += ':';
    append_hex(to, channel.transport_stream_id & 0xFFFF, true);
    to += ':';
    append_hex(to, channel.original_network_id & 0xFFFF, true);
    to += ':';
    append_hex(to, channel.name_space, true);
    to += ":0:0:0:";
}

// Four 16-bit parts: position plus four times the frequency id on top, then the transport stream,
// original network and service ids. Position 192 with frequency id 11494 gives 192 + 45976 =
// 46168, so 0xB458 on top.
std::uint64_t neutrino_channel_id(const StreamChannel& channel) {
    // Computed with the signed position; only the low 16 bits of the sum reach the id.
    const auto top = static_cast<std::uint16_t>(channel.position + static_cast<std::int64_t>(channel.frequency_id) * 4);
    return std::uint64_t{top} << 48 | std::uint64_t{channel.transport_stream_id & 0xFFFF} << 32 |
           std::uint64_t{channel.original_network_id & 0xFFFF} << 16 | (channel.service_id & 0xFFFF);
}

// Numbers get at least two digits, so 1 gives 01- and the files sort in bouquet order up to 99.
std::string playlist_file_name(std::size_t number, std::string_view bouquet_name) {
    std::string name;
    if (number < 10) name += '0';
    name += std::to_string(number);
    name += '-';
    const std::size_t start = name.size();
    // Letters, digits and the punctuation every file system and code page takes; a Latin-1
    // letter as its plain form; anything else one underscore.
    static constexpr std::string_view kept = " -_.,()&+!'#@=;[]{}~$"sv;
    // The limit is checked before each character, so at most 60 come from the name.
    for (std::size_t i = 0; i < bouquet_name.size() && name.size() - start < 60; ++i) {
        const auto c = static_cast<unsigned char>(bouquet_name[i]);
        // Anything the branches below leave as it is becomes an underscore: controls, DEL, other
        // punctuation and stray continuation bytes. A lead byte from C0 upward, other than a C3
        // with a byte after it, drops its whole sequence for one underscore.
        char put = '_';
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            kept.find(static_cast<char>(c)) != std::string_view::npos) {
            put = static_cast<char>(c);
        } else if (c == 0xC3 && i + 1 < bouquet_name.size()) {
            // The second byte is consumed here. A C3 at the very end falls to the next branch and
            // becomes an underscore.
            put = plain_letter(static_cast<unsigned char>(bouquet_name[++i]));
        } else if (c >= 0xC0) {
            while (i + 1 < bouquet_name.size() && (static_cast<unsigned char>(bouquet_name[i + 1]) & 0xC0) == 0x80) ++i;
        }
        // Underscores never repeat, and leading blanks are skipped: "Sky ★★ HD" as bouquet 1
        // becomes 01-Sky _ HD.m3u.
        if (put == '_' && name.size() > start && name.back() == '_') continue;
        if (put == ' ' && name.size() == start) continue;
        name += put;
    }
    // Windows drops a name's trailing dots and blanks.
    while (name.size() > start && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    // An empty name, or one of only blanks and dots, still gets a file, such as 01-bouquet.m3u.
    if (name.size() == start) name += "bouquet";
    name += ".m3u";
    return name;
}

// Without listed bouquets it writes one all.m3u of every service, grouped by network. Otherwise it
// writes one numbered file per listed bouquet, then all.m3u with them again in order. folder opens
// a file by name, and a null sink or a failed write ends the run with false, leaving the files
// already written.
bool write_m3u_playlists(const ChannelModel& model, const M3uOptions& options, const PlaylistFolder& folder) {
    PlaylistWriter writer(options);
    std::vector<std::uint32_t> path;
    const std::vector<std::uint32_t> listed = listed_bouquets(model);
    if (listed.empty()) {
        if (!writer.start(folder("all.m3u"))) return false;
        bool written = true;
        // written holds the first failure, after which nothing more is added.
        auto visit = [&](const Item& item, const Network& network) {
            if (written) written = writer.add(item, model.name_of(network.name));
        };
        walk_services(model, visit);
        return written && writer.finish();
    }
    bool written = true;
    std::string_view group;
    auto visit = [&](const Item& item) {
        if (written) written = writer.add(item, group);
    };
    for (std::size_t n = 0; n < listed.size(); ++n) {
        const Bouquet& bouquet = model.bouquets[listed[n]];
        // visit reads group at each add, so lines of nested bouquets carry the listed bouquet's
        // name as their group.
        group = model.name_of(bouquet.name);
        if (!writer.start(folder(playlist_file_name(n + 1, group)))) return false;
        walk_bouquet(model, listed[n], path, visit);
        if (!written || !writer.finish()) return false;
    }
    if (!writer.start(folder("all.m3u"))) return false;
    for (const std::uint32_t b : listed) {
        group = model.name_of(model.bouquets[b].name);
        walk_bouquet(model, b, path, visit);
    }
    return written && writer.finish();
}

// Counts what write_m3u_playlists produces for the same model and firmware without writing
// anything: files, lines left out, and Neutrino lines whose position was assumed.
void count_m3u_playlists(const ChannelModel& model, StreamFirmware firmware, bool positions_from_source,
                         ReceiverCounts& counts) {
    const auto count = [&](const Item& item) {
        // Assumed positions count only for Neutrino broadcast lines off satellite, and only when
        // positions did not come from the source.
        if (!nameable(item, firmware)) ++counts.m3u_unnamed;
        else if (firmware == StreamFirmware::neutrino && item.url.empty() && item.assumed_position &&
                 !positions_from_source)
            ++counts.m3u_assumed_positions;
    };
    const std::vector<std::uint32_t> listed = listed_bouquets(model);
    // One per listed bouquet plus all.m3u; with no bouquets this is the single all.m3u.
    counts.m3u_playlists += static_cast<int>(listed.size()) + 1;
    if (listed.empty()) {
        auto visit = [&](const Item& item, const Network&) { count(item); };
        walk_services(model, visit);
        return;
    }
    // all.m3u holds each bouquet's lines again: the bouquets' playlists are counted.
    std::vector<std::uint32_t> path;
    for (const std::uint32_t b : listed) walk_bouquet(model, b, path, count);
}

}  // namespace quorvel
