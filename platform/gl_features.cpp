#include "platform/gl_features.h"

#include <cstdlib>
#include <cstring>

namespace {

// What a context must offer for a function to exist in it.
struct Feature {
    int Major, Minor;      // the core version that brought it, 0.0 when only the extension does
    const char* Extension; // the extension that offers it as well (or alone), or null
};

const Feature Gl13 = {1, 3, nullptr};
const Feature Gl20 = {2, 0, nullptr};
const Feature FramebufferObjectExt = {0, 0, "GL_EXT_framebuffer_object"};
const Feature ShaderObjectsArb = {0, 0, "GL_ARB_shader_objects"};
const Feature MultisampleTexture = {3, 2, "GL_ARB_texture_multisample"};

struct FunctionFeature {
    const char* Name;
    const Feature* Needs;
};

// One row a function the show looks up.
const FunctionFeature Functions[] = {
    {"glCreateProgram", &Gl20},                           //
    {"glCreateShader", &Gl20},                            //
    {"glShaderSource", &Gl20},                            //
    {"glCompileShader", &Gl20},                           //
    {"glAttachShader", &Gl20},                            //
    {"glLinkProgram", &Gl20},                             //
    {"glUseProgram", &Gl20},                              //
    {"glUniform4fv", &Gl20},                              //
    {"glUniform1i", &Gl20},                               //
    {"glGetUniformLocation", &Gl20},                      //
    {"glUniform1f", &Gl20},                               //
    {"glUniform2fv", &Gl20},                              //
    {"glActiveTexture", &Gl13},                           //
    {"glGenFramebuffersEXT", &FramebufferObjectExt},      //
    {"glBindFramebufferEXT", &FramebufferObjectExt},      //
    {"glFramebufferTexture2DEXT", &FramebufferObjectExt}, //
    {"glBindRenderbufferEXT", &FramebufferObjectExt},     //
    {"glDrawBuffers", &Gl20},                             //
    {"glUniform3fv", &Gl20},                              //
    {"glUniform1iARB", &ShaderObjectsArb},                //
    {"glTexImage2DMultisample", &MultisampleTexture},     //
    {"glUniformMatrix4fv", &Gl20},                        //
    {"glUniformMatrix3fv", &Gl20},                        //
};

// 1 when the version string (desktop GL: "major.minor" first, then anything) is at least major.minor.
// NOTE: an OpenGL ES string starts "OpenGL ES" and offers none of the desktop versions.
int version_at_least(const char* version, int major, int minor) {
    if (version == nullptr || *version < '0' || *version > '9') return 0;
    char* end = nullptr;
    long have_major = std::strtol(version, &end, 10);
    long have_minor = 0;
    if (*end == '.' && end[1] >= '0' && end[1] <= '9') have_minor = std::strtol(end + 1, nullptr, 10);
    return have_major > major || (have_major == major && have_minor >= minor);
}

// 1 when `name` is one of the space-separated words of the extension string (not a mere prefix of one).
int has_extension(const char* extensions, const char* name) {
    if (extensions == nullptr) return 0;
    size_t length = std::strlen(name);
    for (const char* at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
        int starts = at == extensions || at[-1] == ' ';
        int ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) return 1;
    }
    return 0;
}

} // namespace

int gl_function_offered(const char* name, const char* version, const char* extensions) {
    for (const FunctionFeature& function : Functions) {
        if (std::strcmp(function.Name, name) != 0) continue;
        const Feature& needs = *function.Needs;
        if (needs.Major > 0 && version_at_least(version, needs.Major, needs.Minor)) return 1;
        return needs.Extension != nullptr && has_extension(extensions, needs.Extension);
    }
    return 1;
}
