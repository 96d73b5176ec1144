#include "gpu/gpu.h"

#include "app/gl_entry.h"
#include "timeline/timeline.h"

void init_gpu_state(GpuState& state) {
    (void)state;
}

// Placeholder until the program builds exist.
int intro_init() {
    if (!load_gl_entry_points()) return 0;
    setup_show();
    return 1;
}
