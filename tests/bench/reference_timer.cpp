// The reference scripts/bench compares every scene's frame cost with: one primary ray per pixel against all
// 256 spheres of "spherePos", the nearest hit shaded by its normal, a plain loop without culling. It draws
// into the show's scene target with the spheres of show time T_MS (the physics run at 30 frames a second up
// to there), once untimed (the first draw compiles it), then timed ReferenceDraws times, and prints one CSV
// row per timed draw in the columns of zavov-capture --timings, after their header. usage:
// zavov-reference-timer T_MS     (on a display of at least 1920x1080)
#include "show/show_state.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

constexpr int ReferenceDraws = 3; // timed draws after the untimed first one

static const char* const ReferenceVertex = "void main() { gl_Position = gl_Vertex; }\n";
static const char* const ReferenceFragment =
    "uniform vec4 spherePos[256];\n"
    "uniform vec2 resolution;\n"
    "void main() {\n"
    "    vec2 uv = (gl_FragCoord.xy * 2.0 - resolution) / resolution.y;\n"
    "    vec3 ro = vec3(0.0, 0.0, -6.0);\n"
    "    vec3 rd = normalize(vec3(uv, 1.5));\n"
    "    float nearest = 1e20;\n"
    "    vec3 normal = vec3(0.0);\n"
    "    for (int i = 0; i < 256; i++) {\n"
    "        vec3 oc = ro - spherePos[i].xyz;\n"
    "        float b = dot(oc, rd);\n"
    "        float h = b * b - dot(oc, oc) + spherePos[i].w * spherePos[i].w;\n"
    "        if (h > 0.0) {\n"
    "            float d = -b - sqrt(h);\n"
    "            if (d > 0.0 && d < nearest) {\n"
    "                nearest = d;\n"
    "                normal = normalize(ro + d * rd - spherePos[i].xyz);\n"
    "            }\n"
    "        }\n"
    "    }\n"
    "    gl_FragColor = vec4(normal * 0.5 + 0.5, 1.0);\n"
    "}\n";

static double now_ms() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

static GLuint build_reference() {
    const GlEntryTable& gl = Show.Gl;
    auto get_shader = reinterpret_cast<PFNGLGETSHADERIVPROC>(NativePlatform.gl_lookup("glGetShaderiv"));
    auto get_program = reinterpret_cast<PFNGLGETPROGRAMIVPROC>(NativePlatform.gl_lookup("glGetProgramiv"));
    if (get_shader == nullptr || get_program == nullptr) return 0;
    GLuint program = gl.glCreateProgram();
    const char* texts[2] = {ReferenceVertex, ReferenceFragment};
    GLenum stages[2] = {GL_VERTEX_SHADER, GL_FRAGMENT_SHADER};
    for (int i = 0; i < 2; i++) {
        GLuint shader = gl.glCreateShader(stages[i]);
        gl.glShaderSource(shader, 1, &texts[i], nullptr);
        gl.glCompileShader(shader);
        GLint compiled = 0;
        get_shader(shader, GL_COMPILE_STATUS, &compiled);
        if (!compiled) return 0;
        gl.glAttachShader(program, shader);
    }
    gl.glLinkProgram(program);
    GLint linked = 0;
    get_program(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

// Draws the reference into the scene target with the current spheres; its cost in ms.
static double time_reference(GLuint program) {
    const GlEntryTable& gl = Show.Gl;
    glFinish();
    double start = now_ms();
    bind_scene_target();
    gl.glUseProgram(program);
    gl.glUniform4fv(gl.glGetUniformLocation(program, "spherePos"), Show.Sim.Spheres.Count,
                    &Show.Render.SphereUniforms[0][0]);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "resolution"), 1, Show.Timeline.Params.Resolution);
    glRects(-1, -1, 1, 1);
    glFinish();
    return now_ms() - start;
}

int main(int argc, char** argv) {
    char* end = nullptr;
    long at = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
    if (argc != 2 || end == argv[1] || *end != '\0' || at < 0 || at > ShowEndMs) {
        std::fprintf(stderr, "usage: zavov-reference-timer T_MS\n");
        return 2;
    }
    reset_show_state();
    const WindowRequest hidden = {"ZAVOV reference", 1920, 1080, 32, 8, 24, WindowHidden, nullptr};
    if (!NativePlatform.window_open(&Show.Window, hidden) || !load_gl_entry_points()) {
        std::fprintf(stderr, "zavov-reference-timer: no 1920x1080 GL window\n");
        NativePlatform.window_close(&Show.Window);
        return 1;
    }
    create_scene_target();
    setup_show();
    for (long t = 0; t <= at; t += 1000 / 30) prepare_frame(static_cast<int>(t));
    GLuint program = build_reference();
    if (program == 0) {
        std::fprintf(stderr, "zavov-reference-timer: the reference shader does not build\n");
        NativePlatform.window_close(&Show.Window);
        return 1;
    }
    time_reference(program);
    std::printf("t_ms,program,cpu_ms,gpu_ms\n");
    for (int i = 0; i < ReferenceDraws; i++)
        std::printf("%ld,reference,0.000,%.3f\n", at, time_reference(program));
    NativePlatform.window_close(&Show.Window);
    return 0;
}
