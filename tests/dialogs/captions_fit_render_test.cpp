// Captions at 1280 x 1024, where the fonts are rasterised twice as large as at 640 x 480 while a
// window's unit keeps its 320 pixels: each caption is measured on the read-back picture (the
// window drawn with and without its texts) against the same caption drawn on the same rect
// widened across the window. A caption that fits shows its whole width inside its rect; a
// clipped one loses its end glyphs or runs over the edges. The lights panel for a boat and for an
// aircraft (whose first two groups have other names); Navigation Settings' buttons, readouts and
// labels; the point editors' buttons; the weapons panel's list with the widest bundled weapon name;
// the sails panel's labels, white on its dark face, and the four lines of its wind readout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/dialogs.h"
#include "gui/d3d_font.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "support/gl_fixture.h"
#include "support/window_clicks.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_effects.h"

namespace captions_fit_render_test {

constexpr int W = 1280, H = 1024;
// Pixels kept clear of a rect's edges.
constexpr int edge = 3;

class CaptionsFit : public gl_app_test<W, H> {
 protected:
  void SetUp() override {
    gl_app_test::SetUp();
    if (IsSkipped()) return;
    saved_vehicle_ = g_scene.current_vehicle;
    saved_flood_ = g_app.flood_lights;
    g_app.flood_lights = false;
    set_overlay_test_states(*g_app.device, W, H);
    g_draw_2d.alpha_limit = 255;
    root.fit_to_viewport();
    g_scene.current_vehicle = &v;
  }
  void TearDown() override {
    if (!g_app.device) return;
    root.shut_down();
    g_scene.current_vehicle = saved_vehicle_;
    g_app.flood_lights = saved_flood_;
    for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
    for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
    g_app.clear_texture_cache();
    gl_app_test::TearDown();
  }

  std::vector<std::uint32_t> draw() { return draw_window_alone(&root); }
  // The picture with the rects' texts drawn see-through.
  std::vector<std::uint32_t> draw_without(const std::vector<gui_rect*>& rects) {
    std::vector<int> alpha;
    for (gui_rect* r : rects) alpha.push_back(r->text_color[3]), r->text_color[3] = 0;
    auto px = draw();
    for (std::size_t i = 0; i < rects.size(); ++i) rects[i]->text_color[3] = alpha[i];
    return px;
  }
  // The pixel of a point of the window on this back buffer.
  static void pixel_of(const gui_window* w, float x, float y, int& px, int& py) {
    const vec3 ndc = transform_coord(transform_coord({x, y, 0}, w->world), g_app.device->transform(gfx::ts::view));
    px = std::clamp(static_cast<int>(std::lround((ndc.x + 1) * W / 2)), 0, W - 1);
    py = std::clamp(static_cast<int>(std::lround((1 - ndc.y) * H / 2)), 0, H - 1);
  }
  struct span {
    int first = -1, last = -1;
    int width() const { return first < 0 ? 0 : last - first + 1; }
  };
  // The columns between x1 and x2 (the window's units) where the two pictures differ, over the
  // rows of the rect clear of its edges.
  static span text_columns(const std::vector<std::uint32_t>& with, const std::vector<std::uint32_t>& without,
                           const gui_window* w, const gui_rect& r, float x1, float x2) {
    int left = 0, top = 0, right = 0, bottom = 0;
    pixel_of(w, x1, r.y2, left, top);
    pixel_of(w, x2, r.y1, right, bottom);
    span s;
    for (int x = left; x <= right; ++x)
      for (int y = top + edge; y <= bottom - edge; ++y) {
        const std::size_t i = static_cast<std::size_t>(y * W + x);
        const int d = std::abs(red_of(with[i]) - red_of(without[i])) +
                      std::abs(green_of(with[i]) - green_of(without[i])) +
                      std::abs(blue_of(with[i]) - blue_of(without[i]));
        if (d < 60) continue;
        if (s.first < 0) s.first = x;
        s.last = x;
        break;
      }
    return s;
  }
  // Every rect of `rects` shows its whole caption inside its edges; the window spans
  // wide_left .. wide_right of its units.
  void expect_captions_fit(gui_window* w, const std::vector<gui_rect*>& rects, float wide_left, float wide_right) {
    const auto with = draw();
    for (gui_rect* b : rects) {
      SCOPED_TRACE(b->text);
      // Looked for from the window's left edge to its right: a caption running over its rect shows.
      const span in_place = text_columns(with, draw_without({b}), w, *b, wide_left, wide_right);
      // The same caption on the rect stretched across the window, alone.
      const float x1 = b->x1, x2 = b->x2;
      std::vector<bool> shown;
      for (int i = 1; i <= w->rect_count; ++i) {
        gui_rect* o = w->rect_at(i);
        shown.push_back(o->visible);
        if (o != b && o->kind != kind_background && o->kind != kind_picture) o->visible = false;
      }
      std::vector<bool> open;  // the children (a list) too
      for (int i = 1; i <= w->child_count; ++i) open.push_back(w->child_at(i)->open), w->child_at(i)->open = false;
      b->x1 = wide_left, b->x2 = wide_right;
      const auto alone = draw(), alone_without = draw_without({b});
      for (int i = 1; i <= w->child_count; ++i) w->child_at(i)->open = open[static_cast<std::size_t>(i - 1)];
      const span whole = text_columns(alone, alone_without, w, *b, wide_left, wide_right);
      b->x1 = x1, b->x2 = x2;
      for (int i = 1; i <= w->rect_count; ++i) w->rect_at(i)->visible = shown[static_cast<std::size_t>(i - 1)];

      int left = 0, right = 0, y = 0;
      pixel_of(w, x1, b->y1, left, y);
      pixel_of(w, x2, b->y1, right, y);
      ASSERT_GT(whole.width(), 10) << "the caption draws";
      EXPECT_NEAR(in_place.width(), whole.width(), 2) << "the whole caption shows";
      EXPECT_GT(in_place.first, left + edge) << "clear of the left edge";
      EXPECT_LT(in_place.last, right - edge) << "clear of the right edge";
    }
  }

  gui root;
  vehicle v;

 private:
  vehicle* saved_vehicle_ = nullptr;
  bool saved_flood_ = false;
};

TEST_F(CaptionsFit, TheLightsPanelsForEveryVehicleKind) {
  const struct {
    std::int32_t type;
    std::vector<std::string> captions;
  } kinds[] = {
      {vehicle_type::boat,
       {"Mesh Lights", "Source Lights", "Master", "Anchor Light", "Running Light", "Cabin Light", "Flood Lights"}},
      {vehicle_type::airplane,
       {"Mesh Lights", "Source Lights", "Master", "Strobe Light", "Nav Light", "Cabin Light", "Flood Lights"}},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.type);
    v.type = k.type;
    root.open_child(lights_panel_window_proc, 0);
    gui_window* w = root.find_child_by_callback(lights_panel_window_proc);
    ASSERT_NE(w, nullptr);
    draw();  // the first draw names the groups after the vehicle
    std::vector<gui_rect*> buttons;
    for (int i = 1; i <= w->rect_count; ++i)
      if (gui_rect* r = w->rect_at(i); r && r->kind == kind_big_button) buttons.push_back(r);
    std::vector<std::string> shown;
    for (const gui_rect* b : buttons) shown.emplace_back(b->text ? b->text : "");
    EXPECT_EQ(shown, k.captions);
    expect_captions_fit(w, buttons, -0.68f, 0.68f);
    root.close_child(lights_panel_window_proc);
  }
}

TEST_F(CaptionsFit, NavigationSettings) {
  root.open_child(navigation_settings_window_proc, 0);
  gui_window* w = root.find_child_by_callback(navigation_settings_window_proc);
  ASSERT_NE(w, nullptr);
  draw();
  std::vector<gui_rect*> captioned;
  std::vector<std::string> texts;
  for (int i = 1; i <= w->rect_count; ++i)
    if (gui_rect* r = w->rect_at(i); r && r->text && r->text[0] && r->kind != kind_title_bar) {
      captioned.push_back(r);
      texts.emplace_back(r->text);
    }
  // Every row's label, readout and button, and the two buttons under them.
  for (const char* t :
       {"ADF", "NAV 1", "NAV 2", "DME 1/2", "000.00", "<< Select", "0.0 nm", "Calibrate Gyro/ADF", "Reset"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  expect_captions_fit(w, captioned, -0.71f, 0.71f);
}

TEST_F(CaptionsFit, ThePointEditorsButtons) {
  const struct {
    gui_window_proc proc;
    float half_width;
    int buttons;
  } editors[] = {{bounding_box_window_proc, 0.6f, 3}, {docking_points_window_proc, 0.6f, 1},
                 {vehicle_views_window_proc, 0.8f, 6}};
  for (const auto& e : editors) {
    root.open_child(e.proc, 0);
    gui_window* w = root.find_child_by_callback(e.proc);
    ASSERT_NE(w, nullptr);
    SCOPED_TRACE(w->find_rect(kind_title_bar)->text);
    draw();
    std::vector<gui_rect*> buttons;
    for (int i = 1; i <= w->rect_count; ++i)
      if (gui_rect* r = w->rect_at(i); r && r->kind == kind_wide_picture_button) buttons.push_back(r);
    EXPECT_EQ(static_cast<int>(buttons.size()), e.buttons);
    expect_captions_fit(w, buttons, -e.half_width + 0.02f, e.half_width - 0.02f);
    root.close_child(e.proc);
  }
}

TEST_F(CaptionsFit, TheSailsPanelsLabelsShowAndItsWindReadoutHoldsItsFourLines) {
  v.air_velocity = {0, 0, 5.83f};
  v.wind_angle = -1.2f;
  root.open_child(sails_panel_window_proc, 0);
  gui_window* w = root.find_child_by_callback(sails_panel_window_proc);
  ASSERT_NE(w, nullptr);
  draw();  // the first draw reads the vehicle
  std::vector<gui_rect*> labels;
  gui_rect* readout = nullptr;
  for (int i = 1; i <= w->rect_count; ++i)
    if (gui_rect* r = w->rect_at(i); r && r->kind == kind_label)
      labels.push_back(r);
    else if (r && r->kind == kind_text_area)
      readout = r;
  ASSERT_EQ(labels.size(), 6u) << "two notes and the four sliders' names";
  ASSERT_NE(readout, nullptr);
  ASSERT_STREQ(readout->text, "Apparent\nWind\n11.34 kts\nFrom 068~");

  // Each label stands out from the panel's dark face: its glyphs differ from the face under them
  // by far more than a dark caption does.
  const auto with = draw();
  for (gui_rect* l : labels) {
    SCOPED_TRACE(l->text);
    const auto without = draw_without({l});
    int left = 0, top = 0, right = 0, bottom = 0;
    pixel_of(w, l->x1, l->y2, left, top);
    pixel_of(w, l->x2, l->y1, right, bottom);
    int strongest = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * W + x);
        strongest = std::max(strongest, std::abs(red_of(with[i]) - red_of(without[i])) +
                                            std::abs(green_of(with[i]) - green_of(without[i])) +
                                            std::abs(blue_of(with[i]) - blue_of(without[i])));
      }
    EXPECT_GT(strongest, 400);
  }
  expect_captions_fit(w, labels, -0.78f, 0.78f);

  // The readout's rows in place against the same text in the box stretched down to the frame's
  // bottom, alone: its last line shows whole, clear of the box's bottom edge.
  auto rows = [&](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int left = 0, top = 0, right = 0, bottom = 0;
    pixel_of(w, readout->x1, readout->y2, left, top);
    pixel_of(w, readout->x2, -1.0f, right, bottom);
    span s;
    for (int y = top + edge; y <= bottom; ++y)
      for (int x = left + edge; x <= right - edge; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * W + x);
        const int d = std::abs(red_of(a[i]) - red_of(b[i])) + std::abs(green_of(a[i]) - green_of(b[i])) +
                      std::abs(blue_of(a[i]) - blue_of(b[i]));
        if (d < 60) continue;
        if (s.first < 0) s.first = y;
        s.last = y;
        break;
      }
    return s;
  };
  const span in_place = rows(draw(), draw_without({readout}));
  const float bottom_edge = readout->y1;
  std::vector<bool> shown;
  for (int i = 1; i <= w->rect_count; ++i) {
    gui_rect* o = w->rect_at(i);
    shown.push_back(o->visible);
    if (o != readout && o->kind != kind_background) o->visible = false;
  }
  for (int i = 1; i <= w->child_count; ++i) w->child_at(i)->open = false;
  readout->y1 = -1.0f;
  const span whole = rows(draw(), draw_without({readout}));
  readout->y1 = bottom_edge;
  for (int i = 1; i <= w->rect_count; ++i) w->rect_at(i)->visible = shown[static_cast<std::size_t>(i - 1)];
  int x = 0, box_bottom = 0;
  pixel_of(w, readout->x1, bottom_edge, x, box_bottom);
  ASSERT_GT(whole.width(), 60) << "four lines of text";
  EXPECT_NEAR(in_place.width(), whole.width(), 2) << "every line shows";
  EXPECT_LT(in_place.last, box_bottom - edge) << "clear of the bottom edge";
  root.close_child(sails_panel_window_proc);
}

// A station that only names its weapon.
struct named_station : weapon_station {
  explicit named_station(std::string n) : name(std::move(n)) {}
  const char* weapon_name() const override { return name.c_str(); }
  std::string name;
};

TEST_F(CaptionsFit, TheWeaponsPanelsListShowsTheWidestBundledWeaponName) {
  // The weapons folders of the laid-out program: any of them can be a vehicle's store.
  std::string widest;
  float widest_width = 0;
  for (const auto& e : std::filesystem::directory_iterator(std::string(QUELMAR_RUNTIME_DIR) + "/weapons")) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    float width = 0, height = 0;
    g_draw_2d.text_extent(name.c_str(), false, width, height);
    if (width > widest_width) widest = name, widest_width = width;
  }
  ASSERT_FALSE(widest.empty());
  // The helicopter's stores, whose second name the list used to cut, and the widest.
  std::vector<std::unique_ptr<named_station>> stations;
  for (const char* name : {"water_drop", "water_bomb", widest.c_str()})
    stations.push_back(std::make_unique<named_station>(name));
  for (std::size_t i = 0; i < stations.size(); ++i) v.stations[i] = stations[i].get();
  v.station_count = static_cast<int>(stations.size());

  root.open_child(weapons_panel_window_proc, 0);
  gui_window* w = root.find_child_by_callback(weapons_panel_window_proc);
  ASSERT_NE(w, nullptr);
  draw();  // the first draw lists the vehicle's stations
  gui_window* list = w->find_child(style_list);
  ASSERT_NE(list, nullptr);
  std::vector<gui_rect*> lines;
  for (int i = 1; i <= list->rect_count; ++i)
    if (gui_rect* r = list->rect_at(i); r && r->kind == kind_list_line) lines.push_back(r);
  ASSERT_EQ(lines.size(), stations.size());
  EXPECT_STREQ(lines.back()->text, widest.c_str());
  // Each name looked for across the whole list, its scroll bar's track too: it shows as wide as
  // the font lays it out (the lines' white area is their contrast, so they are not measured
  // alone on the panel's picture) and ends clear of the track.
  const gui_rect* area = list->find_rect(kind_list_area);
  const gui_rect* track = list->find_rect(kind_track);
  ASSERT_TRUE(area && track);
  const auto with = draw();
  for (gui_rect* line : lines) {
    SCOPED_TRACE(line->text);
    const span in_place = text_columns(with, draw_without({line}), list, *line, area->x1, track->x2);
    float width = 0, height = 0;
    g_draw_2d.text_extent(line->text, false, width, height);
    int left = 0, right = 0, laid_out = 0, y = 0;
    pixel_of(list, area->x1, line->y1, left, y);
    pixel_of(list, area->x1 + width, line->y1, laid_out, y);
    pixel_of(list, area->x2, line->y1, right, y);
    ASSERT_GT(laid_out - left, 40) << "the font lays the name out";
    EXPECT_NEAR(in_place.width(), laid_out - left, 4) << "the whole name shows";
    EXPECT_LT(in_place.last, right - edge) << "clear of the scroll bar";
  }
  root.close_child(weapons_panel_window_proc);
  v.station_count = 0;
  for (std::size_t i = 0; i < stations.size(); ++i) v.stations[i] = nullptr;
}

}  // namespace captions_fit_render_test
