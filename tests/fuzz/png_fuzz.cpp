// Fuzzes the texture decoder (measure, then decode) with arbitrary file contents.
#include "gpu/gpu.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (file == nullptr) return 0;
    int width = 0, height = 0;
    // A small limit keeps each run fast; with it no honest decode needs more than 4 MB, so the test runs with
    // -malloc_limit_mb=64 and any allocation a lying file provokes fails the run (two such files are seeds).
    unsigned char* pixels = decode_image(file, 1024, &width, &height);
    std::fclose(file);
    if (pixels != nullptr) {
        // Touch the last pixel so a short buffer shows up under ASan.
        volatile unsigned char last = pixels[static_cast<size_t>(width) * height * 4 - 1];
        (void)last;
        free_image(pixels);
    }
    return 0;
}
