#include "render/render.h"

#include <cmath>

constexpr float FrameStepCap = 0.05f; // seconds: the longest step the spheres take in one frame

static void play_body(SimState& sim, RenderState& render, int t);
static GLuint slot_texture(const GpuState& gpu, float index);
static void bind_linear(const GlEntryTable& gl, GLenum unit, GLuint texture);
static void set_scene_samplers(const GlEntryTable& gl, GLuint program);
static void set_post_samplers(const GlEntryTable& gl, GLuint program);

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
    set_scene_samplers(gl, program);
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
    set_post_samplers(gl, program);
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

// The scene programs' samplers on their units: the previous finished frame, then the two texture slots.
static void set_scene_samplers(const GlEntryTable& gl, GLuint program) {
    gl.glUniform1i(gl.glGetUniformLocation(program, "texture"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(program, "texture2"), 1);
    gl.glUniform1i(gl.glGetUniformLocation(program, "texture3"), 2);
}

// The post program's samplers on their units: the scene target, the previous finished frame, the logo.
static void set_post_samplers(const GlEntryTable& gl, GLuint program) {
    gl.glUniform1i(gl.glGetUniformLocation(program, "renderedTexture"), 0);
    gl.glUniform1i(gl.glGetUniformLocation(program, "backBuffer"), 1);
    gl.glUniform1i(gl.glGetUniformLocation(program, "logoTexture"), 2);
}

// A driver may compile a program only at its first draw, and again whenever the formats, filters or wrap
// modes of the textures it samples change; on a software rasteriser that stalls the frame after a cut for
// most of a second. The warm-up draws each program once, into one scissored pixel, with textures of the
// same kinds on the same units as its frames will have, and then puts everything back.

// What a scene frame samples, as far as a compiled program depends on it.
struct WarmScene {
    GLuint Program; // 0 for the fixed-function rectangle between scenes
    int Texture2;   // texture slot on unit 1
    int Texture3;   // texture slot on unit 2
};

constexpr int WarmSceneCapacity = 64;

// A 1920x1080 texture, linear and clamped, standing in for the feedback or scene texture as the frames
// sample them.
static GLuint make_stand_in(GLint internal_format) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, internal_format, SceneTargetWidth, SceneTargetHeight, 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    return texture;
}

static void bind_units(const GlEntryTable& gl, const GLuint textures[3]) {
    for (int unit = 0; unit < 3; unit++) {
        gl.glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, textures[unit]);
    }
}

// One scene draw as draw_frame makes it, with the given texture on unit 0.
static void warm_scene(const FrameTables& frame, const WarmScene& scene, GLuint feedback) {
    const GlEntryTable& gl = frame.Gl;
    bind_scene_target(frame.Gpu, gl);
    for (int unit = 0; unit < 3; unit++) {
        gl.glActiveTexture(GL_TEXTURE0 + unit);
        glEnable(GL_TEXTURE_2D);
    }
    const GLuint textures[3] = {feedback, texture_for_slot(frame.Gpu, scene.Texture2),
                                texture_for_slot(frame.Gpu, scene.Texture3)};
    bind_units(gl, textures);
    gl.glUseProgram(scene.Program);
    if (scene.Program != 0) set_scene_samplers(gl, scene.Program);
    glRects(-1, -1, 1, 1);
}

// One post draw as post_process makes it, with the given textures as scene target and finished frame.
static void warm_post(const FrameTables& frame, GLuint scene_texture, GLuint feedback, int logo_slot) {
    const GlEntryTable& gl = frame.Gl;
    GLuint program = frame.Gpu.Programs[ProgramPost];
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    const GLuint textures[3] = {scene_texture, feedback, texture_for_slot(frame.Gpu, logo_slot)};
    bind_units(gl, textures);
    gl.glUseProgram(program);
    set_post_samplers(gl, program);
    glRects(-1, -1, 1, 1);
}

// Adds what the scene pass samples under these parameters to the list, unless it is there already.
static void note_scene(const ShowParams& params, WarmScene* scenes, int* count) {
    WarmScene scene = {static_cast<GLuint>(nearest_int(params.CurrentProgram)),
                       nearest_int(params.Texture2Index), nearest_int(params.Texture3Index)};
    for (int i = 0; i < *count; i++)
        if (scenes[i].Program == scene.Program && scenes[i].Texture2 == scene.Texture2 &&
            scenes[i].Texture3 == scene.Texture3)
            return;
    if (*count < WarmSceneCapacity) scenes[(*count)++] = scene;
}

void warm_up_programs(const FrameTables& frame) {
    const GlEntryTable& gl = frame.Gl;
    const GpuState& gpu = frame.Gpu;
    ShowParams& params = frame.Timeline.Params;

    // Every program with the texture slots it has wherever the show script starts a scene or changes a
    // slot; programs the script never selects get the slots of the first frame. The tracks are evaluated
    // on the parameters, which are put back afterwards.
    WarmScene scenes[WarmSceneCapacity];
    int count = 0;
    int logo_slots[WarmSceneCapacity];
    int logo_count = 0;
    const ShowParams saved_params = params;
    const TrackTable& tracks = frame.Timeline.Tracks;
    evaluate_track_table(tracks, 0);
    const WarmScene first = {static_cast<GLuint>(nearest_int(params.CurrentProgram)),
                             nearest_int(params.Texture2Index), nearest_int(params.Texture3Index)};
    const int first_logo = nearest_int(params.LogoTextureIndex);
    for (int i = 0; i < tracks.Count; i++) {
        const float* target = tracks.Entries[i].Target;
        if (target != &params.CurrentProgram && target != &params.Texture2Index &&
            target != &params.Texture3Index && target != &params.LogoTextureIndex)
            continue;
        evaluate_track_table(tracks, tracks.Entries[i].Start);
        note_scene(params, scenes, &count);
        int logo = nearest_int(params.LogoTextureIndex);
        bool known = false;
        for (int k = 0; k < logo_count; k++) known = known || logo_slots[k] == logo;
        if (!known && logo_count < WarmSceneCapacity) logo_slots[logo_count++] = logo;
    }
    params = saved_params;
    for (int slot = 0; slot < ProgramPost; slot++) {
        bool listed = false;
        for (int i = 0; i < count; i++) listed = listed || scenes[i].Program == gpu.Programs[slot];
        if (!listed && count < WarmSceneCapacity)
            scenes[count++] = {gpu.Programs[slot], first.Texture2, first.Texture3};
    }

    // The state the warm-up changes, to be put back.
    GLint framebuffer = 0, program = 0, active_unit = 0, scissor_box[4] = {0, 0, 0, 0};
    GLint bound[3] = {0, 0, 0};
    GLboolean enabled[3] = {GL_FALSE, GL_FALSE, GL_FALSE};
    GLfloat clear_colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active_unit);
    glGetIntegerv(GL_SCISSOR_BOX, scissor_box);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_colour);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    for (int unit = 0; unit < 3; unit++) {
        gl.glActiveTexture(GL_TEXTURE0 + unit);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound[unit]);
        enabled[unit] = glIsEnabled(GL_TEXTURE_2D);
    }

    // The first frame samples the feedback texture as it was made (8-bit, nearest); post_process then
    // samples it linearly and leaves a float copy in it, which every later frame samples.
    const GLuint float_linear = make_stand_in(GL_RGBA32F_ARB);
    const GLuint byte_linear = make_stand_in(GL_RGBA);
    glScissor(0, 0, 1, 1);
    glEnable(GL_SCISSOR_TEST);
    warm_scene(frame, first, gpu.FeedbackTexture);
    for (int i = 0; i < count; i++) warm_scene(frame, scenes[i], float_linear);
    warm_post(frame, float_linear, byte_linear, first_logo);
    for (int k = 0; k < logo_count; k++) warm_post(frame, float_linear, float_linear, logo_slots[k]);

    // Every frame redraws both targets whole; the touched pixel is cleared all the same.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    bind_scene_target(gpu, gl);
    glClear(GL_COLOR_BUFFER_BIT);
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLuint stand_ins[2] = {float_linear, byte_linear};
    glDeleteTextures(2, stand_ins);

    glClearColor(clear_colour[0], clear_colour[1], clear_colour[2], clear_colour[3]);
    glScissor(scissor_box[0], scissor_box[1], scissor_box[2], scissor_box[3]);
    if (!scissor) glDisable(GL_SCISSOR_TEST);
    for (int unit = 0; unit < 3; unit++) {
        gl.glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound[unit]));
        if (!enabled[unit]) glDisable(GL_TEXTURE_2D);
    }
    gl.glActiveTexture(static_cast<GLenum>(active_unit));
    gl.glUseProgram(static_cast<GLuint>(program));
    gl.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(framebuffer));
}
