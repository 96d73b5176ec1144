// zavov-probe and zavov-capture against the live frame path in this process: same times, same state, same
// pixels.
#include "show/show_state.h"
#include "gpu/gpu.h"
#include "render/render.h"
#include "tests/gl/gl_support.h"
#include "timeline/timeline.h"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Outcome of one shell command run by run(), with both output streams read back in full after the
// command ends.
struct RunResult {
    int Status;      // exit code, -1 when it did not exit normally
    std::string Out; // stdout
    std::string Err; // stderr
};

// Reads a whole file as bytes; a file that cannot be opened gives an empty string, so a missing
// output file shows up as an empty Out or Err rather than an error.
static std::string slurp(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs a shell command in a folder, with stdin from a string.
static RunResult run(const std::string& folder, const std::string& command, const std::string& input) {
    // The process id keeps scratch files of test processes running side by side apart; calls
    // within one process reuse the same names, which is fine because each call removes its files
    // before returning.
    std::string scratch = ::testing::TempDir() + "render_tools_" + std::to_string(getpid());
    std::ofstream(scratch + ".in") << input;
    // The command runs in a subshell after cd, so the folder change never affects this process;
    // stdout and stderr go to files so both can be read back whole.
    std::string line = "cd '" + folder + "' && " + command + " <'" + scratch + ".in' >'" + scratch +
                       ".out' 2>'" + scratch + ".err'";
    int status = std::system(line.c_str());
    RunResult result;
    // std::system returns a wait status: a normal exit gives its code, and a death by signal gives
    // -1.
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.Out = slurp(scratch + ".out");
    result.Err = slurp(scratch + ".err");
    std::system(("rm -f '" + scratch + ".in' '" + scratch + ".out' '" + scratch + ".err'").c_str());
    return result;
}

// Splits on '\n' with the newline dropped; a trailing newline adds no empty line, a last line
// without one is still kept, and empty text gives no lines.
static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

// The value of one key of a probe line as text, up to the next key.
static std::string value_of(const std::string& line, const char* key) {
    std::string quoted = std::string("\"") + key + "\": ";
    size_t start = line.find(quoted);
    if (start == std::string::npos) return "";
    start += quoted.size();
    size_t end = line.find(", \"", start);
    if (end == std::string::npos) end = line.rfind('}');
    return line.substr(start, end - start);
}

// Every number in a value, in order ("null" counts as NaN).
static std::vector<float> numbers_of(const std::string& line, const char* key) {
    std::string text = value_of(line, key);
    std::vector<float> numbers;
    const char* p = text.c_str();
    while (*p != '\0') {
        if (std::strncmp(p, "null", 4) == 0) {
            numbers.push_back(std::nanf(""));
            p += 4;
            continue;
        }
        char* end = nullptr;
        float value = std::strtof(p, &end);
        if (end != p) {
            numbers.push_back(value);
            p = end;
        } else {
            p++;
        }
    }
    return numbers;
}

// Counts and values are compared exactly, so the printed text must parse back to the very float
// the live side holds. A failed ASSERT leaves only this helper, so the test goes on to the next
// key.
static void expect_numbers(const std::string& line, const char* key, const float* values, int count) {
    std::vector<float> numbers = numbers_of(line, key);
    ASSERT_EQ(static_cast<size_t>(count), numbers.size()) << key;
    for (int i = 0; i < count; i++) ASSERT_EQ(values[i], numbers[i]) << key << " [" << i << "]";
}

// Times in milliseconds, fed to the probe one per line in ascending order; output line i belongs
// to ProbeTimes[i].
const char* const ProbeTimes[] = {"0",      "16",     "33",     "5000",   "9586",   "10586",
                                  "163323", "163324", "163400", "191961", "193961", "205000"};

TEST(RenderProbe, PrintsWhatTheLiveCpuSideHasAtTheSameTimes) {
    std::string input;
    for (const char* t : ProbeTimes) input += std::string(t) + "\n";
    RunResult result = run(ZAVOV_DIST_DIR, "./zavov-probe", input);
    ASSERT_EQ(0, result.Status) << result.Err;
    std::vector<std::string> lines = lines_of(result.Out);
    ASSERT_EQ(sizeof ProbeTimes / sizeof ProbeTimes[0], lines.size());

    // Giving program i the id i+1 leaves 0 free, so nearest_int(CurrentProgram) can index names
    // below with 0 meaning none.
    reset_show_state();
    for (int i = 0; i < ProgramCount; i++) Show.Gpu.Programs[i] = static_cast<unsigned>(i + 1);
    setup_show();
    const char* const names[] = {"none",    "pt01",    "scene01", "scene02", "scene03", "scene04", "scene05",
                                 "scene06", "scene07", "scene08", "scene09", "scene10", "post"};
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string& line = lines[i];
        int t = std::atoi(ProbeTimes[i]);
        SCOPED_TRACE(line.substr(0, 120));
        // The times come in the same ascending order the probe read them, so any state carried
        // from one frame to the next is the same on both sides.
        prepare_frame(t);
        const ShowParams& params = Show.Timeline.Params;
        // Each probe line must start with its own time as `{"t": <t>`, which also proves the lines
        // come out in input order.
        ASSERT_EQ("{\"t\": " + std::to_string(t), line.substr(0, line.find(',')));
        EXPECT_EQ(std::string("\"") + names[nearest_int(params.CurrentProgram)] + "\"",
                  value_of(line, "program"));
        // Computed the way the probe is expected to compute it, in float: at t = 5000 with a scene
        // start of 0 it is 5.0 seconds.
        float scene_time = (static_cast<float>(t) - params.SceneStartTime) * 0.001f;
        expect_numbers(line, "scene_time", &scene_time, 1);
        EXPECT_EQ(std::to_string(nearest_int(params.Texture2Index)), value_of(line, "texture2"));
        EXPECT_EQ(std::to_string(nearest_int(params.Texture3Index)), value_of(line, "texture3"));
        EXPECT_EQ(std::to_string(nearest_int(params.LogoTextureIndex)), value_of(line, "logo_texture"));
        EXPECT_EQ(std::to_string(nearest_int(params.UseEffect)), value_of(line, "use_effect"));
        expect_numbers(line, "flash_color", params.FlashColor, 4);
        expect_numbers(line, "logo_color", params.LogoColor, 4);
        expect_numbers(line, "logo_scale", params.LogoScale, 2);
        expect_numbers(line, "logo_offset", params.LogoOffset, 2);
        expect_numbers(line, "blur_dir", params.BlurDir, 2);
        // Each uniform array is read as one flat run of floats from [0][0]: four per sphere, three
        // per box corner and three per body vertex.
        expect_numbers(line, "spheres", &Show.Render.SphereUniforms[0][0], 4 * Show.Sim.Spheres.Count);
        expect_numbers(line, "box_min", &Show.Render.BoxMinUniforms[0][0], 3 * Show.Sim.Boxes.Count);
        expect_numbers(line, "box_max", &Show.Render.BoxMaxUniforms[0][0], 3 * Show.Sim.Boxes.Count);
        expect_numbers(line, "vertices", &Show.Sim.Body.Vertices[0][0], 3 * Show.Sim.Body.Count);
        EXPECT_EQ(std::to_string(Show.Timeline.Tracks.Count), value_of(line, "tracks"));
    }
    // ProbeTimes[4] is 9586, where scene02 is on with a scene time of exactly 0, so a scene starts
    // at that time; ProbeTimes[9], 191961, has no program.
    EXPECT_EQ("\"scene02\"", value_of(lines[4], "program"));
    EXPECT_EQ("0", value_of(lines[4], "scene_time"));
    EXPECT_EQ("\"none\"", value_of(lines[9], "program"));
}

// Each bad input must exit with status 2 and name the offending input line, or print usage for
// --help.
TEST(RenderProbe, RejectsWhatIsNotAShowTime) {
    struct Case {
        const char* args;
        const char* input;
        const char* message;
    };
    const Case cases[] = {
        {"", "100\nabc\n", "line 2"},
        {"", "12.5\n", "line 1"},
        {"", "99999999999\n", "line 1"},
        {"--help", "", "usage"},
    };
    for (const Case& c : cases) {
        RunResult result = run(ZAVOV_DIST_DIR, std::string("./zavov-probe ") + c.args, c.input);
        EXPECT_EQ(2, result.Status) << c.input;
        EXPECT_NE(std::string::npos, result.Err.find(c.message)) << result.Err;
    }
    // Blank lines are skipped.
    RunResult result = run(ZAVOV_DIST_DIR, "./zavov-probe", "\n  \n7\n");
    EXPECT_EQ(0, result.Status);
    EXPECT_EQ(1u, lines_of(result.Out).size());
}

// Every case must exit with 2 and print usage. Region is x,y,width,height in a 1920x1080 frame, so
// 1900,0,21,10 reaches x 1921 and 0,1070,4,11 reaches row 1081, and both are out of range.
TEST(RenderCapture, RejectsBadArgumentsWithUsage) {
    const char* const cases[] = {
        "--quality ultra",
        "--fps 0",
        "--fps abc",
        "--from -5",
        "--from 2000 --to 1000",
        "--samples 0",
        "--bogus",
        "--out",
        "--region 0,0,0,10",
        "--region 1900,0,21,10",
        "--region 1,2,3",
        "--region 1,2,3,4,5",
        "--region -1,0,4,4",
        "--region 0,1070,4,11",
        "--pass depth",
        "--pass scene --out x.mp4",
        "--settle -1",
        "--at 5,x",
        "--at 100 --from 0",
        "--at -1",
        "--at 100,",
        "--at 100 --out x.mp4",
        "--part 0/2",
        "--part 3/2",
        "--part 2",
        "--part 1/0",
        "--at 100 --part 1/2",
    };
    for (const char* args : cases) {
        RunResult result = run(ZAVOV_DIST_DIR, std::string("./zavov-capture ") + args, "");
        EXPECT_EQ(2, result.Status) << args;
        EXPECT_NE(std::string::npos, result.Err.find("usage")) << args << ": " << result.Err;
    }
}

// --part K/N: the N shares of a range hold its frames in order, each once, in contiguous runs of nearly equal
// length (shares of fewer frames than N may be empty).
TEST(RenderCapture, PartsShareTheFramesWithoutGapOrOverlap) {
    struct PartCase {
        const char* Range;
        int Parts;
    };
    const PartCase cases[] = {
        {"--fps 30 --from 0 --to 205000", 7},  {"--fps 60 --from 1234 --to 5678", 4},
        {"--fps 7 --from 100 --to 2000", 3},   {"--fps 23.976 --from 0 --to 10000", 5},
        {"--fps 10 --from 2000 --to 2200", 5}, {"--fps 1000 --from 0 --to 0", 2},
    };
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.Range);
        // The unsplit frame list is the reference the concatenated shares must reproduce.
        RunResult whole = run(ZAVOV_DIST_DIR, std::string("./zavov-capture --list ") + c.Range, "");
        ASSERT_EQ(0, whole.Status);
        std::vector<std::string> joined;
        // The whole output's byte count is an upper bound on any share's line count, so smallest
        // starts there.
        size_t smallest = whole.Out.size(), largest = 0;
        for (int k = 1; k <= c.Parts; ++k) {
            RunResult part = run(ZAVOV_DIST_DIR,
                                 std::string("./zavov-capture --list ") + c.Range + " --part " +
                                     std::to_string(k) + "/" + std::to_string(c.Parts),
                                 "");
            EXPECT_EQ(0, part.Status) << k;
            std::vector<std::string> lines = lines_of(part.Out);
            joined.insert(joined.end(), lines.begin(), lines.end());
            smallest = std::min(smallest, lines.size());
            largest = std::max(largest, lines.size());
        }
        // Equality of the joined shares with the whole list rules out gaps, overlaps and
        // reordering at once.
        EXPECT_EQ(lines_of(whole.Out), joined);
        // With one frame over two parts, as in the 0..0 case, the shares hold 1 and 0 lines, a
        // difference of 1.
        EXPECT_LE(largest - smallest, 1u);
    }
}

// A capture from 0 at 10 frames a second shows, at 300 ms, the pixels that the live path draws after frames
// at 0, 100, 200 and 300 ms.
TEST(RenderCapture, WritesThePixelsOfTheLiveFramePath) {
    // A per-process name keeps parallel runs from writing into each other's folder.
    std::string folder = ::testing::TempDir() + "render_capture_" + std::to_string(getpid());
    std::string timings = folder + ".csv";
    RunResult result = run(ZAVOV_DIST_DIR,
                           "./zavov-capture --quality low --fps 10 --from 0 --to 300 --out '" + folder +
                               "' --timings '" + timings + "'",
                           "");
    ASSERT_EQ(0, result.Status) << result.Err;
    std::vector<std::string> rows = lines_of(slurp(timings));
    // A header plus frames at 0, 100, 200 and 300 ms: the range includes both ends.
    ASSERT_EQ(5u, rows.size());
    EXPECT_EQ("t_ms,program,cpu_ms,gpu_ms", rows[0]);
    EXPECT_EQ(0u, rows[4].find("300,scene01,"));

    int width = 0, height = 0, components = 0;
    // Forcing 4 components makes the PNG layout match the RGBA bytes read from GL.
    unsigned char* captured = stbi_load((folder + "/t000300.png").c_str(), &width, &height, &components, 4);
    ASSERT_NE(nullptr, captured);
    ASSERT_EQ(1920, width);
    ASSERT_EQ(1080, height);

    ASSERT_TRUE(gl_support_start()) << gl_support_error();
    gl_reset_show();
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    // intro_init runs inside the dist folder so it finds its files there; the old folder is
    // restored before `started` is checked, so a failed start still leaves the working folder as
    // it was.
    ASSERT_EQ(0, chdir(ZAVOV_DIST_DIR));
    Show.Gpu.BuildQuality = QualityLow;
    int started = intro_init();
    ASSERT_EQ(0, chdir(here));
    ASSERT_EQ(1, started);
    // The same four frames the capture drew are drawn here, because the picture at 300 may depend
    // on earlier frames.
    for (int t = 0; t <= 300; t += 100) render_frame(t);
    std::vector<unsigned char> live = gl_read_pixels_byte(0, 0, 1920, 1080);

    size_t differ = 0;
    for (int y = 0; y < 1080; y++) {
        // PNG rows run top-down and glReadPixels rows bottom-up, so GL row y pairs with PNG row
        // 1079 - y.
        const unsigned char* png_row = captured + static_cast<size_t>(1079 - y) * 1920 * 4;
        const unsigned char* gl_row = live.data() + static_cast<size_t>(y) * 1920 * 4;
        for (int i = 0; i < 1920 * 4; i++) differ += png_row[i] != gl_row[i];
    }
    EXPECT_EQ(0u, differ);
    size_t lit = 0;
    // A pixel counts as lit when its red or green differs from the first pixel.
    for (size_t i = 0; i < live.size(); i += 4) lit += live[i] != live[0] || live[i + 1] != live[1];
    EXPECT_GT(lit, 1000u) << "a flat picture would make the comparison prove little";

    // The low build is SAMPLES 1 throughout: the high build with --samples 1 must draw the same pixels.
    RunResult overridden =
        run(ZAVOV_DIST_DIR,
            "./zavov-capture --quality high --samples 1 --fps 10 --from 300 --to 300 --out '" + folder +
                "-samples'",
            "");
    ASSERT_EQ(0, overridden.Status) << overridden.Err;
    unsigned char* same =
        stbi_load((folder + "-samples/t000300.png").c_str(), &width, &height, &components, 4);
    ASSERT_NE(nullptr, same);
    EXPECT_EQ(0, std::memcmp(captured, same, static_cast<size_t>(1920) * 1080 * 4));
    stbi_image_free(same);
    stbi_image_free(captured);
    std::system(("rm -rf '" + folder + "' '" + folder + "-samples' '" + timings + "'").c_str());
}

// A PFM file's size and floats (rows bottom-up); false when it is not a little-endian colour PFM.
static bool read_pfm(const std::string& path, int* width, int* height, std::vector<float>* floats) {
    std::string bytes = slurp(path);
    int header_end = 0;
    if (std::sscanf(bytes.c_str(), "PF\n%d %d\n-1.0\n%n", width, height, &header_end) != 2 || header_end == 0)
        return false;
    size_t count = static_cast<size_t>(*width) * *height * 3;
    if (bytes.size() != header_end + count * sizeof(float)) return false;
    floats->resize(count);
    std::memcpy(floats->data(), bytes.data() + header_end, count * sizeof(float));
    return true;
}

// --pass scene writes the scene target's float RGB as the live path leaves it, and --region draws just the
// rectangle: its scene pass equals the same rectangle of a whole frame, and the finished picture is black
// outside it. No settling frames are drawn, so no earlier picture can differ between the runs.
TEST(RenderCapture, ScenePassAndRegionShowTheLiveSceneTarget) {
    std::string folder = ::testing::TempDir() + "render_scene_pass_" + std::to_string(getpid());
    // Both runs capture only 300 ms with no settling frames drawn.
    const char* const common = "./zavov-capture --quality low --fps 10 --from 300 --to 300 --settle 0 ";
    RunResult whole =
        run(ZAVOV_DIST_DIR, common + std::string("--pass scene --out '") + folder + "-whole'", "");
    ASSERT_EQ(0, whole.Status) << whole.Err;
    // X, Y from the top-left: GL rows 1080 - 200 - 32 = 848 to 879.
    const int x = 700, y = 200, w = 64, h = 32, gl_y = 848;
    std::string region = " --region 700,200,64,32 --out '" + folder;
    RunResult cropped = run(ZAVOV_DIST_DIR, common + std::string("--pass scene") + region + "-region'", "");
    ASSERT_EQ(0, cropped.Status) << cropped.Err;
    RunResult picture = run(ZAVOV_DIST_DIR, common + region + "-png'", "");
    ASSERT_EQ(0, picture.Status) << picture.Err;

    ASSERT_TRUE(gl_support_start()) << gl_support_error();
    gl_reset_show();
    char here[4096];
    ASSERT_NE(nullptr, getcwd(here, sizeof here));
    ASSERT_EQ(0, chdir(ZAVOV_DIST_DIR));
    Show.Gpu.BuildQuality = QualityLow;
    int started = intro_init();
    ASSERT_EQ(0, chdir(here));
    ASSERT_EQ(1, started);
    // CPU-only steps for 0, 100 and 200, then a single drawn frame at 300: the same work a capture
    // with --settle 0 does.
    for (int t = 0; t < 300; t += 100) prepare_frame(t);
    render_frame(300);
    // The scene target is bound for the read and unbound afterwards so later reads see the window
    // again.
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, Show.Gpu.SceneFramebuffer);
    std::vector<float> live = gl_read_pixels_float(0, 0, 1920, 1080);
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    int width = 0, height = 0;
    std::vector<float> file;
    ASSERT_TRUE(read_pfm(folder + "-whole/t000300.pfm", &width, &height, &file));
    ASSERT_EQ(1920, width);
    ASSERT_EQ(1080, height);
    size_t differ = 0, lit = 0;
    for (size_t i = 0; i < file.size(); i++) {
        // The file holds RGB and the read-back holds RGBA, so float i maps to i/3*4 + i%3; i = 5
        // is pixel 1, blue, at live[6]. memcmp compares bits, so NaN matches NaN and -0 differs
        // from 0.
        differ += std::memcmp(&file[i], &live[i / 3 * 4 + i % 3], sizeof(float)) != 0;
        lit += file[i] != file[0];
    }
    EXPECT_EQ(0u, differ);
    EXPECT_GT(lit, 1000u) << "a flat picture would make the comparison prove little";

    ASSERT_TRUE(read_pfm(folder + "-region/t000300.pfm", &width, &height, &file));
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    differ = 0;
    for (int row = 0; row < h; row++)
        for (int i = 0; i < w * 3; i++) {
            // PFM and GL rows both run bottom-up, so region row 0 is GL row gl_y; row 0, i 0 reads
            // GL row 848, column 700.
            float expected = live[(static_cast<size_t>(gl_y + row) * 1920 + x + i / 3) * 4 + i % 3];
            differ += std::memcmp(&file[static_cast<size_t>(row) * w * 3 + i], &expected, sizeof(float)) != 0;
        }
    EXPECT_EQ(0u, differ);

    int components = 0;
    unsigned char* png = stbi_load((folder + "-png/t000300.png").c_str(), &width, &height, &components, 4);
    ASSERT_NE(nullptr, png);
    size_t outside_lit = 0, inside_lit = 0;
    for (int row = 0; row < 1080; row++)
        for (int col = 0; col < 1920; col++) {
            // PNG rows run top-down, so row and col compare directly with the top-left x, y of the
            // region.
            const unsigned char* p = png + (static_cast<size_t>(row) * 1920 + col) * 4;
            bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            bool inside = col >= x && col < x + w && row >= y && row < y + h;
            (inside ? inside_lit : outside_lit) += !black;
        }
    stbi_image_free(png);
    EXPECT_EQ(0u, outside_lit);
    // More than half the region must be non-black, or an all-black frame would pass the outside
    // check unchallenged.
    EXPECT_GT(inside_lit, static_cast<size_t>(w * h / 2));
    std::system(("rm -rf '" + folder + "-whole' '" + folder + "-region' '" + folder + "-png'").c_str());
}

// --at writes the first frame at or after each time, in order, after running the CPU side of every frame
// before it: the same scene pass as a --from/--to capture of that frame with the same settling frames.
TEST(RenderCapture, AtWritesTheFirstFrameAtOrAfterEachTime) {
    std::string folder = ::testing::TempDir() + "render_at_" + std::to_string(getpid());
    // A 16x16 region keeps both captures small; both runs draw the same 100 ms of settling frames.
    const char* const common = "./zavov-capture --quality low --fps 10 --settle 100 --region 900,500,16,16 "
                               "--pass scene ";
    // The times are given out of order: at 10 fps the first frames at or after 301, 150 and 300
    // are 400, 200 and 300, and they are written sorted.
    RunResult at =
        run(ZAVOV_DIST_DIR,
            common + std::string("--at 301,150,300 --out '") + folder + "-at' --timings '" + folder + ".csv'",
            "");
    ASSERT_EQ(0, at.Status) << at.Err;
    std::vector<std::string> rows = lines_of(slurp(folder + ".csv"));
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ(0u, rows[1].find("200,scene01,"));
    EXPECT_EQ(0u, rows[2].find("300,scene01,"));
    EXPECT_EQ(0u, rows[3].find("400,scene01,"));
    RunResult range =
        run(ZAVOV_DIST_DIR, common + std::string("--from 200 --to 200 --out '") + folder + "-range'", "");
    ASSERT_EQ(0, range.Status) << range.Err;
    std::string written = slurp(folder + "-at/t000200.pfm");
    // 16*16 pixels of three 4-byte floats is 3072 bytes, so anything larger means header plus data
    // were written.
    EXPECT_GT(written.size(), 16u * 16 * 12);
    EXPECT_EQ(written, slurp(folder + "-range/t000200.pfm"));
    std::system(("rm -rf '" + folder + "-at' '" + folder + "-range' '" + folder + ".csv'").c_str());
}

} // namespace
