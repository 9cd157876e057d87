/*
 * Builds wave files byte by byte, loads them through a sound_manager and checks the samples in the
 * buffer and the commands that reach the output. The fixture starts the manager on the null
 * output, whose command log is read back as text; tests of real playing release the manager,
 * switch to OpenAL and start it again. The helpers keep the declared data size apart from the
 * bytes present, so that a header can misstate it. load remembers the buffers it returns, and
 * TearDown releases them before the manager.
 */
#include "app/sound_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_io.h"
#include "platform/gfx/result.h"
#include "app/d3d_app.h"
#include "support/temp_tree.h"

namespace {

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, unsigned v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
// The declared size goes into the header whatever the body's length, which is how the tests make
// headers that overstate their data. No pad byte is added after an odd body.
std::string chunk(const char* id, const std::string& body, unsigned declared) {
  std::string s(id, 4);
  put32(s, declared);
  s += body;
  return s;
}
std::string fmt_body(unsigned tag, unsigned channels, unsigned rate, unsigned bits) {
  std::string b;
  put16(b, tag);
  put16(b, channels);
  put32(b, rate);
  // Bytes per second, then bytes per sample frame: 22050 Hz, mono, 16 bits give 44100 and 2.
  put32(b, rate * channels * bits / 8);
  put16(b, channels * bits / 8);
  put16(b, bits);
  return b;
}
std::string riff(const std::string& chunks, const char* form = "WAVE", const char* id = "RIFF") {
  std::string s(id, 4);
  // The size counts the 4-byte form name as well as the chunks.
  put32(s, static_cast<unsigned>(chunks.size() + 4));
  s += std::string(form, 4);
  return s + chunks;
}
// A wave file whose data chunk declares `declared` bytes and holds `samples`.
std::string wave(unsigned bits, const std::string& samples, unsigned declared, unsigned rate = 22050) {
  return riff(chunk("fmt ", fmt_body(1, 1, rate, bits), 16) + chunk("data", samples, declared));
}

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log = g_app.log_text;
    g_app.log_text.clear();
    sm.audio_backend = platform::audio_backend::null;
    sm.music_backend = platform::music_backend::null;
    ASSERT_TRUE(sm.init());
  }
  void TearDown() override {
    for (sound_buffer* b : made) b->release();
    sm.release();
    g_app.log_text = saved_log;
  }
  // A file under "sounds", named as the program names it.
  std::string file(const std::string& name, const std::string& bytes) {
    tree.file("sounds/" + name, bytes);
    return "sounds\\" + name;
  }
  // Each call writes the same s.wav again. On failure the result is null and nothing is kept, so
  // callers check it before use.
  sound_buffer* load(const std::string& bytes) {
    sound_buffer* b = nullptr;
    EXPECT_TRUE(sm.load_wave(file("s.wav", bytes), b));
    if (b) made.push_back(b);
    return b;
  }
  // Works on the null output alone; the OpenAL one has no log and returns null here.
  static std::vector<std::string> log_of(sound_buffer* b) { return *b->buffer->command_log(); }
  std::vector<std::uint8_t> samples(sound_buffer* b) {
    std::uint8_t* p = nullptr;
    std::uint32_t n = 0;
    EXPECT_EQ(b->lock(&p, &n), 0);
    return {p, p + n};
  }

  temp_tree tree;
  sound_manager sm;
  std::string saved_log;
  std::vector<sound_buffer*> made;
};

TEST_F(Sound, ShortDataIsPaddedWithSilence) {
  struct row {
    unsigned bits;
    // 8-bit wave samples are unsigned with their middle at 128, 16-bit ones are signed around 0,
    // so silence differs.
    std::uint8_t silence;
  } rows[] = {{8, 128}, {16, 0}};
  for (const row& r : rows) {
    std::string present(60, '\x11');
    sound_buffer* b = load(wave(r.bits, present, 100));
    ASSERT_TRUE(b);
    auto s = samples(b);
    ASSERT_EQ(s.size(), 100u);
    for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(s[i], i < 60 ? 0x11 : r.silence) << r.bits << " byte " << i;
    EXPECT_EQ(b->buffer->format().bits_per_sample, r.bits);
    // Loading itself leaves these two entries, so the logs in the tests below begin with them.
    EXPECT_EQ(log_of(b), (std::vector<std::string>{"unlock", "position 0"}));
  }
  EXPECT_TRUE(g_app.log_text.empty());
}

TEST_F(Sound, TheFilesRealSizeBoundsThePaddingAHeaderAsksFor) {
  // The padding stops at max_wave_padding or at the number of bytes held, whichever is larger. The
  // second file holds 100000 and lacks 150000; it gets 100000 more and ends at 200000. The third
  // lacks 40 and gets them, without a log line.
  struct row {
    const char* what;
    std::size_t held;
    unsigned declared;
    std::size_t buffer;  // bytes the sound gets
    bool logged;
  } rows[] = {
      {"a few bytes declaring 200 MB", 8, 200000000u, 8 + sound_manager::max_wave_padding, true},
      {"a large file missing more than it holds", 100000, 250000, 200000, true},
      {"a short file within the bound", 60, 100, 100, false},
  };
  for (const row& r : rows) {
    g_app.log_text.clear();
    sound_buffer* b = load(wave(16, std::string(r.held, '\x22'), r.declared));
    ASSERT_TRUE(b) << r.what;
    auto s = samples(b);
    ASSERT_EQ(s.size(), r.buffer) << r.what;
    for (std::size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i], i < r.held ? 0x22 : 0) << r.what << " byte " << i;
    EXPECT_EQ(g_app.log_text.find("declares") != std::string::npos, r.logged) << r.what;
  }
}

TEST_F(Sound, ChunksAreFoundPastOthersAndPadding) {
  // The pad byte is not counted in the chunk's 3; a reader that did not step over it would look
  // for the next chunk one byte early.
  std::string odd = chunk("LIST", "abc", 3) + std::string(1, '\0');  // odd chunks are padded to even
  std::string data = "\x01\x02\x03\x04\x05\x06";
  // A plain PCM format chunk may be longer than 16 bytes: the two extra ones are passed over.
  std::string f = riff(chunk("JUNK", "xxxx", 4) + chunk("fmt ", fmt_body(1, 2, 44100, 16) + "ex", 18) + odd +
                       chunk("data", data, 6));
  sound_buffer* b = load(f);
  ASSERT_TRUE(b);
  EXPECT_EQ(samples(b), std::vector<std::uint8_t>(data.begin(), data.end()));
  EXPECT_EQ(b->buffer->format().channels, 2);
  EXPECT_EQ(b->buffer->format().samples_per_sec, 44100u);
}

TEST_F(Sound, BadFilesAreRejectedWithALogLine) {
  std::string samples16(8, '\0');
  // The short format chunk ends before the bits per sample, which are the last two of the 16
  // bytes. A declared size of 0xFFFFFFF0 is refused outright, unlike the 200 MB above, which is
  // cut down.
  struct row {
    const char* what;
    std::string bytes;
  } rows[] = {
      {"not RIFF", riff(chunk("fmt ", fmt_body(1, 1, 22050, 16), 16) + chunk("data", samples16, 8), "WAVE", "RIFX")},
      {"not WAVE", riff(chunk("fmt ", fmt_body(1, 1, 22050, 16), 16) + chunk("data", samples16, 8), "AVI ")},
      {"no data", riff(chunk("fmt ", fmt_body(1, 1, 22050, 16), 16))},
      {"no fmt", riff(chunk("data", samples16, 8))},
      {"short fmt", riff(chunk("fmt ", fmt_body(1, 1, 22050, 16).substr(0, 14), 14) + chunk("data", samples16, 8))},
      {"extra past fmt", riff(chunk("fmt ", fmt_body(2, 1, 22050, 4) + "\x40\x00", 18) + chunk("data", samples16, 8))},
      {"24-bit", wave(24, samples16, 8)},
      {"empty data", wave(16, "", 0)},
      {"truncated header", std::string("RIFF\x10\0\0\0WA", 10)},
      {"huge data", wave(16, samples16, 0xFFFFFFF0u)},
  };
  for (const row& r : rows) {
    g_app.log_text.clear();
    std::string path = file("bad.wav", r.bytes);
    // A pointer that is neither null nor usable, and is never followed: it shows that a failed
    // load sets it to null.
    sound_buffer* b = reinterpret_cast<sound_buffer*>(1);
    EXPECT_FALSE(sm.load_wave(path, b)) << r.what;
    EXPECT_EQ(b, nullptr) << r.what;
    EXPECT_NE(g_app.log_text.find("Failed to load " + path), std::string::npos) << r.what;
  }
  sound_buffer* b = nullptr;
  for (const char* name : {"sounds\\missing.wav", "..\\outside.wav"}) {
    g_app.log_text.clear();
    EXPECT_FALSE(sm.load_wave(name, b));
    EXPECT_NE(g_app.log_text.find(std::string("Failed to load ") + name), std::string::npos);
  }
  tree.file("Effects/Upper.WAV", wave(16, std::string(8, '\0'), 8));
  ASSERT_TRUE(sm.load_wave("effects\\upper.wav", b));  // found whatever the case
  b->release();
}

TEST_F(Sound, StopIsSentOnlyWhilePlaying) {
  sound_buffer* b = load(wave(16, std::string(8, '\0'), 8));
  ASSERT_TRUE(b);
  sm.stop_sound(b);
  // Just the two entries from loading: a stop before the first play sends nothing.
  EXPECT_EQ(log_of(b).size(), 2u);
  sm.play_once(b);
  EXPECT_TRUE(b->playing);
  sm.stop_sound(b);
  sm.stop_sound(b);
  EXPECT_FALSE(b->playing);
  EXPECT_EQ(log_of(b), (std::vector<std::string>{"unlock", "position 0", "play once", "stop"}));
}

TEST_F(Sound, RestartPlaysALoopOnceFromTheStart) {
  sound_buffer* b = load(wave(16, std::string(8, '\0'), 8));
  ASSERT_TRUE(b);
  sm.play_looping(b);
  // The loop setting is not kept: the sound stops, goes back to 0 and plays once.
  sm.restart_sound(b);
  EXPECT_EQ(log_of(b), (std::vector<std::string>{"unlock", "position 0", "play loop", "stop", "position 0",
                                                 "play once"}));
}

TEST_F(Sound, SoundOffIgnoresPlaysButNotTheRest) {
  sound_buffer* b = load(wave(16, std::string(8, '\0'), 8));
  ASSERT_TRUE(b);
  sm.play_looping(b);
  sm.sound_on = false;
  sm.play_once(b);
  sm.play_looping(b);
  sm.restart_sound(b);
  // The loop started before the switch still counts as playing, so its stop goes through.
  sm.stop_sound(b);
  sm.set_volume(b, -600);
  sm.set_frequency(b, 11025);
  EXPECT_EQ(log_of(b), (std::vector<std::string>{"unlock", "position 0", "play loop", "stop", "volume -600",
                                                 "frequency 11025"}));
  // A null buffer is accepted everywhere.
  for (bool on : {false, true}) {
    sm.sound_on = on;
    sm.play_once(nullptr);
    sm.play_looping(nullptr);
    sm.restart_sound(nullptr);
    sm.stop_sound(nullptr);
    sm.set_volume(nullptr, 0);
    sm.set_frequency(nullptr, 0);
  }
}

TEST(SoundVolume, HundredthsOfADecibelBecomeGain) {
  // The gain is 10 to the power volume / 2000: -600 gives 10^-0.3, about 0.501. Volumes above 0
  // count as 0 and those below -10000 as -10000.
  struct row {
    int volume;
    float gain;
  } rows[] = {{0, 1.0f}, {-2000, 0.1f}, {-600, 0.501187f}, {-10000, 1e-5f}, {500, 1.0f}, {-20000, 1e-5f}};
  // The tolerance is a fraction of the gain, since a fixed one could swallow 1e-5.
  for (const row& r : rows) EXPECT_NEAR(platform::gain_from_volume(r.volume), r.gain, r.gain * 1e-4f) << r.volume;
}

TEST_F(Sound, FrequencyIsClampedToWhatTheOutputTakes) {
  sound_buffer* b = load(wave(16, std::string(8, '\0'), 8, 22050));
  ASSERT_TRUE(b);
  // Pitch is the asked rate over the file's 22050, after the rate is held to 100 to 200000: 50
  // becomes 100. A rate of 0 means the file's own.
  struct row {
    int hz;
    float pitch;
  } rows[] = {{44100, 2.0f}, {22050, 1.0f}, {0, 1.0f}, {50, 100.0f / 22050}, {500000, 200000.0f / 22050}};
  for (const row& r : rows) {
    EXPECT_EQ(b->set_frequency(r.hz), 0);
    EXPECT_FLOAT_EQ(b->buffer->pitch(), r.pitch) << r.hz;
  }
  EXPECT_EQ(b->set_volume(-2000), 0);
  EXPECT_NEAR(b->buffer->gain(), 0.1f, 1e-6f);
}

// Laws that divide by a setting hand on infinities and NaNs; converting those (or numbers past the
// integer range) to whole hertz is undefined, so the buffer keeps its frequency.
TEST_F(Sound, FrequenciesThatAreNoIntegerAreSkipped) {
  sound_buffer* b = load(wave(16, std::string(8, '\0'), 8, 22050));
  ASSERT_TRUE(b);
  // Truncated, not rounded: 11025 is sent.
  sm.set_frequency(b, 11025.9);
  const double inf = std::numeric_limits<double>::infinity();
  // 2147483648 is the first whole number past the int range; it is dropped like NaN and the
  // infinities, while the value just below it truncates to 2147483647 and is sent.
  for (double hz : {std::nan(""), inf, -inf, 3e9, -3e9, 2147483648.0}) sm.set_frequency(b, hz);
  sm.set_frequency(b, 2147483647.5);  // still an integer when truncated: clamped by the output
  EXPECT_EQ(log_of(b), (std::vector<std::string>{"unlock", "position 0", "frequency 11025", "frequency 2147483647"}));
}

// Vehicles send their sounds commands every frame: the null output keeps a recent window only.
TEST_F(Sound, TheNullOutputKeepsItsRecentCommands) {
  sound_buffer* b = load(wave(16, std::string(8, '\0'), 8));
  ASSERT_TRUE(b);
  constexpr int sent = 100000;
  // The volumes count down through 10000 values, so an entry tells which command it came from.
  for (int i = 0; i < sent; ++i) sm.set_volume(b, -(i % 10000));
  const std::vector<std::string> log = log_of(b);
  EXPECT_LT(log.size(), 10000u);
  ASSERT_GE(log.size(), 1000u);
  // Going back from the newest, these 1000 entries run from -9999 to -9000, so a volume of 0,
  // which has no minus sign, does not come up.
  for (std::size_t k = 1; k <= 1000; ++k)
    ASSERT_EQ(log[log.size() - k], "volume -" + std::to_string((sent - static_cast<int>(k)) % 10000)) << k;
}

TEST_F(Sound, DeferredPlacementWaitsForTheListenersCommit) {
  sound_buffer* b = load(wave(16, std::string(8, '\0'), 8));
  ASSERT_TRUE(b);
  sound_3d* s3 = nullptr;
  ASSERT_EQ(b->query_interface(sound_interface::buffer_3d, &s3), 0);
  ASSERT_TRUE(s3);
  // Passing true defers the change until the listener commits; a result of 0 is success.
  EXPECT_EQ(s3->set_position({1, 2, 3}, true), 0);
  EXPECT_EQ(s3->set_min_distance(5, true), 0);
  EXPECT_EQ(s3->set_velocity({0, 0, 4}, false), 0);  // at once
  float x, y, z;
  b->buffer->position(x, y, z);
  EXPECT_EQ(z, 0.0f);
  b->buffer->velocity(x, y, z);
  EXPECT_EQ(z, 4.0f);
  ASSERT_TRUE(sm.listener);
  sm.listener->commit_deferred_settings();
  b->buffer->position(x, y, z);
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(z, 3.0f);
  EXPECT_EQ(b->buffer->min_distance(), 5.0f);
  // A minimum distance must be above zero; NaN is refused as well.
  EXPECT_NE(s3->set_min_distance(0, false), 0);
  EXPECT_NE(s3->set_min_distance(std::nanf(""), false), 0);
}

TEST_F(Sound, OpenAlOutputPlaysLoadedSamples) {
  // The output is chosen in init, so a running manager has to be released first.
  sm.release();
  sm.audio_backend = platform::audio_backend::openal;  // the test environment's null OpenAL driver
  ASSERT_TRUE(sm.init());
  sound_buffer* b = load(wave(16, std::string(4000, '\x10'), 4000));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->buffer->command_log(), nullptr);
  sm.set_volume(b, -2000);
  sm.set_frequency(b, 11025);
  EXPECT_NEAR(b->buffer->gain(), 0.1f, 1e-5f);
  EXPECT_NEAR(b->buffer->pitch(), 0.5f, 1e-6f);
  sm.play_looping(b);
  EXPECT_TRUE(b->buffer->is_playing());
  sm.stop_sound(b);
  EXPECT_FALSE(b->buffer->is_playing());
  sound_3d* s3 = nullptr;
  ASSERT_EQ(b->query_interface(sound_interface::buffer_3d, &s3), 0);
  EXPECT_EQ(s3->set_position({1, 0, 10}, true), 0);
  EXPECT_TRUE(sm.listener->commit_deferred_settings());
  EXPECT_EQ(b->set_position(4000), gfx::fail);  // past the end
  // An 8-bit stereo file and a 24-bit one: the second has no OpenAL format.
  EXPECT_TRUE(load(riff(chunk("fmt ", fmt_body(1, 2, 8000, 8), 16) + chunk("data", std::string(16, '\x80'), 16))));
  sound_buffer* none = nullptr;
  // load would count the expected failure as an error, so the manager is called directly.
  EXPECT_FALSE(sm.load_wave(file("x.wav", wave(24, std::string(12, '\0'), 12)), none));
}

// A harbour of vehicles keeps more sounds than OpenAL Soft's default 256 sources.
TEST_F(Sound, TheOpenAlOutputHoldsTheSoundsOfAFullScene) {
  sm.release();
  sm.audio_backend = platform::audio_backend::openal;  // the test environment's null OpenAL driver
  ASSERT_TRUE(sm.init());
  const std::string path = file("s.wav", wave(16, std::string(64, '\x10'), 64));
  // 856 sounds are loaded from one file and held until TearDown, more than three times that
  // default.
  for (int i = 0; i < 24 * 33 + 64; ++i) {
    sound_buffer* b = nullptr;
    ASSERT_TRUE(sm.load_wave(path, b)) << "sound " << i;
    made.push_back(b);
  }
}

// The output it stands in for plays on when a playing sound is played again: the sounds the vehicles
// ask for every frame would otherwise start over each frame and stutter.
TEST_F(Sound, PlayingAPlayingSoundPlaysOnAndTakesOnlyTheLoop) {
  using namespace std::chrono_literals;
  sm.release();
  sm.audio_backend = platform::audio_backend::openal;  // the test environment's null OpenAL driver
  ASSERT_TRUE(sm.init());
  // Two seconds of 16-bit samples at 22050 Hz.
  sound_buffer* b = load(wave(16, std::string(88200, '\x10'), 88200));
  ASSERT_TRUE(b);
  // The source is driven directly, past the manager and its playing flag.
  platform::audio_source& s = *b->buffer;
  ASSERT_TRUE(s.play(false));
  // Positions are in bytes: 22050 samples of 2 bytes make a second.
  ASSERT_TRUE(s.set_play_position(44100));  // one second in
  ASSERT_TRUE(s.play(false));
  EXPECT_TRUE(s.is_playing());
  EXPECT_GE(s.play_position(), 44100u) << "started over";
  s.stop();
  EXPECT_GE(s.play_position(), 44100u);

  // A quarter of a second: played again as a loop while it plays, it goes on past its end; played
  // again once, it ends by itself.
  sound_buffer* c = load(wave(16, std::string(11025, '\x10'), 11025));
  ASSERT_TRUE(c);
  platform::audio_source& t = *c->buffer;
  ASSERT_TRUE(t.play(false));
  ASSERT_TRUE(t.play(true));
  // More than three times the sound's length, so without the loop it would have ended.
  std::this_thread::sleep_for(800ms);
  EXPECT_TRUE(t.is_playing()) << "the loop was not taken";
  ASSERT_TRUE(t.play(false));
  // The limit keeps a loop that does not end from hanging the test.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (t.is_playing() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(t.is_playing()) << "the loop was kept";

  // Paused, it goes on from where it stood.
  ASSERT_TRUE(s.set_play_position(66150));
  ASSERT_TRUE(s.play(false));
  EXPECT_GE(s.play_position(), 66150u);
}

}  // namespace
