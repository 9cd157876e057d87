/*
 * Checks how an animal's text configuration is read: parse_animal_config fills an animal_config
 * from words taken in pairs, the value first and its bracketed key second, and load_animal_config
 * finds the text by type name under the animals folder. The tests compare fields with the written
 * values or with a default-constructed config, and look in g_app.log_text for what was reported.
 * That log is shared with the rest of the program, so the fixture empties it before a test and
 * puts the old text back afterwards.
 */
#include "scenery/animal_config.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../fuzz/animal_cfg_exercise.h"
#include "app/d3d_app.h"
#include "support/fuzz_seeds.h"
#include "support/temp_tree.h"

namespace {

class AnimalConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_ = g_app.log_text;
    // Without this, a line left by earlier code could satisfy logged() or fail the check for an
    // empty log.
    g_app.log_text.clear();
  }
  void TearDown() override { g_app.log_text = saved_log_; }
  bool logged(const char* text) const { return g_app.log_text.find(text) != std::string::npos; }

 private:
  std::string saved_log_;
};

TEST_F(AnimalConfig, ReadsValueThenKeyPairsInAnyCaseAndPassesOthers) {
  animal_config c;
  // The opening line has six words, so even taken as pairs it leaves the later values and keys in
  // step. rmin comes twice, 15 and then 12abc, and the later pair wins.
  parse_animal_config(
      "@ A gull circling the harbour\r\n"
      "2.5 [FPS]\r\n"
      "3 [min_vel] 12 [max_vel]\n"
      "-4 [min_alt] 40 [Max_Alt]\n"
      "0.3 [homing_constant] 0.05 [min_angle_flap]\n"
      "200 [rmax] 15 [rmin] 0.5 [scale] 7 [change_time] 1 [loiter_prob] 0 [night]\n"
      "9 [unknown] 12abc [rmin]\n",
      c, "gull");
  EXPECT_FLOAT_EQ(c.fps, 2.5f);
  EXPECT_FLOAT_EQ(c.min_vel, 3);
  EXPECT_FLOAT_EQ(c.max_vel, 12);
  EXPECT_FLOAT_EQ(c.min_alt, -4);
  EXPECT_FLOAT_EQ(c.max_alt, 40);
  EXPECT_FLOAT_EQ(c.homing_constant, 0.3f);
  EXPECT_FLOAT_EQ(c.min_angle_flap, 0.05f);
  EXPECT_FLOAT_EQ(c.rmax, 200);
  // The longest numeric prefix of "12abc".
  EXPECT_FLOAT_EQ(c.rmin, 12);
  EXPECT_FLOAT_EQ(c.scale, 0.5f);
  EXPECT_FLOAT_EQ(c.change_time, 7);
  EXPECT_FLOAT_EQ(c.loiter_prob, 1);
  EXPECT_FALSE(c.night);
  EXPECT_TRUE(g_app.log_text.empty()) << g_app.log_text;
}

TEST_F(AnimalConfig, HostileValuesAreHeldOrKeepTheDefaults) {
  animal_config c;
  // An overlong word costs its whole pair, whether it is the value (200 nines) or the key (200
  // letters). The pairs after it stay in step, which the final 1 [night] proves.
  parse_animal_config("nan [fps] inf [rmax] 1e39 [rmin] 1e30 [max_vel] -5 [scale] 40 [loiter_prob] word [min_vel] " +
                          std::string(200, '9') + " [change_time] 3 " + std::string(200, 'k') + " 1 [night]",
                      c, "hostile");
  const animal_config defaults;
  EXPECT_FLOAT_EQ(c.fps, defaults.fps);
  EXPECT_FLOAT_EQ(c.rmax, defaults.rmax);
  EXPECT_FLOAT_EQ(c.rmin, defaults.rmin);
  // Finite values out of range are held at the nearest limit: 1e30 becomes 1000, a scale of -5
  // becomes 0.001.
  EXPECT_FLOAT_EQ(c.max_vel, 1000);
  EXPECT_FLOAT_EQ(c.scale, 0.001f);
  EXPECT_FLOAT_EQ(c.loiter_prob, 1);
  // A word with no number reads 0.
  EXPECT_FLOAT_EQ(c.min_vel, 0);
  EXPECT_FLOAT_EQ(c.change_time, defaults.change_time);
  EXPECT_TRUE(c.night);
  // nan, inf and 1e39, which is beyond a float's largest value of about 3.4e38.
  EXPECT_TRUE(logged("3 values are not finite numbers")) << g_app.log_text;
  EXPECT_TRUE(logged("2 pairs with words longer than 119 characters")) << g_app.log_text;
  EXPECT_TRUE(logged("hostile")) << g_app.log_text;
}

TEST_F(AnimalConfig, AnOddWordAtTheEndIsDropped) {
  animal_config c;
  parse_animal_config("4 [fps] 9", c, "odd");
  EXPECT_FLOAT_EQ(c.fps, 4);
  // The same config goes in again: an empty text leaves the fps read before.
  parse_animal_config("", c, "empty");
  EXPECT_FLOAT_EQ(c.fps, 4);
}

TEST_F(AnimalConfig, ATypeNameIsOnePathComponentOfAtMost39Characters) {
  struct name_case {
    std::string name;
    bool allowed;
  };
  for (const name_case& n : std::vector<name_case>{{"gull", true},
                                                   {std::string(39, 'a'), true},
                                                   {std::string(40, 'a'), false},
                                                   {"", false},
                                                   {"..", false},
                                                   {"..\\x", false},
                                                   {"a/b", false},
                                                   {"c:", false},
                                                   {"*", false}})
    EXPECT_EQ(animal_type_name_allowed(n.name), n.allowed) << n.name;
}

TEST_F(AnimalConfig, TheFileOfAnAllowedTypeIsRead) {
  temp_tree tree;
  tree.file("animals/gull/animal.cfg", "30 [rmax]");
  // This file exists where ..\x would lead, so the refusal below comes from the name and not from
  // a missing file.
  tree.file("x/animal.cfg", "31 [rmax]");
  animal_config c;
  EXPECT_TRUE(load_animal_config("gull", c));
  EXPECT_FLOAT_EQ(c.rmax, 30);
  EXPECT_FALSE(load_animal_config("..\\x", c));
  EXPECT_FALSE(load_animal_config("missing", c));
  EXPECT_FLOAT_EQ(c.rmax, 30);
}

TEST_F(AnimalConfig, EverySeedReadsThroughTheFuzzEntryPoint) {
  const auto seeds = fuzz_seeds("animal_cfg");
  // With no seeds the loop would pass without testing anything.
  ASSERT_FALSE(seeds.empty());
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    animal_cfg_fuzz::exercise(seed.bytes.data(), seed.bytes.size());
  }
  animal_cfg_fuzz::exercise(nullptr, 0);
}

}  // namespace
