// The Weather and Time window in the running program on the bundled content: opened from
// Change -> Weather with the mouse, its presets and sliders change the live sky and sea that the
// view draws, the "WEATHER DIALOG" key toggles it, and what it set is what the last position and
// the settings file keep.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/weather/weather_maps.h"
#include "dialogs/weather/weather_windows.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace weather_program_test {

class WeatherProgram : public program_start {
 protected:
  WeatherProgram() {
    windowed_mouse_ = true;
    client_width_ = 800;
    client_height_ = 600;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  void click_middle(const gui_window* w, const gui_rect* r, float dy = 0) {
    click_point(w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2) + dy);
  }
  gui_window* window() const { return g_gui.find_child_by_callback(weather_and_time_window_proc); }
  void choose_line(const gui_window* w, const char* line) {
    const gui_window* list = static_cast<const gui_window*>(w->slots[weather_slots::list]);
    ASSERT_NE(list, nullptr);
    const gui_rect* r = nullptr;
    for (int i = 1; i <= list->rect_count; ++i)
      if (const gui_rect* q = list->rect_at(i); q->text && std::strcmp(q->text, line) == 0) r = q;
    ASSERT_NE(r, nullptr) << line;
    // The list shows the line of the present weather: scrolled with its arrows until the whole
    // line shows.
    const gui_rect* area = list->find_rect(kind_list_area);
    ASSERT_NE(area, nullptr);
    for (int n = 0; n < 20; ++n) {
      if (r->y2 + r->offset_y > area->y2 + 1e-4f)
        click_middle(list, list->find_rect(kind_up_arrow));
      else if (r->y1 + r->offset_y < area->y1 - 1e-4f)
        click_middle(list, list->find_rect(kind_down_arrow));
      else
        break;
    }
    click_middle(list, r, r->offset_y);
    step(1);
  }
  // The thumb of slider i taken with the mouse and let go at the slider's start.
  void drag_to_start(const gui_window* w, int i) {
    const gui_window* s = static_cast<const gui_window*>(w->slots[weather_slots::slider_slot + i]);
    ASSERT_NE(s, nullptr);
    const gui_rect* t = s->find_rect(kind_h_thumb);
    ASSERT_NE(t, nullptr);
    drag_point_to(s, t->x1 + t->offset_x + 0.03f, 0.5f * (t->y1 + t->y2), t->x1 - 0.1f, 0.5f * (t->y1 + t->y2));
    step(1);
  }
  // How far, on average, the upper half of the view lies from a colour (0..255 a channel).
  double distance_above_middle(const std::vector<std::uint32_t>& px, const float rgb[3]) const {
    double sum = 0;
    int n = 0;
    for (int y = H / 8; y < H / 2; y += 2)
      for (int x = 0; x < W; x += 4) {
        const std::uint32_t c = px[static_cast<std::size_t>(y * W + x)];
        const double d[3] = {static_cast<double>((c >> 16) & 0xFF) - 255.0 * rgb[0],
                             static_cast<double>((c >> 8) & 0xFF) - 255.0 * rgb[1],
                             static_cast<double>(c & 0xFF) - 255.0 * rgb[2]};
        sum += std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        ++n;
      }
    return n ? sum / n : 0;
  }
  static int pixels_apart(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
      const int d = std::abs(static_cast<int>((a[i] >> 16) & 0xFF) - static_cast<int>((b[i] >> 16) & 0xFF)) +
                    std::abs(static_cast<int>((a[i] >> 8) & 0xFF) - static_cast<int>((b[i] >> 8) & 0xFF)) +
                    std::abs(static_cast<int>(a[i] & 0xFF) - static_cast<int>(b[i] & 0xFF));
      n += d > 60;
    }
    return n;
  }
};

TEST_F(WeatherProgram, ChangeWeatherSetsTheLiveSkyThatTheViewDraws) {
  ASSERT_TRUE(g_scene_proxie.scenery_loaded) << g_app.log_text;
  step(5);
  draw();
  now_ += 1000;
  choose(1, 2);  // Change -> Weather
  step(1);
  gui_window* w = window();
  ASSERT_NE(w, nullptr) << "Change -> Weather opens the window";
  ASSERT_TRUE(w->open);
  draw();

  choose_line(w, "Clear");
  const rain& drops = *g_scene.sky.drop_layer;
  EXPECT_FLOAT_EQ(drops.get_intensity(), 0);
  EXPECT_FLOAT_EQ(g_scene_proxie.fog_air, 25000);
  w->open = false;  // out of the picture while the view is compared
  step(2);
  const std::vector<std::uint32_t> clear_a = draw();
  const std::vector<std::uint32_t> clear_b = draw();
  w->open = true;
  choose_line(w, "Rain");
  EXPECT_FLOAT_EQ(drops.get_intensity(), 1);
  EXPECT_EQ(g_scene.sky.thunder, 0);
  w->open = false;
  step(2);
  const std::vector<std::uint32_t> rain_a = draw();
  // The drops add pixels that two clear frames in a row do not differ by.
  EXPECT_GT(pixels_apart(clear_b, rain_a), pixels_apart(clear_a, clear_b) + 200);

  // Visibility down to its start: the far view fades into the fog.
  w->open = true;
  const float fog[3] = {g_scene_proxie.fog_color[0], g_scene_proxie.fog_color[1], g_scene_proxie.fog_color[2]};
  const double before = distance_above_middle(rain_a, fog);
  drag_to_start(w, ws_visibility);
  EXPECT_FLOAT_EQ(g_scene_proxie.fog_air, 128);
  w->open = false;
  step(2);
  const std::vector<std::uint32_t> foggy = draw();
  const float fog_now[3] = {g_scene_proxie.fog_color[0], g_scene_proxie.fog_color[1], g_scene_proxie.fog_color[2]};
  EXPECT_LT(distance_above_middle(foggy, fog_now), 0.6 * before) << "far pixels turn toward the fog colour";
  w->open = true;

  // What the window set is what the last position and the settings file keep.
  click_button(w, "Show Cloud Layer");
  step(1);
  EXPECT_FALSE(g_app.show_cloud_layer);
  const std::string situation = g_scene.situation_text(nullptr);
  EXPECT_NE(situation.find("128.00\t[fog_air]"), std::string::npos) << situation;
  EXPECT_NE(situation.find("0.50\t[low_clouds]"), std::string::npos) << situation;
  const std::string settings = g_scene.settings_text();
  const std::size_t at = settings.find("[show_cloud_layer]");
  ASSERT_NE(at, std::string::npos) << settings;
  const std::size_t line = settings.rfind('\n', at);
  EXPECT_EQ(settings.substr(line + 1, 1), "0") << settings.substr(line + 1, at - line);

  // The "WEATHER DIALOG" key closes the window and opens it again.
  key(87);
  step(1);
  EXPECT_FALSE(window()->open);
  key(87);
  step(1);
  EXPECT_TRUE(window()->open);
}

}  // namespace weather_program_test
