#pragma once
// Sphere and box physics stepped every frame, and the mass-spring body baked ahead of its scene.

struct Sphere {
    float Position[3]; // centre
    float Radius;      // the seeded spheres have 0.01 to 0.41
    float Velocity[3]; // units per simulated second
    float Extra;       // the eighth value given to add_sphere; nothing reads it
    float Spawn[3];    // the position given to add_sphere; nothing reads it
};

struct Box {
    float Min[3]; // minimum corner
    float Max[3]; // maximum corner
};

constexpr int SphereCapacity = 256;
constexpr int BoxCapacity = 256;

struct SphereTable {
    Sphere Entries[SphereCapacity];
    int Count; // spheres in use
};

struct BoxTable {
    Box Entries[BoxCapacity];
    int Count; // boxes in use
};

struct SphereSettings {
    float TimeScale;  // simulated seconds per show second
    float RiseSwitch; // the rise stage runs only when this rounds to 0
    bool PullOn;      // spring pull toward PullPoint
    bool SwirlOn;     // constant pull and swirl about PullPoint
    bool GravityOn;   // gravity term of the integration
    bool BoxesOn;     // box contacts
    bool CollideOn;   // sphere collisions
    bool WallsOn;     // walls; the rise stage switches it off
    float PullPoint[3];
    float Gravity[3]; // units per second squared
    float WallMin[3];
    float WallMax[3];
    float WallBounce; // velocity factor at a wall
    float BoxPush;    // position factor of a box contact
    float BoxKick;    // velocity factor of a box contact
    float SpherePush; // position factor of a collision
    float SphereKick; // velocity factor of a collision
};

constexpr int BodyVertexCapacity = 8;
constexpr int MassPointCapacity = 1000;
constexpr int SpringCapacity = 1000;
constexpr int BakedFrameCount = 5000;

// The body's vertex list: the shape it is built from, and the frame the scene draws.
struct BodyVertices {
    int Count; // 8
    float Vertices[BodyVertexCapacity][3];
};

struct MassPoint {
    float Position[3];
    float Velocity[3];
    float Increment[3]; // velocity change of the last step; nothing reads it
    float Force[3];     // accumulator, rebuilt every step
    float Mass;         // 1.0
};

struct Spring {
    int A;           // mass point index
    int B;           // mass point index
    float Stiffness; // 1.0
    float Damping;   // SpringDamping when added
    float Rest;      // distance between A and B when added
};

struct MassPointTable {
    MassPoint Entries[MassPointCapacity];
    int Count;
};

struct SpringTable {
    Spring Entries[SpringCapacity];
    int Count;
};

// Corner positions of the body, 8 per frame, 2 bake steps apart.
struct BakedFrames {
    float Frames[BakedFrameCount][BodyVertexCapacity][3];
};

struct BodySettings {
    float BodyGravity[3]; // acceleration, units per second squared
    float SpringDamping;  // damping of every new spring
    float NodeDrag;       // per-point viscous drag
    float BoundBounce;    // factor on the velocity component that hits a bound
    float BoundFriction;  // factor on the other two components at a bound
};

struct SimState {
    SphereTable Spheres;
    BoxTable Boxes;
    SphereSettings Settings;
    unsigned RandomState; // the 15-bit generator's state that seeds the sphere radii
    BodyVertices Body;
    MassPointTable MassPoints;
    SpringTable Springs;
    BakedFrames Baked;
    BodySettings BodySet;
};

// Gives a zeroed record its start values.
void init_sim_state(SimState& state);

// Creates the 16 x 16 sphere grid and the one box.
void seed_spheres();
