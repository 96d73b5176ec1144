#pragma once
// The show window, its GL context, the window procedure and the messages it handles.
#include <cstdint>

struct SDL_Window;
struct Platform;

// One global record, zero at load; a handle that was never obtained stays null.
struct WindowInfo {
    int VideoStarted;   // 1 once the platform's video layer is up (the window class)
    SDL_Window* Window; // the show window
    void* GlContext;    // the GL context made current on the main thread
};

constexpr int WindowWidth = 1920;  // client size and display mode, pixels
constexpr int WindowHeight = 1080; // pixels
constexpr int DisplayBitsPerPixel = 32;

// The messages the window procedure tells apart; the backend translates its own events into these.
enum MessageKind {
    MessageQuit,       // the quit message: ends the frame loop after the current frame
    MessageClose,      // the user closes the window
    MessageDestroy,    // the window is being destroyed
    MessageKeyDown,    // a key went down; WParam the key code
    MessageChar,       // a character was typed; WParam the character
    MessageSize,       // the client area changed; LParam width in the low 16 bits, height above them
    MessageSysCommand, // a system command; WParam the command
    MessageOther,      // anything else, for default handling
};

struct WindowMessage {
    MessageKind Kind;
    std::uint64_t WParam; // meaning depends on Kind
    std::int64_t LParam;  // meaning depends on Kind
};

constexpr std::uint64_t KeyEscape = 27;                  // Escape's key code and its character
constexpr std::uint64_t SysCommandScreenSave = 0xF140;   // the screen saver wants to start
constexpr std::uint64_t SysCommandMonitorPower = 0xF170; // the monitor wants to power down

// Window, display mode 1920x1080 at 32 bits, pixel format and GL context made current; 1 on success.
// A failed step returns 0 at once and leaves what was obtained for window_end.
int window_init();
// Releases what window_init obtained, in reverse; safe after a partial or failed window_init.
void window_end();
// Presents the back buffer, then sleeps 1 ms; used by the loading bar.
void window_swap();
// Handles one message: Escape and close post the quit message, screen-saver and monitor-power requests
// are refused, a size sets the viewport; everything else gets the platform's default handling.
std::int64_t window_proc(const Platform& platform, const WindowMessage& message);
