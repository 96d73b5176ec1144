#include "app/intro.h"

#include "app/show_state.h"

// Placeholder until the window and frame loop exist.
int intro_main(Quality quality) {
    reset_show_state();
    (void)quality;
    return 0;
}
