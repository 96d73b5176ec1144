#pragma once
// The shared GL test harness: one visible 1920x1080 window with a compatibility-profile context per test
// process, on the X display that tests/with-display provides, and helpers to build and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr int GlTestWidth = 1920;  // window and drawable width, pixels
constexpr int GlTestHeight = 1080; // window and drawable height, pixels

// Starts SDL video (x11), opens the window and makes its context current, once per process; later calls
// return the first answer. 1 on success; 0 with the reason in gl_support_error().
int gl_support_start();
// Why gl_support_start failed, or "" when it did not.
const char* gl_support_error();
// reset_show_state(), then refills Show.Gl and Show.Window (the reset zeroes them) and puts the GL state the
// tests rely on back to the default: framebuffer 0 drawing to and reading from the back buffer, program 0,
// unit 0 active with no textures bound, full viewport, clear colour black, back buffer cleared.
void gl_reset_show();

// Reads RGBA pixels of the bound read framebuffer as floats (4 per pixel, rows bottom-up, GL's order). With
// framebuffer 0 this is the back buffer: read before the swap, the front buffer reads zeros afterwards.
std::vector<float> gl_read_pixels_float(int x, int y, int width, int height);
// The same as bytes, 0..255.
std::vector<unsigned char> gl_read_pixels_byte(int x, int y, int width, int height);
// Level 0 of a 2D texture as RGBA floats (row 0 at t = 0) and its size; the active unit's binding is kept.
std::vector<float> gl_read_texture_float(unsigned texture, int* width, int* height);

// Compiles one shader stage; 0 with the info log in *log on failure.
unsigned gl_compile_shader(unsigned stage, const char* text, std::string* log);
// Compiles and links a program from a vertex and a fragment text; 0 with the compile or link log in *log.
unsigned gl_make_program(const char* vertex_text, const char* fragment_text, std::string* log);
// A 2D texture from tightly packed RGBA data (bytes or floats, rows bottom-up), nearest filtering, clamped;
// data may be null. Leaves the texture bound on the active unit.
unsigned gl_make_texture_byte(int width, int height, const unsigned char* rgba);
unsigned gl_make_texture_float(int width, int height, const float* rgba);
// Draws the full-screen rectangle (-1,-1)..(1,1) with whatever program and state is bound.
void gl_draw_fullscreen();

// Fixture for GL tests: fails (never skips) when no context can be had, then resets the show record.
class GlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(gl_support_start()) << gl_support_error();
        gl_reset_show();
    }
};
