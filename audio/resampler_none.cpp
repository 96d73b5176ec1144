#include "audio/audio_resampler.h"

// No converter in this build: resampler_open refuses, so the others are never called.
AudioResampler* resampler_open(int in_rate, int out_rate) {
    (void)in_rate;
    (void)out_rate;
    return nullptr;
}

int resampler_run(AudioResampler* resampler, const short* in, int in_frames, int* used, short* out,
                  int out_frames) {
    (void)resampler;
    (void)in;
    (void)in_frames;
    (void)out;
    (void)out_frames;
    *used = 0;
    return -1;
}

void resampler_reset(AudioResampler* resampler) {
    (void)resampler;
}

void resampler_close(AudioResampler* resampler) {
    (void)resampler;
}
