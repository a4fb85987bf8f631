// A recording stand-in for the window: holds field texts and records what the user would see.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui.h"

namespace quorvel::testing {

// One thing the user saw, in the order it happened.
struct UiEvent {
    enum Kind { status, message, cursor, update_dialog, diagnostic } kind;
    std::string text;  // status text, box text, diagnostic line; "wait"/"arrow" for cursors
    MessageIcon icon = MessageIcon::error;
    bool operator==(const UiEvent&) const = default;
};

class FakeUi : public Ui {
public:
    std::map<std::pair<Window, int>, std::string> fields;
    std::vector<UiEvent> events;
    // What the update dialog does when it opens. Empty: the user cancels. The dialog's
    // field 902 is cleared before the action runs, as at every opening.
    std::function<void(FakeUi&)> update_dialog_action;

    std::string field_text(Window window, int control_id) override;
    void set_field_text(Window window, int control_id, std::string_view text) override;
    void show_message(std::string_view text, MessageIcon icon) override;
    void set_cursor(CursorShape shape) override;
    void run_update_dialog() override;
    void write_diagnostic(std::string_view line) override;

    // Convenience for the main dialog.
    void set_main_field(int id, std::string text) { fields[{Window::main_dialog, id}] = std::move(text); }
    std::string status() { return field_text(Window::main_dialog, 1035); }
    std::vector<std::string> messages() const;        // box texts in order
    std::vector<std::string> status_texts() const;    // every status text in order
    std::vector<std::string> diagnostics() const;
    int update_dialog_openings() const;
};

}  // namespace quorvel::testing
