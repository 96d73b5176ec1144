#pragma once
// Placeholder: the track table, the show parameters and the show script.

struct TimelineState {
    int Placeholder;
};

// Gives a zeroed record its start values.
void init_timeline_state(TimelineState& state);

// Appends the whole show as tracks, then seeds the spheres and the box.
void setup_show();
