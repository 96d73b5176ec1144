#pragma once
// The show's operations without arguments: each is one line over the fields of the one record, Show.
// The subsystems below take their tables explicitly; these are what the frame loop, tools and tests call.

// The record's platform: Show.Backend, or NativePlatform before the first reset (a harness with its own
// window).
const Platform& show_platform();
// Presents the back buffer, then sleeps 1 ms; used by the loading bar.
void window_swap();
// Fills Show.Gl through the platform's GL look-up; 1 when every entry was found.
int load_gl_entry_points();

// The physics on Show.Sim (see sim.h).
void add_sphere(float x, float y, float z, float vx, float vy, float vz, float radius, float extra);
void add_box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
void step_spheres(float dt);
int next_random();
void seed_spheres();
void reset_body();
void add_mass_point(Vec3 position);
void add_spring(int a, int b);
void build_body(int count, const float vertices[][3]);
Vec3 body_centroid();
void rotate_body(float a, float b, float c);
void add_body_velocity(float vx, float vy, float vz);
void prepare_body();
void apply_spring(const Spring& spring);
void step_body(float dt);
void bake_body();

// Tracks and settings on Show.Timeline (see timeline.h).
int add_track(int start, int end, int mode, float* target, float from, float to);
int add_track2(int start, int end, int mode, float* target, float from_x, float from_y, float to_x,
               float to_y);
int add_track3(int start, int end, int mode, float* target, float from_x, float from_y, float from_z,
               float to_x, float to_y, float to_z);
int add_track4(int start, int end, int mode, float* target, float from_x, float from_y, float from_z,
               float from_w, float to_x, float to_y, float to_z, float to_w);
int add_track_for(int start, int duration, int mode, float* target, float from, float to);
int add_track_for2(int start, int duration, int mode, float* target, float from_x, float from_y, float to_x,
                   float to_y);
int add_track_for3(int start, int duration, int mode, float* target, float from_x, float from_y, float from_z,
                   float to_x, float to_y, float to_z);
int add_track_for4(int start, int duration, int mode, float* target, float from_x, float from_y, float from_z,
                   float from_w, float to_x, float to_y, float to_z, float to_w);
void evaluate_tracks(int t);
void set_param(int t, float* target, float x);
void set_param2(int t, float* target, float x, float y);
void set_param3(int t, float* target, float x, float y, float z);
void set_param4(int t, float* target, float x, float y, float z, float w);
void switch_scene(int t, unsigned program);
void set_texture2_at(int t, int index);
void set_logo_texture_at(int t, int index);
void set_use_effect_at(int t, int effect);
// The show script over the program table as built.
void build_show();
// Appends the whole show as tracks, then seeds the spheres and the box.
void setup_show();

// Programs, textures and render targets on Show.Gpu (see gpu.h).
char* load_chunk(const char* label, const char* prefix);
const char* program_prefix(int program);
void build_program(const char* vertex_label, const char* fragment_label, const char* prefix,
                   unsigned* program);
void build_programs();
void load_textures();
void create_scene_target();
void create_feedback_texture();
void bind_scene_target();
unsigned texture_for_slot(int index);
const char* program_name_of(int handle);
// Loads the GL entry points, builds the twelve programs with the loading bar, makes the textures and
// render targets, sets up the show, then warms every program up. 0 only when a GL entry point is missing.
int intro_init();

// The frame over the whole record (see render.h).
void render_frame(int t);
void prepare_frame(int t);
void draw_frame(int t);
void post_process(int t);
void warm_up_programs();

// Starts the show's music once; silent on any failure.
void music_start();
// music_start with another file in place of MusicPath (tests and tools).
void music_start_from(const char* path);
