// The mass-spring body: the plain per-record code that defines it. The step and the bake below are the rule
// itself; body_sse2.cpp computes the same bits with a point's vector in one register, and the tests hold
// the two together.
#include "sim/sim_internal.h"

#include <cmath>

// NOTE: the order of updates is the behaviour. Each formula is evaluated in float in the written order (the
// rotations in double), and this file is built with -ffp-contract=off so that no a * b + c becomes a fused
// multiply-add.

void reset_body(SimState& sim) {
    sim.MassPoints.Count = 0;
    sim.Springs.Count = 0;
}

void add_mass_point(MassPointTable& table, Vec3 position) {
    if (table.Count < 0 || table.Count >= MassPointCapacity) return;
    MassPoint& m = table.Entries[table.Count++];
    m = MassPoint{};
    m.Position[0] = position.X;
    m.Position[1] = position.Y;
    m.Position[2] = position.Z;
    m.Mass = 1.0f;
}

void add_spring(SimState& sim, int a, int b) {
    SpringTable& table = sim.Springs;
    if (table.Count < 0 || table.Count >= SpringCapacity) return;
    // A spring to a point that does not exist would read and later write outside the table.
    if (a < 0 || b < 0 || a >= sim.MassPoints.Count || b >= sim.MassPoints.Count) return;
    const float* pa = sim.MassPoints.Entries[a].Position;
    const float* pb = sim.MassPoints.Entries[b].Position;
    const float d[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
    table.Entries[table.Count++] =
        Spring{a, b, 1.0f, sim.BodySet.SpringDamping, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])};
}

void build_body(SimState& sim, int count, const float vertices[][3]) {
    for (int v = 0; v < count; v++)
        add_mass_point(sim.MassPoints, Vec3{vertices[v][0], vertices[v][1], vertices[v][2]});
    // Ordered pairs: every pair of points ends up joined twice, once in each direction.
    const SpringTable& springs = sim.Springs;
    for (int i = 0; i < count; i++) {
        for (int j = 0; j < count; j++) {
            if (j == i) continue;
            bool joined = false;
            for (int s = 0; s < springs.Count && !joined; s++)
                joined = springs.Entries[s].A == i && springs.Entries[s].B == j;
            if (!joined) add_spring(sim, i, j);
        }
    }
}

Vec3 body_centroid(const MassPointTable& table) {
    if (table.Count <= 0) return Vec3{0.0f, 0.0f, 0.0f};
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < table.Count; i++)
        for (int k = 0; k < 3; k++) sum[k] += table.Entries[i].Position[k];
    const float scale = 1.0f / static_cast<float>(table.Count);
    return Vec3{sum[0] * scale, sum[1] * scale, sum[2] * scale};
}

void rotate_body(MassPointTable& table, float a, float b, float c) {
    const Vec3 m = body_centroid(table);
    const float centre[3] = {m.X, m.Y, m.Z};
    for (int i = 0; i < table.Count; i++) {
        float* p = table.Entries[i].Position;
        for (int k = 0; k < 3; k++) p[k] -= centre[k];
        rotate_degrees(p, a, b, c);
        for (int k = 0; k < 3; k++) p[k] += centre[k];
    }
}

void rotate_degrees(float v[3], float a, float b, float c) {
    rotate_about_y(v, b);
    rotate_about_x(v, a);
    rotate_about_z(v, c);
}

// Turns the plane of v[u] and v[w] in double: u' = u cos + w sin, w' = w cos - u sin.
static void rotate_plane(float v[3], float degrees, int u, int w) {
    const double theta = degrees * 3.14159265358979323846 * (1.0 / 180.0);
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double a = v[u];
    const double b = v[w];
    v[u] = static_cast<float>(a * c + b * s);
    v[w] = static_cast<float>(b * c - a * s);
}

void rotate_about_x(float v[3], float degrees) {
    rotate_plane(v, degrees, 1, 2);
}
void rotate_about_y(float v[3], float degrees) {
    rotate_plane(v, degrees, 2, 0);
}
void rotate_about_z(float v[3], float degrees) {
    rotate_plane(v, degrees, 0, 1);
}

void add_body_velocity(MassPointTable& table, float vx, float vy, float vz) {
    for (int i = 0; i < table.Count; i++) {
        table.Entries[i].Velocity[0] += vx;
        table.Entries[i].Velocity[1] += vy;
        table.Entries[i].Velocity[2] += vz;
    }
}

void prepare_body(SimState& sim) {
    BodyVertices& body = sim.Body;
    const int count = body.Count < BodyVertexCapacity ? body.Count : BodyVertexCapacity;
    for (int v = 0; v < count; v++) {
        body.Vertices[v][0] -= 8.0f;
        body.Vertices[v][1] += 2.0f;
        body.Vertices[v][2] -= 8.0f;
    }
    reset_body(sim);
    build_body(sim, count, body.Vertices);
    rotate_body(sim.MassPoints, 31.0f, 12.0f, 3.0f);
}

void apply_spring(MassPointTable& points, const Spring& spring) {
    if (spring.A < 0 || spring.B < 0 || spring.A >= points.Count || spring.B >= points.Count) return;
    MassPoint& a = points.Entries[spring.A];
    MassPoint& b = points.Entries[spring.B];
    float d[3], dv[3];
    for (int k = 0; k < 3; k++) d[k] = b.Position[k] - a.Position[k];
    for (int k = 0; k < 3; k++) dv[k] = b.Velocity[k] - a.Velocity[k];
    const float L2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float q = 0.0f;
    if (L2 >= 1e-5f) q = (dv[0] * d[0] + dv[1] * d[1] + dv[2] * d[2]) / L2;
    // A linear pull toward a with zero natural length, and damping of the relative velocity along d.
    for (int k = 0; k < 3; k++) {
        const float F = -spring.Stiffness * d[k] - spring.Damping * q * d[k];
        a.Force[k] -= F;
        b.Force[k] += F;
    }
    // A push away from a falling off as 1 / |d|: with stiffness 1 it cancels the pull at the rest length.
    if (spring.Rest != 0.0f && L2 >= 1e-5f) {
        for (int k = 0; k < 3; k++) {
            const float G = d[k] * (spring.Rest * spring.Rest) / L2;
            a.Force[k] -= G;
            b.Force[k] += G;
        }
    }
}

// The three stages of a body step, in the order the step runs them.

// 1. Forces: each point's weight, then every spring in table order, then drag.
static void compute_forces(SimState& sim) {
    MassPoint* m = sim.MassPoints.Entries;
    const int n = sim.MassPoints.Count;
    const BodySettings& set = sim.BodySet;
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) m[i].Force[k] = m[i].Mass * set.BodyGravity[k];
    for (int s = 0; s < sim.Springs.Count; s++) apply_spring(sim.MassPoints, sim.Springs.Entries[s]);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) m[i].Force[k] -= set.NodeDrag * m[i].Velocity[k];
}

// The bounds in the order they are tested: x <= 7.5 (no lower bound on x), |y| <= 3.5, |z| <= 15.5.
static const struct {
    int Axis;
    float Limit;
    bool Upper; // the limit is a maximum
} Bounds[] = {
    {0, 7.5f, true},    // x
    {1, -3.5f, false},  // y
    {1, 3.5f, true},    // y
    {2, 15.5f, true},   // z
    {2, -15.5f, false}, // z
};

void bound_point(const BodySettings& set, float p[3], float v[3]) {
    for (const auto& bound : Bounds) {
        const int k = bound.Axis;
        if (!(bound.Upper ? p[k] > bound.Limit : p[k] < bound.Limit)) continue;
        // Stopped at the bound: that component bounces back, the other two lose to friction.
        p[k] = bound.Limit;
        for (int o = 0; o < 3; o++) v[o] = o == k ? -(set.BoundBounce * v[o]) : v[o] * set.BoundFriction;
    }
}

// 2. Bounds, each test on what the last one left.
static void apply_bounds(const BodySettings& set, MassPoint* m, int n) {
    for (int i = 0; i < n; i++) bound_point(set, m[i].Position, m[i].Velocity);
}

// 3. Integration with the forces of stage 1, computed before the bounds moved anything.
static void integrate_body(MassPoint* m, int n, float dt) {
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) {
            m[i].Increment[k] = m[i].Force[k] * (1.0f / m[i].Mass) * dt;
            m[i].Velocity[k] += m[i].Increment[k];
            m[i].Position[k] += m[i].Velocity[k] * dt;
        }
    }
}

void step_body_plain(SimState& sim, float dt) {
    compute_forces(sim);
    apply_bounds(sim.BodySet, sim.MassPoints.Entries, sim.MassPoints.Count);
    integrate_body(sim.MassPoints.Entries, sim.MassPoints.Count, dt);
}

int baked_vertex_count(const SimState& sim) {
    int count = sim.Body.Count < BodyVertexCapacity ? sim.Body.Count : BodyVertexCapacity;
    return count < sim.MassPoints.Count ? count : sim.MassPoints.Count;
}

void bake_body_plain(SimState& sim) {
    const int count = baked_vertex_count(sim);
    for (int f = 0; f < BakedFrameCount; f++) {
        step_body_plain(sim, BakeStep);
        step_body_plain(sim, BakeStep);
        for (int v = 0; v < count; v++) {
            for (int k = 0; k < 3; k++) {
                sim.Body.Vertices[v][k] = sim.MassPoints.Entries[v].Position[k];
                sim.Baked.Frames[f][v][k] = sim.Body.Vertices[v][k];
            }
        }
    }
}
