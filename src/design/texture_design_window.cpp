// "Scenery Texture Design": the loaded scenery's texture rules (which land textures, and for each
// its altitude and slope bands and probability) edited on the live terrain tables, shown at once;
// "Save Changes" rewrites scenery.txt and txt.bmp off the frame (texture_rewrite).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/design_dialog.h"
#include "design/design_objects.h"
#include "design/scenery_design.h"
#include "design/texture_rewrite.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

using rules_window::reload_state;
using rules_window::save_state;
// The centre of the 0 to 255 range that bind_slider clamps to. For the altitudes the slider holds
// an offset from g_base_altitude, and this position means no offset.
constexpr float slider_middle = 127.5f;

struct texture_window : rules_window::controls {
  int slider = 0;      // child index
  int fields[5] = {};  // min alt, max alt, min slope, max slope, probability
};
texture_window g_window;
// The field's place in fields[] is the binding less one. At 0 slider_moved returns without
// touching a field.
int g_binding = 0;  // the field the slider drives: 1..5, 0 none
// The altitude the slider's middle stands for; it is set when an altitude field is bound and moved
// on when the slider is let go.
float g_base_altitude = 0;

terrain& land() { return g_scene.terrain; }

gui_window* child(gui_window& w, int index) { return w.child_at(index); }

void set_field(gui_window& w, int k, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  if (gui_rect* r = w.rect_at(g_window.fields[k])) r->set_text(text);
}
float field(gui_window& w, int k) { return rules_window::field_number(w, g_window.fields[k]); }

// The length is bounded by name_size, so a name that fills its slot with no closing zero is still
// read inside the slot.
std::string table_name(int i) {
  const char* n = land().texture_names[i];
  return std::string(n, strnlen(n, terrain::name_size));
}

// Lines are added in table order, so a line's index in this list is the texture's index in the
// terrain tables; selected_used depends on that. Call it after a change to the names or their
// count.
void fill_used(gui_window& w) {
  gui_window* list = child(w, g_window.used);
  if (!list) return;
  list->clear_list();
  for (int i = 0; i < std::clamp(land().num_textures, 0, terrain::max_textures); ++i)
    list->add_list_line(table_name(i).c_str());
}

// Lists the same two folders that show_picture searches when a line is chosen.
void fill_available(gui_window& w) {
  gui_window* list = child(w, g_window.available);
  if (!list) return;
  list->clear_list();
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name + "\\*.jpg";
  list->add_file_names(folder.c_str(), true, nullptr);
  list->add_file_names("graphics\\*.jpg", true, nullptr);
}

// The name is shown before the file is looked for, so a texture found in neither folder still has
// its name shown while the previous picture stays.
void show_picture(gui_window& w, const std::string& name) {
  if (gui_rect* r = w.rect_at(g_window.name)) r->set_text(name.c_str());
  std::string path = name;
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name;
  if (!g_file_util.find_in_folders(path, folder.c_str(), "graphics")) return;
  if (gui_rect* pic = w.rect_at(g_window.picture)) g_draw_2d.reload_texture(path.c_str(), pic->picture);
}

// A slope as held (rise per metre times the cell size, squared) and as shown.
float held_slope(float shown) { return (shown * land().cell_size) * (shown * land().cell_size); }
// The inverse of held_slope: with a cell size of 10, a shown 0.5 is held as (0.5 * 10) squared =
// 25, and comes back as 5 / 10 = 0.5. A negative held value counts as 0, and a cell size of 0
// gives 0 instead of a division by zero.
float shown_slope(float held) { return land().cell_size > 0 ? std::sqrt(std::max(held, 0.0f)) / land().cell_size : 0; }

// Expects a valid table index. The slopes are converted from their held form; altitudes and
// probability are shown as stored. apply reads these texts back, so what it stores has passed
// through the rounding here.
void show_rules(gui_window& w, int i) {
  const float* r = land().texture_rules[i];
  set_field(w, 0, "%3.1f", r[0]);
  set_field(w, 1, "%3.1f", r[1]);
  set_field(w, 2, "%4.2f", shown_slope(r[2]));
  set_field(w, 3, "%4.2f", shown_slope(r[3]));
  set_field(w, 4, "%4.2f", r[4]);
}

// Gives -1 when the list is missing, nothing is selected, or the line lies beyond the current
// count, so callers need just one test before indexing the tables.
int selected_used(gui_window& w) {
  const gui_window* list = child(w, g_window.used);
  const int i = list ? list->selected_list_index() : -1;
  return i >= 0 && i < land().num_textures ? i : -1;
}
std::string selected_available(gui_window& w) { return rules_window::chosen_line(w, g_window.available); }

// Ends the binding together with hiding the slider and the altitude grid, so a late drag event
// can't write into a field.
void hide_slider(gui_window& w) {
  g_binding = 0;
  g_scene_proxie.grid_visible = false;
  if (gui_window* s = child(w, g_window.slider)) s->open = false;
}

// Altitudes (1, 2) are driven relative to the value in the field, with the grid drawn at that
// height; slopes (3, 4) and probability (5) map straight onto the slider's range. The start value
// comes from the field's text, so a number typed but not yet applied counts.
void bind_slider(gui_window& w, int binding) {
  gui_window* s = child(w, g_window.slider);
  if (!s) return;
  g_binding = binding;
  const float v = field(w, binding - 1);
  s->open = true;
  if (binding <= 2) {
    s->set_slider_value(slider_middle);
    g_base_altitude = v;
    g_scene_proxie.grid_height = v;
    g_scene_proxie.grid_visible = true;
  } else if (binding <= 4) {
    // The factor 50 undoes the 0.02 in slider_moved: a slope of 0.5 puts the slider at 25, and 25
    // * 0.02 is 0.5 again. The slider's reach ends at 255 * 0.02 = 5.1; steeper slopes have to be
    // typed.
    s->set_slider_value(std::clamp(v * 50, 0.0f, 255.0f));
  } else {
    // A probability of 1 gives 255.1, clamped to 255; slider_moved turns that into 0.9996, which
    // prints as 1.00.
    s->set_slider_value(std::clamp(v * 255.1f, 0.0f, 255.0f));
  }
}

// Changes the field's text and, for altitudes, the grid, but not the terrain tables: those wait
// for apply. Drags of another child, such as a list, are ignored.
void slider_moved(gui_window& w) {
  gui_window* s = child(w, g_window.slider);
  if (!s || w.current_child_window() != s || g_binding == 0) return;
  const float v = s->slider_value();
  if (g_binding <= 2) {
    // From a base of 1000, a slider at 137.5 gives 5 * 10 + 1000 = 1050. One drag reaches 637.5
    // either way.
    const float altitude = 5 * (v - slider_middle) + g_base_altitude;
    g_scene_proxie.grid_height = altitude;
    set_field(w, g_binding - 1, "%3.1f", altitude);
  } else if (g_binding <= 4) {
    set_field(w, g_binding - 1, "%4.2f", 0.02f * v);
  } else {
    set_field(w, g_binding - 1, "%4.2f", 0.00392f * v);
  }
}

void child_released(gui_window& w) {
  gui_window* from = w.current_child_window();
  if (!from) return;
  // For an altitude, the height reached becomes the new base and the slider returns to its middle,
  // so repeated drags can go beyond the reach of one: from 1000 to 1500, then onwards from 1500.
  if (from == child(w, g_window.slider)) {
    g_base_altitude = g_scene_proxie.grid_height;
    from->set_slider_value(slider_middle);
    return;
  }
  if (from->selected_list_index() < 0 || !from->selected_list_text()) return;
  show_picture(w, from->selected_list_text());
  if (from == child(w, g_window.used))
    if (const int i = selected_used(w); i >= 0) show_rules(w, i);
}

// Copies the five fields into the selected texture's rules, then rebuilds the mapping before the
// level of detail is updated. Nothing is written to disk here.
void apply(gui_window& w) {
  const int i = selected_used(w);
  if (i < 0) return;
  float* r = land().texture_rules[i];
  r[0] = std::clamp(field(w, 0), -100000.0f, 100000.0f);
  r[1] = std::clamp(field(w, 1), -100000.0f, 100000.0f);
  // The clamp has to come before the conversion: squaring would turn a slope of -2 into the same
  // held value as 2.
  r[2] = held_slope(std::clamp(field(w, 2), 0.0f, 1000.0f));
  r[3] = held_slope(std::clamp(field(w, 3), 0.0f, 1000.0f));
  r[4] = std::clamp(field(w, 4), 0.0f, 1.0f);
  land().create_texture_mapping();
  land().update_level_of_detail();
}

// Hiding the slider first means that a click on any control ends the current binding; a click on
// one of the five fields then starts a new one.
void clicked(gui_window& w) {
  const texture_window& s = g_window;
  const int at = w.current_rect;
  hide_slider(w);
  if (rules_window::common_click(w, s, at)) return;
  for (int k = 0; k < 5; ++k)
    if (at == s.fields[k]) return bind_slider(w, k + 1);
  terrain& t = land();
  if (at == s.set) {
    // Replaces the name alone: the entry keeps its place and its rules.
    const int i = selected_used(w);
    const std::string name = selected_available(w);
    if (i < 0 || !rules_window::table_name_fits(name)) return;
    std::snprintf(t.texture_names[i], terrain::name_size, "%s", name.c_str());
    fill_used(w);
    reload_terrain_textures(g_scene);
  } else if (at == s.add) {
    const std::string name = selected_available(w);
    if (!rules_window::table_name_fits(name) || t.num_textures >= terrain::max_textures) return;
    const int i = t.num_textures++;
    // A new texture starts with a wide band: altitude 0 to 10000, slope 0 to 50 and probability 1.
    // The slope limit is converted because the table keeps slopes in held form.
    const float rules[5] = {0, 10000, 0, held_slope(50), 1};
    std::copy(rules, rules + 5, t.texture_rules[i]);
    std::snprintf(t.texture_names[i], terrain::name_size, "%s", name.c_str());
    fill_used(w);
    reload_terrain_textures(g_scene);
  } else if (at == s.remove) {
    const int i = selected_used(w);
    if (i < 0) return;
    // Names and rules share an index, so both move down together. Removing entry 1 of 4 copies 2
    // to 1 and 3 to 2, leaves a count of 3 and blanks name 3.
    for (int k = i; k + 1 < t.num_textures; ++k) {
      std::copy(t.texture_rules[k + 1], t.texture_rules[k + 1] + 5, t.texture_rules[k]);
      std::memcpy(t.texture_names[k], t.texture_names[k + 1], terrain::name_size);
    }
    --t.num_textures;
    std::memset(t.texture_names[t.num_textures], 0, terrain::name_size);
    fill_used(w);
    reload_terrain_textures(g_scene);
  } else if (at == s.apply) {
    apply(w);
  }
}

// Acts on result 1 alone; the tag tells which question was answered.
void answered(gui_window& w) {
  const draw_2d& d = g_draw_2d;
  if (d.msgbox_result != 1) return;
  scene_proxie& p = g_scene_proxie;
  if (d.msgbox_tag == reload_state) {
    // Reads the table from the file again, which replaces edits made in memory, so the list and
    // the loaded textures must follow.
    land().read_scenery_txt();
    fill_used(w);
    reload_terrain_textures(g_scene);
  } else if (d.msgbox_tag == save_state) {
    // A second save while the first rewrite runs is left out: that rewrite holds the rules.
    if (texture_rewrite::start(land())) {
      p.status_text = "Saving [scenery.txt] and [txt.bmp]";
    } else if (!texture_rewrite::running()) {
      // No scenery under the camera (the map moved it away) or its folder out of reach.
      p.status_text = "[scenery.txt] not saved";
      g_app.log_message("Scenery texture rules: not saved, no scenery is loaded here or its folder cannot be written");
    }
  }
}

// Polls for the end of the rewrite started in answered, which runs off the frame; the status text
// changes just when take has a result to hand over.
void tick() {
  bool written = false;
  if (texture_rewrite::take(written))
    g_scene_proxie.status_text = written ? "[scenery.txt] saved" : "[scenery.txt] not saved";
}

void build(gui_window& w) {
  texture_window& s = g_window;
  rules_window::lay_out(w, "Scenery Texture Design");
  auto add = [&w](float x1, float y1, float x2, float y2, int kind, const char* text) {
    return add_text_rect(w, x1, y1, x2, y2, kind, text);
  };
  auto list = [&w](float x1, float y1, float x2, float y2, int style) {
    return add_child_frame(w, x1, y1, x2, y2, style);
  };
  add(-0.48f, 1.02f, -0.02f, 1.1f, kind_heading, "Available Textures");
  add(0.02f, 1.02f, 0.48f, 1.1f, kind_heading, "Textures Used");
  s.available = list(-0.48f, 0.3f, -0.02f, 1.0f, style_list);
  s.used = list(0.02f, 0.3f, 0.48f, 1.0f, style_list);
  s.set = add(-0.48f, 0.16f, -0.02f, 0.25f, kind_push_button, "Set Texture >>");
  s.add = add(-0.48f, 0.04f, -0.02f, 0.13f, kind_push_button, "Add Texture >>");
  s.remove = add(0.02f, 0.16f, 0.48f, 0.25f, kind_push_button, "<< Remove Texture");
  s.name = add(-0.48f, -0.14f, -0.02f, -0.06f, kind_heading, "Texture Name");
  s.picture = add(-0.46f, -0.6f, -0.04f, -0.16f, kind_picture, "");
  w.rect_at(s.picture)->set_text_color(255, 255, 0, 255);
  const char* labels[5] = {"Min Altitude", "Max Altitude", "Min Slope", "Max Slope", "Probability"};
  for (int i = 0; i < 5; ++i) {
    // Rows are 0.1 apart and 0.08 high, so the fifth runs from -0.48 to -0.4, level with the lower
    // part of the slider.
    const float y2 = 0.0f - 0.1f * static_cast<float>(i), y1 = y2 - 0.08f;
    // Fields wide enough for "-10000.0", the lowest band's floor.
    add(0.0f, y1, 0.2f, y2, kind_label, labels[i]);
    s.fields[i] = add(0.21f, y1, 0.4f, y2, kind_edit_field, "");
  }
  s.slider = list(0.415f, -0.5f, 0.48f, 0.0f, style_slider_v);
  rules_window::add_bottom_controls(w, s);
  fill_used(w);
  fill_available(w);
  // g_binding outlives the window, so a binding left from an earlier opening is cleared here.
  hide_slider(w);
  // Without ticks the result of a save would not be collected by this window.
  w.wants_tick = true;
}

}  // namespace

void texture_design_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: clicked(*w); break;
    case gui_event::tick: tick(); break;
    // The grid belongs to the scene, not to this window, so it has to be switched off here or it
    // would stay visible.
    case gui_event::close: g_scene_proxie.grid_visible = false; break;
    case gui_event::message_box_answer: answered(*w); break;
    case gui_event::child_released: child_released(*w); break;
    case gui_event::child_dragged: slider_moved(*w); break;
    default: break;
  }
}
