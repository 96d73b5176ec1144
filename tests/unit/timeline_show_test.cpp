/*
 * Checks the built show script against the parameter values it must give. fresh_show resets the
 * state and builds the script from the fixed Handles table. evaluate_tracks is then run at a show
 * time, and expect_row compares the resulting ShowParams with one expected row: program handle,
 * second texture, effect and scene start, plus the constants set at time 0. The tests cover the
 * script's track count and shape, the times on either side of each cut, every millisecond in one
 * pass, and whether the parameters depend on earlier evaluations.
 */
#include "show/show_state.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Distinct stand-ins for the GL program names, so a wrong slot shows as a wrong handle.
const unsigned Handles[ProgramCount] = {1001, 1018, 1035, 1052, 1069, 1086,
                                        1103, 1120, 1137, 1154, 1171, 1188};

// Resetting first matters because build_show appends to whatever the table already holds, so a
// second build would stack another 36 tracks onto the first.
void fresh_show() {
    reset_show_state();
    build_show(Show.Timeline, Handles);
}

constexpr int NoProgram = -1;

struct ShowRow {
    int T;
    int Program; // ProgramSlot, or NoProgram for handle 0
    int Texture2;
    int UseEffect;
    int SceneStart; // show-time ms
};

// The edge times of the show.
const ShowRow ShowRows[] = {
    {0, ProgramScene01, 1, 4, 0},           {9585, ProgramScene01, 1, 4, 0},
    {9586, ProgramScene02, 3, 4, 9586},     {57537, ProgramScene02, 3, 4, 9586},
    {57538, ProgramScene04, 4, 4, 57538},   {86413, ProgramScene09, 3, 4, 86413},
    {115210, ProgramScene03, 3, 4, 115210}, {163324, ProgramScene07, 3, 4, 163324},
    {191960, ProgramScene07, 3, 4, 163324}, {191961, NoProgram, 3, 4, 191961},
    {193960, NoProgram, 3, 4, 191961},      {193961, ProgramPt01, 5, 0, 193961},
    {205001, ProgramPt01, 5, 0, 193961},
};

// The integer settings are stored as floats by set_param, so they are read back through
// nearest_int. SceneStartTime is compared exactly because switch_scene writes
// static_cast<float>(t). The logo texture, colours, scale and offset are the time-0 settings, rows
// 1 to 5 and 20 of build_show.
void expect_row(const ShowRow& row) {
    const ShowParams& p = Show.Timeline.Params;
    SCOPED_TRACE(row.T);
    int handle = row.Program == NoProgram ? 0 : static_cast<int>(Handles[row.Program]);
    EXPECT_EQ(nearest_int(p.CurrentProgram), handle);
    EXPECT_EQ(nearest_int(p.Texture2Index), row.Texture2);
    EXPECT_EQ(nearest_int(p.UseEffect), row.UseEffect);
    EXPECT_EQ(p.SceneStartTime, static_cast<float>(row.SceneStart));
    EXPECT_EQ(nearest_int(p.LogoTextureIndex), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.FlashColor[i], 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.LogoColor[i], 1.0f);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(p.LogoScale[i], 1.0f);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(p.LogoOffset[i], 0.0f);
}

// The 20 rows of build_show expand to 36 tracks: each vec4 row gives 4, each vec2 row gives 2,
// each switch_scene gives 2 and each scalar setting gives 1. Every setting goes through
// add_track_for with duration 1 and ModeHold, so End is Start + 1 and From equals To.
TEST(Show, ScriptIsThirtySixOneMillisecondHolds) {
    fresh_show();
    ASSERT_EQ(Show.Timeline.Tracks.Count, 36);
    for (int i = 0; i < 36; ++i) {
        const AnimTrack& track = Show.Timeline.Tracks.Entries[i];
        EXPECT_EQ(track.Mode, ModeHold) << i;
        EXPECT_EQ(track.End, track.Start + 1) << i;
        EXPECT_EQ(track.From, track.To) << i;
    }
}

TEST(Show, SetupShowAppendsTheScriptOnce) {
    reset_show_state();
    std::memcpy(Show.Gpu.Programs, Handles, sizeof Handles);
    setup_show();
    EXPECT_EQ(Show.Timeline.Tracks.Count, 36);
}

TEST(Show, EdgeTimesOnAFreshTable) {
    for (const ShowRow& row : ShowRows) {
        fresh_show();
        evaluate_tracks(row.T);
        expect_row(row);
    }
}

// Every millisecond of the show, in one pass, against the show's segments.
TEST(Show, EveryMillisecondMatchesItsSegment) {
    const ShowRow segments[] = {
        {0, ProgramScene01, 1, 4, 0},           {9586, ProgramScene02, 3, 4, 9586},
        {57538, ProgramScene04, 4, 4, 57538},   {86413, ProgramScene09, 3, 4, 86413},
        {115210, ProgramScene03, 3, 4, 115210}, {163324, ProgramScene07, 3, 4, 163324},
        {191961, NoProgram, 3, 4, 191961},      {193961, ProgramPt01, 5, 0, 193961},
    };
    fresh_show();
    const ShowParams& p = Show.Timeline.Params;
    int k = 0;
    int wrong = 0;
    for (int t = 0; t <= 205001; ++t) {
        // Segment starts are far more than a millisecond apart, so k moves at most one step per t.
        // At t = 9586, for example, k goes from 0 to 1.
        if (k + 1 < 8 && t >= segments[k + 1].T) ++k;
        const ShowRow& s = segments[k];
        evaluate_tracks(t);
        unsigned handle = s.Program == NoProgram ? 0u : Handles[s.Program];
        bool ok = nearest_int(p.CurrentProgram) == static_cast<int>(handle) &&
                  nearest_int(p.Texture2Index) == s.Texture2 && nearest_int(p.UseEffect) == s.UseEffect &&
                  p.SceneStartTime == static_cast<float>(s.SceneStart);
        if (!ok && wrong++ < 5) ADD_FAILURE() << "t " << t;
    }
    EXPECT_EQ(wrong, 0);
}

// The show depends on no frame rate: any sequence of earlier frames leaves the same parameters.
TEST(Show, ValuesDoNotDependOnEarlierFrames) {
    ShowParams fresh[sizeof ShowRows / sizeof ShowRows[0]];
    const int rows = sizeof ShowRows / sizeof ShowRows[0];
    for (int i = 0; i < rows; ++i) {
        fresh_show();
        evaluate_tracks(ShowRows[i].T);
        fresh[i] = Show.Timeline.Params;
    }
    // Forwards, backwards, and jumping about.
    const int orders[3][13] = {
        {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
        {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
        {7, 12, 0, 9, 3, 11, 1, 8, 5, 10, 2, 6, 4},
    };
    static_assert(sizeof orders[0] / sizeof orders[0][0] == rows, "every row in every order");
    // The same table is evaluated in three orders. The result should not depend on the order
    // because every parameter of the script has a setting at time 0. At any t ≥ 0, some started
    // track therefore writes each parameter, and the last-appended of them wins. Nothing is left
    // over from an earlier frame.
    for (const auto& order : orders) {
        fresh_show();
        for (int i : order) {
            evaluate_tracks(ShowRows[i].T);
            expect_row(ShowRows[i]);
            EXPECT_EQ(std::memcmp(&Show.Timeline.Params, &fresh[i], sizeof(ShowParams)), 0) << ShowRows[i].T;
        }
    }
}

} // namespace
