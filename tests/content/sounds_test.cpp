// The generated sounds: mono 16-bit PCM WAV files as the sound manager loads them into 3D
// buffers, the looped ones joining end to start without a click; and the music tracks.
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace

TEST(ContentSounds, EffectsAreMono16BitPcm) {
  const char* names[] = {"wind", "thunder", "rain",  "wave",        "click", "check", "change",
                         "beep", "mark",    "bwave", "rocket_stop", "horn2", "horn3", "explode"};
  for (const char* n : names) {
    SCOPED_TRACE(n);
    wav w;
    std::string why;
    ASSERT_TRUE(load_wav(std::string("sounds/") + n + ".wav", w, why)) << why;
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
// than the sound's ordinary steps, or every turn clicks.
TEST(ContentSounds, LoopsJoinWithoutAClick) {
  for (const char* n : {"wind", "wave", "rain", "bwave"}) {
    SCOPED_TRACE(n);
    wav w;
    std::string why;
    ASSERT_TRUE(load_wav(std::string("sounds/") + n + ".wav", w, why)) << why;
    ASSERT_GT(w.samples.size(), std::size_t(w.rate));  // at least a second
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
