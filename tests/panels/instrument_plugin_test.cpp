// Instrument plug-ins built from C by the suite (tests/fixtures/plugins), run through the real
// helper program: the calls a library receives and their order, what it paints, its pacing, and
// every way one can fail, each costing one log line and nothing else. No call waits for the
// library: requests go out on one frame and their answers are taken on a later one; the tests
// wait for the answers with settle, and judge the budget on a clock of their own.
#include "panels/instrument_plugin_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "panels/instrument_plugin_window.h"
#include "panels/panel_slots.h"
#include "platform/helper_process.h"
#include "support/temp_tree.h"
#include "world/scene_proxie.h"

namespace {

namespace fs = std::filesystem;

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class InstrumentPlugin : public ::testing::Test {
 protected:
  void SetUp() override {
    instrument_plugin::host_program = std::string(QUELMAR_RUNTIME_DIR) + "/quelmar-instrument-host";
    saved_clock_ = instrument_plugin::budget_clock;
    instrument_plugin::budget_clock = [this] { return budget_now; };
    g_app.log_text.clear();
    g_scene_proxie.status_text.clear();
    bindings.bind(panel_slot::speed.index, &speed);
    bindings.bind(panel_slot::throttle.index, &throttle);
  }
  void TearDown() override {
    instrument_plugin::budget_clock = saved_clock_;
    g_app.log_text.clear();
    g_scene_proxie.status_text.clear();
  }
  // The fixture library as instruments/<folder>/instrument64.so of the program folder.
  void install(const std::string& plugin, const std::string& folder) const {
    fs::path dir = fs::path(tree.root()) / "instruments" / folder;
    fs::create_directories(dir);
    fs::copy_file(fs::path(QUELMAR_TEST_PLUGINS) / plugin / "instrument64.so", dir / "instrument64.so",
                  fs::copy_options::overwrite_existing);
  }
  // Loads and waits for the helper's answer.
  bool load(instrument_plugin& p, const std::string& name) {
    plugin_handover h;
    h.set(name, &bindings);
    if (!p.load(h)) return false;
    EXPECT_TRUE(p.settle(60000));
    return p.running();
  }
  // One frame's exchange, seen through: the picture asked for, painted and taken.
  static void paint(instrument_plugin& p) {
    p.update();
    p.frame_update(g_scene_proxie.now_ms);
    EXPECT_TRUE(p.settle(60000));
  }
  // The calls the library noted, once its helper has ended.
  std::string calls_after_unload(instrument_plugin& p) const {
    p.unload();
    EXPECT_TRUE(platform::wait_helpers_retired(60000));
    return calls();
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
  std::int32_t budget_now = 0;

 private:
  std::function<std::int32_t()> saved_clock_;
};

constexpr std::uint32_t background = 0x000040, bar = 0xFFA000, mark = 0x00FF00;

TEST_F(InstrumentPlugin, TheLibraryIsCalledInOrderWithThePointerClampedToThePad) {
  install("recorder", "dll_recorder");
  {
    instrument_plugin p;
    ASSERT_TRUE(load(p, "dll_recorder")) << g_app.log_text;
    paint(p);
    p.pick(0, 0);  // the pad's bottom-left corner
    p.move(1, 1);  // its top-right corner
    EXPECT_TRUE(p.settle(60000));
    p.move(2, -1);  // dragged beyond the pad: the nearest edge
    EXPECT_TRUE(p.settle(60000));
    p.move(0.3f, 0.3f);
    p.move(NAN, 0.5f);  // drags one after the other make one: where the pointer went last
    p.unpick();
  }  // deleting the record unloads the library, once what was asked is passed on
  EXPECT_TRUE(platform::wait_helpers_retired(60000));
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
  // Asked on one frame, the picture is taken on a later one: the last picture shows meanwhile.
  p.update();
  p.frame_update(1000);
  EXPECT_EQ(p.picture_version(), v0);
  ASSERT_TRUE(p.settle(60000));
  EXPECT_EQ(p.picture_version(), v0 + 1);
  // The bar is speed x 4 pixels long: 200 at 50 m/s, 400 at 100.
  EXPECT_EQ(pixel(p, 199, 240), bar);
  EXPECT_EQ(pixel(p, 200, 240), background);
  speed = 100;
  paint(p);
  EXPECT_EQ(pixel(p, 399, 240), bar);
  EXPECT_EQ(pixel(p, 400, 240), background);
  // y grows upwards: (0.25, 0.75) is column 160, row 120.
  p.pick(0.25f, 0.75f);
  EXPECT_TRUE(p.settle(60000));
  paint(p);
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
    ASSERT_TRUE(s.record->settle(60000));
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
      {"dll_unresolved", "Instrument plug-in dll_unresolved cannot be loaded: "},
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
    EXPECT_TRUE(p.settle(60000));
    EXPECT_EQ(calls_after_unload(p), "");
    EXPECT_EQ(g_app.log_text.rfind(c.log, 0), 0u) << g_app.log_text;
    EXPECT_EQ(lines(g_app.log_text), 1) << g_app.log_text;
    // A library that never served is no plug-in stopped: the picture stays as made, and the
    // status line says nothing.
    EXPECT_FALSE(p.stopped());
    EXPECT_EQ(pixel(p, 320, 240), 0u);
    EXPECT_EQ(g_scene_proxie.status_text, "");
  }
  // The loader's own words name the symbol that did not resolve.
  instrument_plugin p;
  g_app.log_text.clear();
  load(p, "dll_unresolved");
  p.settle(60000);
  EXPECT_NE(g_app.log_text.find("quelmar_nowhere_to_be_found"), std::string::npos) << g_app.log_text;
  // A link that stays inside the program folder is followed.
  fs::create_directory_symlink(fs::path(tree.root()) / "instruments" / "dll_recorder",
                               fs::path(tree.root()) / "instruments" / "dll_alias");
  instrument_plugin alias;
  EXPECT_TRUE(load(alias, "dll_alias")) << g_app.log_text;
}

// The dead picture: dark, with a cross along both diagonals.
bool shows_dead_picture(const instrument_plugin& p) {
  const auto at = [&p](int column, int row) {
    return p.picture()[static_cast<std::size_t>(row) * instrument_plugin::width + column] & 0xFFFFFF;
  };
  const std::uint32_t dark = at(320, 60), cross = at(320, 240);
  const auto level = [](std::uint32_t c) { return (c >> 16 & 255) + (c >> 8 & 255) + (c & 255); };
  return level(dark) < 3 * 48 && cross != dark && at(0, 0) == cross && at(639, 0) == cross && at(639, 479) == cross &&
         at(0, 479) == cross && at(20, 240) == dark && (cross >> 16 & 255) > 2 * (cross & 255);
}

TEST_F(InstrumentPlugin, ALibraryThatCrashesOrMissesItsBudgetIsStoppedWithOneLineAndADeadPicture) {
  struct stalling {
    const char* plugin;
    // How the stop comes: the helper ends by itself, or the budget clock runs past 200 ms.
    bool by_budget;
    const char* reason;
  };
  const stalling cases[] = {
      {"crash_on_update", false, "ended "},  // by signal 11, or by the sanitizer's exit
      {"loop_on_update", true, "no answer within 200 ms"},
      {"sleep_on_update", true, "no answer within 200 ms"},
  };
  for (const stalling& c : cases) {
    SCOPED_TRACE(c.plugin);
    const std::string name = std::string("dll_") + c.plugin;
    install(c.plugin, name);
    g_app.log_text.clear();
    g_scene_proxie.status_text.clear();
    instrument_plugin p;
    ASSERT_TRUE(load(p, name)) << g_app.log_text;
    // The first picture is asked for; frames go on without it.
    p.frame_update(1000);
    for (int frame = 1; frame <= 3; ++frame) {
      budget_now += 50;
      p.frame_update(1000 + 16 * frame);
    }
    if (c.by_budget) {
      EXPECT_TRUE(p.running());
      EXPECT_EQ(p.picture()[0], 0xFF000000u);  // the last picture (none yet) shows meanwhile
      budget_now += 51;                         // 201 ms since the request
      p.frame_update(1100);
    } else {
      p.settle(60000);  // until the helper has gone
    }
    EXPECT_FALSE(p.running());
    EXPECT_TRUE(p.stopped());
    const std::string line = "Instrument plug-in " + name + " stopped: " + c.reason;
    EXPECT_EQ(g_app.log_text.rfind(line, 0), 0u) << g_app.log_text;
    EXPECT_EQ(lines(g_app.log_text), 1) << g_app.log_text;
    EXPECT_EQ(g_scene_proxie.status_text, "Instrument plug-in " + name + " stopped");
    EXPECT_TRUE(shows_dead_picture(p));
    // Nothing more is asked or logged.
    const std::uint32_t version = p.picture_version();
    p.update();
    p.pick(0.5f, 0.5f);
    budget_now += 10000;
    p.frame_update(5000);
    EXPECT_TRUE(p.settle(100));
    p.unload();
    EXPECT_EQ(lines(g_app.log_text), 1);
    EXPECT_EQ(p.picture_version(), version);
  }
  // The stalled helpers do not outlive their records.
  EXPECT_TRUE(platform::wait_helpers_retired(60000));
}

TEST_F(InstrumentPlugin, ALibraryWithOnlyLoadTimeCodeRunsItInTheHelperNeverHere) {
  install("constructor_only", "dll_constructor");
  instrument_plugin p;
  EXPECT_FALSE(load(p, "dll_constructor"));
  EXPECT_EQ(g_app.log_text, "Instrument plug-in dll_constructor has no create_instrument: nothing of it is called\n");
  ASSERT_TRUE(tree.exists("constructor.txt"));
  const std::string pids = tree.read("constructor.txt");
  EXPECT_EQ(lines(pids), 1);
  EXPECT_NE(std::atol(pids.c_str()), static_cast<long>(::getpid()));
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
    ASSERT_TRUE(p->settle(60000));
    EXPECT_TRUE(p->running());
    EXPECT_EQ(p->name(), "dll_recorder");
    // The pad spans the window's -0.5 .. 0.5 each way, (0, 0) at its lower-left corner; a drag
    // beyond it reports the nearest edge.
    EXPECT_TRUE(w.press(-0.49f, -0.4f));
    w.drag_to(0.25f, 0.0f);
    ASSERT_TRUE(p->settle(60000));
    w.drag_to(0.9f, 0.9f);
    ASSERT_TRUE(p->settle(60000));
    w.drag_to(-2.0f, -2.0f);
    w.release();
    ASSERT_TRUE(p->settle(60000));
    for (std::int32_t now : {1000, 1029, 1030}) {
      g_scene_proxie.now_ms = now;
      w.tick();
      ASSERT_TRUE(p->settle(60000));
    }
    // Rebuilding keeps the plug-in.
    w.send(gui_event::open);
    EXPECT_EQ(plugin_of_window(&w), p);
  }  // closing the window deletes the instrument
  g_scene_proxie.now_ms = saved_now;
  EXPECT_TRUE(platform::wait_helpers_retired(60000));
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
  EXPECT_TRUE(plugin_of_window(&w)->settle(60000));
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
