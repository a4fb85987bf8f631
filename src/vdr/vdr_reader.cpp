// The channels.conf reader: one pass over the lines as VDR loads them, every value through the room's tables.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vdr/codes.h"
#include "vdr/vdr.h"

namespace quorvel {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Whether the bytes are UTF-8 throughout; ASCII, the bulk of a list, is passed eight bytes at a time.
bool is_utf8(std::string_view bytes) {
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = at + bytes.size();
    while (at < end) {
        if (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                at += 8;
                continue;
            }
        }
        const unsigned char c = *at;
        if (c < 0x80) {
            ++at;
            continue;
        }
        int more;
        std::uint32_t least;
        if (c >= 0xC2 && c <= 0xDF) more = 1, least = 0x80;
        else if (c >= 0xE0 && c <= 0xEF) more = 2, least = 0x800;
        else if (c >= 0xF0 && c <= 0xF4) more = 3, least = 0x10000;
        else return false;
        if (end - at <= more) return false;
        std::uint32_t code = c & (0x3F >> more);
        for (int i = 1; i <= more; ++i) {
            if ((at[i] & 0xC0) != 0x80) return false;
            code = code << 6 | (at[i] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        at += more + 1;
    }
    return true;
}

// What one "%d" of scanf takes: blanks, a sign, digits. False where no digit stands there; the
// value saturates beyond what an int holds.
bool scan_int(const char*& at, const char* end, std::int64_t& value) {
    const char* p = at;
    while (p < end && is_space(*p)) ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+')) ++p;
    const char* digits = p;
    std::int64_t number = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (number <= INT_MAX) number = number * 10 + (*p - '0');
    if (p == digits) return false;
    if (number > INT_MAX) number = negative ? std::int64_t{INT_MAX} + 1 : INT_MAX;
    value = negative ? -number : number;
    at = p;
    return true;
}

// The first number of a text as sscanf's "%d" reads it, or none.
std::optional<std::int64_t> leading_int(std::string_view text) {
    const char* at = text.data();
    std::int64_t value;
    if (!scan_int(at, text.data() + text.size(), value)) return std::nullopt;
    return value;
}

// A channel line's fields as VDR's one sscanf takes them: a text field is one character or
// more up to a colon, a number may have blanks before it and before its colon. The scan stops
// at the first field that does not match; count says how many it took.
struct LineFields {
    std::string_view name, parameters, source, vpid, apid, tpid, caid;
    std::int64_t frequency = 0, srate = 0, sid = 0, nid = 0, tid = 0, rid = 0;
    int count = 0;
    // Where the scan stopped at something wrong rather than at the line's end: the field, and
    // whether it is a number field holding no number (else a text field that is empty).
    int bad_field = -1;
    bool bad_number = false;
};

constexpr const char* field_names[] = {"name",   "frequency", "parameters", "source", "symbol rate",
                                       "VPID",   "APID",      "TPID",       "CA",     "SID",
                                       "NID",    "TID",       "RID"};

LineFields scan_line(std::string_view line) {
    LineFields fields;
    const char* at = line.data();
    const char* const end = at + line.size();
    int& n = fields.count;
    const auto text = [&](std::string_view& out) {
        const char* start = at;
        while (at < end && *at != ':') ++at;
        if (at == start) {
            if (at < end) fields.bad_field = n;
            return false;
        }
        out = {start, static_cast<std::size_t>(at - start)};
        return true;
    };
    const auto number = [&](std::int64_t& out) {
        if (scan_int(at, end, out)) return true;
        const char* p = at;
        while (p < end && is_space(*p)) ++p;
        if (p < end && *p != ':') fields.bad_field = n, fields.bad_number = true;
        return false;
    };
    // The colon before the next field; blanks may stand before it after a number, and anything
    // else there is part of that number's field.
    const auto colon = [&](bool after_number) {
        if (after_number)
            while (at < end && is_space(*at)) ++at;
        if (at < end && *at == ':') {
            ++at;
            return true;
        }
        if (at < end) fields.bad_field = n - 1, fields.bad_number = true;
        return false;
    };
    if (!text(fields.name)) return fields;
    ++n;
    if (!colon(false) || !number(fields.frequency)) return fields;
    ++n;
    if (!colon(true) || !text(fields.parameters)) return fields;
    ++n;
    if (!colon(false) || !text(fields.source)) return fields;
    ++n;
    if (!colon(true) || !number(fields.srate)) return fields;
    ++n;
    std::string_view* texts[] = {&fields.vpid, &fields.apid, &fields.tpid, &fields.caid};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        if (!colon(i == 0) || !text(*texts[i])) return fields;
        ++n;
    }
    std::int64_t* numbers[] = {&fields.sid, &fields.nid, &fields.tid, &fields.rid};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        if (!colon(i > 0) || !number(*numbers[i])) return fields;
        ++n;
    }
    return fields;
}

// A parameter string as VDR reads it: letters in any order and case, each but the
// polarisations with a number. At a letter VDR does not know, or a number it has no value for,
// VDR stops and keeps what it read: the rest stays at its defaults.
struct Parameters {
    int polarization = -1;  // the model's numbering, -1 where none is given
    std::array<std::optional<std::int64_t>, 26> values{};  // by letter
    bool cut = false;
    std::optional<std::int64_t> value(char letter) const { return values[static_cast<std::size_t>(letter - 'A')]; }
};

Parameters parse_parameters(std::string_view text) {
    Parameters parameters;
    std::size_t i = 0;
    while (i < text.size()) {
        char letter = text[i];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        const std::string_view polarisations(vdr_polarisations, std::size(vdr_polarisations));
        if (const std::size_t pol = polarisations.find(letter); pol != std::string_view::npos) {
            parameters.polarization = static_cast<int>(pol);
            ++i;
            continue;
        }
        const VdrKey* key = vdr_key(letter);
        ++i;
        // A number as strtol reads it, blanks and a sign included.
        std::size_t p = i;
        while (p < text.size() && is_space(text[p])) ++p;
        const bool negative = p < text.size() && text[p] == '-';
        if (p < text.size() && (text[p] == '-' || text[p] == '+')) ++p;
        const std::size_t digits = p;
        std::int64_t number = 0;
        for (; p < text.size() && text[p] >= '0' && text[p] <= '9'; ++p)
            if (number <= INT_MAX) number = number * 10 + (text[p] - '0');
        const bool valid_number = p != digits && number <= INT_MAX;
        const std::int64_t value = negative ? -number : number;
        // The system's values are those of a satellite; they are the same numbers for terrestrial.
        const bool known = key && valid_number &&
                           (letter == 'S' ? (value == 0 || value == 1) : vdr_to_model(*key, value).has_value());
        if (!known) {
            parameters.cut = true;
            break;
        }
        parameters.values[static_cast<std::size_t>(letter - 'A')] = value;
        i = p;
    }
    return parameters;
}

// VDR's default for a key where the string does not give it, in the model's numbering.
std::uint32_t vdr_default(char letter) {
    switch (letter) {
    case 'B': return 0;  // 8 MHz
    case 'C':
    case 'D': return fec_auto;
    case 'G': return 4;
    case 'I': return 2;
    case 'M': return 0;  // QPSK
    case 'N': return 2;
    case 'O': return 3;
    case 'T': return 2;
    case 'Y': return 4;
    default: return 0;
    }
}

// Lower-case hex without padding, as enigma2 keeps its CA ids.
void append_hex(std::string& out, std::uint32_t value) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);
    while (count > 0) out += digits[--count];
}

std::string position_name(int position) {
    const int tenths = position < 0 ? -position : position;
    return format_text("%d.%d%c", tenths / 10, tenths % 10, position < 0 ? 'W' : 'E');
}

// A satellite source after its 'S' as VDR reads it: digits, a dot, E or W (tenths where there is
// no dot); none for any other character, which VDR takes for no source at all.
std::optional<int> sat_position(std::string_view text) {
    int position = 0;
    bool dot = false, east = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            position = (position * 10 + (c - '0')) & 0xFFFFF;
        } else if (c == '.') {
            dot = true;
        } else if (c == 'E' || c == 'W') {
            east = east || c == 'E';
            if (!dot) position = (position * 10) & 0xFFFFF;
        } else {
            return std::nullopt;
        }
    }
    // VDR keeps sixteen bits of it, signed.
    const int kept = static_cast<std::int16_t>(static_cast<std::uint16_t>(east ? position : -position));
    return kept;
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct TransponderKey {
    std::uint32_t network;
    std::uint32_t frequency;
    std::uint32_t polarization;
    std::uint32_t tsid;
    std::uint32_t onid;
    bool operator==(const TransponderKey&) const = default;
};

std::uint64_t hash_key(const TransponderKey& key) {
    std::uint64_t h = key.network;
    for (const std::uint32_t v : {key.frequency, key.polarization, key.tsid, key.onid})
        h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
}

class VdrReader {
public:
    VdrReader(std::string_view file_name, ChannelModel& model, ReceiverCounts& counts, std::string& error)
        : file_name_(file_name), model_(model), counts_(counts), error_(error) {}

    bool read(std::string_view bytes, const FileView* view);

private:
    bool fail(int line, const std::string& what) {
        error_ = format_text("ERROR:\r\n\r\n'%.*s', line %d: %s", static_cast<int>(file_name_.size()),
                             file_name_.data(), line, what.c_str());
        return false;
    }
    bool channel(std::string_view line, int number);
    void group(std::string_view line);
    // A name's text in UTF-8 with VDR's '|' for ':' put back, in a buffer reused for each.
    std::string_view text(std::string_view raw);
    std::uint32_t network_for(NetworkKind kind, int position);
    std::uint32_t transponder_for(const TransponderKey& key, const Parameters& parameters, NetworkKind kind,
                                  std::int64_t srate);
    std::uint32_t provider(std::string_view raw);
    void add_entry(std::uint32_t transponder, const Service& service);
    void place();

    std::string_view file_name_;
    ChannelModel& model_;
    ReceiverCounts& counts_;
    std::string& error_;
    bool latin1_ = false;
    std::string buffer_;
    int next_number_ = 1;
    std::uint32_t bouquet_ = no_value;  // the bouquet channels go into, none before any

    std::uint32_t first_network_ = 0;
    std::vector<std::pair<int, std::uint32_t>> satellites_;  // position, network
    std::uint32_t cable_ = no_value;
    std::uint32_t terrestrial_ = no_value;

    ModelVector<Transponder> transponders_;
    ModelVector<TransponderKey> keys_;
    ModelVector<std::uint32_t> slots_;  // transponder + 1 by hash, 0 free
    std::uint32_t last_transponder_ = UINT32_MAX;
    ModelVector<Service> services_;
    ModelVector<std::uint32_t> service_transponder_;
    std::unordered_set<std::uint64_t> atsc_;
    std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> providers_;
    std::string last_provider_;
    std::uint32_t last_provider_index_ = no_value;
    int number_of_channel_ = 0;
    std::string old_ca_;
    std::string ca_items_;
    std::string last_ca_items_;
    std::uint32_t last_ca_index_ = no_value;
};

std::string_view VdrReader::text(std::string_view raw) {
    const bool plain = !latin1_ && raw.find('|') == std::string_view::npos;
    if (plain) return raw;
    buffer_.clear();
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '|') {
            buffer_ += ':';
        } else if (latin1_ && byte >= 0x80) {
            buffer_ += static_cast<char>(0xC0 | byte >> 6);
            buffer_ += static_cast<char>(0x80 | (byte & 0x3F));
        } else {
            buffer_ += c;
        }
    }
    return buffer_;
}

std::uint32_t VdrReader::network_for(NetworkKind kind, int position) {
    const auto add = [&](std::string_view name, int at) {
        Network network;
        network.kind = kind;
        network.set(Field::position, static_cast<std::uint32_t>(at));
        network.name = model_.store(name);
        model_.networks.push_back(network);
        return static_cast<std::uint32_t>(model_.networks.size() - 1);
    };
    if (kind == NetworkKind::sat) {
        for (const auto& [at, network] : satellites_)
            if (at == position) return network;
        satellites_.emplace_back(position, add(position_name(position), position));
        return satellites_.back().second;
    }
    // zapit's placeholder positions, which its own cables.xml and terrestrial.xml use.
    std::uint32_t& network = kind == NetworkKind::cable ? cable_ : terrestrial_;
    if (network == no_value)
        network = kind == NetworkKind::cable ? add("Cable", 0xF01) : add("Terrestrial", 0xE11);
    return network;
}

std::uint32_t VdrReader::transponder_for(const TransponderKey& key, const Parameters& parameters, NetworkKind kind,
                                         std::int64_t srate) {
    // Channels of a transponder mostly stand together: the last one found is asked first.
    if (last_transponder_ < keys_.size() && keys_[last_transponder_] == key) return last_transponder_;
    if (slots_.size() < 2 * transponders_.size() + 2) {
        ModelVector<std::uint32_t> slots(std::max<std::size_t>(1024, slots_.size() * 2), 0);
        const std::size_t mask = slots.size() - 1;
        for (std::uint32_t t = 0; t < transponders_.size(); ++t) {
            std::size_t slot = hash_key(keys_[t]) & mask;
            while (slots[slot] != 0) slot = (slot + 1) & mask;
            slots[slot] = t + 1;
        }
        slots_.swap(slots);
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash_key(key) & mask;
    for (; slots_[slot] != 0; slot = (slot + 1) & mask)
        if (keys_[slots_[slot] - 1] == key) return last_transponder_ = slots_[slot] - 1;

    Transponder ts;
    ts.set(Field::transport_stream_id, key.tsid);
    ts.set(Field::original_network_id, key.onid);
    ts.set(Field::frequency, key.frequency);
    const auto given = [&](char letter) { return parameters.value(letter); };
    const auto model_value = [&](char letter) {
        const auto value = given(letter);
        return value ? *vdr_to_model(*vdr_key(letter), *value) : vdr_default(letter);
    };
    const bool second = given('S').value_or(0) == 1;
    ts.set(Field::inversion, model_value('I'));
    if (kind != NetworkKind::terrestrial && srate > 0)
        ts.set(Field::symbol_rate, static_cast<std::uint32_t>(std::min<std::int64_t>(srate, INT_MAX / 1000) * 1000));
    switch (kind) {
    case NetworkKind::sat:
        if (parameters.polarization >= 0) ts.set(Field::polarization, static_cast<std::uint32_t>(parameters.polarization));
        ts.set(Field::fec, model_value('C'));
        ts.set(Field::system, second ? system_dvb_s2 : system_dvb_s);
        // The first tuners knew QPSK alone: whatever a DVB-S channel says, the receiver tunes QPSK.
        ts.set(Field::modulation, second ? model_value('M') : 0);
        if (second) {
            ts.set(Field::rolloff, model_value('O'));
            ts.set(Field::pilot, model_value('N'));
            // VDR writes P0 on every DVB-S2 channel: only another stream is a multistream's.
            if (given('P').value_or(0) > 0) ts.set(Field::stream_id, static_cast<std::uint32_t>(*given('P')));
        }
        break;
    case NetworkKind::cable:
        ts.set(Field::modulation, model_value('M'));
        ts.set(Field::fec, model_value('C'));
        ts.set(Field::system, system_dvb_c);
        break;
    case NetworkKind::terrestrial:
        ts.set(Field::bandwidth, model_value('B'));
        ts.set(Field::code_rate_hp, model_value('C'));
        ts.set(Field::code_rate_lp, model_value('D'));
        ts.set(Field::modulation, model_value('M'));
        ts.set(Field::transmission_mode, model_value('T'));
        ts.set(Field::guard_interval, model_value('G'));
        ts.set(Field::hierarchy, model_value('Y'));
        ts.set(Field::system, second ? system_dvb_t2 : system_dvb_t);
        if (second) {
            ts.set(Field::stream_id, static_cast<std::uint32_t>(given('P').value_or(0)));
            if (given('Q').value_or(0) != 0 || given('X').value_or(0) != 0) ++counts_.vdr_t2_ids_left_out;
        }
        break;
    }
    const auto index = static_cast<std::uint32_t>(transponders_.size());
    transponders_.push_back(ts);
    keys_.push_back(key);
    slots_[slot] = index + 1;
    return last_transponder_ = index;
}

std::uint32_t VdrReader::provider(std::string_view raw) {
    const std::string_view name = text(raw);
    if (last_provider_index_ != no_value && name == last_provider_) return last_provider_index_;
    std::uint32_t index;
    if (const auto found = providers_.find(name); found != providers_.end()) {
        index = found->second;
    } else {
        index = static_cast<std::uint32_t>(model_.side_texts.size());
        model_.side_texts.push_back(model_.store_kept(name));
        providers_.emplace(std::string(name), index);
    }
    last_provider_.assign(name);
    last_provider_index_ = index;
    return index;
}

void VdrReader::group(std::string_view line) {
    std::string_view rest = line.substr(1);
    // ":@201 Name" numbers the next channel 201, where that is past the numbers given so far.
    if (!rest.empty() && rest.front() == '@') {
        rest.remove_prefix(1);
        const char* at = rest.data();
        std::int64_t number;
        if (!rest.empty() && scan_int(at, rest.data() + rest.size(), number) && number > 0 && number <= INT_MAX) {
            if (number > next_number_) next_number_ = static_cast<int>(number);
            rest.remove_prefix(static_cast<std::size_t>(at - rest.data()));
        }
    }
    while (!rest.empty() && is_space(rest.front())) rest.remove_prefix(1);
    // A number alone, with no name, starts no group of its own.
    if (rest.empty() && line.size() > 1 && line[1] == '@') return;
    Bouquet bouquet;
    bouquet.name = model_.store_kept(text(rest));
    bouquet.first_entry = static_cast<std::uint32_t>(model_.entries.size());
    model_.bouquets.push_back(bouquet);
    bouquet_ = static_cast<std::uint32_t>(model_.bouquets.size() - 1);
}

void VdrReader::add_entry(std::uint32_t transponder, const Service& service) {
    if (bouquet_ == no_value) {
        // The channels before the first group, in a bouquet named after the file.
        std::string_view name = file_name_;
        if (const std::size_t slash = name.find_last_of("/\\"); slash != std::string_view::npos)
            name.remove_prefix(slash + 1);
        if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
        Bouquet bouquet;
        bouquet.name = model_.store_kept(name);
        bouquet.first_entry = static_cast<std::uint32_t>(model_.entries.size());
        model_.bouquets.push_back(bouquet);
        bouquet_ = static_cast<std::uint32_t>(model_.bouquets.size() - 1);
    }
    const Transponder& ts = transponders_[transponder];
    const Network& network = model_.networks[keys_[transponder].network];
    BouquetEntry entry;
    entry.kind = EntryKind::service;
    entry.name = service.name;
    entry.matched = true;
    entry.set(Field::entry_service_id, service.service_id);
    entry.set(Field::entry_service_type, service.service_type);
    entry.set(Field::entry_transport_stream_id, ts.get(Field::transport_stream_id));
    entry.set(Field::entry_original_network_id, ts.get(Field::original_network_id));
    entry.set(Field::entry_position, network.get(Field::position));
    // The receivers' frequency id: MHz, but units of 100 kHz for cable.
    const std::uint32_t khz = ts.get(Field::frequency);
    entry.set(Field::entry_frequency, network.kind == NetworkKind::cable ? khz / 100 : (khz + 500) / 1000);
    model_.entries.push_back(entry);
    ++model_.bouquets[bouquet_].entry_count;
}

bool VdrReader::channel(std::string_view line, int number) {
    LineFields f = scan_line(line);
    if (f.bad_field >= 0 && (f.count < 9 || f.bad_number))
        return fail(number, format_text(f.bad_number ? "the %s is not a number" : "the %s field is empty",
                                        field_names[f.bad_field]));
    if (f.count < 9)
        return fail(number, format_text("has %d field%s: VDR reads a channel of 9 fields or more", f.count,
                                        f.count == 1 ? "" : "s"));
    std::int64_t teletext = 0;
    std::string_view caids = f.caid;
    if (f.count == 9) {
        // VDR's old form: no TPID field, the CA id in decimal where the TPID stands and the SID in
        // the CA field's place.
        const auto ca = leading_int(f.tpid);
        if (!ca) return fail(number, "the CA id of the old form is not a number");
        f.sid = leading_int(f.caid).value_or(0);
        old_ca_.clear();
        append_hex(old_ca_, static_cast<std::uint32_t>(*ca & 0xFFFF));
        caids = old_ca_;
    }
    // VPID[+PCR][=type]
    std::string_view vpid_text = f.vpid;
    std::int64_t video_type = 0, pcr = 0;
    if (const std::size_t eq = vpid_text.find('='); eq != std::string_view::npos) {
        const auto type = leading_int(vpid_text.substr(eq + 1));
        if (!type) return fail(number, "the video stream type after '=' is not a number");
        video_type = *type;
        vpid_text = vpid_text.substr(0, eq);
    }
    if (const std::size_t plus = vpid_text.find('+'); plus != std::string_view::npos) {
        const auto pid = leading_int(vpid_text.substr(plus + 1));
        if (!pid) return fail(number, "the PCR pid after '+' is not a number");
        pcr = *pid;
        vpid_text = vpid_text.substr(0, plus);
    }
    const auto vpid = leading_int(vpid_text);
    if (!vpid) return fail(number, "the VPID is not a number");
    if (pcr == 0) pcr = *vpid;
    if (*vpid != 0 && video_type == 0) video_type = 2;  // MPEG-2 where none is said
    if (f.count > 9) {
        std::string_view tpid_text = f.tpid.substr(0, f.tpid.find(';'));
        const auto tpid = leading_int(tpid_text);
        if (!tpid) return fail(number, "the TPID is not a number");
        teletext = *tpid;
    }
    // Audio: the first pid that is not 0, of the APIDs before ';', else of the Dolby ones after it.
    const auto first_pid = [](std::string_view list) -> std::int64_t {
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            const std::string_view item = list.substr(0, comma);
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            if (item.empty()) continue;
            const std::int64_t pid = leading_int(item).value_or(0);
            if (pid != 0) return pid;
        }
        return 0;
    };
    const std::size_t semicolon = f.apid.find(';');
    const std::int64_t apid = first_pid(f.apid.substr(0, semicolon));
    const std::int64_t dpid = semicolon == std::string_view::npos ? 0 : first_pid(f.apid.substr(semicolon + 1));

    // VDR numbers every channel it loads, whatever its source.
    number_of_channel_ = next_number_ < INT_MAX ? next_number_++ : next_number_;

    // The source: a channel of one VDR does not know is loaded by VDR but cannot be tuned.
    const char kind_letter = f.source.front();
    NetworkKind kind;
    int position = 0;
    if (kind_letter == 'S') {
        const auto at = sat_position(f.source.substr(1));
        if (!at) {
            ++counts_.vdr_sources_left_out;
            return true;
        }
        kind = NetworkKind::sat;
        position = *at;
    } else if (kind_letter == 'C') {
        kind = NetworkKind::cable;
    } else if (kind_letter == 'T') {
        kind = NetworkKind::terrestrial;
    } else {
        if (kind_letter == 'A') {
            if (atsc_.insert(static_cast<std::uint64_t>(f.frequency)).second) ++counts_.atsc_left_out;
        } else {
            ++counts_.vdr_sources_left_out;
        }
        return true;
    }

    const Parameters parameters = parse_parameters(f.parameters);
    if (parameters.cut) ++counts_.vdr_parameters_cut;
    // kHz: satellites in MHz; cable and terrestrial in MHz, kHz or Hz, as VDR multiplies them to Hz.
    std::int64_t khz = f.frequency;
    if (kind == NetworkKind::sat) {
        khz = std::clamp<std::int64_t>(khz, 0, INT_MAX / 1000) * 1000;
    } else {
        while (khz > 0 && khz < 1000000) khz *= 1000;
        khz = std::max<std::int64_t>(khz / 1000, 0);
    }
    // Ids are sixteen bits in every broadcast table.
    const auto id = [](std::int64_t value) { return static_cast<std::uint32_t>(value) & 0xFFFF; };
    const std::uint32_t network = network_for(kind, position);
    const TransponderKey key{network, static_cast<std::uint32_t>(khz),
                             kind == NetworkKind::sat && parameters.polarization >= 0
                                 ? static_cast<std::uint32_t>(parameters.polarization)
                                 : 0,
                             id(f.tid), id(f.nid)};
    const std::uint32_t transponder = transponder_for(key, parameters, kind, f.srate);

    // Long,Short;Provider: the provider after the first ';', the short name after the rightmost ','.
    std::string_view name = f.name;
    std::string_view provider_text;
    if (const std::size_t at = name.find(';'); at != std::string_view::npos) {
        provider_text = name.substr(at + 1);
        name = name.substr(0, at);
    }
    if (const std::size_t at = name.rfind(','); at != std::string_view::npos) name = name.substr(0, at);

    Service service;
    service.name = model_.store_kept(text(name));
    service.service_id = id(f.sid);
    service.service_type = *vpid != 0 ? 1 : apid != 0 || dpid != 0 ? 2 : 1;
    ServiceExtra extra;
    bool has_extra = false;
    const auto set = [&](Field field, std::uint32_t value) {
        extra.values[index_in_level(field) - 2] = value;
        has_extra = true;
    };
    const auto pid = [&](Field field, std::int64_t value) {
        if (value > 0 && value < 0x2000) set(field, static_cast<std::uint32_t>(value));
    };
    pid(Field::video_pid, *vpid);
    pid(Field::pcr_pid, pcr);
    pid(Field::audio_pid, apid != 0 ? apid : dpid);
    pid(Field::ac3_pid, dpid);
    pid(Field::teletext_pid, teletext);
    if (*vpid != 0)
        for (const VdrCode& code : vdr_video_types())
            if (code.vdr == video_type) set(Field::video_type, code.model);
    set(Field::number, static_cast<std::uint32_t>(number_of_channel_));
    if (!provider_text.empty()) set(Field::provider, provider(provider_text));
    if (f.rid != 0) set(Field::radio_id, id(f.rid));
    // CA ids in hex, as strtol reads them, up to a 0, which ends VDR's list; a first one up to
    // 0xFF is a device number rather than a CA system, and stands alone.
    std::string& ca_items = ca_items_;
    ca_items.clear();
    bool first_ca = true;
    for (std::string_view list = caids; !list.empty(); first_ca = false) {
        const std::size_t comma = list.find(',');
        std::string_view item = list.substr(0, comma);
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        while (!item.empty() && is_space(item.front())) item.remove_prefix(1);
        if (!item.empty() && (item.front() == '+' || item.front() == '-')) item.remove_prefix(1);
        if (item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X')) item.remove_prefix(2);
        std::uint32_t value = 0;
        for (const char c : item) {
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) break;
            value = (value * 16 + static_cast<std::uint32_t>(digit)) & 0xFFFFF;
        }
        value &= 0xFFFF;
        if (value == 0 || (value <= 0xFF && first_ca)) break;
        if (value <= 0xFF) continue;
        if (!ca_items.empty()) ca_items += ',';
        ca_items += "C:";
        append_hex(ca_items, value);
    }
    if (!ca_items.empty()) {
        set(Field::scrambled, 1);
        if (ca_items != last_ca_items_) {
            last_ca_index_ = static_cast<std::uint32_t>(model_.side_texts.size());
            model_.side_texts.push_back(model_.store(ca_items));
            last_ca_items_ = ca_items;
        }
        set(Field::cache_rest, last_ca_index_);
    }
    if (has_extra) {
        service.extra = static_cast<std::uint32_t>(model_.extras.size());
        model_.extras.push_back(extra);
    }
    services_.push_back(service);
    service_transponder_.push_back(transponder);
    add_entry(transponder, service);
    return true;
}

// The networks' transponders and the transponders' services made contiguous, each in the
// order the file first gives them, by counting sorts.
void VdrReader::place() {
    const std::uint32_t networks = static_cast<std::uint32_t>(model_.networks.size()) - first_network_;
    std::vector<std::uint32_t> per_network(networks + 1, 0);
    for (const TransponderKey& key : keys_) ++per_network[key.network - first_network_ + 1];
    const auto first_transponder = static_cast<std::uint32_t>(model_.transponders.size());
    for (std::uint32_t n = 0; n < networks; ++n) {
        Network& network = model_.networks[first_network_ + n];
        network.first_transponder = first_transponder + per_network[n];
        network.transponder_count = per_network[n + 1];
        per_network[n + 1] += per_network[n];
    }
    ModelVector<std::uint32_t> place(transponders_.size());
    for (std::size_t t = 0; t < transponders_.size(); ++t) place[t] = per_network[keys_[t].network - first_network_]++;
    ModelVector<TransponderKey>().swap(keys_);
    ModelVector<std::uint32_t>().swap(slots_);

    std::vector<std::uint32_t> per_transponder(transponders_.size() + 1, 0);
    for (const std::uint32_t t : service_transponder_) ++per_transponder[place[t] + 1];
    model_.transponders.resize(first_transponder + transponders_.size());
    const auto first_service = static_cast<std::uint32_t>(model_.services.size());
    for (std::size_t t = 0; t < transponders_.size(); ++t) model_.transponders[first_transponder + place[t]] = transponders_[t];
    ModelVector<Transponder>().swap(transponders_);
    for (std::size_t t = 0; t + 1 < per_transponder.size(); ++t) {
        Transponder& ts = model_.transponders[first_transponder + t];
        ts.first_service = first_service + per_transponder[t];
        ts.service_count = per_transponder[t + 1];
        per_transponder[t + 1] += per_transponder[t];
    }
    model_.services.resize(first_service + services_.size());
    for (std::size_t s = 0; s < services_.size(); ++s)
        model_.services[first_service + per_transponder[place[service_transponder_[s]]]++] = services_[s];
    ModelVector<Service>().swap(services_);
    ModelVector<std::uint32_t>().swap(service_transponder_);
}

bool VdrReader::read(std::string_view bytes, const FileView* view) {
    // A byte order mark, which editors on Windows put before the first line, is no part of it.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    latin1_ = !is_utf8(bytes);
    first_network_ = static_cast<std::uint32_t>(model_.networks.size());
    // About a hundred bytes a channel: room for them all, so that the arrays need not move while they fill.
    const std::size_t expected = bytes.size() / 96 + 16;
    services_.reserve(expected);
    service_transponder_.reserve(expected);
    model_.entries.reserve(model_.entries.size() + expected);
    model_.extras.reserve(expected);
    model_.text.reserve(model_.text.size() + bytes.size() / 5);

    const std::size_t offset = view ? static_cast<std::size_t>(bytes.data() - view->bytes().data()) : 0;
    constexpr std::size_t forget_every = std::size_t{8} << 20;
    std::size_t forgotten = 0;
    int number = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const char* start = bytes.data() + at;
        const void* found = std::memchr(start, '\n', bytes.size() - at);
        const std::size_t length = found ? static_cast<std::size_t>(static_cast<const char*>(found) - start) : bytes.size() - at;
        at += length + (found ? 1 : 0);
        ++number;
        std::string_view line(start, length);
        // VDR strips the blanks at a line's end, a CR among them, and passes over empty lines.
        while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
        if (line.empty()) continue;
        if (line.front() == ':') group(line);
        else if (!channel(line, number)) return false;
        if (view && at - forgotten >= forget_every) {
            view->forget_before(offset + at);
            forgotten = at;
        }
    }
    place();
    return true;
}

// A line as looks_like_vdr takes it: a group, a channel, or neither.
enum class LineKind { group, channel, other };

LineKind line_kind(std::string_view line) {
    if (line.front() == ':') return LineKind::group;
    const LineFields fields = scan_line(line);
    if (fields.count < 9) return LineKind::other;
    const char source = fields.source.front();
    return source >= 'A' && source <= 'Z' ? LineKind::channel : LineKind::other;
}

}  // namespace

bool looks_like_vdr(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    bool channel = false;
    int lines = 0;
    while (!bytes.empty() && lines < 12) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
        if (line.empty()) continue;
        ++lines;
        const LineKind kind = line_kind(line);
        if (kind == LineKind::other) return false;
        channel = channel || kind == LineKind::channel;
    }
    return channel;
}

bool read_vdr(std::string_view bytes, std::string_view file_name, ChannelModel& model, ReceiverCounts& counts,
              std::string& error, const FileView* view) {
    VdrReader reader(file_name, model, counts, error);
    return reader.read(bytes, view);
}

}  // namespace quorvel
