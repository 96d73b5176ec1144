#pragma once
// The one static record that holds every table, parameter and setting of the run.
// NOTE: it is zero-initialised storage (.bss) on purpose: it holds the 36 MB silent WAVE, and any
// non-zero initialiser would store the whole record in the executable. Start values come from
// reset_show_state, which start-up and every test call.
#include "app/gl_entry.h"
#include "app/window.h"
#include "audio/audio.h"
#include "gpu/gpu.h"
#include "render/render.h"
#include "sim/sim.h"
#include "timeline/timeline.h"

struct ShowState {
    WindowInfo Window;          // the window and its GL context
    GlEntryTable Gl;            // GL entry points beyond 1.1
    GpuState Gpu;               // chunk counter, program table, textures, render targets
    TimelineState Timeline;     // animation tracks and show parameters
    SimState Sim;               // spheres, boxes and the mass-spring body
    RenderState Render;         // what the scene pass keeps between frames
    AudioState Audio;           // music started flag, audio device state
    SilentWaveImage SilentWave; // 205 s of silence as an in-memory WAVE image
};

extern ShowState Show;

// Zeroes the record and gives every subsystem its start values.
void reset_show_state();

// The physics' operations without arguments: each is one line over Show.Sim (see sim.h).
void add_sphere(float x, float y, float z, float vx, float vy, float vz, float radius, float extra);
void add_box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
void step_spheres(float dt);
int next_random();
void seed_spheres();
void reset_body();
void add_mass_point(Vec3 position);
void add_spring(int a, int b);
void build_body(int count, const float vertices[][3]);
Vec3 body_centroid();
void rotate_body(float a, float b, float c);
void add_body_velocity(float vx, float vy, float vz);
void prepare_body();
void apply_spring(const Spring& spring);
void step_body(float dt);
void bake_body();
