// The texture decoder on its own: what it accepts, and the files it refuses before decoding.
#include "gpu/gpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Reads byte by byte until EOF. A file that cannot be opened gives an empty vector, which each
// test stops on with ASSERT_FALSE(png.empty()).
std::vector<unsigned char> read_file(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(file);
    return bytes;
}

// A PNG kept with the fuzzer's seeds.
std::vector<unsigned char> seed_png(const char* name) {
    std::string here = __FILE__;
    // Everything before the last "/unit/" in this source's own path, plus the fuzz corpus
    // directory, finds the seed whatever the working directory. Without "/unit/", rfind gives npos
    // and substr keeps the whole path.
    return read_file(here.substr(0, here.rfind("/unit/")) + "/fuzz/png_corpus/" + name);
}

// A small valid PNG: 4 x 3, red.
std::vector<unsigned char> small_png() {
    return seed_png("rgb.png");
}

// decode_image reads from a FILE*, so the bytes go to an anonymous temporary file, rewound so
// decoding starts at the signature.
unsigned char* decode(std::vector<unsigned char> bytes, int limit, int* width, int* height) {
    FILE* file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::rewind(file);
    unsigned char* pixels = decode_image(file, limit, width, height);
    std::fclose(file);
    return pixels;
}

// The file with its IEND chunk replaced by a chunk header that declares `length` bytes, followed by only
// `bytes_after` zero bytes.
std::vector<unsigned char> with_lying_chunk(std::vector<unsigned char> png, const char* type, unsigned length,
                                            int bytes_after = 16) {
    // A PNG ends with IEND: 4 length bytes, 4 type bytes, no data and 4 CRC bytes, which is 12
    // bytes.
    png.resize(png.size() - 12);
    // A chunk header is the big-endian length, then the four type characters; a length of 1000 is
    // written 0, 0, 3, 232. No CRC follows.
    const unsigned char header[8] = {
        static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
        static_cast<unsigned char>(length >> 8),  static_cast<unsigned char>(length),
        static_cast<unsigned char>(type[0]),      static_cast<unsigned char>(type[1]),
        static_cast<unsigned char>(type[2]),      static_cast<unsigned char>(type[3])};
    png.insert(png.end(), header, header + 8);
    png.insert(png.end(), bytes_after, 0);
    return png;
}

TEST(GpuImage, DecodesASmallPngToRgba) {
    std::vector<unsigned char> png = small_png();
    ASSERT_FALSE(png.empty());
    int width = 0, height = 0;
    unsigned char* pixels = decode(png, 1024, &width, &height);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    // Bytes 0 to 3 are the first pixel's R, G, B and A.
    EXPECT_EQ(pixels[0], 255);
    EXPECT_EQ(pixels[1], 0);
    EXPECT_EQ(pixels[3], 255) << "an opaque image decodes with alpha 255";
    free_image(pixels);
}

// Tools leave bytes after the end chunk: a note, or a whole second image. The image ends at IEND and decodes
// as if they were not there.
TEST(GpuImage, IgnoresBytesAfterTheEndChunk) {
    std::vector<unsigned char> png = small_png();
    ASSERT_FALSE(png.empty());
    int width = 0, height = 0;
    unsigned char* plain = decode(png, 1024, &width, &height);
    ASSERT_NE(plain, nullptr);
    // Four bytes per pixel: 4 * 4 * 3 = 48 bytes of reference pixels.
    const std::vector<unsigned char> expected(plain, plain + 4 * width * height);
    free_image(plain);
    for (const char* name : {"trailing_comment.png", "trailing_image.png"}) {
        std::vector<unsigned char> bytes = seed_png(name);
        ASSERT_GT(bytes.size(), png.size()) << name;
        // Both seeds begin with all of rgb.png, so any change in the pixels could come only from
        // the trailing bytes.
        ASSERT_TRUE(std::equal(png.begin(), png.end(), bytes.begin())) << name << " starts with rgb.png";
        int w = 0, h = 0;
        unsigned char* pixels = decode(bytes, 1024, &w, &h);
        ASSERT_NE(pixels, nullptr) << name;
        EXPECT_EQ(w, 4) << name;
        EXPECT_EQ(h, 3) << name;
        EXPECT_EQ(std::vector<unsigned char>(pixels, pixels + 4 * w * h), expected) << name;
        free_image(pixels);
    }
}

TEST(GpuImage, RefusesFilesItShouldNotDecode) {
    std::vector<unsigned char> png = small_png();
    ASSERT_FALSE(png.empty());
    // IEND is removed, tEXt claims 1000 bytes with none written, and the original 12 IEND bytes
    // are appended, so only 12 bytes follow the header.
    std::vector<unsigned char> lying_then_end = with_lying_chunk(png, "tEXt", 1000, 0);
    lying_then_end.insert(lying_then_end.end(), png.end() - 12, png.end());
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int limit;
    } cases[] = {
        {"empty file", {}, 1024},
        {"wider than the limit", png, 3},
        {"not a PNG", std::vector<unsigned char>(png.rbegin(), png.rend()), 1024},
        {"compressed chunk declaring 2 GB", with_lying_chunk(png, "IDAT", 0x7FFFFFF0u), 1024},
        {"any chunk declaring more than the file holds", with_lying_chunk(png, "tEXt", 1000), 1024},
        {"last chunk header declaring 1 GB with nothing after it",
         with_lying_chunk(png, "IDAT", 0x40000000u, 0), 1024},
        {"truncated inside the header", std::vector<unsigned char>(png.begin(), png.begin() + 20), 1024},
        {"a chunk declaring more than the file holds, IEND after it", lying_then_end, 1024},
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        unsigned char* pixels = decode(c.bytes, c.limit, &width, &height);
        EXPECT_EQ(pixels, nullptr) << c.name;
        // Freed only when a case wrongly decodes, so a failure does not leak.
        if (pixels != nullptr) free_image(pixels);
    }
}

} // namespace
