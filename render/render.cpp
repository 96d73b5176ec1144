#include "render/render.h"

#include <GL/gl.h>

void init_render_state(RenderState& state) {
    (void)state;
}

// Placeholder until the scene and post passes exist: a slowly pulsing grey.
void render_frame(int t) {
    float level = static_cast<float>((t / 8) % 256) / 255.0f;
    glClearColor(level, level, level, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}
