#pragma once
// Placeholder: music started flag and the output device.

struct AudioState {
    int Placeholder;
};

// Gives a zeroed record its start values.
void init_audio_state(AudioState& state);

// 205 s of 16-bit stereo silence at 44100 Hz as a RIFF/WAVE image: a 44-byte header, then the samples.
constexpr int SilentWaveHeaderSize = 44;
constexpr int SilentWaveDataSize = 36162000;
struct SilentWaveImage {
    unsigned char Bytes[SilentWaveHeaderSize + SilentWaveDataSize];
};
