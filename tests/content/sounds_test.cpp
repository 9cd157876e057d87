// The generated sounds: mono 16-bit PCM WAV files as the sound manager loads them into 3D
// buffers, the looped ones joining end to start without a click, the engine loops voiced for the
// laws that play them; and the music tracks.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "content/content_files.h"

using namespace content_test;

namespace {

struct wav {
  int format = 0, channels = 0, rate = 0, bits = 0, block_align = 0;
  std::vector<std::int16_t> samples;
};

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}
int le16(const std::vector<std::uint8_t>& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// Walks the RIFF chunks; false unless "fmt " and a "data" chunk that fits the file are there.
bool load_wav(const std::string& relative, wav& out, std::string& why) {
  auto bad = [&](const std::string& reason) {
    why = reason;
    return false;
  };
  std::vector<std::uint8_t> b;
  if (!read_bytes(relative, b)) return bad("missing");
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    return bad("not RIFF/WAVE");
  if (le32(b, 4) + 8 != b.size()) return bad("RIFF size does not match the file");
  bool have_fmt = false, have_data = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    std::string id(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at) + 4);
    std::size_t size = le32(b, at + 4);
    if (at + 8 + size > b.size()) return bad("chunk " + id + " runs past the end");
    if (id == "fmt ") {
      if (size < 16) return bad("short fmt chunk");
      out.format = le16(b, at + 8);
      out.channels = le16(b, at + 10);
      out.rate = int(le32(b, at + 12));
      out.block_align = le16(b, at + 20);
      out.bits = le16(b, at + 22);
      have_fmt = true;
    } else if (id == "data") {
      for (std::size_t i = 0; i + 1 < size; i += 2) out.samples.push_back(std::int16_t(le16(b, at + 8 + i)));
      have_data = true;
    }
    at += 8 + size + (size & 1);
  }
  if (!have_fmt || !have_data) return bad("no fmt or data chunk");
  return true;
}

double rms_step(const std::vector<std::int16_t>& s) {
  double sum = 0;
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    double d = double(s[i + 1]) - s[i];
    sum += d * d;
  }
  return std::sqrt(sum / double(s.size() - 1));
}

// Every sound the scene, the vehicles' 33 slots with their engine variants, the weapons and the scenery load;
// `loops` marks those played with the looping flag (or restarted back to back).
struct sound_row {
  const char* name;
  bool loops;
};
const sound_row sound_rows[] = {
    // The scene's own.
    {"thunder", false}, {"rain", true}, {"mark", false}, {"horn2", false}, {"horn3", false},
    // The vehicle slots, in slot order.
    {"wind", true}, {"wave", true}, {"walk", true}, {"engine", true}, {"stall", false}, {"break", false},
    {"beep", false}, {"chute", false}, {"chuter", false}, {"turf", true}, {"explode", false}, {"skid", false},
    {"bounce", false}, {"rotor", true}, {"flow", true}, {"splash", false}, {"stress", false}, {"bwave", true},
    {"buzzer", false}, {"bang", false}, {"horn", true}, {"thrust", true}, {"thruster", true}, {"flutter", true},
    {"winch", false}, {"start", false}, {"stop", false}, {"click", false}, {"check", false}, {"change", false},
    {"inside", true}, {"outside", true}, {"warning", false},
    // Engine, start and stop by engine type.
    {"prop_engine", true}, {"prop_start", false}, {"prop_stop", false}, {"jet_engine", true},
    {"jet_start", false}, {"jet_stop", false}, {"rocket_engine", true}, {"rocket_start", false},
    {"rocket_stop", false}, {"car_engine", true}, {"car_start", false}, {"car_stop", false},
    // The weapons' firing, flight and water-spray sounds.
    {"fire", false}, {"flight", true}, {"hiss", true},
    // Single weapons' own, in their folders: flight sounds loop while the shot flies.
    {"weapons/missile/fire", false}, {"weapons/missile/flight", true}, {"weapons/torpedo/check", false},
    {"weapons/torpedo/flight", true}, {"weapons/bomb/check", false}, {"weapons/bomb/flight", true},
    {"weapons/Laser/fire", false}, {"weapons/flame_thrower/fire", false}, {"weapons/water_cannon/thrust", false},
    {"weapons/water_drop/thrust", false}, {"weapons/water_bomb/thrust", false},
    // The scenery's emitters: surf on the shore, birds in the trees.
    {"surf", true}, {"birds", true},
};

wav load_row(const sound_row& r) {
  wav w;
  std::string why;
  // A name with a folder is relative to the runtime folder, else it is in "sounds".
  const std::string name = r.name, path = (name.find('/') == std::string::npos ? "sounds/" + name : name) + ".wav";
  EXPECT_TRUE(load_wav(path, w, why)) << r.name << ": " << why;
  return w;
}

// Magnitudes of the spectrum of a loop played over and over (Hann window, 32768 points).
std::vector<double> loop_spectrum(const std::vector<std::int16_t>& loop) {
  const std::size_t n = 32768;
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i)
    a[i] = double(loop[i % loop.size()]) * (0.5 - 0.5 * std::cos(2 * 3.141592653589793 * double(i) / n));
  for (std::size_t i = 1, j = 0; i < n; ++i) {  // bit reversal
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    std::complex<double> w = std::polar(1.0, -2 * 3.141592653589793 / double(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> t = 1;
      for (std::size_t k = 0; k < len / 2; ++k, t *= w) {
        std::complex<double> u = a[i + k], v = a[i + k + len / 2] * t;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  std::vector<double> mag(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) mag[k] = std::abs(a[k]);
  return mag;
}

}  // namespace

TEST(ContentSounds, EffectsAreMono16BitPcm) {
  for (const sound_row& r : sound_rows) {
    SCOPED_TRACE(r.name);
    wav w = load_row(r);
    EXPECT_EQ(w.format, 1) << "PCM";
    EXPECT_EQ(w.channels, 1) << "3D buffers take mono sounds only";
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.block_align, 2);
    EXPECT_EQ(w.rate, 22050);
    ASSERT_GT(w.samples.size(), 100u);
    int peak = 0;
    for (std::int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_GT(peak, 8000) << "audible";
    EXPECT_LT(peak, 32767) << "not clipped";
  }
}

// Played with the looping flag: the step from the last sample to the first must be no larger
// than the sound's ordinary steps, or every turn clicks. A sound played once starts and ends at
// rest, so it neither clicks when it starts nor when a restart cuts it.
TEST(ContentSounds, LoopsJoinWithoutAClick) {
  for (const sound_row& r : sound_rows) {
    SCOPED_TRACE(r.name);
    wav w = load_row(r);
    if (w.samples.size() < 2) continue;
    if (!r.loops) {
      EXPECT_LT(std::abs(int(w.samples.front())), 330);
      EXPECT_LT(std::abs(int(w.samples.back())), 330);
      continue;
    }
    ASSERT_GE(w.samples.size(), std::size_t(w.rate));  // at least a second
    double seam = std::abs(double(w.samples.front()) - w.samples.back());
    EXPECT_LT(seam, 3.0 * rms_step(w.samples));
    // Nor a jump in loudness across the seam.
    auto level = [&](std::size_t from, std::size_t count) {
      double sum = 0;
      for (std::size_t i = from; i < from + count; ++i) sum += double(w.samples[i]) * w.samples[i];
      return std::sqrt(sum / double(count));
    };
    std::size_t tenth = std::size_t(w.rate) / 10;
    double head = level(0, tenth), tail = level(w.samples.size() - tenth, tenth);
    EXPECT_LT(std::max(head, tail) / std::max(1.0, std::min(head, tail)), 2.0);
  }
}

// The engine slot plays at 25000 Hz x rpm / rpm_max, so at full revolutions the loop runs
// 25000 / 22050 times as fast as written: each loop holds its engine's note at rpm_max scaled
// down by that. The rotor plays at 350 Hz per rad/s, which puts the slaps of two blades at
// 2 x 22050 / (2 pi 350) Hz as written, at every rotor speed.
TEST(ContentSounds, EngineLoopsAreVoicedForTheirPlaybackLaws) {
  struct voice {
    const char* name;
    double hz_as_heard;  // at rpm_max (the rotor: as written)
    double law_rate;     // the rate the law plays the loop at then
    double band_lo, band_hi;
  };
  const voice voices[] = {
      {"prop_engine", 90, 25000, 30, 600},     // four cylinders at 2700 rpm, two-blade propeller
      {"car_engine", 200, 25000, 30, 600},     // four cylinders at 6000 rpm
      {"engine", 100, 25000, 30, 600},         // four-cylinder diesel at 3000 rpm
      {"jet_engine", 3500, 25000, 1000, 8000}, // the compressor's whine
      {"rotor", 2 * 22050 / (2 * 3.141592653589793 * 350), 22050, 10, 40},
  };
  for (const voice& v : voices) {
    SCOPED_TRACE(v.name);
    wav w;
    std::string why;
    ASSERT_TRUE(load_wav(std::string("sounds/") + v.name + ".wav", w, why)) << why;
    std::vector<double> mag = loop_spectrum(w.samples);
    const double bin = double(w.rate) / 32768;
    std::size_t best = std::size_t(v.band_lo / bin);
    for (std::size_t k = best; k <= std::size_t(v.band_hi / bin); ++k)
      if (mag[k] > mag[best]) best = k;
    double expected = v.hz_as_heard * w.rate / v.law_rate;
    EXPECT_NEAR(double(best) * bin, expected, 0.015 * expected + bin);
  }
}

TEST(ContentSounds, MusicTracksAreMp3) {
  for (const char* n : {"music/intro.mp3", "music/ocean_waves.mp3", "music/harbour_breeze.mp3"}) {
    std::vector<std::uint8_t> b;
    ASSERT_TRUE(read_bytes(n, b)) << n;
    ASSERT_GT(b.size(), 100000u) << n;
    std::size_t at = 0;
    if (std::string(b.begin(), b.begin() + 3) == "ID3") at = 10 + ((b[6] << 21) | (b[7] << 14) | (b[8] << 7) | b[9]);
    ASSERT_LT(at + 1, b.size()) << n;
    EXPECT_EQ(b[at], 0xFF) << n << ": an MPEG frame starts the audio";
    EXPECT_EQ(b[at + 1] & 0xE0, 0xE0) << n;
  }
}
