#include "gpu/gpu.h"

void init_gpu_state(GpuState& state) { (void)state; }
