// The SDL2 backend: window and GL context, message queue, clock, buffer swap, message box and the GL
// entry-point lookup.
#include "app/platform_sdl.h"

#include "app/gl_entry.h"
#include "app/platform.h"
#include "app/show_state.h"
#include "app/window.h"
#include "audio/audio.h"
#include "gpu/gpu.h"
#include "render/render.h"

#include <SDL.h>
#include <cstdio>

static void* sdl_gl_lookup(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

int load_gl_entry_points() {
    return load_gl_entry_points_with(sdl_gl_lookup);
}

// The pixel format asked for first, then what may stand in for it: like choosing the closest format the
// driver offers, a missing 32-bit depth buffer or alpha channel is not a failure.
struct PixelRequest {
    int BufferBits; // colour bits including alpha
    int AlphaBits;
    int DepthBits;
};

static const PixelRequest PixelRequests[] = {
    {32, 8, 32}, // what the show asks for
    {32, 8, 24}, // the common depth buffer
    {24, 0, 24}, // no alpha channel
    {32, 8, 16}, // small depth buffers
    {24, 0, 16}, // small depth buffers without alpha
};

static void set_pixel_request(const PixelRequest& request) {
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, request.AlphaBits);
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, request.BufferBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, request.DepthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Fixed-function rectangles and colours are drawn next to shader programs.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
}

// The display must offer exactly 1920x1080 with 32 bits a pixel (8 of them unused padding is fine).
// NOTE: without such a mode SDL would hand out a smaller drawable without any error.
static int display_has_show_mode() {
    SDL_DisplayMode wanted = {SDL_PIXELFORMAT_RGB888, WindowWidth, WindowHeight, 0, nullptr};
    SDL_DisplayMode mode;
    if (SDL_GetClosestDisplayMode(0, &wanted, &mode) == nullptr) return 0;
    if (mode.w != WindowWidth || mode.h != WindowHeight) return 0;
    return SDL_BYTESPERPIXEL(mode.format) * 8 == DisplayBitsPerPixel && SDL_BITSPERPIXEL(mode.format) >= 24;
}

int window_init() {
    WindowInfo& info = Show.Window;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    info.VideoStarted = 1;
    if (!display_has_show_mode()) return 0;
    SDL_ShowCursor(SDL_DISABLE);
    SDL_DisableScreenSaver();
    for (const PixelRequest& request : PixelRequests) {
        set_pixel_request(request);
        // Full screen at the window's size switches the display to the 1920x1080 mode found above.
        info.Window = SDL_CreateWindow("ZAVOV", 0, 0, WindowWidth, WindowHeight,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_SHOWN);
        if (info.Window == nullptr) continue;
        info.GlContext = SDL_GL_CreateContext(info.Window);
        if (info.GlContext != nullptr) break;
        SDL_DestroyWindow(info.Window);
        info.Window = nullptr;
    }
    if (info.GlContext == nullptr) return 0;
    if (SDL_GL_MakeCurrent(info.Window, info.GlContext) != 0) return 0;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(info.Window, &width, &height);
    if (width != WindowWidth || height != WindowHeight) return 0;
    glViewport(0, 0, WindowWidth, WindowHeight);
    return 1;
}

void window_end() {
    WindowInfo& info = Show.Window;
    if (info.GlContext != nullptr) {
        SDL_GL_MakeCurrent(info.Window, nullptr);
        SDL_GL_DeleteContext(info.GlContext);
        info.GlContext = nullptr;
    }
    // Destroying the full-screen window gives the display its previous mode back.
    if (info.Window != nullptr) {
        SDL_DestroyWindow(info.Window);
        info.Window = nullptr;
    }
    if (info.VideoStarted) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_EnableScreenSaver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        info.VideoStarted = 0;
    }
}

void window_swap() {
    SDL_GL_SwapWindow(Show.Window.Window);
    SDL_Delay(1);
}

WindowMessage translate_sdl_event(const SDL_Event& event) {
    WindowMessage message = {MessageOther, 0, 0};
    switch (event.type) {
    case SDL_QUIT:
        // Also what SDL makes of SIGTERM and SIGINT.
        message.Kind = MessageQuit;
        break;
    case SDL_KEYDOWN:
        // SDL's key code for Escape is the Escape character, the same value as its virtual-key code.
        message.Kind = MessageKeyDown;
        message.WParam = static_cast<std::uint32_t>(event.key.keysym.sym);
        break;
    case SDL_TEXTINPUT:
        message.Kind = MessageChar;
        message.WParam = static_cast<unsigned char>(event.text.text[0]);
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            message.Kind = MessageClose;
        } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            message.Kind = MessageSize;
            message.LParam = (static_cast<std::int64_t>(event.window.data2 & 0xFFFF) << 16) |
                             static_cast<std::int64_t>(event.window.data1 & 0xFFFF);
        }
        break;
    default:
        break;
    }
    return message;
}

// A quit posted by the window procedure, not yet taken: the part of the system's message queue that a
// posted quit lives in.
// NOTE: not an event pushed into SDL's queue. SDL's poll stops at a marker it sets when it reads the
// system's events, so an event pushed while a drain runs only comes out in the next frame's drain; Escape
// would then draw one frame too many. Like a posted quit message, this one is taken once the queue is empty,
// in the same drain.
static int QuitPosted;

static int sdl_peek_message(WindowMessage* message) {
    SDL_Event event;
    if (SDL_PollEvent(&event)) {
        *message = translate_sdl_event(event);
        return 1;
    }
    if (!QuitPosted) return 0;
    QuitPosted = 0;
    *message = WindowMessage{MessageQuit, 0, 0};
    return 1;
}

static void sdl_post_quit() {
    QuitPosted = 1;
}

// SDL has already done whatever default handling there is by the time an event is queued.
static std::int64_t sdl_default_proc(const WindowMessage& message) {
    (void)message;
    return 0;
}

// NOTE: a size can be reported before any GL context exists; the viewport call must then do nothing.
static void sdl_set_viewport(int width, int height) {
    if (SDL_GL_GetCurrentContext() == nullptr) return;
    glViewport(0, 0, width, height);
}

static unsigned sdl_clock_ms() {
    return SDL_GetTicks();
}

static void sdl_present() {
    SDL_GL_SwapWindow(Show.Window.Window);
}

// Where no box can be shown (no display at all), the text goes to stderr so the failure is not lost.
static void sdl_show_error(const char* text) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "error", text, nullptr) != 0)
        std::fprintf(stderr, "%s\n", text);
}

const Platform NativePlatform = {
    window_init,      //
    window_end,       //
    sdl_peek_message, //
    sdl_post_quit,    //
    sdl_default_proc, //
    sdl_set_viewport, //
    sdl_clock_ms,     //
    sdl_present,      //
    sdl_show_error,   //
    play_memory_wave, //
    stop_memory_wave, //
    intro_init,       //
    music_start,      //
    render_frame,     //
};
