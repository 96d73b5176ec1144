#pragma once
// Builders for the audio tests: RIFF/WAVE images chunk by chunk, reference sample patterns encoded in every
// sample format, small files on disk, and a ProTracker module composed byte by byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

typedef std::vector<unsigned char> Bytes;

inline void put_u16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

inline void put_u32(Bytes& out, uint32_t value) {
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

inline void put_text(Bytes& out, const char* text) {
    for (const char* c = text; *c; ++c) out.push_back(static_cast<unsigned char>(*c));
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A 16-byte "fmt " body (plain PCM or float).
inline Bytes fmt_body(unsigned tag, unsigned channels, unsigned rate, unsigned bits) {
    Bytes out;
    unsigned block = channels * bits / 8;
    put_u16(out, tag);
    put_u16(out, channels);
    put_u32(out, rate);
    put_u32(out, rate * block);
    put_u16(out, block);
    put_u16(out, bits);
    return out;
}

// A 40-byte WAVE_FORMAT_EXTENSIBLE body whose sub-format is `sub_tag`.
inline Bytes fmt_extensible(unsigned sub_tag, unsigned channels, unsigned rate, unsigned bits) {
    static const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                           0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    Bytes out = fmt_body(0xFFFE, channels, rate, bits);
    put_u16(out, 22);
    put_u16(out, bits);
    put_u32(out, channels == 2 ? 3 : 4);
    put_u16(out, sub_tag);
    out.insert(out.end(), tail, tail + 14);
    return out;
}

// A chunk: id, the declared size (the body's own size unless given), the body and its pad byte when odd.
inline Bytes chunk(const char* id, const Bytes& body, int64_t declared = -1) {
    Bytes out;
    put_text(out, id);
    put_u32(out, declared < 0 ? uint32_t(body.size()) : uint32_t(declared));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
    return out;
}

// "RIFF", a size (the true one unless given), "WAVE" and the chunks.
inline Bytes riff(const Bytes& chunks, int64_t declared = -1) {
    Bytes out;
    put_text(out, "RIFF");
    put_u32(out, declared < 0 ? uint32_t(chunks.size() + 4) : uint32_t(declared));
    put_text(out, "WAVE");
    return out + chunks;
}

// The reference signal: 16-bit stereo frames whose values are multiples of 256 (so even 8-bit data holds
// them exactly) and never zero on the left, so the start of playback can be found after leading silence.
inline std::vector<short> reference_frames(int frames, int channels) {
    std::vector<short> out;
    for (int i = 0; i < frames; ++i) {
        int left = (i * 37) % 250 - 125;
        if (left == 0) left = 77;
        int right = channels == 2 ? (i * 53 + 11) % 255 - 127 : left;
        out.push_back(short(left * 256));
        out.push_back(short(right * 256));
    }
    return out;
}

// The reference signal as sample bytes: 8/16/24/32-bit PCM (wider formats carry noise below the top 16 bits,
// which playback drops) or 32-bit float.
inline Bytes encode_frames(const std::vector<short>& stereo, int channels, int bits, bool is_float) {
    Bytes out;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        for (int c = 0; c < channels; ++c) {
            short value = stereo[i + size_t(c)];
            if (is_float) {
                float f = float(value) / 32768.0f;
                uint32_t u;
                std::memcpy(&u, &f, 4);
                put_u32(out, u);
            } else if (bits == 8) {
                out.push_back(static_cast<unsigned char>((value >> 8) + 128));
            } else {
                for (int noise = 0; noise < bits / 8 - 2; ++noise) out.push_back(0x5A);
                put_u16(out, static_cast<unsigned short>(value));
            }
        }
    }
    return out;
}

// 16-bit stereo 44.1 kHz: the format the show's music and silent WAVE use.
inline Bytes make_wav16(const std::vector<short>& stereo, unsigned rate = 44100) {
    return riff(chunk("fmt ", fmt_body(1, 2, rate, 16)) + chunk("data", encode_frames(stereo, 2, 16, false)));
}

// A 44-byte header that declares `data_size` bytes of samples the caller appends (tag 1 PCM or 3 float).
inline Bytes wav_header(unsigned tag, unsigned channels, unsigned rate, unsigned bits, uint32_t data_size) {
    const Bytes format = chunk("fmt ", fmt_body(tag, channels, rate, bits));
    return riff(format + chunk("data", Bytes(), data_size), int64_t(format.size()) + 12 + data_size);
}

// The silent WAVE header: 16-bit stereo 44.1 kHz PCM with `data_size` bytes of samples.
inline Bytes silent_wave_header(uint32_t data_size) {
    return wav_header(1, 2, 44100, 16, data_size);
}

inline std::string scratch_path(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/zavov-audio-" + std::to_string(getpid()) + "-" + name;
}

inline void write_file(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

inline Bytes read_file(const std::string& path) {
    Bytes out;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return out;
    unsigned char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    std::fclose(file);
    return out;
}

// A four-channel ProTracker module: one looped square-wave sample, one pattern of four rows at speed 2 and
// 125 BPM (40 ms a row): the note sounds for rows 0 and 1, row 2 sets its volume to 0, row 3 breaks to the
// next order, which is the end of the song. So the song lasts 160 ms, sounding for the first half.
inline Bytes make_module() {
    Bytes out(1084, 0);
    const char* title = "zavov test";
    for (int i = 0; title[i]; ++i) out[size_t(i)] = static_cast<unsigned char>(title[i]);
    const int sample_words = 32;
    unsigned char* sample = &out[20];
    sample[22] = 0;
    sample[23] = sample_words; // length in words, big-endian
    sample[24] = 0;            // finetune
    sample[25] = 64;           // volume
    sample[26] = 0;            // repeat offset (words)
    sample[27] = 0;
    sample[28] = 0; // repeat length (words)
    sample[29] = sample_words;
    out[950] = 1;   // song length in orders
    out[951] = 127; // restart byte
    out[952] = 0;   // order 0 plays pattern 0
    out[1080] = 'M';
    out[1081] = '.';
    out[1082] = 'K';
    out[1083] = '.';
    Bytes pattern(64 * 4 * 4, 0);
    auto cell = [&](int row, int channel, int sample_number, int period, int effect, int param) {
        unsigned char* p = &pattern[size_t((row * 4 + channel) * 4)];
        p[0] = static_cast<unsigned char>((sample_number & 0xF0) | (period >> 8));
        p[1] = static_cast<unsigned char>(period & 0xFF);
        p[2] = static_cast<unsigned char>(((sample_number & 0x0F) << 4) | effect);
        p[3] = static_cast<unsigned char>(param);
    };
    cell(0, 0, 1, 428, 0xF, 2); // C-2, speed 2
    cell(2, 0, 0, 0, 0xC, 0);   // volume 0
    cell(3, 0, 0, 0, 0xD, 0);   // pattern break
    out = out + pattern;
    for (int i = 0; i < sample_words * 2; ++i)
        out.push_back(i < sample_words ? 100 : static_cast<unsigned char>(-100));
    return out;
}
