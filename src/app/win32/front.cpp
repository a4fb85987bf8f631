// The native Windows program: dialogs 1000, 900 and 800 from the resources, driven through
// the same run_conversion and run_receiver_conversion as every other front.
#include "app/win32/front.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <cstdio>
#include <span>
#include <vector>

#include "app/dialog_layout.h"
#include "app/drop.h"
#include "app/output_name.h"
#include "convert/control_ids.h"
#include "dispatch/conversion.h"
#include "revision/tsid_resolver.h"
#include "receivers/receiver_conversion.h"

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
std::string filter_list(std::span<const FileFilter> filters) {
    std::string list;
    for (const FileFilter& filter : filters) {
        list.append(filter.description).push_back('\0');
        list.append(filter.pattern).push_back('\0');
    }
    list.push_back('\0');
    return list;
}

bool class_is(HWND window, const char* name) {
    char found[16] = {};
    return window && GetClassNameA(window, found, sizeof found) && lstrcmpiA(found, name) == 0;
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

    HMENU system_menu = GetSystemMenu(dialog, FALSE);
    const std::string entry(convert_menu_text);
    AppendMenuA(system_menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(system_menu, MF_STRING, convert_menu_command, entry.c_str());

    // The status line's tooltip: a tool over the line's rectangle on the dialog, since a
    // label lets the mouse through to its dialog. It has a text only while the line is cut.
    HWND tips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                app_instance, nullptr);
    if (tips) {
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_SUBCLASS;
        tool.hwnd = dialog;
        tool.uId = status_line_id;
        GetWindowRect(GetDlgItem(dialog, status_line_id), &tool.rect);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&tool.rect), 2);
        tool.lpszText = const_cast<char*>("");
        SendMessageA(tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
        // Long paths: the tip wraps at the dialog's width instead of running off the screen.
        RECT client{};
        GetClientRect(dialog, &client);
        SendMessageA(tips, TTM_SETMAXTIPWIDTH, 0, client.right);
    }
    the_ui.status_tips = tips;
}

// The same entry on the dialog's background, where the window manager's menu is out of reach.
void show_context_menu(HWND dialog, LPARAM where) {
    POINT point{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == static_cast<LPARAM>(-1)) {  // from the keyboard: at the dialog's corner
        point = {0, 0};
        ClientToScreen(dialog, &point);
    }
    HMENU menu = CreatePopupMenu();
    if (!menu) return;
    const std::string entry(convert_menu_text);
    AppendMenuA(menu, MF_STRING, convert_menu_command, entry.c_str());
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x, point.y, 0, dialog, nullptr);
    DestroyMenu(menu);
    if (chosen == convert_menu_command) open_export_dialog();
}

// Ctrl+E anywhere in the main dialog: a modal dialog's own loop knows no accelerators, but
// it shows every message to the thread's message filter first.
LRESULT CALLBACK filter_keys(int code, WPARAM wparam, LPARAM lparam) {
    const auto* message = reinterpret_cast<const MSG*>(lparam);
    if (code == MSGF_DIALOGBOX && message->message == WM_KEYDOWN && message->wParam == 'E' &&
        GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && main_dialog &&
        (message->hwnd == main_dialog || GetAncestor(message->hwnd, GA_ROOT) == main_dialog)) {
        PostMessageA(main_dialog, WM_COMMAND, convert_menu_command, 0);
        return 1;
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// What the user typed and chose in the export dialog, kept while the program runs.
constexpr std::array<int, 8> kept_export_fields{export_target_field_id,     export_input_field_id,
                                                export_position_field_id,   export_satellites_field_id,
                                                export_bouquets_field_id,   export_folder_field_id,
                                                export_result_id,           export_host_field_id};
std::array<std::string, kept_export_fields.size()> kept_export_texts;

void keep_export_fields() {
    for (std::size_t i = 0; i < kept_export_fields.size(); ++i)
        kept_export_texts[i] = the_ui.field_text(Window::export_dialog, kept_export_fields[i]);
}

// The drop-down takes no text; it chooses the item that has it.
void choose_item(HWND list, const std::string& text) {
    const LRESULT index = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.c_str()));
    if (index != CB_ERR) SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// The M3U host used last, kept between runs under HKEY_CURRENT_USER\Software\Quorvel.
const std::string settings_key = "Software\\" + std::string(settings_name);

std::string kept_host() {
    char text[512] = {};
    DWORD size = sizeof text - 1;
    const std::string value(host_setting);
    if (RegGetValueA(HKEY_CURRENT_USER, settings_key.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, text, &size) !=
        ERROR_SUCCESS)
        return {};
    return text;
}

void keep_host(const std::string& host) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, settings_key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    const std::string value(host_setting);
    RegSetValueExA(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(host.c_str()),
                   static_cast<DWORD>(host.size() + 1));
    RegCloseKey(key);
}

// The host field and its label, enabled for the M3U playlist format alone.
void enable_host_field(HWND dialog) {
    const bool takes_host = export_format_takes_host(the_ui.field_text(Window::export_dialog, export_target_field_id));
    for (const int id : {export_host_label_id, export_host_field_id}) EnableWindow(GetDlgItem(dialog, id), takes_host);
}

void initialise_export_dialog(HWND dialog) {
    HWND formats = GetDlgItem(dialog, export_target_field_id);
    for (const ReceiverFormat& format : receiver_formats) {
        const std::string item(format.item);
        SendMessageA(formats, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    SendMessageA(formats, CB_SETCURSEL, 0, 0);
    for (std::size_t i = 0; i < kept_export_fields.size(); ++i) {
        if (kept_export_fields[i] == export_target_field_id) {
            if (!kept_export_texts[i].empty()) choose_item(formats, kept_export_texts[i]);
        } else {
            SetDlgItemTextA(dialog, kept_export_fields[i], kept_export_texts[i].c_str());
        }
    }
    if (the_ui.field_text(Window::export_dialog, export_host_field_id).empty())
        SetDlgItemTextA(dialog, export_host_field_id, kept_host().c_str());
    enable_host_field(dialog);
}

// The folder picker starts at the folder it is handed, so the likely choice is one click.
int CALLBACK start_folder_picker(HWND picker, UINT message, LPARAM, LPARAM start) {
    if (message == BFFM_INITIALIZED && start) SendMessageA(picker, BFFM_SETSELECTIONA, TRUE, start);
    return 0;
}

std::optional<std::string> choose_folder(HWND owner, std::string start) {
    // The shell parses only its own separator; a typed path may hold the other one.
    for (char& c : start)
        if (c == '/') c = '\\';
    char path[MAX_PATH] = {};
    BROWSEINFOA request{};
    request.hwndOwner = owner;
    request.pszDisplayName = path;
    request.lpszTitle = "Output folder";
    request.ulFlags = BIF_RETURNONLYFSDIRS;
    request.lpfn = start_folder_picker;
    request.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderA(&request);
    if (!chosen) return std::nullopt;
    const bool named = SHGetPathFromIDListA(chosen, path);
    ILFree(chosen);
    if (!named) return std::nullopt;
    return std::string(path);
}

void browse_for_export(HWND dialog, int browse_id) {
    std::optional<std::string> chosen;
    if (browse_id == export_folder_browse) {
        // Where the files would go now, else beside the input.
        std::string start = the_ui.field_text(Window::export_dialog, export_folder_field_id);
        if (start.empty()) start = folder_of(the_ui.field_text(Window::export_dialog, export_input_field_id)).value_or("");
        chosen = choose_folder(dialog, start);
    } else {
        static const std::string input_filters = filter_list(export_input_filters);
        static const std::string xml_filters = filter_list(export_xml_filters);
        chosen = choose_file(dialog, browse_id == export_input_browse ? input_filters : xml_filters);
    }
    if (!chosen) return;
    const DWORD attributes = GetFileAttributesA(chosen->c_str());
    const bool is_folder = browse_id == export_input_browse && attributes != INVALID_FILE_ATTRIBUTES &&
                           (attributes & FILE_ATTRIBUTE_DIRECTORY);
    for (const FieldFill& fill : export_browse_fills(browse_id, *chosen,
                                                     the_ui.field_text(Window::export_dialog, export_folder_field_id),
                                                     is_folder))
        SetDlgItemTextA(dialog, fill.field, fill.text.c_str());
}

// The dialog's own base units. GetDialogBaseUnits gives the system font's, not those of the
// font the dialog was laid out with; a rectangle of 4 by 8 units maps to exactly one base.
DialogBaseUnits base_units_of(HWND dialog) {
    RECT one_base{0, 0, 4, 8};
    MapDialogRect(dialog, &one_base);
    return {one_base.right, one_base.bottom};
}

std::vector<DroppedItem> dropped_items(HDROP drop) {
    std::vector<DroppedItem> items;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFileA(drop, i, nullptr, 0);
        std::string path(length + 1, '\0');
        path.resize(DragQueryFileA(drop, i, path.data(), length + 1));
        // A name the ANSI code page cannot spell arrives with '?' in it and names nothing.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        items.push_back({path, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    }
    return items;
}

// Files dropped from Explorer: the point comes in the dialog's client pixels, also when
// the drop landed on one of its fields, which pass it up.
void take_dropped_files(HWND dialog, int dialog_id, HDROP drop) {
    POINT at{};
    DragQueryPoint(drop, &at);
    const std::vector<DroppedItem> items = dropped_items(drop);
    DragFinish(drop);
    std::string folder;
    if (dialog_id == export_dialog_id) folder = the_ui.field_text(Window::export_dialog, export_folder_field_id);
    for (const FieldFill& fill : drop_fills(dialog_id, at.x, at.y, base_units_of(dialog), items, folder))
        SetDlgItemTextA(dialog, fill.field, fill.text.c_str());
}

}  // namespace

void open_export_dialog() {
    if (the_ui.export_dialog) return;
    DialogBoxParamA(app_instance, MAKEINTRESOURCEA(export_dialog_id), main_dialog, export_dialog_proc, 0);
    the_ui.export_dialog = nullptr;
}

INT_PTR CALLBACK main_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_INITDIALOG:
        initialise_main_dialog(dialog);
        DragAcceptFiles(dialog, TRUE);
        return 1;
    case WM_DROPFILES:
        take_dropped_files(dialog, main_dialog_id, reinterpret_cast<HDROP>(wparam));
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == IDCANCEL) PostMessageA(dialog, WM_CLOSE, 0, 0);
        else if (id == convert_menu_command) open_export_dialog();
        else if (is_browse_button(id)) browse_for_input(dialog, id);
        else if (is_convert_button(id)) run_conversion(the_ui, id);
        return 0;
    }
    case WM_SYSCOMMAND:
        if ((wparam & 0xFFF0) != convert_menu_command) return 0;
        open_export_dialog();
        return 1;
    case WM_CONTEXTMENU:
        // The fields keep their own menus; the background and the labels get ours.
        if (class_is(reinterpret_cast<HWND>(wparam), "Edit")) return 0;
        show_context_menu(dialog, lparam);
        return 1;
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
        DragAcceptFiles(dialog, TRUE);
        return 1;
    case WM_DROPFILES:
        take_dropped_files(dialog, update_dialog_id, reinterpret_cast<HDROP>(wparam));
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

INT_PTR CALLBACK export_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        the_ui.export_dialog = dialog;
        for (int id : {export_input_browse, export_satellites_browse, export_bouquets_browse, export_folder_browse})
            set_button_icon(dialog, id, browse_icon_id);
        initialise_export_dialog(dialog);
        DragAcceptFiles(dialog, TRUE);
        return 1;
    case WM_DROPFILES:
        take_dropped_files(dialog, export_dialog_id, reinterpret_cast<HDROP>(wparam));
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case convert_button:
            run_receiver_conversion(the_ui);
            if (export_format_takes_host(the_ui.field_text(Window::export_dialog, export_target_field_id)))
                keep_host(the_ui.field_text(Window::export_dialog, export_host_field_id));
            return 1;
        case export_target_field_id:
            if (HIWORD(wparam) == CBN_SELCHANGE) enable_host_field(dialog);
            return 0;
        case close_button:  // also Escape
            PostMessageA(dialog, WM_CLOSE, 0, 0);
            return 1;
        case export_input_browse:
        case export_satellites_browse:
        case export_bouquets_browse:
        case export_folder_browse:
            browse_for_export(dialog, LOWORD(wparam));
            return 1;
        default:
            return 0;
        }
    case WM_CLOSE:
        keep_export_fields();
        EndDialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

void browse_for_input(HWND dialog, int browse_id) {
    static const std::string filters = filter_list(open_dialog_filters);
    const auto path = choose_file(dialog, filters);
    if (!path) return;
    SetDlgItemTextA(dialog, browse_id - 1, path->c_str());
    if (const auto output = derive_output_name(*path, browse_id))
        SetDlgItemTextA(dialog, browse_id + 2, output->c_str());
}

std::optional<std::string> choose_file(HWND owner, const std::string& filters) {
    static const std::string title(open_dialog_title);
    char path[path_buffer_size] = {};

    OPENFILENAMEA request{};
    request.lStructSize = open_file_name_size;
    request.hwndOwner = owner;
    request.lpstrFilter = filters.c_str();
    request.nFilterIndex = 1;
    request.lpstrFile = path;
    request.nMaxFile = path_buffer_size;
    request.lpstrTitle = title.c_str();
    request.Flags = open_file_flags;
    if (GetOpenFileNameA(&request) != 1) return std::nullopt;
    return std::string(path);
}

int paint_logo(HWND dialog) {
    RECT client{};
    GetClientRect(dialog, &client);
    const std::optional<PixelPoint> place = logo_place(base_units_of(dialog), client.right, client.bottom);
    if (!place) return 0;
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
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(target, place->x, place->y, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(dialog, target);
    return 0;
}

int run_program(HINSTANCE instance) {
    app_instance = instance;
    HHOOK keys = SetWindowsHookExA(WH_MSGFILTER, filter_keys, nullptr, GetCurrentThreadId());
    DialogBoxParamA(instance, MAKEINTRESOURCEA(main_dialog_id), GetDesktopWindow(), main_dialog_proc, 0);
    if (keys) UnhookWindowsHookEx(keys);
    // However the dialog ended, and also when it could not be created.
    return 1;
}

// ---------------------------------------------------------------------------------------
// The Ui port

HWND Win32Ui::window(Window which) const {
    switch (which) {
    case Window::main_dialog: return main_dialog;
    case Window::update_dialog: return update_dialog;
    case Window::export_dialog: return export_dialog;
    }
    return nullptr;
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
    if (which == Window::export_dialog && control_id == export_target_field_id) {
        choose_item(GetDlgItem(dialog, control_id), terminated);
        return;
    }
    SetDlgItemTextA(dialog, control_id, terminated.c_str());
    if (which == Window::main_dialog && control_id == status_line_id) {
        update_status_tip(dialog, terminated);
        const DWORD now = GetTickCount();
        if (now - last_status_paint_ >= status_paint_interval_ms) {
            last_status_paint_ = now;
            UpdateWindow(GetDlgItem(dialog, control_id));
        }
    }
}

// A label that ends its text in an ellipsis keeps the whole text, so the tooltip is the way to
// read it; it shows only while the text is wider than the line. The tsid update writes the
// status many times a second, so the text is measured in a memory context made once, with
// the line's font, and the tooltip is told only when its text changes.
void Win32Ui::update_status_tip(HWND dialog, const std::string& text) {
    HWND line = GetDlgItem(dialog, status_line_id);
    if (!status_tips || !line) return;
    if (!measure_) {
        measure_ = CreateCompatibleDC(nullptr);  // kept while the program runs
        if (!measure_) return;
        SelectObject(measure_, reinterpret_cast<HFONT>(SendMessageA(line, WM_GETFONT, 0, 0)));
        RECT room{};
        GetClientRect(line, &room);
        status_room_ = room.right;
    }
    SIZE needed{};
    GetTextExtentPoint32A(measure_, text.c_str(), static_cast<int>(text.size()), &needed);
    const std::string tip = needed.cx > status_room_ ? text : std::string();
    if (tip == status_tip_) return;
    status_tip_ = tip;
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = dialog;
    tool.uId = status_line_id;
    tool.lpszText = const_cast<char*>(status_tip_.c_str());
    SendMessageA(status_tips, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32Ui::show_message(std::string_view text, MessageIcon icon) {
    const std::string terminated(text);
    MessageBoxA(export_dialog ? export_dialog : main_dialog, terminated.c_str(), "Quorvel",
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
