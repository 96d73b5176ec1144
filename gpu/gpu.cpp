#include "gpu/gpu.h"

void init_gpu_state(GpuState& state) {
    // No slot holds a texture until its image has been loaded.
    for (int slot = 0; slot < TextureSlotCount; slot++) state.Textures[slot] = -1;
}
