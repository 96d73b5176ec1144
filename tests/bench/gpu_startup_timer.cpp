// Runs the show's start-up steps once, in the show's order, and prints how long each took: the window and
// its context, the twelve program builds (with the loading bar), the textures and render targets, the show
// setup, and the first frame up to its swap. Run from the dist folder, on the display the show would use.
//
// usage: gpu_startup_timer high|medium|low
#include "platform/platform_sdl.h"
#include "show/show_state.h"
#include "gpu/gpu.h"
#include "render/render.h"
#include "timeline/timeline.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

static double seconds_since(Uint64 start) {
    return static_cast<double>(SDL_GetPerformanceCounter() - start) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

int main(int argc, char** argv) {
    Uint64 start = SDL_GetPerformanceCounter();
    const char* names[QualityCount] = {"high", "medium", "low"};
    int quality = -1;
    for (int q = 0; q < QualityCount; q++)
        if (argc == 2 && std::strcmp(argv[1], names[q]) == 0) quality = q;
    if (quality < 0) {
        std::fprintf(stderr, "usage: gpu_startup_timer high|medium|low\n");
        return 2;
    }
    reset_show_state();
    Show.Gpu.BuildQuality = static_cast<Quality>(quality);

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "gpu_startup_timer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* sdl_window =
        SDL_CreateWindow("ZAVOV", 0, 0, 1920, 1080, SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN);
    if (sdl_window == nullptr) {
        std::fprintf(stderr, "gpu_startup_timer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GLContext context = SDL_GL_CreateContext(sdl_window);
    Show.Window = sdl_window_info(sdl_window, context);
    if (context == nullptr || !load_gl_entry_points()) {
        std::fprintf(stderr, "gpu_startup_timer: no GL context\n");
        return 1;
    }
    glFinish();
    double window = seconds_since(start);

    // The steps of intro_init, one by one; each ends with glFinish so its GL work is counted where it was
    // asked.
    Uint64 step = SDL_GetPerformanceCounter();
    build_programs();
    glFinish();
    double builds = seconds_since(step);
    step = SDL_GetPerformanceCounter();
    load_textures();
    create_scene_target();
    create_feedback_texture();
    glFinish();
    double textures = seconds_since(step);
    step = SDL_GetPerformanceCounter();
    setup_show();
    double setup = seconds_since(step);
    step = SDL_GetPerformanceCounter();
    render_frame(0);
    SDL_GL_SwapWindow(sdl_window);
    glFinish();
    double first_frame = seconds_since(step);
    double total = seconds_since(start);

    std::printf(
        "%-6s window %7.1f ms  builds %7.1f ms  textures %7.1f ms  setup %7.1f ms  first frame %7.1f ms  "
        "total %7.1f ms\n",
        names[quality], window * 1e3, builds * 1e3, textures * 1e3, setup * 1e3, first_frame * 1e3,
        total * 1e3);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(sdl_window);
    SDL_Quit();
    return 0;
}
