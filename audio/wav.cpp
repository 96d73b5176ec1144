#include "audio/wav.h"

#include <cmath>
#include <cstring>

// The tail shared by every WAVE_FORMAT_EXTENSIBLE sub-format GUID; its first two bytes carry the format tag.
static const unsigned char ExtensibleGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                     0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

static const int FormatTagPcm = 1;
static const int FormatTagFloat = 3;
static const int FormatTagExtensible = 0xFFFE;

static unsigned read_u16(const unsigned char* p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

static unsigned read_u32(const unsigned char* p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16 | unsigned(p[3]) << 24;
}

// Reads a "fmt " chunk body of `size` bytes into `format`; 1 when it describes something we play.
static int read_format(const unsigned char* body, long long size, WavFormat& format) {
    if (size < 16) return 0;
    unsigned tag = read_u16(body);
    unsigned channels = read_u16(body + 2);
    unsigned rate = read_u32(body + 4);
    unsigned block_align = read_u16(body + 12);
    unsigned bits = read_u16(body + 14);
    if (tag == FormatTagExtensible) {
        if (size < 40 || read_u16(body + 16) < 22) return 0;
        unsigned valid_bits = read_u16(body + 18);
        if (valid_bits > bits) return 0;
        if (std::memcmp(body + 26, ExtensibleGuidTail, sizeof ExtensibleGuidTail) != 0) return 0;
        tag = read_u16(body + 24);
    }
    if (channels < 1 || channels > unsigned(WavMaxChannels)) return 0;
    if (rate < 1 || rate > unsigned(WavMaxSampleRate)) return 0;
    if (tag == FormatTagPcm) {
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return 0;
        format.SampleType = WavSamplePcm;
    } else if (tag == FormatTagFloat) {
        if (bits != 32) return 0;
        format.SampleType = WavSampleFloat;
    } else {
        return 0;
    }
    // NOTE: a block align that disagrees with channels and bits would make us misread every frame after
    // the first, so such files are refused rather than guessed at.
    if (block_align != channels * bits / 8) return 0;
    format.Channels = int(channels);
    format.SampleRate = int(rate);
    format.BitsPerSample = int(bits);
    format.BlockAlign = int(block_align);
    return 1;
}

static WavScanResult finish_scan(WavScan& scan) {
    if (!scan.HaveFormat || !scan.HaveData) return WavScanRefused;
    WavFormat& format = scan.Format;
    format.DataBytes -= format.DataBytes % format.BlockAlign;
    return WavScanDone;
}

void wav_scan_begin(WavScan& scan, long long file_size) {
    std::memset(static_cast<void*>(&scan), 0, sizeof scan);
    scan.FileSize = file_size < 0 ? 0 : file_size;
}

WavScanResult wav_scan_step(WavScan& scan, const unsigned char* bytes, int size) {
    if (scan.Offset == 0) {
        // The RIFF size is not trusted: streaming writers leave it 0 or 0xFFFFFFFF, so the file size rules.
        if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
            return WavScanRefused;
        }
        scan.Offset = 12;
        return WavScanMore;
    }
    if (size < 8 || scan.Offset + 8 > scan.FileSize) return finish_scan(scan);
    if (++scan.Chunks > WavMaxChunks) return WavScanRefused;

    unsigned chunk_size = read_u32(bytes + 4);
    long long body_offset = scan.Offset + 8;
    long long body_in_file = scan.FileSize - body_offset;
    if (std::memcmp(bytes, "fmt ", 4) == 0 && !scan.HaveFormat) {
        long long body_size = chunk_size;
        if (body_size > body_in_file) body_size = body_in_file;
        if (body_size > size - 8) body_size = size - 8;
        if (!read_format(bytes + 8, body_size, scan.Format)) return WavScanRefused;
        scan.HaveFormat = 1;
    } else if (std::memcmp(bytes, "data", 4) == 0 && !scan.HaveData) {
        scan.HaveData = 1;
        scan.Format.DataOffset = body_offset;
        // A size of 0 or 0xFFFFFFFF is what writers leave when they could not seek back to fill it in; like a
        // size beyond the end of the file, it means the samples run to the end of what is there.
        if (chunk_size == 0 || chunk_size == 0xFFFFFFFFu || chunk_size > body_in_file) {
            scan.Format.DataBytes = body_in_file;
            return finish_scan(scan);
        }
        scan.Format.DataBytes = chunk_size;
    }
    if (scan.HaveFormat && scan.HaveData) return finish_scan(scan);
    // Chunk bodies are padded to an even length.
    scan.Offset = body_offset + chunk_size + (chunk_size & 1u);
    return WavScanMore;
}

int parse_wav(const unsigned char* bytes, long long size, WavFormat& format) {
    WavScan scan;
    wav_scan_begin(scan, size);
    for (;;) {
        long long left = scan.Offset < size ? size - scan.Offset : 0;
        int window = left < WavScanWindow ? int(left) : WavScanWindow;
        WavScanResult result = wav_scan_step(scan, bytes + (left > 0 ? scan.Offset : 0), window);
        if (result == WavScanRefused) return 0;
        if (result == WavScanDone) {
            format = scan.Format;
            return 1;
        }
    }
}

static short float_to_16(float value) {
    float scaled = value * 32768.0f;
    if (!(scaled == scaled)) return 0;
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32768.0f) return -32768;
    return short(std::lrintf(scaled));
}

// One sample of the given encoding at `p`, as a 16-bit value: the top 16 bits of wider integers.
static short decode_sample(const WavFormat& format, const unsigned char* p) {
    if (format.SampleType == WavSampleFloat) {
        float value;
        std::memcpy(&value, p, 4);
        return float_to_16(value);
    }
    switch (format.BitsPerSample) {
    case 8:
        return short((int(p[0]) - 128) * 256);
    case 16:
        return short(read_u16(p));
    case 24:
        return short(read_u16(p + 1));
    default:
        return short(read_u16(p + 2));
    }
}

void decode_wav_frames(const WavFormat& format, const unsigned char* src, int frames, short* stereo) {
    int sample_bytes = format.BitsPerSample / 8;
    if (format.SampleType == WavSamplePcm && format.BitsPerSample == 16 && format.Channels == 2) {
        for (int i = 0; i < frames * 2; ++i) stereo[i] = short(read_u16(src + 2 * i));
        return;
    }
    for (int i = 0; i < frames; ++i) {
        const unsigned char* frame = src + i * format.BlockAlign;
        short left = decode_sample(format, frame);
        short right = format.Channels == 2 ? decode_sample(format, frame + sample_bytes) : left;
        stereo[2 * i] = left;
        stereo[2 * i + 1] = right;
    }
}
