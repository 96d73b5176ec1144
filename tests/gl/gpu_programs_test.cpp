#include "tests/gl/gpu_scratch.h"

#include "show/show_state.h"
#include "gpu/gpu.h"
#include "gpu/program_table.h"

#include <SDL.h>

#include <string>

// The program's link status, and on failure every attached shader's compile log and the link log.
static int program_links(unsigned program, std::string* log) {
    auto get_program = reinterpret_cast<PFNGLGETPROGRAMIVPROC>(SDL_GL_GetProcAddress("glGetProgramiv"));
    auto get_program_log =
        reinterpret_cast<PFNGLGETPROGRAMINFOLOGPROC>(SDL_GL_GetProcAddress("glGetProgramInfoLog"));
    auto get_attached =
        reinterpret_cast<PFNGLGETATTACHEDSHADERSPROC>(SDL_GL_GetProcAddress("glGetAttachedShaders"));
    auto get_shader = reinterpret_cast<PFNGLGETSHADERIVPROC>(SDL_GL_GetProcAddress("glGetShaderiv"));
    auto get_shader_log =
        reinterpret_cast<PFNGLGETSHADERINFOLOGPROC>(SDL_GL_GetProcAddress("glGetShaderInfoLog"));
    GLint linked = 0;
    get_program(program, GL_LINK_STATUS, &linked);
    if (linked) return 1;
    char text[8192];
    GLuint shaders[2] = {0, 0};
    GLsizei count = 0;
    get_attached(program, 2, &count, shaders);
    for (int i = 0; i < count; i++) {
        GLint type = 0;
        get_shader(shaders[i], GL_SHADER_TYPE, &type);
        text[0] = '\0';
        get_shader_log(shaders[i], sizeof text, nullptr, text);
        *log += std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " log:\n" + text + "\n";
    }
    text[0] = '\0';
    get_program_log(program, sizeof text, nullptr, text);
    *log += std::string("link log:\n") + text;
    return 0;
}

// Vertex chunk 2k and fragment chunk 2k + 1 each carry k and the SAMPLES their stage saw into the colour:
// red = k from the vertex text, green = k from the fragment text, blue and alpha = SAMPLES of each stage.
// Each text names a built-in of its own stage only, so a text in the wrong stage fails to compile.
// NOTE: Mesa 22.3 accepts a vertex shader that writes gl_FragColor and then crashes relinking it from its
// shader cache; gl_FragCoord keeps the fragment text out of that path.
static std::string tagged_vertex(int k) {
    return "#ifndef SAMPLES\n#define SAMPLES 0\n#endif\nvarying vec2 tag;\nvoid main() {\n"
           "    gl_Position = gl_Vertex;\n    tag = vec2(" +
           std::to_string(k) + ".0 / 32.0, float(SAMPLES) / 32.0);\n}";
}

static std::string tagged_fragment(int k) {
    return "#ifndef SAMPLES\n#define SAMPLES 0\n#endif\nvarying vec2 tag;\nvoid main() {\n"
           "    gl_FragColor = vec4(tag.x, " +
           std::to_string(k) + ".0 / 32.0, tag.y, float(SAMPLES) / 32.0) + 0.0 * gl_FragCoord;\n}";
}

TEST_F(GpuScratchTest, KthProgramIsBuiltFromChunks2kAnd2kPlus1VertexFirst) {
    for (int k = 0; k < ProgramCount; k++) {
        write_chunk(2 * k, tagged_vertex(k));
        write_chunk(2 * k + 1, tagged_fragment(k));
    }
    Show.Gpu.BuildQuality = QualityMedium;
    build_programs();
    EXPECT_EQ(Show.Gpu.ChunkCounter, 24);
    EXPECT_EQ(Show.Gpu.BuildCount, 12.0f);
    const int samples[ProgramCount] = {10, 10, 10, 5, 7, 10, 10, 10, 10, 10, 10, 0};
    for (int k = 0; k < ProgramCount; k++) {
        std::string log;
        ASSERT_TRUE(program_links(Show.Gpu.Programs[k], &log)) << ProgramSources[k].Name << "\n" << log;
        Show.Gl.glUseProgram(Show.Gpu.Programs[k]);
        gl_draw_fullscreen();
        std::vector<unsigned char> pixel = gl_read_pixels_byte(960, 300, 1, 1);
        int expected_k = (k * 255 + 16) / 32;
        int expected_samples = (samples[k] * 255 + 16) / 32;
        EXPECT_NEAR(pixel[0], expected_k, 1) << ProgramSources[k].Name << ": vertex text";
        EXPECT_NEAR(pixel[1], expected_k, 1) << ProgramSources[k].Name << ": fragment text";
        EXPECT_NEAR(pixel[2], expected_samples, 1) << ProgramSources[k].Name << ": vertex prefix";
        EXPECT_NEAR(pixel[3], expected_samples, 1) << ProgramSources[k].Name << ": fragment prefix";
    }
}

TEST_F(GpuScratchTest, MissingChunkBuildsEveryLaterProgramFromEmptyTexts) {
    for (int k = 0; k < ProgramCount; k++) {
        write_chunk(2 * k, tagged_vertex(k));
        if (k != 1) write_chunk(2 * k + 1, tagged_fragment(k));
    }
    build_programs();
    // Chunk 3 never appears, so every read from then on asks for it again.
    EXPECT_EQ(Show.Gpu.ChunkCounter, 3);
    EXPECT_EQ(Show.Gpu.BuildCount, 12.0f);
    std::string log;
    EXPECT_TRUE(program_links(Show.Gpu.Programs[ProgramPt01], &log)) << log;
    for (int k = 1; k < ProgramCount; k++) {
        EXPECT_NE(Show.Gpu.Programs[k], 0u) << ProgramSources[k].Name;
        EXPECT_FALSE(program_links(Show.Gpu.Programs[k], &log)) << ProgramSources[k].Name;
    }
}

TEST_F(GpuScratchTest, TwelveBuildsLeaveTheBarAcrossTheMiddleToPointTwo) {
    build_programs();
    // The bar is redrawn longer after every build and never cleared. NOTE: llvmpipe's swap copies the back
    // buffer out and keeps it, so the twelfth bar is still there to read after its swap.
    Show.Gl.glUseProgram(0);
    std::vector<unsigned char> rows = gl_read_pixels_byte(0, 536, GlTestWidth, 8);
    auto white = [&](int x, int row) {
        return rows[(static_cast<size_t>(row) * GlTestWidth + x) * 4] == 255;
    };
    for (int row = 0; row < 8; row++) {
        int y = 536 + row;
        bool inside = y == 539 || y == 540;
        EXPECT_EQ(white(0, row), inside) << "left edge, row " << y;
        EXPECT_EQ(white(1151, row), inside) << "x = 1151, row " << y;
        EXPECT_FALSE(white(1152, row)) << "x = 1152, row " << y;
        EXPECT_FALSE(white(1919, row)) << "right edge, row " << y;
    }
    int right_end = 0;
    while (right_end < GlTestWidth && white(right_end, 3)) right_end++;
    EXPECT_EQ(right_end, 1152);
}

class GpuDistTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        Previous = std::filesystem::current_path();
        std::filesystem::current_path(ZAVOV_GPU_DIST_DIR);
    }
    void TearDown() override { std::filesystem::current_path(Previous); }
    std::filesystem::path Previous;
};

// The build's own chunk files, with each quality's prefixes (and an override as zavov-capture uses).
TEST_F(GpuDistTest, EveryProgramOfTheBuildLinksInEveryVariant) {
    struct Variant {
        Quality quality;
        const char* override_prefix;
    };
    const Variant variants[] = {{QualityHigh, nullptr},
                                {QualityMedium, nullptr},
                                {QualityLow, nullptr},
                                {QualityLow, "#define SAMPLES 2\n"}};
    for (const Variant& variant : variants) {
        gl_reset_show();
        Show.Gpu.BuildQuality = variant.quality;
        Show.Gpu.PrefixOverride = variant.override_prefix;
        build_programs();
        ASSERT_EQ(Show.Gpu.ChunkCounter, 24);
        for (int k = 0; k < ProgramCount; k++) {
            std::string log;
            EXPECT_TRUE(program_links(Show.Gpu.Programs[k], &log))
                << ProgramSources[k].Name << " in variant " << variant.quality
                << (variant.override_prefix ? " with override" : "") << "\n"
                << log;
        }
    }
}

TEST_F(GpuDistTest, IntroInitBuildsLoadsAndLeavesTheSceneTargetBound) {
    ASSERT_EQ(intro_init(), 1);
    for (int k = 0; k < ProgramCount; k++) EXPECT_NE(Show.Gpu.Programs[k], 0u) << ProgramSources[k].Name;
    EXPECT_NE(Show.Gpu.SceneFramebuffer, 0u);
    EXPECT_NE(Show.Gpu.SceneTexture, 0u);
    EXPECT_NE(Show.Gpu.FeedbackTexture, 0u);
    GLint framebuffer = 0, texture = 0, unit = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    EXPECT_EQ(static_cast<unsigned>(framebuffer), Show.Gpu.SceneFramebuffer);
    EXPECT_EQ(unit, GL_TEXTURE0);
    EXPECT_EQ(static_cast<unsigned>(texture), Show.Gpu.FeedbackTexture);
}
