#include "render/render.h"

#include <cmath>

constexpr float FrameStepCap = 0.05f; // seconds: the longest step the spheres take in one frame

static void play_body(SimState& sim, RenderState& render, int t);
static GLuint slot_texture(const GpuState& gpu, float index);
static void bind_linear(const GlEntryTable& gl, GLenum unit, GLuint texture);

void render_frame(const FrameTables& frame, int t) {
    prepare_frame(frame, t);
    draw_frame(frame, t);
}

void prepare_frame(const FrameTables& frame, int t) {
    ShowParams& params = frame.Timeline.Params;
    RenderState& render = frame.Render;
    const SimState& sim = frame.Sim;

    float tf = static_cast<float>(t);
    float s = tf * 0.001f;
    params.Resolution[0] = 1920.0f;
    params.Resolution[1] = 1080.0f;
    params.Mouse[0] = 0.5f;
    params.Mouse[1] = 0.5f;
    params.BlurDir[0] = static_cast<float>(std::cos(static_cast<double>(s)) * 0.005f);
    params.BlurDir[1] = 0.0f;

    evaluate_track_table(frame.Timeline.Tracks, t);

    // A pause (a slow frame, a stalled clock) steps the physics by at most the cap; a clock that went back
    // gives a negative step, which is passed on as it is.
    float dt = s - render.LastFrameSeconds;
    if (dt > FrameStepCap) dt = FrameStepCap;
    step_spheres(frame.Sim, dt);
    render.LastFrameSeconds = s;

    for (int i = 0; i < sim.Spheres.Count; i++) {
        const Sphere& sphere = sim.Spheres.Entries[i];
        render.SphereUniforms[i][0] = sphere.Position[0];
        render.SphereUniforms[i][1] = sphere.Position[1];
        render.SphereUniforms[i][2] = sphere.Position[2];
        render.SphereUniforms[i][3] = sphere.Radius;
    }

    play_body(frame.Sim, frame.Render, t);

    for (int i = 0; i < sim.Boxes.Count; i++) {
        const Box& box = sim.Boxes.Entries[i];
        for (int axis = 0; axis < 3; axis++) {
            render.BoxMinUniforms[i][axis] = box.Min[axis];
            render.BoxMaxUniforms[i][axis] = box.Max[axis];
        }
    }
}

// The mass-spring body's scene: its first frame bakes the whole body at once (bake_body leaves its last frame
// in BodyVertices); every later frame in the window shows the baked frame for its time.
static void play_body(SimState& sim, RenderState& render, int t) {
    // Unsigned, so one comparison rejects times before the window; wrapping arithmetic keeps t near the
    // bottom of the int range defined.
    unsigned since_start = static_cast<unsigned>(t) - static_cast<unsigned>(BodyWindowStart);
    if (since_start > BodyWindowLength) return;
    if (!render.BodyBaked) {
        prepare_body(sim);
        render.BodyBaked = true;
        add_body_velocity(sim.MassPoints, 4.0f, -2.0f, -4.0f);
        bake_body(sim);
        return;
    }
    unsigned frame = since_start / BodyFrameMs;
    if (frame >= BakedFrameCount) return;
    int count = sim.Body.Count < BodyVertexCapacity ? sim.Body.Count : BodyVertexCapacity;
    for (int v = 0; v < count; v++) {
        sim.Body.Vertices[v][0] = sim.Baked.Frames[frame][v][0];
        sim.Body.Vertices[v][1] = sim.Baked.Frames[frame][v][1];
        sim.Body.Vertices[v][2] = sim.Baked.Frames[frame][v][2];
    }
}

void draw_frame(const FrameTables& frame, int t) {
    const GlEntryTable& gl = frame.Gl;
    const ShowParams& params = frame.Timeline.Params;
    const RenderState& render = frame.Render;
    const SimState& sim = frame.Sim;
    GLuint program = static_cast<GLuint>(nearest_int(params.CurrentProgram));

    bind_scene_target(frame.Gpu, gl);

    // Unit 0 already holds the feedback texture: post_process leaves it bound there at the end of every
    // frame, and start-up leaves it there before the first.
    gl.glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    gl.glActiveTexture(GL_TEXTURE1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, slot_texture(frame.Gpu, params.Texture2Index));
    gl.glActiveTexture(GL_TEXTURE2);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, slot_texture(frame.Gpu, params.Texture3Index));

    // NOTE: handle 0 (between two scenes) draws the rectangle with the fixed-function pipeline; every look-up
    // below then gives -1 and the uploads change nothing.
    gl.glUseProgram(program);
    // Locations are looked up every frame: the program changes with the scene and nothing is cached.
    gl.glUniform4fv(gl.glGetUniformLocation(program, "spherePos"), sim.Spheres.Count,
                    &render.SphereUniforms[0][0]);
    gl.glUniform3fv(gl.glGetUniformLocation(program, "vertices"), sim.Body.Count, &sim.Body.Vertices[0][0]);
    gl.glUniform3fv(gl.glGetUniformLocation(program, "boxMin"), sim.Boxes.Count,
                    &render.BoxMinUniforms[0][0]);
    gl.glUniform3fv(gl.glGetUniformLocation(program, "boxMax"), sim.Boxes.Count,
                    &render.BoxMaxUniforms[0][0]);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "resolution"), 1, params.Resolution);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "mouse"), 1, params.Mouse);
    float scene_seconds = (static_cast<float>(t) - params.SceneStartTime) * 0.001f;
    gl.glUniform1f(gl.glGetUniformLocation(program, "time"), scene_seconds);
    gl.glUniform1i(gl.glGetUniformLocation(program, "texture"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(program, "texture2"), 1);
    gl.glUniform1i(gl.glGetUniformLocation(program, "texture3"), 2);
    gl.glUniform3fv(gl.glGetUniformLocation(program, "campos"), 1, params.CameraPosition);
    gl.glUniform3fv(gl.glGetUniformLocation(program, "camtar"), 1, params.CameraTarget);
    gl.glUniform3fv(gl.glGetUniformLocation(program, "camup"), 1, params.CameraUp);

    glRects(-1, -1, 1, 1);

    post_process(frame, t);
}

void post_process(const FrameTables& frame, int t) {
    const GlEntryTable& gl = frame.Gl;
    const ShowParams& params = frame.Timeline.Params;
    GLuint program = frame.Gpu.Programs[ProgramPost];

    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frame.Gpu.OutputFramebuffer);
    gl.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    bind_linear(gl, GL_TEXTURE0, frame.Gpu.SceneTexture);
    bind_linear(gl, GL_TEXTURE1, frame.Gpu.FeedbackTexture);
    bind_linear(gl, GL_TEXTURE2, slot_texture(frame.Gpu, params.LogoTextureIndex));

    gl.glUseProgram(program);
    gl.glUniform1i(gl.glGetUniformLocation(program, "renderedTexture"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(program, "backBuffer"), 1);
    gl.glUniform1i(gl.glGetUniformLocation(program, "logoTexture"), 2);
    gl.glUniform4fv(gl.glGetUniformLocation(program, "fpar"), 4, params.PostParams);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "resolution"), 1, params.Resolution);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "mouse"), 1, params.Mouse);
    gl.glUniform1f(gl.glGetUniformLocation(program, "time"), static_cast<float>(t) * 0.001f);
    gl.glUniform4fv(gl.glGetUniformLocation(program, "flashColor"), 1, params.FlashColor);
    gl.glUniform1f(gl.glGetUniformLocation(program, "rgbOffset"), params.RgbOffset);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "blurSize"), 1, params.BlurSize);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "blurDir"), 1, params.BlurDir);
    gl.glUniform1i(gl.glGetUniformLocation(program, "useEffect"), nearest_int(params.UseEffect));
    gl.glUniform1i(gl.glGetUniformLocation(program, "displayLogo"), nearest_int(params.DisplayLogo));
    gl.glUniform4fv(gl.glGetUniformLocation(program, "logoColor"), 1, params.LogoColor);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "logoScale"), 1, params.LogoScale);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "logoOffset"), 1, params.LogoOffset);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glRects(-1, -1, 1, 1);

    // The output's read buffer (the window's back buffer, or a tool's own target) now holds the finished
    // picture; the next frame samples it on unit 0 in the scene pass and unit 1 here. Always the lower-left
    // 1920x1080 of the output.
    gl.glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, frame.Gpu.FeedbackTexture);
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, 0, 0, SceneTargetWidth, SceneTargetHeight, 0);
}

void init_render_state(RenderState& state) {
    (void)state;
}

// NOTE: texture_for_slot gives 0 (samples black) for an index outside the table or a slot whose image failed
// to load, rather than reading past the table or binding a name nobody generated.
static GLuint slot_texture(const GpuState& gpu, float index) {
    return texture_for_slot(gpu, nearest_int(index));
}

// Binds a texture on a unit and samples it linearly from here on.
static void bind_linear(const GlEntryTable& gl, GLenum unit, GLuint texture) {
    gl.glActiveTexture(unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}
