// The Win32 backend: the window class and full-screen display mode, the popup window with its pixel format
// and WGL context, the message pump into the window procedure, timeGetTime, sndPlaySoundA and MessageBoxA.
#include "platform/platform.h"

#include <windows.h>

#include <mmsystem.h>

#include <GL/gl.h>

static const char WindowClassName[] = "OpenGL WinClass";

// What the backend keeps beside the caller's WindowInfo (which holds the window and the GL context).
struct Win32Window {
    HINSTANCE Instance;        // the program's module, from GetModuleHandleA(NULL)
    HDC DeviceContext;         // the window's own device context (the class has CS_OWNDC)
    WindowProcedure Procedure; // where the window's messages go
    bool ModeChanged;          // a full-screen window was asked for: the display mode is restored at close
};

static Win32Window Win32;

static HWND hwnd_of(const WindowInfo& info) {
    return reinterpret_cast<HWND>(info.Window);
}

// The pixel format asked for, and passed to both ChoosePixelFormat and SetPixelFormat; window_open puts the
// request's colour, alpha and depth bits in.
static const PIXELFORMATDESCRIPTOR PixelFormatTemplate = {
    sizeof(PIXELFORMATDESCRIPTOR),                              // nSize: 40
    1,                                                          // nVersion
    PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER, // dwFlags: 0x25
    PFD_TYPE_RGBA,                                              // iPixelType
    32,                                                         // cColorBits
    0,                                                          // cRedBits
    0,                                                          // cRedShift
    0,                                                          // cGreenBits
    0,                                                          // cGreenShift
    0,                                                          // cBlueBits
    0,                                                          // cBlueShift
    8,                                                          // cAlphaBits
    0,                                                          // cAlphaShift
    0,                                                          // cAccumBits
    0,                                                          // cAccumRedBits
    0,                                                          // cAccumGreenBits
    0,                                                          // cAccumBlueBits
    0,                                                          // cAccumAlphaBits
    32,                                                         // cDepthBits
    0,                                                          // cStencilBits
    0,                                                          // cAuxBuffers
    PFD_MAIN_PLANE,                                             // iLayerType
    0,                                                          // bReserved
    0,                                                          // dwLayerMask
    0,                                                          // dwVisibleMask
    0,                                                          // dwDamageMask
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "the pixel format request is 40 bytes");

constexpr DWORD ExtendedStyle = WS_EX_APPWINDOW;

static DWORD window_style(WindowStyle style) {
    switch (style) {
    case WindowFullscreen:
        return WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    case WindowResizable:
        return WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    case WindowHidden:
        return WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    }
    return WS_POPUP;
}

// A null answer is real here: WGL returns null for a name the context does not offer.
// NOTE: some drivers answer a missing name with 1, 2, 3 or -1 instead of null; calling such an "entry" would
// crash, so those count as missing too.
static void* wgl_lookup(const char* name) {
    const INT_PTR entry = reinterpret_cast<INT_PTR>(wglGetProcAddress(name));
    if (entry == 1 || entry == 2 || entry == 3 || entry == -1) return nullptr;
    return reinterpret_cast<void*>(entry);
}

static LRESULT CALLBACK win32_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

static int win32_window_open(WindowInfo* window, const WindowRequest& request) {
    Win32Window& info = Win32;
    info.Instance = GetModuleHandleA(nullptr);
    info.Procedure = request.Procedure;

    WNDCLASSA window_class = {};
    window_class.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    window_class.lpfnWndProc = win32_window_proc;
    window_class.hInstance = info.Instance;
    window_class.hIcon = LoadIconA(nullptr, IDI_WINLOGO);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    window_class.hbrBackground = CreateSolidBrush(0);
    window_class.lpszClassName = WindowClassName;
    // Set before the first step that can fail: window_close restores the display mode and the cursor for a
    // full-screen request whatever step was reached, a failed class registration included.
    info.ModeChanged = request.Style == WindowFullscreen;
    if (RegisterClassA(&window_class) == 0) return 0;
    window->VideoStarted = 1;

    if (info.ModeChanged) {
        DEVMODEA mode = {};
        static_assert(sizeof mode == 156, "the display mode record is 156 bytes");
        mode.dmSize = sizeof mode;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmBitsPerPel = static_cast<DWORD>(request.ColorBits);
        mode.dmPelsWidth = static_cast<DWORD>(request.Width);
        mode.dmPelsHeight = static_cast<DWORD>(request.Height);
        if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) return 0;
        while (ShowCursor(FALSE) >= 0) {
        }
    }

    const DWORD style = window_style(request.Style);
    RECT rect = {0, 0, request.Width, request.Height};
    AdjustWindowRectEx(&rect, style, FALSE, ExtendedStyle);
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // Centred on the screen; after the display switch that is (0, 0).
    const int x = (GetSystemMetrics(SM_CXSCREEN) - width) >> 1;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - height) >> 1;
    // Visible from creation: there is no separate show or update call.
    HWND hwnd = CreateWindowExA(ExtendedStyle, WindowClassName, request.Title, style, x, y, width, height,
                                nullptr, nullptr, info.Instance, nullptr);
    if (hwnd == nullptr) return 0;
    window->Window = reinterpret_cast<PlatformWindow*>(hwnd);

    info.DeviceContext = GetDC(hwnd);
    if (info.DeviceContext == nullptr) return 0;
    PIXELFORMATDESCRIPTOR pixel_format = PixelFormatTemplate;
    pixel_format.cColorBits = static_cast<BYTE>(request.ColorBits);
    pixel_format.cAlphaBits = static_cast<BYTE>(request.AlphaBits);
    pixel_format.cDepthBits = static_cast<BYTE>(request.DepthBits);
    const int format = ChoosePixelFormat(info.DeviceContext, &pixel_format);
    if (format == 0) return 0;
    if (!SetPixelFormat(info.DeviceContext, format, &pixel_format)) return 0;

    // Made without an attribute list, so it is a compatibility context: fixed-function rectangles and
    // colours are drawn next to the shader programs.
    HGLRC context = wglCreateContext(info.DeviceContext);
    if (context == nullptr) return 0;
    window->Context = reinterpret_cast<PlatformContext*>(context);
    return wglMakeCurrent(info.DeviceContext, context) ? 1 : 0;
}

static void win32_window_close(WindowInfo* window) {
    Win32Window& info = Win32;
    if (window->Context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(reinterpret_cast<HGLRC>(window->Context));
        window->Context = nullptr;
    }
    if (info.DeviceContext != nullptr) ReleaseDC(hwnd_of(*window), info.DeviceContext);
    info.DeviceContext = nullptr;
    if (window->Window != nullptr) DestroyWindow(hwnd_of(*window));
    window->Window = nullptr;
    // The class and the display mode are undone whatever window_open reached, even after a failed first step.
    UnregisterClassA(WindowClassName, info.Instance);
    window->VideoStarted = 0;
    if (info.ModeChanged) {
        ChangeDisplaySettingsA(nullptr, 0);
        while (ShowCursor(TRUE) < 0) {
        }
        info.ModeChanged = false;
    }
}

// The system message being handled, for default_proc; null outside the window procedure.
struct RawMessage {
    HWND Window;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};

static const RawMessage* CurrentMessage;

static WindowMessage translate_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_SYSCOMMAND:
        return {MessageSysCommand, wparam, 0};
    case WM_CLOSE:
        return {MessageClose, 0, 0};
    case WM_DESTROY:
        return {MessageDestroy, 0, 0};
    case WM_KEYDOWN:
        return {MessageKeyDown, wparam, 0};
    case WM_CHAR:
        return {MessageChar, wparam, 0};
    case WM_SIZE:
        return {MessageSize, 0, lparam};
    default:
        return {MessageOther, wparam, lparam};
    }
}

static LRESULT CALLBACK win32_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // NOTE: default handling can send further messages to this procedure before it returns, so the outer
    // message is put back afterwards.
    const RawMessage raw = {window, message, wparam, lparam};
    const RawMessage* outer = CurrentMessage;
    CurrentMessage = &raw;
    const WindowMessage translated = translate_message(message, wparam, lparam);
    const LRESULT result = Win32.Procedure != nullptr ? LRESULT(Win32.Procedure(NativePlatform, translated))
                                                      : DefWindowProcA(window, message, wparam, lparam);
    CurrentMessage = outer;
    return result;
}

// Takes one queued message and dispatches it to the window procedure, which handles it there. What is
// handed back tells the frame loop only whether it was the quit message: its own call of window_proc then
// finds no system message to hand on and does nothing.
static int win32_peek_message(WindowMessage* message) {
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return 0;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    *message = {msg.message == WM_QUIT ? MessageQuit : MessageOther, 0, 0};
    return 1;
}

static void win32_post_quit() {
    PostQuitMessage(0);
}

static std::int64_t win32_default_proc(const WindowMessage& message) {
    (void)message;
    const RawMessage* raw = CurrentMessage;
    if (raw == nullptr) return 0;
    return DefWindowProcA(raw->Window, raw->Message, raw->WParam, raw->LParam);
}

// NOTE: the size message sent while CreateWindowExA runs comes before any GL context exists.
static void win32_set_viewport(int width, int height) {
    if (wglGetCurrentContext() == nullptr) return;
    glViewport(0, 0, width, height);
}

static unsigned win32_clock_ms() {
    return timeGetTime();
}

static void win32_sleep_ms(unsigned ms) {
    Sleep(ms);
}

static void win32_present(const WindowInfo& window) {
    (void)window;
    SwapBuffers(Win32.DeviceContext);
}

static void win32_show_error(const char* text) {
    // NOTE: destroying the show window posted a quit message (WM_DESTROY does), and a box's modal loop ends
    // at once on a quit message: it would flash and vanish unread. Drop it first.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    MessageBoxA(nullptr, text, "error", MB_ICONWARNING);
}

// The system's sound service plays the image from the caller's memory, which stays valid until stopped.
static int win32_play_memory_wave(const unsigned char* image, int size) {
    (void)size;
    return sndPlaySoundA(reinterpret_cast<LPCSTR>(image), SND_ASYNC | SND_MEMORY) ? 1 : 0;
}

static void win32_stop_memory_wave() {
    sndPlaySoundA(nullptr, 0);
}

// Full screen for a resizable window: a borderless window over the whole monitor, no display mode change;
// back to the overlapped style and the size it had before.
static void win32_set_fullscreen(const WindowInfo& window, int on) {
    static RECT saved;
    HWND hwnd = hwnd_of(window);
    if (hwnd == nullptr) return;
    if (on) {
        GetWindowRect(hwnd, &saved);
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoA(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
        SetWindowLongA(hwnd, GWL_STYLE, WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        const RECT& area = monitor.rcMonitor;
        SetWindowPos(hwnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                     SWP_FRAMECHANGED);
    } else {
        SetWindowLongA(hwnd, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
        SetWindowPos(hwnd, nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
                     SWP_FRAMECHANGED | SWP_NOZORDER);
    }
}

const Platform NativePlatform = {
    win32_window_open,      //
    win32_window_close,     //
    wgl_lookup,             //
    win32_peek_message,     //
    win32_post_quit,        //
    win32_default_proc,     //
    win32_set_viewport,     //
    win32_clock_ms,         //
    win32_sleep_ms,         //
    win32_play_memory_wave, //
    win32_stop_memory_wave, //
    win32_show_error,       //
    win32_present,          //
    win32_set_fullscreen,   //
};
