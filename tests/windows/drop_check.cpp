// Drops real files and a folder onto Quorvel.exe's dialogs from the X side, as a Linux file
// manager would under Wine, and checks which fields each drop filled.
// drop_check QUORVEL_EXE WORK   WORK: an empty folder, as a Unix path.
// The drops themselves come from the script that runs this program: for each it prints
//   drop<TAB>X<TAB>Y<TAB>UNIX_PATH[<TAB>UNIX_PATH...]
// with the screen point to drop at, and reads back one line, the dropping tool's exit code.
// Before them it prints display<TAB>DISPLAY<TAB>XAUTHORITY, the X display Wine draws on;
// Wine's screen coordinates are that display's, as its windows are not managed.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/dialog_layout.h"
#include "convert/control_ids.h"
#include "window_driving.h"

using namespace quorvel;
using namespace quorvel::testing;

namespace {

int failures = 0;
std::string program_path;
PROCESS_INFORMATION process{};

void fail(const std::string& what) {
    ++failures;
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
}

// A visible dialog of the program with this caption.
HWND find_dialog(std::string_view caption) {
    return find_top_level_window([&](HWND window) {
        return process_of(window) == process.dwProcessId && IsWindowVisible(window) &&
               class_of(window) == "#32770" && text_of(window) == caption;
    });
}

HWND wait_for_dialog(std::string_view caption) {
    HWND found = nullptr;
    wait_for([&] { return (found = find_dialog(caption)) != nullptr; });
    return found;
}

// Wine names every Unix path on drive Z:.
std::string windows_path(const std::string& unix_path) {
    std::string path = "Z:" + unix_path;
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// What a dialog's fields hold, by control id.
using Fields = std::map<int, std::string>;

// The dialog's fields and result line, all empty.
Fields empty_fields(const DialogTemplate& layout) {
    Fields fields;
    for (const ControlTemplate& control : layout.controls)
        if (control.kind == ControlKind::edit || control.kind == ControlKind::sunken_label ||
            control.id == export_result_id)
            fields[control.id] = "";
    return fields;
}

bool fields_are(HWND dialog, const Fields& expected) {
    for (const auto& [id, text] : expected)
        if (text_of(GetDlgItem(dialog, id)) != text) return false;
    return true;
}

// The screen point at the centre of a control, found from the layout table as a user would
// aim at what the dialog shows; false when the dialog put the control elsewhere.
bool aim_at(HWND dialog, HWND copy, const DialogTemplate& layout, int id, POINT& point) {
    for (const ControlTemplate& control : layout.controls) {
        if (control.id != id) continue;
        const RECT place = template_rectangle(copy, control);
        point = {(place.left + place.right) / 2, (place.top + place.bottom) / 2};
        ClientToScreen(dialog, &point);
        RECT shown{};
        GetWindowRect(GetDlgItem(dialog, id), &shown);
        if (PtInRect(&shown, point)) return true;
        fail("control " + std::to_string(id) + " is not where the layout table puts it: " + std::to_string(point.x) +
             "," + std::to_string(point.y) + " outside " + std::to_string(shown.left) + "," +
             std::to_string(shown.top) + " to " + std::to_string(shown.right) + "," + std::to_string(shown.bottom));
        return false;
    }
    fail("no control " + std::to_string(id) + " in the layout table");
    return false;
}

// Asks the script to drop the paths at the point; true when the drop was delivered.
bool drop(POINT at, std::initializer_list<std::string> unix_paths) {
    std::printf("drop\t%ld\t%ld", at.x, at.y);
    for (const std::string& path : unix_paths) std::printf("\t%s", path.c_str());
    std::printf("\n");
    std::fflush(stdout);
    char answer[32] = {};
    if (!std::fgets(answer, sizeof answer, stdin)) {
        fail("no answer to a drop request");
        std::exit(2);
    }
    std::string status = answer;
    status.erase(status.find_last_not_of("\r\n") + 1);
    return status == "0";
}

// One drop onto a control and the fields it should leave. A drop that should change nothing
// is not waited for: WM_DROPFILES is posted, so the next drop's fill, once seen, shows that
// the one before it was handled too, and the fields are compared then.
struct Step {
    const char* what;
    int aim;
    std::initializer_list<std::string> paths;
    Fields changes;
};

void run_steps(HWND dialog, const DialogTemplate& layout, std::initializer_list<Step> steps) {
    HWND copy = invisible_copy(program_path, layout.id);
    if (!copy) return fail("dialog " + std::to_string(layout.id) + ": no copy of its template");
    // A drop changes the fields it names and no other: each starts as the dialog shows it
    // (empty, but for a setting the program keeps, such as the playlist's host).
    Fields expected = empty_fields(layout);
    for (auto& [id, text] : expected) text = text_of(GetDlgItem(dialog, id));
    std::string since_check;
    for (const Step& step : steps) {
        std::printf("%s\n", step.what);
        std::fflush(stdout);
        since_check += since_check.empty() ? step.what : std::string("; ") + step.what;
        POINT at{};
        if (!aim_at(dialog, copy, layout, step.aim, at)) continue;
        if (!drop(at, step.paths)) {
            fail(std::string(step.what) + ": the drop was not delivered");
            continue;
        }
        if (step.changes.empty()) continue;
        for (const auto& [id, text] : step.changes) expected[id] = text;
        wait_for([&] { return fields_are(dialog, expected); }, 10000);
        // The drop's handler sets its fields one by one; a sent message is handled only
        // after it has returned, so nothing is read half-way.
        DWORD_PTR result = 0;
        SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
        for (const auto& [id, text] : expected) {
            const std::string shown = text_of(GetDlgItem(dialog, id));
            if (shown != text)
                fail("after " + since_check + ": field " + std::to_string(id) + " holds \"" + shown +
                     "\", expected \"" + text + "\"");
        }
        since_check.clear();
    }
    if (!since_check.empty()) fail("the steps end with a drop that is never checked: " + since_check);
    DestroyWindow(copy);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: drop_check QUORVEL_EXE WORK\n");
        return 2;
    }
    program_path = argv[1];
    const std::string work = argv[2];
    const std::string file = work + "/sat list.dvb";
    const std::string folder = work + "/out";
    const std::string windows_file = windows_path(file);
    const std::string stem = windows_file.substr(0, windows_file.size() - 4);
    const std::string windows_folder = windows_path(folder);
    const std::string settings = work + "/zapit";
    const std::string windows_settings = windows_path(settings);
    const std::string pack = work + "/e2 settings.ipk";
    const std::string windows_pack = windows_path(pack);
    // Only their kinds matter: nothing is converted.
    std::ofstream(windows_file, std::ios::binary) << "DVSO";
    std::ofstream(windows_pack, std::ios::binary) << "!<arch>\n";
    CreateDirectoryA(windows_folder.c_str(), nullptr);
    CreateDirectoryA(windows_settings.c_str(), nullptr);

    char display[256] = {}, authority[1024] = {};
    GetEnvironmentVariableA("DISPLAY", display, sizeof display);
    GetEnvironmentVariableA("XAUTHORITY", authority, sizeof authority);
    std::printf("display\t%s\t%s\n", display, authority);
    std::fflush(stdout);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string command = "\"" + program_path + "\"";
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        std::printf("FAILED: cannot start %s\n", program_path.c_str());
        return 2;
    }
    WaitForInputIdle(process.hProcess, 10000);
    const DialogTemplate& main_layout = main_dialog_template();
    HWND main_dialog = wait_for_dialog(main_layout.caption);
    if (!main_dialog) {
        std::printf("FAILED: no main dialog\n");
        TerminateProcess(process.hProcess, 3);
        return 2;
    }

    // The rows by their input and output fields: DVB to XML old 1009 and 1012 (1011 is its
    // "XML old" label), bouquets old to new 1014 and 1017, bouquets new to old 1019 and
    // 1022, services old to new 1024 and 1027, services new to old 1029 and 1032.
    run_steps(main_dialog, main_layout, {
        {"a file on an input field", 1014, {file}, {{1014, windows_file}, {1017, stem + "_new.xml"}}},
        {"a folder on an input field", 1024, {folder}, {}},
        {"a file on an output field", 1032, {file}, {{1032, windows_file}}},
        {"a file on a row's label", 1011, {file}, {{1009, windows_file}, {1012, stem + "_old.xml"}}},
        {"a folder and a file on an input field", 1019, {folder, file},
         {{1019, windows_file}, {1022, stem + "_old.xml"}}},
    });

    PostMessageA(main_dialog, WM_SYSCOMMAND, convert_menu_command, 0);
    const DialogTemplate& export_layout = export_dialog_template();
    HWND export_dialog = wait_for_dialog(export_layout.caption);
    if (!export_dialog) {
        fail("the export dialog did not open");
    } else {
        run_steps(export_dialog, export_layout, {
            // A receiver's settings folder is an input, and where its files go unless told.
            {"a settings folder on the input", export_input_field_id, {settings},
             {{export_input_field_id, windows_settings}, {export_folder_field_id, windows_settings}}},
            {"a folder on the output folder", export_folder_field_id, {folder},
             {{export_folder_field_id, windows_folder}}},
            {"a file on the position", export_position_field_id, {file}, {}},
            // The folder is kept: the input fills the output folder only while it is empty.
            {"a file on the input", export_input_field_id, {file}, {{export_input_field_id, windows_file}}},
            // A settings pack as published is an input like a list file.
            {"a settings pack on the input", export_input_field_id, {pack}, {{export_input_field_id, windows_pack}}},
            {"a file on the bouquets", export_bouquets_field_id, {file}, {{export_bouquets_field_id, windows_file}}},
        });
        PostMessageA(export_dialog, WM_CLOSE, 0, 0);
        if (!wait_for([&] { return !IsWindow(export_dialog); }))
            fail("the export dialog did not close");
    }

    PostMessageA(main_dialog, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) {
        fail("Quorvel.exe did not end");
        TerminateProcess(process.hProcess, 3);
    }
    std::printf("%s\n", failures ? "drop check FAILED" : "drop check passed");
    return failures ? 1 : 0;
}
