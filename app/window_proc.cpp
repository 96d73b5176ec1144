#include "app/window.h"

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
        platform.set_viewport(static_cast<int>(message.LParam & 0xFFFF),
                              static_cast<int>(message.LParam >> 16));
        return platform.default_proc(message);
    case MessageQuit:
    case MessageOther:
        break;
    }
    return platform.default_proc(message);
}
