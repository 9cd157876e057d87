/*
 * Builds the column of controls the editor windows share and handles the input common to them. A
 * window calls begin first, since it clears the window, and then adds lists, fields, sliders,
 * buttons and tabs; some of these land in the window's slots, where later events find them again.
 * The value field's text is the one store of the number being edited: a jog reads it, adds a step
 * and writes it back. A tab press leaves a request number in g_draw_2d and closes the window.
 */
#include "dialogs/editor/editor_column.h"

#include <cstdio>
#include <cstring>

#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "vehicle/files/vehicle_files.h"
#include "world/scene_proxie.h"

namespace editor_column {

namespace {
constexpr float left_edge = -0.28f, right_edge = 0.28f;
// While the camera's information shows beyond the frame that set it.
constexpr std::int32_t camera_info_hold_ms = 200;
// The editors' tabs and the windows they ask for.
constexpr struct {
  // A press is matched by this text, so a tab has to be created with exactly the same caption.
  const char* caption;
  int request;
} editor_tabs[] = {{"Properties", 35}, {"Elements", 36}, {"Panel", 38}};
}  // namespace

void begin(gui_window& w, const char* title, float bottom, float top) {
  w.clear();
  w.open = true;
  w.set_frame(-0.3f, bottom, 0.3f, top, style_dialog);
  w.set_title(title);
  if (gui_rect* size_box = w.find_rect(kind_size_box)) size_box->visible = false;
  place_top_right(w, 0.3f, top);
  w.wants_tick = true;
}

gui_window* child(gui_window& w, float y1, float y2, int style) {
  w.add_child();
  gui_window* c = w.last_child();
  c->set_frame(left_edge, y1, right_edge, y2, style);
  return c;
}

void buttons(gui_window& w, int first_slot, std::initializer_list<button_row> rows) {
  std::size_t slot = static_cast<std::size_t>(first_slot);
  for (const button_row& row : rows) {
    gui_rect* r = w.add_rect(left_edge, row.y, right_edge, row.y + 0.1f, kind_push_button);
    r->set_text(row.caption);
    // Slots are filled one after another, so the caller's slot numbers must follow the order of
    // its rows.
    w.slots[slot++] = r;
  }
}

gui_rect* value_field(gui_window& w, float y1, float y2) {
  gui_rect* field = w.add_rect(left_edge, y1, right_edge, y2, kind_edit_field);
  field->text_left = true;
  field->text_centred = false;
  return field;
}

gui_window* jog_slider(gui_window& w, float y1, float y2) {
  gui_window* slider = child(w, y1, y2, style_slider_red_green_h);
  slider->set_slider_value(slider_rest);
  return slider;
}

void tabs(gui_window& w, float y1, float y2, int left_slot, const char* left, int right_slot, const char* right) {
  gui_rect* l = w.add_rect(-0.3f, y1, 0.0f, y2, kind_tab);
  l->set_text(left);
  gui_rect* r = w.add_rect(0.0f, y1, 0.3f, y2, kind_tab);
  r->set_text(right);
  w.slots[static_cast<std::size_t>(left_slot)] = l;
  w.slots[static_cast<std::size_t>(right_slot)] = r;
}

bool leave_by_tab(gui_window& w, const gui_rect* pressed) {
  if (!pressed || pressed->kind != kind_tab || !pressed->text) return false;
  for (const auto& t : editor_tabs)
    if (std::strcmp(pressed->text, t.caption) == 0) {
      g_draw_2d.g_gui_request = t.request;
      w.close();
      return true;
    }
  return false;
}

std::string field_text(const gui_rect* field) { return field && field->text ? field->text : ""; }

void set_field(gui_rect* field, const char* text) {
  if (field) field->set_text(text);
}

// With "12.5" in the field and a step of 0.25 the text becomes "12.7500" and 12.75 is returned.
float jog_field(gui_rect* field, float step) {
  float n = 0;
  if (!vehicle_files::leading_float(field_text(field), n)) n = 0;
  n += step;
  char text[64];
  std::snprintf(text, sizeof text, "%6.4f", static_cast<double>(n));
  set_field(field, text);
  return n;
}

void rest_slider(gui_window* slider) {
  if (slider) slider->set_slider_value(slider_rest);
}

void hold_camera_info() {
  scene_proxie& world = g_scene_proxie;
  // The hold runs from now, so it must be renewed on ticks; it ends 200 ms after the last call.
  world.camera_info_hold = world.now_ms + camera_info_hold_ms;
}

}  // namespace editor_column
