/*
 * Opens and closes the show's window through show_platform() with one fixed request, and answers
 * the messages that the frame loop's drain passes in; quit requests only post a quit, so the loop
 * ends after the frame in progress.
 */
#include "app/window.h"

#include "show/show_state.h"

const WindowRequest ShowWindowRequest = {"ZAVOV", 1920, 1080, 32, 8, 32, WindowFullscreen, window_proc};

int window_init() {
    return show_platform().window_open(&Show.Window, ShowWindowRequest);
}

void window_end() {
    show_platform().window_close(&Show.Window);
}

std::int64_t window_proc(const Platform& platform, const WindowMessage& message) {
    switch (message.Kind) {
    case MessageSysCommand:
        // NOTE: compared whole; the low four bits are not masked off.
        if (message.WParam == SysCommandScreenSave || message.WParam == SysCommandMonitorPower) return 0;
        return platform.default_proc(message);
    case MessageClose:
    case MessageDestroy:
        // The window stays: window_end destroys it after the frame loop.
        platform.post_quit();
        return 0;
    case MessageKeyDown:
    case MessageChar:
        if (message.WParam != KeyEscape) return platform.default_proc(message);
        platform.post_quit();
        return 0;
    case MessageSize:
        // Width sits in the low 16 bits of LParam and height in the next 16, e.g. LParam 70780800
        // = (1080 << 16) | 1920 gives a 1920 by 1080 viewport.
        platform.set_viewport(static_cast<int>(message.LParam & 0xFFFF),
                              static_cast<int>(message.LParam >> 16));
        return platform.default_proc(message);
    case MessageQuit:
    case MessageOther:
        break;
    }
    return platform.default_proc(message);
}
