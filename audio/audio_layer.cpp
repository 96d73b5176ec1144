#include "audio/audio_layer.h"

#include "audio/wav.h"

#include <SDL.h>
#include <libopenmpt/libopenmpt.h>
#include <soxr.h>

#include <atomic>
#include <cstdio>
#include <cstring>

// Bytes of read-ahead per file stream: about 6 s of 16-bit stereo at 44.1 kHz, so a slow disk or a busy
// machine has seconds of slack before the mixer runs dry.
constexpr int RingBytes = 1 << 20;
// The reader thread refills in pieces of this size, so each file read is large and rare.
constexpr int PieceBytes = 64 << 10;
constexpr int DeviceFrames = 1024;      // frames per device callback: 23 ms at 44.1 kHz
constexpr int MixChunkFrames = 256;     // output frames mixed per pass
constexpr int SourceChunkFrames = 4096; // frames decoded per mixing pass
// A stream at another rate than the output's is resampled on its reader thread, this many source frames per
// resampler call; each call gives at most as many output frames.
constexpr int ResamplePieceFrames = 4096;
// Output frames a resampled stream makes before play starts (0.37 s at 44.1 kHz); its thread does the rest.
constexpr int ResamplePrefillFrames = 16384;
// EndFrame of a resampled stream until its reader has made its last frame: the exact length is only known
// once the resampler has been drained.
constexpr long long EndNotKnown = 1ll << 62;
constexpr int MinRate = 1000;      // lowest output rate audio_init accepts (Hz)
constexpr int HandleIndexBits = 4; // a handle is (generation << 4) | (slot + 1)
static_assert(AudioMaxChannels < (1 << HandleIndexBits), "slot numbers must fit the handle's low bits");

enum OutputKind {
    OutputNone = 0,    // not initialised
    OutputDevice = 1,  // an SDL device pulls the mix on its own thread
    OutputOffline = 2, // the caller pulls the mix with audio_mix
};

enum ChannelState {
    ChannelFree = 0,     // the slot is unused
    ChannelStopped = 1,  // loaded, not playing
    ChannelPlaying = 2,  // mixed into the output
    ChannelFinished = 3, // played to its end
};

enum ChannelKind {
    KindFileStream = 1,   // WAV frames read ahead from a file into a ring
    KindMemoryStream = 2, // WAV frames read from a caller's image (through a ring when resampled)
    KindModule = 3,       // a tracker module rendered by libopenmpt
};

// A resampled stream's staging buffers, one set per slot: the reader thread owns them.
struct ResampleBuffers {
    unsigned char Raw[ResamplePieceFrames * 8]; // source frames as stored (8 bytes: the widest frame)
    short In[ResamplePieceFrames * 2];          // the same frames decoded to 16-bit stereo
    short Out[ResamplePieceFrames * 2];         // the resampler's output, on its way into the ring
};

// One channel. The mixer touches a channel only while it is Playing; every change of state is made with
// the mixer locked, so the mixer never sees a half-built channel. The ring counters are shared lock-free
// between the reader thread (which writes frames) and the mixer (which consumes them).
struct Channel {
    std::atomic<int> State;          // ChannelState
    int Kind;                        // ChannelKind
    unsigned Generation;             // makes stale handles to a reused slot miss
    WavFormat Format;                // the stream's format (streams only)
    WavFormat MixFormat;             // the frames the mixer reads: Format, or 16-bit stereo when resampled
    long long Position;              // frame playing now, in MixFormat frames (modules: frames rendered)
    const unsigned char* Image;      // first frame of a memory stream
    FILE* File;                      // the file of a file stream
    SDL_Thread* Reader;              // the file stream's read-ahead thread, null when not running
    SDL_sem* Wake;                   // posted by the mixer when the ring has room for a piece
    std::atomic<int> ReaderQuit;     // 1 asks the reader thread to return
    std::atomic<long long> Written;  // frames the reader has put in the ring, counted from the data start
    std::atomic<long long> Consumed; // frames the mixer is done with
    std::atomic<long long> EndFrame; // frames in the stream; lowered when the file turns out shorter
    unsigned char* Ring;             // RingFrames whole frames; null for a memory stream at the output rate
    long long RingFrames;            // ring capacity in frames
    long long RefillFrames;          // the room the reader waits for before it adds frames
    soxr_t Resampler;                // converts the source to the output rate; null when the rates agree
    ResampleBuffers* Buffers;        // the resampler's staging (resampled streams only)
    long long SourceRead;            // source frames taken from the file or image so far
    int InHeld;                      // decoded source frames in Buffers->In
    int InUsed;                      // of which the resampler has taken this many
    int SourceDone;                  // 1 once the source is used up and the resampler is draining
    openmpt_module* Module;          // the module of a module channel
};

struct AudioLayer {
    int Output;               // OutputKind
    int Rate;                 // output frames per second
    SDL_AudioDeviceID Device; // the one SDL device of the process, 0 when none
    unsigned Generation;      // handed to the next channel created
    Channel Channels[AudioMaxChannels];
    AudioCallLog Log;                       // the operations called since the last shutdown
    int Sum[MixChunkFrames * 2];            // the mix before clipping
    short Source[SourceChunkFrames * 2];    // decoded source frames, 16-bit stereo
    short ModuleFrames[MixChunkFrames * 2]; // one pass of module output
};

// NOTE: the layer's state lives here and not in ShowState: the mixing and reader threads use it while the
// show runs, and resetting the show's record must never pull it from under them.
static AudioLayer Layer;
// Read-ahead rings, one per slot; zero-initialised storage, so memory is only touched by slots in use.
static unsigned char Rings[AudioMaxChannels][RingBytes];
static ResampleBuffers Staging[AudioMaxChannels];

static void log_call(AudioCall call, int result) {
    AudioCallLog& log = Layer.Log;
    if (log.Count >= AudioCallLogSize) return;
    log.Calls[log.Count] = call;
    log.Results[log.Count] = result;
    ++log.Count;
}

static void lock_mixer() {
    if (Layer.Output == OutputDevice) SDL_LockAudioDevice(Layer.Device);
}

static void unlock_mixer() {
    if (Layer.Output == OutputDevice) SDL_UnlockAudioDevice(Layer.Device);
}

static void set_state(Channel& channel, ChannelState state) {
    lock_mixer();
    channel.State.store(state, std::memory_order_release);
    unlock_mixer();
}

static Channel* find_channel(AudioHandle handle) {
    unsigned slot = (handle & ((1u << HandleIndexBits) - 1)) - 1;
    if (handle == 0 || slot >= unsigned(AudioMaxChannels)) return nullptr;
    Channel& channel = Layer.Channels[slot];
    if (channel.State.load() == ChannelFree || channel.Generation != handle >> HandleIndexBits)
        return nullptr;
    return &channel;
}

// A free slot made ready for a channel of `kind`, or -1 when the table is full.
static int claim_slot(int kind) {
    for (int slot = 0; slot < AudioMaxChannels; ++slot) {
        Channel& channel = Layer.Channels[slot];
        if (channel.State.load() != ChannelFree) continue;
        channel.Kind = kind;
        channel.Generation = ++Layer.Generation & 0x0FFFFFFFu;
        std::memset(static_cast<void*>(&channel.Format), 0, sizeof channel.Format);
        std::memset(static_cast<void*>(&channel.MixFormat), 0, sizeof channel.MixFormat);
        channel.Position = 0;
        channel.Image = nullptr;
        channel.File = nullptr;
        channel.Reader = nullptr;
        channel.Wake = nullptr;
        channel.ReaderQuit.store(0);
        channel.Written.store(0);
        channel.Consumed.store(0);
        channel.EndFrame.store(0);
        channel.Ring = nullptr;
        channel.RingFrames = 0;
        channel.RefillFrames = 0;
        channel.Resampler = nullptr;
        channel.Buffers = nullptr;
        channel.SourceRead = 0;
        channel.InHeld = 0;
        channel.InUsed = 0;
        channel.SourceDone = 0;
        channel.Module = nullptr;
        return slot;
    }
    return -1;
}

static AudioHandle handle_of(int slot) {
    return Layer.Channels[slot].Generation << HandleIndexBits | unsigned(slot + 1);
}

// The offline output may wait for the disk (nobody is listening in real time): blocks until the ring holds
// the frames up to `target`, or the stream has no more.
static void wait_for_reader(Channel& channel, long long target) {
    const long long limit = channel.Position + channel.RingFrames - channel.RefillFrames;
    if (target > limit) target = limit;
    channel.Consumed.store(channel.Position, std::memory_order_release);
    while (channel.Written.load(std::memory_order_acquire) < target &&
           channel.Written.load(std::memory_order_acquire) <
               channel.EndFrame.load(std::memory_order_acquire)) {
        SDL_SemPost(channel.Wake);
        SDL_Delay(1);
    }
}

// Adds up to `frames` frames of a WAV channel to `sum`. Stops early, leaving silence, when the reader thread
// has not yet delivered the frames needed: the mixer on the device's thread never waits for the disk, and
// never resamples (its frames are at the output rate already).
static void mix_stream(Channel& channel, int* sum, int frames) {
    const WavFormat& format = channel.MixFormat;
    int done = 0;
    while (done < frames) {
        const int pass = frames - done < SourceChunkFrames ? frames - done : SourceChunkFrames;
        const long long first = channel.Position;
        if (channel.Ring && Layer.Output == OutputOffline) wait_for_reader(channel, first + pass);
        const long long end = channel.EndFrame.load(std::memory_order_acquire);
        if (first >= end) {
            channel.State.store(ChannelFinished, std::memory_order_release);
            break;
        }
        long long readable = end;
        if (channel.Ring) {
            const long long written = channel.Written.load(std::memory_order_acquire);
            if (written < readable) readable = written;
        }
        const int count = readable - first < pass ? int(readable - first) : pass;
        if (count <= 0) break; // the reader is behind
        if (!channel.Ring) {
            decode_wav_frames(format, channel.Image + first * format.BlockAlign, count, Layer.Source);
        } else {
            const long long at = first % channel.RingFrames;
            const int head = channel.RingFrames - at < count ? int(channel.RingFrames - at) : count;
            decode_wav_frames(format, channel.Ring + at * format.BlockAlign, head, Layer.Source);
            if (head < count) decode_wav_frames(format, channel.Ring, count - head, Layer.Source + 2 * head);
        }
        for (int i = 0; i < 2 * count; ++i) sum[2 * done + i] += Layer.Source[i];
        channel.Position += count;
        done += count;
    }
    if (channel.Ring) {
        channel.Consumed.store(channel.Position, std::memory_order_release);
        const long long held = channel.Written.load(std::memory_order_relaxed) - channel.Position;
        if (channel.RingFrames - held >= channel.RefillFrames) SDL_SemPost(channel.Wake);
    }
}

static void mix_module(Channel& channel, int* sum, int frames) {
    size_t made = openmpt_module_read_interleaved_stereo(channel.Module, Layer.Rate, size_t(frames),
                                                         Layer.ModuleFrames);
    for (size_t i = 0; i < made * 2; ++i) sum[i] += Layer.ModuleFrames[i];
    channel.Position += (long long)made;
    if (made < size_t(frames)) channel.State.store(ChannelFinished, std::memory_order_release);
}

void audio_mix(short* stereo, int frames) {
    while (frames > 0) {
        const int pass = frames < MixChunkFrames ? frames : MixChunkFrames;
        std::memset(Layer.Sum, 0, sizeof(int) * 2 * size_t(pass));
        for (Channel& channel : Layer.Channels) {
            if (channel.State.load(std::memory_order_acquire) != ChannelPlaying) continue;
            if (channel.Kind == KindModule) {
                mix_module(channel, Layer.Sum, pass);
            } else {
                mix_stream(channel, Layer.Sum, pass);
            }
        }
        for (int i = 0; i < pass * 2; ++i) {
            int value = Layer.Sum[i];
            stereo[i] = short(value > 32767 ? 32767 : value < -32768 ? -32768 : value);
        }
        stereo += pass * 2;
        frames -= pass;
    }
}

static void SDLCALL device_callback(void* user, Uint8* bytes, int size) {
    (void)user;
    audio_mix(reinterpret_cast<short*>(bytes), size / 4);
}

// Reads `frames` frames from the file into the ring at stream frame `at`; returns the frames read.
static long long read_frames(Channel& channel, long long at, long long frames) {
    const int block = channel.Format.BlockAlign;
    long long done = 0;
    while (done < frames) {
        long long slot = (at + done) % channel.RingFrames;
        long long run = channel.RingFrames - slot;
        if (run > frames - done) run = frames - done;
        size_t got = std::fread(channel.Ring + slot * block, size_t(block), size_t(run), channel.File);
        done += (long long)got;
        if ((long long)got < run) break;
    }
    return done;
}

// Takes up to `frames` source frames of a resampled stream from its file or image, decoded to 16-bit stereo
// in `stereo`; returns how many (0 at the end of the source, or when the file turns out shorter).
static int read_source(Channel& channel, short* stereo, int frames) {
    const WavFormat& format = channel.Format;
    const long long left = format.DataBytes / format.BlockAlign - channel.SourceRead;
    if (left < frames) frames = int(left);
    if (frames <= 0) return 0;
    const unsigned char* bytes = channel.Buffers->Raw;
    if (channel.Kind == KindMemoryStream) {
        bytes = channel.Image + channel.SourceRead * format.BlockAlign;
    } else {
        frames =
            int(std::fread(channel.Buffers->Raw, size_t(format.BlockAlign), size_t(frames), channel.File));
    }
    decode_wav_frames(format, bytes, frames, stereo);
    channel.SourceRead += frames;
    return frames;
}

// Feeds the resampler once and appends what it gives to the ring, which must have room for
// ResamplePieceFrames frames. 0 once the stream's last frame is in the ring (EndFrame then holds the length).
static int resample_piece(Channel& channel) {
    ResampleBuffers& buffers = *channel.Buffers;
    if (channel.InUsed == channel.InHeld && !channel.SourceDone) {
        channel.InHeld = read_source(channel, buffers.In, ResamplePieceFrames);
        channel.InUsed = 0;
        channel.SourceDone = channel.InHeld == 0;
    }
    // A null input tells the resampler that the source has ended: it then gives out what it still holds.
    const short* in = channel.SourceDone ? nullptr : buffers.In + 2 * channel.InUsed;
    size_t used = 0;
    size_t made = 0;
    soxr_error_t error = soxr_process(channel.Resampler, in, size_t(channel.InHeld - channel.InUsed), &used,
                                      buffers.Out, ResamplePieceFrames, &made);
    if (error) made = 0;
    channel.InUsed += int(used);
    long long written = channel.Written.load(std::memory_order_relaxed);
    const long long at = written % channel.RingFrames;
    const long long head =
        channel.RingFrames - at < (long long)made ? channel.RingFrames - at : (long long)made;
    std::memcpy(channel.Ring + at * 4, buffers.Out, size_t(head) * 4);
    std::memcpy(channel.Ring, buffers.Out + 2 * head, (made - size_t(head)) * 4);
    written += (long long)made;
    channel.Written.store(written, std::memory_order_release);
    if (error || (channel.SourceDone && made == 0)) {
        channel.EndFrame.store(written, std::memory_order_release);
        return 0;
    }
    return 1;
}

static long long ring_room(Channel& channel) {
    return channel.RingFrames - (channel.Written.load(std::memory_order_relaxed) -
                                 channel.Consumed.load(std::memory_order_acquire));
}

static void read_ahead_resampled(Channel& channel) {
    while (!channel.ReaderQuit.load(std::memory_order_acquire)) {
        if (ring_room(channel) < channel.RefillFrames) {
            SDL_SemWaitTimeout(channel.Wake, 100);
            continue;
        }
        if (!resample_piece(channel)) break;
    }
}

static void read_ahead(Channel& channel) {
    const long long piece = channel.RefillFrames;
    long long written = channel.Written.load();
    while (!channel.ReaderQuit.load(std::memory_order_acquire)) {
        const long long end = channel.EndFrame.load();
        if (written >= end) break;
        const long long room =
            channel.RingFrames - (written - channel.Consumed.load(std::memory_order_acquire));
        const long long want = end - written < piece ? end - written : piece;
        if (room < want) {
            SDL_SemWaitTimeout(channel.Wake, 100);
            continue;
        }
        const long long got = read_frames(channel, written, want);
        written += got;
        channel.Written.store(written, std::memory_order_release);
        if (got < want) {
            channel.EndFrame.store(written, std::memory_order_release);
            break;
        }
    }
}

static int reader_main(void* data) {
    Channel& channel = *static_cast<Channel*>(data);
    if (channel.Resampler) {
        read_ahead_resampled(channel);
    } else {
        read_ahead(channel);
    }
    return 0;
}

static void stop_reader(Channel& channel) {
    if (!channel.Reader) return;
    channel.ReaderQuit.store(1, std::memory_order_release);
    SDL_SemPost(channel.Wake);
    SDL_WaitThread(channel.Reader, nullptr);
    channel.Reader = nullptr;
    channel.ReaderQuit.store(0);
}

// Puts a resampled stream back at its first frame: makes its first output frames now, so playback starts
// without waiting, and leaves the rest to the reader thread. 0 when the reader cannot start.
static int rewind_resampled_stream(Channel& channel) {
    stop_reader(channel);
    channel.Position = 0;
    channel.Consumed.store(0);
    channel.Written.store(0);
    channel.EndFrame.store(EndNotKnown);
    channel.SourceRead = 0;
    channel.InHeld = 0;
    channel.InUsed = 0;
    channel.SourceDone = 0;
    soxr_clear(channel.Resampler);
    if (channel.File && fseeko(channel.File, channel.Format.DataOffset, SEEK_SET) != 0)
        channel.SourceDone = 1;
    while (channel.Written.load() < ResamplePrefillFrames) {
        if (!resample_piece(channel)) return 1;
    }
    channel.Reader = SDL_CreateThread(reader_main, "zavov-wav-resampler", &channel);
    return channel.Reader != nullptr;
}

// Puts a file stream back at its first frame: fills the whole ring now, so playback starts without waiting
// for the disk, and leaves the rest to the reader thread. 0 when the reader cannot start.
static int rewind_file_stream(Channel& channel) {
    if (channel.Resampler) return rewind_resampled_stream(channel);
    stop_reader(channel);
    const WavFormat& format = channel.Format;
    channel.Position = 0;
    channel.Consumed.store(0);
    channel.Written.store(0);
    long long end = format.DataBytes / format.BlockAlign;
    if (fseeko(channel.File, format.DataOffset, SEEK_SET) != 0) end = 0;
    const long long want = end < channel.RingFrames ? end : channel.RingFrames;
    const long long got = read_frames(channel, 0, want);
    if (got < want) end = got;
    channel.EndFrame.store(end);
    channel.Written.store(got);
    if (got >= end) return 1;
    channel.Reader = SDL_CreateThread(reader_main, "zavov-wav-reader", &channel);
    return channel.Reader != nullptr;
}

// Stops whatever a channel holds and frees its slot.
static void release_channel(Channel& channel) {
    set_state(channel, ChannelStopped);
    stop_reader(channel);
    if (channel.Wake) SDL_DestroySemaphore(channel.Wake);
    if (channel.File) std::fclose(channel.File);
    if (channel.Module) openmpt_module_destroy(channel.Module);
    if (channel.Resampler) soxr_delete(channel.Resampler);
    channel.Resampler = nullptr;
    channel.Wake = nullptr;
    channel.File = nullptr;
    channel.Module = nullptr;
    channel.Image = nullptr;
    set_state(channel, ChannelFree);
}

// Gives a stream in slot `slot` its ring and, when its rate is not the output's, a resampler: soxr at its
// high quality, one thread, 16-bit stereo in and out. Dither stays off so that a stream always plays the
// same samples. 0 when the resampler cannot be made.
static int prepare_ring(int slot) {
    Channel& channel = Layer.Channels[slot];
    channel.MixFormat = channel.Format;
    channel.Ring = Rings[slot];
    channel.RingFrames = RingBytes / channel.Format.BlockAlign;
    channel.RefillFrames = PieceBytes / channel.Format.BlockAlign;
    if (channel.Format.SampleRate == Layer.Rate) return 1;
    WavFormat& mix = channel.MixFormat;
    mix.Channels = 2;
    mix.SampleRate = Layer.Rate;
    mix.BitsPerSample = 16;
    mix.SampleType = WavSamplePcm;
    mix.BlockAlign = 4;
    mix.DataOffset = 0;
    mix.DataBytes = 0;
    channel.RingFrames = RingBytes / mix.BlockAlign;
    channel.RefillFrames = ResamplePieceFrames;
    channel.Buffers = &Staging[slot];
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER;
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    channel.Resampler =
        soxr_create(channel.Format.SampleRate, Layer.Rate, 2, &error, &io, &quality, &runtime);
    if (error) channel.Resampler = nullptr;
    return channel.Resampler != nullptr;
}

static int open_output(int device, int rate, int flags) {
    if (Layer.Output != OutputNone) return 1;
    if (device != AudioDefaultDevice || flags != 0 || rate < MinRate || rate > WavMaxSampleRate) return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want;
    SDL_AudioSpec have;
    std::memset(&want, 0, sizeof want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = DeviceFrames;
    want.callback = device_callback;
    // No changes allowed: SDL converts to whatever the hardware wants, and the mixer always writes this
    // format.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    Layer.Output = OutputDevice;
    Layer.Rate = rate;
    Layer.Device = id;
    SDL_PauseAudioDevice(id, 0);
    return 1;
}

int audio_init(int device, int rate, int flags) {
    int ready = open_output(device, rate, flags);
    log_call(AudioCallInit, ready);
    return ready;
}

int audio_init_offline(int rate) {
    if (Layer.Output != OutputNone) return Layer.Output == OutputOffline && Layer.Rate == rate;
    if (rate < MinRate || rate > WavMaxSampleRate) return 0;
    Layer.Output = OutputOffline;
    Layer.Rate = rate;
    return 1;
}

static AudioHandle open_file_stream(const char* path) {
    if (Layer.Output == OutputNone || !path) return 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    long long size = -1;
    if (fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    WavScan scan;
    wav_scan_begin(scan, size);
    WavScanResult result = size < 0 ? WavScanRefused : WavScanMore;
    while (result == WavScanMore) {
        unsigned char window[WavScanWindow];
        size_t got = 0;
        if (fseeko(file, scan.Offset, SEEK_SET) == 0) got = std::fread(window, 1, sizeof window, file);
        result = wav_scan_step(scan, window, int(got));
    }
    int slot = result == WavScanDone ? claim_slot(KindFileStream) : -1;
    if (slot < 0) {
        std::fclose(file);
        return 0;
    }
    Channel& channel = Layer.Channels[slot];
    channel.Format = scan.Format;
    channel.File = file;
    channel.Wake = SDL_CreateSemaphore(0);
    channel.State.store(ChannelStopped);
    if (!channel.Wake || !prepare_ring(slot) || !rewind_file_stream(channel)) {
        release_channel(channel);
        return 0;
    }
    return handle_of(slot);
}

AudioHandle audio_stream_create_file(const char* path, int flags) {
    (void)flags; // no stream flags are defined: a stream plays once
    AudioHandle handle = open_file_stream(path);
    log_call(AudioCallStreamFile, int(handle));
    return handle;
}

static AudioHandle open_memory_stream(const unsigned char* image, long long size) {
    WavFormat format;
    if (Layer.Output == OutputNone || !image || !parse_wav(image, size, format)) return 0;
    int slot = claim_slot(KindMemoryStream);
    if (slot < 0) return 0;
    Channel& channel = Layer.Channels[slot];
    channel.Format = format;
    channel.MixFormat = format;
    channel.Image = image + format.DataOffset;
    channel.EndFrame.store(format.DataBytes / format.BlockAlign);
    channel.State.store(ChannelStopped);
    if (format.SampleRate == Layer.Rate) return handle_of(slot);
    // At another rate the image is resampled on a reader thread into a ring, like a file.
    channel.Wake = SDL_CreateSemaphore(0);
    if (!channel.Wake || !prepare_ring(slot) || !rewind_resampled_stream(channel)) {
        release_channel(channel);
        return 0;
    }
    return handle_of(slot);
}

AudioHandle audio_stream_create_memory(const unsigned char* image, long long size) {
    AudioHandle handle = open_memory_stream(image, size);
    log_call(AudioCallStreamMemory, int(handle));
    return handle;
}

static size_t module_read(void* stream, void* destination, size_t bytes) {
    return std::fread(destination, 1, bytes, static_cast<FILE*>(stream));
}

static int module_seek(void* stream, int64_t offset, int whence) {
    int origin = whence == OPENMPT_STREAM_SEEK_SET   ? SEEK_SET
                 : whence == OPENMPT_STREAM_SEEK_CUR ? SEEK_CUR
                                                     : SEEK_END;
    return fseeko(static_cast<FILE*>(stream), offset, origin) == 0 ? 0 : -1;
}

static int64_t module_tell(void* stream) {
    return ftello(static_cast<FILE*>(stream));
}

static AudioHandle open_module(const char* path, int flags, int rate) {
    if (Layer.Output == OutputNone || !path || rate != Layer.Rate) return 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) return 0;
    openmpt_stream_callbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.read = module_read;
    callbacks.seek = module_seek;
    callbacks.tell = module_tell;
    // The library must stay quiet: a file it cannot load is an ordinary outcome here, not a message.
    openmpt_module* module =
        openmpt_module_create2(callbacks, file, openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
                               nullptr, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!module) return 0;
    int slot = claim_slot(KindModule);
    if (slot < 0) {
        openmpt_module_destroy(module);
        return 0;
    }
    openmpt_module_set_repeat_count(module, (flags & AudioModuleLoop) ? -1 : 0);
    // -1 is the library's normal ramping; 0 turns it off.
    openmpt_module_set_render_param(module, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH,
                                    (flags & AudioModuleRamp) ? -1 : 0);
    // Dither adds random noise to 16-bit output; without it the same module always renders the same samples.
    openmpt_module_ctl_set_integer(module, "dither", 0);
    Channel& channel = Layer.Channels[slot];
    channel.Module = module;
    channel.State.store(ChannelStopped);
    return handle_of(slot);
}

AudioHandle audio_module_load(const char* path, int flags, int rate) {
    AudioHandle handle = open_module(path, flags, rate);
    log_call(AudioCallModuleLoad, int(handle));
    return handle;
}

static int play_channel(AudioHandle handle, int restart) {
    Channel* channel = find_channel(handle);
    if (!channel) return 0;
    if (restart || channel->State.load() == ChannelFinished) {
        // Stopped first: the position is the mixer's to change while the channel plays.
        set_state(*channel, ChannelStopped);
    }
    // A channel that has not moved yet (just loaded) is already at its start; a file stream keeps its ring.
    const int moved = channel->Position != 0;
    if (channel->State.load() == ChannelStopped && moved) {
        if (channel->Kind == KindFileStream) {
            if (!rewind_file_stream(*channel)) return 0;
        } else if (channel->Resampler) {
            if (!rewind_resampled_stream(*channel)) return 0;
        } else if (channel->Kind == KindModule) {
            openmpt_module_set_position_seconds(channel->Module, 0.0);
        }
        channel->Position = 0;
    }
    set_state(*channel, ChannelPlaying);
    return 1;
}

int audio_channel_play(AudioHandle handle, int restart) {
    int played = play_channel(handle, restart);
    log_call(AudioCallPlay, played);
    return played;
}

int audio_channel_is_playing(AudioHandle handle) {
    Channel* channel = find_channel(handle);
    return channel && channel->State.load() == ChannelPlaying;
}

void audio_channel_free(AudioHandle handle) {
    Channel* channel = find_channel(handle);
    log_call(AudioCallFree, channel != nullptr);
    if (channel) release_channel(*channel);
}

int audio_start() {
    int started = Layer.Output != OutputNone;
    if (Layer.Output == OutputDevice) SDL_PauseAudioDevice(Layer.Device, 0);
    log_call(AudioCallStart, started);
    return started;
}

void audio_shutdown() {
    if (Layer.Output == OutputDevice) SDL_CloseAudioDevice(Layer.Device);
    const int had_device = Layer.Output == OutputDevice;
    Layer.Output = OutputNone;
    Layer.Device = 0;
    for (Channel& channel : Layer.Channels) {
        if (channel.State.load() != ChannelFree) release_channel(channel);
    }
    if (had_device) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    Layer.Rate = 0;
    Layer.Log.Count = 0;
}

const AudioCallLog& audio_call_log() {
    return Layer.Log;
}
