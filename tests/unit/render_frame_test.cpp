// The CPU side of a frame: pass inputs, the capped time step, the body window and the uniform arrays.
#include "show/show_state.h"
#include "render/render.h"
#include "sim/sim.h"
#include "timeline/timeline.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Stand-ins for the GL program handles the script switches to.
const unsigned StandInPrograms[ProgramCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

class RenderFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_show_state();
        build_show(Show.Timeline, StandInPrograms);
        seed_spheres();
    }
};

// The sphere table of a twin run that is stepped directly with the given steps.
static SphereTable twin_spheres(const float* steps, int count) {
    reset_show_state();
    build_show(Show.Timeline, StandInPrograms);
    seed_spheres();
    for (int i = 0; i < count; i++) step_spheres(steps[i]);
    return Show.Sim.Spheres;
}

static void expect_same_spheres(const SphereTable& expected, const SphereTable& actual) {
    ASSERT_EQ(expected.Count, actual.Count);
    EXPECT_EQ(0, std::memcmp(expected.Entries, actual.Entries, sizeof(Sphere) * expected.Count));
}

// The blur turns with the show's seconds: its x is 0.005 cos(s), its y stays 0.
TEST_F(RenderFrameTest, StoresThePassInputs) {
    const struct {
        int T;
        float BlurX;
    } rows[] = {
        {0, 0.00499999989f},       // cos 0 = 1
        {1000, 0.00270151137f},    // cos 1
        {3142, -0.00499999942f},   // about pi seconds: cos = -1
        {57538, 0.00274623162f},   //
        {205000, -0.00349609158f}, //
    };
    for (const auto& row : rows) {
        prepare_frame(row.T);
        const ShowParams& params = Show.Timeline.Params;
        EXPECT_EQ(1920.0f, params.Resolution[0]);
        EXPECT_EQ(1080.0f, params.Resolution[1]);
        EXPECT_EQ(0.5f, params.Mouse[0]);
        EXPECT_EQ(0.5f, params.Mouse[1]);
        EXPECT_EQ(row.BlurX, params.BlurDir[0]) << row.T;
        EXPECT_EQ(0.0f, params.BlurDir[1]);
        EXPECT_EQ(static_cast<float>(row.T) * 0.001f, Show.Render.LastFrameSeconds);
    }
}

// A frame's show time in seconds, as the frame reads its clock.
float sec(int t) {
    return static_cast<float>(t) * 0.001f;
}

// The step is the time since the previous frame, capped at 0.05 s, with no lower bound.
TEST_F(RenderFrameTest, StepsTheSpheresByTheCappedFrameStep) {
    const struct {
        const char* Name;
        int Times[3];
        float Steps[3];
    } cases[] = {
        {"first frame steps by s", {20, 36, 53}, {sec(20), sec(36) - sec(20), sec(53) - sec(36)}},
        {"first frame is capped", {1000, 1016, 1033}, {0.05f, sec(1016) - sec(1000), sec(1033) - sec(1016)}},
        {"pause longer than 50 ms", {16, 33, 5000}, {sec(16), sec(33) - sec(16), 0.05f}},
        {"exactly 50 ms", {50, 100, 150}, {sec(50), sec(100) - sec(50), sec(150) - sec(100)}},
        {"clock went back", {100, 116, 90}, {0.05f, sec(116) - sec(100), sec(90) - sec(116)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        SphereTable expected = twin_spheres(c.Steps, 3);
        SetUp();
        for (int t : c.Times) prepare_frame(t);
        expect_same_spheres(expected, Show.Sim.Spheres);
    }
}

TEST_F(RenderFrameTest, FillsTheUniformArraysFromThePhysicsTables) {
    prepare_frame(16);
    prepare_frame(33);
    const SimState& sim = Show.Sim;
    ASSERT_EQ(256, sim.Spheres.Count);
    ASSERT_EQ(1, sim.Boxes.Count);
    for (int i = 0; i < sim.Spheres.Count; i++) {
        EXPECT_EQ(sim.Spheres.Entries[i].Position[0], Show.Render.SphereUniforms[i][0]);
        EXPECT_EQ(sim.Spheres.Entries[i].Position[1], Show.Render.SphereUniforms[i][1]);
        EXPECT_EQ(sim.Spheres.Entries[i].Position[2], Show.Render.SphereUniforms[i][2]);
        EXPECT_EQ(sim.Spheres.Entries[i].Radius, Show.Render.SphereUniforms[i][3]);
    }
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_EQ(sim.Boxes.Entries[0].Min[axis], Show.Render.BoxMinUniforms[0][axis]);
        EXPECT_EQ(sim.Boxes.Entries[0].Max[axis], Show.Render.BoxMaxUniforms[0][axis]);
    }
}

static bool body_is_frame(const float (*frame)[3]) {
    return std::memcmp(Show.Sim.Body.Vertices, frame, sizeof(float) * 3 * Show.Sim.Body.Count) == 0;
}

TEST_F(RenderFrameTest, BodyIsUntouchedBeforeItsWindowAndBakedOnTheFirstFrameInside) {
    BodyVertices start = Show.Sim.Body;
    ASSERT_EQ(8, start.Count);
    prepare_frame(BodyWindowStart - 1);
    EXPECT_FALSE(Show.Render.BodyBaked);
    EXPECT_EQ(0, std::memcmp(&start, &Show.Sim.Body, sizeof start));

    // The first frame inside need not fall on the window's first millisecond.
    prepare_frame(BodyWindowStart + 500);
    EXPECT_TRUE(Show.Render.BodyBaked);
    EXPECT_TRUE(body_is_frame(Show.Sim.Baked.Frames[BakedFrameCount - 1]));
    EXPECT_NE(0, std::memcmp(&start, &Show.Sim.Body, sizeof start));
}

TEST_F(RenderFrameTest, BodyShowsOneBakedFrameFor27Milliseconds) {
    prepare_frame(BodyWindowStart);
    ASSERT_TRUE(Show.Render.BodyBaked);
    // Marks frames so that a second bake, or a copy of the wrong frame, shows.
    Show.Sim.Baked.Frames[0][0][0] = 1234.0f;
    for (int k : {0, 1, 2, 100, 2099}) {
        for (int offset : {0, 13, 26}) {
            int t = BodyWindowStart + BodyFrameMs * k + offset;
            prepare_frame(t);
            EXPECT_TRUE(body_is_frame(Show.Sim.Baked.Frames[k])) << "t = " << t << ", frame " << k;
        }
    }
    EXPECT_EQ(1234.0f, Show.Sim.Baked.Frames[0][0][0]) << "the body was baked twice";
}

TEST_F(RenderFrameTest, BodyIsLeftAloneOutsideItsWindow) {
    prepare_frame(BodyWindowStart + 54);
    prepare_frame(BodyWindowStart + 54);
    ASSERT_TRUE(body_is_frame(Show.Sim.Baked.Frames[2]));
    // Past the window's last millisecond, and before its start (a huge unsigned distance).
    for (int t : {BodyWindowStart + static_cast<int>(BodyWindowLength) + 1, 265000, BodyWindowStart - 1}) {
        prepare_frame(t);
        EXPECT_TRUE(body_is_frame(Show.Sim.Baked.Frames[2])) << t;
    }
    prepare_frame(BodyWindowStart + static_cast<int>(BodyWindowLength));
    EXPECT_TRUE(body_is_frame(Show.Sim.Baked.Frames[BodyWindowLength / BodyFrameMs]));
}

} // namespace
