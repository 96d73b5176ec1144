// zavov-capture: renders the real show offline through the same start-up and frame code as the programs.
// Show time advances by a fixed step per frame from 0. Frames before --from (or between the --at times) run
// their CPU side only, so the physics is what a live run at that frame rate would have, and the GL side as
// well for the --settle ms before each written frame, so the frame feedback has settled. Each finished frame
// is read from the back buffer before the swap and written as a PNG file, or piped to ffmpeg for an MP4 with
// the music. --pass scene writes the scene target's linear RGB as PFM files instead; --region draws only a
// rectangle of both passes. --part K/N renders the K-th of N contiguous shares of the frames, each with the
// default warm-up, so that machines can share a capture and their frames join byte for byte.
#include "platform/platform_sdl.h"
#include "show/show_state.h"
#include "gpu/gpu.h"
#include "render/render.h"
#include "timeline/timeline.h"
#include "tools/options.h"
#include "tools/replay.h"

#include <SDL.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

constexpr int CaptureWidth = 1920;
constexpr int CaptureHeight = 1080;
constexpr int DefaultSettleMs = 1000; // show-time ms before --from whose frames are drawn, not written
// Frames drawn before each written one at the least, whatever the frame rate, unless --settle says otherwise.
// The post pass keeps 30% of the frame before, so a difference in the history shrinks to 0.3^24 of a colour
// step: a run from --from writes the same bytes as a run from 0.
constexpr int DefaultSettleFrames = 24;

// A rectangle of the picture in pixels, X and Y from its top-left corner as in the written files.
struct Region {
    int X, Y, W, H;
};

struct CaptureOptions {
    Quality BuildQuality;
    double Fps;          // frames per show second
    std::string FpsText; // as given, for ffmpeg
    int From;            // show-time ms of the first written frame
    int To;              // show-time ms after which no frame is made
    std::string Out;     // folder of PNG files, a .mp4 file, or "none"
    int Samples;         // SAMPLES for the scene programs; 0 keeps the quality's prefixes
    std::string Timings; // CSV of per-frame costs, or empty
    int SettleMs;        // show-time ms before From whose frames are drawn but not written
    bool ScenePass;      // write the scene target (PFM) instead of the finished picture (PNG)
    bool Cropped;        // draw only Area; the rest of the frame stays black
    Region Area;         // the --region rectangle, or the whole frame
    std::vector<int> At; // --at: single show times to write instead of the range From..To
    int SettleFrames;    // frames before each written one that are drawn too, at the least
    int Part;            // --part K/N: this run's share, 1 to PartCount
    int PartCount;       // shares the frames are split into (1: all of them)
    bool List;           // print the show times of the frames to write, and draw nothing
    bool Still;          // the first frame drawn blends with itself, as if the picture had stood still
};

// What the capture does with one frame of its grid.
enum FrameRole : char { FrameCpuOnly, FrameSettle, FrameWritten };

struct FrameTiming {
    int T;
    const char* Program;
    double CpuMs;
    double GpuMs;
};

static void usage() {
    std::fprintf(
        stderr,
        "usage: zavov-capture [--quality high|medium|low] [--fps N] [--from MS] [--to MS]\n"
        "                     [--out DIR|FILE.mp4|none] [--samples N] [--timings FILE.csv]\n"
        "                     [--region X,Y,W,H] [--pass final|scene] [--settle MS] [--at MS,MS,...]\n"
        "                     [--part K/N] [--list] [--still]\n"
        "  Renders the show offline from build/dist (reads chunk/, textures/, music/).\n"
        "  --quality   SAMPLES prefixes of the build to render (default high)\n"
        "  --fps       frames per second of show time, up to 1000 (default 30)\n"
        "  --from/--to show-time range in milliseconds (default 0 to 205000)\n"
        "  --out       a folder for PNG files, a .mp4 file (needs ffmpeg; the music is muxed in), or\n"
        "              none (default: capture.mp4 when ffmpeg is installed, else the folder capture)\n"
        "  --samples   builds the scene programs with \"#define SAMPLES N\" instead\n"
        "  --timings   writes t_ms,program,cpu_ms,gpu_ms per written frame and prints per-scene medians\n"
        "  --region    draws only this rectangle of both passes (pixels, X,Y from the top-left); the rest\n"
        "              of the frame is black\n"
        "  --pass      final: the finished picture as PNG (default); scene: the scene target's linear RGB\n"
        "              as PFM files (32-bit float; just the --region rectangle when one is given)\n"
        "  --settle    show-time ms before each written frame that are drawn too (default: 1000, and at\n"
        "              least 24 frames, enough that every frame is the one a run from 0 writes)\n"
        "  --at        writes only the first frame at or after each of these show times (instead of\n"
        "              --from/--to); the frames between run their CPU side only, except for --settle\n"
        "  --part      renders only the K-th of N contiguous shares of the range's frames (K from 1);\n"
        "              the shares together give the frames of the whole range, byte for byte\n"
        "  --list      prints the show time (ms) of each frame it would write, one a line, and stops\n"
        "  --still     the first frame drawn blends with itself instead of black: with --settle 0, a\n"
        "              faithful still for the cost of one frame\n");
}

static int bad_argument(const char* what, const char* value) {
    std::fprintf(stderr, "zavov-capture: %s: \"%s\"\n", what, value);
    usage();
    return 0;
}

// "X,Y,W,H": four whole numbers, a rectangle of at least one pixel inside the frame.
static bool parse_region(const char* text, Region* out) {
    int values[4];
    const char* p = text;
    for (int i = 0; i < 4; i++) {
        errno = 0;
        char* end = nullptr;
        long value = std::strtol(p, &end, 10);
        if (end == p || errno == ERANGE || value < 0 || value > 100000) return false;
        values[i] = static_cast<int>(value);
        if (*end != (i < 3 ? ',' : '\0')) return false;
        p = end + 1;
    }
    Region region = {values[0], values[1], values[2], values[3]};
    if (region.W < 1 || region.H < 1 || region.X + region.W > CaptureWidth ||
        region.Y + region.H > CaptureHeight)
        return false;
    *out = region;
    return true;
}

static bool on_path(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

static bool ends_with(const std::string& text, const char* suffix) {
    size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

// Reads "K/N" into Part and PartCount.
static bool parse_part(const char* text, CaptureOptions* options) {
    const char* slash = std::strchr(text, '/');
    if (slash == nullptr) return false;
    std::string part(text, static_cast<size_t>(slash - text));
    int count = 0, index = 0;
    if (!parse_int(slash + 1, 1, 1000000, &count) || !parse_int(part.c_str(), 1, count, &index)) return false;
    options->Part = index;
    options->PartCount = count;
    return true;
}

static int parse_options(int argc, char** argv, CaptureOptions* options) {
    options->BuildQuality = QualityHigh;
    options->Fps = 30.0;
    options->FpsText = "30";
    options->From = 0;
    options->To = 205000;
    options->Samples = 0;
    options->SettleMs = DefaultSettleMs;
    options->ScenePass = false;
    options->Cropped = false;
    options->Area = {0, 0, CaptureWidth, CaptureHeight};
    options->SettleFrames = DefaultSettleFrames;
    options->Part = 1;
    options->PartCount = 1;
    options->List = false;
    options->Still = false;
    bool out_given = false;
    bool from_to_given = false;
    for (int i = 1; i < argc; i++) {
        std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            usage();
            std::exit(0);
        }
        if (flag == "--list" || flag == "--still") {
            (flag == "--list" ? options->List : options->Still) = true;
            continue;
        }
        if (flag != "--quality" && flag != "--fps" && flag != "--from" && flag != "--to" && flag != "--out" &&
            flag != "--samples" && flag != "--timings" && flag != "--region" && flag != "--pass" &&
            flag != "--settle" && flag != "--at" && flag != "--part")
            return bad_argument("unknown argument", argv[i]);
        if (i + 1 >= argc) return bad_argument("missing value after", argv[i]);
        const char* value = argv[++i];
        if (flag == "--quality") {
            if (std::strcmp(value, "high") == 0)
                options->BuildQuality = QualityHigh;
            else if (std::strcmp(value, "medium") == 0)
                options->BuildQuality = QualityMedium;
            else if (std::strcmp(value, "low") == 0)
                options->BuildQuality = QualityLow;
            else
                return bad_argument("--quality must be high, medium or low", value);
        } else if (flag == "--fps") {
            char* end = nullptr;
            errno = 0;
            double fps = std::strtod(value, &end);
            if (end == value || *end != '\0' || errno != 0 || !(fps > 0.0) || fps > 1000.0)
                return bad_argument("--fps must be a number above 0 and at most 1000", value);
            options->Fps = fps;
            options->FpsText = value;
        } else if (flag == "--from") {
            from_to_given = true;
            if (!parse_int(value, 0, 100000000, &options->From))
                return bad_argument("--from must be show-time milliseconds, 0 or more", value);
        } else if (flag == "--to") {
            from_to_given = true;
            if (!parse_int(value, 0, 100000000, &options->To))
                return bad_argument("--to must be show-time milliseconds, 0 or more", value);
        } else if (flag == "--out") {
            options->Out = value;
            out_given = true;
            if (options->Out.empty())
                return bad_argument("--out must name a folder, a .mp4 file or none", value);
        } else if (flag == "--samples") {
            if (!parse_int(value, 1, 1000, &options->Samples))
                return bad_argument("--samples must be a whole number from 1 to 1000", value);
        } else if (flag == "--timings") {
            options->Timings = value;
            if (options->Timings.empty()) return bad_argument("--timings must name a file", value);
        } else if (flag == "--region") {
            if (!parse_region(value, &options->Area))
                return bad_argument("--region must be X,Y,W,H: a rectangle inside the 1920x1080 frame",
                                    value);
            options->Cropped = true;
        } else if (flag == "--pass") {
            if (std::strcmp(value, "scene") != 0 && std::strcmp(value, "final") != 0)
                return bad_argument("--pass must be final or scene", value);
            options->ScenePass = std::strcmp(value, "scene") == 0;
        } else if (flag == "--at") {
            const char* p = value;
            while (true) {
                char* end = nullptr;
                errno = 0;
                long at = std::strtol(p, &end, 10);
                if (end == p || errno == ERANGE || at < 0 || at > 100000000 || (*end != ',' && *end != '\0'))
                    return bad_argument("--at must be show-time milliseconds, 0 or more, split by commas",
                                        value);
                options->At.push_back(static_cast<int>(at));
                if (*end == '\0') break;
                p = end + 1;
            }
        } else if (flag == "--settle") {
            if (!parse_int(value, 0, 100000000, &options->SettleMs))
                return bad_argument("--settle must be show-time milliseconds, 0 or more", value);
            options->SettleFrames = 0;
        } else if (flag == "--part") {
            if (!parse_part(value, options))
                return bad_argument("--part must be K/N with 1 <= K <= N", value);
        }
    }
    if (!options->At.empty()) {
        if (from_to_given) return bad_argument("--at cannot be combined with", "--from/--to");
        if (options->PartCount > 1) return bad_argument("--at cannot be combined with", "--part");
        std::sort(options->At.begin(), options->At.end());
        options->From = options->At.front();
        options->To = options->At.back();
    }
    if (options->To < options->From) {
        std::fprintf(stderr, "zavov-capture: --to (%d) lies before --from (%d)\n", options->To,
                     options->From);
        usage();
        return 0;
    }
    if (!out_given) options->Out = on_path("ffmpeg") && !options->ScenePass ? "capture.mp4" : "capture";
    if (!options->At.empty() && ends_with(options->Out, ".mp4"))
        return bad_argument("--at writes single frames: --out must name a folder or none",
                            options->Out.c_str());
    if (options->ScenePass && ends_with(options->Out, ".mp4"))
        return bad_argument("--pass scene writes PFM files: --out must name a folder or none",
                            options->Out.c_str());
    if (ends_with(options->Out, ".mp4") && !on_path("ffmpeg")) {
        std::fprintf(stderr,
                     "zavov-capture: writing %s needs ffmpeg, which is not installed; give a folder "
                     "for PNG files instead\n",
                     options->Out.c_str());
        return 0;
    }
    return 1;
}

// Narrows --from/--to to the K-th of N contiguous shares of the frames they hold: share K starts at frame
// floor((K - 1) * M / N) of the M frames. The frames lie on one grid from time 0 whatever the range, so the
// shares' own warm-ups leave the frames as a whole run draws them. False when the share holds no frame.
static bool narrow_to_part(CaptureOptions* options) {
    if (options->PartCount == 1) return true;
    long first = 0, last = -1;
    while (grid_frame_time(first, options->Fps) < options->From) first++;
    while (grid_frame_time(last + 1, options->Fps) <= options->To) last++;
    const long frames = last - first + 1;
    if (frames <= 0) return false;
    const long begin = first + frames * (options->Part - 1) / options->PartCount;
    const long end = first + frames * options->Part / options->PartCount; // one past the share's last
    if (end <= begin) return false;
    options->From = grid_frame_time(begin, options->Fps);
    options->To = grid_frame_time(end - 1, options->Fps);
    return true;
}

// The role of every frame from 0 to the last written one, which is the returned index. Written: the frames
// from --from to --to, or the first at or after each --at time; drawn: those within --settle before one, and
// the SettleFrames frames before one.
static long plan_frames(const CaptureOptions& options, std::vector<FrameRole>* roles) {
    long last = 0;
    if (options.At.empty())
        while (grid_frame_time(last + 1, options.Fps) <= options.To) last++;
    else
        while (grid_frame_time(last, options.Fps) < options.At.back()) last++;
    roles->assign(static_cast<size_t>(last) + 1, FrameCpuOnly);
    size_t next_at = 0;
    for (long n = 0; n <= last; n++) {
        int t = grid_frame_time(n, options.Fps);
        bool written = false;
        if (options.At.empty()) {
            written = t >= options.From;
        } else {
            while (next_at < options.At.size() && options.At[next_at] <= t) {
                written = true;
                next_at++;
            }
        }
        if (!written) continue;
        (*roles)[n] = FrameWritten;
        for (long m = n - 1; m >= 0 && (grid_frame_time(m, options.Fps) >= t - options.SettleMs ||
                                        n - m <= options.SettleFrames);
             m--)
            if ((*roles)[m] == FrameCpuOnly) (*roles)[m] = FrameSettle;
    }
    return last;
}

static double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// ffmpeg reading raw RGBA frames (rows bottom-up, as GL reads them) on its stdin.
struct Encoder {
    pid_t Pid;
    int Pipe; // write end
};

static bool start_encoder(const CaptureOptions& options, Encoder* encoder) {
    std::string start_seconds = std::to_string(options.From / 1000.0);
    std::string size = std::to_string(CaptureWidth) + "x" + std::to_string(CaptureHeight);
    std::vector<const char*> args = {"ffmpeg",
                                     "-hide_banner",
                                     "-loglevel",
                                     "error",
                                     "-y",
                                     "-f",
                                     "rawvideo",
                                     "-pixel_format",
                                     "rgba",
                                     "-video_size",
                                     size.c_str(),
                                     "-framerate",
                                     options.FpsText.c_str(),
                                     "-i",
                                     "pipe:0"};
    bool music = access(MusicPath, R_OK) == 0;
    if (music) {
        for (const char* arg : {"-ss", start_seconds.c_str(), "-i", MusicPath}) args.push_back(arg);
    } else {
        std::fprintf(stderr, "zavov-capture: %s not found: the video has no sound\n", MusicPath);
    }
    for (const char* arg : {"-map", "0:v", "-vf", "vflip", "-c:v", "libx264", "-preset", "veryfast", "-crf",
                            "18", "-pix_fmt", "yuv420p"})
        args.push_back(arg);
    if (music)
        for (const char* arg : {"-map", "1:a", "-c:a", "aac", "-shortest"}) args.push_back(arg);
    args.push_back(options.Out.c_str());
    args.push_back(nullptr);

    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
        execvp("ffmpeg", const_cast<char* const*>(args.data()));
        _exit(127);
    }
    close(fds[0]);
    encoder->Pid = pid;
    encoder->Pipe = fds[1];
    return true;
}

static bool write_all(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

static bool finish_encoder(Encoder* encoder) {
    close(encoder->Pipe);
    int status = 0;
    if (waitpid(encoder->Pid, &status, 0) < 0) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Written under a temporary name and renamed, so that a file named t*.png is always whole, even when the run
// is killed: scripts/capture-farm keeps such files and renders only the frames that are missing.
static bool write_png(const std::string& folder, int t, const std::vector<unsigned char>& pixels) {
    char name[32];
    std::snprintf(name, sizeof name, "/t%06d.png", t);
    std::string path = folder + name;
    std::string partial = path + ".part";
    // GL's rows run bottom-up; PNG rows top-down.
    const unsigned char* last_row = pixels.data() + static_cast<size_t>(CaptureHeight - 1) * CaptureWidth * 4;
    if (stbi_write_png(partial.c_str(), CaptureWidth, CaptureHeight, 4, last_row, -CaptureWidth * 4) == 0)
        return false;
    return std::rename(partial.c_str(), path.c_str()) == 0;
}

// The scene target's linear RGB inside the area as a PFM file: rows bottom-up, as GL reads them and as PFM
// stores them; a negative scale marks little-endian floats.
static bool write_pfm(const std::string& folder, int t, const Region& area, std::vector<float>* floats) {
    const GlEntryTable& gl = Show.Gl;
    floats->resize(static_cast<size_t>(area.W) * area.H * 3);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, Show.Gpu.SceneFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(area.X, CaptureHeight - area.Y - area.H, area.W, area.H, GL_RGB, GL_FLOAT, floats->data());
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    char name[32];
    std::snprintf(name, sizeof name, "/t%06d.pfm", t);
    std::string path = folder + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::fprintf(file, "PF\n%d %d\n-1.0\n", area.W, area.H);
    size_t written = std::fwrite(floats->data(), sizeof(float), floats->size(), file);
    return std::fclose(file) == 0 && written == floats->size();
}

// Blacks out both targets, so that what lies outside the region stays black.
static void clear_targets() {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    bind_scene_target();
    glClear(GL_COLOR_BUFFER_BIT);
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// draw_frame with every pass cut to the region by the scissor. The window is blacked out first: the post
// pass clears only inside the scissor, and the feedback copy takes the whole window.
static void draw_frame_in(int t, const Region& area) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(area.X, CaptureHeight - area.Y - area.H, area.W, area.H);
    glEnable(GL_SCISSOR_TEST);
    draw_frame(t);
    glDisable(GL_SCISSOR_TEST);
}

static void print_progress(long done, long total, double started_ms, int t) {
    double elapsed = (now_ms() - started_ms) / 1000.0;
    char eta[32] = "--";
    if (done > 0) {
        long left =
            static_cast<long>(elapsed / static_cast<double>(done) * static_cast<double>(total - done));
        std::snprintf(eta, sizeof eta, "%ldm%02lds", left / 60, left % 60);
    }
    constexpr int BarWidth = 30;
    int filled = total > 0 ? static_cast<int>(BarWidth * done / total) : BarWidth;
    char bar[BarWidth + 1];
    for (int i = 0; i < BarWidth; i++) bar[i] = i < filled ? '#' : '.';
    bar[BarWidth] = '\0';
    std::fprintf(stderr, "\r[%s] %3ld%%  frame %ld/%ld  t=%d ms  %s left ", bar,
                 total > 0 ? 100 * done / total : 100, done, total, t, eta);
    std::fflush(stderr);
}

static double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

static void print_medians(const std::vector<FrameTiming>& timings) {
    std::vector<std::string> names;
    for (const FrameTiming& timing : timings)
        if (std::find(names.begin(), names.end(), timing.Program) == names.end())
            names.push_back(timing.Program);
    std::fprintf(stderr, "%-10s %7s %12s %12s\n", "program", "frames", "median cpu", "median gpu");
    for (const std::string& name : names) {
        std::vector<double> cpu, gpu;
        for (const FrameTiming& timing : timings) {
            if (name != timing.Program) continue;
            cpu.push_back(timing.CpuMs);
            gpu.push_back(timing.GpuMs);
        }
        std::fprintf(stderr, "%-10s %7zu %9.2f ms %9.2f ms\n", name.c_str(), cpu.size(), median(cpu),
                     median(gpu));
    }
}

// Fills the feedback texture with NaN, which the post pass reads as "no frame before": the next frame drawn
// then blends with itself, as a still picture would after many frames, instead of with black.
static void forget_feedback() {
    std::vector<float> nan(static_cast<size_t>(CaptureWidth) * CaptureHeight * 4, std::nanf(""));
    glBindTexture(GL_TEXTURE_2D, Show.Gpu.FeedbackTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, CaptureWidth, CaptureHeight, 0, GL_RGBA, GL_FLOAT,
                 nan.data());
}

static SDL_Window* open_window() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr,
                     "zavov-capture: no video: %s (run it on an X display, e.g. through "
                     "tests/with-display)\n",
                     SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("ZAVOV capture", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          CaptureWidth, CaptureHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr) {
        std::fprintf(stderr, "zavov-capture: no window: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr || SDL_GL_MakeCurrent(window, context) != 0) {
        std::fprintf(stderr, "zavov-capture: no GL context: %s\n", SDL_GetError());
        return nullptr;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    // The feedback copy takes the lower-left 1920x1080 of the window: a smaller drawable gives a wrong
    // picture.
    if (width != CaptureWidth || height != CaptureHeight) {
        std::fprintf(stderr, "zavov-capture: the drawable is %dx%d, not %dx%d\n", width, height, CaptureWidth,
                     CaptureHeight);
        return nullptr;
    }
    Show.Window = sdl_window_info(window, context);
    return window;
}

// Where the written frames go, as the options chose, and what the run keeps open for them.
struct CaptureOutputs {
    bool Mp4;                          // piped to ffmpeg
    bool Png;                          // one PNG file a frame
    bool Pfm;                          // one PFM file a frame, from the scene target
    FILE* Timings;                     // the --timings file, or null
    Encoder Video;                     // ffmpeg, for an MP4
    std::vector<unsigned char> Pixels; // the finished picture, RGBA
    std::vector<float> Floats;         // the scene target's rectangle, for PFM
    std::vector<FrameTiming> Rows;     // one per written frame, for the medians
};

// Prints the show times of the frames the options would write, one a line.
static void list_frames(const CaptureOptions& options) {
    std::vector<FrameRole> roles;
    long last = plan_frames(options, &roles);
    for (long n = 0; n <= last; n++)
        if (roles[n] == FrameWritten) std::printf("%d\n", grid_frame_time(n, options.Fps));
}

// Makes the output folder and opens the --timings file; false (with the reason on stderr) when it cannot.
static bool open_outputs(const CaptureOptions& options, CaptureOutputs* out) {
    out->Mp4 = ends_with(options.Out, ".mp4");
    out->Png = !out->Mp4 && options.Out != "none" && !options.ScenePass;
    out->Pfm = options.ScenePass && options.Out != "none";
    out->Timings = nullptr;
    out->Video = {0, -1};
    if (out->Png || out->Pfm) {
        mkdir(options.Out.c_str(), 0777);
        struct stat info;
        if (stat(options.Out.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            std::fprintf(stderr, "zavov-capture: cannot make the folder %s\n", options.Out.c_str());
            return false;
        }
    }
    if (!options.Timings.empty()) {
        out->Timings = std::fopen(options.Timings.c_str(), "w");
        if (out->Timings == nullptr) {
            std::fprintf(stderr, "zavov-capture: cannot write %s: %s\n", options.Timings.c_str(),
                         std::strerror(errno));
            return false;
        }
        std::fprintf(out->Timings, "t_ms,program,cpu_ms,gpu_ms\n");
    }
    out->Pixels.resize(static_cast<size_t>(CaptureWidth) * CaptureHeight * 4);
    return true;
}

// The show's own start-up in a hidden window, with the options' quality and SAMPLES; null on failure.
static SDL_Window* start_show(const CaptureOptions& options) {
    if (access("chunk/0.ck", R_OK) != 0)
        std::fprintf(stderr, "zavov-capture: chunk/0.ck not found: run it from build/dist\n");
    reset_show_state();
    SDL_Window* window = open_window();
    if (window == nullptr) return nullptr;
    Show.Gpu.BuildQuality = options.BuildQuality;
    static char samples_prefix[32];
    if (options.Samples > 0) {
        std::snprintf(samples_prefix, sizeof samples_prefix, "#define SAMPLES %d\n", options.Samples);
        Show.Gpu.PrefixOverride = samples_prefix;
    }
    if (!intro_init()) {
        std::fprintf(stderr, "zavov-capture: intro_init failed (a GL entry point is missing)\n");
        return nullptr;
    }
    return window;
}

// Writes the frame just drawn for show time t wherever the options send it, and its timing row; false (with
// the reason on stderr) when an output refuses it.
static bool write_frame(const CaptureOptions& options, CaptureOutputs* out, int t, double cpu_ms,
                        double gpu_ms) {
    if (out->Mp4 || out->Png) {
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, CaptureWidth, CaptureHeight, GL_RGBA, GL_UNSIGNED_BYTE, out->Pixels.data());
    }
    if (out->Mp4 && !write_all(out->Video.Pipe, out->Pixels.data(), out->Pixels.size())) {
        std::fprintf(stderr, "\nzavov-capture: ffmpeg stopped taking frames\n");
        return false;
    }
    if (out->Pfm && !write_pfm(options.Out, t, options.Area, &out->Floats)) {
        std::fprintf(stderr, "\nzavov-capture: cannot write a PFM file into %s\n", options.Out.c_str());
        return false;
    }
    if (out->Png && !write_png(options.Out, t, out->Pixels)) {
        std::fprintf(stderr, "\nzavov-capture: cannot write a PNG file into %s\n", options.Out.c_str());
        return false;
    }
    const char* name = program_name_of(nearest_int(Show.Timeline.Params.CurrentProgram));
    out->Rows.push_back({t, name, cpu_ms, gpu_ms});
    if (out->Timings != nullptr) std::fprintf(out->Timings, "%d,%s,%.3f,%.3f\n", t, name, cpu_ms, gpu_ms);
    return true;
}

// The frame loop: every frame of the grid runs its CPU side; the frames the plan draws run the GL side too,
// and the ones it writes go to the outputs. 0, or 1 when an output failed.
static int run_frames(const CaptureOptions& options, CaptureOutputs* out, SDL_Window* window) {
    std::vector<FrameRole> roles;
    long last = plan_frames(options, &roles);
    long total_drawn = 0;
    for (FrameRole role : roles) total_drawn += role != FrameCpuOnly;
    long done = 0;
    bool drawn_before = false;
    double started = now_ms();
    for (long n = 0; n <= last; n++) {
        int t = grid_frame_time(n, options.Fps);
        double cpu_start = now_ms();
        prepare_frame(t);
        double cpu_ms = now_ms() - cpu_start;
        if (roles[n] == FrameCpuOnly) continue;
        if (!drawn_before) {
            drawn_before = true;
            started = now_ms();
            if (options.Cropped) clear_targets();
            if (options.Still) forget_feedback();
        }

        glFinish();
        double gpu_start = now_ms();
        if (options.Cropped)
            draw_frame_in(t, options.Area);
        else
            draw_frame(t);
        glFinish();
        double gpu_ms = now_ms() - gpu_start;

        if (roles[n] == FrameWritten && !write_frame(options, out, t, cpu_ms, gpu_ms)) return 1;
        SDL_GL_SwapWindow(window);
        print_progress(++done, total_drawn, started, t);
    }
    return 0;
}

// Finishes the MP4 and the --timings file (printing the medians); the run's exit status.
static int close_outputs(const CaptureOptions& options, CaptureOutputs* out, int status) {
    std::fprintf(stderr, "\n");
    if (out->Mp4 && !finish_encoder(&out->Video)) {
        std::fprintf(stderr, "zavov-capture: ffmpeg failed to write %s\n", options.Out.c_str());
        status = 1;
    }
    if (out->Timings != nullptr) {
        if (std::fclose(out->Timings) != 0) status = 1;
        print_medians(out->Rows);
    }
    return status;
}

int main(int argc, char** argv) {
    CaptureOptions options;
    if (!parse_options(argc, argv, &options)) return 2;
    if (!narrow_to_part(&options)) {
        std::fprintf(stderr, "zavov-capture: part %d/%d holds no frame of the range\n", options.Part,
                     options.PartCount);
        return 0;
    }
    if (options.List) {
        list_frames(options);
        return 0;
    }
    CaptureOutputs out;
    if (!open_outputs(options, &out)) return 1;
    SDL_Window* window = start_show(options);
    if (window == nullptr) return 1;
    if (out.Mp4) {
        signal(SIGPIPE, SIG_IGN);
        if (!start_encoder(options, &out.Video)) {
            std::fprintf(stderr, "zavov-capture: cannot start ffmpeg\n");
            return 1;
        }
    }
    int status = run_frames(options, &out, window);
    return close_outputs(options, &out, status);
}
