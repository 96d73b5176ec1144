// music_start's order of calls and its fallbacks, on the offline output: the test pulls the mix itself, so
// these run without a device and without waiting in real time.
#include "show/show_state.h"
#include "audio/audio.h"
#include "audio/audio_layer.h"
#include "tests/unit/audio_recording_layer.h"
#include "tests/unit/audio_test_wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// One recorded call as the tests compare it: the call's kind and whether it returned nonzero, so
// expectations never depend on actual handle values.
struct Call {
    int Kind;
    bool Succeeded;
    bool operator==(const Call& other) const { return Kind == other.Kind && Succeeded == other.Succeeded; }
};

std::ostream& operator<<(std::ostream& out, const Call& call) {
    return out << "{" << call.Kind << (call.Succeeded ? " ok" : " failed") << "}";
}

// Converts the shared Recorded log into Calls in order, collapsing each Result to a success flag.
std::vector<Call> calls() {
    std::vector<Call> out;
    for (const RecordedCall& call : Recorded) out.push_back({call.Kind, call.Result != 0});
    return out;
}

// Mixes `frames` frames offline.
std::vector<short> mix(int frames) {
    // Interleaved stereo, so two shorts per frame.
    std::vector<short> out(size_t(frames) * 2);
    // Pulls the mix in pieces of at most 1024 frames; for example 3000 frames go as 1024, 1024 and
    // 952.
    for (int at = 0; at < frames; at += 1024) audio_mix(out.data() + 2 * at, std::min(1024, frames - at));
    return out;
}

// Frames of `frames` split into 10 ms windows: 1 where the window sounds, 0 where it is (nearly) silent.
std::vector<int> loud_windows(const std::vector<short>& stereo) {
    std::vector<int> out;
    // 882 shorts are 441 stereo frames, which is 10 ms at 44100 Hz; a trailing partial window is
    // dropped.
    for (size_t at = 0; at + 882 <= stereo.size(); at += 882) {
        int peak = 0;
        for (size_t i = at; i < at + 882; ++i) peak = std::max(peak, std::abs(int(stereo[i])));
        // A window is loud when its largest absolute sample on either channel exceeds 1000.
        out.push_back(peak > 1000 ? 1 : 0);
    }
    return out;
}

int onsets(const std::vector<int>& windows) {
    int count = 0;
    // Counts rising edges: a loud window that is either first or follows a quiet one.
    for (size_t i = 0; i < windows.size(); ++i) count += windows[i] && (i == 0 || !windows[i - 1]);
    return count;
}

class AudioMusic : public ::testing::Test {
  protected:
    // Shuts down whatever a previous test left before clearing the log and show state, so init is
    // recorded afresh from an offline output.
    void SetUp() override {
        audio_shutdown();
        Recorded.clear();
        reset_show_state();
        ASSERT_EQ(audio_init_offline(MusicRate), 1);
    }
    void TearDown() override {
        audio_shutdown();
        // Removes only files registered through file(); paths made directly with scratch_path are
        // cleaned up by their test.
        for (const std::string& path : Files) std::remove(path.c_str());
    }
    std::string file(const std::string& name, const Bytes& bytes) {
        std::string path = scratch_path(name);
        write_file(path, bytes);
        Files.push_back(path);
        return path;
    }
    std::vector<std::string> Files;
};

TEST_F(AudioMusic, AWavFileStartsAsAStreamOnce) {
    const std::vector<short> reference = reference_frames(2000, 2);
    const std::string path = file("music.wav", make_wav16(reference));
    music_start_from(Show.Audio, RecordingLayer, path.c_str());
    EXPECT_EQ(Show.Audio.MusicStarted, 1);
    const std::vector<Call> expected = {
        {CallInit, true}, {CallStreamFile, true}, {CallPlay, true}, {CallStart, true}};
    EXPECT_EQ(calls(), expected);
    std::vector<short> out = mix(3000);
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + long(reference.size()), out.end(), [](short s) { return s == 0; }))
        << "a stream plays once";

    // Started once: a second call touches nothing.
    music_start_from(Show.Audio, RecordingLayer, path.c_str());
    // MusicStarted is already 1, so the log gains no entries.
    EXPECT_EQ(calls(), expected);
}

TEST_F(AudioMusic, AModuleUnderTheWavNameLoopsAsTheFallback) {
    const std::string path = file("module.wav", make_module());
    music_start_from(Show.Audio, RecordingLayer, path.c_str());
    EXPECT_EQ(Show.Audio.MusicStarted, 1);
    // Opening the module as a stream fails, so start-up falls back to loading it as a module
    // before playing.
    const std::vector<Call> expected = {{CallInit, true},
                                        {CallStreamFile, false},
                                        {CallModuleLoad, true},
                                        {CallPlay, true},
                                        {CallStart, true}};
    EXPECT_EQ(calls(), expected);

    // The song lasts 160 ms (80 ms of tone, 80 ms of silence): looping, 1.2 s hold seven more onsets.
    std::vector<short> out = mix(MusicRate * 6 / 5);
    std::vector<int> windows = loud_windows(out);
    EXPECT_EQ(onsets(windows), 8);
    // 16 windows of 10 ms are one 160 ms loop, so the last window matches the one a loop earlier.
    EXPECT_EQ(windows.back(), windows[windows.size() - 17]) << "the song repeats every 160 ms";

    // At 44100 Hz the 64-byte square sample at period 428 is a tone of 3546895 / 428 / 64 = 129.5 Hz.
    int crossings = 0;
    // Counts sign changes on the left channel over 3000 frames, which at 44100 Hz stay inside the
    // first 80 ms of tone. Two crossings make one cycle.
    for (size_t i = 2; i < 2 * 3000; i += 2) crossings += (out[i - 2] < 0) != (out[i] < 0);
    const double cycles = crossings / 2.0;
    // Cycles divided by the seconds mixed gives Hz, checked within 5%.
    EXPECT_NEAR(cycles / (3000.0 / MusicRate), 129.5, 129.5 * 0.05);
}

TEST_F(AudioMusic, AModuleRendersTheSameEveryTime) {
    const std::string path = file("module.wav", make_module());
    std::vector<short> first, second;
    // Each pass loads, renders and frees its own handle, so the second render starts from a fresh
    // module.
    for (std::vector<short>* out : {&first, &second}) {
        AudioHandle handle = audio_module_load(path.c_str(), AudioModuleRamp | AudioModuleLoop, MusicRate);
        ASSERT_NE(handle, 0u);
        audio_channel_play(handle, 1);
        *out = mix(20000);
        audio_channel_free(handle);
    }
    EXPECT_EQ(first, second) << "dither must be off";
    EXPECT_EQ(audio_module_load(path.c_str(), AudioModuleLoop, 48000), 0u) << "only at the output's rate";
}

TEST_F(AudioMusic, WithoutTheLoopFlagAModuleEnds) {
    const std::string path = file("module.wav", make_module());
    AudioHandle handle = audio_module_load(path.c_str(), AudioModuleRamp, MusicRate);
    ASSERT_NE(handle, 0u);
    audio_channel_play(handle, 1);
    // Half a second holds one 160 ms song; without looping, only one onset sounds and the channel
    // stops.
    std::vector<int> windows = loud_windows(mix(MusicRate / 2));
    EXPECT_EQ(onsets(windows), 1);
    EXPECT_EQ(audio_channel_is_playing(handle), 0);
}

TEST_F(AudioMusic, AnUnplayableFileLeavesSilenceAndTheFlagDown) {
    Bytes garbage;
    for (int i = 0; i < 4000; ++i)
        garbage.push_back(static_cast<unsigned char>("not music, just text. "[i % 22]));
    Bytes cut_module = make_module();
    cut_module.resize(600); // inside the sample headers
    // A never-written path, text bytes, an empty file and a module cut short.
    const std::string cases[] = {scratch_path("missing.wav"), file("garbage.wav", garbage),
                                 file("empty.wav", Bytes()), file("cut.wav", cut_module)};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        // Repeats SetUp's reset so each case starts with an empty log and MusicStarted at 0.
        audio_shutdown();
        Recorded.clear();
        reset_show_state();
        ASSERT_EQ(audio_init_offline(MusicRate), 1);
        music_start_from(Show.Audio, RecordingLayer, path.c_str());
        EXPECT_EQ(Show.Audio.MusicStarted, 0);
        const std::vector<Call> expected = {
            {CallInit, true}, {CallStreamFile, false}, {CallModuleLoad, false}};
        EXPECT_EQ(calls(), expected);
        std::vector<short> out = mix(4410);
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](short s) { return s == 0; }));
    }
}

// music_start itself reads the show's music path relative to the working directory.
TEST_F(AudioMusic, MusicStartReadsTheMusicFolder) {
    const std::string dir = scratch_path("dist");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/music").c_str(), 0755), 0);
    const std::string music = dir + "/" + MusicPath;
    write_file(music, make_wav16(reference_frames(100, 2)));
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // music_start resolves MusicPath against the working directory; the previous one is restored
    // right after the call.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    const std::vector<short> reference = reference_frames(100, 2);
    music_start();
    EXPECT_EQ(chdir(previous), 0);
    EXPECT_EQ(Show.Audio.MusicStarted, 1);
    std::vector<short> out = mix(100);
    EXPECT_EQ(out, reference) << "the file under the music folder plays";
    // This file is not registered in Files, so the test removes it and both folders itself.
    std::remove(music.c_str());
    rmdir((dir + "/music").c_str());
    rmdir(dir.c_str());
}

} // namespace
