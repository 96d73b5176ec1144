/*
 * Scalar versions of the sphere step, the spring-body step and the body's preparation and bake,
 * all working in place on one SimState. A sphere step runs its stages in a fixed order: rise,
 * pull, swirl, gravity with integration and damping, boxes, collisions, then walls. Each stage
 * reads what the earlier stages wrote. The body must be prepared before it is baked. Baking steps
 * the body twice per frame and copies mass point v back into vertex v. ReferenceEvents, when
 * passed, only counts.
 */
#pragma once
// The plain, obviously-correct physics: one scalar loop per stage over the table records, written straight
// from the rules. The fast versions in sim/ must match it bit for bit; the tests and the benchmark both
// include this one file. Every formula is evaluated in float, as in sim/, except the rotations (double).
#include "sim/sim.h"
#include "timeline/timeline.h"

#include <cmath>

// What the plain step saw happen, so a test can show that its frames exercised every stage.
struct ReferenceEvents {
    long Collisions;  // stage-6 responses
    long BoxContacts; // stage-5 pushes
    long WallHits;    // stage-7 clamps
};

// Starts from r squared and subtracts the squared distance by which the centre lies beyond each
// face, so a positive result means contact. The normal is rewritten each time R drops below the
// lowest value so far, and best starts at 1000. If r*r is below 1000, the first check already
// picks -x, which is what a centre inside the box keeps. Example: centre (-3.5, 1.5, -20), r 1,
// box (-3,-1,-24)..(3,1,-16): R goes 1, then 0.75 with normal -x, then 0.5 with normal +y.
inline float reference_box_contact(const float* boxMin, const float* boxMax, const float* c, float r,
                                   float* normal) {
    float R = r * r;
    float best = 1000.0f;
    for (int axis = 0; axis < 3; axis++) {
        if (c[axis] < boxMin[axis]) {
            float e = c[axis] - boxMin[axis];
            R -= e * e;
        }
        if (R < best) {
            best = R;
            normal[0] = normal[1] = normal[2] = 0.0f;
            normal[axis] = -1.0f;
        }
        if (c[axis] > boxMax[axis]) {
            float e = c[axis] - boxMax[axis];
            R -= e * e;
        }
        if (R < best) {
            best = R;
            normal[0] = normal[1] = normal[2] = 0.0f;
            normal[axis] = 1.0f;
        }
    }
    return R;
}

inline void reference_step_spheres(SimState& sim, float dt, ReferenceEvents* events = nullptr) {
    SphereSettings& set = sim.Settings;
    Sphere* s = sim.Spheres.Entries;
    const int n = sim.Spheres.Count;
    // Most terms scale with h. The swirl's sideways term and the damping do not, so they act even
    // when dt is 0.
    const float h = dt * set.TimeScale;

    // Rise also turns WallsOn off for this step and every later one, since nothing here sets it
    // back. Any RiseSwitch that rounds to 0, such as 0.4 or -0.5, counts.
    if (nearest_int(set.RiseSwitch) == 0) {
        for (int i = 0; i < n; i++) s[i].Position[1] += 0.2f * h;
        set.WallsOn = false;
    }
    if (set.PullOn) {
        for (int i = 0; i < n; i++) {
            float d[3];
            for (int k = 0; k < 3; k++) d[k] = set.PullPoint[k] - s[i].Position[k];
            float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // d is not normalised, so the pull grows with distance; the check only skips a sphere
            // sitting on PullPoint.
            if (len > 0.0f)
                for (int k = 0; k < 3; k++) s[i].Velocity[k] += d[k] * 4.0f * h;
        }
    }
    if (set.SwirlOn) {
        for (int i = 0; i < n; i++) {
            float d[3];
            for (int k = 0; k < 3; k++) d[k] = set.PullPoint[k] - s[i].Position[k];
            float D = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (D > 0.0f) {
                // The d / D part is a unit direction, so it adds 4 h whatever the distance. The
                // sideways part turns about the y axis and grows with D.
                s[i].Velocity[0] += 4.0f * d[0] * h / D - 0.001f * d[2] * D;
                s[i].Velocity[1] += 4.0f * d[1] * h / D;
                s[i].Velocity[2] += 4.0f * d[2] * h / D + 0.001f * d[0] * D;
            }
        }
    }
    for (int i = 0; i < n; i++) {
        if (set.GravityOn)
            for (int k = 0; k < 3; k++) s[i].Velocity[k] += set.Gravity[k] * h;
        // Position moves with the velocity gravity just changed, and damping comes after the move.
        for (int k = 0; k < 3; k++) s[i].Position[k] += s[i].Velocity[k] * h;
        for (int k = 0; k < 3; k++) s[i].Velocity[k] *= 0.9998f;
    }
    if (set.BoxesOn) {
        for (int b = 0; b < sim.Boxes.Count; b++) {
            const Box& box = sim.Boxes.Entries[b];
            for (int i = 0; i < n; i++) {
                float normal[3] = {0.0f, 0.0f, 0.0f};
                float R = reference_box_contact(box.Min, box.Max, s[i].Position, s[i].Radius, normal);
                if (R > 0.0f) {
                    float root = std::sqrt(R);
                    for (int k = 0; k < 3; k++) s[i].Position[k] += set.BoxPush * root * normal[k];
                    for (int k = 0; k < 3; k++) s[i].Velocity[k] += set.BoxKick * root * normal[k];
                    if (events) events->BoxContacts++;
                }
            }
        }
    }
    if (set.CollideOn) {
        for (int i = 0; i < n; i++) {
            // Each ordered pair is visited twice, as (i, j) and later (j, i), with updates made in
            // place. The second visit sees the first response and usually finds the pair
            // separating.
            for (int j = 0; j < n; j++) {
                if (j == i) continue;
                float d[3];
                for (int k = 0; k < 3; k++) d[k] = s[j].Position[k] - s[i].Position[k];
                float D = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                float sum = s[i].Radius + s[j].Radius;
                float approach = (s[j].Velocity[0] - s[i].Velocity[0]) * d[0] +
                                 (s[j].Velocity[1] - s[i].Velocity[1]) * d[1] +
                                 (s[j].Velocity[2] - s[i].Velocity[2]) * d[2];
                // Distinct centres that strictly overlap and are closing or still get a response.
                // Equal centres are skipped, which keeps 1 / D finite, and so are touching or
                // separating pairs.
                if (!(D > 0.0f && sum > D && approach <= 0.0f)) continue;
                float p = sum - D;
                float c[3];
                // c runs from i toward j with length equal to the overlap p. For example, radii
                // 0.5 and 0.5 at D 0.8 give p 0.2.
                for (int k = 0; k < 3; k++) c[k] = p * d[k] * (1.0f / D);
                for (int k = 0; k < 3; k++) s[i].Position[k] -= set.SpherePush * c[k];
                for (int k = 0; k < 3; k++) s[j].Position[k] += set.SpherePush * c[k];
                for (int k = 0; k < 3; k++) s[i].Velocity[k] -= set.SphereKick * c[k];
                for (int k = 0; k < 3; k++) s[j].Velocity[k] += set.SphereKick * c[k];
                if (events) events->Collisions++;
            }
        }
    }
    if (set.WallsOn) {
        for (int i = 0; i < n; i++) {
            for (int k = 0; k < 3; k++) {
                // The min clamp runs before the max clamp. A sphere wider than the span therefore
                // ends at WallMax - radius, with its velocity negated twice: same sign, scaled by
                // WallBounce twice.
                if (set.WallMin[k] + s[i].Radius > s[i].Position[k]) {
                    s[i].Position[k] = set.WallMin[k] + s[i].Radius;
                    s[i].Velocity[k] = -(s[i].Velocity[k] * set.WallBounce);
                    if (events) events->WallHits++;
                }
                if (set.WallMax[k] - s[i].Radius < s[i].Position[k]) {
                    s[i].Position[k] = set.WallMax[k] - s[i].Radius;
                    s[i].Velocity[k] = -(s[i].Velocity[k] * set.WallBounce);
                    if (events) events->WallHits++;
                }
            }
        }
    }
}

// Stiffness acts on the whole vector d, and the term d * Rest² / L² pushes back. With stiffness 1,
// as prepare sets, the two cancel when L equals Rest. q is the stretch rate (dv·d) / L². Both
// L²-dependent terms are skipped below 1e-5. A spring from a point to itself has d = 0 and adds
// nothing.
inline void reference_apply_spring(SimState& sim, const Spring& spring) {
    MassPoint& a = sim.MassPoints.Entries[spring.A];
    MassPoint& b = sim.MassPoints.Entries[spring.B];
    float d[3], dv[3];
    for (int k = 0; k < 3; k++) d[k] = b.Position[k] - a.Position[k];
    for (int k = 0; k < 3; k++) dv[k] = b.Velocity[k] - a.Velocity[k];
    float L2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    float q = 0.0f;
    if (L2 >= 1e-5f) q = (dv[0] * d[0] + dv[1] * d[1] + dv[2] * d[2]) / L2;
    for (int k = 0; k < 3; k++) {
        float F = -spring.Stiffness * d[k] - spring.Damping * q * d[k];
        a.Force[k] -= F;
        b.Force[k] += F;
    }
    if (spring.Rest != 0.0f && L2 >= 1e-5f) {
        for (int k = 0; k < 3; k++) {
            float G = d[k] * (spring.Rest * spring.Rest) / L2;
            a.Force[k] -= G;
            b.Force[k] += G;
        }
    }
}

// Forces are rebuilt from scratch each call: gravity times mass, then the springs in table order,
// then drag. The bounds act on the previous step's positions, before integration with the unscaled
// dt.
inline void reference_step_body(SimState& sim, float dt) {
    const BodySettings& set = sim.BodySet;
    MassPoint* m = sim.MassPoints.Entries;
    const int n = sim.MassPoints.Count;
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) m[i].Force[k] = m[i].Mass * set.BodyGravity[k];
    for (int s = 0; s < sim.Springs.Count; s++) reference_apply_spring(sim, sim.Springs.Entries[s]);
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) m[i].Force[k] -= set.NodeDrag * m[i].Velocity[k];

    for (int i = 0; i < n; i++) {
        float* p = m[i].Position;
        float* v = m[i].Velocity;
        // One bound per row: axis, limit, whether it is an upper limit.
        static const struct {
            int Axis;
            float Limit;
            bool Upper;
        } bounds[5] = {
            {0, 7.5f, true}, {1, -3.5f, false}, {1, 3.5f, true}, {2, 15.5f, true}, {2, -15.5f, false}};
        // Rows are checked in order. A point past limits on two axes is clamped on both, and its
        // remaining velocity components take BoundFriction once per row that fires.
        for (const auto& bound : bounds) {
            int k = bound.Axis;
            bool beyond = bound.Upper ? p[k] > bound.Limit : p[k] < bound.Limit;
            if (!beyond) continue;
            p[k] = bound.Limit;
            for (int o = 0; o < 3; o++) v[o] = o == k ? -(set.BoundBounce * v[o]) : v[o] * set.BoundFriction;
        }
    }
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) {
            m[i].Increment[k] = m[i].Force[k] * (1.0f / m[i].Mass) * dt;
            m[i].Velocity[k] += m[i].Increment[k];
            m[i].Position[k] += m[i].Velocity[k] * dt;
        }
    }
}

// Works in double and rounds each written coordinate once. a and b are read before either is
// written, so both results use the old values. For example, (1, 0) turned by 90 degrees gives
// about (0, -1).
inline void reference_rotate_axis(float* v, double degrees, int u, int w) {
    // Turns the (u, w) plane: u' = u cos + w sin; w' = w cos - u sin.
    double theta = degrees * 3.14159265358979323846 * (1.0 / 180.0);
    double c = std::cos(theta), s = std::sin(theta);
    double a = v[u], b = v[w];
    v[u] = static_cast<float>(a * c + b * s);
    v[w] = static_cast<float>(b * c - a * s);
}

// Shifts Body.Vertices themselves by (-8, +2, -8). It then rebuilds the tables with one unit-mass
// point per vertex and one spring per ordered pair of distinct points, so 4 vertices give 12
// springs. Rest lengths are measured before the turn about the mean, which keeps distances apart
// from rounding.
inline void reference_prepare_body(SimState& sim) {
    BodyVertices& body = sim.Body;
    for (int v = 0; v < body.Count; v++) {
        body.Vertices[v][0] -= 8.0f;
        body.Vertices[v][1] += 2.0f;
        body.Vertices[v][2] -= 8.0f;
    }
    sim.MassPoints.Count = 0;
    sim.Springs.Count = 0;
    for (int v = 0; v < body.Count; v++) {
        MassPoint& m = sim.MassPoints.Entries[sim.MassPoints.Count++];
        m = MassPoint{};
        for (int k = 0; k < 3; k++) m.Position[k] = body.Vertices[v][k];
        m.Mass = 1.0f;
    }
    for (int i = 0; i < body.Count; i++) {
        for (int j = 0; j < body.Count; j++) {
            if (j == i) continue;
            bool found = false;
            for (int s = 0; s < sim.Springs.Count; s++)
                if (sim.Springs.Entries[s].A == i && sim.Springs.Entries[s].B == j) found = true;
            if (found) continue;
            const float* a = sim.MassPoints.Entries[i].Position;
            const float* b = sim.MassPoints.Entries[j].Position;
            float d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            sim.Springs.Entries[sim.Springs.Count++] = Spring{
                i, j, 1.0f, sim.BodySet.SpringDamping, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2])};
        }
    }
    const int n = sim.MassPoints.Count;
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; i++)
        for (int k = 0; k < 3; k++) sum[k] += sim.MassPoints.Entries[i].Position[k];
    float centre[3];
    for (int k = 0; k < 3; k++) centre[k] = sum[k] * (1.0f / static_cast<float>(n));
    for (int i = 0; i < n; i++) {
        float* p = sim.MassPoints.Entries[i].Position;
        for (int k = 0; k < 3; k++) p[k] -= centre[k];
        reference_rotate_axis(p, 12.0, 2, 0); // about y: z' = z cos + x sin
        reference_rotate_axis(p, 31.0, 1, 2); // about x
        reference_rotate_axis(p, 3.0, 0, 1);  // about z
        for (int k = 0; k < 3; k++) p[k] += centre[k];
    }
}

// Each baked frame is two body steps of 0.00175 s. Vertex v takes mass point v, which relies on
// prepare making one point per vertex in vertex order. Body.Vertices end up holding the last
// frame.
inline void reference_bake_body(SimState& sim) {
    for (int f = 0; f < BakedFrameCount; f++) {
        reference_step_body(sim, 0.00175f);
        reference_step_body(sim, 0.00175f);
        for (int v = 0; v < sim.Body.Count; v++) {
            for (int k = 0; k < 3; k++) {
                sim.Body.Vertices[v][k] = sim.MassPoints.Entries[v].Position[k];
                sim.Baked.Frames[f][v][k] = sim.Body.Vertices[v][k];
            }
        }
    }
}
