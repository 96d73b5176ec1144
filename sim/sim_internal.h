#pragma once
// What the plain code and the vector paths of sim/ share; nothing outside sim/ includes this.
#include "sim/sim.h"

constexpr float BakeStep = 0.00175f; // seconds per body step of the bake, two steps a frame

// Stops a mass point at the body's bounds, each test on what the last one left.
void bound_point(const BodySettings& set, float p[3], float v[3]);
// Vertices the bake records: the body's, as far as there are mass points for them.
int baked_vertex_count(const SimState& sim);

// The vector paths, the same bits as the plain code (spheres_sse2.cpp, body_sse2.cpp).
void step_spheres_sse2(SimState& sim, float dt);
void step_body_sse2(SimState& sim, float dt);
void bake_body_sse2(SimState& sim);
