#pragma once
// Placeholder: the scene pass and the post-processing pass.

struct RenderState {
    int Placeholder;
};

// Gives a zeroed record its start values.
void init_render_state(RenderState& state);

// Draws the frame for show time t (milliseconds) into the window's back buffer.
void render_frame(int t);
