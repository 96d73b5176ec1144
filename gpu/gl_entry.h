#pragma once
// The GL 2.0 and framebuffer-object entry points, looked up by name once at start-up.
// The platform's GL library exports only GL 1.1; everything newer is called through this table.
#include <GL/gl.h>
#include <GL/glext.h>

// One row per slot, in slot order: slot, name, the published function-pointer type.
#define ZAVOV_GL_ENTRIES(X)                                                                                  \
    X(0, glCreateProgram, PFNGLCREATEPROGRAMPROC)                                                            \
    X(1, glCreateShader, PFNGLCREATESHADERPROC)                                                              \
    X(2, glShaderSource, PFNGLSHADERSOURCEPROC)                                                              \
    X(3, glCompileShader, PFNGLCOMPILESHADERPROC)                                                            \
    X(4, glAttachShader, PFNGLATTACHSHADERPROC)                                                              \
    X(5, glLinkProgram, PFNGLLINKPROGRAMPROC)                                                                \
    X(6, glUseProgram, PFNGLUSEPROGRAMPROC)                                                                  \
    X(7, glUniform4fv, PFNGLUNIFORM4FVPROC)                                                                  \
    X(8, glUniform1i, PFNGLUNIFORM1IPROC)                                                                    \
    X(9, glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                  \
    X(10, glUniform1f, PFNGLUNIFORM1FPROC)                                                                   \
    X(11, glUniform2fv, PFNGLUNIFORM2FVPROC)                                                                 \
    X(12, glActiveTexture, PFNGLACTIVETEXTUREPROC)                                                           \
    X(13, glGenFramebuffersEXT, PFNGLGENFRAMEBUFFERSEXTPROC)                                                 \
    X(14, glBindFramebufferEXT, PFNGLBINDFRAMEBUFFEREXTPROC)                                                 \
    X(15, glFramebufferTexture2DEXT, PFNGLFRAMEBUFFERTEXTURE2DEXTPROC)                                       \
    X(16, glBindRenderbufferEXT, PFNGLBINDRENDERBUFFEREXTPROC)                                               \
    X(17, glDrawBuffers, PFNGLDRAWBUFFERSPROC)                                                               \
    X(18, glUniform3fv, PFNGLUNIFORM3FVPROC)                                                                 \
    X(19, glUniform1iARB, PFNGLUNIFORM1IARBPROC)                                                             \
    X(20, glTexImage2DMultisample, PFNGLTEXIMAGE2DMULTISAMPLEPROC)                                           \
    X(21, glUniformMatrix4fv, PFNGLUNIFORMMATRIX4FVPROC)                                                     \
    X(22, glUniformMatrix3fv, PFNGLUNIFORMMATRIX3FVPROC)

#define ZAVOV_GL_ENTRY_COUNT(slot, name, type) +1
constexpr int GlEntryCount = 0 ZAVOV_GL_ENTRIES(ZAVOV_GL_ENTRY_COUNT);
#undef ZAVOV_GL_ENTRY_COUNT

// The entries: all null until load_gl_entry_points fills them, never changed afterwards.
// Slots 19 to 22 are required like the others but never called.
struct GlEntryTable {
#define ZAVOV_GL_ENTRY_FIELD(slot, name, type) type name;
    ZAVOV_GL_ENTRIES(ZAVOV_GL_ENTRY_FIELD)
#undef ZAVOV_GL_ENTRY_FIELD
};

// The names, in slot order.
extern const char* const GlEntryNames[GlEntryCount];

// Looks a GL function up by name; null means missing.
typedef void* (*GlLookup)(const char* name);

// Fills the table through the lookup; 1 when all were found, 0 at the first missing one. Slots before a
// missing one keep their pointers, it and later ones stay null, and names after it are never asked for.
int load_gl_entry_points(GlEntryTable& table, GlLookup lookup);
