// The External Camera window (the current vehicle's own camera in a picture at the upper right:
// orbiting the vehicle or at one of its view points) and the Panel Selection window (another
// cockpit panel for the current vehicle, or its own again).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/d3d_app.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/instrument_frame.h"
#include "platform/math.h"
#include "scene/scene.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr float half_turn = 1.5707964f * 2;
constexpr float quarter_turn = 1.5707964f;
constexpr float start_pitch = 0.25f;

// The orbit handed to the camera every frame, and the view point "Next View >>" chose last.
float orbit_pitch = start_pitch, orbit_heading = quarter_turn;
int view_index = 0;

// Half the picture's width and height: 0.35 of the half screen.
float half_w() { return 0.35f * g_draw_2d.screen_scale_x; }
float half_h() { return 0.35f * g_draw_2d.screen_scale_y; }

// The pad is the window's background: dragged, it turns the orbit.
gui_rect* pad_of(const gui_window* w) {
  gui_rect* r = w->first_rect();
  return r && r->kind == kind_background ? r : nullptr;
}
bool over_pad(const gui_window* w) { return w->hovered() && w->hovered() == pad_of(w); }

gui_rect* rect_with_caption(const gui_window* w, const char* caption) {
  for (int i = 1; i <= w->rect_count; ++i)
    if (gui_rect* r = w->rect_at(i); r && r->text && std::strcmp(r->text, caption) == 0) return r;
  return nullptr;
}

void set_orbit(gui_window* w, float pitch, float heading) {
  orbit_pitch = pitch;
  orbit_heading = heading;
  if (gui_rect* pad = pad_of(w)) {
    pad->offset_x = heading;
    pad->offset_y = -pitch;
  }
}

vehicle* current_vehicle() {
  vehicle* v = g_scene.current_vehicle;
  return v && v->pov_camera ? v : nullptr;
}

void lay_out_camera(gui_window* w) {
  const float c = half_w(), d = half_h();
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  w->clear();
  w->open = true;
  w->set_frame(-c, -d, c, d + 0.08f, style_dialog);
  w->set_position(W - c - 0.006f, H - d - 0.088f);
  w->set_title("External Camera");
  if (gui_rect* pad = pad_of(w)) {
    pad->hover_tracked = pad->pressable = pad->movable = true;
  }
  set_orbit(w, start_pitch, quarter_turn);
  // The buttons in rows under the picture, within its width: each 0.3 wide or as wide as its
  // caption needs, a row full goes on in the next (the picture is as narrow as the screen, the
  // captions as large as its fonts).
  const char* captions[] = {"External", "Internal", "Next View >>", "Show Waves", "Stab"};
  struct place {
    float x1, y2, x2;
  } places[std::size(captions)];
  const float left = 0.05f - c, right = c - 0.05f;
  float x = left, top = -0.03f - d;
  for (std::size_t i = 0; i < std::size(captions); ++i) {
    float text = 0, height = 0;
    g_draw_2d.text_extent(captions[i], false, text, height);
    const float width = std::min(std::max(0.3f, text + 0.06f), right - left);
    if (x > left && x + width > right) {
      x = left;
      top -= 0.17f;
    }
    places[i] = {x, top, x + width};
    x += width + 0.05f;
  }
  // The drag strip under the picture holds them.
  w->add_rect(-c, top - 0.17f, c, 0.01f - d, kind_title_bar);
  for (std::size_t i = 0; i < std::size(captions); ++i)
    w->add_rect(places[i].x1, places[i].y2 - 0.15f, places[i].x2, places[i].y2, kind_push_button)->set_text(captions[i]);
  if (gui_rect* waves = rect_with_caption(w, "Show Waves")) {
    waves->toggle = true;
    waves->checked = g_app.camera_show_waves;
  }
  if (gui_rect* stab = rect_with_caption(w, "Stab")) {
    stab->toggle = true;
    if (const vehicle* v = current_vehicle()) stab->checked = v->pov_camera->upright;
  }
  w->custom_draw = true;
  w->wants_tick = true;
}

void camera_clicked(gui_window* w) {
  vehicle* v = current_vehicle();
  const gui_rect* r = w->current();
  if (!v || !r) return;
  pov_camera& cam = *v->pov_camera;
  if (w->current_text_is("External")) {
    set_orbit(w, start_pitch, quarter_turn);
    cam.detach();
    cam.target = v->view_camera;
    cam.distance = v->size;
  } else if (w->current_text_is("Internal")) {
    set_orbit(w, 0, 0);
    cam.detach();
    if (v->view_camera) {
      v->view_camera->attach(&cam);
      // The default eye point.
      if (v->view_frame) v->view_camera->local = v->view_frame->local;
    }
    cam.target = nullptr;
    cam.reset_transform();
  } else if (w->current_text_is("Next View >>")) {
    const int n = std::clamp(v->view_count, 0, vehicle::max_views);
    if (n == 0 || !v->view_camera) return;
    view_index = (view_index + 1) % n;
    const vec3& p = v->views[view_index];
    v->view_camera->set_position(p.x, p.y, p.z);
  } else if (w->current_text_is("Show Waves")) {
    g_app.camera_show_waves = r->checked;
  } else if (w->current_text_is("Stab")) {
    cam.upright = r->checked;
  }
}

void camera_dragged(gui_window* w) {
  const gui_rect* pad = pad_of(w);
  if (!current_vehicle() || !pad || w->current() != pad) return;
  // The pad keeps what the drags add up to; the heading turns round.
  orbit_heading = wrap_angle(std::fmod(pad->offset_x, 2 * half_turn));
  orbit_pitch = -pad->offset_y;
}

void draw_picture() {
  const float c = half_w(), d = half_h();
  draw_2d& d2 = g_draw_2d;
  d2.draw_texture_uv(-c, -d, c, d, 0, 1, 1, 0, 0xFFFFFFFFu, g_scene.vehicle_camera_picture());
  d2.draw_rect(-c, -d, c, d, 0xFFFFFFFFu);
  d2.draw_text_box_rgba(-c, -d, c, 0.1f - d, "drag mouse to pan and rotate wheel to zoom", 1, 1, 1, 1, false,
                        text_flag::centre);
}

void camera_tick(gui_window* w) {
  vehicle* v = current_vehicle();
  if (!v) return;
  v->pov_camera->update_placement(orbit_pitch, orbit_heading);
  g_scene.render_vehicle_camera_texture();
  if (over_pad(w)) g_app.wheel_taken = true;
}

void camera_wheel(gui_window* w, bool up) {
  vehicle* v = current_vehicle();
  if (!v || !over_pad(w)) return;
  pov_camera& cam = *v->pov_camera;
  if (cam.parent) {
    cam.fov = up ? std::max(cam.fov - 0.1f, 0.1f) : std::min(cam.fov + 0.1f, 1.25f);
  } else {
    const float step = 0.05f * v->size;
    cam.distance = up ? std::max(cam.distance - step, 1.0f) : std::min(cam.distance + step, 2 * v->size);
  }
}

// ---------------------------------------------------------------- panel selection

constexpr int panel_picture = 550;

void show_panel() {
  g_app.show_panel = true;
  g_scene.show_cockpit_panel(true);
  g_scene_proxie.play_scene_sound(4, 0);
}

void lay_out_panels(gui_window* w) {
  lay_out_instrument_frame(w, -0.3f, -0.65f, 0.3f, 0.58f, panel_picture, "Panel Selection");
  if (gui_rect* size_box = w->find_rect(kind_size_box)) size_box->visible = false;
  // The same size on the screen at any height: its upper right corner on the screen's.
  const gfx::device* dev = g_app.device.get();
  const auto pixels = dev ? static_cast<int>(dev->get_viewport().height) : 0;
  const float s = pixels > 0 ? static_cast<float>(pixels) / 780 : 1;
  w->set_scale(s, s);
  w->set_position(g_draw_2d.screen_scale_x - 0.3f * s, g_draw_2d.screen_scale_y - 0.58f * s);
  w->add_child();
  if (gui_window* list = w->last_child()) {
    list->set_frame(-0.25f, -0.45f, 0.25f, 0.45f, style_list);
    list->line_height_factor = 1.35f;
    list->line_style[5] = true;  // the 0.1-high font
    list->add_file_names("panels\\*.cfg", false, nullptr);
    list->sort_list();
    w->slots[0] = list;
  }
  w->add_rect(-0.25f, -0.6f, 0.25f, -0.48f, kind_big_button)->set_text("Default Panel");
}

void panel_chosen(gui_window* w) {
  const gui_window* list = slot_of<gui_window>(*w, 0);
  if (!list || !w->index_of(list) || w->current_child_window() != list || list->selected_list_index() < 0) return;
  const std::string file = "panels\\" + list->selected_list_file();
  g_scene.load_vehicle_panel(file.c_str());
  show_panel();
}

}  // namespace

void external_camera_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out_camera(w); break;
    case gui_event::released: camera_clicked(w); break;
    case gui_event::dragged: camera_dragged(w); break;
    case gui_event::custom_draw: draw_picture(); break;
    case gui_event::tick: camera_tick(w); break;
    case gui_event::wheel_up:
    case gui_event::wheel_down: camera_wheel(w, event == gui_event::wheel_up); break;
    default: break;
  }
}

void panel_selection_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out_panels(w); break;
    case gui_event::released:
      if (w->current_text_is("Default Panel")) {
        g_scene.load_vehicle_panel(nullptr);
        show_panel();
      }
      break;
    case gui_event::child_released: panel_chosen(w); break;
    default: break;
  }
}
