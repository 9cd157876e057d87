#include "app/speech.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

TEST_F(Speech, EachMessageCutsOffTheOneBefore) {
  sp->speak("Engine_1 #on");
  sp->current_voice = 1;
  sp->speak("Deuxieme");
  EXPECT_EQ(log(), (std::vector<std::string>{"voice en", "cancel", "speak Engine 1  on", "voice fr", "cancel",
                                             "speak Deuxieme"}));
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
