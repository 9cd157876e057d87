// The settings windows in the running program on the bundled situation, each opened from its menu
// and worked with the main window's mouse messages: Graphics' "Show Waves" flattens the sea,
// Water's wind speed raises the waves while the wave worker is held, Sound's wind volume reaches
// the wind's source, Video's "External Map" opens that window and its "Anti Aliasing" resets the
// device with the scene intact, Land's loading distance rebuilds the objects behind the loading
// screen, and what they set is written to "qmr.ini" and read back from it, also by the next start.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "dialogs/settings/settings_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/audio.h"
#include "platform/files.h"
#include "platform/window.h"
#include "program/program.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace settings_program_test {

class SettingsProgram : public program_start {
 protected:
  SettingsProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  void SetUp() override {
    terrain& t = g_scene.terrain;
    saved_flags_ = {t.use_waves, t.use_refrac, t.use_refmap};
    saved_ints_ = {g_sound_manager.volume_wind, g_app.sleep_time, g_scene.num_anchors, g_app.color_scheme};
    saved_anchor_ = g_scene.size_anchor;
    saved_anti_aliasing_ = g_app.use_anti_aliasing;
    program_start::SetUp();
  }
  void TearDown() override {
    if (g_app.map_window) {
      g_app.use_external_map = false;
      g_app.create_external_windows();
    }
    program_start::TearDown();
    // The globals outlive the program's run: the next test starts from what this one found.
    terrain& t = g_scene.terrain;
    t.use_waves = saved_flags_[0], t.use_refrac = saved_flags_[1], t.use_refmap = saved_flags_[2];
    g_sound_manager.volume_wind = saved_ints_[0], g_app.sleep_time = saved_ints_[1];
    g_scene.num_anchors = saved_ints_[2], g_app.color_scheme = saved_ints_[3];
    g_scene.size_anchor = saved_anchor_;
    g_app.use_anti_aliasing = saved_anti_aliasing_;
  }
  std::array<bool, 3> saved_flags_{};
  std::array<int, 4> saved_ints_{};
  float saved_anchor_ = 0;
  bool saved_anti_aliasing_ = true;
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  // The window a menu entry opened, laid out by a drawn frame.
  gui_window* open_from_menu(int menu, int entry, gui_window_proc proc) {
    draw();  // the menus laid out where the pointer finds them
    now_ += 1000;
    choose(menu, entry);
    step(1);
    draw();
    gui_window* w = g_gui.find_child_by_callback(proc);
    return w && w->open ? w : nullptr;
  }
  // The slider under the caption that starts with `start`, dragged with the mouse to a position.
  void drag_slider(const gui_window* w, const char* start, float to) {
    const gui_rect* c = nullptr;
    for (int i = 1; i <= w->rect_count && !c; ++i)
      if (const gui_rect* q = w->rect_at(i); q->text && std::strncmp(q->text, start, std::strlen(start)) == 0) c = q;
    ASSERT_NE(c, nullptr) << start;
    const gui_window* s = nullptr;
    // Under its caption, or beside its label on the same row.
    for (int i = 1; i <= w->child_count && !s; ++i)
      if (const gui_window* k = w->child_at(i);
          k->style == style_slider_h && (std::abs(k->frame_corners[3] - c->y1) < 0.001f ||
                                         std::abs(k->frame_corners[1] - c->y1) < 0.001f))
        s = k;
    ASSERT_NE(s, nullptr) << start;
    const gui_rect* t = s->find_rect(kind_h_thumb);
    const float x = t->x1 + t->offset_x + 0.03f, y = (t->y1 + t->y2) / 2;
    const float dx = (to - s->slider_value()) / t->value_scale;
    drag_point_to(w, x, y, x + dx, y);
  }
  // The sea's heights at a few points around the camera, lowest and highest.
  static void sea_span(float& low, float& high) {
    low = 1e9f, high = -1e9f;
    const mat4& cam = g_scene.main_camera.world;
    for (int i = 0; i < 16; ++i) {
      float h = 0;
      g_scene.terrain.sea::height_at(cam.m[3][0] + 3.7f * static_cast<float>(i), cam.m[3][2] + 2.3f * static_cast<float>(i), &h);
      low = std::min(low, h);
      high = std::max(high, h);
    }
  }
};

TEST_F(SettingsProgram, ShowWavesClearedFromOptionsGraphicsFlattensTheSea) {
  step(5);
  draw();
  ASSERT_TRUE(g_scene_proxie.waves_on) << "the bundled situation starts low over the sea";
  float low = 0, high = 0;
  sea_span(low, high);
  ASSERT_GT(high - low, 0.01f);
  gui_window* w = open_from_menu(5, 5, graphic_settings_window_proc);  // Options -> Graphics
  ASSERT_NE(w, nullptr);
  click_button(w, "Show Waves");
  step(2);
  draw();
  EXPECT_FALSE(g_scene.terrain.use_waves);
  EXPECT_FALSE(g_scene_proxie.waves_on);
  sea_span(low, high);
  EXPECT_FLOAT_EQ(low, high);
}

TEST_F(SettingsProgram, WindSpeedFromChangeWaterRaisesTheWavesWhileTheWorkerIsHeld) {
  step(5);
  draw();
  const float before = g_scene.terrain.actual_wave_height;
  gui_window* w = open_from_menu(1, 6, water_settings_window_proc);  // Change -> Water
  ASSERT_NE(w, nullptr);
  step(1);
  EXPECT_TRUE(g_scene.terrain.worker_paused());
  drag_slider(w, "Wind Speed", 200);
  EXPECT_NEAR(g_scene_proxie.wind_speed, 20, 0.05f);
  step(2);
  draw();
  EXPECT_NEAR(g_scene.terrain.wave_height, 5, 0.05f);
  EXPECT_GT(g_scene.terrain.actual_wave_height, before * 1.5f);
  // Esc closes it and the worker runs again.
  key(vk::escape);
  EXPECT_EQ(g_gui.find_child_by_callback(water_settings_window_proc), nullptr);
  EXPECT_TRUE(g_scene.terrain.worker_enabled);
  step(2);
  // The worker sleeps only while there are no waves to make (the camera high or inland).
  EXPECT_EQ(g_scene.terrain.worker_paused(), !g_scene_proxie.waves_on);
}

TEST_F(SettingsProgram, WindVolumeFromOptionsSoundReachesTheWindsSource) {
  step(2);
  sound_buffer* wind = g_scene.sounds[0];
  ASSERT_TRUE(wind && wind->buffer) << "the null sound device holds the wind";
  gui_window* w = open_from_menu(5, 2, sound_properties_window_proc);  // Options -> Sound
  ASSERT_NE(w, nullptr);
  drag_slider(w, "Wind Volume", 155);
  // The mouse moves by whole pixels: a pixel is about 15 hundredths of a decibel.
  EXPECT_NEAR(g_sound_manager.volume_wind, -1000, 20);
  EXPECT_NEAR(wind->buffer->gain(), platform::gain_from_volume(g_sound_manager.volume_wind), 1e-4f);
  EXPECT_GT(wind->buffer->gain(), platform::gain_from_volume(-1500));  // louder than it started
}

TEST_F(SettingsProgram, WhatTheWindowsSetIsSavedAndReadBack) {
  step(2);
  gui_window* video = open_from_menu(5, 1, video_graphics_window_proc);  // Options -> Video
  ASSERT_NE(video, nullptr);
  click_button(video->child_at(2), "Navy Blue");  // the scheme list: the menus rebuilt, the window again
  step(1);
  draw();
  EXPECT_EQ(g_app.color_scheme, 1);
  video = g_gui.find_child_by_callback(video_graphics_window_proc);
  ASSERT_TRUE(video && video->open);
  click_button(video, "External Map");
  click_button(video, "Accept");
  step(1);
  EXPECT_TRUE(g_app.use_external_map);
  EXPECT_NE(g_app.map_window, nullptr) << "the external map's window exists";

  gui_window* graphic = open_from_menu(5, 5, graphic_settings_window_proc);
  ASSERT_NE(graphic, nullptr);
  click_button(graphic, "Show Waves");
  ASSERT_FALSE(g_scene.terrain.use_waves);
  drag_slider(graphic, "CPU Sleep", 102);  // 20 ms
  key(vk::escape);  // out of the menus' way
  gui_window* sound = open_from_menu(5, 2, sound_properties_window_proc);
  ASSERT_NE(sound, nullptr);
  drag_slider(sound, "Wind Volume", 55);  // -2000
  key(vk::escape);
  gui_window* land = open_from_menu(1, 7, land_settings_window_proc);  // Change -> Land
  ASSERT_NE(land, nullptr);
  g_scene_proxie.camera_altitude = g_scene_proxie.max_objects_alt + 1000;  // nothing to rebuild
  drag_slider(land, "Loading Distance", 150);  // 15000 m: 14 anchors
  EXPECT_EQ(g_scene.num_anchors, 14);
  // Whole pixels of the mouse: near the positions aimed at.
  EXPECT_NEAR(g_sound_manager.volume_wind, -2000, 20);
  EXPECT_NEAR(g_app.sleep_time, 20, 1);
  const int volume = g_sound_manager.volume_wind, sleep = g_app.sleep_time;

  g_scene.write_settings();  // as the program's end writes them
  std::string ini;
  ASSERT_TRUE(platform::read_whole_file("qmr.ini", ini));
  for (const std::string& line : {std::string("0\t[use_waves]"), std::to_string(volume) + "\t[volume_wind]",
                                  std::string("1\t[use_external_map]"), std::to_string(sleep) + "\t[sleep_time]",
                                  std::string("14\t[num_anchors]"), std::string("1\t[color_scheme]")})
    EXPECT_NE(ini.find("\n" + line + "\r"), std::string::npos) << line;

  // The next start reads them back.
  g_scene.terrain.use_waves = true;
  g_sound_manager.volume_wind = 0;
  g_app.sleep_time = 0;
  g_scene.num_anchors = 10;
  g_app.color_scheme = 0;
  g_scene.read_settings();
  EXPECT_FALSE(g_scene.terrain.use_waves);
  EXPECT_EQ(g_sound_manager.volume_wind, volume);
  EXPECT_EQ(g_app.sleep_time, sleep);
  EXPECT_EQ(g_scene.num_anchors, 14);
  EXPECT_EQ(g_app.color_scheme, 1);
}

// "Anti Aliasing" cleared and accepted: the device is reset with a back buffer of one sample,
// set again: of four; the textures, buffers and shaders live in the one GL context the reset
// keeps, so each frame after draws the same scene as before.
TEST_F(SettingsProgram, AntiAliasingAcceptedRebuildsTheBackBufferAndTheSceneStillDraws) {
  step(2);
  if (!g_app.can_antialias) GTEST_SKIP() << "the GL driver offers no 4-sample buffers";
  ASSERT_TRUE(g_app.use_anti_aliasing);
  ASSERT_EQ(g_app.device->params().multisample, 4);
  // The picture's mean colour in a band of sky (with the clouds and the island's slopes) and a
  // band of sea below the horizon, clear of the menu bar, the gauges and the message lines.
  auto bands = [this] {
    step(1);
    const std::vector<std::uint32_t> px = draw();
    std::array<double, 6> mean{};
    const int rows[2][2] = {{H / 10, 45 * H / 100}, {52 * H / 100, 62 * H / 100}};
    for (int b = 0; b < 2; ++b) {
      for (int y = rows[b][0]; y < rows[b][1]; ++y)
        for (int x = 0; x < 85 * W / 100; ++x) {
          const std::uint32_t p = px[static_cast<std::size_t>(y * W + x)];
          for (int c = 0; c < 3; ++c) mean[static_cast<std::size_t>(3 * b + c)] += (p >> (16 - 8 * c)) & 255;
        }
      for (int c = 0; c < 3; ++c)
        mean[static_cast<std::size_t>(3 * b + c)] /= static_cast<double>(rows[b][1] - rows[b][0]) * (85 * W / 100);
    }
    return mean;
  };
  const std::array<double, 6> before = bands();
  for (const int samples : {0, 4}) {
    SCOPED_TRACE(samples);
    gui_window* video = open_from_menu(5, 1, video_graphics_window_proc);  // Options -> Video
    ASSERT_NE(video, nullptr);
    click_button(video, "Anti Aliasing");
    EXPECT_EQ(g_app.use_anti_aliasing, samples != 0);
    click_button(video, "Accept");
    step(1);
    EXPECT_EQ(g_app.present_params.multisample, samples);
    EXPECT_EQ(g_app.device->params().multisample, samples) << "the device reset with the new buffer";
    // Accept in a window spreads it over the display; the test's size back for the comparison.
    set_window_placement(g_app.main_window, 0, 0, client_width_, client_height_);
    for (platform::message m; peek_message(m);) dispatch_message(m);  // the resize, as the main loop takes it
    step(1);
    int w = 0, h = 0;
    client_size(g_app.main_window, w, h);
    ASSERT_EQ(w, W);
    ASSERT_EQ(h, H);
    EXPECT_EQ(g_app.device->params().multisample, samples);
    const std::array<double, 6> after = bands();
    for (std::size_t c = 0; c < after.size(); ++c) EXPECT_NEAR(after[c], before[c], 12) << "channel " << c;
  }
}

// Low over the bay, where objects are shown, a new loading distance rebuilds the object grid
// behind the loading screen: "Loading Objects" painted while it is up, the grid made for the new
// distance, and the screen down again for the next frame.
TEST_F(SettingsProgram, LoadingDistanceRebuildsTheObjectsBehindTheLoadingScreen) {
  step(2);
  draw();
  scene_proxie& wc = g_scene_proxie;
  ASSERT_LT(wc.camera_altitude, wc.max_objects_alt) << "the bundled situation starts low";
  ASSERT_NE(g_scene.anchors, nullptr);
  gui_window* land = open_from_menu(1, 7, land_settings_window_proc);  // Change -> Land
  ASSERT_NE(land, nullptr);
  std::vector<std::string> painted;
  bool screen_up = true;
  const auto saved = wc.paint_loading;
  wc.paint_loading = [&](const char* text) {
    painted.emplace_back(text);
    screen_up = screen_up && g_draw_2d.loading_active;
    if (saved) saved(text);
  };
  drag_slider(land, "Loading Distance", 150);  // 15000 m: 14 anchors a side
  wc.paint_loading = saved;
  EXPECT_EQ(painted, std::vector<std::string>{"Loading Objects"});
  EXPECT_TRUE(screen_up) << "painted on the loading screen";
  EXPECT_FALSE(g_draw_2d.loading_active) << "down again after the rebuild";
  EXPECT_EQ(g_scene.num_anchors, 14);
  EXPECT_EQ(g_scene.anchors->child_count, 14 * 14) << "the grid made for the new distance";
  step(1);
  const std::vector<std::uint32_t> px = draw();
  int lit = 0;
  for (std::uint32_t p : px) lit += (p & 0xFFFFFF) != 0 ? 1 : 0;
  EXPECT_GT(lit, static_cast<int>(px.size()) / 2) << "the scene drawn again";
}

// The values of the windows survive the program's end and its next start: the end writes them
// to "qmr.ini" and the next start on the same folder reads them back, whatever the globals held
// in between.
TEST_F(SettingsProgram, SettingsAreKeptAcrossARestart) {
  step(2);
  gui_window* graphic = open_from_menu(5, 5, graphic_settings_window_proc);  // Options -> Graphics
  ASSERT_NE(graphic, nullptr);
  click_button(graphic, "Show Waves");
  ASSERT_FALSE(g_scene.terrain.use_waves);
  drag_slider(graphic, "CPU Sleep", 102);  // 20 ms
  key(vk::escape);
  gui_window* sound = open_from_menu(5, 2, sound_properties_window_proc);  // Options -> Sound
  ASSERT_NE(sound, nullptr);
  drag_slider(sound, "Wind Volume", 55);  // -2000
  key(vk::escape);
  gui_window* land = open_from_menu(1, 7, land_settings_window_proc);  // Change -> Land
  ASSERT_NE(land, nullptr);
  g_scene_proxie.camera_altitude = g_scene_proxie.max_objects_alt + 1000;  // nothing to rebuild
  drag_slider(land, "Loading Distance", 150);  // 15000 m: 14 anchors
  ASSERT_EQ(g_scene.num_anchors, 14);
  key(vk::escape);
  gui_window* video = open_from_menu(5, 1, video_graphics_window_proc);  // Options -> Video
  ASSERT_NE(video, nullptr);
  click_button(video->child_at(2), "Navy Blue");
  step(1);
  ASSERT_EQ(g_app.color_scheme, 1);
  const int volume = g_sound_manager.volume_wind, sleep = g_app.sleep_time;
  ASSERT_NEAR(volume, -2000, 20);
  ASSERT_NEAR(sleep, 20, 1);

  // Between the runs the globals are changed: only the file can give the values back.
  restart([] {
    g_scene.terrain.use_waves = true;
    g_sound_manager.volume_wind = 0;
    g_app.sleep_time = 0;
    g_scene.num_anchors = 10;
    g_app.color_scheme = 0;
  });
  EXPECT_FALSE(g_scene.terrain.use_waves);
  EXPECT_EQ(g_sound_manager.volume_wind, volume);
  EXPECT_EQ(g_app.sleep_time, sleep);
  EXPECT_EQ(g_scene.num_anchors, 14);
  EXPECT_EQ(g_app.color_scheme, 1);
  step(2);
  draw();
  EXPECT_FALSE(g_scene_proxie.waves_on) << "the restarted sea is flat";
}

}  // namespace settings_program_test
