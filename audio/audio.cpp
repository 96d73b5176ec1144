#include "audio/audio.h"

void init_audio_state(AudioState& state) {
    (void)state;
}

int play_memory_wave(const unsigned char* image, int size) {
    (void)image;
    (void)size;
    return 1;
}

void stop_memory_wave() {}

void music_start() {}
