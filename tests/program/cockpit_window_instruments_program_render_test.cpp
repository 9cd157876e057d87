// A cockpit panel carrying the window instruments, read from the jet's own folder as the bundled
// content lays a panel out: "panel.cfg" there places the panel "dgpanel", whose folder beside it
// lists the aviation radar, HUD, navigation settings, weapons panel, attitude indicator, docking
// and lights instruments. Aboard the jet, "TOGGLE PANEL" shows it; each window draws on the panel
// where its instrument stands, and a click there through the main window reaches it as a user's
// does: the radar zooms out, Navigation Settings selects a navaid, the weapons panel steps to the
// next station, the docking panel's "Gear" moves the gear and the lights panel's "Master"
// switches the cockpit light; the attitude indicator takes the press. With a VOR receiver on the
// panel too, the island's VOR chosen in Navigation Settings and taken by NAV 1's "<< Select"
// shows its beam in the view, along the radial the receiver's course knob sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/instruments/weapon_windows.h"
#include "gui/gui.h"
#include "gui/overlay_shapes.h"
#include "panels/instrument.h"
#include "panels/navaid_beams.h"
#include "panels/panel.h"
#include "platform/gfx/device.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene_graph/graph_world.h"
#include "support/program_start.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

using namespace platform;

namespace cockpit_window_instruments_program {

constexpr int key_p = 'P';

struct placed {
  const char* name;
  float x, y, scale;
};
// Two rows across the panel, the windows a tenth of their own size; the VOR receiver at its own.
constexpr float window_scale = 0.1f;
constexpr placed instruments[] = {
    {"dgradar", -0.45f, 0.12f, window_scale}, {"dghud", -0.15f, 0.12f, window_scale},
    {"dgnav", 0.15f, 0.12f, window_scale},    {"dgweapon", 0.45f, 0.12f, window_scale},
    {"dgatti", -0.3f, -0.12f, window_scale},  {"dgdock", 0.0f, -0.12f, window_scale},
    {"dglights", 0.3f, -0.12f, window_scale}, {"vor", 0.55f, -0.12f, 1.0f},
};
constexpr int window_instruments = static_cast<int>(std::size(instruments)) - 1;
constexpr int radio_nav1 = 2;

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
          << p.scale << "\t[scale]\n0\t[alfa]\n0\t[beta]\n0\t[gama]\n";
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
  // The n-th (from 0) rect of the window with that text, or of that kind when `text` is null.
  static const gui_rect* nth_rect(const gui_window* w, const char* text, int kind, int n) {
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* q = w->rect_at(i); text ? q->text && std::strcmp(q->text, text) == 0 : q->kind == kind)
        if (n-- == 0) return q;
    return nullptr;
  }
  void click_on(const panel& p, const gui_window* w, const gui_rect* r, bool& picked) {
    ASSERT_NE(r, nullptr);
    click_in(p, w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2), picked);
  }
  void click_text(const panel& p, const gui_window* w, const char* text, bool& picked) {
    const gui_rect* r = nullptr;
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* q = w->rect_at(i); q->text && std::strcmp(q->text, text) == 0) r = q;
    ASSERT_NE(r, nullptr) << text;
    click_in(p, w, 0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2), picked);
  }
  // The scene drawn again as it stands (no frame update between) and read back.
  std::vector<std::uint32_t> redraw() const {
    g_scene.render();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(g_app.device->read_back_buffer(px, w, h), gfx::ok);
    px.resize(static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
    return px;
  }
  // Aboard the jet with the panel shown: the panel, its windows in view.
  const panel* aboard_with_the_panel() {
    step(5);
    vehicle* jet = tab_to_vehicle("jet");
    EXPECT_TRUE(jet && std::strcmp(jet->name, "jet") == 0);
    step(2);
    key(key_p);
    step(2);
    EXPECT_TRUE(g_app.show_panel);
    const panel* p = g_scene.cockpit_panel;
    EXPECT_TRUE(p && p->instrument_count == static_cast<int>(std::size(instruments))) << "the jet's own panel.cfg";
    return p && p->instrument_count == static_cast<int>(std::size(instruments)) ? p : nullptr;
  }
  // How far a colour stands from the beam's, in RGB.
  static float distance_to_beam(std::uint32_t c) {
    const auto channel = [](std::uint32_t v, int shift) { return static_cast<float>((v >> shift) & 255); };
    float d = 0;
    for (int shift : {0, 8, 16}) d += std::pow(channel(c, shift) - channel(navaid_beams::opaque, shift), 2.0f);
    return std::sqrt(d);
  }
  // The client pixels a band of the world covers as the last frame drew it (two pixels more all
  // round): the band from edge a0 - a1 (at its start) to b0 - b1, cut into a hundred pieces so that
  // those partly behind the eye can be left out.
  std::vector<bool> band_mask(const vec3& a0, const vec3& a1, const vec3& b1, const vec3& b0) const {
    camera& c = g_scene.main_camera;
    const mat4 to_clip = c.view_matrix(true) * c.projection;
    auto screen = [&](const vec3& p, float& x, float& y) {
      const vec4 q = transform(p, to_clip);
      if (q.w <= 0.01f) return false;
      x = (q.x / q.w * 0.5f + 0.5f) * static_cast<float>(W);
      y = (0.5f - q.y / q.w * 0.5f) * static_cast<float>(H);
      return true;
    };
    std::vector<bool> mask(static_cast<std::size_t>(W) * static_cast<std::size_t>(H), false);
    constexpr int pieces = 100;
    for (int k = 0; k < pieces; ++k) {
      const float t0 = static_cast<float>(k) / pieces, t1 = static_cast<float>(k + 1) / pieces;
      const vec3 corners[4] = {a0 + (b0 - a0) * t0, a1 + (b1 - a1) * t0, a1 + (b1 - a1) * t1, a0 + (b0 - a0) * t1};
      float x[4], y[4];
      bool front = true;
      for (int i = 0; i < 4; ++i) front = front && screen(corners[i], x[i], y[i]);
      if (!front) continue;
      const int x1 = std::max(0, static_cast<int>(std::floor(std::min({x[0], x[1], x[2], x[3]}))) - 2);
      const int x2 = std::min(W - 1, static_cast<int>(std::ceil(std::max({x[0], x[1], x[2], x[3]}))) + 2);
      const int y1 = std::max(0, static_cast<int>(std::floor(std::min({y[0], y[1], y[2], y[3]}))) - 2);
      const int y2 = std::min(H - 1, static_cast<int>(std::ceil(std::max({y[0], y[1], y[2], y[3]}))) + 2);
      for (int py = y1; py <= y2; ++py)
        for (int px = x1; px <= x2; ++px) {
          const float fx = static_cast<float>(px) + 0.5f, fy = static_cast<float>(py) + 0.5f;
          // Inside the quad (either winding), or within two pixels of its edges.
          bool left = true, right = true;
          for (int i = 0; i < 4; ++i) {
            const int j = (i + 1) % 4;
            const float ex = x[j] - x[i], ey = y[j] - y[i], len = std::hypot(ex, ey);
            if (len <= 0) continue;
            const float side = (ex * (fy - y[i]) - ey * (fx - x[i])) / len;  // signed distance
            left = left && side > -2;
            right = right && side < 2;
          }
          if (left || right) mask[static_cast<std::size_t>(py * W + px)] = true;
        }
    }
    return mask;
  }
  static gui_window* window_of(const panel& p, const char* name) {
    for (int k = 0; k < p.window_count; ++k)
      if (const instrument* in = p.instruments[p.window_instrument[k]]; in && std::strcmp(in->name, name) == 0)
        return p.windows[k];
    return nullptr;
  }
};

TEST_F(CockpitWindowInstrumentsProgram, ThePanelFromTheJetsFolderOpensDrawsAndWorksEachWindow) {
  const panel* p = aboard_with_the_panel();
  ASSERT_NE(p, nullptr);
  vehicle* jet = g_scene.current_vehicle;
  ASSERT_NE(jet, nullptr);
  ASSERT_EQ(p->window_count, window_instruments) << "every instrument but the VOR receiver is a window";
  auto window_of = [&](const char* name) { return CockpitWindowInstrumentsProgram::window_of(*p, name); };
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

TEST_F(CockpitWindowInstrumentsProgram, AVorTunedInTheNavigationInstrumentShowsItsBeamInTheView) {
  const panel* p = aboard_with_the_panel();
  ASSERT_NE(p, nullptr);
  draw();
  int vor = -1;
  for (int i = 0; i < g_scene_proxie.navaid_count; ++i)
    if (g_scene_proxie.navaids[i].kind == 2) vor = i;
  ASSERT_GE(vor, 0) << "the island's VOR";

  // Its line of the navaid list, then NAV 1's "<< Select" (the second), clicked on the panel.
  gui_window* nav = window_of(*p, "dgnav");
  ASSERT_NE(nav, nullptr);
  gui_window* list = nav->child_at(1);
  ASSERT_NE(list, nullptr);
  bool picked = false;
  click_on(*p, list, nth_rect(list, nullptr, kind_list_line, vor), picked);
  EXPECT_TRUE(picked);
  ASSERT_EQ(list->selected_list_index(), vor);
  click_on(*p, nav, nth_rect(nav, "<< Select", 0, 1), picked);
  EXPECT_TRUE(picked);
  int tuned = -1;
  ASSERT_TRUE(g_scene_proxie.get_tuned_navaid(tuned, radio_nav1)) << "NAV 1 took the VOR";
  EXPECT_EQ(tuned, vor);

  // The receiver's course knob set so that the radial crosses the jet's track 1.5 km ahead.
  const navaid& n = g_scene_proxie.navaids[vor];
  vec3 station{0, n.altitude - g_scene_proxie.origin_y, 0};
  g_scene_proxie.geo_to_world(n.east, n.north, station.x, station.z);
  {
    const mat4& m = *g_scene_proxie.camera_world;
    const float fx = m.m[2][0], fz = m.m[2][2], f = std::hypot(fx, fz);
    ASSERT_GT(f, 0.1f) << "the nose not straight up or down";
    const float ax = m.m[3][0] + 1500 * fx / f, az = m.m[3][2] + 1500 * fz / f;
    p->instruments[p->nav1_slot]->knob = std::atan2(ax - station.x, az - station.z);
  }
  step(3);
  draw();
  ASSERT_EQ(g_scene_proxie.tracked_vor, vor) << "the receiver hears the station";

  // The same scene drawn with the beams and without them: what differs is the beam, in its
  // colour, and it lies where its band is drawn.
  const auto with = redraw();
  g_app.show_navaid_beams = false;
  const auto without = redraw();
  g_app.show_navaid_beams = true;

  navaid_beams::view in;
  const mat4& m = *g_scene_proxie.camera_world;
  in.camera = {m.m[3][0], m.m[3][1], m.m[3][2]};
  in.camera_right = {m.m[0][0], m.m[0][1], m.m[0][2]};
  in.vor = vor;
  in.vor_radial = g_scene_proxie.tracked_vor_radial;
  color_vertex v[navaid_beams::vertex_capacity];
  ASSERT_EQ(navaid_beams::station_triangles(n, vor, station, in, v), 6);
  const std::vector<bool> band = band_mask({v[0].x, v[0].y, v[0].z}, {v[1].x, v[1].y, v[1].z},
                                           {v[2].x, v[2].y, v[2].z}, {v[4].x, v[4].y, v[4].z});

  int changed = 0, toward = 0, inside = 0;
  for (std::size_t i = 0; i < with.size(); ++i) {
    if (with[i] == without[i]) continue;
    ++changed;
    toward += distance_to_beam(with[i]) < distance_to_beam(without[i]);
    inside += band[i];
  }
  EXPECT_GT(changed, W * H / 100) << "the beam shows";
  EXPECT_GT(toward, changed * 95 / 100) << "in its colour";
  EXPECT_GT(inside, changed * 95 / 100) << "on its band";
  key(key_p);
  step(1);
}

}  // namespace cockpit_window_instruments_program
