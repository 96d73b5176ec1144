// The sphere step four spheres at a time (SSE2, which every x86-64 processor has): the same bits as
// step_spheres_plain in spheres.cpp, which states the rule.
#include "sim/sim_internal.h"

// Built only where the processor family has SSE2; elsewhere the show runs the plain code (sim.cpp).
#if defined(__SSE2__)
#include "base/base.h"

#include <cmath>
#include <immintrin.h>

// NOTE: every result here must be bit-identical to the plain per-record step, because the order of updates
// is the behaviour: each formula is evaluated in float in the written order, and vector code only ever does
// the same IEEE operation on several lanes at once. This file is built with -ffp-contract=off so that no
// a * b + c becomes a fused multiply-add.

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
// the caller, so the scan decides only how fast the stage runs, never what it does.
static unsigned long long collision_candidates(const SphereLanes& L, int first, int i) {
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
    for (int i = 0; i < n; i++) {
        for (int first = 0; first < n; first += SphereChunk) {
            unsigned long long bits = collision_candidates(L, first, i);
            while (bits != 0) {
                const int b = __builtin_ctzll(bits);
                bits &= bits - 1;
                const int j = first + b;
                if (j == i || !collide_pair(L, i, j, push, kick)) continue;
                bits = b + 1 < SphereChunk ? collision_candidates(L, first, i) & (~0ull << (b + 1)) : 0;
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

void step_spheres_sse2(SimState& sim, float dt) {
    SphereSettings& set = sim.Settings;
    Sphere* s = sim.Spheres.Entries;
    const int n = sphere_count(sim.Spheres);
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

#endif
