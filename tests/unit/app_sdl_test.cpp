// How the SDL backend turns its events into the window procedure's messages.
#include "app/intro.h"
#include "app/window.h"
#include "platform/platform.h"
#include "platform/platform_sdl.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

// Each builder zero-initialises the event, so the fields a row does not set read as 0.
SDL_Event key_event(Uint32 type, SDL_Keycode sym) {
    SDL_Event event = {};
    event.type = type;
    event.key.keysym.sym = sym;
    return event;
}

SDL_Event text_event(const char* text) {
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the buffer holds. The last byte keeps its zero from the
    // initialisation, so the text always ends in a terminator.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
}

SDL_Event window_event(Uint8 what, int data1, int data2) {
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

SDL_Event plain_event(Uint32 type) {
    SDL_Event event = {};
    event.type = type;
    return event;
}

struct EventRow {
    const char* Name;
    SDL_Event Event;
    MessageKind Kind;
    std::uint64_t WParam;
    std::int64_t LParam;
};

// Letter keys come out as their capitals. Keys the table does not name give wParam 0, and key-up
// becomes MessageOther. Text events carry the typed character itself. A size packs height above
// width: 1080<<16 | 1920 = 70780800.
TEST(AppSdl, EventsBecomeTheWindowProceduresMessages) {
    const EventRow rows[] = {
        {"quit (also SIGTERM)", plain_event(SDL_QUIT), MessageQuit, 0, 0},
        {"escape key down", key_event(SDL_KEYDOWN, SDLK_ESCAPE), MessageKeyDown, KeyEscape, 0},
        {"letter key down: its capital", key_event(SDL_KEYDOWN, SDLK_a), MessageKeyDown, 'A', 0},
        {"f key down", key_event(SDL_KEYDOWN, SDLK_f), MessageKeyDown, 'F', 0},
        {"digit key down", key_event(SDL_KEYDOWN, SDLK_3), MessageKeyDown, '3', 0},
        {"space", key_event(SDL_KEYDOWN, SDLK_SPACE), MessageKeyDown, KeySpace, 0},
        {"tab", key_event(SDL_KEYDOWN, SDLK_TAB), MessageKeyDown, KeyTab, 0},
        {"left", key_event(SDL_KEYDOWN, SDLK_LEFT), MessageKeyDown, KeyLeft, 0},
        {"right", key_event(SDL_KEYDOWN, SDLK_RIGHT), MessageKeyDown, KeyRight, 0},
        {"up", key_event(SDL_KEYDOWN, SDLK_UP), MessageKeyDown, KeyUp, 0},
        {"down", key_event(SDL_KEYDOWN, SDLK_DOWN), MessageKeyDown, KeyDown, 0},
        {"page up", key_event(SDL_KEYDOWN, SDLK_PAGEUP), MessageKeyDown, KeyPageUp, 0},
        {"page down", key_event(SDL_KEYDOWN, SDLK_PAGEDOWN), MessageKeyDown, KeyPageDown, 0},
        {"home", key_event(SDL_KEYDOWN, SDLK_HOME), MessageKeyDown, KeyHome, 0},
        {"period", key_event(SDL_KEYDOWN, SDLK_PERIOD), MessageKeyDown, KeyPeriod, 0},
        {"apostrophe: unnamed, not Right", key_event(SDL_KEYDOWN, SDLK_QUOTE), MessageKeyDown, 0, 0},
        {"escape key up", key_event(SDL_KEYUP, SDLK_ESCAPE), MessageOther, 0, 0},
        {"escape character", text_event("\x1b"), MessageChar, KeyEscape, 0},
        {"typed character", text_event("q"), MessageChar, 'q', 0},
        {"window close", window_event(SDL_WINDOWEVENT_CLOSE, 0, 0), MessageClose, 0, 0},
        {"size", window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 1920, 1080), MessageSize, 0, (1080 << 16) | 1920},
        {"exposed", window_event(SDL_WINDOWEVENT_EXPOSED, 0, 0), MessageOther, 0, 0},
        {"mouse", plain_event(SDL_MOUSEMOTION), MessageOther, 0, 0},
    };
    for (const EventRow& row : rows) {
        WindowMessage message = translate_sdl_event(row.Event);
        EXPECT_EQ(message.Kind, row.Kind) << row.Name;
        EXPECT_EQ(message.WParam, row.WParam) << row.Name;
        EXPECT_EQ(message.LParam, row.LParam) << row.Name;
    }
}

// A size reported before the GL context exists must leave everything alone.
TEST(AppSdl, ViewportWithoutAContextDoesNothing) {
    // This requires that no GL context is current. Only the events subsystem is ever initialised
    // in these tests.
    ASSERT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    NativePlatform.set_viewport(640, 480);
    WindowMessage size = {MessageSize, 0, (480 << 16) | 640};
    // The size message goes through the real procedure and default handler, and the result must be
    // 0.
    EXPECT_EQ(window_proc(NativePlatform, size), 0);
}

// render_frame and clock_ms are plain function pointers, so the frame count is kept in this
// global.
int Frames; // frames drawn by the loop below

void count_frame(int t) {
    (void)t;
    Frames++;
}

void no_present(const WindowInfo& window) {
    (void)window;
}

// Far enough apart that the show's length ends the loop after a few frames if a quit goes astray.
unsigned clock_by_frames() {
    // The reading is 100000 ms for each frame drawn. A quit that never arrives would still end the
    // loop, because the show's length is soon passed, but only after more than one frame.
    return static_cast<unsigned>(Frames) * 100000u;
}

// The quit that Escape posts is taken in the same drain, so the frame in which Escape arrives is the last
// one, whichever way the quit reaches the queue.
TEST(AppSdl, EscapeEndsTheLoopAfterTheFrameItArrivesIn) {
    struct Row {
        const char* Name;
        SDL_Event Event;
    } rows[] = {
        {"escape key down", key_event(SDL_KEYDOWN, SDLK_ESCAPE)},
        {"escape character", text_event("\x1b")},
        {"window close", window_event(SDL_WINDOWEVENT_CLOSE, 0, 0)},
        {"quit (also SIGTERM)", plain_event(SDL_QUIT)},
    };
    // The events subsystem alone is enough to push events and drain SDL's queue.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // The real queue and window procedure; frames are only counted.
    Platform platform = NativePlatform;
    IntroSteps steps = ShowSteps;
    steps.render_frame = count_frame;
    platform.present = no_present;
    platform.clock_ms = clock_by_frames;
    for (const Row& row : rows) {
        // Clears what the last row left behind, such as the quit that its Escape posted.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_Event event = row.Event;
        // SDL_PushEvent returns 1 when the event was queued.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << row.Name;
        Frames = 0;
        run_frame_loop(platform, steps, 0);
        // The pushed event is drained in the first frame, and that frame is the last one.
        EXPECT_EQ(Frames, 1) << row.Name;
    }
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

} // namespace
