// Instrument plug-ins built from C by the suite (tests/fixtures/plugins), run through the real
// helper program: the calls a library receives and their order, what it paints, its pacing, and
// every way one can fail, each costing one log line and nothing else.
#include "panels/instrument_plugin_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "panels/instrument_plugin_window.h"
#include "panels/panel_slots.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

namespace fs = std::filesystem;

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class InstrumentPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    instrument_plugin::host_program = QUELMAR_RUNTIME_DIR "/quelmar-instrument-host";
    g_app.log_text.clear();
    bindings.bind(panel_slot::speed.index, &speed);
    bindings.bind(panel_slot::throttle.index, &throttle);
  }
  void TearDown() override {
    g_app.log_text.clear();
  }
  // The fixture library as instruments/<folder>/instrument64.so of the program folder.
  void install(const std::string& plugin, const std::string& folder) const {
    fs::path dir = fs::path(tree.root()) / "instruments" / folder;
    fs::create_directories(dir);
    fs::copy_file(fs::path(QUELMAR_TEST_PLUGINS) / plugin / "instrument64.so", dir / "instrument64.so",
                  fs::copy_options::overwrite_existing);
  }
  bool load(instrument_plugin& p, const std::string& name) {
    plugin_handover h;
    h.set(name, &bindings);
    return p.load(h);
  }
  std::string calls() const { return tree.exists("calls.txt") ? tree.read("calls.txt") : std::string(); }
  // A pixel of the last picture as 0xRRGGBB.
  static std::uint32_t pixel(const instrument_plugin& p, int column, int row) {
    return p.picture()[static_cast<std::size_t>(row) * instrument_plugin::width + column] & 0xFFFFFF;
  }

  temp_tree tree;
  panel_bindings bindings;
  float speed = 50;
  float throttle = 0.5f;
};

constexpr std::uint32_t background = 0x000040, bar = 0xFFA000, mark = 0x00FF00;

TEST_F(InstrumentPlugin, TheLibraryIsCalledInOrderWithThePointerClampedToThePad) {
  install("recorder", "dll_recorder");
  {
    instrument_plugin p;
    ASSERT_TRUE(load(p, "dll_recorder")) << g_app.log_text;
    EXPECT_TRUE(p.running());
    p.update();
    p.pick(0, 0);    // the pad's bottom-left corner
    p.move(1, 1);    // its top-right corner
    p.move(2, -1);   // dragged beyond the pad: the nearest edge
    p.move(NAN, 0.5f);
    p.unpick();
  }  // deleting the record unloads the library
  // Exporting both update entries, the library is updated through update_instrument_ex only.
  EXPECT_EQ(calls(),
            "create\nupdate_ex\npick 0.000 0.000\nmove 1.000 1.000\nmove 1.000 0.000\nmove 0.000 0.500\nunpick\n"
            "delete\n");
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(InstrumentPlugin, ThePictureShowsTheBoundValueOfEachUpdateAndThePickedPoint) {
  install("recorder", "dll_recorder");
  instrument_plugin p;
  ASSERT_TRUE(load(p, "dll_recorder"));
  EXPECT_EQ(p.picture().size(), 640u * 480u);
  EXPECT_EQ(pixel(p, 0, 240), 0u);  // black until the first paint
  const std::uint32_t v0 = p.picture_version();
  p.update();
  EXPECT_EQ(p.picture_version(), v0 + 1);
  // The bar is speed x 4 pixels long: 200 at 50 m/s, 400 at 100.
  EXPECT_EQ(pixel(p, 199, 240), bar);
  EXPECT_EQ(pixel(p, 200, 240), background);
  speed = 100;
  p.update();
  EXPECT_EQ(pixel(p, 399, 240), bar);
  EXPECT_EQ(pixel(p, 400, 240), background);
  // y grows upwards: (0.25, 0.75) is column 160, row 120.
  p.pick(0.25f, 0.75f);
  p.update();
  EXPECT_EQ(pixel(p, 160, 120), mark);
  EXPECT_EQ(pixel(p, 160, 360), background);
  // The library wrote through its throttle slot: into its own copy, never into the vehicle.
  EXPECT_EQ(throttle, 0.5f);
}

TEST_F(InstrumentPlugin, EachRecordPacesItsOwnUpdatesOnTheClockItIsGiven) {
  install("recorder", "dll_recorder");
  instrument_plugin a, b;
  ASSERT_TRUE(load(a, "dll_recorder"));
  ASSERT_TRUE(load(b, "dll_recorder"));
  struct step {
    instrument_plugin* record;
    std::int32_t now_ms;
    bool updates;
  };
  const step steps[] = {
      {&a, 1000, true},   // a first update is never held back
      {&b, 1010, true},   // b counts its own time, not a's
      {&a, 1029, false},  // 29 ms
      {&a, 1030, true},   // 30 ms
      {&b, 1039, false},
      {&b, 1040, true},
      {&a, 1001, false},  // the clock went back 29 ms: held
      {&a, 1000, true},   // back 30 ms: updates
  };
  int i = 0;
  for (const step& s : steps) {
    SCOPED_TRACE(i++);
    const std::uint32_t before = s.record->picture_version();
    s.record->frame_update(s.now_ms);
    EXPECT_EQ(s.record->picture_version(), before + (s.updates ? 1 : 0));
  }
}

TEST_F(InstrumentPlugin, ALibraryThatFailsIsLoggedOnceAndNeverCalled) {
  install("no_create", "dll_no_create");
  install("unresolved", "dll_unresolved");
  install("recorder", "dll_recorder");
  fs::create_directories(fs::path(tree.root()) / "instruments" / "dll_missing");
  // A folder outside the program folder, reached through a link inside it.
  temp_tree outside;
  fs::create_directories(fs::path(outside.root()) / "dll");
  fs::copy_file(fs::path(QUELMAR_TEST_PLUGINS) / "recorder" / "instrument64.so",
                fs::path(outside.root()) / "dll" / "instrument64.so");
  fs::current_path(tree.root());  // the outer tree made itself the working folder
  fs::create_directory_symlink(fs::path(outside.root()) / "dll", fs::path(tree.root()) / "instruments" / "dll_out");
  struct failing {
    std::string name;
    std::string log;
  };
  const failing cases[] = {
      {"dll_no_create", "Instrument plug-in dll_no_create has no create_instrument: nothing of it is called\n"},
      {"dll_unresolved", "Instrument plug-in dll_unresolved stopped: "},
      {"dll_missing", "Instrument plug-in dll_missing refused: no library instruments\\dll_missing\\instrument64.so\n"},
      {"dll_absent", "Instrument plug-in dll_absent refused: no library instruments\\dll_absent\\instrument64.so\n"},
      {"..", "Instrument plug-in .. refused: the name is not one plain folder name\n"},
      {"dll/../dll_recorder", "Instrument plug-in dll/../dll_recorder refused: the name is not one plain folder name\n"},
      {"dll\\x", "Instrument plug-in dll\\x refused: the name is not one plain folder name\n"},
      {"", "Instrument plug-in  refused: the name is not one plain folder name\n"},
      {"dll_out",
       "Instrument plug-in dll_out refused: the library instruments\\dll_out\\instrument64.so lies outside the program "
       "folder\n"},
  };
  for (const failing& c : cases) {
    SCOPED_TRACE(c.name);
    g_app.log_text.clear();
    instrument_plugin p;
    EXPECT_FALSE(load(p, c.name));
    EXPECT_FALSE(p.running());
    p.update();
    p.frame_update(5000);
    p.pick(0.5f, 0.5f);
    p.move(0.5f, 0.5f);
    p.unpick();
    p.unload();
    EXPECT_EQ(g_app.log_text.rfind(c.log, 0), 0u) << g_app.log_text;
    EXPECT_EQ(lines(g_app.log_text), 1) << g_app.log_text;
    EXPECT_EQ(calls(), "");
    EXPECT_EQ(pixel(p, 320, 240), 0u);
  }
  // The loader's own words name the symbol that did not resolve.
  instrument_plugin p;
  g_app.log_text.clear();
  load(p, "dll_unresolved");
  EXPECT_NE(g_app.log_text.find("quelmar_nowhere_to_be_found"), std::string::npos) << g_app.log_text;
  // A link that stays inside the program folder is followed.
  fs::create_directory_symlink(fs::path(tree.root()) / "instruments" / "dll_recorder",
                               fs::path(tree.root()) / "instruments" / "dll_alias");
  instrument_plugin alias;
  EXPECT_TRUE(load(alias, "dll_alias")) << g_app.log_text;
}

TEST_F(InstrumentPlugin, ALibraryThatCrashesCostsItsPictureOnly) {
  install("crash_on_pick", "dll_crash");
  instrument_plugin p;
  // Time enough for a sanitizer's report of the fault, in the builds that have one.
  p.call_timeout_ms = 60000;
  ASSERT_TRUE(load(p, "dll_crash"));
  p.update();
  EXPECT_EQ(pixel(p, 320, 240), 0xFFFFFFu);
  p.pick(0.5f, 0.5f);
  EXPECT_FALSE(p.running());
  EXPECT_EQ(g_app.log_text.rfind("Instrument plug-in dll_crash stopped: ended ", 0), 0u) << g_app.log_text;
  EXPECT_EQ(lines(g_app.log_text), 1);
  // Nothing more is called and nothing more is logged; the last picture stays.
  p.update();
  p.frame_update(100000);
  p.unpick();
  p.unload();
  EXPECT_EQ(calls(), "update\n");
  EXPECT_EQ(lines(g_app.log_text), 1);
  EXPECT_EQ(pixel(p, 320, 240), 0xFFFFFFu);
}

TEST_F(InstrumentPlugin, ALibraryThatHangsIsStoppedAfterTheCallTimeout) {
  install("hang_on_update", "dll_hang");
  instrument_plugin p;
  p.call_timeout_ms = 300;
  ASSERT_TRUE(load(p, "dll_hang"));
  p.update();
  EXPECT_FALSE(p.running());
  EXPECT_EQ(g_app.log_text, "Instrument plug-in dll_hang stopped: no answer within 300 ms\n");
  p.update();
  p.unload();
  EXPECT_EQ(lines(g_app.log_text), 1);
}

TEST_F(InstrumentPlugin, TheWindowForwardsItsPadAndPacesOnTheWorldClock) {
  install("recorder", "dll_recorder");
  const std::int32_t saved_now = g_scene_proxie.now_ms;
  {
    gui_window w;
    EXPECT_EQ(plugin_of_window(&w), nullptr);
    open_plugin_window(&w, "dll_recorder", &bindings);
    instrument_plugin* p = plugin_of_window(&w);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->running());
    EXPECT_EQ(p->name(), "dll_recorder");
    // The pad spans the window's -0.5 .. 0.5 each way, (0, 0) at its lower-left corner; a drag
    // beyond it reports the nearest edge.
    EXPECT_TRUE(w.press(-0.49f, -0.4f));
    w.drag_to(0.25f, 0.0f);
    w.drag_to(0.9f, 0.9f);
    w.drag_to(-2.0f, -2.0f);
    w.release();
    for (std::int32_t now : {1000, 1029, 1030}) {
      g_scene_proxie.now_ms = now;
      w.tick();
    }
    // Rebuilding keeps the plug-in.
    w.send(gui_event::open);
    EXPECT_EQ(plugin_of_window(&w), p);
  }  // closing the window deletes the instrument
  g_scene_proxie.now_ms = saved_now;
  EXPECT_EQ(calls(), "create\npick 0.010 0.100\nmove 0.750 0.500\nmove 1.000 1.000\nmove 0.000 0.000\nunpick\nupdate_ex\n"
            "update_ex\ndelete\n");
  EXPECT_EQ(g_app.log_text, "");
}

TEST_F(InstrumentPlugin, AWindowReceivesANameOf45CharactersCutTo39) {
  const std::string name = "dll" + std::string(42, 'x');
  install("recorder", name.substr(0, 39));
  gui_window w;
  open_plugin_window(&w, name, &bindings);
  ASSERT_NE(plugin_of_window(&w), nullptr);
  EXPECT_EQ(plugin_of_window(&w)->name(), name.substr(0, 39));
  EXPECT_TRUE(plugin_of_window(&w)->running()) << g_app.log_text;
}

TEST(PluginHandover, ANameOf40CharactersOrMoreIsCutTo39) {
  struct name_case {
    std::size_t length;
    std::size_t kept;
  };
  for (name_case c : {name_case{0, 0}, {39, 39}, {40, 39}, {45, 39}}) {
    plugin_handover h;
    panel_bindings table;
    h.set(std::string(c.length, 'd'), &table);
    EXPECT_EQ(std::string(h.name), std::string(c.kept, 'd'));
    EXPECT_EQ(h.bindings, &table);
  }
}

}  // namespace
