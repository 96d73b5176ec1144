#include "gpu/gpu.h"
#include "gpu/program_table.h"

#include "app/show_state.h"
#include "app/window.h"

#include <cstdlib>
#include <cstring>

static_assert(ProgramPost + 1 == ProgramCount, "the program table rows follow ProgramSlot");

// Loading-bar half-height in device coordinates: one float step above the float nearest 0.002, so the bar
// covers the two pixel rows on either side of the vertical middle of a 1080-row window.
static const unsigned LoadingBarHalfHeightBits = 0x3B031270u;
// Loading-bar advance per build: twelve builds end at 0.2 in device coordinates.
static const float LoadingBarStep = 0.05f;

const char* program_prefix(int program) {
    if (program < 0 || program >= ProgramCount) return nullptr;
    const char* prefix = QualityPrefixes[program][Show.Gpu.BuildQuality];
    if (prefix != nullptr && Show.Gpu.PrefixOverride != nullptr) return Show.Gpu.PrefixOverride;
    return prefix;
}

void draw_loading_bar(float fraction) {
    float half_height;
    std::memcpy(&half_height, &LoadingBarHalfHeightBits, sizeof half_height);
    glColor3f(1.0f, 1.0f, 1.0f);
    glRectf(-1.0f, -half_height, fraction + fraction - 1.0f, half_height);
}

void build_program(const char* vertex_label, const char* fragment_label, const char* prefix,
                   unsigned* program) {
    char* vertex_text = load_chunk(vertex_label, prefix);
    char* fragment_text = load_chunk(fragment_label, prefix);
    // A source whose chunk file is missing compiles from an empty text: the program fails to link, its name
    // still fills the table, and the driver never sees a null string.
    const char* vertex_source = vertex_text != nullptr ? vertex_text : "";
    const char* fragment_source = fragment_text != nullptr ? fragment_text : "";
    *program = Show.Gl.glCreateProgram();
    GLuint vertex = Show.Gl.glCreateShader(GL_VERTEX_SHADER);
    GLuint fragment = Show.Gl.glCreateShader(GL_FRAGMENT_SHADER);
    Show.Gl.glShaderSource(vertex, 1, &vertex_source, nullptr);
    Show.Gl.glShaderSource(fragment, 1, &fragment_source, nullptr);
    Show.Gl.glCompileShader(vertex);
    Show.Gl.glCompileShader(fragment);
    Show.Gl.glAttachShader(*program, fragment);
    Show.Gl.glAttachShader(*program, vertex);
    Show.Gl.glLinkProgram(*program);
    std::free(vertex_text);
    std::free(fragment_text);
    Show.Gpu.BuildCount += 1.0f;
    draw_loading_bar(Show.Gpu.BuildCount * LoadingBarStep);
    window_swap();
}

void build_programs() {
    for (int program = 0; program < ProgramCount; program++) {
        const ProgramSource& source = ProgramSources[program];
        build_program(source.VertexLabel, source.FragmentLabel, program_prefix(program),
                      &Show.Gpu.Programs[program]);
    }
}

const char* program_name_of(int handle) {
    if (handle == 0) return "none";
    for (int slot = 0; slot < ProgramCount; slot++)
        if (Show.Gpu.Programs[slot] == static_cast<unsigned>(handle)) return ProgramSources[slot].Name;
    return "unknown";
}
