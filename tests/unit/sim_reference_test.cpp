// The fast physics against the plain reference, bit for bit, and golden hashes of what the show computes.
#include "show/show_state.h"
#include "tests/unit/sim_reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Frame time steps as render_frame forms them: seconds from integer milliseconds, capped at 0.05, no lower
// bound. 60 fps, then a stretch of irregular frames (stalls over 50 ms, repeated times, jitter), then 60 fps.
std::vector<float> show_time_steps(int frames) {
    std::vector<float> steps;
    uint32_t noise = 12345;
    float last = 0.0f;
    int t = 3;
    for (int f = 0; f < frames; f++) {
        if (f > 0) {
            if (f >= 900 && f < 1300) {
                noise = noise * 1664525u + 1013904223u;
                const int pick = static_cast<int>((noise >> 16) % 100);
                t += pick < 5 ? 0 : pick < 15 ? 60 + pick : 5 + pick % 30;
            } else {
                t = 3 + (f * 1000 + 30) / 60;
            }
        }
        const float s = static_cast<float>(t) * 0.001f;
        float dt = s - last;
        if (dt > 0.05f) dt = 0.05f;
        steps.push_back(dt);
        last = s;
    }
    return steps;
}

uint64_t fnv1a(const void* data, size_t size, uint64_t hash = 1469598103934665603ull) {
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; i++) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::string hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string golden_path() {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/golden/sim.txt";
}

// The golden file: one "name hash" pair a line; # starts a comment.
std::map<std::string, std::string> read_golden() {
    std::map<std::string, std::string> golden;
    std::ifstream in(golden_path());
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, value;
        if (fields >> name >> value) golden[name] = value;
    }
    return golden;
}

void expect_golden(const std::string& name, uint64_t hash) {
    const std::map<std::string, std::string> golden = read_golden();
    const auto found = golden.find(name);
    ASSERT_NE(found, golden.end()) << "no " << name << " in " << golden_path() << "; add the line:\n"
                                   << name << " " << hex(hash);
    EXPECT_EQ(found->second, hex(hash))
        << "the simulation changed; if that is intended, set the line in " << golden_path() << " to:\n"
        << name << " " << hex(hash);
}

SimState Reference; // too large for the stack

bool same_spheres(const SimState& a, const SimState& b) {
    return a.Spheres.Count == b.Spheres.Count && a.Settings.WallsOn == b.Settings.WallsOn &&
           std::memcmp(a.Spheres.Entries, b.Spheres.Entries, sizeof(Sphere) * a.Spheres.Count) == 0;
}

// Seeds the show's spheres under adjusted settings and steps the fast and the plain version side by side.
void run_spheres_against_reference(int frames, void (*adjust)(SphereSettings&)) {
    reset_show_state();
    adjust(Show.Sim.Settings);
    seed_spheres();
    Reference = Show.Sim;
    const std::vector<float> steps = show_time_steps(frames);
    ReferenceEvents events{}, late{};
    for (int f = 0; f < frames; f++) {
        step_spheres(steps[f]);
        reference_step_spheres(Reference, steps[f], f < frames - 500 ? &events : &late);
        ASSERT_TRUE(same_spheres(Show.Sim, Reference)) << "first difference at frame " << f;
    }
    // The frames exercised every kind of contact, early and late.
    EXPECT_GT(events.Collisions, 1000);
    EXPECT_GT(events.BoxContacts, 10);
    if (Show.Sim.Settings.WallsOn) {
        EXPECT_GT(events.WallHits, 100);
    }
    EXPECT_GT(late.Collisions, 100);
}

TEST(SimReference, StepSpheresMatchesThePlainStepBitForBit) {
    struct Variant {
        const char* Name;
        int Frames;
        void (*Adjust)(SphereSettings&);
    };
    const Variant variants[] = {
        {"the show's settings", 2400, [](SphereSettings&) {}},
        {"rise, gravity, faster time and stronger kicks", 1000,
         [](SphereSettings& s) {
             s.RiseSwitch = 0.0f;
             s.TimeScale = 1.0f;
             s.Gravity[1] = -3.0f;
             s.SphereKick = 40.0f;
             s.SpherePush = 0.5f;
         }},
    };
    // Every collision scan width this processor has, then back to the widest.
    const int widths[] = {4, 8, 16};
    for (int width : widths) {
        if (!use_simd_lanes(width)) continue;
        for (const Variant& variant : variants) {
            SCOPED_TRACE(testing::Message() << variant.Name << ", " << width << " lanes");
            run_spheres_against_reference(variant.Frames, variant.Adjust);
        }
    }
    use_simd_lanes(0);
}

void check_bake_against_reference();
void check_odd_body_against_reference();

// Runs check once for every vector width this processor has, then goes back to the widest.
template <class Check> void for_each_width(Check check) {
    const int widths[] = {4, 8, 16};
    for (int width : widths) {
        if (!use_simd_lanes(width)) continue;
        SCOPED_TRACE(testing::Message() << width << " lanes");
        check();
    }
    use_simd_lanes(0);
}

TEST(SimReference, BakeMatchesThePlainBakeBitForBit) {
    for_each_width(check_bake_against_reference);
}

TEST(SimReference, SelfSpringAndDragMatchThePlainStep) {
    for_each_width(check_odd_body_against_reference);
}

void check_bake_against_reference() {
    reset_show_state();
    Reference = Show.Sim;
    prepare_body();
    add_body_velocity(4, -2, -4);
    reference_prepare_body(Reference);
    for (int i = 0; i < Reference.MassPoints.Count; i++) {
        Reference.MassPoints.Entries[i].Velocity[0] += 4.0f;
        Reference.MassPoints.Entries[i].Velocity[1] += -2.0f;
        Reference.MassPoints.Entries[i].Velocity[2] += -4.0f;
    }
    ASSERT_EQ(std::memcmp(&Show.Sim.MassPoints, &Reference.MassPoints, sizeof Reference.MassPoints), 0);
    ASSERT_EQ(std::memcmp(&Show.Sim.Springs, &Reference.Springs, sizeof Reference.Springs), 0);
    bake_body();
    reference_bake_body(Reference);
    for (int f = 0; f < BakedFrameCount; f++)
        ASSERT_EQ(std::memcmp(Show.Sim.Baked.Frames[f], Reference.Baked.Frames[f],
                              sizeof Reference.Baked.Frames[f]),
                  0)
            << "first difference at frame " << f;
    EXPECT_EQ(std::memcmp(&Show.Sim.MassPoints, &Reference.MassPoints, sizeof Reference.MassPoints), 0);
    EXPECT_EQ(std::memcmp(&Show.Sim.Body, &Reference.Body, sizeof Reference.Body), 0);
}

void check_odd_body_against_reference() {
    // Shapes the show never builds: a spring from a point to itself, drag, a spring of rest 0.
    reset_show_state();
    Show.Sim.BodySet.NodeDrag = 0.5f;
    add_mass_point(Vec3{1, 2, 3});
    add_mass_point(Vec3{1.5f, 2, 3});
    add_mass_point(Vec3{7.4f, -3.4f, 15.4f});
    add_spring(0, 0);
    add_spring(0, 1);
    add_spring(2, 0);
    Show.Sim.Springs.Entries[1].Rest = 0.0f;
    add_body_velocity(3, -1, 2);
    Reference = Show.Sim;
    for (int step = 0; step < 200; step++) {
        step_body(0.01f);
        reference_step_body(Reference, 0.01f);
        ASSERT_EQ(std::memcmp(&Show.Sim.MassPoints, &Reference.MassPoints, sizeof Reference.MassPoints), 0)
            << "first difference at step " << step;
    }
}

TEST(SimGolden, SpheresAfterTheShowsFrames) {
    reset_show_state();
    seed_spheres();
    for (float dt : show_time_steps(2400)) step_spheres(dt);
    expect_golden("spheres_2400_frames",
                  fnv1a(Show.Sim.Spheres.Entries, sizeof(Sphere) * Show.Sim.Spheres.Count));
}

TEST(SimGolden, BakedFrames) {
    reset_show_state();
    prepare_body();
    add_body_velocity(4, -2, -4);
    bake_body();
    expect_golden("baked_frames", fnv1a(&Show.Sim.Baked, sizeof Show.Sim.Baked));
}

} // namespace
