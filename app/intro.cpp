#include "app/intro.h"

#include "app/window.h"
#include "show/show_state.h"

#include <cstring>

// RIFF/WAVE, little-endian: 205 s of 16-bit stereo PCM at 44100 Hz.
const unsigned char SilentWaveHeader[SilentWaveHeaderSize] = {
    'R',  'I',  'F',  'F',  // chunk id
    0xF4, 0xC9, 0x27, 0x02, // 36162036: data size + 36
    'W',  'A',  'V',  'E',  // format
    'f',  'm',  't',  ' ',  // fmt chunk id
    0x10, 0x00, 0x00, 0x00, // 16: fmt chunk size
    0x01, 0x00,             // 1: PCM
    0x02, 0x00,             // 2 channels
    0x44, 0xAC, 0x00, 0x00, // 44100 samples per second
    0x10, 0xB1, 0x02, 0x00, // 176400 bytes per second
    0x04, 0x00,             // 4: block align
    0x10, 0x00,             // 16 bits per sample
    'd',  'a',  't',  'a',  // data chunk id
    0xD0, 0xC9, 0x27, 0x02, // 36162000: data size
};

const IntroSteps ShowSteps = {intro_init, music_start, render_frame};

int intro_main(Quality quality) {
    return run_intro(NativePlatform, ShowSteps, quality);
}

// Start-up failures are reported after the window is gone, so the display mode and cursor are back.
static int fail_start(const Platform& platform, const char* text) {
    window_end();
    platform.show_error(text);
    return 0;
}

int run_intro(const Platform& platform, const IntroSteps& steps, Quality quality) {
    reset_show_state();
    Show.Backend = &platform;
    Show.Gpu.BuildQuality = quality;
    if (!window_init()) return fail_start(platform, "window_init()!");
    // No messages are pumped here: input during the loading bar is handled in the first frame.
    if (!steps.intro_init()) return fail_start(platform, "intro_init()!");
    // The music's outcome is not looked at: the show runs silent without it.
    steps.music_start();
    std::memcpy(Show.SilentWave.Bytes, SilentWaveHeader, SilentWaveHeaderSize);
    // NOTE: the music may already be playing when this fails; it ends with the process.
    if (!platform.play_memory_wave(Show.SilentWave.Bytes, static_cast<int>(sizeof Show.SilentWave.Bytes)))
        return fail_start(platform, "mzk???");
    // The clock's zero point is the moment the silent sound started.
    unsigned zero_point = platform.clock_ms();
    run_frame_loop(platform, steps, zero_point);
    platform.stop_memory_wave();
    window_end();
    return 0;
}

// Handles every queued message; 1 when a quit message was among them. The drain does not stop at the
// quit message, and the quit message too goes through the window procedure.
static int drain_messages(const Platform& platform) {
    int quit = 0;
    WindowMessage message;
    while (platform.peek_message(&message)) {
        if (message.Kind == MessageQuit) quit = 1;
        window_proc(platform, message);
    }
    return quit;
}

void run_frame_loop(const Platform& platform, const IntroSteps& steps, unsigned zero_point) {
    int quit = 0;
    do {
        // Unsigned subtraction wraps modulo 2^32, then the difference is read as signed.
        int t = static_cast<int>(platform.clock_ms() - zero_point);
        if (drain_messages(platform)) quit = 1;
        steps.render_frame(t);
        platform.present(Show.Window);
        if (t > ShowLengthMs) quit = 1;
    } while (!quit);
}
