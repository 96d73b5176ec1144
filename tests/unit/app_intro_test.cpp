// The window procedure, the frame loop and the start-up sequence, run on a fake platform that logs
// every call it gets.
#include "app/intro.h"
#include "app/window.h"
#include "audio/wav.h"
#include "platform/platform.h"
#include "show/show_state.h"
#include "tests/unit/audio_test_wav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// Holds the script and the record for the fake platform. Every fake below reads and writes this
// one shared object.
struct FakeRun {
    std::vector<std::string> Log;                         // every call, in order
    std::vector<unsigned> Clock;                          // successive clock readings
    size_t ClockReads = 0;                                // readings taken so far
    // The key is a 0-based clock reading. Arrives[1] puts its messages in the queue while the
    // second reading is being taken, which stands in for input arriving between frames.
    std::map<size_t, std::vector<WindowMessage>> Arrives; // messages queued at the n-th clock reading
    std::deque<WindowMessage> Queue;                      // messages waiting for a peek
    int WindowInitResult = 1;
    int IntroInitResult = 1;
    int PlayResult = 1;
    // Start-up never stores QualityCount, so a match shows the quality was set before the window
    // opened.
    Quality QualityAtWindowInit = QualityCount; // what start-up had stored by then
    int ChunkCounterAtWindowInit = -1;          // shows whether the record was reset first
    bool PlayGotHeader = false;                 // the image handed over starts with the header
    WindowRequest Requested = {};               // what start-up asked of the window
};

// Platform entries are plain function pointers with no context argument, so the fakes share this
// global. SetUp replaces it with a fresh one.
FakeRun Fake;

const char* kind_name(MessageKind kind) {
    switch (kind) {
    case MessageQuit:
        return "quit";
    case MessageClose:
        return "close";
    case MessageDestroy:
        return "destroy";
    case MessageKeyDown:
        return "keydown";
    case MessageChar:
        return "char";
    case MessageSize:
        return "size";
    case MessageSysCommand:
        return "syscommand";
    case MessageOther:
        return "other";
    }
    return "?";
}

// Takes a snapshot of the request and of two show fields at the moment the window opens. This lets
// the start-up test check what was stored before that call.
int fake_window_open(WindowInfo* window, const WindowRequest& request) {
    (void)window;
    Fake.Log.push_back("window_init");
    Fake.Requested = request;
    Fake.QualityAtWindowInit = Show.Gpu.BuildQuality;
    Fake.ChunkCounterAtWindowInit = Show.Gpu.ChunkCounter;
    return Fake.WindowInitResult;
}
void fake_window_close(WindowInfo* window) {
    (void)window;
    Fake.Log.push_back("window_end");
}
// Returns 0 on an empty queue. Otherwise it pops the front message, the way a non-blocking peek
// does.
int fake_peek_message(WindowMessage* message) {
    if (Fake.Queue.empty()) return 0;
    *message = Fake.Queue.front();
    Fake.Queue.pop_front();
    Fake.Log.push_back(std::string("peek ") + kind_name(message->Kind));
    return 1;
}
// The quit goes to the back of the queue. Messages that were already waiting are therefore peeked
// before it in the same drain.
void fake_post_quit() {
    Fake.Log.push_back("post_quit");
    Fake.Queue.push_back({MessageQuit, 0, 0});
}
// Returns 7, so a test can tell a message passed on to the default procedure (7) from one the
// procedure handled itself (0).
std::int64_t fake_default_proc(const WindowMessage& message) {
    Fake.Log.push_back(std::string("default ") + kind_name(message.Kind));
    return 7;
}
void fake_set_viewport(int width, int height) {
    Fake.Log.push_back("viewport " + std::to_string(width) + "x" + std::to_string(height));
}
// Arrivals for this reading are queued before the time is returned. The frame that reads the clock
// therefore sees them in its own drain.
unsigned fake_clock_ms() {
    size_t read = Fake.ClockReads++;
    auto arriving = Fake.Arrives.find(read);
    if (arriving != Fake.Arrives.end())
        Fake.Queue.insert(Fake.Queue.end(), arriving->second.begin(), arriving->second.end());
    // Once the script runs out, a quit is queued and the last time is repeated.
    if (read < Fake.Clock.size()) return Fake.Clock[read];
    // A loop that should have ended keeps asking: end it so the test fails instead of hanging.
    Fake.Log.push_back("clock overrun");
    Fake.Queue.push_back({MessageQuit, 0, 0});
    return Fake.Clock.empty() ? 0 : Fake.Clock.back();
}
// Gives nullptr for every name and logs it, so any lookup would show up in the log.
void* fake_gl_lookup(const char* name) {
    Fake.Log.push_back(std::string("lookup ") + name);
    return nullptr;
}
void fake_sleep_ms(unsigned ms) {
    Fake.Log.push_back("sleep " + std::to_string(ms));
}
void fake_present(const WindowInfo& window) {
    (void)window;
    Fake.Log.push_back("present");
}
void fake_set_fullscreen(const WindowInfo& window, int on) {
    (void)window;
    Fake.Log.push_back("fullscreen " + std::to_string(on));
}
void fake_show_error(const char* text) {
    Fake.Log.push_back(std::string("box ") + text);
}
// PlayGotHeader is true only if the image is Show.SilentWave.Bytes itself and starts with
// SilentWaveHeader. Start-up must have copied the header into the show record before it played.
int fake_play_memory_wave(const unsigned char* image, int size) {
    Fake.Log.push_back("play " + std::to_string(size));
    Fake.PlayGotHeader =
        image == Show.SilentWave.Bytes && std::memcmp(image, SilentWaveHeader, SilentWaveHeaderSize) == 0;
    return Fake.PlayResult;
}
void fake_stop_memory_wave() {
    Fake.Log.push_back("stop_wave");
}
int fake_intro_init() {
    Fake.Log.push_back("intro_init");
    return Fake.IntroInitResult;
}
void fake_music_start() {
    Fake.Log.push_back("music_start");
}
void fake_render_frame(int t) {
    Fake.Log.push_back("render " + std::to_string(t));
}

// The initializer is positional, so the fakes must stay in the order of Platform's fields.
const Platform FakePlatform = {
    fake_window_open,      fake_window_close, fake_gl_lookup, fake_peek_message,   fake_post_quit,
    fake_default_proc,     fake_set_viewport, fake_clock_ms,  fake_sleep_ms,       fake_play_memory_wave,
    fake_stop_memory_wave, fake_show_error,   fake_present,   fake_set_fullscreen,
};

const IntroSteps FakeSteps = {fake_intro_init, fake_music_start, fake_render_frame};

// Height goes in bits 16 and up, width in the low bits. For example, 1920x1080 gives 1080*65536 +
// 1920 = 70780800.
std::int64_t size_lparam(int width, int height) {
    return (static_cast<std::int64_t>(height) << 16) | width;
}

class AppIntro : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_show_state();
        Fake = FakeRun();
    }
};

using Log = std::vector<std::string>;

// ---- the window procedure ----

struct ProcRow {
    const char* Name;
    WindowMessage Message;
    std::int64_t Result;
    Log Calls;
};

// In each row, 0 means the procedure handled the message and 7 means it went to the default
// procedure. 0xF142 goes to the default, so the procedure matches the whole wParam without masking
// the low bits. A close posts quit but asks for nothing more.
TEST_F(AppIntro, WindowProcedureHandlesEveryRowOfItsTable) {
    const ProcRow rows[] = {
        {"screen saver refused", {MessageSysCommand, 0xF140, 0}, 0, {}},
        {"monitor power refused", {MessageSysCommand, 0xF170, 0}, 0, {}},
        {"screen saver with low bits is not masked",
         {MessageSysCommand, 0xF142, 0},
         7,
         {"default syscommand"}},
        {"other system command", {MessageSysCommand, 0xF060, 0}, 7, {"default syscommand"}},
        {"close posts quit, keeps window", {MessageClose, 0, 0}, 0, {"post_quit"}},
        {"destroy posts quit", {MessageDestroy, 0, 0}, 0, {"post_quit"}},
        {"escape key", {MessageKeyDown, 27, 0}, 0, {"post_quit"}},
        {"other key", {MessageKeyDown, 'A', 0}, 7, {"default keydown"}},
        {"escape character", {MessageChar, 27, 0}, 0, {"post_quit"}},
        {"other character", {MessageChar, 'q', 0}, 7, {"default char"}},
        {"size", {MessageSize, 0, size_lparam(1920, 1080)}, 7, {"viewport 1920x1080", "default size"}},
        {"small size", {MessageSize, 0, size_lparam(640, 480)}, 7, {"viewport 640x480", "default size"}},
        {"quit message", {MessageQuit, 0, 0}, 7, {"default quit"}},
        {"anything else", {MessageOther, 27, 0}, 7, {"default other"}},
    };
    for (const ProcRow& row : rows) {
        // Each row starts from a fresh fake, because SetUp runs once for the whole table.
        Fake = FakeRun();
        EXPECT_EQ(window_proc(FakePlatform, row.Message), row.Result) << row.Name;
        EXPECT_EQ(Fake.Log, row.Calls) << row.Name;
    }
}

// ---- the frame loop ----

TEST_F(AppIntro, FrameWithEscapeIsDrawnAndPresentedThenTheLoopEnds) {
    // Trace: reading 0 (1000) is the show's zero, so frame 0 is drawn. Reading 1 (1016) brings the
    // Escape. The drain posts and takes the quit, yet frame 16 is still drawn and presented. The
    // loop then ends after only 2 clock readings.
    Fake.Clock = {1000, 1016, 1033, 1050};
    Fake.Arrives[1] = {{MessageKeyDown, KeyEscape, 0}};
    run_frame_loop(FakePlatform, FakeSteps, 1000);
    Log expected = {"render 0",  "present",      "peek keydown", "post_quit",
                    "peek quit", "default quit", "render 16",    "present"};
    EXPECT_EQ(Fake.Log, expected);
    EXPECT_EQ(Fake.ClockReads, 2u);
}

// All three messages arrive at reading 0. The drain keeps peeking after the quit is posted, so the
// size and the other message are handled before the quit reaches the front. Only frame 0 is drawn.
TEST_F(AppIntro, DrainHandlesEveryMessageQueuedAfterTheQuit) {
    Fake.Clock = {0, 20};
    Fake.Arrives[0] = {{MessageClose, 0, 0}, {MessageSize, 0, size_lparam(800, 600)}, {MessageOther, 0, 0}};
    run_frame_loop(FakePlatform, FakeSteps, 0);
    Log expected = {"peek close",   "post_quit",  "peek size",     "viewport 800x600",
                    "default size", "peek other", "default other", "peek quit",
                    "default quit", "render 0",   "present"};
    EXPECT_EQ(Fake.Log, expected);
}

// Times 205000 and 205001 are still drawn. The loop stops after the first frame past 205000, so
// the fourth reading is never drawn.
TEST_F(AppIntro, ShowEndsAfterTheFirstFramePastItsLength) {
    Fake.Clock = {204999, 205000, 205001, 205002};
    run_frame_loop(FakePlatform, FakeSteps, 0);
    Log expected = {"render 204999", "present", "render 205000", "present", "render 205001", "present"};
    EXPECT_EQ(Fake.Log, expected);
}

TEST_F(AppIntro, ShowTimeWrapsWithTheClock) {
    // The start time sits 256 ms below the point where the unsigned clock wraps.
    const unsigned zero = 0xFFFFFF00u;
    Fake.Clock = {zero, 0x10u, zero + 205000u, zero + 205001u};
    run_frame_loop(FakePlatform, FakeSteps, zero);
    // 0x10 - 0xFFFFFF00 wraps to 0x110, which is 272. This shows that show time is an unsigned
    // difference from the start.
    Log expected = {"render 0",      "present", "render 272",    "present",
                    "render 205000", "present", "render 205001", "present"};
    EXPECT_EQ(Fake.Log, expected);
}

// ---- start-up and shutdown ----

struct StartRow {
    const char* Name;
    int WindowInit, IntroInit, Play;
    Log Calls;
};

// Each failure ends the window and then shows its box. run_intro returns 0 every time. No clock
// reading is taken, so the frame loop is never entered.
TEST_F(AppIntro, StartUpFailuresTearDownThenShowTheirBox) {
    // The played size is the whole image: the header plus its silent data.
    const std::string play = "play " + std::to_string(SilentWaveHeaderSize + SilentWaveDataSize);
    const StartRow rows[] = {
        {"window", 0, 1, 1, {"window_init", "window_end", "box window_init()!"}},
        {"gl entry missing", 1, 0, 1, {"window_init", "intro_init", "window_end", "box intro_init()!"}},
        {"no sound device",
         1,
         1,
         0,
         {"window_init", "intro_init", "music_start", play, "window_end", "box mzk???"}},
    };
    for (const StartRow& row : rows) {
        reset_show_state();
        Fake = FakeRun();
        Fake.WindowInitResult = row.WindowInit;
        Fake.IntroInitResult = row.IntroInit;
        Fake.PlayResult = row.Play;
        EXPECT_EQ(run_intro(FakePlatform, FakeSteps, QualityMedium), 0) << row.Name;
        EXPECT_EQ(Fake.Log, row.Calls) << row.Name;
        EXPECT_EQ(Fake.ClockReads, 0u) << row.Name;
    }
}

TEST_F(AppIntro, FullRunStartsSoundThenClockThenFramesAndEndsInOrder) {
    // The window-open snapshot must then read 0, which shows that run_intro resets the record
    // before it opens the window.
    Show.Gpu.ChunkCounter = 99; // left over from an earlier run
    // Reading 0 (5000) is the start time, taken after play. The first frame reads 5040, so it
    // draws frame 40.
    Fake.Clock = {5000, 5040};
    // Escape pressed during the loading bar waits in the queue until the first frame.
    Fake.Arrives[0] = {{MessageKeyDown, KeyEscape, 0}};
    EXPECT_EQ(run_intro(FakePlatform, FakeSteps, QualityLow), 0);
    const std::string play = "play " + std::to_string(SilentWaveHeaderSize + SilentWaveDataSize);
    // Shutdown stops the wave before the window ends.
    Log expected = {"window_init", "intro_init",   "music_start", play,      "peek keydown", "post_quit",
                    "peek quit",   "default quit", "render 40",   "present", "stop_wave",    "window_end"};
    EXPECT_EQ(Fake.Log, expected);
    EXPECT_STREQ(Fake.Requested.Title, "ZAVOV");
    EXPECT_EQ(Fake.Requested.Width, 1920);
    EXPECT_EQ(Fake.Requested.Height, 1080);
    EXPECT_EQ(Fake.Requested.ColorBits, 32);
    EXPECT_EQ(Fake.Requested.AlphaBits, 8);
    EXPECT_EQ(Fake.Requested.DepthBits, 32);
    EXPECT_EQ(Fake.Requested.Style, WindowFullscreen);
    EXPECT_EQ(Fake.QualityAtWindowInit, QualityLow);
    EXPECT_EQ(Fake.ChunkCounterAtWindowInit, 0);
    EXPECT_TRUE(Fake.PlayGotHeader);
    const unsigned char* samples = Show.SilentWave.Bytes + SilentWaveHeaderSize;
    EXPECT_TRUE(std::all_of(samples, samples + SilentWaveDataSize, [](unsigned char b) { return b == 0; }));
}

// ---- the silent WAVE header ----

// Read back through the show's own reader, and byte for byte the tests' one WAVE builder.
TEST_F(AppIntro, SilentWaveIs205SecondsOfCdQualityPcm) {
    // The header is copied into the show record by hand, so the reader sees it across the record's
    // full size.
    std::memcpy(Show.SilentWave.Bytes, SilentWaveHeader, SilentWaveHeaderSize);
    WavFormat format;
    ASSERT_EQ(parse_wav(Show.SilentWave.Bytes, sizeof Show.SilentWave.Bytes, format), 1);
    EXPECT_EQ(format.SampleType, WavSamplePcm);
    EXPECT_EQ(format.Channels, 2);
    EXPECT_EQ(format.SampleRate, 44100);
    EXPECT_EQ(format.BitsPerSample, 16);
    EXPECT_EQ(format.BlockAlign, 4);
    EXPECT_EQ(format.DataOffset, 44);
    // 205 s × 44100 frames × 4 bytes = 36162000.
    EXPECT_EQ(format.DataBytes, 36162000); // 205 s of 44100 frames of 4 bytes
    // The same bytes must also come from the tests' own WAVE builder.
    EXPECT_EQ(Bytes(SilentWaveHeader, SilentWaveHeader + SilentWaveHeaderSize), silent_wave_header(36162000));
}

} // namespace
