// Adjust Vehicles: any vehicle of the scene picked from a list and changed on the spot through
// seven sliders, two toggles and push buttons (replays, repair, crash, refuel), and the hub of the
// vehicle windows through its buttons and tabs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/shell/settings_controls.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "dialogs/vehicles/vehicle_window_maths.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/game_messages.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/replay/replay_file.h"
#include "world/scene_proxie.h"

namespace {

namespace vw = vehicle_windows;
namespace sc = settings_controls;

// Runs one window from a single event procedure. Opening builds the controls; a tick refills the
// list when needed and copies the selected vehicle's state into the controls; presses, drags and
// releases write back to the vehicle. Later events find the controls through the window's slots,
// with the captions and then the sliders in seven consecutive slots each, in row order. The
// selected vehicle is not stored: handlers look it up from the list's selected line and must allow
// for null. Replay questions take two steps, a message box opened with a tag and an answer event
// that acts on that tag.
enum adjust_slot : int {
  av_list,
  av_picture,
  av_autopilot,
  av_engine,
  av_caption,                  // the seven readouts from here
  av_slider = av_caption + 7,  // the seven sliders from here
  av_end = av_slider + 7
};
// The row number is shared by row_names, the rows table in follow_selected, the switch in
// slider_moved and the slot offsets, so a new or moved row has to change in all of them. Fuel, row
// 6, has its caption in slot 4 + 6 = 10 and its slider in slot 11 + 6 = 17.
enum adjust_row : int { row_height, row_heading, row_speed, row_throttle, row_rudder, row_loading, row_fuel };
constexpr const char* row_names[] = {"Height", "Heading", "Speed", "Throttle", "Rudder", "Loading", "Fuel"};

enum replay_tag : int { tag_clear = 1, tag_save = 2, tag_load = 3 };

constexpr std::int32_t camera_info_hold_ms = 200;
constexpr float gravity = 9.81f;
constexpr int broadcast = 99;
// "replays\" and the name fit the vehicle's replay file name.
constexpr std::size_t replay_name_limit = sizeof(vehicle::replay_file) - 1 - 8;

// The texts must match those given to the buttons in build, because released finds the entry by
// the pressed button's text.
const sc::tab request_buttons[] = {{"Adjust Box", 27},  {"Performance", 28}, {"Show Scripts", 42}, {"Show Parts", 52},
                                   {"Show Lights", 50}, {"Show Sails", 51},  {"Show Docking", 43}};

// What the list was last built for.
vw::scene_list_follower g_listed;

// A line number of the list is also a slot number in the scene's table, because rebuild_list adds
// a line even for a null slot. The result can be null and has to be tested.
vehicle* selected_vehicle(const gui_window& w) {
  const gui_window* list = slot_of<gui_window>(w, av_list);
  return list ? vw::scene_vehicle(list->selected_list_index()) : nullptr;
}

gui_rect* picture_button(gui_window& w, float x1, float y1, const char* text) {
  gui_rect* r = w.add_rect(x1, y1 - 0.16f, x1 + 0.7f, y1, kind_wide_picture_button);
  r->set_text(text);
  return r;
}

void build(gui_window& w) {
  vw::frame_window(w, -1.4f, -1.3f, 1.4f, 1.3f, "Adjust Vehicles");
  w.add_rect(-1.35f, 1.12f, -0.55f, 1.22f, kind_heading)->set_text("Vehicles in Scene");
  w.add_child();
  gui_window* list = w.last_child();
  list->set_frame(-1.35f, 0.5f, -0.55f, 1.1f, style_list);
  gui_rect* pic = w.add_rect(-0.45f, 0.5f, 0.45f, 1.22f, kind_picture);
  pic->set_text_color(255, 255, 0, 255);
  // slot_of casts a slot without checking it, so a gui_window must be stored where one is asked
  // for, and a gui_rect likewise.
  w.slots[av_list] = list;
  w.slots[av_picture] = pic;

  // Label over slider down the left column, 0.086 a row.
  for (int i = 0; i < 7; ++i) {
    // Row 1 starts at 0.42 - 0.172 = 0.248: its caption goes down to 0.173 and its slider runs
    // from 0.162 to 0.092.
    const float top = 0.42f - 2 * 0.086f * static_cast<float>(i);
    w.slots[av_caption + i] = sc::add_caption(w, -1.35f, top - 0.075f, -0.55f, top, row_names[i]);
    w.slots[av_slider + i] = sc::add_slider(w, -1.35f, top - 0.086f - 0.07f, -0.55f, top - 0.086f, 0);
  }
  const char* upper[] = {"Load Replay", "Save Replay", "Clear Replay", "Adjust Box", "Performance"};
  for (int i = 0; i < 5; ++i) picture_button(w, 0.62f, 1.2f - 0.22f * static_cast<float>(i), upper[i]);
  const char* shows[] = {"Show Scripts", "Show Parts", "Show Lights", "Show Sails", "Show Docking"};
  const char* centre[] = {"Repair", "Break & Sink", "Auto Pilot", "Engine", "Refuel & Reload"};
  for (int i = 0; i < 5; ++i) {
    const float top = 0.05f - 0.22f * static_cast<float>(i);
    picture_button(w, 0.62f, top, shows[i]);
    gui_rect* b = picture_button(w, -0.35f, top, centre[i]);
    // Entries 2 and 3 of centre, Auto Pilot and Engine, hold a state, so they are toggles with
    // slots of their own. Reordering the texts means changing these numbers.
    if (i == 2 || i == 3) {
      b->toggle = true;
      w.slots[i == 2 ? av_autopilot : av_engine] = b;
    }
  }
  vw::add_window_tabs(w);
  // g_listed outlives the window, so it is reset here to have the first tick fill the new, still
  // empty list.
  g_listed.rebuild();
  w.wants_tick = true;
}

void show_picture(gui_window& w, const vehicle& v) {
  if (gui_rect* pic = slot_of<gui_rect>(w, av_picture)) vw::show_vehicle_picture(*pic, v.name);
}

// A null from list_to_build means the present lines stay. A rebuild moves the selection to the
// current vehicle, so another line the user had picked is lost.
void rebuild_list(gui_window& w) {
  gui_window* list = g_listed.list_to_build(slot_of<gui_window>(w, av_list));
  if (!list) return;
  const scene& s = g_scene;
  for (int i = 0; i < g_listed.count(); ++i) {
    const vehicle* v = s.vehicles[static_cast<std::size_t>(i)];
    char line[64];
    // Numbers shown count from 1 while slots count from 0: slot 2 reads "3 > name" for the current
    // vehicle and "3. name" for another. Cutting the name at 39 characters keeps the line within
    // the buffer.
    std::snprintf(line, sizeof line, v && v == s.current_vehicle ? "%d > %.39s" : "%d. %.39s", i + 1, v ? v->name : "");
    list->add_list_line(line);
  }
  if (const vehicle* current = s.current_vehicle) {
    list->select_list_line(current->vehicle_index);
    show_picture(w, *current);
  } else {
    list->select_list_line(-1);
  }
}

// std::clamp lets a NaN through, and converting one to int is undefined, so values are filtered
// before either step.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// The controls follow the selected vehicle.
void follow_selected(gui_window& w) {
  const vehicle* v = selected_vehicle(w);
  if (!v) return;
  const float body_mass = v->root_element ? v->root_element->mass : v->mass;
  // The guards avoid dividing by zero: a mass of 0 shows as a load of 100 %, a fuel time of 0 as
  // no fuel.
  const float load = v->mass > 0 ? body_mass / v->mass : 1;
  const float fuel = v->fuel_time > 0 ? v->fuel / v->fuel_time : 0;
  // A boat's throttle is centred on 0.5, so 0 reads -100 %, 0.5 reads 0 % and 0.75 reads 50 %.
  // Other types show 0 to 1 as 0 to 100 %.
  const float throttle_shown = v->type == vehicle_type::boat ? (v->throttle - 0.5f) * 200 : v->throttle * 100;
  // Positions run from 0 to 255 and undo the conversions in slider_moved, so the two must change
  // together. An altitude of 500 gives position 50, and dragging to 50 gives 10 * 50 = 500 back.
  // The rudder row places its slider by stick_x but prints rudder.
  const struct {
    float position;
    const char* format;
    float value;
  } rows[] = {
      {0.1f * v->altitude, "Altitude = %3.1f ft", v->altitude * 3.28084f},
      {40 * v->heading + 127.5f, "Heading = %d ~", 0},
      {0.5f * v->speed, "Speed = %3.1f kt", v->speed * 1.945f},
      {255 * v->throttle, "Throttle = %3.1f %%", throttle_shown},
      {127.5f * (1 + v->stick_x), "Rudder = %3.1f %%", v->rudder * 100},
      {127.5f * (load - 0.5f), "Loading = %3.1f %%", load * 100},
      {255 * fuel, "Fuel = %3.1f %%", fuel * 100},
  };
  for (int i = 0; i < 7; ++i) {
    if (gui_window* slider = slot_of<gui_window>(w, av_slider + i))
      slider->set_slider_value(std::clamp(finite_or(rows[i].position, 0), 0.0f, 255.0f));
    gui_rect* caption = slot_of<gui_rect>(w, av_caption + i);
    if (i == row_heading)
      sc::set_caption(caption, rows[i].format, static_cast<int>(dialogs::heading_degrees(finite_or(v->heading, 0))));
    else
      sc::set_caption(caption, rows[i].format, static_cast<double>(finite_or(rows[i].value, 0)));
  }
  // Ticks overwrite the toggles from the vehicle, so a press lasts because released stores the new
  // state in the vehicle.
  if (gui_rect* b = slot_of<gui_rect>(w, av_autopilot)) b->checked = v->auto_pilot != 0;
  if (gui_rect* b = slot_of<gui_rect>(w, av_engine)) b->checked = v->engine_on != 0;
  if (gui_rect* pic = slot_of<gui_rect>(w, av_picture)) {
    char caption[64];
    std::snprintf(caption, sizeof caption, "Engine is %s\nVehicle is %s", v->engine_on ? "ON" : "OFF",
                  v->crashed ? "Broken" : "Ok");
    pic->set_text(caption);
  }
}

// The body element takes the root frame's pose and its world is made again (no velocities set).
void pose_to_body(vehicle& v) {
  if (!v.root_element || !v.mass_frame) return;
  v.root_element->local = v.mass_frame->local;
  v.root_element->update_world();
}

// Turns the scalar speed into a vector along the frame's forward axis, or along +z without a
// frame, and gives the body the same velocity. Speed and orientation must be set before the call,
// since both are read here.
void set_forward_velocity(vehicle& v) {
  const vec3 f = v.mass_frame ? v.mass_frame->get_forward() : vec3{0, 0, 1};
  v.velocity = f * v.speed;
  if (v.root_element) v.root_element->velocity = v.velocity;
}

// Serves presses as well as drags. The sender is compared with the seven slider slots to find its
// row, and a child that is none of them changes nothing.
void slider_moved(gui_window& w) {
  vehicle* v = selected_vehicle(w);
  const gui_window* from = w.current_child_window();
  if (!v || !from) return;
  int row = -1;
  for (int i = 0; i < 7; ++i)
    if (from == slot_of<gui_window>(w, av_slider + i)) row = i;
  if (row < 0) return;
  const float s = sc::slider_position(*from);
  switch (row) {
    case row_height: {
      const float h = 10 * s;
      if (v->mass_frame) {
        // The frame's height is relative to origin_y: a height of 500 with an origin of 200 is
        // stored as 300, while ap_altitude below takes the full 500.
        v->mass_frame->local.m[3][1] = h - g_scene_proxie.origin_y;
        v->mass_frame->update_world();
      }
      pose_to_body(*v);
      v->ap_altitude = h;
      break;
    }
    case row_heading: {
      // Maps 0 to 255 onto -3.1875 to 3.1875 radians, a little over half a turn either way, with
      // 127.5 as heading 0.
      const float a = 0.025f * (s - 127.5f);
      if (v->mass_frame) {
        v->mass_frame->set_orientation(a, 0, 0);
        v->mass_frame->update_world();
      }
      // The orientation is set before this because the forward axis comes from it, and the body
      // then copies the frame in its new pose.
      set_forward_velocity(*v);
      pose_to_body(*v);
      v->ap_heading = a;
      break;
    }
    case row_speed:
      v->speed = 2 * s;
      set_forward_velocity(*v);
      if (v->root_element) v->root_element->update_world();
      break;
    case row_throttle: v->throttle = v->throttle1 = v->throttle2 = s / 255; break;
    case row_rudder:
      v->stick_x = (s - 127.5f) / 127.5f;
      v->stick_x_set = 1;
      break;
    case row_loading:
      if (v->root_element) {
        // The slider spans 0.5 to 2.5 times v->mass, with 63.75 as exactly 1. v->mass is the
        // reference and stays unchanged; weight follows the new body mass.
        v->root_element->mass = (0.5f + s / 127.5f) * v->mass;
        v->weight = v->root_element->mass * gravity;
      }
      break;
    case row_fuel: v->refuel(s / 255 * v->fuel_time); break;
    default: break;
  }
}

constexpr const char* selection_error_text = "Select your vehicle from the left side";

void selection_error(gui_window& w) {
  gui_window& root = w.parent ? *w.parent : g_gui;
  root.message_box(&w, "Selection Error", selection_error_text, 1, 0, "");
}

void replay_box(gui_window& w, const char* title, const char* text, int kind, int tag, const char* reply) {
  gui_window& root = w.parent ? *w.parent : g_gui;
  root.message_box(&w, title, text, kind, tag, reply);
}

// Tests run from what needs no vehicle to what does: window requests, tabs and Load Replay come
// before the null check, and Save Replay reports a missing selection itself.
void released(gui_window& w) {
  vehicle* v = selected_vehicle(w);
  for (const sc::tab& t : request_buttons)
    if (w.current_text_is(t.text)) {
      g_draw_2d.g_gui_request = t.request;
      w.open = false;
      return;
    }
  if (vw::released_window_tab(w, v ? v->vehicle_index : -1, selection_error_text)) return;
  if (w.current_text_is("Load Replay"))
    return replay_box(w, "Load Replay", "Select replay to load", 3, tag_load, "replays\\*.rep");
  if (w.current_text_is("Save Replay")) {
    if (!v) return selection_error(w);
    const std::string reply = std::string(v->name) + "_replay_000";
    return replay_box(w, "Save Replay", "Save replay for selected vehicle", 2, tag_save, reply.c_str());
  }
  if (!v) {
    // A toggle the toolkit flipped goes back: without a vehicle it shows nothing new.
    if (gui_rect* r = w.current(); r && r->toggle) r->checked = !r->checked;
    return;
  }
  // Nothing is cleared yet: box_answered does that once the question is confirmed.
  if (w.current_text_is("Clear Replay"))
    replay_box(w, "Clear Replay", "Clear replay for selected vehicle", 0, tag_clear, "");
  else if (w.current_text_is("Repair"))
    v->reset_physics();
  else if (w.current_text_is("Break & Sink"))
    v->crash(3);
  else if (w.current_text_is("Auto Pilot")) {
    // The toolkit has already flipped the toggle, so checked is the state wanted, not the one
    // being left.
    const gui_rect* b = slot_of<gui_rect>(w, av_autopilot);
    v->auto_pilot = b && b->checked ? 1 : 0;
    v->clear_control_state();
  } else if (w.current_text_is("Engine")) {
    const gui_rect* b = slot_of<gui_rect>(w, av_engine);
    v->engine_on = b && b->checked ? 1 : 0;
  } else if (w.current_text_is("Refuel & Reload")) {
    v->refuel(-1);
  }
}

void replay_error(gui_window& w, const char* text) {
  gui_window& root = w.parent ? *w.parent : g_gui;
  root.message_box(&w, "Selection Error", text, 1, 0, "");
}

// The chosen file's vehicle added to the scene and playing it; a vehicle added for a replay it
// cannot play goes again.
void load_replay(gui_window& w, const std::string& chosen) {
  scene& s = g_scene;
  const auto refuse = [&w] { replay_error(w, "Replay could not be loaded"); };
  if (!vehicle_files::name_usable(chosen, replay_name_limit, "Replay name", "Load Replay")) return refuse();
  const std::string path = "replays\\" + chosen;
  const std::string name = replay_vehicle_name(path);
  if (name.empty()) return refuse();
  const scene_proxie& p = g_scene_proxie;
  bool indexed = false;
  for (int i = 0; i < std::clamp(p.vehicle_index_count, 0, scene_proxie::vehicle_index_capacity); ++i)
    indexed = indexed || name == p.vehicle_index_name[i];
  if (!indexed) {
    g_app.log_message("Replay %.200s not loaded: its vehicle %.39s is not installed", path.c_str(), name.c_str());
    return refuse();
  }
  if (!s.add_vehicle_with_progress(name.c_str())) return refuse();
  vehicle* added = vw::scene_vehicle(s.vehicle_count - 1);
  if (!added || !added->load_replay(path)) {
    if (added) s.remove_vehicle(added->vehicle_index);
    return refuse();
  }
  // Sent after the replay has loaded, so a vehicle that was taken out again is not announced from
  // here.
  if (g_scene_proxie.send_game_message) g_scene_proxie.send_game_message(net::vehicle_added, broadcast);
}

void box_answered(gui_window& w) {
  const draw_2d& d = g_draw_2d;
  // Results other than 1 drop the request. The selection is read now, not when the box was opened,
  // so clear and save act on the vehicle selected at the time of the answer.
  if (d.msgbox_result != 1) return;
  vehicle* v = selected_vehicle(w);
  switch (d.msgbox_tag) {
    case tag_clear:
      if (v) v->clear_replay();
      break;
    case tag_save:
      if (v) vw::save_typed_replay(w, *v, d.msgbox_reply);
      break;
    case tag_load: load_replay(w, d.msgbox_reply); break;
    default: break;
  }
}

// Slider presses arrive here too and are passed on. For the list a new picture is enough, as the
// next tick moves the other controls to the new selection.
void list_pressed(gui_window& w) {
  const gui_window* list = slot_of<gui_window>(w, av_list);
  if (w.current_child_window() != list) return slider_moved(w);
  if (const vehicle* v = selected_vehicle(w)) show_picture(w, *v);
}

}  // namespace

// "run1" becomes "run1.rep", while "run1.rep" stays as it is. The extension is added before the
// check against replay_name_limit so that it counts towards the length.
void vehicle_windows::save_typed_replay(gui_window& w, vehicle& v, std::string name) {
  if (name.find(".rep") == std::string::npos) name += ".rep";
  if (!vehicle_files::name_usable(name, replay_name_limit, "Replay name", "Save Replay")) {
    replay_error(w, "The replay name must be one file name");
    return;
  }
  if (!v.save_replay("replays\\" + name)) replay_error(w, "Replay could not be saved");
}

void adjust_vehicles_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: released(*w); break;
    case gui_event::tick:
      g_scene_proxie.camera_info_hold = g_scene_proxie.now_ms + camera_info_hold_ms;
      // The list comes first so that follow_selected reads the selection a rebuild has just made.
      rebuild_list(*w);
      follow_selected(*w);
      break;
    case gui_event::message_box_answer: box_answered(*w); break;
    case gui_event::child_pressed: list_pressed(*w); break;
    case gui_event::child_dragged: slider_moved(*w); break;
    default: break;
  }
}
