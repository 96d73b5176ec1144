#include "audio/audio_layer.h"

#include "audio/audio_module.h"
#include "audio/audio_output.h"
#include "audio/audio_resampler.h"
#include "audio/wav.h"

#include <pthread.h>
#include <semaphore.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

// Bytes of read-ahead per file stream: about 6 s of 16-bit stereo at 44.1 kHz, so a slow disk or a busy
// machine has seconds of slack before the mixer runs dry.
constexpr int RingBytes = 1 << 20;
// The reader thread refills in pieces of this size, so each file read is large and rare.
constexpr int PieceBytes = 64 << 10;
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
    OutputDevice = 1,  // the system's output device pulls the mix on its own thread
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
    KindModule = 3,       // a tracker module rendered by the module decoder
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
    long long StartFrame;            // where play puts a stopped stream: 0, or where the last seek put it
    const unsigned char* Image;      // first frame of a memory stream
    FILE* File;                      // the file of a file stream
    pthread_t Reader;                // the file stream's read-ahead thread, while ReaderRunning is 1
    int ReaderRunning;               // 1 from the reader's start until it is joined
    sem_t Wake;                      // posted by the mixer when the ring has room for a piece
    int WakeReady;                   // 1 while Wake is initialised
    std::atomic<int> ReaderQuit;     // 1 asks the reader thread to return
    std::atomic<long long> Written;  // frames the reader has put in the ring, counted from the data start
    std::atomic<long long> Consumed; // frames the mixer is done with
    std::atomic<long long> EndFrame; // frames in the stream; lowered when the file turns out shorter
    unsigned char* Ring;             // RingFrames whole frames; null for a memory stream at the output rate
    long long RingFrames;            // ring capacity in frames
    long long RefillFrames;          // the room the reader waits for before it adds frames
    AudioResampler* Resampler;       // converts the source to the output rate; null when the rates agree
    ResampleBuffers* Buffers;        // the resampler's staging (resampled streams only)
    long long SourceRead;            // source frames taken from the file or image so far
    int InHeld;                      // decoded source frames in Buffers->In
    int InUsed;                      // of which the resampler has taken this many
    int SourceDone;                  // 1 once the source is used up and the resampler is draining
    AudioModule* Module;             // the module of a module channel
};

struct AudioLayer {
    int Output;          // OutputKind
    int Rate;            // output frames per second
    unsigned Generation; // handed to the next channel created
    Channel Channels[AudioMaxChannels];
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

static void lock_mixer() {
    if (Layer.Output == OutputDevice) output_lock();
}

static void unlock_mixer() {
    if (Layer.Output == OutputDevice) output_unlock();
}

static void wake_reader(Channel& channel) {
    if (channel.WakeReady) sem_post(&channel.Wake);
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
        channel.StartFrame = 0;
        channel.Image = nullptr;
        channel.File = nullptr;
        channel.ReaderRunning = 0;
        channel.WakeReady = 0;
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
        wake_reader(channel);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
        if (channel.RingFrames - held >= channel.RefillFrames) wake_reader(channel);
    }
}

static void mix_module(Channel& channel, int* sum, int frames) {
    int made = module_render(channel.Module, Layer.Rate, frames, Layer.ModuleFrames);
    for (int i = 0; i < made * 2; ++i) sum[i] += Layer.ModuleFrames[i];
    channel.Position += made;
    if (made < frames) channel.State.store(ChannelFinished, std::memory_order_release);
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

// Waits up to 100 ms for the mixer to say the ring has room.
static void wait_for_room(Channel& channel) {
    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_nsec += 100 * 1000 * 1000;
    if (until.tv_nsec >= 1000 * 1000 * 1000) {
        until.tv_nsec -= 1000 * 1000 * 1000;
        until.tv_sec += 1;
    }
    while (sem_timedwait(&channel.Wake, &until) != 0 && errno == EINTR) {
    }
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
    int used = 0;
    int made = resampler_run(channel.Resampler, in, channel.InHeld - channel.InUsed, &used, buffers.Out,
                             ResamplePieceFrames);
    const int failed = made < 0;
    if (failed) made = 0;
    channel.InUsed += used;
    long long written = channel.Written.load(std::memory_order_relaxed);
    const long long at = written % channel.RingFrames;
    const int head = channel.RingFrames - at < made ? int(channel.RingFrames - at) : made;
    std::memcpy(channel.Ring + at * 4, buffers.Out, size_t(head) * 4);
    std::memcpy(channel.Ring, buffers.Out + 2 * head, size_t(made - head) * 4);
    written += made;
    channel.Written.store(written, std::memory_order_release);
    if (failed || (channel.SourceDone && made == 0)) {
        channel.EndFrame.store(written, std::memory_order_release);
        return 0;
    }
    return 1;
}

static void read_ahead_resampled(Channel& channel) {
    while (!channel.ReaderQuit.load(std::memory_order_acquire)) {
        const long long room = channel.RingFrames - (channel.Written.load(std::memory_order_relaxed) -
                                                     channel.Consumed.load(std::memory_order_acquire));
        if (room < channel.RefillFrames) {
            wait_for_room(channel);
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
            wait_for_room(channel);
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

static void* reader_main(void* data) {
    Channel& channel = *static_cast<Channel*>(data);
    if (channel.Resampler) {
        read_ahead_resampled(channel);
    } else {
        read_ahead(channel);
    }
    return nullptr;
}

static void stop_reader(Channel& channel) {
    if (!channel.ReaderRunning) return;
    channel.ReaderQuit.store(1, std::memory_order_release);
    wake_reader(channel);
    pthread_join(channel.Reader, nullptr);
    channel.ReaderRunning = 0;
    channel.ReaderQuit.store(0);
}

// Puts a resampled stream at output frame `frame` (the source frame at the same time): makes its first
// output frames now, so playback starts without waiting, and leaves the rest to the reader thread. 0 when
// the reader cannot start.
static int position_resampled_stream(Channel& channel, long long frame) {
    stop_reader(channel);
    const WavFormat& format = channel.Format;
    long long source = frame * format.SampleRate / Layer.Rate;
    const long long source_frames = format.DataBytes / format.BlockAlign;
    if (source > source_frames) source = source_frames;
    channel.Position = frame;
    channel.Consumed.store(frame);
    channel.Written.store(frame);
    channel.EndFrame.store(EndNotKnown);
    channel.SourceRead = source;
    channel.InHeld = 0;
    channel.InUsed = 0;
    channel.SourceDone = 0;
    resampler_reset(channel.Resampler);
    if (channel.File && fseeko(channel.File, format.DataOffset + source * format.BlockAlign, SEEK_SET) != 0)
        channel.SourceDone = 1;
    while (channel.Written.load() < frame + ResamplePrefillFrames) {
        if (!resample_piece(channel)) return 1;
    }
    channel.ReaderRunning = pthread_create(&channel.Reader, nullptr, reader_main, &channel) == 0;
    return channel.ReaderRunning;
}

// Puts a file stream at frame `frame` (at most its end): fills the whole ring now, so playback starts without
// waiting for the disk, and leaves the rest to the reader thread. 0 when the reader cannot start.
static int position_file_stream(Channel& channel, long long frame) {
    if (channel.Resampler) return position_resampled_stream(channel, frame);
    stop_reader(channel);
    const WavFormat& format = channel.Format;
    long long end = format.DataBytes / format.BlockAlign;
    if (frame > end) frame = end;
    channel.Position = frame;
    channel.Consumed.store(frame);
    channel.Written.store(frame);
    if (fseeko(channel.File, format.DataOffset + frame * format.BlockAlign, SEEK_SET) != 0) end = frame;
    const long long want = end - frame < channel.RingFrames ? end - frame : channel.RingFrames;
    const long long got = read_frames(channel, frame, want);
    if (got < want) end = frame + got;
    channel.EndFrame.store(end);
    channel.Written.store(frame + got);
    if (frame + got >= end) return 1;
    channel.ReaderRunning = pthread_create(&channel.Reader, nullptr, reader_main, &channel) == 0;
    return channel.ReaderRunning;
}

// Stops whatever a channel holds and frees its slot.
static void release_channel(Channel& channel) {
    set_state(channel, ChannelStopped);
    stop_reader(channel);
    if (channel.WakeReady) sem_destroy(&channel.Wake);
    if (channel.File) std::fclose(channel.File);
    if (channel.Module) module_close(channel.Module);
    if (channel.Resampler) resampler_close(channel.Resampler);
    channel.Resampler = nullptr;
    channel.WakeReady = 0;
    channel.File = nullptr;
    channel.Module = nullptr;
    channel.Image = nullptr;
    set_state(channel, ChannelFree);
}

// Gives a stream in slot `slot` its ring and, when its rate is not the output's, a resampler; the ring then
// holds 16-bit stereo at the output rate. 0 when no resampler can be made.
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
    channel.Resampler = resampler_open(channel.Format.SampleRate, Layer.Rate);
    return channel.Resampler != nullptr;
}

static int open_output(int device, int rate, int flags) {
    if (Layer.Output != OutputNone) return 1;
    if (device != AudioDefaultDevice || flags != 0 || rate < MinRate || rate > WavMaxSampleRate) return 0;
    // The rate is set first: the output pulls as soon as it opens.
    Layer.Rate = rate;
    if (!output_open(rate, audio_mix)) {
        Layer.Rate = 0;
        return 0;
    }
    Layer.Output = OutputDevice;
    return 1;
}

int audio_init(int device, int rate, int flags) {
    return open_output(device, rate, flags);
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
    channel.WakeReady = sem_init(&channel.Wake, 0, 0) == 0;
    channel.State.store(ChannelStopped);
    if (!channel.WakeReady || !prepare_ring(slot) || !position_file_stream(channel, 0)) {
        release_channel(channel);
        return 0;
    }
    return handle_of(slot);
}

AudioHandle audio_stream_create_file(const char* path, int flags) {
    (void)flags; // no stream flags are defined: a stream plays once
    return open_file_stream(path);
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
    channel.WakeReady = sem_init(&channel.Wake, 0, 0) == 0;
    if (!channel.WakeReady || !prepare_ring(slot) || !position_resampled_stream(channel, 0)) {
        release_channel(channel);
        return 0;
    }
    return handle_of(slot);
}

AudioHandle audio_stream_create_memory(const unsigned char* image, long long size) {
    return open_memory_stream(image, size);
}

static AudioHandle open_module(const char* path, int flags, int rate) {
    if (Layer.Output == OutputNone || !path || rate != Layer.Rate) return 0;
    AudioModule* module = module_open(path, (flags & AudioModuleLoop) != 0, (flags & AudioModuleRamp) != 0);
    if (!module) return 0;
    int slot = claim_slot(KindModule);
    if (slot < 0) {
        module_close(module);
        return 0;
    }
    Channel& channel = Layer.Channels[slot];
    channel.Module = module;
    channel.State.store(ChannelStopped);
    return handle_of(slot);
}

AudioHandle audio_module_load(const char* path, int flags, int rate) {
    return open_module(path, flags, rate);
}

static int play_channel(AudioHandle handle, int restart) {
    Channel* channel = find_channel(handle);
    if (!channel) return 0;
    if (restart || channel->State.load() == ChannelFinished) {
        // Stopped first: the position is the mixer's to change while the channel plays.
        set_state(*channel, ChannelStopped);
        channel->StartFrame = 0;
    }
    // A channel that has not moved yet (just loaded, or just moved by a seek) is already where it starts; a
    // file stream keeps its ring.
    const int moved = channel->Position != channel->StartFrame;
    if (channel->State.load() == ChannelStopped && moved) {
        if (channel->Kind == KindFileStream) {
            if (!position_file_stream(*channel, channel->StartFrame)) return 0;
        } else if (channel->Resampler) {
            if (!position_resampled_stream(*channel, channel->StartFrame)) return 0;
        } else if (channel->Kind == KindModule) {
            module_rewind(channel->Module);
        }
        channel->Position = channel->StartFrame;
    }
    set_state(*channel, ChannelPlaying);
    return 1;
}

int audio_channel_play(AudioHandle handle, int restart) {
    return play_channel(handle, restart);
}

int audio_stream_seek(AudioHandle handle, long long frame) {
    Channel* channel = find_channel(handle);
    if (!channel || channel->Kind == KindModule || frame < 0) return 0;
    set_state(*channel, ChannelStopped);
    if (channel->Kind == KindFileStream) {
        if (!position_file_stream(*channel, frame)) return 0;
    } else if (channel->Resampler) {
        if (!position_resampled_stream(*channel, frame)) return 0;
    } else {
        const long long end = channel->Format.DataBytes / channel->Format.BlockAlign;
        channel->Position = frame < end ? frame : end;
    }
    channel->StartFrame = channel->Position;
    return 1;
}

int audio_channel_is_playing(AudioHandle handle) {
    Channel* channel = find_channel(handle);
    return channel && channel->State.load() == ChannelPlaying;
}

void audio_channel_free(AudioHandle handle) {
    Channel* channel = find_channel(handle);
    if (channel) release_channel(*channel);
}

int audio_start() {
    // The output has pulled since it opened; there is nothing to resume.
    return Layer.Output != OutputNone;
}

void audio_shutdown() {
    if (Layer.Output == OutputDevice) output_close();
    Layer.Output = OutputNone;
    for (Channel& channel : Layer.Channels) {
        if (channel.State.load() != ChannelFree) release_channel(channel);
    }
    Layer.Rate = 0;
}
