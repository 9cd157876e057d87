/*
 * Turns script text into the record of opcodes and parameters and compares it, command by command,
 * with what each text should give. Most tests go through load, which reads a string into the
 * fixture's script and returns a copy of its commands; the others call next_word, number or reset
 * directly, or load by file name from a scripts folder. Input that is cut, held to a range or
 * refused must leave a line in the application log, so the fixture empties that log before each
 * test and restores it afterwards. The last two tests run whole files, the fuzz seeds and the
 * bundled samples, and require that each set together uses every opcode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "../../../fuzz/script_exercise.h"
#include "app/d3d_app.h"
#include "app/text_stream.h"
#include "support/fuzz_seeds.h"
#include "support/temp_tree.h"
#include "vehicle/script/script.h"

namespace {

struct command {
  std::uint32_t opcode;
  // Parameters left out of an expected row are 0, so a row also demands that the loader leaves its
  // unused slots at 0.
  std::array<float, 6> p{};
  bool operator==(const command&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it to show a command readably when
// a comparison fails.
void PrintTo(const command& c, std::ostream* os) {
  *os << "{" << c.opcode;
  for (float v : c.p) *os << " " << v;
  *os << "}";
}

// Copies only the first command_count entries; what lies beyond them in the record is not
// compared.
std::vector<command> commands_of(const script& s) {
  std::vector<command> out;
  for (int i = 0; i < s.command_count; ++i) {
    command c{s.opcodes[i]};
    std::copy(std::begin(s.params[i]), std::end(s.params[i]), c.p.begin());
    out.push_back(c);
  }
  return out;
}

class ScriptLoad : public ::testing::Test {
 protected:
  // An empty log at the start lets logged answer for this test's own loads alone.
  void SetUp() override {
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
  }
  void TearDown() override { g_app.log_text = saved_log_; }
  static bool logged(const std::string& text) { return g_app.log_text.find(text) != std::string::npos; }

  std::vector<command> load(const std::string& text) {
    s->load_text("test.txt", text);
    return commands_of(*s);
  }

  // The record is large; one on the heap, as a vehicle holds it.
  std::unique_ptr<script> s = std::make_unique<script>();

 private:
  std::string saved_log_;
};

TEST_F(ScriptLoad, KeywordsAreFoundInsideWordsInTheTablesOrderAndReadTheirArguments) {
  // Speeds are stored multiplied by this factor, about 1.687, so "speed 20" is expected as about
  // 33.7. The comparison is exact, so the factor is worked out in float here.
  const float knots = 3.28084f / 1.945f;
  struct row {
    const char* text;
    std::vector<command> expected;
  };
  // A keyword counts wherever it stands inside a word: "going" holds "go", "unfold" holds "fold"
  // and "none" holds "on". Where several fit, the table's order decides, so "disengaged" gives 3
  // and not the 2 of engage. A word that is no argument of the current command is tried as the
  // next command: "fly bomb 2" gives a bare 6, then 7 with its 2. "fly waypoint 5" stores 0
  // because waypoints are letters, B being 2.
  const row rows[] = {
      {"TakeOff", {{1}}},
      {"landing", {{8}}},
      {"going", {{6}}},
      {"unfold on", {{33, {1}}}},
      {"disengaged", {{3}}},
      {"light on", {}},
      {"lights none", {{15, {1}}}},
      {"lights off", {{15, {2}}}},
      {"lights dim horn", {{15, {0}}, {16}}},
      // Every optional slot of engage passes the next command's word on.
      {"engage\nfly ahead", {{2}, {6}}},
      {"engage all air range 5 fire 2", {{2, {2, 3, 5, 2}}}},
      {"engage me fire 1.5", {{2, {1, 0, 0, 1.5f}}}},
      {"engage sea range 3", {{2, {0, 2, 3, 0}}}},
      {"until 5", {{4, {0, 5}}}},
      {"until time 2", {{4, {2, 2}}}},
      {"until fuel 0.25", {{4, {5, 0.25f}}}},
      {"fly waypoint B speed 20", {{6, {2, 2, 0, 20 * knots}}}},
      {"fly waypoint 5", {{6, {2, 0}}}},
      {"fly heading 270 altitude 3000", {{6, {1, 270, 0, 3000}}}},
      {"sail position -1.5 50.25", {{6, {3, -1.5f, 50.25f}}}},
      {"go origin altitude 500", {{6, {4, 0, 0, 500}}}},
      {"fly airport", {{6, {5}}}},
      {"fly enemy speed 10", {{6, {6, 0, 0, 10 * knots}}}},
      {"fly bomb 2", {{6}, {7, {2}}}},
      {"lights on // switch them on\nhorn", {{15, {1}}, {16}}},
      {"// a whole line of comment with lights on\ndone", {{5}}},
      {"turn left turn right turn back", {{9, {1}}, {9, {2}}, {9, {0}}}},
      {"random 2 45 wait 1.5", {{21, {2, 45}}, {25, {1.5f}}}},
      {"moveto 10 20 90 moveby 100 -50 180", {{26, {10, 20, 90}}, {27, {100, -50, 180}}}},
      {"thrusters 0.5 -0.5 2", {{28, {0.5f, -0.5f, 2}}}},
      {"anchor on dock off engine on", {{23, {1}}, {24, {2}}, {17, {1}}}},
      {"gear on parachute off animation on door on fold off", {{29, {1}}, {30, {2}}, {31, {1}}, {32, {1}}, {33, {2}}}},
      {"stay refuel break repair eject restart respawn verbal on",
       {{10}, {11}, {12}, {13}, {14}, {18}, {22}, {20, {1}}}},
      {"Hello there, no command here", {}},
      {"", {}},
  };
  // Each row loads into the same script, so parameters left over from the text before would show
  // up here.
  for (const row& r : rows) EXPECT_EQ(load(r.text), r.expected) << r.text;
}

TEST_F(ScriptLoad, APushedBackWordIsOfferedAgain) {
  const std::string text = "Alpha BETA";
  text_stream in(text);
  std::string word;
  // While this is true, word still holds a word to be handed out again; next_word then returns it
  // without reading on and sets the flag back to false.
  bool pushed = false;
  s->next_word(in, word, pushed);
  EXPECT_EQ(word, "alpha");
  pushed = true;
  s->next_word(in, word, pushed);
  EXPECT_EQ(word, "alpha");
  EXPECT_FALSE(pushed);
  s->next_word(in, word, pushed);
  EXPECT_EQ(word, "beta");
  // An empty word is how the reader learns that the text has ended.
  s->next_word(in, word, pushed);
  EXPECT_EQ(word, "");
  // A word pushed back at the end of the file still reaches the reader.
  EXPECT_EQ(load("engage fly"), (std::vector<command>{{2}, {6}}));
}

TEST_F(ScriptLoad, PrintKeepsItsLineAsWrittenInSixtyFourSlots) {
  // Print text keeps its capitals, its leading blank and its percent signs, unlike command words,
  // which are lowered. The line end goes, including the carriage return, and an empty print still
  // takes a slot.
  load("print Hello World 100%s\r\nprint\nprint\t%n Tab\n");
  ASSERT_EQ(s->command_count, 3);
  EXPECT_EQ(s->print_count, 3);
  EXPECT_STREQ(s->print_texts[0], " Hello World 100%s");
  EXPECT_STREQ(s->print_texts[1], "");
  EXPECT_STREQ(s->print_texts[2], "\t%n Tab");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s->opcodes[i], script::op_print);
    // The first parameter of a print is the index of its text in print_texts, held as a float.
    EXPECT_EQ(s->params[i][0], static_cast<float>(i));
  }

  // The 65th print is no command: its line reads on as words.
  std::string text;
  for (int i = 0; i < 64; ++i) text += "print line " + std::to_string(i) + "\n";
  text += "print lights on\n";
  const auto loaded = load(text);
  EXPECT_EQ(s->print_count, 64);
  // The 64 prints and one lights command: the last line's "print" adds nothing, and its "lights
  // on" is read as 15 with 1.
  ASSERT_EQ(loaded.size(), 65u);
  EXPECT_EQ(loaded.back(), (command{15, {1}}));
  EXPECT_STREQ(s->print_texts[63], " line 63");
  EXPECT_EQ(s->params[63][0], 63);
}

TEST_F(ScriptLoad, ReadsAtMostTheRecordsCommands) {
  std::string text;
  // Index 1023 is the last slot and the only land, so finding it there shows that the slot is
  // filled and that the six horns after it are dropped.
  for (int i = 0; i < 1030; ++i) text += i == 1023 ? "land\n" : "horn\n";
  const auto loaded = load(text);
  ASSERT_EQ(loaded.size(), 1024u);
  EXPECT_EQ(loaded[1023], (command{8}));
  EXPECT_EQ(s->opcodes[1023], script::op_land);
}

TEST_F(ScriptLoad, AnOverlongWordOrLineLosesTheRestOfItsLineAndReadingGoesOn) {
  const std::string longest(255, 'x'), too_long(256, 'x');
  // 255 characters still fit: the word matches no command, and the horn on the same line is read.
  EXPECT_EQ(load(longest + " horn\n"), (std::vector<command>{{16}}));
  EXPECT_FALSE(logged("longer"));

  // One character more and "lights on" is lost with its line, while the done on the next line is
  // still found.
  EXPECT_EQ(load(too_long + " lights on\ndone"), (std::vector<command>{{5}}));
  EXPECT_TRUE(logged("Script test.txt: a word of 256 characters is longer than 255; the rest of its line is skipped"));

  g_app.log_text.clear();
  EXPECT_EQ(load("// " + too_long + " horn\ndone"), (std::vector<command>{{5}}));
  EXPECT_TRUE(logged("a comment line is longer than 255 characters"));

  g_app.log_text.clear();
  // The text has 206 characters and keeps 127, the blank and 126 letters. The cut part is thrown
  // away and not read as words, so its "horn" makes no command.
  const auto loaded = load("print " + std::string(200, 'a') + " horn\ndone");
  EXPECT_EQ(loaded, (std::vector<command>{{19}, {5}}));
  EXPECT_EQ(std::strlen(s->print_texts[0]), 127u);
  EXPECT_EQ(s->print_texts[0], " " + std::string(126, 'a'));
  EXPECT_TRUE(logged("a print text is longer than 127 characters"));
}

TEST_F(ScriptLoad, NumbersFollowTheDecimalGrammarOnly) {
  struct row {
    const char* word;
    float value;
    bool logged;
  };
  // Reading stops at the first character that does not fit, so "12abc" is 12 and "1e" is 1. Words
  // without a number, and values too small for a float, give 0 silently. The names nan and inf,
  // hexadecimal, and values beyond the float range of about 3.4e38 give 0 with a log entry.
  const row rows[] = {
      {"12", 12, false},       {"12abc", 12, false},  {"-3.5e2x", -350, false}, {".5", 0.5f, false},
      {"5.", 5, false},        {"+7", 7, false},      {"1e", 1, false},         {"2e+1", 20, false},
      {"abc", 0, false},       {"-", 0, false},       {".", 0, false},          {"1e-50", 0, false},
      {"nan", 0, true},        {"inf", 0, true},      {"-infinity", 0, true},   {"0x10", 0, true},
      {"-0x1p3", 0, true},     {"1e39", 0, true},     {"1e400", 0, true},       {"-3.5e38", 0, true},
  };
  for (const row& r : rows) {
    g_app.log_text.clear();
    EXPECT_EQ(s->number(r.word), r.value) << r.word;
    EXPECT_EQ(!g_app.log_text.empty(), r.logged) << r.word;
  }
  // A refused number costs only the parameter: wait and bomb are still commands, with 0.
  EXPECT_EQ(load("wait nan bomb 0x3"), (std::vector<command>{{25}, {7}}));
}

TEST_F(ScriptLoad, NumbersBeyondTheirPhysicalRangeAreHeldWithOneLogLine) {
  // Longitude 500 is held to 360, latitude -95 to -90 and heading 720 to 360. The thrusters 3 and
  // -2 become 1 and 0, while -0.5 is within its range, and a negative kill count becomes 0.
  EXPECT_EQ(load("moveto 500 -95 720 thrusters 3 -0.5 -2 until kills -4"),
            (std::vector<command>{{26, {360, -90, 360}}, {28, {1, -0.5f, 0}}, {4, {4, 0}}}));
  EXPECT_TRUE(logged("test.txt"));
  // The first and last mention of the file are the same one, so six held values give a single
  // line.
  EXPECT_EQ(g_app.log_text.find("test.txt"), g_app.log_text.rfind("test.txt"));
}

TEST_F(ScriptLoad, ResetEmptiesTheRecordAndSetsTheFirstStep) {
  load("print hello\nlights on");
  s->current = 1;
  s->state = 3;
  s->verbal = true;
  s->first_step = false;
  s->pattern_alt[7] = 5;
  std::strcpy(s->status, "Final");
  s->reset();
  // The one field checked here that reset does not set to zero or empty.
  EXPECT_TRUE(s->first_step);
  EXPECT_EQ(s->command_count, 0);
  EXPECT_EQ(s->print_count, 0);
  EXPECT_EQ(s->current, 0);
  EXPECT_EQ(s->state, 0);
  EXPECT_FALSE(s->verbal);
  EXPECT_EQ(s->pattern_alt[7], 0);
  EXPECT_STREQ(s->name, "");
  EXPECT_STREQ(s->status, "");
  EXPECT_STREQ(s->print_texts[0], "");
  // Index 1 held the lights command, so reset must clear the slots themselves and not only the
  // count.
  EXPECT_EQ(s->opcodes[1], 0u);
  EXPECT_EQ(s->params[1][0], 0);
}

TEST_F(ScriptLoad, LoadsByNameFromTheScriptsFolderAndRefusesNamesThatCouldLeaveIt) {
  temp_tree tree;
  tree.file("scripts/patrol.txt", "sail waypoint a\r\nsail waypoint b\r\nrestart\r\n");
  const std::string longest = std::string(35, 'n') + ".txt";  // 39 characters
  tree.file("scripts/" + longest, "horn");
  // A name of 40 characters, one too many. The file exists, as does outside.txt, so a refusal
  // comes from the name and not from a missing file.
  tree.file("scripts/" + longest + "x", "horn");
  tree.file("outside.txt", "horn");

  s->load("patrol.txt");
  EXPECT_STREQ(s->name, "patrol.txt");
  EXPECT_EQ(commands_of(*s), (std::vector<command>{{6, {2, 1}}, {6, {2, 2}}, {18}}));

  s->load(longest);
  EXPECT_EQ(s->name, longest);
  EXPECT_EQ(s->command_count, 1);

  for (const std::string& bad : {longest + "x", std::string("../outside.txt"), std::string("..\\outside.txt"),
                                std::string("sub/patrol.txt"), std::string("*.txt"), std::string("")}) {
    g_app.log_text.clear();
    // A good script is loaded before each bad name, so the empty record afterwards shows that a
    // refusal also discards the script held until then.
    s->load("patrol.txt");
    s->load(bad);
    EXPECT_STREQ(s->name, "") << bad;
    EXPECT_EQ(s->command_count, 0) << bad;
    EXPECT_TRUE(logged("is refused")) << bad;
  }

  // A missing file leaves an empty, nameless script without a command, and says so.
  g_app.log_text.clear();
  s->load("patrol.txt");
  // Confirms that the good load logs nothing, so the line found below comes from the missing file.
  EXPECT_EQ(g_app.log_text, "");
  s->load("missing.txt");
  EXPECT_STREQ(s->name, "");
  EXPECT_EQ(s->command_count, 0);
  EXPECT_TRUE(s->first_step);
  EXPECT_TRUE(logged("Script scripts\\missing.txt cannot be read")) << g_app.log_text;
}

TEST_F(ScriptLoad, TheFuzzSeedsLoadSoundAndTogetherHoldEveryCommand) {
  const auto seeds = fuzz_seeds("vehicle_script");
  ASSERT_FALSE(seeds.empty());
  std::set<std::uint32_t> opcodes;
  for (const auto& seed : seeds) {
    SCOPED_TRACE(seed.name);
    // Puts the seed through the fuzz target's own routine first, then loads it here to collect its
    // opcodes.
    script_fuzz::exercise(seed.bytes);
    s->load_text(seed.name, std::string(seed.bytes.begin(), seed.bytes.end()));
    EXPECT_GT(s->command_count, 0);
    opcodes.insert(s->opcodes, s->opcodes + s->command_count);
  }
  // Opcodes count up from 1, so a set as large as the last opcode holds every one of them.
  EXPECT_EQ(opcodes.size(), script::last_opcode);
  // Input without a single byte has to be handled too.
  script_fuzz::exercise({});
}

// The bundled sample scripts read without a word in the log, run safely, together use every
// command, and each seeds the fuzz target as it stands.
TEST_F(ScriptLoad, TheSampleScriptsReadCleanAndTogetherUseEveryCommand) {
  const std::filesystem::path folder = std::filesystem::path(QUELMAR_RUNTIME_DIR) / "scripts";
  const auto seeds = fuzz_seeds("vehicle_script");
  std::set<std::uint32_t> opcodes;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().filename().string());
    // Binary mode keeps line ends as stored, since the text is compared byte for byte with the
    // seed.
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Needs a seed with the same file name and the same bytes, so a change to a sample script must
    // be made in its seed as well.
    EXPECT_TRUE(std::any_of(seeds.begin(), seeds.end(), [&](const fuzz_seed& seed) {
      return seed.name == entry.path().filename().string() && std::string(seed.bytes.begin(), seed.bytes.end()) == text;
    })) << "not a seed of the fuzz target as it stands";
    g_app.log_text.clear();
    s->load_text(entry.path().filename().string(), text);
    // Any number held to its range, text cut or word skipped would leave a line here.
    EXPECT_EQ(g_app.log_text, "");
    EXPECT_GT(s->command_count, 0);
    opcodes.insert(s->opcodes, s->opcodes + s->command_count);
    script_fuzz::exercise(std::vector<std::uint8_t>(text.begin(), text.end()));
    ++files;
  }
  // Fixes the number of samples, so a script added or removed has to be counted here.
  EXPECT_EQ(files, 7);
  EXPECT_EQ(opcodes.size(), script::last_opcode);
}

}  // namespace
