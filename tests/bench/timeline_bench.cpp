#include "show/show_state.h"

#include <benchmark/benchmark.h>

namespace {

// Stand-ins for the GL program handles the script switches to.
const unsigned StandInPrograms[ProgramCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

// Targets for the full table: one float per track, so every write lands somewhere distinct.
float Targets[TrackCapacity];

// Reports time per track as well as per call (the "per_track" counter, in seconds).
void count_tracks(benchmark::State& state) {
    const double tracks = Show.Timeline.Tracks.Count;
    state.counters["tracks"] = tracks;
    state.counters["per_track"] = benchmark::Counter(tracks, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

// The show's own 36 tracks, at frame times spread over the show.
void BM_EvaluateShowTracks(benchmark::State& state) {
    reset_show_state();
    build_show(Show.Timeline, StandInPrograms);
    int t = 0;
    for (auto _ : state) {
        evaluate_tracks(t);
        benchmark::DoNotOptimize(Show.Timeline.Params);
        t = t < 205000 ? t + 16 : 0;
    }
    count_tracks(state);
}
BENCHMARK(BM_EvaluateShowTracks);

// A full table: every mode, spans of 0 to 10 s spread over the show, so at any time some tracks are
// before their start, some active and some past their end.
void BM_EvaluateFullTable(benchmark::State& state) {
    reset_show_state();
    for (int i = 0; i < TrackCapacity; ++i) {
        int start = (i * 7919) % 205000;
        int span = (i * 104729) % 10000;
        add_track(start, start + span, i % 4, &Targets[i], 0.0f, 1.0f);
    }
    int t = 0;
    for (auto _ : state) {
        evaluate_tracks(t);
        benchmark::DoNotOptimize(Targets);
        t = t < 205000 ? t + 16 : 0;
    }
    count_tracks(state);
}
BENCHMARK(BM_EvaluateFullTable);

// The same full table with every track active, the most arithmetic a frame can ask for.
void BM_EvaluateFullTableAllActive(benchmark::State& state) {
    reset_show_state();
    for (int i = 0; i < TrackCapacity; ++i) add_track(0, 300000, i % 4, &Targets[i], 0.0f, 1.0f);
    int t = 0;
    for (auto _ : state) {
        evaluate_tracks(t);
        benchmark::DoNotOptimize(Targets);
        t = t < 205000 ? t + 16 : 0;
    }
    count_tracks(state);
}
BENCHMARK(BM_EvaluateFullTableAllActive);

} // namespace
