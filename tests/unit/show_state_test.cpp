#include "app/show_state.h"

#include <gtest/gtest.h>

TEST(ShowState, ResetClearsTheRecord) {
    Show.Gpu.Placeholder = 7;
    reset_show_state();
    EXPECT_EQ(Show.Gpu.Placeholder, 0);
}
