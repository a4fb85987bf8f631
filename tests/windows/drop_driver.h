// Drags a file onto a window the way Explorer does: an OLE drag of a CF_HDROP data object,
// carried by the mouse (SendInput) from a window of the driver's own and let go over the point.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace quorvel::testing {

namespace drop_detail {

// ole32 is loaded when the first drag starts, so a driver that drags links nothing more.
struct Ole {
    HRESULT(WINAPI* initialize)(LPVOID) = nullptr;
    void(WINAPI* uninitialize)() = nullptr;
    HRESULT(WINAPI* do_drag_drop)(IDataObject*, IDropSource*, DWORD, DWORD*) = nullptr;
    explicit operator bool() const { return initialize && uninitialize && do_drag_drop; }
};

inline Ole load_ole() {
    Ole ole;
    HMODULE module = LoadLibraryA("ole32.dll");
    if (!module) return ole;
    ole.initialize = reinterpret_cast<decltype(ole.initialize)>(reinterpret_cast<void*>(GetProcAddress(module, "OleInitialize")));
    ole.uninitialize =
        reinterpret_cast<decltype(ole.uninitialize)>(reinterpret_cast<void*>(GetProcAddress(module, "OleUninitialize")));
    ole.do_drag_drop =
        reinterpret_cast<decltype(ole.do_drag_drop)>(reinterpret_cast<void*>(GetProcAddress(module, "DoDragDrop")));
    return ole;
}

inline FORMATETC hdrop_format() { return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

inline bool is_hdrop(const FORMATETC* format) {
    return format && format->cfFormat == CF_HDROP && format->dwAspect == DVASPECT_CONTENT &&
           (format->tymed & TYMED_HGLOBAL) != 0;
}

// COM reference counting for the three small objects below; each lives on the dragging
// thread's stack or heap and deletes itself when the last reference goes.
template <typename Interface>
class Counted : public Interface {
public:
    virtual ~Counted() = default;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        if (id == __uuidof(IUnknown) || id == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> references_{1};
};

// The one format Explorer's data object is read for by a window that takes WM_DROPFILES.
class HdropFormats : public Counted<IEnumFORMATETC> {
public:
    HRESULT STDMETHODCALLTYPE Next(ULONG count, FORMATETC* formats, ULONG* fetched) override {
        ULONG given = 0;
        if (count > 0 && formats && next_ == 0) {
            formats[0] = hdrop_format();
            next_ = 1;
            given = 1;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        const bool past = next_ + count > 1;
        next_ = past ? 1 : next_ + count;
        return past ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** copy) override {
        if (!copy) return E_POINTER;
        auto* twin = new HdropFormats;
        twin->next_ = next_;
        *copy = twin;
        return S_OK;
    }

private:
    ULONG next_ = 0;
};

class HdropData : public Counted<IDataObject> {
public:
    explicit HdropData(std::string path) : path_(std::move(path)) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium) return E_POINTER;
        if (!is_hdrop(format)) return DV_E_FORMATETC;
        // DROPFILES, then the ANSI names, each ended by a zero byte, the list by one more.
        const SIZE_T size = sizeof(DROPFILES) + path_.size() + 2;
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (!memory) return E_OUTOFMEMORY;
        auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
        if (!files) {
            GlobalFree(memory);
            return E_OUTOFMEMORY;
        }
        files->pFiles = sizeof(DROPFILES);
        files->fWide = FALSE;
        std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), path_.c_str(), path_.size());
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return is_hdrop(format) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
        if (!formats) return E_POINTER;
        *formats = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        *formats = new HdropFormats;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    std::string path_;
};

// Lets go when the mouse has been released over the target; gives up after a while so that
// a drag the system never ends cannot hang the driver.
class ReleaseSource : public Counted<IDropSource> {
public:
    explicit ReleaseSource(const std::atomic<bool>& released) : released_(released), started_(GetTickCount()) {}

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD) override {
        if (escape || GetTickCount() - started_ > 20000) return DRAGDROP_S_CANCEL;
        return released_.load() ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    const std::atomic<bool>& released_;
    DWORD started_;
};

inline void send_mouse(DWORD flags, POINT at) {
    // Absolute positions run from 0 to 65535 across the primary screen.
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = MulDiv(at.x, 65535, width > 1 ? width - 1 : 1);
    input.mi.dy = MulDiv(at.y, 65535, height > 1 ? height - 1 : 1);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof input);
}

// Pumps this thread's messages until done() or the time is up.
template <typename Condition>
bool pump_until(Condition done, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeout_ms) return false;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        Sleep(10);
    }
    return true;
}

inline std::atomic<bool> source_pressed{false};

inline LRESULT CALLBACK source_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_LBUTTONDOWN) source_pressed = true;
    return DefWindowProcA(window, message, wparam, lparam);
}

// A small window of our own where the drag starts, as a file starts in Explorer's list,
// placed in a corner of the screen that the target does not cover.
inline HWND make_source_window(HWND target) {
    static const char* const class_name = "QuorvelDropSource";
    static const bool registered = [] {
        WNDCLASSA window_class{};
        window_class.lpfnWndProc = source_proc;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = class_name;
        return RegisterClassA(&window_class) != 0;
    }();
    if (!registered) return nullptr;
    constexpr int size = 48;
    RECT covered{};
    GetWindowRect(GetAncestor(target, GA_ROOT), &covered);
    int x = 0, y = 0;
    if (covered.left < size && covered.top < size) {
        x = GetSystemMetrics(SM_CXSCREEN) - size;
        y = GetSystemMetrics(SM_CYSCREEN) - size;
    }
    HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, class_name, "", WS_POPUP | WS_VISIBLE, x, y, size,
                                  size, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) UpdateWindow(window);
    return window;
}

}  // namespace drop_detail

// Presses the left button over a window of the driver's own, starts an OLE drag of path
// (CF_HDROP, ANSI) from there, moves the mouse onto screen_point over target_window in
// steps and releases it there. True when the drag ended in a drop that a window took;
// false at once when the point does not show target_window (the file would land elsewhere).
// Runs on a thread of its own, so the caller's COM state is left alone.
//
// Windows hands such a drag to a window that only called DragAcceptFiles as WM_DROPFILES.
// Wine's DoDragDrop (8.0, and 9.0 still) knows only windows that registered an OLE drop
// target, so there a WM_DROPFILES window never sees the drop and this returns false.
inline bool drop_file_onto(HWND target_window, POINT screen_point, const std::string& path) {
    bool delivered = false;
    if (GetAncestor(WindowFromPoint(screen_point), GA_ROOT) != GetAncestor(target_window, GA_ROOT)) return false;
    std::thread dragging([&] {
        using namespace drop_detail;
        const Ole ole = load_ole();
        if (!ole || FAILED(ole.initialize(nullptr))) return;
        HWND source = make_source_window(target_window);
        if (source) {
            RECT area{};
            GetWindowRect(source, &area);
            const POINT start{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
            source_pressed = false;
            send_mouse(0, start);
            Sleep(50);
            send_mouse(MOUSEEVENTF_LEFTDOWN, start);
            if (pump_until([] { return source_pressed.load(); }, 5000)) {
                std::atomic<bool> released{false};
                // The hand that carries the file: moves while the drag loop runs here.
                std::thread hand([&] {
                    constexpr int steps = 12;
                    for (int i = 1; i <= steps; ++i) {
                        send_mouse(0, {start.x + (screen_point.x - start.x) * i / steps,
                                       start.y + (screen_point.y - start.y) * i / steps});
                        Sleep(40);
                    }
                    // Resting on the target lets the system ask it what it would take.
                    Sleep(300);
                    send_mouse(MOUSEEVENTF_LEFTUP, screen_point);
                    Sleep(50);
                    released = true;
                });
                auto* data = new HdropData(path);
                auto* drop_source = new ReleaseSource(released);
                DWORD effect = DROPEFFECT_NONE;
                const HRESULT result = ole.do_drag_drop(data, drop_source, DROPEFFECT_COPY | DROPEFFECT_LINK, &effect);
                hand.join();
                data->Release();
                drop_source->Release();
                delivered = result == DRAGDROP_S_DROP && effect != DROPEFFECT_NONE;
            } else {
                send_mouse(MOUSEEVENTF_LEFTUP, start);
            }
            DestroyWindow(source);
        }
        ole.uninitialize();
    });
    dragging.join();
    return delivered;
}

}  // namespace quorvel::testing
