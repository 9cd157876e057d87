/*
 * Builds the shared window items, turns pointer and wheel input into changes of designer_state,
 * and draws the overlays from that same state. build returns the item indices, which the caller
 * keeps and hands back to tool_of and raise_other_tools. press records the pointer and drag
 * measures from that record, so a press has to come before its drags. The view point is held in
 * grid cells and its angles in radians; hand_over_view and show_view_in_world convert the point to
 * degrees through the terrain in g_scene.
 */
#include "design/designer_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "design/design_dialog.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

namespace designer_editor {

namespace {

constexpr const char* help_line =
    "Pan - Right mouse button, Move - Left mouse button, Zoom - mouse wheel, Shift - move while editing";
// Indexed like tips_all in build: the four tools, then undo, then save. Reordering one list
// without the other puts a picture on the wrong button.
constexpr int picture_ids[6] = {455, 456, 458, 459, 457, 407};
constexpr int resume_picture = 405;
constexpr int key_shift = 16;
// Bit masks tested against pointer_buttons with &, so both buttons can be held at once.
constexpr int left_button = 1, right_button = 2;
constexpr float two_pi = 6.2831855f;

float screen_w() { return g_draw_2d.screen_scale_x; }
float screen_h() { return g_draw_2d.screen_scale_y; }

int picture_button(gui_window& w, float x1, float y1, float x2, float y2, int id, const char* tip, bool toggle) {
  const int at = add_item(w, x1, y1, x2, y2, kind_push_button, "");
  gui_rect* r = w.rect_at(at);
  r->toggle = toggle;
  r->untinted = true;
  r->set_tooltip(tip);
  g_draw_2d.load_resource_texture(id, r->picture, 0);
  return at;
}

}  // namespace

// The new rect is taken to be the last one, so the count after adding is its 1-based index.
int add_item(gui_window& w, float x1, float y1, float x2, float y2, int kind, const char* text) {
  gui_rect* r = w.add_rect(x1, y1, x2, y2, kind);
  r->set_text(text);
  r->on_top = true;
  return w.rect_count;
}

items build(gui_window& w, const char* title, const char* const (&tips)[4], float column_top) {
  const float W = screen_w(), H = screen_h();
  items it;
  w.clear();
  w.open = true;
  w.custom_draw = true;
  w.set_frame(-W, -H, W, H, style_panel);
  // Without a background rect, canvas stays 0, the index that means none.
  if (gui_rect* bg = w.find_rect(kind_background)) {
    bg->filled = false;
    bg->outlined = false;
    it.canvas = w.index_of(bg);
  }
  auto label = [&](float y1, float y2, const char* text) {
    gui_rect* r = w.rect_at(add_item(w, -0.98f * W, y1, 0.5f * W, y2, kind_label, text));
    r->text_left = true;
    r->text_centred = false;
    r->set_text_color(255, 255, 255, 255);
  };
  label(0.92f * H, 0.98f * H, help_line);
  label(0.85f * H, 0.92f * H, title);
  const float tool_tips_order[4] = {0, 1, 2, 3};
  const char* tips_all[6] = {tips[0], tips[1], tips[2], tips[3], "Undo Changes", "Save Changes"};
  for (int n = 0; n < 6; ++n) {
    // Buttons are 0.12 H high on a 0.14 H step, which leaves a gap of 0.02 H. With column_top 0.6,
    // the first spans 0.6 H down to 0.48 H and the second starts at 0.46 H.
    const float top = column_top * H - 0.14f * H * static_cast<float>(n);
    const int at = picture_button(w, 0.86f * W, top - 0.12f * H, 0.96f * W, top, picture_ids[n], tips_all[n], n < 4);
    if (n < 4) it.tools[static_cast<int>(tool_tips_order[n])] = at;
    if (n == 4) it.undo = at;
    if (n == 5) it.save = at;
  }
  it.resume = picture_button(w, -0.98f * W, -0.98f * H, -0.86f * W, -0.86f * H, resume_picture, "Resume Situation", false);
  show_badge_only(*w.rect_at(it.resume));
  return it;
}

int add_field(gui_window& w, int slot, const char* label, const char* text) {
  const float W = screen_w(), H = screen_h();
  // Fields are 0.18 W wide on a 0.2 W step: slot 0 spans 0.66 W to 0.84 W, slot 1 spans 0.46 W to
  // 0.64 W.
  const float x2 = 0.84f * W - 0.2f * W * static_cast<float>(slot), x1 = x2 - 0.18f * W;
  gui_rect* l = w.rect_at(add_item(w, x1, -0.88f * H, x2, -0.82f * H, kind_label, label));
  l->set_text_color(255, 255, 255, 255);
  const int at = add_item(w, x1, -0.96f * H, x2, -0.89f * H, kind_edit_field, text);
  w.rect_at(at)->filled = true;
  return at;
}

// The test for index 0 matters because tools that were not laid out also hold 0 and would
// otherwise match "no rect".
int tool_of(const items& it, int index) {
  for (int t = 0; t < 4; ++t)
    if (it.tools[t] == index && index != 0) return t + 1;
  return 0;
}

// A keep of 0 matches no laid-out toggle, so it raises all of them and leaves no tool chosen.
void raise_other_tools(gui_window& w, const items& it, int keep) {
  for (int t : it.tools)
    if (t != keep)
      if (gui_rect* r = w.rect_at(t)) r->checked = false;
}

// Reads the leading number of the text: "12abc" gives 12. A missing rect, text without a number,
// infinity and NaN all give 0, so callers get a finite value.
float field_number(const gui_window& w, int index) {
  const gui_rect* r = w.rect_at(index);
  if (!r || !r->text) return 0;
  const float v = std::strtof(r->text, nullptr);
  return std::isfinite(v) ? v : 0;
}

void set_field(gui_window& w, int index, const char* format, double value) {
  gui_rect* r = w.rect_at(index);
  if (!r) return;
  char text[64];
  // snprintf needs an int for %d, and passing the double there would be undefined. Only the exact
  // format "%d" takes this branch; any other format must expect a double.
  if (std::string_view(format) == "%d")
    std::snprintf(text, sizeof text, format, static_cast<int>(value));
  else
    std::snprintf(text, sizeof text, format, value);
  r->set_text(text);
}

bool shift_down() { return g_gui.key_is_down && g_gui.key_is_down(key_shift); }

// Maps the pointer's -1..1 range to pixels and flips y, since pixel rows count downwards. On an
// 800 x 600 buffer the pointer (0.5, 0.5) becomes pixel (600, 150).
void pointer_pixels(float& x, float& y) {
  int width = 0, height = 0;
  g_scene_proxie.back_buffer_pixels(width, height);
  x = (g_draw_2d.pointer_x + 1) * 0.5f * static_cast<float>(width);
  y = (1 - g_draw_2d.pointer_y) * 0.5f * static_cast<float>(height);
}

void press(gui_window& w, designer_state&, bool moving, float& last_x, float& last_y, const mouse_actions& a) {
  // Remembered before the button test, so that a right-button drag also starts from its own press
  // point rather than from an old one.
  last_x = w.pointer_x;
  last_y = w.pointer_y;
  if (!(g_draw_2d.pointer_buttons & left_button)) return;
  float px = 0, py = 0;
  pointer_pixels(px, py);
  if (moving)
    a.pick(px, py);
  else
    a.brush(px, py);
}

void drag(gui_window& w, designer_state& d, bool moving, float& last_x, float& last_y, const mouse_actions& a) {
  // Pending edits go back before the view changes, because designer_fill_view below refills the
  // view.
  if (moving) a.store();
  const float mx = w.pointer_x, my = w.pointer_y;
  if (g_draw_2d.pointer_buttons & right_button) {
    if (moving) {
      d.view_heading += mx - last_x;
      // Pitch follows at half the heading's rate and stays between straight down (-pi/2) and -0.2,
      // so the view never reaches the horizon.
      d.view_pitch = std::clamp(d.view_pitch - 0.5f * (my - last_y), -1.5707964f, -0.2f);
      designer_fill_view(d, false);
    }
  } else if (g_draw_2d.pointer_buttons & left_button) {
    if (!moving) {
      float px = 0, py = 0;
      pointer_pixels(px, py);
      a.brush(px, py);
    } else {
      // Pointer movement becomes grid cells, scaled by the zoom, and is then turned by the
      // heading. At heading 0 and zoom 2, a drag of 0.1 to the right gives dx = 10 and lowers
      // view_x by 10.
      const float dx = 50 * d.view_zoom * (mx - last_x), dz = 50 * d.view_zoom * (my - last_y);
      d.view_x += std::sin(d.view_heading) * dz - std::cos(d.view_heading) * dx;
      d.view_z -= std::cos(d.view_heading) * dz + std::sin(d.view_heading) * dx;
      designer_fill_view(d, false);
    }
  }
  // Updated on every drag, even when nothing moved the view, so the next call sees only the
  // movement since this one.
  last_x = mx;
  last_y = my;
}

// Up lowers the zoom to 1 first and only then the altitude; down raises the altitude to 50 first
// and only then the zoom. From zoom 2, two steps up give zoom 1 and then an altitude 5 lower.
// Altitude steps return early, without store or refill.
void wheel(designer_state& d, bool up, const std::function<void()>& store) {
  if (up) {
    if (d.view_zoom <= 1) {
      d.view_altitude = std::max(d.view_altitude - 5, 1.0f);
      return;
    }
    store();
    d.view_zoom = std::max(d.view_zoom - 1, 1.0f);
  } else {
    if (d.view_altitude < 50) {
      d.view_altitude = std::min(d.view_altitude + 5, 50.0f);
      return;
    }
    store();
    d.view_zoom = std::min(d.view_zoom + 1, 16.0f);
  }
  designer_fill_view(d, true);
}

void draw_overlays(gui_window& w, const designer_state& d, const char* readout) {
  draw_2d& d2 = g_draw_2d;
  const float W = screen_w(), H = screen_h(), m = std::min(W, H);
  // Overview map: the grid and the window's square on it.
  const float ox = 0.85f * W, oy = 0.8f * H, sx = 0.375f * m, sy = 0.5f * m;
  // Scales the longer side to 0.5; the 1 keeps an empty grid from dividing by zero. A grid of 1000
  // x 500 gives k = 0.0005, so gw = 0.5 and gh = 0.25.
  const float k = 0.5f / static_cast<float>(std::max({d.columns, d.rows, 1}));
  const float gw = static_cast<float>(d.columns) * k, gh = static_cast<float>(d.rows) * k;
  d2.fill_rect(ox - 0.5f * gw * sx, oy - 0.5f * gh * sy, ox + 0.5f * gw * sx, oy + 0.5f * gh * sy, 0x80ffffff);
  const float cx = (d.view_x - 0.5f * static_cast<float>(d.columns)) * k, cz = (d.view_z - 0.5f * static_cast<float>(d.rows)) * k;
  // The window covers vertex count times zoom cells per axis; these are half of that in map scale.
  const float hw = 0.5f * static_cast<float>(d.vertex_columns) * d.view_zoom * k,
              hh = 0.5f * static_cast<float>(d.vertex_rows) * d.view_zoom * k;
  d2.draw_rect(ox + (cx - hw) * sx, oy + (cz - hh) * sy, ox + (cx + hw) * sx, oy + (cz + hh) * sy, 0xc0ffffff);

  char status[96];
  std::snprintf(status, sizeof status, "Pixel Size %d Alt %3.1f", static_cast<int>(std::ceil(d.view_zoom)),
                static_cast<double>(d.view_altitude));
  d2.draw_text_at(0.72f * W, 0.7f * H, status, 0xffffffff, 1, 1, font_normal);

  const scene_proxie& world = g_scene_proxie;
  // Angles as fractions of a full turn, used to slide the tapes' texture coordinates. A heading of
  // pi/2 gives hu = 0.25, so the strip shows 0.05 to 0.45 with 0.25 under the centre mark.
  const float hu = d.view_heading / two_pi, pu = d.view_pitch / two_pi;
  if (const gfx::texture_ptr& strip = world.global_textures[texture_slot::free_camera_overlay])
    d2.draw_texture_uv(-0.5f, H - 0.2f, 0.5f, H - 0.05f, 0.3f - hu, 0.01f, 0.7f - hu, 0.99f, 0x80ffffff, strip);
  d2.draw_rect(-0.01f, H - 0.2f, 0.01f, H - 0.05f, 0x80ffffff);
  if (const gfx::texture_ptr& strip = world.global_textures[texture_slot::free_camera_overlay_2])
    d2.draw_texture_uv(-W + 0.05f, -0.5f, -W + 0.2f, 0.5f, 0.01f, 0.3f - pu, 0.99f, 0.7f - pu, 0x80ffffff, strip);
  d2.draw_rect(-W + 0.05f, -0.01f, -W + 0.2f, 0.01f, 0x80ffffff);

  // The readout appears only while the pointer is over the bare canvas, not over a button or
  // field.
  if (readout && w.hovered_rect == 0 && w.current_rect != 0 && w.rect_at(w.current_rect) &&
      w.rect_at(w.current_rect)->kind == kind_background)
    d2.draw_text_at(w.pointer_x - 0.35f, w.pointer_y + 0.05f, readout, 0xffffffff, 1, 1, font_normal);
}

void hand_over_view(designer_state& d, bool to_textures) {
  terrain& t = g_scene.terrain;
  // A terrain without a cell size counts as 1, which keeps the divisions below defined.
  const float cell = t.cell_size > 0 ? t.cell_size : 1;
  float lon = 0, lat = 0, x = 0, z = 0;
  if (to_textures) {
    t.grid_to_geo_linear(d.view_x * cell, d.view_z * cell, &lon, &lat);
    t.geo_to_grid(lon, lat, &x, &z);
  } else {
    t.grid_to_geo(d.view_x * cell, d.view_z * cell, &lon, &lat);
    t.geo_to_grid_linear(lon, lat, &x, &z);
  }
  // A conversion that yields infinity or NaN leaves the old view point in place.
  if (std::isfinite(x) && std::isfinite(z)) {
    d.view_x = x / cell;
    d.view_z = z / cell;
  }
}

void show_view_in_world(const designer_state& d, bool stretched) {
  terrain& t = g_scene.terrain;
  const float cell = t.cell_size > 0 ? t.cell_size : 1;
  float lon = 0, lat = 0;
  if (stretched)
    t.grid_to_geo(d.view_x * cell, d.view_z * cell, &lon, &lat);
  else
    t.grid_to_geo_linear(d.view_x * cell, d.view_z * cell, &lon, &lat);
  g_scene.mouse.view_pitch = d.view_pitch;
  g_scene.mouse.view_heading = d.view_heading;
  // The altitude is kept in cells, like the position, and is scaled to the terrain's units here.
  if (g_scene_proxie.go_to_geo_position) g_scene_proxie.go_to_geo_position(lon, lat, d.view_altitude * cell);
}

}  // namespace designer_editor
