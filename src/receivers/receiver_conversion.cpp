// Converting for another receiver: the layouts' own conversions between the layouts, one model for the rest.
#include "receivers/receiver_conversion.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "channellist/channel_list.h"
#include "convert/messages.h"
#include "platform/file.h"
#include "revision/line_converters.h"
#include "revision/tsid_resolver.h"
#include "enigma2/enigma2.h"
#include "zapit/generation.h"
#include "zapit/model_writer.h"
#include "model/position.h"
#include "receivers/families.h"
#include "receivers/route_state.h"
#include "receivers/satellites_xml.h"
#include "zapit/zapit_reader.h"
#include "archives/archive.h"

namespace quorvel {

namespace {

// The receiver tunes a transponder listed in its satellites.xml within this distance.
constexpr std::uint32_t transponder_tolerance_khz = 2000;

// Keeps what a conversion of the layouts reports, for the caller to word as its own.
class ReportCatcher : public Ui {
public:
    std::string field_text(Window, int) override { return {}; }
    void set_field_text(Window, int, std::string_view) override {}
    void show_message(std::string_view text, MessageIcon icon) override {
        if (icon == MessageIcon::error && error.empty()) error = text;
    }
    void set_cursor(CursorShape) override {}
    void run_update_dialog() override {}
    void write_diagnostic(std::string_view) override {}
    std::string error;
};

std::string position_error(std::string_view position) {
    if (position.empty()) return std::string(messages::no_position);
    if (!parse_position(position))
        return format_text("ERROR:\r\n\r\nThe satellite position '%.*s' is not valid: write it as 19.2E, 13E, "
                           "30.0W or in tenths of a degree (192, -300), at most 180 degrees East or West !",
                           static_cast<int>(position.size()), position.data());
    return {};
}

// satellites.xml codes circular polarizations as 2 (left) and 3 (right); the zapit files
// count left with horizontal and right with vertical.
unsigned linear_polarization(unsigned code) { return code == 2 || code == 3 ? code - 2 : code; }

// Where the source says nothing of a transponder's system and modulation, the receiver's
// own satellites.xml does: the nearest transponder at the same position and polarization.
void apply_known_transponders(ChannelModel& model, const std::vector<KnownTransponder>& known) {
    for (const Network& network : model.networks) {
        if (network.kind != NetworkKind::sat || !network.has(Field::position)) continue;
        const int position = static_cast<std::int32_t>(network.get(Field::position));
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            Transponder& ts = model.transponders[network.first_transponder + t];
            if (ts.has(Field::system) && ts.has(Field::modulation)) continue;
            const KnownTransponder* best = nullptr;
            std::uint32_t best_distance = 0;
            const std::uint32_t frequency = ts.get(Field::frequency);
            for (const KnownTransponder& candidate : known) {
                if (candidate.position != position) continue;
                if (linear_polarization(candidate.polarization) != ts.get(Field::polarization)) continue;
                const std::uint32_t distance = candidate.frequency_khz > frequency ? candidate.frequency_khz - frequency
                                                                                   : frequency - candidate.frequency_khz;
                if (distance > transponder_tolerance_khz) continue;
                if (!best || distance < best_distance) {
                    best = &candidate;
                    best_distance = distance;
                }
            }
            if (!best) continue;
            if (!ts.has(Field::system)) ts.set(Field::system, best->system);
            if (!ts.has(Field::modulation)) ts.set(Field::modulation, best->modulation);
            if (ts.get(Field::fec) == fec_auto && best->fec) ts.set(Field::fec, *best->fec);
        }
    }
}

// Letter case folded for the comparisons users expect: ASCII and the Latin-1 letters
// (UTF-8 C3 80 to C3 9E, the multiplication sign excepted), compared without a copy.
unsigned folded_byte(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 'A' && c <= 'Z') return c + 32u;
    if (i > 0 && static_cast<unsigned char>(text[i - 1]) == 0xC3 && c >= 0x80 && c <= 0x9E && c != 0x97)
        return c + 0x20u;
    return c;
}

int folded_compare(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned x = folded_byte(a, i), y = folded_byte(b, i);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Equal for names that compare equal folded.
std::uint32_t folded_hash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < text.size(); ++i) hash = (hash ^ folded_byte(text, i)) * 16777619u;
    return hash;
}

// Where a bouquet entry's channel is; no service where none was found.
struct FoundService {
    std::uint32_t service = no_value;
    std::uint32_t transponder = 0;
    std::uint32_t network = 0;
};

// The channels the bouquet entries name. Each way an entry may name its channel is one pass
// over the services, made only for the entries the earlier ways left unfound, and what a
// pass holds is the entries' keys, not an index of every channel: a list of a million
// channels with a bouquet of a few thousand costs a few hash lookups per channel.
//
// The ways, in order: the whole key enigma2 names a service by (namespace, tsid, onid and
// service id; of the entry's service type where two services differ only in it); by tsid,
// onid and service id; by onid and service id; by service id and name in any letter case.
// An entry of an enigma2 bouquet over a lamedb is found by its whole key alone, since its
// namespace tells services apart that share the ids (feeds of tsid 0 and onid 0 on two
// satellites). Among channels of one key the first in file order is the one found.
class EntryFinder {
public:
    EntryFinder(const ChannelModel& model, bool whole_key_only)
        : model_(model), whole_key_only_(whole_key_only), found_(model.entries.size()) {}

    std::vector<FoundService> find() {
        by_whole_key();
        by_ids(true);
        by_ids(false);
        by_name();
        return std::move(found_);
    }

private:
    struct WideKey {
        std::uint64_t transponder;
        std::uint32_t service;
        bool operator==(const WideKey&) const = default;
    };
    struct WideHash {
        std::size_t operator()(const WideKey& key) const {
            return std::hash<std::uint64_t>{}(key.transponder * 0x9E3779B97F4A7C15ull ^ key.service);
        }
    };

    static bool is_service(const BouquetEntry& entry) {
        return entry.kind == EntryKind::service && entry.url.length == 0;
    }
    bool open(std::size_t e) const { return found_[e].service == no_value && is_service(model_.entries[e]); }
    static std::uint32_t low16(std::uint32_t value) { return value & 0xFFFF; }

    // Calls each(service, transponder, network) for every service of a network, in file order.
    template <typename Each>
    void each_service(Each each) const {
        for (std::uint32_t n = 0; n < model_.networks.size(); ++n) {
            const Network& network = model_.networks[n];
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const std::uint32_t ts = network.first_transponder + t;
                const Transponder& transponder = model_.transponders[ts];
                if (!each_transponder_wanted(network, transponder)) continue;
                for (std::uint32_t s = 0; s < transponder.service_count; ++s)
                    each(transponder.first_service + s, ts, n);
            }
        }
    }
    // Set by each pass: whether a transponder can hold what the open entries name.
    std::function<bool(const Network&, const Transponder&)> each_transponder_wanted;

    void take(std::size_t e, std::uint32_t service, std::uint32_t ts, std::uint32_t network) {
        FoundService& found = found_[e];
        if (found.service == no_value || service < found.service) found = {service, ts, network};
    }
    // As take, but a service that is the entry's own (own) before any other: owned says which
    // entries have one already.
    void take_own_first(std::vector<bool>& owned, bool own, std::size_t e, std::uint32_t service, std::uint32_t ts,
                        std::uint32_t network) {
        if (owned[e] && !own) return;
        if (own && !owned[e]) {
            owned[e] = true;
            found_[e] = {service, ts, network};
            return;
        }
        take(e, service, ts, network);
    }

    std::uint64_t whole_transponder_key(const Network& network, const Transponder& ts) const {
        const std::uint32_t name_space =
            ts.has(Field::name_space)
                ? ts.get(Field::name_space)
                : enigma2_namespace(network.kind, static_cast<std::int32_t>(network.get(Field::position) == no_value
                                                                                ? 0
                                                                                : network.get(Field::position)),
                                    ts);
        return std::uint64_t{name_space} << 32 | low16(ts.get(Field::transport_stream_id)) << 16 |
               low16(ts.get(Field::original_network_id));
    }

    void by_whole_key() {
        std::unordered_map<WideKey, std::vector<std::uint32_t>, WideHash> wanted;
        std::unordered_set<std::uint64_t> transponders;
        for (std::size_t e = 0; e < found_.size(); ++e) {
            const BouquetEntry& entry = model_.entries[e];
            if (!is_service(entry) || !entry.has(Field::entry_name_space)) continue;
            const std::uint64_t ts = std::uint64_t{entry.get(Field::entry_name_space)} << 32 |
                                     low16(entry.get(Field::entry_transport_stream_id)) << 16 |
                                     low16(entry.get(Field::entry_original_network_id));
            transponders.insert(ts);
            wanted[{ts, low16(entry.get(Field::entry_service_id))}].push_back(static_cast<std::uint32_t>(e));
        }
        if (wanted.empty()) return;
        std::uint64_t current = 0;
        each_transponder_wanted = [&](const Network& network, const Transponder& ts) {
            current = whole_transponder_key(network, ts);
            return transponders.count(current) != 0;
        };
        // Whether an entry's service is of the entry's own type.
        std::vector<bool> typed(found_.size(), false);
        each_service([&](std::uint32_t s, std::uint32_t ts, std::uint32_t n) {
            const Service& service = model_.services[s];
            const auto it = wanted.find({current, low16(service.service_id)});
            if (it == wanted.end()) return;
            for (const std::uint32_t e : it->second)
                take_own_first(typed, service.service_type == model_.entries[e].get(Field::entry_service_type), e,
                               s, ts, n);
        });
    }

    // By tsid, onid and service id, or by onid and service id.
    void by_ids(bool with_tsid) {
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> wanted;
        std::unordered_set<std::uint32_t> transponders;
        for (std::size_t e = 0; e < found_.size(); ++e) {
            const BouquetEntry& entry = model_.entries[e];
            if (!open(e) || !entry.has(Field::entry_original_network_id) || skips_ids(entry)) continue;
            if (with_tsid && !entry.has(Field::entry_transport_stream_id)) continue;
            const std::uint32_t ts = (with_tsid ? low16(entry.get(Field::entry_transport_stream_id)) << 16 : 0) |
                                     low16(entry.get(Field::entry_original_network_id));
            transponders.insert(ts);
            wanted[std::uint64_t{ts} << 16 | low16(entry.get(Field::entry_service_id))].push_back(
                static_cast<std::uint32_t>(e));
        }
        if (wanted.empty()) return;
        std::uint32_t current = 0;
        each_transponder_wanted = [&](const Network&, const Transponder& ts) {
            current = (with_tsid ? low16(ts.get(Field::transport_stream_id)) << 16 : 0) |
                      low16(ts.get(Field::original_network_id));
            return transponders.count(current) != 0;
        };
        // zapit names a channel by its satellite and frequency id too: two transponders of one
        // tsid and onid keep their own channels, the frequency matched within 2 as zapit does.
        std::vector<bool> on_own_transponder(found_.size(), false);
        each_service([&](std::uint32_t s, std::uint32_t ts, std::uint32_t n) {
            const auto it = wanted.find(std::uint64_t{current} << 16 | low16(model_.services[s].service_id));
            if (it == wanted.end()) return;
            for (const std::uint32_t e : it->second)
                take_own_first(on_own_transponder,
                               names_transponder(model_.entries[e], model_.networks[n], model_.transponders[ts]), e, s,
                               ts, n);
        });
    }

    static bool names_transponder(const BouquetEntry& entry, const Network& network, const Transponder& ts) {
        if (!entry.has(Field::entry_position) || !entry.has(Field::entry_frequency) || !ts.has(Field::frequency))
            return false;
        if (entry.get(Field::entry_position) != network.get(Field::position)) return false;
        const std::uint32_t khz = ts.get(Field::frequency);
        const auto id = static_cast<std::int64_t>(network.kind == NetworkKind::cable ? khz / 100 : (khz + 500) / 1000);
        const std::int64_t difference = id - static_cast<std::int64_t>(entry.get(Field::entry_frequency));
        return difference >= -2 && difference <= 2;
    }

    void by_name() {
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> wanted;
        std::vector<bool> sids(0x10000, false);
        for (std::size_t e = 0; e < found_.size(); ++e) {
            const BouquetEntry& entry = model_.entries[e];
            if (!open(e) || skips_ids(entry)) continue;
            const std::uint32_t sid = low16(entry.get(Field::entry_service_id));
            sids[sid] = true;
            wanted[std::uint64_t{sid} << 32 | folded_hash(model_.name_of(entry.name))].push_back(
                static_cast<std::uint32_t>(e));
        }
        if (wanted.empty()) return;
        each_transponder_wanted = [](const Network&, const Transponder&) { return true; };
        each_service([&](std::uint32_t s, std::uint32_t ts, std::uint32_t n) {
            const Service& service = model_.services[s];
            const std::uint32_t sid = low16(service.service_id);
            if (!sids[sid]) return;
            const std::string_view name = model_.name_of(service.name);
            const auto it = wanted.find(std::uint64_t{sid} << 32 | folded_hash(name));
            if (it == wanted.end()) return;
            for (const std::uint32_t e : it->second)
                if (folded_compare(name, model_.name_of(model_.entries[e].name)) == 0) take(e, s, ts, n);
        });
    }

    // An entry found by its whole key alone, where that is the source's own key.
    bool skips_ids(const BouquetEntry& entry) const {
        return whole_key_only_ && entry.has(Field::entry_name_space);
    }

    const ChannelModel& model_;
    bool whole_key_only_;
    std::vector<FoundService> found_;
};

// Whether the model's transponders carry the namespaces a lamedb gave them: then an enigma2
// entry's whole key is the only key it names its channel by.
bool has_namespaces(const ChannelModel& model) {
    return !model.transponders.empty() && model.transponders.front().has(Field::name_space);
}

void resolve_bouquets(ChannelModel& model, std::uint32_t default_position, ReceiverCounts& counts) {
    const std::vector<FoundService> found = EntryFinder(model, has_namespaces(model)).find();
    for (std::size_t e = 0; e < model.entries.size(); ++e) {
        BouquetEntry& entry = model.entries[e];
        // Markers and bouquets shown inside others name no channel.
        if (entry.kind == EntryKind::marker || entry.kind == EntryKind::bouquet) continue;
        // A stream is named by its address, not looked up.
        if (entry.url.length != 0) {
            ++counts.bouquet_entries;
            continue;
        }
        if (found[e].service != no_value) {
            const Transponder& ts = model.transponders[found[e].transponder];
            const Network& network = model.networks[found[e].network];
            entry.set(Field::entry_transport_stream_id, ts.get(Field::transport_stream_id));
            entry.set(Field::entry_original_network_id, ts.get(Field::original_network_id));
            // The receiver's frequency id: MHz, rounded for satellite and cut from Hz for
            // terrestrial (CREATE_FREQ_ID), units of 100 kHz for cable.
            const std::uint32_t khz = ts.get(Field::frequency);
            entry.set(Field::entry_frequency, network.kind == NetworkKind::cable         ? khz / 100
                                              : network.kind == NetworkKind::terrestrial ? khz / 1000
                                                                                         : (khz + 500) / 1000);
            entry.set(Field::entry_position, network.get(Field::position));
            entry.matched = true;
            // What enigma2's reference names besides the ids, and zapit's entry name where the
            // source's entry had none.
            const Service& service = model.services[found[e].service];
            // An enigma2 entry keeps its own type: a lamedb may hold its ids as two types.
            if (!entry.has(Field::entry_service_type)) entry.set(Field::entry_service_type, service.service_type);
            entry.set(Field::entry_name_space, ts.get(Field::name_space));
            if (entry.name.length == 0) entry.name = service.name;
        } else {
            ++counts.unmatched_entries;
        }
        if (!entry.has(Field::entry_position)) entry.set(Field::entry_position, default_position);
        ++counts.bouquet_entries;
    }
}

bool is_layout(Generation generation) {
    return generation == Generation::old_layout || generation == Generation::new_layout;
}

// Counts what zapit's codes cannot say of the transponders the target holds.
void count_zapit_codes(const ChannelModel& model, const GenerationTable& table, ReceiverCounts& counts) {
    const bool holds_system = generation_holds(table, Field::system);
    const bool holds_terrestrial_system = generation_holds(table.terrestrial_transponder, Field::system);
    for (const Network& network : model.networks) {
        const bool held = network.kind == NetworkKind::sat ? true
                          : network.kind == NetworkKind::terrestrial ? !table.terrestrial.name.empty()
                                                                       : !table.cable.name.empty();
        if (!held) continue;
        const AttributeRule* fec_rule = nullptr;
        for (const AttributeRule& attribute : transponder_rule(table, network.kind).attributes)
            if (attribute.field == Field::fec) fec_rule = &attribute;
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            const Transponder& ts = model.transponders[network.first_transponder + t];
            if (!holds_system && ts.get(Field::system) == system_dvb_s2) ++counts.dvb_s2;
            if (fec_rule) {
                bool exact = true;
                fec_code_written(table, fec_rule->format, ts.get(Field::fec), ts.get(Field::system),
                                 ts.get(Field::modulation), exact);
                if (!exact) ++counts.code_rates_as_auto;
            }
            if (network.kind == NetworkKind::terrestrial && !holds_terrestrial_system &&
                ts.get(Field::system) == system_dvb_t2)
                ++counts.without_system;
        }
    }
}

// What a zapit generation's writer writes and the count line counts of a list.
void count_written(const ChannelModel& model, Generation generation, ReceiverCounts& counts) {
    count_held(model, family_route::zapit_holds(generation), counts);
    count_zapit_codes(model, generation_table(generation), counts);
}

std::string counted(int count, const char* singular, const char* plural) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

// Reads back what a layout conversion wrote; an error when it is no longer well-formed.
bool read_written(std::string_view bytes, std::string_view source_name, Generation target, ChannelModel& model,
                  ZapitFile& file, std::string& error) {
    if (bytes.empty()) return true;
    std::string problem;
    if (read_zapit_file(bytes, "written", model, file, problem)) return true;
    // The parser's words, without the box's heading and the scratch name.
    const std::string_view heading = "ERROR:\r\n\r\n";
    std::string_view reason = problem;
    if (reason.substr(0, heading.size()) == heading) reason.remove_prefix(heading.size());
    error = format_text("ERROR:\r\n\r\nConverted into the %s, '%.*s' would no longer be well-formed XML (%.*s), "
                        "so nothing was written.",
                        std::string(generation_table(target).label).c_str(), static_cast<int>(source_name.size()),
                        source_name.data(), static_cast<int>(reason.size()), reason.data());
    return false;
}

// enigma2's bouquets.tv and bouquets.radio start with their name or a service line.
bool is_enigma2_index(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const auto start = bytes.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    bytes.remove_prefix(start);
    return bytes.substr(0, 5) == "#NAME" || bytes.substr(0, 8) == "#SERVICE";
}

// The names the scan files beside a lamedb give its networks.
// The satellites.xml's transponders come along, read once for both.
bool read_scan_file_names(const ReceiverRequest& request, ScanFileNames& names,
                          std::optional<std::vector<KnownTransponder>>& known, std::string& error) {
    if (request.satellites &&
        !read_satellites_xml(request.satellites->bytes, request.satellites->name, known.emplace(), error,
                             &names.satellites))
        return false;
    if (request.cables &&
        !read_network_names(request.cables->bytes, request.cables->name, NetworkKind::cable, names.cables, error))
        return false;
    if (request.terrestrials && !read_network_names(request.terrestrials->bytes, request.terrestrials->name,
                                                    NetworkKind::terrestrial, names.terrestrials, error))
        return false;
    return true;
}

// The bouquets as the target can hold them: a bouquet shown inside another takes its place
// there where the target has no such entries, markers and spacers (no channel) and streams
// go where it has none, and where its bouquets hold TV and radio alike a radio bouquet of a
// TV one's name adds to the first such, behind its entries.
void fit_bouquets(ChannelModel& model, const FamilyHolds& holds, ReceiverCounts& counts) {
    const bool nested = holds.holds(BouquetFeature::nested);
    const bool markers = holds.holds(BouquetFeature::markers);
    const bool streams = holds.holds(BouquetFeature::streams);
    const bool tv_and_radio = holds.holds(BouquetFeature::tv_and_radio);
    const bool alternatives = holds.holds(BouquetFeature::alternatives);
    if (nested && markers && streams && tv_and_radio && alternatives) return;
    if (!holds.holds(BouquetFeature::bouquets)) {
        for (const Bouquet& bouquet : model.bouquets)
            if (bouquet.is_marker()) ++counts.markers_left_out;
            else if (!bouquet.nested) ++counts.bouquets_left_out;
        model.bouquets.clear();
        model.entries.clear();
        return;
    }
    ModelVector<BouquetEntry> entries;
    entries.reserve(model.entries.size());
    const auto add = [&](auto& self, const Bouquet& bouquet) -> void {
        for (std::uint32_t e = 0; e < bouquet.entry_count; ++e) {
            const BouquetEntry& entry = model.entries[bouquet.first_entry + e];
            const bool group = entry.kind == EntryKind::bouquet && model.bouquets[entry.sub_bouquet].alternatives;
            if (entry.kind == EntryKind::marker && !markers) ++counts.markers_left_out;
            else if (group && !alternatives) ++counts.alternatives_left_out;
            else if (entry.kind == EntryKind::bouquet && !nested) self(self, model.bouquets[entry.sub_bouquet]);
            else if (entry.url.length != 0 && !streams) ++counts.streams_left_out;
            else entries.push_back(entry);
        }
    };
    std::vector<Bouquet> bouquets;
    std::vector<bool> merged(model.bouquets.size(), false);
    // Where nested bouquets stay, the entries that show one follow it to its new place.
    std::vector<std::uint32_t> place(model.bouquets.size(), no_value);
    for (std::size_t b = 0; b < model.bouquets.size(); ++b) {
        const Bouquet& bouquet = model.bouquets[b];
        if ((bouquet.nested && !nested) || (bouquet.alternatives && !alternatives) || merged[b]) continue;
        if (bouquet.is_marker() && !markers) {
            ++counts.markers_left_out;
            continue;
        }
        Bouquet kept = bouquet;
        kept.first_entry = static_cast<std::uint32_t>(entries.size());
        add(add, bouquet);
        if (!tv_and_radio && bouquet.kind == BouquetKind::tv) {
            const std::string_view name = model.name_of(bouquet.name);
            for (std::size_t r = b + 1; r < model.bouquets.size(); ++r) {
                const Bouquet& radio = model.bouquets[r];
                if (radio.nested || radio.is_marker() || merged[r] || radio.kind != BouquetKind::radio ||
                    model.name_of(radio.name) != name)
                    continue;
                // Unless an earlier TV bouquet of the name took it.
                merged[r] = true;
                add(add, radio);
                break;
            }
        }
        kept.entry_count = static_cast<std::uint32_t>(entries.size()) - kept.first_entry;
        if (!tv_and_radio) kept.kind = BouquetKind::mixed;
        place[b] = static_cast<std::uint32_t>(bouquets.size());
        bouquets.push_back(kept);
    }
    if (nested)
        for (BouquetEntry& entry : entries)
            if (entry.kind == EntryKind::bouquet) entry.sub_bouquet = place[entry.sub_bouquet];
    model.bouquets = std::move(bouquets);
    model.entries = std::move(entries);
}

// Where the target keys services without their type, of services on one transponder that
// differ only in it one is written: the one a bouquet names, else the first; the others are
// counted.
void leave_out_same_ids(ChannelModel& model, ReceiverCounts& counts) {
    // The transponder that last had each service id, to see one given twice.
    std::vector<std::uint32_t> seen(0x10000, no_value);
    bool twice = false;
    for (std::uint32_t t = 0; t < model.transponders.size() && !twice; ++t) {
        const Transponder& ts = model.transponders[t];
        for (std::uint32_t s = 0; s < ts.service_count; ++s) {
            std::uint32_t& last = seen[model.services[ts.first_service + s].service_id & 0xFFFF];
            if (last == t) twice = true;
            last = t;
        }
    }
    if (!twice) return;
    std::vector<bool> named(model.services.size(), false);
    for (const FoundService& found : EntryFinder(model, has_namespaces(model)).find())
        if (found.service != no_value) named[found.service] = true;
    ModelVector<Service> services;
    services.reserve(model.services.size());
    std::vector<bool> written_named;  // by place in services
    written_named.reserve(model.services.size());
    std::vector<std::uint32_t> place_of(0x10000, no_value);  // each id's written service
    for (Transponder& ts : model.transponders) {
        const auto first = static_cast<std::uint32_t>(services.size());
        for (std::uint32_t s = 0; s < ts.service_count; ++s) {
            const std::uint32_t index = ts.first_service + s;
            const Service& service = model.services[index];
            std::uint32_t& place = place_of[service.service_id & 0xFFFF];
            if (place != no_value && place >= first) {
                ++counts.same_ids_left_out;
                // A service a bouquet names takes the place of one none names.
                if (named[index] && !written_named[place]) {
                    services[place] = service;
                    written_named[place] = true;
                }
                continue;
            }
            place = static_cast<std::uint32_t>(services.size());
            services.push_back(service);
            written_named.push_back(named[index]);
        }
        ts.first_service = first;
        ts.service_count = static_cast<std::uint32_t>(services.size()) - first;
    }
    model.services = std::move(services);
}

// Whether the services file is the layouts' own conversion, byte for byte: between the
// layouts, and from a DVB list into one.
bool services_by_layouts(const ReceiverRequest& request, const SourceState& source) {
    if (!is_layout(request.target)) return false;
    if (source.row->family == FamilyId::dvb_list) return true;
    return source.row->family == FamilyId::zapit && is_layout(source.zapit.generation);
}

}  // namespace

void resolve_bouquet_entries(ChannelModel& model, std::uint32_t default_position, ReceiverCounts& counts) {
    resolve_bouquets(model, default_position, counts);
}

void count_held(const ChannelModel& model, const FamilyHolds& holds, ReceiverCounts& counts) {
    const bool holds_pids = holds.holds(Field::video_pid);
    const bool holds_pmt = holds.holds(Field::pmt_pid);
    const bool holds_pcr_teletext = holds.holds(Field::pcr_pid) && holds.holds(Field::teletext_pid);
    for (const Network& network : model.networks) {
        if (!holds.holds_network(network.kind)) {
            const bool terrestrial = network.kind == NetworkKind::terrestrial;
            ++(terrestrial ? counts.terrestrial_left_out : counts.cable_left_out);
            (terrestrial ? counts.terrestrial_transponders_left_out : counts.cable_transponders_left_out) +=
                static_cast<int>(network.transponder_count);
            continue;
        }
        ++(network.kind == NetworkKind::sat           ? counts.satellites
           : network.kind == NetworkKind::terrestrial ? counts.terrestrial
                                                      : counts.cable);
        counts.transponders += static_cast<int>(network.transponder_count);
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            const Transponder& ts = model.transponders[network.first_transponder + t];
            counts.channels += static_cast<int>(ts.service_count);
            if (holds_pids && holds_pmt && holds_pcr_teletext) continue;
            for (std::uint32_t s = 0; s < ts.service_count; ++s) {
                const Service& service = model.services[ts.first_service + s];
                if (!holds_pids) {
                    for (Field pid :
                         {Field::video_pid, Field::audio_pid, Field::pcr_pid, Field::pmt_pid, Field::teletext_pid})
                        if (model.service_value(service, pid) != no_value) {
                            ++counts.pids_left_out;
                            break;
                        }
                    continue;
                }
                if (!holds_pmt && model.service_value(service, Field::pmt_pid) != no_value) ++counts.pmt_pids_left_out;
                const auto lost = [&](Field pid) {
                    return !holds.holds(pid) && model.service_value(service, pid) != no_value;
                };
                if (lost(Field::pcr_pid) || lost(Field::teletext_pid)) ++counts.pcr_teletext_pids_left_out;
            }
        }
    }
}

void fit_to_target(ChannelModel& model, const FamilyHolds& holds, ReceiverCounts& counts) {
    // A lamedb's services differ by type; a zapit list's are written as they came.
    if (!holds.keys_by_service_type && has_namespaces(model)) leave_out_same_ids(model, counts);
    for (std::size_t i = 0; i < holds.folded_count; ++i) {
        const FoldedValue& fold = holds.folded[i];
        if (level_of(fold.field) == Level::service) {
            for (Service& service : model.services)
                if (model.service_value(service, fold.field) == fold.from)
                    model.set_service_value(service, fold.field, fold.to);
        } else if (level_of(fold.field) == Level::transponder) {
            for (Transponder& ts : model.transponders)
                if (ts.get(fold.field) == fold.from) ts.set(fold.field, fold.to);
        }
    }
    const auto assumed = [&](Field field, std::uint32_t value) {
        for (std::size_t i = 0; i < holds.assumed_count; ++i)
            if (holds.assumed[i].field == field && holds.assumed[i].value == value) return true;
        return false;
    };
    const auto lost = [&](const Transponder& ts, Field field) {
        return ts.has(field) && !holds.holds(field) && !assumed(field, ts.get(field));
    };
    for (const Transponder& ts : model.transponders) {
        if (lost(ts, Field::rolloff)) ++counts.rolloff_left_out;
        if (lost(ts, Field::pilot)) ++counts.pilot_left_out;
        if (lost(ts, Field::pls_mode) || lost(ts, Field::t2mi_plp_id) || lost(ts, Field::t2mi_pid))
            ++counts.multistream_left_out;
    }
    fit_bouquets(model, holds, counts);
}

namespace family_route {

// A lamedb of any version names itself on its first line; the reader says which it knows.
bool looks_like_lamedb(std::string_view bytes) { return bytes.substr(0, 15) == "eDVB services /"; }

// An XML document starts with markup, after an optional byte order mark and blanks.
bool looks_like_zapit(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const auto start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && bytes[start] == '<';
}

bool looks_like_dvb_list(std::string_view bytes) { return is_dvb_list(bytes); }

bool read_dvb(const ReceiverRequest& request, ChannelModel& model, ReceiverCounts&, SourceState&,
              std::string& error) {
    return read_dvb_list(request.input.bytes, request.input.name, model, error, request.input.view);
}

bool read_enigma2(const ReceiverRequest& request, ChannelModel& model, ReceiverCounts& counts, SourceState& source,
                  std::string& error) {
    ScanFileNames names;
    if (!read_scan_file_names(request, names, source.known, error)) return false;
    return read_lamedb(request.input.bytes, request.input.name, names, model, counts, error, request.input.view);
}

bool read_zapit(const ReceiverRequest& request, ChannelModel& model, ReceiverCounts&, SourceState& source,
                std::string& error) {
    const std::string input_name(request.input.name);
    if (!read_zapit_file(request.input.bytes, request.input.name, model, source.zapit, error, request.input.view))
        return false;
    if (source.zapit.content == ZapitContent::bouquets) {
        error = format_text("ERROR:\r\n\r\n'%s' is a bouquets file: bouquets need a services source. Give a DVB "
                            "list or a services.xml as the input and the bouquets file beside it.",
                            input_name.c_str());
        return false;
    }
    if (is_layout(request.target) && source.zapit.generation == request.target) {
        error = format_text("ERROR:\r\n\r\n'%s' is already in the %s.", input_name.c_str(),
                            std::string(generation_table(request.target).label).c_str());
        return false;
    }
    return true;
}

// lamedb (version 4, which every image reads), lamedb5 with the same services, since images
// write both and tools that prefer lamedb5 would otherwise read a stale one, and with
// bouquets the index files and the userbouquets.
bool write_enigma2(ChannelModel& model, TargetState& target, OutputFolderSink& folder, ReceiverCounts& counts) {
    assign_namespaces(model);
    for (const int version : {4, 5}) {
        ByteSink* out = folder.file(version == 4 ? "lamedb" : "lamedb5");
        if (!out || !write_lamedb(model, version, *out, counts)) return false;
    }
    if (!target.with_bouquets) return true;
    // An entry no service matched gets its namespace from the writer, by its position and frequency.
    resolve_bouquets(model, target.given_position, counts);
    for (const BouquetFile& file : make_enigma2_bouquet_files(model, counts)) {
        ByteSink* out = folder.file(file.name);
        if (!out || !out->write(file.bytes)) return false;
    }
    return true;
}

bool read_m3u(const ReceiverRequest& request, ChannelModel& model, ReceiverCounts& counts, SourceState&,
              std::string& error) {
    return quorvel::read_m3u(request.input.bytes, request.input.name, model, counts, error);
}

// A playlist per bouquet and all.m3u, in the address form of the firmware asked for, else
// of the source's: Neutrino's for a zapit list, a playlist's own, enigma2's for the rest.
bool write_m3u(ChannelModel& model, TargetState& target, OutputFolderSink& folder, ReceiverCounts& counts) {
    const ReceiverRequest& request = target.request;
    M3uOptions options;
    std::optional<StreamHost> host = parse_stream_host(request.stream_host, target.error);
    if (!host) return false;
    options.host = std::move(*host);
    const FamilyId source = target.source.row->family;
    options.firmware = request.stream_firmware ? *request.stream_firmware
                       : source == FamilyId::zapit ? StreamFirmware::neutrino
                       : source == FamilyId::m3u
                           ? m3u_firmware(request.input.bytes).value_or(StreamFirmware::enigma2)
                           : StreamFirmware::enigma2;
    // The namespaces enigma2 gives the channels, as --to enigma2 writes them; each entry
    // named by its channel's ids, namespace, position and frequency id.
    assign_namespaces(model);
    if (!model.bouquets.empty()) resolve_bouquets(model, target.given_position, counts);
    // Cable and terrestrial positions are the receiver's own only where a zapit list (or a
    // playlist of its ids) gave them.
    count_m3u_playlists(model, options.firmware, source == FamilyId::zapit || source == FamilyId::m3u, counts);
    return write_m3u_playlists(model, options, [&](std::string_view name) { return folder.file(name); });
}

FamilyHolds m3u_holds(Generation) { return quorvel::m3u_holds; }

// The services file and the bouquets file. Between the layouts, and from a DVB list into
// one, they are the layouts' own conversions, byte for byte; every other way goes through
// the model.
bool write_zapit(ChannelModel& model, TargetState& state, OutputFolderSink& folder, ReceiverCounts& counts) {
    const ReceiverRequest& request = state.request;
    const GenerationTable& target = generation_table(request.target);
    std::string& error = state.error;
    const bool bouquets_by_layouts = request.bouquets && !state.enigma2_bouquets &&
                                     is_layout(state.bouquets_file.generation) && is_layout(request.target) &&
                                     state.bouquets_file.generation != request.target;
    // Into the new layout the tsid update reads the services file just written.
    const bool layouts_need_services = bouquets_by_layouts && request.target == Generation::new_layout;
    ByteSink* services_out = folder.file(target.services_file);
    if (!services_out) return false;
    std::string services_bytes;
    const bool by_layouts = services_by_layouts(request, state.source);
    ReportCatcher catcher;
    if (by_layouts && state.source.row->family == FamilyId::dvb_list) {
        const ZapitLayout layout =
            request.target == Generation::new_layout ? ZapitLayout::new_layout : ZapitLayout::old_layout;
        if (!convert_channel_list_bytes(catcher, request.input.bytes, layout, services_bytes, request.input.name)) {
            error = catcher.error.empty() ? std::string(messages::conversion_failed) : catcher.error;
            return false;
        }
    } else if (by_layouts) {
        const RuleSet rules = request.target == Generation::new_layout ? RuleSet::services_old_to_new
                                                                        : RuleSet::services_new_to_old;
        if (!convert_lines(catcher, rules, request.input.bytes, services_bytes)) {
            error = catcher.error;
            return false;
        }
    } else {
        // The route counted what the target holds; what its codes cannot say is zapit's own.
        count_zapit_codes(model, target, counts);
        if (layouts_need_services) {
            StringSink sink(services_bytes);
            write_services_file(model, target, sink);
        } else if (!write_services_file(model, target, *services_out)) {
            return false;
        }
    }
    if (by_layouts) {
        // The layouts' conversions edit text without reading it; what they give is read back,
        // so that a file they would break is refused rather than written, and the count
        // line counts what was written.
        ChannelModel written;
        ZapitFile written_file;
        if (!read_written(services_bytes, request.input.name, request.target, written, written_file, error))
            return false;
        count_written(written, request.target, counts);
        // What the receiver's satellites.xml knows as DVB-S2 was given to the list as read,
        // not to what the layouts' conversion wrote; they hold the same transponders.
        ReceiverCounts as_read;
        count_written(model, request.target, as_read);
        counts.dvb_s2 = as_read.dvb_s2;
        // The layouts' conversions carry every code as it stands; none was made auto here.
        counts.code_rates_as_auto = 0;
    }
    if (!services_bytes.empty() && !services_out->write(services_bytes)) return false;

    if (!state.with_bouquets) return true;
    ByteSink* bouquets_out = folder.file(target.bouquets_file);
    if (!bouquets_out) return false;

    if (bouquets_by_layouts) {
        std::string bouquets_bytes;
        const bool to_new = request.target == Generation::new_layout;
        if (!convert_lines(catcher, to_new ? RuleSet::bouquets_old_to_new : RuleSet::bouquets_new_to_old,
                           request.bouquets->bytes, bouquets_bytes) ||
            (to_new && !fill_bouquet_tsids(catcher, services_bytes, bouquets_bytes))) {
            error = catcher.error;
            return false;
        }
        ChannelModel written;
        ZapitFile written_file;
        if (!read_written(bouquets_bytes, request.bouquets->name, request.target, written, written_file, error))
            return false;
        counts.bouquet_entries = static_cast<int>(written.entries.size());
        counts.unmatched_entries = 0;
        for (const BouquetEntry& entry : written.entries)
            if (to_new && !entry.has(Field::entry_transport_stream_id)) ++counts.unmatched_entries;
        return bouquets_out->write(bouquets_bytes);
    }

    resolve_bouquets(model, state.given_position, counts);
    return write_bouquets_file(model, target, *bouquets_out);
}

// zapit tunes without a rolloff or pilot, with 0.35 and auto; its channel id has no
// service type, and it shows only type 2 as radio.
FamilyHolds zapit_holds(Generation generation) {
    static constexpr AssumedValue assumed[] = {{Field::rolloff, 0}, {Field::pilot, 2}};
    static constexpr FoldedValue folded[] = {{Field::service_type, 10, 2}};
    const GenerationTable& table = generation_table(generation);
    FamilyHolds holds;
    holds.networks = network_bit(NetworkKind::sat);
    if (!table.terrestrial.name.empty()) holds.networks |= network_bit(NetworkKind::terrestrial);
    if (!table.cable.name.empty()) holds.networks |= network_bit(NetworkKind::cable);
    for (std::size_t f = 0; f < field_count; ++f)
        if (generation_holds(table, static_cast<Field>(f))) holds.fields = holds.fields.with(static_cast<Field>(f));
    holds.assumed = assumed;
    holds.assumed_count = std::size(assumed);
    holds.folded = folded;
    holds.folded_count = std::size(folded);
    // Only api 4's bouquets hold streams.
    holds.bouquets = generation == Generation::api4
                         ? BouquetFeatures{BouquetFeature::bouquets, BouquetFeature::streams}
                         : BouquetFeatures{BouquetFeature::bouquets};
    return holds;
}

// enigma2 keeps every value of a lamedb but a PMT pid of its own, and numbers its channels
// by their places in the bouquets.
FamilyHolds enigma2_holds(Generation) {
    FamilyHolds holds;
    for (std::size_t f = 0; f < field_count; ++f)
        if (static_cast<Field>(f) != Field::pmt_pid && static_cast<Field>(f) != Field::number)
            holds.fields = holds.fields.with(static_cast<Field>(f));
    holds.bouquets = {BouquetFeature::bouquets, BouquetFeature::tv_and_radio, BouquetFeature::markers,
                      BouquetFeature::streams,  BouquetFeature::nested,       BouquetFeature::alternatives};
    holds.keys_by_service_type = true;
    return holds;
}

}  // namespace family_route

std::string_view services_file_name(Generation target) {
    const FormatRow* row = format_row(target);
    return row ? row->services_file : std::string_view();
}
std::string_view bouquets_file_name(Generation target) {
    const FormatRow* row = format_row(target);
    return row ? row->bouquets_file : std::string_view();
}
std::string_view target_label(Generation target) {
    const FormatRow* row = format_row(target);
    return row ? row->label : std::string_view();
}

namespace {

// What a playlist read as the source could not say of its channels.
std::string m3u_read_notes(const ReceiverCounts& counts) {
    std::string text;
    if (counts.m3u_neutrino_ids)
        text += "; " + counted(counts.m3u_neutrino_ids, "channel", "channels") +
                " read by a Neutrino id alone, whose satellite and frequency are one number";
    if (counts.m3u_without_frequency)
        text += "; " + counted(counts.m3u_without_frequency, "channel", "channels") +
                " read by an enigma2 reference alone, which gives no frequency";
    return text;
}

// A playlist names the bouquets' channels, or without bouquets every channel.
std::string m3u_summary(const ReceiverCounts& counts, bool with_bouquets) {
    std::string text = "M3U: ";
    if (with_bouquets) {
        text += counted(counts.bouquet_entries, "bouquet entry", "bouquet entries") + " (" +
                std::to_string(counts.unmatched_entries) + " not found in services)";
    } else {
        text += counted(counts.satellites, "satellite", "satellites");
        if (counts.terrestrial) text += ", " + counted(counts.terrestrial, "terrestrial network", "terrestrial networks");
        if (counts.cable) text += ", " + counted(counts.cable, "cable network", "cable networks");
        text += ", " + counted(counts.channels, "channel", "channels");
    }
    text += " written in " + counted(counts.m3u_playlists, "playlist", "playlists");
    std::vector<std::string> left_out;
    if (counts.markers_left_out) left_out.push_back(counted(counts.markers_left_out, "marker", "markers"));
    if (counts.m3u_unnamed)
        left_out.push_back(counted(counts.m3u_unnamed, "channel", "channels") +
                           " whose satellite or frequency the firmware's address needs and the list does not give");
    for (std::size_t i = 0; i < left_out.size(); ++i) text += (i == 0 ? "; " : ", ") + left_out[i];
    if (!left_out.empty()) text += " left out";
    if (counts.m3u_assumed_positions)
        text += "; " + counted(counts.m3u_assumed_positions, "cable or terrestrial channel", "cable or terrestrial channels") +
                " named by the place Neutrino gives the first network of its cables.xml or terrestrial.xml";
    return text + m3u_read_notes(counts) + '.';
}

}  // namespace

std::string receiver_summary(Generation target, const ReceiverCounts& counts, bool with_bouquets) {
    if (target == Generation::m3u) return m3u_summary(counts, with_bouquets);
    std::string text = std::string(target_label(target)) + ": " +
                       counted(counts.satellites, "satellite", "satellites");
    if (counts.terrestrial) text += ", " + counted(counts.terrestrial, "terrestrial network", "terrestrial networks");
    if (counts.cable) text += ", " + counted(counts.cable, "cable network", "cable networks");
    text += ", " + counted(counts.transponders, "transponder", "transponders");
    if (counts.dvb_s2) text += " (" + std::to_string(counts.dvb_s2) + " DVB-S2)";
    text += ", " + counted(counts.channels, "channel", "channels");
    if (with_bouquets)
        text += ", " + counted(counts.bouquet_entries, "bouquet entry", "bouquet entries") + " (" +
                std::to_string(counts.unmatched_entries) + " not found in services)";
    text += " written";
    std::vector<std::string> left_out;
    if (counts.terrestrial_left_out)
        left_out.push_back(counted(counts.terrestrial_left_out, "terrestrial network", "terrestrial networks") + " (" +
                           counted(counts.terrestrial_transponders_left_out, "transponder", "transponders") + ")");
    if (counts.cable_left_out)
        left_out.push_back(counted(counts.cable_left_out, "cable network", "cable networks") + " (" +
                           counted(counts.cable_transponders_left_out, "transponder", "transponders") + ")");
    if (counts.pids_left_out) left_out.push_back("the pids of " + counted(counts.pids_left_out, "channel", "channels"));
    // What one family holds and the other cannot.
    if (counts.services_without_transponder)
        left_out.push_back(counted(counts.services_without_transponder, "service", "services") +
                           " without a transponder");
    if (counts.atsc_left_out) left_out.push_back(counted(counts.atsc_left_out, "ATSC transponder", "ATSC transponders"));
    if (counts.markers_left_out) left_out.push_back(counted(counts.markers_left_out, "marker", "markers"));
    if (counts.alternatives_left_out)
        left_out.push_back(counted(counts.alternatives_left_out, "alternative", "alternatives"));
    if (counts.streams_left_out) left_out.push_back(counted(counts.streams_left_out, "stream", "streams"));
    if (counts.rolloff_left_out)
        left_out.push_back("the rolloff of " + counted(counts.rolloff_left_out, "transponder", "transponders"));
    if (counts.pilot_left_out)
        left_out.push_back("the pilot of " + counted(counts.pilot_left_out, "transponder", "transponders"));
    if (counts.multistream_left_out)
        left_out.push_back("the multistream (PLS, T2-MI) values of " +
                           counted(counts.multistream_left_out, "transponder", "transponders"));
    if (counts.pmt_pids_left_out)
        left_out.push_back("the PMT pids of " + counted(counts.pmt_pids_left_out, "channel", "channels"));
    if (counts.pcr_teletext_pids_left_out)
        left_out.push_back("the PCR or teletext pids of " +
                           counted(counts.pcr_teletext_pids_left_out, "channel", "channels"));
    if (counts.bouquets_left_out) left_out.push_back(counted(counts.bouquets_left_out, "bouquet", "bouquets"));
    if (counts.names_cut)
        left_out.push_back("the end of " + counted(counts.names_cut, "name", "names") + " longer than a lamedb line");
    if (counts.names_with_quote)
        left_out.push_back("the quotes of " + counted(counts.names_with_quote, "name", "names") + " in lamedb5");
    if (counts.same_ids_left_out)
        left_out.push_back(counted(counts.same_ids_left_out, "service", "services") +
                           " differing from a written one only in the service type");
    if (!counts.missing_bouquet_files.empty()) {
        const std::vector<std::string>& files = counts.missing_bouquet_files;
        std::string names;
        for (std::size_t i = 0; i < files.size(); ++i)
            names += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i];
        left_out.push_back(counted(static_cast<int>(files.size()), "bouquet", "bouquets") +
                           " whose file is not there (" + names + ")");
    }
    // What a VDR or dvbv5 source gives that no receiver here can use.
    if (counts.vdr_sources_left_out)
        left_out.push_back(counted(counts.vdr_sources_left_out, "channel", "channels") +
                           " of a source VDR does not know");
    if (counts.vdr_t2_ids_left_out)
        left_out.push_back("the T2 system id or SISO/MISO of " +
                           counted(counts.vdr_t2_ids_left_out, "transponder", "transponders"));
    if (counts.dvbv5_systems_left_out)
        left_out.push_back(counted(counts.dvbv5_systems_left_out, "dvbv5 entry", "dvbv5 entries") +
                           " of a delivery system the lists have no number for");
    if (counts.dvbv5_values_left_out)
        left_out.push_back(counted(counts.dvbv5_values_left_out, "dvbv5 value", "dvbv5 values") +
                           " without a code in the lists");
    if (counts.dvbv5_pids_left_out)
        left_out.push_back("the further video or audio pids of " +
                           counted(counts.dvbv5_pids_left_out, "channel", "channels"));
    for (std::size_t i = 0; i < left_out.size(); ++i) text += (i == 0 ? "; " : ", ") + left_out[i];
    if (!left_out.empty()) text += " left out";
    if (counts.vdr_parameters_cut)
        text += "; " + counted(counts.vdr_parameters_cut, "channel", "channels") +
                " whose parameters VDR reads only up to a letter or value it does not know, the rest at VDR's "
                "defaults";
    if (counts.transponder_entries)
        text += "; " + counted(counts.transponder_entries, "dvbv5 entry", "dvbv5 entries") +
                " without a SERVICE_ID read as a transponder alone";
    if (counts.code_rates_as_auto)
        text += "; " + counted(counts.code_rates_as_auto, "transponder", "transponders") +
                " with a code rate or modulation the target has no code for, written as auto";
    if (counts.without_system)
        text += "; " + counted(counts.without_system, "DVB-T2 transponder", "DVB-T2 transponders") +
                " written without its system, told by its pli";
    // The same transponder or service listed again under one key is one to the receiver.
    if (counts.transponders_given_twice || counts.channels_given_twice) {
        std::vector<std::string> twice;
        if (counts.transponders_given_twice)
            twice.push_back(counted(counts.transponders_given_twice, "transponder", "transponders"));
        if (counts.channels_given_twice)
            twice.push_back(counted(counts.channels_given_twice, "channel", "channels"));
        text += "; " + twice[0] + (twice.size() > 1 ? " and " + twice[1] : "") + " given twice, held once";
    }
    text += m3u_read_notes(counts);
    text += '.';
    if (counts.unlinked_bouquets)
        text += " " + counted(counts.unlinked_bouquets, "userbouquet file", "userbouquet files") +
                " of the folder that bouquets.tv and bouquets.radio do not name stay; enigma2 loads them as "
                "extra bouquets.";
    return text;
}

bool convert_receiver_files(const ReceiverRequest& request, OutputFolderSink& folder, ReceiverCounts& counts,
                            std::string& error) {
    counts = ReceiverCounts{};
    const FormatRow* target = format_row(request.target);
    if (!target || !target->write) {
        error = "ERROR:\r\n\r\nThis receiver format cannot be written.";
        return false;
    }
    const FamilyHolds holds = target->holds(request.target);
    const std::string input_name(request.input.name);
    if (!request.position.empty()) {
        if (std::string problem = position_error(request.position); !problem.empty()) {
            error = problem;
            return false;
        }
    }

    // The source, read once into the model by its family's reader, known by its content.
    ChannelModel model;
    SourceState source;
    source.row = recognise_format(request.input.bytes);
    if (!source.row) {
        if (request.input.bytes.empty()) error = format_text("ERROR:\r\n\r\n'%s' is empty.", input_name.c_str());
        else
            error = format_text("ERROR:\r\n\r\n'%s' is neither %s.", input_name.c_str(), known_inputs().c_str());
        return false;
    }
    if (!source.row->read(request, model, counts, source, error)) return false;

    ZapitFile bouquets_file;
    // enigma2's bouquets: a named bouquets.tv or bouquets.radio, else the ones beside a lamedb.
    const bool enigma2_bouquets =
        request.bouquets ? is_enigma2_index(request.bouquets->bytes) : !request.enigma2_indexes.empty();
    // A source that holds bouquets of its own (a playlist's groups) has them written too.
    const bool with_bouquets = request.bouquets || enigma2_bouquets || !model.bouquets.empty();
    if (enigma2_bouquets) {
        std::vector<BouquetIndex> indexes;
        if (request.bouquets) indexes.push_back({request.bouquets->name, request.bouquets->bytes});
        else
            for (const ReceiverSource& index : request.enigma2_indexes) indexes.push_back({index.name, index.bytes});
        const BouquetFileOpener none = [](std::string_view) { return std::optional<std::string_view>(); };
        if (!read_enigma2_bouquets(indexes, request.open_bouquet_file ? request.open_bouquet_file : none, model,
                                   counts, error))
            return false;
    } else if (request.bouquets) {
        const std::string name(request.bouquets->name);
        const std::size_t networks_before = model.networks.size();
        if (!read_zapit_file(request.bouquets->bytes, request.bouquets->name, model, bouquets_file, error,
                             request.bouquets->view))
            return false;
        // An empty <zapit/> holds no bouquets, but is no mistake either.
        if (bouquets_file.content != ZapitContent::bouquets && model.networks.size() != networks_before) {
            error = format_text("ERROR:\r\n\r\n'%s' is not a bouquets file (no <Bouquet> element).",
                                name.c_str());
            return false;
        }
    }

    // Positions: a target that names satellites by them needs one for every satellite (the
    // layouts, which name them by their names, excepted).
    // A position given for the satellites without one; no_value when none was given.
    const std::uint32_t given = request.position.empty() ? no_value
                                                         : static_cast<std::uint32_t>(*parse_position(request.position));
    for (Network& network : model.networks)
        if (!network.has(Field::position) && given != no_value) network.set(Field::position, given);
    if (!is_layout(request.target) && holds.holds(Field::position)) {
        for (const Network& network : model.networks)
            if (!network.has(Field::position)) {
                error = std::string(messages::no_position);
                return false;
            }
    }

    if (request.satellites) {
        if (!source.known &&
            !read_satellites_xml(request.satellites->bytes, request.satellites->name, source.known.emplace(), error))
            return false;
        apply_known_transponders(model, *source.known);
    }

    // Fitted to the target, in this one place for every pair of families; the layouts' own
    // conversions count what they wrote instead.
    fit_to_target(model, holds, counts);
    if (!services_by_layouts(request, source)) count_held(model, holds, counts);

    TargetState state{request, *target, source, bouquets_file};
    state.with_bouquets = with_bouquets;
    state.enigma2_bouquets = enigma2_bouquets;
    state.given_position = given;
    const bool written = target->write(model, state, folder, counts);
    if (!written) error = state.error;
    return written;
}

namespace {

// The two files of a zapit target into two sinks.
class TwoSinks : public OutputFolderSink {
public:
    TwoSinks(Generation target, ByteSink& services, ByteSink& bouquets)
        : target_(target), services_(services), bouquets_(bouquets) {}
    ByteSink* file(std::string_view name) override {
        if (name == services_file_name(target_)) return &services_;
        if (name == bouquets_file_name(target_)) return &bouquets_;
        return nullptr;
    }

private:
    Generation target_;
    ByteSink& services_;
    ByteSink& bouquets_;
};

// Every file into a string of its own, in the order asked for.
class StringFolder : public OutputFolderSink {
public:
    explicit StringFolder(std::vector<std::pair<std::string, std::string>>& files) : files_(files) {}
    ByteSink* file(std::string_view name) override {
        files_.emplace_back(std::string(name), std::string());
        sinks_.push_back(std::make_unique<Appender>(files_, files_.size() - 1));
        return sinks_.back().get();
    }

private:
    // By index, since the list may move as it grows.
    class Appender : public ByteSink {
    public:
        Appender(std::vector<std::pair<std::string, std::string>>& files, std::size_t index)
            : files_(files), index_(index) {}
        bool write(std::string_view bytes) override {
            files_[index_].second.append(bytes);
            return true;
        }

    private:
        std::vector<std::pair<std::string, std::string>>& files_;
        std::size_t index_;
    };
    std::vector<std::pair<std::string, std::string>>& files_;
    std::vector<std::unique_ptr<Appender>> sinks_;
};

}  // namespace

bool convert_receiver_files(const ReceiverRequest& request, ByteSink& services, ByteSink& bouquets,
                            ReceiverCounts& counts, std::string& error) {
    TwoSinks folder(request.target, services, bouquets);
    return convert_receiver_files(request, folder, counts, error);
}

bool make_receiver_documents(const ReceiverRequest& request, ReceiverDocuments& documents, std::string& error) {
    documents = ReceiverDocuments{};
    StringFolder folder(documents.files);
    if (!convert_receiver_files(request, folder, documents.counts, error)) {
        documents = ReceiverDocuments{};
        return false;
    }
    for (auto& [name, bytes] : documents.files) {
        if (name == services_file_name(request.target)) documents.services = bytes;
        else if (name == bouquets_file_name(request.target)) documents.bouquets = bytes;
    }
    return true;
}

namespace {

// A file in the folder, as bytes: paths are the system's bytes on every platform (the ANSI
// code page on Windows), which a conversion through a path type would not keep.
std::string path_in_folder(const std::string& folder, std::string_view name) {
#ifdef _WIN32
    constexpr char separator = '\\';
#else
    constexpr char separator = '/';
#endif
    std::string path = folder;
    if (path.back() != '/' && path.back() != separator) path += separator;
    return path.append(name);
}

bool file_exists(const std::string& path) { return File::open(path, OpenMode::binary_read).has_value(); }

// A file's bytes: mapped where the system can, else read whole. The file is closed either
// way, so that an output may replace it.
struct InputBytes {
    std::optional<FileView> view;
    std::string copy;
    std::string_view bytes() const { return view ? view->bytes() : std::string_view(copy); }
    const FileView* mapped() const { return view ? &*view : nullptr; }
};

bool load(Ui& ui, const std::string& path, InputBytes& input) {
    auto file = open_reported(ui, path, OpenMode::binary_read, messages::input_not_opened);
    if (!file) return false;
    input.view = file->map();
    if (!input.view && !read_whole(*file, input.copy)) {
        show_error(ui, messages::input_not_read);
        return false;
    }
    return true;
}

// The folder part of a path, with its separator; empty for a bare file name.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The files a conversion reads, held with their paths until the conversion ends: the
// request names them by views.
class Inputs {
public:
    explicit Inputs(Ui& ui) : ui_(ui) {}
    // Null after an error box.
    const ReceiverSource* load(const std::string& path) {
        auto input = std::make_unique<Held>(path);
        if (!quorvel::load(ui_, path, input->bytes)) return nullptr;
        return keep(std::move(input));
    }
    // A file that may not be there: null, and nothing said, where it is not.
    const ReceiverSource* load_if_there(const std::string& path) {
        auto file = File::open(path, OpenMode::binary_read);
        if (!file) return nullptr;
        auto input = std::make_unique<Held>(path);
        input->bytes.view = file->map();
        if (!input->bytes.view && !read_whole(*file, input->bytes.copy)) return nullptr;
        return keep(std::move(input));
    }

private:
    struct Held {
        explicit Held(std::string path) : path(std::move(path)) {}
        std::string path;
        InputBytes bytes;
        ReceiverSource source;
    };
    const ReceiverSource* keep(std::unique_ptr<Held> input) {
        input->source = ReceiverSource{input->path, input->bytes.bytes(), input->bytes.mapped()};
        held_.push_back(std::move(input));
        return &held_.back()->source;
    }
    Ui& ui_;
    std::vector<std::unique_ptr<Held>> held_;
};

// The folder a receiver's settings are read from, by the files' plain names: a folder on
// disk, or one inside a pack, whose members are in memory already.
class SettingsFolder {
public:
    virtual ~SettingsFolder() = default;
    virtual bool has(std::string_view name) = 0;
    // Null after an error box.
    virtual const ReceiverSource* load(std::string_view name) = 0;
    // A file that may not be there: null, and nothing said, where it is not.
    virtual const ReceiverSource* load_if_there(std::string_view name) = 0;
};

class DiskFolder : public SettingsFolder {
public:
    // folder ends with its separator, or is empty for paths as the user gave them.
    DiskFolder(Inputs& inputs, std::string folder) : inputs_(inputs), folder_(std::move(folder)) {}
    bool has(std::string_view name) override { return file_exists(folder_ + std::string(name)); }
    const ReceiverSource* load(std::string_view name) override { return inputs_.load(folder_ + std::string(name)); }
    const ReceiverSource* load_if_there(std::string_view name) override {
        return inputs_.load_if_there(folder_ + std::string(name));
    }

private:
    Inputs& inputs_;
    std::string folder_;
};

class PackFolder : public SettingsFolder {
public:
    // folder is the settings folder's path inside the pack, "" for its top; messages name a
    // file as "pack.zip/etc/enigma2/lamedb".
    PackFolder(const Archive& archive, std::string_view archive_name, std::string_view folder)
        : archive_(archive), archive_name_(archive_name), prefix_(folder.empty() ? "" : std::string(folder) + "/") {}
    bool has(std::string_view name) override { return archive_.find(prefix_ + std::string(name)) != nullptr; }
    const ReceiverSource* load(std::string_view name) override { return load_if_there(name); }
    const ReceiverSource* load_if_there(std::string_view name) override {
        const ArchiveMember* member = archive_.find(prefix_ + std::string(name));
        if (!member) return nullptr;
        auto held = std::make_unique<Held>(archive_name_ + "/" + member->path);
        held->source = ReceiverSource{held->name, member->bytes, nullptr};
        held_.push_back(std::move(held));
        return &held_.back()->source;
    }

private:
    struct Held {
        explicit Held(std::string name) : name(std::move(name)) {}
        std::string name;
        ReceiverSource source;
    };
    const Archive& archive_;
    std::string archive_name_;
    std::string prefix_;
    std::vector<std::unique_ptr<Held>> held_;
};

// The first bytes of a file, enough to know a pack by; empty where it cannot be read.
std::string first_bytes(const std::string& path) {
    std::string bytes(512, '\0');
    auto file = File::open(path, OpenMode::binary_read);
    if (!file) return {};
    bytes.resize(file->read(bytes.data(), bytes.size()));
    return bytes;
}

// A path inside a pack as --inside gives it: '/' between its parts, without "./" or a
// closing separator; "." and "/" are the top.
std::string inside_path(std::string_view text) {
    std::string path;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find_first_of("/\\", at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view part = text.substr(at, end - at);
        if (!part.empty() && part != ".") {
            if (!path.empty()) path += '/';
            path.append(part);
        }
        at = end + 1;
    }
    return path;
}

std::string folder_list(const std::vector<std::string>& folders) {
    std::string list;
    for (std::size_t i = 0; i < folders.size(); ++i)
        list += (i == 0 ? "'" : i + 1 == folders.size() ? " and '" : ", '") +
                (folders[i].empty() ? std::string(".") : folders[i]) + "'";
    return list;
}

// The pack's settings folder: the only one, or the one inside names. False after an error box.
bool choose_pack_folder(Ui& ui, const std::string& path, std::string_view inside,
                        const std::vector<std::string>& folders, std::string& folder);

// Reads a pack and chooses its settings folder: the only one, or the one inside names.
// False after an error box; nothing is written then.
bool open_pack(Ui& ui, const std::string& path, std::string_view inside, Archive& archive, std::string& folder) {
    std::string error;
    {
        InputBytes bytes;
        if (!load(ui, path, bytes)) return false;
        // First the pack's list of files, then the bytes of the chosen folder's alone: a pack
        // may carry picons and plugins many times the size of its settings.
        Archive listing;
        if (!read_archive(path, bytes.bytes(), listing, error, {}, [](std::string_view) { return false; })) {
            show_error(ui, error);
            return false;
        }
        if (!choose_pack_folder(ui, path, inside, listing.settings_folders(), folder)) return false;
        if (!read_archive(path, bytes.bytes(), archive, error, {},
                          [&](std::string_view member) { return is_directly_in(member, folder); })) {
            show_error(ui, error);
            return false;
        }
    }
    return true;
}

bool choose_pack_folder(Ui& ui, const std::string& path, std::string_view inside,
                        const std::vector<std::string>& folders, std::string& folder) {
    if (folders.empty()) {
        show_error(ui, format_text("ERROR:\r\n\r\nThe archive '%s' holds no services.xml, lamedb or lamedb5.",
                                   path.c_str()));
        return false;
    }
    if (inside.empty() && folders.size() == 1) {
        folder = folders.front();
        return true;
    }
    if (!inside.empty()) {
        const std::string wanted = inside_path(inside);
        if (std::find(folders.begin(), folders.end(), wanted) != folders.end()) {
            folder = wanted;
            return true;
        }
        show_error(ui, format_text("ERROR:\r\n\r\nThe archive '%s' holds no settings in '%.*s'; its settings "
                                   "folders are %s.",
                                   path.c_str(), static_cast<int>(inside.size()), inside.data(),
                                   folder_list(folders).c_str()));
        return false;
    }
    show_error(ui, format_text("ERROR:\r\n\r\nThe archive '%s' holds more than one settings folder: %s. Choose one "
                               "with quorvel-cli's --inside PATH.",
                               path.c_str(), folder_list(folders).c_str()));
    return false;
}

// The output folder's files, each written beside its target and moved over it only when
// the whole conversion succeeded.
class FileFolder : public OutputFolderSink {
public:
    FileFolder(Ui& ui, std::string folder) : ui_(ui), folder_(std::move(folder)) {}

    ByteSink* file(std::string_view name) override {
        auto output = create_reported(ui_, path_in_folder(folder_, name));
        if (!output) {
            reported_ = true;
            return nullptr;
        }
        auto entry = std::make_unique<Entry>(std::string(name), std::move(*output));
        entry->sink.emplace(entry->output);
        entry->background.emplace(*entry->sink);
        entries_.push_back(std::move(entry));
        return &*entries_.back()->background;
    }

    // Every file complete on its way to the disk; false when any of it could not be written.
    bool finish() {
        bool written = true;
        for (auto& entry : entries_) {
            if (!entry->background->finish()) written = false;
            if (entry->output.has_error() || !entry->output.flush()) written = false;
        }
        return written;
    }
    // Every file over its target; false after an error box.
    bool commit() {
        for (auto& entry : entries_)
            if (!commit_output(ui_, entry->output)) return false;
        return true;
    }
    bool wrote(std::string_view name) const {
        for (const auto& entry : entries_)
            if (entry->name == name) return true;
        return false;
    }
    // A file could not be made, and the user was told.
    bool reported() const { return reported_; }

private:
    struct Entry {
        Entry(std::string name, OutputFile output) : name(std::move(name)), output(std::move(output)) {}
        std::string name;
        OutputFile output;
        std::optional<OutputSink> sink;
        // Large outputs go to the disk from a second thread while the next blocks are made.
        std::optional<BackgroundSink> background;
    };
    Ui& ui_;
    std::string folder_;
    std::vector<std::unique_ptr<Entry>> entries_;
    bool reported_ = false;
};

bool is_userbouquet_file(std::string_view name) {
    const auto ends_with = [&](std::string_view end) {
        return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
    };
    return name.find("userbouquet") != std::string_view::npos && (ends_with(".tv") || ends_with(".radio"));
}

// After new bouquet files replaced enigma2's own in the folder: this program's userbouquets
// that the new index no longer names go; the user's own stay, and are counted, since enigma2
// loads every userbouquet file that no index names as a bouquet of its own.
void tidy_userbouquets(const std::string& folder, const FileFolder& written, ReceiverCounts& counts) {
    for (const std::string& name : files_in_folder(folder)) {
        if (!is_userbouquet_file(name) || written.wrote(name)) continue;
        if (is_own_userbouquet(name)) remove_file(path_in_folder(folder, name));
        else ++counts.unlinked_bouquets;
    }
}

// The output folder, made where only the folder itself is missing. False after an error box.
bool output_folder_ready(Ui& ui, const std::string& folder) {
    if (is_folder(folder)) return true;
    std::string parent = folder;
    while (parent.size() > 1 && (parent.back() == '/' || parent.back() == '\\')) parent.pop_back();
    parent = folder_of(parent);
    const bool parent_there = parent.empty() || is_folder(parent);
    if (parent_there && make_folder(folder)) return true;
    show_error(ui, format_text(parent_there ? "ERROR:\r\n\r\nThe output folder '%s' could not be made."
                                            : "ERROR:\r\n\r\nThe output folder '%s' does not exist, nor does the "
                                              "folder it would be made in.",
                               folder.c_str()));
    return false;
}

// Names of the files a settings folder gave, for the count line.
std::string files_read(const std::vector<std::string>& taken) {
    std::string list;
    for (std::size_t i = 0; i < taken.size(); ++i)
        list += (i == 0 ? "" : i + 1 == taken.size() ? " and " : ", ") + taken[i];
    return list;
}

int run_conversion_for_receiver(Ui& ui, Generation target, const ReceiverPaths& paths) {
    // In the order the dialog lists the fields.
    if (paths.input.empty()) {
        show_error(ui, messages::no_input);
        return 0;
    }
    if (paths.output_folder.empty()) {
        show_error(ui, messages::no_output_folder);
        return 0;
    }

    // What the conversion reads, held until it ends: the files by views, a pack's members in
    // memory. Let go before an output may replace one of the files.
    struct Reading {
        explicit Reading(Ui& ui) : inputs(ui), paths(inputs, "") {}
        Inputs inputs;
        DiskFolder paths;  // files named by their whole paths
        std::optional<Archive> archive;
        std::unique_ptr<SettingsFolder> settings;
        std::unique_ptr<SettingsFolder> index_folder;
    };
    auto reading = std::make_unique<Reading>(ui);

    // A receiver's settings folder, as users copy it or as a pack holds it: zapit's
    // services.xml with its bouquets, or enigma2's lamedb with its index files; and the scan
    // files beside them, unless others are named. Each file is read from a folder by name.
    SettingsFolder* input_folder = &reading->paths;
    std::string input_name = paths.input;
    SettingsFolder* bouquets_folder = &reading->paths;
    std::string bouquets_name = paths.bouquets;
    SettingsFolder* satellites_folder = &reading->paths;
    std::string satellites_name = paths.satellites;
    std::vector<std::string> taken;
    std::string read_from;  // where a pack's settings folder lies, for the count line
    bool enigma2_folder = false;
    const bool folder_input = is_folder(paths.input);
    const bool pack_input = !folder_input && looks_like_archive(first_bytes(paths.input));
    if (!paths.inside.empty() && !pack_input) {
        show_error(ui, format_text("ERROR:\r\n\r\n--inside chooses a folder inside an archive, and '%s' is no "
                                   "zip, ipk or tar archive.",
                                   paths.input.c_str()));
        return 0;
    }
    if (pack_input) {
        std::string folder;
        if (!open_pack(ui, paths.input, paths.inside, reading->archive.emplace(), folder)) return 0;
        reading->settings = std::make_unique<PackFolder>(*reading->archive, paths.input, folder);
        read_from = folder.empty() ? " from " + paths.input : " from " + folder + " in " + paths.input;
    } else if (folder_input) {
        reading->settings = std::make_unique<DiskFolder>(reading->inputs, path_in_folder(paths.input, ""));
    }
    if (SettingsFolder* settings = reading->settings.get()) {
        if (settings->has("services.xml")) {
            input_folder = settings;
            input_name = "services.xml";
            taken.push_back("services.xml");
            if (bouquets_name.empty()) {
                for (const char* name : {"ubouquets.xml", "bouquets.xml"})
                    if (settings->has(name)) {
                        bouquets_folder = settings;
                        bouquets_name = name;
                        taken.push_back(name);
                        break;
                    }
            }
        } else if (settings->has("lamedb") || settings->has("lamedb5")) {
            // enigma2 reads lamedb where it is there, whatever lamedb5 holds.
            const char* name = settings->has("lamedb") ? "lamedb" : "lamedb5";
            input_folder = settings;
            input_name = name;
            taken.push_back(name);
            enigma2_folder = true;
        } else {
            show_error(ui, format_text("ERROR:\r\n\r\nThe folder '%s' holds no services.xml, lamedb or lamedb5.",
                                       paths.input.c_str()));
            return 0;
        }
        if (satellites_name.empty() && settings->has("satellites.xml")) {
            satellites_folder = settings;
            satellites_name = "satellites.xml";
            taken.push_back("satellites.xml");
        }
    }
    // A playlist's receiver and firmware are checked before anything is read.
    if (target == Generation::m3u) {
        std::string problem;
        if (!parse_stream_host(paths.stream_host, problem)) {
            show_error(ui, problem);
            return 0;
        }
        if (!paths.stream_firmware.empty() && !stream_firmware_named(paths.stream_firmware)) {
            show_error(ui, "ERROR:\r\n\r\nUnknown firmware '" + paths.stream_firmware +
                               "': a playlist names the channels as enigma2 or neutrino streams them !");
            return 0;
        }
    }
    if (!output_folder_ready(ui, paths.output_folder)) return 0;

    ReceiverCounts counts;
    FileFolder outputs(ui, paths.output_folder);
    bool with_bouquets = false;
    {
        const ReceiverSource* input = input_folder->load(input_name);
        if (!input) return 0;
        ReceiverRequest request{target, paths.position, *input};
        request.stream_host = paths.stream_host;
        request.stream_firmware = stream_firmware_named(paths.stream_firmware);
        // A lamedb named as a file is read with what stands beside it, as from its folder.
        const bool enigma2 = family_route::looks_like_lamedb(input->bytes);
        if (enigma2 && !enigma2_folder) {
            const std::string folder = folder_of(paths.input);
            reading->settings = std::make_unique<DiskFolder>(reading->inputs, folder);
            taken.push_back(paths.input.substr(folder.size()));
            if (satellites_name.empty() && reading->settings->has("satellites.xml")) {
                satellites_folder = reading->settings.get();
                satellites_name = "satellites.xml";
                taken.push_back("satellites.xml");
            }
        }
        if (!satellites_name.empty()) {
            const ReceiverSource* satellites = satellites_folder->load(satellites_name);
            if (!satellites) return 0;
            request.satellites = *satellites;
        }
        // The folder a named enigma2 index finds its userbouquets in.
        SettingsFolder* index_folder = reading->settings.get();
        if (!bouquets_name.empty()) {
            const ReceiverSource* bouquets = bouquets_folder->load(bouquets_name);
            if (!bouquets) return 0;
            request.bouquets = *bouquets;
            if (bouquets_folder == &reading->paths) {
                reading->index_folder = std::make_unique<DiskFolder>(reading->inputs, folder_of(bouquets_name));
                index_folder = reading->index_folder.get();
            } else {
                index_folder = bouquets_folder;
            }
        } else if (enigma2) {
            for (const char* name : {"bouquets.tv", "bouquets.radio"})
                if (const ReceiverSource* index = reading->settings->load_if_there(name)) {
                    request.enigma2_indexes.push_back(*index);
                    taken.push_back(name);
                }
        }
        if (enigma2) {
            for (const char* name : {"cables.xml", "terrestrial.xml"})
                if (const ReceiverSource* scan = reading->settings->load_if_there(name)) {
                    (std::string_view(name) == "cables.xml" ? request.cables : request.terrestrials) = *scan;
                    taken.push_back(name);
                }
        }
        // The index names its userbouquets; only plain names in its own folder are opened,
        // so that a file cannot send the reading anywhere else.
        request.open_bouquet_file = [&](std::string_view name) -> std::optional<std::string_view> {
            if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos || name == "." || name == "..")
                return std::nullopt;
            const ReceiverSource* file = index_folder ? index_folder->load_if_there(name) : nullptr;
            if (!file) return std::nullopt;
            return file->bytes;
        };

        std::string error;
        bool converted = convert_receiver_files(request, outputs, counts, error);
        if (!outputs.finish()) converted = false;
        with_bouquets = outputs.wrote(bouquets_file_name(target)) || counts.m3u_playlists > 1;
        // The inputs are let go here, before an output may replace one of them.
        reading.reset();
        if (!converted && !error.empty()) {
            show_error(ui, error);
            return 0;
        }
        if (!converted) {
            // A file that could not be made has said so already.
            if (!outputs.reported()) show_error(ui, messages::output_not_written);
            return 0;
        }
    }
    // Every file is complete on disk before any replaces its target.
    if (!outputs.commit()) return 0;
    if (target == Generation::enigma2 && with_bouquets) tidy_userbouquets(paths.output_folder, outputs, counts);

    std::string summary = receiver_summary(target, counts, with_bouquets);
    if (!taken.empty()) {
        // Inside the first sentence, which ends the count line or precedes its notes.
        const std::size_t end = summary.find(". ");
        const std::size_t at = end == std::string::npos ? summary.size() - 1 : end;
        summary.insert(at, " (read " + files_read(taken) + read_from + ")");
    }
    set_status(ui, summary);
    ui.set_field_text(Window::export_dialog, export_result_id, summary);
    return 1;
}

}  // namespace

int convert_for_receiver(Ui& ui, Generation target, const ReceiverPaths& paths) {
    ui.set_cursor(CursorShape::wait);
    set_status(ui, "");
    const int result = guard_conversion(ui, [&] { return run_conversion_for_receiver(ui, target, paths); });
    ui.set_cursor(CursorShape::arrow);
    return result;
}

int run_receiver_conversion(Ui& ui, std::string_view inside) {
    const auto field = [&](int id) { return ui.field_text(Window::export_dialog, id); };
    const std::string item = field(export_target_field_id);
    ui.set_field_text(Window::export_dialog, export_result_id, "");
    const auto target = item.empty() ? std::optional(receiver_formats.front().generation) : generation_named(item);
    if (!target) {
        show_error(ui, "ERROR:\r\n\r\nUnknown receiver format '" + item + "' !");
        return 0;
    }
    const ReceiverPaths paths{field(export_input_field_id),     field(export_position_field_id),
                              field(export_satellites_field_id), field(export_bouquets_field_id),
                              field(export_folder_field_id),     std::string(inside),
                              field(export_host_field_id),       field(export_firmware_field_id)};
    return convert_for_receiver(ui, *target, paths);
}

}  // namespace quorvel
