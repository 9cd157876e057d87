#include "app/speech.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace {

TEST(SpeechText, UnderscoresAndNumberSignsBecomeBlanks) {
  struct row {
    const char* in;
    std::size_t length;
    const char* out;
  } rows[] = {
      {"Port_side #2", 100, "Port side  2"},
      {"__x_", 2, "  x_"},  // only within the length
      {"no change", 100, "no change"},
      {"", 10, ""},
  };
  for (const row& r : rows) {
    std::string s = r.in;
    s.reserve(r.length + 1);
    speech::clean_text(s.data(), std::min(r.length, s.size() + 1));
    EXPECT_EQ(s, r.out) << r.in;
  }
  char buf[6] = {'a', '_', '\0', '_', 'b', '\0'};  // stops at the terminator
  speech::clean_text(buf, 5);
  EXPECT_EQ(std::memcmp(buf, "a \0_b", 6), 0);
}

class Speech : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::set_null_voices({{"en", "English"}, {"fr", "French"}});
    sp = std::make_unique<speech>();
    sp->backend = platform::speech_backend::null;
    ASSERT_TRUE(sp->init());
    platform::clear_null_speech_log();
  }
  void TearDown() override {
    sp.reset();
    platform::set_null_voices({});
    platform::clear_null_speech_log();
  }
  static std::vector<std::string> log() { return platform::null_speech_log(); }

  std::unique_ptr<speech> sp;
};

TEST_F(Speech, EachMessageGoesWithTheVoiceOfTheMomentAndOnlyStopCutsOff) {
  sp->speak("Engine_1 #on");
  sp->current_voice = 1;
  sp->speak("Deuxieme", 7);
  EXPECT_EQ(log(), (std::vector<std::string>{"voice en", "speak Engine 1  on", "voice fr", "speak Deuxieme"}));
  platform::clear_null_speech_log();
  sp->stop();
  EXPECT_EQ(log(), std::vector<std::string>{"cancel"});
}

TEST_F(Speech, NothingIsSpokenWhenSwitchedOffOrWithoutAVoice) {
  sp->speech_on = false;
  sp->speak("hello");
  sp->speech_on = true;
  sp->speak("");
  sp->speak(nullptr);
  for (int v : {2, 24, -1}) {
    sp->current_voice = v;
    sp->speak("hello");
  }
  EXPECT_TRUE(log().empty());
  sp->release();
  sp->current_voice = 0;
  sp->speak("hello");
  EXPECT_TRUE(log().empty());
}

TEST_F(Speech, AtMost24VoicesAreHeld) {
  std::vector<platform::voice_info> many;
  for (int i = 0; i < 30; ++i) many.push_back({"v" + std::to_string(i), "Voice " + std::to_string(i)});
  platform::set_null_voices(many);
  ASSERT_TRUE(sp->init());
  EXPECT_EQ(sp->voice_count, 24);
  char text[8] = "unset";
  sp->get_voice_description(23, text, sizeof text);
  EXPECT_STREQ(text, "Voice 2");  // cut to the output's size
  std::strcpy(text, "unset");
  sp->get_voice_description(24, text, sizeof text);
  EXPECT_STREQ(text, "unset");
}

TEST(SpeechLanguage, TheLocaleNamesTheFirstVoicesLanguage) {
  struct row {
    const char *all, *messages, *lang;
    const char* code;
  } rows[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "de"}, {"", "pt_BR", "de_DE", "pt"}, {"fr_FR@euro", "x", "y", "fr"},
      {nullptr, nullptr, nullptr, "en"},       {"C", nullptr, nullptr, "en"}, {"POSIX", "", "", "en"},
  };
  for (const row& r : rows) EXPECT_EQ(platform::preferred_language(r.all, r.messages, r.lang), r.code);
}

}  // namespace

namespace {

// espeak-ng itself: the text's samples, made on the speech worker and played through the
// program's own sound output, each text after the one before.
class EspeakSpeech : public ::testing::Test {
 protected:
  void open(platform::audio_backend backend) {
    ASSERT_TRUE(platform::open_audio(backend)) << "no OpenAL output (ALSOFT_DRIVERS=null?)";
    sp = std::make_unique<speech>();
    sp->backend = platform::speech_backend::espeak;
    ASSERT_TRUE(sp->init());
    ASSERT_GT(sp->voice_count, 0);
  }
  void SetUp() override { open(platform::audio_backend::openal); }
  void TearDown() override {
    sp.reset();
    platform::close_audio();
  }
  static int peak() {
    int p = 0;
    for (std::int16_t v : platform::last_spoken_samples()) p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
  }
  // Waits for the worker's next text and starts it when the voice is free.
  void settle() {
    platform::wait_for_speech(60000);
    sp->service();
  }
  std::unique_ptr<speech> sp;
};

TEST_F(EspeakSpeech, ATextBecomesAudibleSamplesPlayingOnTheSoundOutput) {
  sp->speak("Engine_1 on");
  settle();
  const auto& s = platform::last_spoken_samples();
  ASSERT_GT(platform::speech_sample_rate(), 0);
  // More than a tenth of a second of sound, and not silence.
  EXPECT_GT(s.size(), static_cast<std::size_t>(platform::speech_sample_rate() / 10));
  const int loud = peak();
  EXPECT_GT(loud, 1000);
  EXPECT_TRUE(platform::speech_playing());

  // The speech volume shapes the samples.
  sp->stop();
  EXPECT_FALSE(platform::speech_playing());
  platform::set_speech_volume(20);
  sp->speak("Engine_1 on");
  settle();
  EXPECT_LT(peak(), loud / 2);
  EXPECT_GT(peak(), 0);
}

TEST_F(EspeakSpeech, WithoutASoundOutputNothingIsMade) {
  platform::close_audio();
  sp->speak("Nobody hears this");
  EXPECT_EQ(platform::speech_pending(), 0u);
  settle();
  EXPECT_FALSE(platform::speech_playing());
  EXPECT_TRUE(platform::last_spoken_samples().empty());
}

TEST_F(EspeakSpeech, TextsAreHeardInTurnEachToItsEnd) {
  // The null output plays a source until it is stopped: the test says when a text has ended.
  TearDown();
  open(platform::audio_backend::null);
  sp->speak("Port engine running", 1);
  sp->speak("Gear down", 2);
  settle();
  ASSERT_TRUE(platform::speech_playing());
  const std::vector<std::int16_t> first = platform::last_spoken_samples();
  // The second text is made meanwhile, and waits: it does not cut the first off.
  settle();
  for (int frame = 0; frame < 3; ++frame) sp->service();
  EXPECT_EQ(platform::last_spoken_samples(), first);
  EXPECT_TRUE(platform::speech_playing());
  EXPECT_EQ(platform::speech_pending(), 1u);
  // The first has ended: the second starts at the next service.
  ASSERT_NE(platform::speech_voice_source(), nullptr);
  platform::speech_voice_source()->stop();
  sp->service();
  EXPECT_TRUE(platform::speech_playing());
  EXPECT_NE(platform::last_spoken_samples(), first);
  EXPECT_LT(platform::last_spoken_samples().size(), first.size());  // "Gear down" is the shorter
  EXPECT_EQ(platform::speech_pending(), 0u);
}

}  // namespace
