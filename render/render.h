#pragma once
// Placeholder: what the scene pass keeps between frames.

struct RenderState {
    int Placeholder;
};

// Gives a zeroed record its start values.
void init_render_state(RenderState& state);
