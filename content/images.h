// The show's images, painted from code: each painter fills an 8-bit image of its own size and channel count.
#pragma once

#include <cstdint>
#include <vector>

struct Image {
    int32_t Width;               // pixels
    int32_t Height;              // pixels
    int32_t Channels;            // 3 = RGB, 4 = RGBA (straight alpha)
    std::vector<uint8_t> Pixels; // rows top first
};

struct Fonts {
    const char* BoldPath;    // heavy face for titles
    const char* RegularPath; // body face for smaller lines
};

// Allocates a black, fully transparent image.
Image make_image(int32_t width, int32_t height, int32_t channels);
// Prints "<name> NN%" each time another eighth of `total` rows is done.
void report_progress(const char* name, int32_t done, int32_t total);
// Float 0..1 to a byte, rounded.
uint8_t to_byte(float v);

// Rough stone, 1024 x 1024 RGB, seamless in both directions.
Image paint_stone();
// Cratered planet surface, 2048 x 1024 RGB equirectangular, seamless across the date line.
Image paint_planet();
// Dark backdrop, 1920 x 1080 RGB.
Image paint_backdrop();
// A title card (title04, title06, title07 or credits), 1920 x 1080 RGBA; 0 when the fonts cannot be read.
int paint_card(const char* name, const Fonts& fonts, Image* out);
