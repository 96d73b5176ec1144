#include "sim/sim.h"

#include "app/show_state.h"
#include "timeline/timeline.h"

#include <cmath>
#include <emmintrin.h>

// NOTE: every result here must be bit-identical to the plain per-record loops (the tests hold a copy), because
// the order of updates is the behaviour: each formula is evaluated in float in the written order, and vector
// code only ever does the same IEEE operation on several lanes at once. This file is built with
// -ffp-contract=off so that no a * b + c becomes a fused multiply-add.

static const float CubeCorners[BodyVertexCapacity][3] = {
    {-1.0f, 1.0f, -1.0f},  // 0
    {1.0f, 1.0f, -1.0f},   // 1
    {1.0f, -1.0f, -1.0f},  // 2
    {-1.0f, -1.0f, -1.0f}, // 3
    {-1.0f, 1.0f, 1.0f},   // 4
    {1.0f, 1.0f, 1.0f},    // 5
    {1.0f, -1.0f, 1.0f},   // 6
    {-1.0f, -1.0f, 1.0f},  // 7
};

static void set3(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

void init_sim_state(SimState& state) {
    SphereSettings& s = state.Settings;
    s.TimeScale = 0.1f;
    s.RiseSwitch = -1.0f;
    s.PullOn = true;
    s.SwirlOn = true;
    s.GravityOn = true;
    s.BoxesOn = true;
    s.CollideOn = true;
    s.WallsOn = true;
    set3(s.PullPoint, 0.0f, 0.0f, -20.0f);
    set3(s.Gravity, 0.0f, 0.0f, 0.0f);
    set3(s.WallMin, -3.9f, -2.5f, -20.5f);
    set3(s.WallMax, 3.9f, 2.5f, 4.5f);
    s.WallBounce = 0.1f;
    s.BoxPush = 0.1f;
    s.BoxKick = 10.5f;
    s.SpherePush = 0.1f;
    s.SphereKick = 10.0f;

    state.RandomState = 1;

    state.Body.Count = BodyVertexCapacity;
    for (int v = 0; v < BodyVertexCapacity; v++) set3(state.Body.Vertices[v], CubeCorners[v][0], CubeCorners[v][1], CubeCorners[v][2]);

    BodySettings& b = state.BodySet;
    set3(b.BodyGravity, 0.0f, -2.0f, 0.0f);
    b.SpringDamping = 15.0f;
    b.NodeDrag = 0.0f;
    b.BoundBounce = 0.9f;
    b.BoundFriction = 0.3f;
}

// ---------------------------------------------------------------------------------------------------------
// Spheres and boxes

void add_sphere(float x, float y, float z, float vx, float vy, float vz, float radius, float extra) {
    SphereTable& table = Show.Sim.Spheres;
    if (table.Count < 0 || table.Count >= SphereCapacity) return;
    Sphere& s = table.Entries[table.Count++];
    set3(s.Position, x, y, z);
    s.Radius = radius;
    set3(s.Velocity, vx, vy, vz);
    s.Extra = extra;
    set3(s.Spawn, x, y, z);
}

void add_box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    BoxTable& table = Show.Sim.Boxes;
    if (table.Count < 0 || table.Count >= BoxCapacity) return;
    Box& b = table.Entries[table.Count++];
    set3(b.Min, minX, minY, minZ);
    set3(b.Max, maxX, maxY, maxZ);
}

float box_contact(const float boxMin[3], const float boxMax[3], const float centre[3], float radius,
                  float normal[3]) {
    float R = radius * radius;
    float best = 1000.0f;
    for (int axis = 0; axis < 3; axis++) {
        // The face below, then the face above; each test may pick its face's outward normal.
        if (centre[axis] < boxMin[axis]) {
            float e = centre[axis] - boxMin[axis];
            R -= e * e;
        }
        if (R < best) {
            best = R;
            set3(normal, 0.0f, 0.0f, 0.0f);
            normal[axis] = -1.0f;
        }
        if (centre[axis] > boxMax[axis]) {
            float e = centre[axis] - boxMax[axis];
            R -= e * e;
        }
        if (R < best) {
            best = R;
            set3(normal, 0.0f, 0.0f, 0.0f);
            normal[axis] = 1.0f;
        }
    }
    return R;
}

constexpr int SphereLaneCapacity = SphereCapacity + 4;

// The sphere table as structure of arrays, padded to whole groups of four lanes. Padding lanes hold NaN
// positions, which fail every comparison, so they are never collision candidates.
struct SphereLanes {
    alignas(16) float P[3][SphereLaneCapacity]; // centres
    alignas(16) float V[3][SphereLaneCapacity]; // velocities
    alignas(16) float R[SphereLaneCapacity];    // radii
};

// Candidate mask of the four spheres from block on against centre (x, y, z) and radius r. A bit is clear
// only when the pair cannot respond: a response needs r_i + r_j > sqrt(d2) (rounded), which implies
// d2 < (r_i + r_j)^2 exactly; the bound is that square widened past its rounding error, with a floor for
// squares in the subnormal range. Set bits are checked exactly by the caller.
static inline unsigned collision_candidates(const SphereLanes& L, int block, __m128 x, __m128 y, __m128 z,
                                            __m128 r) {
    const __m128 dx = _mm_sub_ps(_mm_load_ps(&L.P[0][block]), x);
    const __m128 dy = _mm_sub_ps(_mm_load_ps(&L.P[1][block]), y);
    const __m128 dz = _mm_sub_ps(_mm_load_ps(&L.P[2][block]), z);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 sum = _mm_add_ps(r, _mm_load_ps(&L.R[block]));
    const __m128 bound = _mm_max_ps(_mm_mul_ps(_mm_mul_ps(sum, sum), _mm_set1_ps(1.0001f)), _mm_set1_ps(2e-38f));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_cmplt_ps(d2, bound)));
}

// One ordered visit (i, j) of the collision stage; returns whether the pair responded.
static bool collide_pair(SphereLanes& L, int i, int j, float push, float kick) {
    float d[3];
    for (int k = 0; k < 3; k++) d[k] = L.P[k][j] - L.P[k][i];
    const float D = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float sum = L.R[i] + L.R[j];
    const float approach = (L.V[0][j] - L.V[0][i]) * d[0] + (L.V[1][j] - L.V[1][i]) * d[1] +
                           (L.V[2][j] - L.V[2][i]) * d[2];
    if (!(D > 0.0f && sum > D && approach <= 0.0f)) return false;
    const float p = sum - D;
    float c[3];
    for (int k = 0; k < 3; k++) c[k] = p * d[k] * (1.0f / D);
    for (int k = 0; k < 3; k++) L.P[k][i] -= push * c[k];
    for (int k = 0; k < 3; k++) L.P[k][j] += push * c[k];
    for (int k = 0; k < 3; k++) L.V[k][i] -= kick * c[k];
    for (int k = 0; k < 3; k++) L.V[k][j] += kick * c[k];
    return true;
}

// Stage 6 over every ordered pair in table order. Four partners are rejected at once; after a pair responds,
// sphere i has moved, so the scan resumes right after that partner with i's new centre.
static void collide_spheres(SphereLanes& L, int n, float push, float kick) {
    const int padded = (n + 3) & ~3;
    for (int i = 0; i < n; i++) {
        int j = 0;
        while (j < n) {
            const __m128 x = _mm_set1_ps(L.P[0][i]);
            const __m128 y = _mm_set1_ps(L.P[1][i]);
            const __m128 z = _mm_set1_ps(L.P[2][i]);
            const __m128 r = _mm_set1_ps(L.R[i]);
            int block = j & ~3;
            unsigned mask = collision_candidates(L, block, x, y, z, r) & (0xFu << (j & 3)) & 0xFu;
            while (mask == 0 && (block += 4) < padded) mask = collision_candidates(L, block, x, y, z, r);
            if (mask == 0) break;
            j = block + 4;
            while (mask != 0) {
                const int k = block + __builtin_ctz(mask);
                mask &= mask - 1;
                if (k != i && collide_pair(L, i, k, push, kick)) {
                    j = k + 1;
                    break;
                }
            }
        }
    }
}

void step_spheres(float dt) {
    SimState& sim = Show.Sim;
    SphereSettings& set = sim.Settings;
    Sphere* s = sim.Spheres.Entries;
    int n = sim.Spheres.Count;
    if (n < 0) n = 0;
    if (n > SphereCapacity) n = SphereCapacity;
    const float h = dt * set.TimeScale;

    SphereLanes L;
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) L.P[k][i] = s[i].Position[k];
        for (int k = 0; k < 3; k++) L.V[k][i] = s[i].Velocity[k];
        L.R[i] = s[i].Radius;
    }
    for (int i = n; i < ((n + 3) & ~3); i++) {
        for (int k = 0; k < 3; k++) L.P[k][i] = NAN;
        for (int k = 0; k < 3; k++) L.V[k][i] = 0.0f;
        L.R[i] = 0.0f;
    }

    // 1. Rise.
    if (nearest_int(set.RiseSwitch) == 0) {
        for (int i = 0; i < n; i++) L.P[1][i] += 0.2f * h;
        set.WallsOn = false;
    }
    // 2. Spring pull, growing with the distance.
    if (set.PullOn) {
        for (int i = 0; i < n; i++) {
            float d[3];
            for (int k = 0; k < 3; k++) d[k] = set.PullPoint[k] - L.P[k][i];
            if (std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]) > 0.0f)
                for (int k = 0; k < 3; k++) L.V[k][i] += d[k] * 4.0f * h;
        }
    }
    // 3. Constant pull and a swirl about the vertical through PullPoint; the swirl is per step, not per h.
    if (set.SwirlOn) {
        for (int i = 0; i < n; i++) {
            float d[3];
            for (int k = 0; k < 3; k++) d[k] = set.PullPoint[k] - L.P[k][i];
            const float D = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (D > 0.0f) {
                L.V[0][i] += 4.0f * d[0] * h / D - 0.001f * d[2] * D;
                L.V[1][i] += 4.0f * d[1] * h / D;
                L.V[2][i] += 4.0f * d[2] * h / D + 0.001f * d[0] * D;
            }
        }
    }
    // 4. Integration with the velocity just updated, then damping.
    for (int i = 0; i < n; i++) {
        if (set.GravityOn)
            for (int k = 0; k < 3; k++) L.V[k][i] += set.Gravity[k] * h;
        for (int k = 0; k < 3; k++) L.P[k][i] += L.V[k][i] * h;
        for (int k = 0; k < 3; k++) L.V[k][i] *= 0.9998f;
    }
    // 5. Box contacts; the push length is sqrt(R), not radius - distance.
    if (set.BoxesOn) {
        for (int b = 0; b < sim.Boxes.Count && b < BoxCapacity; b++) {
            const Box& box = sim.Boxes.Entries[b];
            for (int i = 0; i < n; i++) {
                float normal[3] = {0.0f, 0.0f, 0.0f};
                const float centre[3] = {L.P[0][i], L.P[1][i], L.P[2][i]};
                const float R = box_contact(box.Min, box.Max, centre, L.R[i], normal);
                if (R > 0.0f) {
                    const float root = std::sqrt(R);
                    for (int k = 0; k < 3; k++) L.P[k][i] += set.BoxPush * root * normal[k];
                    for (int k = 0; k < 3; k++) L.V[k][i] += set.BoxKick * root * normal[k];
                }
            }
        }
    }
    // 6. Sphere collisions.
    if (set.CollideOn) collide_spheres(L, n, set.SpherePush, set.SphereKick);
    // 7. Walls: the low and the high wall of each axis in turn, each on what the previous test left.
    if (set.WallsOn) {
        for (int i = 0; i < n; i++) {
            for (int k = 0; k < 3; k++) {
                if (set.WallMin[k] + L.R[i] > L.P[k][i]) {
                    L.P[k][i] = set.WallMin[k] + L.R[i];
                    L.V[k][i] = -(L.V[k][i] * set.WallBounce);
                }
                if (set.WallMax[k] - L.R[i] < L.P[k][i]) {
                    L.P[k][i] = set.WallMax[k] - L.R[i];
                    L.V[k][i] = -(L.V[k][i] * set.WallBounce);
                }
            }
        }
    }

    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) s[i].Position[k] = L.P[k][i];
        for (int k = 0; k < 3; k++) s[i].Velocity[k] = L.V[k][i];
    }
}

int next_random() {
    unsigned& state = Show.Sim.RandomState;
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 32767u);
}

void seed_spheres() {
    for (int i = 0; i < 16; i++) {
        for (int j = 0; j < 16; j++) {
            const float radius = static_cast<float>(next_random()) * 0.4f * (1.0f / 32767.0f) + 0.01f;
            add_sphere(static_cast<float>(i - 8), static_cast<float>(j - 8), -20.0f, 0.0f, 0.0f, 0.0f, radius,
                       1.0f);
        }
    }
    Show.Sim.Boxes.Count = 0;
    add_box(-3.0f, -1.0f, -24.0f, 3.0f, 1.0f, -16.0f);
}

// ---------------------------------------------------------------------------------------------------------
// Mass-spring body

void reset_body() {
    Show.Sim.MassPoints.Count = 0;
    Show.Sim.Springs.Count = 0;
}

void add_mass_point(Vec3 position) {
    MassPointTable& table = Show.Sim.MassPoints;
    if (table.Count < 0 || table.Count >= MassPointCapacity) return;
    MassPoint& m = table.Entries[table.Count++];
    m = MassPoint{};
    set3(m.Position, position.X, position.Y, position.Z);
    m.Mass = 1.0f;
}

void add_spring(int a, int b) {
    SimState& sim = Show.Sim;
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

void build_body(int count, const float vertices[][3]) {
    for (int v = 0; v < count; v++) add_mass_point(Vec3{vertices[v][0], vertices[v][1], vertices[v][2]});
    // Ordered pairs: every pair of points ends up joined twice, once in each direction.
    const SpringTable& springs = Show.Sim.Springs;
    for (int i = 0; i < count; i++) {
        for (int j = 0; j < count; j++) {
            if (j == i) continue;
            bool joined = false;
            for (int s = 0; s < springs.Count && !joined; s++)
                joined = springs.Entries[s].A == i && springs.Entries[s].B == j;
            if (!joined) add_spring(i, j);
        }
    }
}

Vec3 body_centroid() {
    const MassPointTable& table = Show.Sim.MassPoints;
    if (table.Count <= 0) return Vec3{0.0f, 0.0f, 0.0f};
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < table.Count; i++)
        for (int k = 0; k < 3; k++) sum[k] += table.Entries[i].Position[k];
    const float scale = 1.0f / static_cast<float>(table.Count);
    return Vec3{sum[0] * scale, sum[1] * scale, sum[2] * scale};
}

void rotate_body(float a, float b, float c) {
    const Vec3 m = body_centroid();
    const float centre[3] = {m.X, m.Y, m.Z};
    MassPointTable& table = Show.Sim.MassPoints;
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

void rotate_about_x(float v[3], float degrees) { rotate_plane(v, degrees, 1, 2); }
void rotate_about_y(float v[3], float degrees) { rotate_plane(v, degrees, 2, 0); }
void rotate_about_z(float v[3], float degrees) { rotate_plane(v, degrees, 0, 1); }

void add_body_velocity(float vx, float vy, float vz) {
    MassPointTable& table = Show.Sim.MassPoints;
    for (int i = 0; i < table.Count; i++) {
        table.Entries[i].Velocity[0] += vx;
        table.Entries[i].Velocity[1] += vy;
        table.Entries[i].Velocity[2] += vz;
    }
}

void prepare_body() {
    BodyVertices& body = Show.Sim.Body;
    const int count = body.Count < BodyVertexCapacity ? body.Count : BodyVertexCapacity;
    for (int v = 0; v < count; v++) {
        body.Vertices[v][0] -= 8.0f;
        body.Vertices[v][1] += 2.0f;
        body.Vertices[v][2] -= 8.0f;
    }
    reset_body();
    build_body(count, body.Vertices);
    rotate_body(31.0f, 12.0f, 3.0f);
}

void apply_spring(const Spring& spring) {
    MassPointTable& table = Show.Sim.MassPoints;
    if (spring.A < 0 || spring.B < 0 || spring.A >= table.Count || spring.B >= table.Count) return;
    MassPoint& a = table.Entries[spring.A];
    MassPoint& b = table.Entries[spring.B];
    float d[3], dv[3];
    for (int k = 0; k < 3; k++) d[k] = b.Position[k] - a.Position[k];
    for (int k = 0; k < 3; k++) dv[k] = b.Velocity[k] - a.Velocity[k];
    const float L2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float q = 0.0f;
    if (L2 >= 1e-5f) q = (dv[0] * d[0] + dv[1] * d[1] + dv[2] * d[2]) / L2;
    for (int k = 0; k < 3; k++) {
        const float F = -spring.Stiffness * d[k] - spring.Damping * q * d[k];
        a.Force[k] -= F;
        b.Force[k] += F;
    }
    if (spring.Rest != 0.0f && L2 >= 1e-5f) {
        for (int k = 0; k < 3; k++) {
            const float G = d[k] * (spring.Rest * spring.Rest) / L2;
            a.Force[k] -= G;
            b.Force[k] += G;
        }
    }
}

// The body step works on BodyWork: every point's vectors as one padded group of four lanes (x, y, z, 0), so
// each spring is a handful of vector operations. The fourth lane stays zero throughout.

static void load_body_work(SimState& sim) {
    BodyScratch& w = sim.BodyWork;
    for (int i = 0; i < sim.MassPoints.Count; i++) {
        const MassPoint& m = sim.MassPoints.Entries[i];
        for (int k = 0; k < 3; k++) {
            w.Position[i][k] = m.Position[k];
            w.Velocity[i][k] = m.Velocity[k];
            w.Force[i][k] = m.Force[k];
            w.Increment[i][k] = m.Increment[k];
        }
        w.Position[i][3] = w.Velocity[i][3] = w.Force[i][3] = w.Increment[i][3] = 0.0f;
    }
}

static void store_body_work(SimState& sim) {
    const BodyScratch& w = sim.BodyWork;
    for (int i = 0; i < sim.MassPoints.Count; i++) {
        MassPoint& m = sim.MassPoints.Entries[i];
        for (int k = 0; k < 3; k++) {
            m.Position[k] = w.Position[i][k];
            m.Velocity[k] = w.Velocity[i][k];
            m.Force[k] = w.Force[i][k];
            m.Increment[k] = w.Increment[i][k];
        }
    }
}

// (x + y) + z of a lane group, in lane 0, in the same order as the scalar sum.
static inline float sum3(__m128 v) {
    const __m128 xy = _mm_add_ss(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(v, v)));
}

static void step_body_work(SimState& sim, float dt) {
    BodyScratch& w = sim.BodyWork;
    const BodySettings& set = sim.BodySet;
    const int n = sim.MassPoints.Count;
    const MassPoint* points = sim.MassPoints.Entries;

    // Forces: gravity, the springs in table order, drag. They read positions and velocities only.
    const __m128 gravity = _mm_setr_ps(set.BodyGravity[0], set.BodyGravity[1], set.BodyGravity[2], 0.0f);
    for (int i = 0; i < n; i++) _mm_store_ps(w.Force[i], _mm_mul_ps(_mm_set1_ps(points[i].Mass), gravity));
    for (int s = 0; s < sim.Springs.Count; s++) {
        const Spring& spring = sim.Springs.Entries[s];
        const int a = spring.A, b = spring.B;
        if (a < 0 || b < 0 || a >= n || b >= n) continue;
        const __m128 d = _mm_sub_ps(_mm_load_ps(w.Position[b]), _mm_load_ps(w.Position[a]));
        const __m128 dv = _mm_sub_ps(_mm_load_ps(w.Velocity[b]), _mm_load_ps(w.Velocity[a]));
        const float L2 = sum3(_mm_mul_ps(d, d));
        float q = 0.0f;
        if (L2 >= 1e-5f) q = sum3(_mm_mul_ps(dv, d)) / L2;
        const __m128 F = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(-spring.Stiffness), d),
                                    _mm_mul_ps(_mm_set1_ps(spring.Damping * q), d));
        const bool pushes = spring.Rest != 0.0f && L2 >= 1e-5f;
        const __m128 G =
            pushes ? _mm_div_ps(_mm_mul_ps(d, _mm_set1_ps(spring.Rest * spring.Rest)), _mm_set1_ps(L2))
                   : _mm_setzero_ps();
        if (a == b) {
            // A spring from a point to itself: the four updates land on one accumulator, in order.
            __m128 f = _mm_add_ps(_mm_sub_ps(_mm_load_ps(w.Force[a]), F), F);
            if (pushes) f = _mm_add_ps(_mm_sub_ps(f, G), G);
            _mm_store_ps(w.Force[a], f);
            continue;
        }
        __m128 fa = _mm_sub_ps(_mm_load_ps(w.Force[a]), F);
        __m128 fb = _mm_add_ps(_mm_load_ps(w.Force[b]), F);
        if (pushes) {
            fa = _mm_sub_ps(fa, G);
            fb = _mm_add_ps(fb, G);
        }
        _mm_store_ps(w.Force[a], fa);
        _mm_store_ps(w.Force[b], fb);
    }
    const __m128 drag = _mm_set1_ps(set.NodeDrag);
    for (int i = 0; i < n; i++)
        _mm_store_ps(w.Force[i], _mm_sub_ps(_mm_load_ps(w.Force[i]), _mm_mul_ps(drag, _mm_load_ps(w.Velocity[i]))));

    // Bounds: x <= 7.5 (no lower bound on x), |y| <= 3.5, |z| <= 15.5, each test on what the last one left.
    const float bounce = set.BoundBounce, friction = set.BoundFriction;
    for (int i = 0; i < n; i++) {
        float* p = w.Position[i];
        float* v = w.Velocity[i];
        if (p[0] > 7.5f) {
            p[0] = 7.5f;
            v[0] = -(bounce * v[0]);
            v[1] *= friction;
            v[2] *= friction;
        }
        if (p[1] < -3.5f) {
            p[1] = -3.5f;
            v[1] = -(bounce * v[1]);
            v[0] *= friction;
            v[2] *= friction;
        }
        if (p[1] > 3.5f) {
            p[1] = 3.5f;
            v[1] = -(bounce * v[1]);
            v[0] *= friction;
            v[2] *= friction;
        }
        if (p[2] > 15.5f) {
            p[2] = 15.5f;
            v[2] = -(bounce * v[2]);
            v[0] *= friction;
            v[1] *= friction;
        }
        if (p[2] < -15.5f) {
            p[2] = -15.5f;
            v[2] = -(bounce * v[2]);
            v[0] *= friction;
            v[1] *= friction;
        }
    }

    // Integration with the forces computed before the bounds moved anything.
    const __m128 step = _mm_set1_ps(dt);
    for (int i = 0; i < n; i++) {
        const __m128 increment =
            _mm_mul_ps(_mm_mul_ps(_mm_load_ps(w.Force[i]), _mm_set1_ps(1.0f / points[i].Mass)), step);
        const __m128 velocity = _mm_add_ps(_mm_load_ps(w.Velocity[i]), increment);
        _mm_store_ps(w.Increment[i], increment);
        _mm_store_ps(w.Velocity[i], velocity);
        _mm_store_ps(w.Position[i], _mm_add_ps(_mm_load_ps(w.Position[i]), _mm_mul_ps(velocity, step)));
    }
}

void step_body(float dt) {
    load_body_work(Show.Sim);
    step_body_work(Show.Sim, dt);
    store_body_work(Show.Sim);
}

void bake_body() {
    SimState& sim = Show.Sim;
    const float dt = 0.00175f;
    int count = sim.Body.Count < BodyVertexCapacity ? sim.Body.Count : BodyVertexCapacity;
    if (count > sim.MassPoints.Count) count = sim.MassPoints.Count;
    load_body_work(sim);
    for (int f = 0; f < BakedFrameCount; f++) {
        step_body_work(sim, dt);
        step_body_work(sim, dt);
        for (int v = 0; v < count; v++) {
            for (int k = 0; k < 3; k++) {
                sim.Body.Vertices[v][k] = sim.BodyWork.Position[v][k];
                sim.Baked.Frames[f][v][k] = sim.Body.Vertices[v][k];
            }
        }
    }
    store_body_work(sim);
}
