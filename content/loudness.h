// Loudness and peak control for the finished mix: a gated, K-weighted loudness measure (the broadcast
// method), an inter-sample peak estimate and a look-ahead-free peak limiter that never lets a sample over its
// ceiling.
#pragma once

#include <cstdint>
#include <vector>

// Integrated loudness of a stereo signal in LUFS (-70 gate, -10 LU relative gate, 400 ms blocks, 75%
// overlap).
double integrated_loudness(const std::vector<float>& left, const std::vector<float>& right, int32_t rate);
// Highest absolute value of the signal reconstructed at four times the sample rate.
double true_peak(const std::vector<float>& left, const std::vector<float>& right);
// Scales by `gain` and limits both channels (linked) so no sample exceeds `ceiling`; writes into out_*.
void limit(const std::vector<float>& left, const std::vector<float>& right, float gain, float ceiling,
           int32_t rate, std::vector<float>* out_left, std::vector<float>* out_right);
