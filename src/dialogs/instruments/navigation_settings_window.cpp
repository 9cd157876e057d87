// "Navigation Settings": the scenery's navaids listed and searched, the selected one tuned into
// the ADF, NAV 1 or NAV 2 receiver of the cockpit panel, the tuned frequencies and the DME
// distances shown, the receivers reset and the gyro and ADF cards calibrated. The receivers live
// in the panel; the window keeps nothing of its own.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/font_scale.h"
#include "gui/gui.h"
#include "world/scene_proxie.h"

namespace {

enum nav_slot : int {
  n_adf, n_nav1, n_nav2, n_dme1, n_dme2,  // readouts, in radio order
  n_select_adf, n_select_nav1, n_select_nav2, n_reset, n_calibrate, n_list, n_search,
};
constexpr int radio_adf = 1, radio_nav1 = 2, radio_nav2 = 3;
constexpr float metres_per_nm = 1852.0f;

template <class T>
T* slot(const gui_window* w, nav_slot s) {
  T* p = slot_of<T>(*w, s);
  return p && w->index_of(p) ? p : nullptr;
}

int navaid_count() { return std::clamp(g_scene_proxie.navaid_count, 0, scene_proxie::navaid_capacity); }

std::string frequency_text(float frequency) {
  char text[32];
  std::snprintf(text, sizeof text, "%6.2f", static_cast<double>(frequency));
  return text;
}

// The navaid's name and frequency as the search reads them.
std::string searched_text(const navaid& n) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*s  %06.2f", static_cast<int>(strnlen(n.name, sizeof n.name)), n.name,
                static_cast<double>(n.frequency));
  return text;
}

std::string list_line(const navaid& n) {
  const char* kind = n.kind == 1 ? "ADF" : n.kind == 2 ? "VOR" : n.kind == 3 ? "ILS" : "   ";
  return std::string(kind) + "  " + searched_text(n);
}

gui_rect* readout(gui_window* w, float x1, float y1, float x2, float y2, const char* text) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_drop_down_field);
  r->set_fill_color(63, 63, 63, 191);
  r->filled = true;
  r->set_text_color(255, 127, 0, 255);
  r->set_line_color(255, 255, 255, 255);
  r->outlined = true;
  r->font_bold = true;
  r->pressable = false;
  r->set_text(text);
  return r;
}

gui_rect* picture_button(gui_window* w, float x1, float y1, float x2, float y2, const char* caption) {
  gui_rect* r = w->add_rect(x1, y1, x2, y2, kind_wide_picture_button);
  r->set_text(caption);
  g_draw_2d.load_resource_texture(227, r->picture, 1);
  return r;
}

// What the receiver of `radio` holds: its navaid's frequency, or 000.00.
std::string tuned_text(int radio) {
  int index = -1;
  if (g_scene_proxie.get_tuned_navaid(index, radio) && index >= 0 && index < navaid_count())
    return frequency_text(g_scene_proxie.navaids[index].frequency);
  return "000.00";
}

void lay_out(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-0.73f, -0.4f, 0.73f, 0.48f, style_dialog);
  // Laid out for 640 x 480: on a higher screen the window grows as its fonts do (as far as the
  // screen holds it), or the captions run over their buttons and readouts.
  const draw_2d& d = g_draw_2d;
  const float s =
      std::min({font_scale(d.screen_scale_y), 0.98f * d.screen_scale_x / 0.73f, 0.98f * d.screen_scale_y / 0.56f});
  w->set_scale(s, s);
  if (gui_rect* bg = w->find_rect(kind_background)) bg->set_fill_color(63, 63, 63, 191);
  if (gui_rect* title = w->find_rect(kind_title_bar)) title->set_fill_color(127, 127, 127, 255);
  w->set_title("Navigation Settings");
  w->slots.fill(nullptr);

  const char* labels[] = {"ADF", "NAV 1", "NAV 2", "DME 1/2"};
  for (int row = 0; row < 4; ++row) {
    const float top = 0.38f - 0.15f * static_cast<float>(row);
    gui_rect* l = w->add_rect(-0.71f, top - 0.1f, -0.53f, top, kind_label);
    l->set_text(labels[row]);
    l->set_text_color(255, 255, 255, 255);
    l->font_bold = true;
    if (row < 3) {
      w->slots[static_cast<std::size_t>(n_adf + row)] =
          readout(w, -0.52f, top - 0.1f, -0.2f, top, tuned_text(radio_adf + row).c_str());
      w->slots[static_cast<std::size_t>(n_select_adf + row)] =
          picture_button(w, -0.17f, top - 0.1f, 0.05f, top, "<< Select");
    } else {
      w->slots[n_dme1] = readout(w, -0.52f, top - 0.1f, -0.365f, top, "0.0 nm");
      w->slots[n_dme2] = readout(w, -0.355f, top - 0.1f, -0.2f, top, "0.0 nm");
    }
  }
  w->slots[n_calibrate] = picture_button(w, -0.71f, -0.35f, -0.2f, -0.25f, "Calibrate Gyro/ADF");
  w->slots[n_reset] = picture_button(w, -0.17f, -0.35f, 0.05f, -0.25f, "Reset");

  w->add_child();
  gui_window* list = w->last_child();
  list->set_frame(0.08f, -0.2f, 0.71f, 0.38f, style_list);
  list->line_style[0] = true;  // fixed pitch: the columns line up
  for (int i = 0; i < navaid_count(); ++i) list->add_list_line(list_line(g_scene_proxie.navaids[i]).c_str());
  w->slots[n_list] = list;
  gui_rect* search = w->add_rect(0.08f, -0.35f, 0.71f, -0.25f, kind_edit_field);
  search->set_fill_color(63, 63, 63, 191);
  search->set_text_color(255, 127, 0, 255);
  search->set_line_color(255, 255, 255, 255);
  search->font_bold = true;
  search->set_text("Type here to search");
  w->slots[n_search] = search;
  w->custom_draw = true;
}

void clicked(gui_window* w) {
  scene_proxie& p = g_scene_proxie;
  for (int i = 0; i < 3; ++i) {
    const gui_rect* button = slot<gui_rect>(w, static_cast<nav_slot>(n_select_adf + i));
    if (!button || w->current() != button) continue;
    const gui_window* list = slot<gui_window>(w, n_list);
    const int line = list ? list->selected_list_index() : -1;
    if (line < 0 || line >= navaid_count()) return;
    // The panel tunes only a navaid of a kind its receiver takes; a refused one changes nothing.
    if (p.tune_radio(line, radio_adf + i))
      if (gui_rect* r = slot<gui_rect>(w, static_cast<nav_slot>(n_adf + i)))
        r->set_text(frequency_text(p.navaids[line].frequency).c_str());
    return;
  }
  if (const gui_rect* reset = slot<gui_rect>(w, n_reset); reset && w->current() == reset) {
    p.reset_radios();
    for (nav_slot s : {n_adf, n_nav1, n_nav2})
      if (gui_rect* r = slot<gui_rect>(w, s)) r->set_text("000.00");
  } else if (const gui_rect* cal = slot<gui_rect>(w, n_calibrate); cal && w->current() == cal) {
    p.calibrate_gyro_adf();
  }
}

// Shown again: the receivers may have been tuned from the panel meanwhile.
void refresh_frequencies(const gui_window* w) {
  for (int i = 0; i < 3; ++i)
    if (gui_rect* r = slot<gui_rect>(w, static_cast<nav_slot>(n_adf + i))) r->set_text(tuned_text(radio_adf + i).c_str());
}

void refresh_dme(const gui_window* w) {
  for (int i = 0; i < 2; ++i) {
    gui_rect* r = slot<gui_rect>(w, static_cast<nav_slot>(n_dme1 + i));
    if (!r) continue;
    float metres = 0;
    if (!g_scene_proxie.get_navaid_distance(metres, radio_nav1 + i)) metres = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%3.1f nm", static_cast<double>(metres / metres_per_nm));
    r->set_text(text);
  }
}

void search(gui_window* w) {
  gui_rect* field = slot<gui_rect>(w, n_search);
  gui_window* list = slot<gui_window>(w, n_list);
  if (!field || !field->text || !list) return;
  for (char* c = field->text; *c; ++c) *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
  const std::string wanted(field->text);
  for (int i = 0; i < navaid_count(); ++i)
    if (searched_text(g_scene_proxie.navaids[i]).find(wanted) != std::string::npos) {
      list->select_list_line(i);
      return;
    }
}

}  // namespace

void navigation_settings_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: lay_out(w); break;
    case gui_event::released: clicked(w); break;
    case gui_event::custom_draw: refresh_dme(w); break;
    case gui_event::confirm: search(w); break;
    case gui_event::reshown: refresh_frequencies(w); break;
    default: break;
  }
}
