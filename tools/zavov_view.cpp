// zavov-view: plays the show in a resizable window to scrub, pause and live-edit it. Both passes render at
// 1920x1080 through the show's own start-up and frame code; the post pass draws into a target of ours instead
// of the window, and that target is scaled into the window, letterboxed. A seek replays the CPU side from
// time 0 (tools/replay.h), so the physics is what a run at the replay's frame rate has at that moment.
#include "audio/audio.h"
#include "audio/audio_layer.h"
#include "gpu/program_table.h"
#include "platform/platform.h"
#include "shaders/shader_text.h"
#include "show/show_state.h"
#include "tools/options.h"
#include "tools/replay.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>

constexpr int OutputWidth = SceneTargetWidth;
constexpr int OutputHeight = SceneTargetHeight;
constexpr double ReplayFps = 60.0;      // the grid a seek replays the CPU side on, and Period steps along
constexpr int DefaultSettleMs = 1000;   // show time before a seek's target whose frames are drawn too
constexpr int WarmUpDrawEvery = 6;      // of those, every 6th grid frame: 10 a second keeps a seek short
constexpr unsigned WatchEveryMs = 250;  // how often --shaders sources are looked at
constexpr unsigned HeldPresentMs = 500; // how often a held frame is presented again all the same
constexpr int ErrorTextSize = 512;
constexpr int OverlayFontPixels = 18;
constexpr int FontAtlasSide = 512;

static const char* const QualityNames[QualityCount] = {"high", "medium", "low"};

struct ViewOptions {
    Quality BuildQuality;
    int Width, Height; // window client size
    int At;            // show time to start at, ms
    int SettleMs;      // show time before a seek's target whose frames are drawn too
    std::string Shaders;
    std::string StatusFile;
};

// The GL entry points the viewer needs beyond the show's table: shader logs and replacing a program's
// shaders.
struct ViewGl {
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
    PFNGLGETATTACHEDSHADERSPROC GetAttachedShaders;
    PFNGLDETACHSHADERPROC DetachShader;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLGENFRAMEBUFFERSEXTPROC GenFramebuffers;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC FramebufferTexture2D;
};

struct SourceStamp {
    long long Modified; // ns since the epoch of the file's last change, -1 when missing
    long long Size;
};

struct Viewer {
    ViewOptions Options;
    ViewGl Gl;
    int T; // show time on screen, ms
    bool Paused;
    int TimeBase; // while playing, T = TimeBase + (clock - ClockBase)
    unsigned ClockBase;
    int WindowWidth, WindowHeight;
    bool Fullscreen;
    bool Overlay;
    bool Seeking;
    bool Quit;
    bool RedrawHeld; // the held frame must be drawn again (its program changed while paused)
    bool Changed;    // the window must be presented again while paused
    double CpuMs, GpuMs, Fps;
    unsigned FpsClock;
    int FpsFrames;
    long Frames;   // finished frames drawn
    long Rebuilds; // programs rebuilt from edited sources or for another quality
    unsigned OutputFramebuffer, OutputTexture;
    unsigned FontTexture;
    stbtt_bakedchar Glyphs[96];
    bool FontReady;
    char Error[ErrorTextSize]; // the first lines of the last failed build's log; empty when the last was good
    unsigned WatchClock;
    unsigned PresentClock;                   // when the window was last presented
    SourceStamp Stamps[ProgramCount + 1][2]; // per program its vertex and fragment file; the last row prelude
    AudioHandle Music;
    std::string LastStatus;
};

static Viewer View;

static void usage() {
    std::fprintf(
        stderr,
        "usage: zavov-view [--quality high|medium|low] [--size WxH] [--at MS] [--shaders DIR]\n"
        "                  [--settle MS] [--status-file FILE]\n"
        "  Plays the show in a window, from build/dist (reads chunk/, textures/, music/).\n"
        "  --quality     SAMPLES prefixes of that build (default high; keys 1, 2, 3 switch)\n"
        "  --size        window size (default 1280x720); the show still renders at 1920x1080\n"
        "  --at          show time to start at, ms (default 0)\n"
        "  --shaders     the shader source folder (shaders/): an edited scene is rebuilt at once\n"
        "  --settle      show time before a seek's target that is drawn too, so the frame feedback\n"
        "                has settled (default 1000)\n"
        "  --status-file rewritten on every change: show time, pause, scene, quality, errors\n"
        "  Keys: Space pause/play, Left/Right -/+1 s, Up/Down +/-10 s, PageUp/PageDown previous/next\n"
        "  cut, Home start, Period one frame forward (paused), 1/2/3 low/medium/high, Tab overlay,\n"
        "  F full screen, Escape quits.\n");
}

static int bad_argument(const char* what, const char* value) {
    std::fprintf(stderr, "zavov-view: %s: \"%s\"\n", what, value);
    usage();
    return 0;
}

static int parse_options(int argc, char** argv, ViewOptions* options) {
    options->BuildQuality = QualityHigh;
    options->Width = 1280;
    options->Height = 720;
    options->At = 0;
    options->SettleMs = DefaultSettleMs;
    for (int i = 1; i < argc; i++) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            usage();
            std::exit(0);
        }
        if (flag != "--quality" && flag != "--size" && flag != "--at" && flag != "--shaders" &&
            flag != "--settle" && flag != "--status-file")
            return bad_argument("unknown argument", argv[i]);
        if (i + 1 >= argc) return bad_argument("missing value after", argv[i]);
        const char* value = argv[++i];
        if (flag == "--quality") {
            int found = -1;
            for (int q = 0; q < QualityCount; q++)
                if (std::strcmp(value, QualityNames[q]) == 0) found = q;
            if (found < 0) return bad_argument("--quality must be high, medium or low", value);
            options->BuildQuality = static_cast<Quality>(found);
        } else if (flag == "--size") {
            std::string text = value;
            size_t x = text.find('x');
            if (x == std::string::npos || !parse_int(text.substr(0, x).c_str(), 64, 16384, &options->Width) ||
                !parse_int(text.substr(x + 1).c_str(), 64, 16384, &options->Height))
                return bad_argument("--size must be WxH, each from 64 to 16384", value);
        } else if (flag == "--at") {
            if (!parse_int(value, 0, ShowEndMs, &options->At))
                return bad_argument("--at must be show-time milliseconds from 0 to 205000", value);
        } else if (flag == "--settle") {
            if (!parse_int(value, 0, ShowEndMs, &options->SettleMs))
                return bad_argument("--settle must be show-time milliseconds from 0 to 205000", value);
        } else if (flag == "--shaders") {
            options->Shaders = value;
        } else if (flag == "--status-file") {
            options->StatusFile = value;
        }
    }
    return 1;
}

static double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static const char* scene_name() {
    return program_name_of(nearest_int(Show.Timeline.Params.CurrentProgram));
}

// The status file, rewritten whole (through a new file and a rename, so a reader never sees half of it)
// whenever what it says changes.
static void write_status() {
    if (View.Options.StatusFile.empty()) return;
    char text[ErrorTextSize + 512];
    std::snprintf(text, sizeof text,
                  "t=%d\npaused=%d\nseeking=%d\nscene=%s\nquality=%s\nwindow=%dx%d\nfullscreen=%d\n"
                  "overlay=%d\nframes=%ld\nrebuilds=%ld\nerror=%s\n",
                  View.T, View.Paused ? 1 : 0, View.Seeking ? 1 : 0, scene_name(),
                  QualityNames[Show.Gpu.BuildQuality], View.WindowWidth, View.WindowHeight,
                  View.Fullscreen ? 1 : 0, View.Overlay ? 1 : 0, View.Frames, View.Rebuilds, View.Error);
    // Newlines inside the error's first lines would split it: the status keeps them as " | ".
    std::string status = text;
    size_t error_at = status.find("error=");
    for (size_t i = error_at; i + 1 < status.size(); i++)
        if (status[i] == '\n') status.replace(i, 1, " | ");
    if (status == View.LastStatus) return;
    View.LastStatus = status;
    std::string temporary = View.Options.StatusFile + ".new";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return;
    std::fputs(status.c_str(), file);
    if (std::fclose(file) == 0) std::rename(temporary.c_str(), View.Options.StatusFile.c_str());
}

// ---- drawing into the window

static bool load_font() {
    FILE* file = std::fopen(ZAVOV_VIEW_FONT, "rb");
    if (file == nullptr) return false;
    static unsigned char font[1 << 20];
    size_t size = std::fread(font, 1, sizeof font, file);
    std::fclose(file);
    if (size == 0) return false;
    static unsigned char atlas[FontAtlasSide * FontAtlasSide];
    if (stbtt_BakeFontBitmap(font, 0, static_cast<float>(OverlayFontPixels), atlas, FontAtlasSide,
                             FontAtlasSide, 32, 96, View.Glyphs) <= 0)
        return false;
    glGenTextures(1, &View.FontTexture);
    glBindTexture(GL_TEXTURE_2D, View.FontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, FontAtlasSide, FontAtlasSide, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 atlas);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
}

// Lines of text from the window's top-left corner (window pixels, y down) on a dark box.
static void draw_text_lines(const char* const* lines, int count) {
    if (!View.FontReady || count == 0) return;
    float width = 0.0f;
    for (int i = 0; i < count; i++) {
        float x = 0.0f, y = 0.0f;
        for (const char* c = lines[i]; *c; c++) {
            if (*c < 32 || *c >= 127) continue;
            stbtt_aligned_quad quad;
            stbtt_GetBakedQuad(View.Glyphs, FontAtlasSide, FontAtlasSide, *c - 32, &x, &y, &quad, 1);
        }
        if (x > width) width = x;
    }
    const float line_height = OverlayFontPixels * 1.25f;
    const float margin = 8.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, View.WindowWidth, View.WindowHeight, 0, -1, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 0.6f);
    glRectf(0.0f, 0.0f, width + 2 * margin, count * line_height + 2 * margin);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, View.FontTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    for (int i = 0; i < count; i++) {
        float x = margin, y = margin + OverlayFontPixels + i * line_height;
        for (const char* c = lines[i]; *c; c++) {
            if (*c < 32 || *c >= 127) continue;
            stbtt_aligned_quad quad;
            stbtt_GetBakedQuad(View.Glyphs, FontAtlasSide, FontAtlasSide, *c - 32, &x, &y, &quad, 1);
            glTexCoord2f(quad.s0, quad.t0);
            glVertex2f(quad.x0, quad.y0);
            glTexCoord2f(quad.s1, quad.t0);
            glVertex2f(quad.x1, quad.y0);
            glTexCoord2f(quad.s1, quad.t1);
            glVertex2f(quad.x1, quad.y1);
            glTexCoord2f(quad.s0, quad.t1);
            glVertex2f(quad.x0, quad.y1);
        }
    }
    glEnd();
    glDisable(GL_BLEND);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
}

// The overlay's lines, or just "seeking" while a seek runs; the error's first lines whenever there is one.
static void draw_overlay() {
    static char texts[12][160];
    const char* lines[12];
    int count = 0;
    auto add = [&](const char* text) {
        if (count < 12) {
            std::snprintf(texts[count], sizeof texts[count], "%s", text);
            lines[count] = texts[count];
            count++;
        }
    };
    char line[160];
    if (View.Seeking) add("seeking");
    if (View.Overlay) {
        std::snprintf(line, sizeof line, "%d:%02d.%03d  %s%s", View.T / 60000, View.T / 1000 % 60,
                      View.T % 1000, scene_name(), View.Paused ? "  (paused)" : "");
        add(line);
        std::snprintf(line, sizeof line, "cpu %.2f ms  gpu %.1f ms  %.1f fps", View.CpuMs, View.GpuMs,
                      View.Fps);
        add(line);
        std::snprintf(line, sizeof line, "build %s", QualityNames[Show.Gpu.BuildQuality]);
        add(line);
    }
    if (View.Error[0] != '\0') {
        const char* p = View.Error;
        while (*p && count < 12) {
            const char* end = std::strchr(p, '\n');
            size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
            std::snprintf(line, sizeof line, "%.*s", static_cast<int>(length < 150 ? length : 150), p);
            add(line);
            p = end ? end + 1 : p + length;
        }
    }
    draw_text_lines(lines, count);
}

// The finished frame scaled into the window as large as it fits, centred, black bars around it; then the
// overlay. Leaves what the next frame expects: unit 0 active with the feedback texture bound.
static void present_window() {
    const GlEntryTable& gl = Show.Gl;
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl.glUseProgram(0);
    glViewport(0, 0, View.WindowWidth, View.WindowHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1}) {
        gl.glActiveTexture(unit);
        glDisable(GL_TEXTURE_2D);
    }
    gl.glActiveTexture(GL_TEXTURE0);
    double scale_x = static_cast<double>(View.WindowWidth) / OutputWidth;
    double scale_y = static_cast<double>(View.WindowHeight) / OutputHeight;
    double scale = scale_x < scale_y ? scale_x : scale_y;
    int width = static_cast<int>(OutputWidth * scale + 0.5);
    int height = static_cast<int>(OutputHeight * scale + 0.5);
    glViewport((View.WindowWidth - width) / 2, (View.WindowHeight - height) / 2, width, height);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, View.OutputTexture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(-1.0f, -1.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, -1.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(-1.0f, 1.0f);
    glEnd();
    glViewport(0, 0, View.WindowWidth, View.WindowHeight);
    draw_overlay();
    // Start-up left unit 0 replacing the colour by the texture; a scene without a program draws with it.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBindTexture(GL_TEXTURE_2D, Show.Gpu.FeedbackTexture);
    glViewport(0, 0, OutputWidth, OutputHeight);
    show_platform().present(Show.Window);
}

// The 1920x1080 target the post pass draws into: 8 bits a channel, like the show's window.
static bool create_output_target() {
    glGenTextures(1, &View.OutputTexture);
    glBindTexture(GL_TEXTURE_2D, View.OutputTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, OutputWidth, OutputHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    View.Gl.GenFramebuffers(1, &View.OutputFramebuffer);
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, View.OutputFramebuffer);
    View.Gl.FramebufferTexture2D(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                 View.OutputTexture, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    // Start-up leaves the feedback texture on unit 0 for the first frame.
    glBindTexture(GL_TEXTURE_2D, Show.Gpu.FeedbackTexture);
    Show.Gpu.OutputFramebuffer = View.OutputFramebuffer;
    return glGetError() == GL_NO_ERROR;
}

// One frame of the show at t through the show's own CPU and GL side, timed.
static void draw_show(int t) {
    double cpu_start = now_ms();
    prepare_frame(t);
    View.CpuMs = now_ms() - cpu_start;
    glViewport(0, 0, OutputWidth, OutputHeight);
    glFinish();
    double gpu_start = now_ms();
    draw_frame(t);
    glFinish();
    View.GpuMs = now_ms() - gpu_start;
    View.T = t;
    View.Frames++;
    View.FpsFrames++;
    unsigned clock = show_platform().clock_ms();
    if (clock - View.FpsClock >= 1000) {
        View.Fps = View.FpsFrames * 1000.0 / (clock - View.FpsClock);
        View.FpsClock = clock;
        View.FpsFrames = 0;
    }
}

// ---- music

// The music at the shown time: moved there (which stops it) on every pause, play and seek, and playing
// unless paused. One stream for the whole run.
static void music_follow() {
    if (View.Music == 0) View.Music = audio_stream_create_file(MusicPath, 0);
    if (View.Music == 0) return;
    audio_stream_seek(View.Music, static_cast<long long>(View.T) * MusicRate / 1000);
    if (!View.Paused) audio_channel_play(View.Music, 0);
}

// ---- time

static void restart_clock() {
    View.TimeBase = View.T;
    View.ClockBase = show_platform().clock_ms();
}

// Brings the show to t exactly: "seeking" on screen, the CPU side replayed from 0, the feedback warmed up.
static void seek_to(int t) {
    if (t < 0) t = 0;
    if (t > ShowEndMs) t = ShowEndMs;
    View.Seeking = true;
    write_status();
    present_window();
    replay_to(t, ReplayFps, View.Options.SettleMs, WarmUpDrawEvery);
    draw_show(t);
    View.Seeking = false;
    restart_clock();
    music_follow();
}

static int previous_cut(int t) {
    int found = 0;
    for (const ShowCut& cut : ShowCuts)
        if (cut.Ms < t) found = cut.Ms;
    return found;
}

static int next_cut(int t) {
    for (const ShowCut& cut : ShowCuts)
        if (cut.Ms > t) return cut.Ms;
    return ShowEndMs;
}

// ---- building programs

static void set_error(const char* program, const char* stage, const char* log) {
    std::snprintf(View.Error, sizeof View.Error, "%s %s: %s", program, stage, log);
    // The first four lines are enough to find the fault.
    int lines = 0;
    for (char* p = View.Error; *p; p++)
        if (*p == '\n' && ++lines == 4) {
            *p = '\0';
            break;
        }
    size_t length = std::strlen(View.Error);
    while (length > 0 && (View.Error[length - 1] == '\n' || View.Error[length - 1] == ' '))
        View.Error[--length] = '\0';
    std::fprintf(stderr, "zavov-view: %s\n", View.Error);
}

static GLuint compile(GLenum stage, const std::string& text, const char* program) {
    const GlEntryTable& gl = Show.Gl;
    GLuint shader = gl.glCreateShader(stage);
    const char* source = text.c_str();
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    GLint compiled = 0;
    View.Gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    static char log[2048];
    log[0] = '\0';
    View.Gl.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    set_error(program, stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
    View.Gl.DeleteShader(shader);
    return 0;
}

// Replaces the shaders of program slot with the given texts. The new shaders are proven on a program of their
// own first; only when they compile and link does the slot's program (whose name the show script holds) get
// them, so a faulty edit leaves the last good program drawing.
static bool rebuild_program(int slot, const std::string& vertex_text, const std::string& fragment_text) {
    const GlEntryTable& gl = Show.Gl;
    const char* name = ProgramSources[slot].Name;
    GLuint vertex = compile(GL_VERTEX_SHADER, vertex_text, name);
    GLuint fragment = vertex != 0 ? compile(GL_FRAGMENT_SHADER, fragment_text, name) : 0;
    if (vertex == 0 || fragment == 0) {
        if (vertex != 0) View.Gl.DeleteShader(vertex);
        return false;
    }
    GLuint trial = gl.glCreateProgram();
    gl.glAttachShader(trial, fragment);
    gl.glAttachShader(trial, vertex);
    gl.glLinkProgram(trial);
    GLint linked = 0;
    View.Gl.GetProgramiv(trial, GL_LINK_STATUS, &linked);
    if (!linked) {
        static char log[2048];
        log[0] = '\0';
        View.Gl.GetProgramInfoLog(trial, sizeof log, nullptr, log);
        set_error(name, "link", log);
    }
    View.Gl.DeleteProgram(trial);
    if (!linked) {
        View.Gl.DeleteShader(vertex);
        View.Gl.DeleteShader(fragment);
        return false;
    }
    GLuint program = Show.Gpu.Programs[slot];
    GLuint old[8];
    GLsizei count = 0;
    View.Gl.GetAttachedShaders(program, 8, &count, old);
    for (GLsizei i = 0; i < count; i++) {
        View.Gl.DetachShader(program, old[i]);
        View.Gl.DeleteShader(old[i]);
    }
    gl.glAttachShader(program, fragment);
    gl.glAttachShader(program, vertex);
    gl.glLinkProgram(program);
    // Deleted now, freed with the program.
    View.Gl.DeleteShader(vertex);
    View.Gl.DeleteShader(fragment);
    return true;
}

static bool read_text(const std::string& path, std::string* text) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    text->clear();
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, read);
    std::fclose(file);
    return true;
}

// A program's two texts from the --shaders folder, joined as the scrambling tool joins them (the show's
// constants and the prelude in front of a scene), with the prefix in front.
static bool folder_texts(int slot, std::string* vertex, std::string* fragment) {
    const char* prefix = program_prefix(slot);
    std::string front = prefix != nullptr ? prefix : "";
    const ProgramSource& source = ProgramSources[slot];
    const std::string& dir = View.Options.Shaders;
    std::string prelude, own_vertex, own_fragment;
    if (!read_text(dir + "/" + PreludeLabel, &prelude) ||
        !read_text(dir + "/" + source.VertexLabel, &own_vertex) ||
        !read_text(dir + "/" + source.FragmentLabel, &own_fragment)) {
        std::snprintf(View.Error, sizeof View.Error, "%s: cannot read its sources in %s", source.Name,
                      dir.c_str());
        return false;
    }
    *vertex = front + own_vertex;
    *fragment = front + fragment_text(slot, prelude, own_fragment);
    return true;
}

// The same from the chunk files the build made.
static bool chunk_texts(int slot, std::string* vertex, std::string* fragment) {
    const char* prefix = program_prefix(slot);
    const ProgramSource& source = ProgramSources[slot];
    Show.Gpu.ChunkCounter = 2 * slot;
    char* vertex_chunk = load_chunk(source.VertexLabel, prefix);
    char* fragment_chunk = load_chunk(source.FragmentLabel, prefix);
    bool read = vertex_chunk != nullptr && fragment_chunk != nullptr;
    if (read) {
        *vertex = vertex_chunk;
        *fragment = fragment_chunk;
    } else {
        std::snprintf(View.Error, sizeof View.Error, "%s: chunk files %d and %d missing", source.Name,
                      2 * slot, 2 * slot + 1);
    }
    std::free(vertex_chunk);
    std::free(fragment_chunk);
    return read;
}

static bool program_texts(int slot, std::string* vertex, std::string* fragment) {
    if (!View.Options.Shaders.empty()) return folder_texts(slot, vertex, fragment);
    return chunk_texts(slot, vertex, fragment);
}

static bool rebuild_slot(int slot) {
    std::string vertex, fragment;
    if (!program_texts(slot, &vertex, &fragment)) return false;
    if (!rebuild_program(slot, vertex, fragment)) return false;
    View.Error[0] = '\0';
    View.Rebuilds++;
    std::fprintf(stderr, "zavov-view: rebuilt %s\n", ProgramSources[slot].Name);
    return true;
}

// The scene programs (every program with a SAMPLES prefix) again, with quality's prefixes.
static void switch_quality(Quality quality) {
    Show.Gpu.BuildQuality = quality;
    View.Error[0] = '\0';
    for (int slot = 0; slot < ProgramCount; slot++)
        if (QualityPrefixes[slot][quality] != nullptr) rebuild_slot(slot);
}

static SourceStamp stamp_of(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return {-1, -1};
    return {static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
            static_cast<long long>(info.st_size)};
}

static bool same(const SourceStamp& a, const SourceStamp& b) {
    return a.Modified == b.Modified && a.Size == b.Size;
}

// Looks at the --shaders sources; returns 1 when a program was rebuilt (or failed to), 0 when nothing
// changed. The first call only takes the stamps.
static int watch_sources(bool first) {
    const std::string& dir = View.Options.Shaders;
    bool changed_any = false;
    SourceStamp prelude = stamp_of(dir + "/" + PreludeLabel);
    bool prelude_changed = !same(prelude, View.Stamps[ProgramCount][0]);
    View.Stamps[ProgramCount][0] = prelude;
    for (int slot = 0; slot < ProgramCount; slot++) {
        const ProgramSource& source = ProgramSources[slot];
        SourceStamp vertex = stamp_of(dir + "/" + source.VertexLabel);
        SourceStamp fragment = stamp_of(dir + "/" + source.FragmentLabel);
        bool changed = !same(vertex, View.Stamps[slot][0]) || !same(fragment, View.Stamps[slot][1]) ||
                       (prelude_changed && source.JoinsPrelude);
        View.Stamps[slot][0] = vertex;
        View.Stamps[slot][1] = fragment;
        if (first || !changed) continue;
        changed_any = true;
        rebuild_slot(slot);
    }
    return changed_any ? 1 : 0;
}

// ---- input

static void handle_key(std::uint64_t key) {
    View.Changed = true;
    if (key == KeyEscape) {
        View.Quit = true;
    } else if (key == KeySpace) {
        View.Paused = !View.Paused;
        restart_clock();
        music_follow();
    } else if (key == KeyLeft) {
        seek_to(View.T - 1000);
    } else if (key == KeyRight) {
        seek_to(View.T + 1000);
    } else if (key == KeyUp) {
        seek_to(View.T + 10000);
    } else if (key == KeyDown) {
        seek_to(View.T - 10000);
    } else if (key == KeyPageUp) {
        seek_to(previous_cut(View.T));
    } else if (key == KeyPageDown) {
        seek_to(next_cut(View.T));
    } else if (key == KeyHome) {
        seek_to(0);
    } else if (key == KeyPeriod) {
        // One step of the replay grid, so a stepped frame is one a seek could reach as well.
        if (View.Paused && View.T < ShowEndMs)
            draw_show(grid_frame_time(grid_frame_at(View.T + 1, ReplayFps), ReplayFps));
    } else if (key == '1' || key == '2' || key == '3') {
        const Quality by_key[3] = {QualityLow, QualityMedium, QualityHigh};
        switch_quality(by_key[key - '1']);
        View.RedrawHeld = View.Paused;
    } else if (key == KeyTab) {
        View.Overlay = !View.Overlay;
    } else if (key == 'F') {
        View.Fullscreen = !View.Fullscreen;
        show_platform().set_fullscreen(Show.Window, View.Fullscreen ? 1 : 0);
    }
}

static void drain_messages() {
    WindowMessage message;
    while (show_platform().peek_message(&message)) {
        switch (message.Kind) {
        case MessageQuit:
        case MessageClose:
            View.Quit = true;
            break;
        case MessageKeyDown:
            handle_key(message.WParam);
            break;
        case MessageSize: {
            int width = static_cast<int>(message.LParam & 0xFFFF);
            int height = static_cast<int>((message.LParam >> 16) & 0xFFFF);
            if (width > 0 && height > 0) {
                View.Changed = true;
                View.WindowWidth = width;
                View.WindowHeight = height;
            }
            break;
        }
        default:
            break;
        }
    }
}

static bool look_up_entries() {
    const Platform& platform = show_platform();
    ViewGl& gl = View.Gl;
    gl.GetShaderiv = reinterpret_cast<PFNGLGETSHADERIVPROC>(platform.gl_lookup("glGetShaderiv"));
    gl.GetShaderInfoLog =
        reinterpret_cast<PFNGLGETSHADERINFOLOGPROC>(platform.gl_lookup("glGetShaderInfoLog"));
    gl.GetProgramiv = reinterpret_cast<PFNGLGETPROGRAMIVPROC>(platform.gl_lookup("glGetProgramiv"));
    gl.GetProgramInfoLog =
        reinterpret_cast<PFNGLGETPROGRAMINFOLOGPROC>(platform.gl_lookup("glGetProgramInfoLog"));
    gl.GetAttachedShaders =
        reinterpret_cast<PFNGLGETATTACHEDSHADERSPROC>(platform.gl_lookup("glGetAttachedShaders"));
    gl.DetachShader = reinterpret_cast<PFNGLDETACHSHADERPROC>(platform.gl_lookup("glDetachShader"));
    gl.DeleteShader = reinterpret_cast<PFNGLDELETESHADERPROC>(platform.gl_lookup("glDeleteShader"));
    gl.DeleteProgram = reinterpret_cast<PFNGLDELETEPROGRAMPROC>(platform.gl_lookup("glDeleteProgram"));
    gl.GenFramebuffers = Show.Gl.glGenFramebuffersEXT;
    gl.FramebufferTexture2D = Show.Gl.glFramebufferTexture2DEXT;
    return gl.GetShaderiv && gl.GetShaderInfoLog && gl.GetProgramiv && gl.GetProgramInfoLog &&
           gl.GetAttachedShaders && gl.DetachShader && gl.DeleteShader && gl.DeleteProgram;
}

int main(int argc, char** argv) {
    if (!parse_options(argc, argv, &View.Options)) return 2;
    std::FILE* probe = std::fopen("chunk/0.ck", "rb");
    if (probe == nullptr)
        std::fprintf(stderr, "zavov-view: chunk/0.ck not found: run it from build/dist\n");
    else
        std::fclose(probe);

    reset_show_state();
    Show.Gpu.BuildQuality = View.Options.BuildQuality;
    const Platform& platform = show_platform();
    WindowRequest request = {
        "ZAVOV view", View.Options.Width, View.Options.Height, 32, 8, 24, WindowResizable, nullptr};
    if (!platform.window_open(&Show.Window, request)) {
        std::fprintf(stderr, "zavov-view: cannot open a %dx%d window with OpenGL\n", View.Options.Width,
                     View.Options.Height);
        platform.window_close(&Show.Window);
        return 1;
    }
    View.WindowWidth = View.Options.Width;
    View.WindowHeight = View.Options.Height;
    if (!intro_init() || !look_up_entries() || !create_output_target()) {
        std::fprintf(stderr, "zavov-view: the GL driver lacks a function or target the show needs\n");
        platform.window_close(&Show.Window);
        return 1;
    }
    // The chunk files hold the sources as the build scrambled them; a folder edited since may differ already.
    if (!View.Options.Shaders.empty()) {
        watch_sources(true);
        for (int slot = 0; slot < ProgramCount; slot++) {
            std::string folder_vertex, folder_fragment, chunk_vertex, chunk_fragment;
            if (!folder_texts(slot, &folder_vertex, &folder_fragment) ||
                !chunk_texts(slot, &chunk_vertex, &chunk_fragment) || folder_vertex != chunk_vertex ||
                folder_fragment != chunk_fragment)
                rebuild_slot(slot);
        }
    }
    View.FontReady = load_font();
    if (!View.FontReady)
        std::fprintf(stderr, "zavov-view: no overlay text: cannot read %s\n", ZAVOV_VIEW_FONT);
    if (!audio_init(AudioDefaultDevice, MusicRate, 0))
        std::fprintf(stderr, "zavov-view: no audio output; playing silent\n");
    audio_start();

    View.FpsClock = platform.clock_ms();
    View.T = View.Options.At;
    if (View.T > 0) {
        seek_to(View.T);
    } else {
        draw_show(0);
        restart_clock();
        music_follow();
    }
    View.WatchClock = platform.clock_ms();
    while (!View.Quit) {
        drain_messages();
        if (View.Quit) break;
        if (!View.Options.Shaders.empty() && platform.clock_ms() - View.WatchClock >= WatchEveryMs) {
            View.WatchClock = platform.clock_ms();
            // A rebuilt program while paused: the held frame is drawn again, at the same time, from the state
            // just before it (the CPU side is replayed, so nothing moves on).
            if (watch_sources(false)) {
                View.Changed = true;
                View.RedrawHeld = View.Paused;
            }
        }
        if (!View.Paused) {
            int t = View.TimeBase + static_cast<int>(platform.clock_ms() - View.ClockBase);
            if (t >= ShowEndMs) {
                t = ShowEndMs;
                View.Paused = true;
                music_follow();
            }
            draw_show(t);
        } else if (View.RedrawHeld) {
            View.RedrawHeld = false;
            seek_to(View.T);
        } else {
            // Held: the picture only needs presenting again when something on it changed, and now and then.
            write_status();
            if (!View.Changed && platform.clock_ms() - View.PresentClock < HeldPresentMs) {
                platform.sleep_ms(10);
                continue;
            }
        }
        write_status();
        present_window();
        View.Changed = false;
        View.PresentClock = platform.clock_ms();
    }
    if (View.Music != 0) audio_channel_free(View.Music);
    audio_shutdown();
    platform.window_close(&Show.Window);
    return 0;
}
