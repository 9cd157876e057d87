// panel.cfg: the reader's sections, counts and keys, the writer's bytes, and hostile files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>

#include "app/d3d_app.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "support/temp_tree.h"

namespace {

// Checks how a panel is read from panel.cfg text and written back. Each value stands before its
// bracketed key; keys belong to the panel until "[instruments]", and after that each "[name]"
// starts an instrument that takes the keys behind it. The panel's scale is multiplied by the
// file's on reading, and the result is applied to the positions and scales of the instruments.
// Saving undoes that, so a round trip needs the same caller's scale on both sides. Many tests look
// for messages in the global log, which the fixture empties around each test.
class PanelFile : public ::testing::Test {
 protected:
  void SetUp() override { g_app.log_text.clear(); }
  void TearDown() override { g_app.log_text.clear(); }
  static bool logged(const std::string& text) { return g_app.log_text.find(text) != std::string::npos; }

  // Three named instruments after the header.
  static std::string file_with_count(const std::string& count) {
    return "0 [xpos] 0 [ypos] 0 [zpos] 1 [scale] " + count +
           " [instruments]\n"
           "speed [name] 1 [xpos]\n"
           "rpm [name] 2 [xpos]\n"
           "fuel [name] 3 [xpos]\n";
  }
};

// Opened in binary so that line ends reach the comparison unchanged. A fixture that cannot be
// opened gives an empty string, which makes the comparison with written text fail.
std::string fixture(const char* name) {
  std::ifstream in(std::string(QUELMAR_FIXTURES) + "/panels/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct count_case {
  std::string count;
  int instruments;
};

// The result is the smaller of the count and the number of names: 5 gives 3 and 2 gives 2. A
// negative count or "nan" gives 0, and 2.9 drops its fraction.
TEST_F(PanelFile, TheCountAndTheNamesGiveAsManyInstrumentsAsBothAllow) {
  const count_case cases[] = {
      {"5", 3}, {"3", 3}, {"2", 2}, {"0", 0}, {"-3", 0}, {"129", 3}, {"1e30", 3}, {"nan", 0}, {"2.9", 2},
  };
  for (const count_case& c : cases) {
    panel p;
    p.read_cfg_text(file_with_count(c.count), "test.cfg");
    EXPECT_EQ(p.instrument_count, c.instruments) << c.count;
    for (int i = 0; i < p.instrument_count; ++i) {
      ASSERT_NE(p.instruments[i], nullptr);
      EXPECT_EQ(p.instruments[i]->x, i + 1.0f);
    }
    // Slots past the count must be null.
    for (int i = p.instrument_count; i < panel::max_instruments; ++i) EXPECT_EQ(p.instruments[i], nullptr);
  }
}

TEST_F(PanelFile, WithoutAnInstrumentListTheHeaderStillApplies) {
  panel p;
  // Without "[instruments]" the header never ends: the "[xpos]" after the name is the panel's.
  p.read_cfg_text("0.5 [XPOS] -1 [Ypos] 2abc [zPOS] 3 [SCALE] 7 [unknown] speed [name] 0.25 [xpos]", "t.cfg");
  EXPECT_EQ(p.xpos, 0.25f);
  EXPECT_EQ(p.ypos, -1);
  EXPECT_EQ(p.zpos, 2);  // the leading number of the word
  EXPECT_EQ(p.file_scale, 3);
  EXPECT_EQ(p.scale, 3);
  EXPECT_EQ(p.instrument_count, 0);
}

TEST_F(PanelFile, InstrumentsTakeTheirKeysAndTypesAndTheCombinedScale) {
  panel p;
  // Set before the read, which multiplies it by the file's 2 to give 1. The file's own 2 is kept
  // apart in file_scale, because the writer needs it.
  p.scale = 0.5f;  // the caller's
  p.read_cfg_text(
      "2 [scale] 2 [instruments]\n"
      "0.3 [alfa] speed [name] 1 [xpos] 2 [ypos] 3 [zpos] 0.1 [alfa] 0.2 [beta] 0.3 [gama] 0.5 [scale] 9 [other]\n"
      "dgrpm1 [name] 4 [XPOS]\n",
      "t.cfg");
  EXPECT_EQ(p.file_scale, 2);
  EXPECT_EQ(p.scale, 1);
  ASSERT_EQ(p.instrument_count, 2);
  const instrument& a = *p.instruments[0];
  EXPECT_STREQ(a.name, "speed");
  EXPECT_EQ(a.type, 8);
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(a.y, 2);
  EXPECT_EQ(a.z, 3);
  EXPECT_FLOAT_EQ(a.alfa, 0.1f);
  EXPECT_FLOAT_EQ(a.beta, 0.2f);
  EXPECT_FLOAT_EQ(a.gama, 0.3f);
  EXPECT_EQ(a.scale, 0.5f);
  const instrument& b = *p.instruments[1];
  EXPECT_EQ(b.type, 103);
  EXPECT_EQ(b.x, 4);
  // No "[scale]" follows this name, so the value is the default of 1 times the combined scale of
  // 1.
  EXPECT_EQ(b.scale, 1);
  EXPECT_EQ(b.alfa, 0);  // the "[alfa]" before the first name went to no instrument

  // The combined scale multiplies positions and scales, not angles.
  panel q;
  // The file has no "[scale]", so the combined scale stays 2: xpos 1 becomes 2 and scale 0.5
  // becomes 1, while beta stays 0.25.
  q.scale = 2;
  q.read_cfg_text("1 [instruments] speed [name] 1 [xpos] 0.5 [scale] 0.25 [beta]", "t.cfg");
  ASSERT_EQ(q.instrument_count, 1);
  EXPECT_EQ(q.instruments[0]->x, 2);
  EXPECT_EQ(q.instruments[0]->scale, 1);
  EXPECT_EQ(q.instruments[0]->beta, 0.25f);
}

TEST_F(PanelFile, AHeaderOnlyFileLoadsNoInstruments) {
  panel p;
  p.read_cfg_text("0\t[xpos]\n0\t[ypos]\n0\t[zpos]\n1\t[scale]\n0\t[instruments]\n\n", "t.cfg");
  EXPECT_EQ(p.instrument_count, 0);
  EXPECT_EQ(p.scale, 1);
}

// The instruments hold scaled values, and the writer divides them by the combined scale of 4: x =
// 0.5 is written as 0.125 and the scale of 2 as 0.5. The comparison covers every byte, so a change
// in number format, key order or line ends fails here.
TEST_F(PanelFile, TheWriterWritesTheFixturesBytes) {
  panel p;
  p.scale = 4;  // caller 2 times file 2
  p.xpos = 0.1f;
  p.ypos = -0.25f;
  p.zpos = 1.5f;
  p.file_scale = 2;
  auto* a = new instrument;
  a->set_name("speed");
  a->x = 0.5f;
  a->y = -4e-5f;
  a->z = 493827.f;  // 123456.75 after the scale: six digits
  a->scale = 2;
  a->alfa = 0.1f;
  a->beta = -3.14159265f;
  auto* b = new instrument;
  b->set_name("dgrpm1");
  b->scale = 4;
  p.instruments[0] = a;
  p.instruments[1] = b;
  p.instrument_count = 2;
  EXPECT_EQ(p.cfg_text(), fixture("written_panel.cfg"));
}

TEST_F(PanelFile, SavingThenReadingUnderTheSameScaleKeepsThePlacement) {
  temp_tree tree;
  // save_cfg does not create the folder, so it has to exist beforehand.
  tree.folder("panels/cockpit");
  panel p;
  p.scale = 0.5f;
  p.read_cfg_text(
      "0.01 [xpos] 0.02 [ypos] 0.03 [zpos] 2 [scale] 2 [instruments]\n"
      "speed [name] 0.123456 [xpos] -1.5e-3 [ypos] 98.7654 [zpos] 0.75 [scale] 0.1 [alfa] -0.2 [beta] 3.1 [gama]\n"
      "hsi [name] -0.5 [xpos] 0.25 [ypos] 0 [zpos] 1.25 [scale] 0 [alfa] 1.5707963 [beta] 0 [gama]\n",
      "t.cfg");
  ASSERT_TRUE(p.save_cfg("panels\\cockpit"));
  // The header gets the file's scale of 2 and not the combined scale of 1. Writing the combined
  // one would apply the caller's 0.5 a second time at the next read.
  EXPECT_NE(tree.read("panels/cockpit/panel.cfg").find("2\t[scale]\n2\t[instruments]\n\n"), std::string::npos);

  panel q;
  // The same caller's scale as for p; with another one the positions would come back multiplied
  // differently.
  q.scale = 0.5f;
  ASSERT_TRUE(q.read_cfg("panels\\cockpit"));
  EXPECT_EQ(q.file_scale, 2);
  EXPECT_EQ(q.scale, p.scale);
  ASSERT_EQ(q.instrument_count, 2);
  for (int i = 0; i < 2; ++i) {
    const instrument& a = *p.instruments[i];
    const instrument& b = *q.instruments[i];
    EXPECT_STREQ(a.name, b.name);
    EXPECT_EQ(a.type, b.type);
    // Goes through the fields by member pointer. Six written digits can be off by about 5e-6 of
    // the value, which the relative tolerance of 1e-5 covers; the small constant serves values of
    // 0.
    for (auto m : {&instrument::x, &instrument::y, &instrument::z, &instrument::scale, &instrument::alfa,
                   &instrument::beta, &instrument::gama})
      EXPECT_NEAR(b.*m, a.*m, std::fabs(a.*m) * 1e-5f + 1e-9f) << a.name;
  }
}

TEST_F(PanelFile, AFileThatCannotBeReadOrWrittenIsLogged) {
  temp_tree tree;
  panel p;
  EXPECT_FALSE(p.read_cfg("panels\\none"));
  EXPECT_TRUE(logged("Failed to load panels\\none\\panel.cfg"));
  EXPECT_FALSE(p.save_cfg("panels\\none"));  // no such folder
  EXPECT_TRUE(logged("Failed to save panels\\none\\panel.cfg"));
  EXPECT_FALSE(p.save_cfg("..\\outside"));
  EXPECT_TRUE(logged("Failed to save ..\\outside\\panel.cfg"));
}

TEST_F(PanelFile, HostileFilesLoadWhatFitsAndLogTheRest) {
  panel p;
  const std::string long_name(300, 'n');
  // "nan" and "-inf" become 0, while finite numbers are held to the nearest limit: 1e30 to 1000
  // and 1e-30 to 0.001. Of the four names promised, two are refused for holding path separators.
  p.read_cfg_text("nan [xpos] 1e30 [ypos] -inf [zpos] 1e-30 [scale] 4 [instruments]\n" + long_name +
                      "speed [name] 1e30 [xpos] nan [alfa]\n"
                      "..\\..\\etc [name] 5 [xpos]\n"
                      "a/b [name]\n"
                      "\x01\xfe\x7f [name] \x80\x81 [ypos]\n",
                  "hostile.cfg");
  EXPECT_EQ(p.xpos, 0);
  EXPECT_EQ(p.ypos, 1000);
  EXPECT_EQ(p.zpos, 0);
  EXPECT_EQ(p.file_scale, 0.001f);
  // The two refused names start no instrument; the binary one is a name like any other.
  ASSERT_EQ(p.instrument_count, 2);
  EXPECT_EQ(std::string(p.instruments[0]->name), std::string(63, 'n'));
  // The held 1000 times the scale of 0.001 gives 1. It also shows that the "5 [xpos]" after the
  // refused name was dropped and did not fall to the instrument before it.
  EXPECT_EQ(p.instruments[0]->x, 1000 * p.scale);
  EXPECT_EQ(p.instruments[0]->alfa, 0);
  EXPECT_EQ(p.instruments[1]->y, 0);
  EXPECT_TRUE(logged("hostile.cfg names no plain instrument folder: ..\\..\\etc"));
  EXPECT_TRUE(logged("hostile.cfg names no plain instrument folder: a/b"));
  // The three are the ypos, the panel's scale and the first instrument's xpos. The "nan" and
  // "-inf" words are not counted.
  EXPECT_TRUE(logged("hostile.cfg: 3 numbers outside their ranges were held to them (the first: the offset 1e+30)"));
}

// Each "[scale]" multiplies the combined scale, so three times 4 under 0.5 gives 32. The result is
// held between 0.001 and 1000, and holding it is logged. Unheld, 1000 to the 13th power would
// overflow a float to infinity.
TEST_F(PanelFile, RepeatedScalesMultiplyWithinTheKeysRangeAndTheWriterWritesNumbers) {
  struct scale_case {
    const char* what;
    int repeats;
    const char* value;
    float caller, combined;
    bool logged;
  };
  const scale_case cases[] = {
      {"one scale under the caller's", 1, "2", 0.5f, 1, false},
      {"three within the range", 3, "4", 0.5f, 32, false},
      {"13 times 1000, once infinite", 13, "1000", 0.5f, 1000, true},
      {"13 times 0.001, once zero", 13, "0.001", 0.5f, 0.001f, true},
  };
  for (const scale_case& c : cases) {
    SCOPED_TRACE(c.what);
    g_app.log_text.clear();
    std::string text;
    for (int i = 0; i < c.repeats; ++i) text += std::string(c.value) + "\t[scale]\n";
    text += "1 [instruments]\ngauge [name] 0.5 [xpos] 2 [scale]\n";
    panel p;
    p.scale = c.caller;
    p.read_cfg_text(text, "scaled.cfg");
    EXPECT_FLOAT_EQ(p.scale, c.combined);
    ASSERT_EQ(p.instrument_count, 1);
    EXPECT_FLOAT_EQ(p.instruments[0]->x, 0.5f * c.combined);
    // Only the combined scale is held, not its product with the instrument's own: at 1000 this
    // expects 2000.
    EXPECT_FLOAT_EQ(p.instruments[0]->scale, 2 * c.combined);
    EXPECT_EQ(logged("scaled.cfg: "), c.logged) << g_app.log_text;
    // What is written reads back to the same places: no "inf" or "nan" in it.
    const std::string written = p.cfg_text();
    EXPECT_EQ(written.find("inf"), std::string::npos) << written;
    EXPECT_EQ(written.find("nan"), std::string::npos) << written;
    // The writer divides by the same held scale, so 0.5 * 1000 = 500 comes out as the 0.5 that was
    // read.
    EXPECT_NE(written.find("0.5\t[xpos]\n"), std::string::npos) << written;
  }
  // A value that is no number never reaches the file, whoever put it there.
  panel p;
  p.read_cfg_text("1 [instruments] gauge [name]", "held.cfg");
  p.instruments[0]->y = NAN;
  p.instruments[0]->alfa = INFINITY;
  const std::string written = p.cfg_text();
  EXPECT_NE(written.find("0\t[ypos]\n"), std::string::npos) << written;
  EXPECT_NE(written.find("0\t[alfa]\n"), std::string::npos) << written;
}

// read_cfg returns true even when a name was refused or the size limit cut the file, so its result
// does not tell whether saving is possible. The panel remembers that separately, and save_cfg then
// leaves the file as it was, so the part that was not loaded is not lost.
TEST_F(PanelFile, APanelNotReadWholeIsNotSavedOverItsFile) {
  temp_tree tree;
  const std::string kept = "1 [instruments] ..\\x [name] 1 [xpos]";
  tree.file("panels/cockpit/panel.cfg", kept);
  panel p;
  ASSERT_TRUE(p.read_cfg("panels\\cockpit"));
  EXPECT_FALSE(p.save_cfg("panels\\cockpit"));
  EXPECT_TRUE(logged("Failed to save panels\\cockpit\\panel.cfg: the panel file it came from was not read whole"));
  EXPECT_EQ(tree.read("panels/cockpit/panel.cfg"), kept);

  // A file beyond the size bound is read up to it, and not written back either.
  std::string huge = "0 [instruments] ";
  while (huge.size() <= 256 * 1024) huge += "0.5 [unknown_key]\n";
  tree.file("panels/cockpit/panel.cfg", huge);
  ASSERT_TRUE(p.read_cfg("panels\\cockpit"));
  EXPECT_FALSE(p.save_cfg("panels\\cockpit"));
  EXPECT_EQ(tree.read("panels/cockpit/panel.cfg"), huge);

  // A whole read may be saved again.
  tree.file("panels/cockpit/panel.cfg", "1 [instruments] speed [name]");
  // The same panel is used throughout, so this also shows that a complete read lifts the refusal
  // left by the two before it.
  ASSERT_TRUE(p.read_cfg("panels\\cockpit"));
  EXPECT_TRUE(p.save_cfg("panels\\cockpit"));
}

TEST_F(PanelFile, ANewPanelReadsItsDummiesInEverySlot) {
  panel p;
  for (int s = 0; s < panel_bindings::slot_count; ++s) {
    EXPECT_TRUE(p.bindings.is_unbound(s)) << s;
    // Each slot has one value type, and the switch picks the matching accessor, so each unbound
    // slot is read as its own type: false, 0, an empty string or 0.0.
    switch (panel_bindings::type_of(s)) {
      case panel_bindings::value_type::flag: EXPECT_FALSE(p.bindings.flag(s)); break;
      case panel_bindings::value_type::integer: EXPECT_EQ(p.bindings.integer(s), 0); break;
      case panel_bindings::value_type::text: EXPECT_STREQ(p.bindings.text(s), ""); break;
      case panel_bindings::value_type::real: EXPECT_EQ(p.bindings.real(s), 0.0f); break;
    }
  }
  // The binding slots must stay at the very start of a panel. A member placed before bindings, or
  // a first virtual function in panel, would move them and fail here.
  EXPECT_EQ(reinterpret_cast<const void*>(&p), reinterpret_cast<const void*>(&p.bindings.slots[0]));
  EXPECT_EQ(p.adf_slot, -1);
  EXPECT_EQ(p.nav2_slot, -1);
  EXPECT_EQ(p.scale, 1);
  EXPECT_EQ(p.file_scale, 1);
}

}  // namespace
