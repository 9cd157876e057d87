// "Add Vehicle Components": the current vehicle assembled from component files. Lists of the
// component files by type and of the vehicle's components; add, remove, move with three jog
// sliders, and components.cfg saved with a fresh picture of the vehicle or read back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/followed_vehicle.h"
#include "dialogs/vehicle_editor.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"
#include "vehicle/vehicle_load.h"
#include "world/scene_proxie.h"
#include "world/scene_proxie_pictures.h"

// Lowercased, the first entry is the word component_file_names() takes as no filter. The others
// are searched for inside the file names.
const char* const component_types[11] = {"All Types", "Body", "Wheel", "Wing",   "Tail",   "Boom",
                                         "Mass",      "Hydro", "Rotor", "Engine", "Balloon"};

namespace {

namespace vf = vehicle_files;

// Indices into the window's slots. The three sliders must stay next to each other in x, y, z
// order, because build() and tick() reach them as slider_x + i.
enum slot : int {
  type_list, available_list, existing_list, picture, readout, slider_x, slider_y, slider_z,
  load_button, save_button, remove_button, add_button
};
constexpr int tag_delete_list = 1;
// The slider value at which jog_step() gives no movement; 0 and 255 lie equally far to either side
// of it.
constexpr float slider_rest = 127.5f;
constexpr int picture_size = 512;

// The vehicle the existing list was last built for.
followed_vehicle followed;

vehicle* current() { return g_scene.current_vehicle; }

gui_rect* button(gui_window& w, float x1, float y1, float x2, float y2, const char* caption) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_push_button);
  r->set_text(caption);
  return r;
}
void heading(gui_window& w, float x1, float y1, float x2, float y2, const char* caption) {
  w.add_rect(x1, y1, x2, y2, kind_heading)->set_text(caption);
}
gui_window* child(gui_window& w, float x1, float y1, float x2, float y2, int style) {
  w.add_child();
  gui_window* c = w.last_child();
  c->set_frame(x1, y1, x2, y2, style);
  return c;
}

// The component's picture, from the standard folder else the vehicle's own; its name as caption.
void show_component(gui_window& w, const std::string& name) {
  gui_rect* pic = slot_of<gui_rect>(w, picture);
  const vehicle* v = current();
  if (!pic || !v) return;
  // Dropped first, so an empty name or one without a picture in either folder leaves the frame
  // blank.
  pic->picture.reset();
  if (!name.empty() && !g_draw_2d.reload_texture(("components\\" + name + ".jpg").c_str(), pic->picture))
    g_draw_2d.reload_texture(("vehicles\\" + std::string(v->name) + "\\components\\" + name + ".jpg").c_str(),
                             pic->picture);
  pic->set_text(name.c_str());
}

void show_position(gui_window& w) {
  const vehicle* v = current();
  gui_rect* r = slot_of<gui_rect>(w, readout);
  if (!v || !r) return;
  // The selection counts from 1, with 0 for none, so component c sits at components[c - 1].
  const int c = v->selected_component;
  if (c < 1 || c > v->component_count || c > vehicle::max_components || !v->components[c - 1]) return;
  const hierarchy& h = *v->components[c - 1];
  char text[128];
  std::snprintf(text, sizeof text, "[x] = %4.2f   [y] = %4.2f   [z] = %4.2f", static_cast<double>(h.get_local_x()),
                static_cast<double>(h.get_local_y()), static_cast<double>(h.get_local_z()));
  r->set_text(text);
}

// Putting the sliders back in the middle stops the movement, since tick() reads their values again
// each time.
void rest_sliders(gui_window& w) {
  for (slot s : {slider_x, slider_y, slider_z})
    if (gui_window* sl = slot_of<gui_window>(w, s)) sl->set_slider_value(slider_rest);
}

void build(gui_window& w) {
  w.clear();
  w.open = true;
  w.set_frame(-1, -0.85f, 1, 0.85f, style_dialog);
  w.set_title("Add Vehicle Components");
  place_top_right(w, 1, 0.85f);

  gui_rect* pic = w.add_rect(-0.97f, 0.0f, -0.35f, 0.7f, kind_picture);
  pic->set_text_color(255, 255, 0, 255);
  pic->set_selected_text_color(255, 255, 0, 255);
  pic->set_hover_text_color(255, 255, 0, 255);
  gui_rect* label = w.add_rect(-0.97f, -0.14f, -0.35f, -0.04f, kind_label);
  label->set_text("Adjust Component");
  w.slots[picture] = pic;
  w.slots[readout] = label;
  const float slider_tops[3] = {-0.22f, -0.42f, -0.62f};
  for (int i = 0; i < 3; ++i) {
    gui_window* sl = child(w, -0.97f, slider_tops[i] - 0.1f, -0.35f, slider_tops[i], style_slider_red_green_h);
    sl->set_slider_value(slider_rest);
    w.slots[slider_x + i] = sl;
  }

  w.slots[load_button] = button(w, -0.3f, 0.6f, 0.3f, 0.7f, "Load Vehicle");
  w.slots[save_button] = button(w, -0.3f, 0.47f, 0.3f, 0.57f, "Save Vehicle");
  heading(w, -0.3f, 0.35f, 0.3f, 0.43f, "Existing Comp");
  w.slots[existing_list] = child(w, -0.3f, -0.67f, 0.3f, 0.33f, style_list);
  w.slots[remove_button] = button(w, -0.3f, -0.82f, 0.3f, -0.71f, "Remove Comp");

  heading(w, 0.35f, 0.62f, 0.97f, 0.7f, "Comp Types");
  gui_window* types = child(w, 0.35f, 0.1f, 0.97f, 0.6f, style_list);
  for (const char* t : component_types) types->add_list_line(t);
  w.slots[type_list] = types;
  heading(w, 0.35f, -0.02f, 0.97f, 0.06f, "Available Comp");
  w.slots[available_list] = child(w, 0.35f, -0.67f, 0.97f, -0.04f, style_list);
  w.slots[add_button] = button(w, 0.35f, -0.82f, 0.97f, -0.71f, "Add Comp");

  types->select_list_line(0);
  w.set_current_child(types);
  // Acts as if the user had pressed "All Types", so list_pressed() fills the available list. Both
  // list slots must be set before this, because the handler finds the lists through them.
  w.send(gui_event::child_pressed);
  // The existing list is not filled here: this makes follow() report a change at the next tick,
  // which builds the list.
  followed.rebuild();
  w.wants_tick = true;
}

// A press in the type list refills the available names, one in the available list shows that
// component's picture, and one in the existing list also makes the component the vehicle's
// selected one, which the sliders then move.
void list_pressed(gui_window& w) {
  vehicle* v = current();
  gui_window* c = w.current_child_window();
  if (!v || !c) return;
  if (c == slot_of<gui_window>(w, type_list)) {
    gui_window* available = slot_of<gui_window>(w, available_list);
    if (!available) return;
    available->clear_list();
    // Lowercased because the names it is matched against are lowercase too.
    for (const std::string& name : component_file_names(vf::lower(c->selected_list_text()), v->name))
      available->add_list_line(name.c_str());
  } else if (c == slot_of<gui_window>(w, available_list)) {
    show_component(w, c->selected_list_text());
  } else if (c == slot_of<gui_window>(w, existing_list)) {
    const int line = c->selected_list_index();
    show_component(w, line >= 0 ? c->selected_list_text() : "");
    // Turns a row counted from 0 into a selection counted from 1: row 0 selects component 1, and
    // no row gives 0. The minimum keeps a row past the vehicle's count on its last component.
    v->selected_component = line >= 0 ? std::min(line + 1, v->component_count) : 0;
    if (v->selected_component) show_position(w);
  }
}

void save_vehicle(gui_window& w, vehicle& v) {
  // A picture of what was not saved would show the gallery a vehicle it does not have.
  if (!v.write_components_cfg()) {
    g_scene_proxie.status_text = "components.cfg cannot be written; the vehicle is not saved";
    return;
  }
  const auto path = v.folder_path("vehicle.jpg");
  // Without a mass frame no new picture is made, and a vehicle.jpg already in the folder is what
  // gets loaded below.
  if (path && v.mass_frame) model_pictures::render_model_picture(*v.mass_frame, *path, picture_size, picture_size);
  gui_rect* pic = slot_of<gui_rect>(w, picture);
  // By now components.cfg is written, so leaving here skips only the display of the picture.
  if (!pic || !path) return;
  pic->picture.reset();
  g_draw_2d.reload_texture(path->c_str(), pic->picture);
  const gui_window* existing = slot_of<gui_window>(w, existing_list);
  pic->set_text(existing && existing->selected_list_index() >= 0 ? existing->selected_list_text() : "");
}

// Each button that changes the components ends with followed.rebuild(), so the existing list is
// refilled at the next tick and not here.
void released(gui_window& w) {
  vehicle* v = current();
  const gui_rect* r = w.current();
  if (!v || !r || r->kind != kind_push_button) return;
  g_scene_proxie.play_scene_sound(7, 0);
  if (r == slot_of<gui_rect>(w, remove_button)) {
    // The part matrices are restored before the component list changes, and the parts are loaded
    // again after it. Adding a component keeps the same order.
    v->restore_part_matrices();
    v->remove_component();
    v->reload_parts();
    followed.rebuild();
  } else if (r == slot_of<gui_rect>(w, add_button)) {
    const gui_window* available = slot_of<gui_window>(w, available_list);
    v->restore_part_matrices();
    // With no line chosen nothing is added, but the restore above and the reload below still run
    // as a pair.
    if (available && available->selected_list_index() >= 0)
      v->load_component(available->selected_list_text(), 0, 0, 0);
    v->reload_parts();
    followed.rebuild();
  } else if (r == slot_of<gui_rect>(w, save_button)) {
    // Without components the save deletes the list: the user says so first.
    if (v->component_count == 0) {
      (w.parent ? *w.parent : g_gui)
          .message_box(&w, "Save Vehicle", "The vehicle has no components: delete its components.cfg?", 0,
                       tag_delete_list, "");
      // The save is not done yet: it goes on in the window procedure when the answer arrives with
      // tag_delete_list.
      return;
    }
    save_vehicle(w, *v);
  } else if (r == slot_of<gui_rect>(w, load_button)) {
    // The present components, with any moves not saved, are dropped before the file is read.
    v->remove_all_components();
    v->read_components_cfg();
    v->reload_parts();
    v->sync_root_element();
    followed.rebuild();
  }
}

// Does two jobs: when the followed vehicle changed or a rebuild was asked for, it refills the
// existing list and frees an attached camera; then it moves the selected component by what the
// sliders say.
void tick(gui_window& w) {
  scene_proxie& world = g_scene_proxie;
  // Pushed 200 ms ahead at every tick, so the hold runs out by itself once the ticks stop.
  world.camera_info_hold = world.now_ms + 200;
  vehicle* v = current();
  if (followed.follow(v)) {
    // Cleared first and set again only when there is both a vehicle and a list, so losing the
    // vehicle leaves it off.
    g_vehicle_draw_steps.components_window_open = false;
    gui_window* existing = slot_of<gui_window>(w, existing_list);
    if (existing) existing->clear_list();
    if (v && existing) {
      for (int i = 0; i < std::min(v->component_count, vehicle::max_components); ++i)
        if (const hierarchy* h = v->components[i]) existing->add_list_line(h->name.c_str());
      g_vehicle_draw_steps.components_window_open = true;
      // Selects the last line, and the press sent below makes it the vehicle's selected component.
      // For an empty list the index is -1, meaning no line, which list_pressed() turns into
      // selection 0.
      existing->select_list_line(existing->count_list_lines() - 1);
      w.set_current_child(existing);
      w.send(gui_event::child_pressed);
    }
    scene& s = g_scene;
    // Only a camera attached to something is detached. Its look angles and the mouse's view angles
    // get the same values, so the two agree afterwards.
    if (v && s.main_camera.parent) {
      s.detach_camera(true);
      s.main_camera.look_pitch = s.main_camera.look_heading = 0.5f;
      s.mouse.view_pitch = s.mouse.view_heading = 0.5f;
    }
  }
  if (!v || v->component_count < 1 || v->selected_component < 1) return;
  // Steps for this tick along x, y and z. They are added again at each tick while a slider is off
  // its rest, so the slider sets a speed and not a position.
  float d[3];
  bool moves = false;
  for (int i = 0; i < 3; ++i) {
    const gui_window* sl = slot_of<gui_window>(w, static_cast<slot>(slider_x + i));
    d[i] = sl ? jog_step(sl->slider_value()) : 0;
    moves = moves || d[i] != 0;
  }
  if (!moves) return;
  const int c = v->selected_component;
  if (c > v->component_count || !v->components[c - 1]) return;
  // A component pushed past the range the file takes back would be lost at the next load.
  const hierarchy& h = *v->components[c - 1];
  const float at[3] = {h.get_local_x(), h.get_local_y(), h.get_local_z()};
  // Each axis is judged alone: a step that would leave the range becomes 0, while the other two
  // still go through.
  for (int i = 0; i < 3; ++i)
    if (!vf::ranges::position.holds(at[i] + d[i])) d[i] = 0;
  v->move_component(d[0], d[1], d[2]);
  show_position(w);
}

}  // namespace

// Returns lowercase names without extension, those of the standard folder first and then the
// vehicle's own. type_word must be lowercase already, and a name present in both folders appears
// twice.
std::vector<std::string> component_file_names(std::string_view type_word, const char* vehicle_name) {
  std::vector<std::string> out;
  auto add_from = [&](const std::string& pattern) {
    for (const platform::dir_entry& e : platform::list_matches(pattern)) {
      if (e.directory) continue;
      std::string name = vf::lower(e.name);
      // Cuts at the first dot, so "Wing.left.cfg" becomes "wing"; a name without a dot is kept
      // whole.
      name = name.substr(0, name.find('.'));
      if (!usable_component_name(name)) {
        g_app.log_message("The component file %.120s is not listed: its name cannot be a component's",
                          e.name.c_str());
        continue;
      }
      // The type is found anywhere in the name: "wing" accepts "rearwing2" as well as "wing1".
      if (type_word == "all types" || name.find(type_word) != std::string::npos) out.push_back(name);
    }
  };
  add_from("components\\*.cfg");
  // The vehicle's name becomes part of a path, so its folder is searched only when the name passes
  // the check. A null name leaves just the standard folder.
  if (vehicle_name && vf::check_name(vehicle_name, vehicle::name_size - 1) == vf::name_check::ok)
    add_from("vehicles\\" + std::string(vehicle_name) + "\\components\\*.cfg");
  return out;
}

bool usable_component_name(std::string_view name) {
  // A blank would split the name in two where components.cfg is read back.
  return vf::check_name(name, component_name_limit) == vf::name_check::ok &&
         std::none_of(name.begin(), name.end(), vf::is_blank);
}

// Scales the slider to -1 at 0 and 1 at 255, then cubes it, which keeps the sign and makes small
// shifts fine: 191.25 gives 0.5 and a step of 0.125, while 255 gives 1. Values within about 1.3 of
// the rest count as no movement, as does a value that is not finite.
float jog_step(float slider_value) {
  const float d = (slider_value - slider_rest) / slider_rest;
  if (!std::isfinite(d) || std::fabs(d) <= 0.01f) return 0;
  return d * d * d;
}

void add_components_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: released(*w); break;
    case gui_event::tick: tick(*w); break;
    // The vehicle's components may have changed while the window was hidden, so the list is built
    // anew at the next tick.
    case gui_event::reshown: followed.rebuild(); break;
    case gui_event::close: g_vehicle_draw_steps.components_window_open = false; break;
    case gui_event::child_pressed: list_pressed(*w); break;
    // This runs for a release on any child, so letting go of a slider ends its movement.
    case gui_event::child_released: rest_sliders(*w); break;
    case gui_event::message_box_answer: {
      const draw_2d& d = g_draw_2d;
      // The vehicle is asked for again, because it may be gone by the time the user answers.
      if (d.msgbox_tag == tag_delete_list && d.msgbox_result == 1 && current()) save_vehicle(*w, *current());
      break;
    }
    default: break;
  }
}
