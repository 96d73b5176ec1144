// The decoder of a build without a module library: no file is a playable module, so the music's module
// fallback finds nothing and the show runs silent when its WAV does not play.
#include "audio/audio_module.h"

AudioModule* module_open(const char* path, int loop, int ramp) {
    (void)path;
    (void)loop;
    (void)ramp;
    return nullptr;
}

int module_render(AudioModule* module, int rate, int frames, short* stereo) {
    (void)module;
    (void)rate;
    (void)frames;
    (void)stereo;
    return 0;
}

void module_rewind(AudioModule* module) {
    (void)module;
}

void module_close(AudioModule* module) {
    (void)module;
}
