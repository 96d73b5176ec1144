/*
 * Checks the timeline's parameter block: its defaults after reset, and how each setting becomes
 * one-millisecond hold tracks aimed at consecutive floats. evaluate_tracks then resolves those
 * tracks. A track appended later wins over an earlier one whatever their times, and values hold
 * before and after a track's span. nearest_int reads handles and indices back and rounds ties to
 * even.
 */
#include "show/show_state.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

class Params : public ::testing::Test {
  protected:
    void SetUp() override { reset_show_state(); }
    // Binds to the global Show's parameters. Reset changes that object in place, so the reference
    // stays valid after SetUp.
    ShowParams& P = Show.Timeline.Params;
};

// Reads expected.size() consecutive floats from actual. A scalar is passed by address with a
// one-element list.
void expect_floats(const float* actual, std::vector<float> expected, const char* what) {
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << what << "[" << i << "]";
}

TEST_F(Params, DefaultsAfterReset) {
    expect_floats(&P.SceneStartTime, {0}, "SceneStartTime");
    expect_floats(&P.CurrentProgram, {0}, "CurrentProgram");
    expect_floats(&P.Texture2Index, {0}, "Texture2Index");
    expect_floats(&P.LogoTextureIndex, {0}, "LogoTextureIndex");
    expect_floats(&P.UseEffect, {0}, "UseEffect");
    expect_floats(P.FlashColor, {0, 0, 0, 0}, "FlashColor");
    expect_floats(P.LogoColor, {1, 1, 1, 1}, "LogoColor");
    expect_floats(P.LogoScale, {1, 1}, "LogoScale");
    expect_floats(P.LogoOffset, {0, 0}, "LogoOffset");
    expect_floats(&P.Texture3Index, {0}, "Texture3Index");
    expect_floats(&P.DisplayLogo, {0}, "DisplayLogo");
    expect_floats(&P.RgbOffset, {0}, "RgbOffset");
    expect_floats(P.BlurSize, {0.001f, 0.001f}, "BlurSize");
    expect_floats(P.BlurDir, {0, 0}, "BlurDir");
    expect_floats(P.Resolution, {1920, 1080}, "Resolution");
    expect_floats(P.Mouse, {0.5f, 0.5f}, "Mouse");
    expect_floats(P.CameraPosition, {0, 0, 0}, "CameraPosition");
    expect_floats(P.CameraTarget, {0, 0, 0}, "CameraTarget");
    expect_floats(P.CameraUp, {0, 1, 0}, "CameraUp");
    expect_floats(P.PostParams, std::vector<float>(16, 0.0f), "PostParams");
    EXPECT_EQ(Show.Timeline.Tracks.Count, 0);
}

// Every setting is one-millisecond hold tracks on consecutive floats, and nothing else.
TEST_F(Params, SettingsAppendOneMillisecondHolds) {
    set_param(70, &P.RgbOffset, 0.5f);
    set_param2(71, P.LogoOffset, 1, 2);
    set_param3(72, P.CameraPosition, 3, 4, 5);
    set_param4(73, P.FlashColor, 6, 7, 8, 9);
    set_texture2_at(74, 3);
    set_logo_texture_at(75, 6);
    set_use_effect_at(76, 2);
    // switch_scene appends two holds: SceneStartTime set to the switch time itself, then
    // CurrentProgram.
    switch_scene(77, 42);
    struct {
        float* Target;
        int Start;
        float Value;
    } expect[] = {
        {&P.RgbOffset, 70, 0.5f},      {&P.LogoOffset[0], 71, 1},     {&P.LogoOffset[1], 71, 2},
        {&P.CameraPosition[0], 72, 3}, {&P.CameraPosition[1], 72, 4}, {&P.CameraPosition[2], 72, 5},
        {&P.FlashColor[0], 73, 6},     {&P.FlashColor[1], 73, 7},     {&P.FlashColor[2], 73, 8},
        {&P.FlashColor[3], 73, 9},     {&P.Texture2Index, 74, 3},     {&P.LogoTextureIndex, 75, 6},
        {&P.UseEffect, 76, 2},         {&P.SceneStartTime, 77, 77},   {&P.CurrentProgram, 77, 42},
    };
    // 1 + 2 + 3 + 4 + 1 + 1 + 1 + 2 = 15 tracks.
    const int n = sizeof expect / sizeof expect[0];
    ASSERT_EQ(Show.Timeline.Tracks.Count, n);
    for (int i = 0; i < n; ++i) {
        const AnimTrack& track = Show.Timeline.Tracks.Entries[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(track.Target, expect[i].Target);
        EXPECT_EQ(track.Start, expect[i].Start);
        EXPECT_EQ(track.End, expect[i].Start + 1);
        EXPECT_EQ(track.Mode, ModeHold);
        EXPECT_EQ(track.From, expect[i].Value);
        EXPECT_EQ(track.To, expect[i].Value);
    }
}

TEST_F(Params, LaterAppendedSettingAtTheSameTimeWins) {
    set_param4(100, P.FlashColor, 1, 0, 0, 1);
    set_param4(100, P.FlashColor, 0, 1, 0, 0.5f);
    // At 205000, long past the one-millisecond span, the last value still holds.
    for (int t : {100, 101, 102, 205000}) {
        evaluate_tracks(t);
        expect_floats(P.FlashColor, {0, 1, 0, 0.5f}, "FlashColor");
    }
}

// The earlier-appended setting never shows, even after its own time.
TEST_F(Params, SettingAppendedAfterALaterTimedOneOverridesItForGood) {
    set_texture2_at(9586, 3);
    set_texture2_at(0, 1);
    // Even at and after 9586, the later-appended value 1 is the one read.
    for (int t : {0, 1, 9585, 9586, 9587, 100000}) {
        evaluate_tracks(t);
        EXPECT_EQ(nearest_int(P.Texture2Index), 1) << "t " << t;
    }
}

TEST_F(Params, DefaultsHoldBeforeTheFirstSetting) {
    set_param4(1000, P.FlashColor, 1, 0.5f, 0.25f, 1);
    set_param4(1000, P.LogoColor, 0.5f, 0.5f, 0.5f, 0.5f);
    set_param2(1000, P.LogoScale, 2, 3);
    switch_scene(1000, 9);
    // Before the tracks' start, even at a negative time, the targets keep their reset values.
    for (int t : {-5, 0, 999}) {
        evaluate_tracks(t);
        expect_floats(P.FlashColor, {0, 0, 0, 0}, "FlashColor");
        expect_floats(P.LogoColor, {1, 1, 1, 1}, "LogoColor");
        expect_floats(P.LogoScale, {1, 1}, "LogoScale");
        EXPECT_EQ(P.CurrentProgram, 0);
        EXPECT_EQ(P.SceneStartTime, 0);
    }
    evaluate_tracks(1000);
    expect_floats(P.FlashColor, {1, 0.5f, 0.25f, 1}, "FlashColor");
    expect_floats(P.LogoColor, {0.5f, 0.5f, 0.5f, 0.5f}, "LogoColor");
    expect_floats(P.LogoScale, {2, 3}, "LogoScale");
}

// A stored handle or index reads back as itself, as long as a float holds it exactly.
TEST_F(Params, HandlesAndIndicesComeBackUnchanged) {
    // 1 << 24 is 16777216, the top of the range in which a float holds every integer exactly.
    const unsigned handles[] = {0, 1, 3, 12, 255, 4099, 65537, 1u << 24};
    for (unsigned h : handles) {
        reset_show_state();
        switch_scene(500, h);
        set_texture2_at(500, static_cast<int>(h % 9));
        set_logo_texture_at(500, static_cast<int>(8 - h % 9));
        set_use_effect_at(500, static_cast<int>(h % 5));
        evaluate_tracks(600);
        EXPECT_EQ(nearest_int(P.CurrentProgram), static_cast<int>(h));
        EXPECT_EQ(nearest_int(P.Texture2Index), static_cast<int>(h % 9));
        EXPECT_EQ(nearest_int(P.LogoTextureIndex), static_cast<int>(8 - h % 9));
        EXPECT_EQ(nearest_int(P.UseEffect), static_cast<int>(h % 5));
        // This is the switch time, 500, not the evaluation time, 600.
        EXPECT_EQ(P.SceneStartTime, 500);
    }
}

// The scene clock restarts at each switch; (frame time - SceneStartTime) * 0.001 is the scene's "time".
TEST_F(Params, SwitchSceneRestartsTheSceneClock) {
    switch_scene(0, 1);
    switch_scene(9586, 2);
    evaluate_tracks(9586);
    EXPECT_EQ((9586.0f - P.SceneStartTime) * 0.001f, 0.0f);
    evaluate_tracks(10586);
    // SceneStartTime is 9586 here, so (10586 - 9586) * 0.001 = 1.
    EXPECT_EQ((10586.0f - P.SceneStartTime) * 0.001f, 1.0f);
}

// Both halves of a scene switch or neither: a table with room for one drops the switch whole.
TEST_F(Params, SceneSwitchThatDoesNotFitAppendsNothing) {
    // The filler tracks leave exactly one free slot, fewer than switch_scene's two.
    for (int i = 0; i < TrackCapacity - 1; ++i) add_track(0, 0, ModeHold, nullptr, 0, 0);
    switch_scene(10, 7);
    EXPECT_EQ(Show.Timeline.Tracks.Count, TrackCapacity - 1);
    set_use_effect_at(10, 3);
    EXPECT_EQ(Show.Timeline.Tracks.Count, TrackCapacity);
    evaluate_tracks(20);
    EXPECT_EQ(P.SceneStartTime, 0);
    EXPECT_EQ(P.CurrentProgram, 0);
    // UseEffect needs one slot, so its hold fits and applies.
    EXPECT_EQ(P.UseEffect, 3);
}

TEST(NearestInt, TiesGoToEvenAndOutOfRangeSaturates) {
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        float Value;
        int Expected;
    } cases[] = {
        {0.0f, 0},
        {-0.0f, 0},
        {0.49999997f, 0},
        {0.5f, 0},
        {0.50000006f, 1},
        {1.5f, 2},
        {2.5f, 2},
        {3.5f, 4},
        {-0.5f, 0},
        {-1.5f, -2},
        {-2.5f, -2},
        {2.4f, 2},
        {2.6f, 3},
        {8.0f, 8},
        {16777216.0f, 16777216},
        {3.0e9f, INT_MAX},
        {-3.0e9f, INT_MIN},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    // 0.49999997 and 0.50000006 are the floats just below and just above 0.5. Out-of-range values
    // clamp to INT_MIN or INT_MAX, and NaN gives 0.
    for (const auto& c : cases) EXPECT_EQ(nearest_int(c.Value), c.Expected) << c.Value;
}

} // namespace
