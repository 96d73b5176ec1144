/* Preloaded into a show program by the end-to-end tests; the program itself is unchanged.
   - ZAVOV_TEST_MISSING_GL=name: the GL lookup answers null for that one name, as a driver without it would.
   - ZAVOV_TEST_GL_VERSION=text, ZAVOV_TEST_GL_HIDE_EXTENSION=name: the context's version string reads as
     that text, its extension string lacks that name, as on an older driver.
   - ZAVOV_TEST_BOX_LOG=path: every message box is appended there as "caption|flags|text", then shown.
   - ZAVOV_TEST_MAX_DEPTH=bits: GL windows asking for a deeper depth buffer fail, as on a driver without
     such formats; ZAVOV_TEST_WINDOW_LOG=path gets the depth asked for by each window made.
   - ZAVOV_TEST_CURSOR_LOG=path: every cursor change is appended there as "hide" or "show".
   - ZAVOV_TEST_TEXTURE_LOG=path: every image uploaded (8-bit RGBA with pixels) is appended as "WxH".
   - ZAVOV_TEST_SWAP_LOG=path: the number of buffer swaps is written there when the process ends.
   - ZAVOV_TEST_GATE_SWAP=n, ZAVOV_TEST_GATE_DIR=dir: after the n-th swap (the loading bar's steps count) the
     program creates dir/reached and waits for dir/go, so a test can act at a known point of the run.
   - ZAVOV_TEST_CLOCK_JUMP=ms: from the gate's release on, the millisecond clock reads that much later.
   - ZAVOV_TEST_SETTLE_LOG=path: each program's first use starts a settling span (the driver compiles a
     program when it first draws with it) that ends with the second buffer swap after it; each span is
     appended as "start_ms end_ms" on the clock of /proc/uptime. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int RequestedDepth = -1; /* the last depth-buffer size the program asked for */

static void append_line(const char* variable, const char* line) {
    const char* path = getenv(variable);
    if (path == NULL) return;
    FILE* log = fopen(path, "a");
    if (log == NULL) return;
    fprintf(log, "%s\n", line);
    fclose(log);
}

static long Swaps;              /* buffer swaps so far */
static Uint32 ClockJump;        /* ms added to the clock once the gate has opened */
static double SettleStart = -1; /* uptime ms of the latest first use of a program, -1 when none is settling */
static long SettleEndSwap;      /* the swap that ends the settling span */
static unsigned UsedPrograms[64];
static int UsedProgramCount;

/* Milliseconds on the clock of /proc/uptime, so a shell script's samples line up with these times. */
static double uptime_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

typedef void (*UseProgram)(unsigned);
static UseProgram RealUseProgram;

static void traced_use_program(unsigned program) {
    int seen = program == 0;
    for (int i = 0; i < UsedProgramCount && !seen; i++) seen = UsedPrograms[i] == program;
    if (!seen && UsedProgramCount < 64) {
        UsedPrograms[UsedProgramCount++] = program;
        if (SettleStart < 0) SettleStart = uptime_ms();
        SettleEndSwap = Swaps + 2;
    }
    RealUseProgram(program);
}

void* SDL_GL_GetProcAddress(const char* name) {
    const char* missing = getenv("ZAVOV_TEST_MISSING_GL");
    if (missing != NULL && strcmp(name, missing) == 0) return NULL;
    void* (*real)(const char*) = (void* (*)(const char*))dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    void* entry = real(name);
    if (entry != NULL && getenv("ZAVOV_TEST_SETTLE_LOG") != NULL && strcmp(name, "glUseProgram") == 0) {
        RealUseProgram = (UseProgram)entry;
        return (void*)traced_use_program;
    }
    return entry;
}

typedef const unsigned char* (*GetString)(unsigned);
const unsigned char* glGetString(unsigned name) {
    const unsigned version = 0x1F02, extensions = 0x1F03;
    static char filtered[65536];
    GetString real = (GetString)dlsym(RTLD_NEXT, "glGetString");
    const char* fake_version = getenv("ZAVOV_TEST_GL_VERSION");
    const char* hidden = getenv("ZAVOV_TEST_GL_HIDE_EXTENSION");
    if (name == version && fake_version != NULL) return (const unsigned char*)fake_version;
    const unsigned char* answer = real(name);
    if (name != extensions || hidden == NULL || answer == NULL) return answer;
    /* Every word of the real list but the hidden one. */
    char words[65536];
    snprintf(words, sizeof words, "%s", (const char*)answer);
    filtered[0] = '\0';
    for (char* word = strtok(words, " "); word != NULL; word = strtok(NULL, " ")) {
        if (strcmp(word, hidden) == 0) continue;
        size_t used = strlen(filtered);
        snprintf(filtered + used, sizeof filtered - used, "%s%s", used > 0 ? " " : "", word);
    }
    return (const unsigned char*)filtered;
}

int SDL_ShowSimpleMessageBox(Uint32 flags, const char* title, const char* message, SDL_Window* window) {
    char line[512];
    snprintf(line, sizeof line, "%s|%u|%s", title, (unsigned)flags, message);
    append_line("ZAVOV_TEST_BOX_LOG", line);
    int (*real)(Uint32, const char*, const char*, SDL_Window*) =
        (int (*)(Uint32, const char*, const char*, SDL_Window*))dlsym(RTLD_NEXT, "SDL_ShowSimpleMessageBox");
    return real(flags, title, message, window);
}

int SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
    if (attr == SDL_GL_DEPTH_SIZE) RequestedDepth = value;
    int (*real)(SDL_GLattr, int) = (int (*)(SDL_GLattr, int))dlsym(RTLD_NEXT, "SDL_GL_SetAttribute");
    return real(attr, value);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    const char* max_depth = getenv("ZAVOV_TEST_MAX_DEPTH");
    if (max_depth != NULL && (flags & SDL_WINDOW_OPENGL) && RequestedDepth > atoi(max_depth)) {
        SDL_SetError("no pixel format with a %d-bit depth buffer", RequestedDepth);
        return NULL;
    }
    SDL_Window* (*real)(const char*, int, int, int, int, Uint32) =
        (SDL_Window * (*)(const char*, int, int, int, int, Uint32)) dlsym(RTLD_NEXT, "SDL_CreateWindow");
    SDL_Window* window = real(title, x, y, w, h, flags);
    if (window != NULL) {
        char line[64];
        snprintf(line, sizeof line, "depth %d", RequestedDepth);
        append_line("ZAVOV_TEST_WINDOW_LOG", line);
    }
    return window;
}

int SDL_ShowCursor(int toggle) {
    if (toggle == SDL_ENABLE) append_line("ZAVOV_TEST_CURSOR_LOG", "show");
    if (toggle == SDL_DISABLE) append_line("ZAVOV_TEST_CURSOR_LOG", "hide");
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "SDL_ShowCursor");
    return real(toggle);
}

/* GL's own types and constants, so the shim needs no GL headers or library of its own. */
typedef void (*TexImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*);
void glTexImage2D(unsigned target, int level, int internal_format, int width, int height, int border,
                  unsigned format, unsigned type, const void* pixels) {
    const unsigned rgba = 0x1908, unsigned_byte = 0x1401;
    if (format == rgba && type == unsigned_byte && pixels != NULL) {
        char line[64];
        snprintf(line, sizeof line, "%dx%d", width, height);
        append_line("ZAVOV_TEST_TEXTURE_LOG", line);
    }
    TexImage2D real = (TexImage2D)dlsym(RTLD_NEXT, "glTexImage2D");
    real(target, level, internal_format, width, height, border, format, type, pixels);
}

static int exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

/* Tells the test the gate's swap has happened, then waits (at most a minute) for it to say go. */
static void wait_at_gate(const char* dir) {
    char reached[512], go[512];
    snprintf(reached, sizeof reached, "%s/reached", dir);
    snprintf(go, sizeof go, "%s/go", dir);
    FILE* mark = fopen(reached, "w");
    if (mark != NULL) fclose(mark);
    for (int i = 0; i < 6000 && !exists(go); i++) usleep(10000);
    const char* jump = getenv("ZAVOV_TEST_CLOCK_JUMP");
    if (jump != NULL) ClockJump = (Uint32)strtoul(jump, NULL, 10);
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    void (*real)(SDL_Window*) = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    Swaps++;
    if (SettleStart >= 0 && Swaps >= SettleEndSwap) {
        char line[64];
        snprintf(line, sizeof line, "%.0f %.0f", SettleStart, uptime_ms());
        append_line("ZAVOV_TEST_SETTLE_LOG", line);
        SettleStart = -1;
    }
    const char* gate = getenv("ZAVOV_TEST_GATE_SWAP");
    const char* dir = getenv("ZAVOV_TEST_GATE_DIR");
    if (gate != NULL && dir != NULL && Swaps == atol(gate)) wait_at_gate(dir);
}

Uint32 SDL_GetTicks(void) {
    Uint32 (*real)(void) = (Uint32(*)(void))dlsym(RTLD_NEXT, "SDL_GetTicks");
    return real() + ClockJump;
}

__attribute__((destructor)) static void write_swap_count(void) {
    const char* path = getenv("ZAVOV_TEST_SWAP_LOG");
    if (path == NULL) return;
    FILE* log = fopen(path, "w");
    if (log == NULL) return;
    fprintf(log, "%ld\n", Swaps);
    fclose(log);
}
