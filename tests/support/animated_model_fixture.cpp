/*
 * Runs each test against a windowless platform and a device that records its calls as text lines,
 * which the counting helpers then search. Setup and teardown swap the shared application state in
 * and out around the base fixture.
 */
#include "support/animated_model_fixture.h"

#include "platform/gfx/record_device.h"
#include "platform/window.h"
#include "app/d3d_app.h"

void animated_model_test::SetUp() {
  scene_graph_test::SetUp();
  saved_log_ = g_app.log_text;
  g_app.log_text.clear();
  platform::shutdown_windows();
  ASSERT_TRUE(platform::init_windows(platform::window_backend::null));
  platform::register_window_class("main", platform::default_window_proc, 0);
  g_app.main_window = platform::create_window("main", "main", platform::style_overlapped_window, 0, 0, 648, 511);
  gfx::record_config() = gfx::record_adapter_config{};
  g_app.backend = gfx::backend::record;
  ASSERT_TRUE(g_app.create_device());
  // Drops what device creation recorded, so counts cover the test's own calls.
  record().clear_log();
}

void animated_model_test::TearDown() {
  g_app.clear_texture_cache();
  g_app.release_device();
  platform::shutdown_windows();
  g_app.main_window = nullptr;
  // Set outright to GL, whereas the log text gets its saved value back.
  g_app.backend = gfx::backend::gl;
  g_app.caps = gfx::device_caps{};
  g_app.log_text = saved_log_;
  scene_graph_test::TearDown();
}

gfx::device* animated_model_test::g_app_device() { return g_app.device.get(); }

int animated_model_test::count(const std::string& line) {
  int n = 0;
  for (const auto& l : record().log()) n += l == line;
  return n;
}

int animated_model_test::count_prefix(const std::string& prefix) {
  int n = 0;
  // Searching backwards from position 0 can match only at the start: "set" counts "set x" but not
  // "reset".
  for (const auto& l : record().log()) n += l.rfind(prefix, 0) == 0;
  return n;
}

bool animated_model_test::logged(const std::string& text) const { return g_app.log_text.find(text) != std::string::npos; }
