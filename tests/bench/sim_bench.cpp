// The show's physics against the plain code that states its rules, on the show's own scene: 256 spheres and
// the box after a few seconds at 60 fps (piled against the walls and colliding), and the whole body
// preparation and bake. Each ratio benchmark runs both versions in turns inside one run, so the machine's
// load falls on both alike; "plain_over_fast" is what the vector path saves.
#include "show/show_state.h"
#include "sim/sim.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

SimState Plain; // the plain code's own record, too large for the stack

// The show's sphere scene after 600 frames at 60 fps: the state both versions then step from.
const SimState& warmed_spheres() {
    static SimState warmed;
    static bool done = false;
    if (!done) {
        reset_show_state();
        seed_spheres();
        for (int f = 0; f < 600; f++) step_spheres(1.0f / 60.0f);
        warmed = Show.Sim;
        done = true;
    }
    return warmed;
}

// One iteration: a second of the show at 60 fps from the warmed scene, so both versions step the same frames.
constexpr int FramesPerIteration = 60;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_StepSpheres(benchmark::State& state) {
    Show.Sim = warmed_spheres();
    for (auto _ : state) {
        Show.Sim.Spheres = warmed_spheres().Spheres;
        for (int f = 0; f < FramesPerIteration; f++) step_spheres(1.0f / 60.0f);
        benchmark::DoNotOptimize(Show.Sim.Spheres.Entries[0].Position[0]);
    }
    state.SetItemsProcessed(state.iterations() * FramesPerIteration);
}
BENCHMARK(BM_StepSpheres)->Unit(benchmark::kMicrosecond);

void BM_StepSpheresPlain(benchmark::State& state) {
    Plain = warmed_spheres();
    for (auto _ : state) {
        Plain.Spheres = warmed_spheres().Spheres;
        for (int f = 0; f < FramesPerIteration; f++) step_spheres_plain(Plain, 1.0f / 60.0f);
        benchmark::DoNotOptimize(Plain.Spheres.Entries[0].Position[0]);
    }
    state.SetItemsProcessed(state.iterations() * FramesPerIteration);
}
BENCHMARK(BM_StepSpheresPlain)->Unit(benchmark::kMicrosecond);

// Both sphere steps in turns; the counters give microseconds per frame and their ratio.
void BM_StepSpheresRatio(benchmark::State& state) {
    double fast = 0.0, plain = 0.0;
    for (auto _ : state) {
        Show.Sim = warmed_spheres();
        auto start = std::chrono::steady_clock::now();
        for (int f = 0; f < FramesPerIteration; f++) step_spheres(1.0f / 60.0f);
        fast += seconds_since(start);
        Plain = warmed_spheres();
        start = std::chrono::steady_clock::now();
        for (int f = 0; f < FramesPerIteration; f++) step_spheres_plain(Plain, 1.0f / 60.0f);
        plain += seconds_since(start);
        benchmark::DoNotOptimize(Plain.Spheres.Entries[0].Position[0]);
    }
    const double frames = static_cast<double>(state.iterations()) * FramesPerIteration;
    state.counters["fast_us"] = fast / frames * 1e6;
    state.counters["plain_us"] = plain / frames * 1e6;
    state.counters["plain_over_fast"] = plain / fast;
}
BENCHMARK(BM_StepSpheresRatio)->Unit(benchmark::kMillisecond);

void prepare_launched_body(SimState& sim) {
    prepare_body(sim);
    add_body_velocity(sim.MassPoints, 4, -2, -4);
}

void BM_PrepareAndBakeBody(benchmark::State& state) {
    reset_show_state();
    const SimState& start = Show.Sim;
    Plain = start;
    for (auto _ : state) {
        Plain.Body = start.Body;
        prepare_launched_body(Plain);
        bake_body(Plain);
        benchmark::DoNotOptimize(Plain.Baked.Frames[BakedFrameCount - 1][0][0]);
    }
}
BENCHMARK(BM_PrepareAndBakeBody)->Unit(benchmark::kMillisecond);

void BM_PrepareAndBakeBodyPlain(benchmark::State& state) {
    reset_show_state();
    const SimState& start = Show.Sim;
    Plain = start;
    for (auto _ : state) {
        Plain.Body = start.Body;
        prepare_launched_body(Plain);
        bake_body_plain(Plain);
        benchmark::DoNotOptimize(Plain.Baked.Frames[BakedFrameCount - 1][0][0]);
    }
}
BENCHMARK(BM_PrepareAndBakeBodyPlain)->Unit(benchmark::kMillisecond);

// Both bakes in turns; the counters give milliseconds per bake and their ratio.
void BM_BakeBodyRatio(benchmark::State& state) {
    reset_show_state();
    const SimState& start = Show.Sim;
    double fast = 0.0, plain = 0.0;
    for (auto _ : state) {
        Plain.Body = start.Body;
        prepare_launched_body(Plain);
        auto begin = std::chrono::steady_clock::now();
        bake_body(Plain);
        fast += seconds_since(begin);
        Plain.Body = start.Body;
        prepare_launched_body(Plain);
        begin = std::chrono::steady_clock::now();
        bake_body_plain(Plain);
        plain += seconds_since(begin);
        benchmark::DoNotOptimize(Plain.Baked.Frames[BakedFrameCount - 1][0][0]);
    }
    const double bakes = static_cast<double>(state.iterations());
    state.counters["fast_ms"] = fast / bakes * 1e3;
    state.counters["plain_ms"] = plain / bakes * 1e3;
    state.counters["plain_over_fast"] = plain / fast;
}
BENCHMARK(BM_BakeBodyRatio)->Unit(benchmark::kMillisecond);

} // namespace
