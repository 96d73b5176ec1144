// The generated soundtrack: the format the player expects, no clipped samples, and sections that change at
// the show's scene changes (level or spectrum shifts right at each cut, not in between), the held breath and
// the fade at the end.
#include "audio/wav.h"
#include "tests/unit/script_cuts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifndef ZAVOV_CONTENT_DIR
#error "ZAVOV_CONTENT_DIR must name the folder the generators write into"
#endif

namespace {

const int Rate = 44100;

struct Wave {
    int Format = 0, Channels = 0, SampleRate = 0, Bits = 0;
    std::vector<int16_t> Samples; // interleaved
};

Wave load_wave() {
    Wave w;
    std::string path = std::string(ZAVOV_CONTENT_DIR) + "/music/Zezedizid-4-5.wav";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return w;
    std::vector<unsigned char> bytes;
    unsigned char buf[65536];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + got);
    std::fclose(f);
    // Read back with the show's own reader.
    WavFormat format;
    if (!parse_wav(bytes.data(), static_cast<long long>(bytes.size()), format)) return w;
    w.Format = format.SampleType;
    w.Channels = format.Channels;
    w.SampleRate = format.SampleRate;
    w.Bits = format.BitsPerSample;
    w.Samples.resize(static_cast<size_t>(format.DataBytes / 2));
    const unsigned char* data = bytes.data() + format.DataOffset;
    for (size_t i = 0; i < w.Samples.size(); i++)
        w.Samples[i] = static_cast<int16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return w;
}

// Energy per 10 ms hop in three bands of the mono mix: below 150 Hz (kick, bass), 150 Hz to 3 kHz (chords,
// lead), above 3 kHz (hats, noise).
const int Hop = Rate / 100;
const int Bands = 3;

struct Energies {
    std::vector<double> Band[Bands];
};

Energies band_energies(const Wave& w) {
    Energies e;
    size_t frames = w.Samples.size() / 2;
    size_t hops = frames / Hop;
    for (int b = 0; b < Bands; b++) e.Band[b].assign(hops, 0.0);
    const double Pi = 3.14159265358979323846;
    double k_low = 1.0 - std::exp(-2.0 * Pi * 150.0 / Rate),
           k_high = 1.0 - std::exp(-2.0 * Pi * 3000.0 / Rate);
    double low = 0.0, below_high = 0.0;
    for (size_t i = 0; i < hops * Hop; i++) {
        double x = (w.Samples[2 * i] + w.Samples[2 * i + 1]) / 65536.0;
        low += k_low * (x - low);
        below_high += k_high * (x - below_high);
        double bands[Bands] = {low, below_high - low, x - below_high};
        for (int b = 0; b < Bands; b++) e.Band[b][i / Hop] += bands[b] * bands[b];
    }
    return e;
}

// Level in dB of one band over [from, to) seconds.
double level(const Energies& e, int band, double from, double to) {
    size_t a = static_cast<size_t>(std::lround(from * 100.0)),
           b = static_cast<size_t>(std::lround(to * 100.0));
    double sum = 0.0;
    for (size_t h = a; h < b && h < e.Band[band].size(); h++) sum += e.Band[band][h];
    return 10.0 * std::log10(sum / static_cast<double>((b - a) * Hop) + 1e-12);
}

// Largest change of any band's level between the second before t and the second after it.
double change_at(const Energies& e, double t) {
    double most = 0.0;
    for (int b = 0; b < Bands; b++) {
        double d = std::fabs(level(e, b, t + 0.05, t + 1.05) - level(e, b, t - 1.05, t - 0.05));
        if (d > most) most = d;
    }
    return most;
}

double total_level(const Energies& e, double from, double to) {
    double sum = 0.0;
    for (int b = 0; b < Bands; b++) sum += std::pow(10.0, level(e, b, from, to) / 10.0);
    return 10.0 * std::log10(sum);
}

class ContentMusic : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Music = new Wave(load_wave());
        Bands_ = new Energies(band_energies(*Music));
    }
    static void TearDownTestSuite() {
        delete Music;
        delete Bands_;
    }
    static Wave* Music;
    static Energies* Bands_;
};

Wave* ContentMusic::Music = nullptr;
Energies* ContentMusic::Bands_ = nullptr;

} // namespace

TEST_F(ContentMusic, IsTwoHundredAndFiveSecondsOfCdQualityStereo) {
    EXPECT_EQ(Music->Format, 1);
    EXPECT_EQ(Music->Channels, 2);
    EXPECT_EQ(Music->SampleRate, Rate);
    EXPECT_EQ(Music->Bits, 16);
    EXPECT_EQ(Music->Samples.size(), static_cast<size_t>(205 * Rate * 2));
}

TEST_F(ContentMusic, NoSampleIsClipped) {
    size_t clipped = 0;
    for (int16_t s : Music->Samples)
        if (s >= 32767 || s <= -32767) clipped++;
    EXPECT_EQ(clipped, 0u);
}

TEST_F(ContentMusic, SectionsChangeAtTheScriptsCuts) {
    const std::vector<int> cuts = script_cut_times();
    ASSERT_FALSE(cuts.empty());
    for (size_t c = 0; c < cuts.size(); c++) {
        const double cut = cuts[c] / 1000.0;
        const bool last = c + 1 == cuts.size();
        const bool short_section = !last && cuts[c + 1] - cuts[c] < 4000;
        double at_cut = change_at(*Bands_, cut);
        // A bar and a half either side lies inside a section (the breath is only two seconds long, so only
        // the side away from it counts there; the close is measured a little later, past its first bar).
        double before = change_at(*Bands_, cut - 2.9);
        double after = short_section ? 0.0 : change_at(*Bands_, cut + (last ? 4.0 : 2.9));
        EXPECT_GT(at_cut, 3.0) << "at " << cut << " s";
        EXPECT_GT(at_cut, before + 2.0) << "at " << cut << " s against " << cut - 2.9 << " s";
        EXPECT_GT(at_cut, after + 2.0) << "at " << cut << " s against the section after";
    }
}

TEST_F(ContentMusic, BreathIsHeldAndTheCloseFadesOut) {
    double soft = total_level(*Bands_, 185.0, 191.9);
    double breath = total_level(*Bands_, 192.5, 193.9);
    double close = total_level(*Bands_, 194.5, 198.5);
    double last = total_level(*Bands_, 204.5, 204.99);
    EXPECT_LT(breath, soft - 12.0);
    EXPECT_LT(close, soft - 4.0);
    EXPECT_GT(close, breath);
    EXPECT_LT(last, -60.0);
}
