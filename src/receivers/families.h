// The table of format families: one row per format, naming how it is recognised, read, written and what it holds.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/control_ids.h"
#include "convert/opening.h"
#include "dvbv5/dvbv5.h"
#include "vdr/vdr.h"
#include "m3u/m3u.h"
#include "model/channel_model.h"
#include "model/counts.h"
#include "model/family_holds.h"

namespace quorvel {

struct ReceiverRequest;
// What the route learnt reading the source, and what it tells the target's writer.
struct SourceState;
struct TargetState;

enum class FamilyId { dvb_list, zapit, enigma2, vdr, dvbv5, m3u };

// Whether the bytes are the family's, by content alone (never by a file's name).
using RecogniseFamily = bool (*)(std::string_view bytes);
// Reads the request's input into the model. False with the error box's text.
using ReadFamily = bool (*)(const ReceiverRequest& request, ChannelModel& model, ReceiverCounts& counts,
                            SourceState& source, std::string& error);
// Writes the fitted model into the folder. False when a file could not be made or written
// (the folder has said why), or with the error box's text in target.error.
using WriteFamily = bool (*)(ChannelModel& model, TargetState& target, OutputFolderSink& folder,
                             ReceiverCounts& counts);
// What the format holds, for the fitting step.
using HoldsOfFormat = FamilyHolds (*)(Generation format);

// One format: a zapit generation, enigma2's settings, a VDR or dvbv5 channel file, ... The
// rows of one family share its reader and writer and differ in what they hold.
struct FormatRow {
    FamilyId family;
    std::optional<Generation> target;  // none for a format only read
    std::string_view item;             // dialog 800's drop-down; empty for a format not written
    std::string_view names;            // the command line's --to names, ' ' between them
    std::string_view label;            // what the count line calls it
    std::string_view input;            // what an input of the family is called; empty for one not read
    std::string_view services_file;    // the file it writes the channels into
    std::string_view bouquets_file;    // the file that has the bouquets, where it has any
    RecogniseFamily recognise;         // null for a format never read
    ReadFamily read;
    WriteFamily write;                 // null for a format only read
    HoldsOfFormat holds;               // null for a format only read
};

// The families' own entries to the route (receivers/families.cpp and receiver_conversion.cpp).
namespace family_route {
bool looks_like_dvb_list(std::string_view bytes);
bool looks_like_lamedb(std::string_view bytes);
bool looks_like_zapit(std::string_view bytes);
bool read_dvb(const ReceiverRequest&, ChannelModel&, ReceiverCounts&, SourceState&, std::string&);
bool read_zapit(const ReceiverRequest&, ChannelModel&, ReceiverCounts&, SourceState&, std::string&);
bool read_enigma2(const ReceiverRequest&, ChannelModel&, ReceiverCounts&, SourceState&, std::string&);
bool write_zapit(ChannelModel&, TargetState&, OutputFolderSink&, ReceiverCounts&);
bool write_enigma2(ChannelModel&, TargetState&, OutputFolderSink&, ReceiverCounts&);
FamilyHolds zapit_holds(Generation generation);
FamilyHolds enigma2_holds(Generation);
bool read_vdr(const ReceiverRequest&, ChannelModel&, ReceiverCounts&, SourceState&, std::string&);
bool write_vdr(ChannelModel&, TargetState&, OutputFolderSink&, ReceiverCounts&);
FamilyHolds vdr_holds(Generation);
bool read_dvbv5(const ReceiverRequest&, ChannelModel&, ReceiverCounts&, SourceState&, std::string&);
bool write_dvbv5(ChannelModel&, TargetState&, OutputFolderSink&, ReceiverCounts&);
FamilyHolds dvbv5_holds(Generation);
bool read_m3u(const ReceiverRequest&, ChannelModel&, ReceiverCounts&, SourceState&, std::string&);
bool write_m3u(ChannelModel&, TargetState&, OutputFolderSink&, ReceiverCounts&);
FamilyHolds m3u_holds(Generation);
}  // namespace family_route

// Every format, the ones written in the order of dialog 800's drop-down (the first is
// chosen when the dialog first opens). Recognising an input tries the rows in this order.
inline constexpr FormatRow format_rows[] = {
    {FamilyId::dvb_list, std::nullopt, "", "", "DVB list", "a DVB channel list", "", "", family_route::looks_like_dvb_list,
     family_route::read_dvb, nullptr, nullptr},
    {FamilyId::zapit, Generation::api4, "api 4 (current receivers)", "api4", "api 4", "a services.xml", "services.xml", "ubouquets.xml",
     family_route::looks_like_zapit, family_route::read_zapit, family_route::write_zapit, family_route::zapit_holds},
    {FamilyId::enigma2, Generation::enigma2, "enigma2", "enigma2", "enigma2", "a lamedb", "lamedb", "bouquets.tv",
     family_route::looks_like_lamedb, family_route::read_enigma2, family_route::write_enigma2,
     family_route::enigma2_holds},
    {FamilyId::vdr, Generation::vdr, "VDR channels.conf", "vdr", "VDR", "a VDR channels.conf", "channels.conf", "",
     looks_like_vdr, family_route::read_vdr, family_route::write_vdr, family_route::vdr_holds},
    {FamilyId::dvbv5, Generation::dvbv5, "dvbv5 channel file", "dvbv5", "dvbv5", "a dvbv5 channel file",
     dvbv5_file_name, "", looks_like_dvbv5, family_route::read_dvbv5, family_route::write_dvbv5,
     family_route::dvbv5_holds},
    {FamilyId::m3u, Generation::m3u, "M3U playlist", "m3u", "M3U", "an M3U playlist", "all.m3u", "", looks_like_m3u,
     family_route::read_m3u, family_route::write_m3u, family_route::m3u_holds},
    {FamilyId::zapit, Generation::api3, "api 3", "api3", "api 3", "", "services.xml", "ubouquets.xml",
     family_route::looks_like_zapit, family_route::read_zapit, family_route::write_zapit, family_route::zapit_holds},
    {FamilyId::zapit, Generation::api2, "api 2", "api2", "api 2", "", "services.xml", "ubouquets.xml",
     family_route::looks_like_zapit, family_route::read_zapit, family_route::write_zapit, family_route::zapit_holds},
    {FamilyId::zapit, Generation::new_layout, "new layout (api 1)", "new api1", "new layout", "", "services.xml",
     "bouquets.xml", family_route::looks_like_zapit, family_route::read_zapit, family_route::write_zapit,
     family_route::zapit_holds},
    {FamilyId::zapit, Generation::old_layout, "old layout", "old", "old layout", "", "services.xml", "bouquets.xml",
     family_route::looks_like_zapit, family_route::read_zapit, family_route::write_zapit, family_route::zapit_holds},
};

// A receiver format as the export dialog's drop-down offers it: the item's text is what the
// drop-down's field reads as, and what a front writes into it to choose that format.
struct ReceiverFormat {
    Generation generation;
    std::string_view item;
    std::string_view names;  // the command line's --to names
};

// The drop-down's items: the rows that are written, in the table's order.
inline constexpr std::size_t receiver_format_count = [] {
    std::size_t count = 0;
    for (const FormatRow& row : format_rows)
        if (row.target && !row.item.empty()) ++count;
    return count;
}();
inline constexpr std::array<ReceiverFormat, receiver_format_count> receiver_formats = [] {
    std::array<ReceiverFormat, receiver_format_count> formats{};
    std::size_t i = 0;
    for (const FormatRow& row : format_rows)
        if (row.target && !row.item.empty()) formats[i++] = {*row.target, row.item, row.names};
    return formats;
}();

// The row that writes a format; null for one no row writes.
const FormatRow* format_row(Generation target);
// The row whose family knows the bytes; null for bytes no family knows.
const FormatRow* recognise_format(std::string_view bytes);

// What the error box says of bytes no family knows: "a DVB channel list, a services.xml nor ...".
std::string known_inputs();

// The target an item of the drop-down names, or one of the command line's --to names.
std::optional<Generation> generation_named(std::string_view text);
// Every --to name, in the drop-down's order.
std::vector<std::string> target_names();

}  // namespace quorvel
