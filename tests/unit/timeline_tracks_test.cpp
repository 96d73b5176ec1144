/*
 * Exercises the track table through add_track, its vector forms and its duration forms, then
 * through evaluate_tracks. Each case appends tracks aimed at local floats, evaluates at chosen
 * show times and checks what was written. The cases cover each mode at and around its span edges,
 * zero-length and reversed spans, unknown modes, the full int range, write order, null targets,
 * leaving a target alone before its start, clamped duration ends and a full table. The fixture
 * resets show state before each test.
 */
#include "show/show_state.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// A value no track in these cases writes: seeing it means the track left its target alone.
constexpr float Untouched = -99.0f;

struct TrackCase {
    const char* Name;
    int Start, End, Mode;
    float From, To;
    int T;          // show time evaluated
    float Expected; // Untouched when the track must not write
};

// (1 - w) * 2 + w * 6 with w = (1 - cos(0.2 pi)) / 2, the cosine weight two tenths into the span.
const float CosineAtFifth = static_cast<float>(2.0 + 4.0 * (1.0 - std::cos(0.2 * 3.141592653589793)) * 0.5);

// For the stepped cases the span is 10. At t = 103, f is 0.3, nearbyint gives 3 steps, and w is 3
// × 0.33333334 ≈ 1, giving 6. At t = 104, w is 4/3, giving 2 + 4 × 4/3. On the span of 4, t = 1
// gives 10f = 2.5; nearbyint rounds this to 2 under the default round-to-even mode, so w = 2/3 and
// the value is 2.
const TrackCase TrackCases[] = {
    {"hold before start", 100, 110, ModeHold, 2, 6, 99, Untouched},
    {"hold at start", 100, 110, ModeHold, 2, 6, 100, 2},
    {"hold inside", 100, 110, ModeHold, 2, 6, 105, 2},
    {"hold at end", 100, 110, ModeHold, 2, 6, 110, 2},
    {"hold after end", 100, 110, ModeHold, 2, 6, 111, 6},
    {"hold long after end", 100, 110, ModeHold, 2, 6, 205000, 6},
    {"linear before start", 100, 110, ModeLinear, 2, 6, 99, Untouched},
    {"linear at start", 100, 110, ModeLinear, 2, 6, 100, 2},
    {"linear inside", 100, 110, ModeLinear, 2, 6, 105, 4},
    {"linear at end", 100, 110, ModeLinear, 2, 6, 110, 6},
    {"linear after end", 100, 110, ModeLinear, 2, 6, 111, 6},
    {"cosine before start", 100, 110, ModeCosine, 2, 6, 99, Untouched},
    {"cosine at start", 100, 110, ModeCosine, 2, 6, 100, 2},
    {"cosine a fifth in", 100, 110, ModeCosine, 2, 6, 102, CosineAtFifth},
    {"cosine halfway", 100, 110, ModeCosine, 2, 6, 105, 4},
    {"cosine at end", 100, 110, ModeCosine, 2, 6, 110, 6},
    {"cosine after end", 100, 110, ModeCosine, 2, 6, 111, 6},
    {"stepped before start", 100, 110, ModeStepped, 2, 6, 99, Untouched},
    {"stepped at start", 100, 110, ModeStepped, 2, 6, 100, 2},
    {"stepped three steps reach to", 100, 110, ModeStepped, 2, 6, 103, 6},
    {"stepped four steps overshoot", 100, 110, ModeStepped, 2, 6, 104, 2 + 4 * 4.0f / 3},
    {"stepped at end is ten thirds", 100, 110, ModeStepped, 2, 6, 110, (1 - 10.0f / 3) * 2 + 10.0f / 3 * 6},
    {"stepped after end snaps to to", 100, 110, ModeStepped, 2, 6, 111, 6},
    // 10 f = 2.5 and 7.5: ties go to the even step.
    {"stepped tie rounds down to even", 0, 4, ModeStepped, 0, 3, 1, 2},
    {"stepped no tie", 0, 4, ModeStepped, 0, 3, 2, 5},
    {"stepped tie rounds up to even", 0, 4, ModeStepped, 0, 3, 3, 8},
    {"zero span before", 50, 50, ModeLinear, 2, 6, 49, Untouched},
    {"zero span active only at start", 50, 50, ModeLinear, 2, 6, 50, 2},
    {"zero span after", 50, 50, ModeLinear, 2, 6, 51, 6},
    {"end before start, at end", 50, 40, ModeLinear, 2, 6, 40, Untouched},
    {"end before start, past end but before start", 50, 40, ModeLinear, 2, 6, 41, 6},
    {"end before start, at start", 50, 40, ModeLinear, 2, 6, 50, 6},
    {"end before start, later", 50, 40, ModeLinear, 2, 6, 60, 6},
    {"unknown mode active writes nothing", 100, 110, 7, 2, 6, 105, Untouched},
    {"negative mode active writes nothing", 100, 110, -1, 2, 6, 100, Untouched},
    {"unknown mode after end writes to", 100, 110, 7, 2, 6, 111, 6},
    // The widest span there is: its length does not fit an int.
    {"widest span halfway", INT_MIN, INT_MAX, ModeLinear, 0, 1, 0, 0.5f},
    {"widest span at end", INT_MIN, INT_MAX, ModeLinear, 0, 1, INT_MAX, 1},
    {"widest span at start", INT_MIN, INT_MAX, ModeLinear, 0, 1, INT_MIN, 0},
};

class Tracks : public ::testing::Test {
  protected:
    void SetUp() override { reset_show_state(); }
};

TEST_F(Tracks, EachModeAtItsEdges) {
    // Zero span: span 0 is replaced with 1, so t = 50 gives f = 0 and the value 2. Reversed span
    // 50..40: t = 40 is neither past End nor at Start, so nothing is written. Unknown modes:
    // active_value returns false while the span is active, yet the past-End branch still writes
    // To.
    for (const TrackCase& c : TrackCases) {
        SCOPED_TRACE(c.Name);
        // The reset happens inside the loop because every case expects its track at index 0 of an
        // otherwise empty table.
        reset_show_state();
        float value = Untouched;
        ASSERT_EQ(add_track(c.Start, c.End, c.Mode, &value, c.From, c.To), 0);
        evaluate_tracks(c.T);
        EXPECT_FLOAT_EQ(value, c.Expected);
    }
}

// add_track stores end-before-start and unknown mode 9 unchanged, and returns the Count the table
// had before the append.
TEST_F(Tracks, AppendKeepsFieldsAsPassedAndReturnsIndex) {
    float a = 0, b = 0;
    EXPECT_EQ(add_track(5, 3, 9, &a, 1.5f, -2.5f), 0);
    EXPECT_EQ(add_track(-7, 70, ModeCosine, &b, 0.25f, 4.0f), 1);
    const AnimTrack& first = Show.Timeline.Tracks.Entries[0];
    EXPECT_EQ(first.Start, 5);
    EXPECT_EQ(first.End, 3);
    EXPECT_EQ(first.Mode, 9);
    EXPECT_EQ(first.Target, &a);
    EXPECT_EQ(first.From, 1.5f);
    EXPECT_EQ(first.To, -2.5f);
    EXPECT_EQ(Show.Timeline.Tracks.Entries[1].Target, &b);
    EXPECT_EQ(Show.Timeline.Tracks.Count, 2);
}

// Null-target tracks are skipped during evaluation but still occupy entries. At t = 5, linear 1→2
// gives f = 0.5, so the value is 1.5.
TEST_F(Tracks, NullTargetIsSkippedAndOthersStillWrite) {
    float value = Untouched;
    add_track(0, 10, ModeLinear, nullptr, 1, 2);
    add_track(0, 10, ModeLinear, &value, 1, 2);
    add_track(0, 10, ModeHold, nullptr, 3, 4);
    evaluate_tracks(5);
    EXPECT_FLOAT_EQ(value, 1.5f);
    evaluate_tracks(11);
    EXPECT_FLOAT_EQ(value, 2.0f);
    EXPECT_EQ(Show.Timeline.Tracks.Count, 3);
}

// Within one evaluation the later-appended track is written last, whichever started first.
TEST_F(Tracks, LaterAppendedTrackWinsOnceStarted) {
    // Trace for early: at t = 61 the second track is past its End and writes To = 3, after the
    // first track has written 1. At t = 101 the first track writes its To of 1, then the second
    // overwrites it with 3. For late, the fourth track always writes after the third.
    float early = Untouched, late = Untouched;
    add_track(0, 100, ModeHold, &early, 1, 1); // long span, starts first
    add_track(50, 60, ModeHold, &early, 2, 3); // appended later, starts later
    add_track(50, 60, ModeHold, &late, 1, 1);  // starts later ...
    add_track(0, 100, ModeHold, &late, 2, 2);  // ... but is overridden by the one appended after it
    struct {
        int T;
        float Early, Late;
    } expect[] = {{10, 1, 2}, {50, 2, 2}, {60, 2, 2}, {61, 3, 2}, {100, 3, 2}, {101, 3, 2}};
    for (const auto& e : expect) {
        evaluate_tracks(e.T);
        EXPECT_EQ(early, e.Early) << "t " << e.T;
        EXPECT_EQ(late, e.Late) << "t " << e.T;
    }
}

// A float no track writes at t keeps what it had: tracks never reset their targets.
TEST_F(Tracks, NothingWrittenBeforeStartKeepsThePreviousFrame) {
    // At t = 5 no track has started, so evaluation writes nothing and the 5 from t = 15 remains.
    float value = Untouched;
    add_track(10, 20, ModeLinear, &value, 0, 10);
    evaluate_tracks(15);
    EXPECT_FLOAT_EQ(value, 5);
    evaluate_tracks(5);
    EXPECT_FLOAT_EQ(value, 5);
}

TEST_F(Tracks, VectorFormsSpreadComponentsOverConsecutiveFloats) {
    float v2[3] = {Untouched, Untouched, Untouched};
    float v3[4] = {Untouched, Untouched, Untouched, Untouched};
    float v4[5] = {Untouched, Untouched, Untouched, Untouched, Untouched};
    float w2[2], w3[3], w4[4];
    EXPECT_EQ(add_track2(0, 10, ModeLinear, v2, 0, 1, 10, 11), 0);
    EXPECT_EQ(add_track3(0, 10, ModeLinear, v3, 0, 1, 2, 10, 11, 12), 0);
    EXPECT_EQ(add_track4(0, 10, ModeLinear, v4, 0, 1, 2, 3, 10, 11, 12, 13), 0);
    EXPECT_EQ(add_track_for2(0, 10, ModeLinear, w2, 0, 1, 10, 11), 0);
    EXPECT_EQ(add_track_for3(0, 10, ModeLinear, w3, 0, 1, 2, 10, 11, 12), 0);
    EXPECT_EQ(add_track_for4(0, 10, ModeLinear, w4, 0, 1, 2, 3, 10, 11, 12, 13), 0);
    // The six vector calls each return 0, not an index, and together appended 2+3+4+2+3+4 = 18
    // entries. The scalar track therefore lands at 18.
    EXPECT_EQ(add_track_for(0, 10, ModeLinear, &w4[0], 100, 200), 18);
    ASSERT_EQ(Show.Timeline.Tracks.Count, 19);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(Show.Timeline.Tracks.Entries[i].End, 10) << "entry " << i;

    // Linear at f = 0.5: component i runs from i to 10 + i, so it reads 5 + i.
    evaluate_tracks(5);
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(v2[i], 5 + i);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(v3[i], 5 + i);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v4[i], 5 + i);
    for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(w2[i], 5 + i);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(w3[i], 5 + i);
    for (int i = 1; i < 4; ++i) EXPECT_FLOAT_EQ(w4[i], 5 + i);
    EXPECT_FLOAT_EQ(w4[0], 150); // the scalar track appended last overrides x
    // The float after each vector is not part of it.
    EXPECT_EQ(v2[2], Untouched);
    EXPECT_EQ(v3[3], Untouched);
    EXPECT_EQ(v4[4], Untouched);
}

// Show time t + duration must not wrap round: a setting at the last millisecond still holds there.
TEST_F(Tracks, DurationFormHoldsItsEndAtTheEdgesOfTime) {
    float value = Untouched;
    add_track_for(INT_MAX, 1, ModeHold, &value, 5, 5);
    EXPECT_EQ(Show.Timeline.Tracks.Entries[0].End, INT_MAX);
    // end_of clamps INT_MAX + 1 to INT_MAX. Without the clamp the End would wrap to INT_MIN, and
    // every t would count as past the end.
    evaluate_tracks(INT_MAX - 1);
    EXPECT_EQ(value, Untouched);
    evaluate_tracks(INT_MAX);
    EXPECT_EQ(value, 5);
    add_track_for(INT_MIN, -1, ModeHold, &value, 7, 7);
    EXPECT_EQ(Show.Timeline.Tracks.Entries[1].End, INT_MIN);
}

TEST_F(Tracks, FullTableRefusesAndStaysAsItWas) {
    float value = 0;
    // Ends are set equal to starts, and the loop fills all but the last slot, so the next call
    // takes index TrackCapacity - 1.
    for (int i = 0; i < TrackCapacity - 1; ++i) ASSERT_EQ(add_track(i, i, ModeHold, &value, 0, 0), i);
    EXPECT_EQ(add_track(1, 2, ModeLinear, &value, 3, 4), TrackCapacity - 1);
    EXPECT_EQ(add_track(5, 6, ModeHold, &value, 7, 8), -1);
    EXPECT_EQ(add_track_for(5, 6, ModeHold, &value, 7, 8), -1);
    EXPECT_EQ(Show.Timeline.Tracks.Count, TrackCapacity);
    const AnimTrack& last = Show.Timeline.Tracks.Entries[TrackCapacity - 1];
    EXPECT_EQ(last.Start, 1);
    EXPECT_EQ(last.End, 2);
    EXPECT_EQ(last.Mode, ModeLinear);
    EXPECT_EQ(last.From, 3);
    EXPECT_EQ(last.To, 4);
    // The last track is still evaluated, and it wins.
    evaluate_tracks(100000);
    EXPECT_EQ(value, 4);
}

// A vector that does not fit whole is not appended at all, so no parameter is left half animated.
TEST_F(Tracks, VectorThatDoesNotFitAppendsNothing) {
    float v[4] = {};
    for (int i = 0; i < TrackCapacity - 3; ++i) add_track(0, 0, ModeHold, nullptr, 0, 0);
    // With TrackCapacity - 3 entries, has_room(table, 4) fails, so nothing is appended. Three
    // components still fit exactly.
    EXPECT_EQ(add_track4(0, 1, ModeHold, v, 1, 1, 1, 1, 1, 1, 1, 1), -1);
    EXPECT_EQ(add_track_for4(0, 1, ModeHold, v, 1, 1, 1, 1, 1, 1, 1, 1), -1);
    EXPECT_EQ(Show.Timeline.Tracks.Count, TrackCapacity - 3);
    EXPECT_EQ(add_track3(0, 1, ModeHold, v, 2, 2, 2, 2, 2, 2), 0);
    EXPECT_EQ(Show.Timeline.Tracks.Count, TrackCapacity);
    EXPECT_EQ(add_track2(0, 1, ModeHold, v, 3, 3, 3, 3), -1);
    EXPECT_EQ(add_track_for2(0, 1, ModeHold, v, 3, 3, 3, 3), -1);
    // The three add_track3 holds span 0..1, so at t = 5 they are past their End and write To = 2
    // into v[0..2]. v[3], with no track, keeps 0.
    evaluate_tracks(5);
    EXPECT_EQ(v[0], 2);
    EXPECT_EQ(v[2], 2);
    EXPECT_EQ(v[3], 0);
}

} // namespace
