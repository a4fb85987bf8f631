// Reads a dvbv5 channel file into the channel model, one entry at a time, in views into the bytes.
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>

#include "dvbv5/dvbv5.h"

namespace quorvel {

namespace {

// The drivers' "no stream selected", which dvbv5 writes as the number.
constexpr std::uint32_t no_stream_id_filter = 0xFFFFFFFFu;
constexpr std::uint32_t pls_gold = 1;
constexpr std::uint32_t modulation_qpsk = 0;
constexpr std::uint32_t service_type_tv = 1;
constexpr std::uint32_t service_type_radio = 2;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (is_blank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// Whole decimal digits that fit 32 bits.
bool parse_decimal(std::string_view text, std::uint32_t& value) {
    if (text.empty() || text.size() > 10) return false;
    std::uint64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (number > 0xFFFFFFFFu) return false;
    value = static_cast<std::uint32_t>(number);
    return true;
}

// A key's text as it is shown in an error, cut to what a message box holds.
std::string shown(std::string_view text) {
    constexpr std::size_t most = 60;
    return text.size() <= most ? std::string(text) : std::string(text.substr(0, most)) + "...";
}

using TransponderValues = std::array<std::uint32_t, level_size(Level::transponder)>;

struct TransponderKey {
    TransponderValues values;
    NetworkKind kind;
    bool operator==(const TransponderKey&) const = default;
};

struct TransponderKeyHash {
    std::size_t operator()(const TransponderKey& key) const {
        std::uint64_t hash = 0xcbf29ce484222325u ^ static_cast<std::uint64_t>(key.kind);
        for (std::uint32_t value : key.values) hash = (hash ^ value) * 0x100000001b3u;
        return static_cast<std::size_t>(hash ^ (hash >> 29));
    }
};

// One [name] and its keys, as they come.
struct Entry {
    int line = 0;
    std::string_view name;
    bool open = false;
    std::uint32_t given = 0;  // a bit per Dvbv5Key
    std::array<std::uint32_t, dvbv5_key_count> values{};
    const Dvbv5System* system = nullptr;
    bool more_pids = false;

    bool has(Dvbv5Key key) const { return (given >> static_cast<unsigned>(key) & 1u) != 0; }
    std::uint32_t get(Dvbv5Key key) const { return values[static_cast<std::size_t>(key)]; }
    void set(Dvbv5Key key, std::uint32_t value) {
        values[static_cast<std::size_t>(key)] = value;
        given |= 1u << static_cast<unsigned>(key);
    }
};
static_assert(dvbv5_key_count <= 32, "an entry keeps a bit per key");

class Dvbv5Reader {
public:
    Dvbv5Reader(std::string_view file_name, ChannelModel& model, ReceiverCounts& counts, std::string& error)
        : file_name_(file_name), model_(model), counts_(counts), error_(error) {}

    bool read(std::string_view bytes);

private:
    bool fail(int line, const std::string& what) {
        error_ = format_text("ERROR:\r\n\r\n'%.*s', line %d: %s", static_cast<int>(file_name_.size()), file_name_.data(),
                             line, what.c_str());
        return false;
    }

    bool key_line(std::string_view text, int line);
    bool finish_entry();
    std::uint32_t transponder_index(const Transponder& transponder, NetworkKind kind);
    void place();

    std::string_view file_name_;
    ChannelModel& model_;
    ReceiverCounts& counts_;
    std::string& error_;

    Entry entry_;
    ModelVector<Transponder> transponders_;
    std::vector<NetworkKind> kinds_;  // of each transponder
    std::unordered_map<TransponderKey, std::uint32_t, TransponderKeyHash> transponder_of_;
    std::uint32_t last_transponder_ = UINT32_MAX;
    ModelVector<Service> services_;
    ModelVector<std::uint32_t> service_transponders_;
};

bool Dvbv5Reader::read(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    int line = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const char* end = static_cast<const char*>(std::memchr(bytes.data() + at, '\n', bytes.size() - at));
        const std::size_t stop = end ? static_cast<std::size_t>(end - bytes.data()) : bytes.size();
        const std::string_view text = trimmed(bytes.substr(at, stop - at));
        at = stop + 1;
        ++line;
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') {
            if (text.back() != ']') return fail(line, "the entry's name is not closed by ']'");
            if (!finish_entry()) return false;
            entry_ = Entry();
            entry_.open = true;
            entry_.line = line;
            entry_.name = text.substr(1, text.size() - 2);
            // dvbv5 writes an entry without a name as [CHANNEL].
            if (entry_.name == "CHANNEL") entry_.name = {};
            continue;
        }
        if (!key_line(text, line)) return false;
    }
    if (!finish_entry()) return false;
    place();
    return true;
}

bool Dvbv5Reader::key_line(std::string_view text, int line) {
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) return fail(line, "the line is neither an entry's [name] nor KEY = VALUE");
    const std::string_view key = trimmed(text.substr(0, equals));
    const std::string_view value = trimmed(text.substr(equals + 1));
    if (key.empty()) return fail(line, "the line names no key before its '='");
    if (!entry_.open) return fail(line, "a value comes before the first entry's [name]");
    const Dvbv5KeyRule* rule = dvbv5_key_rule(key);
    if (rule == nullptr) return true;
    const auto unknown = [&] {
        return fail(line, shown(key) + " = " + shown(value) + " is no value dvbv5 knows");
    };
    const auto not_a_number = [&] {
        return fail(line, shown(key) + " = " + shown(value) + " is not a number");
    };
    std::uint32_t number = 0;
    switch (rule->format) {
    case Dvbv5Format::decimal:
        if (rule->key == Dvbv5Key::vchannel) {
            // ATSC's major.minor numbers have no place in the model; a plain number is kept.
            if (parse_decimal(value, number)) entry_.set(rule->key, number);
            return true;
        }
        [[fallthrough]];
    case Dvbv5Format::frequency:
    case Dvbv5Format::bandwidth:
    case Dvbv5Format::stream_id:
        if (!parse_decimal(value, number)) return not_a_number();
        entry_.set(rule->key, number);
        return true;
    case Dvbv5Format::pids: {
        // The first pid is the channel's; the file may list more of the kind.
        std::size_t count = 0;
        for (std::size_t at = 0; at < value.size();) {
            while (at < value.size() && is_blank(value[at])) ++at;
            if (at == value.size()) break;
            std::size_t stop = at;
            while (stop < value.size() && !is_blank(value[stop])) ++stop;
            if (!parse_decimal(value.substr(at, stop - at), number)) return not_a_number();
            if (count++ == 0) entry_.set(rule->key, number);
            at = stop;
        }
        if (count > 1) entry_.more_pids = true;
        return true;
    }
    case Dvbv5Format::named: {
        // dvbv5 reads the PLS mode as a number; the scan tables name it.
        if (rule->key == Dvbv5Key::pls_mode && parse_decimal(value, number)) {
            entry_.set(rule->key, number);
            return true;
        }
        const auto code = dvbv5_value(rule->names, value);
        if (!code) return unknown();
        entry_.set(rule->key, *code);
        return true;
    }
    case Dvbv5Format::system:
        entry_.system = dvbv5_system(value);
        if (entry_.system == nullptr) return unknown();
        entry_.set(rule->key, 0);
        return true;
    }
    return true;
}

std::uint32_t Dvbv5Reader::transponder_index(const Transponder& transponder, NetworkKind kind) {
    // Channels of one transponder mostly follow each other.
    if (last_transponder_ != UINT32_MAX && kinds_[last_transponder_] == kind &&
        transponders_[last_transponder_].values == transponder.values)
        return last_transponder_;
    const auto [it, added] =
        transponder_of_.try_emplace(TransponderKey{transponder.values, kind}, static_cast<std::uint32_t>(transponders_.size()));
    if (added) {
        transponders_.push_back(transponder);
        kinds_.push_back(kind);
    }
    last_transponder_ = it->second;
    return it->second;
}

bool Dvbv5Reader::finish_entry() {
    if (!entry_.open) return true;
    const Entry& e = entry_;
    if (e.system == nullptr) return fail(e.line, "the entry names no DELIVERY_SYSTEM");
    if (e.system->model == no_value) {
        ++(e.system->atsc ? counts_.atsc_left_out : counts_.dvbv5_systems_left_out);
        return true;
    }
    if (!e.has(Dvbv5Key::frequency)) return fail(e.line, "the entry names no FREQUENCY");

    const NetworkKind kind = e.system->kind;
    const std::uint32_t system = e.system->model;
    Transponder transponder;
    transponder.set(Field::system, system);
    if (e.has(Dvbv5Key::transport_id)) transponder.set(Field::transport_stream_id, e.get(Dvbv5Key::transport_id));
    if (e.has(Dvbv5Key::network_id)) transponder.set(Field::original_network_id, e.get(Dvbv5Key::network_id));
    // The first tuners knew QPSK alone; a DVB-S entry tunes QPSK whatever it says.
    if (system == system_dvb_s) transponder.set(Field::modulation, modulation_qpsk);
    for (Dvbv5Key key : dvbv5_system_keys(kind, system)) {
        if (!e.has(key)) continue;
        const Dvbv5KeyRule& rule = dvbv5_written_rule(key);
        const std::uint32_t value = e.get(key);
        switch (rule.format) {
        case Dvbv5Format::frequency:
            // Satellites in kHz; cable and terrestrial in Hz, kept in kHz as every family does.
            transponder.set(Field::frequency, kind == NetworkKind::sat ? value : value / 1000);
            break;
        case Dvbv5Format::bandwidth: {
            bool found = false;
            for (const Dvbv5Bandwidth& row : dvbv5_bandwidths)
                if (row.hertz == value) {
                    transponder.set(Field::bandwidth, row.model);
                    found = true;
                }
            if (!found) ++counts_.dvbv5_values_left_out;
            break;
        }
        case Dvbv5Format::stream_id:
            if (value == no_stream_id_filter) break;
            if (kind == NetworkKind::sat && value > 0xFF) {
                // A multistream as the multistream drivers take it in one number: the PLS
                // mode in bits 26-27, the code in 8-25, the input stream in 0-7; keys of
                // their own win.
                transponder.set(Field::stream_id, value & 0xFF);
                if (!e.has(Dvbv5Key::pls_code)) transponder.set(Field::pls_code, value >> 8 & 0x3FFFF);
                if (!e.has(Dvbv5Key::pls_mode)) transponder.set(Field::pls_mode, value >> 26 & 3);
            } else if (value > 0xFF) {
                ++counts_.dvbv5_values_left_out;
            } else {
                transponder.set(Field::stream_id, value);
            }
            break;
        default:
            transponder.set(rule.field, value);
            break;
        }
    }
    // A multistream's PLS is gold 0 where the entry says nothing of it, as the drivers take it.
    if (kind == NetworkKind::sat &&
        (transponder.has(Field::stream_id) || transponder.has(Field::pls_code) || transponder.has(Field::pls_mode))) {
        if (!transponder.has(Field::pls_code)) transponder.set(Field::pls_code, 0);
        if (!transponder.has(Field::pls_mode)) transponder.set(Field::pls_mode, pls_gold);
    }
    const std::uint32_t index = transponder_index(transponder, kind);

    if (!e.has(Dvbv5Key::service_id)) {
        ++counts_.transponder_entries;
        return true;
    }
    Service service;
    service.name = model_.store_kept(e.name);
    model_.set_service_value(service, Field::service_id, e.get(Dvbv5Key::service_id));
    if (e.has(Dvbv5Key::video_pid)) model_.set_service_value(service, Field::video_pid, e.get(Dvbv5Key::video_pid));
    if (e.has(Dvbv5Key::audio_pid)) model_.set_service_value(service, Field::audio_pid, e.get(Dvbv5Key::audio_pid));
    if (e.has(Dvbv5Key::vchannel)) model_.set_service_value(service, Field::number, e.get(Dvbv5Key::vchannel));
    // The file names no service type: a channel with a picture is TV, one with sound alone radio.
    if (e.has(Dvbv5Key::video_pid) && e.get(Dvbv5Key::video_pid) != 0)
        service.service_type = service_type_tv;
    else if (e.has(Dvbv5Key::audio_pid) && e.get(Dvbv5Key::audio_pid) != 0)
        service.service_type = service_type_radio;
    if (e.more_pids) ++counts_.dvbv5_pids_left_out;
    services_.push_back(service);
    service_transponders_.push_back(index);
    return true;
}

// The networks, their transponders and the transponders' channels, each run in one piece as
// the model keeps them, in the order the file first names them.
void Dvbv5Reader::place() {
    const auto transponder_base = static_cast<std::uint32_t>(model_.transponders.size());
    const auto service_base = static_cast<std::uint32_t>(model_.services.size());

    std::array<std::uint32_t, 3> network_of{UINT32_MAX, UINT32_MAX, UINT32_MAX};
    std::vector<NetworkKind> order;
    for (NetworkKind kind : kinds_) {
        std::uint32_t& network = network_of[static_cast<std::size_t>(kind)];
        if (network != UINT32_MAX) continue;
        network = static_cast<std::uint32_t>(order.size());
        order.push_back(kind);
    }

    // Each transponder's place: the networks one after another, each keeping the file's order.
    std::vector<std::uint32_t> place_of(transponders_.size());
    std::uint32_t next = 0;
    for (NetworkKind kind : order) {
        Network network;
        network.kind = kind;
        // The file holds no position; the route gives the satellite its position and name.
        if (kind != NetworkKind::sat) network.name = model_.store(kind == NetworkKind::cable ? "Cable" : "Terrestrial");
        network.first_transponder = transponder_base + next;
        for (std::size_t t = 0; t < transponders_.size(); ++t)
            if (kinds_[t] == kind) place_of[t] = next++;
        network.transponder_count = transponder_base + next - network.first_transponder;
        model_.networks.push_back(network);
    }

    // Channels by transponder, in the file's order within each: counted, then placed.
    std::vector<std::uint32_t> first(transponders_.size() + 1, 0);
    for (std::uint32_t t : service_transponders_) ++first[place_of[t] + 1];
    for (std::size_t t = 1; t < first.size(); ++t) first[t] += first[t - 1];
    model_.transponders.resize(transponder_base + transponders_.size());
    for (std::size_t t = 0; t < transponders_.size(); ++t) {
        Transponder& placed = model_.transponders[transponder_base + place_of[t]];
        placed = transponders_[t];
        placed.first_service = service_base + first[place_of[t]];
        placed.service_count = first[place_of[t] + 1] - first[place_of[t]];
    }
    model_.services.resize(service_base + services_.size());
    for (std::size_t s = 0; s < services_.size(); ++s)
        model_.services[service_base + first[place_of[service_transponders_[s]]]++] = services_[s];
}

}  // namespace

bool looks_like_dvbv5(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // The first entry's name, then its first key: a few lines in, at most.
    bool named = false;
    for (std::size_t at = 0, lines = 0; at < bytes.size() && lines < 200; ++lines) {
        const std::size_t end = bytes.find('\n', at);
        const std::size_t stop = end == std::string_view::npos ? bytes.size() : end;
        const std::string_view text = trimmed(bytes.substr(at, stop - at));
        at = stop + 1;
        if (text.empty() || text.front() == '#') continue;
        if (!named) {
            if (text.front() != '[' || text.back() != ']') return false;
            named = true;
            continue;
        }
        const std::size_t equals = text.find('=');
        return equals != std::string_view::npos && dvbv5_key_rule(trimmed(text.substr(0, equals))) != nullptr;
    }
    return false;
}

bool read_dvbv5(std::string_view bytes, std::string_view file_name, ChannelModel& model, ReceiverCounts& counts,
                std::string& error) {
    Dvbv5Reader reader(file_name, model, counts, error);
    return reader.read(bytes);
}

}  // namespace quorvel
