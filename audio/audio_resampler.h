#pragma once
// Sample-rate conversion of 16-bit stereo for the audio layer's streams, one file per library: libsoxr where
// it is packaged, none where it is not (the Windows cross build), and there a stream at another rate than
// the output's is simply not playable. The layer calls it on a stream's reader thread, never while mixing.

struct AudioResampler;

// A converter from `in_rate` to `out_rate` frames per second; null when none can be made.
AudioResampler* resampler_open(int in_rate, int out_rate);
// Takes up to `in_frames` frames at `in` (null once the source has ended: then gives out what it still
// holds), writes up to `out_frames` frames to `out` and sets `used` to the input frames taken; returns the
// frames written, 0 when drained after the end, or -1 on failure.
int resampler_run(AudioResampler* resampler, const short* in, int in_frames, int* used, short* out,
                  int out_frames);
// Forgets the source so far: ready to start over.
void resampler_reset(AudioResampler* resampler);
// Releases the converter.
void resampler_close(AudioResampler* resampler);
