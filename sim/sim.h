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

// One spring that computes its forces in the body step.
struct BodyForcePlan {
    int A, B;             // mass points
    int AOffset, BOffset; // their rows in the lane-group tables, in bytes
    bool Pushes;          // rest != 0: the push applies whenever the spring is not degenerate
};

// Working copy of the body that the vector step keeps between the steps of one call: each vector as one
// padded group of four lanes (x, y, z, 0), and a plan of the spring forces. The computing springs write
// their terms to Terms; each point then adds the rows TermRow lists for it, in the order apply_spring would.
struct BodyScratch {
    alignas(16) float Position[MassPointCapacity][4];
    alignas(16) float Velocity[MassPointCapacity][4];
    alignas(16) float Force[MassPointCapacity][4];
    alignas(16) float Increment[MassPointCapacity][4];
    alignas(16) float StartForce[MassPointCapacity][4];  // mass * gravity
    alignas(16) float InverseMass[MassPointCapacity][4]; // 1 / mass in every lane
    alignas(16) float Terms[4 * SpringCapacity][4];      // -F, F, -G, G of each computing spring
    BodyForcePlan Plans[SpringCapacity];                 // the springs that compute forces, in table order
    // Constants of each computing spring, one lane group per spring.
    alignas(16) float NegStiffness[SpringCapacity][4]; // -stiffness in every lane
    alignas(16) float Rest2[SpringCapacity][4];        // rest * rest in every lane
    alignas(16) float Damping[SpringCapacity][4];      // damping in every lane
    int PlanCount;
    int TermRow[4 * SpringCapacity];     // per point, in table order: the Terms rows it adds, in bytes
    int RunStart[MassPointCapacity + 1]; // a point's first entry in TermRow
    int RowOf[SpringCapacity][4]; // per spring: rows of a's pull, b's pull, a's push, b's push (planning)
    int Fill[MassPointCapacity];  // next free TermRow entry per point (planning)
};

struct Vec3 {
    float X, Y, Z;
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
    BodyScratch BodyWork; // scratch of the vector body step, meaningless between calls
};

// Gives a zeroed record its start values.
void init_sim_state(SimState& state);

// Sphere and box physics (spheres.cpp). Appends past a table's capacity are ignored.

// Spheres in use, within the table's capacity.
inline int sphere_count(const SphereTable& table) {
    return table.Count < 0 ? 0 : table.Count > SphereCapacity ? SphereCapacity : table.Count;
}
// Appends a sphere at (x, y, z) moving at (vx, vy, vz); note that velocity comes before radius here.
void add_sphere(SphereTable& table, float x, float y, float z, float vx, float vy, float vz, float radius,
                float extra);
// Appends an axis-aligned box.
void add_box(BoxTable& table, float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
// Overlap measure R (> 0 exactly when the sphere overlaps the box); may overwrite normal (caller zeroes it).
float box_contact(const float boxMin[3], const float boxMax[3], const float centre[3], float radius,
                  float normal[3]);
// Advances every sphere by dt show seconds, one record at a time: rise, spring pull, swirl pull,
// integration, box contacts, collisions, walls. This is the rule; step_spheres gives the same bits.
void step_spheres_plain(SimState& sim, float dt);
// The step the show runs: step_spheres_plain, four spheres at a time where the processor can.
void step_spheres(SimState& sim, float dt);
// One draw of the sphere generator: the 15-bit linear congruential sequence that starts from state 1.
int next_random(unsigned& state);
// Creates the 16 x 16 sphere grid and the one box.
void seed_spheres(SimState& sim);

// The mass-spring body (body.cpp).

// Empties the mass-point and spring tables.
void reset_body(SimState& sim);
// Appends a mass point at rest at position, mass 1.
void add_mass_point(MassPointTable& table, Vec3 position);
// Appends a spring from point a to point b whose rest length is their current distance.
void add_spring(SimState& sim, int a, int b);
// Builds one mass point per vertex and a spring for every ordered pair not yet joined.
void build_body(SimState& sim, int count, const float vertices[][3]);
// Mean position of the mass points; the origin when there are none.
Vec3 body_centroid(const MassPointTable& table);
// Rotates every mass point about the centroid by a, b, c degrees (see rotate_degrees).
void rotate_body(MassPointTable& table, float a, float b, float c);
// Rotates v in place: b degrees about y, then a about x, then c about z.
void rotate_degrees(float v[3], float a, float b, float c);
// Rotates v in place about the x axis.
void rotate_about_x(float v[3], float degrees);
// Rotates v in place about the y axis.
void rotate_about_y(float v[3], float degrees);
// Rotates v in place about the z axis.
void rotate_about_z(float v[3], float degrees);
// Adds a velocity to every mass point; positions do not change.
void add_body_velocity(MassPointTable& table, float vx, float vy, float vz);
// Turns the body's vertex list into the initial body: offset, built, turned about its centroid.
void prepare_body(SimState& sim);
// Adds one spring's forces (pull, damping, rest-length push) to the force accumulators of its points.
void apply_spring(MassPointTable& points, const Spring& spring);
// Advances the body by dt seconds, one record at a time: forces, bounds, integration. This is the rule;
// step_body gives the same bits.
void step_body_plain(SimState& sim, float dt);
// The step the show runs: step_body_plain, one point's vector at a time where the processor can.
void step_body(SimState& sim, float dt);
// Runs the whole body simulation with step_body_plain and stores every frame in Baked; Body keeps the last.
void bake_body_plain(SimState& sim);
// The bake the show runs: bake_body_plain with step_body's arithmetic, the same bits.
void bake_body(SimState& sim);
