/*
 * Binds the show's free functions to its one global record, Show: most forward to the table-taking
 * functions of the GPU, simulation, timeline, render and audio code, passing the matching field of
 * Show. show_frame gathers Show's fields into the FrameTables that every frame entry point uses,
 * so the show and a test drive the same code with different records. intro_init fixes the start-up
 * order: GL entry points, programs, textures, render targets, the show script and the spheres,
 * then the program warm-up.
 */
#include "show/show_state.h"

// FrameTables holds references, so every frame reads and writes Show's own fields and not copies
// of them.
static FrameTables show_frame() {
    return {Show.Gl, Show.Gpu, Show.Timeline, Show.Sim, Show.Render};
}

const Platform& show_platform() {
    // A backend set on Show replaces the native platform for presenting, sleeping and GL
    // entry-point lookup.
    return Show.Backend != nullptr ? *Show.Backend : NativePlatform;
}

// Presents, then sleeps 1 ms; build_program and build_programs take this as their callback.
void window_swap() {
    show_platform().present(Show.Window);
    show_platform().sleep_ms(1);
}

int load_gl_entry_points() {
    return load_gl_entry_points(Show.Gl, show_platform().gl_lookup);
}

void add_sphere(float x, float y, float z, float vx, float vy, float vz, float radius, float extra) {
    add_sphere(Show.Sim.Spheres, x, y, z, vx, vy, vz, radius, extra);
}
void add_box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
    add_box(Show.Sim.Boxes, minX, minY, minZ, maxX, maxY, maxZ);
}
void step_spheres(float dt) {
    step_spheres(Show.Sim, dt);
}
int next_random() {
    return next_random(Show.Sim.RandomState);
}
void seed_spheres() {
    seed_spheres(Show.Sim);
}
void reset_body() {
    reset_body(Show.Sim);
}
void add_mass_point(Vec3 position) {
    add_mass_point(Show.Sim.MassPoints, position);
}
void add_spring(int a, int b) {
    add_spring(Show.Sim, a, b);
}
void build_body(int count, const float vertices[][3]) {
    build_body(Show.Sim, count, vertices);
}
Vec3 body_centroid() {
    return body_centroid(Show.Sim.MassPoints);
}
void rotate_body(float a, float b, float c) {
    rotate_body(Show.Sim.MassPoints, a, b, c);
}
void add_body_velocity(float vx, float vy, float vz) {
    add_body_velocity(Show.Sim.MassPoints, vx, vy, vz);
}
void prepare_body() {
    prepare_body(Show.Sim);
}
void apply_spring(const Spring& spring) {
    apply_spring(Show.Sim.MassPoints, spring);
}
void step_body(float dt) {
    step_body(Show.Sim, dt);
}
void bake_body() {
    bake_body(Show.Sim);
}

// warm_up_programs finds scene and texture tracks only by comparing each track's target with the
// address of a field of Show.Timeline.Params, so a target must point into those parameters to be
// recognised.
int add_track(int start, int end, int mode, float* target, float from, float to) {
    return add_track(Show.Timeline.Tracks, start, end, mode, target, from, to);
}

int add_track2(int start, int end, int mode, float* target, float from_x, float from_y, float to_x,
               float to_y) {
    return add_track2(Show.Timeline.Tracks, start, end, mode, target, from_x, from_y, to_x, to_y);
}

int add_track3(int start, int end, int mode, float* target, float from_x, float from_y, float from_z,
               float to_x, float to_y, float to_z) {
    return add_track3(Show.Timeline.Tracks, start, end, mode, target, from_x, from_y, from_z, to_x, to_y,
                      to_z);
}

int add_track4(int start, int end, int mode, float* target, float from_x, float from_y, float from_z,
               float from_w, float to_x, float to_y, float to_z, float to_w) {
    return add_track4(Show.Timeline.Tracks, start, end, mode, target, from_x, from_y, from_z, from_w, to_x,
                      to_y, to_z, to_w);
}

int add_track_for(int start, int duration, int mode, float* target, float from, float to) {
    return add_track_for(Show.Timeline.Tracks, start, duration, mode, target, from, to);
}

int add_track_for2(int start, int duration, int mode, float* target, float from_x, float from_y, float to_x,
                   float to_y) {
    return add_track_for2(Show.Timeline.Tracks, start, duration, mode, target, from_x, from_y, to_x, to_y);
}

int add_track_for3(int start, int duration, int mode, float* target, float from_x, float from_y, float from_z,
                   float to_x, float to_y, float to_z) {
    return add_track_for3(Show.Timeline.Tracks, start, duration, mode, target, from_x, from_y, from_z, to_x,
                          to_y, to_z);
}

int add_track_for4(int start, int duration, int mode, float* target, float from_x, float from_y, float from_z,
                   float from_w, float to_x, float to_y, float to_z, float to_w) {
    return add_track_for4(Show.Timeline.Tracks, start, duration, mode, target, from_x, from_y, from_z, from_w,
                          to_x, to_y, to_z, to_w);
}

void evaluate_tracks(int t) {
    evaluate_track_table(Show.Timeline.Tracks, t);
}

void set_param(int t, float* target, float x) {
    set_param(Show.Timeline.Tracks, t, target, x);
}

void set_param2(int t, float* target, float x, float y) {
    set_param2(Show.Timeline.Tracks, t, target, x, y);
}

void set_param3(int t, float* target, float x, float y, float z) {
    set_param3(Show.Timeline.Tracks, t, target, x, y, z);
}

void set_param4(int t, float* target, float x, float y, float z, float w) {
    set_param4(Show.Timeline.Tracks, t, target, x, y, z, w);
}

void switch_scene(int t, unsigned program) {
    switch_scene(Show.Timeline, t, program);
}

void set_texture2_at(int t, int index) {
    set_texture2_at(Show.Timeline, t, index);
}

void set_logo_texture_at(int t, int index) {
    set_logo_texture_at(Show.Timeline, t, index);
}

void set_use_effect_at(int t, int effect) {
    set_use_effect_at(Show.Timeline, t, effect);
}

// Passes the program handles, so build_programs must have filled Show.Gpu.Programs first, as
// intro_init does.
void build_show() {
    build_show(Show.Timeline, Show.Gpu.Programs);
}

// The timeline first, then the spheres' starting state.
void setup_show() {
    build_show();
    seed_spheres();
}

char* load_chunk(const char* label, const char* prefix) {
    return load_chunk(Show.Gpu, label, prefix);
}

const char* program_prefix(int program) {
    return program_prefix(Show.Gpu, program);
}

void build_program(const char* vertex_label, const char* fragment_label, const char* prefix,
                   unsigned* program) {
    build_program(Show.Gpu, Show.Gl, window_swap, vertex_label, fragment_label, prefix, program);
}

void build_programs() {
    build_programs(Show.Gpu, Show.Gl, window_swap);
}

void load_textures() {
    load_textures(Show.Gpu);
}

void create_scene_target() {
    create_scene_target(Show.Gpu, Show.Gl);
}

void create_feedback_texture() {
    create_feedback_texture(Show.Gpu);
}

void bind_scene_target() {
    bind_scene_target(Show.Gpu, Show.Gl);
}

unsigned texture_for_slot(int index) {
    return texture_for_slot(Show.Gpu, index);
}

const char* program_name_of(int handle) {
    return program_name_of(Show.Gpu, handle);
}

// Gives 0 and does nothing more when the entry points fail to load. The order matters: the warm-up
// binds the scene target, samples the feedback texture and texture slots, and evaluates the tracks
// that setup_show builds, so all of these must exist before it runs.
int intro_init() {
    if (!load_gl_entry_points()) return 0;
    build_programs();
    load_textures();
    create_scene_target();
    create_feedback_texture();
    setup_show();
    // After the show setup, which says what each program's frames sample; the loading bar is still shown.
    warm_up_programs();
    return 1;
}

void render_frame(int t) {
    render_frame(show_frame(), t);
}

// A caller can run the CPU side of a frame alone with this, because prepare_frame makes no GL
// calls.
void prepare_frame(int t) {
    prepare_frame(show_frame(), t);
}

// draw_frame expects prepare_frame to have run for the same t, since it uploads the uniform arrays
// and the parameters that prepare_frame writes.
void draw_frame(int t) {
    draw_frame(show_frame(), t);
}

void post_process(int t) {
    post_process(show_frame(), t);
}

// Evaluates the tracks at several times but restores the parameters and the GL state afterwards,
// so it can run at any point after setup_show.
void warm_up_programs() {
    warm_up_programs(show_frame());
}

// The same as music_start_from with the built-in MusicPath.
void music_start() {
    music_start_from(Show.Audio, AudioLayerOperations, MusicPath);
}

void music_start_from(const char* path) {
    music_start_from(Show.Audio, AudioLayerOperations, path);
}
