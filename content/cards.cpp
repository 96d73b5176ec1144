// Title cards: light text set with stb_truetype, a soft glow in the alpha channel, transparent elsewhere, so
// the cards sit well on the dark scenes that sample them.
#include "content/images.h"
#include "content/noise.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <cmath>
#include <cstdio>
#include <cstring>

enum Face { FaceBold, FaceRegular };

struct CardLine {
    Face Font;        // which face
    float Size;       // pixel height of the face
    float Baseline;   // pixels from the top
    float Spacing;    // extra pixels between letters
    const char* Text; // UTF-8
};

struct CardRule {
    float Y;         // pixels from the top
    float HalfWidth; // pixels either side of the centre
};

// Only the first LineCount entries of Lines and RuleCount of Rules are used, so a card holds at
// most eight lines and two rules.
struct CardLayout {
    const char* Name;
    CardLine Lines[8];
    int32_t LineCount;
    CardRule Rules[2];
    int32_t RuleCount;
};

// "\xc2\xb7" is a middle dot.
static const CardLayout Cards[] = {
    {"title04",
     {{FaceBold, 330.0f, 640.0f, 48.0f, "ZAVOV"}, {FaceRegular, 40.0f, 760.0f, 22.0f, "A REAL-TIME SHOW"}},
     2,
     {{700.0f, 560.0f}},
     1},
    {"title06",
     {{FaceRegular, 48.0f, 430.0f, 20.0f, "CHAPTER II"}, {FaceBold, 170.0f, 640.0f, 18.0f, "FALLING LIGHT"}},
     2,
     {{480.0f, 220.0f}},
     1},
    {"title07",
     {{FaceRegular, 48.0f, 430.0f, 20.0f, "CHAPTER III"}, {FaceBold, 170.0f, 640.0f, 18.0f, "SOFT MATTER"}},
     2,
     {{480.0f, 220.0f}},
     1},
    {"credits",
     {{FaceBold, 150.0f, 250.0f, 30.0f, "ZAVOV"},
      {FaceRegular, 42.0f, 390.0f, 6.0f, "code \xc2\xb7 shaders \xc2\xb7 music \xc2\xb7 images"},
      {FaceBold, 64.0f, 470.0f, 8.0f, "the ZAVOV team"},
      {FaceRegular, 38.0f, 600.0f, 10.0f, "standing on"},
      {FaceBold, 56.0f, 680.0f, 4.0f, "SDL2 \xc2\xb7 libopenmpt \xc2\xb7 stb \xc2\xb7 Mesa / OpenGL"},
      {FaceRegular, 38.0f, 750.0f, 6.0f, "set in DejaVu fonts"},
      {FaceRegular, 44.0f, 900.0f, 10.0f, "thank you for watching"}},
     7,
     {{320.0f, 300.0f}, {830.0f, 300.0f}},
     2},
};

// Reads the whole file into `data` and sets `info` up on its first font; 0 when the file cannot be
// opened, is empty, reads short or holds no usable font. `info` keeps pointing into `data`, so the
// buffer must outlive every use of it.
static int load_font(const char* path, std::vector<unsigned char>* data, stbtt_fontinfo* info) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size <= 0) {
        std::fclose(f);
        return 0;
    }
    data->resize(static_cast<size_t>(size));
    size_t got = std::fread(data->data(), 1, data->size(), f);
    std::fclose(f);
    if (got != data->size()) return 0;
    int offset = stbtt_GetFontOffsetForIndex(data->data(), 0);
    return offset >= 0 && stbtt_InitFont(info, data->data(), offset);
}

// Next code point of a UTF-8 text; advances *s. Malformed bytes come out as '?'.
static int next_codepoint(const char** s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*s);
    int cp = '?', len = 1;
    if (p[0] < 0x80) {
        cp = p[0];
    } else if ((p[0] & 0xe0) == 0xc0 && (p[1] & 0xc0) == 0x80) {
        // Example: the middle dot, 0xc2 0xb7, gives (0x02 << 6) | 0x37 = 0xb7.
        cp = ((p[0] & 0x1f) << 6) | (p[1] & 0x3f);
        len = 2;
    } else if ((p[0] & 0xf0) == 0xe0 && (p[1] & 0xc0) == 0x80 && (p[2] & 0xc0) == 0x80) {
        cp = ((p[0] & 0x0f) << 12) | ((p[1] & 0x3f) << 6) | (p[2] & 0x3f);
        len = 3;
    }
    *s += len;
    return cp;
}

// Sums the scaled advances and the kerning between pairs, with Spacing after every letter but the
// last (tested by *s after the code point is taken). set_line centres with this width, so both
// must add the same terms.
static float line_width(const stbtt_fontinfo* font, float scale, float spacing, const char* text) {
    float w = 0.0f;
    int prev = 0;
    for (const char* s = text; *s;) {
        int cp = next_codepoint(&s);
        int advance, lsb;
        stbtt_GetCodepointHMetrics(font, cp, &advance, &lsb);
        if (prev) w += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(font, prev, cp));
        w += scale * static_cast<float>(advance) + (*s ? spacing : 0.0f);
        prev = cp;
    }
    return w;
}

// Sets a line centred on the card into the coverage buffer (maximum of overlapping glyphs).
static void set_line(const stbtt_fontinfo* font, const CardLine& line, int32_t width, int32_t height,
                     std::vector<float>* coverage) {
    float scale = stbtt_ScaleForPixelHeight(font, line.Size);
    float pen = (static_cast<float>(width) - line_width(font, scale, line.Spacing, line.Text)) * 0.5f;
    std::vector<unsigned char> glyph;
    int prev = 0;
    for (const char* s = line.Text; *s;) {
        int cp = next_codepoint(&s);
        if (prev) pen += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(font, prev, cp));
        // The whole pixel places the bitmap and the fraction goes to stbtt as a subpixel shift, so
        // letters keep their exact spacing instead of snapping to whole pixels.
        float ipen = std::floor(pen), shift = pen - ipen;
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(font, cp, scale, scale, shift, 0.0f, &x0, &y0, &x1, &y1);
        int gw = x1 - x0, gh = y1 - y0;
        // Blank glyphs such as spaces have an empty box: nothing is drawn, but the pen still
        // advances below.
        if (gw > 0 && gh > 0) {
            glyph.assign(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
            stbtt_MakeCodepointBitmapSubpixel(font, glyph.data(), gw, gh, gw, scale, scale, shift, 0.0f, cp);
            int ox = static_cast<int>(ipen) + x0, oy = static_cast<int>(line.Baseline) + y0;
            for (int gy = 0; gy < gh; gy++) {
                for (int gx = 0; gx < gw; gx++) {
                    int x = ox + gx, y = oy + gy;
                    if (x < 0 || y < 0 || x >= width || y >= height) continue;
                    float c = static_cast<float>(glyph[static_cast<size_t>(gy * gw + gx)]) / 255.0f;
                    float& dst = (*coverage)[static_cast<size_t>(y) * static_cast<size_t>(width) +
                                             static_cast<size_t>(x)];
                    // Taking the maximum rather than the sum keeps coverage within 0..1 where
                    // kerned letters overlap.
                    if (c > dst) dst = c;
                }
            }
        }
        int advance, lsb;
        stbtt_GetCodepointHMetrics(font, cp, &advance, &lsb);
        pen += scale * static_cast<float>(advance) + line.Spacing;
        prev = cp;
    }
}

// A thin horizontal rule that fades out towards its ends.
static void draw_rule(const CardRule& rule, int32_t width, int32_t height, std::vector<float>* coverage) {
    float cx = static_cast<float>(width) * 0.5f;
    for (int32_t y = static_cast<int32_t>(rule.Y) - 3; y <= static_cast<int32_t>(rule.Y) + 3; y++) {
        if (y < 0 || y >= height) continue;
        // Vertical profile from the distance between the row's centre and Y: full close to Y, gone
        // by 2.5 pixels, so only the 7 rows looped over can matter.
        float vy = 1.0f - smoothstep(1.0f, 2.5f, std::fabs(static_cast<float>(y) + 0.5f - rule.Y));
        for (int32_t x = 0; x < width; x++) {
            // Horizontal distance from the centre in units of HalfWidth: the rule is solid out to
            // 0.2 and fades out by 1, and the factor 0.9 keeps it below full letter strength.
            float d = std::fabs(static_cast<float>(x) + 0.5f - cx) / rule.HalfWidth;
            float c = vy * (1.0f - smoothstep(0.2f, 1.0f, d)) * 0.9f;
            float& dst =
                (*coverage)[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (c > dst) dst = c;
        }
    }
}

// One running-sum box blur along rows (step 1) or columns (step = width) of radius r.
static void box_blur(std::vector<float>* buf, int32_t width, int32_t height, int32_t r, int vertical) {
    int32_t lines = vertical ? width : height, len = vertical ? height : width;
    size_t step = vertical ? static_cast<size_t>(width) : 1;
    std::vector<float> src(static_cast<size_t>(len));
    float inv = 1.0f / static_cast<float>(2 * r + 1);
    for (int32_t l = 0; l < lines; l++) {
        size_t base = vertical ? static_cast<size_t>(l) : static_cast<size_t>(l) * static_cast<size_t>(width);
        for (int32_t i = 0; i < len; i++)
            src[static_cast<size_t>(i)] = (*buf)[base + static_cast<size_t>(i) * step];
        // Sum in double so the running sum does not drift along long lines.
        double sum = 0.0;
        for (int32_t i = -r; i <= r; i++)
            if (i >= 0 && i < len) sum += src[static_cast<size_t>(i)];
        for (int32_t i = 0; i < len; i++) {
            (*buf)[base + static_cast<size_t>(i) * step] = static_cast<float>(sum) * inv;
            // Slides the window from i to i + 1: sample i + r + 1 enters and i - r leaves. With r
            // = 4 every output is the sum of 9 samples times 1/9.
            int32_t add = i + r + 1, drop = i - r;
            if (add < len) sum += src[static_cast<size_t>(add)];
            if (drop >= 0) sum -= src[static_cast<size_t>(drop)];
        }
    }
}

// Three rounds of a horizontal and a vertical box pass, which approach a Gaussian; the input is
// copied and stays untouched.
static std::vector<float> glow_of(const std::vector<float>& coverage, int32_t width, int32_t height,
                                  int32_t r) {
    std::vector<float> g = coverage;
    for (int pass = 0; pass < 3; pass++) {
        box_blur(&g, width, height, r, 0);
        box_blur(&g, width, height, r, 1);
    }
    return g;
}

// Sets the named layout's lines and rules into one coverage buffer, blurs it into a tight and a
// wide glow, and packs everything into RGBA. Returns 0 for an unknown name or a font that fails to
// load; the font byte buffers live to the end because the fontinfo structs point into them.
int paint_card(const char* name, const Fonts& fonts, Image* out) {
    const CardLayout* layout = nullptr;
    for (const CardLayout& c : Cards)
        if (std::strcmp(c.Name, name) == 0) layout = &c;
    if (!layout) return 0;
    std::vector<unsigned char> bold_data, regular_data;
    stbtt_fontinfo bold, regular;
    if (!load_font(fonts.BoldPath, &bold_data, &bold) ||
        !load_font(fonts.RegularPath, &regular_data, &regular))
        return 0;

    // Layout coordinates are pixels on this fixed 1920 by 1080 card.
    const int32_t W = 1920, H = 1080;
    std::vector<float> coverage(static_cast<size_t>(W) * H, 0.0f);
    for (int32_t i = 0; i < layout->LineCount; i++) {
        const CardLine& line = layout->Lines[i];
        set_line(line.Font == FaceBold ? &bold : &regular, line, W, H, &coverage);
    }
    for (int32_t i = 0; i < layout->RuleCount; i++) draw_rule(layout->Rules[i], W, H, &coverage);
    std::printf("content: %s.png text set\n", name);
    std::vector<float> tight = glow_of(coverage, W, H, 4);
    std::printf("content: %s.png glow 50%%\n", name);
    std::vector<float> wide = glow_of(coverage, W, H, 22);
    std::printf("content: %s.png glow 100%%\n", name);

    *out = make_image(W, H, 4);
    for (size_t i = 0; i < coverage.size(); i++) {
        float c = coverage[i];
        // The glow stays short of opaque, so only the letters themselves cover fully.
        float glow = 0.85f * saturate(0.9f * tight[i] + 0.8f * wide[i]);
        // Alpha joins letters and glow as c + (1 - c) * glow. With no letter and both glows at
        // 0.5: 0.9 * 0.5 + 0.8 * 0.5 = 0.85, glow = 0.85 * 0.85 = 0.7225, so alpha is 0.7225;
        // under a letter, c = 1 gives alpha 1.
        float a = saturate(c + (1.0f - c) * glow);
        // Colour under the alpha: white where the letters are, a cool tint in the glow; never black, so
        // filtering at the edges does not pull in a dark fringe.
        float core = a > 0.0f ? c / a : 0.0f;
        uint8_t* p = &out->Pixels[i * 4];
        p[0] = to_byte(0.62f + 0.38f * core);
        p[1] = to_byte(0.80f + 0.20f * core);
        p[2] = to_byte(1.0f);
        p[3] = to_byte(a);
    }
    return 1;
}
