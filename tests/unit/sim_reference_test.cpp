// The show's physics against the plain code that states its rules, bit for bit, and golden hashes of what
// the show computes.
#include "show/show_state.h"
#include "sim/sim.h"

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

SimState Plain; // the plain code's own record, too large for the stack

bool same_spheres(const SimState& a, const SimState& b) {
    return a.Spheres.Count == b.Spheres.Count && a.Settings.WallsOn == b.Settings.WallsOn &&
           std::memcmp(a.Spheres.Entries, b.Spheres.Entries, sizeof(Sphere) * a.Spheres.Count) == 0;
}

// What a frame's end state shows of the contacts, so a test can tell that its frames exercised every stage.
struct Contacts {
    long Overlaps;    // pairs still overlapping: the collision stage had work
    long BoxTouches;  // spheres still touching a box: the box stage had work
    long WallClamped; // coordinates exactly at a wall: the wall stage clamped them
};

void count_contacts(const SimState& sim, Contacts& seen) {
    const Sphere* s = sim.Spheres.Entries;
    const int n = sim.Spheres.Count;
    for (int i = 0; i < n; i++) {
        for (int j = i + 1; j < n; j++) {
            float d2 = 0.0f;
            for (int k = 0; k < 3; k++)
                d2 += (s[j].Position[k] - s[i].Position[k]) * (s[j].Position[k] - s[i].Position[k]);
            const float sum = s[i].Radius + s[j].Radius;
            if (d2 < sum * sum) seen.Overlaps++;
        }
        for (int b = 0; b < sim.Boxes.Count; b++) {
            float normal[3] = {0.0f, 0.0f, 0.0f};
            if (box_contact(sim.Boxes.Entries[b].Min, sim.Boxes.Entries[b].Max, s[i].Position, s[i].Radius,
                            normal) > 0.0f)
                seen.BoxTouches++;
        }
        for (int k = 0; k < 3; k++)
            if (s[i].Position[k] == sim.Settings.WallMin[k] + s[i].Radius ||
                s[i].Position[k] == sim.Settings.WallMax[k] - s[i].Radius)
                seen.WallClamped++;
    }
}

// Seeds the show's spheres under adjusted settings and steps the show's step and the plain one side by side.
void run_spheres_against_plain(int frames, void (*adjust)(SphereSettings&)) {
    reset_show_state();
    adjust(Show.Sim.Settings);
    seed_spheres();
    Plain = Show.Sim;
    const std::vector<float> steps = show_time_steps(frames);
    Contacts early{}, late{};
    for (int f = 0; f < frames; f++) {
        step_spheres(steps[f]);
        step_spheres_plain(Plain, steps[f]);
        ASSERT_TRUE(same_spheres(Show.Sim, Plain)) << "first difference at frame " << f;
        count_contacts(Plain, f < frames - 500 ? early : late);
    }
    // The frames exercised every kind of contact, early and late.
    EXPECT_GT(early.Overlaps, 1000);
    EXPECT_GT(early.BoxTouches, 10);
    if (Show.Sim.Settings.WallsOn) {
        EXPECT_GT(early.WallClamped, 100);
    }
    EXPECT_GT(late.Overlaps, 100);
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
    for (const Variant& variant : variants) {
        SCOPED_TRACE(variant.Name);
        run_spheres_against_plain(variant.Frames, variant.Adjust);
    }
}

TEST(SimReference, BakeMatchesThePlainBakeBitForBit) {
    reset_show_state();
    prepare_body();
    add_body_velocity(4, -2, -4);
    Plain = Show.Sim;
    bake_body();
    bake_body_plain(Plain);
    for (int f = 0; f < BakedFrameCount; f++)
        ASSERT_EQ(std::memcmp(Show.Sim.Baked.Frames[f], Plain.Baked.Frames[f], sizeof Plain.Baked.Frames[f]),
                  0)
            << "first difference at frame " << f;
    EXPECT_EQ(std::memcmp(&Show.Sim.MassPoints, &Plain.MassPoints, sizeof Plain.MassPoints), 0);
    EXPECT_EQ(std::memcmp(&Show.Sim.Body, &Plain.Body, sizeof Plain.Body), 0);
}

TEST(SimReference, SelfSpringAndDragMatchThePlainStep) {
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
    Plain = Show.Sim;
    for (int step = 0; step < 200; step++) {
        step_body(0.01f);
        step_body_plain(Plain, 0.01f);
        ASSERT_EQ(std::memcmp(&Show.Sim.MassPoints, &Plain.MassPoints, sizeof Plain.MassPoints), 0)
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
