// The lamedb of a channel model, version 4 and 5, spelled as enigma2 itself writes it.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "convert/block_writer.h"
#include "enigma2/codes.h"
#include "enigma2/enigma2.h"

namespace quorvel {

using namespace std::string_view_literals;

namespace {

constexpr std::size_t name_prefetch_distance = 16;
// enigma2 reads lamedb a line at a time into 256 bytes: a line and its LF must fit in 255.
constexpr std::size_t longest_line = 254;

// enigma2's values where the model has none: what its own reader assumes for a missing field.
constexpr std::uint32_t inversion_unknown = 2;
constexpr std::uint32_t e2_fec_auto = 0;
constexpr std::uint32_t e2_sat_qpsk = 1;
constexpr std::uint32_t e2_rolloff_035 = 0;
constexpr std::uint32_t e2_pilot_unknown = 2;
constexpr std::uint32_t e2_pls_gold = 1;
constexpr std::uint32_t e2_t2mi_pid = 4096;

std::uint32_t value_or(std::uint32_t value, std::uint32_t fallback) { return value == no_value ? fallback : value; }

// A name cut to at most limit bytes, never inside a UTF-8 sequence.
std::string_view cut_utf8(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Which transponders are written and under which namespace. enigma2 keys a transponder by
// namespace, tsid and onid, so model transponders sharing a key are written once, as the
// first of them, and their services are told apart by service id and type.
struct KeyPlan {
    std::vector<std::uint32_t> name_space;  // per model transponder
    std::vector<std::uint32_t> first;       // the transponder written for this one's key
    std::vector<bool> shared;               // whether another transponder has the same key
    std::vector<NetworkKind> kind;
    std::vector<std::int32_t> position;
};

std::uint64_t transponder_key(std::uint32_t name_space, const Transponder& transponder) {
    return std::uint64_t{name_space} << 32 | (value_or(transponder.get(Field::transport_stream_id), 0) & 0xFFFF) << 16 |
           (value_or(transponder.get(Field::original_network_id), 0) & 0xFFFF);
}

KeyPlan plan_keys(const ChannelModel& model) {
    const std::size_t count = model.transponders.size();
    KeyPlan plan;
    plan.name_space.assign(count, 0);
    plan.first.resize(count);
    plan.shared.assign(count, false);
    plan.kind.assign(count, NetworkKind::sat);
    plan.position.assign(count, 0);
    struct Keyed {
        std::uint64_t key;
        std::uint32_t rank;  // the order of writing, which decides the first
        std::uint32_t index;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(count);
    for (const Network& network : model.networks) {
        const std::int32_t position = static_cast<std::int32_t>(value_or(network.get(Field::position), 0));
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            const std::uint32_t index = network.first_transponder + t;
            const Transponder& transponder = model.transponders[index];
            const std::uint32_t name_space = transponder.has(Field::name_space)
                                                 ? transponder.get(Field::name_space)
                                                 : enigma2_namespace(network.kind, position, transponder);
            plan.name_space[index] = name_space;
            plan.kind[index] = network.kind;
            plan.position[index] = position;
            plan.first[index] = index;
            keyed.push_back({transponder_key(name_space, transponder), static_cast<std::uint32_t>(keyed.size()), index});
        }
    }
    std::sort(keyed.begin(), keyed.end(),
              [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.rank < b.rank; });
    for (std::size_t i = 0; i < keyed.size();) {
        std::size_t end = i + 1;
        while (end < keyed.size() && keyed[end].key == keyed[i].key) ++end;
        for (std::size_t k = i; k < end; ++k) {
            plan.first[keyed[k].index] = keyed[i].index;
            plan.shared[keyed[k].index] = end - i > 1;
        }
        i = end;
    }
    return plan;
}

// enigma2 keeps positions as 0..3599 and writes those past 180.0E as West, negative.
std::int32_t written_position(std::int32_t position) {
    std::int32_t east = position % 3600;
    if (east < 0) east += 3600;
    return east > 1800 ? east - 3600 : east;
}

class LamedbWriter {
public:
    LamedbWriter(const ChannelModel& model, int version, ByteSink& out, ReceiverCounts& counts)
        : model_(model), v5_(version == 5), out_(out), counts_(counts) {}

    bool write() {
        const KeyPlan plan = plan_keys(model_);
        std::size_t transponders = 0;
        if (v5_) {
            out_.put("eDVB services /5/\n"
                     "# Transponders: t:dvb_namespace:transport_stream_id:original_network_id,FEPARMS\n"
                     "# Services: s:service_id:dvb_namespace:transport_stream_id:original_network_id:"
                     "service_type:service_number:source_id,\"service_name\"[,p:provider][,c:cached_pid]*[,C:caid]*[,f:flags]\n"sv);
        } else {
            out_.put("eDVB services /4/\ntransponders\n"sv);
        }
        for (const Network& network : model_.networks)
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const std::uint32_t index = network.first_transponder + t;
                if (plan.first[index] != index) continue;
                transponder(model_.transponders[index], plan.name_space[index], plan.kind[index],
                            plan.position[index]);
                ++transponders;
                if (!out_.flush_if_full()) return false;
            }
        if (!v5_) out_.put("end\nservices\n"sv);

        std::size_t services = 0;
        // enigma2 keys a service by its reference, service type included: each id and type once.
        std::vector<std::uint64_t> seen(std::size_t{1} << 10);  // a bit per service id of one transponder
        std::unordered_set<std::uint64_t> typed;                 // its ids and types, once an id came twice
        std::set<std::array<std::uint32_t, 3>> seen_shared;      // by key, service id and type, for shared keys
        const auto type_of = [](const Service& svc) { return value_or(svc.service_type, 1); };
        for (const Network& network : model_.networks)
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const std::uint32_t index = network.first_transponder + t;
                const Transponder& ts = model_.transponders[index];
                const std::uint32_t first = plan.first[index];
                const Transponder& keyed = model_.transponders[first];
                if (!typed.empty()) typed.clear();
                const auto id_and_type = [&](std::size_t at) {
                    const Service& svc = model_.services[at];
                    return std::uint64_t{value_or(svc.service_id, 0)} << 32 | type_of(svc);
                };
                for (std::uint32_t s = 0; s < ts.service_count; ++s) {
                    const std::size_t at = ts.first_service + s;
                    const Service& svc = model_.services[at];
                    // Names are stored in the order they were read, which need not be this
                    // one: a name a few services ahead is asked for while this one is written.
                    if (at + name_prefetch_distance < model_.services.size())
                        __builtin_prefetch(model_.text.data() + model_.services[at + name_prefetch_distance].name.offset);
                    const std::uint32_t sid = value_or(svc.service_id, 0);
                    bool fresh;
                    if (plan.shared[index] || sid > 0xFFFF) {
                        fresh = seen_shared.insert({first, sid, type_of(svc)}).second;
                    } else {
                        std::uint64_t& word = seen[sid >> 6];
                        fresh = !(word >> (sid & 63) & 1);
                        word |= std::uint64_t{1} << (sid & 63);
                        if (!fresh && typed.empty())
                            for (std::size_t k = ts.first_service; k < at; ++k) typed.insert(id_and_type(k));
                        if (!typed.empty()) fresh = typed.insert(id_and_type(at)).second;
                    }
                    if (!fresh) continue;
                    service(svc, plan.name_space[first], keyed);
                    ++services;
                    if (!out_.flush_if_full()) return false;
                }
                // Cleared by the same walk, which costs far less than clearing all of it.
                for (std::uint32_t s = 0; s < ts.service_count; ++s) {
                    const std::uint32_t sid = value_or(model_.services[ts.first_service + s].service_id, 0);
                    if (sid <= 0xFFFF) seen[sid >> 6] = 0;
                }
            }
        if (v5_) {
            out_.put("# done. "sv);
            out_.decimal(static_cast<std::int64_t>(transponders));
            out_.put(" channels and "sv);
            out_.decimal(static_cast<std::int64_t>(services));
            out_.put(" services\n"sv);
        } else {
            out_.put("end\nHave a lot of bugs!\n"sv);
            // The count line says what the receiver gets: a key given twice is one entry.
            std::size_t listed_transponders = 0, listed_services = 0;
            for (const Network& network : model_.networks) {
                listed_transponders += network.transponder_count;
                for (std::uint32_t t = 0; t < network.transponder_count; ++t)
                    listed_services += model_.transponders[network.first_transponder + t].service_count;
            }
            counts_.transponders -= static_cast<int>(listed_transponders - transponders);
            counts_.channels -= static_cast<int>(listed_services - services);
            counts_.transponders_given_twice += static_cast<int>(listed_transponders - transponders);
            counts_.channels_given_twice += static_cast<int>(listed_services - services);
        }
        return out_.flush();
    }

private:
    // enigma2's code for a model value; its auto where the model's value has none, counted.
    std::uint32_t code(Enigma2Table table, std::uint32_t value, std::uint32_t missing, std::uint32_t automatic) {
        if (value == no_value) return missing;
        if (const auto found = enigma2_code(table, value)) return *found;
        if (!v5_) ++counts_.code_rates_as_auto;
        return automatic;
    }

    void field(std::int64_t value) {
        out_.put(':');
        out_.decimal(value);
    }

    void transponder(const Transponder& ts, std::uint32_t name_space, NetworkKind kind, std::int32_t position) {
        const auto get = [&](Field f) { return ts.get(f); };
        out_.put(v5_ ? "t:"sv : ""sv);
        out_.hex(name_space, 8);
        out_.put(':');
        out_.hex(value_or(get(Field::transport_stream_id), 0) & 0xFFFF, 4);
        out_.put(':');
        out_.hex(value_or(get(Field::original_network_id), 0) & 0xFFFF, 4);
        std::uint32_t inversion = value_or(get(Field::inversion), inversion_unknown);
        if (inversion > inversion_unknown) inversion = inversion_unknown;
        const std::uint32_t flags = value_or(get(Field::transponder_flags), 0);
        const std::uint32_t frequency = value_or(get(Field::frequency), 0);

        if (kind == NetworkKind::terrestrial) {
            out_.put(v5_ ? ",t:"sv : "\n\tt "sv);
            out_.decimal(std::int64_t{frequency} * 1000);
            field(code(Enigma2Table::bandwidth, get(Field::bandwidth), 3, 3));
            field(code(Enigma2Table::terrestrial_fec, get(Field::code_rate_hp), 5, 5));
            // Without hierarchical modulation there is no LP stream, and the drivers' "none"
            // for its code rate says no more than enigma2's auto: nothing is lost.
            const std::uint32_t hierarchy = get(Field::hierarchy);
            const bool no_lp_stream = hierarchy == no_value || hierarchy == 0;
            field(no_lp_stream && get(Field::code_rate_lp) == fec_none
                      ? 5
                      : code(Enigma2Table::terrestrial_fec, get(Field::code_rate_lp), 5, 5));
            field(code(Enigma2Table::terrestrial_modulation, get(Field::modulation), 3, 3));
            field(code(Enigma2Table::transmission_mode, get(Field::transmission_mode), 2, 2));
            field(code(Enigma2Table::guard_interval, get(Field::guard_interval), 4, 4));
            field(code(Enigma2Table::hierarchy, get(Field::hierarchy), 4, 4));
            field(inversion);
            field(flags);
            field(code(Enigma2Table::terrestrial_system, get(Field::system), 0, 0));
            field(value_or(get(Field::stream_id), 0));
        } else if (kind == NetworkKind::cable) {
            out_.put(v5_ ? ",c:"sv : "\n\tc "sv);
            out_.decimal(frequency);
            field(value_or(get(Field::symbol_rate), 0));
            field(inversion);
            field(code(Enigma2Table::cable_modulation, get(Field::modulation), 0, 0));
            field(code(Enigma2Table::fec, get(Field::fec), e2_fec_auto, e2_fec_auto));
            field(flags);
            field(code(Enigma2Table::cable_system, get(Field::system), 0, 0));
        } else {
            sat_fields(ts, frequency, inversion, flags, position);
        }
        out_.put(v5_ ? "\n"sv : "\n/\n"sv);
    }

    void sat_fields(const Transponder& ts, std::uint32_t frequency, std::uint32_t inversion, std::uint32_t flags,
                    std::int32_t position) {
        const auto get = [&](Field f) { return ts.get(f); };
        out_.put(v5_ ? ",s:"sv : "\n\ts "sv);
        out_.decimal(frequency);
        field(value_or(get(Field::symbol_rate), 0));
        field(value_or(get(Field::polarization), 0) & 3);
        field(code(Enigma2Table::fec, get(Field::fec), e2_fec_auto, e2_fec_auto));
        field(written_position(position));
        field(inversion);
        field(flags);

        const std::uint32_t stream_id = get(Field::stream_id);
        const std::int64_t is_id = stream_id == no_value || stream_id == 0xFFFFFFFFu ? -1 : std::int64_t{stream_id};
        const std::uint32_t pls_code = value_or(get(Field::pls_code), 0);
        const std::uint32_t pls_mode = value_or(get(Field::pls_mode), e2_pls_gold);
        const std::uint32_t t2mi_plp = get(Field::t2mi_plp_id);
        const bool t2mi = t2mi_plp != no_value && t2mi_plp != 0xFFFFFFFFu;
        const bool pls = is_id != -1 || pls_code != 0 || pls_mode != e2_pls_gold;
        const std::uint32_t system = code(Enigma2Table::sat_system, get(Field::system), 0, 0);
        if (system != 1) {
            // Only DVB-S2 lines carry the fields after the flags.
            if ((pls || t2mi) && !v5_) ++counts_.multistream_left_out;
            return;
        }
        field(system);
        field(code(Enigma2Table::sat_modulation, get(Field::modulation), e2_sat_qpsk, 0));
        field(code(Enigma2Table::rolloff, get(Field::rolloff), e2_rolloff_035, 3));
        field(code(Enigma2Table::pilot, get(Field::pilot), e2_pilot_unknown, e2_pilot_unknown));
        if (v5_) {
            if (pls) {
                out_.put(",MIS/PLS:"sv);
                out_.decimal(is_id);
                field(pls_code);
                field(pls_mode);
            }
            if (t2mi) {
                out_.put(",T2MI:"sv);
                out_.decimal(t2mi_plp);
                field(value_or(get(Field::t2mi_pid), e2_t2mi_pid));
            }
            return;
        }
        // The fields are positional: T2-MI needs the PLS triple before it, default or not.
        if (pls || t2mi) {
            field(is_id);
            field(pls_code);
            field(pls_mode);
        }
        if (t2mi) {
            field(t2mi_plp);
            field(value_or(get(Field::t2mi_pid), e2_t2mi_pid));
        }
    }

    // The third line's items after the provider, each led by its comma: padded as version 4
    // spells them, or not as version 5 does.
    void cache_items(const Service& svc, bool padded) {
        items_.clear();
        padded_ = padded;
        const auto value = [&](Field f) { return extra_value(svc, f); };
        const std::uint32_t video = value(Field::video_pid);
        const std::uint32_t audio = value(Field::audio_pid);
        const std::uint32_t ac3 = value(Field::ac3_pid);
        // A pid of 0 is the PAT, never a stream: the zapit generations write it for "none".
        const auto pid = [&](int index, std::uint32_t pid) {
            if (pid == no_value || pid == 0) return;
            cache(index, pid);
        };
        pid(0, video);
        if (audio != ac3) pid(1, audio);
        pid(2, value(Field::teletext_pid));
        pid(3, value(Field::pcr_pid));
        pid(4, ac3);
        const std::uint32_t video_type = value(Field::video_type);
        if (video != 0 && video_type != no_value)  // zapit writes 0 for none; a lamedb may give the type alone
            if (const auto type = enigma2_code(Enigma2Table::video_type, video_type)) cache(5, *type);
        const std::uint32_t rest = value(Field::cache_rest);
        if (rest != no_value && rest < model_.side_texts.size())
            rest_items(model_.name_of(model_.side_texts[rest]));
        const std::uint32_t flags = value(Field::service_flags);
        if (flags != no_value && flags != 0) {
            items_.append(",f:");
            append_hex(items_, flags, 0);
        }
    }

    // A service's value from its side record, read here where the dozen a service asks for
    // would otherwise each be a call into the model.
    std::uint32_t extra_value(const Service& svc, Field field) const {
        if (svc.extra == no_extra) return no_value;
        return model_.extras[svc.extra].values[index_in_level(field) - 2];
    }

    void cache(int index, std::uint32_t value) {
        items_.append(",c:");
        items_ += static_cast<char>('0' + index / 10);
        items_ += static_cast<char>('0' + index % 10);
        append_hex(items_, value, padded_ ? 4 : 0);
    }

    // Items kept as lamedb5 writes them; version 4 pads the hex of c: and C: to 4 digits.
    void rest_items(std::string_view rest) {
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view item = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            if (item.empty()) continue;
            items_ += ',';
            const bool cached = item.size() > 4 && item.substr(0, 2) == "c:"sv;
            const bool ca = item.size() > 2 && item.substr(0, 2) == "C:"sv;
            if (!padded_ || (!cached && !ca)) {
                items_.append(item);
                continue;
            }
            const std::size_t digits_at = cached ? 4 : 2;
            items_.append(item.substr(0, digits_at));
            for (std::size_t length = item.size() - digits_at; length < 4; ++length) items_ += '0';
            items_.append(item.substr(digits_at));
        }
    }

    static void append_hex(std::string& to, std::uint32_t value, int width) {
        char digits[16];
        char* end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
        for (auto length = end - digits; length < width; ++length) to += '0';
        to.append(digits, end);
    }

    // A name as a lamedb line holds it: no control codes, which would end or break the line.
    // Nearly every name has none and is written from where it is.
    static std::string_view clean(std::string_view text, std::string& to, bool drop_quotes) {
        const auto dropped = [drop_quotes](char c) {
            return static_cast<unsigned char>(c) < 0x20 || (drop_quotes && c == '"');
        };
        if (std::none_of(text.begin(), text.end(), dropped)) return text;
        to.clear();
        for (char c : text)
            if (!dropped(c)) to += c;
        return to;
    }

    void service(const Service& svc, std::uint32_t name_space, const Transponder& ts) {
        out_.put(v5_ ? "s:"sv : ""sv);
        out_.hex(value_or(svc.service_id, 0), 4);
        out_.put(':');
        out_.hex(name_space, 8);
        out_.put(':');
        out_.hex(value_or(ts.get(Field::transport_stream_id), 0) & 0xFFFF, 4);
        out_.put(':');
        out_.hex(value_or(ts.get(Field::original_network_id), 0) & 0xFFFF, 4);
        out_.put(':');
        out_.decimal(value_or(svc.service_type, 1));
        out_.put(":0:"sv);
        out_.hex(value_or(extra_value(svc, Field::source_id), 0));

        // The same cuts in both versions, so that lamedb and lamedb5 hold the same names.
        const std::string_view whole_name = clean(model_.name_of(svc.name), name_, false);
        const std::string_view name = cut_utf8(whole_name, longest_line);
        bool cut = name.size() < whole_name.size();

        const std::uint32_t provider_index = extra_value(svc, Field::provider);
        std::string_view provider_text;
        if (provider_index != no_value && provider_index < model_.side_texts.size())
            provider_text = model_.name_of(model_.side_texts[provider_index]);
        const std::string_view whole_provider = clean(provider_text, provider_, false);
        // The provider line is "p:" and the items: an over-long line loses the provider's
        // tail first, then whole items from its end. Measured as version 4 spells the items,
        // so that lamedb5 keeps the same provider and items.
        cache_items(svc, !v5_);
        std::size_t kept = items_.size();
        std::string_view provider = whole_provider;
        // Padded, an item grows by 3 bytes at most: most lines fit without measuring.
        const std::size_t padded_at_most =
            v5_ ? kept + 3 * static_cast<std::size_t>(std::count(items_.begin(), items_.end(), ',')) : kept;
        if (2 + padded_at_most + provider.size() > longest_line) {
            if (v5_) cache_items(svc, true);
            kept = items_.size();
            while (2 + kept > longest_line) {
                kept = items_.rfind(',', kept - 1);
                cut = true;
            }
            provider = cut_utf8(whole_provider, longest_line - 2 - kept);
            if (provider.size() < whole_provider.size()) cut = true;
            if (v5_) {
                const auto count = std::count(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(kept), ',');
                cache_items(svc, false);
                kept = 0;
                for (auto n = count; n > 0; --n) kept = std::min(items_.find(',', kept + 1), items_.size());
            }
        }
        const std::string_view items = std::string_view(items_).substr(0, kept);
        if (cut && !v5_) ++counts_.names_cut;
        // enigma2 splits the line at commas and stops at the first piece that is no item:
        // a provider holding a comma goes last, where it costs no cached pid.
        const bool provider_last = !items.empty() && provider.find(',') != std::string_view::npos;

        if (v5_) {
            const bool quoted = name.find('"') != std::string_view::npos;
            if (quoted) ++counts_.names_with_quote;
            out_.put(",\""sv);
            out_.put(quoted ? clean(name, quoteless_, true) : name);
            out_.put('"');
            if (!provider.empty() && !provider_last) out_.put(",p:"sv), out_.put(provider);
            out_.put(items);
            if (!provider.empty() && provider_last) out_.put(",p:"sv), out_.put(provider);
            out_.put('\n');
            return;
        }
        out_.put('\n');
        out_.put(name);
        out_.put('\n');
        if (provider_last) {
            out_.put(items.substr(1));
            out_.put(",p:"sv);
            out_.put(provider);
        } else {
            out_.put("p:"sv);
            out_.put(provider);
            out_.put(items);
        }
        out_.put('\n');
    }

    const ChannelModel& model_;
    const bool v5_;
    BlockWriter out_;
    ReceiverCounts& counts_;
    std::string name_;
    std::string quoteless_;
    std::string provider_;
    std::string items_;
    bool padded_ = false;
};

}  // namespace

bool write_lamedb(const ChannelModel& model, int version, ByteSink& out, ReceiverCounts& counts) {
    return LamedbWriter(model, version, out, counts).write();
}

}  // namespace quorvel
