// The physics against its plain reference, on the show's own scene: 256 spheres and the box after a few
// seconds at 60 fps (piled against the walls and colliding), and the whole body preparation and bake.
#include "show/show_state.h"
#include "tests/unit/sim_reference.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

SimState Plain; // the reference's own record, too large for the stack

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
        for (int f = 0; f < FramesPerIteration; f++) reference_step_spheres(Plain, 1.0f / 60.0f);
        benchmark::DoNotOptimize(Plain.Spheres.Entries[0].Position[0]);
    }
    state.SetItemsProcessed(state.iterations() * FramesPerIteration);
}
BENCHMARK(BM_StepSpheresPlain)->Unit(benchmark::kMicrosecond);

void BM_PrepareAndBakeBody(benchmark::State& state) {
    reset_show_state();
    const BodyVertices cube = Show.Sim.Body;
    for (auto _ : state) {
        Show.Sim.Body = cube;
        prepare_body();
        add_body_velocity(4, -2, -4);
        bake_body();
        benchmark::DoNotOptimize(Show.Sim.Baked.Frames[BakedFrameCount - 1][0][0]);
    }
}
BENCHMARK(BM_PrepareAndBakeBody)->Unit(benchmark::kMillisecond);

void BM_PrepareAndBakeBodyPlain(benchmark::State& state) {
    reset_show_state();
    Plain = Show.Sim;
    const BodyVertices cube = Plain.Body;
    for (auto _ : state) {
        Plain.Body = cube;
        reference_prepare_body(Plain);
        for (int i = 0; i < Plain.MassPoints.Count; i++) {
            Plain.MassPoints.Entries[i].Velocity[0] += 4.0f;
            Plain.MassPoints.Entries[i].Velocity[1] += -2.0f;
            Plain.MassPoints.Entries[i].Velocity[2] += -4.0f;
        }
        reference_bake_body(Plain);
        benchmark::DoNotOptimize(Plain.Baked.Frames[BakedFrameCount - 1][0][0]);
    }
}
BENCHMARK(BM_PrepareAndBakeBodyPlain)->Unit(benchmark::kMillisecond);

} // namespace
