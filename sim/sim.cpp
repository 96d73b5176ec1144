#include "sim/sim.h"

void init_sim_state(SimState& state) {
    (void)state;
}

void seed_spheres() {}
