// Sphere and box physics: the plain per-record code that defines it. The step below is the rule itself;
// spheres_sse2.cpp computes the same bits four spheres at a time, and the tests hold the two together.
#include "sim/sim.h"
#include "base/base.h"

#include <cmath>

// NOTE: the order of updates is the behaviour. Each formula is evaluated in float in the written order, and
// this file is built with -ffp-contract=off so that no a * b + c becomes a fused multiply-add.

static void set3(float* v, float x, float y, float z) {
    v[0] = x;
    v[1] = y;
    v[2] = z;
}

static float length3(const float d[3]) {
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void add_sphere(SphereTable& table, float x, float y, float z, float vx, float vy, float vz, float radius,
                float extra) {
    if (table.Count < 0 || table.Count >= SphereCapacity) return;
    Sphere& s = table.Entries[table.Count++];
    set3(s.Position, x, y, z);
    s.Radius = radius;
    set3(s.Velocity, vx, vy, vz);
    s.Extra = extra;
    set3(s.Spawn, x, y, z);
}

void add_box(BoxTable& table, float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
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

// The seven stages, in the order the step runs them. Each walks the spheres in table order and works on
// what earlier stages, and earlier spheres of the same stage, have left: nothing is double-buffered.

// 1. Rise, only when RiseSwitch rounds to 0; it switches the walls off for good, spheres or not.
static void rise(SphereSettings& set, Sphere* s, int n, float h) {
    for (int i = 0; i < n; i++) s[i].Position[1] += 0.2f * h;
    set.WallsOn = false;
}

// 2. Spring pull toward PullPoint, growing with the distance (not normalised).
static void spring_pull(const SphereSettings& set, Sphere* s, int n, float h) {
    for (int i = 0; i < n; i++) {
        float d[3];
        for (int k = 0; k < 3; k++) d[k] = set.PullPoint[k] - s[i].Position[k];
        if (length3(d) > 0.0f)
            for (int k = 0; k < 3; k++) s[i].Velocity[k] += d[k] * 4.0f * h;
    }
}

// 3. A pull of constant strength toward PullPoint, and a swirl about the vertical through it that is added
// once per step, not per h.
static void swirl_pull(const SphereSettings& set, Sphere* s, int n, float h) {
    for (int i = 0; i < n; i++) {
        float d[3];
        for (int k = 0; k < 3; k++) d[k] = set.PullPoint[k] - s[i].Position[k];
        const float D = length3(d);
        if (!(D > 0.0f)) continue;
        s[i].Velocity[0] += 4.0f * d[0] * h / D - 0.001f * d[2] * D;
        s[i].Velocity[1] += 4.0f * d[1] * h / D;
        s[i].Velocity[2] += 4.0f * d[2] * h / D + 0.001f * d[0] * D;
    }
}

// 4. Integration with the velocity just updated, then damping.
static void integrate(const SphereSettings& set, Sphere* s, int n, float h) {
    for (int i = 0; i < n; i++) {
        if (set.GravityOn)
            for (int k = 0; k < 3; k++) s[i].Velocity[k] += set.Gravity[k] * h;
        for (int k = 0; k < 3; k++) s[i].Position[k] += s[i].Velocity[k] * h;
        for (int k = 0; k < 3; k++) s[i].Velocity[k] *= 0.9998f;
    }
}

// 5. Box contacts, every sphere against each box in turn; the push length is sqrt(R), not radius - distance.
static void box_contacts(const SphereSettings& set, const BoxTable& boxes, Sphere* s, int n) {
    for (int b = 0; b < boxes.Count && b < BoxCapacity; b++) {
        const Box& box = boxes.Entries[b];
        for (int i = 0; i < n; i++) {
            float normal[3] = {0.0f, 0.0f, 0.0f};
            const float R = box_contact(box.Min, box.Max, s[i].Position, s[i].Radius, normal);
            if (!(R > 0.0f)) continue;
            const float root = std::sqrt(R);
            for (int k = 0; k < 3; k++) s[i].Position[k] += set.BoxPush * root * normal[k];
            for (int k = 0; k < 3; k++) s[i].Velocity[k] += set.BoxKick * root * normal[k];
        }
    }
}

// 6. Sphere collisions over every ordered pair: each unordered pair is visited twice, and each visit sees
// what the visits before it left. A pair responds only when it overlaps strictly and does not separate.
static void collide(const SphereSettings& set, Sphere* s, int n) {
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            if (j == i) continue;
            float d[3];
            for (int k = 0; k < 3; k++) d[k] = s[j].Position[k] - s[i].Position[k];
            const float D = length3(d);
            const float sum = s[i].Radius + s[j].Radius;
            const float approach = (s[j].Velocity[0] - s[i].Velocity[0]) * d[0] +
                                   (s[j].Velocity[1] - s[i].Velocity[1]) * d[1] +
                                   (s[j].Velocity[2] - s[i].Velocity[2]) * d[2];
            if (!(D > 0.0f && sum > D && approach <= 0.0f)) continue;
            const float p = sum - D;
            float c[3];
            for (int k = 0; k < 3; k++) c[k] = p * d[k] * (1.0f / D);
            for (int k = 0; k < 3; k++) s[i].Position[k] -= set.SpherePush * c[k];
            for (int k = 0; k < 3; k++) s[j].Position[k] += set.SpherePush * c[k];
            for (int k = 0; k < 3; k++) s[i].Velocity[k] -= set.SphereKick * c[k];
            for (int k = 0; k < 3; k++) s[j].Velocity[k] += set.SphereKick * c[k];
        }
    }
}

// 7. Walls: the low and the high wall of each axis in turn, each test on what the previous one left.
static void walls(const SphereSettings& set, Sphere* s, int n) {
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 3; k++) {
            if (set.WallMin[k] + s[i].Radius > s[i].Position[k]) {
                s[i].Position[k] = set.WallMin[k] + s[i].Radius;
                s[i].Velocity[k] = -(s[i].Velocity[k] * set.WallBounce);
            }
            if (set.WallMax[k] - s[i].Radius < s[i].Position[k]) {
                s[i].Position[k] = set.WallMax[k] - s[i].Radius;
                s[i].Velocity[k] = -(s[i].Velocity[k] * set.WallBounce);
            }
        }
    }
}

void step_spheres_plain(SimState& sim, float dt) {
    SphereSettings& set = sim.Settings;
    Sphere* s = sim.Spheres.Entries;
    const int n = sphere_count(sim.Spheres);
    const float h = dt * set.TimeScale;
    if (nearest_int(set.RiseSwitch) == 0) rise(set, s, n, h);
    if (set.PullOn) spring_pull(set, s, n, h);
    if (set.SwirlOn) swirl_pull(set, s, n, h);
    integrate(set, s, n, h);
    if (set.BoxesOn) box_contacts(set, sim.Boxes, s, n);
    if (set.CollideOn) collide(set, s, n);
    if (set.WallsOn) walls(set, s, n);
}

int next_random(unsigned& state) {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 32767u);
}

void seed_spheres(SimState& sim) {
    for (int i = 0; i < 16; i++) {
        for (int j = 0; j < 16; j++) {
            const float radius =
                static_cast<float>(next_random(sim.RandomState)) * 0.4f * (1.0f / 32767.0f) + 0.01f;
            add_sphere(sim.Spheres, static_cast<float>(i - 8), static_cast<float>(j - 8), -20.0f, 0.0f, 0.0f,
                       0.0f, radius, 1.0f);
        }
    }
    sim.Boxes.Count = 0;
    add_box(sim.Boxes, -3.0f, -1.0f, -24.0f, 3.0f, 1.0f, -16.0f);
}
