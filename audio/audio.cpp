#include "audio/audio.h"

void init_audio_state(AudioState& state) { (void)state; }
