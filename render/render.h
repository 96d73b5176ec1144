#pragma once
// The scene pass and the post-processing pass.

struct RenderState {
    float LastFrameSeconds; // the previous frame's show time in seconds
    bool BodyBaked;         // the mass-spring body has been prepared and baked
};

// Gives a zeroed record its start values.
void init_render_state(RenderState& state);

// Draws the frame for show time t (milliseconds) into the window's back buffer.
void render_frame(int t);
