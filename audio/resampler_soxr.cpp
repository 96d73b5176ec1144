/*
 * Wraps soxr: the opaque AudioResampler pointer is the soxr handle itself, cast back in each call.
 * resampler_open builds a stereo converter over interleaved 16-bit frames, resampler_run feeds it,
 * resampler_reset clears it for a new stream and resampler_close frees it.
 */
#include "audio/audio_resampler.h"

#include <soxr.h>

// soxr at its high quality on one thread. Dither stays off, so that a stream always plays the same samples.
AudioResampler* resampler_open(int in_rate, int out_rate) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t soxr = soxr_create(in_rate, out_rate, 2, &error, &io, &quality, &runtime);
    if (error) return nullptr;
    return reinterpret_cast<AudioResampler*>(soxr);
}

int resampler_run(AudioResampler* resampler, const short* in, int in_frames, int* used, short* out,
                  int out_frames) {
    size_t taken = 0;
    size_t made = 0;
    // A null `in` goes through with length 0, which soxr treats as the end of input, so it drains
    // what it still holds.
    soxr_error_t error = soxr_process(reinterpret_cast<soxr_t>(resampler), in, in ? size_t(in_frames) : 0,
                                      &taken, out, size_t(out_frames), &made);
    *used = int(taken);
    return error ? -1 : int(made);
}

void resampler_reset(AudioResampler* resampler) {
    soxr_clear(reinterpret_cast<soxr_t>(resampler));
}

void resampler_close(AudioResampler* resampler) {
    soxr_delete(reinterpret_cast<soxr_t>(resampler));
}
