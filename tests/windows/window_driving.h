// What the Windows test programs need to work another process's dialogs: texts, classes,
// waiting, and an invisible copy of a dialog template to convert its dialog units.
#pragma once

#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/dialog_layout.h"

namespace quorvel::testing {

// Sent with a timeout, so a hung program fails the test instead of hanging it.
inline std::string text_of(HWND window) {
    char buffer[4096] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                        &result);
    return buffer;
}

inline std::string class_of(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

inline bool wait_for(const std::function<bool()>& condition, DWORD timeout_ms = 15000) {
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > timeout_ms) return false;
        Sleep(20);
    }
    return true;
}

inline INT_PTR CALLBACK quiet_dialog_proc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Windows calls an enumeration callback with the stdcall convention on 32-bit, which a
// lambda does not have: every search over the top-level windows goes through this one.
struct WindowSearch {
    const std::function<bool(HWND)>* wanted;
    HWND found;
};

inline BOOL CALLBACK window_search_step(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (!(*search->wanted)(window)) return TRUE;
    search->found = window;
    return FALSE;
}

// The first top-level window that wanted accepts, or null.
inline HWND find_top_level_window(const std::function<bool(HWND)>& wanted) {
    WindowSearch search{&wanted, nullptr};
    EnumWindows(window_search_step, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline DWORD process_of(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return pid;
}

// An invisible copy of a program's own dialog template, made here (at this process's dpi,
// which is the program's): its base units are the program's, and MapDialogRect works only
// within one process.
inline HWND invisible_copy(const std::string& program, int dialog_id) {
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HRSRC found = module ? FindResourceA(module, MAKEINTRESOURCEA(dialog_id), MAKEINTRESOURCEA(5)) : nullptr;
    if (!found) {
        if (module) FreeLibrary(module);
        return nullptr;
    }
    const auto* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    std::vector<char> copy(bytes, bytes + SizeofResource(module, found));
    FreeLibrary(module);
    DWORD style;
    std::memcpy(&style, copy.data(), sizeof style);
    style &= ~WS_VISIBLE;
    std::memcpy(copy.data(), &style, sizeof style);
    return CreateDialogIndirectParamA(GetModuleHandleA(nullptr), reinterpret_cast<LPCDLGTEMPLATEA>(copy.data()),
                                      nullptr, quiet_dialog_proc, 0);
}

// Where the dialog manager puts a control of the template, in the dialog's client pixels:
// position and size are converted each on its own, as it converts them. copy: see
// invisible_copy.
inline RECT template_rectangle(HWND copy, const ControlTemplate& c) {
    RECT place{c.x, c.y, c.width, c.height};
    MapDialogRect(copy, &place);
    place.right += place.left;
    place.bottom += place.top;
    return place;
}

// Where a control of the dialog is, in the dialog's client pixels.
inline RECT client_rectangle(HWND dialog, HWND control) {
    RECT place{};
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

inline std::string rectangle_text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

}  // namespace quorvel::testing
