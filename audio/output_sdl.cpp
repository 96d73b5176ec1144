// The audio output on an SDL2 device.
#include "audio/audio_output.h"

#include <SDL.h>

#include <cstring>

constexpr int DeviceFrames = 1024; // frames per device callback: 23 ms at 44.1 kHz

static SDL_AudioDeviceID Device; // 0 when no device is open
static AudioPull Pull;           // the mixer

static void SDLCALL device_callback(void* user, Uint8* bytes, int size) {
    (void)user;
    Pull(reinterpret_cast<short*>(bytes), size / 4);
}

int output_open(int rate, AudioPull pull) {
    if (Device != 0) return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want;
    SDL_AudioSpec have;
    std::memset(&want, 0, sizeof want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = DeviceFrames;
    want.callback = device_callback;
    Pull = pull;
    // No changes allowed: SDL converts to whatever the hardware wants, and the mixer always writes this
    // format.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    Device = id;
    SDL_PauseAudioDevice(id, 0);
    return 1;
}

void output_lock() {
    if (Device != 0) SDL_LockAudioDevice(Device);
}

void output_unlock() {
    if (Device != 0) SDL_UnlockAudioDevice(Device);
}

void output_close() {
    if (Device == 0) return;
    SDL_CloseAudioDevice(Device);
    Device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
