#pragma once
// Everything intro_main reaches outside its own logic, as one table: the platform (window, message queue,
// clock, buffer swap, message box, in-memory WAVE playback) and the other subsystems' entry points.
// The running program uses NativePlatform; tests run start-up and the frame loop with fakes.
#include "app/window.h"

struct Platform {
    // 1 when the window and its GL context are up.
    int (*window_init)();
    // Releases what window_init obtained, also after a partial window_init.
    void (*window_end)();
    // Takes the next queued message; 0 when the queue is empty.
    int (*peek_message)(WindowMessage* message);
    // Queues a quit message that a later peek sees.
    void (*post_quit)();
    // The platform's default handling of a message.
    std::int64_t (*default_proc)(const WindowMessage& message);
    // GL viewport from (0, 0); no effect while no GL context exists.
    void (*set_viewport)(int width, int height);
    // Millisecond clock, wrapping at 2^32.
    unsigned (*clock_ms)();
    // Swaps the window's buffers, without sleeping.
    void (*present)();
    // Modal warning box captioned "error" with one OK button.
    void (*show_error)(const char* text);
    // Starts an in-memory RIFF/WAVE image playing asynchronously; 0 when no output device opens.
    int (*play_memory_wave)(const unsigned char* image, int size);
    // Stops the in-memory WAVE.
    void (*stop_memory_wave)();
    // GPU start-up with the loading bar; 0 when a GL entry point is missing.
    int (*intro_init)();
    // Starts the music; silent on failure.
    void (*music_start)();
    // Draws the frame for show time t (ms) into the back buffer.
    void (*render_frame)(int t);
};

// The backend this program was built with (one file per backend).
extern const Platform NativePlatform;
