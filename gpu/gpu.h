#pragma once
// Chunk files, program building, the loading bar, textures and render targets.
#include "gpu/quality.h"

// Program table slots, in build order.
enum ProgramSlot {
    ProgramPt01,
    ProgramScene01,
    ProgramScene02,
    ProgramScene03,
    ProgramScene04,
    ProgramScene05,
    ProgramScene06,
    ProgramScene07,
    ProgramScene08,
    ProgramScene09,
    ProgramScene10,
    ProgramPost,
};

constexpr int TextureSlotCount = 9;

struct GpuState {
    Quality BuildQuality;            // which SAMPLES prefixes the scene programs get
    int ChunkCounter;                // number of the next chunk file to read
    float BuildCount;                // programs built so far; drives the loading bar
    unsigned Programs[ProgramCount]; // GL program names, in build order (ProgramSlot)
    int Textures[TextureSlotCount];  // GL texture names, -1 where the image failed to load
    unsigned SceneFramebuffer;       // the framebuffer object the scenes draw into
    unsigned SceneTexture;           // its 1920x1080 float colour texture
    unsigned FeedbackTexture;        // the previous finished frame
};

// Gives a zeroed record its start values.
void init_gpu_state(GpuState& state);

// Loads the GL entry points, builds the twelve programs with the loading bar, makes the textures and
// render targets, then sets up the show. 0 only when a GL entry point is missing.
int intro_init();
