#pragma once
// Placeholder: chunk counter, build count, program table, texture table, render targets.

struct GpuState {
    int Placeholder;
};

// Gives a zeroed record its start values.
void init_gpu_state(GpuState& state);
