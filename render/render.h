#pragma once
// The scene pass and the post-processing pass.
#include "gpu/gpu.h"
#include "sim/sim.h"
#include "timeline/show_facts.h"
#include "timeline/timeline.h"

// Show times of the mass-spring body's window, and how long one baked frame is shown.
constexpr int BodyWindowStart = cut_ms(CutScene07); // show-time ms of the first frame that plays the body
constexpr unsigned BodyWindowLength = 56675; // ms after BodyWindowStart that still lie inside the window
constexpr int BodyFrameMs = 27;              // show-time ms per baked frame

struct RenderState {
    float LastFrameSeconds; // the previous frame's show time in seconds
    bool BodyBaked;         // the mass-spring body has been prepared and baked
    // Rebuilt from the physics tables on every frame; kept here, not on the stack, so the probe and the tests
    // read exactly what the scene pass uploads.
    float SphereUniforms[SphereCapacity][4]; // "spherePos": x, y, z, radius
    float BoxMinUniforms[BoxCapacity][3];    // "boxMin": minimum corner of each box
    float BoxMaxUniforms[BoxCapacity][3];    // "boxMax": maximum corner of each box
};

// Gives a zeroed record its start values.
void init_render_state(RenderState& state);

// The tables one frame reads and writes; the show hands over the fields of its one record, a test its own.
struct FrameTables {
    const GlEntryTable& Gl;  // GL entry points
    const GpuState& Gpu;     // programs, textures and render targets
    TimelineState& Timeline; // tracks and the parameters they write
    SimState& Sim;           // spheres, boxes and the body
    RenderState& Render;     // what the scene pass keeps between frames
};

// Draws the frame for show time t (milliseconds) into the window's back buffer: prepare_frame, then
// draw_frame.
void render_frame(const FrameTables& frame, int t);

// The frame's CPU side: pass inputs, tracks, the sphere step, the body and the uniform arrays. Needs no GL.
void prepare_frame(const FrameTables& frame, int t);

// The frame's GL side: the scene program into the scene target with its thirteen uniforms, then post_process.
void draw_frame(const FrameTables& frame, int t);

// Draws the window with the post program and copies the finished picture into the feedback texture.
void post_process(const FrameTables& frame, int t);

// Draws every program once into one scissored pixel, with the kinds of textures its frames will sample, so
// that a driver compiling at the first draw does it now and not at a cut; leaves no trace in any frame.
void warm_up_programs(const FrameTables& frame);
