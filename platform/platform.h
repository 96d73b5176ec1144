#pragma once
// The platform contract: everything the show asks of the operating system, as one table of functions.
// The show's own steps (start-up, music, frames) are not here; only what an OS provides.
//
// To add a backend: write one file platform_<name>.cpp that defines a `const Platform NativePlatform` filling
// every row below (keep its OS types inside that file: the handles in WindowInfo are opaque), and choose the
// file in platform/CMakeLists.txt. Nothing else changes. Tests fill the table with fakes of their own.
#include <cstdint>

struct PlatformWindow;  // the backend's window, opaque to the rest of the program
struct PlatformContext; // the backend's GL context, opaque to the rest of the program

// What a window_open call leaves behind; zero at load, and a handle that was never obtained stays null.
struct WindowInfo {
    int VideoStarted;         // 1 once the platform's video layer is up (the window class)
    PlatformWindow* Window;   // the window
    PlatformContext* Context; // the GL context made current on the calling thread
};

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

// Key codes in MessageKeyDown's WParam: the Win32 virtual-key values, which the SDL backend translates to.
// Keys not listed here (and not a digit or a letter, whose codes are '0'-'9' and 'A'-'Z') give 0.
constexpr std::uint64_t KeyEscape = 27; // Escape's key code and its character
constexpr std::uint64_t KeyTab = 0x09;
constexpr std::uint64_t KeySpace = 0x20;
constexpr std::uint64_t KeyPageUp = 0x21;
constexpr std::uint64_t KeyPageDown = 0x22;
constexpr std::uint64_t KeyEnd = 0x23;
constexpr std::uint64_t KeyHome = 0x24;
constexpr std::uint64_t KeyLeft = 0x25;
constexpr std::uint64_t KeyUp = 0x26;
constexpr std::uint64_t KeyRight = 0x27;
constexpr std::uint64_t KeyDown = 0x28;
constexpr std::uint64_t KeyPeriod = 0xBE;
constexpr std::uint64_t SysCommandScreenSave = 0xF140;   // the screen saver wants to start
constexpr std::uint64_t SysCommandMonitorPower = 0xF170; // the monitor wants to power down

// How a window is shown; the backend decides what each means on its system.
enum WindowStyle {
    WindowFullscreen, // switches the display to the window's size and bits, hides the cursor, no screen saver
    WindowResizable,  // an ordinary desktop window the user may resize (viewers)
    WindowHidden,     // never shown; for drawing offline (tools)
};

struct Platform;

// The window procedure: how the program answers one message. A backend whose system dispatches messages
// to the window itself (Win32) calls it from there; the others hand every message to the frame loop.
typedef std::int64_t (*WindowProcedure)(const Platform& platform, const WindowMessage& message);

// What the caller needs of a window; the pixel format is a request the backend may come closest to.
struct WindowRequest {
    const char* Title;
    int Width;     // client width, pixels
    int Height;    // client height, pixels
    int ColorBits; // colour bits a pixel, alpha included (also the display mode's bits when full screen)
    int AlphaBits; // alpha bits of the back buffer
    int DepthBits; // depth bits asked for; fewer are taken where the driver has no such buffer
    WindowStyle Style;
    WindowProcedure Procedure; // the window procedure; null where the caller handles no messages
};

// One row per function a backend provides.
struct Platform {
    // Window, display mode and GL context as the request asks (closest pixel format), made current; 1 if up.
    int (*window_open)(WindowInfo* window, const WindowRequest& request);
    // Releases what window_open obtained, in reverse, display mode included; safe after a partial open.
    void (*window_close)(WindowInfo* window);
    // GL look-up: a GL function by name, null when the current context does not offer it.
    void* (*gl_lookup)(const char* name);
    // Messages: takes the next queued message; 0 when the queue is empty.
    int (*peek_message)(WindowMessage* message);
    // Messages: queues a quit message that a later peek sees.
    void (*post_quit)();
    // Messages: the platform's default handling of a message.
    std::int64_t (*default_proc)(const WindowMessage& message);
    // Messages: GL viewport from (0, 0) after a size change; no effect while no GL context exists.
    void (*set_viewport)(int width, int height);
    // Clock: milliseconds, wrapping at 2^32.
    unsigned (*clock_ms)();
    // Clock: gives up the processor for about ms milliseconds.
    void (*sleep_ms)(unsigned ms);
    // In-memory wave: starts a RIFF/WAVE image playing asynchronously; 0 when no output device opens.
    int (*play_memory_wave)(const unsigned char* image, int size);
    // In-memory wave: stops it; the image is no longer read on return.
    void (*stop_memory_wave)();
    // Message box: modal warning captioned "error", one OK button (stderr where no box can be shown).
    void (*show_error)(const char* text);
    // Present: swaps the window's buffers, without sleeping.
    void (*present)(const WindowInfo& window);
    // Window: a resizable window fills the desktop (1) or goes back to its size (0), without a mode switch.
    void (*set_fullscreen)(const WindowInfo& window, int on);
};

// The backend this program was built with.
extern const Platform NativePlatform;
