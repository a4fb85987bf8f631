// quorvel-cli: the conversions from the command line, through the same spine as the window.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "app/cli/cli_ui.h"
#include "app/cli/standard_streams.h"
#include "dispatch/conversion.h"
#include "revision/tsid_resolver.h"
#include "receivers/receiver_conversion.h"

namespace {

using namespace quorvel;

// Fills the row's fields as the user would in the window and presses its convert button.
int convert(cli::CliUi& ui, cli::StandardStreams& streams, int id, const std::string& input,
            const std::string& output) {
    // For "-" the whole of standard input is first copied into a scratch file; any failure has
    // already been reported through ui, so only the exit code is left to give.
    const auto input_path = streams.input_path(ui, input);
    if (!input_path) return 1;
    // For "-" the conversion writes into a scratch file, and ui's reports move to standard error,
    // so that standard output carries nothing but the converted bytes.
    const auto output_path = streams.output_path(ui, output);
    if (!output_path) return 1;
    if (output == cli::standard_stream_name) ui.shown_bouquets_name = output;
    // id is always one of the conversion constants that main passes, each of which names a row.
    const ConversionRow* row = find_conversion_row(id);
    // The fields get real paths, scratch ones included, so the conversion reads and writes
    // ordinary files just as it does in the window.
    ui.set_field_text(Window::main_dialog, row->input_field(), *input_path);
    ui.set_field_text(Window::main_dialog, row->output_field(), *output_path);
    // run_conversion works from the two fields set just above, which is why they are filled first.
    run_conversion(ui, id);
    // Delivery happens only after a conversion without a reported error, so a failed one leaves
    // standard output empty. Without a "-" output, deliver does nothing and returns true.
    if (!ui.reported_error()) streams.deliver(ui);
    // The status is printed after the delivered bytes. A delivery failure has been reported
    // through ui by then as well.
    ui.print_status();
    return ui.reported_error() ? 1 : 0;
}

// Fills the placeholders of an already converted bouquets file, as the update dialog's
// Update button does right after a conversion. "-" as the bouquets file fills standard
// input into standard output.
int fill_tsids(cli::CliUi& ui, cli::StandardStreams& streams, const std::string& services,
               const std::string& bouquets) {
    // Both arguments may not be "-" together, since main rejects that before it gets here.
    const auto services_path = streams.input_path(ui, services);
    if (!services_path) return 1;
    const auto bouquets_path = streams.input_path(ui, bouquets);
    if (!bouquets_path) return 1;
    // With "-" the scratch copy of standard input is filled in place, so that same file is what
    // goes to standard output, and the reports move to standard error.
    if (bouquets == cli::standard_stream_name) {
        ui.reports_to_stderr = true;
        streams.deliver_from(*bouquets_path);
    }
    // The update reads the converted bouquets from the output field of the old-to-new bouquets
    // row, the field a conversion in the window has just filled.
    ui.set_field_text(Window::main_dialog, find_conversion_row(bouquets_old_to_new)->output_field(), *bouquets_path);
    ui.set_field_text(Window::update_dialog, update_services_field_id, *services_path);
    // start_tsid_update works from the two fields set above, so they must be filled before it
    // runs.
    start_tsid_update(ui);
    // As in convert, the filled file reaches standard output only if no error was reported.
    if (!ui.reported_error()) streams.deliver(ui);
    ui.print_status();
    return ui.reported_error() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quorvel converts satellite-receiver channel lists: a binary DVB channel list "
                 "into zapit XML, zapit services.xml and bouquets.xml between the old and "
                 "the new layout, and any zapit generation into any other.",
                 "quorvel-cli"};
    // CLI11 answers --version by throwing, and app.exit then prints this text and returns 0.
    app.set_version_flag("--version", std::string("quorvel-cli ") + QUORVEL_VERSION);
    // Exactly one subcommand is required; none, or more than one, is a parse error that ends with
    // exit code 2.
    app.require_subcommand(1);

    // capture_default_str shows "new" as the default in the help text.
    std::string layout = "new";
    // dvb2xml, bouquets and services all share these two strings; only one subcommand is parsed
    // per run.
    std::string input, output;
    auto* dvb2xml = app.add_subcommand("dvb2xml", "Convert a binary DVB channel list into zapit XML");
    dvb2xml->add_option("--layout", layout, "Layout of the XML written")
        ->check(CLI::IsMember({"new", "old"}))
        ->capture_default_str();
    dvb2xml->add_option("INPUT", input, "The channel list (.dvb); - for standard input")->required();
    dvb2xml->add_option("OUTPUT", output, "The zapit XML file to write; - for standard output")->required();

    // This is the --to value of both bouquets and services.
    std::string direction;
    // This is shared by the --services of bouquets (optional) and of tsid (required).
    std::string services;
    auto* bouquets = app.add_subcommand("bouquets", "Convert a zapit bouquets.xml between the old and the new layout");
    bouquets->add_option("--to", direction, "Layout to convert to")->required()->check(CLI::IsMember({"new", "old"}));
    // The option is kept so the code can test whether it was given: it is checked again after
    // parsing and before the conversion.
    auto* bouquets_services = bouquets->add_option(
        "--services", services, "services.xml whose transponders fill the tsid placeholders (--to new only)");
    bouquets->add_option("INPUT", input, "The bouquets.xml to convert; - for standard input")->required();
    bouquets->add_option("OUTPUT", output, "The bouquets.xml to write; - for standard output")->required();

    auto* services_command =
        app.add_subcommand("services", "Convert a zapit services.xml between the old and the new layout");
    services_command->add_option("--to", direction, "Layout to convert to")->required()->check(CLI::IsMember({"new", "old"}));
    services_command->add_option("INPUT", input, "The services.xml to convert; - for standard input")->required();
    services_command->add_option("OUTPUT", output, "The services.xml to write; - for standard output")->required();

    std::string bouquets_path;
    auto* tsid = app.add_subcommand("tsid", "Fill the tsid placeholders of a converted bouquets.xml in place");
    tsid->add_option("--services", services, "services.xml whose transponders give the tsids")->required();
    tsid->add_option("BOUQUETS", bouquets_path, "The bouquets.xml to fill; - reads standard input and writes standard output")->required();

    // Converting for other receivers. The position is checked by the conversion itself, so a
    // missing one is reported like every other error of the conversion, with exit code 1.
    ReceiverPaths receiver_paths;
    // This is already validated against target_names(), which later lets generation_named be
    // dereferenced without a check.
    std::string target_name;
    auto* convert_command = app.add_subcommand(
        "convert", "Convert a DVB list, a services.xml of any zapit generation, enigma2's settings (with their "
                   "bouquets), a VDR channels.conf or a dvbv5 channel file into the files of another: the old or "
                   "the new layout (api 1), api 2, 3 or 4, enigma2 (lamedb, lamedb5 and the bouquet files), vdr "
                   "(channels.conf) or dvbv5 (dvb_channel.conf; a satellite's position from --position, else "
                   "from the input's name, as in Astra-19.2E)");
    convert_command->add_option("--to", target_name, "The receiver format to write")
        ->required()
        ->check(CLI::IsMember(target_names()));
    // Both this and the firmware option are kept so that parsing can reject them for any target
    // but m3u.
    auto* host_option = convert_command->add_option(
        "--host", receiver_paths.stream_host,
        "With --to m3u: the receiver the playlist's addresses name, as a player reaches it: a host name, an IPv4 "
        "address or a bracketed IPv6 address, with :PORT where its streaming port is not the usual one");
    auto* firmware_option =
        convert_command
            ->add_option("--firmware", receiver_paths.stream_firmware,
                         "With --to m3u: whose address form the playlist takes (enigma2, port 8001; neutrino, "
                         "port 31339); without it the source's family decides")
            ->check(CLI::IsMember({"enigma2", "neutrino"}));
    auto* api4 = app.add_subcommand("api4", "Export a DVB list or a services.xml (with bouquets) to the zapit api 4 "
                                            "format of current receivers; the same as the convert command into api 4");
    // Both subcommands bind their options to the same receiver_paths, which is safe because only
    // one of them runs.
    for (auto* command : {convert_command, api4}) {
        command->add_option("--position", receiver_paths.position,
                            "Satellite position for a source that has none: 19.2E, 13E, 30.0W, or tenths (192, -300)");
        command->add_option("--satellites", receiver_paths.satellites,
                            "The receiver's satellites.xml: system and modulation, and satellite names");
        command->add_option("--bouquets", receiver_paths.bouquets,
                            "A bouquets file of any generation (bouquets.xml or ubouquets.xml), or enigma2's "
                            "bouquets.tv or bouquets.radio");
        command->add_option("--inside", receiver_paths.inside,
                            "The settings folder to read where the archive holds more than one, as its path "
                            "inside the archive (etc/enigma2; . for its top)");
        command->add_option("INPUT", receiver_paths.input,
                            "A DVB channel list, a services.xml of any generation, a lamedb, a VDR channels.conf, "
                            "a dvbv5 channel file, an M3U playlist, or a receiver's settings folder, also as an "
                            "archive (zip, ipk, tar, tar.gz, tar.xz, tar.bz2); known by its content")
            ->required();
        command->add_option("OUTDIR", receiver_paths.output_folder,
                            "Folder that receives services.xml (and the bouquets file), enigma2's files, "
                            "channels.conf, dvb_channel.conf or the playlists")
            ->required();
    }

    try {
        app.parse(argc, argv);
        // A subcommand pointer tests true only when that subcommand was parsed. For example,
        // "bouquets --to old --services s.xml in out" is refused here.
        if (*bouquets && *bouquets_services && direction != "new")
            throw CLI::ValidationError("--services", "only an old-to-new conversion writes tsid placeholders");
        // Two "-" arguments would both read standard input, and the second would find it used up:
        // "bouquets --to new --services - - out.xml" and "tsid --services - -" both end here.
        const bool two_from_stdin = (input == "-" && services == "-") || (bouquets_path == "-" && services == "-");
        if (two_from_stdin) throw CLI::ValidationError("-", "standard input can be read only once");
        if (*convert_command) {
            // generation_named returns an optional, and the comparison is true only when it holds
            // m3u.
            const bool playlist = generation_named(target_name) == Generation::m3u;
            if (!playlist && (*host_option || *firmware_option))
                throw CLI::ValidationError("--host", "--host and --firmware name the receiver of an M3U playlist "
                                                     "(--to m3u)");
            if (playlist) {
                // The address is checked here, so that a wrong one is a usage error (exit 2).
                std::string problem;
                if (!parse_stream_host(receiver_paths.stream_host, problem)) {
                    // The problem text may open with the heading of a message box. That heading is
                    // cut off, and the rest goes through fold_lines to become CLI11's error text.
                    const std::string_view heading = "ERROR:\r\n\r\n";
                    if (problem.rfind(heading, 0) == 0) problem.erase(0, heading.size());
                    throw CLI::ValidationError("--host", cli::fold_lines(problem));
                }
            }
        }
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, the version or the error, and returns 0 only for help and
        // version. Every other code becomes 2, which keeps usage errors apart from conversion
        // failures (1).
        const int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    cli::CliUi ui;
    cli::StandardStreams streams;
    if (*dvb2xml) return convert(ui, streams, layout == "new" ? dvb_to_xml_new : dvb_to_xml_old, input, output);
    if (*bouquets) {
        // The services file is resolved before the conversion and handed to ui, from which the
        // old-to-new bouquets conversion can take it. A "-" input can no longer clash with it,
        // since that case was refused during parsing.
        if (*bouquets_services) {
            const auto services_path = streams.input_path(ui, services);
            if (!services_path) return 1;
            ui.update_services_path = *services_path;
        }
        return convert(ui, streams, direction == "new" ? bouquets_old_to_new : bouquets_new_to_old, input, output);
    }
    if (*services_command)
        return convert(ui, streams, direction == "new" ? services_old_to_new : services_new_to_old, input, output);
    if (*tsid) return fill_tsids(ui, streams, services, bouquets_path);
    if (*convert_command || *api4) {
        // Fills the dialog's fields as the user would and presses its Convert button.
        const Generation target = *api4 ? Generation::api4 : *generation_named(target_name);
        // Each format whose generation matches sets the drop-down text, so if several formats
        // match, the last one wins.
        for (const ReceiverFormat& format : receiver_formats)
            if (format.generation == target) ui.set_field_text(Window::export_dialog, export_target_field_id, format.item);
        ui.set_field_text(Window::export_dialog, export_input_field_id, receiver_paths.input);
        ui.set_field_text(Window::export_dialog, export_position_field_id, receiver_paths.position);
        ui.set_field_text(Window::export_dialog, export_satellites_field_id, receiver_paths.satellites);
        ui.set_field_text(Window::export_dialog, export_bouquets_field_id, receiver_paths.bouquets);
        ui.set_field_text(Window::export_dialog, export_folder_field_id, receiver_paths.output_folder);
        ui.set_field_text(Window::export_dialog, export_host_field_id, receiver_paths.stream_host);
        ui.set_field_text(Window::export_dialog, export_firmware_field_id, receiver_paths.stream_firmware);
        // The folder inside an archive has no field in the dialog and is passed straight to the
        // call.
        run_receiver_conversion(ui, receiver_paths.inside);
        ui.print_status();
        return ui.reported_error() ? 1 : 0;
    }
    // This is reached only if none of the subcommands above was parsed.
    return 2;
}
