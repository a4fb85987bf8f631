// The command line's side of the Ui port.
#include "app/cli/cli_ui.h"

#include <cstdio>
#include <iostream>

#include "convert/control_ids.h"
#include "platform/file.h"
#include "revision/tsid_resolver.h"

namespace quorvel::cli {

// Example: "\na\r\n\r\nb\n" becomes "a b": leading breaks are dropped because nothing precedes
// them, and a trailing break is dropped because nothing follows it.
std::string fold_lines(std::string_view text) {
    std::string folded;
    bool in_break = false;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            in_break = true;
            continue;
        }
        if (in_break && !folded.empty()) folded += ' ';
        in_break = false;
        folded += c;
    }
    return folded;
}

// Whether a converted bouquets file still has a tsid to fill; the hint is noise otherwise.
static bool holds_placeholder(const std::string& path) {
    // A file that cannot be opened counts as holding no placeholder, so the hint is skipped.
    auto file = File::open(path, OpenMode::binary_read);
    if (!file) return false;
    std::string line;
    while (file->read_line(line))
        if (line.find("tsid=\"????\"") != std::string::npos) return true;
    return false;
}

std::string CliUi::field_text(Window window, int control_id) {
    auto it = fields_.find({window, control_id});
    // A field that was never set reads as empty.
    return it == fields_.end() ? std::string() : it->second;
}

void CliUi::set_field_text(Window window, int control_id, std::string_view text) {
    fields_[{window, control_id}].assign(text);
}

void CliUi::show_message(std::string_view text, MessageIcon icon) {
    // Standard output is flushed first, so earlier output comes before the message when both
    // streams go to one terminal.
    std::cout.flush();
    if (icon == MessageIcon::error) {
        reported_error_ = true;
        std::cerr << fold_lines(text) << '\n';
    } else {
        report_stream() << fold_lines(text) << '\n';
    }
}

void CliUi::run_update_dialog() {
    // The field is cleared first, so a path from an earlier call does not linger when no services
    // file is given.
    fields_[{Window::update_dialog, update_services_field_id}].clear();
    if (!update_services_path) {
        // Without a services path, the bouquets output path is taken from the main dialog's field,
        // and the hint is printed only if a placeholder remains there.
        const std::string bouquets = field_text(Window::main_dialog, bouquets_output_field_id);
        if (!holds_placeholder(bouquets)) return;
        report_stream() << "tsid placeholders left open; fill them with: quorvel-cli tsid --services "
                           "SERVICES.xml \""
                        << (shown_bouquets_name.empty() ? bouquets : shown_bouquets_name) << "\"\n";
        return;
    }
    // The path is put where the update dialog's field would hold it, and start_tsid_update then
    // reads it back through this Ui.
    fields_[{Window::update_dialog, update_services_field_id}] = *update_services_path;
    start_tsid_update(*this);
}

std::ostream& CliUi::report_stream() const { return reports_to_stderr ? std::cerr : std::cout; }

void CliUi::write_diagnostic(std::string_view line) { report_stream() << line; }

void CliUi::print_status() const {
    auto it = fields_.find({Window::main_dialog, status_line_id});
    // Nothing is printed while the status line is unset or empty.
    if (it != fields_.end() && !it->second.empty()) report_stream() << it->second << '\n';
}

}  // namespace quorvel::cli
