#include "timeline/timeline.h"

void init_timeline_state(TimelineState& state) { (void)state; }
