/*
 * Makes buffers of noise and swept tones in double precision, then filters, scales, fades or loops
 * them and converts them to float. The filter carries its last two inputs and outputs from call to
 * call, so samples must go through it in time order.
 */
#include "sound_synth.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "tool_support.h"

namespace tool::synth {

biquad biquad::make(const char* kind, double freq, double q, int rate) {
  biquad f;
  f.retune(kind, freq, q, rate);
  return f;
}

// q and rate must not be zero. Dividing by a0 here spares step a division for each sample.
void biquad::retune(const char* kind, double freq, double q, int rate) {
  double w = 2 * pi * freq / rate, cw = std::cos(w), alpha = std::sin(w) / (2 * q);
  double a0 = 1 + alpha;
  std::string k = kind;
  if (k == "low") {
    b0 = (1 - cw) / 2; b1 = 1 - cw; b2 = (1 - cw) / 2;
  } else if (k == "high") {
    b0 = (1 + cw) / 2; b1 = -(1 + cw); b2 = (1 + cw) / 2;
  } else {  // band pass, 0 dB peak
    b0 = alpha; b1 = 0; b2 = -alpha;
  }
  a1 = -2 * cw;
  a2 = 1 - alpha;
  b0 /= a0; b1 /= a0; b2 /= a0; a1 /= a0; a2 /= a0;
}

double biquad::step(double x) {
  double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  // The older values must move first, or x1 and y1 would be lost before x2 and y2 take them.
  x2 = x1; x1 = x; y2 = y1; y1 = y;
  return y;
}

samples noise(std::size_t n, std::uint64_t seed) {
  rng r(seed);
  samples s(n);
  for (double& v : s) v = r.uniform(-1.0, 1.0);
  return s;
}

void normalise(samples& s, double peak) {
  double m = 0;
  for (double v : s) m = std::max(m, std::fabs(v));
  if (m > 0)
    for (double& v : s) v *= peak / m;
}

void fade_ends(samples& s, double ms, int rate) {
  // Capped at half the buffer so the two ramps never overlap.
  std::size_t n = std::min(s.size() / 2, std::size_t(ms * rate / 1000.0));
  for (std::size_t i = 0; i < n; ++i) {
    double g = double(i) / n;
    s[i] *= g;
    s[s.size() - 1 - i] *= g;
  }
}

// Needs n + overlap samples in s and overlap no larger than n. At i = 0 the result is s[n], which
// followed s[n - 1] in the source.
samples loop_of(const samples& s, std::size_t n, std::size_t overlap) {
  samples out(s.begin(), s.begin() + std::ptrdiff_t(n));
  for (std::size_t i = 0; i < overlap; ++i) {
    double t = double(i) / overlap;
    out[i] = s[i] * std::sin(0.5 * pi * t) + s[n + i] * std::cos(0.5 * pi * t);
  }
  return out;
}

samples tone(double seconds, double (*freq)(double), double (*env)(double), double partial2) {
  std::size_t n = std::size_t(seconds * sound_rate);
  samples s(n);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    // Summing small steps keeps the wave continuous while the frequency changes.
    phase += 2 * pi * freq(t / seconds) / sound_rate;
    s[i] = env(t / seconds) * (std::sin(phase) + partial2 * std::sin(2 * phase));
  }
  return s;
}

std::vector<float> to_float(const samples& s) { return std::vector<float>(s.begin(), s.end()); }

}  // namespace tool::synth
