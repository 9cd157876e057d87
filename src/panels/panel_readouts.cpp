// The two-dimensional content of a panel drawn in the 3D view: the digital readouts on their
// instruments' faces and the instrument windows on the panel. It is the draw callback of the
// panel's readout visual, so it runs inside the scene's render with that visual's matrix set.
#include <cmath>
#include <cstdio>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "panels/panel_readouts.h"
#include "panels/panel_slots.h"
#include "panels/shown_value.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace {

namespace s = panel_slot;
using namespace shown_value;

// Speeds are bound in metres per second: 20 shows as 38.9 knots.
constexpr double knots_per_mps = 1.945;
constexpr double feet_per_metre = 3.28084;
// The types draw_readouts treats specially: the tape draws itself instead of text, the wind
// readout has two lines, and the HUD window gives way to the one on the main screen.
constexpr int tape_type = 109, wind_type = 112, hud_window_type = 204;

// Taking the buffer by reference to an array fixes its size, so snprintf cuts overlong text and
// still terminates it. The constant true lets each case of readout_text format and report success
// in one return.
template <class... A>
bool print(char (&out)[readout_text_size], const char* format, A... args) {
  std::snprintf(out, sizeof out, format, args...);
  return true;
}

}  // namespace

bool readout_text(int type, const panel_bindings& b, float hours, char (&out)[readout_text_size]) {
  out[0] = '\0';
  // Widens the bound float once, so the unit factors are applied in double.
  auto real = [&b](real_slot slot) { return static_cast<double>(read(b, slot)); };
  switch (type) {
    case 101: return print(out, "%3.1f ~", degrees_0_360(real(s::heading)));
    case 102: return print(out, "%3.1f", finite_or_zero(real(s::speed) * knots_per_mps));
    case 103: return print(out, "%d", whole(real(s::engine1_rpm)));
    case 104: return print(out, "%d", whole(real(s::engine2_rpm)));
    case 105: return print(out, "%d", whole(real(s::engine_rpm)));
    case 106: return print(out, "%d", whole(real(s::fuel_fraction) * 100));
    case 107: return print(out, "%d", whole(real(s::depth)));
    case 108: {
      // The world's clock runs 0 .. 24; anything else shows within one day.
      const double h = std::fmod(std::fabs(finite_or_zero(hours)), 24.0);
      // Splits the hour by remainders: 6.254 gives 6 hours with 0.254 left, which is 15.24
      // minutes, so 15, and 914.4 - 900 = 14.4 seconds, so 14, shown as 06:15:14. An input of 24
      // wraps to 00:00:00 and -1.5 reads as 1.5.
      const int whole_hours = whole(h);
      const double rest = h - whole_hours;
      const int minutes = whole(60 * rest);
      const int seconds = whole(3600 * rest - 60.0 * minutes);
      return print(out, "%02d:%02d:%02d", whole_hours, minutes, seconds);
    }
    case 110: return print(out, "%3.1f", finite_or_zero(real(s::vertical_speed)));
    // The sign is dropped, so a bank to either side reads the same.
    case 111: return print(out, "%d ~", std::abs(whole(degrees_within_turn(real(s::bank)))));
    case 112: {
      const int speed = whole(real(s::apparent_wind_speed) * knots_per_mps);
      // Wind angle and heading share one reference, so their difference is the wind relative to
      // the bow: 60 degrees with a heading of 90 gives -30, shown as 330. Each is checked before
      // the subtraction, so one bad value does not spoil the other.
      const double off_bow = finite_or_zero(real(s::apparent_wind_angle)) - finite_or_zero(real(s::heading));
      return print(out, "%d kt\n%d~", speed, whole_degrees_0_359(off_bow));
    }
    case 113: return print(out, "%3.1f%%", finite_or_zero(real(s::ballast) * 100));
    case 114: return print(out, "%3.1f", finite_or_zero(real(s::ballast_flow)));
    case 115: return print(out, "%d", whole(real(s::altitude) * feet_per_metre));
    case 116: return print(out, "%03d ~", whole_degrees_0_359(real(s::azipod1_angle)));
    case 117: return print(out, "%03d ~", whole_degrees_0_359(real(s::azipod2_angle)));
    // A fraction shown as a percentage padded to three places: 0.5 gives 050.
    case 118: return print(out, "%03d", whole(real(s::bow_thruster) * 100));
    case 119: return print(out, "%03d", whole(real(s::stern_thruster) * 100));
    case 120: return print(out, "%3.1f", finite_or_zero(real(s::autopilot_target) * knots_per_mps));
    case 121: return print(out, "%03d ~", whole_degrees_0_359(real(s::autopilot_heading)));
    case 122: return print(out, "%3.1f", finite_or_zero(real(s::autopilot_vertical_speed) * knots_per_mps));
    default: return false;
  }
}

// Draws in two passes, first the text on the instrument faces, then the instrument windows. Both
// change the shared device and g_draw_2d, so an early return belongs above the first state change,
// or the restoring lines at the end are skipped.
void panel::draw_readouts(void* data) {
  auto* p = static_cast<panel*>(data);
  gfx::device* d = g_app.device.get();
  if (!p || !d) return;
  // Readouts and windows belong to the main view: never in the water's mirror, refraction or
  // caustics.
  if (g_app.reflection_pass || g_app.refraction_pass || g_app.render_pass == draw_pass::caustics) return;

  const viewport& vp = d->get_viewport();
  // The 2D layout is 640 units each way, whatever the viewport's shape: 1280 by 720 gives scales
  // of 2 and 1.125.
  const float sx = static_cast<float>(vp.width) / 640.0f;
  const float sy = static_cast<float>(vp.height) / 640.0f;
  draw_2d& d2 = g_draw_2d;
  const float saved_x = d2.screen_scale_x, saved_y = d2.screen_scale_y;
  d2.screen_scale_x = sx;
  d2.screen_scale_y = sy;
  d2.update_text_scale();
  d->set_render_state(gfx::rs::lighting, 0);
  // Glyphs are white with their coverage in alpha: blended, whichever subset draws the panel.
  const std::uint32_t saved_blend = d->render_state(gfx::rs::alpha_blend_enable);
  const std::uint32_t saved_src = d->render_state(gfx::rs::src_blend);
  const std::uint32_t saved_dest = d->render_state(gfx::rs::dest_blend);
  d->set_render_state(gfx::rs::alpha_blend_enable, 1);
  d->set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
  d->set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  // The panel's own world matrix: the base for every window below, and put back after each pass.
  const mat4 w0 = d->transform(gfx::ts::world);

  if (p->readout_count != 0) {
    // A small step back along the forward axis keeps the text out of the plane of the instrument's
    // face, where the two would compete for depth. It goes into row 3 of the matrix, which holds
    // the translation.
    const vec3 lift = w0.forward() * -0.01f;
    char text[readout_text_size];
    for (int i = 0; i < p->instrument_count; ++i) {
      const instrument* in = p->instruments[i];
      if (!in || in->type <= 100 || !in->instrument_frame || !in->instrument_frame->in_view) continue;
      mat4 m = in->instrument_frame->world;
      m.m[3][0] += lift.x;
      m.m[3][1] += lift.y;
      m.m[3][2] += lift.z;
      d->set_transform(gfx::ts::world, m);
      const float x = in->display_x, y = in->display_y;
      if (in->type == tape_type) {
        d2.draw_compass_tape(x, y, in->display_color, in->display_size, in->display_bold,
                             read(p->bindings, s::heading));
      } else if (readout_text(in->type, p->bindings, g_scene_proxie.time_of_day, text)) {
        // The wind's two lines sit a little lower in their box.
        const float low = in->type == wind_type ? 0.06f : 0.05f, high = in->type == wind_type ? 0.04f : 0.05f;
        // Seen at any size and slant on the panel: filtered, not point-sampled.
        d2.draw_text_small(x - 0.1f, y - low, x + 0.1f, y + high, text, in->display_color, in->display_size,
                           in->display_bold, text_flag::centre | text_flag::linear_filter);
      }
    }
    d->set_transform(gfx::ts::world, w0);
  }

  if (p->window_count != 0) {
    d->set_render_state(gfx::rs::cull_mode, gfx::cull::none);
    d->set_render_state(gfx::rs::zwrite_enable, 0);
    const bool vehicle_panel = p->panel_frame && p->panel_frame->parent;
    for (int k = 0; k < p->window_count && k < max_instruments; ++k) {
      gui_window* w = p->windows[k];
      // Windows have their own numbering; window_instrument leads from a window to its instrument,
      // and an index outside the list skips the window.
      const int index = p->window_instrument[k];
      const instrument* in = index >= 0 && index < p->instrument_count ? p->instruments[index] : nullptr;
      if (!w || !in || !in->instrument_frame || !in->instrument_frame->in_view) continue;
      // The HUD shown in the main screen is not shown twice.
      if (in->type == hud_window_type && g_app.hud_open) continue;
      // Applied left to right: size, turn, place on the panel, then the panel's place in the
      // world. The height is three quarters of the width, so a scale of 2 gives 2 by 1.5.
      const mat4 m = mat4::scaling(in->scale, 0.75f * in->scale, 1) *
                     mat4::rotation_yaw_pitch_roll(in->beta, in->alfa, in->gama) *
                     mat4::translation(in->x, in->y, in->z) * w0;
      const vec3 at = m.position();
      // Only a panel standing in a parent frame is tested against the view; one without a parent
      // is picked orthographically and keeps its windows open.
      if (vehicle_panel && in->instrument_frame->parent && !is_point_in_view(at.x, at.y, at.z)) {
        // Out of sight it takes no input and no ticks.
        w->open = false;
        continue;
      }
      w->local = m;
      w->dirty = true;
      d2.screen_scale_x = sx * in->scale;
      d2.screen_scale_y = sy * in->scale;
      w->draw();
      // pick and hover_windows skip closed windows, so a window starts taking the mouse once it
      // has been drawn here.
      w->open = true;
    }
    d->set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(g_app.cull_mode));
    d->set_render_state(gfx::rs::zwrite_enable, 1);
    d->set_transform(gfx::ts::world, w0);
  }

  // Blending returns to what the caller had, while lighting, culling and depth writes return to
  // fixed settings.
  d->set_render_state(gfx::rs::alpha_blend_enable, saved_blend);
  d->set_render_state(gfx::rs::src_blend, saved_src);
  d->set_render_state(gfx::rs::dest_blend, saved_dest);
  d->set_render_state(gfx::rs::lighting, 1);
  d2.screen_scale_x = saved_x;
  d2.screen_scale_y = saved_y;
}
