// Entry point of Quorvel.exe: the main dialog is the whole program.
#include <windows.h>

#include <commctrl.h>

#include "app/win32/front.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // The manifest asks for Common Controls 6; registering its classes before the first
    // dialog makes the dialogs' buttons, fields and labels the themed ones on every Windows
    // that has them, not only where the loader happens to do it on first use; the status
    // line's tooltip is one of the bar classes.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    return quorvel::win32::run_program(instance);
}
