// Captions at 1280 x 1024 and at 1280 x 720, where the fonts are rasterised twice and one and a
// half times as large as at 640 x 480 while a window's unit keeps its 320 pixels: each caption is
// measured on the read-back picture (the window drawn with and without its texts) against the
// same caption drawn on the same rect widened across the window. A caption that fits shows its
// whole width inside its rect; a clipped one loses its end glyphs or runs over the edges. The
// lights panel for a boat and for an aircraft (whose first two groups have other names) and its
// title; Navigation Settings' buttons, readouts and labels; the point editors' buttons; the
// weapons panel's list with the widest bundled weapon name; the sails panel's labels, white on its
// dark face, and the four lines of its wind readout; the radar's title; the sonar's header; the
// External Camera's buttons; the Script Manager's readouts; the Graphic Settings' boxes; the
// Select Situation buttons' faces; the situation editor's weather page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/situations/situation_windows.h"
#include "dialogs/weather/weather_windows.h"
#include "gui/camera_overlay.h"
#include "gui/d3d_font.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/naval_radar.h"
#include "navigation/naval_sonar.h"
#include "scene/scene.h"
#include "scene/view_labels.h"
#include "support/gl_fixture.h"
#include "support/window_clicks.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "world/date_value.h"
#include "world/situation.h"

namespace captions_fit_render_test {

// Pixels kept clear of a rect's edges.
constexpr int edge = 3;

class CaptionsFit : public gl_screen_test {
 protected:
  void SetUp() override {
    gl_screen_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_vehicle_ = g_scene.current_vehicle;
    saved_flood_ = g_app.flood_lights;
    g_app.flood_lights = false;
    set_overlay_test_states(*g_app.device, W, H);
    g_draw_2d.alpha_limit = 255;
    root.fit_to_viewport();
    // The text scale as the program's frame leaves it for a window opened by a click (the layouts
    // measure their captions by it), not as whichever test drew last left it.
    saved_text_scale_[0] = g_draw_2d.text_scale_x;
    saved_text_scale_[1] = g_draw_2d.text_scale_y;
    g_draw_2d.update_text_scale();
    g_scene.current_vehicle = &v;
  }
  void TearDown() override {
    if (!g_app.device) return;
    root.shut_down();
    g_scene.current_vehicle = saved_vehicle_;
    g_app.flood_lights = saved_flood_;
    g_draw_2d.text_scale_x = saved_text_scale_[0];
    g_draw_2d.text_scale_y = saved_text_scale_[1];
    for (d3d_font* f : g_draw_2d.font_set_1) f->release_texture();
    for (d3d_font* f : g_draw_2d.font_set_2) f->release_texture();
    g_app.clear_texture_cache();
    gl_screen_test::TearDown();
  }

  std::vector<std::uint32_t> draw() { return draw_window_alone(&root); }
  // A window opened on the root and drawn once (its first draw fills what it shows); null when it
  // did not open.
  gui_window* opened(gui_window_proc proc) {
    root.open_child(proc, 0);
    gui_window* w = root.find_child_by_callback(proc);
    if (w) draw();
    return w;
  }
  // The picture with the rects' texts drawn see-through.
  std::vector<std::uint32_t> draw_without(const std::vector<gui_rect*>& rects) {
    std::vector<int> alpha;
    for (gui_rect* r : rects) alpha.push_back(r->text_color[3]), r->text_color[3] = 0;
    auto px = draw();
    for (std::size_t i = 0; i < rects.size(); ++i) rects[i]->text_color[3] = alpha[i];
    return px;
  }
  // The pixel of a point of the window on this back buffer.
  void pixel_of(const gui_window* w, float x, float y, int& px, int& py) const {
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
  span text_columns(const std::vector<std::uint32_t>& with, const std::vector<std::uint32_t>& without,
                    const gui_window* w, const gui_rect& r, float x1, float x2) const {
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
  // Runs `f` with the window's other rects (but its face and pictures) and its children hidden.
  template <class F>
  void alone(gui_window* w, const gui_rect* b, F f) {
    std::vector<bool> shown;
    for (int i = 1; i <= w->rect_count; ++i) {
      gui_rect* o = w->rect_at(i);
      shown.push_back(o->visible);
      if (o != b && o->kind != kind_background && o->kind != kind_picture) o->visible = false;
    }
    std::vector<bool> open;  // the children (a list) too
    for (int i = 1; i <= w->child_count; ++i) open.push_back(w->child_at(i)->open), w->child_at(i)->open = false;
    f();
    for (int i = 1; i <= w->child_count; ++i) w->child_at(i)->open = open[static_cast<std::size_t>(i - 1)];
    for (int i = 1; i <= w->rect_count; ++i) w->rect_at(i)->visible = shown[static_cast<std::size_t>(i - 1)];
  }
  // Every rect of `rects` shows its whole caption inside its edges (the right one moved in by
  // `right_inset`: a check box's square); the window spans wide_left .. wide_right of its units.
  void expect_captions_fit(gui_window* w, const std::vector<gui_rect*>& rects, float wide_left, float wide_right,
                           float right_inset = 0) {
    const auto with = draw();
    for (gui_rect* b : rects) {
      SCOPED_TRACE(b->text);
      // Looked for from the window's left edge to its right: a caption running over its rect shows.
      const span in_place = text_columns(with, draw_without({b}), w, *b, wide_left, wide_right);
      // The same caption on the rect stretched across the window, alone.
      const float x1 = b->x1, x2 = b->x2;
      b->x1 = wide_left, b->x2 = wide_right;
      span whole;
      alone(w, b, [&] { whole = text_columns(draw(), draw_without({b}), w, *b, wide_left, wide_right); });
      b->x1 = x1, b->x2 = x2;

      int left = 0, right = 0, y = 0;
      pixel_of(w, x1, b->y1, left, y);
      pixel_of(w, x2 - right_inset, b->y1, right, y);
      ASSERT_GT(whole.width(), 10) << "the caption draws";
      EXPECT_NEAR(in_place.width(), whole.width(), 2) << "the whole caption shows";
      EXPECT_GT(in_place.first, left + edge) << "clear of the left edge";
      EXPECT_LT(in_place.last, right - edge) << "clear of the right edge";
    }
  }

  // The pixels where two pictures differ, as a box; empty when they do not.
  struct pixel_box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
    bool meets(const pixel_box& o) const {
      return !empty() && !o.empty() && left <= o.right && o.left <= right && top <= o.bottom && o.top <= bottom;
    }
  };
  pixel_box difference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) const {
    pixel_box box;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * W + x);
        const int d = std::abs(red_of(a[i]) - red_of(b[i])) + std::abs(green_of(a[i]) - green_of(b[i])) +
                      std::abs(blue_of(a[i]) - blue_of(b[i]));
        if (d < 60) continue;
        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
      }
    return box;
  }
  // A box of the window's units on the screen.
  pixel_box pixels_of(const gui_window* w, float x1, float y1, float x2, float y2) const {
    pixel_box box;
    pixel_of(w, x1, y2, box.left, box.top);
    pixel_of(w, x2, y1, box.right, box.bottom);
    return box;
  }
  pixel_box pixels_of(const gui_window* w, const gui_rect& r) const { return pixels_of(w, r.x1, r.y1, r.x2, r.y2); }
  // Whether a pixel is lit as the overlay's texts are (white, or the sonar's green), not the dark
  // faces and the grey rings of the panel pictures under them.
  static bool bright(std::uint32_t c) { return std::max({red_of(c), green_of(c), blue_of(c)}) > 170; }

  gui root;
  vehicle v;

 private:
  vehicle* saved_vehicle_ = nullptr;
  bool saved_flood_ = false;
  float saved_text_scale_[2] = {};
};

TEST_P(CaptionsFit, TheLightsPanelsForEveryVehicleKind) {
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

TEST_P(CaptionsFit, NavigationSettings) {
  gui_window* w = opened(navigation_settings_window_proc);
  ASSERT_NE(w, nullptr);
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

TEST_P(CaptionsFit, ThePointEditorsButtons) {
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

TEST_P(CaptionsFit, TheSailsPanelsLabelsShowAndItsWindReadoutHoldsItsFourLines) {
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
  ASSERT_GT(whole.width(), 50 * H / 1024) << "four lines of text";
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

TEST_P(CaptionsFit, TheWeaponsPanelsListShowsTheWidestBundledWeaponName) {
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

// "MARINE RADAR" at the frame's top above the scope: set to the left of the whole frame, it stood
// in the middle of its height, on the scope.
TEST_P(CaptionsFit, TheRadarsTitleStandsAboveItsScope) {
  gui_window* w = opened(radar_window_proc);
  ASSERT_NE(w, nullptr);
  gui_rect* title = w->find_rect(kind_title_bar);
  ASSERT_NE(title, nullptr);
  ASSERT_STREQ(title->text, "MARINE RADAR");
  const pixel_box text = difference(draw(), draw_without({title}));
  const naval_radar& r = g_naval_radar_child;
  const pixel_box scope = pixels_of(w, r.ppi_left, r.ppi_bottom, r.ppi_right, r.ppi_top);
  const pixel_box frame = pixels_of(w, *title);  // the title bar covers the frame
  ASSERT_FALSE(text.empty()) << "the title draws";
  EXPECT_LT(text.bottom, scope.top) << "above the scope";
  EXPECT_GE(text.top, frame.top);
  EXPECT_GT(text.left, frame.left);
}

// The forward page's header: every text ends before the next column or line, and the bar's
// labels before the bar ("FORWARD" ran across its column's line in a large screen's font).
TEST_P(CaptionsFit, TheSonarsHeaderTextsStayInTheirColumns) {
  root.open_child(sonar_window_proc, 0);
  gui_window* w = root.find_child_by_callback(sonar_window_proc);
  ASSERT_NE(w, nullptr);
  naval_sonar& sonar = g_naval_sonar_child;
  sonar.mode = sonar_forward;
  const auto px = draw();
  const float k = sonar.size;
  const struct {
    float x, bottom, top;  // a column's start or line, and the rows of the texts left of it
  } bounds[] = {{-0.44f, 0.53f, 0.74f}, {-0.3f, 0.53f, 0.74f}, {-0.14f, 0.53f, 0.74f},
                {0.0f, 0.53f, 0.74f},   {0.16f, 0.53f, 0.74f}, {0.34f, 0.53f, 0.74f},
                {0.54f, 0.3f, 0.71f}};
  for (const auto& b : bounds) {
    SCOPED_TRACE(b.x);
    int x = 0, top = 0, bottom = 0;
    pixel_of(w, b.x * k, b.top * k, x, top);
    pixel_of(w, b.x * k, b.bottom * k, x, bottom);
    int lit = 0;
    for (int y = top; y <= bottom; ++y)
      for (int c = x - 3; c <= x - 2; ++c) lit += bright(px[static_cast<std::size_t>(y * W + c)]) ? 1 : 0;
    EXPECT_EQ(lit, 0) << "text reaches the column's edge";
  }
  // The header's texts were drawn (the test looks at something): "SOURCE" in the first row.
  int x = 0, top = 0, bottom = 0;
  pixel_of(w, -0.58f * k, sonar.forward_text_top + 0.04f * k, x, top);
  pixel_of(w, -0.58f * k, sonar.forward_text_top, x, bottom);
  int lit = 0;
  for (int y = top; y <= bottom; ++y)
    for (int c = x; c < x + 40; ++c) lit += bright(px[static_cast<std::size_t>(y * W + c)]) ? 1 : 0;
  EXPECT_GT(lit, 20);
}

// The title stands clear of the top row of buttons.
TEST_P(CaptionsFit, TheLightsPanelsTitleStandsClearOfItsButtons) {
  v.type = vehicle_type::boat;
  gui_window* w = opened(lights_panel_window_proc);
  ASSERT_NE(w, nullptr);
  gui_rect* title = w->find_rect(kind_title_bar);
  ASSERT_NE(title, nullptr);
  const pixel_box text = difference(draw(), draw_without({title}));
  ASSERT_FALSE(text.empty()) << "the title draws";
  int buttons = 0;
  for (int i = 1; i <= w->rect_count; ++i)
    if (const gui_rect* b = w->rect_at(i); b && b->kind == kind_big_button) {
      ++buttons;
      EXPECT_FALSE(text.meets(pixels_of(w, *b))) << b->text;
    }
  EXPECT_EQ(buttons, 7);
}

// The five buttons under the picture are whole and within the window, which is on the screen: in
// a row longer than the window "Stab" stood off a screen narrower than 1600 pixels.
TEST_P(CaptionsFit, TheExternalCamerasButtonsAreWholeAndOnTheScreen) {
  gui_window* w = opened(external_camera_window_proc);
  ASSERT_NE(w, nullptr);
  const gui_rect* pad = w->first_rect();
  std::vector<gui_rect*> buttons;
  for (int i = 1; i <= w->rect_count; ++i)
    if (gui_rect* b = w->rect_at(i); b && b->kind == kind_push_button) buttons.push_back(b);
  ASSERT_EQ(buttons.size(), 5u);
  EXPECT_STREQ(buttons.back()->text, "Stab");
  const float screen_right = g_draw_2d.screen_scale_x;
  EXPECT_LE(transform_coord({pad->x2, 0, 0}, w->world).x, screen_right);
  for (const gui_rect* b : buttons) {
    EXPECT_GE(b->x1, pad->x1) << b->text;
    EXPECT_LE(b->x2, pad->x2) << b->text;
  }
  expect_captions_fit(w, buttons, pad->x1 + 0.02f, pad->x2 - 0.02f);
}

// The elapsed time with the distance, and the weapons line, show whole: on one line the distance
// was cut ("Distance = 0.00 N").
TEST_P(CaptionsFit, TheScriptManagersReadoutsShowWhole) {
  root.open_child(script_manager_window_proc, 0);
  gui_window* w = root.find_child_by_callback(script_manager_window_proc);
  ASSERT_NE(w, nullptr);
  std::vector<gui_rect*> readouts;
  for (int i = 1; i <= w->rect_count; ++i)
    if (gui_rect* r = w->rect_at(i); r && r->kind == kind_label) readouts.push_back(r);
  ASSERT_EQ(readouts.size(), 2u);
  readouts[0]->set_text("Elapsed = 1234.5 Sec   Distance = 12.34 NM");
  readouts[1]->set_text("Weapons Fired = 12   ");
  draw();
  auto lit = [](const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      n += std::abs(red_of(a[i]) - red_of(b[i])) + std::abs(green_of(a[i]) - green_of(b[i])) +
                       std::abs(blue_of(a[i]) - blue_of(b[i])) >= 60
               ? 1
               : 0;
    return n;
  };
  for (gui_rect* r : readouts) {
    SCOPED_TRACE(r->text);
    const auto with = draw(), without = draw_without({r});
    const pixel_box text = difference(with, without);
    const pixel_box box = pixels_of(w, *r);
    ASSERT_FALSE(text.empty());
    EXPECT_GT(text.left, box.left);
    EXPECT_LT(text.right, box.right - edge) << "inside the box";
    EXPECT_LE(text.bottom, box.bottom);
    EXPECT_GE(text.top, box.top);
    // As many of its pixels show as when it has the whole window to itself.
    const float x1 = r->x1, x2 = r->x2, y1 = r->y1;
    r->x1 = -0.9f, r->x2 = 0.9f, r->y1 = -0.99f;
    int whole = 0;
    alone(w, r, [&] { whole = lit(draw(), draw_without({r})); });
    r->x1 = x1, r->x2 = x2, r->y1 = y1;
    EXPECT_NEAR(lit(with, without), whole, whole / 20) << "none of it cut";
  }
}

// Every caption stands left of its box's square, and the two slider captions inside their column.
TEST_P(CaptionsFit, TheGraphicSettingsCaptionsStandBesideTheirBoxes) {
  gui_window* w = opened(graphic_settings_window_proc);
  ASSERT_NE(w, nullptr);
  const gui_rect* frame = w->find_rect(kind_background);
  ASSERT_NE(frame, nullptr);
  std::vector<gui_rect*> boxes, captions;
  for (int i = 1; i <= w->rect_count; ++i)
    if (gui_rect* r = w->rect_at(i); r && r->kind == kind_check_box)
      boxes.push_back(r);
    else if (r && r->kind == kind_label && r->text && r->text[0])
      captions.push_back(r);
  ASSERT_EQ(boxes.size(), 26u);
  ASSERT_EQ(captions.size(), 2u);
  for (const char* t : {"AutoSave Situation", "Render Double Sided"})
    EXPECT_NE(std::find_if(boxes.begin(), boxes.end(), [t](const gui_rect* b) { return std::string(b->text) == t; }),
              boxes.end())
        << t;
  // On its rect stretched across the window, a caption's box moves with the rect's right edge.
  expect_captions_fit(w, boxes, frame->x1 + 0.02f, frame->x2 - 0.02f, 0.07f);
  expect_captions_fit(w, captions, frame->x1 + 0.02f, frame->x2 - 0.02f);
}

// Each caption of the Select Situation window's buttons stands on the button's plain face: the
// picture of "New" (a round badge) stretched over the whole button stood under its caption.
TEST_P(CaptionsFit, TheSituationButtonsCaptionsStandOnTheirPlainFace) {
  gui_window* w = opened(select_situation_window_proc);
  ASSERT_NE(w, nullptr);
  for (const char* caption : {"Close", "Edit", "New", "Start"}) {
    SCOPED_TRACE(caption);
    gui_rect* b = rect_with_text(w, caption);
    ASSERT_NE(b, nullptr);
    const auto with = draw(), without = draw_without({b});
    const pixel_box box = pixels_of(w, *b);
    // The face: the colour most of the button's inner pixels have without the caption.
    std::map<std::uint32_t, int> colours;
    for (int y = box.top + edge; y <= box.bottom - edge; ++y)
      for (int x = box.left + edge; x <= box.right - edge; ++x) ++colours[without[static_cast<std::size_t>(y * W + x)]];
    const std::uint32_t face =
        std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& c) { return a.second < c.second; })
            ->first;
    int caption_pixels = 0, on_face = 0;
    for (int y = box.top; y <= box.bottom; ++y)
      for (int x = box.left; x <= box.right; ++x) {
        const std::size_t i = static_cast<std::size_t>(y * W + x);
        if (with[i] == without[i]) continue;
        ++caption_pixels;
        on_face += colour_near(without[i], face, 12) ? 1 : 0;
      }
    ASSERT_GT(caption_pixels, 20) << "the caption draws";
    EXPECT_GE(on_face, caption_pixels * 95 / 100) << "the caption stands on the plain face";
  }
}

// The weather page in the situation editor: its slider captions and its button show whole in a
// large screen's font, at the widest values a situation gives them.
TEST_P(CaptionsFit, TheSituationEditorsWeatherCaptionsShowWhole) {
  // The sliders' largest values.
  situation& s = g_situation;
  s.set_defaults();
  s.fog_alt = s.cloud_base = 6375;  // "Fog Altitude 20915 ft"
  s.fog_air = 25600;                // "Visibility 25600 m"
  s.wind_speed = 25.5f;
  s.wave_height = 12.75f;
  s.time_offset = encode_date_value(365, 5);  // "Date = 31 / 12 / 2010"
  root.open_child(situation_editor_window_proc, 0);
  gui_window* editor = root.find_child_by_callback(situation_editor_window_proc);
  ASSERT_NE(editor, nullptr);
  gui_window* page = editor->find_child_by_callback(situation_weather_window_proc);
  ASSERT_NE(page, nullptr);
  draw();
  const gui_rect* frame = page->find_rect(kind_marker_box);
  ASSERT_NE(frame, nullptr);
  std::vector<gui_rect*> captions;
  for (int i = 1; i <= page->rect_count; ++i)
    if (gui_rect* r = page->rect_at(i);
        r && r->text && r->text[0] && (r->kind == kind_label || r->kind == kind_wide_picture_button))
      captions.push_back(r);
  ASSERT_GE(captions.size(), 10u);
  expect_captions_fit(page, captions, frame->x1 + 0.01f, frame->x2 - 0.01f);
  s.set_defaults();
}

// The status words ("Paused", the vehicle's name) along the top edge go on left of the windows
// that stand in the upper right corner (drawn over their close boxes they hid them) and of the
// compass ribbon.
TEST_P(CaptionsFit, TheStatusWordsLeaveTheUpperRightWindowsAlone) {
  // The program's root, as a running situation's menu bar holds it.
  const bool saved_tips = g_app.see_tips, saved_paused = g_app.paused, saved_controls = g_app.see_controls;
  const auto saved_style = g_gui.style;
  g_app.see_tips = g_app.paused = g_app.see_controls = true;
  g_gui.style = style_menu_bar;
  std::snprintf(v.name, sizeof v.name, "%s", "launch");
  for (gui_window_proc proc : {weapons_panel_window_proc, external_camera_window_proc}) {
    g_gui.open_child(proc, 0);
    gui_window* w = g_gui.find_child_by_callback(proc);
    ASSERT_NE(w, nullptr);
    SCOPED_TRACE(w->find_rect(kind_title_bar)->text);
    draw_window_alone(w);  // laid out
    const auto with = draw_window_alone(w, [] {
      g_app.device->set_transform(gfx::ts::world, mat4::identity());
      g_draw_2d.update_text_scale();
      draw_view_labels(g_scene, g_scene_proxie, g_draw_2d);
    });
    const auto without = draw_window_alone(w);
    const pixel_box words = difference(with, without);
    ASSERT_FALSE(words.empty()) << "the words draw";
    const gui_rect* close = w->find_rect(kind_close_box);
    ASSERT_NE(close, nullptr);
    pixel_box window;
    for (int i = 1; i <= w->rect_count; ++i) {
      const pixel_box r = pixels_of(w, *w->rect_at(i));
      window.left = std::min(window.left, r.left), window.right = std::max(window.right, r.right);
      window.top = std::min(window.top, r.top), window.bottom = std::max(window.bottom, r.bottom);
    }
    EXPECT_FALSE(words.meets(pixels_of(w, *close))) << "not over the close box";
    EXPECT_LT(words.right, window.left) << "left of the window";
    // Nor on the compass ribbon of the camera's overlay at the top's middle, or its wind marker.
    namespace co = camera_overlay;
    const float top = g_draw_2d.screen_scale_y;
    EXPECT_FALSE(words.meets(pixels_of(&root, -co::compass_reach, top - co::compass_depth, co::compass_reach, top)))
        << "not on the compass ribbon";
    g_gui.close_child(proc);
  }
  g_app.see_tips = saved_tips, g_app.paused = saved_paused, g_app.see_controls = saved_controls;
  g_gui.style = saved_style;
}

INSTANTIATE_TEST_SUITE_P(Screens, CaptionsFit, ::testing::Values(screen_size{1280, 1024}, screen_size{1280, 720}),
                         screen_size_name);

}  // namespace captions_fit_render_test
