// Deterministic randomness for the content generators: integer hashing, a small PRNG and gradient noise.
// Everything here is a pure function of its inputs, so every build writes the same bytes.
#pragma once

#include <cstdint>

struct Rng {
    uint64_t State; // splitmix64 counter
};

// Mixes 32 bits into 32 well-scrambled bits.
uint32_t hash_u32(uint32_t x);
// Hash of a lattice point and a seed.
uint32_t hash_point(int32_t x, int32_t y, int32_t z, uint32_t seed);
// Seeds a generator.
Rng make_rng(uint64_t seed);
// Next 32 random bits.
uint32_t rng_next(Rng* rng);
// Uniform float in [0, 1).
float rng_float(Rng* rng);
// Uniform float in [lo, hi).
float rng_range(Rng* rng, float lo, float hi);

// Gradient noise in the plane that repeats every `period` lattice cells in x and y; about [-1, 1].
float noise2_periodic(float x, float y, int32_t period, uint32_t seed);
// Sum of `octaves` octaves of periodic noise over the unit square; u, v in tile units, tiles seamlessly.
float fbm2_periodic(float u, float v, int32_t base_period, int32_t octaves, float gain, uint32_t seed);
// Distances to the nearest and second-nearest feature point of periodic cellular noise, in cell units.
void cells2_periodic(float u, float v, int32_t cells, uint32_t seed, float* f1, float* f2);

// Gradient noise in space; about [-1, 1].
float noise3(float x, float y, float z, uint32_t seed);
// Octaves of noise3, each twice the frequency and `gain` times the amplitude of the last.
float fbm3(float x, float y, float z, int32_t octaves, float gain, uint32_t seed);

// Hermite step between edges a and b.
float smoothstep(float a, float b, float x);
// Clamp to [0, 1].
float saturate(float x);
