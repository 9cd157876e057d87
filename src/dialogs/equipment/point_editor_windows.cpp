// The three point editors of the current vehicle: "Bounding Box" (the two corners of the model's
// box), "Dock Points" (the fourteen mooring points) and "Vehicle Views" (the cockpit eye points).
// One family: a list names the points, a line moves the vehicle's eye frame there, three
// spring-back sliders nudge it along the vehicle's axes and their release stores it into the
// selected point; buttons save the points to the vehicle's folder. What differs is one table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "app/d3d_app.h"
#include "dialogs/equipment/equipment_windows.h"
#include "dialogs/equipment/vehicle_panels.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/instrument_frame.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/files/vehicle_files.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

// Edits points by moving a real frame: the selected point is not touched while a slider is held,
// only the current vehicle's eye frame is. Opening a window lays it out and marks its record in
// g_followed for a rebuild; the next custom draw then fills the list, and later draws add the
// slider deflection to the eye frame. Selecting a line puts the eye on that point, and releasing a
// slider copies the eye's place back into it. The vehicle in memory holds these edits until a save
// button writes its file.
constexpr int panel_picture = 550;
constexpr int tag_reset_box = 27;

enum class point_kind { box, dock, views };

// The constant description of one editor. The button labels double as commands, since clicked()
// compares the text, so a label changed in these tables must be changed there too.
struct member {
  point_kind kind;
  const char* first_title;
  const char* title_format;  // with the vehicle's name
  const char* plain_title;
  float half_width, half_height;
  // Switched on when the list is built for a vehicle, off when the window closes or no vehicle is
  // current any more.
  bool* overlay;
  bool chase_on_change;
  const char* const* buttons;
  int button_count;
};

constexpr const char* box_buttons[] = {"Load Box", "Reset Box", "Save Box"};
constexpr const char* dock_buttons[] = {"Save positions"};
constexpr const char* view_buttons[] = {"Pilot View",   "Chase View",      "Remote View",
                                        "Add position", "Delete position", "Save positions"};

const member box_member{point_kind::box, "Bounding Box", "Bounding Box - %s", "Bounding Box", 0.6f, 0.84f,
                        &g_vehicle_draw_steps.box_window_open, true, box_buttons, 3};
const member dock_member{point_kind::dock, "Docking Points", "Dock Points - %s", "Dock Points", 0.6f, 0.84f,
                         &g_vehicle_draw_steps.views_window_open, true, dock_buttons, 1};
const member views_member{point_kind::views, "Vehicle Views", "Views for - %s", "Vehicle Views", 0.8f, 0.99f,
                          &g_vehicle_draw_steps.views_window_open, false, view_buttons, 6};

// The y and z sliders use the two numbers after s_slider, so a new slot must take a number beyond
// them.
enum editor_slot : int { s_list, s_slider };  // s_slider .. s_slider + 2: x, y, z

// What each open editor last built its list for.
std::unordered_map<const gui_window*, followed_vehicle> g_followed;

// A vehicle without an eye frame counts as none, which is why the callers use view_frame without
// testing it.
vehicle* current() {
  vehicle* v = g_scene.current_vehicle;
  return v && v->view_frame ? v : nullptr;
}

// The slot's pointer is accepted only if the window still finds it among its own items; callers
// must be ready for null.
gui_window* list_of(const gui_window& w) {
  gui_window* l = slot_of<gui_window>(w, s_list);
  return l && w.index_of(l) ? l : nullptr;
}
gui_window* slider_of(const gui_window& w, int axis) {
  gui_window* s = slot_of<gui_window>(w, s_slider + axis);
  return s && w.index_of(s) ? s : nullptr;
}

// The sliders' column: the right edge leaves room for the views' button column.
float slider_right(const member& m) { return m.kind == point_kind::views ? 0.2f : m.half_width - 0.08f; }
// Shared by the layout and the drawing, so that the readout stays right above its slider. For the
// box window the tops are -0.22, -0.42 and -0.62, from x to z.
float slider_top(const member& m, int axis) { return -m.half_height + 0.62f - 0.2f * static_cast<float>(axis); }

// The views window gives its right side to a column of six buttons and so has a narrower list. The
// other two put their buttons in a row under the list.
void lay_out(gui_window* w, const member& m) {
  const float W = m.half_width, H = m.half_height;
  lay_out_instrument_frame(w, -W, -H, W, H, panel_picture, m.first_title);
  // Emptied before the new children are entered, so no slot keeps a pointer from an earlier
  // layout.
  w->slots.fill(nullptr);
  w->add_child();
  gui_window* list = w->last_child();
  const float list_right = m.kind == point_kind::views ? 0.2f : W - 0.08f;
  const float list_bottom = m.kind == point_kind::views ? -0.12f : 0.05f;
  list->set_frame(-W + 0.08f, list_bottom, list_right, H - 0.12f, style_list);
  w->slots[s_list] = list;
  for (int i = 0; i < m.button_count; ++i) {
    float x1 = 0, y1 = 0;
    if (m.kind == point_kind::views) {
      x1 = 0.3f;
      y1 = H - 0.32f - 0.25f * static_cast<float>(i);
    } else if (m.kind == point_kind::box) {
      // Three buttons 0.32 wide with gaps of 0.04: they start at -0.52, -0.16 and 0.20, and the
      // last ends at 0.52, the list's right edge.
      x1 = -W + 0.08f + 0.36f * static_cast<float>(i);
      y1 = -0.12f;
    } else {
      x1 = W - 0.08f - 0.42f;
      y1 = -0.12f;
    }
    const float width = m.kind == point_kind::box ? 0.32f : 0.42f;
    gui_rect* b = w->add_rect(x1, y1, x1 + width, y1 + 0.12f, kind_wide_picture_button);
    // The picture buttons' own font grows with the screen while the buttons keep their width:
    // "Save positions" ran over its button above 640 x 480. The dialogs' bold font fits.
    b->font_medium = false;
    b->font_bold = true;
    b->set_text(m.buttons[i]);
    g_draw_2d.load_resource_texture(227, b->picture, 1);
  }
  for (int axis = 0; axis < 3; ++axis) {
    w->add_child();
    gui_window* s = w->last_child();
    const float top = slider_top(m, axis);
    s->set_frame(-W + 0.08f, top - 0.08f, slider_right(m), top, style_slider_h);
    // 127.5 is the rest position, where nudge() returns 0.
    s->set_slider_value(127.5f);
    w->slots[s_slider + axis] = s;
  }
  w->custom_draw = true;
  // Creates the window's record; the list itself is filled at the first custom draw, when the
  // vehicle is looked up.
  g_followed[w].rebuild();
}

int point_count(const member& m, const vehicle& v) {
  switch (m.kind) {
    case point_kind::box: return 2;
    case point_kind::dock: return vehicle::mooring_points;
    // The vehicle's own count is held to the size of its views array, so the list offers no line
    // beyond it.
    case point_kind::views: return std::clamp(v.view_count, 0, static_cast<std::int32_t>(vehicle::max_views));
  }
  return 0;
}

// Runs when the followed vehicle changes or a rebuild was asked for. The title and the overlay are
// set even when the list is gone.
void build_list(gui_window* w, const member& m, vehicle& v) {
  if (m.chase_on_change) chase_from_cockpit();
  gui_window* list = list_of(*w);
  if (list) {
    list->clear_list();
    restart_list(*list);
    char line[64];
    for (int i = 0; i < point_count(m, v); ++i) {
      if (m.kind == point_kind::box)
        std::snprintf(line, sizeof line, "%s", i == 0 ? "Box Minimum" : "Box Maximum");
      else
        std::snprintf(line, sizeof line, m.kind == point_kind::dock ? "Point - %d" : "Viewpoint %d", i + 1);
      list->add_list_line(line);
    }
  }
  char title[gui_text_size];
  std::snprintf(title, sizeof title, m.title_format, v.name);
  w->set_title(title);
  *m.overlay = true;
  if (m.kind == point_kind::box) {
    // The selected line and the eye must agree, because a slider release stores the eye into the
    // selected corner. Both start at the maximum.
    if (list) list->select_list_line(1);
    v.move_camera_to_box_eye(1);
  }
}

// Called at each draw, with three outcomes. An editable vehicle gets a new list if its record says
// so; no current vehicle empties the window; a current vehicle that lacks its eye frame, or its
// model in the box editor, leaves everything as it is until a later draw.
void follow_vehicle(gui_window* w, const member& m) {
  vehicle* v = current();
  followed_vehicle& f = g_followed[w];
  if (v && (m.kind != point_kind::box || v->model)) {
    // The index test confines the emptying to a window that was following a vehicle.
    if (f.follow(v)) build_list(w, m, *v);
  } else if (!g_scene.current_vehicle && f.index != -1) {
    if (gui_window* list = list_of(*w)) list->clear_list();
    w->set_title(m.plain_title);
    f.follow(nullptr);
    *m.overlay = false;
  }
}

void draw_and_nudge(gui_window* w, const member& m) {
  follow_vehicle(w, m);
  vehicle* v = current();
  if (!v) return;
  frame& eye = *v->view_frame;
  // Read once before the sliders act, so the numbers drawn are those from before this frame's
  // nudge.
  const vec3 at = eye.get_local_position();
  const float values[3] = {at.x, at.y, at.z};
  const char* formats[3] = {"X = %4.2f", "Y = %4.2f", "Z = %4.2f"};
  bool moved = false;
  const float seconds = g_scene_proxie.frame_seconds.load();
  for (int axis = 0; axis < 3; ++axis) {
    char text[48];
    std::snprintf(text, sizeof text, formats[axis], static_cast<double>(values[axis]));
    const float top = slider_top(m, axis);
    g_draw_2d.draw_text_box_kind(-m.half_width + 0.08f, top, slider_right(m), top + 0.1f, text, 0xFFFFFFFF, 1, 1,
                                 font_normal, 0);
    const gui_window* s = slider_of(*w, axis);
    if (!s) continue;
    const float step = point_editors::nudge(s->slider_value(), seconds);
    if (step == 0) continue;
    // Row 3 of the local matrix holds the translation, so the step runs along the axes of the
    // frame's parent, not along the direction of view.
    eye.local.m[3][axis] += step;
    moved = true;
  }
  // The world matrix is derived from the local one and has to follow a direct change to it.
  if (moved) eye.update_world();
}

// The eye frame's place, each coordinate within the files' range (logged once when it was not).
vec3 stored_point(const vehicle& v) {
  // Needs a vehicle from current(), as view_frame is used untested. A coordinate that is not a
  // number also differs from its clamped value and is logged.
  const vec3 at = v.view_frame->get_local_position();
  const vec3 kept = point_editors::clamped_point(at);
  if (kept.x != at.x || kept.y != at.y || kept.z != at.z)
    g_app.log_message("%s: a point beyond %.0f m is stored at the limit", v.name,
                      static_cast<double>(vehicle_files::ranges::position.high));
  return kept;
}

void slider_released(gui_window* w, const member& m, gui_window* slider) {
  // Centred before the vehicle is looked up, so the drift ends even when there is nothing to
  // store.
  slider->set_slider_value(127.5f);
  vehicle* v = current();
  if (!v) return;
  const gui_window* list = list_of(*w);
  const int line = list ? list->selected_list_index() : -1;
  switch (m.kind) {
    case point_kind::box:
      // No selection counts as the minimum corner, the same choice line_selected() makes.
      if (v->model) (line <= 0 ? v->model->box_min : v->model->box_max) = stored_point(*v);
      break;
    case point_kind::dock:
      // Without a selection the line is -1 and the eye's move is not stored.
      if (line >= 0 && line < vehicle::mooring_points) v->cable_points[line] = stored_point(*v);
      break;
    case point_kind::views:
      // Both the views in use and the array's size limit the index; a count of zero or less admits
      // no line.
      if (line >= 0 && line < std::min(v->view_count, static_cast<std::int32_t>(vehicle::max_views)))
        v->views[line] = stored_point(*v);
      break;
  }
}

void line_selected(const member& m, const gui_window& list) {
  vehicle* v = current();
  if (!v) return;
  const int line = list.selected_list_index();
  switch (m.kind) {
    case point_kind::box: v->move_camera_to_box_eye(line < 1 ? 0 : 1); break;
    case point_kind::dock: v->move_camera_to_cable(line); break;
    case point_kind::views: v->move_camera_to_view(line); break;
  }
}

// The released child is recognised by its pointer: the list moves the eye to the chosen point, a
// slider stores the eye into it.
void child_released(gui_window* w, const member& m) {
  gui_window* c = w->current_child_window();
  if (!c) return;
  if (c == list_of(*w)) {
    line_selected(m, *c);
    return;
  }
  for (int axis = 0; axis < 3; ++axis)
    if (c == slider_of(*w, axis)) slider_released(w, m, c);
}

void clicked(gui_window* w, const member& m) {
  vehicle* v = current();
  const gui_rect* r = w->current();
  if (!v || !r || !r->text || r->kind != kind_wide_picture_button) return;
  // A string, so that the comparisons below look at the label's characters and not at its address.
  const std::string b = r->text;
  followed_vehicle& f = g_followed[w];
  const gui_window* list = list_of(*w);
  if (b == "Reset Box") {
    // It deletes the user's box.cfg: asked first.
    if (v->model)
      (w->parent ? *w->parent : g_gui)
          .message_box(w, "Reset Box", "Delete box.cfg and measure the box from the model again?", 0, tag_reset_box,
                       "");
  } else if (b == "Load Box") {
    // The box alone: the view points stay.
    if (v->model) v->read_folder_file("box.cfg", &vehicle::parse_box_cfg);
    // The same vehicle stays current, so the rebuild has to be asked for; it selects the maximum
    // corner and brings the eye there.
    f.rebuild();
  } else if (b == "Save Box") {
    v->write_box_cfg();
  } else if (b == "Save positions") {
    // Two editors share this label, and the kind decides which file is written.
    if (m.kind == point_kind::dock)
      v->write_cables_cfg();
    else
      v->write_views_cfg();
  } else if (b == "Add position") {
    v->add_view();
    f.rebuild();
  } else if (b == "Delete position") {
    // The selection is passed on as the view to delete, -1 when the list is gone. The rebuild then
    // renumbers the remaining lines.
    v->delete_view(list ? list->selected_list_index() : -1);
    f.rebuild();
  } else if (b == "Pilot View") {
    g_scene.attach_camera_to_vehicle(v->vehicle_index, 0);
  } else if (b == "Chase View") {
    g_scene.detach_camera(true);
  } else if (b == "Remote View") {
    g_scene.toggle_chase_view();
  }
}

// The answer lies in fields of g_draw_2d that other message boxes may use as well, so the tag has
// to match before the file is deleted.
void answered(gui_window* w) {
  const draw_2d& d = g_draw_2d;
  vehicle* v = current();
  if (d.msgbox_tag != tag_reset_box || d.msgbox_result != 1 || !v) return;
  v->delete_box_cfg();
  g_followed[w].rebuild();
}

void point_editor(gui_window* w, int event, const member& m) {
  if (!w) return;
  switch (event) {
    case gui_event::open: lay_out(w, m); break;
    case gui_event::released: clicked(w, m); break;
    case gui_event::custom_draw: draw_and_nudge(w, m); break;
    case gui_event::reshown: g_followed[w].rebuild(); break;
    case gui_event::close:
      *m.overlay = false;
      // The map is keyed by the window's address; a later window at the same address must not
      // inherit this record.
      g_followed.erase(w);
      break;
    case gui_event::message_box_answer: answered(w); break;
    case gui_event::child_released: child_released(w, m); break;
    default: break;
  }
}

}  // namespace

namespace point_editors {

// Slider values 0 to 255 become -1 to 1, and the cube gives fine control near the middle while
// keeping the sign. Full deflection moves 10 units a second, half deflection 0.5 * 0.5 * 0.5 * 10
// = 1.25. The first 1% around the middle is dead, and the negated test also turns a value that is
// not a number into 0.
float nudge(float slider_value, float seconds) {
  const float s = (slider_value - 127.5f) / 127.5f;
  if (!(std::fabs(s) > 0.01f) || !std::isfinite(seconds)) return 0;
  return s * s * s * 10 * seconds;
}

vec3 clamped_point(const vec3& p) {
  const auto& r = vehicle_files::ranges::position;
  // An infinite coordinate becomes 0, not the limit: clamping is for finite values.
  auto one = [&](float x) { return std::isfinite(x) ? std::clamp(x, r.low, r.high) : 0.0f; };
  return {one(p.x), one(p.y), one(p.z)};
}

}  // namespace point_editors

void bounding_box_window_proc(gui_window* w, int event) { point_editor(w, event, box_member); }
void docking_points_window_proc(gui_window* w, int event) { point_editor(w, event, dock_member); }
void vehicle_views_window_proc(gui_window* w, int event) { point_editor(w, event, views_member); }
