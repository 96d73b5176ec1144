#pragma once
// The show-time ms at which the show script cuts from one scene to the next, read from the tracks it builds
// (every switch_scene after the first), so a test can hold the music and the shaders to the script itself.
// Leaves the show record as it found it (a GL test keeps its entry table).
#include "app/show_state.h"

#include <cstring>
#include <vector>

inline std::vector<int> script_cut_times() {
    static TimelineState saved; // too large for the stack
    saved = Show.Timeline;
    unsigned programs[ProgramCount];
    std::memcpy(programs, Show.Gpu.Programs, sizeof programs);
    for (int i = 0; i < ProgramCount; i++) Show.Gpu.Programs[i] = 1 + i;
    Show.Timeline.Tracks.Count = 0;
    build_show();
    std::vector<int> cuts;
    const TrackTable& tracks = Show.Timeline.Tracks;
    for (int i = 0; i < tracks.Count; i++) {
        const AnimTrack& track = tracks.Entries[i];
        if (track.Target == &Show.Timeline.Params.SceneStartTime && track.Start > 0)
            cuts.push_back(track.Start);
    }
    Show.Timeline = saved;
    std::memcpy(Show.Gpu.Programs, programs, sizeof programs);
    return cuts;
}
