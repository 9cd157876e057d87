// Building blocks of the synthesised sounds: filters, noise, envelopes and seamless loops.
// Every function is a pure function of its arguments (noise takes its seed), so the sounds come
// out the same in every build.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tool::synth {

constexpr double pi = 3.14159265358979323846;
constexpr int sound_rate = 22050;

using samples = std::vector<double>;

// Biquad filter (the usual cookbook forms): "low", "high", or a band pass of 0 dB peak.
struct biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  static biquad make(const char* kind, double freq, double q, int rate);
  // New coefficients, keeping the filter's state: for sweeps.
  void retune(const char* kind, double freq, double q, int rate);
  double step(double x);
};

samples noise(std::size_t n, std::uint64_t seed);
void normalise(samples& s, double peak);
// Fades the first and last `ms` milliseconds so that a one-shot sound starts and ends at rest.
void fade_ends(samples& s, double ms, int rate);
// Makes a loop of n samples from n + overlap: the tail is blended into the head with equal
// power, so the last sample runs on into the first without a step.
samples loop_of(const samples& s, std::size_t n, std::size_t overlap);
// A tone whose frequency and envelope are functions of the position u in [0, 1).
samples tone(double seconds, double (*freq)(double), double (*env)(double), double partial2 = 0);
std::vector<float> to_float(const samples& s);

}  // namespace tool::synth
