// The GL look-up on Linux: GLX answers non-null for any name, so a function counts as there only when the
// context's version and extension strings offer it.
#include "gpu/gl_entry.h"
#include "platform/gl_features.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An excerpt of what Mesa's compatibility context lists.
const char* const MesaExtensions = "GL_ARB_multisample GL_EXT_framebuffer_object GL_ARB_shader_objects "
                                   "GL_ARB_texture_multisample GL_EXT_texture";

TEST(PlatformGlFeatures, TheContextsStringsDecide) {
    struct Row {
        const char* Name;
        const char* Version;
        const char* Extensions;
        int Offered;
    } rows[] = {
        {"glCreateProgram", "2.0 Mesa", "", 1},
        {"glCreateProgram", "4.5 (Compatibility Profile) Mesa 22.3.6", "", 1},
        {"glCreateProgram", "10.0", "", 1},
        {"glCreateProgram", "1.5 Mesa 22.3.6", MesaExtensions, 0},
        {"glCreateProgram", "OpenGL ES 3.2 Mesa 22.3.6", MesaExtensions, 0},
        {"glCreateProgram", nullptr, MesaExtensions, 0},
        {"glUniformMatrix3fv", "1.4", MesaExtensions, 0},
        {"glActiveTexture", "1.3", "", 1},
        {"glActiveTexture", "1.2.1", "", 0},
        // The EXT names come with the EXT extension only, not with the core framebuffer objects.
        {"glGenFramebuffersEXT", "4.5", "GL_ARB_framebuffer_object", 0},
        {"glGenFramebuffersEXT", "1.5", "GL_EXT_framebuffer_object", 1},
        {"glBindRenderbufferEXT", "2.1", "GL_A GL_EXT_framebuffer_object", 1},
        {"glBindRenderbufferEXT", "2.1", "GL_EXT_framebuffer_object_more GL_EXT_framebuffer", 0},
        {"glBindRenderbufferEXT", "2.1", nullptr, 0},
        {"glUniform1iARB", "4.5", "", 0},
        {"glUniform1iARB", "2.0", "GL_ARB_shader_objects GL_B", 1},
        {"glTexImage2DMultisample", "3.1", "GL_EXT_framebuffer_object", 0},
        {"glTexImage2DMultisample", "3.2", "", 1},
        {"glTexImage2DMultisample", "2.1", "GL_ARB_texture_multisample", 1},
        // A name it has no rule for is left to the look-up.
        {"glSomethingElse", nullptr, nullptr, 1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(gl_function_offered(row.Name, row.Version, row.Extensions), row.Offered)
            << row.Name << " with '" << (row.Version ? row.Version : "(null)") << "' and '"
            << (row.Extensions ? row.Extensions : "(null)") << "'";
}

// No entry of the show's table escapes the judgement: a GL 1.0 context offers none of them.
TEST(PlatformGlFeatures, EveryEntryOfTheTableIsJudged) {
    for (int k = 0; k < GlEntryCount; ++k) EXPECT_EQ(gl_function_offered(GlEntryNames[k], "1.0", ""), 0) << k;
}

const char* Version;               // the context's strings for the look-up below
const char* Extensions;            //
std::vector<std::string> AskedGlx; // names the GLX stand-in was asked for
char Anything;                     // GLX's answer for any name

// What the SDL backend does on Linux, with a GLX that answers every name.
void* glx_lookup(const char* name) {
    if (!gl_function_offered(name, Version, Extensions)) return nullptr;
    AskedGlx.push_back(name);
    return &Anything;
}

void* slot_value(const GlEntryTable& table, int k) {
    switch (k) {
#define ZAVOV_GL_SLOT_VALUE(slot, name, type)                                                                \
    case slot:                                                                                               \
        return reinterpret_cast<void*>(table.name);
        ZAVOV_GL_ENTRIES(ZAVOV_GL_SLOT_VALUE)
#undef ZAVOV_GL_SLOT_VALUE
    }
    return nullptr;
}

// The loader keeps its slot order: the first function the context does not offer fails the load, the slots
// before it hold pointers, it and the later ones stay null, and no later name is looked up.
TEST(PlatformGlFeatures, TheLoaderStopsAtTheFirstFunctionNotOffered) {
    struct Row {
        const char* Name;
        const char* Version;
        const char* Extensions;
        int Missing; // first slot not offered, -1 for none
    } rows[] = {
        {"Mesa's compatibility context", "4.5 (Compatibility Profile) Mesa 22.3.6", MesaExtensions, -1},
        {"GL 1.5: no shader calls", "1.5 Mesa", MesaExtensions, 0},
        {"GL 2.1 without framebuffer objects", "2.1", "GL_ARB_shader_objects", 13},
        {"GL 3.3 without the ARB shader objects", "3.3", "GL_EXT_framebuffer_object", 19},
        {"GL 3.1 without multisample textures", "3.1", "GL_EXT_framebuffer_object GL_ARB_shader_objects", 20},
        {"no strings at all (no context)", nullptr, nullptr, 0},
    };
    for (const Row& row : rows) {
        Version = row.Version;
        Extensions = row.Extensions;
        AskedGlx.clear();
        GlEntryTable table = {};
        EXPECT_EQ(load_gl_entry_points(table, glx_lookup), row.Missing < 0 ? 1 : 0) << row.Name;
        int filled = row.Missing < 0 ? GlEntryCount : row.Missing;
        EXPECT_EQ(AskedGlx.size(), static_cast<size_t>(filled)) << row.Name;
        for (int k = 0; k < GlEntryCount; ++k)
            EXPECT_EQ(slot_value(table, k), k < filled ? &Anything : nullptr) << row.Name << ", slot " << k;
    }
}

} // namespace
