/* Preloaded into a show program by the end-to-end tests; the program itself is unchanged.
   - ZAVOV_TEST_MISSING_GL=name: the GL lookup answers null for that one name, as a driver without it would.
   - ZAVOV_TEST_BOX_LOG=path: every message box is appended there as "caption|flags|text", then shown.
   - ZAVOV_TEST_MAX_DEPTH=bits: GL windows asking for a deeper depth buffer fail, as on a driver without
     such formats; ZAVOV_TEST_WINDOW_LOG=path gets the depth asked for by each window made. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int RequestedDepth = -1; /* the last depth-buffer size the program asked for */

static void append_line(const char* variable, const char* line) {
    const char* path = getenv(variable);
    if (path == NULL) return;
    FILE* log = fopen(path, "a");
    if (log == NULL) return;
    fprintf(log, "%s\n", line);
    fclose(log);
}

void* SDL_GL_GetProcAddress(const char* name) {
    const char* missing = getenv("ZAVOV_TEST_MISSING_GL");
    if (missing != NULL && strcmp(name, missing) == 0) return NULL;
    void* (*real)(const char*) = (void* (*)(const char*))dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    return real(name);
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
