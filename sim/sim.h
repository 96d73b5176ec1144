#pragma once
// Placeholder: sphere and box tables, settings, the mass-spring body.

struct SimState {
    int Placeholder;
};

// Gives a zeroed record its start values.
void init_sim_state(SimState& state);
