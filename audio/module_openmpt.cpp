// Tracker modules through libopenmpt.
#include "audio/audio_module.h"

#include <libopenmpt/libopenmpt.h>

#include <cstdio>
#include <cstring>

static size_t module_read(void* stream, void* destination, size_t bytes) {
    return std::fread(destination, 1, bytes, static_cast<FILE*>(stream));
}

static int module_seek(void* stream, int64_t offset, int whence) {
    int origin = whence == OPENMPT_STREAM_SEEK_SET   ? SEEK_SET
                 : whence == OPENMPT_STREAM_SEEK_CUR ? SEEK_CUR
                                                     : SEEK_END;
    return fseeko(static_cast<FILE*>(stream), offset, origin) == 0 ? 0 : -1;
}

static int64_t module_tell(void* stream) {
    return ftello(static_cast<FILE*>(stream));
}

AudioModule* module_open(const char* path, int loop, int ramp) {
    FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    openmpt_stream_callbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.read = module_read;
    callbacks.seek = module_seek;
    callbacks.tell = module_tell;
    // The library must stay quiet: a file it cannot load is an ordinary outcome here, not a message.
    openmpt_module* module =
        openmpt_module_create2(callbacks, file, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
                               nullptr, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!module) return nullptr;
    openmpt_module_set_repeat_count(module, loop ? -1 : 0);
    // -1 is the library's normal ramping; 0 turns it off.
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, ramp ? -1 : 0);
    // Dither adds random noise to 16-bit output; without it the same module always renders the same samples.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    return reinterpret_cast<AudioModule*>(module);
}

int module_render(AudioModule* module, int rate, int frames, short* stereo) {
    return int(openmpt_module_read_interleaved_stereo(reinterpret_cast<openmpt_module*>(module), rate,
                                                      size_t(frames), stereo));
}

void module_rewind(AudioModule* module) {
    openmpt_module_set_position_seconds(reinterpret_cast<openmpt_module*>(module), 0.0);
}

void module_close(AudioModule* module) {
    openmpt_module_destroy(reinterpret_cast<openmpt_module*>(module));
}
