// The audio output on winmm's waveOut: a feeder thread keeps a few buffers queued on the default device and
// refills each one from the mixer as the device hands it back.
#include "audio/audio_output.h"

#include <windows.h>

#include <mmsystem.h>

constexpr int BufferCount = 4;     // buffers queued at once: 93 ms of latency at 44.1 kHz
constexpr int BufferFrames = 1024; // frames per buffer: 23 ms at 44.1 kHz

struct WaveOutput {
    HWAVEOUT Device;                              // null when no device is open
    HANDLE Done;                                  // signalled by the device whenever it finishes a buffer
    HANDLE Feeder;                                // the thread that refills buffers
    volatile LONG Quit;                           // 1 asks the feeder to return
    CRITICAL_SECTION Lock;                        // held while the mixer runs
    int LockReady;                                // 1 once Lock is initialised
    AudioPull Pull;                               // the mixer
    WAVEHDR Headers[BufferCount];                 // one per buffer
    short Samples[BufferCount][BufferFrames * 2]; // interleaved 16-bit stereo
};

static WaveOutput Output;

// Mixes into every buffer the device does not hold and queues it again.
static void refill() {
    for (WAVEHDR& header : Output.Headers) {
        if ((header.dwFlags & WHDR_INQUEUE) != 0) continue;
        EnterCriticalSection(&Output.Lock);
        Output.Pull(reinterpret_cast<short*>(header.lpData), BufferFrames);
        LeaveCriticalSection(&Output.Lock);
        waveOutWrite(Output.Device, &header, sizeof header);
    }
}

static DWORD WINAPI feeder_main(void* unused) {
    (void)unused;
    while (InterlockedCompareExchange(&Output.Quit, 0, 0) == 0) {
        refill();
        WaitForSingleObject(Output.Done, INFINITE);
    }
    return 0;
}

static void release_device() {
    waveOutReset(Output.Device);
    for (WAVEHDR& header : Output.Headers) {
        if ((header.dwFlags & WHDR_PREPARED) != 0)
            waveOutUnprepareHeader(Output.Device, &header, sizeof header);
    }
    waveOutClose(Output.Device);
    Output.Device = nullptr;
    CloseHandle(Output.Done);
    Output.Done = nullptr;
}

int output_open(int rate, AudioPull pull) {
    if (Output.Device != nullptr) return 0;
    if (!Output.LockReady) {
        InitializeCriticalSection(&Output.Lock);
        Output.LockReady = 1;
    }
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = DWORD(rate);
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = DWORD(rate) * 4;
    // An auto-reset event: one wake-up covers every buffer finished since the feeder last looked.
    Output.Done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (Output.Done == nullptr) return 0;
    if (waveOutOpen(&Output.Device, WAVE_MAPPER, &format, DWORD_PTR(Output.Done), 0, CALLBACK_EVENT) !=
        MMSYSERR_NOERROR) {
        Output.Device = nullptr;
        CloseHandle(Output.Done);
        Output.Done = nullptr;
        return 0;
    }
    Output.Pull = pull;
    for (int i = 0; i < BufferCount; ++i) {
        WAVEHDR& header = Output.Headers[i];
        header = WAVEHDR{};
        header.lpData = reinterpret_cast<LPSTR>(Output.Samples[i]);
        header.dwBufferLength = sizeof Output.Samples[i];
        if (waveOutPrepareHeader(Output.Device, &header, sizeof header) != MMSYSERR_NOERROR) {
            release_device();
            return 0;
        }
    }
    Output.Quit = 0;
    Output.Feeder = CreateThread(nullptr, 0, feeder_main, nullptr, 0, nullptr);
    if (Output.Feeder == nullptr) {
        release_device();
        return 0;
    }
    return 1;
}

void output_lock() {
    if (Output.Device != nullptr) EnterCriticalSection(&Output.Lock);
}

void output_unlock() {
    if (Output.Device != nullptr) LeaveCriticalSection(&Output.Lock);
}

void output_close() {
    if (Output.Device == nullptr) return;
    InterlockedExchange(&Output.Quit, 1);
    SetEvent(Output.Done);
    WaitForSingleObject(Output.Feeder, INFINITE);
    CloseHandle(Output.Feeder);
    Output.Feeder = nullptr;
    release_device();
}
