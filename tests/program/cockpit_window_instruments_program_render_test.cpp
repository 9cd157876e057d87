// A cockpit panel carrying the window instruments, read from the jet's own folder as the bundled
// content lays a panel out: "panel.cfg" there places the panel "dgpanel", whose folder beside it
// lists the aviation radar, HUD, navigation settings, weapons panel, attitude indicator, docking
// and lights instruments. Aboard the jet, "TOGGLE PANEL" shows it; each window draws on the panel
// where its instrument stands, and a click there through the main window reaches it as a user's
// does: the radar zooms out, Navigation Settings selects a navaid, the weapons panel steps to the
// next station, the docking panel's "Gear" moves the gear and the lights panel's "Master"
// switches the cockpit light; the attitude indicator takes the press.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/dialogs.h"
#include "dialogs/weapon_windows.h"
#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "support/program_start.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace cockpit_window_instruments_program {

constexpr int key_p = 'P';

struct placed {
  const char* name;
  float x, y;
};
// Two rows across the panel, the windows a tenth of their own size.
constexpr placed instruments[] = {
    {"dgradar", -0.45f, 0.12f}, {"dghud", -0.15f, 0.12f},    {"dgnav", 0.15f, 0.12f},    {"dgweapon", 0.45f, 0.12f},
    {"dgatti", -0.3f, -0.12f},  {"dgdock", 0.0f, -0.12f},     {"dglights", 0.3f, -0.12f},
};
constexpr float window_scale = 0.1f;

class CockpitWindowInstrumentsProgram : public program_start {
 protected:
  CockpitWindowInstrumentsProgram() {
    windowed_mouse_ = true;
    client_width_ = 640;
    client_height_ = 480;
  }
  std::int32_t frame_interval(int) const override { return 50; }
  std::int32_t draw_interval() const override { return 50; }

  void prepare_folder(const std::filesystem::path& root) override {
    const std::filesystem::path jet = root / "vehicles" / "jet", own = jet / "panels" / "dgpanel";
    std::filesystem::create_directories(own);
    std::ofstream(jet / "panel.cfg") << "dgpanel\t[panel_name]\n1\t[panel_scale]\n0\t[panel_x]\n-0.22\t[panel_y]\n"
                                        "0.72\t[panel_z]\n0\t[panel_alfa]\n0\t[panel_beta]\n0\t[panel_gama]\n";
    std::ofstream cfg(own / "panel.cfg");
    cfg << "0\t[xpos]\n0\t[ypos]\n0\t[zpos]\n1\t[scale]\n" << std::size(instruments) << "\t[instruments]\n";
    for (const placed& p : instruments)
      cfg << "\n" << p.name << "\t[name]\n" << p.x << "\t[xpos]\n" << p.y << "\t[ypos]\n-0.001\t[zpos]\n"
          << window_scale << "\t[scale]\n0\t[alfa]\n0\t[beta]\n0\t[gama]\n";
    cfg.close();
    std::filesystem::copy_file(root / "panels" / "plane" / "panel.x", own / "panel.x");
  }

  // The scene's panel stands in an orthographic view one unit high: the client pixel of a point
  // of one of its windows.
  void panel_pixel(const gui_window* w, float x, float y, int& px, int& py) const {
    const vec3 at = transform_coord({x, y, 0}, w->world);
    const float aspect = static_cast<float>(W) / static_cast<float>(H);
    px = static_cast<int>(std::lround((2 * at.x / aspect + 1) * W / 2));
    py = static_cast<int>(std::lround((1 - 2 * at.y) * H / 2));
  }
  // The window's box on the client area: its rects, and the picture of -1 .. 1 that the HUD,
  // with none, draws.
  void box_of(const gui_window* w, int& x1, int& y1, int& x2, int& y2) const {
    float l = -1, b = -1, r = 1, t = 1;
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* q = w->rect_at(i); q && q->visible) {
        l = std::min(l, q->x1), b = std::min(b, q->y1), r = std::max(r, q->x2), t = std::max(t, q->y2);
      }
    panel_pixel(w, l, t, x1, y1);
    panel_pixel(w, r, b, x2, y2);
  }
  // A press and release of the left button at a point of a window (or of one of its children),
  // through the main window; `picked` tells whether the panel gave the press to that window.
  void click_in(const panel& p, const gui_window* w, float x, float y, bool& picked) {
    int cx = 0, cy = 0;
    panel_pixel(w, x, y, cx, cy);
    const gui_window* top = w;
    while (top->parent) top = top->parent;
    now_ += 1000;
    mouse(msg::mouse_move, 0, cx, cy);
    mouse(msg::left_down, mouse_flag_left, cx, cy);
    picked = p.picked_window > 0 && p.windows[p.picked_window - 1] == top;
    mouse(msg::left_up, 0, cx, cy);
  }
  void click_text(const panel& p, const gui_window* w, const char* text, bool& picked) {
    const gui_rect* r = nullptr;
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* q = w->rect_at(i); q->text && std::strcmp(q->text, text) == 0) r = q;
    ASSERT_NE(r, nullptr) << text;
    click_in(p, w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2), picked);
  }
};

TEST_F(CockpitWindowInstrumentsProgram, ThePanelFromTheJetsFolderOpensDrawsAndWorksEachWindow) {
  step(5);
  vehicle* jet = tab_to_vehicle("jet");
  ASSERT_NE(jet, nullptr);
  ASSERT_STREQ(jet->name, "jet");
  step(2);
  key(key_p);
  step(2);
  ASSERT_TRUE(g_app.show_panel);
  const panel* p = g_scene.cockpit_panel;
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->instrument_count, static_cast<int>(std::size(instruments))) << "the jet's own panel.cfg was read";
  ASSERT_EQ(p->window_count, p->instrument_count);
  auto window_of = [&](const char* name) -> gui_window* {
    for (int k = 0; k < p->window_count; ++k)
      if (const instrument* in = p->instruments[p->window_instrument[k]]; in && std::strcmp(in->name, name) == 0)
        return p->windows[k];
    return nullptr;
  };
  const struct {
    const char* name;
    gui_window_proc proc;
  } expected[] = {{"dgradar", aviation_radar_window_proc},
                  {"dghud", hud_window_proc},
                  {"dgnav", navigation_settings_window_proc},
                  {"dgweapon", weapons_panel_window_proc},
                  {"dgatti", attitude_indicator_window_proc},
                  {"dgdock", docking_panel_window_proc},
                  {"dglights", lights_panel_window_proc}};

  // Drawn where their instruments stand: each window's box changes when the windows are
  // shrunk away to nothing.
  const auto shown = draw();
  std::vector<float> scales;
  for (int i = 0; i < p->instrument_count; ++i) scales.push_back(p->instruments[i]->scale);
  for (int i = 0; i < p->instrument_count; ++i) p->instruments[i]->scale = 1e-4f;
  const auto gone = draw();
  for (int i = 0; i < p->instrument_count; ++i) p->instruments[i]->scale = scales[static_cast<std::size_t>(i)];
  draw();
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    gui_window* w = window_of(e.name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->callback, e.proc);
    EXPECT_EQ(w->parent, nullptr);
    EXPECT_TRUE(w->open) << "in view on the shown panel";
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    box_of(w, x1, y1, x2, y2);
    ASSERT_GT(x2 - x1, 20);
    ASSERT_GT(y2 - y1, 20);
    ASSERT_TRUE(x1 >= 0 && y1 >= 0 && x2 < W && y2 < H) << x1 << " " << y1 << " " << x2 << " " << y2;
    int changed = 0, all = 0;
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x, ++all)
        changed += shown[static_cast<std::size_t>(y * W + x)] != gone[static_cast<std::size_t>(y * W + x)];
    // The HUD's lines over a see-through picture change the least of them.
    EXPECT_GT(changed, all / 50) << "the window draws over its box";
  }

  // Worked through the main window's mouse, as the user clicks the panel.
  bool picked = false;
  const int range = weapon_windows::radar().range_index;
  click_text(*p, window_of("dgradar"), "Z OUT", picked);
  EXPECT_TRUE(picked);
  EXPECT_EQ(weapon_windows::radar().range_index, range + 1) << "Z OUT on the radar";

  gui_window* nav = window_of("dgnav");
  gui_window* list = nav->child_at(1);
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->count_list_lines(), 2);
  const gui_rect* second = nullptr;
  for (int i = 1, n = 0; i <= list->rect_count && !second; ++i)
    if (const gui_rect* r = list->rect_at(i); r->kind == kind_list_line && n++ == 1) second = r;
  ASSERT_NE(second, nullptr);
  click_in(*p, list, 0.5f * (second->x1 + second->x2), 0.5f * (second->y1 + second->y2), picked);
  EXPECT_TRUE(picked);
  EXPECT_EQ(list->selected_list_index(), 1) << "the navaid list's second line";

  const int station = jet->station_selected;
  click_text(*p, window_of("dgweapon"), "NEXT", picked);
  EXPECT_TRUE(picked);
  EXPECT_EQ(jet->station_selected, station + 1);

  const bool gear = jet->gear_down != 0;  // up while it circles the island
  click_text(*p, window_of("dgdock"), "Gear", picked);
  EXPECT_TRUE(picked);
  EXPECT_EQ(jet->gear_down != 0, !gear) << "the docking panel's Gear";

  const bool light = jet->cockpit_light != 0;
  click_text(*p, window_of("dglights"), "Master", picked);
  EXPECT_TRUE(picked);
  EXPECT_EQ(jet->cockpit_light != 0, !light);

  // The attitude indicator's frame takes a press; the HUD, a picture without controls, has
  // nothing to take one with.
  click_in(*p, window_of("dgatti"), 0, 0, picked);
  EXPECT_TRUE(picked);
  step(1);
  draw();
  key(key_p);
  step(1);
}

}  // namespace cockpit_window_instruments_program
