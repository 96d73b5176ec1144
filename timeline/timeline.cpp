#include "timeline/timeline.h"

#include "sim/sim.h"

#include <cmath>

void init_timeline_state(TimelineState& state) { (void)state; }

void setup_show() { seed_spheres(); }

int nearest_int(float value) { return static_cast<int>(std::nearbyint(value)); }
