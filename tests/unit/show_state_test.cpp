/*
 * Checks that reset_show_state zeroes fields a previous run set in the shared Show record.
 */
#include "show/show_state.h"

#include <gtest/gtest.h>

TEST(ShowState, ResetClearsWhatARunLeft) {
    Show.Gpu.ChunkCounter = 7;
    Show.Audio.MusicStarted = 1;
    reset_show_state();
    EXPECT_EQ(Show.Gpu.ChunkCounter, 0);
    EXPECT_EQ(Show.Audio.MusicStarted, 0);
}
