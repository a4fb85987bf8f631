// Converting a channel list for another receiver.
#include "zapit/receiver_conversion.h"

#include "convert/opening.h"
#include "zapit/api4_export.h"

namespace quorvel {

// Drop-down items are matched exactly against receiver_formats before the command-line names, so a
// matching item gives that format's generation. Both "new" and "api1" name the new layout. Any
// other text gives nothing.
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

// Only api 4 is written, by handing the paths to export_api4 in its own order, with position
// before input. Any other target shows an error and gives 0.
int convert_for_receiver(Ui& ui, Generation target, const ReceiverPaths& paths) {
    if (target == Generation::api4)
        return export_api4(ui, Api4Paths{paths.position, paths.input, paths.satellites, paths.bouquets,
                                         paths.output_folder});
    show_error(ui, "ERROR:\r\n\r\nThis receiver format cannot be written yet.");
    return 0;
}

int run_receiver_conversion(Ui& ui) {
    const auto field = [&](int id) { return ui.field_text(Window::export_dialog, id); };
    const std::string item = field(export_target_field_id);
    // An empty selection reads as the first entry of receiver_formats.
    const auto target = item.empty() ? std::optional(receiver_formats.front().generation) : generation_named(item);
    // The result line is cleared before any error can be shown.
    ui.set_field_text(Window::export_dialog, export_result_id, "");
    if (!target) {
        show_error(ui, "ERROR:\r\n\r\nUnknown receiver format '" + item + "' !");
        return 0;
    }
    // Aggregate initialisation follows member order (input, position, satellites, bouquets, output
    // folder), so these reads must keep that order.
    const ReceiverPaths paths{field(export_input_field_id), field(export_position_field_id),
                              field(export_satellites_field_id), field(export_bouquets_field_id),
                              field(export_folder_field_id)};
    return convert_for_receiver(ui, *target, paths);
}

}  // namespace quorvel
