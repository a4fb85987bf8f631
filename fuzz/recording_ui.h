// A Ui for the fuzz targets: keeps the last status text and every box, nothing else.
#pragma once

#include <string>
#include <vector>

#include "convert/control_ids.h"
#include "platform/ui.h"

namespace quorvel::fuzzing {

class RecordingUi : public Ui {
public:
    std::string status;
    // Every status text in order, when asked for: the tsid update reports its steps there.
    bool keep_status_texts = false;
    std::vector<std::string> status_texts;
    std::vector<std::string> errors;
    std::vector<std::string> informations;
    int update_dialog_openings = 0;

    std::string field_text(Window, int) override { return {}; }
    void set_field_text(Window window, int control_id, std::string_view text) override {
        if (window != Window::main_dialog || control_id != status_line_id) return;
        status = text;
        if (keep_status_texts) status_texts.push_back(status);
    }
    void show_message(std::string_view text, MessageIcon icon) override {
        (icon == MessageIcon::error ? errors : informations).emplace_back(text);
    }
    void set_cursor(CursorShape) override {}
    void run_update_dialog() override { ++update_dialog_openings; }
    void write_diagnostic(std::string_view) override {}
};

}  // namespace quorvel::fuzzing
