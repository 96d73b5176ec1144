#pragma once
// Placeholder: the track table and the show parameters.

struct TimelineState {
    int Placeholder;
};

// Gives a zeroed record its start values.
void init_timeline_state(TimelineState& state);
