/*
 * Checks the shared harness on its own: a minimal program compiles and links, the full-screen
 * rectangle fills the back buffer, and readback works both as floats and as bytes. A failed
 * compile must return 0 and leave a log that names the stage that failed.
 */
#include "tests/gl/gl_support.h"

#include "show/show_state.h"

// The harness itself: every other GL test stands on these answers.
TEST_F(GlTest, ContextDrawsAndReadsBackTheBackBuffer) {
    ASSERT_NE(Show.Gl.glCreateProgram, nullptr);
    ASSERT_NE(Show.Window.Window, nullptr);
    std::string log;
    unsigned program = gl_make_program("void main() { gl_Position = gl_Vertex; }",
                                       "void main() { gl_FragColor = vec4(0.25, 0.5, 1.0, 1.0); }", &log);
    ASSERT_NE(program, 0u) << log;
    Show.Gl.glUseProgram(program);
    gl_draw_fullscreen();
    std::vector<float> floats = gl_read_pixels_float(0, 0, 1, 1);
    EXPECT_NEAR(floats[0], 0.25f, 0.01f);
    EXPECT_NEAR(floats[1], 0.5f, 0.01f);
    EXPECT_NEAR(floats[2], 1.0f, 0.01f);
    // Reading the opposite corner shows that the rectangle covers the whole window, and blue 1.0
    // must read back as byte 255.
    std::vector<unsigned char> bytes = gl_read_pixels_byte(GlTestWidth - 1, GlTestHeight - 1, 1, 1);
    EXPECT_EQ(bytes[2], 255);
}

TEST_F(GlTest, CompileFailureReportsTheLog) {
    std::string log;
    EXPECT_EQ(gl_make_program("void main() { gl_Position = gl_Vertex; }", "void main() { nonsense; }", &log),
              0u);
    // The harness log has to say which stage failed, not just that the build failed.
    EXPECT_NE(log.find("fragment"), std::string::npos) << log;
}
