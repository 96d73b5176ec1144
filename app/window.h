#pragma once
// The show window and the window procedure: how the show answers the messages the platform delivers.
#include "platform/platform.h"

// The show's window: full screen 1920x1080 at 32 bits, 8 alpha and 32 depth bits, titled "ZAVOV".
extern const WindowRequest ShowWindowRequest;

// Opens the show's window on the record's platform, into Show.Window; 1 on success.
// A failed step returns 0 at once and leaves what was obtained for window_end.
int window_init();
// Releases what window_init obtained, in reverse; safe after a partial or failed window_init.
void window_end();

// Handles one message: Escape and close post the quit message, screen-saver and monitor-power requests
// are refused, a size sets the viewport; everything else gets the platform's default handling.
std::int64_t window_proc(const Platform& platform, const WindowMessage& message);
