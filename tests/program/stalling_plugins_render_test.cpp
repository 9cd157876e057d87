// Plug-ins that crash, spin or take 10 s a call, in the running program: the bundled start
// aboard the launch with its panel shown, the launch's plug-in gauge and an animal type of the
// situation given a stalling library. The frames are drawn and go on without waiting for them
// (no frame's update takes as long as one call of the sleeping library, let alone the spinning
// one's), each plug-in is stopped with its name on the status line and one log line, and a
// library whose only code runs as it loads never runs it in the program's process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "panels/instrument_plugin_host.h"
#include "scene/scene.h"
#include "scenery/animal_plugin_host.h"
#include "support/program_start.h"
#include "world/scene_proxie.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class StallingPlugins : public program_start, public ::testing::WithParamInterface<const char*> {
 protected:
  void prepare_folder(const fs::path& root) override {
    g_app.log_text.clear();
    saved_show_panel_ = g_app.show_panel;
    const std::string plugin = GetParam();
    // The launch's gauge, and an animal type of the situation, run the stalling library.
    fs::copy_file(fs::path(QUELMAR_TEST_PLUGINS) / plugin / "instrument64.so",
                  root / "instruments" / "dll_gauge" / "instrument64.so", fs::copy_options::overwrite_existing);
    for (const auto& [type, library] : {std::pair{std::string("stalling"), plugin},
                                        std::pair{std::string("loader"), std::string("constructor_only")}}) {
      fs::create_directories(root / "animals" / type);
      fs::copy_file(fs::path(QUELMAR_TEST_ANIMALS) / library / "animal.so", root / "animals" / type / "animal.so");
      std::ofstream(root / "animals" / type / "animal.cfg") << "20 [min_alt] 40 [max_alt] 150 [rmax]\n";
    }
    const fs::path situation = root / "situations" / "Kestrel Bay.txt";
    std::string text = read_text(situation);
    const std::size_t at = text.find("fish_school\t[animal]");
    ASSERT_NE(at, std::string::npos);
    text.insert(at, "stalling\t[animal]\r\nloader\t[animal]\r\n");
    std::ofstream(situation, std::ios::binary) << text;
    root_ = root;
  }
  void TearDown() override {
    program_start::TearDown();
    g_app.show_panel = saved_show_panel_;
  }
  std::int32_t frame_interval(int) const override { return 40; }
  std::int32_t draw_interval() const override { return 40; }

  fs::path root_;
  bool saved_show_panel_ = false;
};

TEST_P(StallingPlugins, TheFrameGoesOnAndEachIsStoppedWithItsNameAndOneLine) {
  // The program's own budgets, on the real clock.
  ASSERT_EQ(instrument_plugin::call_budget_ms, 200);
  ASSERT_EQ(animal_plugin_host::call_budget_ms, 200);
  const std::string gauge = "Instrument plug-in dll_gauge stopped";
  const std::string animal = "Animal plug-in of stalling stopped";
  // The status line in the frame in which each stop was logged, and the frame's number.
  std::string shown[2];
  int stopped_in[2] = {-1, -1};
  double slowest_ms = 0;
  using clock = std::chrono::steady_clock;
  // A drawn frame: the gauge's window is kept up while its panel is in view.
  int frames = 0;
  const auto frame = [&](bool timed) {
    now_ += 40;
    const auto t0 = clock::now();
    g_scene.frame_move();
    const double ms = std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    if (timed) slowest_ms = std::max(slowest_ms, ms);
    for (int k = 0; k < 2; ++k)
      if (stopped_in[k] < 0 && count_of(g_app.log_text, k == 0 ? gauge : animal) > 0) {
        stopped_in[k] = frames;
        shown[k] = g_scene_proxie.status_text;
      }
    g_scene.render();
    ++frames;
  };
  // The panel key shows the launch's panel with its gauge (its models load in that frame).
  ASSERT_NE(g_scene.current_vehicle, nullptr) << g_app.log_text;
  if (!g_app.show_panel) key('P');
  frame(false);
  ASSERT_TRUE(g_app.show_panel);
  ASSERT_NE(g_scene.cockpit_panel, nullptr) << "the launch's panel";
  const auto give_up = clock::now() + std::chrono::seconds(120);
  while (clock::now() < give_up && (stopped_in[0] < 0 || stopped_in[1] < 0)) frame(true);
  // A frame that waited on a plug-in would take its 10 s, or for ever; half of it leaves room
  // for a loaded machine under the sanitizers.
  EXPECT_LT(slowest_ms, 5000) << "the slowest frame update";

  // Each stop names its plug-in on the status line, unless the other stopped in the same frame
  // after it (the line shows one text).
  for (int k = 0; k < 2; ++k) {
    const std::string& name = k == 0 ? gauge : animal;
    const std::string& other = k == 0 ? animal : gauge;
    SCOPED_TRACE(name);
    EXPECT_EQ(count_of(g_app.log_text, name), 1) << g_app.log_text;
    ASSERT_GE(stopped_in[k], 0);
    if (stopped_in[0] == stopped_in[1])
      EXPECT_TRUE(shown[k] == name || shown[k] == other) << shown[k];
    else
      EXPECT_EQ(shown[k], name);
  }
  // A few frames more: nothing more is logged.
  step(10);
  EXPECT_EQ(count_of(g_app.log_text, gauge), 1);
  EXPECT_EQ(count_of(g_app.log_text, animal), 1);
  EXPECT_EQ(count_of(g_app.log_text, "Animal plug-in of loader lacks \"create_animal\""), 1) << g_app.log_text;
  // The library with only load-time code ran it in its helper alone.
  const std::string pids = read_text(root_ / "constructor.txt");
  ASSERT_FALSE(pids.empty());
  for (std::size_t at = 0; at < pids.size(); at = pids.find('\n', at) + 1)
    EXPECT_NE(std::atol(pids.c_str() + at), static_cast<long>(::getpid()));
}

INSTANTIATE_TEST_SUITE_P(Libraries, StallingPlugins,
                         ::testing::Values("crash_on_update", "loop_on_update", "sleep_on_update"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
