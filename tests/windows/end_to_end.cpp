// Starts Quorvel.exe and works it through its real controls, as a user would: checks
// every control against the layout tables, runs the conversions and those for other
// receivers, reads the message boxes, drives the update dialog, the file-open dialog, the
// folder picker and the receiver format's drop-down, hovers the status line for its
// tooltip, and closes the program both ways.
// end_to_end QUORVEL_EXE WORK_FOLDER (WORK_FOLDER holds in\, expected\ and out\).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/dialog_layout.h"
#include "convert/control_ids.h"
#include "receivers/families.h"
#include "window_driving.h"

using namespace quorvel;
using namespace quorvel::testing;

namespace {

int failures = 0;
std::string program_path, work;
PROCESS_INFORMATION process{};
HWND main_window = nullptr;

DWORD phase_start = GetTickCount();
void phase(const char* name) {
    std::printf("%s: %lu ms\n", name, static_cast<unsigned long>(GetTickCount() - phase_start));
    std::fflush(stdout);
    phase_start = GetTickCount();
}

void fail(const std::string& what) {
    ++failures;
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
}

void expect_equal(const std::string& actual, const std::string& expected, const std::string& what) {
    if (actual != expected) fail(what + ": got \"" + actual + "\", expected \"" + expected + "\"");
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The last line of the native command line's output: the status text it ended with.
std::string expected_status(const std::string& name) {
    std::string text = read_bytes(work + "\\expected\\" + name + ".status");
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto start = text.find_last_of('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

std::string field(HWND dialog, int id) { return text_of(GetDlgItem(dialog, id)); }

void set_field(HWND dialog, int id, const std::string& text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &result);
}

// Posted, not sent: the button may open a modal window, which would block a sent click.
void click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// A visible dialog-class window of the program with this caption, other than except.
HWND find_dialog(const std::string& caption, HWND except = nullptr) {
    return find_top_level_window([&](HWND window) {
        return process_of(window) == process.dwProcessId && window != except && IsWindowVisible(window) &&
               class_of(window) == "#32770" && text_of(window) == caption;
    });
}

// A visible dialog-class window owned by owner.
HWND find_dialog_owned_by(HWND owner) {
    return find_top_level_window([&](HWND window) {
        return GetWindow(window, GW_OWNER) == owner && IsWindowVisible(window) && class_of(window) == "#32770";
    });
}

HWND wait_for_dialog(const std::string& caption, HWND except = nullptr) {
    HWND found = nullptr;
    wait_for([&] { return (found = find_dialog(caption, except)) != nullptr; });
    return found;
}

// The message box the last action opened: checks its text and dismisses it.
void expect_box(const std::string& text, const std::string& what) {
    HWND box = wait_for_dialog("Quorvel", main_window);
    if (!box) return fail(what + ": no message box");
    expect_equal(field(box, 0xFFFF), text, what + ": box text");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    if (!wait_for([&] { return !IsWindow(box); })) fail(what + ": box did not close");
}

void expect_no_box(const std::string& what) {
    if (find_dialog("Quorvel", main_window)) fail(what + ": unexpected message box");
}

void start_program() {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string command = "\"" + program_path + "\"";
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, work.c_str(), &startup,
                        &process)) {
        std::printf("FAILED: cannot start %s\n", program_path.c_str());
        std::exit(2);
    }
    WaitForInputIdle(process.hProcess, 10000);
    main_window = wait_for_dialog(std::string(main_dialog_template().caption));
    if (!main_window) {
        std::printf("FAILED: no main dialog\n");
        TerminateProcess(process.hProcess, 3);
        std::exit(2);
    }
}

void expect_exit_code_one(const std::string& how) {
    if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) {
        fail(how + ": the program did not end");
        TerminateProcess(process.hProcess, 3);
        return;
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    if (code != 1) fail(how + ": exit code " + std::to_string(code));
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

// ---------------------------------------------------------------------------------------
// The controls against the layout tables

struct Expected {
    const char* class_name;
    DWORD style;
};

Expected expected_of(ControlKind kind) {
    switch (kind) {
    case ControlKind::group_box: return {"Button", BS_GROUPBOX};
    case ControlKind::label: return {"Static", SS_LEFT};
    case ControlKind::sunken_label: return {"Static", SS_LEFT | SS_SUNKEN | SS_ENDELLIPSIS};
    case ControlKind::edit: return {"Edit", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP};
    case ControlKind::drop_down: return {"ComboBox", CBS_DROPDOWNLIST | WS_TABSTOP};
    case ControlKind::icon_button: return {"Button", BS_PUSHBUTTON | BS_ICON | WS_TABSTOP};
    case ControlKind::push_button: return {"Button", BS_PUSHBUTTON | WS_TABSTOP};
    case ControlKind::default_button: return {"Button", BS_DEFPUSHBUTTON | WS_TABSTOP};
    }
    return {"", 0};
}

// A visible top-level window of the program with this class, or null.
HWND visible_window_of_class(const char* name) {
    return find_top_level_window([&](HWND window) {
        return process_of(window) == process.dwProcessId && IsWindowVisible(window) &&
               lstrcmpiA(class_of(window).c_str(), name) == 0;
    });
}

// A drop-down list's template height reaches over its open list; closed, Windows sizes it
// from its font. Closed it keeps its place and width and leaves the row below free; open,
// its list shows every item without scrolling, within the template's rectangle.
void check_drop_down(HWND dialog, HWND control, const RECT& want, const std::string& what) {
    const RECT closed = client_rectangle(dialog, control);
    if (closed.left != want.left || closed.top != want.top || closed.right != want.right)
        fail(what + ": closed at " + rectangle_text(closed) + ", expected the place and width of " +
             rectangle_text(want));
    for (HWND below = GetWindow(control, GW_HWNDNEXT); below; below = GetWindow(below, GW_HWNDNEXT)) {
        const RECT other = client_rectangle(dialog, below);
        if (other.top <= closed.top || other.right <= closed.left || other.left >= closed.right) continue;
        if (closed.bottom > other.top)
            fail(what + ": closed it reaches " + std::to_string(closed.bottom) + ", over control " +
                 std::to_string(GetDlgCtrlID(below)) + " at " + std::to_string(other.top));
        break;
    }

    const LRESULT items = SendMessageA(control, CB_GETCOUNT, 0, 0);
    if (items != static_cast<LRESULT>(receiver_formats.size()))
        fail(what + ": " + std::to_string(items) + " items, expected " + std::to_string(receiver_formats.size()));
    // Wine hands an item's text to another process only in the wide form; the items are ASCII.
    for (std::size_t i = 0; i < receiver_formats.size(); ++i) {
        wchar_t item[64] = {};
        if (SendMessageW(control, CB_GETLBTEXTLEN, i, 0) < 64)
            SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item));
        std::string text;
        for (const wchar_t* c = item; *c; ++c) text.push_back(static_cast<char>(*c));
        expect_equal(text, std::string(receiver_formats[i].item), what + " item " + std::to_string(i));
    }
    // The open list is a window of its own; GetComboBoxInfo does not reach across processes.
    // An open list follows the pointer and takes the item under it when it closes, so the
    // pointer is put where no list can reach: what is chosen must not depend on where it was.
    SetCursorPos(0, 0);
    PostMessageA(control, CB_SHOWDROPDOWN, TRUE, 0);
    HWND shown = nullptr;
    if (!wait_for([&] { return (shown = visible_window_of_class("ComboLBox")) != nullptr; }))
        return fail(what + ": the list did not open");
    const RECT list = client_rectangle(dialog, shown);
    RECT inside{};
    GetClientRect(shown, &inside);
    const LRESULT line = SendMessageA(shown, LB_GETITEMHEIGHT, 0, 0);
    if (inside.bottom < line * items)
        fail(what + ": the open list is " + std::to_string(inside.bottom) + " pixels high, not enough for " +
             std::to_string(items) + " lines of " + std::to_string(line));
    if (list.bottom > want.bottom || list.left < want.left || list.right > want.right)
        fail(what + ": the open list at " + rectangle_text(list) + " leaves " + rectangle_text(want));
    PostMessageA(control, CB_SHOWDROPDOWN, FALSE, 0);
    if (!wait_for([&] { return !IsWindowVisible(shown); })) fail(what + ": the list did not close");
}

void check_controls(HWND dialog, const DialogTemplate& layout) {
    const std::string name = "dialog " + std::to_string(layout.id);
    expect_equal(text_of(dialog), std::string(layout.caption), name + " caption");
    HWND copy = invisible_copy(program_path, layout.id);
    if (!copy) return fail(name + ": no copy of its template");

    RECT client{}, size{0, 0, layout.width, layout.height};
    GetClientRect(dialog, &client);
    MapDialogRect(copy, &size);
    if (client.right != size.right || client.bottom != size.bottom)
        fail(name + ": client area " + std::to_string(client.right) + "x" + std::to_string(client.bottom) +
             ", expected " + std::to_string(size.right) + "x" + std::to_string(size.bottom));

    HWND control = GetWindow(dialog, GW_CHILD);
    for (std::size_t i = 0; i < layout.controls.size(); ++i, control = GetWindow(control, GW_HWNDNEXT)) {
        const ControlTemplate& c = layout.controls[i];
        const std::string what = name + " control " + std::to_string(i) + " (id " + std::to_string(c.id) + ")";
        if (!control) return fail(what + ": missing");
        if (GetDlgCtrlID(control) != c.id) fail(what + ": id " + std::to_string(GetDlgCtrlID(control)));
        const Expected expected = expected_of(c.kind);
        if (lstrcmpiA(class_of(control).c_str(), expected.class_name) != 0)
            fail(what + ": class " + class_of(control));
        const DWORD style = static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE));
        const DWORD compared = 0xFFFF | WS_TABSTOP | WS_CHILD | WS_VISIBLE;
        if ((style & compared) != (expected.style | WS_CHILD | WS_VISIBLE))
            fail(what + ": style " + std::to_string(style & compared) + ", expected " +
                 std::to_string(expected.style | WS_CHILD | WS_VISIBLE));
        if (c.kind == ControlKind::edit && !(style & WS_BORDER) &&
            !(GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE))
            fail(what + ": no border");
        if (c.kind != ControlKind::edit && c.kind != ControlKind::drop_down)
            expect_equal(text_of(control), std::string(c.text), what + " text");

        const RECT want = template_rectangle(copy, c), got = client_rectangle(dialog, control);
        if (c.kind == ControlKind::drop_down) check_drop_down(dialog, control, want, what);
        else if (!EqualRect(&want, &got))
            fail(what + ": rectangle " + rectangle_text(got) + ", expected " + rectangle_text(want));
    }
    if (control) fail(name + ": more controls than the table has");
    DestroyWindow(copy);
}

// ---------------------------------------------------------------------------------------
// Conversions

std::string in(const std::string& name) { return work + "\\in\\" + name; }
std::string out(const std::string& name) { return work + "\\out\\" + name; }

// Fills a row, presses its convert button and waits for the status line to show the
// expected text (emptied first, so an old text does not count).
void convert(int id, const std::string& input, const std::string& output, const std::string& status) {
    set_field(main_window, id - input_field_distance, input);
    set_field(main_window, id - output_field_distance, output);
    set_field(main_window, status_line_id, "");
    click(main_window, id);
    if (!wait_for([&] { return field(main_window, status_line_id) == status; }))
        fail("conversion " + std::to_string(id) + ": status \"" + field(main_window, status_line_id) +
             "\", expected \"" + status + "\"");
}

void expect_same_bytes(const std::string& written, const std::string& expected_name, const std::string& what) {
    const std::string expected = read_bytes(work + "\\expected\\" + expected_name + ".xml");
    if (expected.empty()) return fail(what + ": no native output to compare with");
    if (read_bytes(written) != expected) fail(what + ": output differs from the native program's");
}

void run_the_six_conversions() {
    convert(dvb_to_xml_new, in("channels.dvb"), out("dvb_new.xml"), expected_status("dvb_new"));
    expect_same_bytes(out("dvb_new.xml"), "dvb_new", "1008");
    convert(dvb_to_xml_old, in("channels.dvb"), out("dvb_old.xml"), expected_status("dvb_old"));
    expect_same_bytes(out("dvb_old.xml"), "dvb_old", "1013");
    convert(services_new_to_old, in("services.xml"), out("services_old.xml"), expected_status("services_old"));
    expect_same_bytes(out("services_old.xml"), "services_old", "1033");
    convert(services_old_to_new, out("services_old.xml"), out("services_new.xml"), expected_status("services_new"));
    expect_same_bytes(out("services_new.xml"), "services_new", "1028");
    convert(bouquets_new_to_old, in("bouquets.xml"), out("bouquets_old.xml"), expected_status("bouquets_old"));
    expect_same_bytes(out("bouquets_old.xml"), "bouquets_old", "1023");
    expect_no_box("after 1023");

    // Old to new opens the update dialog; Cancel leaves the placeholders.
    const std::string update_caption(update_dialog_template().caption);
    set_field(main_window, bouquets_old_to_new - input_field_distance, out("bouquets_old.xml"));
    set_field(main_window, bouquets_old_to_new - output_field_distance, out("bouquets_new.xml"));
    click(main_window, bouquets_old_to_new);
    HWND update = wait_for_dialog(update_caption);
    if (!update) return fail("1018: no update dialog");
    check_controls(update, update_dialog_template());
    expect_equal(field(update, update_services_field_id), "", "update field at opening");
    if (IsWindowEnabled(main_window)) fail("update dialog is not modal");
    click(update, cancel_button);
    if (!wait_for([&] { return !IsWindow(update); })) fail("Cancel did not close the update dialog");
    expect_same_bytes(out("bouquets_new.xml"), "bouquets_new", "1018 then Cancel");
    if (!wait_for([&] { return field(main_window, status_line_id) == expected_status("bouquets_new"); }))
        fail("1018 then Cancel: status \"" + field(main_window, status_line_id) + "\"");

    // Again, with Update: the tsids come from the services file.
    click(main_window, bouquets_old_to_new);
    update = wait_for_dialog(update_caption);
    if (!update) return fail("1018: no update dialog the second time");
    expect_equal(field(update, update_services_field_id), "", "update field at the second opening");
    set_field(update, update_services_field_id, in("services.xml"));
    click(update, update_button);
    if (!wait_for([&] { return !IsWindow(update); })) fail("Update did not close the update dialog");
    if (!wait_for([&] { return field(main_window, status_line_id) == expected_status("bouquets_tsid"); }))
        fail("1018 then Update: status \"" + field(main_window, status_line_id) + "\"");
    expect_same_bytes(out("bouquets_new.xml"), "bouquets_tsid", "1018 then Update");
    expect_no_box("after the tsid update");
}

void refuse_bad_input() {
    const std::string no_input = "ERROR:\r\n\r\nNo Input-file specified !";
    const std::string no_output = "ERROR:\r\n\r\nNo Output-file specified !";
    const std::string input_not_opened = "ERROR:\r\n\r\nInput-file couldn't be opened !";
    const std::string output_not_opened = "ERROR:\r\n\r\nOutput-file couldn't be opened !";

    auto attempt = [&](int id, const std::string& input, const std::string& output) {
        set_field(main_window, id - input_field_distance, input);
        set_field(main_window, id - output_field_distance, output);
        set_field(main_window, status_line_id, "busy");
        click(main_window, id);
    };

    attempt(dvb_to_xml_new, "", "");
    expect_box(no_input, "both fields empty");
    attempt(services_old_to_new, in("services.xml"), "");
    expect_box(no_output, "output empty");
    if (exists(out("nothing.xml"))) fail("output empty: a file was created");

    attempt(dvb_to_xml_new, in("missing.dvb"), out("missing.xml"));
    expect_box(input_not_opened, "missing input");
    expect_equal(field(main_window, status_line_id), "", "status after a missing input");
    attempt(dvb_to_xml_new, in("missing.dvb"), work + "\\no-such-folder\\x.xml");
    expect_box(output_not_opened, "output in a missing folder");

    // A folder as input or as output.
    attempt(services_old_to_new, work + "\\in", out("folder.xml"));
    expect_box(input_not_opened, "folder as input");
    attempt(services_old_to_new, in("services.xml"), work + "\\out");
    expect_box(output_not_opened, "folder as output");

    // A channel list with a broken record: the entry is named and nothing is written.
    std::string broken = read_bytes(in("channels.dvb"));
    broken[64 * 2] = 'X';
    {
        std::ofstream file(in("broken.dvb"), std::ios::binary);
        file.write(broken.data(), static_cast<std::streamsize>(broken.size()));
    }
    attempt(dvb_to_xml_new, in("broken.dvb"), out("broken.xml"));
    expect_box("Error in channellist '" + in("broken.dvb") + "'.\nEntry 3 is invalid.\n", "invalid entry");
    if (exists(out("broken.xml"))) fail("invalid entry: an output was left");

    // A read-only output keeps its bytes.
    {
        std::ofstream file(out("readonly.xml"), std::ios::binary);
        file << "keep me";
    }
    SetFileAttributesA(out("readonly.xml").c_str(), FILE_ATTRIBUTE_READONLY);
    attempt(services_old_to_new, in("services.xml"), out("readonly.xml"));
    HWND box = wait_for_dialog("Quorvel", main_window);
    if (!box) fail("read-only output: no message box");
    else {
        const std::string text = field(box, 0xFFFF);
        if (text != output_not_opened && text != "ERROR:\r\n\r\nOutput-file couldn't be written !")
            fail("read-only output: box text \"" + text + "\"");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        wait_for([&] { return !IsWindow(box); });
    }
    expect_equal(read_bytes(out("readonly.xml")), "keep me", "read-only output");
    SetFileAttributesA(out("readonly.xml").c_str(), FILE_ATTRIBUTE_NORMAL);

    // A path longer than 259 characters typed into a field: refused, nothing made.
    const std::string long_path = out(std::string(300, 'x') + ".xml");
    attempt(services_old_to_new, in("services.xml"), long_path);
    expect_box(output_not_opened, "output path of 300 characters");

    // A services file converted onto itself.
    CopyFileA(in("services.xml").c_str(), out("self.xml").c_str(), FALSE);
    convert(services_new_to_old, out("self.xml"), out("self.xml"), expected_status("services_old"));
    expect_same_bytes(out("self.xml"), "services_old", "services file converted onto itself");
    expect_no_box("services file converted onto itself");
}

// The names in a folder as FindFirstFileA gives them, in the ANSI code page, sorted.
std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// The cp1252 bytes 0x80 (euro sign) and 0x9A (s with caron) in an input and an output
// name: the output must land under exactly the name the user typed, which the file system
// holds as U+20AC U+0161, not as the Latin-1 reading U+0080 U+009A.
void names_outside_ascii() {
    if (GetACP() != 1252) return fail("ANSI names: the code page is " + std::to_string(GetACP()) + ", not 1252");
    const std::string input = in("sat\x80\x9a.dvb"), output = out("sat\x80\x9a.xml");
    if (!CopyFileA(in("channels.dvb").c_str(), input.c_str(), FALSE)) return fail("ANSI names: no input made");
    convert(dvb_to_xml_new, input, output, expected_status("dvb_new"));
    expect_no_box("ANSI names");
    if (!exists(output)) return fail("ANSI names: no output under the name typed");
    expect_same_bytes(output, "dvb_new", "ANSI names");
    const std::string pattern = out("sat*.xml");
    const int length = static_cast<int>(pattern.size());
    std::wstring wide_pattern(pattern.size(), L'\0');
    wide_pattern.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_ACP, 0, pattern.data(), length, wide_pattern.data(), length)));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide_pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return fail("ANSI names: the output is not listed");
    FindClose(search);
    if (std::wstring(found.cFileName) != L"sat\u20AC\u0161.xml")
        fail("ANSI names: the file system holds another name than sat U+20AC U+0161 .xml");
}

// Another program holds the output open without letting it be deleted, so it cannot be
// replaced: the box says so, the file keeps its bytes and no temporary file is left.
void output_held_open() {
    const std::string target = out("held.xml");
    {
        std::ofstream file(target, std::ios::binary);
        file << "held by another program";
    }
    HANDLE held = CreateFileA(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) return fail("held output: cannot hold it open");
    const std::vector<std::string> before = folder_names(work + "\\out");
    set_field(main_window, services_old_to_new - input_field_distance, in("services.xml"));
    set_field(main_window, services_old_to_new - output_field_distance, target);
    click(main_window, services_old_to_new);
    expect_box("ERROR:\r\n\r\nOutput-file couldn't be written !", "held output");
    CloseHandle(held);
    expect_equal(read_bytes(target), "held by another program", "held output");
    if (folder_names(work + "\\out") != before) fail("held output: the folder changed (a temporary was left)");
}

// A channel list converted onto itself: its input is closed before the output replaces it.
void channel_list_onto_itself() {
    CopyFileA(in("channels.dvb").c_str(), out("self.dvb").c_str(), FALSE);
    convert(dvb_to_xml_old, out("self.dvb"), out("self.dvb"), expected_status("dvb_old"));
    expect_no_box("channel list converted onto itself");
    expect_same_bytes(out("self.dvb"), "dvb_old", "channel list converted onto itself");
}

void browse_once() {
    click(main_window, 1005);
    HWND chooser = nullptr;
    wait_for([&] { return (chooser = find_dialog("Quorvel", main_window)) != nullptr; }, 60000);
    if (!chooser) return fail("browse: no file dialog");
    HWND name = GetDlgItem(chooser, 0x47C);
    if (!name) return fail("browse: the file dialog has no name field");
    // The name field is a combo box; the text goes into its edit part.
    HWND edit = FindWindowExA(name, nullptr, "Edit", nullptr);
    std::string chosen = in("channels.dvb");
    for (char& c : chosen)
        if (c == '/') c = '\\';
    DWORD_PTR result = 0;
    SendMessageTimeoutA(edit ? edit : name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()),
                        SMTO_ABORTIFHUNG, 5000, &result);
    click(chooser, IDOK);
    if (!wait_for([&] { return !IsWindow(chooser); })) fail("browse: the file dialog stayed open");
    wait_for([&] { return field(main_window, 1004) == chosen; });
    expect_equal(field(main_window, 1004), chosen, "browse: input field");
    expect_equal(field(main_window, 1007), chosen.substr(0, chosen.size() - 4) + "_new.xml", "browse: output field");
}

// ---------------------------------------------------------------------------------------
// Converting for other receivers (dialog 800)

HWND open_convert_dialog() {
    // The system menu's entry, as the window manager sends it.
    PostMessageA(main_window, WM_SYSCOMMAND, convert_menu_command, 0);
    return wait_for_dialog(std::string(export_dialog_template().caption));
}

// The files of expected\NAME and out\NAME: the same names, the same bytes.
void expect_same_folder(const std::string& name, const std::string& what) {
    const std::string expected = work + "\\expected\\" + name, written = out(name);
    const std::vector<std::string> names = folder_names(expected);
    if (names.empty()) return fail(what + ": quorvel-cli convert wrote nothing to compare with");
    if (folder_names(written) != names) fail(what + ": other files than quorvel-cli convert writes");
    for (const std::string& file : names)
        if (read_bytes(written + "\\" + file) != read_bytes(expected + "\\" + file))
            fail(what + ": " + file + " differs from what quorvel-cli convert writes");
}

// Picks the item with the keyboard, as a user does on the closed drop-down: Home, then down
// to it.
void choose_format(HWND dialog, std::size_t index) {
    HWND list = GetDlgItem(dialog, export_target_field_id);
    PostMessageA(list, WM_KEYDOWN, VK_HOME, 0);
    for (std::size_t i = 0; i < index; ++i) PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    const std::string item(receiver_formats[index].item);
    if (!wait_for([&] { return field(dialog, export_target_field_id) == item; }))
        fail("receiver format: \"" + field(dialog, export_target_field_id) + "\" chosen, expected \"" + item + "\"");
}

// Convert, then the count line in the dialog and on the main dialog's status line.
void convert_into(HWND dialog, const std::string& name) {
    set_field(dialog, export_result_id, "");
    CreateDirectoryA(out(name).c_str(), nullptr);
    set_field(dialog, export_folder_field_id, out(name));
    click(dialog, convert_button);
    const std::string count_line = expected_status(name);
    if (!wait_for([&] { return field(dialog, export_result_id) == count_line; }))
        fail(name + ": result line \"" + field(dialog, export_result_id) + "\", expected \"" + count_line + "\"");
    expect_equal(field(main_window, status_line_id), count_line, name + ": main status line");
    expect_no_box(name);
    expect_same_folder(name, name);
}

std::size_t format_index(Generation generation) {
    for (std::size_t i = 0; i < receiver_formats.size(); ++i)
        if (receiver_formats[i].generation == generation) return i;
    return 0;
}

void convert_for_other_receivers() {
    HWND dialog = open_convert_dialog();
    if (!dialog) return fail("convert: no dialog from the system menu's entry");
    check_controls(dialog, export_dialog_template());
    if (GetWindow(dialog, GW_OWNER) != main_window) fail("convert: the dialog is not owned by the main dialog");
    if (IsWindowEnabled(main_window)) fail("convert: the dialog is not modal");
    // Tab order: the table's, from the drop-down round to it again.
    {
        std::vector<int> order;
        HWND first = GetDlgItem(dialog, export_target_field_id);
        HWND at = first;
        do {
            order.push_back(GetDlgCtrlID(at));
            at = GetNextDlgTabItem(dialog, at, FALSE);
        } while (at && at != first && order.size() < 20);
        const std::vector<int> expected{816, 801, 802, 803, 804, 805, 806, 807, 808, 809, 1, 2};
        if (order != expected) fail("convert: tab order differs from the table");
        if (GetFocus() != nullptr && GetFocus() != first) fail("convert: the focus is not on the drop-down");
    }
    for (int id : {801, 803, 804, 806, 808, 810}) expect_equal(field(dialog, id), "", "convert: empty at first");
    expect_equal(field(dialog, export_target_field_id), std::string(receiver_formats[0].item),
                 "convert: the first format chosen at first");

    // A DVB list for current receivers without a position: its box, owned by the dialog,
    // and nothing written.
    CreateDirectoryA(out("api4").c_str(), nullptr);
    set_field(dialog, export_input_field_id, in("channels.dvb"));
    set_field(dialog, export_folder_field_id, out("api4"));
    click(dialog, convert_button);
    HWND box = wait_for_dialog("Quorvel", main_window);
    if (!box) {
        fail("convert: no box for an empty position");
    } else {
        expect_equal(field(box, 0xFFFF), "ERROR:\r\n\r\nNo satellite position specified !", "convert: empty position");
        if (GetWindow(box, GW_OWNER) != dialog) fail("convert: the box is not owned by the dialog");
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        wait_for([&] { return !IsWindow(box); });
    }
    if (!folder_names(out("api4")).empty()) fail("convert: a file was written without a position");

    // Through the Convert button: the files as quorvel-cli convert writes them, the count line
    // in the dialog and in the main dialog's status line, the dialog still open.
    set_field(dialog, export_position_field_id, "19.2E");
    convert_into(dialog, "api4");
    if (!IsWindow(dialog)) return fail("convert: the dialog closed after converting");

    // An api 4 services.xml and its ubouquets.xml, for enigma2; the enigma2 settings folder
    // so written, typed as the input, for current receivers (its bouquets come with it).
    set_field(dialog, export_input_field_id, in("api4\\services.xml"));
    set_field(dialog, export_position_field_id, "");
    set_field(dialog, export_bouquets_field_id, in("api4\\ubouquets.xml"));
    choose_format(dialog, format_index(Generation::enigma2));
    convert_into(dialog, "enigma2");
    set_field(dialog, export_input_field_id, in("enigma2"));
    set_field(dialog, export_bouquets_field_id, "");
    choose_format(dialog, format_index(Generation::api4));
    convert_into(dialog, "from_enigma2");
    // The same folder as a zip and as an ipk, typed as the input: read in memory by the
    // program's own libarchive, written as from the folder.
    set_field(dialog, export_input_field_id, in("enigma2.zip"));
    convert_into(dialog, "from_zip");
    set_field(dialog, export_input_field_id, in("enigma2.ipk"));
    choose_format(dialog, format_index(Generation::api3));
    convert_into(dialog, "from_ipk");

    // The api 4 files for the PC's lists and as a playlist for the receiver's streams, whose
    // host field the playlist alone asks for; then the PC's lists as the input.
    set_field(dialog, export_input_field_id, in("api4\\services.xml"));
    set_field(dialog, export_bouquets_field_id, in("api4\\ubouquets.xml"));
    choose_format(dialog, format_index(Generation::vdr));
    convert_into(dialog, "vdr");
    choose_format(dialog, format_index(Generation::dvbv5));
    convert_into(dialog, "dvbv5");
    choose_format(dialog, format_index(Generation::m3u));
    set_field(dialog, export_host_field_id, "192.168.0.10");
    convert_into(dialog, "m3u");
    set_field(dialog, export_bouquets_field_id, "");
    set_field(dialog, export_input_field_id, in("channels.conf"));
    choose_format(dialog, format_index(Generation::api4));
    convert_into(dialog, "from_vdr");
    set_field(dialog, export_input_field_id, in("Hotbird-13.0E.conf"));
    choose_format(dialog, format_index(Generation::enigma2));
    convert_into(dialog, "from_dvbv5");

    // The api 4 files for the new layout and for the old one.
    set_field(dialog, export_input_field_id, in("api4\\services.xml"));
    set_field(dialog, export_bouquets_field_id, in("api4\\ubouquets.xml"));
    choose_format(dialog, format_index(Generation::new_layout));
    convert_into(dialog, "new");
    choose_format(dialog, format_index(Generation::old_layout));
    convert_into(dialog, "old");

    // The folder picker, started beside the input, as the user would take it.
    set_field(dialog, export_folder_field_id, "");
    click(dialog, export_folder_browse);
    HWND picker = nullptr;
    wait_for([&] {
        return (picker = find_dialog_owned_by(dialog)) != nullptr;
    }, 60000);
    if (!picker) {
        fail("convert: no folder picker");
    } else {
        click(picker, IDOK);
        if (!wait_for([&] { return !IsWindow(picker); })) fail("convert: the folder picker stayed open");
        wait_for([&] { return !field(dialog, export_folder_field_id).empty(); });
        // The picker names the folder with the system's separators.
        auto backslashed = [](std::string path) {
            std::replace(path.begin(), path.end(), '/', '\\');
            return path;
        };
        expect_equal(backslashed(field(dialog, export_folder_field_id)), backslashed(in("api4")),
                     "convert: the folder picked");
    }

    // Escape closes it; the fields and the format keep their text for the next opening.
    PostMessageA(GetDlgItem(dialog, export_input_field_id), WM_KEYDOWN, VK_ESCAPE, 0);
    if (!wait_for([&] { return !IsWindow(dialog); })) return fail("convert: Escape did not close the dialog");
    if (!IsWindowEnabled(main_window)) fail("convert: the main dialog stayed disabled");
    dialog = open_convert_dialog();
    if (!dialog) return fail("convert: no dialog the second time");
    expect_equal(field(dialog, export_input_field_id), in("api4\\services.xml"), "convert: input kept");
    expect_equal(field(dialog, export_bouquets_field_id), in("api4\\ubouquets.xml"), "convert: bouquets kept");
    expect_equal(field(dialog, export_target_field_id),
                 std::string(receiver_formats[format_index(Generation::old_layout)].item), "convert: format kept");
    click(dialog, close_button);
    if (!wait_for([&] { return !IsWindow(dialog); })) fail("convert: Close did not close the dialog");
}

// ---------------------------------------------------------------------------------------
// The status line's ellipsis and tooltip

// Whether text is wider than the status line, measured in an invisible copy of the main
// dialog, which has its font at its size.
bool wider_than_status_line(const std::string& text) {
    HWND copy = invisible_copy(program_path, main_dialog_id);
    if (!copy) return false;
    HWND line = GetDlgItem(copy, status_line_id);
    RECT room{};
    GetClientRect(line, &room);
    RECT needed = room;
    HDC context = GetDC(line);
    HGDIOBJ font = SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(line, WM_GETFONT, 0, 0)));
    DrawTextA(context, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(context, font);
    ReleaseDC(line, context);
    DestroyWindow(copy);
    return needed.right - needed.left > room.right;
}

// The program's visible tooltip, or null.
HWND shown_tooltip() { return visible_window_of_class("tooltips_class32"); }

// The mouse away from the status line and back onto it; the tooltip that shows, or null.
HWND hover_status_line() {
    RECT line{};
    GetWindowRect(GetDlgItem(main_window, status_line_id), &line);
    SetCursorPos(line.right + 40, line.top - 60);
    Sleep(300);
    SetCursorPos(line.left + 30, (line.top + line.bottom) / 2);
    Sleep(50);
    SetCursorPos(line.left + 31, (line.top + line.bottom) / 2);
    HWND tip = nullptr;
    wait_for([&] { return (tip = shown_tooltip()) != nullptr; }, 4000);
    return tip;
}

void status_line_ends_in_an_ellipsis() {
    // The count line of the last conversion with bouquets, which is too long for the line.
    const std::string long_text = expected_status("old");
    expect_equal(field(main_window, status_line_id), long_text, "status line after converting");
    if (!wider_than_status_line(long_text))
        return fail("status line: the count line \"" + long_text + "\" fits; nothing to cut");
    const RECT before = client_rectangle(main_window, GetDlgItem(main_window, status_line_id));
    HWND tip = hover_status_line();
    if (!tip) fail("status line: no tooltip over the cut text");
    else expect_equal(text_of(tip), long_text, "status line: tooltip");
    const RECT after = client_rectangle(main_window, GetDlgItem(main_window, status_line_id));
    if (!EqualRect(&before, &after)) fail("status line: it moved or changed its size");

    // A text that fits has no tooltip.
    convert(dvb_to_xml_new, in("channels.dvb"), out("dvb_new.xml"), expected_status("dvb_new"));
    if (wider_than_status_line(expected_status("dvb_new"))) fail("status line: a short text is cut");
    tip = hover_status_line();
    if (tip && !text_of(tip).empty()) fail("status line: a tooltip \"" + text_of(tip) + "\" over a text that fits");
    SetCursorPos(0, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: end_to_end QUORVEL_EXE WORK_FOLDER\n");
        return 2;
    }
    program_path = argv[1];
    work = argv[2];
    const DWORD started = GetTickCount();

    start_program();
    phase("started");
    check_controls(main_window, main_dialog_template());
    for (int id = 1004; id <= 1033; id += 5)
        expect_equal(field(main_window, id) + field(main_window, id + 3), "", "fields empty at the start");
    phase("controls");
    run_the_six_conversions();
    phase("conversions");
    refuse_bad_input();
    names_outside_ascii();
    output_held_open();
    channel_list_onto_itself();
    phase("bad input");
    browse_once();
    phase("browse");
    convert_for_other_receivers();
    phase("convert for other receivers");
    status_line_ends_in_an_ellipsis();
    phase("status line");
    // Escape, as the dialog manager delivers it to the focused field.
    PostMessageA(GetDlgItem(main_window, 1004), WM_KEYDOWN, VK_ESCAPE, 0);
    expect_exit_code_one("Escape");

    start_program();
    PostMessageA(main_window, WM_SYSCOMMAND, SC_CLOSE, 0);
    expect_exit_code_one("close box");

    std::printf("%s: %d failure(s), %lu ms\n", failures ? "FAILED" : "passed", failures,
                static_cast<unsigned long>(GetTickCount() - started));
    return failures ? 1 : 0;
}
