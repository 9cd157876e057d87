// "Edit Elevations": the full-screen editor of the designed scenery's elevation grid. The user
// flies over the designer's vertex window, raises, lowers, sets and softens heights with a
// brush, reshapes the water, smooths, exports and imports the bitmaps and saves the tile.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/d3d_app.h"
#include "design/designer_editor.h"
#include "design/designer_windows.h"
#include "design/designer_state.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace {

namespace ed = designer_editor;

// Played after each bitmap of an export or import, whether or not that step succeeded.
constexpr int confirm_sound = 7;

// The item numbers that build() receives for this window's buttons and fields. They stay 0 until
// then, which is why released() turns away a current_rect of 0 before comparing it with them. The
// edited values themselves live in designer_state.
struct elevation_window {
  ed::items items;
  int water_depth = 0, edit_textures = 0, smooth_land = 0, smooth_water = 0, export_bitmaps = 0,
      import_bitmaps = 0;
  int offset = 0, size = 0, value = 0, bottom = 0, shelf = 0;
};
elevation_window g_window;

designer_state& state() { return g_designer_state; }

// Derives the brush's amount from the tool and the fields, so it has to run after either changes.
// Tools 1 and 2 get the same amount and differ by the tool number handed to the brush. With a
// vertical scale of 2, an offset of 10 gives 20; tools 0 and 4 give 0.
void set_amount(designer_state& d) {
  switch (d.elevation_tool) {
    case 1:
    case 2: d.brush_amount = d.altitude_offset * d.vertical_scale; break;
    case 3: d.brush_amount = d.altitude_value * d.vertical_scale; break;
    default: d.brush_amount = 0; break;
  }
}

void show_fields(gui_window& w, const designer_state& d) {
  const elevation_window& s = g_window;
  ed::set_field(w, s.offset, "%4.2f", d.altitude_offset);
  ed::set_field(w, s.size, "%d", d.brush_size);
  ed::set_field(w, s.value, "%3.1f", d.altitude_value);
  ed::set_field(w, s.bottom, "%3.1f", d.bottom_depth);
  ed::set_field(w, s.shelf, "%3.1f", d.shelf_depth);
}

// Event 8: the fields taken, held to their ranges and shown again.
void take_fields(gui_window& w) {
  designer_state& d = state();
  const elevation_window& s = g_window;
  d.altitude_offset = std::clamp(ed::field_number(w, s.offset), 1.0f, 100.0f);
  // The fraction is cut before the range is applied: 8.9 gives 8, and 0.5 becomes 0 and is then
  // raised to 1.
  d.brush_size = std::clamp(static_cast<int>(ed::field_number(w, s.size)), 1, 8);
  d.altitude_value = std::clamp(ed::field_number(w, s.value), -10000.0f, 10000.0f);
  d.bottom_depth = std::clamp(ed::field_number(w, s.bottom), -10000.0f, 0.0f);
  d.shelf_depth = std::clamp(ed::field_number(w, s.shelf), -10000.0f, 0.0f);
  show_fields(w, d);
  // Comes after the clamping, since the amount is computed from the held values.
  set_amount(d);
}

// Carries the window's brush edits back into the grid. Whatever reads or changes the grid and then
// refills the window calls this first, or the refill would drop those edits. Clearing the flag
// makes a second call do nothing.
void store_if_dirty(designer_state& d) {
  if (!d.window_dirty) return;
  designer_store_window_heights(d);
  d.window_dirty = false;
}

// A refill after the grid changed under the window: forced, and any unstored edits are gone
// (they were stored first, or the grid was replaced on purpose).
void refill(designer_state& d) {
  d.window_dirty = false;
  designer_fill_view(d, true);
}

// Runs on the open event. The scenery is selected first because the title shows its name; the
// buffers are created and the elevations loaded before the view is filled from them.
void build(gui_window& w) {
  designer_state& d = state();
  elevation_window& s = g_window;
  designer_select_scenery(d, g_scene_proxie.scenery_name);
  char title[96];
  // At most 39 characters of the name are taken, so the whole title needs no more than 65 of the
  // 96 bytes.
  std::snprintf(title, sizeof title, "Edit Elevations - %.39s scenery", d.scenery_name);
  static constexpr const char* tips[4] = {"Add Altitude", "Subtract Altitude", "Set Altitude", "Soften Area"};
  s.items = ed::build(w, title, tips, 0.32f);
  const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
  s.water_depth = ed::add_item(w, 0.6f * W, -0.8f * H, 0.96f * W, -0.72f * H, kind_push_button, "Apply Water Depth");
  s.edit_textures = ed::add_item(w, 0.6f * W, -0.7f * H, 0.96f * W, -0.62f * H, kind_push_button, "Edit Textures");
  s.smooth_land = ed::add_item(w, 0.2f * W, -0.7f * H, 0.56f * W, -0.62f * H, kind_push_button, "Smooth Land");
  s.smooth_water = ed::add_item(w, 0.2f * W, -0.8f * H, 0.56f * W, -0.72f * H, kind_push_button, "Smooth Water");
  s.export_bitmaps =
      ed::add_item(w, -0.84f * W, -0.78f * H, -0.5f * W, -0.7f * H, kind_push_button, "Export Bitmaps");
  s.import_bitmaps =
      ed::add_item(w, -0.84f * W, -0.88f * H, -0.5f * W, -0.8f * H, kind_push_button, "Import Bitmaps");
  s.offset = ed::add_field(w, 0, "Altitude Offset", "");
  s.size = ed::add_field(w, 1, "Brush Size", "");
  s.value = ed::add_field(w, 2, "Altitude Value", "");
  s.bottom = ed::add_field(w, 3, "Bottom Depth", "");
  s.shelf = ed::add_field(w, 4, "Shelf Depth", "");

  designer_create_window_buffers(d);
  designer_load_elevations(d, false);
  // Opening starts with no tool raised, so moving() holds until the user picks one.
  d.elevation_tool = 0;
  d.window_dirty = false;
  designer_fill_view(d, true);
  // Both depths start anew from the cell size at each opening, while the offset, brush size and
  // altitude value keep what designer_state holds. A cell size of 100 gives a bottom of -100 and a
  // shelf of -10.
  d.bottom_depth = -d.cell_size;
  d.shelf_depth = -0.1f * d.cell_size;
  show_fields(w, d);
}

// Stores pending brush edits before writing, so the file holds what the window shows. Without a
// grid it leaves silently.
void save(designer_state& d) {
  store_if_dirty(d);
  if (!d.has_grid()) return;
  scene_proxie& world = g_scene_proxie;
  // The header only after its grid: a failed grid leaves the previous tile whole.
  if (!designer_write_elevations(d) || !designer_write_header(d)) {
    world.status_text = "Elevations not saved - see the log";
    return;
  }
  // A missing map picture does not count as a failed save: grid and header are already written,
  // and just the message differs.
  world.status_text = designer_write_map_images(d) ? "Elevations saved"
                                                  : "Elevations saved; map picture not written - see the log";
}

// Handles the item the mouse was released on. Branches that leave the editor or switch a tool
// return early; the rest work on the grid and mostly end in refill().
void released(gui_window& w) {
  designer_state& d = state();
  elevation_window& s = g_window;
  const int at = w.current_rect;
  scene_proxie& world = g_scene_proxie;
  if (at == 0) return;
  if (at == s.items.resume) {
    terrain& t = g_scene.terrain;
    t.import_elevations(false);
    t.update_level_of_detail();
    ed::show_view_in_world(d, false);
    g_draw_2d.g_gui_request = 1;
    return;
  }
  if (at == s.edit_textures) {
    // The view is handed over before request 14 opens the texture editor as the new GUI root.
    ed::hand_over_view(d, true);
    g_draw_2d.g_gui_request = 14;
    return;
  }
  if (const int tool = ed::tool_of(s.items, at)) {
    const gui_rect* r = w.rect_at(at);
    if (r && r->checked) {
      // Values typed but not yet confirmed count from here. This call still computes the amount
      // for the previous tool, so set_amount() runs again once the new tool is set.
      take_fields(w);
      d.elevation_tool = tool;
      set_amount(d);
      ed::raise_other_tools(w, s.items, at);
    } else {
      // Releasing the raised tool's button again lowers it and gives the mouse back to moving the
      // view.
      d.elevation_tool = 0;
      set_amount(d);
    }
    return;
  }
  if (at == s.items.undo) {
    designer_reload_elevations(d);
    refill(d);
  } else if (at == s.items.save) {
    save(d);
  } else if (at == s.water_depth || at == s.smooth_land || at == s.smooth_water) {
    // The operations below work on the grid, and refill() then overwrites the window, so the brush
    // edits must be in the grid first.
    store_if_dirty(d);
    take_fields(w);
    // floor() rounds towards the deeper value: a shelf depth of -5.5 is applied as -6.
    if (at == s.water_depth)
      designer_apply_water_depth(d, static_cast<int>(std::floor(d.bottom_depth)),
                                 static_cast<int>(std::floor(d.shelf_depth)));
    else if (at == s.smooth_land)
      designer_smooth_land(d);
    else
      designer_smooth_water(d);
    refill(d);
  } else if (at == s.export_bitmaps) {
    if (!d.has_grid()) return;
    designer_update_height_range(d);
    std::string failed;
    // Gathers the names of failed files, such as "elevation.bmp, depth.bmp", so that one failure
    // neither stops the later writes nor hides another.
    auto note = [&failed](bool written, const char* name) {
      if (!written) failed += failed.empty() ? name : std::string(", ") + name;
    };
    note(designer_write_export_params(d, d.folder_path("export_params.txt")), "export_params.txt");
    note(designer_export_elevation_bmp(d, d.folder_path("elevation.bmp")), "elevation.bmp");
    world.play_scene_sound(confirm_sound, 0);
    note(designer_export_depth_bmp(d, d.folder_path("depth.bmp")), "depth.bmp");
    world.play_scene_sound(confirm_sound, 0);
    if (!failed.empty()) world.status_text = "Not written: " + failed + " - see the log";
  } else if (at == s.import_bitmaps) {
    designer_read_export_params(d, d.folder_path("export_params.txt"));
    designer_import_elevation_bmp(d, d.folder_path("elevation.bmp"));
    world.play_scene_sound(confirm_sound, 0);
    designer_import_depth_bmp(d, d.folder_path("depth.bmp"));
    world.play_scene_sound(confirm_sound, 0);
    // The palettes are rebuilt from the imported state before the view is filled again.
    designer_build_palettes(d);
    refill(d);
  }
}

// The callbacks hold a reference to the global designer state, not to a local, so they stay valid
// after this function returns.
ed::mouse_actions actions() {
  designer_state& d = state();
  ed::mouse_actions a;
  a.store = [&d] { store_if_dirty(d); };
  a.brush = [&d](float px, float py) {
    designer_brush_elevation(d, px, py, d.elevation_tool, d.brush_size, d.brush_amount);
    // The brush leaves its change in the window; the flag makes the next store_if_dirty() carry it
    // to the grid.
    d.window_dirty = true;
  };
  a.pick = [&d](float px, float py) {
    int row = 0, column = 0;
    designer_pick_vertex(d, px, py, row, column);
  };
  return a;
}

// Tells press and drag to move the view instead of brushing: with no tool raised, or while Shift
// is held with one.
bool moving() { return state().elevation_tool == 0 || ed::shift_down(); }

void draw(gui_window& w) {
  designer_state& d = state();
  designer_render_elevations(d, d.view_pitch, d.view_heading, d.view_altitude);
  char readout[48];
  std::snprintf(readout, sizeof readout, "Alt = %3.1f", static_cast<double>(d.picked_height));
  ed::draw_overlays(w, d, readout);
}

}  // namespace

// Presses and drags count on the canvas alone; buttons act on release. The wheel is given the
// store callback so pending edits can be saved before the view changes.
void elevation_editor_window_proc(gui_window* w, int event) {
  if (!w) return;
  designer_state& d = state();
  elevation_window& s = g_window;
  switch (event) {
    case gui_event::open: build(*w); break;
    case gui_event::pressed:
      if (w->current_rect == s.items.canvas) ed::press(*w, d, moving(), d.last_mouse_x, d.last_mouse_y, actions());
      break;
    case gui_event::released: released(*w); break;
    case gui_event::dragged:
      if (w->current_rect == s.items.canvas) ed::drag(*w, d, moving(), d.last_mouse_x, d.last_mouse_y, actions());
      break;
    case gui_event::custom_draw: draw(*w); break;
    case gui_event::close: designer_release_elevations(d); break;
    case gui_event::confirm: take_fields(*w); break;
    case gui_event::wheel_up:
    case gui_event::wheel_down:
      ed::wheel(d, event == gui_event::wheel_up, [&d] { store_if_dirty(d); });
      break;
    default: break;
  }
}
