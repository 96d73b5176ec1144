#include "render/render.h"

void init_render_state(RenderState& state) { (void)state; }
