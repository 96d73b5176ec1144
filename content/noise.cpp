/*
 * Deterministic noise and randomness built only from integer hashing, so equal inputs and seeds
 * always give equal outputs. hash_u32 scrambles one word, and hash_point folds lattice coordinates
 * and a seed into it. Gradient, fractal and cellular noise all draw their lattice values from
 * hash_point. The splitmix-style Rng keeps its whole state in one 64-bit counter that rng_next
 * advances. The periodic 2D functions wrap lattice indices before hashing, which makes their
 * output tile.
 */
#include "content/noise.h"

#include <cmath>

// Alternates xor-shifts and odd multiplies, so every input bit reaches every output bit; each step
// is invertible on 32 bits, so distinct inputs give distinct outputs.
uint32_t hash_u32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

uint32_t hash_point(int32_t x, int32_t y, int32_t z, uint32_t seed) {
    // One finaliser over a linear mix of the coordinates: cheap, and plenty for noise lattices.
    uint32_t h = static_cast<uint32_t>(x) * 0x85ebca6bU + static_cast<uint32_t>(y) * 0xc2b2ae35U +
                 static_cast<uint32_t>(z) * 0x27d4eb2fU + seed * 0x9e3779b9U;
    return hash_u32(h ^ (seed >> 16));
}

// The seed is multiplied and offset before use, so seeds that differ by one start far apart in the
// counter sequence.
Rng make_rng(uint64_t seed) {
    Rng rng;
    rng.State = seed * 0x9e3779b97f4a7c15ULL + 0x632be59bd9b4e019ULL;
    return rng;
}

uint32_t rng_next(Rng* rng) {
    // The counter always moves by the same odd step, and the mixing below turns the counter into
    // output. The top 32 of the 64 mixed bits are returned.
    rng->State += 0x9e3779b97f4a7c15ULL;
    uint64_t z = rng->State;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<uint32_t>(z >> 32);
}

float rng_float(Rng* rng) {
    // Keeps 24 bits, matching the float mantissa, so the product is exact and lies in [0, 1). For
    // example 0xFFFFFF gives 16777215/16777216, which is below 1.
    return static_cast<float>(rng_next(rng) >> 8) * (1.0f / 16777216.0f);
}

float rng_range(Rng* rng, float lo, float hi) {
    return lo + (hi - lo) * rng_float(rng);
}

static float fade(float t) {
    // Quintic 6t^5 - 15t^4 + 10t^3. Its first and second derivatives are zero at t = 0 and t = 1,
    // so interpolated noise has no creases at cell borders.
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

static float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Gradient at a lattice point: one of 16 unit directions in the plane.
static float grad2(uint32_t h, float dx, float dy) {
    static const float Dirs[16][2] = {
        {1.0f, 0.0f},  {0.9238795f, 0.3826834f},   {0.7071068f, 0.7071068f},   {0.3826834f, 0.9238795f},
        {0.0f, 1.0f},  {-0.3826834f, 0.9238795f},  {-0.7071068f, 0.7071068f},  {-0.9238795f, 0.3826834f},
        {-1.0f, 0.0f}, {-0.9238795f, -0.3826834f}, {-0.7071068f, -0.7071068f}, {-0.3826834f, -0.9238795f},
        {0.0f, -1.0f}, {0.3826834f, -0.9238795f},  {0.7071068f, -0.7071068f},  {0.9238795f, -0.3826834f},
    };
    const float* d = Dirs[h & 15];
    return d[0] * dx + d[1] * dy;
}

static int32_t wrap_index(int32_t i, int32_t period) {
    // The % operator keeps the dividend's sign, so negatives are shifted up. For example -1 with
    // period 4 gives -1, then 3.
    int32_t m = i % period;
    return m < 0 ? m + period : m;
}

float noise2_periodic(float x, float y, int32_t period, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y);
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    float dx = x - fx, dy = y - fy;
    // Only the hashed indices wrap; dx and dy stay local. With x = 5.3 and period 4: ix = 5, so x0
    // = 1, x1 = 2 and dx = 0.3, the same values as at x = 1.3.
    int32_t x0 = wrap_index(ix, period), x1 = wrap_index(ix + 1, period);
    int32_t y0 = wrap_index(iy, period), y1 = wrap_index(iy + 1, period);
    float n00 = grad2(hash_point(x0, y0, 0, seed), dx, dy);
    float n10 = grad2(hash_point(x1, y0, 0, seed), dx - 1.0f, dy);
    float n01 = grad2(hash_point(x0, y1, 0, seed), dx, dy - 1.0f);
    float n11 = grad2(hash_point(x1, y1, 0, seed), dx - 1.0f, dy - 1.0f);
    float u = fade(dx), v = fade(dy);
    return 1.41f * lerp(lerp(n00, n10, u), lerp(n01, n11, u), v);
}

float fbm2_periodic(float u, float v, int32_t base_period, int32_t octaves, float gain, uint32_t seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    int32_t period = base_period;
    for (int32_t o = 0; o < octaves; o++) {
        // Scaling u, v by the period makes each octave repeat exactly once per unit, and doubling
        // keeps that true. With base 4, 3 octaves and gain 0.5: periods 4, 8, 16, amplitudes 1,
        // 0.5, 0.25, norm 1.75.
        sum += amp * noise2_periodic(u * static_cast<float>(period), v * static_cast<float>(period), period,
                                     seed + static_cast<uint32_t>(o) * 101U);
        norm += amp;
        amp *= gain;
        period *= 2;
    }
    return sum / norm;
}

void cells2_periodic(float u, float v, int32_t cells, uint32_t seed, float* f1, float* f2) {
    // Each cell holds one feature point at a hashed offset: the low 16 bits place x and the high
    // 16 bits place y. The 3x3 neighbourhood search covers every point close enough to be nearest.
    float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    float fx = std::floor(x), fy = std::floor(y);
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    float best = 1e9f, second = 1e9f;
    for (int32_t j = -1; j <= 1; j++) {
        for (int32_t i = -1; i <= 1; i++) {
            // The index is wrapped for hashing only, while px and py use the unwrapped cell, so
            // distances across the tile edge are measured correctly. The fixed z of 7 keeps these
            // hashes apart from noise2_periodic's z = 0 lattice.
            uint32_t h = hash_point(wrap_index(ix + i, cells), wrap_index(iy + j, cells), 7, seed);
            float px = static_cast<float>(ix + i) + static_cast<float>(h & 0xffff) * (1.0f / 65536.0f);
            float py = static_cast<float>(iy + j) + static_cast<float>(h >> 16) * (1.0f / 65536.0f);
            float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
            // Keeps the two smallest distances: a new best pushes the old best down to second.
            if (d < best) {
                second = best;
                best = d;
            } else if (d < second) {
                second = d;
            }
        }
    }
    *f1 = best;
    *f2 = second;
}

// Gradient at a lattice point: one of the 12 edge directions of a cube (four repeated, to index by 4 bits).
static float grad3(uint32_t h, float dx, float dy, float dz) {
    static const signed char Dirs[16][3] = {
        {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
        {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1},
    };
    const signed char* d = Dirs[h & 15];
    return static_cast<float>(d[0]) * dx + static_cast<float>(d[1]) * dy + static_cast<float>(d[2]) * dz;
}

float noise3(float x, float y, float z, uint32_t seed) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int32_t ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy), iz = static_cast<int32_t>(fz);
    float dx = x - fx, dy = y - fy, dz = z - fz;
    float c[2][2][2];
    // c is indexed [z][y][x]. Each corner's gradient is dotted with the offset from that corner.
    for (int32_t k = 0; k < 2; k++)
        for (int32_t j = 0; j < 2; j++)
            for (int32_t i = 0; i < 2; i++)
                c[k][j][i] = grad3(hash_point(ix + i, iy + j, iz + k, seed), dx - static_cast<float>(i),
                                   dy - static_cast<float>(j), dz - static_cast<float>(k));
    float u = fade(dx), v = fade(dy), w = fade(dz);
    float a = lerp(lerp(c[0][0][0], c[0][0][1], u), lerp(c[0][1][0], c[0][1][1], u), v);
    float b = lerp(lerp(c[1][0][0], c[1][0][1], u), lerp(c[1][1][0], c[1][1][1], u), v);
    return 0.9f * lerp(a, b, w);
}

float fbm3(float x, float y, float z, int32_t octaves, float gain, uint32_t seed) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int32_t o = 0; o < octaves; o++) {
        sum += amp * noise3(x, y, z, seed + static_cast<uint32_t>(o) * 131U);
        norm += amp;
        amp *= gain;
        x *= 2.0f;
        y *= 2.0f;
        z *= 2.0f;
    }
    return sum / norm;
}

float smoothstep(float a, float b, float x) {
    // saturate clamps the ratio to [0, 1], so x outside [a, b] returns exactly 0 or 1.
    float t = saturate((x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

float saturate(float x) {
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}
