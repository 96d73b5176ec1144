#include "timeline/timeline.h"

#include <climits>
#include <cmath>

// The step of ModeStepped: a third, as the float the value is kept in, widened for the arithmetic.
static const double StepWeight = static_cast<double>(0.33333334f);
static const double Pi = 3.141592653589793;

void init_timeline_state(TimelineState& state) {
    ShowParams& p = state.Params;
    p.LogoColor[0] = 1.0f;
    p.LogoColor[1] = 1.0f;
    p.LogoColor[2] = 1.0f;
    p.LogoColor[3] = 1.0f;
    p.LogoScale[0] = 1.0f;
    p.LogoScale[1] = 1.0f;
    p.BlurSize[0] = 0.001f;
    p.BlurSize[1] = 0.001f;
    p.Resolution[0] = 1920.0f;
    p.Resolution[1] = 1080.0f;
    p.Mouse[0] = 0.5f;
    p.Mouse[1] = 0.5f;
    p.CameraUp[1] = 1.0f;
}

static bool has_room(const TrackTable& table, int tracks) {
    return table.Count <= TrackCapacity - tracks;
}

// start + duration, held at the ends of the int range instead of wrapping round to the other end,
// which would turn a short span into one that has ended before the show begins.
static int end_of(int start, int duration) {
    long long end = static_cast<long long>(start) + duration;
    if (end > INT_MAX) return INT_MAX;
    if (end < INT_MIN) return INT_MIN;
    return static_cast<int>(end);
}

int add_track(TrackTable& table, int start, int end, int mode, float* target, float from, float to) {
    if (table.Count > TrackCapacity - 1) return -1;
    AnimTrack& track = table.Entries[table.Count];
    track.Start = start;
    track.End = end;
    track.Mode = mode;
    track.Target = target;
    track.From = from;
    track.To = to;
    return table.Count++;
}

// A vector is appended whole or not at all: a table that fills part-way through would otherwise animate
// some components of a colour and leave the rest where they were.
int add_track2(TrackTable& table, int start, int end, int mode, float* target, float from_x, float from_y,
               float to_x, float to_y) {
    if (!has_room(table, 2)) return -1;
    add_track(table, start, end, mode, target, from_x, to_x);
    add_track(table, start, end, mode, target + 1, from_y, to_y);
    return 0;
}

int add_track3(TrackTable& table, int start, int end, int mode, float* target, float from_x, float from_y,
               float from_z, float to_x, float to_y, float to_z) {
    if (!has_room(table, 3)) return -1;
    add_track(table, start, end, mode, target, from_x, to_x);
    add_track(table, start, end, mode, target + 1, from_y, to_y);
    add_track(table, start, end, mode, target + 2, from_z, to_z);
    return 0;
}

int add_track4(TrackTable& table, int start, int end, int mode, float* target, float from_x, float from_y,
               float from_z, float from_w, float to_x, float to_y, float to_z, float to_w) {
    if (!has_room(table, 4)) return -1;
    add_track(table, start, end, mode, target, from_x, to_x);
    add_track(table, start, end, mode, target + 1, from_y, to_y);
    add_track(table, start, end, mode, target + 2, from_z, to_z);
    add_track(table, start, end, mode, target + 3, from_w, to_w);
    return 0;
}

int add_track_for(TrackTable& table, int start, int duration, int mode, float* target, float from, float to) {
    return add_track(table, start, end_of(start, duration), mode, target, from, to);
}

int add_track_for2(TrackTable& table, int start, int duration, int mode, float* target, float from_x,
                   float from_y, float to_x, float to_y) {
    return add_track2(table, start, end_of(start, duration), mode, target, from_x, from_y, to_x, to_y);
}

int add_track_for3(TrackTable& table, int start, int duration, int mode, float* target, float from_x,
                   float from_y, float from_z, float to_x, float to_y, float to_z) {
    return add_track3(table, start, end_of(start, duration), mode, target, from_x, from_y, from_z, to_x, to_y,
                      to_z);
}

int add_track_for4(TrackTable& table, int start, int duration, int mode, float* target, float from_x,
                   float from_y, float from_z, float from_w, float to_x, float to_y, float to_z, float to_w) {
    return add_track4(table, start, end_of(start, duration), mode, target, from_x, from_y, from_z, from_w,
                      to_x, to_y, to_z, to_w);
}

// The value of a track that is active at t (start <= t <= end); false for a mode that has no value.
static bool active_value(const AnimTrack& track, int t, float* value) {
    if (track.Mode == ModeHold) {
        *value = track.From;
        return true;
    }
    // Spans are measured in 64 bits: end - start of two show times can exceed the int range.
    long long span = static_cast<long long>(track.End) - track.Start;
    if (span == 0) span = 1;
    double f = static_cast<double>(static_cast<long long>(t) - track.Start) / static_cast<double>(span);
    double w;
    switch (track.Mode) {
    case ModeLinear:
        w = f;
        break;
    case ModeCosine:
        w = (1.0 - std::cos(Pi * f)) * 0.5;
        break;
    case ModeStepped:
        // NOTE: steps of a third over ten steps, so past 0.3 of the span the value overshoots To, reaching
        // From + 10/3 (To - From) at End; the frame after End snaps back to To.
        w = std::nearbyint(10.0 * f) * StepWeight;
        break;
    default:
        return false;
    }
    *value = static_cast<float>((1.0 - w) * track.From + w * track.To);
    return true;
}

// A full scan every frame, in table order, with no early exit: the last track that writes a float wins.
void evaluate_track_table(const TrackTable& table, int t) {
    for (int i = 0; i < table.Count; ++i) {
        const AnimTrack& track = table.Entries[i];
        if (track.Target == nullptr) continue;
        // Once a span is over its target keeps To for good, also for a track whose end precedes its start.
        if (t > track.End) {
            *track.Target = track.To;
        } else if (t >= track.Start) {
            float value;
            if (active_value(track, t, &value)) *track.Target = value;
        }
    }
}

// Every setting is a one-millisecond hold: it writes its value from t on, until a later-appended setting
// of the same parameter has started.
void set_param(TrackTable& table, int t, float* target, float x) {
    add_track_for(table, t, 1, ModeHold, target, x, x);
}

void set_param2(TrackTable& table, int t, float* target, float x, float y) {
    add_track_for2(table, t, 1, ModeHold, target, x, y, x, y);
}

void set_param3(TrackTable& table, int t, float* target, float x, float y, float z) {
    add_track_for3(table, t, 1, ModeHold, target, x, y, z, x, y, z);
}

void set_param4(TrackTable& table, int t, float* target, float x, float y, float z, float w) {
    add_track_for4(table, t, 1, ModeHold, target, x, y, z, w, x, y, z, w);
}

void switch_scene(TimelineState& timeline, int t, unsigned program) {
    ShowParams& p = timeline.Params;
    // Both tracks or neither: a scene clock restarted without its program (or the reverse) is a wrong
    // picture.
    if (!has_room(timeline.Tracks, 2)) return;
    set_param(timeline.Tracks, t, &p.SceneStartTime, static_cast<float>(t));
    set_param(timeline.Tracks, t, &p.CurrentProgram, static_cast<float>(program));
}

void set_texture2_at(TimelineState& timeline, int t, int index) {
    set_param(timeline.Tracks, t, &timeline.Params.Texture2Index, static_cast<float>(index));
}

void set_logo_texture_at(TimelineState& timeline, int t, int index) {
    set_param(timeline.Tracks, t, &timeline.Params.LogoTextureIndex, static_cast<float>(index));
}

void set_use_effect_at(TimelineState& timeline, int t, int effect) {
    set_param(timeline.Tracks, t, &timeline.Params.UseEffect, static_cast<float>(effect));
}
