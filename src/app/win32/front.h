// The native Windows program: its dialog procedures, file-open dialog, logo and Ui port.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui.h"

namespace quorvel::win32 {

// Set once, when the program starts and when the main dialog opens; read by every
// conversion through the Ui port below.
extern HINSTANCE app_instance;
extern HWND main_dialog;
extern HCURSOR arrow_cursor;
extern HCURSOR wait_cursor;

INT_PTR CALLBACK main_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK update_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK export_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Runs the export dialog modally, owned by the main dialog.
void open_export_dialog();

// The file-open dialog with the given filter list (pairs ended by zero bytes), owned by
// owner; the chosen path, or nothing when the user cancelled.
std::optional<std::string> choose_file(HWND owner, const std::string& filters);

// Runs the file-open dialog owned by dialog; a chosen file goes into control
// browse_id - 1 and its suggested output name into control browse_id + 2.
void browse_for_input(HWND dialog, int browse_id);

// Draws bitmap 111 into the dialog's client area where logo_place puts it. Always 0.
int paint_logo(HWND dialog);

// Shows dialog 1000 until it ends; the process's exit code, which is always 1.
int run_program(HINSTANCE instance);

class Win32Ui : public Ui {
public:
    std::string field_text(Window window, int control_id) override;
    void set_field_text(Window window, int control_id, std::string_view text) override;
    void show_message(std::string_view text, MessageIcon icon) override;
    void set_cursor(CursorShape shape) override;
    void run_update_dialog() override;
    void write_diagnostic(std::string_view line) override;

    HWND update_dialog = nullptr;  // while it is open
    HWND export_dialog = nullptr;  // while it is open
    HWND status_tips = nullptr;    // the tooltip of the main dialog's status line

private:
    HWND window(Window which) const;
    void update_status_tip(HWND dialog, const std::string& text);
    HDC measure_ = nullptr;  // the status line's font, for measuring its texts
    int status_room_ = 0;    // the status line's width in pixels
    std::string status_tip_;
    DWORD last_status_paint_ = 0;
};

}  // namespace quorvel::win32
