// PNG decoding through stb_image, kept apart so the fuzzer can build it on its own.
#include "gpu/gpu.h"

#include <cstdlib>
#include <cstring>

// NOTE: static, so another part of the show may compile stb_image for itself without a clash; PNG only,
// and the dimension limit also guards the decoder itself against a header that lies.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_MAX_DIMENSIONS MaxImageSide
#include <stb_image.h>

static unsigned read_be32(const unsigned char* p) {
    return (unsigned(p[0]) << 24) | (unsigned(p[1]) << 16) | (unsigned(p[2]) << 8) | unsigned(p[3]);
}

// 1 when every chunk up to IEND declares no more data than the bytes that follow it.
// NOTE: stb_image grows its buffer for the compressed data to a chunk's declared length before reading the
// chunk, so a 60-byte file that declares a 2 GB chunk makes it allocate 2 GB. Checked here first, the
// compressed data can never outgrow the file. The walk stops at IEND, as the decoder does: tools append
// comments or a second image after it, and those bytes are no chunk of this image.
static int chunks_fit(const unsigned char* bytes, long size) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8) return 0;
    for (int i = 0; i < 8; i++)
        if (bytes[i] != signature[i]) return 0;
    long at = 8;
    // A chunk is an 8-byte header, its data and a 4-byte check; the last one may lack its check (the decoder
    // then fails on its own), but never data it declares.
    while (size - at >= 8) {
        unsigned long length = read_be32(bytes + at);
        if (length > static_cast<unsigned long>(size - at - 8)) return 0;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return 1;
        at += 12 + static_cast<long>(length);
    }
    return 1;
}

// The whole file, or null when it is empty, unreadable or larger than MaxImageFileBytes.
static unsigned char* read_whole(FILE* file, long* size) {
    if (std::fseek(file, 0, SEEK_END) != 0) return nullptr;
    *size = std::ftell(file);
    if (*size <= 0 || *size > MaxImageFileBytes || std::fseek(file, 0, SEEK_SET) != 0) return nullptr;
    unsigned char* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(*size)));
    if (bytes == nullptr) return nullptr;
    if (std::fread(bytes, 1, static_cast<size_t>(*size), file) != static_cast<size_t>(*size)) {
        std::free(bytes);
        return nullptr;
    }
    return bytes;
}

unsigned char* decode_image(FILE* file, int limit, int* width, int* height) {
    long size = 0;
    unsigned char* bytes = read_whole(file, &size);
    if (bytes == nullptr) return nullptr;
    int components = 0;
    unsigned char* pixels = nullptr;
    // Measured from the header before decoding, so a hostile header cannot make the decoder allocate
    // gigabytes for an image GL would refuse anyway.
    if (chunks_fit(bytes, size) &&
        stbi_info_from_memory(bytes, static_cast<int>(size), width, height, &components) && *width > 0 &&
        *height > 0 && *width <= limit && *height <= limit)
        pixels = stbi_load_from_memory(bytes, static_cast<int>(size), width, height, &components, 4);
    std::free(bytes);
    return pixels;
}

void free_image(unsigned char* pixels) {
    stbi_image_free(pixels);
}
