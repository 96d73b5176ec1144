// The SDL2 backend of the platform contract: window and display mode, GL context and look-up, messages,
// clock, the in-memory WAVE (our audio layer, which plays through SDL), message box and present.
#include "platform/platform_sdl.h"

#include "audio/audio.h"
#include "platform/gl_features.h"
#include "platform/platform.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <cstdio>

static SDL_Window* sdl_window(const WindowInfo& info) {
    return reinterpret_cast<SDL_Window*>(info.Window);
}

SDL_Window* sdl_window_of(const WindowInfo& info) {
    return sdl_window(info);
}

WindowInfo sdl_window_info(SDL_Window* window, void* context) {
    return {0, reinterpret_cast<PlatformWindow*>(window), static_cast<PlatformContext*>(context)};
}

// The pixel format asked for first, then what may stand in for it: like choosing the closest format the
// driver offers, a missing 32-bit depth buffer or alpha channel is not a failure.
struct PixelRequest {
    int BufferBits; // colour bits including alpha
    int AlphaBits;
    int DepthBits;
};

static const PixelRequest FallbackRequests[] = {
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

// The display must offer exactly the window's size with the request's bits a pixel (8 of them unused padding
// is fine).
// NOTE: without such a mode SDL would hand out a smaller drawable without any error.
static int display_has_mode(const WindowRequest& request) {
    SDL_DisplayMode wanted = {SDL_PIXELFORMAT_RGB888, request.Width, request.Height, 0, nullptr};
    SDL_DisplayMode mode;
    if (SDL_GetClosestDisplayMode(0, &wanted, &mode) == nullptr) return 0;
    if (mode.w != request.Width || mode.h != request.Height) return 0;
    return static_cast<int>(SDL_BYTESPERPIXEL(mode.format) * 8) == request.ColorBits &&
           SDL_BITSPERPIXEL(mode.format) >= 24;
}

static Uint32 window_flags(WindowStyle style) {
    switch (style) {
    case WindowFullscreen:
        // Full screen at the window's size switches the display to the mode display_has_mode found.
        return SDL_WINDOW_OPENGL | SDL_WINDOW_FULLSCREEN | SDL_WINDOW_SHOWN;
    case WindowResizable:
        return SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN;
    case WindowHidden:
        return SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    }
    return SDL_WINDOW_OPENGL;
}

// One window and context with one pixel format; 1 when both are up.
static int open_with_format(WindowInfo* info, const WindowRequest& request, const PixelRequest& format) {
    set_pixel_request(format);
    int position = request.Style == WindowFullscreen ? 0 : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
    SDL_Window* window = SDL_CreateWindow(request.Title, position, position, request.Width, request.Height,
                                          window_flags(request.Style));
    if (window == nullptr) return 0;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        SDL_DestroyWindow(window);
        return 0;
    }
    info->Window = reinterpret_cast<PlatformWindow*>(window);
    info->Context = static_cast<PlatformContext*>(context);
    return 1;
}

static int sdl_window_open(WindowInfo* info, const WindowRequest& request) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 0;
    info->VideoStarted = 1;
    bool fullscreen = request.Style == WindowFullscreen;
    if (fullscreen && !display_has_mode(request)) return 0;
    if (fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
        SDL_DisableScreenSaver();
    }
    int opened = open_with_format(info, request, {request.ColorBits, request.AlphaBits, request.DepthBits});
    for (const PixelRequest& format : FallbackRequests) {
        if (opened) break;
        opened = open_with_format(info, request, format);
    }
    if (!opened) return 0;
    if (SDL_GL_MakeCurrent(sdl_window(*info), static_cast<SDL_GLContext>(info->Context)) != 0) return 0;
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(sdl_window(*info), &width, &height);
    if (width != request.Width || height != request.Height) return 0;
    glViewport(0, 0, request.Width, request.Height);
    return 1;
}

static void sdl_window_close(WindowInfo* info) {
    if (info->Context != nullptr) {
        SDL_GL_MakeCurrent(sdl_window(*info), nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(info->Context));
        info->Context = nullptr;
    }
    // Destroying the full-screen window gives the display its previous mode back.
    if (info->Window != nullptr) {
        SDL_DestroyWindow(sdl_window(*info));
        info->Window = nullptr;
    }
    if (info->VideoStarted) {
        SDL_ShowCursor(SDL_ENABLE);
        SDL_EnableScreenSaver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        info->VideoStarted = 0;
    }
}

// NOTE: GLX answers non-null for any name, so the context's own version and extension strings decide
// whether it offers the function; a name it does not offer is missing, as on a system whose look-up knows.
static void* sdl_gl_lookup(const char* name) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!gl_function_offered(name, version, extensions)) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

// SDL's key codes as the contract's (virtual-key) codes. Unnamed keys give 0 rather than their SDL code,
// which could equal a named key's (the apostrophe's SDL code is Right's virtual-key code).
static std::uint64_t key_code(SDL_Keycode key) {
    static const struct {
        SDL_Keycode Sdl;
        std::uint64_t Code;
    } Named[] = {
        {SDLK_ESCAPE, KeyEscape}, {SDLK_TAB, KeyTab},           {SDLK_SPACE, KeySpace},
        {SDLK_PAGEUP, KeyPageUp}, {SDLK_PAGEDOWN, KeyPageDown}, {SDLK_END, KeyEnd},
        {SDLK_HOME, KeyHome},     {SDLK_LEFT, KeyLeft},         {SDLK_UP, KeyUp},
        {SDLK_RIGHT, KeyRight},   {SDLK_DOWN, KeyDown},         {SDLK_PERIOD, KeyPeriod},
    };
    for (const auto& named : Named)
        if (named.Sdl == key) return named.Code;
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<std::uint64_t>(key);
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<std::uint64_t>(key - SDLK_a + 'A');
    return 0;
}

WindowMessage translate_sdl_event(const SDL_Event& event) {
    WindowMessage message = {MessageOther, 0, 0};
    switch (event.type) {
    case SDL_QUIT:
        // Also what SDL makes of SIGTERM and SIGINT.
        message.Kind = MessageQuit;
        break;
    case SDL_KEYDOWN:
        message.Kind = MessageKeyDown;
        message.WParam = key_code(event.key.keysym.sym);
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

static void sdl_sleep_ms(unsigned ms) {
    SDL_Delay(ms);
}

static void sdl_present(const WindowInfo& info) {
    SDL_GL_SwapWindow(sdl_window(info));
}

// Where no box can be shown (no display at all), the text goes to stderr so the failure is not lost.
static void sdl_show_error(const char* text) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "error", text, nullptr) != 0)
        std::fprintf(stderr, "%s\n", text);
}

// Desktop full screen: the window covers the display at its current mode, which stays as it is.
static void sdl_set_fullscreen(const WindowInfo& info, int on) {
    SDL_SetWindowFullscreen(sdl_window(info), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

const Platform NativePlatform = {
    sdl_window_open,    //
    sdl_window_close,   //
    sdl_gl_lookup,      //
    sdl_peek_message,   //
    sdl_post_quit,      //
    sdl_default_proc,   //
    sdl_set_viewport,   //
    sdl_clock_ms,       //
    sdl_sleep_ms,       //
    play_memory_wave,   //
    stop_memory_wave,   //
    sdl_show_error,     //
    sdl_present,        //
    sdl_set_fullscreen, //
};
