#pragma once
// Music start-up and the in-memory WAVE player, both on the audio layer's one output device.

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

// Starts playing an in-memory RIFF/WAVE image asynchronously; 0 when no output device opens.
int play_memory_wave(const unsigned char* image, int size);
// Stops the in-memory WAVE; the image is no longer read on return.
void stop_memory_wave();
// Opens the output and starts the music file at path (normally MusicPath) once; silent on any failure.
void music_start_from(AudioState& state, const char* path);
