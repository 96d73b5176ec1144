// The body step with each point's vectors in one register (SSE2, which every x86-64 processor has): the
// same bits as step_body_plain in body.cpp, which states the rule.
#include "sim/sim_internal.h"

// Built only where the processor family has SSE2; elsewhere the show runs the plain code (sim.cpp).
#if defined(__SSE2__)

#include <cmath>
#include <cstring>
#include <immintrin.h>

// NOTE: every result here must be bit-identical to the plain per-record step: each formula is evaluated in
// float in the written order, and vector code only ever does the same IEEE operation on several lanes at
// once. This file is built with -ffp-contract=off so that no a * b + c becomes a fused multiply-add.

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

// The Terms row of term k (-F, F, -G, G) of computing spring c.
static inline int term_row(int c, int k) {
    return 4 * c + k;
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
static void sum_forces(SimState& sim) {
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

// Bounds and integration, once the forces are in.
static void finish_body_step(SimState& sim, float dt) {
    BodyScratch& w = sim.BodyWork;
    const int n = sim.MassPoints.Count;

    for (int i = 0; i < n; i++) bound_point(sim.BodySet, w.Position[i], w.Velocity[i]);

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

// One step on the working copy: every computing spring's terms, each point's sum, bounds, integration.
static void step_work(SimState& sim, float dt) {
    BodyScratch& w = sim.BodyWork;
    for (int c = 0; c < w.PlanCount; c++) spring_terms(w, c);
    sum_forces(sim);
    finish_body_step(sim, dt);
}

void step_body_sse2(SimState& sim, float dt) {
    load_body_work(sim);
    step_work(sim, dt);
    store_body_work(sim);
}

void bake_body_sse2(SimState& sim) {
    const int count = baked_vertex_count(sim);
    load_body_work(sim);
    for (int f = 0; f < BakedFrameCount; f++) {
        step_work(sim, BakeStep);
        step_work(sim, BakeStep);
        for (int v = 0; v < count; v++) {
            for (int k = 0; k < 3; k++) {
                sim.Body.Vertices[v][k] = sim.BodyWork.Position[v][k];
                sim.Baked.Frames[f][v][k] = sim.Body.Vertices[v][k];
            }
        }
    }
    store_body_work(sim);
}

#endif
