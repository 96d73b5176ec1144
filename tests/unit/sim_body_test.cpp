/*
 * Tests the soft body of the shared Show record: its start values after a reset, the mass points
 * and springs built from a vertex list, the capped tables, rotation about the centroid, spring and
 * gravity forces, the bounds and the baked frames. Each fixture test first calls reset_show_state,
 * so it starts from the cube's eight corners with no mass points, and build_body or prepare_body
 * then fill the tables. The bake test replays the launched body through step_body and needs the
 * same bits at every frame.
 */
#include "show/show_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Every test shares the one Show record, so each must start from a reset or it would see what the
// test before it left.
class SimBody : public ::testing::Test {
  protected:
    void SetUp() override { reset_show_state(); }
};

// An absolute tolerance per component; a tolerance of 0 demands exact equality.
void expect_near3(const float* v, float x, float y, float z, float tolerance) {
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

TEST_F(SimBody, StartValues) {
    const BodyVertices& body = Show.Sim.Body;
    ASSERT_EQ(body.Count, 8);
    const float corners[8][3] = {{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1},
                                 {-1, 1, 1},  {1, 1, 1},  {1, -1, 1},  {-1, -1, 1}};
    EXPECT_EQ(std::memcmp(body.Vertices, corners, sizeof corners), 0);
    EXPECT_EQ(Show.Sim.BodySet.BodyGravity[1], -2.0f);
    EXPECT_EQ(Show.Sim.BodySet.SpringDamping, 15.0f);
    EXPECT_EQ(Show.Sim.BodySet.BoundBounce, 0.9f);
    EXPECT_EQ(Show.Sim.BodySet.BoundFriction, 0.3f);
    EXPECT_EQ(Show.Sim.MassPoints.Count, 0);
}

// One spring for each ordered pair (i, j) with i != j, so 8 * 7 = 56, and the running index s
// checks that i is the outer order and j the inner.
TEST_F(SimBody, CubeGivesEightPointsAndFiftySixSpringsInOrder) {
    build_body(Show.Sim.Body.Count, Show.Sim.Body.Vertices);
    ASSERT_EQ(Show.Sim.MassPoints.Count, 8);
    ASSERT_EQ(Show.Sim.Springs.Count, 56);
    int s = 0, rests[3] = {0, 0, 0};
    for (int i = 0; i < 8; i++) {
        // 12 bytes are the three floats of a position.
        EXPECT_EQ(std::memcmp(Show.Sim.MassPoints.Entries[i].Position, Show.Sim.Body.Vertices[i], 12), 0);
        EXPECT_EQ(Show.Sim.MassPoints.Entries[i].Mass, 1.0f);
        for (int j = 0; j < 8; j++) {
            if (j == i) continue;
            const Spring& spring = Show.Sim.Springs.Entries[s++];
            EXPECT_EQ(spring.A, i);
            EXPECT_EQ(spring.B, j);
            EXPECT_EQ(spring.Stiffness, 1.0f);
            EXPECT_EQ(spring.Damping, 15.0f);
            const float* a = Show.Sim.Body.Vertices[i];
            const float* b = Show.Sim.Body.Vertices[j];
            const int differing = (a[0] != b[0]) + (a[1] != b[1]) + (a[2] != b[2]);
            // Corners sit at +-1, so each differing coordinate adds 2: edges rest at 2, face
            // diagonals at 2 sqrt 2 and space diagonals at 2 sqrt 3.
            EXPECT_FLOAT_EQ(spring.Rest, 2.0f * std::sqrt(static_cast<float>(differing)));
            rests[differing - 1]++;
        }
    }
    // Each corner has 3 edge, 3 face and 1 space neighbours; 8 corners make 24, 24 and 8.
    EXPECT_EQ(rests[0], 24); // edges, both directions
    EXPECT_EQ(rests[1], 24); // face diagonals
    EXPECT_EQ(rests[2], 8);  // space diagonals
}

// The second build appends 8 more points but the pairs (0..7, 0..7) repeat, so the spring count
// stays 56.
TEST_F(SimBody, BuildingAgainAddsNoSecondSpringForAnOrderedPair) {
    build_body(Show.Sim.Body.Count, Show.Sim.Body.Vertices);
    build_body(Show.Sim.Body.Count, Show.Sim.Body.Vertices);
    EXPECT_EQ(Show.Sim.MassPoints.Count, 16);
    EXPECT_EQ(Show.Sim.Springs.Count, 56);
}

TEST_F(SimBody, AppendsPastCapacityAndSpringsToMissingPointsAreIgnored) {
    for (int i = 0; i < MassPointCapacity + 10; i++) add_mass_point(Vec3{static_cast<float>(i), 0, 0});
    EXPECT_EQ(Show.Sim.MassPoints.Count, MassPointCapacity);
    // The last kept entry holds x = capacity - 1, so appends past capacity are dropped and do not
    // overwrite.
    EXPECT_EQ(Show.Sim.MassPoints.Entries[MassPointCapacity - 1].Position[0], MassPointCapacity - 1.0f);
    EXPECT_EQ(Show.Sim.Springs.Count, 0); // the spring table follows the mass points
    for (int i = 0; i < SpringCapacity + 10; i++) add_spring(0, 1);
    EXPECT_EQ(Show.Sim.Springs.Count, SpringCapacity);
    // With only point 0 present, springs naming index 1 or -1 point past the table and are not
    // added.
    reset_body();
    add_mass_point(Vec3{0, 0, 0});
    add_spring(0, 1);
    add_spring(-1, 0);
    EXPECT_EQ(Show.Sim.Springs.Count, 0);
}

// With zero points the centroid still compares equal to 0 in every component, not NaN.
TEST_F(SimBody, CentroidOfAnEmptyBodyIsTheOrigin) {
    const Vec3 m = body_centroid();
    EXPECT_EQ(m.X, 0.0f);
    EXPECT_EQ(m.Y, 0.0f);
    EXPECT_EQ(m.Z, 0.0f);
}

// A turns about x, B about y and C about z, and with both A and B set, y is applied before x. The
// 1e-6 tolerance absorbs float rounding of cos 90.
TEST(SimRotation, SingleAxisExamples) {
    struct Case {
        const char* Name;
        float V[3];
        float A, B, C;
        float Expected[3];
    };
    const Case cases[] = {
        {"90 about y", {1, 0, 0}, 0, 90, 0, {0, 0, 1}},
        {"90 about x", {0, 1, 0}, 90, 0, 0, {0, 0, -1}},
        {"90 about z", {1, 0, 0}, 0, 0, 90, {0, -1, 0}},
        {"y first, then x: (1,0,0) -> (0,0,1) -> (0,1,0)", {1, 0, 0}, 90, 90, 0, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        float v[3] = {c.V[0], c.V[1], c.V[2]};
        rotate_degrees(v, c.A, c.B, c.C);
        expect_near3(v, c.Expected[0], c.Expected[1], c.Expected[2], 1e-6f);
    }
}

// The turn is about the centroid, so it stays within 1e-5, while the last check shows a point did
// move.
TEST_F(SimBody, RotationKeepsTheCentroid) {
    const float shape[4][3] = {{1, 2, 3}, {4, -1, 0}, {-2, 5, 1}, {0.5f, 0.25f, -7}};
    build_body(4, shape);
    const Vec3 before = body_centroid();
    rotate_body(31, 12, 3);
    const Vec3 after = body_centroid();
    EXPECT_NEAR(after.X, before.X, 1e-5f);
    EXPECT_NEAR(after.Y, before.Y, 1e-5f);
    EXPECT_NEAR(after.Z, before.Z, 1e-5f);
    EXPECT_NE(Show.Sim.MassPoints.Entries[0].Position[0], shape[0][0]);
}

// Vertex 0 (-1, 1, -1) becomes (-9, 3, -9), an offset of (-8, 2, -8), and the cube's centroid
// moves from the origin to that same offset.
TEST_F(SimBody, PreparedBodyIsCentredOffsetAndTurned) {
    prepare_body();
    EXPECT_EQ(Show.Sim.Body.Vertices[0][0], -9.0f); // the vertex list itself is offset in place
    EXPECT_EQ(Show.Sim.Body.Vertices[0][1], 3.0f);
    EXPECT_EQ(Show.Sim.Body.Vertices[0][2], -9.0f);
    EXPECT_EQ(Show.Sim.MassPoints.Count, 8);
    EXPECT_EQ(Show.Sim.Springs.Count, 56);
    const Vec3 m = body_centroid();
    EXPECT_NEAR(m.X, -8.0f, 1e-5f);
    EXPECT_NEAR(m.Y, 2.0f, 1e-5f);
    EXPECT_NEAR(m.Z, -8.0f, 1e-5f);
    // The mass points are turned about the centroid, so point 0 leaves the offset vertex while the
    // centroid stays.
    EXPECT_GT(std::fabs(Show.Sim.MassPoints.Entries[0].Position[0] - -9.0f), 0.01f); // turned
}

// Adding velocity changes velocities only: positions are bit-identical and each velocity is
// exactly (4, -2, -4).
TEST_F(SimBody, AddedVelocityMovesNothing) {
    prepare_body();
    MassPointTable before = Show.Sim.MassPoints;
    add_body_velocity(4, -2, -4);
    for (int i = 0; i < 8; i++) {
        const MassPoint& m = Show.Sim.MassPoints.Entries[i];
        EXPECT_EQ(std::memcmp(m.Position, before.Entries[i].Position, 12), 0);
        expect_near3(m.Velocity, 4, -2, -4, 0);
    }
}

// Forces are zeroed first, so only the springs contribute. A prepared body is at rest length with
// no velocity, so they add nearly nothing.
TEST_F(SimBody, UnlaunchedPreparedBodyFeelsOnlyGravity) {
    prepare_body();
    for (int i = 0; i < 8; i++)
        for (int k = 0; k < 3; k++) Show.Sim.MassPoints.Entries[i].Force[k] = 0.0f;
    for (int s = 0; s < Show.Sim.Springs.Count; s++) apply_spring(Show.Sim.Springs.Entries[s]);
    for (int i = 0; i < 8; i++) expect_near3(Show.Sim.MassPoints.Entries[i].Force, 0, 0, 0, 1e-4f);

    // With mass 1 the force is gravity (0, -2, 0), and the velocity increment is -2 * 0.01 = -0.02
    // in y.
    step_body(0.01f);
    for (int i = 0; i < 8; i++) {
        expect_near3(Show.Sim.MassPoints.Entries[i].Force, 0, -2, 0, 1e-4f);
        expect_near3(Show.Sim.MassPoints.Entries[i].Increment, 0, -0.02f, 0, 1e-6f);
    }
}

// With both points at one place the spring has no direction; both forces must be exactly zero even
// though the relative velocity of 5 would otherwise damp.
TEST_F(SimBody, CoincidentPointsGiveNoSpringForce) {
    add_mass_point(Vec3{1, 2, 3});
    add_mass_point(Vec3{2, 2, 3});
    add_spring(0, 1); // rest 1
    std::memcpy(Show.Sim.MassPoints.Entries[1].Position, Show.Sim.MassPoints.Entries[0].Position, 12);
    Show.Sim.MassPoints.Entries[1].Velocity[0] = 5.0f; // would damp, were q not zero
    apply_spring(Show.Sim.Springs.Entries[0]);
    for (int i = 0; i < 2; i++)
        for (int k = 0; k < 3; k++) EXPECT_EQ(Show.Sim.MassPoints.Entries[i].Force[k], 0.0f);
}

TEST_F(SimBody, Bounds) {
    struct Case {
        const char* Name;
        float P[3];
        float V[3];
        float ExpectedP[3]; // after the step of 0.01 s with no gravity
        float ExpectedV[3];
    };
    // Only x has no lower bound. For x = 8 with v (1, 1, 1), x reflects with bounce 0.9 to -0.9,
    // the other axes keep friction 0.3 of theirs, and the point then moves v * 0.01 from the
    // clamped bound: 7.5 - 0.009. At a corner the y hit follows the x hit, so x becomes -0.9 *
    // 0.3, y becomes -0.3 * 0.9 and z becomes 0.3 * 0.3, each -0.27, -0.27 and 0.09.
    const Case cases[] = {
        {"far below 7.5 in x: no lower bound",
         {-100, 0, 0},
         {-1, 1, 1},
         {-100.01f, 0.01f, 0.01f},
         {-1, 1, 1}},
        {"x above 7.5", {8, 0, 0}, {1, 1, 1}, {7.5f - 0.009f, 0.003f, 0.003f}, {-0.9f, 0.3f, 0.3f}},
        {"y below -3.5", {0, -4, 0}, {1, -1, 1}, {0.003f, -3.5f + 0.009f, 0.003f}, {0.3f, 0.9f, 0.3f}},
        {"y above 3.5", {0, 4, 0}, {1, 1, 1}, {0.003f, 3.5f - 0.009f, 0.003f}, {0.3f, -0.9f, 0.3f}},
        {"z above 15.5", {0, 0, 16}, {1, 1, 1}, {0.003f, 0.003f, 15.5f - 0.009f}, {0.3f, 0.3f, -0.9f}},
        {"z below -15.5", {0, 0, -16}, {1, 1, -1}, {0.003f, 0.003f, -15.5f + 0.009f}, {0.3f, 0.3f, 0.9f}},
        {"a corner: x then y, friction twice on z",
         {8, 4, 0},
         {1, 1, 1},
         {7.5f - 0.0027f, 3.5f - 0.0027f, 0.0009f},
         {-0.27f, -0.27f, 0.09f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case resets and zeroes gravity so that only the bounds change velocity.
        reset_show_state();
        for (int k = 0; k < 3; k++) Show.Sim.BodySet.BodyGravity[k] = 0.0f;
        add_mass_point(Vec3{c.P[0], c.P[1], c.P[2]});
        add_body_velocity(c.V[0], c.V[1], c.V[2]);
        step_body(0.01f);
        const MassPoint& m = Show.Sim.MassPoints.Entries[0];
        expect_near3(m.Position, c.ExpectedP[0], c.ExpectedP[1], c.ExpectedP[2], 1e-5f);
        expect_near3(m.Velocity, c.ExpectedV[0], c.ExpectedV[1], c.ExpectedV[2], 1e-6f);
    }
}

// Frame f holds the positions after 2f + 2 steps of 0.00175 s, and after the bake the vertex list
// holds the last frame.
TEST_F(SimBody, BakedFrameFFollowsTwoFPlusTwoSteps) {
    prepare_body();
    add_body_velocity(4, -2, -4);
    const MassPointTable launched = Show.Sim.MassPoints;
    bake_body();
    EXPECT_EQ(std::memcmp(Show.Sim.Body.Vertices, Show.Sim.Baked.Frames[BakedFrameCount - 1],
                          sizeof Show.Sim.Body.Vertices),
              0);
    static BakedFrames baked;
    baked = Show.Sim.Baked;
    const MassPointTable end = Show.Sim.MassPoints;

    // Step by step through the public step on the launched body: same bits at every frame.
    Show.Sim.MassPoints = launched;
    for (int f = 0; f < BakedFrameCount; f++) {
        step_body(0.00175f);
        step_body(0.00175f);
        // Sampling the first ten frames, every 997th and the last keeps the bitwise comparison
        // short but spread over the whole bake.
        if (f < 10 || f % 997 == 0 || f == BakedFrameCount - 1) {
            for (int v = 0; v < 8; v++)
                ASSERT_EQ(std::memcmp(Show.Sim.MassPoints.Entries[v].Position, baked.Frames[f][v], 12), 0)
                    << "frame " << f << " vertex " << v;
        }
    }
    // The whole table, velocities and forces included, must match what the bake left, so the bake
    // runs exactly these steps and nothing more.
    EXPECT_EQ(std::memcmp(&Show.Sim.MassPoints, &end, sizeof end), 0);

    // The launched cube falls and travels: the first frame has moved off the start, and the body stays
    // inside its bounds.
    EXPECT_NE(baked.Frames[0][0][0], launched.Entries[0].Position[0]);
    for (int f = 0; f < BakedFrameCount; f++) {
        for (int v = 0; v < 8; v++) {
            // The bound checks allow 0.1 of slack; x is checked only from above because x has no
            // lower bound.
            ASSERT_LE(baked.Frames[f][v][0], 7.5f + 0.1f);
            ASSERT_LE(std::fabs(baked.Frames[f][v][1]), 3.5f + 0.1f);
        }
    }
}

} // namespace
