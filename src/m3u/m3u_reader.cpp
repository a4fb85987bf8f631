// A playlist of a receiver's streams read back into the channel model: channels by their ids, bouquets by group.
#include <algorithm>
#include <charconv>
#include <deque>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "m3u/m3u.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

// zapit's placeholder positions for its first cable and terrestrial network.
constexpr std::int32_t first_cable_placeholder = 0xF01;
constexpr std::int32_t first_terrestrial_placeholder = 0xE11;

// True only when every sequence has a lead byte of the right form, 0xC2 or above when it starts a
// multi-byte sequence, and enough continuation bytes of the form 10xxxxxx before the end; an empty
// text passes.
bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and 11110xxx
        // is 4; anything else, a stray continuation byte or 0xF8 and above, gets 0 and fails on
        // the next line.
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || (length > 1 && c < 0xC2) || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Older players' playlists (.m3u rather than .m3u8) are often Latin-1.
std::string latin1_to_utf8(std::string_view text) {
    // Every byte stands for the code point of its own value, so bytes from 0x80 take two UTF-8
    // bytes; the reserve allows for one in eight of them.
    std::string utf8;
    utf8.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            // Example: 0xE9 becomes 0xC3 (0xC0 | 0xE9 >> 6) and then 0xA9 (0x80 | 0x29).
            utf8 += static_cast<char>(0xC0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// Lowers only ASCII capitals of text before comparing, so start must already be lower case, as the
// scheme names the callers pass are.
bool starts_with_folded(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != start[i]) return false;
    }
    return true;
}

// Empty for an empty text, more than max_digits characters, or anything from_chars does not read
// as hex, since the whole text must be consumed; 16 digits fit the uint64 without overflow.
std::optional<std::uint64_t> parse_hex(std::string_view text, std::size_t max_digits) {
    if (text.empty() || text.size() > max_digits) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (problem != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Replaces each %XX that has two hex digits with that byte and keeps everything else, including a
// % without two digits after it; e.g. "id%3D1" becomes "id=1".
std::string percent_decoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // i + 2 < size makes sure both digit positions lie inside the text before they are read.
        if (text[i] == '%' && i + 2 < text.size() + 0 && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// A DVB service's enigma2 reference: 1:0:TYPE:SID:TSID:ONID:NS:..., each number hex.
struct Reference {
    std::uint32_t service_type, service_id, tsid, onid, name_space;
};
// Splits off ten colon-terminated fields, so a reference needs at least ten colons and whatever
// follows the tenth is ignored; e.g. "1:0:19:283D:3FB:1:C00000:0:0:0:" gives type 0x19, service
// 0x283D, TSID 0x3FB, ONID 1 and namespace 0xC00000.
std::optional<Reference> parse_reference(std::string_view text) {
    std::string_view fields[10];
    for (std::string_view& field : fields) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        field = text.substr(0, colon);
        text.remove_prefix(colon + 1);
    }
    // Only the 1:0 form is taken; any other first two fields make the text no reference.
    if (fields[0] != "1"sv || fields[1] != "0"sv) return std::nullopt;
    std::uint64_t numbers[8];
    // Fields 2 to 9 must all be hex numbers of up to 8 digits, though only the first five are
    // kept.
    for (int i = 0; i < 8; ++i) {
        const auto value = parse_hex(fields[i + 2], 8);
        if (!value) return std::nullopt;
        numbers[i] = *value;
    }
    // Service id, TSID and ONID must fit 16 bits; a larger value rejects the whole reference.
    if (numbers[1] > 0xFFFF || numbers[2] > 0xFFFF || numbers[3] > 0xFFFF) return std::nullopt;
    return Reference{static_cast<std::uint32_t>(numbers[0]), static_cast<std::uint32_t>(numbers[1]),
                     static_cast<std::uint32_t>(numbers[2]), static_cast<std::uint32_t>(numbers[3]),
                     static_cast<std::uint32_t>(numbers[4])};
}

// What a receiver's address says: an enigma2 reference, or a Neutrino channel id.
struct Address {
    // parse_address sets at most one of this and channel_id: the id= form returns before a
    // reference is tried.
    std::optional<Reference> reference;
    std::optional<std::uint64_t> channel_id;
    // The port written in the authority, 0 when none is written or it does not parse.
    std::uint32_t port = 0;
};

// scheme://authority/path; empty for what is not an address at all.
bool is_address(std::string_view text) {
    // The scheme must be non-empty and made only of letters, digits, '+', '-' and '.'; nothing
    // after :// is checked, so this only tells an address line from a stray text line.
    const std::size_t separator = text.find("://"sv);
    if (separator == std::string_view::npos || separator == 0) return false;
    for (char c : text.substr(0, separator))
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
              c == '.'))
            return false;
    return true;
}

// Only http and https, in any letter case, are read as a receiver's address; other schemes, or an
// address with no / after the host, return an Address with nothing set, which channel_entry keeps
// as a plain stream.
Address parse_address(std::string_view url) {
    Address address;
    std::size_t skip = 0;
    if (starts_with_folded(url, "http://"sv)) skip = 7;
    else if (starts_with_folded(url, "https://"sv)) skip = 8;
    else return address;
    url.remove_prefix(skip);
    const std::size_t slash = url.find('/');
    if (slash == std::string_view::npos) return address;
    const std::string_view authority = url.substr(0, slash);
    // The last colon marks a port unless a ']' follows it, which puts it inside a bracketed IPv6
    // address such as [fe80::1].
    const std::size_t colon = authority.rfind(':');
    if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        // A port that does not parse or is out of range leaves port at 0.
        std::from_chars(port.data(), port.data() + port.size(), address.port);
    }
    // The path is percent-decoded first, so an escaped reference such as 1%3A0%3A... reads like a
    // plain one.
    const std::string path = percent_decoded(url.substr(slash + 1));
    // The id must come right after the first slash and runs to & or to the path's end, up to 16
    // hex digits.
    if (path.substr(0, 3) == "id="sv) {
        std::string_view id = std::string_view(path).substr(3);
        id = id.substr(0, std::min(id.find('&'), id.size()));
        address.channel_id = parse_hex(id, 16);
        return address;
    }
    // Otherwise the whole decoded path must be a reference; a path that is neither leaves both
    // empty.
    address.reference = parse_reference(path);
    return address;
}

// Where a namespace puts a channel: a satellite's position, or zapit's placeholder of its
// first cable or terrestrial network. Empty for a namespace of no broadcast (IPTV's DDDD).
struct Place {
    NetworkKind kind;
    std::int32_t position;
};
// The top 16 bits of the namespace decide: 0xFFFF cable, 0xEEEE terrestrial, below 3600 a
// satellite position in tenths; e.g. 0x00C02C62 has 0x00C0 = 192, which is 19.2E.
std::optional<Place> place_of(std::uint32_t name_space) {
    const std::uint32_t high = name_space >> 16;
    if (high == 0xFFFF) return Place{NetworkKind::cable, first_cable_placeholder};
    if (high == 0xEEEE) return Place{NetworkKind::terrestrial, first_terrestrial_placeholder};
    if (high >= 3600) return std::nullopt;
    // Values past 1800 are West: 3550 becomes -50, which is 5.0W.
    return Place{NetworkKind::sat, static_cast<std::int32_t>(high > 1800 ? static_cast<int>(high) - 3600 : high)};
}

// Tenths of a degree as degrees with one decimal and E or W: -50 gives "5.0W" and 192 gives
// "19.2E".
std::string position_name(std::int32_t position) {
    const int tenths = position < 0 ? -position : position;
    return format_text("%d.%d%c", tenths / 10, tenths % 10, position < 0 ? 'W' : 'E');
}

// The value of key="value" in an #EXTINF line's attributes.
std::string_view attribute(std::string_view attributes, std::string_view key) {
    // A match counts only at the start or after a blank, so a key is not found inside a longer
    // attribute name that ends the same way, and only when =" follows; the value runs to the next
    // quote or the end, and an absent key gives an empty view.
    for (std::size_t at = 0; (at = attributes.find(key, at)) != std::string_view::npos; at += key.size()) {
        if (at > 0 && attributes[at - 1] != ' ' && attributes[at - 1] != '\t') continue;
        std::string_view rest = attributes.substr(at + key.size());
        if (rest.substr(0, 2) != "=\""sv) continue;
        rest.remove_prefix(2);
        return rest.substr(0, std::min(rest.find('"'), rest.size()));
    }
    return {};
}

// One line of the playlist that is an address, with what the lines before it said of it.
struct Record {
    // The views point into the caller's bytes, converted_ or cleaned_, and none owns its text; an
    // empty view means the playlist did not say.
    std::string_view title;
    std::string_view group;
    std::string_view url;
    std::string_view tvg_id;
};

// Gathers every address line into records first and builds the model only after all of them are
// read, so a playlist that fails leaves the model and the counts untouched; networks, transponders
// and services are collected in temporary arrays with indexes, so each is added once and laid out
// contiguously at the end.
class M3uReader {
public:
    M3uReader(std::string_view file_name, ChannelModel& model, ReceiverCounts& counts, std::string& error)
        : file_name_(file_name), model_(model), counts_(counts), error_(error) {}

    // The BOM is dropped; text that is not valid UTF-8 as a whole is re-read as Latin-1, and the
    // records then view converted_ rather than the caller's bytes.
    bool read(std::string_view bytes) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF"sv) bytes.remove_prefix(3);
        if (!valid_utf8(bytes)) {
            converted_ = latin1_to_utf8(bytes);
            bytes = converted_;
        }
        std::vector<Record> records;
        Record pending;
        std::string_view extgrp;
        // Counts every line, blank ones too, so the error names the line as an editor numbers it.
        int line_number = 0;
        while (!bytes.empty()) {
            ++line_number;
            // Lines end at LF; the trailing CR and blanks are trimmed, so CRLF files read the
            // same.
            const std::size_t end = std::min(bytes.find('\n'), bytes.size());
            std::string_view line = bytes.substr(0, end);
            bytes.remove_prefix(std::min(end + 1, bytes.size()));
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
                line.remove_suffix(1);
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            if (line.empty()) continue;
            // An #EXTINF describes only the next address: pending collects it and is reset once
            // that address is taken, and a second #EXTINF before any address replaces the first.
            if (line.substr(0, 8) == "#EXTINF:"sv) {
                read_extinf(line.substr(8), pending);
                continue;
            }
            // An #EXTGRP group is used only when the #EXTINF gave no group-title, and like pending
            // it lasts only until the next address.
            if (line.substr(0, 8) == "#EXTGRP:"sv) {
                extgrp = line.substr(8);
                continue;
            }
            // Every other comment or directive, #EXTM3U among them, is skipped.
            if (line.front() == '#') continue;
            // One line that is neither blank, a comment nor an address stops the whole read; the
            // text shown is cut at 60 bytes with ... after it.
            if (!is_address(line)) {
                const std::string_view shown = line.substr(0, 60);
                error_ = format_text("ERROR:\r\n\r\n'%.*s', line %d: '%.*s%s' is not an address: a playlist of a "
                                     "receiver's streams holds http:// addresses.",
                                     static_cast<int>(file_name_.size()), file_name_.data(), line_number,
                                     static_cast<int>(shown.size()), shown.data(), line.size() > 60 ? "..." : "");
                return false;
            }
            // A control code in an address is no part of it, and is written without it.
            if (std::find_if(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }) !=
                line.end()) {
                // The cleaned copy goes in a deque, whose elements stay in place as more are added
                // at the end, so the view taken of it stays valid.
                std::string& clean = cleaned_.emplace_back();
                for (char c : line)
                    if (static_cast<unsigned char>(c) >= 0x20) clean += c;
                line = clean;
            }
            pending.url = line;
            if (pending.group.empty()) pending.group = extgrp;
            records.push_back(pending);
            pending = Record{};
            extgrp = {};
        }
        // A file of comments only, or an empty one, is an error rather than an empty model.
        if (records.empty()) {
            error_ = format_text("ERROR:\r\n\r\n'%.*s' holds no address: no channel and no stream to convert.",
                                 static_cast<int>(file_name_.size()), file_name_.data());
            return false;
        }
        build(records);
        return true;
    }

private:
    // -1 tvg-id="..." group-title="...",Title: the title follows the first comma outside quotes.
    static void read_extinf(std::string_view text, Record& record) {
        // Quotes toggle, so a comma inside a value such as group-title="News, Sport" does not end
        // the attributes; with no comma outside quotes the whole text is attributes and the title
        // is empty.
        bool quoted = false;
        std::size_t comma = text.size();
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '"') quoted = !quoted;
            else if (text[i] == ',' && !quoted) {
                comma = i;
                break;
            }
        }
        const std::string_view attributes = text.substr(0, comma);
        record.title = comma < text.size() ? text.substr(comma + 1) : std::string_view{};
        while (!record.title.empty() && record.title.front() == ' ') record.title.remove_prefix(1);
        record.group = attribute(attributes, "group-title"sv);
        record.tvg_id = attribute(attributes, "tvg-id"sv);
        // With no title after the comma, the tvg-name attribute names the channel.
        if (record.title.empty()) record.title = attribute(attributes, "tvg-name"sv);
    }

    // One per namespace, TSID and ONID met; frequency and polarization stay no_value until an
    // address or the namespace gives them, and services holds indexes into services_.
    struct TempTransponder {
        std::uint32_t name_space = 0, tsid = 0, onid = 0;
        std::uint32_t frequency = no_value;  // kHz
        std::uint32_t polarization = no_value;
        std::vector<std::uint32_t> services;
    };
    // transponders holds indexes into transponders_, in first-seen order.
    struct TempNetwork {
        Place place;
        std::vector<std::uint32_t> transponders;
    };
    struct TempService {
        std::uint32_t service_id, service_type;
        TextRef name;
    };

    // Looks a network up by kind and position, the position's bits taken as unsigned, adding it in
    // first-seen order; the index returned is into networks_.
    std::uint32_t network_for(const Place& place) {
        const std::uint64_t key = std::uint64_t{static_cast<std::uint8_t>(place.kind)} << 32 |
                                  static_cast<std::uint32_t>(place.position);
        const auto [it, added] = network_index_.try_emplace(key, static_cast<std::uint32_t>(networks_.size()));
        if (added) networks_.push_back({place, {}});
        return it->second;
    }

    std::uint32_t transponder_for(std::uint32_t network, const Reference& reference, std::uint32_t frequency_khz) {
        // The key is namespace, TSID and ONID in separate bits; the network is left out since the
        // namespace already decides the place.
        const std::uint64_t key = std::uint64_t{reference.name_space} << 32 | reference.tsid << 16 | reference.onid;
        const auto [it, added] = transponder_index_.try_emplace(key, static_cast<std::uint32_t>(transponders_.size()));
        if (added) {
            TempTransponder ts;
            ts.name_space = reference.name_space;
            ts.tsid = reference.tsid;
            ts.onid = reference.onid;
            // The low 16 bits of the namespace: for a satellite, bit 15 is the polarization and
            // the rest the frequency in MHz, so 0x2C62 gives 11362000 kHz and polarization 0;
            // cable and terrestrial use all 16 bits as MHz.
            const std::uint32_t hash = reference.name_space & 0xFFFF;
            const NetworkKind kind = networks_[network].place.kind;
            // A frequency from a Neutrino id wins over the namespace's; a namespace whose low bits
            // are 0 gives none.
            if (frequency_khz != no_value) {
                ts.frequency = frequency_khz;
            } else if (hash != 0) {
                // The namespace keeps the frequency (and a satellite's polarization) where
                // enigma2 hashed it in.
                ts.frequency = (kind == NetworkKind::sat ? hash & 0x7FFF : hash) * 1000;
                if (kind == NetworkKind::sat) ts.polarization = hash >> 15;
            }
            transponders_.push_back(std::move(ts));
            networks_[network].transponders.push_back(it->second);
        } else if (transponders_[it->second].frequency == no_value && frequency_khz != no_value) {
            transponders_[it->second].frequency = frequency_khz;
        }
        return it->second;
    }

    // The service's name in the model, the first title it came with.
    TextRef service_for(std::uint32_t transponder, const Reference& reference, std::string_view title) {
        TempTransponder& ts = transponders_[transponder];
        // A service is the same when service id and type match on the same transponder; a repeat
        // keeps the first title, so the service's name is the first one seen.
        for (const std::uint32_t s : ts.services)
            if (services_[s].service_id == reference.service_id && services_[s].service_type == reference.service_type)
                return services_[s].name;
        // Counted once per new service, from whether its transponder had a frequency at that
        // moment.
        if (ts.frequency == no_value) ++counts_.m3u_without_frequency;
        ts.services.push_back(static_cast<std::uint32_t>(services_.size()));
        services_.push_back({reference.service_id, reference.service_type, model_.store_kept(title)});
        return services_.back().name;
    }

    // Bouquets are numbered in the order their group is first seen; the key views the record's
    // text or the file-name fallback, both of which outlive the map.
    std::uint32_t bouquet_for(std::string_view group) {
        const auto [it, added] = bouquet_index_.try_emplace(group, static_cast<std::uint32_t>(bouquet_entries_.size()));
        if (added) {
            bouquet_names_.push_back(group);
            bouquet_entries_.emplace_back();
        }
        return it->second;
    }

    // Turns one record into a bouquet entry: a stream, a channel known only by a Neutrino id, or a
    // channel with a reference whose network, transponder and service are added as needed.
    BouquetEntry channel_entry(const Record& record) {
        BouquetEntry entry;
        const Address address = parse_address(record.url);
        std::optional<Reference> reference = address.reference;
        std::optional<Reference> named;
        // A tvg-id that is itself a reference fills in a Neutrino address only when its service
        // id, ONID and TSID equal the id's low 48 bits: service id in bits 0-15, ONID in 16-31,
        // TSID in 32-47.
        if (!record.tvg_id.empty()) named = parse_reference(record.tvg_id);
        if (!reference && address.channel_id && named && (*address.channel_id & 0xFFFF) == named->service_id &&
            (*address.channel_id >> 16 & 0xFFFF) == named->onid && (*address.channel_id >> 32 & 0xFFFF) == named->tsid)
            reference = named;
        std::optional<Place> place;
        if (reference) place = place_of(reference->name_space);
        // A stream is anything with no place: no reference and no id, or a reference whose
        // namespace names no broadcast; a Neutrino id without a reference goes on as a channel.
        if (!place && !(address.channel_id && !reference)) {
            // Not a receiver's channel: a stream the player fetches as it is.
            entry.kind = EntryKind::stream;
            entry.url = model_.store_kept(record.url);
            entry.name = model_.store_kept(record.title);
            ++counts_.m3u_streams;
            return entry;
        }
        if (!reference) {
            // A Neutrino id alone: the satellite and the frequency are one number, kept as the
            // position with frequency id 0, which makes the same id again.
            const std::uint64_t id = *address.channel_id;
            entry.set(Field::entry_service_id, static_cast<std::uint32_t>(id & 0xFFFF));
            entry.set(Field::entry_original_network_id, static_cast<std::uint32_t>(id >> 16 & 0xFFFF));
            entry.set(Field::entry_transport_stream_id, static_cast<std::uint32_t>(id >> 32 & 0xFFFF));
            // The top 16 bits are read as a signed number, so 0xFFCE becomes -50 before its bits
            // are stored.
            entry.set(Field::entry_position,
                      static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(id >> 48))));
            entry.set(Field::entry_frequency, 0);
            entry.name = model_.store_kept(record.title);
            ++counts_.m3u_neutrino_ids;
            return entry;
        }
        // With a Neutrino id besides, the frequency is what the id adds to the position.
        std::uint32_t frequency_id = no_value;
        // The id's top 16 bits hold the position plus four times the frequency id, modulo 65536;
        // subtracting the position gives the frequency id back when the rest divides by 4, e.g.
        // position 192 and top 45640 give 11362.
        if (address.channel_id) {
            const auto top = static_cast<std::uint16_t>(*address.channel_id >> 48);
            const auto rest = static_cast<std::uint16_t>(top - static_cast<std::uint16_t>(place->position));
            if (rest % 4 == 0) frequency_id = rest / 4u;
        }
        // Cable frequency ids count 100 kHz, the others whole MHz: 11362 becomes 11362000 kHz.
        const std::uint32_t frequency_khz =
            frequency_id == no_value ? no_value : frequency_id * (place->kind == NetworkKind::cable ? 100 : 1000);
        const std::uint32_t network = network_for(*place);
        const std::uint32_t transponder = transponder_for(network, *reference, frequency_khz);
        const TextRef service_name = service_for(transponder, *reference, record.title);
        entry.set(Field::entry_service_id, reference->service_id);
        entry.set(Field::entry_transport_stream_id, reference->tsid);
        entry.set(Field::entry_original_network_id, reference->onid);
        entry.set(Field::entry_service_type, reference->service_type);
        entry.set(Field::entry_name_space, reference->name_space);
        entry.set(Field::entry_position, static_cast<std::uint32_t>(place->position));
        if (frequency_id != no_value) entry.set(Field::entry_frequency, frequency_id);
        entry.name = model_.store_kept(record.title);
        // Set when this entry's title differs from the name its service kept, e.g. a second
        // address for the same service under another title.
        entry.named = model_.name_of(entry.name) != model_.name_of(service_name);
        return entry;
    }

    // Places every record in its bouquet first, then writes networks, transponders and services to
    // the model as contiguous runs, each parent holding the first index and count of its children,
    // and writes the bouquets with their entries last.
    void build(const std::vector<Record>& records) {
        std::string_view fallback = file_name_.substr(file_name_.find_last_of("/\\") + 1);
        fallback = fallback.substr(0, std::min(fallback.rfind('.'), fallback.size()));
        if (fallback.empty()) fallback = "Playlist"sv;
        // Every entry is placed once, without the arrays growing under a long playlist.
        model_.entries.reserve(model_.entries.size() + records.size());
        model_.text.reserve(model_.text.size() + records.size() * 24);
        for (const Record& record : records) {
            // Records without a group share the bouquet named after the file, so a playlist with
            // no group-title becomes a single bouquet.
            const std::uint32_t b = bouquet_for(record.group.empty() ? fallback : record.group);
            bouquet_entries_[b].push_back(channel_entry(record));
        }
        // The channels, by network and transponder in the order first named.
        for (const TempNetwork& temp : networks_) {
            Network network;
            network.kind = temp.place.kind;
            network.set(Field::position, static_cast<std::uint32_t>(temp.place.position));
            network.name = model_.store(temp.place.kind == NetworkKind::cable         ? "Cable"sv
                                        : temp.place.kind == NetworkKind::terrestrial ? "Terrestrial"sv
                                                                                      : position_name(temp.place.position));
            // first_transponder is taken before this network's transponders are appended, so they
            // follow it without a gap; first_service works the same way.
            network.first_transponder = static_cast<std::uint32_t>(model_.transponders.size());
            network.transponder_count = static_cast<std::uint32_t>(temp.transponders.size());
            for (const std::uint32_t t : temp.transponders) {
                const TempTransponder& from = transponders_[t];
                Transponder ts;
                ts.set(Field::transport_stream_id, from.tsid);
                ts.set(Field::original_network_id, from.onid);
                ts.set(Field::name_space, from.name_space);
                if (from.frequency != no_value) ts.set(Field::frequency, from.frequency);
                if (from.polarization != no_value) ts.set(Field::polarization, from.polarization);
                ts.first_service = static_cast<std::uint32_t>(model_.services.size());
                ts.service_count = static_cast<std::uint32_t>(from.services.size());
                for (const std::uint32_t s : from.services) {
                    Service service;
                    service.service_id = services_[s].service_id;
                    service.service_type = services_[s].service_type;
                    service.name = services_[s].name;
                    model_.services.push_back(service);
                }
                model_.transponders.push_back(ts);
            }
            model_.networks.push_back(network);
        }
        // Each bouquet's entries are copied as one run starting at first_entry, in record order.
        for (std::size_t b = 0; b < bouquet_entries_.size(); ++b) {
            Bouquet bouquet;
            bouquet.name = model_.store_kept(bouquet_names_[b]);
            bouquet.first_entry = static_cast<std::uint32_t>(model_.entries.size());
            bouquet.entry_count = static_cast<std::uint32_t>(bouquet_entries_[b].size());
            for (const BouquetEntry& entry : bouquet_entries_[b]) model_.entries.push_back(entry);
            model_.bouquets.push_back(bouquet);
        }
    }

    std::string_view file_name_;
    ChannelModel& model_;
    ReceiverCounts& counts_;
    std::string& error_;
    // Owns the Latin-1 conversion that the records view; assigned at most once per read.
    std::string converted_;
    std::deque<std::string> cleaned_;

    // These hold the model's parts until build writes them; the indexes inside them refer to these
    // vectors, not to the model.
    std::vector<TempNetwork> networks_;
    std::unordered_map<std::uint64_t, std::uint32_t> network_index_;
    std::vector<TempTransponder> transponders_;
    std::unordered_map<std::uint64_t, std::uint32_t> transponder_index_;
    std::vector<TempService> services_;
    std::vector<std::string_view> bouquet_names_;
    std::vector<std::vector<BouquetEntry>> bouquet_entries_;
    std::unordered_map<std::string_view, std::uint32_t> bouquet_index_;
};

}  // namespace

// A leading BOM and whitespace are skipped; the match is case-sensitive, and a playlist that
// starts with any other line is not recognised.
bool looks_like_m3u(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF"sv) bytes.remove_prefix(3);
    const std::size_t start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    bytes.remove_prefix(start);
    return bytes.substr(0, 7) == "#EXTM3U"sv || bytes.substr(0, 8) == "#EXTINF:"sv;
}

bool read_m3u(std::string_view bytes, std::string_view file_name, ChannelModel& model, ReceiverCounts& counts,
              std::string& error) {
    // The reader keeps references to model, counts and error; on failure only error has been
    // written.
    M3uReader reader(file_name, model, counts, error);
    return reader.read(bytes);
}

// The first line whose address holds an id or a reference decides, and plain streams and comments
// are passed over; a reference on port 31339 is Neutrino's, and a reference on any other port is
// enigma2's.
std::optional<StreamFirmware> m3u_firmware(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = std::min(bytes.find('\n'), bytes.size());
        std::string_view line = bytes.substr(0, end);
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const Address address = parse_address(line);
        if (address.channel_id) return StreamFirmware::neutrino;
        if (address.reference)
            return address.port == default_stream_port(StreamFirmware::neutrino) ? StreamFirmware::neutrino
                                                                               : StreamFirmware::enigma2;
    }
    return std::nullopt;
}

}  // namespace quorvel
