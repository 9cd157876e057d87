// Instant Replay: every vehicle of the scene plays back, pauses, rewinds and scrubs the records it
// keeps of its recent motion, aligned at their ends (all vehicles record at one rate). While the
// window is open every vehicle follows its records; closing it hands the live ones back to their
// physics at the moment shown, while vehicles playing a replay file keep playing.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/shell/dialogs.h"
#include "dialogs/shell/settings_controls.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scene_graph/graph_world.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

constexpr int beep_sound = 7;
constexpr int save_replay_tag = 2;
constexpr float seconds_per_record = 0.2f;  // the readout counts 0.2 s a record whatever the rate

enum replay_slot : int { r_status, r_slider, r_show_path, r_hide };

// The instant replay is playing: set by Play, flipped by Pause, cleared by Stop, by scrubbing and
// when the window opens or closes.
bool g_instant_replay_playing = false;

// The vehicles jump to where the window puts them: this frame's position changes are no motion
// (the frames' displacements and the elements' sub-steps would read the jump as a speed).
void positions_jumped() {
  if (g_graph_world) g_graph_world->origin_unchanged = false;
}

template <class F>
void each_vehicle(F f) {
  scene& s = g_scene;
  for (int i = 0; i < s.vehicle_count && i < scene::max_vehicles; ++i)
    if (vehicle* v = s.vehicles[static_cast<std::size_t>(i)]) f(*v);
}

std::int32_t records_of(const vehicle& v) {
  return v.replay ? std::clamp(v.replay_count, 0, vehicle::history_size) : 0;
}

// The common window: the fewest records of the vehicles that have any (0: none has).
std::int32_t common_records() {
  std::int32_t m = vehicle::history_size;
  bool any = false;
  each_vehicle([&](const vehicle& v) {
    if (const std::int32_t n = records_of(v); n > 0) {
      m = std::min(m, n);
      any = true;
    }
  });
  return any ? m : 0;
}

// Every vehicle with records put on its record k back from its end (k >= 1, so never past the
// last); a vehicle without records is left alone.
void place_back(std::int32_t k) {
  k = std::max(k, 1);
  positions_jumped();
  each_vehicle([k](vehicle& v) {
    const std::int32_t n = records_of(v);
    if (n <= 0) return;
    v.replay_index = std::max(0, n - k);
    v.replay_clock = v.replay[static_cast<std::size_t>(v.replay_index)].time;
    v.replay_playing = 1;
    v.play_replay();
    v.replay_playing = 0;
  });
}

gui_rect* rect(const gui_window* w, replay_slot s) {
  gui_rect* r = slot_of<gui_rect>(*w, s);
  return r && w->index_of(r) ? r : nullptr;
}
gui_window* slider_of(const gui_window* w) {
  gui_window* c = slot_of<gui_window>(*w, r_slider);
  return c && w->index_of(c) ? c : nullptr;
}
bool checked(const gui_window* w, replay_slot s) {
  const gui_rect* r = rect(w, s);
  return r && r->checked;
}

gui_rect* button(gui_window* w, float x1, float y1, float x2, float y2, const char* caption, int icon) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_wide_picture_button);
  r->set_text(caption);
  // Black is the icons' transparent colour.
  if (icon) g_draw_2d.load_resource_texture(icon, r->icon, 1);
  return r;
}

void shown(gui_window* w);

void lay_out(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-1, -0.25f, 1, 0.33f, style_dialog);
  const gfx::device* dev = g_app.device.get();
  const float height = dev ? static_cast<float>(dev->get_viewport().height) : 480.0f;
  w->set_position(0, 0.27f - height / 640.0f);
  w->set_title("Instant Replay");
  w->slots.fill(nullptr);
  button(w, -0.95f, 0.12f, -0.6f, 0.22f, "Save Replay", 0);
  gui_rect* status = w->add_rect(-0.55f, 0.12f, 0.15f, 0.22f, kind_heading);
  status->set_text("Replay 0000//0000");
  w->slots[r_status] = status;
  gui_rect* hide = settings_controls::add_check(*w, 0.2f, 0.12f, 0.5f, 0.22f, "Hide", false, false);
  hide->set_text_color(255, 255, 255, 255);
  w->slots[r_hide] = hide;
  gui_rect* path = settings_controls::add_check(*w, 0.55f, 0.12f, 0.95f, 0.22f, "Show Path", true, false);
  path->set_text_color(255, 255, 255, 255);
  w->slots[r_show_path] = path;
  w->slots[r_slider] = settings_controls::add_slider(*w, -0.95f, -0.06f, 0.95f, 0.08f, 255);
  button(w, -0.95f, -0.22f, -0.6f, -0.1f, "Trim Before", 0);
  button(w, -0.55f, -0.22f, -0.2f, -0.1f, "Play", 495);
  button(w, -0.175f, -0.22f, 0.175f, -0.1f, "Pause", 496);
  button(w, 0.2f, -0.22f, 0.55f, -0.1f, "Stop", 454);
  button(w, 0.6f, -0.22f, 0.95f, -0.1f, "Trim After", 0);
  w->wants_tick = true;
  shown(w);
}

// Opened or shown again: every vehicle follows its records; the live ones hold still on their
// last one and let go of their tows, the replay files play on.
void shown(gui_window* w) {
  each_vehicle([](vehicle& v) {
    v.replay_mode = 1;
    if (v.replay_loaded) {
      v.replay_playing = 1;
      return;
    }
    v.replay_playing = 0;
    // Where it stands now is its newest record: the window opens at the end.
    if (const std::int32_t n = records_of(v); n > 0) {
      v.replay_index = n - 1;
      v.replay_clock = v.replay[static_cast<std::size_t>(n - 1)].time;
    }
    v.release_cable(true);
  });
  positions_jumped();
  g_instant_replay_playing = false;
  g_vehicle_draw_steps.show_path = true;
  if (gui_rect* path = rect(w, r_show_path)) path->checked = true;
  if (gui_window* slider = slider_of(w)) slider->set_slider_value(255);
}

// Closed: the live vehicles go on from the record shown, with its pose and speed.
void closed() {
  each_vehicle([](vehicle& v) {
    if (v.replay_loaded) {
      v.replay_mode = v.replay_playing = 1;
      return;
    }
    // Playing too would keep it on its records.
    v.replay_mode = v.replay_playing = 0;
    v.sync_root_element();
  });
  positions_jumped();
  g_instant_replay_playing = false;
  g_vehicle_draw_steps.show_path = false;
}

void set_playing(bool on) {
  g_instant_replay_playing = on;
  each_vehicle([on](vehicle& v) { v.replay_playing = on ? 1 : 0; });
}

void save_replay_asked(gui_window* w) {
  const vehicle* v = g_scene.current_vehicle;
  if (!v) {
    gui_window& root = w->parent ? *w->parent : g_gui;
    root.message_box(w, "Selection Error", "Select your vehicle first", 1, 0, "");
    return;
  }
  char name[gui_text_size];
  std::snprintf(name, sizeof name, "%s_replay_000", v->name);
  gui_window& root = w->parent ? *w->parent : g_gui;
  root.message_box(w, "Save Replay", "Save replay for selected vehicle", 2, save_replay_tag, name);
}

void clicked(gui_window* w) {
  if (w->current_text_is("Play")) {
    set_playing(true);
  } else if (w->current_text_is("Pause")) {
    set_playing(!g_instant_replay_playing);
  } else if (w->current_text_is("Stop")) {
    place_back(common_records());
    g_instant_replay_playing = false;
    if (gui_window* slider = slider_of(w)) slider->set_slider_value(0);
  } else if (w->current_text_is("Trim Before") || w->current_text_is("Trim After")) {
    g_scene_proxie.play_scene_sound(beep_sound, 0);
    const bool before = w->current_text_is("Trim Before");
    each_vehicle([before](vehicle& v) { v.trim_replay(before); });
  } else if (w->current_text_is("Save Replay")) {
    save_replay_asked(w);
  } else if (w->current() && w->current() == rect(w, r_hide)) {
    // Fading: the idle time restarts, and no rect lights up under the pointer while it fades.
    w->fade_when_idle = checked(w, r_hide);
    w->idle_time = 0;
    for (int i = 1; i <= w->rect_count; ++i) {
      gui_rect* r = w->rect_at(i);
      if (!r) continue;
      r->hover_tracked = true;
      r->set_hover_fill_color(r->fill[0], r->fill[1], r->fill[2], r->fill[3]);
    }
  }
  g_vehicle_draw_steps.show_path = checked(w, r_show_path);
}

// The typed name saved as the current vehicle's replay.
void save_replay_answered(gui_window* w) {
  const draw_2d& d = g_draw_2d;
  vehicle* v = g_scene.current_vehicle;
  if (d.msgbox_tag != save_replay_tag || d.msgbox_result != 1 || !v) return;
  const std::string typed(d.msgbox_reply, strnlen(d.msgbox_reply, sizeof d.msgbox_reply));
  vehicle_windows::save_typed_replay(*w, *v, typed);
}

void scrubbed(gui_window* w) {
  gui_window* slider = slider_of(w);
  if (!slider || w->current_child_window() != slider) return;
  g_instant_replay_playing = false;
  const float value = settings_controls::slider_position(*slider);
  const std::int32_t m = common_records();
  if (m <= 0) return;
  place_back(static_cast<std::int32_t>(static_cast<float>(m) * (1 - value / 255)));
}

// The readout follows the current vehicle, else the scene's first.
void tick(gui_window* w) {
  scene& s = g_scene;
  const vehicle* v = s.current_vehicle;
  if (!v && s.vehicle_count > 0) v = s.vehicles[0];
  if (!v) return;
  const float position = seconds_per_record * static_cast<float>(v->replay_index);
  const float length = seconds_per_record * static_cast<float>(records_of(*v));
  char text[gui_text_size];
  std::snprintf(text, sizeof text, "%s %3.2f / %3.2f sec", g_instant_replay_playing ? "Playing" : "Stopped",
                static_cast<double>(position), static_cast<double>(length));
  if (gui_rect* status = rect(w, r_status)) status->set_text(text);
  if (g_instant_replay_playing)
    if (gui_window* slider = slider_of(w)) slider->set_slider_value(255 * position / std::max(length, 1.0f));
}

}  // namespace

void instant_replay_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: lay_out(w); break;
    case gui_event::released: clicked(w); break;
    case gui_event::tick: tick(w); break;
    case gui_event::reshown: shown(w); break;
    case gui_event::close: closed(); break;
    case gui_event::message_box_answer: save_replay_answered(w); break;
    case gui_event::child_dragged: scrubbed(w); break;
    default: break;
  }
}
