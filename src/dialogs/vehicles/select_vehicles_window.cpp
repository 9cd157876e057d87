// Select Vehicles: the vehicles of the index by vessel class, the vehicles of the scene, a picture
// and a description; adds, removes, selects and tows vehicles and leads to the other vehicle
// windows. Select Vehicle: the situation editor's choice of a vehicle for the situation.
#include <algorithm>
#include <string>

#include "dialogs/vehicles/followed_vehicle.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/clock.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

namespace vw = vehicle_windows;

// Drives two windows that share these slot numbers and the code showing an available vehicle. In
// the larger one a tick rebuilds the scene list when its follower asks for it and shows the
// current vehicle, while presses on the three lists change the picture and text or refill the
// available names. Its buttons act on the selected line of one of the lists. The smaller one has
// no scene list and asks for no ticks; it passes the chosen name to the situation and closes.
// g_listed and g_described are file-wide state, set afresh when the larger window is built.
enum select_slot : int { sv_available, sv_types, sv_picture, sv_description, sv_scene, sv_add, sv_cancel };

// Added to the current time on a tick, so the hold runs out 200 ms after the last one.
constexpr std::int32_t camera_info_hold_ms = 200;

// What the scene list was last built for.
vw::scene_list_follower g_listed;
// The scene vehicle the picture and the description show (its serial), 0 for an index name or
// none.
std::uint32_t g_described = 0;

// last_child has to be read straight after add_child, as that is how the new window is found.
gui_window* child(gui_window& w, float x1, float y1, float x2, float y2, int style) {
  w.add_child();
  gui_window* c = w.last_child();
  c->set_frame(x1, y1, x2, y2, style);
  return c;
}

// The description: a readme's long lines go on in the rows below, within the column.
gui_window* description(gui_window& w, float x1, float y1, float x2, float y2) {
  gui_window* text = child(w, x1, y1, x2, y2, style_text_window);
  if (gui_rect* area = text->find_rect(kind_text_area)) area->word_wrap = true;
  return text;
}

gui_rect* heading(gui_window& w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_heading);
  r->set_text(text);
  return r;
}

gui_rect* button(gui_window& w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind_wide_picture_button);
  r->set_text(text);
  return r;
}

// Every index name, or those of one vessel class, sorted.
void fill_available(gui_window& list, int vessel_class) {
  // The old lines go first, since this also runs on a list already filled when another vessel type
  // is picked.
  list.clear_list();
  const scene_proxie& p = g_scene_proxie;
  for (int i = 0; i < std::clamp(p.vehicle_index_count, 0, scene_proxie::vehicle_index_capacity); ++i)
    if (vw::class_keeps(vessel_class, p.vehicle_index_type[i], p.vehicle_index_size[i]))
      list.add_list_line(p.vehicle_index_name[i]);
  // Sorting breaks the link between line number and index entry, so a chosen vehicle is passed on
  // by its text, not by its position.
  list.sort_list();
}

// Picture, caption and readme of an index name (empty: the default picture and no text).
void show_available(gui_window& w, const std::string& name) {
  g_described = 0;
  if (gui_rect* pic = slot_of<gui_rect>(w, sv_picture)) vw::show_vehicle_picture(*pic, name);
  if (gui_window* text = slot_of<gui_window>(w, sv_description)) {
    // Emptied first, so a name that is not usable leaves no text of the previous vehicle behind.
    // The name is checked before it becomes part of a file path.
    text->set_text("");
    if (vw::index_name_usable(name)) text->load_text_file(("vehicles\\" + name + "\\readme.txt").c_str(), false);
  }
}

void show_selected_available(gui_window& w) {
  const gui_window* list = slot_of<gui_window>(w, sv_available);
  // With no line selected the text is not asked for, and show_available gets an empty name.
  const char* name = list && list->selected_list_index() >= 0 ? list->selected_list_text() : nullptr;
  show_available(w, name ? name : "");
}

// first_line is a format whose %s stands for the vehicle, so callers must keep exactly that one
// placeholder. Recording the serial lets refresh_scene_list know that a scene vehicle is on show.
void show_scene_vehicle(gui_window& w, const vehicle& v, const char* first_line) {
  g_described = vehicle_serial(&v);
  if (gui_rect* pic = slot_of<gui_rect>(w, sv_picture)) vw::show_vehicle_picture(*pic, v.name);
  if (gui_window* text = slot_of<gui_window>(w, sv_description)) text->set_text(vw::state_text(v, first_line).c_str());
}

// The line number doubles as the vehicle's slot in the scene, because refresh_scene_list adds an
// empty line for a null slot. Without a list the result is -1, so it is checked through
// scene_vehicle before a vehicle is used.
int selected_scene_line(const gui_window& w) {
  const gui_window* list = slot_of<gui_window>(w, sv_scene);
  return list ? list->selected_list_index() : -1;
}

// The scene list rebuilt when the current vehicle or the count changed since it was built.
void refresh_scene_list(gui_window& w) {
  gui_window* list = g_listed.list_to_build(slot_of<gui_window>(w, sv_scene));
  if (!list) return;
  const scene& s = g_scene;
  const vehicle* current = s.current_vehicle;
  for (int i = 0; i < g_listed.count(); ++i) {
    const vehicle* v = s.vehicles[static_cast<std::size_t>(i)];
    list->add_list_line(v ? v->name : "");
    if (v && v == current) {
      // bold_selected_line works on the selection, so the line has to be selected before it.
      list->select_list_line(i);
      list->bold_selected_line();
    }
  }
  if (!current) {
    list->select_list_line(-1);
    // Aboard nothing now (the vehicle was removed, by another player too): no scene vehicle is
    // shown as the user's, or as the list's selection, which went with it.
    if (g_described != 0) show_available(w, "");
    return;
  }
  // A rebuild moves both lists and the description to the current vehicle, replacing what the user
  // had picked. Ticks without a change have returned above, so a pick survives them.
  list->select_list_line(current->vehicle_index);
  if (gui_window* available = slot_of<gui_window>(w, sv_available)) available->select_list_text(current->name);
  show_scene_vehicle(w, *current, "My vehicle = %s\n");
}

void build_select_vehicles(gui_window& w) {
  vw::frame_window(w, -1.4f, -1.3f, 1.4f, 1.28f, "Select Vehicles");
  heading(w, -1.35f, 1.1f, -0.5f, 1.2f, "Available Vehicles");
  gui_window* available = child(w, -1.35f, 0.17f, -0.5f, 1.08f, style_list);
  heading(w, -1.35f, 0.03f, -0.5f, 0.13f, "Vessel Type");
  gui_window* types = child(w, -1.35f, -0.85f, -0.5f, 0.01f, style_list);
  button(w, -1.2f, -1.08f, -0.65f, -0.93f, "Add Vehicle");
  gui_rect* pic = w.add_rect(-0.45f, 0.3f, 0.45f, 1.2f, kind_picture);
  pic->set_text_color(255, 255, 0, 255);
  heading(w, -0.45f, 0.15f, 0.45f, 0.25f, "Description");
  gui_window* text = description(w, -0.45f, -1.08f, 0.45f, 0.13f);
  heading(w, 0.5f, 1.1f, 1.35f, 1.2f, "Vehicles in Scene");
  gui_window* in_scene = child(w, 0.5f, 0.17f, 1.35f, 1.08f, style_list);
  const char* buttons[] = {"Remove Vehicle", "Select Vehicle", "Tow Me", "Tow Selected", "Release Tows"};
  for (int i = 0; i < 5; ++i) {
    // The tops step down by 0.23 and a button is 0.15 high, which leaves 0.08 between them; the
    // fifth runs from -0.87 to -1.02.
    const float top = 0.05f - 0.23f * static_cast<float>(i);
    button(w, 0.65f, top - 0.15f, 1.2f, top, buttons[i]);
  }
  vw::add_window_tabs(w);

  w.slots[sv_available] = available;
  w.slots[sv_types] = types;
  w.slots[sv_picture] = pic;
  w.slots[sv_description] = text;
  w.slots[sv_scene] = in_scene;
  for (const char* line : vw::vessel_classes) types->add_list_line(line);
  types->select_list_line(0);
  fill_available(*available, 0);
  g_described = 0;
  // Without a current vehicle the first available name is shown at once. With one, the first tick
  // shows that vehicle through refresh_scene_list.
  if (!g_scene.current_vehicle && available->count_list_lines() > 0) {
    available->select_list_line(0);
    show_selected_available(w);
  }
  g_listed.rebuild();
  w.wants_tick = true;
}

void add_selected(gui_window& w) {
  const gui_window* available = slot_of<gui_window>(w, sv_available);
  if (!available || available->selected_list_index() < 0 || !available->selected_list_text()) return;
  const std::string name = available->selected_list_text();
  if (!g_scene.add_vehicle_with_progress(name.c_str())) return;
  g_scene_proxie.status_text = name + " added to scene";
  vw::take_added_vehicle();
  if (gui_window* in_scene = slot_of<gui_window>(w, sv_scene)) {
    // The list follows at once, with the new vehicle selected and shown.
    refresh_scene_list(w);
    // child_pressed recognises its source by the current child, so that is set before sending. The
    // refresh comes earlier still, because the handler shows whichever scene line is selected.
    w.set_current_child(in_scene);
    w.send(gui_event::child_pressed);
  }
}

void released(gui_window& w) {
  scene& s = g_scene;
  if (w.current_text_is("Add Vehicle")) return add_selected(w);
  if (w.current_text_is("Remove Vehicle")) {
    int i = selected_scene_line(w);
    // If the selected line gives no vehicle, the current vehicle is removed instead; with neither,
    // nothing happens.
    if (!vw::scene_vehicle(i) && s.current_vehicle) i = s.current_vehicle->vehicle_index;
    if (const vehicle* v = vw::scene_vehicle(i)) {
      // The name is copied into the status text before the removal, after which v must not be
      // used.
      g_scene_proxie.status_text = std::string(v->name) + " deleted from scene";
      vw::remove_announced(i);
    }
    return;
  }
  if (w.current_text_is("Select Vehicle")) {
    const int i = selected_scene_line(w);
    // Checked before the camera is touched, so a missing selection leaves the camera where it is.
    if (!vw::scene_vehicle(i)) return;
    s.detach_camera(false);
    s.attach_camera_to_vehicle(i, 0);
    return;
  }
  if (w.current_text_is("Tow Me") || w.current_text_is("Tow Selected")) {
    // Both tow buttons share this call, and the last argument tells them apart: true for Tow Me,
    // false for Tow Selected.
    vw::link_tow(w, selected_scene_line(w), w.current_text_is("Tow Me"));
    return;
  }
  if (w.current_text_is("Release Tows")) return vw::release_all_tows();
  vw::released_window_tab(w, selected_scene_line(w), "Select your vehicle from the right side");
}

void child_pressed(gui_window& w) {
  const gui_window* from = w.current_child_window();
  if (!from) return;
  if (from == slot_of<gui_window>(w, sv_available)) return show_selected_available(w);
  if (from == slot_of<gui_window>(w, sv_scene)) {
    if (const vehicle* v = vw::scene_vehicle(from->selected_list_index()))
      show_scene_vehicle(w, *v, v->user_controlled ? "My Vehicle = %s\n" : "Selected Vehicle = %s\n");
    return;
  }
  if (from == slot_of<gui_window>(w, sv_types) && from->selected_list_index() >= 0) {
    gui_window* available = slot_of<gui_window>(w, sv_available);
    if (!available) return;
    // The selected line number is the vessel class. Sending child_pressed with the available list
    // as current child runs this function a second time, which takes the first branch, shows the
    // new first name and goes no deeper.
    fill_available(*available, from->selected_list_index());
    available->select_list_line(0);
    w.set_current_child(available);
    w.send(gui_event::child_pressed);
  }
}

// ---------------------------------------------------------------- Select Vehicle

void build_select_vehicle(gui_window& w) {
  vw::frame_window(w, -1, -1.3f, 1, 1.28f, "Select Vehicle");
  heading(w, -0.95f, 1.1f, -0.05f, 1.2f, "Available Vehicles");
  gui_window* available = child(w, -0.95f, 0.1f, -0.05f, 1.08f, style_list);
  gui_rect* pic = w.add_rect(0.05f, 0.1f, 0.95f, 1.2f, kind_picture);
  pic->set_text_color(255, 255, 0, 255);
  heading(w, -0.95f, -0.05f, 0.95f, 0.05f, "Description");
  gui_window* text = description(w, -0.95f, -1.05f, 0.95f, -0.07f);
  w.slots[sv_add] = button(w, -0.95f, -1.26f, -0.4f, -1.11f, "Add Vehicle");
  w.slots[sv_cancel] = button(w, 0.4f, -1.26f, 0.95f, -1.11f, "Cancel");
  w.slots[sv_available] = available;
  w.slots[sv_picture] = pic;
  w.slots[sv_description] = text;
  fill_available(*available, 0);
  if (!g_scene.current_vehicle && available->count_list_lines() > 0) {
    available->select_list_line(0);
    show_selected_available(w);
  }
}

}  // namespace

void select_vehicles_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_select_vehicles(*w); break;
    case gui_event::released: released(*w); break;
    case gui_event::tick:
      g_scene_proxie.camera_info_hold = platform::tick_after(g_scene_proxie.now_ms, camera_info_hold_ms);
      refresh_scene_list(*w);
      break;
    // The next tick then builds the scene list again, even if the scene has not changed in the
    // meantime.
    case gui_event::reshown: g_listed.rebuild(); break;
    case gui_event::child_pressed: child_pressed(*w); break;
    default: break;
  }
}

void select_vehicle_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_select_vehicle(*w); break;
    case gui_event::released:
      if (w->current_text_is("Cancel")) {
        w->open = false;
      } else if (w->current_text_is("Add Vehicle")) {
        const gui_window* list = slot_of<gui_window>(*w, sv_available);
        // The window closes once add_to_situation reports success. With nothing selected, or after
        // a refusal, it stays open for another choice.
        if (list && list->selected_list_index() >= 0 &&
            vehicle_windows::add_to_situation(g_situation, list->selected_list_text()))
          w->open = false;
      }
      break;
    case gui_event::child_pressed:
      if (w->current_child_window() == slot_of<gui_window>(*w, sv_available)) show_selected_available(*w);
      break;
    default: break;
  }
}
