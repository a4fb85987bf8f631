// Converting for another receiver: the layouts' own conversions between the layouts, one model for the rest.
#include "receivers/receiver_conversion.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "channellist/channel_list.h"
#include "convert/messages.h"
#include "platform/file.h"
#include "revision/line_converters.h"
#include "revision/tsid_resolver.h"
#include "zapit/generation.h"
#include "zapit/model_writer.h"
#include "model/position.h"
#include "receivers/satellites_xml.h"
#include "zapit/zapit_reader.h"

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

// An XML document starts with markup, after an optional byte order mark and blanks.
bool looks_like_xml(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const auto start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && bytes[start] == '<';
}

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
int folded_compare(std::string_view a, std::string_view b) {
    const auto fold = [](std::string_view text, std::size_t i) -> unsigned {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') return c + 32u;
        if (i > 0 && static_cast<unsigned char>(text[i - 1]) == 0xC3 && c >= 0x80 && c <= 0x9E && c != 0x97)
            return c + 0x20u;
        return c;
    };
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned x = fold(a, i), y = fold(b, i);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool folded_less(std::string_view a, std::string_view b) { return folded_compare(a, b) < 0; }

// The services channels by what a bouquet entry may name them with, built once: three
// arrays of channel numbers, each sorted by one key, which take a fraction of the memory of
// hash tables. Equal keys stay in file order, so the first match is the first channel.
class ServicesIndex {
public:
    explicit ServicesIndex(const ChannelModel& model) : model_(model) {
        const std::size_t count = model.services.size();
        transponder_of_.resize(count);
        network_of_.resize(model.transponders.size());
        for (std::uint32_t n = 0; n < model.networks.size(); ++n) {
            const Network& network = model.networks[n];
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const std::uint32_t ts_index = network.first_transponder + t;
                network_of_[ts_index] = n;
                const Transponder& ts = model.transponders[ts_index];
                for (std::uint32_t s = 0; s < ts.service_count; ++s) transponder_of_[ts.first_service + s] = ts_index;
            }
        }
        // Services outside every network (none a reader leaves) cannot be looked up.
        std::vector<std::uint32_t> all;
        all.reserve(count);
        for (const Network& network : model.networks)
            for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
                const Transponder& ts = model.transponders[network.first_transponder + t];
                for (std::uint32_t s = 0; s < ts.service_count; ++s) all.push_back(ts.first_service + s);
            }
        by_stream_ = all;
        by_network_ = all;
        by_name_ = std::move(all);
        // Equal keys in file order, told by the channel's number: a sort that needs no
        // room of its own.
        std::sort(by_stream_.begin(), by_stream_.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::uint64_t ka = stream_key(a), kb = stream_key(b);
            return ka != kb ? ka < kb : a < b;
        });
        std::sort(by_network_.begin(), by_network_.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::uint64_t ka = network_key(a), kb = network_key(b);
            return ka != kb ? ka < kb : a < b;
        });
        std::sort(by_name_.begin(), by_name_.end(), [&](std::uint32_t a, std::uint32_t b) {
            const std::uint32_t sa = sid(a), sb = sid(b);
            if (sa != sb) return sa < sb;
            const int names = folded_compare(model_.name_of(model_.services[a].name),
                                             model_.name_of(model_.services[b].name));
            return names != 0 ? names < 0 : a < b;
        });
    }

    // The service a bouquet entry names, or none: by service id and onid (and the tsid
    // first, where the entry knows it), else by service id and name in any letter case.
    std::optional<std::uint32_t> find(const BouquetEntry& entry) const {
        const std::uint64_t wanted_sid = entry.get(Field::entry_service_id) & 0xFFFF;
        if (entry.has(Field::entry_original_network_id)) {
            const std::uint64_t onid = entry.get(Field::entry_original_network_id) & 0xFFFF;
            if (entry.has(Field::entry_transport_stream_id)) {
                const std::uint64_t tsid = entry.get(Field::entry_transport_stream_id) & 0xFFFF;
                const std::uint64_t key = tsid << 32 | onid << 16 | wanted_sid;
                auto it = std::lower_bound(by_stream_.begin(), by_stream_.end(), key,
                                           [&](std::uint32_t index, std::uint64_t k) { return stream_key(index) < k; });
                if (it != by_stream_.end() && stream_key(*it) == key) return *it;
            }
            const std::uint64_t key = onid << 16 | wanted_sid;
            auto it = std::lower_bound(by_network_.begin(), by_network_.end(), key,
                                       [&](std::uint32_t index, std::uint64_t k) { return network_key(index) < k; });
            if (it != by_network_.end() && network_key(*it) == key) return *it;
        }
        const std::string_view name = model_.name_of(entry.name);
        auto it = std::lower_bound(by_name_.begin(), by_name_.end(), 0u, [&](std::uint32_t index, unsigned) {
            if (sid(index) != wanted_sid) return sid(index) < wanted_sid;
            return folded_less(model_.name_of(model_.services[index].name), name);
        });
        if (it == by_name_.end() || sid(*it) != wanted_sid ||
            folded_compare(model_.name_of(model_.services[*it].name), name) != 0)
            return std::nullopt;
        return *it;
    }

    std::uint32_t transponder_of(std::uint32_t service) const { return transponder_of_[service]; }
    std::uint32_t network_of(std::uint32_t transponder) const { return network_of_[transponder]; }

private:
    std::uint32_t sid(std::uint32_t service) const { return model_.services[service].service_id & 0xFFFF; }
    std::uint64_t network_key(std::uint32_t service) const {
        const Transponder& ts = model_.transponders[transponder_of_[service]];
        return std::uint64_t{ts.get(Field::original_network_id) & 0xFFFF} << 16 | sid(service);
    }
    std::uint64_t stream_key(std::uint32_t service) const {
        const Transponder& ts = model_.transponders[transponder_of_[service]];
        return std::uint64_t{ts.get(Field::transport_stream_id) & 0xFFFF} << 32 | network_key(service);
    }

    const ChannelModel& model_;
    std::vector<std::uint32_t> transponder_of_;
    std::vector<std::uint32_t> network_of_;
    std::vector<std::uint32_t> by_stream_;
    std::vector<std::uint32_t> by_network_;
    std::vector<std::uint32_t> by_name_;
};

void resolve_bouquets(ChannelModel& model, std::uint32_t default_position, ReceiverCounts& counts) {
    const ServicesIndex index(model);
    for (BouquetEntry& entry : model.entries) {
        if (const auto service = index.find(entry)) {
            const std::uint32_t ts_index = index.transponder_of(*service);
            const Transponder& ts = model.transponders[ts_index];
            entry.set(Field::entry_transport_stream_id, ts.get(Field::transport_stream_id));
            entry.set(Field::entry_original_network_id, ts.get(Field::original_network_id));
            entry.set(Field::entry_frequency, (ts.get(Field::frequency) + 500) / 1000);
            entry.set(Field::entry_position, model.networks[index.network_of(ts_index)].get(Field::position));
            entry.matched = true;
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

// Counts what the target holds of the model and what it leaves out.
void count_written(const ChannelModel& model, const GenerationTable& table, ReceiverCounts& counts) {
    const bool holds_system = generation_holds(table, Field::system);
    const bool holds_pids = generation_holds(table, Field::video_pid);
    for (const Network& network : model.networks) {
        const bool held = network.kind == NetworkKind::sat ? true
                          : network.kind == NetworkKind::terrestrial ? !table.terrestrial.name.empty()
                                                                       : !table.cable.name.empty();
        if (!held) {
            const bool terrestrial = network.kind == NetworkKind::terrestrial;
            ++(terrestrial ? counts.terrestrial_left_out : counts.cable_left_out);
            (terrestrial ? counts.terrestrial_transponders_left_out : counts.cable_transponders_left_out) +=
                static_cast<int>(network.transponder_count);
            continue;
        }
        ++(network.kind == NetworkKind::sat ? counts.satellites
           : network.kind == NetworkKind::terrestrial ? counts.terrestrial
                                                      : counts.cable);
        counts.transponders += static_cast<int>(network.transponder_count);
        for (std::uint32_t t = 0; t < network.transponder_count; ++t) {
            const Transponder& ts = model.transponders[network.first_transponder + t];
            counts.channels += static_cast<int>(ts.service_count);
            if (!holds_system && ts.get(Field::system) == system_dvb_s2) ++counts.dvb_s2;
            if (holds_pids) continue;
            for (std::uint32_t s = 0; s < ts.service_count; ++s) {
                const Service& service = model.services[ts.first_service + s];
                for (Field pid : {Field::video_pid, Field::audio_pid, Field::pcr_pid, Field::pmt_pid, Field::teletext_pid})
                    if (model.service_value(service, pid) != no_value) {
                        ++counts.pids_left_out;
                        break;
                    }
            }
        }
    }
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

}  // namespace

std::string_view services_file_name(Generation target) { return generation_table(target).services_file; }
std::string_view bouquets_file_name(Generation target) { return generation_table(target).bouquets_file; }

std::string receiver_summary(Generation target, const ReceiverCounts& counts, bool with_bouquets) {
    std::string text = std::string(generation_table(target).label) + ": " +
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
    for (std::size_t i = 0; i < left_out.size(); ++i) text += (i == 0 ? "; " : ", ") + left_out[i];
    if (!left_out.empty()) text += " left out";
    return text + '.';
}

bool convert_receiver_files(const ReceiverRequest& request, ByteSink& services_out, ByteSink& bouquets_out,
                            ReceiverCounts& counts, std::string& error) {
    counts = ReceiverCounts{};
    const GenerationTable& target = generation_table(request.target);
    const std::string input_name(request.input.name);
    if (!request.position.empty()) {
        if (std::string problem = position_error(request.position); !problem.empty()) {
            error = problem;
            return false;
        }
    }

    // The source, read once into the model; what it was decides the way it takes.
    ChannelModel model;
    const bool dvb = is_dvb_list(request.input.bytes);
    ZapitFile input_file;
    if (dvb) {
        if (!read_dvb_list(request.input.bytes, request.input.name, model, error, request.input.view)) return false;
    } else {
        if (request.input.bytes.empty()) {
            error = format_text("ERROR:\r\n\r\n'%s' is empty.", input_name.c_str());
            return false;
        }
        if (!looks_like_xml(request.input.bytes)) {
            error = format_text("ERROR:\r\n\r\n'%s' is neither a DVB channel list nor a services.xml.",
                                input_name.c_str());
            return false;
        }
        if (!read_zapit_file(request.input.bytes, request.input.name, model, input_file, error, request.input.view))
            return false;
        if (input_file.content == ZapitContent::bouquets) {
            error = format_text("ERROR:\r\n\r\n'%s' is a bouquets file: bouquets need a services source. Give a DVB "
                                "list or a services.xml as the input and the bouquets file beside it.",
                                input_name.c_str());
            return false;
        }
        if (is_layout(request.target) && input_file.generation == request.target) {
            error = format_text("ERROR:\r\n\r\n'%s' is already in the %s.", input_name.c_str(),
                                std::string(target.label).c_str());
            return false;
        }
    }

    ZapitFile bouquets_file;
    if (request.bouquets) {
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

    // Positions: the api generations carry one for every satellite.
    // A position given for the satellites without one; no_value when none was given.
    const std::uint32_t given = request.position.empty() ? no_value
                                                         : static_cast<std::uint32_t>(*parse_position(request.position));
    for (Network& network : model.networks)
        if (!network.has(Field::position) && given != no_value) network.set(Field::position, given);
    if (!is_layout(request.target)) {
        for (const Network& network : model.networks)
            if (!network.has(Field::position)) {
                error = std::string(messages::no_position);
                return false;
            }
    }

    if (request.satellites) {
        std::vector<KnownTransponder> known;
        if (!read_satellites_xml(request.satellites->bytes, request.satellites->name, known, error)) return false;
        apply_known_transponders(model, known);
    }

    // The services file. Between the layouts, and from a DVB list into one, it is the
    // layouts' own conversion, byte for byte; every other way goes through the model.
    const bool bouquets_by_layouts = request.bouquets && is_layout(bouquets_file.generation) &&
                                     is_layout(request.target) && bouquets_file.generation != request.target;
    // Into the new layout the tsid update reads the services file just written.
    const bool layouts_need_services = bouquets_by_layouts && request.target == Generation::new_layout;
    std::string services_bytes;
    bool services_by_layouts = true;
    ReportCatcher catcher;
    if (dvb && is_layout(request.target)) {
        const ZapitLayout layout =
            request.target == Generation::new_layout ? ZapitLayout::new_layout : ZapitLayout::old_layout;
        if (!convert_channel_list_bytes(catcher, request.input.bytes, layout, services_bytes, request.input.name)) {
            error = catcher.error.empty() ? std::string(messages::conversion_failed) : catcher.error;
            return false;
        }
    } else if (!dvb && is_layout(input_file.generation) && is_layout(request.target)) {
        const RuleSet rules = request.target == Generation::new_layout ? RuleSet::services_old_to_new
                                                                        : RuleSet::services_new_to_old;
        if (!convert_lines(catcher, rules, request.input.bytes, services_bytes)) {
            error = catcher.error;
            return false;
        }
    } else {
        services_by_layouts = false;
        count_written(model, target, counts);
        if (layouts_need_services) {
            StringSink sink(services_bytes);
            write_services_file(model, target, sink);
        } else if (!write_services_file(model, target, services_out)) {
            return false;
        }
    }
    if (services_by_layouts) {
        // The layouts' conversions edit text without reading it; what they give is read back,
        // so that a file they would break is refused rather than written, and the count
        // line counts what was written.
        ChannelModel written;
        ZapitFile written_file;
        if (!read_written(services_bytes, request.input.name, request.target, written, written_file, error))
            return false;
        count_written(written, target, counts);
        // What the receiver's satellites.xml knows as DVB-S2 was given to the list as read,
        // not to what the layouts' conversion wrote; they hold the same transponders.
        ReceiverCounts as_read;
        count_written(model, target, as_read);
        counts.dvb_s2 = as_read.dvb_s2;
    }
    if (!services_bytes.empty() && !services_out.write(services_bytes)) return false;

    if (!request.bouquets) return true;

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
        return bouquets_out.write(bouquets_bytes);
    }

    resolve_bouquets(model, given, counts);
    return write_bouquets_file(model, target, bouquets_out);
}

bool make_receiver_documents(const ReceiverRequest& request, ReceiverDocuments& documents, std::string& error) {
    documents = ReceiverDocuments{};
    StringSink services(documents.services);
    StringSink bouquets(documents.bouquets);
    if (convert_receiver_files(request, services, bouquets, documents.counts, error)) return true;
    documents = ReceiverDocuments{};
    return false;
}

std::optional<Generation> generation_named(std::string_view text) {
    for (const ReceiverFormat& format : receiver_formats)
        if (format.item == text) return format.generation;
    if (text == "old") return Generation::old_layout;
    if (text == "new" || text == "api1") return Generation::new_layout;
    if (text == "api2") return Generation::api2;
    if (text == "api3") return Generation::api3;
    if (text == "api4") return Generation::api4;
    return std::nullopt;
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

// Stands in for the bouquets output of a conversion without bouquets.
class NoSink : public ByteSink {
public:
    bool write(std::string_view) override { return true; }
};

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

    // A receiver's settings folder, as users copy it: its services.xml, its bouquets and its
    // satellites.xml, unless others are named.
    std::string input_path = paths.input, bouquets_path = paths.bouquets, satellites_path = paths.satellites;
    std::vector<std::string> taken;
    if (is_folder(paths.input)) {
        input_path = path_in_folder(paths.input, "services.xml");
        if (!file_exists(input_path)) {
            show_error(ui, format_text("ERROR:\r\n\r\nThe folder '%s' holds no services.xml.", paths.input.c_str()));
            return 0;
        }
        taken.push_back("services.xml");
        if (bouquets_path.empty()) {
            for (const char* name : {"ubouquets.xml", "bouquets.xml"})
                if (file_exists(path_in_folder(paths.input, name))) {
                    bouquets_path = path_in_folder(paths.input, name);
                    taken.push_back(name);
                    break;
                }
        }
        if (satellites_path.empty() && file_exists(path_in_folder(paths.input, "satellites.xml"))) {
            satellites_path = path_in_folder(paths.input, "satellites.xml");
            taken.push_back("satellites.xml");
        }
    }

    ReceiverCounts counts;
    std::optional<OutputFile> services_output, bouquets_output;
    {
        InputBytes input, bouquets, satellites;
        if (!load(ui, input_path, input)) return 0;
        ReceiverRequest request{target, paths.position, {input_path, input.bytes(), input.mapped()}, std::nullopt,
                                std::nullopt};
        if (!satellites_path.empty()) {
            if (!load(ui, satellites_path, satellites)) return 0;
            request.satellites = ReceiverSource{satellites_path, satellites.bytes(), satellites.mapped()};
        }
        if (!bouquets_path.empty()) {
            if (!load(ui, bouquets_path, bouquets)) return 0;
            request.bouquets = ReceiverSource{bouquets_path, bouquets.bytes(), bouquets.mapped()};
        }

        services_output = create_reported(ui, path_in_folder(paths.output_folder, services_file_name(target)));
        if (!services_output) return 0;
        if (request.bouquets) {
            bouquets_output = create_reported(ui, path_in_folder(paths.output_folder, bouquets_file_name(target)));
            if (!bouquets_output) return 0;
        }
        // Large outputs go to the disk from a second thread while the next blocks are made.
        OutputSink services_file(*services_output);
        BackgroundSink services_sink(services_file);
        std::optional<OutputSink> bouquets_file;
        std::optional<BackgroundSink> bouquets_background;
        NoSink no_bouquets;
        if (bouquets_output) bouquets_background.emplace(bouquets_file.emplace(*bouquets_output));
        ByteSink& bouquets_sink = bouquets_background ? static_cast<ByteSink&>(*bouquets_background) : no_bouquets;
        std::string error;
        bool converted = convert_receiver_files(request, services_sink, bouquets_sink, counts, error);
        if (!services_sink.finish()) converted = false;
        if (bouquets_background && !bouquets_background->finish()) converted = false;
        // The inputs are let go here, before an output may replace one of them.
        if (!converted && !error.empty()) {
            show_error(ui, error);
            return 0;
        }
        if (!converted || services_output->has_error() || (bouquets_output && bouquets_output->has_error()) ||
            !services_output->flush() || (bouquets_output && !bouquets_output->flush())) {
            show_error(ui, messages::output_not_written);
            return 0;
        }
    }
    // Both files are complete on disk before either replaces its target.
    if (!commit_output(ui, *services_output)) return 0;
    if (bouquets_output && !commit_output(ui, *bouquets_output)) return 0;

    std::string summary = receiver_summary(target, counts, bouquets_output.has_value());
    if (!taken.empty()) {
        summary.pop_back();
        std::string list;
        for (std::size_t i = 0; i < taken.size(); ++i)
            list += (i == 0 ? "" : i + 1 == taken.size() ? " and " : ", ") + taken[i];
        summary += " (read " + list + ").";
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

int run_receiver_conversion(Ui& ui) {
    const auto field = [&](int id) { return ui.field_text(Window::export_dialog, id); };
    const std::string item = field(export_target_field_id);
    ui.set_field_text(Window::export_dialog, export_result_id, "");
    const auto target = item.empty() ? std::optional(receiver_formats.front().generation) : generation_named(item);
    if (!target) {
        show_error(ui, "ERROR:\r\n\r\nUnknown receiver format '" + item + "' !");
        return 0;
    }
    const ReceiverPaths paths{field(export_input_field_id), field(export_position_field_id),
                              field(export_satellites_field_id), field(export_bouquets_field_id),
                              field(export_folder_field_id)};
    return convert_for_receiver(ui, *target, paths);
}

}  // namespace quorvel
