// The mixer's cost per second of audio (each iteration mixes 44100 frames, so the time per iteration is the
// CPU share of one second of playback), and the process's memory while a long stream plays.
#include "audio/audio.h"
#include "audio/audio_layer.h"
#include "tests/unit/audio_test_wav.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const int Rate = 44100;
const int DeviceFrames = 1024;

// An image of `seconds` of a 16-bit stereo tone (or a float one), in memory.
std::vector<unsigned char> tone_image(unsigned tag, unsigned rate, int seconds) {
    const unsigned bits = tag == 3 ? 32 : 16;
    const unsigned frames = rate * unsigned(seconds);
    std::vector<unsigned char> out = wav_header(tag, 2, rate, bits, frames * 2 * bits / 8);
    for (unsigned i = 0; i < frames * 2; ++i) {
        const int value = int((i * 37) % 2000) - 1000;
        if (tag == 3) {
            float f = float(value) / 4000.0f;
            unsigned u;
            std::memcpy(&u, &f, 4);
            put_u32(out, u);
        } else {
            put_u16(out, static_cast<unsigned>(value * 8));
        }
    }
    return out;
}

std::string scratch(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/zavov-bench-" + std::to_string(getpid()) + "-" + name;
}

// Mixes one second in device-sized pieces, restarting `handle` whenever it has run out.
void mix_second(std::vector<short>& out, AudioHandle handle) {
    for (int at = 0; at < Rate; at += DeviceFrames) {
        const int n = Rate - at < DeviceFrames ? Rate - at : DeviceFrames;
        if (handle && !audio_channel_is_playing(handle)) audio_channel_play(handle, 1);
        audio_mix(out.data() + 2 * at, n);
    }
    benchmark::DoNotOptimize(out.data());
}

void run_memory(benchmark::State& state, unsigned tag, unsigned rate) {
    audio_shutdown();
    audio_init_offline(Rate);
    std::vector<unsigned char> image = tone_image(tag, rate, 10);
    AudioHandle handle = audio_stream_create_memory(image.data(), (long long)image.size());
    audio_channel_play(handle, 1);
    std::vector<short> out(size_t(Rate) * 2);
    for (auto _ : state) mix_second(out, handle);
    audio_shutdown();
}

// The silent WAVE alone: the 16-bit stereo 44.1 kHz path without resampling.
void BM_MixMemoryWave16(benchmark::State& state) {
    run_memory(state, 1, 44100);
}
// A float source at 48 kHz: decoding and resampling (on the reader thread, which the offline mix waits for).
void BM_MixMemoryFloat48k(benchmark::State& state) {
    run_memory(state, 3, 48000);
}

// What the show plays: the music streamed from disk plus the silent WAVE from memory.
void BM_MixShowStreamPlusSilentWave(benchmark::State& state) {
    audio_shutdown();
    audio_init_offline(Rate);
    const std::string path = scratch("stream.wav");
    std::vector<unsigned char> music = tone_image(1, 44100, 30);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(music.data(), 1, music.size(), file);
    std::fclose(file);
    static unsigned char silence[44 + 44100 * 4 * 4];
    std::vector<unsigned char> header = wav_header(1, 2, 44100, 16, sizeof silence - 44);
    std::memcpy(silence, header.data(), header.size());
    AudioHandle stream = audio_stream_create_file(path.c_str(), 0);
    AudioHandle wave = audio_stream_create_memory(silence, sizeof silence);
    audio_channel_play(stream, 1);
    audio_channel_play(wave, 1);
    std::vector<short> out(size_t(Rate) * 2);
    for (auto _ : state) {
        if (!audio_channel_is_playing(wave)) audio_channel_play(wave, 1);
        mix_second(out, stream);
    }
    audio_shutdown();
    std::remove(path.c_str());
}

// A four-channel tracker module through libopenmpt (a tiny module: this is the library's floor).
void BM_MixModule(benchmark::State& state) {
    audio_shutdown();
    audio_init_offline(Rate);
    std::vector<unsigned char> mod(1084, 0);
    mod[23] = 32;
    mod[25] = 64;
    mod[29] = 32;
    mod[950] = 1;
    mod[951] = 127;
    std::memcpy(&mod[1080], "M.K.", 4);
    std::vector<unsigned char> pattern(1024, 0);
    const unsigned char note[4] = {0x01, 0xAC, 0x10, 0x00}; // C-2, sample 1
    for (int channel = 0; channel < 4; ++channel) std::memcpy(&pattern[size_t(channel * 4)], note, 4);
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 64; ++i) mod.push_back(i < 32 ? 100 : 156);
    const std::string path = scratch("module.mod");
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(mod.data(), 1, mod.size(), file);
    std::fclose(file);
    AudioHandle handle = audio_module_load(path.c_str(), AudioModuleRamp | AudioModuleLoop, Rate);
    audio_channel_play(handle, 1);
    std::vector<short> out(size_t(Rate) * 2);
    for (auto _ : state) mix_second(out, handle);
    audio_shutdown();
    std::remove(path.c_str());
}

long rss_kb() {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    }
    std::fclose(status);
    return kb;
}

// Memory while a 30-minute WAV (318 MB, a sparse file of silence) streams from disk: read ahead in a fixed
// ring, it must stay flat. Prints the resident size every 5 minutes of audio.
void BM_StreamMemoryOverTime(benchmark::State& state) {
    const int minutes = 30;
    const std::string path = scratch("long.wav");
    const unsigned data_size = unsigned(minutes) * 60u * 44100u * 4u;
    std::vector<unsigned char> header = wav_header(1, 2, 44100, 16, data_size);
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(header.data(), 1, header.size(), file);
    std::fclose(file);
    if (truncate(path.c_str(), off_t(header.size()) + off_t(data_size)) != 0) {
        state.SkipWithError("cannot make the long file");
        return;
    }
    std::vector<short> out(size_t(Rate) * 2);
    for (auto _ : state) {
        audio_shutdown();
        audio_init_offline(Rate);
        AudioHandle handle = audio_stream_create_file(path.c_str(), 0);
        audio_channel_play(handle, 1);
        const long start = rss_kb();
        long peak = start;
        for (int second = 1; second <= minutes * 60; ++second) {
            mix_second(out, 0);
            const long now = rss_kb();
            if (now > peak) peak = now;
            if (second % 300 == 0)
                std::fprintf(stderr, "  stream at %2d min: RSS %ld kB\n", second / 60, now);
        }
        state.counters["rss_start_kB"] = double(start);
        state.counters["rss_peak_kB"] = double(peak);
        state.counters["rss_end_kB"] = double(rss_kb());
        state.counters["still_playing"] = audio_channel_is_playing(handle);
        audio_shutdown();
    }
    std::remove(path.c_str());
}

} // namespace

BENCHMARK(BM_MixMemoryWave16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixMemoryFloat48k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixShowStreamPlusSilentWave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StreamMemoryOverTime)->Unit(benchmark::kMillisecond)->Iterations(1);
