// The native Windows program: dialogs 1000 and 900 from the resources, driven through
// the same run_conversion as every other front.
#include "app/win32/front.h"

#include <commdlg.h>

#include <cstdio>

#include "app/dialog_layout.h"
#include "app/output_name.h"
#include "convert/control_ids.h"
#include "dispatch/conversion.h"
#include "revision/tsid_resolver.h"

namespace quorvel::win32 {

HINSTANCE app_instance = nullptr;
HWND main_dialog = nullptr;
HCURSOR arrow_cursor = nullptr;
HCURSOR wait_cursor = nullptr;

namespace {

Win32Ui the_ui;

// The structure as Windows 95 and NT 4 knew it, without the later reserved fields: 76
// bytes in the 32-bit program.
#ifdef _WIN64
constexpr DWORD open_file_name_size = 136;
#else
constexpr DWORD open_file_name_size = 76;
#endif
constexpr DWORD open_file_flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;  // 0x1800
constexpr int path_buffer_size = 260;

// A status text written during a long conversion is painted at once, but not more often
// than this, so painting never dominates the work.
constexpr DWORD status_paint_interval_ms = 40;

// Description and pattern pairs, each ended by a zero byte, the list by one more.
std::string open_dialog_filter_list() {
    std::string list;
    for (const FileFilter& filter : open_dialog_filters) {
        list.append(filter.description).push_back('\0');
        list.append(filter.pattern).push_back('\0');
    }
    list.push_back('\0');
    return list;
}

// Each button gets an image of its own, never released: they live as long as the process.
void set_button_icon(HWND dialog, int button_id, int icon_id) {
    HANDLE image = LoadImageA(app_instance, MAKEINTRESOURCEA(icon_id), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR);
    SendDlgItemMessageA(dialog, button_id, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(image));
}

void initialise_main_dialog(HWND dialog) {
    main_dialog = dialog;
    HICON icon = LoadIconA(app_instance, MAKEINTRESOURCEA(app_icon_id));
#ifdef _WIN64
    SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
#else
    SetClassLongA(dialog, GCL_HICON, static_cast<LONG>(reinterpret_cast<LONG_PTR>(icon)));
#endif
    arrow_cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    wait_cursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32514));   // IDC_WAIT
    SetDlgItemTextA(dialog, status_line_id, "");
    for (const ConversionRow& row : conversion_rows) set_button_icon(dialog, row.browse_button(), browse_icon_id);
    for (const ConversionRow& row : conversion_rows) set_button_icon(dialog, row.id, convert_icon_id);
}

}  // namespace

INT_PTR CALLBACK main_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        initialise_main_dialog(dialog);
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == IDCANCEL) PostMessageA(dialog, WM_CLOSE, 0, 0);
        else if (is_browse_button(id)) browse_for_input(dialog, id);
        else if (is_convert_button(id)) run_conversion(the_ui, id);
        return 0;
    }
    case WM_PAINT:
        paint_logo(dialog);
        return 0;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return 0;
    }
}

INT_PTR CALLBACK update_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        the_ui.update_dialog = dialog;
        set_button_icon(dialog, update_browse_button, browse_icon_id);
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case update_button:
            start_tsid_update(the_ui);
            PostMessageA(dialog, WM_CLOSE, 0, 0);
            return 1;
        case cancel_button:
            PostMessageA(dialog, WM_CLOSE, 0, 0);
            return 0;
        case update_browse_button:
            browse_for_input(dialog, update_browse_button);
            return 0;
        default:
            return 0;
        }
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return 0;
    default:
        return 0;
    }
}

void browse_for_input(HWND dialog, int browse_id) {
    static const std::string filters = open_dialog_filter_list();
    static const std::string title(open_dialog_title);
    char path[path_buffer_size] = {};

    OPENFILENAMEA request{};
    request.lStructSize = open_file_name_size;
    request.hwndOwner = dialog;
    request.lpstrFilter = filters.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = path;
    request.nMaxFile = path_buffer_size;
    request.lpstrTitle = title.c_str();
    request.Flags = open_file_flags;
    if (GetOpenFileNameA(&request) != 1) return;

    SetDlgItemTextA(dialog, browse_id - 1, path);
    if (const auto output = derive_output_name(path, browse_id))
        SetDlgItemTextA(dialog, browse_id + 2, output->c_str());
}

int paint_logo(HWND dialog) {
    HDC target = GetDC(dialog);
    if (!target) return 0;
    auto* bitmap = static_cast<HBITMAP>(LoadImageA(app_instance, MAKEINTRESOURCEA(logo_bitmap_id), IMAGE_BITMAP,
                                                   logo_width, logo_height,
                                                   LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT));
    if (!bitmap) {
        ReleaseDC(dialog, target);
        return 0;
    }
    BITMAP size{};
    GetObjectA(bitmap, sizeof size, &size);
    HDC memory = CreateCompatibleDC(target);
    if (!memory) {
        DeleteObject(bitmap);
        ReleaseDC(dialog, target);
        return 0;
    }
    RECT client{};
    GetClientRect(dialog, &client);
    const int x = client.right - size.bmWidth - logo_right_margin;
    const int y = logo_top;
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(target, x, y, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(dialog, target);
    return 0;
}

int run_program(HINSTANCE instance) {
    app_instance = instance;
    DialogBoxParamA(instance, MAKEINTRESOURCEA(main_dialog_id), GetDesktopWindow(), main_dialog_proc, 0);
    // However the dialog ended, and also when it could not be created.
    return 1;
}

// ---------------------------------------------------------------------------------------
// The Ui port

HWND Win32Ui::window(Window which) const {
    return which == Window::main_dialog ? main_dialog : update_dialog;
}

std::string Win32Ui::field_text(Window which, int control_id) {
    HWND dialog = window(which);
    HWND control = dialog ? GetDlgItem(dialog, control_id) : nullptr;
    if (!control) return {};
    // The whole text, however long: the core decides how much of it a path may use.
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(control)) + 1, '\0');
    const UINT copied = GetDlgItemTextA(dialog, control_id, text.data(), static_cast<int>(text.size()));
    text.resize(copied);
    return text;
}

void Win32Ui::set_field_text(Window which, int control_id, std::string_view text) {
    HWND dialog = window(which);
    if (!dialog) return;
    const std::string terminated(text);
    SetDlgItemTextA(dialog, control_id, terminated.c_str());
    if (which == Window::main_dialog && control_id == status_line_id) {
        const DWORD now = GetTickCount();
        if (now - last_status_paint_ >= status_paint_interval_ms) {
            last_status_paint_ = now;
            UpdateWindow(GetDlgItem(dialog, control_id));
        }
    }
}

void Win32Ui::show_message(std::string_view text, MessageIcon icon) {
    const std::string terminated(text);
    MessageBoxA(main_dialog, terminated.c_str(), "Quorvel",
                MB_OK | (icon == MessageIcon::error ? MB_ICONERROR : MB_ICONINFORMATION));
}

void Win32Ui::set_cursor(CursorShape shape) { SetCursor(shape == CursorShape::wait ? wait_cursor : arrow_cursor); }

void Win32Ui::run_update_dialog() {
    DialogBoxParamA(app_instance, MAKEINTRESOURCEA(update_dialog_id), main_dialog, update_dialog_proc, 0);
    update_dialog = nullptr;
}

void Win32Ui::write_diagnostic(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace quorvel::win32
