// The SDL2 backend of the window, the clock and the GL entry-point lookup.
#include "app/gl_entry.h"
#include "app/show_state.h"
#include "app/window.h"

#include <SDL.h>

static void* sdl_gl_lookup(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

int load_gl_entry_points() {
    return load_gl_entry_points_with(sdl_gl_lookup);
}

void window_swap() {
    SDL_GL_SwapWindow(Show.Window.Window);
    SDL_Delay(1);
}
