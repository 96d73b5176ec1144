/*
 * Gives tests one real X11 OpenGL window and context at GlTestWidth x GlTestHeight, set up by
 * gl_support_start the first time it is called and reused for the rest of the process.
 * gl_reset_show then returns the shared Show state and the fixed-function GL state to a known
 * start, so each test can run the show from scratch on the same context. The remaining helpers
 * read framebuffer or texture pixels as packed RGBA, compile and link shader programs and report
 * their logs, make nearest-filtered textures and draw a quad over the viewport. All of them need a
 * successful gl_support_start, since they use the context it made current and the entry points it
 * loaded into Show.Gl.
 */
#include "tests/gl/gl_support.h"

#include "platform/platform_sdl.h"
#include "show/show_state.h"

#include <SDL.h>

#include <cstdlib>

// A failed start is never retried: later calls return false at once, and StartError keeps the
// first reason.
static int Started;            // 0 never tried, 1 running, -1 failed
static std::string StartError; // why the start failed
static SDL_Window* TestWindow; // the one window of the process
static SDL_GLContext TestContext;

// Returns 0 so that each failure point can return its result directly.
static int fail_start(const std::string& why) {
    StartError = why;
    Started = -1;
    return 0;
}

int gl_support_start() {
    if (Started != 0) return Started == 1;
    // NOTE: without this SDL quietly falls back to its offscreen driver, which is not what the show uses.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail_start(std::string("SDL video: ") + SDL_GetError());
    // A compatibility profile is needed because the helpers use fixed-function calls such as
    // glRecti, glColor4f and glDrawBuffer.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    TestWindow = SDL_CreateWindow("ZAVOV gl test", 0, 0, GlTestWidth, GlTestHeight,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (TestWindow == nullptr) return fail_start(std::string("window: ") + SDL_GetError());
    TestContext = SDL_GL_CreateContext(TestWindow);
    if (TestContext == nullptr) return fail_start(std::string("GL context: ") + SDL_GetError());
    if (SDL_GL_MakeCurrent(TestWindow, TestContext) != 0)
        return fail_start(std::string("make current: ") + SDL_GetError());
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(TestWindow, &width, &height);
    // A smaller X screen gives a smaller drawable without any error; every pixel position would be off.
    if (width != GlTestWidth || height != GlTestHeight)
        return fail_start("drawable is " + std::to_string(width) + "x" + std::to_string(height) +
                          ", not 1920x1080: run under tests/with-display");
    // Show.Window points the show's own code at this window and context.
    Show.Window = sdl_window_info(TestWindow, TestContext);
    // The entry points can only be loaded once the context is current.
    if (!load_gl_entry_points()) return fail_start("a GL entry point is missing");
    Started = 1;
    return 1;
}

const char* gl_support_error() {
    return StartError.c_str();
}

// Window and the GL entry points are set again after reset_show_state, so the show's calls reach
// this context.
void gl_reset_show() {
    reset_show_state();
    Show.Window = sdl_window_info(TestWindow, TestContext);
    load_gl_entry_points();
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    Show.Gl.glUseProgram(0);
    // Textures are unbound from unit 7 down to 0, which leaves unit 0 active afterwards.
    for (int unit = 7; unit >= 0; unit--) {
        Show.Gl.glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    glViewport(0, 0, GlTestWidth, GlTestHeight);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // An alignment of 1 packs rows of any width with no padding, which the pixel offsets in the
    // tests depend on.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Drains queued GL errors so a test's glGetError sees only errors it caused itself.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Reads the bound read framebuffer, bottom row first, as four floats per pixel.
std::vector<float> gl_read_pixels_float(int x, int y, int width, int height) {
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_FLOAT, pixels.data());
    return pixels;
}

std::vector<unsigned char> gl_read_pixels_byte(int x, int y, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Saves and restores the binding of the active unit, so the caller's texture state stays as it
// was; the size comes from level 0.
std::vector<float> gl_read_texture_float(unsigned texture, int* width, int* height) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
    std::vector<float> pixels(static_cast<size_t>(*width) * *height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_2D, previous);
    return pixels;
}

// The reported length includes the terminator, and a buffer of at least 1 keeps &log[0] valid;
// going through c_str() cuts the string at the first NUL.
static std::string shader_log(GLuint shader) {
    PFNGLGETSHADERIVPROC get_shader =
        reinterpret_cast<PFNGLGETSHADERIVPROC>(SDL_GL_GetProcAddress("glGetShaderiv"));
    PFNGLGETSHADERINFOLOGPROC get_log =
        reinterpret_cast<PFNGLGETSHADERINFOLOGPROC>(SDL_GL_GetProcAddress("glGetShaderInfoLog"));
    GLint length = 0;
    get_shader(shader, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? length : 1, '\0');
    get_log(shader, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    return log.c_str();
}

static std::string program_log(GLuint program) {
    PFNGLGETPROGRAMIVPROC get_program =
        reinterpret_cast<PFNGLGETPROGRAMIVPROC>(SDL_GL_GetProcAddress("glGetProgramiv"));
    PFNGLGETPROGRAMINFOLOGPROC get_log =
        reinterpret_cast<PFNGLGETPROGRAMINFOLOGPROC>(SDL_GL_GetProcAddress("glGetProgramInfoLog"));
    GLint length = 0;
    get_program(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(length > 0 ? length : 1, '\0');
    get_log(program, static_cast<GLsizei>(log.size()), nullptr, &log[0]);
    return log.c_str();
}

// Returns the shader name, or 0 with the log filled in when one is asked for.
unsigned gl_compile_shader(unsigned stage, const char* text, std::string* log) {
    PFNGLGETSHADERIVPROC get_shader =
        reinterpret_cast<PFNGLGETSHADERIVPROC>(SDL_GL_GetProcAddress("glGetShaderiv"));
    GLuint shader = Show.Gl.glCreateShader(stage);
    Show.Gl.glShaderSource(shader, 1, &text, nullptr);
    Show.Gl.glCompileShader(shader);
    GLint compiled = 0;
    get_shader(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    if (log != nullptr)
        *log = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " stage does not compile:\n" +
               shader_log(shader);
    return 0;
}

// The vertex stage compiles first, so if both fail, only its log is reported.
unsigned gl_make_program(const char* vertex_text, const char* fragment_text, std::string* log) {
    GLuint vertex = gl_compile_shader(GL_VERTEX_SHADER, vertex_text, log);
    if (vertex == 0) return 0;
    GLuint fragment = gl_compile_shader(GL_FRAGMENT_SHADER, fragment_text, log);
    if (fragment == 0) return 0;
    GLuint program = Show.Gl.glCreateProgram();
    Show.Gl.glAttachShader(program, vertex);
    Show.Gl.glAttachShader(program, fragment);
    Show.Gl.glLinkProgram(program);
    PFNGLGETPROGRAMIVPROC get_program =
        reinterpret_cast<PFNGLGETPROGRAMIVPROC>(SDL_GL_GetProcAddress("glGetProgramiv"));
    GLint linked = 0;
    get_program(program, GL_LINK_STATUS, &linked);
    if (linked) return program;
    if (log != nullptr) *log = "program does not link:\n" + program_log(program);
    return 0;
}

// Nearest filtering and edge clamping make each texel read return stored values unmixed; the new
// texture stays bound on the active unit.
static unsigned make_texture(int width, int height, GLint internal_format, GLenum type, const void* data) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, width, height, 0, GL_RGBA, type, data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

unsigned gl_make_texture_byte(int width, int height, const unsigned char* rgba) {
    return make_texture(width, height, GL_RGBA8, GL_UNSIGNED_BYTE, rgba);
}

// RGBA32F keeps full float values, so float data makes the round trip unrounded.
unsigned gl_make_texture_float(int width, int height, const float* rgba) {
    return make_texture(width, height, GL_RGBA32F_ARB, GL_FLOAT, rgba);
}

// The rectangle spans clip space from -1 to 1, so it covers the whole viewport when the modelview
// and projection matrices are identity.
void gl_draw_fullscreen() {
    glRecti(-1, -1, 1, 1);
}
