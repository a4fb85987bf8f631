// The channels.conf of a channel model, spelled as VDR itself writes it.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "convert/block_writer.h"
#include "vdr/codes.h"
#include "vdr/vdr.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

std::uint32_t value_or(std::uint32_t value, std::uint32_t fallback) { return value == no_value ? fallback : value; }

// The receivers' frequency id a resolved bouquet entry carries: MHz, but units of 100 kHz for cable.
std::uint32_t frequency_id(NetworkKind kind, std::uint32_t khz) {
    return kind == NetworkKind::cable ? khz / 100 : (khz + 500) / 1000;
}

class VdrWriter {
public:
    VdrWriter(const ChannelModel& model, ByteSink& out) : model_(model), out_(out) {}

    bool write() {
        const std::size_t count = model_.services.size();
        transponder_of_.assign(count, 0);
        network_of_.assign(model_.transponders.size(), 0);
        for (std::uint32_t n = 0; n < model_.networks.size(); ++n) {
            const Network& network = model_.networks[n];
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const std::uint32_t index = network.first_transponder + t;
                network_of_[index] = n;
                const Transponder& ts = model_.transponders[index];
                for (std::uint32_t s = 0; s < ts.service_count; ++s) transponder_of_[ts.first_service + s] = index;
            }
        }
        written_.assign(count, false);
        bool any_group = false;
        std::vector<std::uint32_t> chosen;
        // Bouquets mostly list the channels in the order they are held: the service after the
        // last one taken is tried first, and the services are indexed only once that fails.
        std::uint32_t guess = 0;
        for (const Bouquet& bouquet : model_.bouquets) {
            // Titles between enigma2's bouquets and its groups of alternatives are no groups of
            // VDR's: what they hold goes where another bouquet names it, or with the rest.
            if (bouquet.is_marker() || bouquet.alternatives) continue;
            chosen.clear();
            for (std::uint32_t e = 0; e < bouquet.entry_count; ++e) {
                const BouquetEntry& entry = model_.entries[bouquet.first_entry + e];
                if (!names_service(entry)) continue;
                std::uint32_t s = guess;
                if (s >= count || written_[s] || !same_ids(s, entry) || !on_frequency(s, entry)) {
                    if (slots_.empty()) index_services();
                    s = service_of(entry);
                }
                if (s == no_value) continue;
                written_[s] = true;
                chosen.push_back(s);
                guess = s + 1;
            }
            group(model_.name_of(bouquet.name), chosen.empty() ? no_value : chosen.front());
            any_group = true;
            for (const std::uint32_t s : chosen)
                if (!channel(s)) return false;
        }
        // The channels no bouquet names, in the order of their networks and transponders.
        bool rest_started = false;
        for (const Network& network : model_.networks)
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const Transponder& ts = model_.transponders[network.first_transponder + t];
                for (std::uint32_t k = 0; k < ts.service_count; ++k) {
                    const std::uint32_t s = ts.first_service + k;
                    if (written_[s]) continue;
                    if (any_group && !rest_started) group(vdr_rest_group, s);
                    rest_started = true;
                    if (!channel(s)) return false;
                }
            }
        return out_.flush();
    }

private:
    // The services by position, tsid, onid and service id, for the bouquet entries to find
    // theirs: an open table of the first service of each key, the others of a key chained to it.
    std::uint64_t service_key(std::uint32_t position, std::uint32_t tsid, std::uint32_t onid, std::uint32_t sid) const {
        std::uint64_t h = position;
        for (const std::uint32_t v : {tsid, onid, sid}) h = (h ^ v) * 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 31);
    }
    std::uint64_t key_of(std::uint32_t s) const { return keys_[s]; }
    bool same_ids(std::uint32_t s, const BouquetEntry& entry) const {
        const Transponder& ts = model_.transponders[transponder_of_[s]];
        const Network& network = model_.networks[network_of_[transponder_of_[s]]];
        return network.get(Field::position) == entry.get(Field::entry_position) &&
               ts.get(Field::transport_stream_id) == entry.get(Field::entry_transport_stream_id) &&
               ts.get(Field::original_network_id) == entry.get(Field::entry_original_network_id) &&
               model_.services[s].service_id == entry.get(Field::entry_service_id);
    }
    bool on_frequency(std::uint32_t s, const BouquetEntry& entry) const {
        const Transponder& ts = model_.transponders[transponder_of_[s]];
        const Network& network = model_.networks[network_of_[transponder_of_[s]]];
        return !entry.has(Field::entry_frequency) ||
               frequency_id(network.kind, ts.get(Field::frequency)) == entry.get(Field::entry_frequency);
    }

    void index_services() {
        const std::size_t count = model_.services.size();
        // The keys in one walk over the networks, each transponder's ids read once.
        keys_.assign(count, 0);
        for (const Network& network : model_.networks)
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const Transponder& ts = model_.transponders[network.first_transponder + t];
                for (std::uint32_t k = 0; k < ts.service_count; ++k)
                    keys_[ts.first_service + k] =
                        service_key(network.get(Field::position), ts.get(Field::transport_stream_id),
                                    ts.get(Field::original_network_id), model_.services[ts.first_service + k].service_id);
            }
        std::size_t size = 16;
        while (size < 2 * count) size *= 2;
        slots_.assign(size, 0);
        next_.assign(count, no_value);
        last_.assign(count, no_value);
        for (std::uint32_t s = 0; s < count; ++s) {
            const std::uint64_t key = keys_[s];
            std::size_t slot = key & (size - 1);
            for (; slots_[slot] != 0; slot = (slot + 1) & (size - 1)) {
                const std::uint32_t first = slots_[slot] - 1;
                if (keys_[first] != key) continue;
                next_[last_[first] == no_value ? first : last_[first]] = s;
                last_[first] = s;
                break;
            }
            if (slots_[slot] == 0) slots_[slot] = s + 1;
        }
    }

    // The service a bouquet entry shows that no entry before it took: of the services with its
    // ids, the first on its frequency, else the first at all. Each channel is written once,
    // as VDR keeps one channel of an id; none for an entry that shows no broadcast channel.
    static bool names_service(const BouquetEntry& entry) {
        return entry.kind == EntryKind::service && entry.matched && entry.url.length == 0;
    }
    std::uint32_t service_of(const BouquetEntry& entry) const {
        const std::size_t mask = slots_.size() - 1;
        const std::uint64_t key =
            service_key(entry.get(Field::entry_position), entry.get(Field::entry_transport_stream_id),
                        entry.get(Field::entry_original_network_id), entry.get(Field::entry_service_id));
        for (std::size_t slot = key & mask; slots_[slot] != 0; slot = (slot + 1) & mask) {
            const std::uint32_t first = slots_[slot] - 1;
            if (key_of(first) != key) continue;
            std::uint32_t fallback = no_value;
            bool own_written = false;
            for (std::uint32_t s = first; s != no_value; s = next_[s]) {
                if (!same_ids(s, entry)) continue;
                if (on_frequency(s, entry)) {
                    if (!written_[s]) return s;
                    own_written = true;
                } else if (fallback == no_value && !written_[s]) {
                    fallback = s;
                }
            }
            return own_written ? no_value : fallback;
        }
        return no_value;
    }

    // Text as VDR reads it back: ':' written as '|', no control codes.
    void text(std::string_view name) {
        char* at = out_.room(name.size());
        for (const char c : name) {
            if (static_cast<unsigned char>(c) < 0x20) continue;
            *at++ = c == ':' ? '|' : c;
        }
        out_.end_at(at);
    }

    void group(std::string_view name, std::uint32_t first) {
        out_.put(':');
        if (first != no_value) {
            const std::uint32_t number = model_.service_value(model_.services[first], Field::number);
            if (number != no_value && number < 0x7FFFFFFF && number > next_number_) {
                out_.put('@');
                out_.decimal(number);
                next_number_ = number;
                if (!name.empty()) out_.put(' ');
            }
        }
        // A name that starts with '@' or a blank would be read as a number or lose the blank.
        if (!name.empty() && (name.front() == '@' || name.front() == ' ')) out_.put(' ');
        text(name);
        out_.put('\n');
    }

    void parameter(char letter, std::int64_t value) {
        any_parameter_ = true;
        out_.put(letter);
        out_.decimal(value);
    }

    void parameters(const Transponder& ts, NetworkKind kind) {
        const std::uint32_t system = ts.get(Field::system);
        const bool second = system == system_dvb_s2 || system == 12 || system == system_dvb_t2;
        const std::uint8_t applies = kind == NetworkKind::sat           ? (second ? vdr_dvb_s2 : vdr_dvb_s)
                                     : kind == NetworkKind::terrestrial ? (second ? vdr_dvb_t2 : vdr_dvb_t)
                                                                        : vdr_dvb_c;
        any_parameter_ = false;
        const std::uint32_t polarization = ts.get(Field::polarization);
        if (kind == NetworkKind::sat && polarization < std::size(vdr_polarisations))
            out_.put(vdr_polarisations[polarization]), any_parameter_ = true;
        for (const VdrKey& key : vdr_keys()) {
            if (!(key.applies & applies)) continue;
            switch (key.letter) {
            case 'S':
                parameter('S', second ? 1 : 0);
                break;
            case 'P':
                parameter('P', value_or(ts.get(Field::stream_id), 0));
                break;
            case 'Q':
            case 'X':
                parameter(key.letter, 0);  // the model has no place for them: VDR's own default
                break;
            default:
                if (const auto value = model_to_vdr(key, ts.get(*vdr_field(key, kind))))
                    parameter(key.letter, *value);
            }
        }
        // VDR cannot read an empty parameter field: a cable transponder left wholly to the
        // tuner says so with VDR's own word for it.
        if (!any_parameter_) out_.put("M999"sv);
    }

    bool channel(std::uint32_t s) {
        const Service& service = model_.services[s];
        const Transponder& ts = model_.transponders[transponder_of_[s]];
        const Network& network = model_.networks[network_of_[transponder_of_[s]]];
        const auto value = [&](Field field) { return model_.service_value(service, field); };

        // Long;Provider, with a comma after a name that has one: VDR takes the last comma's text
        // for the short name.
        const std::string_view name = model_.name_of(service.name);
        text(name);
        if (name.empty() || name.find(',') != std::string_view::npos) out_.put(',');
        if (const std::uint32_t provider = value(Field::provider);
            provider != no_value && provider < model_.side_texts.size()) {
            out_.put(';');
            text(model_.name_of(model_.side_texts[provider]));
        }
        out_.put(':');
        const std::uint32_t khz = value_or(ts.get(Field::frequency), 0);
        if (network.kind == NetworkKind::sat) out_.decimal((std::int64_t{khz} + 500) / 1000);
        // VDR multiplies by 1000 up to a value past 1,000,000 Hz: MHz and kHz below 1 GHz, Hz above.
        else if (khz < 1000000) out_.decimal(khz % 1000 == 0 ? khz / 1000 : khz);
        else out_.decimal(std::int64_t{khz} * 1000);
        out_.put(':');
        parameters(ts, network.kind);
        out_.put(':');
        switch (network.kind) {
        case NetworkKind::sat: {
            out_.put('S');
            const auto position = static_cast<std::int32_t>(value_or(network.get(Field::position), 0));
            const std::int64_t tenths = position < 0 ? -std::int64_t{position} : position;
            out_.decimal(tenths / 10);
            if (tenths % 10 != 0) {
                out_.put('.');
                out_.decimal(tenths % 10);
            }
            out_.put(position < 0 ? 'W' : 'E');
            break;
        }
        case NetworkKind::cable: out_.put('C'); break;
        case NetworkKind::terrestrial: out_.put('T'); break;
        }
        out_.put(':');
        const std::uint32_t symbol_rate = ts.get(Field::symbol_rate);
        out_.decimal(network.kind != NetworkKind::terrestrial && symbol_rate != no_value
                         ? (std::int64_t{symbol_rate} + 500) / 1000
                         : 0);
        out_.put(':');
        // VPID[+PCR][=stream type]
        const std::uint32_t video = value_or(value(Field::video_pid), 0);
        out_.decimal(video);
        const std::uint32_t pcr = value(Field::pcr_pid);
        if (pcr != no_value && pcr != 0 && pcr != video) {
            out_.put('+');
            out_.decimal(pcr);
        }
        if (video != 0)
            for (const VdrCode& code : vdr_video_types())
                if (code.model == value(Field::video_type)) {
                    out_.put('=');
                    out_.decimal(code.vdr);
                }
        out_.put(':');
        // APID;DPID: a Dolby pid that enigma2 gave as the audio pid too is written once, as Dolby.
        const std::uint32_t dolby = value(Field::ac3_pid);
        std::uint32_t audio = value_or(value(Field::audio_pid), 0);
        if (dolby != no_value && dolby == audio) audio = 0;
        out_.decimal(audio);
        if (dolby != no_value && dolby != 0) {
            out_.put(';');
            out_.decimal(dolby);
        }
        out_.put(':');
        out_.decimal(value_or(value(Field::teletext_pid), 0));
        out_.put(':');
        ca_ids(value(Field::cache_rest));
        out_.put(':');
        out_.decimal(value_or(service.service_id, 0));
        out_.put(':');
        out_.decimal(value_or(ts.get(Field::original_network_id), 0));
        out_.put(':');
        out_.decimal(value_or(ts.get(Field::transport_stream_id), 0));
        out_.put(':');
        out_.decimal(value_or(value(Field::radio_id), 0));
        out_.put('\n');
        ++next_number_;
        return out_.flush_if_full();
    }

    // The CA ids of enigma2's "C:" items, in VDR's upper-case hex; 0 for none.
    void ca_ids(std::uint32_t rest) {
        bool any = false;
        if (rest != no_value && rest < model_.side_texts.size()) {
            std::string_view items = model_.name_of(model_.side_texts[rest]);
            while (!items.empty()) {
                const std::size_t comma = items.find(',');
                const std::string_view item = items.substr(0, comma);
                items = comma == std::string_view::npos ? std::string_view() : items.substr(comma + 1);
                if (item.size() < 3 || item.substr(0, 2) != "C:"sv) continue;
                std::uint32_t id = 0;
                bool digits = true;
                for (const char c : item.substr(2)) {
                    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
                    if (digit < 0 || id > 0xFFFF) digits = false;
                    else id = id * 16 + static_cast<std::uint32_t>(digit);
                }
                // VDR takes a value up to 0xFF for a device number, not a CA system.
                if (!digits || id <= 0xFF || id > 0xFFFF) continue;
                if (any) out_.put(',');
                any = true;
                char hex[4];
                for (int i = 3; i >= 0; --i, id >>= 4) hex[i] = "0123456789ABCDEF"[id & 15];
                std::size_t skip = 0;
                while (skip < 3 && hex[skip] == '0') ++skip;
                out_.put(std::string_view(hex + skip, 4 - skip));
            }
        }
        if (!any) out_.put('0');
    }

    const ChannelModel& model_;
    BlockWriter out_;
    std::vector<std::uint32_t> transponder_of_;  // by service
    std::vector<std::uint32_t> network_of_;      // by transponder
    std::vector<bool> written_;
    std::vector<std::uint32_t> slots_;  // a service + 1, 0 free
    std::vector<std::uint32_t> next_;   // the next service of the same ids
    std::vector<std::uint32_t> last_;   // the last of a key's chain, by its first service
    std::vector<std::uint64_t> keys_;   // each service's key, hashed
    std::uint32_t next_number_ = 1;
    bool any_parameter_ = false;
};

}  // namespace

bool write_vdr(const ChannelModel& model, ByteSink& out) {
    VdrWriter writer(model, out);
    return writer.write();
}

}  // namespace quorvel
