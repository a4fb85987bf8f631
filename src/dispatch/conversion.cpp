// The convert-button command and the dispatch from a conversion id to its converter.
#include "dispatch/conversion.h"

#include "channellist/channel_list.h"
#include "convert/messages.h"
#include "convert/opening.h"
#include "revision/line_converters.h"

namespace quorvel {

// The two channel-list ids share one converter and differ only in the ZapitLayout passed. Any
// other id falls to default and does nothing, without a message.
void dispatch_conversion(Ui& ui, const std::string& input_path, const std::string& output_path,
                         int id) {
    switch (id) {
    case dvb_to_xml_new:
        convert_channel_list(ui, input_path, output_path, ZapitLayout::new_layout);
        break;
    case dvb_to_xml_old:
        convert_channel_list(ui, input_path, output_path, ZapitLayout::old_layout);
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
    default:
        break;
    }
}

// The field ids come from the button id, less input_field_distance and output_field_distance. The
// lambda captures ui and id by reference, which holds because FunctionRef keeps only the lambda's
// address for the length of the run_with_paths call.
void run_conversion(Ui& ui, int id) {
    run_with_paths(ui, "", {Window::main_dialog, id - input_field_distance},
                   {Window::main_dialog, id - output_field_distance},
                   [&](const std::string& input_path, const std::string& output_path) {
                       // Reached only after run_with_paths has refused empty fields, so both paths
                       // are non-empty here.
                       dispatch_conversion(ui, input_path, output_path, id);
                   });
}

}  // namespace quorvel
