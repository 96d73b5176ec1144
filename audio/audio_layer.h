#pragma once
// The small audio layer under music_start and the in-memory player: one output (the system's device through
// audio_output.h, or an offline output that a tool pulls from), a table of channels mixed into it, and the
// loaders that fill them: our WAV stream reader (from a file, read ahead on a thread of its own, or from
// memory) and tracker modules through audio_module.h. A stream at another rate than the output's is
// converted through audio_resampler.h on its reader thread, so the mixer only adds frames up. The layer keeps
// its own state: the show never shares data with the mixing thread.
// Call the operations from one thread (the show's); mixing and read-ahead run on threads of their own.

// A channel handle; 0 means none.
typedef unsigned AudioHandle;

// Flags for audio_module_load.
constexpr int AudioModuleLoop = 0x4;   // repeat the song forever
constexpr int AudioModuleRamp = 0x200; // volume ramping on note starts and stops (avoids clicks)

constexpr int AudioDefaultDevice = -1; // the system's default output device
constexpr int AudioMaxChannels = 8;    // channels the table holds at once

// Opens (or joins) the one output device at `rate` Hz and starts it running; 1 when the output is ready.
int audio_init(int device, int rate, int flags);
// Makes the layer ready without a device: nothing plays until the caller pulls frames with audio_mix.
int audio_init_offline(int rate);
// A channel streaming a WAV file from disk (plays once); 0 when the file is missing or not a WAV we play.
AudioHandle audio_stream_create_file(const char* path, int flags);
// A channel playing a RIFF/WAVE image that stays valid and unchanged until the channel is freed; 0 if
// refused.
AudioHandle audio_stream_create_memory(const unsigned char* image, long long size);
// A channel playing a tracker module rendered at `rate` Hz (the output's rate); 0 when not playable.
AudioHandle audio_module_load(const char* path, int flags, int rate);
// Starts a channel (from its beginning when `restart` is 1, or when it had finished); 1 on success.
int audio_channel_play(AudioHandle handle, int restart);
// Moves a WAV stream to output frame `frame` (its end at most) and leaves it stopped there; play it (without
// restart) to go on from there. A resampled stream goes on from the source frame at or before that time.
// 0 for a module or an unknown channel.
int audio_stream_seek(AudioHandle handle, long long frame);
// 1 while a channel is playing (0 once a stream has run out, or for a stopped or unknown channel).
int audio_channel_is_playing(AudioHandle handle);
// Stops a channel and releases it: its file, thread, module or image are no longer touched on return.
void audio_channel_free(AudioHandle handle);
// Lets the output run (it runs from audio_init on; this undoes nothing else); 1 when there is an output.
int audio_start();
// Mixes the next `frames` frames of every playing channel into 16-bit stereo; for the offline output.
void audio_mix(short* stereo, int frames);
// Closes everything: channels, reader threads and the output device; for tests and tools.
void audio_shutdown();
