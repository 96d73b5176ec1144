#pragma once
// Music start-up and the in-memory WAVE player, both on the audio layer's one output device.
#include "audio/audio_layer.h"

struct AudioState {
    int MusicStarted; // 1 once the music has been started
};

// Gives a zeroed record its start values.
void init_audio_state(AudioState& state);

// 205 s of 16-bit stereo silence at 44100 Hz as a RIFF/WAVE image: a 44-byte header, then the samples.
constexpr int SilentWaveHeaderSize = 44;
constexpr int SilentWaveDataSize = 36162000;
struct SilentWaveImage {
    unsigned char Bytes[SilentWaveHeaderSize + SilentWaveDataSize];
};

// The show's music, relative to the working directory.
constexpr const char* MusicPath = "music/Zezedizid-4-5.wav";
constexpr int MusicRate = 44100; // output and module rendering rate (Hz)

// The audio layer's operations that music start-up and the in-memory player call, as one table, so a test
// can see their order by wrapping them.
struct AudioLayerCalls {
    int (*init)(int device, int rate, int flags);
    AudioHandle (*stream_create_file)(const char* path, int flags);
    AudioHandle (*stream_create_memory)(const unsigned char* image, long long size);
    AudioHandle (*module_load)(const char* path, int flags, int rate);
    int (*channel_play)(AudioHandle handle, int restart);
    void (*channel_free)(AudioHandle handle);
    int (*start)();
};

// The audio layer itself (audio_layer.h).
extern const AudioLayerCalls AudioLayerOperations;

// play_memory_wave through the given layer.
int play_memory_wave_on(const AudioLayerCalls& layer, const unsigned char* image, int size);
// stop_memory_wave through the given layer.
void stop_memory_wave_on(const AudioLayerCalls& layer);
// Starts playing an in-memory RIFF/WAVE image asynchronously; 0 when no output device opens.
int play_memory_wave(const unsigned char* image, int size);
// Stops the in-memory WAVE; the image is no longer read on return.
void stop_memory_wave();
// Opens the output and starts the music file at path (normally MusicPath) once; silent on any failure.
void music_start_from(AudioState& state, const AudioLayerCalls& layer, const char* path);
