#pragma once
// The program's entry and its start-up, frame loop and shutdown.
#include "audio/audio.h"
#include "gpu/quality.h"
#include "timeline/show_facts.h"

struct Platform;

// The show's own steps in the order start-up and the frame loop call them; the program passes ShowSteps,
// tests fakes.
struct IntroSteps {
    int (*intro_init)();         // GPU start-up with the loading bar; 0 when a GL entry point is missing
    void (*music_start)();       // starts the music; silent on failure
    void (*render_frame)(int t); // draws the frame for show time t (ms) into the back buffer
};

extern const IntroSteps ShowSteps;

constexpr int ShowLengthMs = ShowEndMs; // show time after which the show ends, ms

// The header of the silent in-memory WAVE: 16-bit stereo PCM at 44100 Hz, SilentWaveDataSize bytes.
extern const unsigned char SilentWaveHeader[SilentWaveHeaderSize];

// Runs the whole show with the build's quality on the native platform; returns 0 on every path.
int intro_main(Quality quality);
// The same on a given platform with given steps: start-up, frame loop, shutdown; returns 0 on every path.
int run_intro(const Platform& platform, const IntroSteps& steps, Quality quality);
// Runs frames until the frame in which a quit message arrived or whose show time passed the show length.
void run_frame_loop(const Platform& platform, const IntroSteps& steps, unsigned zero_point);
