/* Preloaded into a show program by the end-to-end tests; the program itself is unchanged.
   - ZAVOV_TEST_MISSING_GL=name: the GL lookup answers null for that one name, as a driver without it would.
   - ZAVOV_TEST_BOX_LOG=path: every message box is appended there as "caption|flags|text", then shown. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

void* SDL_GL_GetProcAddress(const char* name) {
    const char* missing = getenv("ZAVOV_TEST_MISSING_GL");
    if (missing != NULL && strcmp(name, missing) == 0) return NULL;
    void* (*real)(const char*) = (void* (*)(const char*))dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    return real(name);
}

int SDL_ShowSimpleMessageBox(unsigned flags, const char* title, const char* message, void* window) {
    const char* log_path = getenv("ZAVOV_TEST_BOX_LOG");
    if (log_path != NULL) {
        FILE* log = fopen(log_path, "a");
        if (log != NULL) {
            fprintf(log, "%s|%u|%s\n", title, flags, message);
            fclose(log);
        }
    }
    int (*real)(unsigned, const char*, const char*, void*) =
        (int (*)(unsigned, const char*, const char*, void*))dlsym(RTLD_NEXT, "SDL_ShowSimpleMessageBox");
    return real(flags, title, message, window);
}
