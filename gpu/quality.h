#pragma once
// The three build variants and the SAMPLES prefix each gives every program.
// Built into the program: nothing at run time chooses the variant.
#include "base/program_slots.h"

enum Quality { QualityHigh, QualityMedium, QualityLow, QualityCount };

// One row per program, in build order: the prefix in the high, medium and low builds; null means no prefix.
constexpr const char* QualityPrefixes[ProgramCount][QualityCount] = {
    {"#define SAMPLES 25\n", "#define SAMPLES 10\n", "#define SAMPLES 1\n"}, // pt01
    {"#define SAMPLES 25\n", "#define SAMPLES 10\n", "#define SAMPLES 1\n"}, // scene01
    {"#define SAMPLES 25\n", "#define SAMPLES 10\n", "#define SAMPLES 1\n"}, // scene02
    {"#define SAMPLES 10\n", "#define SAMPLES 5\n", "#define SAMPLES 1\n"},  // scene03
    {"#define SAMPLES 10\n", "#define SAMPLES 7\n", "#define SAMPLES 1\n"},  // scene04
    {"#define SAMPLES 25\n", "#define SAMPLES 10\n", "#define SAMPLES 1\n"}, // scene05
    {"#define SAMPLES 25\n", "#define SAMPLES 10\n", "#define SAMPLES 1\n"}, // scene06
    {"#define SAMPLES 25\n", "#define SAMPLES 10\n", "#define SAMPLES 1\n"}, // scene07
    {"#define SAMPLES 25\n", "#define SAMPLES 10\n", "#define SAMPLES 1\n"}, // scene08
    {"#define SAMPLES 25\n", "#define SAMPLES 10\n", "#define SAMPLES 1\n"}, // scene09
    {"#define SAMPLES 25\n", "#define SAMPLES 10\n", "#define SAMPLES 1\n"}, // scene10
    {nullptr, nullptr, nullptr},                                             // post
};
