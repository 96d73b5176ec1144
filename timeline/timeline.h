#pragma once
// Animation tracks over floats, the show parameters they drive, and the show script.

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

// The nearest integer of a stored whole number, ties to even; every reader of a parameter uses it.
int nearest_int(float value);

// Appends the whole show as tracks, then seeds the spheres and the box.
void setup_show();
