// Reads the manifest of Quorvel.exe and quorvel-cli.exe as Windows itself reads it, and
// starts Quorvel.exe at the screen's dpi: every control of the main dialog where the layout
// table puts it at that scale, the dialogs on Common Controls 6, the logo below the
// fields, whole inside the client area where there is room for it, and dialog 800's
// controls apart from each other.
// manifest_check DPI QUORVEL_EXE QUORVEL_CLI_EXE
// The dpi is the Wine prefix's LogPixels: a run that finds another one sets it and starts
// itself again, since a process reads it once, when it starts. Windows itself changes it
// only at the next logon, so there a run at another dpi is skipped (exit code 77).
#include <windows.h>

#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dialog_layout.h"
#include "window_driving.h"

using namespace quorvel;
using namespace quorvel::testing;

namespace {

int failures = 0;

void fail(const std::string& what) {
    ++failures;
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
}

std::string narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring lower(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::wstring trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

int screen_dpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// ---------------------------------------------------------------------------------------
// The manifest

// The supported Windows versions the manifest must name.
struct NamedVersion {
    const char* name;
    GUID id;
};
const NamedVersion supported_versions[] = {
    {"Vista", {0xe2011457, 0x1546, 0x43c5, {0xa5, 0xfe, 0x00, 0x8d, 0xee, 0xe3, 0xd3, 0xf0}}},
    {"7", {0x35138b9a, 0x5d96, 0x4fbd, {0x8e, 0x2d, 0xa2, 0x44, 0x02, 0x25, 0xf9, 0x3a}}},
    {"8", {0x4a2f28e3, 0x53b9, 0x4441, {0xba, 0x9c, 0xd6, 0x9d, 0x4a, 0x4a, 0x6e, 0x38}}},
    {"8.1", {0x1f676c76, 0x80e1, 0x4239, {0x95, 0xbb, 0x83, 0xd0, 0xf6, 0xd0, 0xda, 0x78}}},
    {"10 and 11", {0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}}},
};

// The operating-system GUIDs of the compatibility section. Windows 10 added a 64-bit
// field to each element, which also moves the array to an 8-byte boundary; the size the
// call reports tells which layout this system writes.
std::vector<GUID> supported_os(HANDLE context, const std::string& name) {
    std::vector<unsigned char> buffer(8192);
    SIZE_T written = 0;
    if (!QueryActCtxW(0, context, nullptr, CompatibilityInformationInActivationContext, buffer.data(),
                      buffer.size(), &written)) {
        fail(name + ": no compatibility section (error " + std::to_string(GetLastError()) + ")");
        return {};
    }
    DWORD count = 0;
    std::memcpy(&count, buffer.data(), sizeof count);
    std::size_t offset = 0, stride = 0;
    if (written == 4 + count * 20) {
        offset = 4, stride = 20;
    } else if (written == 8 + count * 32) {
        offset = 8, stride = 32;
    } else {
        fail(name + ": compatibility section of " + std::to_string(written) + " bytes for " + std::to_string(count) +
             " elements");
        return {};
    }
    std::vector<GUID> found;
    for (DWORD i = 0; i < count; ++i) {
        const unsigned char* element = buffer.data() + offset + i * stride;
        DWORD type = 0;
        std::memcpy(&type, element + sizeof(GUID), sizeof type);
        if (type != ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS) continue;
        GUID id;
        std::memcpy(&id, element, sizeof id);
        found.push_back(id);
    }
    return found;
}

std::wstring setting(HANDLE context, const wchar_t* space, const wchar_t* name) {
    wchar_t value[256] = {};
    SIZE_T written = 0;
    if (!QueryActCtxSettingsW(0, context, space, name, value, 255, &written)) return L"(none)";
    return value;
}

struct Assembly {
    std::wstring identity;   // as Windows encodes it: name,attribute="value",...
    std::wstring directory;  // its folder in the side-by-side store
};

std::vector<Assembly> assemblies(HANDLE context) {
    std::vector<Assembly> found;
    // The answer carries the program's own paths after the structure.
    std::vector<unsigned char> detail(65536);
    SIZE_T written = 0;
    if (!QueryActCtxW(0, context, nullptr, ActivationContextDetailedInformation, detail.data(), detail.size(),
                      &written))
        return found;
    const DWORD count = reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(detail.data())->ulAssemblyCount;
    for (DWORD index = 1; index <= count; ++index) {
        std::vector<unsigned char> buffer(8192);
        if (!QueryActCtxW(0, context, &index, AssemblyDetailedInformationInActivationContext, buffer.data(),
                          buffer.size(), &written))
            continue;
        const auto* assembly = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
        Assembly entry;
        if (assembly->lpAssemblyEncodedAssemblyIdentity) entry.identity = assembly->lpAssemblyEncodedAssemblyIdentity;
        if (assembly->lpAssemblyDirectoryName) entry.directory = assembly->lpAssemblyDirectoryName;
        found.push_back(entry);
    }
    return found;
}

// The value of attribute name in an encoded identity, empty when it has none.
std::wstring identity_value(const std::wstring& identity, const std::wstring& name) {
    const std::wstring key = L"," + lower(name) + L"=\"";
    const std::wstring low = lower(identity);
    const auto at = low.find(key);
    if (at == std::wstring::npos) return {};
    const auto start = at + key.size();
    const auto end = identity.find(L'"', start);
    return end == std::wstring::npos ? std::wstring() : identity.substr(start, end - start);
}

// The Common Controls 6 assembly the manifest brings in; its folder, empty when none.
std::wstring check_manifest(const std::string& path) {
    const std::string name = path.substr(path.find_last_of("\\/") + 1);
    HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) {
        fail(name + ": cannot be read");
        return {};
    }
    // Where the loader looks for a program's manifest: type 24, number 1.
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    FreeLibrary(module);
    if (size == 0) {
        fail(name + ": no manifest resource (type 24, number 1)");
        return {};
    }

    // A manifest that does not parse stops the program before it starts, with a
    // side-by-side error; here the same parser reads it.
    ACTCTXA request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = path.c_str();
    request.lpResourceName = MAKEINTRESOURCEA(1);
    HANDLE context = CreateActCtxA(&request);
    if (context == INVALID_HANDLE_VALUE) {
        fail(name + ": the manifest does not make an activation context (error " + std::to_string(GetLastError()) +
             ")");
        return {};
    }

    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
    SIZE_T written = 0;
    if (!QueryActCtxW(0, context, nullptr, RunlevelInformationInActivationContext, &level, sizeof level, &written))
        fail(name + ": no run level");
    else if (level.RunLevel != ACTCTX_RUN_LEVEL_AS_INVOKER || level.UiAccess != 0)
        fail(name + ": run level " + std::to_string(level.RunLevel) + ", uiAccess " + std::to_string(level.UiAccess) +
             ", expected asInvoker without uiAccess");

    const std::vector<GUID> versions = supported_os(context, name);
    for (const NamedVersion& version : supported_versions)
        if (std::none_of(versions.begin(), versions.end(),
                         [&](const GUID& id) { return IsEqualGUID(id, version.id) != 0; }))
            fail(name + ": Windows " + version.name + " not among the supported versions");

    // System aware where only dpiAware is known; per monitor v2 first where dpiAwareness
    // is, falling back to system awareness, never to none.
    const std::wstring aware = trimmed(setting(context, nullptr, L"dpiAware"));
    if (lower(aware) != L"true") fail(name + ": dpiAware is \"" + narrow(aware) + "\", expected \"true\"");
    const std::wstring awareness =
        setting(context, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness");
    std::vector<std::wstring> entries;
    for (std::size_t from = 0; from <= awareness.size();) {
        const auto comma = std::min(awareness.find(L',', from), awareness.size());
        entries.push_back(lower(trimmed(awareness.substr(from, comma - from))));
        from = comma + 1;
    }
    if (entries.empty() || entries.front() != L"permonitorv2")
        fail(name + ": dpiAwareness \"" + narrow(awareness) + "\" does not start with PerMonitorV2");
    if (std::find(entries.begin(), entries.end(), L"system") == entries.end())
        fail(name + ": dpiAwareness \"" + narrow(awareness) + "\" has no fall-back to system");
    if (std::find(entries.begin(), entries.end(), L"unaware") != entries.end())
        fail(name + ": dpiAwareness \"" + narrow(awareness) + "\" names unaware");

    std::wstring controls_folder;
    for (const Assembly& assembly : assemblies(context)) {
        if (lower(assembly.identity.substr(0, assembly.identity.find(L','))) != L"microsoft.windows.common-controls")
            continue;
        const std::wstring version = identity_value(assembly.identity, L"version");
        if (version.rfind(L"6.", 0) != 0)
            fail(name + ": Common Controls " + narrow(version) + ", expected version 6");
        if (lower(identity_value(assembly.identity, L"publicKeyToken")) != L"6595b64144ccf1df")
            fail(name + ": Common Controls with another public key token: " + narrow(assembly.identity));
        controls_folder = assembly.directory;
    }
    if (controls_folder.empty()) fail(name + ": the manifest brings in no Common Controls assembly");
    ReleaseActCtx(context);
    return controls_folder;
}

// ---------------------------------------------------------------------------------------
// The main dialog at this dpi

PROCESS_INFORMATION process{};

HWND find_dialog(std::string_view caption) {
    return find_top_level_window([&](HWND window) {
        char text[128] = {};
        GetWindowTextA(window, text, sizeof text);
        return process_of(window) == process.dwProcessId && IsWindowVisible(window) && caption == text;
    });
}

HWND find_main_dialog() { return find_dialog(main_dialog_template().caption); }

// Dialog 800, opened from the system menu: every control inside the client area and no two
// sharing a pixel, the drop-down closed as Windows sizes it from the font at this dpi.
void check_convert_dialog(HWND main) {
    PostMessageA(main, WM_SYSCOMMAND, convert_menu_command, 0);
    const DialogTemplate& layout = export_dialog_template();
    HWND dialog = nullptr;
    for (int attempt = 0; attempt < 750 && !(dialog = find_dialog(layout.caption)); ++attempt) Sleep(20);
    if (!dialog) return fail("dialog 800 did not open");
    RECT client{};
    GetClientRect(dialog, &client);
    std::vector<std::pair<int, RECT>> placed;
    for (HWND control = GetWindow(dialog, GW_CHILD); control; control = GetWindow(control, GW_HWNDNEXT))
        placed.push_back({GetDlgCtrlID(control), client_rectangle(dialog, control)});
    if (placed.size() != layout.controls.size())
        fail("dialog 800 has " + std::to_string(placed.size()) + " controls, the table " +
             std::to_string(layout.controls.size()));
    for (std::size_t i = 0; i < placed.size(); ++i) {
        RECT inside;
        if (!IntersectRect(&inside, &placed[i].second, &client) || !EqualRect(&inside, &placed[i].second))
            fail("dialog 800: control " + std::to_string(placed[i].first) + " at " +
                 rectangle_text(placed[i].second) + " leaves the client area " + rectangle_text(client));
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            RECT overlap;
            if (IntersectRect(&overlap, &placed[i].second, &placed[j].second))
                fail("dialog 800: control " + std::to_string(placed[i].first) + " at " +
                     rectangle_text(placed[i].second) + " overlaps control " + std::to_string(placed[j].first) +
                     " at " + rectangle_text(placed[j].second));
        }
    }
    std::printf("dialog 800: %zu controls in a client area of %ldx%ld, none overlapping\n", placed.size(),
                client.right, client.bottom);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    for (int attempt = 0; attempt < 750 && IsWindow(dialog); ++attempt) Sleep(20);
}

// The controls' rectangles in the dialog's client pixels, in creation order, each
// checked against the table; false when the dialog does not hold the table's controls.
bool check_rectangles(HWND dialog, HWND copy, std::vector<RECT>& rectangles) {
    const DialogTemplate& layout = main_dialog_template();
    RECT client{}, size{0, 0, layout.width, layout.height};
    GetClientRect(dialog, &client);
    MapDialogRect(copy, &size);
    if (client.right != size.right || client.bottom != size.bottom)
        fail("client area " + rectangle_text(client) + ", expected " + rectangle_text(size));

    HWND control = GetWindow(dialog, GW_CHILD);
    for (std::size_t i = 0; i < layout.controls.size(); ++i, control = GetWindow(control, GW_HWNDNEXT)) {
        const ControlTemplate& c = layout.controls[i];
        const std::string what = "control " + std::to_string(i) + " (id " + std::to_string(c.id) + ")";
        if (!control) {
            fail(what + ": missing");
            return false;
        }
        if (GetDlgCtrlID(control) != c.id) fail(what + ": id " + std::to_string(GetDlgCtrlID(control)));
        const RECT want = template_rectangle(copy, c), got = client_rectangle(dialog, control);
        if (!EqualRect(&want, &got))
            fail(what + ": rectangle " + rectangle_text(got) + ", expected " + rectangle_text(want));
        rectangles.push_back(got);
    }
    if (control) fail("more controls than the table has");
    return !control;
}

struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> data;  // top-down rows, 0x00RRGGBB
    std::uint32_t at(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
};

// A copy of width x height pixels of source from (x, y), or of the bitmap drawn at 0, 0.
Pixels copy_pixels(HDC source, int x, int y, int width, int height, HBITMAP bitmap = nullptr) {
    Pixels pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP target = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!memory || !target) return pixels;
    HGDIOBJ previous = SelectObject(memory, target);
    if (bitmap) {
        HDC image = CreateCompatibleDC(source);
        HGDIOBJ previous_image = SelectObject(image, bitmap);
        BitBlt(memory, 0, 0, width, height, image, 0, 0, SRCCOPY);
        SelectObject(image, previous_image);
        DeleteDC(image);
    } else {
        BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    }
    GdiFlush();
    pixels.width = width, pixels.height = height;
    const auto* words = static_cast<const std::uint32_t*>(bits);
    pixels.data.assign(words, words + static_cast<std::size_t>(width) * height);
    for (auto& word : pixels.data) word &= 0xFFFFFF;
    SelectObject(memory, previous);
    DeleteObject(target);
    DeleteDC(memory);
    return pixels;
}

// Where the image's first rows are seen in the picture; x -1 when nowhere.
POINT find_image(const Pixels& picture, const Pixels& image, int rows) {
    for (int y = 0; y + rows <= picture.height; ++y)
        for (int x = 0; x + image.width <= picture.width; ++x) {
            bool same = true;
            for (int row = 0; row < rows && same; ++row)
                same = std::memcmp(&picture.data[static_cast<std::size_t>(y + row) * picture.width + x],
                                   &image.data[static_cast<std::size_t>(row) * image.width],
                                   image.width * sizeof(std::uint32_t)) == 0;
            if (same) return {x, y};
        }
    return {-1, -1};
}

// The logo as the program draws it: the same bitmap, loaded with the same colour mapping.
Pixels logo_pixels(const std::string& program) {
    HMODULE module = LoadLibraryExA(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module) return {};
    auto* bitmap = static_cast<HBITMAP>(LoadImageA(module, MAKEINTRESOURCEA(logo_bitmap_id), IMAGE_BITMAP,
                                                   logo_width, logo_height,
                                                   LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT));
    FreeLibrary(module);
    if (!bitmap) return {};
    HDC screen = GetDC(nullptr);
    Pixels pixels = copy_pixels(screen, 0, 0, logo_width, logo_height, bitmap);
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    return pixels;
}

// The logo sits in the strip below the lowest group box, right-aligned, clear of every
// field, label and button, whole wherever that strip is high enough for it; where it is
// not, the logo is not drawn at all.
void check_logo(HWND dialog, const std::string& program, const std::vector<RECT>& controls) {
    const Pixels logo = logo_pixels(program);
    if (logo.data.empty()) return fail("the logo cannot be loaded from the program");
    RECT client{};
    GetClientRect(dialog, &client);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    const auto& table = main_dialog_template().controls;
    LONG groups_bottom = 0;
    for (std::size_t i = 0; i < controls.size(); ++i)
        if (table[i].kind == ControlKind::group_box) groups_bottom = std::max(groups_bottom, controls[i].bottom);
    const int rows = std::min<int>(logo.height, client.bottom - groups_bottom);
    if (rows <= 0) return fail("no room below the group boxes");
    if (rows < logo.height) {
        std::printf("%d of the logo's %d rows fit below the group boxes: no logo\n", rows, logo.height);
        Sleep(1500);  // long after the first paint
        HDC screen = GetDC(nullptr);
        const Pixels picture = copy_pixels(screen, origin.x, origin.y, client.right, client.bottom);
        ReleaseDC(nullptr, screen);
        if (find_image(picture, logo, rows).x >= 0) fail("a cut logo is drawn where the whole one does not fit");
        return;
    }

    // Painted after the dialog shows; looked for until then, on the screen as users see it.
    POINT found{-1, -1};
    for (int attempt = 0; attempt < 50 && found.x < 0; ++attempt) {
        Sleep(100);
        HDC screen = GetDC(nullptr);
        const Pixels picture = copy_pixels(screen, origin.x, origin.y, client.right, client.bottom);
        ReleaseDC(nullptr, screen);
        found = find_image(picture, logo, rows);
    }
    if (found.x < 0)
        return fail("the logo's first " + std::to_string(rows) + " rows are not seen in the client area " +
                    rectangle_text(client));
    const RECT place{found.x, found.y, found.x + logo.width, found.y + rows};
    std::printf("logo at %s in a client area of %ldx%ld\n", rectangle_text(place).c_str(), client.right,
                client.bottom);
    if (place.right != client.right - logo_right_margin)
        fail("the logo ends at x " + std::to_string(place.right) + ", expected " +
             std::to_string(client.right - logo_right_margin));
    if (place.top < groups_bottom)
        fail("the logo starts at y " + std::to_string(place.top) + ", over the group box that ends at " +
             std::to_string(groups_bottom));
    for (std::size_t i = 0; i < controls.size(); ++i) {
        RECT overlap;
        if (table[i].kind != ControlKind::group_box && IntersectRect(&overlap, &place, &controls[i]))
            fail("the logo " + rectangle_text(place) + " covers control " + std::to_string(i) + " (id " +
                 std::to_string(table[i].id) + ") at " + rectangle_text(controls[i]));
    }
}

// The program's comctl32.dll is the one from the folder of the assembly its manifest names.
void check_common_controls(const std::wstring& folder) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process.dwProcessId);
    if (snapshot == INVALID_HANDLE_VALUE) return fail("the program's modules cannot be listed");
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    std::wstring loaded;
    for (BOOL more = Module32FirstW(snapshot, &module); more; more = Module32NextW(snapshot, &module))
        if (lower(module.szModule) == L"comctl32.dll") loaded = module.szExePath;
    CloseHandle(snapshot);
    if (loaded.empty()) return fail("the program has not loaded comctl32.dll");
    const std::wstring path = lower(loaded);
    const std::wstring folder_part = path.substr(0, path.find_last_of(L'\\'));
    const std::wstring parent = folder_part.substr(folder_part.find_last_of(L'\\') + 1);
    if (folder.empty() || parent != lower(folder))
        fail("the program's comctl32.dll is " + narrow(loaded) + ", not the one of Common Controls 6 (" +
             narrow(folder) + ")");
}

// Every one-line label of dialog 800 shows its whole text within its width at this dpi,
// measured in an invisible copy of the dialog, which has its font at its size.
void check_convert_labels(const std::string& program) {
    HWND copy = invisible_copy(program, export_dialog_id);
    if (!copy) return fail("no copy of dialog 800's template");
    int measured = 0;
    for (const ControlTemplate& c : export_dialog_template().controls) {
        if (c.kind != ControlKind::label || c.text.empty() || c.height >= 16) continue;
        HWND label = GetDlgItem(copy, c.id);
        RECT room{}, needed{};
        GetClientRect(label, &room);
        const std::string text = text_of(label);
        HDC context = GetDC(label);
        HGDIOBJ font = SelectObject(context, reinterpret_cast<HFONT>(SendMessageA(label, WM_GETFONT, 0, 0)));
        DrawTextA(context, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(context, font);
        ReleaseDC(label, context);
        ++measured;
        if (needed.right > room.right)
            fail("dialog 800: label " + std::to_string(c.id) + " \"" + text + "\" needs " +
                 std::to_string(needed.right) + " pixels, it has " + std::to_string(room.right));
    }
    if (measured == 0) fail("dialog 800: no label measured");
    std::printf("dialog 800: %d labels fit their width\n", measured);
    DestroyWindow(copy);
}

void check_window(const std::string& program, const std::wstring& controls_folder) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    std::string command = "\"" + program + "\"";
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return fail("cannot start " + program);
    WaitForInputIdle(process.hProcess, 10000);
    HWND dialog = nullptr;
    for (int attempt = 0; attempt < 750 && !(dialog = find_main_dialog()); ++attempt) Sleep(20);
    if (!dialog) {
        fail("no main dialog");
    } else {
        HWND copy = invisible_copy(program, main_dialog_template().id);
        std::vector<RECT> rectangles;
        if (!copy) fail("no copy of the main dialog's template");
        else if (check_rectangles(dialog, copy, rectangles))
            check_logo(dialog, program, rectangles);
        if (copy) DestroyWindow(copy);
        check_common_controls(controls_folder);
        check_convert_dialog(dialog);
        check_convert_labels(program);
        PostMessageA(dialog, WM_CLOSE, 0, 0);
    }
    if (WaitForSingleObject(process.hProcess, 15000) != WAIT_OBJECT_0) {
        fail("the program did not end");
        TerminateProcess(process.hProcess, 3);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
}

constexpr int skipped = 77;

// Sets the prefix's dpi and runs this program again, which then starts at it; its exit code.
int again_at(int dpi) {
    if (!GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version")) {
        std::printf("skipped: this Windows runs at %d dpi, not at %d\n", screen_dpi(), dpi);
        return skipped;
    }
    char restarted[4] = {};
    if (GetEnvironmentVariableA("QUORVEL_DPI_SET", restarted, sizeof restarted) > 0) {
        std::printf("FAILED: the screen has %d dpi after LogPixels was set to %d\n", screen_dpi(), dpi);
        return 1;
    }
    HKEY key = nullptr;
    const DWORD value = static_cast<DWORD>(dpi);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS ||
        RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) !=
            ERROR_SUCCESS) {
        std::printf("FAILED: cannot set LogPixels\n");
        return 1;
    }
    RegCloseKey(key);
    SetEnvironmentVariableA("QUORVEL_DPI_SET", "1");
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    std::string command = GetCommandLineA();
    std::fflush(stdout);
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        std::printf("FAILED: cannot start again\n");
        return 1;
    }
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return static_cast<int>(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || std::atoi(argv[1]) < 96) {
        std::printf("usage: manifest_check DPI QUORVEL_EXE QUORVEL_CLI_EXE\n");
        return 2;
    }
    const int dpi = std::atoi(argv[1]);
    const std::string program = argv[2], cli = argv[3];
    // As aware as the program, so the copy of its dialog here is measured in the same pixels.
    SetProcessDPIAware();
    if (screen_dpi() != dpi) return again_at(dpi);

    const std::wstring controls_folder = check_manifest(program);
    check_manifest(cli);
    check_window(program, controls_folder);

    std::printf("%s at %d dpi: %d failure(s)\n", failures ? "FAILED" : "passed", dpi, failures);
    return failures ? 1 : 0;
}
