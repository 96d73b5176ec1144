#pragma once
// Tracker modules for the audio layer, one file per decoder: libopenmpt where it is packaged, none where it
// is not (the Windows cross build), and there every module is simply not playable.

struct AudioModule;

// Loads a module file; null when the file is missing or not a module the decoder plays.
AudioModule* module_open(const char* path, int loop, int ramp);
// Renders up to `frames` frames of 16-bit stereo at `rate` Hz; fewer once a song without loop has ended.
int module_render(AudioModule* module, int rate, int frames, short* stereo);
// Goes back to the start of the song.
void module_rewind(AudioModule* module);
// Releases the module.
void module_close(AudioModule* module);
