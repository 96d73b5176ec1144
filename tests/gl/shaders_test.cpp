// The shader texts in a real GL context (Mesa llvmpipe on Xvfb): every scene program compiles and links
// with the prelude and each build's SAMPLES prefix, draws a finite, non-black picture from a plausible sphere
// set, and declares its uniforms with the types the passes upload; the post program grades, stays stable
// under its own feedback and shows the title between the last scene and the credits.
#include "tests/gl/gl_support.h"

#include "show/show_state.h"
#include "shaders/shader_text.h"
#include "tests/unit/script_cuts.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Small frames keep the path tracer affordable on a CPU rasteriser (25 paths a pixel in the high build).
constexpr int FrameW = 48; // pixels
constexpr int FrameH = 27; // pixels

// The calls these tests need beyond the show's entry table: the GL library exports only GL 1.1.
struct ExtraGl {
    PFNGLDELETEFRAMEBUFFERSEXTPROC glDeleteFramebuffersEXT;
    PFNGLGETPROGRAMIVPROC glGetProgramiv;
    PFNGLGETACTIVEUNIFORMPROC glGetActiveUniform;
    PFNGLGETATTACHEDSHADERSPROC glGetAttachedShaders;
    PFNGLDELETEPROGRAMPROC glDeleteProgram;
    PFNGLDELETESHADERPROC glDeleteShader;
};

static ExtraGl Extra; // filled by load_extra_gl once the harness's context is current

// 1 when every extra call was found.
static int load_extra_gl() {
    Extra.glDeleteFramebuffersEXT =
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSEXTPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffersEXT"));
    Extra.glGetProgramiv = reinterpret_cast<PFNGLGETPROGRAMIVPROC>(SDL_GL_GetProcAddress("glGetProgramiv"));
    Extra.glGetActiveUniform =
        reinterpret_cast<PFNGLGETACTIVEUNIFORMPROC>(SDL_GL_GetProcAddress("glGetActiveUniform"));
    Extra.glGetAttachedShaders =
        reinterpret_cast<PFNGLGETATTACHEDSHADERSPROC>(SDL_GL_GetProcAddress("glGetAttachedShaders"));
    Extra.glDeleteProgram =
        reinterpret_cast<PFNGLDELETEPROGRAMPROC>(SDL_GL_GetProcAddress("glDeleteProgram"));
    Extra.glDeleteShader = reinterpret_cast<PFNGLDELETESHADERPROC>(SDL_GL_GetProcAddress("glDeleteShader"));
    return Extra.glDeleteFramebuffersEXT && Extra.glGetProgramiv && Extra.glGetActiveUniform &&
           Extra.glGetAttachedShaders && Extra.glDeleteProgram && Extra.glDeleteShader;
}

static std::string shader_dir() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/gl/")) + "/shaders/";
}

static std::string read_text(const std::string& name) {
    std::string path = shader_dir() + name;
    std::string text;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    return text;
}

// Deletes a program and the two stages gl_make_program attached to it.
static void free_program(GLuint p) {
    GLuint shaders[2] = {0, 0};
    GLsizei count = 0;
    Extra.glGetAttachedShaders(p, 2, &count, shaders);
    Extra.glDeleteProgram(p);
    for (GLsizei i = 0; i < count; i++) Extra.glDeleteShader(shaders[i]);
}

// The build slot of a program name; ProgramCount when there is none.
static int program_slot(const std::string& name) {
    int slot = 0;
    while (slot < ProgramCount && name != ProgramSources[slot].Name) slot++;
    return slot;
}

// The texts a scene program is built from, as the build joins them: prefix, then the stage; the show's
// timing constants and the prelude go in front of the fragment text only.
static GLuint build_scene(const std::string& name, const std::string& prefix, std::string& log) {
    const int slot = program_slot(name);
    if (slot == ProgramCount) {
        log = "no program " + name;
        return 0;
    }
    return gl_make_program(
        (prefix + read_text("pt01.vsh")).c_str(),
        (prefix + fragment_text(slot, read_text("prelude.glsl"), read_text(name + ".fsh"))).c_str(), &log);
}

// The post program's texts as the chunk files hold them.
static GLuint build_post(std::string& log) {
    return gl_make_program(read_text("post.vsh").c_str(),
                           fragment_text(ProgramPost, "", read_text("post.fsh")).c_str(), &log);
}

// The harness makes nearest, clamped textures; these tests sample linearly with repeat, as the show's
// images do. Applies to the texture bound on the active unit.
static void sample_linear_repeat() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

static GLuint linear_texture_byte(int w, int h, const unsigned char* rgba) {
    GLuint t = gl_make_texture_byte(w, h, rgba);
    sample_linear_repeat();
    return t;
}

static GLuint linear_texture_float(int w, int h, const float* rgba) {
    GLuint t = gl_make_texture_float(w, h, rgba);
    sample_linear_repeat();
    return t;
}

// An RGBA8 stand-in image: a smooth pattern, opaque, so every texture read returns something non-black.
static GLuint pattern_texture(int w, int h, int seed) {
    std::vector<unsigned char> px(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(90 + 80 * std::sin(x * 0.21 + seed));
            p[1] = static_cast<unsigned char>(90 + 80 * std::sin(y * 0.17 + seed * 2));
            p[2] = static_cast<unsigned char>(90 + 80 * std::sin((x + y) * 0.13));
            p[3] = 255;
        }
    }
    return linear_texture_byte(w, h, px.data());
}

// A float render target of FrameW x FrameH.
struct Target {
    GLuint fbo = 0;
    GLuint tex = 0;
};

static Target make_target() {
    Target t;
    t.tex = linear_texture_float(FrameW, FrameH, nullptr);
    Show.Gl.glGenFramebuffersEXT(1, &t.fbo);
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.fbo);
    Show.Gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, t.tex, 0);
    return t;
}

static void free_target(Target& t) {
    Extra.glDeleteFramebuffersEXT(1, &t.fbo);
    glDeleteTextures(1, &t.tex);
}

static std::vector<float> read_target(const Target& t) {
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, t.fbo);
    return gl_read_pixels_float(0, 0, FrameW, FrameH);
}

struct FrameStats {
    bool finite = true;
    float max_rgb = 0.0f;  // brightest channel
    float mean_rgb = 0.0f; // mean over the three channels
};

static FrameStats frame_stats(const std::vector<float>& px) {
    FrameStats s;
    double sum = 0.0;
    for (size_t i = 0; i < px.size(); i += 4) {
        for (int c = 0; c < 3; c++) {
            float v = px[i + c];
            if (!std::isfinite(v))
                s.finite = false;
            else {
                s.max_rgb = std::fmax(s.max_rgb, v);
                sum += v;
            }
        }
    }
    s.mean_rgb = static_cast<float>(sum / (px.size() / 4 * 3));
    return s;
}

// The sphere set a few seconds into the show: 256 spheres heaped around the box inside the walls,
// none inside the box. Deterministic.
static std::vector<float> plausible_spheres() {
    std::vector<float> s;
    unsigned state = 1;
    auto draw = [&state]() {
        state = state * 214013u + 2531011u;
        return static_cast<float>((state >> 16) & 32767) / 32767.0f;
    };
    while (s.size() < 256 * 4) {
        float x = -3.6f + 7.2f * draw();
        float y = -2.3f + 4.6f * draw();
        float z = -20.3f + 4.8f * draw();
        float r = 0.01f + 0.4f * draw();
        bool in_box = x > -3.0f - r && x < 3.0f + r && y > -1.0f - r && y < 1.0f + r && z < -16.0f + r;
        if (in_box) continue;
        s.insert(s.end(), {x, y, z, r});
    }
    return s;
}

class ShadersTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(load_extra_gl()) << "a GL call the shader tests need is missing";
        ASSERT_FALSE(read_text("prelude.glsl").empty()) << "shader texts not found under " << shader_dir();
        Show.Gl.glActiveTexture(GL_TEXTURE0);
        feedback = pattern_texture(64, 64, 0);
        Show.Gl.glActiveTexture(GL_TEXTURE1);
        image = pattern_texture(128, 64, 1);
        Show.Gl.glActiveTexture(GL_TEXTURE2);
        stone = pattern_texture(64, 64, 2);
        Show.Gl.glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, feedback);
    }

    void TearDown() override {
        if (Show.Gpu.SceneFramebuffer != 0) Extra.glDeleteFramebuffersEXT(1, &Show.Gpu.SceneFramebuffer);
        glDeleteTextures(1, &Show.Gpu.SceneTexture);
        glDeleteTextures(1, &Show.Gpu.FeedbackTexture);
        if (Show.Gpu.Programs[ProgramPost] != 0) free_program(Show.Gpu.Programs[ProgramPost]);
        glDeleteTextures(1, &feedback);
        glDeleteTextures(1, &image);
        glDeleteTextures(1, &stone);
        // The next test's gl_reset_show unbinds the framebuffer and the program.
    }

    // Draws one frame of a scene program through the scene pass itself (draw_frame) into the show's scene
    // target, with the inputs it has a few seconds into the show, and reads the target's lower-left
    // FrameW x FrameH; the body sits where the soft-cube scene finds it mid-flight. The spheres are the heap
    // of plausible_spheres unless given.
    std::vector<float> draw_scene(GLuint program, float scene_seconds, const float* sphere_set = nullptr) {
        static const std::vector<float> spheres = plausible_spheres();
        const float cube[8][3] = {{-3, 0, -10}, {-1, 0, -10}, {-1, -2, -10}, {-3, -2, -10},
                                  {-3, 0, -8},  {-1, 0, -8},  {-1, -2, -8},  {-3, -2, -8}};
        if (Show.Gpu.SceneFramebuffer == 0) {
            create_scene_target();
            create_feedback_texture();
            std::string log;
            Show.Gpu.Programs[ProgramPost] = build_post(log);
            EXPECT_NE(Show.Gpu.Programs[ProgramPost], 0u) << log;
        }
        Show.Gpu.Textures[1] = static_cast<int>(image);
        Show.Gpu.Textures[2] = static_cast<int>(stone);
        ShowParams& params = Show.Timeline.Params;
        params.CurrentProgram = static_cast<float>(program);
        params.SceneStartTime = 0.0f;
        params.Texture2Index = 1.0f;
        params.Texture3Index = 2.0f;
        params.Resolution[0] = FrameW;
        params.Resolution[1] = FrameH;
        params.CameraUp[1] = 1.0f;
        Show.Sim.Spheres.Count = 256;
        std::memcpy(Show.Render.SphereUniforms, sphere_set != nullptr ? sphere_set : spheres.data(),
                    sizeof Show.Render.SphereUniforms);
        Show.Sim.Body.Count = 8;
        std::memcpy(Show.Sim.Body.Vertices, cube, sizeof cube);
        Show.Sim.Boxes.Count = 1;
        const float box_min[3] = {-3, -1, -24};
        const float box_max[3] = {3, 1, -16};
        std::memcpy(Show.Render.BoxMinUniforms[0], box_min, sizeof box_min);
        std::memcpy(Show.Render.BoxMaxUniforms[0], box_max, sizeof box_max);
        Show.Gl.glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, feedback);
        glViewport(0, 0, FrameW, FrameH);
        draw_frame(static_cast<int>(scene_seconds * 1000.0f));
        Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, Show.Gpu.SceneFramebuffer);
        return gl_read_pixels_float(0, 0, FrameW, FrameH);
    }

    GLuint feedback = 0;
    GLuint image = 0;
    GLuint stone = 0;
};

struct SceneCase {
    const char* name;
    int samples[3]; // SAMPLES of the high, medium and low builds
    float seconds;  // scene time to draw: past the fade-in, before the fade-out
};

const SceneCase SceneCases[] = {
    {"pt01", {25, 10, 1}, 5.0f},     {"scene01", {25, 10, 1}, 6.0f}, {"scene02", {25, 10, 1}, 20.0f},
    {"scene03", {10, 5, 1}, 20.0f},  {"scene04", {10, 7, 1}, 8.0f},  {"scene05", {25, 10, 1}, 5.0f},
    {"scene06", {25, 10, 1}, 5.0f},  {"scene07", {25, 10, 1}, 5.0f}, {"scene08", {25, 10, 1}, 5.0f},
    {"scene09", {25, 10, 1}, 10.0f}, {"scene10", {25, 10, 1}, 5.0f},
};

TEST_F(ShadersTest, EverySceneBuildsWithEachPrefixAndDrawsAFinitePicture) {
    for (const SceneCase& sc : SceneCases) {
        for (int samples : sc.samples) {
            SCOPED_TRACE(std::string(sc.name) + " SAMPLES " + std::to_string(samples));
            std::string log;
            GLuint p = build_scene(sc.name, "#define SAMPLES " + std::to_string(samples) + "\n", log);
            ASSERT_NE(p, 0u) << log;
            FrameStats s = frame_stats(draw_scene(p, sc.seconds));
            EXPECT_TRUE(s.finite);
            EXPECT_GT(s.max_rgb, 0.05f) << "picture is black";
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            Show.Gl.glUseProgram(0);
            free_program(p);
        }
    }
}

// The sphere acceleration (ranking in the vertex stage, clump bounds, packed order, octant walk) against a
// plain walk over all 256 spheres: a scene text whose pixels report both nearest hits.
static const char* const ClumpCheckScene = R"(
void sceneIntersect(vec3 ro, vec3 rd, inout Hit h) { hitSpheres(ro, rd, h); }
Mat sceneMaterial(Hit h, vec3 p, vec3 rd) { Mat m; m.albedo = vec3(0.0); m.emit = vec3(0.0); m.rough = 0.0; m.metal = 0.0; return m; }
vec3 sceneSky(vec3 rd) { return vec3(0.0); }
vec3 sceneAmbient(vec3 n) { return vec3(0.0); }
void main()
{
    vec2 p = (2.0 * gl_FragCoord.xy - resolution) / resolution.y;
    vec3 eye = vec3(sin(time) * 12.0, 2.0 + 4.0 * cos(time * 3.0), -18.0 + cos(time) * 12.0);
    vec3 right;
    vec3 up;
    vec3 rd = cameraDir(eye, vec3(0.0, 0.0, -18.0), 0.0, 1.2, p, right, up);
    Hit fast;
    fast.t = FAR;
    fast.id = ID_NONE;
    hitSpheres(eye, rd, fast);
    Hit ref;
    ref.t = FAR;
    ref.id = ID_NONE;
    for (int i = 0; i < 256; i++)
        hitSphere(float(i), eye, rd, ref);
    gl_FragColor = vec4(float(fast.id), float(ref.id), fast.t, ref.t);
}
)";

TEST_F(ShadersTest, ClumpedSphereWalkFindsTheSameNearestHitAsThePlainWalk) {
    std::string log;
    GLuint p =
        gl_make_program(("#define SAMPLES 1\n" + read_text("pt01.vsh")).c_str(),
                        ("#define SAMPLES 1\n" + read_text("prelude.glsl") + ClumpCheckScene).c_str(), &log);
    ASSERT_NE(p, 0u) << log;
    // Sphere sets: the heap, the seeded 16 x 16 grid at rest, and every sphere on one point.
    std::vector<float> heap = plausible_spheres();
    std::vector<float> grid;
    std::vector<float> point;
    for (int i = 0; i < 16; i++) {
        for (int j = 0; j < 16; j++) {
            grid.insert(grid.end(), {float(i - 8), float(j - 8), -20.0f,
                                     0.01f + 0.4f * float((i * 7 + j * 13) % 17) / 16.0f});
            point.insert(point.end(), {0.0f, 0.0f, -20.0f, 2.5f + 0.001f * float(i * 16 + j)});
        }
    }
    struct SetCase {
        const char* name;
        const std::vector<float>* spheres;
    };
    const SetCase sets[] = {{"heap", &heap}, {"grid", &grid}, {"point", &point}};
    for (const SetCase& set : sets) {
        for (float view : {0.0f, 1.3f, 2.6f, 4.0f}) {
            SCOPED_TRACE(std::string(set.name) + " view " + std::to_string(view));
            std::vector<float> px = draw_scene(p, view, set.spheres->data());
            int hits = 0;
            int mismatches = 0;
            for (size_t i = 0; i < px.size(); i += 4) {
                if (px[i + 1] >= 0.0f) hits++;
                // Equal distances from two spheres may pick either one.
                bool same = px[i] == px[i + 1] || std::fabs(px[i + 2] - px[i + 3]) < 1e-4f;
                if (!same) mismatches++;
            }
            EXPECT_EQ(mismatches, 0);
            EXPECT_GT(hits, static_cast<int>(px.size() / 4 / 50)) << "the view misses the spheres";
        }
    }
    Show.Gl.glUseProgram(0);
    free_program(p);
}

TEST_F(ShadersTest, VertexStagesCompileWithAndWithoutThePrefix) {
    for (const char* name : {"pt01.vsh", "post.vsh"}) {
        for (const char* prefix : {"", "#define SAMPLES 25\n"}) {
            SCOPED_TRACE(std::string(name) + " prefix '" + prefix + "'");
            std::string log;
            GLuint s = gl_compile_shader(GL_VERTEX_SHADER, (prefix + read_text(name)).c_str(), &log);
            EXPECT_NE(s, 0u) << log;
            Extra.glDeleteShader(s);
        }
    }
}

// Every uniform a program keeps must have the type the passes upload with; GL drops the ones a text
// does not use, which the passes tolerate.
TEST_F(ShadersTest, ActiveUniformsHaveTheUploadedTypes) {
    struct Expected {
        const char* name;
        GLenum type;
    };
    const Expected scene_types[] = {
        {"spherePos", GL_FLOAT_VEC4}, {"vertices", GL_FLOAT_VEC3},   {"boxMin", GL_FLOAT_VEC3},
        {"boxMax", GL_FLOAT_VEC3},    {"resolution", GL_FLOAT_VEC2}, {"mouse", GL_FLOAT_VEC2},
        {"time", GL_FLOAT},           {"texture", GL_SAMPLER_2D},    {"texture2", GL_SAMPLER_2D},
        {"texture3", GL_SAMPLER_2D},  {"campos", GL_FLOAT_VEC3},     {"camtar", GL_FLOAT_VEC3},
        {"camup", GL_FLOAT_VEC3},
    };
    const Expected post_types[] = {
        {"renderedTexture", GL_SAMPLER_2D},
        {"backBuffer", GL_SAMPLER_2D},
        {"logoTexture", GL_SAMPLER_2D},
        {"fpar", GL_FLOAT_VEC4},
        {"resolution", GL_FLOAT_VEC2},
        {"mouse", GL_FLOAT_VEC2},
        {"time", GL_FLOAT},
        {"flashColor", GL_FLOAT_VEC4},
        {"rgbOffset", GL_FLOAT},
        {"blurSize", GL_FLOAT_VEC2},
        {"blurDir", GL_FLOAT_VEC2},
        {"useEffect", GL_INT},
        {"displayLogo", GL_INT},
        {"logoColor", GL_FLOAT_VEC4},
        {"logoScale", GL_FLOAT_VEC2},
        {"logoOffset", GL_FLOAT_VEC2},
    };
    auto check = [](GLuint p, const Expected* table, size_t count, int& found) {
        GLint active = 0;
        Extra.glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &active);
        for (GLint i = 0; i < active; i++) {
            char name[256] = {};
            GLint size = 0;
            GLenum type = 0;
            Extra.glGetActiveUniform(p, static_cast<GLuint>(i), sizeof name, nullptr, &size, &type, name);
            std::string base(name);
            base = base.substr(0, base.find('['));
            for (size_t k = 0; k < count; k++) {
                if (base == table[k].name) {
                    EXPECT_EQ(type, table[k].type) << base;
                    found++;
                }
            }
        }
    };
    int scene_found = 0;
    for (const SceneCase& sc : SceneCases) {
        SCOPED_TRACE(sc.name);
        std::string log;
        GLuint p = build_scene(sc.name, "#define SAMPLES 1\n", log);
        ASSERT_NE(p, 0u) << log;
        check(p, scene_types, sizeof scene_types / sizeof scene_types[0], scene_found);
        // Where the spheres are used, the array must hold every uploaded sphere.
        if (Show.Gl.glGetUniformLocation(p, "spherePos") != -1) {
            EXPECT_NE(Show.Gl.glGetUniformLocation(p, "spherePos[255]"), -1);
        }
        free_program(p);
    }
    EXPECT_GT(scene_found, 40);
    std::string log;
    GLuint post = build_post(log);
    ASSERT_NE(post, 0u) << log;
    int post_found = 0;
    check(post, post_types, sizeof post_types / sizeof post_types[0], post_found);
    EXPECT_GE(post_found, 10);
    free_program(post);
}

// Runs the post program over a flat scene colour, feeding its own output back as the next frame's
// backBuffer, as the show does.
struct PostRun {
    GLuint program = 0;
    GLuint scene = 0;
    GLuint logo = 0;
    Target out[2];
    int frame = 0;
};

static void post_frame(PostRun& r, float show_seconds, int effect) {
    Target& dst = r.out[r.frame & 1];
    const Target& back = r.out[(r.frame + 1) & 1];
    r.frame++;
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, dst.fbo);
    glViewport(0, 0, FrameW, FrameH);
    Show.Gl.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.scene);
    Show.Gl.glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, back.tex);
    Show.Gl.glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, r.logo);
    Show.Gl.glActiveTexture(GL_TEXTURE0);
    GLuint p = r.program;
    Show.Gl.glUseProgram(p);
    const float fpar[16] = {};
    const float res[2] = {FrameW, FrameH};
    const float mouse[2] = {0.5f, 0.5f};
    const float white[4] = {1, 1, 1, 1};
    const float blur_size[2] = {0.001f, 0.001f};
    const float blur_dir[2] = {std::cos(show_seconds) * 0.005f, 0.0f};
    const float scale[2] = {1, 1};
    const float offset[2] = {0, 0};
    Show.Gl.glUniform1i(Show.Gl.glGetUniformLocation(p, "renderedTexture"), 0);
    Show.Gl.glUniform1i(Show.Gl.glGetUniformLocation(p, "backBuffer"), 1);
    Show.Gl.glUniform1i(Show.Gl.glGetUniformLocation(p, "logoTexture"), 2);
    Show.Gl.glUniform4fv(Show.Gl.glGetUniformLocation(p, "fpar"), 4, fpar);
    Show.Gl.glUniform2fv(Show.Gl.glGetUniformLocation(p, "resolution"), 1, res);
    Show.Gl.glUniform2fv(Show.Gl.glGetUniformLocation(p, "mouse"), 1, mouse);
    Show.Gl.glUniform1f(Show.Gl.glGetUniformLocation(p, "time"), show_seconds);
    Show.Gl.glUniform4fv(Show.Gl.glGetUniformLocation(p, "flashColor"), 1, white);
    Show.Gl.glUniform1f(Show.Gl.glGetUniformLocation(p, "rgbOffset"), 0.0f);
    Show.Gl.glUniform2fv(Show.Gl.glGetUniformLocation(p, "blurSize"), 1, blur_size);
    Show.Gl.glUniform2fv(Show.Gl.glGetUniformLocation(p, "blurDir"), 1, blur_dir);
    Show.Gl.glUniform1i(Show.Gl.glGetUniformLocation(p, "useEffect"), effect);
    Show.Gl.glUniform1i(Show.Gl.glGetUniformLocation(p, "displayLogo"), 0);
    Show.Gl.glUniform4fv(Show.Gl.glGetUniformLocation(p, "logoColor"), 1, white);
    Show.Gl.glUniform2fv(Show.Gl.glGetUniformLocation(p, "logoScale"), 1, scale);
    Show.Gl.glUniform2fv(Show.Gl.glGetUniformLocation(p, "logoOffset"), 1, offset);
    gl_draw_fullscreen();
}

static PostRun start_post(float scene_level) {
    PostRun r;
    std::string log;
    r.program = build_post(log);
    EXPECT_NE(r.program, 0u) << log;
    std::vector<float> flat(static_cast<size_t>(FrameW) * FrameH * 4, scene_level);
    r.scene = linear_texture_float(FrameW, FrameH, flat.data());
    std::vector<unsigned char> opaque(64 * 32 * 4, 255);
    r.logo = linear_texture_byte(64, 32, opaque.data());
    r.out[0] = make_target();
    r.out[1] = make_target();
    return r;
}

static void end_post(PostRun& r) {
    free_target(r.out[0]);
    free_target(r.out[1]);
    glDeleteTextures(1, &r.scene);
    glDeleteTextures(1, &r.logo);
    free_program(r.program);
}

static FrameStats last_post_frame(const PostRun& r) {
    return frame_stats(read_target(r.out[(r.frame + 1) & 1]));
}

TEST_F(ShadersTest, PostFeedbackSettlesInsteadOfBrightening) {
    // Scene levels from black to far past white, in the middle of a scene, away from any cut.
    for (float level : {0.0f, 0.3f, 1.0f, 8.0f}) {
        SCOPED_TRACE(level);
        PostRun r = start_post(level);
        ASSERT_NE(r.program, 0u);
        std::vector<float> means;
        for (int f = 0; f < 40; f++) {
            post_frame(r, 30.0f + f * 0.04f, 4);
            FrameStats s = last_post_frame(r);
            ASSERT_TRUE(s.finite);
            ASSERT_LE(s.max_rgb, 1.0f);
            means.push_back(s.mean_rgb);
        }
        // Settled: the last frames move only by the grain.
        EXPECT_NEAR(means[39], means[29], 0.01f);
        if (level > 0.0f) {
            EXPECT_GT(means[39], 0.05f);
        }
        end_post(r);
    }
}

TEST_F(ShadersTest, PostEffectsGradeBrightnessInOrder) {
    // Both grades keep black dark, mid grey mid, and do not clip a moderately bright scene to white.
    for (int effect : {4, 0}) {
        SCOPED_TRACE(effect);
        float previous = -1.0f;
        for (float level : {0.0f, 0.18f, 1.0f}) {
            PostRun r = start_post(level);
            for (int f = 0; f < 20; f++) post_frame(r, 200.0f + f * 0.04f, effect);
            FrameStats s = last_post_frame(r);
            EXPECT_TRUE(s.finite);
            EXPECT_GT(s.mean_rgb, previous) << "level " << level;
            if (level == 0.0f) {
                EXPECT_LT(s.mean_rgb, 0.05f);
            }
            if (level == 1.0f) {
                EXPECT_LT(s.mean_rgb, 0.97f);
            }
            previous = s.mean_rgb;
            end_post(r);
        }
    }
}

TEST_F(ShadersTest, PostFlashesFallOnTheScriptsCuts) {
    // The grade that carries the flashes, over a black scene: dark just before each cut of the script, lit
    // right after it, and dark again halfway to the next cut (but in the title's two seconds, which show the
    // logo).
    const std::vector<int> cuts = script_cut_times();
    ASSERT_FALSE(cuts.empty());
    for (size_t c = 0; c < cuts.size(); c++) {
        const float cut = static_cast<float>(cuts[c]) * 0.001f;
        const float next = c + 1 < cuts.size() ? static_cast<float>(cuts[c + 1]) * 0.001f : cut + 10.0f;
        struct Moment {
            float Seconds;
            bool Lit;
        };
        std::vector<Moment> moments = {{cut - 0.05f, false}, {cut + 0.01f, true}};
        if (next - cut > 4.0f) moments.push_back({(cut + next) * 0.5f, false});
        for (const Moment& m : moments) {
            SCOPED_TRACE(testing::Message() << "cut at " << cuts[c] << " ms, frame at " << m.Seconds << " s");
            PostRun r = start_post(0.0f);
            ASSERT_NE(r.program, 0u);
            // Twelve frames of 1 ms: the temporal smoothing has settled, the flash has hardly faded.
            for (int f = 0; f < 12; f++) post_frame(r, m.Seconds + f * 0.001f, 4);
            const FrameStats s = last_post_frame(r);
            if (m.Lit) {
                EXPECT_GT(s.mean_rgb, 0.3f);
            } else {
                EXPECT_LT(s.mean_rgb, 0.1f);
            }
            end_post(r);
        }
    }
}

TEST_F(ShadersTest, PostFlashesAtACutAndShowsTheTitleBeforeTheCredits) {
    struct Case {
        float seconds;
        bool bright; // the frame centre is lit far above the dark scene
    };
    const Case cases[] = {
        {57.55f, true},  // just after a cut: the flash
        {70.0f, false},  // mid scene: no flash
        {192.9f, true},  // between the last scene and the credits: the logo
        {194.9f, false}, // credits running: neither
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        PostRun r = start_post(0.0f);
        // Twelve frames of 1 ms: the temporal smoothing has settled, the time has not moved.
        for (int f = 0; f < 12; f++) post_frame(r, c.seconds + f * 0.001f, c.seconds < 193.961f ? 4 : 0);
        std::vector<float> px = read_target(r.out[(r.frame + 1) & 1]);
        size_t centre = (static_cast<size_t>(FrameH / 2) * FrameW + FrameW / 2) * 4;
        if (c.bright) {
            EXPECT_GT(px[centre], 0.5f);
        } else {
            EXPECT_LT(px[centre], 0.1f);
        }
        end_post(r);
    }
}

} // namespace
