// Looking up the table of format families: by the format written, by an input's bytes, by a name.
#include "receivers/families.h"

#include "receivers/route_state.h"

namespace quorvel {

const FormatRow* format_row(Generation target) {
    for (const FormatRow& row : format_rows)
        if (row.target == target && row.write) return &row;
    return nullptr;
}

const FormatRow* recognise_format(std::string_view bytes) {
    for (const FormatRow& row : format_rows)
        if (row.recognise && row.read && row.recognise(bytes)) return &row;
    return nullptr;
}

namespace {

// Calls each of the row's --to names until one answers true.
template <typename Each>
bool each_name(const FormatRow& row, Each each) {
    std::string_view names = row.names;
    while (!names.empty()) {
        const std::size_t space = names.find(' ');
        if (each(names.substr(0, space))) return true;
        if (space == std::string_view::npos) break;
        names.remove_prefix(space + 1);
    }
    return false;
}

}  // namespace

std::optional<Generation> generation_named(std::string_view text) {
    for (const FormatRow& row : format_rows) {
        if (!row.target || !row.write) continue;
        if (!row.item.empty() && row.item == text) return row.target;
        if (each_name(row, [&](std::string_view name) { return name == text; })) return row.target;
    }
    return std::nullopt;
}

std::string known_inputs() {
    std::vector<std::string_view> inputs;
    for (const FormatRow& row : format_rows)
        if (row.read && !row.input.empty()) inputs.push_back(row.input);
    std::string text;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (i > 0) text += i + 1 == inputs.size() ? " nor " : ", ";
        text += inputs[i];
    }
    return text;
}

std::vector<std::string> target_names() {
    std::vector<std::string> names;
    for (const FormatRow& row : format_rows)
        if (row.target && row.write) each_name(row, [&](std::string_view name) {
                names.emplace_back(name);
                return false;
            });
    return names;
}

// The rooms of the families that came after zapit and enigma2, as the route calls them.
namespace family_route {

bool read_vdr(const ReceiverRequest& request, ChannelModel& model, ReceiverCounts& counts, SourceState&,
              std::string& error) {
    return quorvel::read_vdr(request.input.bytes, request.input.name, model, counts, error, request.input.view);
}

// A group for each bouquet, its channels found as every family's bouquets find theirs.
bool write_vdr(ChannelModel& model, TargetState& target, OutputFolderSink& folder, ReceiverCounts& counts) {
    if (!model.bouquets.empty()) resolve_bouquet_entries(model, target.given_position, counts);
    ByteSink* out = folder.file("channels.conf");
    return out && quorvel::write_vdr(model, *out);
}

FamilyHolds vdr_holds(Generation) { return quorvel::vdr_holds; }

// A dvbv5 file names no satellite, but the scan tables' file names do ("Astra-19.2E"): the
// position the user gives, else the file name's. Cable and terrestrial networks take the
// places enigma2 and VDR give them, numbered from 0xF01 and 0xE11.
bool read_dvbv5(const ReceiverRequest& request, ChannelModel& model, ReceiverCounts& counts, SourceState&,
                std::string& error) {
    if (!quorvel::read_dvbv5(request.input.bytes, request.input.name, model, counts, error)) return false;
    const std::optional<int> named = position_in_file_name(request.input.name);
    std::uint32_t cable = 0xF01, terrestrial = 0xE11;
    for (Network& network : model.networks) {
        if (network.has(Field::position)) continue;
        if (network.kind == NetworkKind::cable) network.set(Field::position, cable++);
        else if (network.kind == NetworkKind::terrestrial) network.set(Field::position, terrestrial++);
        else if (named && request.position.empty()) network.set(Field::position, static_cast<std::uint32_t>(*named));
    }
    return true;
}

bool write_dvbv5(ChannelModel& model, TargetState&, OutputFolderSink& folder, ReceiverCounts&) {
    ByteSink* out = folder.file(dvbv5_file_name);
    return out && quorvel::write_dvbv5(model, *out);
}

FamilyHolds dvbv5_holds(Generation) { return quorvel::dvbv5_holds; }

}  // namespace family_route

}  // namespace quorvel
