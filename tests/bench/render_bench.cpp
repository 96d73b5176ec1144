// The CPU side of a frame: a steady frame at 60 frames a second, and the frame that bakes the body.
#include "show/show_state.h"
#include "render/render.h"
#include "timeline/timeline.h"

#include <benchmark/benchmark.h>

static void start_show() {
    reset_show_state();
    for (int i = 0; i < ProgramCount; i++) Show.Gpu.Programs[i] = static_cast<unsigned>(i + 1);
    setup_show();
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
