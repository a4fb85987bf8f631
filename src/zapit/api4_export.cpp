// The api 4 export: sources decoded into one channel list, bouquets resolved, files at the edge.
#include "zapit/api4_export.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <memory>
#include <unordered_map>
#include <vector>

#include "zapit/legacy_xml.h"
#include "zapit/position.h"
#include "channellist/channel_list.h"
#include "channellist/channel_record.h"
#include "channellist/record_list.h"
#include "convert/control_ids.h"
#include "convert/messages.h"
#include "convert/opening.h"

namespace quorvel {

namespace {

// What the channel-list conversion calls a list whose first record has no name.
constexpr std::string_view unnamed_list = "unknown (not defined in DVB)";

// The receiver tunes a transponder listed in its satellites.xml within this distance.
constexpr std::uint32_t transponder_tolerance_khz = 2000;

// Each byte below 0x80 is kept as it is; every other byte becomes a two-byte UTF-8 sequence. For
// example, 0xE9 gives 0xC0|(0xE9>>6) = 0xC3 and 0x80|(0xE9&0x3F) = 0xA9. The reserve allows for a
// quarter of the bytes to grow.
std::string latin1_to_utf8(std::string_view text) {
    std::string utf8;
    utf8.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0 | byte >> 6);
            utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// Input shorter than the magic field cannot be a record list, so the length is checked before
// memcmp reads that many bytes.
bool is_dvb_list(std::string_view bytes) {
    return bytes.size() >= place_of(RecordField::magic).width &&
           std::memcmp(bytes.data(), record_magic, place_of(RecordField::magic).width) == 0;
}

// An XML document starts with markup, after an optional byte order mark and blanks.
bool looks_like_xml(std::string_view bytes) {
    // A UTF-8 byte order mark is dropped first, so a file saved with one is still seen as XML.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    const auto start = bytes.find_first_not_of(" \t\r\n");
    return start != std::string_view::npos && bytes[start] == '<';
}

// The record's FEC code as the receiver's code rate: 2/3/4 are 1/2, 2/3, 3/4; 5 and 6
// both 5/6; 7 is 7/8; anything else leaves the choice to the tuner.
unsigned fec_from_record(unsigned code) {
    switch (code) {
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: case 6: return 5;
    case 7: return 7;
    default: return fec_auto;
    }
}

// Builds one satellite from the fixed-size records, sorted and grouped into transponders. A record
// that prepare_record rejects stops the read with an error naming its 1-based number. Allocation
// failures are thrown as bad_alloc rather than returned, and export_api4 reports them.
bool read_dvb_list(const Api4Source& source, Api4Sat& sat, std::string& error) {
    // The list owns the decoded entries and its deleter frees them on every return or throw.
    std::unique_ptr<RecordList, RecordListDelete> list(list_create(sizeof(ChannelEntry), nullptr, 0));
    if (!list) throw std::bad_alloc();
    // A shorter tail is no record, as in the channel-list conversion.
    for (std::size_t at = 0; at + record_size <= source.bytes.size(); at += record_size) {
        ChannelRecord record;
        std::memcpy(record.bytes, source.bytes.data() + at, record_size);
        // The record number counts from 1. If `at` is 3 × record_size, the message names record 4.
        if (!prepare_record(record)) {
            error = format_text(messages::invalid_entry, std::string(source.name).c_str(),
                                static_cast<int>(at / record_size + 1));
            return false;
        }
        const ChannelEntry entry = entry_of(record);
        // Only the first record in file order names the satellite. An empty name there gives the
        // same placeholder the channel-list conversion uses.
        if (at == 0)
            sat.name = entry.name_length == 0 ? std::string(unnamed_list)
                                              : api4_name(latin1_to_utf8({entry.name, entry.name_length}));
        if (!list_add(list.get(), &entry, 1)) throw std::bad_alloc();
    }
    // With no whole record at all, the loop never ran and the name still gets the placeholder.
    if (list->count == 0) sat.name = unnamed_list;

    // The channel-list conversion's own order, equal keys included: the receiver keeps one
    // channel of an id, so the same list must give the same file whichever way it comes.
    if (!sort_channel_entries(list.get())) throw std::bad_alloc();
    // list_peek takes positions from 1 to count, not from 0.
    for (std::int32_t position = 1; position <= list->count; ++position) {
        const auto& entry = *static_cast<const ChannelEntry*>(list_peek(list.get(), position));
        // After sorting, a run of entries with the same tsid shares one transponder. Its onid,
        // frequency, symbol rate, FEC and polarization come from the first entry of the run.
        if (sat.transponders.empty() || sat.transponders.back().transport_stream_id != entry.transport_stream_id) {
            Api4Transponder ts;
            ts.transport_stream_id = entry.transport_stream_id;
            ts.original_network_id = entry.original_network_id;
            // The record's frequency and symbol rate are scaled by 1000, so 11494 becomes 11494000
            // in frequency_khz.
            ts.frequency_khz = entry.frequency * 1000u;
            ts.symbol_rate = entry.symbol_rate * 1000u;
            ts.fec = fec_from_record(entry.fec);
            ts.polarization = entry.polarization;
            sat.transponders.push_back(std::move(ts));
        }
        Api4Service service;
        service.service_id = entry.service_id;
        service.name = api4_name(latin1_to_utf8({entry.name, entry.name_length}));
        service.service_type = entry.service_type;
        sat.transponders.back().services.push_back(std::move(service));
    }
    return true;
}

// satellites.xml codes circular polarizations as 2 (left) and 3 (right); api 4 counts left
// with horizontal and right with vertical.
unsigned linear_polarization(unsigned code) { return code == 2 || code == 3 ? code - 2 : code; }

// For each transponder, picks the closest known transponder at the list's position with the same
// polarization, within 2000 kHz. It copies that one's system and modulation. With entries at 1000
// kHz and 1500 kHz away, the first is taken. On equal distances the strict '<' keeps the one
// listed first.
void apply_known_transponders(std::vector<Api4Sat>& sats, const std::vector<KnownTransponder>& known, int position) {
    for (Api4Sat& sat : sats)
        for (Api4Transponder& ts : sat.transponders) {
            const KnownTransponder* best = nullptr;
            std::uint32_t best_distance = 0;
            for (const KnownTransponder& candidate : known) {
                if (candidate.position != position) continue;
                if (linear_polarization(candidate.polarization) != ts.polarization) continue;
                // The distance is taken as the larger value minus the smaller, so the unsigned
                // subtraction never wraps.
                const std::uint32_t distance = candidate.frequency_khz > ts.frequency_khz
                                                   ? candidate.frequency_khz - ts.frequency_khz
                                                   : ts.frequency_khz - candidate.frequency_khz;
                if (distance > transponder_tolerance_khz) continue;
                if (!best || distance < best_distance) {
                    best = &candidate;
                    best_distance = distance;
                }
            }
            // A transponder with no candidate in range keeps the values it was read with.
            if (!best) continue;
            ts.system = best->system;
            ts.modulation = best->modulation;
            // A known FEC replaces only a rate left to the tuner, never one the source gave.
            if (ts.fec == fec_auto && best->fec) ts.fec = *best->fec;
        }
}

// Letter case folded for the comparisons users expect: ASCII and the Latin-1 letters
// (UTF-8 C3 80 to C3 9E, the multiplication sign excepted).
std::string folded(std::string_view utf8) {
    // Both sides of each comparison are folded, so "ÉCHO" (C3 89 …) and "écho" (C3 A9 …) give the
    // same key.
    std::string out(utf8);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto next = static_cast<unsigned char>(out[i + 1]);
            // Lead bytes C3 80 to C3 9E move up by 0x20 to their lower-case letters. The
            // multiplication sign at C3 97 is left alone.
            if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
            // The second byte of the pair is stepped over, so it is never taken as a lead byte
            // itself.
            ++i;
        }
    }
    return out;
}

// These point into the vectors of list.sats. They stay valid only while those vectors are not
// resized or moved.
struct ChannelPlace {
    const Api4Transponder* transponder;
    const Api4Service* service;
};

// The services channels by what a bouquet entry may name them with; the first channel in
// file order keeps each key.
class ServicesIndex {
public:
    // emplace leaves an existing key untouched, so a later channel with the same key never
    // replaces the first.
    explicit ServicesIndex(const std::vector<Api4Sat>& sats) {
        for (const Api4Sat& sat : sats)
            for (const Api4Transponder& ts : sat.transponders)
                for (const Api4Service& service : ts.services) {
                    const ChannelPlace place{&ts, &service};
                    by_stream_.emplace(stream_key(service.service_id, ts.original_network_id, ts.transport_stream_id),
                                       place);
                    by_network_.emplace(network_key(service.service_id, ts.original_network_id), place);
                    by_name_.emplace(name_key(service.service_id, service.name), place);
                }
    }

    // By service id and onid (and the tsid first, where the entry knows it), else by
    // service id and name in any letter case.
    const ChannelPlace* find(const LegacyBouquetChannel& channel) const {
        // The most specific key is tried first. If an entry with onid and tsid misses, it still
        // tries onid alone, then the name.
        if (channel.original_network_id) {
            if (channel.transport_stream_id) {
                auto it = by_stream_.find(
                    stream_key(channel.service_id, *channel.original_network_id, *channel.transport_stream_id));
                if (it != by_stream_.end()) return &it->second;
            }
            auto it = by_network_.find(network_key(channel.service_id, *channel.original_network_id));
            if (it != by_network_.end()) return &it->second;
        }
        // The last resort is needed for entries without an onid, and for those whose ids found
        // nothing.
        auto it = by_name_.find(name_key(channel.service_id, channel.name));
        return it == by_name_.end() ? nullptr : &it->second;
    }

private:
    // The tsid takes the high 32 bits, the onid bits 16–31 and the sid the low 16. For example,
    // tsid 2, onid 1, sid 5 gives 0x200010005.
    static std::uint64_t stream_key(unsigned sid, unsigned onid, unsigned tsid) {
        return std::uint64_t{tsid} << 32 | std::uint64_t{onid} << 16 | sid;
    }
    // Same layout as stream_key, without the tsid.
    static std::uint32_t network_key(unsigned sid, unsigned onid) { return onid << 16 | sid; }
    // The sid in decimal, a newline, then the folded name. For example, 28106 with "Das Erste"
    // gives "28106\ndas erste".
    static std::string name_key(unsigned sid, std::string_view name) {
        return std::to_string(sid) + '\n' + folded(name);
    }

    std::unordered_map<std::uint64_t, ChannelPlace> by_stream_;
    std::unordered_map<std::uint32_t, ChannelPlace> by_network_;
    std::unordered_map<std::string, ChannelPlace> by_name_;
};

// Each source bouquet becomes one api 4 bouquet, its entries in source order. A found entry takes
// its ids and rounded MHz frequency from the channel. An unmatched entry keeps the ids it gave, or
// 0, and is counted as unmatched.
void resolve_bouquets(const std::vector<LegacyBouquet>& sources, Api4ChannelList& list, Api4Counts& counts) {
    // The index is built once, after satellites.xml has been applied. The loop only appends to
    // list.bouquets, so the index's pointers into list.sats stay valid.
    const ServicesIndex index(list.sats);
    for (const LegacyBouquet& source : sources) {
        Api4Bouquet bouquet{source.name, source.hidden, source.locked, {}};
        for (const LegacyBouquetChannel& channel : source.channels) {
            Api4BouquetEntry entry;
            entry.service_id = channel.service_id;
            entry.name = channel.name;
            if (const ChannelPlace* place = index.find(channel)) {
                entry.transport_stream_id = place->transponder->transport_stream_id;
                entry.original_network_id = place->transponder->original_network_id;
                // The frequency is rounded to the nearest MHz: 10743750 kHz gives (10743750 + 500)
                // / 1000 = 10744.
                entry.frequency_mhz = (place->transponder->frequency_khz + 500) / 1000;
                entry.matched = true;
            } else {
                entry.transport_stream_id = channel.transport_stream_id.value_or(0);
                entry.original_network_id = channel.original_network_id.value_or(0);
                ++counts.unmatched_entries;
            }
            ++counts.bouquet_entries;
            bouquet.entries.push_back(std::move(entry));
        }
        list.bouquets.push_back(std::move(bouquet));
    }
}

// Returns the message for a missing or unparsable position, or an empty string when the position
// parses. The same check runs before any file is read and again when the list is built.
std::string position_error(std::string_view position) {
    if (position.empty()) return std::string(messages::no_position);
    if (!parse_position(position))
        return format_text("ERROR:\r\n\r\nThe satellite position '%.*s' is not valid: write it as 19.2E, 13E, "
                           "30.0W or in tenths of a degree (192, -300), at most 180 degrees East or West !",
                           static_cast<int>(position.size()), position.data());
    return {};
}

// Only exactly 1 takes the singular, so 0 gives "0 channels".
std::string counted(int count, const char* singular, const char* plural) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

}  // namespace

// Fills list and counts from the request, or returns false with error set. Both outputs are reset
// first, so nothing from an earlier call carries over.
bool build_api4_list(const Api4Request& request, Api4ChannelList& list, Api4Counts& counts, std::string& error) {
    list = Api4ChannelList{};
    counts = Api4Counts{};
    error = position_error(request.position);
    if (!error.empty()) return false;
    // position_error has just accepted the text, so parse_position succeeds here.
    list.position = *parse_position(request.position);
    const std::string input_name(request.input.name);

    // The DVB magic is checked before the XML test. Any other content is rejected with the same
    // message as an XML file of the wrong kind.
    if (is_dvb_list(request.input.bytes)) {
        Api4Sat sat;
        if (!read_dvb_list(request.input, sat, error)) return false;
        list.sats.push_back(std::move(sat));
    } else if (looks_like_xml(request.input.bytes)) {
        LegacyXml services;
        if (!read_legacy_xml(request.input.bytes, request.input.name, services, error)) return false;
        // A bouquets file given as the input gets its own message, because it holds no channels to
        // resolve against.
        if (services.kind == XmlKind::bouquets) {
            error = format_text("ERROR:\r\n\r\n'%s' is a bouquets file: bouquets need a services source. Give a DVB "
                                "list or a services.xml as the input and the bouquets file beside it.",
                                input_name.c_str());
            return false;
        }
        if (services.kind != XmlKind::services) {
            error = format_text("ERROR:\r\n\r\n'%s' is neither a DVB channel list nor a services.xml.",
                                input_name.c_str());
            return false;
        }
        list.sats = std::move(services.sats);
    } else {
        error = format_text("ERROR:\r\n\r\n'%s' is neither a DVB channel list nor a services.xml.", input_name.c_str());
        return false;
    }

    // satellites.xml is optional. It only fills in system, modulation and FEC for transponders at
    // the list's position.
    if (request.satellites) {
        LegacyXml satellites;
        if (!read_legacy_xml(request.satellites->bytes, request.satellites->name, satellites, error)) return false;
        if (satellites.kind != XmlKind::satellites) {
            error = format_text("ERROR:\r\n\r\n'%.*s' is not a satellites.xml (no <satellites> element).",
                                static_cast<int>(request.satellites->name.size()), request.satellites->name.data());
            return false;
        }
        apply_known_transponders(list.sats, satellites.transponders, list.position);
    }

    if (request.bouquets) {
        LegacyXml bouquets;
        if (!read_legacy_xml(request.bouquets->bytes, request.bouquets->name, bouquets, error)) return false;
        // An empty <zapit/> reads as services without sats: no bouquets, but no mistake either.
        const bool empty = bouquets.kind == XmlKind::services && bouquets.sats.empty();
        // Any other kind of XML here is an error. The empty <zapit/> case is let through and
        // resolves to no bouquets.
        if (bouquets.kind != XmlKind::bouquets && !empty) {
            error = format_text("ERROR:\r\n\r\n'%.*s' is not a bouquets file (no <Bouquet> element).",
                                static_cast<int>(request.bouquets->name.size()), request.bouquets->name.data());
            return false;
        }
        resolve_bouquets(bouquets.bouquets, list, counts);
    }

    // The totals are counted last, over the list as built. They include every channel, not only
    // those named by a bouquet.
    counts.satellites = static_cast<int>(list.sats.size());
    for (const Api4Sat& sat : list.sats) {
        counts.transponders += static_cast<int>(sat.transponders.size());
        for (const Api4Transponder& ts : sat.transponders) counts.channels += static_cast<int>(ts.services.size());
    }
    return true;
}

// The bouquets document is written whenever a bouquets source was given, even when it held no
// bouquets.
bool make_api4_documents(const Api4Request& request, Api4Documents& documents, std::string& error) {
    Api4ChannelList list;
    documents = Api4Documents{};
    if (!build_api4_list(request, list, documents.counts, error)) return false;
    documents.services = write_api4_services(list);
    if (request.bouquets) documents.bouquets = write_api4_bouquets(list);
    return true;
}

// For example: "api 4: 1 satellite, 12 transponders, 340 channels, 80 bouquet entries (3 not found
// in services) written."
std::string api4_summary(const Api4Counts& counts, bool with_bouquets) {
    std::string text = "api 4: " + counted(counts.satellites, "satellite", "satellites") + ", " +
                       counted(counts.transponders, "transponder", "transponders") + ", " +
                       counted(counts.channels, "channel", "channels");
    if (with_bouquets)
        text += ", " + counted(counts.bouquet_entries, "bouquet entry", "bouquet entries") + " (" +
                std::to_string(counts.unmatched_entries) + " not found in services)";
    return text + " written.";
}

namespace {

// The whole file; false after reporting why not.
bool read_whole_file(Ui& ui, const std::string& path, std::string& bytes) {
    // open_reported shows its own error, so a failed open just returns false.
    auto file = open_reported(ui, path, OpenMode::binary_read, messages::input_not_opened);
    if (!file) return false;
    bytes.clear();
    // Reads in 64 KiB blocks. A read shorter than a block is taken as the end of the file.
    char block[1 << 16];
    while (const std::size_t got = file->read(block, sizeof block)) {
        bytes.append(block, got);
        if (got < sizeof block) break;
    }
    // A read error is told apart from a normal end of file only here, after the loop.
    if (file->has_error()) {
        show_error(ui, messages::input_not_read);
        return false;
    }
    return true;
}

// On failure, shows both the path as a diagnostic and the error message, then returns the empty
// optional.
std::optional<OutputFile> create_output(Ui& ui, const std::string& path) {
    auto output = OutputFile::create(path);
    if (!output) {
        ui.write_diagnostic(format_text(messages::could_not_open_file, path.c_str()));
        show_error(ui, messages::output_not_opened);
    }
    return output;
}

// A file in the folder, as bytes: paths are the system's bytes on every platform (the ANSI
// code page on Windows), which a conversion through a path type would not keep.
std::string path_in_folder(const std::string& folder, const char* name) {
#ifdef _WIN32
    constexpr char separator = '\\';
#else
    constexpr char separator = '/';
#endif
    std::string path = folder;
    // The folder must not be empty, since back() is read. run_export checks that before any path
    // is built. '/' is accepted as a trailing separator on Windows too.
    if (path.back() != '/' && path.back() != separator) path += separator;
    return path + name;
}

// Returns 1 after a completed export and 0 after showing an error.
int run_export(Ui& ui, const Api4Paths& paths) {
    // In the order the export dialog lists the fields.
    if (paths.input.empty()) {
        show_error(ui, messages::no_input);
        return 0;
    }
    // The position is checked before any file is read, so a bad value fails without touching the
    // disk.
    if (const std::string problem = position_error(paths.position); !problem.empty()) {
        show_error(ui, problem);
        return 0;
    }
    if (paths.output_folder.empty()) {
        show_error(ui, messages::no_output_folder);
        return 0;
    }

    std::string input, satellites, bouquets;
    if (!read_whole_file(ui, paths.input, input)) return 0;
    Api4Request request{paths.position, {paths.input, input}, std::nullopt, std::nullopt};
    if (!paths.satellites.empty()) {
        if (!read_whole_file(ui, paths.satellites, satellites)) return 0;
        request.satellites = Api4Source{paths.satellites, satellites};
    }
    if (!paths.bouquets.empty()) {
        if (!read_whole_file(ui, paths.bouquets, bouquets)) return 0;
        request.bouquets = Api4Source{paths.bouquets, bouquets};
    }

    Api4Documents documents;
    std::string error;
    if (!make_api4_documents(request, documents, error)) {
        show_error(ui, error);
        return 0;
    }

    // Both files are complete on disk before either replaces its target.
    auto services_output = create_output(ui, path_in_folder(paths.output_folder, api4_services_name));
    if (!services_output) return 0;
    std::optional<OutputFile> bouquets_output;
    if (request.bouquets) {
        bouquets_output = create_output(ui, path_in_folder(paths.output_folder, api4_bouquets_name));
        if (!bouquets_output) return 0;
        // The bouquets document goes to its temporary file before the services document. Neither
        // replaces a target until both have flushed.
        bouquets_output->write_bytes(documents.bouquets);
    }
    services_output->write_bytes(documents.services);
    // A write that failed on either stops both, so the two never disagree on disk.
    const bool services_written = services_output->flush();
    if (!services_written || (bouquets_output && !bouquets_output->flush())) {
        show_error(ui, messages::output_not_written);
        return 0;
    }
    if (!commit_output(ui, *services_output)) return 0;
    if (bouquets_output && !commit_output(ui, *bouquets_output)) return 0;

    // The same summary goes to the status line and the dialog's result field.
    const std::string summary = api4_summary(documents.counts, request.bouquets.has_value());
    set_status(ui, summary);
    ui.set_field_text(Window::export_dialog, export_result_id, summary);
    return 1;
}

}  // namespace

// Shows the wait cursor for the whole export and restores the arrow on every path. bad_alloc is
// caught before std::exception, which it derives from, so memory failures get their own message.
int export_api4(Ui& ui, const Api4Paths& paths) {
    ui.set_cursor(CursorShape::wait);
    set_status(ui, "");
    int result = 0;
    try {
        result = run_export(ui, paths);
    } catch (const std::bad_alloc&) {
        show_error(ui, messages::out_of_memory);
    } catch (const std::exception& failure) {
        show_error(ui, std::string(messages::conversion_failed) + failure.what());
    }
    ui.set_cursor(CursorShape::arrow);
    return result;
}

// Reads the dialog's five fields in the order Api4Paths declares them.
int run_api4_export(Ui& ui) {
    const auto field = [&](int id) { return ui.field_text(Window::export_dialog, id); };
    const Api4Paths paths{field(export_position_field_id), field(export_input_field_id),
                          field(export_satellites_field_id), field(export_bouquets_field_id),
                          field(export_folder_field_id)};
    // The result field is cleared first, so a failed export leaves no summary from an earlier run.
    ui.set_field_text(Window::export_dialog, export_result_id, "");
    return export_api4(ui, paths);
}

}  // namespace quorvel
