// The generated images: sizes and channels the show expects, seams that do not show where textures repeat,
// poles without a pinch, and title cards that are light text in a glow on a transparent ground.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#ifndef ZAVOV_CONTENT_DIR
#error "ZAVOV_CONTENT_DIR must name the folder the generators write into"
#endif

namespace {

struct Picture {
    int Width = 0, Height = 0, Channels = 0; // channels stored in the file
    std::vector<uint8_t> Pixels;             // as stored, rows top first
};

Picture load(const char* name) {
    Picture p;
    std::string path = std::string(ZAVOV_CONTENT_DIR) + "/textures/" + name;
    unsigned char* data = stbi_load(path.c_str(), &p.Width, &p.Height, &p.Channels, 0);
    if (!data) return p;
    p.Pixels.assign(data, data + static_cast<size_t>(p.Width) * p.Height * p.Channels);
    stbi_image_free(data);
    return p;
}

int at(const Picture& p, int x, int y, int c) {
    return p.Pixels[(static_cast<size_t>(y) * p.Width + x) * p.Channels + c];
}

// Mean absolute difference of two columns (vertical = false) or two rows (true), over all colour channels.
double line_difference(const Picture& p, int a, int b, bool rows) {
    double sum = 0.0;
    int n = rows ? p.Width : p.Height;
    for (int i = 0; i < n; i++)
        for (int c = 0; c < 3; c++)
            sum += std::abs(rows ? at(p, i, a, c) - at(p, i, b, c) : at(p, a, i, c) - at(p, b, i, c));
    return sum / (3.0 * n);
}

// The seam (last line against first) compared with neighbouring lines inside the image, and with lines far
// apart, which shows the measure can tell a seam from continuity.
void expect_seamless(const Picture& p, bool rows) {
    int n = rows ? p.Height : p.Width;
    double neighbours = 0.0;
    for (int i = 0; i + 1 < n; i++) neighbours += line_difference(p, i, i + 1, rows);
    neighbours /= (n - 1);
    double seam = line_difference(p, n - 1, 0, rows);
    double far = line_difference(p, 0, n / 2, rows);
    EXPECT_LT(seam, 1.5 * neighbours)
        << (rows ? "rows" : "columns") << ": seam " << seam << " neighbours " << neighbours;
    EXPECT_GT(far, 2.0 * neighbours) << "lines far apart should differ more than neighbours";
}

struct Expected {
    const char* Name;
    int Width, Height, Channels;
};

const Expected Images[] = {
    {"stone_tex_01.png", 1024, 1024, 3}, {"2k_mercury.png", 2048, 1024, 3}, {"title04.png", 1920, 1080, 4},
    {"credits.png", 1920, 1080, 4},      {"title06.png", 1920, 1080, 4},    {"title07.png", 1920, 1080, 4},
    {"background08.png", 1920, 1080, 3},
};

} // namespace

TEST(ContentImages, EveryImageHasItsSizeAndChannels) {
    for (const Expected& e : Images) {
        Picture p = load(e.Name);
        ASSERT_FALSE(p.Pixels.empty()) << e.Name << " missing or unreadable";
        EXPECT_EQ(p.Width, e.Width) << e.Name;
        EXPECT_EQ(p.Height, e.Height) << e.Name;
        EXPECT_EQ(p.Channels, e.Channels) << e.Name;
    }
}

TEST(ContentImages, StoneTilesInBothDirections) {
    Picture p = load("stone_tex_01.png");
    ASSERT_FALSE(p.Pixels.empty());
    expect_seamless(p, false);
    expect_seamless(p, true);
}

TEST(ContentImages, PlanetWrapsAcrossTheDateLineAndClosesAtThePoles) {
    Picture p = load("2k_mercury.png");
    ASSERT_FALSE(p.Pixels.empty());
    expect_seamless(p, false);
    // Every pixel of the top and bottom rows lies within a tenth of a degree of its pole, so each row must be
    // nearly one colour; the equator row varies as much as the terrain does.
    auto spread = [&](int y) {
        double mean = 0.0, sq = 0.0;
        for (int x = 0; x < p.Width; x++) mean += at(p, x, y, 1);
        mean /= p.Width;
        for (int x = 0; x < p.Width; x++) sq += (at(p, x, y, 1) - mean) * (at(p, x, y, 1) - mean);
        return std::sqrt(sq / p.Width);
    };
    double equator = spread(p.Height / 2);
    EXPECT_GT(equator, 8.0);
    EXPECT_LT(spread(0), 0.25 * equator);
    EXPECT_LT(spread(p.Height - 1), 0.25 * equator);
}

TEST(ContentImages, TitleCardsAreLightTextWithGlowOnTransparency) {
    for (const char* name : {"title04.png", "title06.png", "title07.png", "credits.png"}) {
        Picture p = load(name);
        ASSERT_EQ(p.Channels, 4) << name;
        long solid = 0, glow = 0, dark_solid = 0;
        for (int y = 0; y < p.Height; y++) {
            for (int x = 0; x < p.Width; x++) {
                int a = at(p, x, y, 3);
                if (a == 255) {
                    solid++;
                    if (at(p, x, y, 0) < 200 || at(p, x, y, 1) < 200 || at(p, x, y, 2) < 200) dark_solid++;
                } else if (a > 0) {
                    glow++;
                }
            }
        }
        long total = static_cast<long>(p.Width) * p.Height;
        EXPECT_GT(solid, total / 200) << name << ": too little text";
        EXPECT_GT(glow, solid) << name << ": the glow should reach well beyond the letters";
        EXPECT_EQ(dark_solid, 0) << name << ": letters must be light";
        // A margin of 40 pixels all round stays fully transparent.
        for (int y = 0; y < p.Height; y++)
            for (int x = 0; x < p.Width; x++)
                if (x < 40 || y < 40 || x >= p.Width - 40 || y >= p.Height - 40) {
                    ASSERT_EQ(at(p, x, y, 3), 0) << name << " at " << x << "," << y;
                }
    }
}

TEST(ContentImages, BackdropIsDarkButNotBlack) {
    Picture p = load("background08.png");
    ASSERT_FALSE(p.Pixels.empty());
    double sum = 0.0;
    for (uint8_t v : p.Pixels) sum += v;
    double mean = sum / static_cast<double>(p.Pixels.size());
    EXPECT_GT(mean, 4.0);
    EXPECT_LT(mean, 80.0);
}
