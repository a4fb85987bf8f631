// Entry point of Quorvel.exe: the main dialog is the whole program.
#include "app/win32/front.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    return quorvel::win32::run_program(instance);
}
