#pragma once
// Animation tracks over floats, the show parameters they drive, and the show script.
#include "base/base.h"
#include "base/program_slots.h"

// How a track forms its value while active.
enum TrackMode { ModeHold = 0, ModeLinear = 1, ModeCosine = 2, ModeStepped = 3 };

// One scalar track: writes one float between two show times.
struct AnimTrack {
    int Start;     // show-time ms at which the track becomes active (inclusive)
    int End;       // show-time ms of the last active millisecond (inclusive)
    int Mode;      // TrackMode
    float* Target; // the float it writes; null writes nothing
    float From;    // value at Start
    float To;      // value at End, and at every time after End
};

constexpr int TrackCapacity = 16384;

// Append-only; evaluated in table order, so a later track overrides an earlier one.
struct TrackTable {
    AnimTrack Entries[TrackCapacity];
    int Count; // entries in use
};

// Every float the tracks write or the passes read. Whole numbers (program handle, texture index, effect
// number) are stored as floats and read back with nearest_int. Vector components are consecutive floats.
struct ShowParams {
    // Animated by the show script.
    float SceneStartTime;   // show-time ms at which the current scene began
    float CurrentProgram;   // GL program handle the scene pass draws with, 0 for none
    float Texture2Index;    // texture slot on unit 1 of the scene pass ("texture2")
    float LogoTextureIndex; // texture slot on unit 2 of the post pass ("logoTexture")
    float UseEffect;        // post effect number ("useEffect")
    float FlashColor[4];    // post "flashColor", rgba
    float LogoColor[4];     // post "logoColor", rgba
    float LogoScale[2];     // post "logoScale"
    float LogoOffset[2];    // post "logoOffset"
    // Pass inputs that no track writes.
    float Texture3Index;     // texture slot on unit 2 of the scene pass ("texture3")
    float DisplayLogo;       // post "displayLogo"
    float RgbOffset;         // post "rgbOffset"
    float BlurSize[2];       // post "blurSize"
    float BlurDir[2];        // post "blurDir", stored by the scene pass every frame
    float Resolution[2];     // pixels, stored by the scene pass every frame
    float Mouse[2];          // normalised, stored by the scene pass every frame
    float CameraPosition[3]; // scene "campos"
    float CameraTarget[3];   // scene "camtar"
    float CameraUp[3];       // scene "camup"
    float PostParams[16];    // post "fpar", four vec4
};

struct TimelineState {
    TrackTable Tracks; // the show's animation tracks
    ShowParams Params; // what the tracks write and the passes read
};

// Gives a zeroed record its start values (the parameter defaults).
void init_timeline_state(TimelineState& state);

// Tracks, appended to the table given. Times are show-time ms. A vector form writes target[0], target[1], ...
// in component order, takes every from component before every to component, and appends all its components or
// none.

// Appends one track as given; its index, or -1 when the table is full.
int add_track(TrackTable& table, int start, int end, int mode, float* target, float from, float to);
// Two tracks on target[0..1]; 0, or -1 when the table has no room for both.
int add_track2(TrackTable& table, int start, int end, int mode, float* target, float from_x, float from_y,
               float to_x, float to_y);
// Three tracks on target[0..2]; 0, or -1 when the table has no room for all three.
int add_track3(TrackTable& table, int start, int end, int mode, float* target, float from_x, float from_y,
               float from_z, float to_x, float to_y, float to_z);
// Four tracks on target[0..3]; 0, or -1 when the table has no room for all four.
int add_track4(TrackTable& table, int start, int end, int mode, float* target, float from_x, float from_y,
               float from_z, float from_w, float to_x, float to_y, float to_z, float to_w);
// add_track ending at start + duration (held at the largest show time where that would overflow).
int add_track_for(TrackTable& table, int start, int duration, int mode, float* target, float from, float to);
// add_track2 ending at start + duration.
int add_track_for2(TrackTable& table, int start, int duration, int mode, float* target, float from_x,
                   float from_y, float to_x, float to_y);
// add_track3 ending at start + duration.
int add_track_for3(TrackTable& table, int start, int duration, int mode, float* target, float from_x,
                   float from_y, float from_z, float to_x, float to_y, float to_z);
// add_track4 ending at start + duration.
int add_track_for4(TrackTable& table, int start, int duration, int mode, float* target, float from_x,
                   float from_y, float from_z, float from_w, float to_x, float to_y, float to_z, float to_w);
// Writes every track's value for show time t into its target, in table order (later tracks win).
void evaluate_track_table(const TrackTable& table, int t);

// Settings: each gives a parameter its value from show time t on, as one-millisecond hold tracks.

// Sets one float.
void set_param(TrackTable& table, int t, float* target, float x);
// Sets a vec2.
void set_param2(TrackTable& table, int t, float* target, float x, float y);
// Sets a vec3.
void set_param3(TrackTable& table, int t, float* target, float x, float y, float z);
// Sets a vec4.
void set_param4(TrackTable& table, int t, float* target, float x, float y, float z, float w);
// Starts a scene: SceneStartTime becomes t, CurrentProgram the GL program handle (0 for none).
void switch_scene(TimelineState& timeline, int t, unsigned program);
// Selects the texture slot the scene pass binds as "texture2".
void set_texture2_at(TimelineState& timeline, int t, int index);
// Selects the texture slot the post pass binds as "logoTexture".
void set_logo_texture_at(TimelineState& timeline, int t, int index);
// Selects the post effect number ("useEffect").
void set_use_effect_at(TimelineState& timeline, int t, int effect);

// Show script. Appends the whole show's settings; programs holds the GL program handles by ProgramSlot.
void build_show(TimelineState& timeline, const unsigned programs[ProgramCount]);
