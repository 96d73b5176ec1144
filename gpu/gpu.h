#pragma once
// Chunk files, program building, the loading bar, textures and render targets.
#include "gpu/gl_entry.h"
#include "gpu/quality.h"

#include <cstdio>

constexpr int TextureSlotCount = 9;
constexpr int SceneTargetWidth = 1920;  // scene target and feedback texture, pixels
constexpr int SceneTargetHeight = 1080; // scene target and feedback texture, pixels
// Images wider or taller than this (or than GL's maximum texture size) are refused before decoding.
constexpr int MaxImageSide = 16384;
// The largest image file read at all, in bytes: far above the show's own (a few MB each).
constexpr long MaxImageFileBytes = 256L * 1024 * 1024;

// The image file of each texture slot, relative to the working directory; slots 0 to 2 share one file.
extern const char* const TextureFiles[TextureSlotCount];

struct GpuState {
    Quality BuildQuality;            // which SAMPLES prefixes the scene programs get
    const char* PrefixOverride;      // null, or the prefix every scene program gets instead of its own
    int ChunkCounter;                // number of the next chunk file to read
    float BuildCount;                // programs built so far; drives the loading bar
    unsigned Programs[ProgramCount]; // GL program names, in build order (ProgramSlot)
    int Textures[TextureSlotCount];  // GL texture names, -1 where the image failed to load
    unsigned SceneFramebuffer;       // the framebuffer object the scenes draw into
    unsigned SceneTexture;           // its 1920x1080 float colour texture
    unsigned FeedbackTexture;        // the previous finished frame
    unsigned OutputFramebuffer;      // where the post pass draws and the feedback copy reads: 0, the window
};

// Gives a zeroed record its start values.
void init_gpu_state(GpuState& state);

// What the loading bar calls after drawing each step, to show it (the window's swap and a short sleep).
typedef void (*PresentStep)();

// Reads chunk file "chunk/<ChunkCounter>.ck", descrambles it and puts the prefix (may be null) in front.
// Returns a malloc'd text the caller frees, or null when the file cannot be opened (the counter then stays).
// The label names the source for readers of the build list and is not used.
char* load_chunk(GpuState& gpu, const char* label, const char* prefix);
// The prefix of a program in the build's variant (or PrefixOverride for a scene program); null for none.
const char* program_prefix(const GpuState& gpu, int program);
// Builds one program from the next two chunk files into *program and advances the loading bar.
void build_program(GpuState& gpu, const GlEntryTable& gl, PresentStep present, const char* vertex_label,
                   const char* fragment_label, const char* prefix, unsigned* program);
// The twelve builds of the program table, in order, with the build's prefixes.
void build_programs(GpuState& gpu, const GlEntryTable& gl, PresentStep present);
// Draws the white loading bar from the left edge to 2 * fraction - 1 (device coordinates).
void draw_loading_bar(float fraction);

// Decodes a PNG into a new texture (repeat, linear); -1 when it cannot be opened, measured or decoded.
int load_texture(const char* path);
// Decodes a PNG from an open file into 8-bit RGBA, refusing one wider or taller than limit; null on failure.
unsigned char* decode_image(FILE* file, int limit, int* width, int* height);
// Releases what decode_image returned.
void free_image(unsigned char* pixels);
// Loads the nine texture slots from TextureFiles, in slot order.
void load_textures(GpuState& gpu);
// Generates and binds the scene framebuffer and makes its 1920x1080 float colour texture.
void create_scene_target(GpuState& gpu, const GlEntryTable& gl);
// Makes the 1920x1080 texture that holds the previous finished frame.
void create_feedback_texture(GpuState& gpu);
// Makes the scene target the destination of drawing.
void bind_scene_target(const GpuState& gpu, const GlEntryTable& gl);
// The GL texture of a slot for binding: 0 (samples black) for a slot holding -1 or an index outside 0..8.
unsigned texture_for_slot(const GpuState& gpu, int index);
// The name of the program a handle belongs to: "none" for 0, "unknown" for a handle not in the table.
const char* program_name_of(const GpuState& gpu, int handle);
