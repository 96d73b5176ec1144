// The CPU side of a frame: a steady frame at 60 frames a second, and the frame that bakes the body.
#include "show/show_state.h"
#include "render/render.h"
#include "timeline/timeline.h"

#include <benchmark/benchmark.h>

// Stand-ins for the GL program handles the script switches to.
const unsigned StandInPrograms[ProgramCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

static void start_show() {
    reset_show_state();
    build_show(Show.Timeline, StandInPrograms);
    seed_spheres();
}

static void BM_PrepareFrame(benchmark::State& state) {
    start_show();
    int t = 0;
    for (auto _ : state) {
        prepare_frame(t);
        t += 17;
        // Stays before the body's window, so every frame is an ordinary one.
        if (t > 160000) {
            state.PauseTiming();
            start_show();
            t = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_PrepareFrame);

static void BM_PrepareFrameBakingTheBody(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        start_show();
        prepare_frame(BodyWindowStart - 17);
        state.ResumeTiming();
        prepare_frame(BodyWindowStart);
    }
}
BENCHMARK(BM_PrepareFrameBakingTheBody)->Unit(benchmark::kMillisecond);
