#pragma once
// The program's entry and its start-up, frame loop and shutdown.
#include "audio/audio.h"
#include "gpu/quality.h"
#include "timeline/show_facts.h"

struct Platform;

constexpr int ShowLengthMs = ShowEndMs; // show time after which the show ends, ms

// The header of the silent in-memory WAVE: 16-bit stereo PCM at 44100 Hz, SilentWaveDataSize bytes.
extern const unsigned char SilentWaveHeader[SilentWaveHeaderSize];

// Runs the whole show with the build's quality on the native platform; returns 0 on every path.
int intro_main(Quality quality);
// The same on a given platform: start-up, frame loop, shutdown; returns 0 on every path.
int run_intro(const Platform& platform, Quality quality);
// Runs frames until the frame in which a quit message arrived or whose show time passed the show length.
void run_frame_loop(const Platform& platform, unsigned zero_point);
