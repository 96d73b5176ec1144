// PNG decoding through stb_image, kept apart so the fuzzer can build it on its own.
#include "gpu/gpu.h"

// NOTE: static, so another part of the show may compile stb_image for itself without a clash; PNG only,
// and the dimension limit also guards the decoder itself against a header that lies.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_MAX_DIMENSIONS MaxImageSide
#include <stb_image.h>

unsigned char* decode_image(FILE* file, int limit, int* width, int* height) {
    int components = 0;
    // Measured from the header before decoding, from the same open file, so a hostile header cannot make
    // the decoder allocate gigabytes for an image GL would refuse anyway.
    if (!stbi_info_from_file(file, width, height, &components) || *width <= 0 || *height <= 0 ||
        *width > limit || *height > limit)
        return nullptr;
    return stbi_load_from_file(file, width, height, &components, 4);
}

void free_image(unsigned char* pixels) {
    stbi_image_free(pixels);
}
