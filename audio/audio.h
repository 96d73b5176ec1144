#pragma once
// Placeholder: the small audio layer (one SDL output device), the in-memory WAVE player and music_start.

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

// Starts playing an in-memory RIFF/WAVE image asynchronously; 0 when no output device opens.
int play_memory_wave(const unsigned char* image, int size);
// Stops the in-memory WAVE.
void stop_memory_wave();
// Opens the output and starts the music; silent on any failure.
void music_start();
