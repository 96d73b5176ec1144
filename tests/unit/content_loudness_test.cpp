// The soundtrack generator's own meter and limiter, against signals whose loudness and peaks are known.
#include "content/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const int Rate = 44100;
const double Pi = 3.14159265358979323846;

std::vector<float> sine(double hz, double peak, double seconds, double phase) {
    std::vector<float> v(static_cast<size_t>(seconds * Rate));
    for (size_t i = 0; i < v.size(); i++)
        v[i] = static_cast<float>(peak * std::sin(2.0 * Pi * hz * static_cast<double>(i) / Rate + phase));
    return v;
}

} // namespace

TEST(ContentLoudness, OneKilohertzSineReadsItsPeakLevelInBothChannels) {
    // The meter is calibrated so that a 1 kHz sine in both channels reads its peak level in dBFS.
    const double Levels[] = {-6.0, -20.0, -35.0};
    for (double db : Levels) {
        std::vector<float> s = sine(1000.0, std::pow(10.0, db / 20.0), 10.0, 0.0);
        EXPECT_NEAR(integrated_loudness(s, s, Rate), db, 0.1) << db << " dBFS";
    }
}

TEST(ContentLoudness, GatesLeaveSilenceOut) {
    // Ten seconds of tone and ten of silence: the silent blocks fall under the absolute gate.
    std::vector<float> s = sine(1000.0, 0.1, 20.0, 0.0);
    for (size_t i = s.size() / 2; i < s.size(); i++) s[i] = 0.0f;
    EXPECT_NEAR(integrated_loudness(s, s, Rate), -20.0, 0.2);
    std::vector<float> quiet(static_cast<size_t>(5 * Rate), 0.0f);
    EXPECT_LE(integrated_loudness(quiet, quiet, Rate), -70.0);
}

TEST(ContentLoudness, TruePeakSeesBetweenTheSamples) {
    // A quarter-rate sine sampled 45 degrees off its crests: every sample is at 0.707, the wave reaches 1.
    std::vector<float> s = sine(Rate / 4.0, 1.0, 1.0, Pi / 4.0);
    std::vector<float> zero(s.size(), 0.0f);
    float sample_peak = 0.0f;
    for (float v : s) sample_peak = std::fmax(sample_peak, std::fabs(v));
    EXPECT_NEAR(sample_peak, 0.7071, 0.001);
    EXPECT_NEAR(true_peak(s, zero), 1.0, 0.02);
}

TEST(ContentLoudness, LimiterHoldsTheCeilingAndLeavesQuietSignalsAlone) {
    std::vector<float> l = sine(60.0, 0.9, 2.0, 0.0), r = sine(97.0, 0.9, 2.0, 1.0);
    // A few spikes well over the ceiling once the gain is applied.
    for (size_t i = 1000; i < l.size(); i += 9000) l[i] = 1.0f;
    std::vector<float> out_l, out_r;
    limit(l, r, 2.0f, 0.8f, Rate, &out_l, &out_r);
    float most = 0.0f;
    for (size_t i = 0; i < out_l.size(); i++)
        most = std::fmax(most, std::fmax(std::fabs(out_l[i]), std::fabs(out_r[i])));
    EXPECT_LE(most, 0.8f + 1e-6f);
    EXPECT_GT(most, 0.75f);

    std::vector<float> q = sine(440.0, 0.1, 1.0, 0.0);
    limit(q, q, 1.0f, 0.8f, Rate, &out_l, &out_r);
    for (size_t i = 0; i < q.size(); i++) ASSERT_EQ(out_l[i], q[i]);
}
