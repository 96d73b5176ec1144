#pragma once
// Reaching a show time the way a run at a fixed frame rate would: the CPU side of every frame from time 0 on,
// the GL side only where a picture depends on it (the frame feedback). Shared by the tools that render or
// show a chosen moment.

// Show time of frame n on a grid of fps frames per show second: a fixed step of 1000 / fps ms, rounded down,
// so the long-run rate is exact.
int grid_frame_time(long n, double fps);
// The first grid frame whose time is t or later.
long grid_frame_at(int t, double fps);
// Restarts the show and runs the CPU side of every grid frame before t; of those within settle_ms before t,
// every draw_every-th (counted back from t) is drawn as well, so the frame feedback has settled. The frame at
// t itself is left to the caller.
void replay_to(int t, double fps, int settle_ms, int draw_every);
