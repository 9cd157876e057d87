// The bundled panels through the panel module itself, from the runtime folder as the program sees
// it: every panel folder loads its board and all the instruments its file lists, each analog
// instrument with its dial and needle models, and the needles move under their laws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "content/content_files.h"
#include "panels/instrument.h"
#include "panels/instrument_plugin_host.h"
#include "panels/instrument_plugin_window.h"
#include "panels/panel.h"
#include "platform/files.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace {

namespace fs = std::filesystem;

class ContentPanelLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = fs::current_path();
    fs::current_path(QUELMAR_RUNTIME_DIR);
    platform::forget_listings();
    saved_log_ = g_app.log_text;
    g_app.log_text.clear();
  }
  void TearDown() override {
    fs::current_path(previous_);
    platform::forget_listings();
    g_app.log_text = saved_log_;
  }

 private:
  fs::path previous_;
  std::string saved_log_;
};

std::vector<std::string> panel_folders() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(content_test::runtime_path("panels")))
    if (e.is_directory()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ContentPanelLoad, EveryBundledPanelLoadsWithItsInstrumentsAndModels) {
  const std::vector<std::string> names = panel_folders();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    frame* body = nullptr;
    ASSERT_TRUE(create_frame(nullptr, body, "body"));
    panel p;
    std::snprintf(p.name, sizeof p.name, "%s", name.c_str());
    const bool marine = name.rfind("boat", 0) == 0 || name == "sail" || name == "sub" || name == "car";
    p.load(body, marine);
    ASSERT_NE(p.panel_frame, nullptr);
    EXPECT_GT(p.instrument_count, 0);
    EXPECT_TRUE(p.cfg_read_whole);
    for (int i = 0; i < p.instrument_count; ++i) {
      const instrument& in = *p.instruments[i];
      SCOPED_TRACE(in.name);
      EXPECT_NE(in.type, 0) << "a name with a type";
      ASSERT_NE(in.instrument_frame, nullptr);
      if (in.type > 100) continue;  // readouts draw text, not models
      EXPECT_GT(in.needle_count, 0);
      EXPECT_GE(in.instrument_frame->child_count, 2) << "the dial and the first needle";
      for (int k = 0; k < in.needle_count; ++k) {
        ASSERT_NE(in.needles[k]->needle_frame, nullptr);
        EXPECT_GT(in.needles[k]->needle_frame->child_count, 0) << "needle " << k << " has its model";
      }
    }
    // A bound panel moves its needles at the first update 30 ms on.
    float speed = 20;
    p.bindings.bind(18, &speed);
    g_scene_proxie.now_ms = p.last_update_ms + 1000;
    p.frame_move();
    for (int i = 0; i < p.instrument_count; ++i) {
      const instrument& in = *p.instruments[i];
      if (in.type == 8 && in.needle_count > 0) {
        EXPECT_FLOAT_EQ(in.needles[0]->value, 20) << in.name;
      }
    }
    p.unload();
    delete_frame(body);
  }
  EXPECT_EQ(g_app.log_text.find("Failed"), std::string::npos) << g_app.log_text;
}

TEST_F(ContentPanelLoad, TheBoatPanelCarriesTheSampleGaugeWhoseLibraryLoadsFromTheRuntimeFolder) {
  frame* body = nullptr;
  ASSERT_TRUE(create_frame(nullptr, body, "body"));
  instrument_plugin::host_program = std::string(QUELMAR_RUNTIME_DIR) + "/quelmar-instrument-host";
  panel p;
  std::snprintf(p.name, sizeof p.name, "boat");
  p.load(body, true);
  int gauges = 0;
  for (int i = 0; i < p.instrument_count; ++i)
    if (std::string(p.instruments[i]->name) == "dll_gauge") {
      ++gauges;
      EXPECT_EQ(p.instruments[i]->type, instrument::plugin_type);
    }
  EXPECT_EQ(gauges, 1);
  // The program's window table gives the gauge its plug-in window, which has started the library.
  int running = 0;
  for (int k = 0; k < p.window_count; ++k)
    if (const instrument_plugin* in_window = plugin_of_window(p.windows[k])) running += in_window->running();
  EXPECT_EQ(running, 1);

  {
    float speed = 9;
    p.bindings.bind(18, &speed);
    plugin_handover h;
    h.set("dll_gauge", &p.bindings);
    instrument_plugin gauge;
    ASSERT_TRUE(gauge.load(h)) << g_app.log_text;
    ASSERT_TRUE(gauge.settle(60000));
    gauge.update();
    gauge.frame_update(1000);
    ASSERT_TRUE(gauge.settle(60000));
    // The gauge's ring: grey round a dark face.
    EXPECT_EQ(gauge.picture()[40 * instrument_plugin::width + 320] & 0xFFFFFF, 0x969696u);
  }
  p.unload();
  delete_frame(body);
  EXPECT_EQ(g_app.log_text, "");
}

}  // namespace
