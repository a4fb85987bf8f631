// The one interface through which the core talks to a window system (or a command line).
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The dialogs whose controls the core addresses by id.
enum class Window { main_dialog, update_dialog, export_dialog };

enum class MessageIcon { error, information };

enum class CursorShape { wait, arrow };

// Every front (window, command line, test fake) implements this port. The core never
// sees a toolkit type: controls are named by window and control id, as in the dialog
// layouts, and boxes are titled "Quorvel" and owned by the dialog the user works in: the
// export dialog while it is open (the export runs from there), else the main dialog.
class Ui {
public:
    virtual ~Ui() = default;

    // The whole text of a field; an id the window does not have reads as empty.
    virtual std::string field_text(Window window, int control_id) = 0;
    // An id the window does not have is ignored.
    virtual void set_field_text(Window window, int control_id, std::string_view text) = 0;
    // Modal box with a single OK button; returns when the user has dismissed it.
    virtual void show_message(std::string_view text, MessageIcon icon) = 0;
    virtual void set_cursor(CursorShape shape) = 0;
    // Runs the update dialog modally. Its Update command calls start_tsid_update(*this)
    // and then closes the dialog; Cancel closes it without touching a file. Field 902 of
    // the update dialog is empty at every opening.
    virtual void run_update_dialog() = 0;
    // One diagnostic line on standard output (the text carries its own line end).
    virtual void write_diagnostic(std::string_view line) = 0;
};

}  // namespace quorvel
