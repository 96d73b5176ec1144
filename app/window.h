#pragma once
// The show window, its GL context and the window procedure.

struct SDL_Window;

// One global record, zero at load; a handle that was never obtained stays null.
struct WindowInfo {
    SDL_Window* Window; // the show window
    void* GlContext;    // the GL context made current on the main thread
};

// Presents the back buffer, then sleeps 1 ms; used by the loading bar.
void window_swap();
