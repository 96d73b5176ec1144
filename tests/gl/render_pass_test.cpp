// Both passes on a real context, with probe shaders that write what they receive into pixels: the scene
// probe into the float scene target (exact values), the post probe into the window.
#include "show/show_state.h"
#include "gpu/gpu.h"
#include "render/render.h"
#include "tests/gl/gl_support.h"
#include "timeline/timeline.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <vector>

namespace {

const char* const PassVertex = "void main() { gl_Position = gl_Vertex; }\n";

// Row 0: "spherePos" (one entry more than the show uploads); row 1: "vertices", "boxMin", "boxMax" (each one
// entry longer); row 2: the single values and the texture2/texture3 samples; above: the "texture" sample of
// the same pixel.
const char* const SceneProbe = R"(
uniform vec4 spherePos[257];
uniform vec3 vertices[9];
uniform vec3 boxMin[2];
uniform vec3 boxMax[2];
uniform vec2 resolution;
uniform vec2 mouse;
uniform float time;
uniform sampler2D texture;
uniform sampler2D texture2;
uniform sampler2D texture3;
uniform vec3 campos;
uniform vec3 camtar;
uniform vec3 camup;
void main() {
    int x = int(gl_FragCoord.x);
    int y = int(gl_FragCoord.y);
    vec4 c = vec4(0.0);
    if (y == 0) {
        if (x < 257) c = spherePos[x];
    } else if (y == 1) {
        if (x < 9) c = vec4(vertices[x], 1.0);
        else if (x < 11) c = vec4(boxMin[x - 9], 1.0);
        else if (x < 13) c = vec4(boxMax[x - 11], 1.0);
    } else if (y == 2) {
        if (x == 0) c = vec4(time, resolution, mouse.x);
        else if (x == 1) c = vec4(mouse.y, campos);
        else if (x == 2) c = vec4(camtar, 0.0);
        else if (x == 3) c = vec4(camup, 0.0);
        else if (x == 4) c = texture2D(texture2, vec2(0.5));
        else if (x == 5) c = texture2D(texture3, vec2(0.5));
    } else {
        c = texture2D(texture, gl_FragCoord.xy / resolution);
    }
    gl_FragColor = c;
}
)";

// Rows 0..538: a pattern that changes with "time"; rows 540..1078: "backBuffer" at the pixel 540 rows
// lower, i.e. the previous frame's pattern; top row: values.
const char* const PostProbe = R"(
uniform sampler2D renderedTexture;
uniform sampler2D backBuffer;
uniform sampler2D logoTexture;
uniform vec4 fpar[4];
uniform vec2 resolution;
uniform vec2 mouse;
uniform float time;
uniform vec4 flashColor;
uniform float rgbOffset;
uniform vec2 blurSize;
uniform vec2 blurDir;
uniform int useEffect;
uniform int displayLogo;
uniform vec4 logoColor;
uniform vec2 logoScale;
uniform vec2 logoOffset;
void main() {
    vec2 p = gl_FragCoord.xy;
    if (p.y < 539.0) {
        gl_FragColor = vec4(fract(p.x / 7.0 + time * 0.37), fract(p.y / 5.0 + time * 0.11),
                            fract((p.x + p.y) / 11.0), 1.0);
    } else if (p.y < 540.0) {
        gl_FragColor = vec4(0.0);
    } else if (p.y < 1079.0) {
        gl_FragColor = texture2D(backBuffer, (p - vec2(0.0, 540.0)) / resolution);
    } else {
        int x = int(p.x);
        if (x == 0) gl_FragColor = vec4(float(useEffect) / 255.0, float(displayLogo) / 255.0,
                                        (time - 205.0) * 32768.0, 1.0);
        else if (x == 1) gl_FragColor = texture2D(logoTexture, vec2(0.5));
        else if (x == 2) gl_FragColor = texture2D(renderedTexture, vec2(4.5, 2.5) / resolution);
        else gl_FragColor = vec4(0.0);
    }
}
)";

// The colour of the 4x4 image loaded into texture slot i.
static void slot_colour(int slot, unsigned char rgba[4]) {
    rgba[0] = static_cast<unsigned char>(20 + 25 * slot);
    rgba[1] = static_cast<unsigned char>(240 - 20 * slot);
    rgba[2] = static_cast<unsigned char>((60 + 70 * slot) % 256);
    rgba[3] = 255;
}

class RenderPassTest : public GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        std::string log;
        SceneProgram = gl_make_program(PassVertex, SceneProbe, &log);
        ASSERT_NE(0u, SceneProgram) << log;
        PostProgram = gl_make_program(PassVertex, PostProbe, &log);
        ASSERT_NE(0u, PostProgram) << log;
        for (int slot = 0; slot < TextureSlotCount; slot++) {
            unsigned char colour[4];
            slot_colour(slot, colour);
            std::vector<unsigned char> image(4 * 4 * 4);
            for (int i = 0; i < 16; i++)
                for (int c = 0; c < 4; c++) image[i * 4 + c] = colour[c];
            Show.Gpu.Textures[slot] = static_cast<int>(gl_make_texture_byte(4, 4, image.data()));
        }
        // Start-up leaves GL_REPLACE on unit 0 (the unit active while the textures are created).
        Show.Gl.glActiveTexture(GL_TEXTURE0);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        create_scene_target();
        create_feedback_texture();
        for (int i = 0; i < ProgramCount; i++) Show.Gpu.Programs[i] = SceneProgram;
        Show.Gpu.Programs[ProgramPost] = PostProgram;
        setup_show();
    }

    // Reads the float scene target.
    std::vector<float> read_scene(int x, int y, int width, int height) {
        Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, Show.Gpu.SceneFramebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
        std::vector<float> pixels = gl_read_pixels_float(x, y, width, height);
        Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        glReadBuffer(GL_BACK);
        return pixels;
    }

    const float* scene_pixel(const std::vector<float>& row, int x) {
        return &row[static_cast<size_t>(x) * 4];
    }

    void expect_slot_colour(int slot, const float* sample, const char* what) {
        unsigned char colour[4];
        slot_colour(slot, colour);
        for (int c = 0; c < 4; c++)
            EXPECT_NEAR(colour[c] / 255.0f, sample[c], 1e-6f) << what << " should sample slot " << slot;
    }

    GLuint SceneProgram = 0;
    GLuint PostProgram = 0;
};

TEST_F(RenderPassTest, SceneUploadsTheArraysWithTheirCountsAndTheSingleValues) {
    prepare_frame(16);
    prepare_frame(33);
    // A box count of 2 would upload this.
    Show.Render.BoxMinUniforms[1][0] = 99.0f;
    Show.Render.BoxMaxUniforms[1][0] = 99.0f;
    draw_frame(33);
    std::vector<float> rows = read_scene(0, 0, 300, 3);
    const float* row0 = rows.data();
    const float* row1 = rows.data() + 300 * 4;
    const float* row2 = rows.data() + 2 * 300 * 4;
    ASSERT_EQ(256, Show.Sim.Spheres.Count);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 4; c++)
            ASSERT_EQ(Show.Render.SphereUniforms[i][c], row0[i * 4 + c]) << "sphere " << i;
    for (int c = 0; c < 4; c++) EXPECT_EQ(0.0f, row0[256 * 4 + c]) << "spherePos has more than 256 entries";
    ASSERT_EQ(8, Show.Sim.Body.Count);
    for (int v = 0; v < 8; v++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(Show.Sim.Body.Vertices[v][c], row1[v * 4 + c]) << "vertex " << v;
    for (int c = 0; c < 3; c++) EXPECT_EQ(0.0f, row1[8 * 4 + c]) << "vertices has more than 8 entries";
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(Show.Render.BoxMinUniforms[0][c], row1[9 * 4 + c]);
        EXPECT_EQ(Show.Render.BoxMaxUniforms[0][c], row1[11 * 4 + c]);
    }
    EXPECT_EQ(0.0f, row1[10 * 4]) << "boxMin has more than 1 entry";
    EXPECT_EQ(0.0f, row1[12 * 4]) << "boxMax has more than 1 entry";

    const ShowParams& params = Show.Timeline.Params;
    EXPECT_EQ(33.0f * 0.001f, row2[0]);
    EXPECT_EQ(1920.0f, row2[1]);
    EXPECT_EQ(1080.0f, row2[2]);
    EXPECT_EQ(0.5f, row2[3]);
    EXPECT_EQ(0.5f, row2[4]);
    for (int c = 0; c < 3; c++) {
        EXPECT_EQ(params.CameraPosition[c], row2[5 + c]);
        EXPECT_EQ(params.CameraTarget[c], row2[8 + c]);
        EXPECT_EQ(params.CameraUp[c], row2[12 + c]);
    }
    expect_slot_colour(nearest_int(params.Texture2Index), scene_pixel(rows, 600 + 4), "texture2");
    expect_slot_colour(nearest_int(params.Texture3Index), scene_pixel(rows, 600 + 5), "texture3");
}

// "time" counts seconds from the scene's switch; "texture2" follows the script's Texture2Index.
TEST_F(RenderPassTest, SceneTimeAndTexture2FollowTheScript) {
    struct Case {
        int t;
        float time;
        int slot;
    };
    const Case cases[] = {
        {0, 0.0f, 1},     {1000, 1.0f, 1},  {9585, 9585.0f * 0.001f, 1}, {9586, 0.0f, 3}, {10586, 1.0f, 3},
        {57538, 0.0f, 4}, {58538, 1.0f, 4},
    };
    for (const Case& c : cases) {
        render_frame(c.t);
        std::vector<float> row = read_scene(0, 2, 5, 1);
        EXPECT_EQ(c.time, row[0]) << "t = " << c.t;
        expect_slot_colour(c.slot, scene_pixel(row, 4), "texture2");
    }
}

// NOTE: an index outside the table, or a slot whose image failed to load, binds texture 0 (black) instead
// of reading past the table or binding a name that was never generated.
TEST_F(RenderPassTest, AnUnusableTextureIndexBindsNoTexture) {
    for (float index : {9.0f, -1.0f, 3.0f}) {
        Show.Gpu.Textures[3] = -1;
        prepare_frame(100);
        Show.Timeline.Params.Texture2Index = index;
        draw_frame(100);
        std::vector<float> row = read_scene(4, 2, 1, 1);
        EXPECT_EQ(0.0f, row[0]) << index;
        EXPECT_EQ(0.0f, row[1]) << index;
        EXPECT_EQ(0.0f, row[2]) << index;
    }
}

TEST_F(RenderPassTest, PostPassUploadsItsValues) {
    struct Case {
        int t;
        int use_effect;
    };
    const Case cases[] = {{193960, 4}, {193961, 0}, {205000, 0}};
    for (const Case& c : cases) {
        render_frame(c.t);
        std::vector<unsigned char> top = gl_read_pixels_byte(0, 1079, 3, 1);
        EXPECT_EQ(c.use_effect, top[0]) << "useEffect at " << c.t;
        EXPECT_EQ(0, top[1]) << "displayLogo at " << c.t;
        unsigned char logo[4];
        slot_colour(4, logo);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(logo[i], top[4 + i], 1) << "logoTexture at " << c.t;
        // renderedTexture: the scene probe's texture2 sample (slot 5 from 193961; before that no program
        // draws).
        if (c.t < 193961) continue;
        unsigned char rendered[4];
        slot_colour(5, rendered);
        for (int i = 0; i < 3; i++) EXPECT_NEAR(rendered[i], top[8 + i], 1) << "renderedTexture at " << c.t;
    }
    // 205000 x 0.001f is 205.00001525878906: (time - 205) x 32768 is then exactly 0.5; 205.0 would give 0 and
    // the next float up 1.0.
    std::vector<unsigned char> top = gl_read_pixels_byte(0, 1079, 1, 1);
    EXPECT_TRUE(top[2] == 127 || top[2] == 128) << static_cast<int>(top[2]);
}

// "backBuffer" in the post pass and "texture" in the scene pass are the previous frame's finished picture.
TEST_F(RenderPassTest, EachFrameSamplesThePreviousFinishedPicture) {
    const int times[] = {1000, 1016, 1033};
    std::vector<unsigned char> previous;
    for (int t : times) {
        render_frame(t);
        std::vector<unsigned char> window = gl_read_pixels_byte(0, 0, 1920, 1080);
        if (!previous.empty()) {
            size_t band = static_cast<size_t>(1920) * 539 * 4;
            const unsigned char* fresh = previous.data();
            const unsigned char* fed_back = window.data() + static_cast<size_t>(1920) * 540 * 4;
            size_t differ = 0;
            for (size_t i = 0; i < band; i++) differ += fresh[i] != fed_back[i];
            EXPECT_EQ(0u, differ) << "backBuffer at " << t;

            std::vector<float> scene = read_scene(0, 3, 1920, 100);
            const unsigned char* expected = previous.data() + static_cast<size_t>(1920) * 3 * 4;
            // Linear filtering at texel centres is exact only to a small fraction of one 8-bit step here.
            differ = 0;
            for (size_t i = 0; i < scene.size(); i++) differ += std::lround(scene[i] * 255.0f) != expected[i];
            EXPECT_EQ(0u, differ) << "texture at " << t;
        }
        if (!previous.empty()) {
            size_t changed = 0;
            for (size_t i = 0; i < static_cast<size_t>(1920) * 539 * 4; i++)
                changed += window[i] != previous[i];
            EXPECT_GT(changed, 0u)
                << "the probe's pattern must change from frame to frame, or this proves nothing";
        }
        previous = window;
    }
}

// With no program bound (191961 to 193960) the rectangle is drawn by the fixed-function pipeline: one colour,
// the feedback sample at (0, 0) times the unit-1 and unit-2 samples at (0, 0).
TEST_F(RenderPassTest, BetweenScenesTheSceneTargetIsOneFlatColour) {
    render_frame(191000);
    prepare_frame(192000);
    ASSERT_EQ(0, nearest_int(Show.Timeline.Params.CurrentProgram));

    // The expected colour, sampled by a shader with the same textures on the same units.
    std::string log;
    GLuint sampler = gl_make_program(PassVertex,
                                     "uniform sampler2D u0, u1, u2;\n"
                                     "void main() { gl_FragColor = texture2D(u0, vec2(0.0)) * texture2D(u1, "
                                     "vec2(0.0)) * texture2D(u2, vec2(0.0)); }\n",
                                     &log);
    ASSERT_NE(0u, sampler) << log;
    const GlEntryTable& gl = Show.Gl;
    gl.glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, Show.Gpu.Textures[nearest_int(Show.Timeline.Params.Texture2Index)]);
    gl.glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, Show.Gpu.Textures[nearest_int(Show.Timeline.Params.Texture3Index)]);
    gl.glActiveTexture(GL_TEXTURE0);
    bind_scene_target();
    gl.glUseProgram(sampler);
    gl.glUniform1i(gl.glGetUniformLocation(sampler, "u0"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(sampler, "u1"), 1);
    gl.glUniform1i(gl.glGetUniformLocation(sampler, "u2"), 2);
    glRects(-1, -1, 1, 1);
    std::vector<float> expected = read_scene(0, 0, 1, 1);
    gl.glUseProgram(0);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);

    draw_frame(192000);
    std::vector<float> scene = read_scene(0, 0, 1920, 1080);
    size_t differ = 0;
    for (size_t i = 0; i < scene.size(); i++) differ += std::fabs(scene[i] - expected[i % 4]) > 1e-6f;
    EXPECT_EQ(0u, differ);
    EXPECT_GT(expected[0] + expected[1] + expected[2], 0.0f) << "a black frame proves nothing";
}

} // namespace
