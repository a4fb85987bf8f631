// The recording stand-in for the window used by the core tests.
#include "support/fake_ui.h"

namespace quorvel::testing {

// A field never written reads as an empty string; find() is used instead of operator[] so reading
// a field does not add it to fields.
std::string FakeUi::field_text(Window window, int control_id) {
    auto it = fields.find({window, control_id});
    return it == fields.end() ? std::string() : it->second;
}

// Writing control 1035 of the main dialog, which status() reads back, also records a status event.
// That way status_texts() keeps every status line shown in order, not just the last one.
void FakeUi::set_field_text(Window window, int control_id, std::string_view text) {
    fields[{window, control_id}] = std::string(text);
    if (window == Window::main_dialog && control_id == 1035)
        events.push_back({UiEvent::status, std::string(text)});
}

void FakeUi::show_message(std::string_view text, MessageIcon icon) {
    events.push_back({UiEvent::message, std::string(text), icon});
}

void FakeUi::set_cursor(CursorShape shape) {
    events.push_back({UiEvent::cursor, shape == CursorShape::wait ? "wait" : "arrow"});
}

// The opening is recorded and field 902 emptied before the scripted action runs, so an action that
// opens the dialog again finds it cleared as well. With no action set, nothing more happens, as
// when the user cancels.
void FakeUi::run_update_dialog() {
    events.push_back({UiEvent::update_dialog, {}});
    fields[{Window::update_dialog, 902}].clear();
    if (update_dialog_action) update_dialog_action(*this);
}

void FakeUi::write_diagnostic(std::string_view line) {
    events.push_back({UiEvent::diagnostic, std::string(line)});
}

// Keeps the texts of one kind of event in recorded order; update_dialog_openings counts these
// entries, whose text is empty.
static std::vector<std::string> texts_of(const std::vector<UiEvent>& events, UiEvent::Kind kind) {
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.kind == kind) out.push_back(e.text);
    return out;
}

std::vector<std::string> FakeUi::messages() const { return texts_of(events, UiEvent::message); }
std::vector<std::string> FakeUi::status_texts() const { return texts_of(events, UiEvent::status); }
std::vector<std::string> FakeUi::diagnostics() const { return texts_of(events, UiEvent::diagnostic); }
int FakeUi::update_dialog_openings() const {
    return static_cast<int>(texts_of(events, UiEvent::update_dialog).size());
}

}  // namespace quorvel::testing
