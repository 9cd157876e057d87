// The radar window: its layout of 22 controls beside the PPI, the buttons and knobs that set the
// instance's state, and the callback that picks the instance by the window's parent.
#include "navigation/naval_radar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "navigation/nav_scene.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int window_picture = 550, panel_picture = 435;
constexpr int click_sound = 4;
constexpr float two_pi = 6.2831853f;
// The two ends add up to a turn of 5 radians, about 286 degrees, with position 0.5 at angle 0. The
// angle falls as the position rises.
constexpr float knob_angle_at_0 = 2.5f, knob_angle_at_1 = -2.5f;

// What a control does, found by its caption and kind.
enum class control {
  panel, vrm, ebl, mode, mob, acquire, rings, overlay, tracks, ebl_knob, rain_knob, color_knob, vrm_knob, sea_knob,
  gain_knob, range_down, range_up, north, centre, west, east, south,
};

// Caption and kind together identify a control, since "VRM" and "EBL" each name both a button and
// a knob. A new row needs a pair not yet in the table, because control_of stops at the first
// match.
struct control_place {
  control what;
  const char* caption;
  int kind;
  float x1, y1, x2, y2;  // at layout factor 1
};

// The controls in the order they are added.
constexpr control_place controls[] = {
    {control::panel, nullptr, kind_filler, 0.31f, -0.78f, 0.72f, 0.70f},
    {control::vrm, "VRM", kind_dark_tile_button, 0.574f, 0.273f, 0.696f, 0.385f},
    {control::ebl, "EBL", kind_dark_tile_button, 0.341f, 0.273f, 0.465f, 0.385f},
    {control::mode, "MODE", kind_dark_tile_button, 0.574f, 0.52f, 0.696f, 0.633f},
    {control::mob, "MOB", kind_dark_tile_button, 0.341f, 0.518f, 0.465f, 0.631f},
    {control::acquire, "ACQ", kind_dark_tile_button, 0.341f, -0.584f, 0.503f, -0.466f},
    {control::rings, "RING", kind_dark_tile_button, 0.341f, -0.446f, 0.503f, -0.356f},
    {control::overlay, "OVER", kind_dark_tile_button, 0.527f, -0.446f, 0.689f, -0.356f},
    {control::tracks, "TRACK", kind_dark_tile_button, 0.527f, -0.584f, 0.689f, -0.466f},
    {control::ebl_knob, "EBL", kind_knob, 0.35f, 0.071f, 0.523f, 0.243f},
    {control::rain_knob, "RAIN", kind_knob, 0.35f, -0.129f, 0.523f, 0.043f},
    {control::color_knob, "COLOR", kind_knob, 0.35f, -0.329f, 0.523f, -0.157f},
    {control::vrm_knob, "VRM", kind_knob, 0.52f, 0.071f, 0.695f, 0.243f},
    {control::sea_knob, "SEA", kind_knob, 0.52f, -0.129f, 0.695f, 0.043f},
    {control::gain_knob, "GAIN", kind_knob, 0.52f, -0.329f, 0.695f, -0.157f},
    {control::range_down, "RNG -", kind_dark_tile_button, 0.342f, -0.732f, 0.504f, -0.619f},
    {control::range_up, "RNG +", kind_dark_tile_button, 0.527f, -0.73f, 0.689f, -0.617f},
    {control::north, "^", kind_dark_tile_button, 0.472f, 0.52f, 0.565f, 0.633f},
    {control::west, "<", kind_dark_tile_button, 0.341f, 0.395f, 0.465f, 0.508f},
    {control::centre, "O", kind_dark_tile_button, 0.472f, 0.396f, 0.565f, 0.509f},
    {control::east, ">", kind_dark_tile_button, 0.573f, 0.397f, 0.696f, 0.509f},
    {control::south, "v", kind_dark_tile_button, 0.473f, 0.273f, 0.566f, 0.386f},
};

// Compares the caption's characters, not its pointer, so it doesn't matter where the rect keeps
// its text. The panel has no caption and is never found, and a rect without text gives null, which
// the callers take as nothing to do.
const control_place* control_of(const gui_rect& r) {
  if (!r.text) return nullptr;
  for (const control_place& c : controls)
    if (c.caption && c.kind == r.kind && std::strcmp(c.caption, r.text) == 0) return &c;
  return nullptr;
}

// The radar flag a toggle button shows; null for a push button.
bool* flag_of(naval_radar& r, control c) {
  // A pointer to the member lets one mapping serve both directions: lay_out reads the flag to set
  // the button, and press_button writes the button's state back.
  switch (c) {
    case control::vrm: return &r.vrm_on;
    case control::ebl: return &r.ebl_on;
    case control::mob: return &r.mob_on;
    case control::rings: return &r.rings_on;
    case control::overlay: return &r.overlay_on;
    case control::tracks: return &r.tracks_on;
    default: return nullptr;
  }
}

// The stored position of a knob.
float* knob_of(naval_radar& r, control c) {
  // Used like flag_of: lay_out reads the position through the pointer and turn_knob writes it.
  // Only the raw 0 to 1 position lives here; the values derived from it are set in turn_knob.
  switch (c) {
    case control::ebl_knob: return &r.ebl_knob;
    case control::rain_knob: return &r.rain_knob;
    case control::color_knob: return &r.color_knob;
    case control::vrm_knob: return &r.vrm_knob;
    case control::sea_knob: return &r.sea_knob;
    case control::gain_knob: return &r.gain_knob;
    default: return nullptr;
  }
}

// Higher gain gives less jitter: 0.01 at gain 1, 0.002 at gain 5. The floor of 1 keeps the divisor
// away from zero and the result at 0.01 or below.
float jitter_of(float gain) { return 0.01f / std::max(1.0f, gain); }

}  // namespace

// A null window also selects the root instance, so the result is always a valid reference.
naval_radar& radar_of(const gui_window* w) { return w && w->parent ? g_naval_radar_child : g_naval_radar_root; }

void radar_window_proc(gui_window* w, int event) {
  if (w) radar_of(w).handle_event(w, event);
}

const radar_range& naval_radar::range_entry() const {
  // The clamp keeps the table access in bounds whatever range_index holds.
  return radar_ranges[std::clamp(range_index, 0, radar_range_count - 1)];
}

int naval_radar::handle_event(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: lay_out(w); return 0;
    case gui_event::released:
      // The kind test keeps releases over knobs, the title bar or the frame's boxes from acting as
      // button presses. A window without a current rect is ignored too.
      if (gui_rect* r = w->current(); r && r->kind == kind_dark_tile_button) press_button(*r);
      return 0;
    case gui_event::dragged:
      if (gui_rect* r = w->current(); r && r->kind == kind_knob) turn_knob(*r);
      return 0;
    case gui_event::custom_draw: draw_display(g_draw_2d, size); return 0;
    case gui_event::tick: update(); return 0;
    default: return event;
  }
}

// Works on the member `window` and on the rect added last, so lay_out has to store the window
// first and call this before it adds another rect.
void naval_radar::use_small_caption() {
  if (!window || window->parent) return;
  gui_rect* r = window->last_rect();
  if (!r) return;
  r->font_small = true;
  r->font_huge = r->font_large = r->font_medium = r->font_bold = r->font_fixed = false;
}

void naval_radar::lay_out(gui_window* w) {
  // A child window's layout shrinks or grows with the screen's vertical scale, while a parentless
  // one keeps factor 1. The factor is stored in `size` because later draw events pass it to
  // draw_display.
  const float s = w->parent ? 0.75f * g_draw_2d.screen_scale_y : 1.0f;
  size = s;
  window = w;
  instance = w->parent ? 1 : 0;
  w->clear();
  w->open = true;
  const float x1 = -0.82f * s, y1 = -0.84f * s, x2 = 0.74f * s, y2 = 0.76f * s;
  w->set_frame(x1, y1, x2, y2, style_dialog);
  if (gui_rect* bg = w->find_rect(kind_background)) {
    bg->set_fill_color(63, 63, 63, 191);
    bg->set_geometry(x1, y1, x2, y2, kind_picture);
    g_draw_2d.load_resource_texture(window_picture, bg->picture, 0);
    bg->filled = bg->outlined = bg->bevelled = false;
  }
  if (gui_rect* title = w->find_rect(kind_title_bar)) {
    title->set_fill_color(127, 127, 127, 255);
    // The whole radar drags the window, off the display and the controls.
    title->set_geometry(x1, y1, x2, y2, kind_title_bar);
    w->set_title("MARINE RADAR");
    title->filled = title->outlined = title->bevelled = false;
    // At the frame's top, above the scope (left-aligned it would stand in the frame's middle).
    title->text_centred = title->text_left = false;
  }
  for (int k : {kind_close_box, kind_size_box})
    if (gui_rect* box = w->find_rect(k)) {
      box->set_line_color(255, 255, 255, 255);
      box->filled = false;
    }
  for (const control_place& c : controls) {
    // The rect is added first and then fetched as the last one, so nothing may add another rect
    // between these two calls.
    w->add_rect();
    gui_rect* r = w->last_rect();
    r->set_geometry(c.x1 * s, c.y1 * s, c.x2 * s, c.y2 * s, c.kind);
    if (c.what == control::panel) {
      g_draw_2d.load_resource_texture(panel_picture, r->picture, 0);
      r->set_fill_color(127, 127, 127, 127);
      r->filled = r->outlined = false;
      continue;
    }
    r->set_text(c.caption);
    // The button takes its state from the instance, so a window opened again shows the switches as
    // they were left.
    if (bool* flag = flag_of(*this, c.what)) {
      r->toggle = true;
      r->checked = *flag;
    }
    if (float* knob = knob_of(*this, c.what)) {
      r->knob_angle_min = knob_angle_at_0;
      r->knob_angle_max = knob_angle_at_1;
      // offset_x carries the knob's position from 0 to 1, the same field turn_knob reads back.
      r->offset_x = std::clamp(*knob, 0.0f, 1.0f);
    }
    use_small_caption();
  }
  ppi_bottom = -0.76f * s;
  ppi_top = 0.69f * s;
  ppi_left = -0.79f * s;
  // At factor 1 the height is 0.69 + 0.76 = 1.45, so the width is 1.0875 and the right edge lies
  // at 0.2975, just short of the control panel's left edge at 0.31.
  ppi_right = ppi_left + 0.75f * (ppi_top - ppi_bottom);  // a square on a 4:3 screen
  ppi_centre_x = 0.5f * (ppi_left + ppi_right);
  ppi_centre_y = 0.5f * (ppi_bottom + ppi_top);
  w->custom_draw = true;
  w->wants_tick = true;
}

void naval_radar::press_button(gui_rect& r) {
  const control_place* c = control_of(r);
  if (!c) return;
  const scene_proxie& world = g_scene_proxie;
  const float range_m = range_nm * metres_per_nm;
  // Each press shifts the own point by a tenth of the range, at most one full range from the
  // centre. At 1 nm that is 185.2 m a press, and ten presses from the centre reach the limit of
  // 1852 m.
  auto move = [range_m](float& offset, float by) {
    offset = std::clamp(offset + by * range_m, -range_m, range_m);
  };
  // Runs before the switch, so the cases below already see the new flag. Toggles without a case of
  // their own are finished here.
  if (bool* flag = flag_of(*this, c->what)) *flag = r.checked;
  switch (c->what) {
    case control::mob:
      // Adding the floating origin makes the position absolute, so the mark stays in place when
      // the origin shifts. It is taken at each press, whether the button goes on or off.
      mob_east = own_x + world.origin_x;
      mob_north = own_z + world.origin_z;
      break;
    case control::mode:
      mode = (mode + 1) % 4;
      // The own point returns to the centre, so an offset built up in one mode is not carried into
      // the next.
      offset_east = offset_north = 0;
      break;
    case control::range_up:
    case control::range_down: {
      // At either end of the table the index stays put and the same entry is applied again.
      const int next = std::clamp(range_index + (c->what == control::range_up ? 1 : -1), 0, radar_range_count - 1);
      const radar_range& e = radar_ranges[next];
      // The offsets keep their share of the range.
      if (range_nm > 0) {
        // An own point 926 m off at 1 nm is half the range away; at 1.5 nm it becomes 1389 m,
        // still half. The old range_nm is needed here, so it is replaced only afterwards.
        offset_east = offset_east / range_nm * e.range_nm;
        offset_north = offset_north / range_nm * e.range_nm;
      }
      // range_nm and ring_nm are copies of the table entry, so they have to change together with
      // range_index.
      range_index = next;
      range_nm = e.range_nm;
      ring_nm = e.ring_nm;
      jitter = jitter_of(gain);
      break;
    }
    case control::north: move(offset_north, 0.1f); break;
    case control::south: move(offset_north, -0.1f); break;
    case control::east: move(offset_east, 0.1f); break;
    case control::west: move(offset_east, -0.1f); break;
    case control::centre:
      offset_east = offset_north = 0;
      clear_request = true;
      break;
    case control::acquire: {
      const auto vehicles = world.scene_vehicles();
      const int n = static_cast<int>(vehicles.size());
      // Steps through 0 (none) and 1 to n, then wraps: with two vehicles 0, 1, 2, 0. The result
      // lies in 0 to n even if the old target was negative or beyond a table that has since
      // shrunk, and without vehicles it is 0.
      auto advance = [n](int t) { return (std::max(t, 0) + 1) % (n + 1); };
      target = advance(target);
      // The user's own vehicle is passed over.
      if (target != 0 && vehicles[static_cast<std::size_t>(target - 1)] &&
          vehicles[static_cast<std::size_t>(target - 1)]->user_controlled)
        target = advance(target);
      break;
    }
    default: break;
  }
  g_scene_proxie.play_scene_sound(click_sound, 0);
}

void naval_radar::turn_knob(gui_rect& r) {
  const control_place* c = control_of(r);
  if (!c) return;
  const float v = std::clamp(r.offset_x, 0.0f, 1.0f);
  // The position is kept beside the value derived from it, so lay_out can set the knob again when
  // the window reopens.
  if (float* knob = knob_of(*this, c->what)) *knob = v;
  switch (c->what) {
    case control::ebl_knob: ebl_bearing = two_pi * v; break;
    // The marker's distance is a share of the current range: half a turn at 3 nm gives 1.5 nm.
    case control::vrm_knob: vrm_nm = v * range_nm; break;
    case control::color_knob:
      // The shift binds tighter than the OR, so the knob sets only the alpha byte. Position 0.5
      // gives int(31.5) = 31 and the colour 0x1F3F7FFF; the top position gives alpha 63.
      tint_color = static_cast<std::uint32_t>(static_cast<int>(63 * v)) << 24 | 0x3F7FFFu;
      break;
    // Clutter runs against the knob: position 1 gives the least, 1, and position 0 the most, 5.
    // SEA works the same way.
    case control::rain_knob: rain_clutter = 1 + 4 * (1 - v); break;
    case control::sea_knob: sea_clutter = 1 + 4 * (1 - v); break;
    case control::gain_knob:
      gain = 1 + 4 * v;
      // jitter depends on gain, so it is worked out again whenever gain changes.
      jitter = jitter_of(gain);
      break;
    default: break;
  }
}
