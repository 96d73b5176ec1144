#pragma once
// The RIFF/WAVE reader: walks the chunk list and decodes sample frames. Pure functions over bytes, so the
// file stream, the in-memory player and the fuzz target share one parser.

// Sample encodings that decode_wav_frames knows.
enum WavSampleType {
    WavSamplePcm = 1,   // signed integers (unsigned for 8 bits)
    WavSampleFloat = 3, // IEEE 754 single precision
};

// Limits of what the reader plays; anything outside is refused.
constexpr int WavMaxChannels = 2;
constexpr int WavMaxSampleRate = 768000; // frames per second; bounds the resampling ratio
constexpr int WavScanWindow = 64;  // bytes a scan step wants from its offset on (fewer at the file's end)
constexpr int WavMaxChunks = 4096; // chunk headers walked before the file is refused

struct WavFormat {
    int Channels;         // 1 or 2
    int SampleRate;       // frames per second
    int BitsPerSample;    // container bits: 8, 16, 24 or 32
    int SampleType;       // WavSamplePcm or WavSampleFloat
    int BlockAlign;       // bytes per frame
    long long DataOffset; // file offset of the first frame
    long long DataBytes;  // bytes of whole frames present in the file
};

// Where a walk through the chunk list stands; wav_scan_begin sets it up.
struct WavScan {
    long long Offset;   // file offset of the next thing to read (the RIFF header, then a chunk header)
    long long FileSize; // bytes in the file or image
    int Chunks;         // chunk headers read so far
    int HaveFormat;     // 1 once a usable "fmt " chunk was read
    int HaveData;       // 1 once the "data" chunk was found
    WavFormat Format;   // what the scan found so far
};

enum WavScanResult {
    WavScanMore = 0,    // call wav_scan_step again with the bytes at the new Offset
    WavScanDone = 1,    // Format is complete and playable
    WavScanRefused = 2, // not a WAVE file this reader plays
};

// Starts a walk over a file or image of file_size bytes.
void wav_scan_begin(WavScan& scan, long long file_size);
// One step: `bytes` holds the file from scan.Offset on, `size` of them (WavScanWindow, or fewer at the end).
WavScanResult wav_scan_step(WavScan& scan, const unsigned char* bytes, int size);
// Walks a whole image held in memory; 1 with `format` filled when it is playable, else 0.
int parse_wav(const unsigned char* bytes, long long size, WavFormat& format);
// Decodes `frames` frames at `src` into interleaved 16-bit stereo (mono is doubled).
void decode_wav_frames(const WavFormat& format, const unsigned char* src, int frames, short* stereo);
