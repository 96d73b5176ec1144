#include "timeline/timeline.h"

#include "sim/sim.h"

void init_timeline_state(TimelineState& state) { (void)state; }

void setup_show() { seed_spheres(); }
