/*
 * Checks the show's sphere state on the global Show: the start settings, appending spheres and
 * boxes up to capacity, the random draws and the seeded grid, box_contact, single steps on
 * hand-built scenes, and the rise switch. Each test begins from reset_show_state, and the
 * SingleSteps cases reset again per case. Expected values are traced through the step's stage
 * order: integration and damping come before boxes, collisions and walls.
 */
#include "show/show_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace {

class SimSpheres : public ::testing::Test {
  protected:
    // Show is global, so without this reset one test's spheres and settings would carry into the
    // next.
    void SetUp() override { reset_show_state(); }
};

TEST_F(SimSpheres, StartSettings) {
    const SphereSettings& s = Show.Sim.Settings;
    EXPECT_EQ(s.TimeScale, 0.1f);
    EXPECT_EQ(nearest_int(s.RiseSwitch), -1);
    EXPECT_TRUE(s.PullOn && s.SwirlOn && s.GravityOn && s.BoxesOn && s.CollideOn && s.WallsOn);
    EXPECT_EQ(s.PullPoint[2], -20.0f);
    EXPECT_EQ(s.WallMin[0], -3.9f);
    EXPECT_EQ(s.WallMax[2], 4.5f);
    EXPECT_EQ(s.BoxKick, 10.5f);
    EXPECT_EQ(Show.Sim.RandomState, 1u);
    EXPECT_EQ(Show.Sim.Spheres.Count, 0);
    EXPECT_EQ(Show.Sim.Boxes.Count, 0);
}

TEST_F(SimSpheres, AddSphereTakesVelocityBeforeRadius) {
    // The arguments are position x, y, z, then velocity x, y, z, then radius and Extra; Spawn
    // takes the position.
    add_sphere(1, 2, 3, 4, 5, 6, 7, 8);
    const Sphere& s = Show.Sim.Spheres.Entries[0];
    EXPECT_EQ(Show.Sim.Spheres.Count, 1);
    EXPECT_EQ(s.Position[0], 1);
    EXPECT_EQ(s.Position[2], 3);
    EXPECT_EQ(s.Velocity[0], 4);
    EXPECT_EQ(s.Velocity[2], 6);
    EXPECT_EQ(s.Radius, 7);
    EXPECT_EQ(s.Extra, 8);
    EXPECT_EQ(s.Spawn[1], 2);
}

TEST_F(SimSpheres, AppendsPastCapacityAreIgnored) {
    add_box(-1, -1, -1, 1, 1, 1);
    const Box first = Show.Sim.Boxes.Entries[0];
    // Forty appends past the end leave the count at capacity.
    for (int i = 0; i < SphereCapacity + 40; i++) add_sphere(9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(Show.Sim.Spheres.Count, SphereCapacity);
    // The box table follows the sphere table: a write past the spheres would land here.
    EXPECT_EQ(std::memcmp(&first, &Show.Sim.Boxes.Entries[0], sizeof first), 0);
    for (int i = 0; i < BoxCapacity + 40; i++) add_box(0, 0, 0, 1, 1, 1);
    EXPECT_EQ(Show.Sim.Boxes.Count, BoxCapacity);
}

TEST_F(SimSpheres, GeneratorDrawsTheFifteenBitSequenceFromStateOne) {
    // Every draw is below 32768, fitting in 15 bits.
    const int draws[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (int expected : draws) EXPECT_EQ(next_random(), expected);
}

TEST_F(SimSpheres, SeedingFollowsTheGeneratorFromStateOne) {
    seed_spheres();
    ASSERT_EQ(Show.Sim.Spheres.Count, 256);
    const Sphere* s = Show.Sim.Spheres.Entries;
    // Sphere 16 i + j starts at (i - 8, j - 8, -20), its radius from draw number 16 i + j.
    struct Case {
        int Index;
        float X, Y;
        float Radius; // draw * 0.4 * (1 / 32767) + 0.01 in float
    };
    // Index 16 i + j: for 53 = 16*3 + 5, i = 3 and j = 5, giving (-5, -3). The radius for draw 41
    // is 41 * 0.4 / 32767 + 0.01 ≈ 0.0105005.
    const Case cases[] = {
        {0, -8, -8, 0.0105005037f}, // draw 41
        {1, -8, -7, 0.235434145f},  // draw 18467
        {53, -5, -3, 0.409877896f}, // draw 32757: outer loop over x
        {255, 7, 7, 0.286448866f},  // draw 22646
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Index);
        EXPECT_EQ(s[c.Index].Position[0], c.X);
        EXPECT_EQ(s[c.Index].Position[1], c.Y);
        EXPECT_EQ(s[c.Index].Position[2], -20.0f);
        EXPECT_EQ(s[c.Index].Radius, c.Radius);
        EXPECT_EQ(s[c.Index].Extra, 1.0f);
    }
    for (int i = 0; i < 256; i++) {
        // Draws run from 0 to 32767, so every radius lies in [0.01, 0.41].
        EXPECT_GE(s[i].Radius, 0.01f);
        EXPECT_LE(s[i].Radius, 0.41f);
        EXPECT_EQ(s[i].Velocity[0], 0.0f);
    }

    ASSERT_EQ(Show.Sim.Boxes.Count, 1);
    const Box& b = Show.Sim.Boxes.Entries[0];
    const float expected[6] = {-3, -1, -24, 3, 1, -16};
    // Compares the box as six raw floats: Min (-3, -1, -24), then Max (3, 1, -16).
    EXPECT_EQ(std::memcmp(&b, expected, sizeof expected), 0);
}

TEST_F(SimSpheres, SeedingEmptiesTheBoxesButNotTheSpheres) {
    add_box(5, 5, 5, 6, 6, 6);
    add_sphere(0, 0, 0, 0, 0, 0, 1, 1);
    // Seeding clears the box table before adding its box but appends to the existing sphere, which
    // stays at index 0.
    seed_spheres();
    EXPECT_EQ(Show.Sim.Spheres.Count, 256); // the grid's last sphere finds the table full
    EXPECT_EQ(Show.Sim.Spheres.Entries[0].Radius, 1.0f);
    EXPECT_EQ(Show.Sim.Boxes.Count, 1);
    EXPECT_EQ(Show.Sim.Boxes.Entries[0].Min[0], -3.0f);
}

// Traced example for "beyond -y only": R starts at 0.25 and the first check takes -x. Then the
// centre lies 1 below y = -1, so R becomes -0.75 and the normal becomes -y. A negative R still
// leaves a normal written.
TEST(SimBoxContact, NormalIsTheLastFaceBeyondWhichTheCentreLies) {
    const float lo[3] = {-3, -1, -24}, hi[3] = {3, 1, -16};
    struct Case {
        const char* Name;
        float Centre[3];
        float Radius;
        float R;
        float Normal[3];
    };
    const Case cases[] = {
        {"inside", {0.5f, 0, -20}, 0.5f, 0.25f, {-1, 0, 0}},
        {"beyond -x and +y", {-3.5f, 1.5f, -20}, 1.0f, 0.5f, {0, 1, 0}},
        {"beyond +z only", {0, 0, -15.5f}, 1.0f, 0.75f, {0, 0, 1}},
        {"beyond -y only", {0, -2, -20}, 0.5f, -0.75f, {0, -1, 0}},
        {"far beyond +x", {10, 0, -20}, 0.5f, -48.75f, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        float normal[3] = {0, 0, 0};
        // R is compared within a few ulps; the normals must match exactly.
        EXPECT_FLOAT_EQ(box_contact(lo, hi, c.Centre, c.Radius, normal), c.R);
        EXPECT_EQ(normal[0], c.Normal[0]);
        EXPECT_EQ(normal[1], c.Normal[1]);
        EXPECT_EQ(normal[2], c.Normal[2]);
    }
}

// One step on a hand-made scene; each case checks what its rule promises.
TEST_F(SimSpheres, SingleSteps) {
    // Each case gets a fresh reset, then its Setup, one step_spheres call, and the Check on the
    // sphere table.
    struct Case {
        const char* Name;
        std::function<void()> Setup; // spheres, boxes and settings; runs after a reset
        float Dt;
        std::function<void(const Sphere* s)> Check;
    };
    const Case cases[] = {
        {"zero dt: swirl and damping act, positions stay", [] { add_sphere(1, 0, -20, 0, 0, 0, 0.1f, 1); },
         0.0f,
         [](const Sphere* s) {
             // With dt 0, h is 0, so the integration moves nothing.
             EXPECT_EQ(s[0].Position[0], 1.0f);
             EXPECT_EQ(s[0].Position[2], -20.0f);
             EXPECT_EQ(s[0].Velocity[0], 0.0f);
             EXPECT_EQ(s[0].Velocity[2], -0.001f * 0.9998f); // 0.001 * d.x * D, d = (-1, 0, 0)
         }},
        {"zero dt: collisions still push",
         [] {
             Show.Sim.Settings.PullOn = Show.Sim.Settings.SwirlOn = false;
             // Overlap p = 1 - 0.8 = 0.2 along +x, so the pushes and kicks are 0.2 times
             // SpherePush and SphereKick.
             add_sphere(0, 0, -10, 0, 0, 0, 0.5f, 1);
             add_sphere(0.8f, 0, -10, 0, 0, 0, 0.5f, 1);
         },
         0.0f,
         [](const Sphere* s) {
             // (0, 1) responds; (1, 0) then sees them separating and leaves them.
             EXPECT_NEAR(s[0].Position[0], -0.02f, 1e-6f);
             EXPECT_NEAR(s[1].Position[0], 0.82f, 1e-6f);
             // No 0.9998 factor appears because collisions run after the damping.
             EXPECT_NEAR(s[0].Velocity[0], -2.0f, 1e-5f);
             EXPECT_NEAR(s[1].Velocity[0], 2.0f, 1e-5f);
         }},
        {"negative dt is used as is: the pulls point away and the step runs backwards",
         [] { add_sphere(1, 0, -20, 0, 0, 0, 0.1f, 1); }, -0.02f,
         [](const Sphere* s) {
             // h = -0.002: spring pull and constant pull each add +0.008, then x += 0.016 h.
             EXPECT_NEAR(s[0].Velocity[0], 0.016f * 0.9998f, 1e-7f);
             // x moves by the new velocity times h, 0.016 * -0.002, before the damping.
             EXPECT_NEAR(s[0].Position[0], 1.0f - 0.000032f, 1e-7f);
         }},
        {"touching spheres do not respond",
         [] {
             Show.Sim.Settings.PullOn = Show.Sim.Settings.SwirlOn = false;
             add_sphere(0, 0, -10, 0, 0, 0, 0.5f, 1);
             // D = 1 equals the radius sum, so the strict overlap test fails.
             add_sphere(1, 0, -10, 0, 0, 0, 0.5f, 1);
         },
         0.0f,
         [](const Sphere* s) {
             EXPECT_EQ(s[0].Position[0], 0.0f);
             EXPECT_EQ(s[1].Position[0], 1.0f);
             EXPECT_EQ(s[1].Velocity[0], 0.0f);
         }},
        {"separating overlaps do not respond",
         [] {
             Show.Sim.Settings.PullOn = Show.Sim.Settings.SwirlOn = false;
             add_sphere(0, 0, -10, 0, 0, 0, 0.5f, 1);
             // The approach is 1 * 0.8 > 0, so only the damping changes the velocity.
             add_sphere(0.8f, 0, -10, 1, 0, 0, 0.5f, 1);
         },
         0.0f,
         [](const Sphere* s) {
             EXPECT_EQ(s[0].Position[0], 0.0f);
             EXPECT_EQ(s[1].Position[0], 0.8f);
             EXPECT_EQ(s[0].Velocity[0], 0.0f);
             EXPECT_EQ(s[1].Velocity[0], 0.9998f);
         }},
        {"two spheres with one centre are left alone",
         [] {
             Show.Sim.Settings.PullOn = Show.Sim.Settings.SwirlOn = false;
             // D = 0 fails the D > 0 guard.
             add_sphere(0, 0, -10, 0, 0, 0, 0.5f, 1);
             add_sphere(0, 0, -10, 0, 0, 0, 0.5f, 1);
         },
         0.0f,
         [](const Sphere* s) {
             EXPECT_EQ(s[0].Position[0], 0.0f);
             EXPECT_EQ(s[1].Velocity[0], 0.0f);
         }},
        {"a centre inside the box is pushed toward -x by the radius",
         [] {
             Show.Sim.Settings.PullOn = Show.Sim.Settings.SwirlOn = false;
             add_box(-3, -1, -24, 3, 1, -16);
             add_sphere(0.5f, 0, -20, 0, 0, 0, 0.2f, 1);
         },
         0.0f,
         [](const Sphere* s) {
             // A centre inside the box subtracts nothing, so R = 0.2² and its root is 0.2. The
             // first axis check sets the normal to -x, and the push and kick are BoxPush and
             // BoxKick times 0.2.
             EXPECT_NEAR(s[0].Position[0], 0.5f - 0.1f * 0.2f, 1e-6f);
             EXPECT_NEAR(s[0].Velocity[0], -10.5f * 0.2f, 1e-5f);
             EXPECT_EQ(s[0].Position[1], 0.0f);
             EXPECT_EQ(s[0].Position[2], -20.0f);
         }},
        {"a sphere wider than the wall span ends at WallMax - radius, velocity x +0.01",
         [] {
             Show.Sim.Settings.PullOn = Show.Sim.Settings.SwirlOn = false;
             add_sphere(0, 0, -10, 0, 1, 0, 3.0f, 1);
         },
         0.0f,
         [](const Sphere* s) {
             // The min clamp fires and then the max clamp, so the max position wins and the
             // velocity is negated twice.
             EXPECT_EQ(s[0].Position[1], 2.5f - 3.0f);
             EXPECT_NEAR(s[0].Velocity[1], 0.9998f * 0.01f, 1e-7f);
             EXPECT_EQ(s[0].Position[0], 0.0f); // x span 7.8 holds a diameter of 6
         }},
        {"a sphere at PullPoint gets no pull", [] { add_sphere(0, 0, -20, 0, 0, 0, 0.1f, 1); }, 0.05f,
         [](const Sphere* s) {
             // Both the pull and the swirl are skipped by their zero-distance guards.
             for (int k = 0; k < 3; k++) EXPECT_EQ(s[0].Velocity[k], 0.0f);
             EXPECT_EQ(s[0].Position[2], -20.0f);
         }},
        {"rise lifts by 0.2 h and switches the walls off",
         [] {
             // 0.4 rounds to 0, which turns rise on.
             Show.Sim.Settings.RiseSwitch = 0.4f;
             Show.Sim.Settings.PullOn = Show.Sim.Settings.SwirlOn = false;
             add_sphere(0, 0, -40, 0, 0, 0, 0.1f, 1); // below WallMin.z: the walls would move it
         },
         0.05f,
         [](const Sphere* s) {
             // h = 0.05 * 0.1, so the lift is 0.001. The walls stage is skipped in this same step.
             EXPECT_EQ(s[0].Position[1], 0.2f * (0.05f * 0.1f));
             EXPECT_EQ(s[0].Position[2], -40.0f);
             EXPECT_FALSE(Show.Sim.Settings.WallsOn);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        reset_show_state();
        c.Setup();
        step_spheres(c.Dt);
        c.Check(Show.Sim.Spheres.Entries);
    }
}

TEST_F(SimSpheres, RiseSwitchesTheWallsOffEvenWithoutSpheres) {
    Show.Sim.Settings.RiseSwitch = -0.5f; // rounds to -0 == 0 (ties to even)
    step_spheres(0.016f);
    EXPECT_FALSE(Show.Sim.Settings.WallsOn);
    reset_show_state();
    // 0.6 rounds to 1: no rise, so the walls stay on.
    Show.Sim.Settings.RiseSwitch = 0.6f;
    step_spheres(0.016f);
    EXPECT_TRUE(Show.Sim.Settings.WallsOn);
}

} // namespace
