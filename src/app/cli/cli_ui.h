// The command line's side of the Ui port: fields filled from arguments, boxes as text.
#pragma once

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/ui.h"

namespace quorvel::cli {

class CliUi : public Ui {
public:
    // With a services file the update dialog is answered with Update; without one it is
    // cancelled and the tool says how to fill the placeholders later.
    std::optional<std::string> update_services_path;

    std::string field_text(Window window, int control_id) override;
    void set_field_text(Window window, int control_id, std::string_view text) override;
    void show_message(std::string_view text, MessageIcon icon) override;
    void set_cursor(CursorShape) override {}
    void run_update_dialog() override;
    void write_diagnostic(std::string_view line) override;

    // When standard output carries the converted file, everything the tool says goes to
    // standard error instead.
    bool reports_to_stderr = false;
    // The name the user gave for the bouquets output, where it differs from its path.
    std::string shown_bouquets_name;

    bool reported_error() const { return reported_error_; }
    // Prints the last status text, as the window would leave it in its status line.
    void print_status() const;

private:
    std::ostream& report_stream() const;

    std::map<std::pair<Window, int>, std::string> fields_;
    bool reported_error_ = false;
};

// A box text on one line: every run of line breaks becomes a single blank.
std::string fold_lines(std::string_view text);

}  // namespace quorvel::cli
