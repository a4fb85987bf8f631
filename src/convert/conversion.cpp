// The convert-button command and the dispatch from a conversion id to its converter.
#include "convert/conversion.h"

#include "channellist/channel_list.h"
#include "convert/messages.h"
#include "convert/opening.h"
#include "revision/line_converters.h"

namespace quorvel {

// Searches the six rows in table order and returns a pointer into the static table, so it stays
// valid for the whole run; a number that is no row's id gives null.
const ConversionRow* find_conversion_row(int id) {
    for (const auto& row : conversion_rows)
        if (row.id == id) return &row;
    return nullptr;
}

void dispatch_conversion(Ui& ui, const std::string& input_path, const std::string& output_path,
                         int id) {
    // The two DVB rows share one converter and pass the id on so it can pick the new or the old
    // layout; the other four converters need only the two paths.
    switch (id) {
    case dvb_to_xml_new:
    case dvb_to_xml_old:
        convert_channel_list(ui, input_path, output_path, id);
        break;
    case bouquets_old_to_new:
        convert_bouquets_old_to_new(ui, input_path, output_path);
        break;
    case bouquets_new_to_old:
        convert_bouquets_new_to_old(ui, input_path, output_path);
        break;
    case services_old_to_new:
        convert_services_old_to_new(ui, input_path, output_path);
        break;
    case services_new_to_old:
        convert_services_new_to_old(ui, input_path, output_path);
        break;
    // An unknown id does nothing and reports nothing.
    default:
        break;
    }
}

void run_conversion(Ui& ui, int id) {
    // Built as an if/else chain without early returns, so the arrow cursor below is restored on
    // every normal exit.
    ui.set_cursor(CursorShape::wait);
    set_status(ui, "");
    // The whole field is the path: a cut path could name another, existing file.
    const std::string input_path = ui.field_text(Window::main_dialog, id - input_field_distance);
    // The input is checked first and the output field is read only when the input is present, so
    // at most one error shows. For id 1018 the input is field 1014 and the output field 1017.
    if (input_path.empty()) {
        show_error(ui, messages::no_input);
    } else {
        const std::string output_path = ui.field_text(Window::main_dialog, id - output_field_distance);
        if (output_path.empty())
            show_error(ui, messages::no_output);
        else
            dispatch_conversion(ui, input_path, output_path, id);
    }
    ui.set_cursor(CursorShape::arrow);
}

}  // namespace quorvel
