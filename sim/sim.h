#pragma once
// Placeholder: sphere and box physics, and the mass-spring body.

struct SimState {
    int Placeholder;
};

// Gives a zeroed record its start values.
void init_sim_state(SimState& state);

// Creates the 16 x 16 sphere grid and the one box.
void seed_spheres();
