// Fuzz target for the WAV reader: the whole-image parser and the windowed walk the file stream uses must
// agree, stay inside their input and describe only bytes that are there; every frame found must decode, and
// the mixer must play the image (resampling it to the output rate) without reading outside it.
#include "audio/audio_layer.h"
#include "audio/wav.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WavFormat format;
    const int parsed = parse_wav(data, (long long)size, format);

    // The file stream's walk: each step sees a window of at most WavScanWindow bytes, in an exactly sized
    // buffer so that a read past what the "file" returned is caught.
    WavScan scan;
    wav_scan_begin(scan, (long long)size);
    WavScanResult result = WavScanMore;
    while (result == WavScanMore) {
        size_t left = scan.Offset < (long long)size ? size - size_t(scan.Offset) : 0;
        size_t got = left < size_t(WavScanWindow) ? left : size_t(WavScanWindow);
        std::unique_ptr<unsigned char[]> window(new unsigned char[got]);
        if (got) std::memcpy(window.get(), data + scan.Offset, got);
        result = wav_scan_step(scan, window.get(), int(got));
    }
    if ((result == WavScanDone) != (parsed == 1)) std::abort();
    if (!parsed) return 0;
    const WavFormat& walked = scan.Format;
    if (walked.Channels != format.Channels || walked.SampleRate != format.SampleRate ||
        walked.BitsPerSample != format.BitsPerSample || walked.SampleType != format.SampleType ||
        walked.BlockAlign != format.BlockAlign || walked.DataOffset != format.DataOffset ||
        walked.DataBytes != format.DataBytes) {
        std::abort();
    }
    if (format.BlockAlign <= 0 || format.DataBytes % format.BlockAlign != 0) std::abort();
    if (format.DataOffset < 12 || format.DataOffset + format.DataBytes > (long long)size) std::abort();

    static short stereo[2 * 1024];
    const long long frames = format.DataBytes / format.BlockAlign;
    for (long long at = 0; at < frames; at += 1024) {
        const int count = frames - at < 1024 ? int(frames - at) : 1024;
        decode_wav_frames(format, data + format.DataOffset + at * format.BlockAlign, count, stereo);
    }

    static const int ready = audio_init_offline(44100);
    if (!ready) std::abort();
    std::unique_ptr<unsigned char[]> image(new unsigned char[size]);
    std::memcpy(image.get(), data, size);
    AudioHandle handle = audio_stream_create_memory(image.get(), (long long)size);
    if (handle == 0) std::abort();
    audio_channel_play(handle, 1);
    for (int pass = 0; pass < 8 && audio_channel_is_playing(handle); ++pass) audio_mix(stereo, 1024);
    audio_channel_free(handle);
    return 0;
}
