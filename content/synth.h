// The soundtrack's synthesizer: notes rendered one by one into a float stereo mix with reverb and delay
// sends, then the bus effects. Everything is plain arithmetic in a fixed order, so a render is bit-identical
// every run.
#pragma once

#include <cstdint>
#include <vector>

static const int32_t SampleRate = 44100; // Hz

enum Instrument {
    InstKick,
    InstSnare,
    InstClap,
    InstHat,     // closed hi-hat
    InstOpenHat, // open hi-hat
    InstCrash,
    InstRiser, // noise sweep over the note's length
    InstBass,
    InstPad, // a chord: Pitch and Extra sound together through one filter
    InstLead,
    InstSoftLead,
    InstPluck,
    InstBell,
    InstSub, // plain sine, for the close and the held breath
    InstCount
};

struct Note {
    int32_t Instrument; // Instrument
    double Start;       // seconds
    double Length;      // seconds the key is held (release comes after)
    int32_t Pitch;      // MIDI note number
    float Velocity;     // 0..1
    float Bright;       // 0..1, filter opening
    int32_t Extra[3];   // further MIDI notes of a chord (pads), 0 = none
};

struct Mix {
    int64_t Frames;            // length of every buffer, samples
    std::vector<float> Left;   // dry mix
    std::vector<float> Right;  // dry mix
    std::vector<float> Reverb; // mono reverb send
    std::vector<float> Echo;   // mono delay send
    std::vector<float> Duck;   // sidechain gain from the kicks, 1 = untouched
    uint64_t NoiseState;       // white-noise generator
};

// Allocates a silent mix of `seconds`.
Mix make_mix(double seconds);
// Renders the notes of one instrument into the mix (kicks first: they write the ducking curve others read).
void render_notes(Mix* mix, const std::vector<Note>& notes, int32_t instrument);
// Runs the delay send (echo time in seconds) and the reverb send into the dry mix.
void apply_sends(Mix* mix, double echo_seconds);
// Gentle stereo bus compression: threshold and ratio on a smoothed level.
void compress_bus(Mix* mix, float threshold_db, float ratio);
