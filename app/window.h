#pragma once
// The window procedure: how the show answers the messages the platform delivers.
#include "platform/platform.h"

// Handles one message: Escape and close post the quit message, screen-saver and monitor-power requests
// are refused, a size sets the viewport; everything else gets the platform's default handling.
std::int64_t window_proc(const Platform& platform, const WindowMessage& message);
