// quorvel-cli: the conversions from the command line, through the same spine as the window.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "app/cli/cli_ui.h"
#include "convert/conversion.h"

namespace {

using namespace quorvel;

// Fills the row's fields as the user would in the window and presses its convert button.
int convert(cli::CliUi& ui, int id, const std::string& input, const std::string& output) {
    const ConversionRow* row = find_conversion_row(id);
    ui.set_field_text(Window::main_dialog, row->input_field(), input);
    ui.set_field_text(Window::main_dialog, row->output_field(), output);
    run_conversion(ui, id);
    ui.print_status();
    return ui.reported_error() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quorvel converts satellite-receiver channel lists: a binary DVB channel list "
                 "into zapit XML, and zapit services.xml and bouquets.xml between the old and "
                 "the new layout.",
                 "quorvel-cli"};
    app.set_version_flag("--version", std::string("quorvel-cli ") + QUORVEL_VERSION);
    app.require_subcommand(1);

    std::string layout = "new";
    std::string input, output;
    auto* dvb2xml = app.add_subcommand("dvb2xml", "Convert a binary DVB channel list into zapit XML");
    dvb2xml->add_option("--layout", layout, "Layout of the XML written")
        ->check(CLI::IsMember({"new", "old"}))
        ->capture_default_str();
    dvb2xml->add_option("INPUT", input, "The channel list (.dvb)")->required();
    dvb2xml->add_option("OUTPUT", output, "The zapit XML file to write")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    cli::CliUi ui;
    if (*dvb2xml) return convert(ui, layout == "new" ? dvb_to_xml_new : dvb_to_xml_old, input, output);
    return 2;
}
