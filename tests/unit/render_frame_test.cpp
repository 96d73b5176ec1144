// The CPU side of a frame: pass inputs, the capped time step, the body window and the uniform arrays.
#include "show/show_state.h"
#include "render/render.h"
#include "sim/sim.h"
#include "timeline/timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

class RenderFrameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_show_state();
        for (int i = 0; i < ProgramCount; i++) Show.Gpu.Programs[i] = static_cast<unsigned>(i + 1);
        setup_show();
    }
};

// The sphere table of a twin run that is stepped directly with the given steps.
static SphereTable twin_spheres(const float* steps, int count) {
    reset_show_state();
    for (int i = 0; i < ProgramCount; i++) Show.Gpu.Programs[i] = static_cast<unsigned>(i + 1);
    setup_show();
    for (int i = 0; i < count; i++) step_spheres(steps[i]);
    return Show.Sim.Spheres;
}

static void expect_same_spheres(const SphereTable& expected, const SphereTable& actual) {
    ASSERT_EQ(expected.Count, actual.Count);
    EXPECT_EQ(0, std::memcmp(expected.Entries, actual.Entries, sizeof(Sphere) * expected.Count));
}

TEST_F(RenderFrameTest, StoresThePassInputs) {
    for (int t : {0, 1000, 57538, 205000}) {
        prepare_frame(t);
        const ShowParams& params = Show.Timeline.Params;
        float s = static_cast<float>(t) * 0.001f;
        EXPECT_EQ(1920.0f, params.Resolution[0]);
        EXPECT_EQ(1080.0f, params.Resolution[1]);
        EXPECT_EQ(0.5f, params.Mouse[0]);
        EXPECT_EQ(0.5f, params.Mouse[1]);
        EXPECT_EQ(static_cast<float>(std::cos(static_cast<double>(s)) * 0.005f), params.BlurDir[0]) << t;
        EXPECT_EQ(0.0f, params.BlurDir[1]);
        EXPECT_EQ(s, Show.Render.LastFrameSeconds);
    }
}

// The step is the time since the previous frame, capped at 0.05 s, with no lower bound.
TEST_F(RenderFrameTest, StepsTheSpheresByTheCappedFrameStep) {
    struct Case {
        const char* name;
        int times[3];
    };
    const Case cases[] = {
        {"first frame steps by s", {20, 36, 53}},    {"first frame is capped", {1000, 1016, 1033}},
        {"pause longer than 50 ms", {16, 33, 5000}}, {"exactly 50 ms", {50, 100, 150}},
        {"clock went back", {100, 116, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float steps[3];
        float last = 0.0f;
        for (int i = 0; i < 3; i++) {
            float s = static_cast<float>(c.times[i]) * 0.001f;
            steps[i] = s - last > 0.05f ? 0.05f : s - last;
            last = s;
        }
        SphereTable expected = twin_spheres(steps, 3);
        SetUp();
        for (int t : c.times) prepare_frame(t);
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
