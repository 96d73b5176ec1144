/*
 * Defines the record Show and gives it start values: either all of it, or only the timeline,
 * physics and render parts before setting the show up again.
 */
#include "show/show_state.h"

#include <cstring>

ShowState Show;

void reset_show_state() {
    std::memset(static_cast<void*>(&Show), 0, sizeof Show);
    Show.Backend = &NativePlatform;
    init_gpu_state(Show.Gpu);
    init_timeline_state(Show.Timeline);
    init_sim_state(Show.Sim);
    init_render_state(Show.Render);
    init_audio_state(Show.Audio);
}

void restart_show() {
    // Zeroed first, as in reset_show_state, so each init starts from the same state; Gpu, Audio,
    // Gl, Window and Backend keep their values.
    std::memset(static_cast<void*>(&Show.Timeline), 0, sizeof Show.Timeline);
    std::memset(static_cast<void*>(&Show.Sim), 0, sizeof Show.Sim);
    std::memset(static_cast<void*>(&Show.Render), 0, sizeof Show.Render);
    init_timeline_state(Show.Timeline);
    init_sim_state(Show.Sim);
    init_render_state(Show.Render);
    setup_show();
}
