// zavov-make-images NAME OUT.png BOLD.ttf REGULAR.ttf: paints one of the show's images and writes it as PNG.
#include "content/images.h"
#include "content/noise.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Zero-filled, row-major, channels interleaved; the byte count is multiplied in size_t so large
// images do not overflow int.
Image make_image(int32_t width, int32_t height, int32_t channels) {
    Image img;
    img.Width = width;
    img.Height = height;
    img.Channels = channels;
    img.Pixels.assign(
        static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(channels), 0);
    return img;
}

// Prints each time `done` crosses an eighth of `total`, and at the end; callers count from 1 and
// `total` must be positive. With total 1024, done 128 gives 128 * 8 / 1024 = 1 against 127 * 8 /
// 1024 = 0, so 12% is printed.
void report_progress(const char* name, int32_t done, int32_t total) {
    if (done * 8 / total != (done - 1) * 8 / total || done == total) {
        std::printf("content: %s %3d%%\n", name, done * 100 / total);
        std::fflush(stdout);
    }
}

uint8_t to_byte(float v) {
    return static_cast<uint8_t>(std::lround(saturate(v) * 255.0f));
}

static const float Pi = 3.14159265358979f;

// Writes only the first three channels of the pixel, so three- and four-channel images both work.
static void put_rgb(Image* img, int32_t x, int32_t y, float r, float g, float b) {
    uint8_t* p =
        &img->Pixels[(static_cast<size_t>(y) * static_cast<size_t>(img->Width) + static_cast<size_t>(x)) *
                     static_cast<size_t>(img->Channels)];
    p[0] = to_byte(r);
    p[1] = to_byte(g);
    p[2] = to_byte(b);
}

// A 1024-pixel square of cracked stone in two passes: the first stores height and tint per pixel
// from periodic noise so the texture tiles, and the second lights the height field, its neighbour
// lookups wrapping at the edges to keep that tiling.
Image paint_stone() {
    const int32_t Size = 1024;
    Image img = make_image(Size, Size, 3);
    std::vector<float> height(static_cast<size_t>(Size) * Size), tint(static_cast<size_t>(Size) * Size);
    for (int32_t y = 0; y < Size; y++) {
        for (int32_t x = 0; x < Size; x++) {
            float u = (static_cast<float>(x) + 0.5f) / Size, v = (static_cast<float>(y) + 0.5f) / Size;
            // Warp the crack cells with noise that tiles too, so the cracks wander instead of running
            // straight.
            float wu = u + 0.03f * fbm2_periodic(u, v, 4, 4, 0.5f, 11);
            float wv = v + 0.03f * fbm2_periodic(u, v, 4, 4, 0.5f, 12);
            float f1, f2, g1, g2;
            cells2_periodic(wu, wv, 5, 21, &f1, &f2);
            cells2_periodic(wu, wv, 13, 22, &g1, &g2);
            // Cracks follow where f2 - f1 is small; the 5- and 13-cell layers give coarse and fine
            // cracks.
            float crack = 1.0f - smoothstep(0.0f, 0.05f, f2 - f1);
            float fine_crack = 1.0f - smoothstep(0.0f, 0.06f, g2 - g1);
            float body = fbm2_periodic(u, v, 4, 8, 0.55f, 31);
            float grain = fbm2_periodic(u, v, 64, 3, 0.5f, 41);
            // Slabs: each crack cell is a slightly tilted, slightly raised block.
            float slab = 0.15f * (f1 - 0.5f);
            // Cracks cut 0.5 deep; fine cracks cut up to 0.18, deeper where the body noise is
            // high.
            float h = 0.55f * body + 0.12f * grain + slab - 0.5f * crack -
                      0.18f * fine_crack * (0.5f + 0.5f * body);
            size_t i = static_cast<size_t>(y) * Size + static_cast<size_t>(x);
            height[i] = h;
            tint[i] = fbm2_periodic(u, v, 2, 4, 0.5f, 51);
        }
        report_progress("stone_tex_01.png (relief)", y + 1, Size);
    }
    for (int32_t y = 0; y < Size; y++) {
        for (int32_t x = 0; x < Size; x++) {
            auto at = [&](int32_t xx, int32_t yy) {
                return height[static_cast<size_t>((yy + Size) % Size) * Size +
                              static_cast<size_t>((xx + Size) % Size)];
            };
            float h = at(x, y);
            // Central differences scaled by 40 steepen the relief; the surface normal is (-dx,
            // -dy, 1) times inv.
            float dx = (at(x + 1, y) - at(x - 1, y)) * 40.0f, dy = (at(x, y + 1) - at(x, y - 1)) * 40.0f;
            float inv = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
            // Light from the upper left, above the surface.
            float lambert = (-dx * -0.45f + -dy * -0.55f + 0.70f) * inv;
            float shade = 0.35f + 0.75f * saturate(lambert);
            float cavity = smoothstep(-0.6f, 0.1f, h);
            float t = tint[static_cast<size_t>(y) * Size + static_cast<size_t>(x)];
            float warm = saturate(0.5f + 1.5f * t);
            float r = 0.40f + 0.10f * warm, g = 0.39f + 0.06f * warm, b = 0.38f + 0.01f * warm;
            float lum = (0.55f + 0.45f * cavity) * shade * (0.92f + 0.16f * h);
            put_rgb(&img, x, y, r * lum, g * lum, b * lum);
        }
        report_progress("stone_tex_01.png (colour)", y + 1, Size);
    }
    return img;
}

struct Crater {
    float Dir[3];  // unit vector of its centre
    float Radius;  // radians
    float Depth;   // height units
    int32_t Fresh; // 1: bright ejecta rays
};

// An equirectangular 2048 by 1024 cratered planet: row and column sine tables give each pixel a
// unit direction with y as the polar axis, terrain and albedo come from 3D noise, 4000 craters are
// stamped in order, and relief is lit from one fixed direction.
Image paint_planet() {
    const int32_t W = 2048, H = 1024;
    Image img = make_image(W, H, 3);
    std::vector<float> sin_lat(H), cos_lat(H), sin_lon(W), cos_lon(W);
    for (int32_t y = 0; y < H; y++) {
        // Latitude at row centres, from just under pi/2 at the top to just over -pi/2 at the
        // bottom; longitude below runs from -pi to pi.
        float lat = Pi * 0.5f - (static_cast<float>(y) + 0.5f) * Pi / H;
        sin_lat[static_cast<size_t>(y)] = std::sin(lat);
        cos_lat[static_cast<size_t>(y)] = std::cos(lat);
    }
    for (int32_t x = 0; x < W; x++) {
        float lon = (static_cast<float>(x) + 0.5f) * 2.0f * Pi / W - Pi;
        sin_lon[static_cast<size_t>(x)] = std::sin(lon);
        cos_lon[static_cast<size_t>(x)] = std::cos(lon);
    }
    auto dir_of = [&](int32_t x, int32_t y, float* p) {
        p[0] = cos_lat[static_cast<size_t>(y)] * cos_lon[static_cast<size_t>(x)];
        p[1] = sin_lat[static_cast<size_t>(y)];
        p[2] = cos_lat[static_cast<size_t>(y)] * sin_lon[static_cast<size_t>(x)];
    };

    // Terrain and albedo from noise sampled on the sphere itself: no seam, no pinching at the poles.
    std::vector<float> height(static_cast<size_t>(W) * H), albedo(static_cast<size_t>(W) * H);
    for (int32_t y = 0; y < H; y++) {
        for (int32_t x = 0; x < W; x++) {
            float p[3];
            dir_of(x, y, p);
            float hills = fbm3(p[0] * 3.0f, p[1] * 3.0f, p[2] * 3.0f, 6, 0.5f, 101);
            float ridges = 1.0f - std::fabs(fbm3(p[0] * 6.0f, p[1] * 6.0f, p[2] * 6.0f, 3, 0.5f, 102));
            size_t i = static_cast<size_t>(y) * W + static_cast<size_t>(x);
            height[i] = 0.05f * hills + 0.02f * ridges * ridges;
            albedo[i] = 0.55f + 0.4f * fbm3(p[0] * 2.0f, p[1] * 2.0f, p[2] * 2.0f, 4, 0.55f, 103);
        }
        report_progress("2k_mercury.png (terrain)", y + 1, H);
    }

    // Craters land one after another; a newer one flattens what lay under its floor.
    const int32_t Count = 4000;
    Rng rng = make_rng(2024);
    std::vector<Crater> craters(static_cast<size_t>(Count));
    for (int32_t c = 0; c < Count; c++) {
        Crater& k = craters[static_cast<size_t>(c)];
        // With z and the angle drawn evenly, the points spread evenly over the sphere's surface.
        float z = rng_range(&rng, -1.0f, 1.0f), a = rng_range(&rng, 0.0f, 2.0f * Pi);
        float s = std::sqrt(1.0f - z * z);
        k.Dir[0] = s * std::cos(a);
        k.Dir[1] = z;
        k.Dir[2] = s * std::sin(a);
        float u = rng_float(&rng);
        // Many small craters, few large ones.
        k.Radius = std::exp(std::log(0.005f) + (std::log(0.2f) - std::log(0.005f)) * std::pow(u, 9.0f));
        k.Depth = k.Radius * rng_range(&rng, 0.12f, 0.22f);
        k.Fresh = rng_float(&rng) < 0.05f ? 1 : 0;
    }
    for (int32_t c = 0; c < Count; c++) {
        const Crater& k = craters[static_cast<size_t>(c)];
        float reach = k.Radius * (k.Fresh ? 4.0f : 2.5f);
        float clat = std::asin(k.Dir[1]), clon = std::atan2(k.Dir[2], k.Dir[0]);
        float sclat = std::sin(clat), cclat = std::cos(clat);
        // Rows covering the latitude band clat ± reach, padded by one and clamped to the image.
        int32_t y0 = static_cast<int32_t>(std::floor((Pi * 0.5f - (clat + reach)) * H / Pi)) - 1;
        int32_t y1 = static_cast<int32_t>(std::ceil((Pi * 0.5f - (clat - reach)) * H / Pi)) + 1;
        if (y0 < 0) y0 = 0;
        if (y1 > H - 1) y1 = H - 1;
        // A tangent frame at the centre, for the bearing of the ejecta rays.
        float east[3] = {-std::sin(clon), 0.0f, std::cos(clon)};
        float north[3] = {-sclat * std::cos(clon), cclat, -sclat * std::sin(clon)};
        for (int32_t y = y0; y <= y1; y++) {
            // Which longitudes of this row lie within `reach` of the centre (spherical cap).
            float slat = sin_lat[static_cast<size_t>(y)], clt = cos_lat[static_cast<size_t>(y)];
            // Near a pole, in this row or at the centre, denom is tiny and the whole row is
            // scanned.
            float denom = clt * cclat;
            int32_t xa = 0, xb = W - 1;
            if (denom > 1e-4f) {
                // Spherical law of cosines: a point in this row is within reach when the cosine of
                // its longitude offset is at least c. c >= 1 leaves no column, c <= -1 leaves
                // every column.
                float c = (std::cos(reach) - slat * sclat) / denom;
                if (c >= 1.0f) continue;
                if (c > -1.0f) {
                    // Two columns of margin at the equator's spacing; a half-width of pi or more
                    // keeps the whole row.
                    float half = std::acos(c) + 2.0f * 2.0f * Pi / W;
                    if (half < Pi) {
                        xa = static_cast<int32_t>(std::floor((clon - half + Pi) * W / (2.0f * Pi)));
                        xb = static_cast<int32_t>(std::ceil((clon + half + Pi) * W / (2.0f * Pi)));
                    }
                }
            }
            for (int32_t xi = xa; xi <= xb; xi++) {
                int32_t x = ((xi % W) + W) % W;
                float p[3];
                dir_of(x, y, p);
                float dot = p[0] * k.Dir[0] + p[1] * k.Dir[1] + p[2] * k.Dir[2];
                // Angular distance in crater radii, with the dot clamped so rounding cannot push
                // acos out of its domain.
                float d = std::acos(dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot)) / k.Radius;
                if (d > (k.Fresh ? 4.0f : 2.5f)) continue;
                size_t i = static_cast<size_t>(y) * W + static_cast<size_t>(x);
                // Rim bump centred on d = 1: at d = 0.9 or 1.1 it is exp(-0.5), about 0.61.
                float rim = std::exp(-(d - 1.0f) * (d - 1.0f) / 0.02f);
                float profile;
                if (d < 1.0f) {
                    // Bowl from -Depth at the centre to 0 at the rim plus a quarter-depth rim;
                    // craters wider than 0.04 radians also get a central peak.
                    profile = -k.Depth * (1.0f - d * d) + 0.25f * k.Depth * rim;
                    if (k.Radius > 0.04f)
                        profile += 0.35f * k.Depth * std::exp(-d * d / 0.02f); // central peak
                    float floor_weight = smoothstep(1.0f, 0.7f, d);
                    // floor_weight is 1 inside d = 0.7 and falls to 0 at the rim, so up to 80% of
                    // the older height under the floor is removed before the new profile is added.
                    height[i] = height[i] * (1.0f - 0.8f * floor_weight) + profile;
                } else {
                    // Outside the rim: the rim's tail plus a 1/d^4 fall-off, whose term at d = 1.5
                    // is 0.6 / 5.06, about 0.12. It fades out between 1.5 and 2.5, so past 2.5
                    // fresh craters add albedo but no height.
                    float ejecta = 0.25f * k.Depth * (rim + 0.6f / (d * d * d * d));
                    height[i] += d < 2.5f ? ejecta * smoothstep(2.5f, 1.5f, d) : 0.0f;
                }
                if (k.Fresh) {
                    float e = p[0] * east[0] + p[1] * east[1] + p[2] * east[2];
                    float n = p[0] * north[0] + p[1] * north[1] + p[2] * north[2];
                    // Bearing around the centre in its east/north frame; noise read on a circle of
                    // radius 3 at that bearing stays continuous all the way round and is seeded
                    // per crater.
                    float bearing = std::atan2(n, e);
                    float rays = std::pow(
                        saturate(0.5f + 0.5f * noise3(std::cos(bearing) * 3.0f, std::sin(bearing) * 3.0f,
                                                      0.0f, static_cast<uint32_t>(c))),
                        4.0f);
                    // A flat 0.15 brightening on the floor; outside it, a halo of 0.12 plus the
                    // rays, faded out by 4 radii.
                    float halo = d < 1.0f ? 0.15f : (0.12f + 0.5f * rays) * smoothstep(4.0f, 1.0f, d);
                    albedo[i] += halo;
                }
            }
        }
        report_progress("2k_mercury.png (craters)", c + 1, Count);
    }

    // Relief shading with one light direction in space, so the poles shade like everywhere else.
    const float L[3] = {0.45f, 0.70f, 0.55f};
    const float Step = 2.0f * Pi / W; // radians between neighbouring columns at the equator
    for (int32_t y = 0; y < H; y++) {
        float clt = cos_lat[static_cast<size_t>(y)];
        // Near the poles neighbouring columns almost coincide: difference over wider spans there.
        int32_t span = static_cast<int32_t>(std::lround(1.0f / (clt > 1.0f / 64.0f ? clt : 1.0f / 64.0f)));
        // Top and bottom rows fall back to a one-sided difference, which is why the north step
        // divides by ys - yn.
        int32_t yn = y > 0 ? y - 1 : y, ys = y < H - 1 ? y + 1 : y;
        for (int32_t x = 0; x < W; x++) {
            size_t i = static_cast<size_t>(y) * W + static_cast<size_t>(x);
            auto h_at = [&](int32_t xx, int32_t yy) {
                return height[static_cast<size_t>(yy) * W + static_cast<size_t>(((xx % W) + W) % W)];
            };
            // Height change per radian of surface arc: 2 * span columns of Step radians, shortened
            // by the cosine of latitude.
            float dh_east = (h_at(x + span, y) - h_at(x - span, y)) / (2.0f * span * Step * clt);
            float dh_north = (h_at(x, yn) - h_at(x, ys)) / (static_cast<float>(ys - yn) * Pi / H);
            float p[3];
            dir_of(x, y, p);
            float lon_s = sin_lon[static_cast<size_t>(x)], lon_c = cos_lon[static_cast<size_t>(x)];
            float east[3] = {-lon_s, 0.0f, lon_c};
            float north[3] = {-sin_lat[static_cast<size_t>(y)] * lon_c, clt,
                              -sin_lat[static_cast<size_t>(y)] * lon_s};
            float tilt = 0.0f;
            // Slope as a 3D tangent vector dotted with the light: positive tilt means the ground
            // rises towards the light and faces away from it, so the pixel darkens.
            for (int32_t a = 0; a < 3; a++) tilt += (dh_east * east[a] + dh_north * north[a]) * L[a];
            // Within a few degrees of a pole a whole row is a ring a pixel or two across, and relief shading
            // there turns into a pinwheel: fade it out and leave the pole to albedo and height.
            float shade = 1.0f - 3.0f * tilt * smoothstep(0.0f, 0.06f, clt);
            shade = shade < 0.35f ? 0.35f : (shade > 1.5f ? 1.5f : shade);
            float a = albedo[i] * (0.95f + 0.8f * height[i]);
            float lum = 0.6f * a * shade;
            put_rgb(&img, x, y, lum * 1.04f, lum * 0.99f, lum * 0.92f);
        }
        report_progress("2k_mercury.png (shading)", y + 1, H);
    }
    return img;
}

// A 1920 by 1080 backdrop of a cloudy band and stars: fx and fy are centred and divided by the
// height so shapes keep their proportions, and fbm3 is read at a fixed third coordinate as a 2D
// slice.
Image paint_backdrop() {
    const int32_t W = 1920, H = 1080;
    Image img = make_image(W, H, 3);
    for (int32_t y = 0; y < H; y++) {
        for (int32_t x = 0; x < W; x++) {
            float u = static_cast<float>(x) / W, v = static_cast<float>(y) / H;
            float fx = (static_cast<float>(x) - W * 0.5f) / H, fy = (static_cast<float>(y) - H * 0.5f) / H;
            float cloud = fbm3(fx * 2.2f, fy * 2.2f, 0.5f, 6, 0.55f, 301);
            float veil = saturate(0.45f + 1.6f * cloud);
            veil = veil * veil;
            // A soft band along the line fy + 0.25 fx = 0, wobbled by the cloud noise.
            float band = std::exp(-std::pow((fy + 0.25f * fx + 0.15f * cloud) * 2.2f, 2.0f));
            // 1 at the centre, down to 0.25 once fx² + fy² reaches 1/1.2.
            float vignette = 1.0f - 0.75f * saturate((fx * fx + fy * fy) * 1.2f);
            float r = 0.015f + 0.040f * (1.0f - v) + 0.40f * veil * band * (0.5f + 0.5f * u);
            float g = 0.015f + 0.035f * (1.0f - v) + 0.16f * veil * band;
            float b = 0.040f + 0.090f * (1.0f - v) + 0.55f * veil * band * (1.0f - 0.4f * u);
            // Sparse stars, brighter within the band.
            uint32_t h = hash_point(x, y, 0, 303);
            // Ten low hash bits all zero: about one pixel in 1024 for an evenly spread hash; the
            // next eight bits set the star's brightness.
            if ((h & 1023U) == 0U) {
                float star = 0.3f + 0.7f * static_cast<float>((h >> 10) & 255U) / 255.0f;
                star *= 0.4f + 0.6f * band;
                r += star;
                g += star;
                b += star;
            }
            put_rgb(&img, x, y, r * vignette, g * vignette, b * vignette);
        }
        report_progress("background08.png", y + 1, H);
    }
    return img;
}

// Picks the painter by NAME, and any other name is tried as a title card; the exit code is 2 for
// bad usage and 1 when painting or writing fails. The font paths matter only for cards.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: zavov-make-images NAME OUT.png BOLD.ttf REGULAR.ttf\n");
        return 2;
    }
    const char* name = argv[1];
    Fonts fonts = {argv[3], argv[4]};
    Image img;
    if (std::strcmp(name, "stone_tex_01") == 0) {
        img = paint_stone();
    } else if (std::strcmp(name, "2k_mercury") == 0) {
        img = paint_planet();
    } else if (std::strcmp(name, "background08") == 0) {
        img = paint_backdrop();
    } else if (!paint_card(name, fonts, &img)) {
        std::fprintf(stderr, "zavov-make-images: cannot paint %s\n", name);
        return 1;
    }
    if (!stbi_write_png(argv[2], img.Width, img.Height, img.Channels, img.Pixels.data(),
                        img.Width * img.Channels)) {
        std::fprintf(stderr, "zavov-make-images: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("content: wrote %s (%dx%d, %d channels)\n", argv[2], img.Width, img.Height, img.Channels);
    return 0;
}
