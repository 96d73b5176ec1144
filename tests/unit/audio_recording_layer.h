#pragma once
// The real audio layer behind a table that records every call music start-up and the in-memory player make,
// with what it returned, so a test can check their order.
#include "audio/audio.h"

#include <ostream>
#include <vector>

enum RecordedKind {
    CallInit,
    CallStreamFile,
    CallStreamMemory,
    CallModuleLoad,
    CallPlay,
    CallFree,
    CallStart
};

struct RecordedCall {
    RecordedKind Kind;
    int Result; // what the call returned: a handle, 1 or 0
    bool operator==(const RecordedCall& other) const { return Kind == other.Kind && Result == other.Result; }
};

inline std::ostream& operator<<(std::ostream& out, const RecordedCall& call) {
    return out << "{" << call.Kind << " -> " << call.Result << "}";
}

// The calls since the test last cleared it.
inline std::vector<RecordedCall> Recorded;

inline int record(RecordedKind kind, int result) {
    Recorded.push_back({kind, result});
    return result;
}

inline const AudioLayerCalls RecordingLayer = {
    [](int device, int rate, int flags) { return record(CallInit, audio_init(device, rate, flags)); },
    [](const char* path, int flags) {
        return AudioHandle(record(CallStreamFile, int(audio_stream_create_file(path, flags))));
    },
    [](const unsigned char* image, long long size) {
        return AudioHandle(record(CallStreamMemory, int(audio_stream_create_memory(image, size))));
    },
    [](const char* path, int flags, int rate) {
        return AudioHandle(record(CallModuleLoad, int(audio_module_load(path, flags, rate))));
    },
    [](AudioHandle handle, int restart) { return record(CallPlay, audio_channel_play(handle, restart)); },
    [](AudioHandle handle) {
        record(CallFree, 1);
        audio_channel_free(handle);
    },
    []() { return record(CallStart, audio_start()); },
};
