#include "gpu/chunk_format.h"
#include "gpu/gpu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// No shader text comes near this; anything longer is not a chunk file.
static const long MaxChunkBytes = 16L << 20;

// An empty text of its own, so the caller can free whatever it gets.
static char* empty_text() {
    char* text = static_cast<char*>(std::malloc(1));
    if (text != nullptr) text[0] = '\0';
    return text;
}

char* load_chunk(GpuState& gpu, const char* label, const char* prefix) {
    (void)label;
    char path[32];
    std::snprintf(path, sizeof path, "chunk/%d.ck", gpu.ChunkCounter);
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // NOTE: a length that cannot be measured, or is far beyond any shader text, reads as empty: a directory
    // in the file's place measures as the largest long, which must not become an allocation size.
    if (length < 0 || length > MaxChunkBytes) length = 0;
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(length) + 1));
    size_t read = 0;
    if (bytes != nullptr) read = std::fread(bytes, 1, static_cast<size_t>(length), file);
    std::fclose(file);
    gpu.ChunkCounter++;
    if (bytes == nullptr) return empty_text();
    scramble_chunk_bytes(bytes, static_cast<long>(read));
    // The final byte of the file becomes the terminator; a file that gave nothing gives an empty text
    // rather than a write before the buffer.
    bytes[read > 0 ? read - 1 : 0] = 0;
    char* text = reinterpret_cast<char*>(bytes);
    if (prefix == nullptr) return text;
    size_t prefix_length = std::strlen(prefix);
    size_t text_length = std::strlen(text);
    char* joined = static_cast<char*>(std::malloc(prefix_length + text_length + 1));
    if (joined != nullptr) {
        std::memcpy(joined, prefix, prefix_length);
        std::memcpy(joined + prefix_length, text, text_length + 1);
    }
    std::free(text);
    return joined != nullptr ? joined : empty_text();
}
