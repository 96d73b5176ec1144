#include "sim/sim.h"

#include "show/show_state.h"
#include "timeline/timeline.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <immintrin.h>

// NOTE: every result here must be bit-identical to the plain per-record loops (the tests hold a copy),
// because the order of updates is the behaviour: each formula is evaluated in float in the written order, and
// vector code only ever does the same IEEE operation on several lanes at once. This file is built with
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
    for (int v = 0; v < BodyVertexCapacity; v++)
        set3(state.Body.Vertices[v], CubeCorners[v][0], CubeCorners[v][1], CubeCorners[v][2]);

    BodySettings& b = state.BodySet;
    set3(b.BodyGravity, 0.0f, -2.0f, 0.0f);
    b.SpringDamping = 15.0f;
    b.NodeDrag = 0.0f;
    b.BoundBounce = 0.9f;
    b.BoundFriction = 0.3f;
}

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

// The sphere table as structure of arrays, padded to whole chunks of 64 lanes. Padding lanes hold NaN
// positions, which fail every comparison, so they are never collision candidates.
constexpr int SphereChunk = 64;
constexpr int SphereLaneCapacity = (SphereCapacity + SphereChunk - 1) / SphereChunk * SphereChunk;

struct SphereLanes {
    alignas(64) float P[3][SphereLaneCapacity]; // centres
    alignas(64) float V[3][SphereLaneCapacity]; // velocities
    alignas(64) float R[SphereLaneCapacity];    // radii
};

// Collision candidates among the 64 spheres from first on against sphere i, one bit each. A bit is clear
// only when the pair cannot respond: a response needs r_i + r_j > sqrt(d2) (rounded), which implies
// d2 < (r_i + r_j)^2 exactly; the bound is that square widened past its rounding error, with a floor for
// squares in the subnormal range. d2 is formed exactly as in collide_pair. Set bits are checked exactly by
// the caller, so the three versions differ only in speed: plain SSE2, and AVX and AVX-512 where the
// processor has them.
typedef unsigned long long (*CandidateScan)(const SphereLanes& L, int first, int i);

static unsigned long long candidates_sse2(const SphereLanes& L, int first, int i) {
    const __m128 x = _mm_set1_ps(L.P[0][i]), y = _mm_set1_ps(L.P[1][i]), z = _mm_set1_ps(L.P[2][i]);
    const __m128 r = _mm_set1_ps(L.R[i]);
    const __m128 widen = _mm_set1_ps(1.0001f), floor = _mm_set1_ps(2e-38f);
    unsigned long long bits = 0;
    for (int b = 0; b < SphereChunk; b += 4) {
        const int j = first + b;
        const __m128 dx = _mm_sub_ps(_mm_load_ps(&L.P[0][j]), x);
        const __m128 dy = _mm_sub_ps(_mm_load_ps(&L.P[1][j]), y);
        const __m128 dz = _mm_sub_ps(_mm_load_ps(&L.P[2][j]), z);
        const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 sum = _mm_add_ps(r, _mm_load_ps(&L.R[j]));
        const __m128 bound = _mm_max_ps(_mm_mul_ps(_mm_mul_ps(sum, sum), widen), floor);
        bits |= static_cast<unsigned long long>(_mm_movemask_ps(_mm_cmplt_ps(d2, bound))) << b;
    }
    return bits;
}

__attribute__((target("avx"))) static unsigned long long candidates_avx(const SphereLanes& L, int first,
                                                                        int i) {
    const __m256 x = _mm256_set1_ps(L.P[0][i]), y = _mm256_set1_ps(L.P[1][i]), z = _mm256_set1_ps(L.P[2][i]);
    const __m256 r = _mm256_set1_ps(L.R[i]);
    const __m256 widen = _mm256_set1_ps(1.0001f), floor = _mm256_set1_ps(2e-38f);
    unsigned long long bits = 0;
    for (int b = 0; b < SphereChunk; b += 8) {
        const int j = first + b;
        const __m256 dx = _mm256_sub_ps(_mm256_load_ps(&L.P[0][j]), x);
        const __m256 dy = _mm256_sub_ps(_mm256_load_ps(&L.P[1][j]), y);
        const __m256 dz = _mm256_sub_ps(_mm256_load_ps(&L.P[2][j]), z);
        const __m256 d2 =
            _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy)), _mm256_mul_ps(dz, dz));
        const __m256 sum = _mm256_add_ps(r, _mm256_load_ps(&L.R[j]));
        const __m256 bound = _mm256_max_ps(_mm256_mul_ps(_mm256_mul_ps(sum, sum), widen), floor);
        bits |= static_cast<unsigned long long>(_mm256_movemask_ps(_mm256_cmp_ps(d2, bound, _CMP_LT_OQ)))
                << b;
    }
    return bits;
}

__attribute__((target("avx512f"))) static unsigned long long candidates_avx512(const SphereLanes& L,
                                                                               int first, int i) {
    const __m512 x = _mm512_set1_ps(L.P[0][i]), y = _mm512_set1_ps(L.P[1][i]), z = _mm512_set1_ps(L.P[2][i]);
    const __m512 r = _mm512_set1_ps(L.R[i]);
    const __m512 widen = _mm512_set1_ps(1.0001f), floor = _mm512_set1_ps(2e-38f);
    unsigned long long bits = 0;
    for (int b = 0; b < SphereChunk; b += 16) {
        const int j = first + b;
        const __m512 dx = _mm512_sub_ps(_mm512_load_ps(&L.P[0][j]), x);
        const __m512 dy = _mm512_sub_ps(_mm512_load_ps(&L.P[1][j]), y);
        const __m512 dz = _mm512_sub_ps(_mm512_load_ps(&L.P[2][j]), z);
        const __m512 d2 =
            _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(dx, dx), _mm512_mul_ps(dy, dy)), _mm512_mul_ps(dz, dz));
        const __m512 sum = _mm512_add_ps(r, _mm512_load_ps(&L.R[j]));
        // d2 below either bound: the same as below their maximum, which the other versions take.
        const __m512 bound = _mm512_mul_ps(_mm512_mul_ps(sum, sum), widen);
        const __mmask16 below =
            _mm512_cmp_ps_mask(d2, bound, _CMP_LT_OQ) | _mm512_cmp_ps_mask(d2, floor, _CMP_LT_OQ);
        bits |= static_cast<unsigned long long>(below) << b;
    }
    return bits;
}

static CandidateScan widest_candidate_scan() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return candidates_avx512;
    if (__builtin_cpu_supports("avx")) return candidates_avx;
    return candidates_sse2;
}

static CandidateScan ActiveScan = nullptr; // chosen on first use

// One ordered visit (i, j) of the collision stage; returns whether the pair responded.
static bool collide_pair(SphereLanes& L, int i, int j, float push, float kick) {
    float d[3];
    for (int k = 0; k < 3; k++) d[k] = L.P[k][j] - L.P[k][i];
    const float D = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const float sum = L.R[i] + L.R[j];
    const float approach =
        (L.V[0][j] - L.V[0][i]) * d[0] + (L.V[1][j] - L.V[1][i]) * d[1] + (L.V[2][j] - L.V[2][i]) * d[2];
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

// Stage 6 over every ordered pair in table order. A chunk of partners is rejected at once; after a pair
// responds, spheres i and j have moved, so the rest of the chunk is scanned again with i's new centre.
static void collide_spheres(SphereLanes& L, int n, float push, float kick) {
    if (!ActiveScan) ActiveScan = widest_candidate_scan();
    const CandidateScan scan = ActiveScan;
    for (int i = 0; i < n; i++) {
        for (int first = 0; first < n; first += SphereChunk) {
            unsigned long long bits = scan(L, first, i);
            while (bits != 0) {
                const int b = __builtin_ctzll(bits);
                bits &= bits - 1;
                const int j = first + b;
                if (j == i || !collide_pair(L, i, j, push, kick)) continue;
                bits = b + 1 < SphereChunk ? scan(L, first, i) & (~0ull << (b + 1)) : 0;
            }
        }
    }
}

// Lanes of mask take a, the others b.
static inline __m128 select(__m128 mask, __m128 a, __m128 b) {
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// (x^2 + y^2) + z^2 per lane, in the scalar order.
static inline __m128 length2(const __m128 d[3]) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(d[0], d[0]), _mm_mul_ps(d[1], d[1])), _mm_mul_ps(d[2], d[2]));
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
    for (int i = n; i < (n + SphereChunk - 1) / SphereChunk * SphereChunk; i++) {
        for (int k = 0; k < 3; k++) L.P[k][i] = NAN;
        for (int k = 0; k < 3; k++) L.V[k][i] = 0.0f;
        L.R[i] = 0.0f;
    }

    // 1. Rise.
    if (nearest_int(set.RiseSwitch) == 0) {
        for (int i = 0; i < n; i++) L.P[1][i] += 0.2f * h;
        set.WallsOn = false;
    }
    // Stages 2 to 5 and 7 treat each sphere on its own, so they run four spheres at a time over whole groups
    // (padding lanes compute garbage that is never stored). Conditional updates select between the updated
    // and the old value rather than add zero, which would turn -0 into +0.
    const int groups = (n + 3) & ~3;
    const __m128 hv = _mm_set1_ps(h);
    const __m128 zero = _mm_setzero_ps();
    // 2. Spring pull, growing with the distance.
    if (set.PullOn) {
        const __m128 four = _mm_set1_ps(4.0f);
        for (int i = 0; i < groups; i += 4) {
            __m128 d[3];
            for (int k = 0; k < 3; k++)
                d[k] = _mm_sub_ps(_mm_set1_ps(set.PullPoint[k]), _mm_load_ps(&L.P[k][i]));
            const __m128 pulled = _mm_cmpgt_ps(_mm_sqrt_ps(length2(d)), zero);
            for (int k = 0; k < 3; k++) {
                const __m128 v = _mm_load_ps(&L.V[k][i]);
                _mm_store_ps(&L.V[k][i],
                             select(pulled, _mm_add_ps(v, _mm_mul_ps(_mm_mul_ps(d[k], four), hv)), v));
            }
        }
    }
    // 3. Constant pull and a swirl about the vertical through PullPoint; the swirl is per step, not per h.
    if (set.SwirlOn) {
        const __m128 four = _mm_set1_ps(4.0f), swirl = _mm_set1_ps(0.001f);
        for (int i = 0; i < groups; i += 4) {
            __m128 d[3];
            for (int k = 0; k < 3; k++)
                d[k] = _mm_sub_ps(_mm_set1_ps(set.PullPoint[k]), _mm_load_ps(&L.P[k][i]));
            const __m128 D = _mm_sqrt_ps(length2(d));
            const __m128 pulled = _mm_cmpgt_ps(D, zero);
            __m128 add[3];
            for (int k = 0; k < 3; k++) add[k] = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(four, d[k]), hv), D);
            add[0] = _mm_sub_ps(add[0], _mm_mul_ps(_mm_mul_ps(swirl, d[2]), D));
            add[2] = _mm_add_ps(add[2], _mm_mul_ps(_mm_mul_ps(swirl, d[0]), D));
            for (int k = 0; k < 3; k++) {
                const __m128 v = _mm_load_ps(&L.V[k][i]);
                _mm_store_ps(&L.V[k][i], select(pulled, _mm_add_ps(v, add[k]), v));
            }
        }
    }
    // 4. Integration with the velocity just updated, then damping.
    {
        const __m128 damping = _mm_set1_ps(0.9998f);
        for (int i = 0; i < groups; i += 4) {
            for (int k = 0; k < 3; k++) {
                __m128 v = _mm_load_ps(&L.V[k][i]);
                if (set.GravityOn) v = _mm_add_ps(v, _mm_set1_ps(set.Gravity[k] * h));
                _mm_store_ps(&L.P[k][i], _mm_add_ps(_mm_load_ps(&L.P[k][i]), _mm_mul_ps(v, hv)));
                _mm_store_ps(&L.V[k][i], _mm_mul_ps(v, damping));
            }
        }
    }
    // 5. Box contacts; the push length is sqrt(R), not radius - distance. The overlap measure and the normal
    // follow box_contact test by test.
    if (set.BoxesOn) {
        for (int b = 0; b < sim.Boxes.Count && b < BoxCapacity; b++) {
            const Box& box = sim.Boxes.Entries[b];
            for (int i = 0; i < groups; i += 4) {
                __m128 c[3];
                for (int k = 0; k < 3; k++) c[k] = _mm_load_ps(&L.P[k][i]);
                const __m128 r = _mm_load_ps(&L.R[i]);
                __m128 R = _mm_mul_ps(r, r);
                __m128 best = _mm_set1_ps(1000.0f);
                __m128 normal[3] = {zero, zero, zero};
                for (int axis = 0; axis < 3; axis++) {
                    for (int side = 0; side < 2; side++) {
                        const __m128 face = _mm_set1_ps(side == 0 ? box.Min[axis] : box.Max[axis]);
                        const __m128 beyond =
                            side == 0 ? _mm_cmplt_ps(c[axis], face) : _mm_cmpgt_ps(c[axis], face);
                        const __m128 e = _mm_sub_ps(c[axis], face);
                        R = select(beyond, _mm_sub_ps(R, _mm_mul_ps(e, e)), R);
                        const __m128 closer = _mm_cmplt_ps(R, best);
                        best = select(closer, R, best);
                        for (int k = 0; k < 3; k++) {
                            const float outward = k != axis ? 0.0f : side == 0 ? -1.0f : 1.0f;
                            normal[k] = select(closer, _mm_set1_ps(outward), normal[k]);
                        }
                    }
                }
                const __m128 touching = _mm_cmpgt_ps(R, zero);
                const __m128 root = _mm_sqrt_ps(R);
                const __m128 push = _mm_mul_ps(_mm_set1_ps(set.BoxPush), root);
                const __m128 kick = _mm_mul_ps(_mm_set1_ps(set.BoxKick), root);
                for (int k = 0; k < 3; k++) {
                    const __m128 p = _mm_load_ps(&L.P[k][i]);
                    const __m128 v = _mm_load_ps(&L.V[k][i]);
                    _mm_store_ps(&L.P[k][i], select(touching, _mm_add_ps(p, _mm_mul_ps(push, normal[k])), p));
                    _mm_store_ps(&L.V[k][i], select(touching, _mm_add_ps(v, _mm_mul_ps(kick, normal[k])), v));
                }
            }
        }
    }
    // 6. Sphere collisions.
    if (set.CollideOn) collide_spheres(L, n, set.SpherePush, set.SphereKick);
    // 7. Walls: the low and the high wall of each axis in turn, each on what the previous test left.
    if (set.WallsOn) {
        const __m128 bounce = _mm_set1_ps(set.WallBounce);
        const __m128 sign = _mm_set1_ps(-0.0f);
        for (int i = 0; i < groups; i += 4) {
            const __m128 r = _mm_load_ps(&L.R[i]);
            for (int k = 0; k < 3; k++) {
                __m128 p = _mm_load_ps(&L.P[k][i]);
                __m128 v = _mm_load_ps(&L.V[k][i]);
                const __m128 low = _mm_add_ps(_mm_set1_ps(set.WallMin[k]), r);
                const __m128 under = _mm_cmpgt_ps(low, p);
                p = select(under, low, p);
                v = select(under, _mm_xor_ps(_mm_mul_ps(v, bounce), sign), v);
                const __m128 high = _mm_sub_ps(_mm_set1_ps(set.WallMax[k]), r);
                const __m128 over = _mm_cmplt_ps(high, p);
                p = select(over, high, p);
                v = select(over, _mm_xor_ps(_mm_mul_ps(v, bounce), sign), v);
                _mm_store_ps(&L.P[k][i], p);
                _mm_store_ps(&L.V[k][i], v);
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

void rotate_about_x(float v[3], float degrees) {
    rotate_plane(v, degrees, 1, 2);
}
void rotate_about_y(float v[3], float degrees) {
    rotate_plane(v, degrees, 2, 0);
}
void rotate_about_z(float v[3], float degrees) {
    rotate_plane(v, degrees, 0, 1);
}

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
//
// Two springs that join the same points in opposite directions with the same constants compute forces that
// are exact negatives (d, dv and every product change sign exactly; L2 and q do not change), so only the
// first of such a pair computes them. Each point then adds its spring terms in table order, as apply_spring
// does; a - F is the same operation as a + (-F), and a push that does not apply is added as -0, which
// changes no sum. The one difference is the sign of a zero term (x - x is +0 both ways round), and adding
// +0 or -0 gives the same bits unless the sum is -0, which it can only be when the point's start force
// mass * gravity has a -0 component: then every spring computes its own forces.

static bool is_negative_zero(float value) {
    return value == 0.0f && std::signbit(value);
}

static bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

static bool valid_spring(const Spring& spring, int points) {
    return spring.A >= 0 && spring.B >= 0 && spring.A < points && spring.B < points;
}

// The Terms row of term k (-F, F, -G, G) of computing spring c: four springs' rows interleave, so one wide
// store writes the same term of two or four neighbours.
static inline int term_row(int c, int k) {
    return 16 * (c / 4) + 4 * k + c % 4;
}

// A point's row of a lane-group table, from a byte offset.
static inline const float* point_row(const float (*table)[4], int offset) {
    return reinterpret_cast<const float*>(reinterpret_cast<const char*>(table) + offset);
}

static void plan_body_forces(SimState& sim) {
    BodyScratch& w = sim.BodyWork;
    const int n = sim.MassPoints.Count;
    const int springs = sim.Springs.Count;
    const Spring* table = sim.Springs.Entries;

    bool share = true;
    for (int i = 0; i < n; i++) {
        const float mass = sim.MassPoints.Entries[i].Mass;
        for (int k = 0; k < 3; k++) {
            w.StartForce[i][k] = mass * sim.BodySet.BodyGravity[k];
            if (is_negative_zero(w.StartForce[i][k])) share = false;
        }
        w.StartForce[i][3] = 0.0f;
        const float inverse = 1.0f / mass;
        for (int k = 0; k < 4; k++) w.InverseMass[i][k] = inverse;
    }

    // The computing springs, and for every spring the rows of its four updates: a's pull, b's pull, a's push,
    // b's push. A reverse spring's a-terms are its partner's b-terms and the other way round.
    w.PlanCount = 0;
    for (int s = 0; s < springs; s++) {
        const Spring& spring = table[s];
        if (!valid_spring(spring, n)) continue;
        int partner = -1;
        for (int c = 0; share && c < w.PlanCount && partner < 0; c++) {
            const BodyForcePlan& plan = w.Plans[c];
            if (plan.A == spring.B && plan.B == spring.A &&
                same_bits(w.NegStiffness[c][0], -spring.Stiffness) &&
                same_bits(w.Damping[c][0], spring.Damping) &&
                same_bits(w.Rest2[c][0], spring.Rest * spring.Rest) && plan.Pushes == (spring.Rest != 0.0f))
                partner = c;
        }
        if (partner >= 0) {
            w.RowOf[s][0] = term_row(partner, 1);
            w.RowOf[s][1] = term_row(partner, 0);
            w.RowOf[s][2] = term_row(partner, 3);
            w.RowOf[s][3] = term_row(partner, 2);
            continue;
        }
        const int c = w.PlanCount++;
        BodyForcePlan& plan = w.Plans[c];
        for (int k = 0; k < 4; k++) w.NegStiffness[c][k] = -spring.Stiffness;
        for (int k = 0; k < 4; k++) w.Damping[c][k] = spring.Damping;
        for (int k = 0; k < 3; k++) w.PushMask[c][k] = spring.Rest != 0.0f ? ~0u : 0u;
        w.PushMask[c][3] = 0u;
        for (int k = 0; k < 4; k++) w.Rest2[c][k] = spring.Rest * spring.Rest;
        plan.A = spring.A;
        plan.B = spring.B;
        plan.AOffset = spring.A * static_cast<int>(sizeof w.Position[0]);
        plan.BOffset = spring.B * static_cast<int>(sizeof w.Position[0]);
        plan.Pushes = spring.Rest != 0.0f;
        for (int k = 0; k < 4; k++) w.RowOf[s][k] = term_row(c, k);
    }

    // Each point's run: every spring adds its pull and then its push to a, and the same to b; for a spring
    // from a point to itself that gives -F, F, -G, G in a row, as in apply_spring.
    for (int i = 0; i <= n; i++) w.RunStart[i] = 0;
    for (int s = 0; s < springs; s++) {
        if (!valid_spring(table[s], n)) continue;
        w.RunStart[table[s].A + 1] += 2;
        w.RunStart[table[s].B + 1] += 2;
    }
    for (int i = 0; i < n; i++) w.RunStart[i + 1] += w.RunStart[i];
    for (int i = 0; i < n; i++) w.Fill[i] = w.RunStart[i];
    for (int s = 0; s < springs; s++) {
        if (!valid_spring(table[s], n)) continue;
        const int a = table[s].A, b = table[s].B;
        const int row = static_cast<int>(sizeof w.Terms[0]);
        w.TermRow[w.Fill[a]++] = w.RowOf[s][0] * row;
        w.TermRow[w.Fill[b]++] = w.RowOf[s][1] * row;
        w.TermRow[w.Fill[a]++] = w.RowOf[s][2] * row;
        w.TermRow[w.Fill[b]++] = w.RowOf[s][3] * row;
    }
}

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
    plan_body_forces(sim);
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

// The four terms of computing spring c.
static inline void spring_terms(BodyScratch& w, int c) {
    const BodyForcePlan& plan = w.Plans[c];
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 d = _mm_sub_ps(_mm_load_ps(w.Position[plan.B]), _mm_load_ps(w.Position[plan.A]));
    const __m128 dv = _mm_sub_ps(_mm_load_ps(w.Velocity[plan.B]), _mm_load_ps(w.Velocity[plan.A]));
    // d . d and dv . d side by side, each summed (x + y) + z like the scalar code.
    const __m128 dd = _mm_mul_ps(d, d);
    const __m128 vd = _mm_mul_ps(dv, d);
    const __m128 low = _mm_unpacklo_ps(dd, vd);
    const __m128 sums = _mm_add_ps(_mm_add_ps(low, _mm_movehl_ps(low, low)), _mm_unpackhi_ps(dd, vd));
    const float L2 = _mm_cvtss_f32(sums);
    const bool long_enough = L2 >= 1e-5f;
    float q = 0.0f;
    if (long_enough) q = _mm_cvtss_f32(_mm_shuffle_ps(sums, sums, _MM_SHUFFLE(1, 1, 1, 1))) / L2;
    const __m128 F = _mm_sub_ps(_mm_mul_ps(_mm_load_ps(w.NegStiffness[c]), d),
                                _mm_mul_ps(_mm_set1_ps(w.Damping[c][0] * q), d));
    // Without the push, both push terms are -0, which leaves any sum unchanged.
    __m128 G = sign, negG = sign;
    if (plan.Pushes && long_enough) {
        G = _mm_div_ps(_mm_mul_ps(d, _mm_load_ps(w.Rest2[c])), _mm_set1_ps(L2));
        negG = _mm_xor_ps(G, sign);
    }
    _mm_store_ps(w.Terms[term_row(c, 0)], _mm_xor_ps(F, sign));
    _mm_store_ps(w.Terms[term_row(c, 1)], F);
    _mm_store_ps(w.Terms[term_row(c, 2)], negG);
    _mm_store_ps(w.Terms[term_row(c, 3)], G);
}

// Forces: gravity, then each point's spring terms in table order, then drag. Each sum is one long chain of
// additions, so four points whose runs are equally long go side by side.
static inline __attribute__((always_inline)) void sum_forces(SimState& sim) {
    BodyScratch& w = sim.BodyWork;
    const int n = sim.MassPoints.Count;
    const __m128 drag = _mm_set1_ps(sim.BodySet.NodeDrag);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const int length = w.RunStart[i + 1] - w.RunStart[i];
        if (w.RunStart[i + 2] - w.RunStart[i + 1] != length ||
            w.RunStart[i + 3] - w.RunStart[i + 2] != length ||
            w.RunStart[i + 4] - w.RunStart[i + 3] != length)
            break;
        const int* r0 = &w.TermRow[w.RunStart[i]];
        const int* r1 = &w.TermRow[w.RunStart[i + 1]];
        const int* r2 = &w.TermRow[w.RunStart[i + 2]];
        const int* r3 = &w.TermRow[w.RunStart[i + 3]];
        __m128 f0 = _mm_load_ps(w.StartForce[i]);
        __m128 f1 = _mm_load_ps(w.StartForce[i + 1]);
        __m128 f2 = _mm_load_ps(w.StartForce[i + 2]);
        __m128 f3 = _mm_load_ps(w.StartForce[i + 3]);
        for (int t = 0; t < length; t++) {
            f0 = _mm_add_ps(f0, _mm_load_ps(point_row(w.Terms, r0[t])));
            f1 = _mm_add_ps(f1, _mm_load_ps(point_row(w.Terms, r1[t])));
            f2 = _mm_add_ps(f2, _mm_load_ps(point_row(w.Terms, r2[t])));
            f3 = _mm_add_ps(f3, _mm_load_ps(point_row(w.Terms, r3[t])));
        }
        _mm_store_ps(w.Force[i], _mm_sub_ps(f0, _mm_mul_ps(drag, _mm_load_ps(w.Velocity[i]))));
        _mm_store_ps(w.Force[i + 1], _mm_sub_ps(f1, _mm_mul_ps(drag, _mm_load_ps(w.Velocity[i + 1]))));
        _mm_store_ps(w.Force[i + 2], _mm_sub_ps(f2, _mm_mul_ps(drag, _mm_load_ps(w.Velocity[i + 2]))));
        _mm_store_ps(w.Force[i + 3], _mm_sub_ps(f3, _mm_mul_ps(drag, _mm_load_ps(w.Velocity[i + 3]))));
    }
    for (; i < n; i++) {
        __m128 f = _mm_load_ps(w.StartForce[i]);
        for (int t = w.RunStart[i]; t < w.RunStart[i + 1]; t++)
            f = _mm_add_ps(f, _mm_load_ps(point_row(w.Terms, w.TermRow[t])));
        _mm_store_ps(w.Force[i], _mm_sub_ps(f, _mm_mul_ps(drag, _mm_load_ps(w.Velocity[i]))));
    }
}

static void finish_body_step(SimState& sim, float dt);

static void step_body_sse2(SimState& sim, float dt) {
    BodyScratch& w = sim.BodyWork;
    for (int c = 0; c < w.PlanCount; c++) spring_terms(w, c);
    sum_forces(sim);
    finish_body_step(sim, dt);
}

// Two computing springs at once, one in each 128-bit half: the same operations lane for lane (AVX shuffles
// stay within their half), with the conditions as masks instead of branches.
__attribute__((target("avx"))) static void step_body_avx(SimState& sim, float dt) {
    BodyScratch& w = sim.BodyWork;
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 shortest = _mm256_set1_ps(1e-5f);
    int c = 0;
    for (; c + 1 < w.PlanCount; c += 2) {
        const BodyForcePlan& p0 = w.Plans[c];
        const BodyForcePlan& p1 = w.Plans[c + 1];
        const __m256 pa =
            _mm256_loadu2_m128(point_row(w.Position, p1.AOffset), point_row(w.Position, p0.AOffset));
        const __m256 pb =
            _mm256_loadu2_m128(point_row(w.Position, p1.BOffset), point_row(w.Position, p0.BOffset));
        const __m256 va =
            _mm256_loadu2_m128(point_row(w.Velocity, p1.AOffset), point_row(w.Velocity, p0.AOffset));
        const __m256 vb =
            _mm256_loadu2_m128(point_row(w.Velocity, p1.BOffset), point_row(w.Velocity, p0.BOffset));
        const __m256 d = _mm256_sub_ps(pb, pa);
        const __m256 dv = _mm256_sub_ps(vb, va);
        const __m256 dd = _mm256_mul_ps(d, d);
        const __m256 vd = _mm256_mul_ps(dv, d);
        const __m256 low = _mm256_unpacklo_ps(dd, vd);
        const __m256 sums =
            _mm256_add_ps(_mm256_add_ps(low, _mm256_shuffle_ps(low, low, _MM_SHUFFLE(3, 2, 3, 2))),
                          _mm256_unpackhi_ps(dd, vd));
        const __m256 L2 = _mm256_shuffle_ps(sums, sums, _MM_SHUFFLE(0, 0, 0, 0));
        const __m256 dot = _mm256_shuffle_ps(sums, sums, _MM_SHUFFLE(1, 1, 1, 1));
        const __m256 long_enough = _mm256_cmp_ps(L2, shortest, _CMP_GE_OQ);
        // One division gives both G = d rest^2 / L2 (lanes x, y, z) and q = dot / L2 (the fourth lane).
        const __m256 quotient =
            _mm256_div_ps(_mm256_blend_ps(_mm256_mul_ps(d, _mm256_load_ps(w.Rest2[c])), dot, 0x88), L2);
        const __m256 q =
            _mm256_and_ps(long_enough, _mm256_shuffle_ps(quotient, quotient, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m256 damping = _mm256_load_ps(w.Damping[c]);
        const __m256 F = _mm256_sub_ps(_mm256_mul_ps(_mm256_load_ps(w.NegStiffness[c]), d),
                                       _mm256_mul_ps(_mm256_mul_ps(damping, q), d));
        // The push mask is clear in the fourth lane, so q never leaks into the push terms.
        const __m256 mask = _mm256_load_ps(reinterpret_cast<const float*>(w.PushMask[c]));
        const __m256 pushes = _mm256_and_ps(long_enough, mask);
        const __m256 off = _mm256_andnot_ps(pushes, sign);
        // Rows term_row(c, k) and term_row(c + 1, k) are neighbours: one store each.
        _mm256_store_ps(w.Terms[term_row(c, 0)], _mm256_xor_ps(F, sign));
        _mm256_store_ps(w.Terms[term_row(c, 1)], F);
        _mm256_store_ps(w.Terms[term_row(c, 2)],
                        _mm256_or_ps(_mm256_and_ps(pushes, _mm256_xor_ps(quotient, sign)), off));
        _mm256_store_ps(w.Terms[term_row(c, 3)], _mm256_or_ps(_mm256_and_ps(pushes, quotient), off));
    }
    if (c < w.PlanCount) spring_terms(w, c);
    sum_forces(sim);
    // NOTE: the rest runs in legacy SSE code, which crawls while upper halves of the AVX registers are dirty.
    _mm256_zeroupper();
    finish_body_step(sim, dt);
}

// NOTE: gcc 12 reports the undefined pass-through operand inside its own AVX-512 intrinsics as
// uninitialised (fixed in gcc 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// Four rows of a lane-group table, from byte offsets, as the four quarters of one register.
__attribute__((target("avx512f"))) static inline __m512 rows4(const float (*table)[4], int o0, int o1, int o2,
                                                              int o3) {
    __m512 v = _mm512_castps128_ps512(_mm_load_ps(point_row(table, o0)));
    v = _mm512_insertf32x4(v, _mm_load_ps(point_row(table, o1)), 1);
    v = _mm512_insertf32x4(v, _mm_load_ps(point_row(table, o2)), 2);
    return _mm512_insertf32x4(v, _mm_load_ps(point_row(table, o3)), 3);
}

__attribute__((target("avx512f"))) static inline __m512 negate16(__m512 v) {
    return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(v), _mm512_set1_epi32(INT32_MIN)));
}

// Four computing springs at once, one in each 128-bit quarter; otherwise as step_body_avx.
__attribute__((target("avx512f"))) static void step_body_avx512(SimState& sim, float dt) {
    BodyScratch& w = sim.BodyWork;
    const __m512 sign = _mm512_set1_ps(-0.0f);
    const __m512 shortest = _mm512_set1_ps(1e-5f);
    int c = 0;
    for (; c + 3 < w.PlanCount; c += 4) {
        const BodyForcePlan* p = &w.Plans[c];
        const __m512 pa = rows4(w.Position, p[0].AOffset, p[1].AOffset, p[2].AOffset, p[3].AOffset);
        const __m512 pb = rows4(w.Position, p[0].BOffset, p[1].BOffset, p[2].BOffset, p[3].BOffset);
        const __m512 va = rows4(w.Velocity, p[0].AOffset, p[1].AOffset, p[2].AOffset, p[3].AOffset);
        const __m512 vb = rows4(w.Velocity, p[0].BOffset, p[1].BOffset, p[2].BOffset, p[3].BOffset);
        const __m512 d = _mm512_sub_ps(pb, pa);
        const __m512 dv = _mm512_sub_ps(vb, va);
        const __m512 dd = _mm512_mul_ps(d, d);
        const __m512 vd = _mm512_mul_ps(dv, d);
        const __m512 low = _mm512_unpacklo_ps(dd, vd);
        const __m512 sums =
            _mm512_add_ps(_mm512_add_ps(low, _mm512_shuffle_ps(low, low, _MM_SHUFFLE(3, 2, 3, 2))),
                          _mm512_unpackhi_ps(dd, vd));
        const __m512 L2 = _mm512_shuffle_ps(sums, sums, _MM_SHUFFLE(0, 0, 0, 0));
        const __m512 dot = _mm512_shuffle_ps(sums, sums, _MM_SHUFFLE(1, 1, 1, 1));
        const __mmask16 long_enough = _mm512_cmp_ps_mask(L2, shortest, _CMP_GE_OQ);
        const __m512 quotient = _mm512_div_ps(
            _mm512_mask_blend_ps(0x8888, _mm512_mul_ps(d, _mm512_load_ps(w.Rest2[c])), dot), L2);
        const __m512 q =
            _mm512_maskz_mov_ps(long_enough, _mm512_shuffle_ps(quotient, quotient, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m512 F = _mm512_sub_ps(_mm512_mul_ps(_mm512_load_ps(w.NegStiffness[c]), d),
                                       _mm512_mul_ps(_mm512_mul_ps(_mm512_load_ps(w.Damping[c]), q), d));
        const __m512i masks = _mm512_load_si512(w.PushMask[c]);
        const __mmask16 pushes = long_enough & _mm512_test_epi32_mask(masks, masks);
        _mm512_store_ps(w.Terms[term_row(c, 0)], negate16(F));
        _mm512_store_ps(w.Terms[term_row(c, 1)], F);
        _mm512_store_ps(w.Terms[term_row(c, 2)], _mm512_mask_blend_ps(pushes, sign, negate16(quotient)));
        _mm512_store_ps(w.Terms[term_row(c, 3)], _mm512_mask_blend_ps(pushes, sign, quotient));
    }
    for (; c < w.PlanCount; c++) spring_terms(w, c);
    sum_forces(sim);
    // NOTE: the rest runs in legacy SSE code, which crawls while upper halves of the vector registers are
    // dirty.
    _mm256_zeroupper();
    finish_body_step(sim, dt);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

typedef void (*BodyStep)(SimState& sim, float dt);
static BodyStep ActiveBodyStep = nullptr; // chosen on first use

static BodyStep widest_body_step() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return step_body_avx512;
    return __builtin_cpu_supports("avx") ? step_body_avx : step_body_sse2;
}

static void step_body_work(SimState& sim, float dt) {
    if (!ActiveBodyStep) ActiveBodyStep = widest_body_step();
    ActiveBodyStep(sim, dt);
}

// Bounds and integration, once the forces are in.
static void finish_body_step(SimState& sim, float dt) {
    BodyScratch& w = sim.BodyWork;
    const BodySettings& set = sim.BodySet;
    const int n = sim.MassPoints.Count;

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
            _mm_mul_ps(_mm_mul_ps(_mm_load_ps(w.Force[i]), _mm_load_ps(w.InverseMass[i])), step);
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

int use_simd_lanes(int width) {
    __builtin_cpu_init();
    const bool avx = __builtin_cpu_supports("avx"), avx512 = __builtin_cpu_supports("avx512f");
    if (width == 0) {
        ActiveScan = widest_candidate_scan();
        ActiveBodyStep = widest_body_step();
        return 1;
    }
    if (width == 4) {
        ActiveScan = candidates_sse2;
        ActiveBodyStep = step_body_sse2;
        return 1;
    }
    if (width == 8 && avx) {
        ActiveScan = candidates_avx;
        ActiveBodyStep = step_body_avx;
        return 1;
    }
    if (width == 16 && avx512) {
        ActiveScan = candidates_avx512;
        ActiveBodyStep = step_body_avx512;
        return 1;
    }
    return 0;
}
