/*
 * Holds the single record Show and the reset that gives it start values, then binds each physics
 * operation to the record: every wrapper forwards its arguments unchanged to the overload of the
 * same name, adding Show.Sim or one of its tables as the first argument. The wrappers read and
 * change the record as it stands, so reset_show_state comes before their first use.
 */
#include "app/show_state.h"

#include <cstring>

ShowState Show;

void reset_show_state() {
    // Zeroing comes before the init calls, so a field that no init sets stays zero; the cast to
    // void* lets memset write over the whole record whatever its member types.
    std::memset(static_cast<void*>(&Show), 0, sizeof Show);
    init_gpu_state(Show.Gpu);
    init_timeline_state(Show.Timeline);
    init_sim_state(Show.Sim);
    init_render_state(Show.Render);
    init_audio_state(Show.Audio);
}

void add_sphere(float x, float y, float z, float vx, float vy, float vz, float radius, float extra) {
    add_sphere(Show.Sim.Spheres, x, y, z, vx, vy, vz, radius, extra);
}
void add_box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    add_box(Show.Sim.Boxes, minX, minY, minZ, maxX, maxY, maxZ);
}
void step_spheres(float dt) {
    step_spheres(Show.Sim, dt);
}
int next_random() {
    return next_random(Show.Sim.RandomState);
}
void seed_spheres() {
    seed_spheres(Show.Sim);
}
void reset_body() {
    reset_body(Show.Sim);
}
void add_mass_point(Vec3 position) {
    add_mass_point(Show.Sim.MassPoints, position);
}
void add_spring(int a, int b) {
    add_spring(Show.Sim, a, b);
}
void build_body(int count, const float vertices[][3]) {
    build_body(Show.Sim, count, vertices);
}
Vec3 body_centroid() {
    return body_centroid(Show.Sim.MassPoints);
}
void rotate_body(float a, float b, float c) {
    rotate_body(Show.Sim.MassPoints, a, b, c);
}
void add_body_velocity(float vx, float vy, float vz) {
    add_body_velocity(Show.Sim.MassPoints, vx, vy, vz);
}
void prepare_body() {
    prepare_body(Show.Sim);
}
void apply_spring(const Spring& spring) {
    apply_spring(Show.Sim.MassPoints, spring);
}
void step_body(float dt) {
    step_body(Show.Sim, dt);
}
void bake_body() {
    bake_body(Show.Sim);
}
