#include "gpu/gpu.h"

#include "app/gl_entry.h"
#include "render/render.h"
#include "timeline/timeline.h"

void init_gpu_state(GpuState& state) {
    // No slot holds a texture until its image has been loaded.
    for (int slot = 0; slot < TextureSlotCount; slot++) state.Textures[slot] = -1;
}

int intro_init() {
    if (!load_gl_entry_points()) return 0;
    build_programs();
    load_textures();
    create_scene_target();
    create_feedback_texture();
    setup_show();
    // After the show setup, which says what each program's frames sample; the loading bar is still shown.
    warm_up_programs();
    return 1;
}
