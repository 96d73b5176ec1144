// The Win32 window procedure and message pump, on a real show window (run under Wine by win_run.sh): each
// system message is sent the way Windows sends it, through the window class's procedure, and what the show
// must do is checked: quit posted or not, the result, the window kept, the viewport. Exit code: the failures.
#include "app/window.h"
#include "show/show_state.h"

#include <windows.h>

#include <GL/gl.h>

#include <cstdio>

namespace {

struct SentCase {
    const char* Name;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
    int Quits;      // 1 when the message must post the quit message
    LRESULT Result; // what the window procedure must return
};

// SC_CLOSE is an ordinary system command: its default handling closes the window, and so quits.
const SentCase SentCases[] = {
    {"Escape key-down", WM_KEYDOWN, VK_ESCAPE, 0, 1, 0},
    {"Escape character", WM_CHAR, 27, 0, 1, 0},
    {"another key-down", WM_KEYDOWN, 'A', 0, 0, 0},
    {"another character", WM_CHAR, 'a', 0, 0, 0},
    {"close", WM_CLOSE, 0, 0, 1, 0},
    {"destroy notice", WM_DESTROY, 0, 0, 1, 0},
    {"screen saver refused", WM_SYSCOMMAND, SC_SCREENSAVE, 0, 0, 0},
    {"monitor power-off refused", WM_SYSCOMMAND, SC_MONITORPOWER, 0, 0, 0},
    {"other system command: close", WM_SYSCOMMAND, SC_CLOSE, 0, 1, 0},
};

int Failures = 0;

void check(bool ok, const char* name, const char* what) {
    std::printf("%s %s: %s\n", ok ? "ok  " : "FAIL", name, what);
    if (!ok) ++Failures;
}

// Removes every quit message queued so far; 1 when there was one.
int take_quit() {
    int quit = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) quit = 1;
    return quit;
}

HWND show_window() {
    return reinterpret_cast<HWND>(Show.Window.Window);
}

void check_sent(const SentCase& c) {
    take_quit();
    const LRESULT result = SendMessageA(show_window(), c.Message, c.WParam, c.LParam);
    check(take_quit() == c.Quits, c.Name, c.Quits ? "posts the quit message" : "posts no quit message");
    check(result == c.Result, c.Name, "result");
    check(IsWindow(show_window()) != 0, c.Name, "the window stays until window_end");
}

void check_size() {
    const LPARAM size = MAKELPARAM(640, 480);
    SendMessageA(show_window(), WM_SIZE, SIZE_RESTORED, size);
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    check(viewport[0] == 0 && viewport[1] == 0 && viewport[2] == 640 && viewport[3] == 480, "size",
          "viewport 0 0 640 480");
    SendMessageA(show_window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(1920, 1080));
}

// A posted Escape reaches the window procedure through the platform's pump, and the quit message it posts is
// seen by the same drain, as the frame loop drains.
void check_pump() {
    take_quit();
    const Platform& platform = show_platform();
    PostMessageA(show_window(), WM_KEYDOWN, VK_ESCAPE, 0);
    int quits = 0;
    int messages = 0;
    WindowMessage message;
    while (platform.peek_message(&message) && messages < 1000) {
        ++messages;
        if (message.Kind == MessageQuit) ++quits;
        window_proc(platform, message);
    }
    check(quits == 1, "pump", "a posted Escape gives one quit message in the same drain");
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command) {
    (void)instance;
    (void)previous;
    (void)command_line;
    (void)show_command;
    reset_show_state();
    if (!window_init()) {
        std::printf("FAIL window_init\n");
        window_end();
        return 100;
    }
    GLint viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    check(viewport[2] == 1920 && viewport[3] == 1080, "window_init", "the viewport is the whole client area");
    for (const SentCase& c : SentCases) check_sent(c);
    check_size();
    check_pump();
    const HWND window = show_window();
    window_end();
    check(IsWindow(window) == 0, "window_end", "destroys the window");
    std::fflush(stdout);
    return Failures;
}
