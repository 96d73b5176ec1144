// Plays a WAV file through the audio layer's offline output at 44.1 kHz and writes what came out as a 16-bit
// stereo WAV, so that scripts/resampler-quality can compare the layer's resampling with other resamplers.
// usage: audio_resample_file IN.wav OUT.wav
#include "audio/audio_layer.h"

#include <cstdio>
#include <vector>

static void put_u16(std::vector<unsigned char>& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

static void put_u32(std::vector<unsigned char>& out, unsigned value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

static void put_text(std::vector<unsigned char>& out, const char* text) {
    while (*text) out.push_back(static_cast<unsigned char>(*text++));
}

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
    std::vector<unsigned char> out;
    put_text(out, "RIFF");
    put_u32(out, data_size + 36);
    put_text(out, "WAVEfmt ");
    put_u32(out, 16);
    put_u16(out, 1);
    put_u16(out, 2);
    put_u32(out, rate);
    put_u32(out, rate * 4);
    put_u16(out, 4);
    put_u16(out, 16);
    put_text(out, "data");
    put_u32(out, data_size);
    for (short sample : samples) put_u16(out, static_cast<unsigned short>(sample));
    FILE* file = std::fopen(argv[2], "wb");
    if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
        std::fprintf(stderr, "audio_resample_file: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
