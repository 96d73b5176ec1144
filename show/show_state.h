#pragma once
// The one static record that holds every table, parameter and setting of the run.
// NOTE: it is zero-initialised storage (.bss) on purpose: it holds the 36 MB silent WAVE, and any
// non-zero initialiser would store the whole record in the executable. Start values come from
// reset_show_state, which start-up and every test call.
#include "audio/audio.h"
#include "gpu/gl_entry.h"
#include "gpu/gpu.h"
#include "platform/platform.h"
#include "render/render.h"
#include "sim/sim.h"
#include "timeline/timeline.h"

struct ShowState {
    const Platform* Backend;    // the platform the run goes through: NativePlatform unless a test or tool
                                // gives another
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
// Gives the CPU side (tracks, physics, the scene pass's memory) its start values and sets the show up again,
// as intro_init leaves it; the window, GL objects and program table stay. For tools that go back in time.
void restart_show();

// The show's own operations, each over the record's fields.
#include "show/show.h"
