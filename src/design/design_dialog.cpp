/*
 * Builds and places the design windows and handles the clicks they share. Each add function
 * returns the 1-based index of what it added; the windows keep these in a controls record, and
 * common_click and field_number look rects up by them. Closing passes through
 * end_design_mode_on_close, which decides whether the scene's selection and hidden objects are
 * reset.
 */
#include "design/design_dialog.h"

#include <cmath>
#include <cstdlib>

#include "app/d3d_app.h"
#include "environment/terrain.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "world/scene_proxie.h"

void lay_out_design_dialog(gui_window& w, float half_width, float bottom, float top, const char* title) {
  w.clear();
  w.open = true;
  w.set_frame(-half_width, bottom, half_width, top, style_dialog);
  w.set_title(title);
  if (gui_rect* size_box = w.find_rect(kind_size_box)) size_box->visible = false;
  int width = 1, height = 1;
  g_scene_proxie.back_buffer_pixels(width, height);
  // A viewport 780 pixels high gives scale 1, one of 1560 gives 2. The position is the window's
  // centre line, so the scaled half width and top are taken off to bring the corner to the
  // screen's edge.
  const float k = static_cast<float>(height) / 780.0f;
  w.set_scale(k, k);
  w.set_position(g_draw_2d.screen_scale_x - half_width * k, g_draw_2d.screen_scale_y - top * k);
}

int add_text_rect(gui_window& w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  w.add_rect(x1, y1, x2, y2, kind)->set_text(text);
  return w.rect_count;
}

int add_child_frame(gui_window& w, float x1, float y1, float x2, float y2, int style) {
  w.add_child();
  w.last_child()->set_frame(x1, y1, x2, y2, style);
  return w.child_count;
}

bool rect_checked(const gui_window& w, int index) {
  const gui_rect* r = w.rect_at(index);
  return r && r->checked;
}

void ask_design_question(gui_window& w, const char* title, const char* text, int kind, int option,
                         const char* reply) {
  gui_window& root = w.parent ? *w.parent : g_gui;
  root.message_box(&w, title, text, kind, option, reply);
}

bool end_design_mode_on_close(bool& switching) {
  const bool ending = !g_app.idle && !switching;
  if (ending) {
    scene_proxie& p = g_scene_proxie;
    p.show_all_hidden();
    p.restore_ignored_objects();
    p.clear_selection();
    p.design_tool = 0;
  }
  // Cleared on both paths, so a hand-over covers one close only.
  switching = false;
  return ending;
}

void show_badge_only(gui_rect& button) {
  // The badge: a disc of radius 20 about (24, 72) of the 256 x 144 picture, with a margin of 4.
  constexpr float w = 256, h = 144;
  // Left, lower edge, right and upper edge as fractions: the 48-pixel square from x 0 to 48 and y
  // 48 to 96 becomes 0, 0.667, 0.1875, 0.333.
  button.picture_part = {0, 96 / h, 48 / w, 48 / h};
}

namespace rules_window {

void lay_out(gui_window& w, const char* title) { lay_out_design_dialog(w, 0.5f, -1.2f, 1.2f, title); }

void add_bottom_controls(gui_window& w, controls& c) {
  c.apply = add_text_rect(w, 0.02f, -0.72f, 0.48f, -0.63f, kind_push_button, "Apply Changes");
  c.save = add_text_rect(w, 0.02f, -0.84f, 0.48f, -0.75f, kind_push_button, "Save Changes");
  c.reload = add_text_rect(w, 0.02f, -0.96f, 0.48f, -0.87f, kind_push_button, "Reload Scenery");
  const char* tabs[3] = {"Textures", "Vegetation", "Objects"};
  // Tabs are 0.30 wide with gaps of 0.03: -0.48 to -0.18, -0.15 to 0.15, 0.18 to 0.48.
  for (int i = 0; i < 3; ++i)
    c.tabs[i] = add_text_rect(w, -0.48f + 0.33f * static_cast<float>(i), -1.3f, -0.18f + 0.33f * static_cast<float>(i),
                              -1.2f, kind_tab, tabs[i]);
}

float field_number(gui_window& w, int rect) {
  const gui_rect* r = w.rect_at(rect);
  // strtof reads a leading number, so "12abc" gives 12 and plain words give 0; it also accepts
  // "inf" and "nan", hence the finite test.
  const float v = r && r->text ? std::strtof(r->text, nullptr) : 0;
  return std::isfinite(v) ? v : 0;
}

std::string chosen_line(gui_window& w, int child) {
  const gui_window* list = w.child_at(child);
  return list && list->selected_list_index() >= 0 && list->selected_list_text() ? list->selected_list_text() : "";
}

bool table_name_fits(const std::string& name) {
  // Strictly shorter than the field, which leaves a byte for the terminator.
  return !name.empty() && name.size() < static_cast<std::size_t>(terrain::name_size) &&
         name.find_first_of(" \t\\/") == std::string::npos;
}

bool common_click(gui_window& w, const controls& c, int at) {
  for (int k = 0; k < 3; ++k)
    if (at == c.tabs[k]) {
      g_draw_2d.g_gui_request = 15 + k;
      w.close();
      return true;
    }
  if (at == c.save) {
    ask_design_question(w, "Save Changes", "Save your changes in scenery file", 0, save_state);
  } else if (at == c.reload) {
    ask_design_question(w, "Reload Scenery", "Reload scenery and lose modifications", 0, reload_state);
  } else {
    return false;
  }
  return true;
}

}  // namespace rules_window
