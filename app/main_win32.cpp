#include "app/intro.h"

#include <windows.h>

// The Windows GUI entry of each of the three programs, compiled with its own ZAVOV_QUALITY. The runtime's
// start-up code calls it and ends the process with its result; the four arguments are not used.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command) {
    (void)instance;
    (void)previous;
    (void)command_line;
    (void)show_command;
    return intro_main(ZAVOV_QUALITY);
}
