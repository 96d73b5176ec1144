/*
 * Runs the restarted show along a fixed frame grid, drawing only frames shortly before the target.
 */
#include "tools/replay.h"

#include "show/show_state.h"

#include <cmath>

int grid_frame_time(long n, double fps) {
    return static_cast<int>(std::floor(static_cast<double>(n) * 1000.0 / fps + 1e-6));
}

long grid_frame_at(int t, double fps) {
    // Inverts grid_frame_time; the loops correct rounding so n is the first frame at or after t.
    long n = static_cast<long>(std::floor(static_cast<double>(t) * fps / 1000.0));
    while (n > 0 && grid_frame_time(n - 1, fps) >= t) n--;
    while (grid_frame_time(n, fps) < t) n++;
    return n;
}

void replay_to(int t, double fps, int settle_ms, int draw_every) {
    restart_show();
    long last = grid_frame_at(t, fps);
    for (long n = 0; n < last; n++) {
        int frame_t = grid_frame_time(n, fps);
        prepare_frame(frame_t);
        // With draw_every 2, frames last-2, last-4 are drawn.
        if (frame_t >= t - settle_ms && (last - n) % draw_every == 0) draw_frame(frame_t);
    }
}
