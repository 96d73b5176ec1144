#include "audio/audio.h"

const AudioLayerCalls AudioLayerOperations = {
    audio_init,                 //
    audio_stream_create_file,   //
    audio_stream_create_memory, //
    audio_module_load,          //
    audio_channel_play,         //
    audio_channel_free,         //
    audio_start,                //
};

// The channel of the in-memory WAVE, 0 when none plays. Like the rest of the layer's state it is kept out of
// ShowState: it belongs to the player, which runs beside the show.
static AudioHandle MemoryWave;

void init_audio_state(AudioState& state) {
    state.MusicStarted = 0;
}

int play_memory_wave(const unsigned char* image, int size) {
    return play_memory_wave_on(AudioLayerOperations, image, size);
}

void stop_memory_wave() {
    stop_memory_wave_on(AudioLayerOperations);
}

int play_memory_wave_on(const AudioLayerCalls& layer, const unsigned char* image, int size) {
    // The music normally opened the device already; this joins it, or opens it when the music could not.
    if (!layer.init(AudioDefaultDevice, MusicRate, 0)) return 0;
    // A new sound replaces the one playing.
    stop_memory_wave_on(layer);
    AudioHandle handle = layer.stream_create_memory(image, size);
    if (handle == 0) return 0;
    layer.channel_play(handle, 1);
    layer.start();
    MemoryWave = handle;
    return 1;
}

void stop_memory_wave_on(const AudioLayerCalls& layer) {
    if (MemoryWave != 0) layer.channel_free(MemoryWave);
    MemoryWave = 0;
}

void music_start_from(AudioState& state, const AudioLayerCalls& layer, const char* path) {
    if (state.MusicStarted != 0) return;
    if (!layer.init(AudioDefaultDevice, MusicRate, 0)) return;
    AudioHandle handle = layer.stream_create_file(path, 0);
    if (handle == 0) handle = layer.module_load(path, AudioModuleRamp | AudioModuleLoop, MusicRate);
    // NOTE: the layer stays initialised when neither loader takes the file: the silent WAVE still needs it.
    if (handle == 0) return;
    layer.channel_play(handle, 1);
    layer.start();
    state.MusicStarted = 1;
}
