// The body's start shape, the settings' start values, and the choice between the plain code and the
// vector paths.
#include "sim/sim_internal.h"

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

// The paths the show runs, chosen once: the vector paths need SSE2, which every x86-64 processor has;
// elsewhere the plain code runs.
static const struct {
    void (*StepSpheres)(SimState& sim, float dt);
    void (*StepBody)(SimState& sim, float dt);
    void (*BakeBody)(SimState& sim);
} Paths = {
#if defined(__SSE2__)
    step_spheres_sse2,
    step_body_sse2,
    bake_body_sse2,
#else
    step_spheres_plain,
    step_body_plain,
    bake_body_plain,
#endif
};

void step_spheres(SimState& sim, float dt) {
    Paths.StepSpheres(sim, dt);
}
void step_body(SimState& sim, float dt) {
    Paths.StepBody(sim, dt);
}
void bake_body(SimState& sim) {
    Paths.BakeBody(sim);
}
