#pragma once
// The audio layer's one output device, one file per system (SDL2 on Linux, winmm's waveOut on Windows). It
// pulls 16-bit stereo frames from the mixer on a thread of its own.

// Fills `frames` frames of interleaved 16-bit stereo; called on the output's thread, inside output_lock.
typedef void (*AudioPull)(short* stereo, int frames);

// Opens the system's default output at `rate` Hz and starts pulling from `pull`; 1 when it runs.
int output_open(int rate, AudioPull pull);
// Holds the pull off until output_unlock, so the caller can change what it reads.
void output_lock();
// Lets the pull run again.
void output_unlock();
// Stops pulling and closes the device: `pull` is not called once this returns.
void output_close();
