// The warm-up at the end of start-up: every program is drawn before the first frame, and nothing of it is
// left to see in that frame.
#include "gpu/gl_entry.h"
#include "show/show_state.h"
#include "gpu/gpu.h"
#include "gpu/program_table.h"
#include "render/render.h"
#include "tests/gl/gl_support.h"
#include "timeline/timeline.h"

#include <SDL.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace {

class WarmUpTest : public GlTest {
  protected:
    // Moves the working directory to ZAVOV_GPU_DIST_DIR and builds at low quality; TearDown puts
    // back the directory saved in Previous, so later tests start where they began.
    void SetUp() override {
        GlTest::SetUp();
        Previous = std::filesystem::current_path();
        std::filesystem::current_path(ZAVOV_GPU_DIST_DIR);
        Show.Gpu.BuildQuality = QualityLow;
    }
    void TearDown() override { std::filesystem::current_path(Previous); }
    std::filesystem::path Previous;
};

// intro_init without the warm-up.
static void start_without_warm_up() {
    // An ASSERT in a void helper only returns from the helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_EQ(1, load_gl_entry_points());
    build_programs();
    load_textures();
    create_scene_target();
    create_feedback_texture();
    setup_show();
}

// Every glUseProgram starts a new samples-passed query, so each query counts the pixels drawn with one
// program.
struct ProgramQuery {
    GLuint Program;
    GLuint Query;
};
// One entry per glUseProgram call, in call order; the last entry's query stays open until the
// caller ends it.
std::vector<ProgramQuery> Queries;
PFNGLUSEPROGRAMPROC RealUseProgram;
PFNGLGENQUERIESPROC GenQueries;
PFNGLBEGINQUERYPROC BeginQuery;
PFNGLENDQUERYPROC EndQuery;
PFNGLGETQUERYOBJECTUIVPROC GetQueryObjectuiv;

// Ends the previous query first, since GL allows only one active GL_SAMPLES_PASSED query at a
// time. Calls for programs A, B, A leave three entries, and A's pixels are later summed from the
// first and third.
void APIENTRY counting_use_program(GLuint program) {
    if (!Queries.empty()) EndQuery(GL_SAMPLES_PASSED);
    GLuint query = 0;
    GenQueries(1, &query);
    BeginQuery(GL_SAMPLES_PASSED, query);
    Queries.push_back({program, query});
    RealUseProgram(program);
}

TEST_F(WarmUpTest, DrawsEveryProgramBeforeTheFirstFrame) {
    ASSERT_NO_FATAL_FAILURE(start_without_warm_up());
    GenQueries = reinterpret_cast<PFNGLGENQUERIESPROC>(SDL_GL_GetProcAddress("glGenQueries"));
    BeginQuery = reinterpret_cast<PFNGLBEGINQUERYPROC>(SDL_GL_GetProcAddress("glBeginQuery"));
    EndQuery = reinterpret_cast<PFNGLENDQUERYPROC>(SDL_GL_GetProcAddress("glEndQuery"));
    GetQueryObjectuiv =
        reinterpret_cast<PFNGLGETQUERYOBJECTUIVPROC>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
    ASSERT_TRUE(GenQueries && BeginQuery && EndQuery && GetQueryObjectuiv);
    RealUseProgram = Show.Gl.glUseProgram;
    Show.Gl.glUseProgram = counting_use_program;
    Queries.clear();
    warm_up_programs();
    // Closes the last program's query, whose result could not be read while it was still active.
    if (!Queries.empty()) EndQuery(GL_SAMPLES_PASSED);
    Show.Gl.glUseProgram = RealUseProgram;

    for (int slot = 0; slot < ProgramCount; slot++) {
        GLuint pixels = 0;
        // Sums every query made for this slot's program. GL_QUERY_RESULT waits until each count is
        // ready.
        for (const ProgramQuery& query : Queries) {
            if (query.Program != Show.Gpu.Programs[slot]) continue;
            GLuint passed = 0;
            GetQueryObjectuiv(query.Query, GL_QUERY_RESULT, &passed);
            pixels += passed;
        }
        EXPECT_GT(pixels, 0u) << ProgramSources[slot].Name << " was never drawn";
    }
}

// The first frame, in the window and in the scene target, after start-up with and without the warm-up.
TEST_F(WarmUpTest, FirstFrameIsTheSameWithAndWithoutIt) {
    std::vector<unsigned char> window[2];
    std::vector<float> scene[2];
    for (int run = 0; run < 2; run++) {
        gl_reset_show();
        // Set again after the reset, as SetUp does, so both runs build the same programs.
        Show.Gpu.BuildQuality = QualityLow;
        if (run == 0) {
            ASSERT_EQ(1, intro_init());
        } else {
            ASSERT_NO_FATAL_FAILURE(start_without_warm_up());
        }
        render_frame(0);
        window[run] = gl_read_pixels_byte(0, 0, GlTestWidth, GlTestHeight);
        Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, Show.Gpu.SceneFramebuffer);
        scene[run] = gl_read_pixels_float(0, 0, GlTestWidth, GlTestHeight);
        Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    size_t lit = 0;
    // Steps through RGBA bytes four at a time and counts pixels whose red byte differs from the
    // first pixel's.
    for (size_t i = 0; i < window[1].size(); i += 4) lit += window[1][i] != window[1][0];
    EXPECT_GT(lit, 1000u) << "a flat picture would make the comparison prove little";
    EXPECT_TRUE(window[0] == window[1]);
    ASSERT_EQ(scene[0].size(), scene[1].size());
    // Compares bit for bit, so any difference the warm-up leaves in the scene target fails.
    EXPECT_EQ(0, std::memcmp(scene[0].data(), scene[1].data(), scene[0].size() * sizeof(float)));
}

} // namespace
