// zavov-probe: reads show times (milliseconds, one integer a line) from stdin, runs one frame's CPU side for
// each, exactly as render_frame does before it draws, and prints the state the passes would upload as one
// JSON object a line. Scripts depend on the key names and their meaning: change neither.
#include "show/show_state.h"
#include "gpu/gpu.h"
#include "render/render.h"
#include "timeline/timeline.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// JSON has no NaN or infinity: those print as null.
static void print_float(float value) {
    if (std::isfinite(value))
        std::printf("%.9g", static_cast<double>(value));
    else
        std::printf("null");
}

static void print_vector(const float* values, int count) {
    std::printf("[");
    for (int i = 0; i < count; i++) {
        if (i > 0) std::printf(", ");
        print_float(values[i]);
    }
    std::printf("]");
}

static void print_vector_list(const float* values, int count, int width) {
    std::printf("[");
    for (int i = 0; i < count; i++) {
        if (i > 0) std::printf(", ");
        print_vector(values + i * width, width);
    }
    std::printf("]");
}

static void print_state(int t) {
    const ShowParams& params = Show.Timeline.Params;
    const RenderState& render = Show.Render;
    const SimState& sim = Show.Sim;
    float scene_time = (static_cast<float>(t) - params.SceneStartTime) * 0.001f;
    std::printf("{\"t\": %d, \"program\": \"%s\", \"scene_time\": ", t,
                program_name_of(nearest_int(params.CurrentProgram)));
    print_float(scene_time);
    std::printf(", \"texture2\": %d, \"texture3\": %d, \"logo_texture\": %d, \"use_effect\": %d",
                nearest_int(params.Texture2Index), nearest_int(params.Texture3Index),
                nearest_int(params.LogoTextureIndex), nearest_int(params.UseEffect));
    std::printf(", \"flash_color\": ");
    print_vector(params.FlashColor, 4);
    std::printf(", \"logo_color\": ");
    print_vector(params.LogoColor, 4);
    std::printf(", \"logo_scale\": ");
    print_vector(params.LogoScale, 2);
    std::printf(", \"logo_offset\": ");
    print_vector(params.LogoOffset, 2);
    std::printf(", \"blur_dir\": ");
    print_vector(params.BlurDir, 2);
    std::printf(", \"spheres\": ");
    print_vector_list(&render.SphereUniforms[0][0], sim.Spheres.Count, 4);
    std::printf(", \"box_min\": ");
    print_vector_list(&render.BoxMinUniforms[0][0], sim.Boxes.Count, 3);
    std::printf(", \"box_max\": ");
    print_vector_list(&render.BoxMaxUniforms[0][0], sim.Boxes.Count, 3);
    std::printf(", \"vertices\": ");
    print_vector_list(&sim.Body.Vertices[0][0], sim.Body.Count, 3);
    std::printf(", \"tracks\": %d}\n", Show.Timeline.Tracks.Count);
}

// One show time from a line: optional blanks around one decimal integer that fits in 32 bits.
static int parse_time(const char* line, int* t) {
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(line, &end, 10);
    if (end == line || errno == ERANGE || value < -2147483647L - 1 || value > 2147483647L) return 0;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') end++;
    if (*end != '\0') return 0;
    *t = static_cast<int>(value);
    return 1;
}

int main(int argc, char** argv) {
    (void)argv;
    if (argc > 1) {
        std::fprintf(stderr,
                     "usage: zavov-probe < times\n"
                     "  reads show times in milliseconds, one integer a line, and prints one JSON object a\n"
                     "  line with the CPU-side state of a frame at each time, in the order given\n");
        return 2;
    }
    // A line at a time, so a script can talk to the probe through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    reset_show_state();
    // Without GL the program table holds stand-in names 1 to 12 in build order; the show script records them.
    for (int i = 0; i < ProgramCount; i++) Show.Gpu.Programs[i] = static_cast<unsigned>(i + 1);
    setup_show();

    char line[256];
    int number = 0;
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        number++;
        size_t length = std::strlen(line);
        if (length == sizeof line - 1 && line[length - 1] != '\n') {
            std::fprintf(stderr, "zavov-probe: line %d: too long\n", number);
            return 2;
        }
        const char* start = line;
        while (*start == ' ' || *start == '\t') start++;
        if (*start == '\n' || *start == '\r' || *start == '\0') continue;
        int t = 0;
        if (!parse_time(start, &t)) {
            line[std::strcspn(line, "\r\n")] = '\0';
            std::fprintf(stderr, "zavov-probe: line %d: not a show time in milliseconds: \"%s\"\n", number,
                         line);
            return 2;
        }
        prepare_frame(t);
        print_state(t);
    }
    return 0;
}
