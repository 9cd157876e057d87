// "Edit Textures": the full-screen editor of the designed scenery's texture map and table. The
// user flies over the designer's vertex window drawn with the ground textures, paints texture
// indices with a brush, edits the table's rules, adds and removes textures, generates or clears
// the map, and saves scenery.txt and txt.bmp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "design/designer_editor.h"
#include "design/designer_state.h"
#include "design/designer_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

namespace ed = designer_editor;

// Message box tags: released passes them with the question and answered compares them with the
// reply's tag.
constexpr int remove_option = 2, add_option = 3;

// Rect ids, filled in by build when the window opens. A position in pictures is also the texture's
// index in the designer's table.
struct texture_window {
  ed::items items;
  int generate = 0, clear = 0, edit_elevations = 0, add = 0, remove = 0, apply = 0;
  int offset = 0, size = 0, value = 0;
  int rules[5] = {};  // min alt, max alt, min slope, max slope, probability
  int index = 0;
  int pictures[designer_state::max_textures] = {};
};
texture_window g_window;

designer_state& state() { return g_designer_state; }

// Works out what the brush is given as its amount: the texture value for tool 3 (set), 0 for tool
// 4 (soften), otherwise the offset. It must run again after a change of tool or of these fields,
// because the brush reads the stored amount.
void set_amount(designer_state& d) {
  d.texture_amount = d.texture_tool == 3 ? d.texture_value : d.texture_tool == 4 ? 0.0f : d.texture_offset;
}

void show_fields(gui_window& w, const designer_state& d) {
  const texture_window& s = g_window;
  ed::set_field(w, s.offset, "%4.2f", d.texture_offset);
  ed::set_field(w, s.size, "%d", d.texture_brush_size);
  ed::set_field(w, s.value, "%3.1f", d.texture_value);
}

// Fills in the index as well as the rules, since Apply Rules takes the row to change from that
// field.
void show_rule(gui_window& w, const designer_state& d, int i) {
  const texture_window& s = g_window;
  for (int k = 0; k < 5; ++k) ed::set_field(w, s.rules[k], "%4.2f", d.texture_rules[i][k]);
  ed::set_field(w, s.index, "%d", i);
}

// Clamps what was typed and writes it back, so the fields show the values in use: a brush size of
// 12 becomes 8. The rule fields are not read here; they wait for Apply Rules.
void take_fields(gui_window& w) {
  designer_state& d = state();
  const texture_window& s = g_window;
  d.texture_offset = std::clamp(ed::field_number(w, s.offset), 0.1f, 1.0f);
  d.texture_brush_size = std::clamp(static_cast<int>(ed::field_number(w, s.size)), 1, 8);
  d.texture_value = std::clamp(ed::field_number(w, s.value), 0.0f, 16.0f);
  show_fields(w, d);
  set_amount(d);
}

// A slot at or beyond num_textures is blanked, so the same call serves for a texture just added
// and for one just removed.
void show_picture(gui_window& w, const designer_state& d, int i) {
  gui_rect* r = w.rect_at(g_window.pictures[i]);
  if (!r) return;
  if (i < d.num_textures) {
    r->picture = d.textures[i];
    char text[64];
    std::snprintf(text, sizeof text, "%d - %s", i, d.texture_name[i]);
    r->set_text(text);
  } else {
    r->picture.reset();
    r->set_text("");
  }
}

void show_pictures(gui_window& w, const designer_state& d) {
  for (int i = 0; i < designer_state::max_textures; ++i) show_picture(w, d, i);
}

// Runs before designer_release_textures, so that the rects no longer hold the textures when those
// are released.
void empty_pictures(gui_window& w) {
  for (int id : g_window.pictures)
    if (gui_rect* r = w.rect_at(id)) {
      r->picture.reset();
      r->set_text("");
    }
}

// Brush strokes change the view's window and set the flag; this carries them over to the
// designer's store. It has to run before the view is moved or the map saved, or the strokes would
// be missing there.
void store_if_dirty(designer_state& d) {
  if (!d.texture_window_dirty) return;
  designer_store_window_textures(d);
  d.texture_window_dirty = false;
}

// For use after the map itself was replaced: the flag is cleared without storing, so that old
// strokes are not written over the new map, and the view is filled afresh.
void refill(designer_state& d) {
  d.texture_window_dirty = false;
  designer_fill_view(d, true);
}

// The order matters: the scenery is selected before its data is loaded, the buffers, elevations
// and textures are ready before the view is filled, and the pictures and fields are shown last,
// from the loaded state.
void build(gui_window& w) {
  designer_state& d = state();
  texture_window& s = g_window;
  designer_select_scenery(d, g_scene_proxie.scenery_name);
  char title[96];
  std::snprintf(title, sizeof title, "Edit Textures - %.39s scenery", d.scenery_name);
  static constexpr const char* tips[4] = {"Add Texture", "Subtract Texture", "Set Texture", "Soften Area"};
  s.items = ed::build(w, title, tips, 0.32f);
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  s.generate = ed::add_item(w, 0.6f * W, -0.8f * H, 0.96f * W, -0.72f * H, kind_push_button, "Generate Mapping");
  s.clear = ed::add_item(w, 0.2f * W, -0.8f * H, 0.56f * W, -0.72f * H, kind_push_button, "Clear Mapping");
  s.edit_elevations =
      ed::add_item(w, 0.6f * W, -0.7f * H, 0.96f * W, -0.62f * H, kind_push_button, "Edit Elevations");
  s.offset = ed::add_field(w, 0, "Texture Offset", "");
  s.size = ed::add_field(w, 1, "Brush Size", "");
  s.value = ed::add_field(w, 2, "Texture Value", "");
  for (int i = 0; i < designer_state::max_textures; ++i) {
    // Slots are 0.16 W apart and 0.15 W wide: slot 2 runs from -0.63 W to -0.48 W.
    const float x1 = -0.95f * W + 0.16f * W * static_cast<float>(i);
    s.pictures[i] = ed::add_item(w, x1, 0.65f * H, x1 + 0.15f * W, 0.85f * H, kind_picture, "");
    gui_rect* r = w.rect_at(s.pictures[i]);
    r->set_text_color(255, 255, 255, 255);
    r->pressable = true;  // a click selects the texture
  }
  s.add = ed::add_item(w, -0.95f * W, 0.55f * H, -0.75f * W, 0.62f * H, kind_push_button, "Add Texture");
  s.remove = ed::add_item(w, -0.95f * W, 0.46f * H, -0.75f * W, 0.53f * H, kind_push_button, "Remove Texture");
  s.apply = ed::add_item(w, -0.95f * W, 0.37f * H, -0.75f * W, 0.44f * H, kind_push_button, "Apply Rules");
  static constexpr const char* rule_labels[6] = {"Min Alt", "Max Alt", "Min Slope", "Max Slope", "Prob", "Index"};
  // The first five columns follow the order of the rules in the table; the sixth is the index of
  // the row they belong to.
  for (int k = 0; k < 6; ++k) {
    const float x1 = -0.7f * W + 0.12f * W * static_cast<float>(k), x2 = x1 + 0.11f * W;
    gui_rect* l = w.rect_at(ed::add_item(w, x1, 0.58f * H, x2, 0.63f * H, kind_label, rule_labels[k]));
    l->set_text_color(255, 255, 255, 255);
    const int field = ed::add_item(w, x1, 0.53f * H, x2, 0.58f * H, kind_edit_field, "");
    w.rect_at(field)->filled = true;
    if (k < 5)
      s.rules[k] = field;
    else
      s.index = field;
  }

  designer_create_window_buffers(d);
  designer_load_elevations(d, true);
  designer_open_textures(d);
  // With no tool chosen the mouse starts out moving the view, as moving() tells. Choosing a tool
  // sets its amount.
  d.texture_tool = 0;
  d.texture_window_dirty = false;
  d.textures_changed = false;
  designer_fill_view(d, true);
  show_pictures(w, d);
  show_fields(w, d);
  show_rule(w, d, 0);
}

// Strokes are stored first so that the written map has them. Both files are tried even when the
// first fails, and a designer without a grid has no map to write, which counts as success. After a
// failure textures_changed stays as it was.
void save(designer_state& d) {
  store_if_dirty(d);
  const bool table = designer_write_scenery_txt(d);
  const bool map = !d.has_grid() || designer_write_texture_map(d);
  if (table && map) {
    d.textures_changed = false;
    g_scene_proxie.status_text = "Textures saved";
  } else {
    g_scene_proxie.status_text = "Textures not saved - see the log";
  }
}

// The pictures act as radio buttons: all are cleared, then one is checked. The index becomes the
// texture value, but the brush amount follows just for tool 3, as the other tools don't paint a
// value. The caller makes sure that i is below num_textures.
void pick_texture(gui_window& w, int i) {
  designer_state& d = state();
  texture_window& s = g_window;
  for (int id : s.pictures)
    if (gui_rect* r = w.rect_at(id)) r->checked = false;
  if (gui_rect* r = w.rect_at(s.pictures[i])) {
    r->toggle = true;
    r->checked = true;
  }
  d.texture_value = static_cast<float>(i);
  if (d.texture_tool == 3) d.texture_amount = d.texture_value;
  ed::set_field(w, s.value, "%3.1f", d.texture_value);
  show_rule(w, d, i);
}

void released(gui_window& w) {
  designer_state& d = state();
  texture_window& s = g_window;
  const int at = w.current_rect;
  if (at == 0) return;
  if (at == s.items.resume) {
    terrain& t = g_scene.terrain;
    // Going back to the world uses the terrain's own readers instead of copying the designer's
    // state. The table and its textures are read again when textures_changed is set; the map is
    // read in either case, before the level of detail is updated.
    if (d.textures_changed) {
      t.read_scenery_txt();
      t.load_textures();
      t.load_dense_textures();
    }
    t.read_texture_map();
    t.update_level_of_detail();
    ed::show_view_in_world(d, true);
    g_draw_2d.g_gui_request = 1;
    return;
  }
  if (at == s.edit_elevations) {
    ed::hand_over_view(d, false);
    g_draw_2d.g_gui_request = 13;
    return;
  }
  // The button's checked state decides: a press that leaves it unchecked turns the tool off, and
  // the mouse moves the view again. Choosing one raises the others, so a single tool is active.
  if (const int tool = ed::tool_of(s.items, at)) {
    const gui_rect* r = w.rect_at(at);
    d.texture_tool = r && r->checked ? tool : 0;
    set_amount(d);
    if (d.texture_tool) ed::raise_other_tools(w, s.items, at);
    return;
  }
  for (int i = 0; i < designer_state::max_textures; ++i)
    if (at == s.pictures[i]) {
      if (i < d.num_textures) pick_texture(w, i);
      return;
    }
  if (at == s.items.undo) {
    // After a texture was added or removed, undo must open the whole set again: pictures emptied,
    // textures released, opened, then shown. Otherwise reloading the map is enough. Either way
    // refill drops strokes not yet stored.
    if (d.textures_changed) {
      empty_pictures(w);
      designer_release_textures(d);
      designer_open_textures(d);
      d.textures_changed = false;
      show_pictures(w, d);
    } else {
      designer_reload_texture_map(d);
    }
    refill(d);
  } else if (at == s.items.save) {
    save(d);
  } else if (at == s.generate) {
    designer_generate_texture_map(d);
    refill(d);
  } else if (at == s.clear) {
    designer_clear_texture_map(d);
    refill(d);
  } else if (at == s.add) {
    // Nothing changes yet: the reply comes later as a message_box_answer event, and answered does
    // the work.
    w.message_box(&w, "Add Texture", "Select Texture To Add", 5, add_option, "graphics\\*.jpg");
  } else if (at == s.remove) {
    w.message_box(&w, "Remove Scenery", "Ok to remove last texture", 0, remove_option, "");
  } else if (at == s.apply) {
    // The inner max keeps the clamp's upper bound from falling to -1 when the table is empty. With
    // three textures, an index of 7 is taken as 2.
    const int i = std::clamp(static_cast<int>(ed::field_number(w, s.index)), 0, std::max(d.num_textures - 1, 0));
    // The numbers are stored as typed, in the units show_rule prints; the probability alone is
    // then limited to 0..1.
    for (int k = 0; k < 5; ++k) d.texture_rules[i][k] = ed::field_number(w, s.rules[k]);
    d.texture_rules[i][4] = std::clamp(d.texture_rules[i][4], 0.0f, 1.0f);
    designer_generate_texture_map(d);
    refill(d);
  }
}

void answered(gui_window& w) {
  designer_state& d = state();
  const draw_2d& d2 = g_draw_2d;
  if (d2.msgbox_result != 1) return;
  if (d2.msgbox_tag == remove_option && d.num_textures > 0) {
    // The count drops first, so it then is the index of the freed entry: from 4 textures it
    // becomes 3, texture 3 is reset and show_picture blanks slot 3.
    d.num_textures -= 1;
    d.textures_changed = true;
    d.textures[d.num_textures].reset();
    show_picture(w, d, d.num_textures);
    designer_fill_view(d, false);
  } else if (d2.msgbox_tag == add_option && d.num_textures < designer_state::max_textures) {
    // Whether a texture was added is judged by the count. If it grew, the old count is the new
    // texture's index.
    const int before = d.num_textures;
    designer_add_texture(d, d2.msgbox_reply);
    if (d.num_textures == before) return;
    d.textures_changed = true;
    show_picture(w, d, before);
    designer_fill_view(d, false);
  }
}

// Builds the callbacks that ed::press and ed::drag are given. They refer to the global designer
// state, not to a local copy, so they remain valid after this returns and see the tool, size and
// amount current at the time of the stroke.
ed::mouse_actions actions() {
  designer_state& d = state();
  ed::mouse_actions a;
  a.store = [&d] { store_if_dirty(d); };
  a.brush = [&d](float px, float py) {
    designer_brush_texture(d, px, py, d.texture_tool, d.texture_brush_size, d.texture_amount);
    d.texture_window_dirty = true;
  };
  a.pick = [&d](float px, float py) {
    // The call needs somewhere to put row and column, but they are not used here; draw takes its
    // readout from the picked values in the state.
    int row = 0, column = 0;
    designer_pick_vertex(d, px, py, row, column);
  };
  return a;
}

// Holding shift lets the user move the view without giving up the chosen tool.
bool moving() { return state().texture_tool == 0 || ed::shift_down(); }

// The ground is rendered before the overlays so that the controls and the readout lie on top of
// it.
void draw(gui_window& w) {
  designer_state& d = state();
  designer_render_textures(d, d.view_pitch, d.view_heading, d.view_altitude);
  char readout[64];
  std::snprintf(readout, sizeof readout, "Txt = %3.1f\nAlt = %3.1f", static_cast<double>(d.picked_texture),
                static_cast<double>(d.picked_height));
  ed::draw_overlays(w, d, readout);
}

}  // namespace

// Presses and drags count on the canvas alone; the other controls act on release. Closing releases
// the designer's data without storing or saving, so edits to be kept must be saved before that.
void texture_editor_window_proc(gui_window* w, int event) {
  if (!w) return;
  designer_state& d = state();
  texture_window& s = g_window;
  switch (event) {
    case gui_event::open:
      // The editor owns the screen: the world's overlays stay off it until it goes.
      g_app.design_mode = true;
      build(*w);
      break;
    case gui_event::pressed:
      if (w->current_rect == s.items.canvas)
        ed::press(*w, d, moving(), d.texture_last_mouse_x, d.texture_last_mouse_y, actions());
      break;
    case gui_event::released: released(*w); break;
    case gui_event::dragged:
      if (w->current_rect == s.items.canvas)
        ed::drag(*w, d, moving(), d.texture_last_mouse_x, d.texture_last_mouse_y, actions());
      break;
    case gui_event::custom_draw: draw(*w); break;
    case gui_event::close:
      g_app.design_mode = false;
      empty_pictures(*w);
      designer_release_elevations(d);
      designer_release_textures(d);
      break;
    case gui_event::confirm: take_fields(*w); break;
    case gui_event::message_box_answer: answered(*w); break;
    case gui_event::wheel_up:
    case gui_event::wheel_down:
      // The wheel is given the store callback so that unstored strokes can be kept when it changes
      // the view.
      ed::wheel(d, event == gui_event::wheel_up, [&d] { store_if_dirty(d); });
      break;
    default: break;
  }
}
