#pragma once
// The show-time ms at which the show script cuts from one scene to the next, read from the tracks it builds
// (every switch_scene after the first), so a test can hold the music and the shaders to the script itself.
// The script is built into a table of its own: the show record is not touched.
#include "timeline/timeline.h"

#include <cstring>
#include <vector>

inline std::vector<int> script_cut_times() {
    static TimelineState timeline; // too large for the stack
    std::memset(static_cast<void*>(&timeline), 0, sizeof timeline);
    init_timeline_state(timeline);
    const unsigned programs[ProgramCount] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    build_show(timeline, programs);
    std::vector<int> cuts;
    const TrackTable& tracks = timeline.Tracks;
    for (int i = 0; i < tracks.Count; i++) {
        const AnimTrack& track = tracks.Entries[i];
        if (track.Target == &timeline.Params.SceneStartTime && track.Start > 0) cuts.push_back(track.Start);
    }
    return cuts;
}
