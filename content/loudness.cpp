#include "content/loudness.h"

#include <cmath>

struct Biquad {
    double B0, B1, B2, A1, A2; // normalised coefficients
    double Z1, Z2;             // transposed direct form II state
};

static double biquad_run(Biquad* f, double x) {
    double y = f->B0 * x + f->Z1;
    f->Z1 = f->B1 * x - f->A1 * y + f->Z2;
    f->Z2 = f->B2 * x - f->A2 * y;
    return y;
}

// The two K-weighting stages (a high shelf for the head, a high-pass for the ear), designed for any rate
// from their analogue prototypes.
static void k_weighting(int32_t rate, Biquad* shelf, Biquad* highpass) {
    const double Pi = 3.14159265358979323846;
    double k = std::tan(Pi * 1681.974450955533 / rate);
    double q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    *shelf = Biquad{(vh + vb * k / q + k * k) / a0,
                    2.0 * (k * k - vh) / a0,
                    (vh - vb * k / q + k * k) / a0,
                    2.0 * (k * k - 1.0) / a0,
                    (1.0 - k / q + k * k) / a0,
                    0.0,
                    0.0};
    k = std::tan(Pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    *highpass = Biquad{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0, 0.0, 0.0};
}

double integrated_loudness(const std::vector<float>& left, const std::vector<float>& right, int32_t rate) {
    size_t n = left.size();
    size_t hop = static_cast<size_t>(rate) / 10; // 100 ms
    size_t hops = n / hop;
    // Energy of the weighted signal per 100 ms hop; a 400 ms block is four hops.
    std::vector<double> hop_energy(hops, 0.0);
    const std::vector<float>* channels[2] = {&left, &right};
    for (int c = 0; c < 2; c++) {
        Biquad shelf, hp;
        k_weighting(rate, &shelf, &hp);
        const std::vector<float>& x = *channels[c];
        for (size_t h = 0; h < hops; h++) {
            double sum = 0.0;
            for (size_t i = h * hop; i < (h + 1) * hop; i++) {
                double y = biquad_run(&hp, biquad_run(&shelf, x[i]));
                sum += y * y;
            }
            hop_energy[h] += sum;
        }
    }
    std::vector<double> blocks;
    for (size_t h = 0; h + 4 <= hops; h++) {
        double e = (hop_energy[h] + hop_energy[h + 1] + hop_energy[h + 2] + hop_energy[h + 3]) /
                   static_cast<double>(4 * hop);
        blocks.push_back(e);
    }
    auto lufs = [](double e) { return -0.691 + 10.0 * std::log10(e > 1e-20 ? e : 1e-20); };
    double sum = 0.0;
    size_t count = 0;
    for (double e : blocks)
        if (lufs(e) > -70.0) {
            sum += e;
            count++;
        }
    if (count == 0) return -70.0;
    double gate = lufs(sum / static_cast<double>(count)) - 10.0;
    sum = 0.0;
    count = 0;
    for (double e : blocks)
        if (lufs(e) > -70.0 && lufs(e) > gate) {
            sum += e;
            count++;
        }
    return count ? lufs(sum / static_cast<double>(count)) : -70.0;
}

double true_peak(const std::vector<float>& left, const std::vector<float>& right) {
    // Windowed-sinc interpolation at the three points between each pair of samples. Only stretches near a
    // large sample can overshoot much, so quiet stretches are skipped.
    const int Taps = 16; // samples each side
    const double Pi = 3.14159265358979323846;
    double kernel[3][2 * Taps];
    for (int p = 0; p < 3; p++) {
        double frac = (p + 1) / 4.0;
        for (int k = 0; k < 2 * Taps; k++) {
            double x = static_cast<double>(k - Taps + 1) - frac; // distance from the point to tap k
            double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(Pi * x) / (Pi * x);
            double w = 0.5 + 0.5 * std::cos(Pi * x / (Taps + 0.5));
            kernel[p][k] = sinc * w;
        }
    }
    double peak = 0.0;
    const std::vector<float>* channels[2] = {&left, &right};
    for (int c = 0; c < 2; c++) {
        const std::vector<float>& x = *channels[c];
        double sample_peak = 0.0;
        for (float v : x) sample_peak = std::fabs(v) > sample_peak ? std::fabs(v) : sample_peak;
        if (sample_peak > peak) peak = sample_peak;
        double near = 0.4 * sample_peak;
        for (size_t i = Taps; i + Taps < x.size(); i++) {
            if (std::fabs(x[i]) < near && std::fabs(x[i + 1]) < near) continue;
            for (int p = 0; p < 3; p++) {
                double acc = 0.0;
                for (int k = 0; k < 2 * Taps; k++)
                    acc += kernel[p][k] * x[i + 1 + static_cast<size_t>(k) - Taps];
                if (std::fabs(acc) > peak) peak = std::fabs(acc);
            }
        }
    }
    return peak;
}

void limit(const std::vector<float>& left, const std::vector<float>& right, float gain, float ceiling,
           int32_t rate, std::vector<float>* out_left, std::vector<float>* out_right) {
    size_t n = left.size();
    // The gain each sample needs on its own, then a backward pass that lowers the gain smoothly ahead of each
    // peak and a forward pass that lets it recover slowly after; both only ever lower it, so every sample
    // stays at or under the ceiling.
    std::vector<float> g(n);
    for (size_t i = 0; i < n; i++) {
        float p =
            gain * (std::fabs(left[i]) > std::fabs(right[i]) ? std::fabs(left[i]) : std::fabs(right[i]));
        g[i] = p > ceiling ? ceiling / p : 1.0f;
    }
    float attack = 1.0f - std::exp(-1.0f / (0.0015f * static_cast<float>(rate)));
    float release = 1.0f - std::exp(-1.0f / (0.120f * static_cast<float>(rate)));
    for (size_t i = n - 1; i-- > 0;) {
        float ramp = g[i + 1] + (1.0f - g[i + 1]) * attack;
        if (ramp < g[i]) g[i] = ramp;
    }
    for (size_t i = 1; i < n; i++) {
        float ramp = g[i - 1] + (1.0f - g[i - 1]) * release;
        if (ramp < g[i]) g[i] = ramp;
    }
    out_left->resize(n);
    out_right->resize(n);
    for (size_t i = 0; i < n; i++) {
        (*out_left)[i] = left[i] * gain * g[i];
        (*out_right)[i] = right[i] * gain * g[i];
    }
}
