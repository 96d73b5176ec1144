#include "gpu/gpu.h"
#include "gpu/program_table.h"

#include <cstdlib>
#include <cstring>

// Loading-bar half-height in device coordinates: one float step above the float nearest 0.002, so the bar
// covers the two pixel rows on either side of the vertical middle of a 1080-row window.
static const unsigned LoadingBarHalfHeightBits = 0x3B031270u;
// Loading-bar advance per build: twelve builds end at 0.2 in device coordinates.
static const float LoadingBarStep = 0.05f;

const char* program_prefix(const GpuState& gpu, int program) {
    if (program < 0 || program >= ProgramCount) return nullptr;
    const char* prefix = QualityPrefixes[program][gpu.BuildQuality];
    if (prefix != nullptr && gpu.PrefixOverride != nullptr) return gpu.PrefixOverride;
    return prefix;
}

void draw_loading_bar(float fraction) {
    float half_height;
    std::memcpy(&half_height, &LoadingBarHalfHeightBits, sizeof half_height);
    glColor3f(1.0f, 1.0f, 1.0f);
    glRectf(-1.0f, -half_height, fraction + fraction - 1.0f, half_height);
}

void build_program(GpuState& gpu, const GlEntryTable& gl, PresentStep present, const char* vertex_label,
                   const char* fragment_label, const char* prefix, unsigned* program) {
    char* vertex_text = load_chunk(gpu, vertex_label, prefix);
    char* fragment_text = load_chunk(gpu, fragment_label, prefix);
    // A source whose chunk file is missing compiles from an empty text: the program fails to link, its name
    // still fills the table, and the driver never sees a null string.
    const char* vertex_source = vertex_text != nullptr ? vertex_text : "";
    const char* fragment_source = fragment_text != nullptr ? fragment_text : "";
    *program = gl.glCreateProgram();
    GLuint vertex = gl.glCreateShader(GL_VERTEX_SHADER);
    GLuint fragment = gl.glCreateShader(GL_FRAGMENT_SHADER);
    gl.glShaderSource(vertex, 1, &vertex_source, nullptr);
    gl.glShaderSource(fragment, 1, &fragment_source, nullptr);
    gl.glCompileShader(vertex);
    gl.glCompileShader(fragment);
    gl.glAttachShader(*program, fragment);
    gl.glAttachShader(*program, vertex);
    gl.glLinkProgram(*program);
    std::free(vertex_text);
    std::free(fragment_text);
    gpu.BuildCount += 1.0f;
    draw_loading_bar(gpu.BuildCount * LoadingBarStep);
    present();
}

void build_programs(GpuState& gpu, const GlEntryTable& gl, PresentStep present) {
    for (int program = 0; program < ProgramCount; program++) {
        const ProgramSource& source = ProgramSources[program];
        build_program(gpu, gl, present, source.VertexLabel, source.FragmentLabel,
                      program_prefix(gpu, program), &gpu.Programs[program]);
    }
}

const char* program_name_of(const GpuState& gpu, int handle) {
    if (handle == 0) return "none";
    for (int slot = 0; slot < ProgramCount; slot++)
        if (gpu.Programs[slot] == static_cast<unsigned>(handle)) return ProgramSources[slot].Name;
    return "unknown";
}
