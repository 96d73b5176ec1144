// The audio layer on a real SDL device: SDL's disk driver writes exactly what the device played to a file,
// paced in real time, after some leading silence. Each case plays a fraction of a second.
#include "show/show_state.h"
#include "audio/audio.h"
#include "audio/audio_layer.h"
#include "audio/wav.h"
#include "tests/unit/audio_recording_layer.h"
#include "tests/unit/audio_test_wav.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

const int DeviceBufferFrames = 1024; // the layer's device buffer

std::vector<short> as_samples(const Bytes& bytes) {
    std::vector<short> out(bytes.size() / 2);
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
    return out;
}

// The index of the first frame that is not silent, or the frame count when all are.
size_t first_sound(const std::vector<short>& stereo) {
    size_t frame = 0;
    while (frame * 2 + 1 < stereo.size() && stereo[frame * 2] == 0 && stereo[frame * 2 + 1] == 0) ++frame;
    return frame;
}

bool silent(const std::vector<short>& stereo) {
    return std::all_of(stereo.begin(), stereo.end(), [](short s) { return s == 0; });
}

class AudioDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        audio_shutdown();
        reset_show_state();
        save("SDL_AUDIODRIVER", SavedDriver, HadDriver);
        save("SDL_DISKAUDIOFILE", SavedFile, HadFile);
        Output = scratch_path("device-out.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Output.c_str(), 1);
    }
    void TearDown() override {
        audio_shutdown();
        restore("SDL_AUDIODRIVER", SavedDriver, HadDriver);
        restore("SDL_DISKAUDIOFILE", SavedFile, HadFile);
        std::remove(Output.c_str());
        for (const std::string& path : Files) std::remove(path.c_str());
    }
    static void save(const char* name, std::string& value, bool& had) {
        const char* current = std::getenv(name);
        had = current != nullptr;
        value = current ? current : "";
    }
    static void restore(const char* name, const std::string& value, bool had) {
        if (had) {
            setenv(name, value.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::string file(const std::string& name, const Bytes& bytes) {
        std::string path = scratch_path(name);
        write_file(path, bytes);
        Files.push_back(path);
        return path;
    }
    // Lets the device play for `ms`, closes it (which flushes the disk driver's file) and reads what it
    // wrote.
    std::vector<short> played(int ms) {
        SDL_Delay(Uint32(ms));
        audio_shutdown();
        return as_samples(read_file(Output));
    }
    std::string Output;
    std::vector<std::string> Files;
    std::string SavedDriver, SavedFile;
    bool HadDriver = false, HadFile = false;
};

// The show's start: music, then the silent WAVE mixed into the same device. The music comes out sample for
// sample, at most about one device buffer after the play call.
TEST_F(AudioDevice, MusicComesOutSampleExactAndOnTime) {
    const int frames = 11025; // 0.25 s
    const std::vector<short> reference = reference_frames(frames, 2);
    const std::string music = file("music.wav", make_wav16(reference));
    const uint32_t data_size = 44100 * 4 / 2; // 0.5 s of silence
    Bytes silence = silent_wave_header(data_size);
    silence.resize(silence.size() + data_size, 0);

    const auto before_open = std::chrono::steady_clock::now();
    music_start_from(music.c_str());
    const auto after_play = std::chrono::steady_clock::now();
    ASSERT_EQ(Show.Audio.MusicStarted, 1);
    ASSERT_EQ(play_memory_wave(silence.data(), int(silence.size())), 1);

    std::vector<short> out = played(600);
    const size_t start = first_sound(out);
    ASSERT_GE(out.size() / 2, start + frames) << "the whole clip must have been written";
    std::vector<short> clip(out.begin() + long(start * 2), out.begin() + long((start + frames) * 2));
    EXPECT_EQ(clip, reference);
    EXPECT_TRUE(silent(std::vector<short>(out.begin() + long((start + frames) * 2), out.end())));

    // The device runs from the open on, so the silence before the music is the time from the open to the
    // play call; the disk driver never gets more than a buffer or two ahead of the clock.
    const double elapsed_ms = std::chrono::duration<double, std::milli>(after_play - before_open).count();
    const double start_ms = start * 1000.0 / 44100.0;
    const double buffer_ms = DeviceBufferFrames * 1000.0 / 44100.0;
    EXPECT_LE(start_ms, elapsed_ms + 2 * buffer_ms + 5.0) << "music started late";
}

// A stream far longer than its read-ahead ring (768 kHz float stereo: the 1 MiB ring holds 0.17 s), played
// by the device's thread while the reader thread resamples it into the ring: every frame arrives once and in
// order.
// A late reader may leave gaps of silence but never loses or repeats frames, so gaps are skipped.
TEST_F(AudioDevice, AStreamLongerThanItsRingPlaysInOrder) {
    const int rate = 768000;
    const int frames = rate / 2;
    Bytes data;
    for (int i = 0; i < frames; ++i) {
        const float value = float(100 + i / 256) / 32768.0f; // steps of one 16-bit unit every 256 frames
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        put_u32(data, bits);
        put_u32(data, bits);
    }
    const std::string path =
        file("fast.wav", riff(chunk("fmt ", fmt_body(3, 2, rate, 32)) + chunk("data", data)));
    music_start_from(path.c_str());
    ASSERT_EQ(Show.Audio.MusicStarted, 1);
    std::vector<short> out = played(1200);
    std::vector<short> sound;
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        if (out[i] != 0) sound.push_back(out[i]);
    }
    const double step = double(rate) / 44100.0;
    EXPECT_NEAR(double(sound.size()), frames / step, 4.0) << "frames lost or repeated";
    // The resampler's filter rounds off the steps at the start and end of the sound: those are skipped.
    const size_t edge = 64;
    int wrong = 0;
    for (size_t k = edge; k + edge < sound.size(); ++k) {
        const double expected = 100 + k * step / 256.0;
        wrong += std::abs(sound[k] - expected) > 2.0;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(AudioDevice, AModuleUnderTheWavNamePlaysAndLoops) {
    const std::string path = file("module.wav", make_module());
    music_start_from(path.c_str());
    ASSERT_EQ(Show.Audio.MusicStarted, 1);
    std::vector<short> out = played(600);
    const size_t start = first_sound(out);
    ASSERT_LT(start, out.size() / 2);
    // The song lasts 160 ms and sounds for the first 80: looping, its tone starts again every 160 ms.
    int onsets = 0;
    bool was_loud = false;
    for (size_t at = start * 2; at + 441 * 2 <= out.size(); at += 441 * 2) {
        int peak = 0;
        for (size_t i = at; i < at + 441 * 2; ++i) peak = std::max(peak, std::abs(int(out[i])));
        const bool loud = peak > 1000;
        onsets += loud && !was_loud;
        was_loud = loud;
    }
    EXPECT_GE(onsets, 3) << "played " << (out.size() / 2 - start) * 1000 / 44100 << " ms";
}

TEST_F(AudioDevice, MissingAndGarbageFilesGiveSilence) {
    Bytes garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.push_back(static_cast<unsigned char>("not music, just text. "[i % 22]));
    const std::string cases[] = {scratch_path("missing.wav"), file("garbage.wav", garbage)};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        reset_show_state();
        Recorded.clear();
        music_start_from(Show.Audio, RecordingLayer, path.c_str());
        EXPECT_EQ(Show.Audio.MusicStarted, 0);
        const std::vector<RecordedCall> expected = {{CallInit, 1}, {CallStreamFile, 0}, {CallModuleLoad, 0}};
        EXPECT_EQ(Recorded, expected) << "the output opened, neither loader took the file";
        std::vector<short> out = played(150);
        EXPECT_GT(out.size(), 0u);
        EXPECT_TRUE(silent(out));
    }
}

// An output that cannot open: no loader is called, the flag stays down, and the in-memory player reports 0
// (which the show turns into its "mzk???" box).
TEST_F(AudioDevice, NoOutputMeansNoLoaderAndNoMemoryWave) {
    setenv("SDL_DISKAUDIOFILE", "/nonexistent-zavov-dir/out.raw", 1);
    const std::string music = file("music.wav", make_wav16(reference_frames(100, 2)));
    Recorded.clear();
    music_start_from(Show.Audio, RecordingLayer, music.c_str());
    EXPECT_EQ(Show.Audio.MusicStarted, 0);
    const std::vector<RecordedCall> expected = {{CallInit, 0}};
    EXPECT_EQ(Recorded, expected);

    Bytes silence = silent_wave_header(4000);
    silence.resize(silence.size() + 4000, 0);
    EXPECT_EQ(play_memory_wave(silence.data(), int(silence.size())), 0);
    stop_memory_wave(); // harmless with nothing playing
}

// The in-memory player opens the device itself when the music did not; the silent WAVE plays as silence.
TEST_F(AudioDevice, TheSilentWavePlaysAsSilence) {
    const uint32_t data_size = 44100 * 4 / 5; // 0.2 s
    Bytes silence = silent_wave_header(data_size);
    silence.resize(silence.size() + data_size, 0);
    Recorded.clear();
    ASSERT_EQ(play_memory_wave_on(RecordingLayer, silence.data(), int(silence.size())), 1);
    ASSERT_GE(Recorded.size(), 2u);
    EXPECT_EQ(Recorded[1].Kind, CallStreamMemory);
    EXPECT_NE(Recorded[1].Result, 0) << "the header was accepted";
    SDL_Delay(100);
    stop_memory_wave();
    std::vector<short> out = played(50);
    EXPECT_GT(out.size(), 0u);
    EXPECT_TRUE(silent(out));

    // A refused image is not played.
    ASSERT_EQ(play_memory_wave(silence.data(), 20), 0);
}

// The show's own image: 205 s of silence, 36,162,044 bytes in the static record.
TEST_F(AudioDevice, TheFullSilentWaveImagePlays) {
    const Bytes header = silent_wave_header(SilentWaveDataSize);
    ASSERT_EQ(header.size(), size_t(SilentWaveHeaderSize));
    std::memcpy(Show.SilentWave.Bytes, header.data(), header.size());
    WavFormat format;
    ASSERT_EQ(parse_wav(Show.SilentWave.Bytes, sizeof Show.SilentWave.Bytes, format), 1);
    EXPECT_EQ(format.DataOffset, 44);
    EXPECT_EQ(format.DataBytes / format.BlockAlign, 205LL * 44100);
    ASSERT_EQ(play_memory_wave(Show.SilentWave.Bytes, int(sizeof Show.SilentWave.Bytes)), 1);
    SDL_Delay(100);
    stop_memory_wave();
    EXPECT_TRUE(silent(played(0)));
}

} // namespace
