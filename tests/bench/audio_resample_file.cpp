// Plays a WAV file through the audio layer's offline output at 44.1 kHz and writes what came out as a 16-bit
// stereo WAV, so that scripts/resampler-quality can compare the layer's resampling with other resamplers.
// usage: audio_resample_file IN.wav OUT.wav
#include "audio/audio_layer.h"
#include "tests/unit/audio_test_wav.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: audio_resample_file IN.wav OUT.wav\n");
        return 2;
    }
    const int rate = 44100;
    if (!audio_init_offline(rate)) return 1;
    AudioHandle handle = audio_stream_create_file(argv[1], 0);
    if (handle == 0 || !audio_channel_play(handle, 1)) {
        std::fprintf(stderr, "audio_resample_file: %s does not play\n", argv[1]);
        return 1;
    }
    std::vector<short> samples;
    short piece[2 * 1024];
    while (audio_channel_is_playing(handle)) {
        audio_mix(piece, 1024);
        samples.insert(samples.end(), piece, piece + 2 * 1024);
    }
    // The last piece ends in silence after the stream: trim it.
    while (samples.size() >= 2 && samples[samples.size() - 1] == 0 && samples[samples.size() - 2] == 0)
        samples.resize(samples.size() - 2);
    audio_shutdown();

    const unsigned data_size = unsigned(samples.size() * 2);
    Bytes out = wav_header(1, 2, rate, 16, data_size);
    for (short sample : samples) put_u16(out, static_cast<unsigned short>(sample));
    FILE* file = std::fopen(argv[2], "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "audio_resample_file: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
