// Vehicle and weapon sounds, 22050 Hz mono.
//
// Engine loops are voiced for the engine law: the program plays slot 3 at 25000 Hz x rpm / rpm_max,
// so at full revolutions a loop runs 25000 / 22050 times faster than written. Each loop is written
// with its firing (or whine) frequency at rpm_max scaled down by that factor, and holds a whole
// number of cycles so that it joins end to start. The rotor loop is voiced the same way for its
// law f = 350 x rotor speed (rad/s). Ground roll and footsteps play at 5000 Hz per m/s, so as
// written (22050 Hz) they sound as at 4.4 m/s.
#include "vehicle_sounds.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "sound_synth.h"
#include "tool_support.h"

namespace tool {

using namespace synth;

namespace {

constexpr double engine_law_rate = 25000;  // Hz at rpm_max
using curve = std::function<double(double)>;  // of the position u in [0, 1] or of time

std::size_t count_of(double seconds) { return std::size_t(std::lround(seconds * sound_rate)); }

// The file frequency that plays as `hz_at_full` when the law runs the buffer at 25000 Hz,
// rounded to whole cycles of a loop of `seconds`.
double voiced(double hz_at_full, double seconds) {
  return std::round(hz_at_full * sound_rate / engine_law_rate * seconds) / seconds;
}

// Sum of harmonics of f (a whole number of cycles in the buffer) with amplitudes 1 / h^tilt and
// seeded phases.
samples harmonics(std::size_t n, double f, int count, double tilt, std::uint64_t seed) {
  rng r(seed);
  std::vector<double> phase(static_cast<std::size_t>(count));
  for (double& p : phase) p = r.uniform(0, 2 * pi);
  samples s(n, 0.0);
  for (int h = 1; h <= count; ++h) {
    if (h * f > 0.45 * sound_rate) break;
    double a = 1.0 / std::pow(h, tilt);
    for (std::size_t i = 0; i < n; ++i)
      s[i] += a * std::sin(2 * pi * h * f * double(i) / sound_rate + phase[std::size_t(h - 1)]);
  }
  return s;
}

// Filtered noise made into a loop of n samples.
samples noise_loop(std::size_t n, std::uint64_t seed, const std::function<double(biquad*, double, double)>& shape,
                   std::vector<biquad> filters) {
  const std::size_t overlap = n / 4;
  samples raw = noise(n + overlap, seed), s(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) s[i] = shape(filters.data(), raw[i], double(i) / sound_rate);
  return loop_of(s, n, overlap);
}

samples lowpassed_noise_loop(std::size_t n, std::uint64_t seed, double cutoff, const curve& gain_of_time) {
  return noise_loop(
      n, seed, [&](biquad* f, double x, double t) { return f[1].step(f[0].step(x)) * gain_of_time(t); },
      {biquad::make("low", cutoff, 0.7, sound_rate), biquad::make("low", cutoff, 0.7, sound_rate)});
}

void mix(samples& into, const samples& add, double gain) {
  for (std::size_t i = 0; i < into.size() && i < add.size(); ++i) into[i] += gain * add[i];
}

// Combustion pulses: smooth bumps once a cycle of f, sharper as `sharp` grows.
double pulse(double f, double t, double sharp) { return std::pow(0.5 + 0.5 * std::cos(2 * pi * f * t), sharp); }

// A piston engine loop: the firing harmonics with a pulsed exhaust noise on top.
samples piston_loop(double seconds, double hz_at_full, int count, double tilt, double noise_gain, double cutoff,
                    double sharp, std::uint64_t seed) {
  std::size_t n = count_of(seconds);
  double f = voiced(hz_at_full, seconds);
  samples s = harmonics(n, f, count, tilt, seed);
  mix(s, lowpassed_noise_loop(n, seed + 1, cutoff, [&](double t) { return pulse(f, t, sharp); }), noise_gain);
  normalise(s, 0.75);
  return s;
}

// A piston engine whose firing frequency follows hz(u): starts, stops and revving.
samples piston_sweep(double seconds, const curve& hz, const curve& level, int count, double tilt, double noise_gain,
                     double cutoff, std::uint64_t seed) {
  std::size_t n = count_of(seconds);
  samples raw = noise(n, seed), s(n);
  biquad lp = biquad::make("low", cutoff, 0.7, sound_rate), lp2 = biquad::make("low", cutoff, 0.7, sound_rate);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double u = double(i) / n;
    phase += 2 * pi * hz(u) / sound_rate;
    double v = 0;
    for (int h = 1; h <= count; ++h) v += std::sin(h * phase + 0.7 * h) / std::pow(h, tilt);
    double p = std::pow(0.5 + 0.5 * std::cos(phase), 3.0);
    s[i] = level(u) * (v + noise_gain * lp2.step(lp.step(raw[i])) * p);
  }
  return s;
}

// The starter motor: a whine with compression chugs at `chug` Hz.
samples starter(double seconds, double whine, double chug, std::uint64_t seed) {
  std::size_t n = count_of(seconds);
  samples raw = noise(n, seed), s(n);
  biquad band = biquad::make("band", 900, 1.5, sound_rate);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    double load = 0.55 + 0.45 * std::cos(2 * pi * chug * t);
    s[i] = load * (0.5 * std::sin(2 * pi * whine * load * t) + 0.6 * band.step(raw[i])) +
           0.5 * pulse(chug, t, 8) * std::sin(2 * pi * 55 * t);
  }
  return s;
}

samples joined(const samples& a, const samples& b, double overlap_seconds) {
  std::size_t ov = std::min({count_of(overlap_seconds), a.size(), b.size()});
  samples s(a.size() + b.size() - ov, 0.0);
  for (std::size_t i = 0; i < a.size(); ++i) s[i] = a[i] * (i + ov >= a.size() ? double(a.size() - i) / ov : 1.0);
  std::size_t at = a.size() - ov;
  for (std::size_t i = 0; i < b.size(); ++i) s[at + i] += b[i] * (i < ov ? double(i) / ov : 1.0);
  return s;
}

samples finish(samples s, double fade_ms, double peak) {
  fade_ends(s, fade_ms, sound_rate);
  normalise(s, peak);
  return s;
}

// A short burst of filtered noise with an exponential decay, added at `at` seconds.
void add_burst(samples& s, double at, double seconds, double decay, biquad f, double gain, std::uint64_t seed) {
  std::size_t start = count_of(at), n = count_of(seconds);
  samples raw = noise(n, seed);
  for (std::size_t i = 0; i < n && start + i < s.size(); ++i) {
    double t = double(i) / sound_rate;
    s[start + i] += gain * f.step(raw[i]) * std::exp(-t / decay) * std::min(1.0, t * 2000);
  }
}

// A decaying sine, added at `at` seconds.
void add_ring(samples& s, double at, double hz, double decay, double gain) {
  std::size_t start = count_of(at);
  for (std::size_t i = 0; start + i < s.size(); ++i) {
    double t = double(i) / sound_rate;
    if (t > 8 * decay) break;
    s[start + i] += gain * std::sin(2 * pi * hz * t) * std::exp(-t / decay) * std::min(1.0, t * 2000);
  }
}

// ---- Engine loops and their start and stop sounds ----

// Firing frequencies at rpm_max: a four-cylinder four-stroke fires twice a turn.
constexpr double prop_hz = 90;    // 2700 rpm, the two-blade propeller in step
constexpr double car_hz = 200;    // 6000 rpm
constexpr double boat_hz = 100;   // 3000 rpm diesel
constexpr double jet_whine_hz = 3500;

samples prop_engine() { return piston_loop(1.0, prop_hz, 14, 0.9, 0.9, 1400, 3, 101); }
samples car_engine() { return piston_loop(1.0, car_hz, 18, 1.0, 0.7, 2500, 2, 102); }
samples boat_engine() {
  samples s = piston_loop(1.0, boat_hz, 20, 0.85, 1.1, 900, 6, 103);
  // Water burbling at the exhaust outlet, four surges a second.
  mix(s, lowpassed_noise_loop(s.size(), 104, 300, [](double t) { return 0.6 + 0.4 * std::sin(2 * pi * 4 * t); }),
      0.35);
  normalise(s, 0.75);
  return s;
}

samples jet_engine() {
  const double seconds = 2.0;
  std::size_t n = count_of(seconds);
  double w = voiced(jet_whine_hz, seconds);
  samples s = lowpassed_noise_loop(n, 105, 1800, [](double) { return 1.0; });
  normalise(s, 0.5);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    s[i] += 0.22 * std::sin(2 * pi * w * t) + 0.06 * std::sin(2 * pi * 0.5 * w * t + 1.1) +
            0.05 * std::sin(2 * pi * 2 * w * t + 0.4);
  }
  normalise(s, 0.75);
  return s;
}

samples rocket_engine() {
  const std::size_t n = count_of(2.0);
  samples s = lowpassed_noise_loop(n, 106, 700, [](double) { return 1.0; });
  normalise(s, 0.6);
  mix(s, noise_loop(n, 107, [](biquad* f, double x, double) { return f[0].step(x); },
                    {biquad::make("high", 2500, 0.7, sound_rate)}),
      0.25);
  // Crackle: sparse sharp ticks, placed within the loop so none crosses the seam.
  rng r(108);
  for (int k = 0; k < 140; ++k) {
    double at = r.uniform(0.0, 1.97);
    add_ring(s, at, r.uniform(1500, 4000), 0.002, r.uniform(0.1, 0.35));
  }
  normalise(s, 0.75);
  return s;
}

samples boat_start() {
  samples crank = starter(1.1, 420, 4.5, 111);
  samples run = piston_sweep(
      1.6, [](double u) { return 24 + 22 * std::exp(-u * 5) * std::min(1.0, u * 8); },
      [](double u) { return std::min(1.0, u * 6); }, 16, 0.85, 1.0, 900, 112);
  normalise(crank, 0.6);
  normalise(run, 0.8);
  return finish(joined(crank, run, 0.1), 30, 0.85);
}

samples boat_stop() {
  samples s = piston_sweep(
      1.4, [](double u) { return 26 * (1 - 0.85 * u); }, [](double u) { return std::pow(1 - u, 1.5); }, 16, 0.85, 1.0,
      900, 113);
  add_ring(s, 1.25, 70, 0.05, 0.3);  // the last stroke
  return finish(s, 20, 0.8);
}

samples prop_start() {
  samples crank = starter(1.3, 520, 3.2, 121);
  samples run = piston_sweep(
      1.8, [](double u) { return 23 + 30 * std::exp(-u * 4) * std::min(1.0, u * 10); },
      [](double u) { return std::min(1.0, u * 5) * (u < 0.15 ? 0.5 + 0.5 * std::sin(u * 80) : 1.0); }, 14, 0.9, 0.9,
      1400, 122);
  normalise(crank, 0.6);
  normalise(run, 0.8);
  return finish(joined(crank, run, 0.1), 30, 0.85);
}

samples prop_stop() {
  samples s = piston_sweep(
      1.8, [](double u) { return 22 * (1 - 0.9 * u); },
      [](double u) { return std::pow(1 - u, 1.2) * (0.75 + 0.25 * std::sin(u * 45)); }, 14, 0.9, 0.9, 1400, 123);
  return finish(s, 20, 0.8);
}

samples car_start() {
  samples crank = starter(0.9, 650, 6.0, 131);
  samples run = piston_sweep(
      1.5, [](double u) { return 28 + 45 * std::exp(-std::pow((u - 0.25) / 0.12, 2)); },  // a blip of the throttle
      [](double u) { return std::min(1.0, u * 8); }, 18, 1.0, 0.7, 2500, 132);
  normalise(crank, 0.6);
  normalise(run, 0.8);
  return finish(joined(crank, run, 0.08), 30, 0.85);
}

samples car_stop() {
  samples s = piston_sweep(
      0.8, [](double u) { return 28 * (1 - 0.8 * u); }, [](double u) { return std::pow(1 - u, 2.0); }, 18, 1.0, 0.7,
      2500, 133);
  return finish(s, 15, 0.8);
}

// A turbine spooling between two whine frequencies with its roar following.
samples turbine(double seconds, double from, double to, bool rising, std::uint64_t seed) {
  std::size_t n = count_of(seconds);
  samples raw = noise(n, seed), s(n);
  biquad lp = biquad::make("low", 1800, 0.7, sound_rate);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double u = double(i) / n;
    double k = rising ? 1 - std::exp(-3.5 * u) : std::exp(-3.0 * u);
    double hz = from + (to - from) * (rising ? k : 1 - k);
    phase += 2 * pi * hz / sound_rate;
    double spool = rising ? k : k;
    s[i] = (0.35 + 0.65 * spool) * (0.3 * std::sin(phase) + 0.08 * std::sin(2 * phase)) +
           spool * spool * 0.9 * lp.step(raw[i]);
  }
  return s;
}

samples jet_start() {
  samples s = turbine(3.5, 250, 2300, true, 141);
  add_burst(s, 1.2, 0.6, 0.12, biquad::make("low", 600, 0.8, sound_rate), 1.5, 142);  // light-up
  return finish(s, 40, 0.85);
}

samples jet_stop() { return finish(turbine(3.5, 2300, 150, false, 143), 40, 0.8); }

samples rocket_start() {
  const std::size_t n = count_of(1.8);
  samples raw = noise(n, 151), s(n);
  biquad lp = biquad::make("low", 700, 0.7, sound_rate), hp = biquad::make("high", 2500, 0.7, sound_rate);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    double build = std::min(1.0, t / 0.35);
    s[i] = build * (lp.step(raw[i]) * 2.0 + 0.3 * hp.step(raw[i]));
  }
  add_burst(s, 0.0, 0.4, 0.05, biquad::make("low", 3000, 0.7, sound_rate), 2.0, 152);  // ignition
  return finish(s, 40, 0.85);
}

// ---- Sounds of the other slots ----

samples walk() {
  // Six footsteps in 2 s; each a crunch of gravel and a heel thud, the seam in between steps.
  const std::size_t n = count_of(2.0);
  samples s = lowpassed_noise_loop(n, 201, 1200, [](double) { return 1.0; });
  normalise(s, 0.12);
  rng r(202);
  for (int k = 0; k < 6; ++k) {
    double at = (k + 0.5) / 3.0 + r.uniform(-0.01, 0.01);
    add_burst(s, at, 0.25, 0.035, biquad::make("band", r.uniform(1200, 2200), 0.9, sound_rate), 1.0,
              std::uint64_t(203 + k));
    add_ring(s, at, r.uniform(70, 90), 0.03, 0.4);
  }
  normalise(s, 0.7);
  return s;
}

samples turf() {
  // Wheels rolling over grass and bumps.
  const std::size_t n = count_of(2.0);
  samples s = lowpassed_noise_loop(n, 211, 180, [](double t) { return 0.8 + 0.2 * std::sin(2 * pi * 3 * t); });
  normalise(s, 0.5);
  mix(s, noise_loop(n, 212, [](biquad* f, double x, double) { return f[0].step(x); },
                    {biquad::make("band", 2500, 0.8, sound_rate)}),
      0.08);
  rng r(213);
  for (int k = 0; k < 9; ++k) add_ring(s, r.uniform(0.02, 1.85), r.uniform(45, 70), 0.04, r.uniform(0.15, 0.35));
  normalise(s, 0.7);
  return s;
}

samples stall() {
  // The stall warning horn: a reedy tone.
  const std::size_t n = count_of(0.6);
  samples s(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate, v = 0;
    for (int h = 1; h <= 9; h += 2) v += std::sin(2 * pi * 620 * h * t) / h;
    s[i] = v;
  }
  return finish(s, 15, 0.75);
}

samples breaking() {
  // A crash: crunching, cracking, a few pieces clattering down.
  const std::size_t n = count_of(1.8);
  samples s(n, 0.0);
  add_burst(s, 0.0, 1.2, 0.25, biquad::make("low", 2500, 0.7, sound_rate), 1.5, 221);
  rng r(222);
  for (int k = 0; k < 18; ++k) {
    double at = 0.05 + 1.4 * std::pow(r.uniform(), 1.5);
    add_burst(s, at, 0.08, 0.012, biquad::make("band", r.uniform(800, 4000), 2.0, sound_rate), r.uniform(0.4, 1.2),
              std::uint64_t(223 + k));
    add_ring(s, at, r.uniform(300, 1500), 0.04, r.uniform(0.05, 0.2));
  }
  add_ring(s, 0.0, 50, 0.15, 1.0);
  return finish(s, 20, 0.9);
}

samples buzzer() {
  // The variometer's sink tone: a low buzz.
  const std::size_t n = count_of(0.3);
  samples s(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    double saw = 2 * (300 * t - std::floor(300 * t + 0.5));
    s[i] = 0.7 * saw + 0.3 * std::sin(2 * pi * 600 * t);
  }
  return finish(s, 10, 0.7);
}

samples chute() {
  // A canopy pulled out and filling: rustle swelling into a whump.
  const std::size_t n = count_of(1.6);
  samples raw = noise(n, 231), s(n);
  biquad band = biquad::make("band", 1800, 0.6, sound_rate);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    double flap = 0.6 + 0.4 * std::sin(2 * pi * (8 + 10 * t) * t);
    s[i] = band.step(raw[i]) * std::min(1.0, t * 3) * flap * (t < 1.0 ? 1.0 : std::exp(-(t - 1.0) * 6));
  }
  add_burst(s, 1.0, 0.5, 0.08, biquad::make("low", 250, 0.8, sound_rate), 3.0, 232);
  return finish(s, 20, 0.85);
}

samples chuter() {
  // A rope or canvas snapping taut.
  samples s(count_of(0.5), 0.0);
  add_burst(s, 0.0, 0.2, 0.015, biquad::make("band", 1500, 0.7, sound_rate), 1.0, 241);
  add_ring(s, 0.0, 210, 0.06, 0.4);
  add_ring(s, 0.01, 95, 0.08, 0.3);
  return finish(s, 5, 0.8);
}

samples skid() {
  // Tyre squeal with a quick vibrato.
  const std::size_t n = count_of(0.7);
  samples raw = noise(n, 251), s(n);
  biquad band = biquad::make("band", 1900, 3.0, sound_rate);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    phase += 2 * pi * (950 + 40 * std::sin(2 * pi * 11 * t)) / sound_rate;
    s[i] = 0.6 * std::sin(phase) + 0.25 * std::sin(2 * phase) + 0.5 * band.step(raw[i]);
  }
  return finish(s, 60, 0.75);
}

samples bounce() {
  samples s(count_of(0.4), 0.0);
  add_ring(s, 0.0, 65, 0.07, 1.0);
  add_burst(s, 0.0, 0.15, 0.02, biquad::make("low", 900, 0.8, sound_rate), 0.6, 261);
  add_ring(s, 0.005, 380, 0.03, 0.15);  // the gear's rattle
  return finish(s, 5, 0.85);
}

// Two blades pass once each half turn: at the law's 350 Hz per rad/s the slaps come at
// 2 x 22050 / (2 pi x 350) = 20 Hz as written, whatever the rotor speed.
constexpr double rotor_blades = 2;
constexpr double rotor_law = 350;  // Hz per rad/s

samples rotor() {
  const double seconds = 1.0;
  std::size_t n = count_of(seconds);
  double slap = std::round(rotor_blades * sound_rate / (2 * pi * rotor_law) * seconds) / seconds;
  samples s = lowpassed_noise_loop(n, 271, 400, [&](double t) { return 0.3 + 0.7 * pulse(slap, t, 12); });
  normalise(s, 0.6);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    s[i] += 0.45 * pulse(slap, t, 16) * std::sin(2 * pi * 60 * t) + 0.15 * std::sin(2 * pi * slap * t);
  }
  normalise(s, 0.75);
  return s;
}

samples flow() {
  // A burner or an afterburner: a deep roar.
  const std::size_t n = count_of(2.0);
  samples s = lowpassed_noise_loop(n, 281, 700, [](double) { return 1.0; });
  mix(s, lowpassed_noise_loop(n, 282, 120, [](double) { return 1.0; }), 1.5);
  normalise(s, 0.75);
  return s;
}

samples splash() {
  const std::size_t n = count_of(1.3);
  samples s(n, 0.0);
  add_burst(s, 0.0, 1.0, 0.18, biquad::make("low", 3500, 0.6, sound_rate), 1.2, 291);
  add_ring(s, 0.0, 80, 0.08, 0.5);
  rng r(292);
  for (int k = 0; k < 30; ++k) {  // bubbles and falling drops
    std::size_t at = count_of(0.1 + 1.0 * r.uniform());
    double f0 = r.uniform(600, 2000), decay = r.uniform(0.01, 0.04), a = r.uniform(0.05, 0.18);
    double phase = 0;
    for (std::size_t i = 0; at + i < n && i < count_of(0.15); ++i) {
      double t = double(i) / sound_rate;
      phase += 2 * pi * f0 * (1 + 3 * t) / sound_rate;  // bubbles rise in pitch
      s[at + i] += a * std::sin(phase) * std::exp(-t / decay);
    }
  }
  return finish(s, 10, 0.85);
}

samples stress() {
  // The airframe groaning under load.
  const std::size_t n = count_of(1.0);
  samples raw = noise(n, 301), s(n);
  biquad band = biquad::make("band", 500, 2.0, sound_rate);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    phase += 2 * pi * (140 + 25 * std::sin(2 * pi * 1.7 * t) + 10 * std::sin(2 * pi * 7 * t)) / sound_rate;
    double env = std::sin(pi * t / 1.0);
    s[i] = env * (std::sin(phase) + 0.5 * std::sin(3 * phase) + 0.3 * std::sin(5 * phase) + 0.4 * band.step(raw[i]));
  }
  return finish(s, 20, 0.75);
}

samples bang() {
  samples s(count_of(0.6), 0.0);
  add_burst(s, 0.0, 0.3, 0.03, biquad::make("low", 1800, 0.7, sound_rate), 1.0, 311);
  add_ring(s, 0.0, 55, 0.09, 0.9);
  add_ring(s, 0.0, 730, 0.12, 0.12);  // metal ringing
  add_ring(s, 0.0, 1180, 0.08, 0.08);
  return finish(s, 5, 0.9);
}

samples horn() {
  // A two-note horn; whole cycles of both notes in the 1 s loop.
  const std::size_t n = count_of(1.0);
  samples s(n);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate, v = 0;
    for (int h = 1; h <= 8; ++h)
      v += (std::sin(2 * pi * 420 * h * t + 0.9 * h) + 0.8 * std::sin(2 * pi * 525 * h * t + 1.7 * h)) / h;
    s[i] = v;
  }
  normalise(s, 0.7);
  return s;
}

samples thrust() {
  // Raw thrust: a rocket or jet blast, also the gush of a water weapon.
  const std::size_t n = count_of(2.0);
  samples s = lowpassed_noise_loop(n, 321, 1500, [](double) { return 1.0; });
  mix(s, noise_loop(n, 322, [](biquad* f, double x, double) { return f[0].step(x); },
                    {biquad::make("band", 4000, 0.7, sound_rate)}),
      0.35);
  normalise(s, 0.75);
  return s;
}

samples thruster() {
  // A tunnel thruster: motor hum and churned water.
  const std::size_t n = count_of(1.5);
  samples s = lowpassed_noise_loop(n, 331, 500, [](double t) { return 0.7 + 0.3 * std::sin(2 * pi * 2 * t); });
  normalise(s, 0.5);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    s[i] += 0.3 * std::sin(2 * pi * 100 * t) + 0.15 * std::sin(2 * pi * 200 * t + 0.5) + 0.08 * std::sin(2 * pi * 600 * t);
  }
  normalise(s, 0.75);
  return s;
}

samples flutter() {
  // A luffing sail: six flaps a second over a rush of air.
  const std::size_t n = count_of(1.0);
  samples s = noise_loop(n, 341, [](biquad* f, double x, double) { return f[0].step(x); },
                         {biquad::make("band", 1200, 0.5, sound_rate)});
  normalise(s, 0.15);
  rng r(342);
  for (int k = 0; k < 6; ++k) {
    double at = (k + 0.3) / 6.0 + r.uniform(-0.01, 0.01);
    add_burst(s, at, 0.1, 0.018, biquad::make("band", r.uniform(500, 900), 0.8, sound_rate), 1.0,
              std::uint64_t(343 + k));
  }
  normalise(s, 0.7);
  return s;
}

samples winch() {
  // A winch ratchet: pawl clicks over the drum's groan.
  const std::size_t n = count_of(0.9);
  samples s(n, 0.0);
  for (int k = 0; k < 12; ++k) {
    double at = 0.02 + k / 14.0;
    add_burst(s, at, 0.03, 0.004, biquad::make("band", 3200, 2.0, sound_rate), 0.8, std::uint64_t(351 + k));
    add_ring(s, at, 1700, 0.008, 0.3);
  }
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    s[i] += 0.12 * std::sin(2 * pi * (180 + 20 * t) * t) * std::sin(pi * t / 0.9);
  }
  return finish(s, 10, 0.75);
}

samples inside() {
  // The cockpit: a low, muffled rumble.
  const std::size_t n = count_of(4.0);
  samples s = lowpassed_noise_loop(n, 361, 220, [](double t) { return 0.85 + 0.15 * std::sin(2 * pi * 0.5 * t); });
  mix(s, lowpassed_noise_loop(n, 362, 1500, [](double) { return 1.0; }), 0.06);
  normalise(s, 0.5);
  return s;
}

samples outside() {
  // Out in the open: a soft rush of air that rises and falls.
  const std::size_t n = count_of(4.0);
  samples s = noise_loop(
      n, 371,
      [](biquad* f, double x, double t) {
        return f[1].step(f[0].step(x)) * (0.7 + 0.3 * std::sin(2 * pi * 0.25 * t) * std::sin(2 * pi * 0.75 * t + 0.5));
      },
      {biquad::make("band", 900, 0.5, sound_rate), biquad::make("low", 3000, 0.7, sound_rate)});
  normalise(s, 0.45);
  return s;
}

samples warning() {
  // Three falling two-tone chimes.
  const std::size_t n = count_of(1.2);
  samples s(n, 0.0);
  for (int k = 0; k < 3; ++k) {
    add_ring(s, k * 0.4, 880, 0.12, 0.7);
    add_ring(s, k * 0.4 + 0.15, 660, 0.12, 0.7);
  }
  return finish(s, 5, 0.75);
}

// ---- Weapons ----

samples fire() {
  // A gun's report: the muzzle crack and the boom rolling after it.
  samples s(count_of(1.2), 0.0);
  add_burst(s, 0.0, 0.05, 0.004, biquad::make("high", 2000, 0.7, sound_rate), 1.5, 401);
  add_burst(s, 0.002, 1.1, 0.2, biquad::make("low", 600, 0.8, sound_rate), 2.5, 402);
  add_ring(s, 0.0, 48, 0.12, 0.8);
  return finish(s, 10, 0.9);
}

samples flight() {
  // A shell, rocket or bomb rushing through the air, with a faint whistle.
  const std::size_t n = count_of(2.0);
  samples s = noise_loop(n, 411, [](biquad* f, double x, double) { return f[1].step(f[0].step(x)); },
                         {biquad::make("band", 2200, 0.9, sound_rate), biquad::make("low", 6000, 0.7, sound_rate)});
  normalise(s, 0.5);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    s[i] += 0.12 * std::sin(2 * pi * 1250 * t) * (0.8 + 0.2 * std::sin(2 * pi * 3 * t));
  }
  normalise(s, 0.7);
  return s;
}

samples hiss() {
  // A water jet: a bright hiss with spatter.
  const std::size_t n = count_of(2.0);
  samples s = noise_loop(n, 421, [](biquad* f, double x, double) { return f[1].step(f[0].step(x)); },
                         {biquad::make("high", 2500, 0.7, sound_rate), biquad::make("low", 9000, 0.7, sound_rate)});
  normalise(s, 0.4);
  mix(s, lowpassed_noise_loop(n, 422, 600, [](double t) { return 0.6 + 0.4 * std::sin(2 * pi * 5 * t); }), 0.25);
  normalise(s, 0.65);
  return s;
}

// ---- Sounds of single weapons, in their folders (the loader looks there before "sounds") ----

// A roar: noise low-passed at `cutoff` (its rumble below 60 Hz taken out) under an envelope of
// time, added to s.
void add_roar(samples& s, double cutoff, double gain, const curve& envelope, std::uint64_t seed) {
  samples raw = noise(s.size(), seed);
  biquad lp = biquad::make("low", cutoff, 0.7, sound_rate), hp = biquad::make("high", 60, 0.7, sound_rate);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] += gain * hp.step(lp.step(raw[i])) * envelope(double(i) / sound_rate);
}

samples rocket_ignition() {
  // The motor lighting on the rail: a crack, then the roar swelling and rushing away.
  samples s(count_of(1.6), 0.0);
  add_burst(s, 0.0, 0.08, 0.01, biquad::make("high", 1500, 0.7, sound_rate), 1.2, 431);
  add_roar(s, 900, 2.2, [](double t) { return std::min(1.0, t / 0.12) * std::exp(-std::max(0.0, t - 0.3) / 0.5); }, 432);
  return finish(s, 10, 0.9);
}

samples rocket_flight() {
  // A motor burning behind the listener's missile: a steady roar with crackle, looped.
  const std::size_t n = count_of(2.0);
  samples s = lowpassed_noise_loop(n, 441, 1100, [](double) { return 1.0; });
  normalise(s, 0.6);
  rng r(442);
  for (int k = 0; k < 90; ++k) add_ring(s, r.uniform(0.0, 1.97), r.uniform(1800, 4500), 0.0015, r.uniform(0.1, 0.3));
  normalise(s, 0.75);
  return s;
}

samples torpedo_launch() {
  // Compressed air blowing the torpedo out of its tube: a thump and a bubbling rush.
  samples s(count_of(1.4), 0.0);
  add_ring(s, 0.0, 45, 0.12, 1.0);
  add_burst(s, 0.01, 1.3, 0.35, biquad::make("band", 500, 0.8, sound_rate), 1.6, 451);
  rng r(452);
  for (int k = 0; k < 40; ++k) add_ring(s, r.uniform(0.05, 1.1), r.uniform(250, 900), 0.02, r.uniform(0.1, 0.3));
  return finish(s, 10, 0.85);
}

samples torpedo_run() {
  // The screws and motor heard through water: a muffled whine over a low churn, looped.
  const std::size_t n = count_of(2.0);
  samples s = harmonics(n, 180, 6, 1.2, 461);
  normalise(s, 0.35);
  mix(s, lowpassed_noise_loop(n, 462, 400, [](double t) { return 0.7 + 0.3 * std::sin(2 * pi * 12 * t); }), 0.8);
  normalise(s, 0.7);
  return s;
}

samples bomb_release() {
  // The rack's hooks letting go: a hard metallic clack.
  samples s(count_of(0.35), 0.0);
  add_burst(s, 0.0, 0.05, 0.006, biquad::make("high", 2500, 0.7, sound_rate), 1.0, 471);
  add_ring(s, 0.0, 1650, 0.03, 0.5);
  add_ring(s, 0.002, 2470, 0.02, 0.35);
  add_ring(s, 0.0, 140, 0.05, 0.6);
  return finish(s, 3, 0.85);
}

samples bomb_whistle() {
  // A falling bomb's whistle, steady: the weapon raises its volume with the airspeed.
  const std::size_t n = count_of(2.0);
  samples s = noise_loop(n, 481, [](biquad* f, double x, double) { return f[0].step(x); },
                         {biquad::make("band", 1800, 2.0, sound_rate)});
  normalise(s, 0.4);
  for (std::size_t i = 0; i < n; ++i) {
    double t = double(i) / sound_rate;
    s[i] += 0.35 * std::sin(2 * pi * 1650 * t + 0.002 * std::sin(2 * pi * 4 * t) * 1650);
  }
  normalise(s, 0.7);
  return s;
}

samples laser_hum() {
  // The emitter while it fires: a mains hum with a high electric whine.
  samples s(count_of(1.0), 0.0);
  for (std::size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / sound_rate;
    s[i] = 0.5 * std::sin(2 * pi * 100 * t) + 0.25 * std::sin(2 * pi * 200 * t + 0.3) +
           0.2 * std::sin(2 * pi * 3150 * t) * (0.8 + 0.2 * std::sin(2 * pi * 7 * t));
  }
  return finish(s, 20, 0.7);
}

samples flame_burst() {
  // A squirt of burning fuel: a soft-edged roar; restarted at every emission it runs on.
  samples s(count_of(0.6), 0.0);
  add_roar(s, 1200, 1.0, [](double t) { return std::min(1.0, t / 0.01) * std::exp(-t / 0.35); }, 491);
  return finish(s, 3, 0.8);
}

// Water leaving a nozzle, a bucket or a tank: a rush of noise whose brightness and envelope
// tell them apart.
samples water_rush(double seconds, double attack, double decay, double cutoff, std::uint64_t seed) {
  samples s(count_of(seconds), 0.0);
  samples raw = noise(s.size(), seed);
  biquad lp = biquad::make("low", cutoff, 0.7, sound_rate), band = biquad::make("band", 3000, 0.7, sound_rate);
  for (std::size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / sound_rate;
    double env = std::min(1.0, t / attack) * std::exp(-std::max(0.0, t - attack) / decay);
    s[i] = env * (lp.step(raw[i]) + 0.3 * band.step(raw[i]));
  }
  return finish(s, 10, 0.8);
}

samples cannon_jet() { return water_rush(1.0, 0.05, 2.0, 5000, 501); }
samples bucket_pour() { return water_rush(1.5, 0.2, 0.8, 1800, 502); }
samples tank_dump() {
  samples s = water_rush(2.0, 0.04, 0.5, 1200, 503);
  add_ring(s, 0.0, 70, 0.1, 0.5);  // the doors banging open
  return finish(s, 10, 0.85);
}

struct item {
  const char* name;
  samples (*make)();
};

int write_all(const std::string& root, const std::vector<item>& items) {
  for (const item& it : items) {
    std::string path = root + "/sounds/" + it.name + ".wav";
    if (!write_wav(path, to_float(it.make()), sound_rate, 1)) return fail(path);
  }
  return 0;
}

}  // namespace

int vehicle_sounds(const std::string& root) {
  return write_all(root, {
                             {"walk", walk},
                             {"engine", boat_engine},
                             {"stall", stall},
                             {"break", breaking},
                             {"chute", chute},
                             {"chuter", chuter},
                             {"turf", turf},
                             {"skid", skid},
                             {"bounce", bounce},
                             {"rotor", rotor},
                             {"flow", flow},
                             {"splash", splash},
                             {"stress", stress},
                             {"buzzer", buzzer},
                             {"bang", bang},
                             {"horn", horn},
                             {"thrust", thrust},
                             {"thruster", thruster},
                             {"flutter", flutter},
                             {"winch", winch},
                             {"start", boat_start},
                             {"stop", boat_stop},
                             {"inside", inside},
                             {"outside", outside},
                             {"warning", warning},
                             {"prop_engine", prop_engine},
                             {"prop_start", prop_start},
                             {"prop_stop", prop_stop},
                             {"jet_engine", jet_engine},
                             {"jet_start", jet_start},
                             {"jet_stop", jet_stop},
                             {"rocket_engine", rocket_engine},
                             {"rocket_start", rocket_start},
                             {"car_engine", car_engine},
                             {"car_start", car_start},
                             {"car_stop", car_stop},
                         });
}

int weapon_sounds(const std::string& root) {
  if (int rc = write_all(root, {{"fire", fire}, {"flight", flight}, {"hiss", hiss}})) return rc;
  // A weapon launched slower than 25 m/s without a flame (the torpedo, the bomb) sounds its
  // launch through the "check" slot, the others through "fire"; "flight" loops while a shot flies.
  const item own[] = {{"missile/fire", rocket_ignition},   {"missile/flight", rocket_flight},
                      {"torpedo/check", torpedo_launch},    {"torpedo/flight", torpedo_run},
                      {"bomb/check", bomb_release},        {"bomb/flight", bomb_whistle},
                      {"Laser/fire", laser_hum},           {"flame_thrower/fire", flame_burst},
                      {"water_cannon/thrust", cannon_jet}, {"water_drop/thrust", bucket_pour},
                      {"water_bomb/thrust", tank_dump}};
  for (const item& it : own) {
    std::string path = root + "/weapons/" + it.name + ".wav";
    if (!write_wav(path, to_float(it.make()), sound_rate, 1)) return fail(path);
  }
  return 0;
}

}  // namespace tool
