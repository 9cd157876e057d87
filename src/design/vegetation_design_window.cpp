// "Scenery Vegetation Design": the loaded scenery's arrays (the trees, plants, rocks and decals
// the terrain scatters on chosen land textures) edited on the live table and fields; "Save
// Changes" rewrites scenery.txt (after a texture rewrite still running: one writer at a time).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/design_dialog.h"
#include "design/scenery_design.h"
#include "design/texture_rewrite.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scenery/array.h"
#include "world/scene_proxie.h"
#include "world/scene_proxie_pictures.h"

namespace {

using rules_window::reload_state;
using rules_window::save_state;
constexpr std::uint32_t new_array_bits = 255;  // textures 0 to 7

// Holds indices into the window's children and rects, not pointers. build() fills them in, and the
// handlers below compare a click's index with them or look the control up again through them.
struct vegetation_window : rules_window::controls {
  int active = 0;      // child index
  int fields[4] = {};  // width, height, size, elements
};
vegetation_window g_window;
// The texture bits being edited for the chosen array; stored by Apply Changes.
std::uint32_t g_active_upon = 0;

terrain& land() { return g_scene.terrain; }
gui_window* child(gui_window& w, int index) { return w.child_at(index); }

// Stops at name_size, so a table name that fills its whole buffer without a terminator is still
// read within bounds.
std::string fixed_name(const char* n) { return std::string(n, strnlen(n, terrain::name_size)); }

// Gives the chosen row, or -1 when the list is missing, nothing is chosen or the row is at or past
// count, so a result that is not negative can index a table of count entries.
int selected(gui_window& w, int list_index, int count) {
  const gui_window* list = child(w, list_index);
  const int i = list ? list->selected_list_index() : -1;
  return i >= 0 && i < count ? i : -1;
}
// The row serves directly as the array's index, because fill_used() adds one line per array in
// table order. The clamp keeps a count outside the table's size from widening the range.
int selected_used(gui_window& w) { return selected(w, g_window.used, std::clamp(land().num_arrays, 0, terrain::max_arrays)); }
std::string selected_available(gui_window& w) { return rules_window::chosen_line(w, g_window.available); }

void fill_used(gui_window& w) {
  gui_window* list = child(w, g_window.used);
  if (!list) return;
  list->clear_list();
  for (int i = 0; i < std::clamp(land().num_arrays, 0, terrain::max_arrays); ++i)
    list->add_list_line(fixed_name(land().array_names[i]).c_str());
}

// The scenery's own folder is searched before the common one for each kind, arrays first and
// decals after them.
void fill_available(gui_window& w) {
  gui_window* list = child(w, g_window.available);
  if (!list) return;
  list->clear_list();
  const std::string& scenery = g_scene_proxie.scenery_name;
  for (const std::string& pattern : {"scenery\\" + scenery + "\\*array*", std::string("common\\*array*"),
                                     "scenery\\" + scenery + "\\*decal*", std::string("common\\*decal*")})
    list->add_file_names(pattern.c_str(), true, nullptr);
}

// Row j stands for texture j and bit j of g_active_upon. With bits 5, for example, rows 0 and 2
// get the " - Yes" mark.
void fill_active(gui_window& w) {
  gui_window* list = child(w, g_window.active);
  if (!list) return;
  list->clear_list();
  for (int j = 0; j < std::clamp(land().num_textures, 0, terrain::max_textures); ++j) {
    std::string line = fixed_name(land().texture_names[j]);
    if (g_active_upon & (1u << j)) line += " - Yes";
    list->add_list_line(line.c_str());
  }
}

// The caption is set before the file is looked up, so a name without a file still shows while the
// earlier picture stays. A path containing ".x" is rendered as a model; other paths are loaded as
// images.
void show_preview(gui_window& w, const std::string& name, const char* other_folder) {
  if (gui_rect* r = w.rect_at(g_window.name)) r->set_text(name.c_str());
  std::string path = name;
  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name;
  if (!g_file_util.find_in_folders(path, folder.c_str(), other_folder)) return;
  gui_rect* pic = w.rect_at(g_window.picture);
  if (!pic) return;
  if (path.find(".x") != std::string::npos)
    model_pictures::render_model_thumbnail(path, pic->picture, 0.5f);
  else
    g_draw_2d.reload_texture(path.c_str(), pic->picture);
}

// The text has one decimal, so 12.34 shows as 12.3. Apply Changes reads this text and not the
// value it came from.
void set_field(gui_window& w, int k, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(value));
  if (gui_rect* r = w.rect_at(g_window.fields[k])) r->set_text(text);
}
float field(gui_window& w, int k) { return rules_window::field_number(w, g_window.fields[k]); }

// Handles a choice in one of the three lists. An available name is only previewed, a used one also
// loads the array's parameters and texture bits for editing, and an active one flips a texture
// bit. The terrain's table is only read here; edits reach it through Apply Changes.
void child_released(gui_window& w) {
  gui_window* from = w.current_child_window();
  if (!from || from->selected_list_index() < 0 || !from->selected_list_text()) return;
  const std::string text = from->selected_list_text();
  if (from == child(w, g_window.available)) {
    show_preview(w, text, "common");
  } else if (from == child(w, g_window.used)) {
    const int i = selected_used(w);
    if (i < 0) return;
    show_preview(w, text, "common");
    for (int k = 0; k < 4; ++k) set_field(w, k, land().array_params[i][k]);
    // This is a working copy: flips not yet applied are dropped when an array is chosen in the
    // used list again.
    g_active_upon = land().array_texture_bits[i];
    fill_active(w);
  } else if (from == child(w, g_window.active)) {
    const int j = from->selected_list_index();
    // The bits belong to a used array, so without one chosen there is nothing to flip. The bound
    // on j also keeps the shift below within the texture table.
    if (selected_used(w) < 0 || j >= std::clamp(land().num_textures, 0, terrain::max_textures)) return;
    show_preview(w, fixed_name(land().texture_names[j]), "graphics");
    // XOR switches the texture on or off: from bits 5, choosing row 1 gives 7, and choosing row 2
    // gives 1.
    g_active_upon ^= 1u << j;
    fill_active(w);
  }
}

// common_click() goes first, and a click it handles ends here. The other buttons change the live
// terrain at once, while scenery.txt stays as it is until the save is confirmed in answered().
void clicked(gui_window& w) {
  const vegetation_window& s = g_window;
  const int at = w.current_rect;
  if (rules_window::common_click(w, s, at)) return;
  terrain& t = land();
  if (at == s.set) {
    const int i = selected_used(w);
    const std::string name = selected_available(w);
    // The name is checked before the copy, since snprintf would silently cut one that is too long.
    // The array's parameters and texture bits are kept when its name is replaced.
    if (i < 0 || !rules_window::table_name_fits(name)) return;
    std::snprintf(t.array_names[i], terrain::name_size, "%s", name.c_str());
    t.reload_array_model(i);
    fill_used(w);
    t.resize_all_arrays();
  } else if (at == s.add) {
    const std::string name = selected_available(w);
    if (!rules_window::table_name_fits(name) || t.num_arrays >= terrain::max_arrays) return;
    const int i = t.num_arrays++;
    // Width, height, size and elements, in the order of the edit fields.
    const float values[4] = {5, 10, 200, 1000};
    std::copy(values, values + 4, t.array_params[i]);
    t.array_texture_bits[i] = new_array_bits;
    std::snprintf(t.array_names[i], terrain::name_size, "%s", name.c_str());
    t.arrays[i] = nullptr;
    t.create_array(i);
    fill_used(w);
  } else if (at == s.remove) {
    const int i = selected_used(w);
    if (i < 0) return;
    // The frame is deleted before the shift, because the loop overwrites the slot that points to
    // it.
    delete_frame(t.arrays[i]);
    // Closes the gap by moving each later entry down one, in all four tables alike. Removing index
    // 1 of 4 copies 2 to 1 and 3 to 2, and the count becomes 3.
    for (int k = i; k + 1 < t.num_arrays; ++k) {
      std::copy(t.array_params[k + 1], t.array_params[k + 1] + 4, t.array_params[k]);
      std::memcpy(t.array_names[k], t.array_names[k + 1], terrain::name_size);
      t.array_texture_bits[k] = t.array_texture_bits[k + 1];
      t.arrays[k] = t.arrays[k + 1];
    }
    --t.num_arrays;
    // After a shift the last frame is also held by the slot below; clearing this one leaves a
    // single slot for each frame.
    t.arrays[t.num_arrays] = nullptr;
    fill_used(w);
  } else if (at == s.apply) {
    const int i = selected_used(w);
    if (i < 0) return;
    // Held to what a field takes: sizes and counts a user could mean.
    t.array_params[i][0] = std::clamp(field(w, 0), 0.0f, 1000.0f);
    t.array_params[i][1] = std::clamp(field(w, 1), 0.0f, 1000.0f);
    t.array_params[i][2] = std::clamp(field(w, 2), 0.0f, 100000.0f);
    t.array_params[i][3] = std::clamp(field(w, 3), 0.0f, static_cast<float>(array::max_count));
    t.array_texture_bits[i] = g_active_upon;
    t.update_array(i);
    t.resize_all_arrays();
  }
}

// Result 1 is the only answer acted on, and the tag tells which question was asked. On reload the
// old frames are deleted before the table is read again, and new ones are created from what was
// read.
void answered(gui_window& w) {
  const draw_2d& d = g_draw_2d;
  if (d.msgbox_result != 1) return;
  terrain& t = land();
  if (d.msgbox_tag == reload_state) {
    t.delete_all_arrays();
    t.read_scenery_txt();
    fill_used(w);
    t.create_all_arrays();
  } else if (d.msgbox_tag == save_state) {
    // One writer of scenery.txt at a time: a texture rewrite still running ends first.
    texture_rewrite::wait();
    g_scene_proxie.status_text = t.write_scenery_txt() ? "[scenery.txt] saved" : "[scenery.txt] not saved";
  }
}

void build(gui_window& w) {
  vegetation_window& s = g_window;
  rules_window::lay_out(w, "Scenery Vegetation Design");
  auto add = [&w](float x1, float y1, float x2, float y2, int kind, const char* text) {
    return add_text_rect(w, x1, y1, x2, y2, kind, text);
  };
  auto list = [&w](float x1, float y1, float x2, float y2) { return add_child_frame(w, x1, y1, x2, y2, style_list); };
  add(-0.48f, 1.02f, -0.02f, 1.1f, kind_heading, "Available Arrays");
  add(0.02f, 1.02f, 0.48f, 1.1f, kind_heading, "Arrays Used");
  s.available = list(-0.48f, 0.4f, -0.02f, 1.0f);
  s.used = list(0.02f, 0.4f, 0.48f, 1.0f);
  s.set = add(-0.48f, 0.28f, -0.02f, 0.37f, kind_push_button, "Set Array >>");
  s.add = add(-0.48f, 0.16f, -0.02f, 0.25f, kind_push_button, "Add Array >>");
  s.remove = add(0.02f, 0.28f, 0.48f, 0.37f, kind_push_button, "<< Remove Array");
  add(-0.48f, 0.04f, -0.02f, 0.12f, kind_heading, "Active Upon");
  s.active = list(-0.48f, -0.4f, -0.02f, 0.02f);
  s.name = add(-0.48f, -0.52f, -0.02f, -0.44f, kind_heading, "Array Name");
  s.picture = add(-0.46f, -1.0f, -0.04f, -0.54f, kind_picture, "");
  w.rect_at(s.picture)->set_text_color(255, 255, 0, 255);
  const char* labels[4] = {"Width", "Height", "Size", "Elements"};
  for (int i = 0; i < 4; ++i) {
    // Rows are 0.1 apart and 0.08 high: the first spans 0.02 to 0.1 and the fourth -0.28 to -0.2.
    const float y2 = 0.1f - 0.1f * static_cast<float>(i), y1 = y2 - 0.08f;
    add(0.02f, y1, 0.26f, y2, kind_label, labels[i]);
    s.fields[i] = add(0.28f, y1, 0.48f, y2, kind_edit_field, "");
  }
  rules_window::add_bottom_controls(w, s);
  // Cleared before fill_active(), which would otherwise mark the textures left from the window's
  // last use.
  g_active_upon = 0;
  fill_used(w);
  fill_available(w);
  fill_active(w);
}

}  // namespace

void vegetation_design_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::released: clicked(*w); break;
    case gui_event::message_box_answer: answered(*w); break;
    case gui_event::child_released: child_released(*w); break;
    default: break;
  }
}
