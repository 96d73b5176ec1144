/*
 * Turns the PNG files into GL textures and makes the scene target and feedback texture.
 * load_textures stores each slot's load_texture result in GpuState::Textures, -1 on failure, and
 * texture_for_slot turns that -1 into texture 0. The images are decoded no larger than the smaller
 * of GL's limit and MaxImageSide. create_scene_target only makes the framebuffer and its texture;
 * the texture is attached later, in bind_scene_target.
 */
#include "gpu/gpu.h"

#include <cstdio>

const char* const TextureFiles[TextureSlotCount] = {
    "textures/stone_tex_01.png", // 0
    "textures/stone_tex_01.png", // 1
    "textures/stone_tex_01.png", // 2
    "textures/2k_mercury.png",   // 3
    "textures/title04.png",      // 4
    "textures/credits.png",      // 5
    "textures/title06.png",      // 6
    "textures/title07.png",      // 7
    "textures/background08.png", // 8
};

// The largest side an image may have here: the smaller of GL's limit and MaxImageSide.
static int largest_image_side() {
    GLint gl_limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &gl_limit);
    // A limit that cannot be read (0) falls back to MaxImageSide; a GL limit of 32768 gives 16384,
    // one of 8192 stays 8192.
    if (gl_limit <= 0 || gl_limit > MaxImageSide) return MaxImageSide;
    return gl_limit;
}

int load_texture(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return -1;
    int width = 0, height = 0;
    unsigned char* pixels = decode_image(file, largest_image_side(), &width, &height);
    // The file is closed whether or not decoding worked; decode_image has already read all of it
    // into memory.
    std::fclose(file);
    if (pixels == nullptr) return -1;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Rows go up in file order, unflipped: the image's top row is the row at t = 0.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    free_image(pixels);
    // The GL name becomes the slot value; -1 is left for failures.
    return static_cast<int>(texture);
}

void load_textures(GpuState& gpu) {
    // Slots 0 to 2 each decode the shared file again and get three separate textures.
    for (int slot = 0; slot < TextureSlotCount; slot++) gpu.Textures[slot] = load_texture(TextureFiles[slot]);
}

// Nearest filtering and GL_CLAMP (not GL_CLAMP_TO_EDGE) on the bound texture, integer parameters in this
// order.
static void set_nearest_clamp() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
}

void create_scene_target(GpuState& gpu, const GlEntryTable& gl) {
    gl.glGenFramebuffersEXT(1, &gpu.SceneFramebuffer);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gpu.SceneFramebuffer);
    glGenTextures(1, &gpu.SceneTexture);
    glBindTexture(GL_TEXTURE_2D, gpu.SceneTexture);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Allocates storage only: the null pointer uploads no pixels.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, SceneTargetWidth, SceneTargetHeight, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    // Runs after the upload, on the texture that is still bound.
    set_nearest_clamp();
}

void create_feedback_texture(GpuState& gpu) {
    glGenTextures(1, &gpu.FeedbackTexture);
    glBindTexture(GL_TEXTURE_2D, gpu.FeedbackTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, SceneTargetWidth, SceneTargetHeight, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    set_nearest_clamp();
}

void bind_scene_target(const GpuState& gpu, const GlEntryTable& gl) {
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gpu.SceneFramebuffer);
    // The attachment is made here, not at creation, so drawing to the scene target must go through
    // this call.
    gl.glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                                 gpu.SceneTexture, 0);
    const GLenum buffers[1] = {GL_COLOR_ATTACHMENT0_EXT};
    gl.glDrawBuffers(1, buffers);
}

unsigned texture_for_slot(const GpuState& gpu, int index) {
    if (index < 0 || index >= TextureSlotCount) return 0;
    int texture = gpu.Textures[index];
    return texture < 0 ? 0u : static_cast<unsigned>(texture);
}
