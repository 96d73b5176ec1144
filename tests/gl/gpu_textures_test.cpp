/*
 * Tests texture loading and the scene targets in a scratch directory, using PNGs generated with
 * stb_image_write. It covers row orientation, wrap and filter settings, the texture environment
 * mode, the slot table's handling of each file on its own, size limits checked before decoding,
 * texture_for_slot on unusable slots, and the float scene and feedback textures. The fixture's
 * helpers read a texture back by binding it on the active unit, so each call changes that unit's
 * binding.
 */
#include "tests/gl/gpu_scratch.h"

#include "show/show_state.h"
#include "gpu/gpu.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <string>
#include <vector>

// A width x height RGBA image, top row first, every pixel (x, y, seed, 255) so rows and images differ.
static std::vector<unsigned char> test_image(int width, int height, int seed) {
    // The size is computed in size_t because the size test builds images as wide as the GL limit.
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            unsigned char* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // Values wrap through the cast on wide images, so x = 7 gives 280, which is stored as
            // 24; the 5-wide images stay at 0 to 160.
            p[0] = static_cast<unsigned char>(x * 40);
            p[1] = static_cast<unsigned char>(y * 40);
            p[2] = static_cast<unsigned char>(seed);
            p[3] = 255;
        }
    }
    return pixels;
}

class GpuTextureTest : public GpuScratchTest {
  protected:
    void write_png(const std::string& path, int width, int height, int seed) {
        std::vector<unsigned char> pixels = test_image(width, height, seed);
        // The row stride is width * 4 because the pixels are tightly packed. The PNG is written
        // top row first.
        ASSERT_TRUE(stbi_write_png((Folder / path).c_str(), width, height, 4, pixels.data(), width * 4));
    }
    // Level 0 of a texture as RGBA bytes, row 0 at t = 0.
    std::vector<unsigned char> texture_pixels(unsigned texture, int* width, int* height) {
        // This leaves the texture bound on the active unit; unlike gl_read_texture_float, it does
        // not restore the previous binding.
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
        std::vector<unsigned char> pixels(static_cast<size_t>(*width) * *height * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    GLint texture_parameter(unsigned texture, GLenum name) {
        GLint value = 0;
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    }
};

TEST_F(GpuTextureTest, PngRowsGoUpUnflippedRepeatingAndLinear) {
    write_png("textures/image.png", 5, 3, 7);
    int texture = load_texture("textures/image.png");
    ASSERT_GT(texture, 0);
    int width = 0, height = 0;
    std::vector<unsigned char> pixels = texture_pixels(texture, &width, &height);
    ASSERT_EQ(width, 5);
    ASSERT_EQ(height, 3);
    // The loader must upload the PNG's first row as the texture's t = 0 row, with no vertical
    // flip.
    EXPECT_EQ(pixels, test_image(5, 3, 7)) << "the PNG's first row must be the texture's row at t = 0";
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    GLint mode = 0;
    // The environment mode belongs to the active unit, so this reads whatever the loader left on
    // it.
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
    EXPECT_EQ(mode, GL_REPLACE);
}

TEST_F(GpuTextureTest, TableLoadsEachSlotOnItsOwnAndAFailedFileChangesNothingElse) {
    // These six files are written with seeds 10 to 15; title06.png is deliberately left out.
    const char* files[] = {"stone_tex_01", "2k_mercury", "title04", "credits", "title07", "background08"};
    for (int i = 0; i < 6; i++) write_png(std::string("textures/") + files[i] + ".png", 2, 2, 10 + i);
    // title06.png is missing.
    load_textures();
    // Slot 6's file is absent, so it must hold -1, and the loops below skip it.
    EXPECT_EQ(Show.Gpu.Textures[6], -1);
    for (int slot = 0; slot < TextureSlotCount; slot++) {
        if (slot == 6) continue;
        EXPECT_GT(Show.Gpu.Textures[slot], 0) << "slot " << slot;
        for (int other = 0; other < slot; other++) {
            if (other != 6) {
                // Every loaded slot gets its own texture name, even when two slots show the same
                // pixels.
                EXPECT_NE(Show.Gpu.Textures[slot], Show.Gpu.Textures[other]) << slot << " " << other;
            }
        }
    }
    int width = 0, height = 0;
    std::vector<unsigned char> stone = texture_pixels(Show.Gpu.Textures[0], &width, &height);
    EXPECT_EQ(stone, test_image(2, 2, 10));
    // Slots 1 and 2 are separate textures, but their pixels equal stone_tex_01's image (seed 10).
    EXPECT_EQ(texture_pixels(Show.Gpu.Textures[1], &width, &height), stone);
    EXPECT_EQ(texture_pixels(Show.Gpu.Textures[2], &width, &height), stone);
    // Slot 8 holds the seed-15 image, which is the sixth file written.
    EXPECT_EQ(texture_pixels(Show.Gpu.Textures[8], &width, &height), test_image(2, 2, 15)) << "slot 8";

    // The show record is reset so that the second load_textures starts from a fresh table.
    gl_reset_show();
    // This is a valid PNG signature followed by bytes that form no valid chunk, so decoding must
    // fail after the header check.
    write_bytes("textures/credits.png", std::string("\x89PNG\r\n\x1a\n garbage", 17));
    load_textures();
    EXPECT_EQ(Show.Gpu.Textures[5], -1) << "corrupt credits.png";
    EXPECT_EQ(Show.Gpu.Textures[6], -1) << "missing title06.png";
    // The corrupt file and the missing file each cost only their own slot.
    for (int slot : {0, 1, 2, 3, 4, 7, 8}) EXPECT_GT(Show.Gpu.Textures[slot], 0) << "slot " << slot;
}

TEST_F(GpuTextureTest, ImagesTooLargeForGlAreRefusedBeforeDecoding) {
    GLint gl_limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl_limit);
    // The effective limit is whichever is smaller: GL's maximum texture size or MaxImageSide.
    int limit = gl_limit < MaxImageSide ? gl_limit : MaxImageSide;
    // An image exactly at the limit must load, while one pixel over in either dimension must be
    // refused.
    write_png("textures/widest.png", limit, 1, 1);
    write_png("textures/too_wide.png", limit + 1, 1, 1);
    write_png("textures/too_tall.png", 1, limit + 1, 1);
    EXPECT_GT(load_texture("textures/widest.png"), 0);
    EXPECT_EQ(load_texture("textures/too_wide.png"), -1);
    EXPECT_EQ(load_texture("textures/too_tall.png"), -1);
    // A header claiming 100000 x 100000 pixels (40 GB decoded) and then nothing.
    std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0",
                       33);
    write_bytes("textures/hostile.png", header);
    // The file holds no image data at all, so this refusal can only come from the dimensions in
    // its header.
    EXPECT_EQ(load_texture("textures/hostile.png"), -1);
}

TEST_F(GpuTextureTest, SlotsHoldingNoTextureBindNothing) {
    write_png("textures/stone_tex_01.png", 2, 2, 1);
    load_textures();
    EXPECT_EQ(texture_for_slot(0), static_cast<unsigned>(Show.Gpu.Textures[0]));
    EXPECT_EQ(texture_for_slot(3), 0u) << "slot 3 holds -1";
    // Indices below 0 or past the table return 0 instead of reading outside it.
    for (int index : {-1, 9, 1000}) EXPECT_EQ(texture_for_slot(index), 0u) << "index " << index;
}

TEST_F(GpuTextureTest, SceneTargetIsAFullSizeFloatTextureThatDrawingLandsIn) {
    create_scene_target();
    create_feedback_texture();
    GLint width = 0, height = 0, format = 0;
    glBindTexture(GL_TEXTURE_2D, Show.Gpu.SceneTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    // A 32-bit float internal format is what lets the out-of-range colour drawn below survive.
    EXPECT_EQ(format, GL_RGBA32F_ARB);
    for (unsigned texture : {Show.Gpu.SceneTexture, Show.Gpu.FeedbackTexture}) {
        EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
        EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
        EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_WRAP_S), GL_CLAMP);
        EXPECT_EQ(texture_parameter(texture, GL_TEXTURE_WRAP_T), GL_CLAMP);
    }
    glBindTexture(GL_TEXTURE_2D, Show.Gpu.FeedbackTexture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);

    std::string log;
    unsigned program = gl_make_program("void main() { gl_Position = gl_Vertex; }",
                                       "void main() { gl_FragColor = vec4(2.5, -1.0, 0.125, 1.0); }", &log);
    ASSERT_NE(program, 0u) << log;
    // From here on, drawing and gl_read_pixels_float both use the scene framebuffer instead of the
    // window.
    bind_scene_target();
    Show.Gl.glUseProgram(program);
    gl_draw_fullscreen();
    // Values outside 0..1 survive only in the float target.
    std::vector<float> target = gl_read_pixels_float(1919, 1079, 1, 1);
    EXPECT_FLOAT_EQ(target[0], 2.5f);
    EXPECT_FLOAT_EQ(target[1], -1.0f);
    EXPECT_FLOAT_EQ(target[2], 0.125f);
    // And they are in the scene texture itself, everywhere.
    std::vector<float> texels = gl_read_texture_float(Show.Gpu.SceneTexture, &width, &height);
    // 1920 x 1080 pixels x 4 channels gives 8294400 floats.
    ASSERT_EQ(texels.size(), static_cast<size_t>(1920 * 1080 * 4));
    EXPECT_FLOAT_EQ(texels[0], 2.5f);
    // Index size - 4 is the first channel of the last texel, at the top-right corner.
    EXPECT_FLOAT_EQ(texels[texels.size() - 4], 2.5f);
    Show.Gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    std::vector<float> window = gl_read_pixels_float(1919, 1079, 1, 1);
    // gl_reset_show cleared the back buffer to black, so any non-zero value here would mean the
    // draw reached the window.
    EXPECT_EQ(window[0], 0.0f) << "the window must stay untouched";
}
