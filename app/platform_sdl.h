#pragma once
// The SDL2 backend's one piece of logic worth testing on its own: how its events become messages.
#include "app/window.h"

union SDL_Event;

// Translates one SDL event into the window procedure's message (MessageOther for the uninteresting).
WindowMessage translate_sdl_event(const SDL_Event& event);
