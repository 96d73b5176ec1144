#pragma once
// What the SDL2 backend offers beyond the contract: how its events become messages (tested on its own), and
// the opaque handles of a window that SDL code opened itself.
#include "platform/platform.h"

union SDL_Event;
struct SDL_Window;

// Translates one SDL event into the window procedure's message (MessageOther for the uninteresting).
WindowMessage translate_sdl_event(const SDL_Event& event);
// The handles of a window and GL context that a tool or test opened through SDL itself.
WindowInfo sdl_window_info(SDL_Window* window, void* context);
// The SDL window behind a WindowInfo's opaque handle.
SDL_Window* sdl_window_of(const WindowInfo& info);
