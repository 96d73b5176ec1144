#include "audio/audio_layer.h"
#include "audio/wav.h"
#include "tests/unit/audio_test_wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

const int Frames = 300; // frames in each variant's reference signal

struct WavCase {
    const char* Name;
    Bytes Image;  // the file's bytes
    int Channels; // channels of the reference signal
    int Plays;    // frames of the reference that must play exactly, or -1 when the file must be refused
};

Bytes samples(int channels, int bits, bool is_float, int frames = Frames) {
    return encode_frames(reference_frames(frames, channels), channels, bits, is_float);
}

std::vector<WavCase> wav_cases() {
    const Bytes fmt16 = chunk("fmt ", fmt_body(1, 2, 44100, 16));
    const Bytes data16 = samples(2, 16, false);
    const Bytes list = chunk("LIST", Bytes{'I', 'N', 'F', 'O', 'x'}); // odd size: padded
    Bytes cut_frame = riff(fmt16 + chunk("data", data16));
    cut_frame.resize(cut_frame.size() - 3); // the last frame lacks 3 of its 4 bytes
    Bytes cut_header = riff(fmt16 + chunk("data", data16));
    cut_header.resize(30); // inside the "fmt " body
    Bytes cut_data_header = riff(fmt16 + chunk("data", data16));
    cut_data_header.resize(40); // inside the "data" chunk header
    Bytes garbage;
    for (int i = 0; i < 500; ++i) garbage.push_back(static_cast<unsigned char>(i * 7919 >> 3));
    Bytes fmt18 = fmt_body(1, 2, 44100, 16);
    put_u16(fmt18, 0); // the 18-byte form with an empty extension
    Bytes wrong_guid = fmt_extensible(1, 2, 44100, 16);
    wrong_guid[39] ^= 1;
    Bytes bad_align = fmt_body(1, 2, 44100, 16);
    bad_align[12] = 6;
    Bytes twelve_bits = fmt_body(1, 2, 44100, 16);
    twelve_bits[14] = 12;
    Bytes odd_data = samples(1, 8, false, 301);
    Bytes short_extensible = fmt_extensible(1, 2, 44100, 16);
    short_extensible.resize(30);
    Bytes rifx = riff(fmt16 + chunk("data", data16));
    rifx[3] = 'X';

    return {
        {"pcm8 mono", riff(chunk("fmt ", fmt_body(1, 1, 44100, 8)) + chunk("data", samples(1, 8, false))), 1,
         Frames},
        {"pcm16 stereo", riff(fmt16 + chunk("data", data16)), 2, Frames},
        {"pcm16 mono", riff(chunk("fmt ", fmt_body(1, 1, 44100, 16)) + chunk("data", samples(1, 16, false))),
         1, Frames},
        {"pcm24 stereo",
         riff(chunk("fmt ", fmt_body(1, 2, 44100, 24)) + chunk("data", samples(2, 24, false))), 2, Frames},
        {"pcm32 mono", riff(chunk("fmt ", fmt_body(1, 1, 44100, 32)) + chunk("data", samples(1, 32, false))),
         1, Frames},
        {"float32 stereo",
         riff(chunk("fmt ", fmt_body(3, 2, 44100, 32)) + chunk("data", samples(2, 32, true))), 2, Frames},
        {"extensible pcm24",
         riff(chunk("fmt ", fmt_extensible(1, 2, 44100, 24)) + chunk("data", samples(2, 24, false))), 2,
         Frames},
        {"extensible float mono",
         riff(chunk("fmt ", fmt_extensible(3, 1, 44100, 32)) + chunk("data", samples(1, 32, true))), 1,
         Frames},
        {"18-byte fmt", riff(chunk("fmt ", fmt18) + chunk("data", data16)), 2, Frames},
        {"odd chunk before fmt", riff(list + fmt16 + chunk("data", data16)), 2, Frames},
        {"odd chunk between", riff(fmt16 + list + chunk("data", data16)), 2, Frames},
        {"data before fmt", riff(chunk("data", data16) + fmt16), 2, Frames},
        {"odd data then more chunks",
         riff(chunk("fmt ", fmt_body(1, 1, 44100, 8)) + chunk("data", odd_data) + list), 1, 301},
        {"data size 0", riff(fmt16 + chunk("data", data16, 0)), 2, Frames},
        {"data size 0xFFFFFFFF", riff(fmt16 + chunk("data", data16, 0xFFFFFFFF)), 2, Frames},
        {"data size beyond the file", riff(fmt16 + chunk("data", data16, 10000000)), 2, Frames},
        {"riff size 0", riff(fmt16 + chunk("data", data16), 0), 2, Frames},
        {"last frame cut", cut_frame, 2, Frames - 1},
        {"empty data", riff(fmt16 + chunk("data", Bytes())), 2, 0},
        {"header cut in fmt", cut_header, 2, -1},
        {"header cut in data header", cut_data_header, 2, -1},
        {"riff header only", riff(Bytes()), 2, -1},
        {"empty file", Bytes(), 2, -1},
        {"garbage", garbage, 2, -1},
        {"no data chunk", riff(fmt16 + list), 2, -1},
        {"no fmt chunk", riff(chunk("data", data16)), 2, -1},
        {"data to the end before fmt", riff(chunk("data", data16, 0) + fmt16), 2, -1},
        {"fmt too short", riff(chunk("fmt ", Bytes(14, 1)) + chunk("data", data16)), 2, -1},
        {"fmt beyond the file", riff(chunk("data", data16)) + Bytes{'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0}, 2,
         -1},
        {"four channels", riff(chunk("fmt ", fmt_body(1, 4, 44100, 16)) + chunk("data", data16)), 2, -1},
        {"adpcm", riff(chunk("fmt ", fmt_body(2, 2, 44100, 16)) + chunk("data", data16)), 2, -1},
        {"12-bit pcm", riff(chunk("fmt ", twelve_bits) + chunk("data", data16)), 2, -1},
        {"64-bit float", riff(chunk("fmt ", fmt_body(3, 1, 44100, 64)) + chunk("data", data16)), 2, -1},
        {"16-bit float", riff(chunk("fmt ", fmt_body(3, 2, 44100, 16)) + chunk("data", data16)), 2, -1},
        {"block align wrong", riff(chunk("fmt ", bad_align) + chunk("data", data16)), 2, -1},
        {"rate 0", riff(chunk("fmt ", fmt_body(1, 2, 0, 16)) + chunk("data", data16)), 2, -1},
        {"rate too high", riff(chunk("fmt ", fmt_body(1, 2, 1000000, 16)) + chunk("data", data16)), 2, -1},
        {"extensible wrong guid", riff(chunk("fmt ", wrong_guid) + chunk("data", data16)), 2, -1},
        {"extensible cut short", riff(chunk("fmt ", short_extensible) + chunk("data", data16)), 2, -1},
        {"RIFX", rifx, 2, -1},
    };
}

// Mixes a channel offline and checks that exactly the first `plays` reference frames come out, then silence.
void expect_plays(AudioHandle handle, const WavCase& c, const char* path) {
    SCOPED_TRACE(path);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(audio_channel_play(handle, 1), 1);
    const int extra = 200;
    std::vector<short> out(size_t(2 * (c.Plays + extra)), 1);
    audio_mix(out.data(), c.Plays + extra);
    std::vector<short> expected = reference_frames(c.Plays, c.Channels);
    expected.resize(out.size(), 0);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(audio_channel_is_playing(handle), 0) << "a stream plays once";
}

class AudioWav : public ::testing::Test {
  protected:
    void SetUp() override {
        audio_shutdown();
        ASSERT_EQ(audio_init_offline(44100), 1);
    }
    void TearDown() override { audio_shutdown(); }
};

TEST_F(AudioWav, EachVariantPlaysTheSamplesPresentOrIsRefused) {
    for (const WavCase& c : wav_cases()) {
        SCOPED_TRACE(c.Name);
        // An exactly sized heap copy, so the sanitizers catch any read past the image.
        std::unique_ptr<unsigned char[]> exact(new unsigned char[c.Image.size()]);
        std::copy(c.Image.begin(), c.Image.end(), exact.get());
        const unsigned char* bytes = exact.get();

        WavFormat format;
        const int parsed = parse_wav(bytes, (long long)c.Image.size(), format);
        EXPECT_EQ(parsed, c.Plays >= 0 ? 1 : 0);
        if (parsed) {
            EXPECT_EQ(format.DataBytes / format.BlockAlign, c.Plays);
        }

        AudioHandle memory = audio_stream_create_memory(bytes, (long long)c.Image.size());
        const std::string path = scratch_path("variant.wav");
        write_file(path, c.Image);
        AudioHandle file = audio_stream_create_file(path.c_str(), 0);
        if (c.Plays < 0) {
            EXPECT_EQ(memory, 0u);
            EXPECT_EQ(file, 0u);
        } else {
            expect_plays(memory, c, "memory");
            expect_plays(file, c, "file");
        }
        audio_channel_free(memory);
        audio_channel_free(file);
        std::remove(path.c_str());
    }
}

TEST_F(AudioWav, MissingFileIsRefused) {
    EXPECT_EQ(audio_stream_create_file(scratch_path("no-such-file.wav").c_str(), 0), 0u);
    EXPECT_EQ(audio_stream_create_file("/", 0), 0u) << "a directory";
}

TEST(AudioWavDecode, FloatSamplesClampAndNanIsSilence) {
    const float values[] = {2.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                            0.5f, -1.0f, std::numeric_limits<float>::infinity()};
    unsigned char bytes[sizeof values];
    std::memcpy(bytes, values, sizeof values);
    WavFormat format = {1, 44100, 32, WavSampleFloat, 4, 0, 0};
    short out[12];
    decode_wav_frames(format, bytes, 6, out);
    const short expected[12] = {32767, 32767, -32768, -32768, 0,     0,
                                16384, 16384, -32768, -32768, 32767, 32767};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

// Frames longer than the read-ahead ring, in a frame size that does not divide the ring: the reader thread
// wraps around and the output is still exact.
TEST_F(AudioWav, LongStreamWrapsTheRingExactly) {
    const int frames = 400000;
    std::vector<short> reference(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        reference[size_t(2 * i)] = short((i * 7) & 0x7FFF);
        reference[size_t(2 * i + 1)] = short(-((i * 13) & 0x7FFF));
    }
    const std::string path = scratch_path("long.wav");
    write_file(path, riff(chunk("fmt ", fmt_body(1, 2, 44100, 24)) +
                          chunk("data", encode_frames(reference, 2, 24, false))));
    AudioHandle handle = audio_stream_create_file(path.c_str(), 0);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(audio_channel_play(handle, 1), 1);
    std::vector<short> out(reference.size() + 2000, 1);
    // Pulled in device-sized pieces, as the device thread would.
    for (size_t at = 0; at < out.size() / 2; at += 1024) {
        int n = int(std::min<size_t>(1024, out.size() / 2 - at));
        audio_mix(out.data() + 2 * at, n);
    }
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + long(reference.size()), out.end(), [](short s) { return s == 0; }));
    std::remove(path.c_str());
}

// A stream at another rate is resampled on its reader thread to the output's 44.1 kHz: the same sound at the
// same times, whatever the source rate, far closer to the ideal than interpolating between neighbours.
// Each source holds a 1 kHz tone on the left and a 5.5 kHz tone on the right (both inside the passband of
// the slowest rate), so the ideal output is known exactly. At 44.1 kHz nothing is resampled: bit for bit.
TEST_F(AudioWav, OtherRatesAreResampledToTheOutputRate) {
    struct RateCase {
        int Rate;
        bool FromFile;
    };
    const RateCase cases[] = {
        {44100, true}, {22050, false}, {22050, true}, {32000, false}, {48000, true}, {96000, true},
    };
    const double seconds = 2.0;
    const double amplitude[2] = {0.5 * 32767, 0.3 * 32767};
    const double hz[2] = {1000.0, 5500.0};
    for (const RateCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + (c.FromFile ? " file" : " memory"));
        const int frames = int(seconds * c.Rate);
        std::vector<short> source(size_t(frames) * 2);
        for (int i = 0; i < frames; ++i) {
            for (int ch = 0; ch < 2; ++ch)
                source[size_t(2 * i + ch)] =
                    short(std::lrint(amplitude[ch] * std::sin(2 * M_PI * hz[ch] * i / c.Rate)));
        }
        const Bytes image = make_wav16(source, unsigned(c.Rate));
        const std::string path = scratch_path("rate.wav");
        write_file(path, image);
        AudioHandle handle = c.FromFile ? audio_stream_create_file(path.c_str(), 0)
                                        : audio_stream_create_memory(image.data(), (long long)image.size());
        ASSERT_NE(handle, 0u);

        std::vector<short> first;
        for (int run = 0; run < 2; ++run) {
            // The second run restarts the stream: the resampler starts over too.
            ASSERT_EQ(audio_channel_play(handle, 1), 1);
            std::vector<short> out(size_t(44100 * seconds + 4000) * 2, 1);
            for (size_t at = 0; at < out.size() / 2; at += 1024)
                audio_mix(out.data() + 2 * at, int(std::min<size_t>(1024, out.size() / 2 - at)));
            EXPECT_EQ(audio_channel_is_playing(handle), 0);
            if (run == 0) {
                first = out;
            } else {
                EXPECT_EQ(out, first) << "a restart plays the same samples";
            }
        }
        std::remove(path.c_str());
        audio_channel_free(handle);
        if (c.Rate == 44100) {
            EXPECT_TRUE(std::equal(source.begin(), source.end(), first.begin()));
            continue;
        }
        // The sound lasts as long as the source.
        size_t played = first.size() / 2;
        while (played > 0 && first[2 * played - 2] == 0 && first[2 * played - 1] == 0) --played;
        EXPECT_NEAR(double(played), seconds * 44100, 3.0);
        // Away from the filter's start and end transients, the error against the ideal tones is below -60 dB.
        const int edge = 200;
        for (int ch = 0; ch < 2; ++ch) {
            double error = 0, signal = 0;
            for (int i = edge; i < int(seconds * 44100) - edge; ++i) {
                const double ideal = amplitude[ch] * std::sin(2 * M_PI * hz[ch] * i / 44100.0);
                const double diff = first[size_t(2 * i + ch)] - ideal;
                error += diff * diff;
                signal += ideal * ideal;
            }
            EXPECT_LT(10 * std::log10(error / signal), -60.0) << "channel " << ch;
        }
    }
}

// Restart starts over from the first frame; playing a finished stream starts it over too.
TEST_F(AudioWav, RestartPlaysFromTheBeginning) {
    const std::vector<short> reference = reference_frames(Frames, 2);
    const Bytes image = make_wav16(reference);
    const std::string path = scratch_path("restart.wav");
    write_file(path, image);
    const AudioHandle handles[] = {audio_stream_create_file(path.c_str(), 0),
                                   audio_stream_create_memory(image.data(), (long long)image.size())};
    for (AudioHandle handle : handles) {
        ASSERT_NE(handle, 0u);
        std::vector<short> out(2 * 100);
        ASSERT_EQ(audio_channel_play(handle, 1), 1);
        audio_mix(out.data(), 100);
        ASSERT_EQ(audio_channel_play(handle, 1), 1);
        audio_mix(out.data(), 100);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), reference.begin()));
        std::vector<short> all(2 * (Frames + 10));
        audio_mix(all.data(), Frames + 10); // runs to the end
        EXPECT_EQ(audio_channel_is_playing(handle), 0);
        ASSERT_EQ(audio_channel_play(handle, 0), 1);
        audio_mix(out.data(), 100);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), reference.begin()));
        audio_channel_free(handle);
    }
    std::remove(path.c_str());
}

// Channels add up (with clipping); a freed channel is silent at once and its handle is dead.
TEST_F(AudioWav, ChannelsMixAndFreedHandlesAreDead) {
    const std::vector<short> loud(2 * 10, 30000);
    const Bytes a = make_wav16(loud);
    const Bytes b = make_wav16(std::vector<short>(2 * 10, -1000));
    AudioHandle first = audio_stream_create_memory(a.data(), (long long)a.size());
    AudioHandle second = audio_stream_create_memory(b.data(), (long long)b.size());
    AudioHandle third = audio_stream_create_memory(a.data(), (long long)a.size());
    for (AudioHandle h : {first, second, third}) ASSERT_EQ(audio_channel_play(h, 1), 1);
    short out[2 * 4];
    audio_mix(out, 4);
    for (short s : out) EXPECT_EQ(s, 32767);
    audio_channel_free(first);
    audio_channel_free(third);
    audio_mix(out, 4);
    for (short s : out) EXPECT_EQ(s, -1000);
    EXPECT_EQ(audio_channel_play(first, 1), 0);
    EXPECT_EQ(audio_channel_is_playing(first), 0);
    AudioHandle reused = audio_stream_create_memory(a.data(), (long long)a.size());
    EXPECT_NE(reused, first) << "a reused slot gets a new handle";
    EXPECT_EQ(audio_channel_play(first, 1), 0);
}

TEST_F(AudioWav, TheTableHasRoomForAFixedNumberOfChannels) {
    const Bytes image = make_wav16(reference_frames(10, 2));
    std::vector<AudioHandle> handles;
    for (int i = 0; i < AudioMaxChannels; ++i) {
        handles.push_back(audio_stream_create_memory(image.data(), (long long)image.size()));
        EXPECT_NE(handles.back(), 0u);
    }
    EXPECT_EQ(audio_stream_create_memory(image.data(), (long long)image.size()), 0u);
    audio_channel_free(handles[3]);
    EXPECT_NE(audio_stream_create_memory(image.data(), (long long)image.size()), 0u);
}

TEST(AudioWavLayer, NothingLoadsBeforeInit) {
    audio_shutdown();
    const Bytes image = make_wav16(reference_frames(10, 2));
    EXPECT_EQ(audio_stream_create_memory(image.data(), (long long)image.size()), 0u);
    EXPECT_EQ(audio_start(), 0);
}

} // namespace

// A seek moves a stream to a frame and leaves it stopped there; play without restart goes on from that frame,
// with restart from the first. Within the ring, past it (the reader thread refills from the new place), at
// and past the end, from a file and from memory.
TEST_F(AudioWav, SeekPlaysOnFromTheFrameAskedFor) {
    const int frames = 400000;
    std::vector<short> reference(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        reference[size_t(2 * i)] = short((i * 7) & 0x7FFF);
        reference[size_t(2 * i + 1)] = short(-((i * 13) & 0x7FFF));
    }
    const Bytes image = make_wav16(reference);
    const std::string path = scratch_path("seek.wav");
    write_file(path, image);
    struct SeekCase {
        long long To;       // the frame asked for
        long long Expected; // where it plays on from
    };
    const SeekCase cases[] = {{0, 0},           {1234, 1234},
                              {300000, 300000}, {frames - 100, frames - 100},
                              {frames, frames}, {frames + 5000, frames}};
    for (int from_file = 0; from_file < 2; ++from_file) {
        AudioHandle handle = from_file ? audio_stream_create_file(path.c_str(), 0)
                                       : audio_stream_create_memory(image.data(), (long long)image.size());
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(audio_channel_play(handle, 1), 1);
        for (const SeekCase& c : cases) {
            SCOPED_TRACE(std::string(from_file ? "file" : "memory") + " to " + std::to_string(c.To));
            // Seeking a playing stream stops it; the mixer then gives silence until it plays again.
            ASSERT_EQ(audio_stream_seek(handle, c.To), 1);
            EXPECT_EQ(audio_channel_is_playing(handle), 0);
            std::vector<short> out(2 * 3000, 1);
            audio_mix(out.data(), 100);
            EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 200, [](short s) { return s == 0; }));
            ASSERT_EQ(audio_channel_play(handle, 0), 1);
            for (int at = 0; at < 3000; at += 1000) audio_mix(out.data() + 2 * at, 1000);
            std::vector<short> expected(out.size(), 0);
            const long long available = std::min<long long>(3000, frames - c.Expected);
            std::copy(reference.begin() + 2 * c.Expected, reference.begin() + 2 * (c.Expected + available),
                      expected.begin());
            EXPECT_EQ(out, expected);
        }
        // A restart after a seek goes back to the first frame.
        ASSERT_EQ(audio_stream_seek(handle, 5000), 1);
        ASSERT_EQ(audio_channel_play(handle, 1), 1);
        std::vector<short> out(2 * 100);
        audio_mix(out.data(), 100);
        EXPECT_TRUE(std::equal(out.begin(), out.end(), reference.begin()));
        audio_channel_free(handle);
        EXPECT_EQ(audio_stream_seek(handle, 0), 0) << "a freed handle is dead";
    }
    std::remove(path.c_str());
}

// A resampled stream seeks by output frames: the tone goes on at the time asked for (here one that falls on a
// source frame; other times start at the source frame before them).
TEST_F(AudioWav, SeekInAResampledStreamKeepsTheTime) {
    const int rate = 22050;
    const double seconds = 3.0;
    const double amplitude = 0.5 * 32767;
    const int frames = int(seconds * rate);
    std::vector<short> source(size_t(frames) * 2);
    for (int i = 0; i < frames; ++i)
        source[size_t(2 * i)] = source[size_t(2 * i + 1)] =
            short(std::lrint(amplitude * std::sin(2 * M_PI * 1000.0 * i / rate)));
    const std::string path = scratch_path("seek-rate.wav");
    write_file(path, make_wav16(source, unsigned(rate)));
    AudioHandle handle = audio_stream_create_file(path.c_str(), 0);
    ASSERT_NE(handle, 0u);
    const long long to = 44100 + 122;
    ASSERT_EQ(audio_stream_seek(handle, to), 1);
    ASSERT_EQ(audio_channel_play(handle, 0), 1);
    const int length = 20000;
    std::vector<short> out(size_t(length) * 2);
    for (int at = 0; at < length; at += 1000) audio_mix(out.data() + 2 * at, 1000);
    const int edge = 200;
    double error = 0, signal = 0;
    for (int i = edge; i < length; ++i) {
        const double ideal = amplitude * std::sin(2 * M_PI * 1000.0 * double(to + i) / 44100.0);
        const double diff = out[size_t(2 * i)] - ideal;
        error += diff * diff;
        signal += ideal * ideal;
    }
    EXPECT_LT(10 * std::log10(error / signal), -40.0);
    audio_channel_free(handle);
    std::remove(path.c_str());
}

TEST_F(AudioWav, AModuleDoesNotSeek) {
    const std::string path = scratch_path("seek.mod");
    write_file(path, make_module());
    AudioHandle handle = audio_module_load(path.c_str(), AudioModuleLoop, 44100);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(audio_stream_seek(handle, 100), 0);
    audio_channel_free(handle);
    std::remove(path.c_str());
}
