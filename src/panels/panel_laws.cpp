// The panel's paced update and the needle laws of the analog and switch instruments: each law
// reads one bound value, turns it into the needle's value and angle, and moves the needle frame.
// The attitude and radio instruments have their own laws (panel_navaids.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "gui/gui.h"
#include "panels/instrument.h"
#include "panels/panel.h"
#include "panels/panel_slots.h"
#include "platform/math.h"
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

// Moves the visible needles of a panel from its bound values at a limited rate. frame_move gates
// the pass by the world clock, resets the world's tracked navaids and calls update on each
// instrument in view, then ticks the windows. update walks the needles and picks a law by the
// instrument's type, with the needle's index often choosing its part, such as pointer or lamp. The
// law helper stores value and angle in the needle before moving its frame, and some laws start
// from that stored value at the next pass.
void panel::frame_move() {
  scene_proxie& w = g_scene_proxie;
  // By the absolute difference: a clock that jumped backwards updates too.
  if (std::llabs(static_cast<long long>(w.now_ms) - last_update_ms) < update_interval_ms) return;
  // Taken before the view test, so a panel out of view is paced too and still clears the tracked
  // navaids. From 1000, a clock of 1029 returns above, while 1030 or 0 goes on.
  last_update_ms = w.now_ms;
  w.tracked_adf = -1;
  w.tracked_ils = -1;
  w.tracked_vor = -1;
  if (!panel_frame || !panel_frame->in_view) return;
  for (int i = 0; i < instrument_count; ++i) {
    instrument* in = instruments[i];
    if (in && in->instrument_frame && in->instrument_frame->in_view) in->update();
  }
  for (int i = 0; i < window_count; ++i)
    if (windows[i]) windows[i]->tick();
}

namespace {

// The integer part of a bound float, 0 for one no int can hold.
int whole_part(float v) {
  // Converting a float outside int's range is undefined, and 2.0e9 lies below the limit of
  // 2147483647. The cast cuts toward zero: 3.7 gives 3 and -3.7 gives -3.
  return std::isfinite(v) && std::fabs(v) < 2.0e9f ? static_cast<int>(v) : 0;
}

// One needle's law: the bound value and the needle record.
struct law {
  // Held by reference, so n.value and n.angle remain for the caller and for the next pass.
  needle& n;

  // v; clamp v (when asked); lin; stored.
  float lin(float v, bool clamp) {
    n.value = clamp ? n.clamp_value(v) : v;
    n.angle = n.lin(n.value);
    return n.angle;
  }
  float span(float v, bool clamp) {
    n.value = clamp ? n.clamp_value(v) : v;
    n.angle = n.span(n.value);
    return n.angle;
  }
  void roll(float v, bool clamp) { n.roll(lin(v, clamp)); }
  void pitch(float v, bool clamp) { n.pitch(lin(v, clamp)); }
  void yaw(float v, bool clamp) { n.yaw(lin(v, clamp)); }
  void slide(int axis, float v, bool clamp, float slide_scale) { n.slide(axis, slide_scale * lin(v, clamp)); }
};

// A random draw of 0 gives 0.03 and one of 32767 gives -0.03, so draws between them stay within
// 0.03 either way.
float noise() { return 0.03f * (1.0f - 2.0f * static_cast<float>(rand15()) / 32767.0f); }

}  // namespace

void instrument::update() {
  if (!panel) return;
  const panel_bindings& b = panel->bindings;
  namespace s = panel_slot;
  const scene_proxie& w = g_scene_proxie;
  const float dt = w.frame_seconds.load();
  auto real = [&b](real_slot slot) { return read(b, slot); };

  for (int i = 0; i < needle_count; ++i) {
    needle* np = needles[i];
    if (!np) continue;
    needle& n = *np;
    law l{n};
    const bool even = i % 2 == 0;
    switch (type) {
      // ---- engines
      case 1: case 2: case 3: {
        const real_slot rpm = type == 1 ? s::engine_rpm : type == 2 ? s::engine1_rpm : s::engine2_rpm;
        const real_slot throttle = type == 1 ? s::throttle : type == 2 ? s::throttle1 : s::throttle2;
        if (i == 0) l.roll(real(rpm), true);
        // Needle 1 is shown below half throttle, the half where types 5 to 7 turn their reading
        // negative.
        if (i == 1) n.show(real(throttle) < 0.5f);
        break;
      }
      case 4: l.roll(real(even ? s::engine1_rpm : s::engine2_rpm), true); break;
      case 5: case 6: case 7: {
        const real_slot rpm = type == 5 ? s::engine_rpm : type == 6 ? s::engine1_rpm : s::engine2_rpm;
        const real_slot throttle = type == 5 ? s::throttle : type == 6 ? s::throttle1 : s::throttle2;
        // Half throttle is the zero point, so the rpm gets a sign: 2000 rpm gives 1000 at throttle
        // 0.75 and -1000 at 0.25.
        l.roll((real(throttle) - 0.5f) * 2 * real(rpm), true);
        break;
      }
      case 20: l.roll(real(s::rotor_rpm), true); break;
      case 21: l.roll(real(s::torque), true); break;
      case 50: {
        // The value is the filter state; it moves at the frame's rate whatever the pacing.
        const float v = read(b, s::engine_running) ? n.value + (real(s::throttle) - n.value) * dt : n.value - n.value * dt;
        // The stored value closes on the throttle while the engine runs and decays toward 0
        // otherwise; from 0 with throttle 1 and dt 0.02 it becomes 0.02. roll writes it back
        // clamped, as the start of the next step.
        l.roll(v, true);
        break;
      }

      // ---- flight
      case 8: l.roll(real(s::speed), true); break;
      case 9: l.roll(real(s::fuel_fraction), true); break;
      case 10: l.roll(real(s::altitude), false); break;  // turns on past full scale
      case 11: l.roll(real(s::vertical_speed), true); break;
      // A target waypoint of 0 counts as none and gives needle 1 the value 0; otherwise heading
      // 1.0 and bearing 0.4 give 0.6.
      case 12:
        if (i == 0) l.roll(real(s::heading), false);
        if (i == 1)
          l.roll(read(b, s::target_waypoint) != 0 ? real(s::heading) - real(s::waypoint_bearing) : 0, false);
        break;
      case 13: l.yaw(real(s::heading), false); break;
      case 14: l.roll(w.time_of_day, false); break;
      case 17: l.roll(real(s::load_factor), true); break;
      case 18:
        if (n.needle_frame) {
          // Sets the bank afresh before the pitch turn; turning alone would add up from pass to
          // pass.
          n.needle_frame->set_orientation(0, 0, real(s::bank));
          n.needle_frame->rotate_parent_axes(0, -real(s::pitch), 0);
        }
        break;
      // One smoothing step per update, without the frame time: from 0 with the stick held at 1 the
      // value runs 0.1, 0.19, 0.271, as long as the needle's clamp does not cut in.
      case 19: l.roll(0.9f * n.value + 0.1f * real(s::stick_x), true); break;
      case 62:
        if (i == 1) {
          const float v = read(b, s::target_waypoint) != 0 ? pi + real(s::waypoint_bearing) - real(s::heading) : 0;
          // lin stores the angle without the extra half turn, which goes only to the frame.
          n.yaw(l.lin(v, false) + pi);
        }
        break;

      // ---- levers and surfaces
      case 30: case 32: {
        const float v = real(type == 30 ? s::flaps_position : s::trim);
        if (i == 0) l.pitch(v, true);
        if (i == 1) l.slide(1, v, true, slide_scale);
        break;
      }
      case 31: l.pitch(real(s::spoiler_position), true); break;
      case 33: {
        const float gear = real(s::gear_position);
        // The travel is held to 0 to 10 before the needle's own limits apply; needle 1 shows below
        // the midpoint of 5.
        if (i == 0) l.pitch(std::clamp(gear, 0.0f, 10.0f), true);
        if (i == 1) n.show(gear < 5);
        break;
      }
      case 34:
        if (i == 0) {
          l.roll(real(s::stick_x), true);
          // Overwrites the angle roll has just used: the stick's other axis now shifts the needle
          // along z, so n.value holds the clamped stick_x and n.angle a tenth of stick_y.
          n.angle = 0.1f * real(s::stick_y);
          if (n.needle_frame) n.needle_frame->set_position(n.x, n.y, n.z - slide_scale * n.angle);
        }
        if (i == 1) {
          n.angle = real(s::stick_y);
          n.pitch(-0.2f * n.angle);
        }
        break;
      case 35:
        // The wind string flutters round the airflow; min value and min angle are fixed offsets.
        if (n.needle_frame)
          n.needle_frame->set_orientation(real(s::sideslip) + noise() + n.min_value,
                                          real(s::angle_of_attack) + noise() + n.min_angle, 0);
        break;
      case 36: {
        // The parking brake wins over reverse: brake set gives 1, reverse alone 0, neither -1.
        const float v = read(b, s::parking_brake) ? 1.0f : read(b, s::engine_reverse) ? 0.0f : -1.0f;
        l.pitch(v, true);
        break;
      }
      case 37: l.pitch(real(s::wheel_brake), true); break;
      case 40: l.slide(2, real(s::throttle), true, slide_scale); break;
      case 41: case 42: case 43: {
        const real_slot throttle = type == 41 ? s::throttle : type == 42 ? s::throttle1 : s::throttle2;
        // On a marine instrument every needle follows the throttle; otherwise needle 1 is moved by
        // engine reverse and further needles stay still.
        if (marine || i == 0)
          l.pitch(real(throttle), true);
        else if (i == 1)
          l.pitch(read(b, s::engine_reverse) ? 1.0f : 0.0f, true);
        break;
      }
      case 44: case 45:
        if (i == 0) l.roll(-real(type == 44 ? s::azipod1_angle : s::azipod2_angle), true);
        if (i == 1) l.pitch(real(type == 44 ? s::throttle1 : s::throttle2), true);
        break;
      case 46: l.slide(2, real(s::prop_pitch), true, slide_scale); break;
      case 47: l.pitch(real(s::prop_pitch), true); break;
      case 48: l.slide(2, real(s::mixture), true, slide_scale); break;
      case 49: l.pitch(real(s::mixture), true); break;

      // ---- submarines, balloons, boats
      case 51: l.roll(real(s::depth), false); break;
      case 52: l.roll(real(s::ballast_flow), false); break;
      case 53: {
        const float flow = real(s::ballast_flow);
        if (i == 0) l.pitch(flow, false);
        // Between -0.1 and 0.1 neither needle 1 nor needle 2 shows; a flow of 0.2 shows needle 2
        // and hides needle 1.
        if (i == 1) n.show(flow < -0.1f);
        if (i == 2) n.show(flow > 0.1f);
        break;
      }
      case 54: l.roll(real(s::ballast), false); break;
      case 55: l.roll(real(s::envelope_volume), false); break;
      case 56: l.roll(real(s::envelope_temperature), false); break;
      case 60: case 61: {
        const float thrust = real(type == 60 ? s::bow_thruster : s::stern_thruster);
        if (i == 0) l.yaw(thrust, true);
        if (i == 1) n.show(std::fabs(thrust) > 0.1f);
        break;
      }
      case 63:
        if (i == 0 && n.needle_frame) {
          // The hand-held compass looks where the camera looks.
          const float heading = w.camera_heading ? *w.camera_heading : 0;
          const float pitch = w.camera_pitch ? *w.camera_pitch : 0;
          n.needle_frame->local = mat4::rotation_y(-heading) * mat4::rotation_x(pitch);
          n.needle_frame->update_world();
        }
        if (i == 1) {
          const float card = instrument_frame ? instrument_frame->get_heading() : 0;
          n.yaw(l.span(real(s::heading) - real(s::apparent_wind_angle) - card, false));
        }
        if (i == 2 && n.needle_frame && dt > 0) {
          // The wind cups spin with the wind, never more than a turn a frame.
          n.value = std::min(2 * pi * real(s::apparent_wind_speed), 1 / dt);
          // The cap of 1 / dt limits each step to 1 radian: at wind speed 20 and dt 0.02 the value
          // falls from 125.7 to 50 and the step from 2.5 to 1. The dt test above keeps a zero
          // frame time out of the division.
          n.needle_frame->rotate_own_axes(0, 0, n.value * dt);
          n.needle_frame->frame_move();
        }
        break;
      case 64: {
        // Widened before the subtraction so it cannot overflow. A horn end of 5000 at clock 3500
        // gives 1.5 seconds, and one already past gives 0.
        const long long left_ms = static_cast<long long>(read(b, s::horn_until_ms)) - w.now_ms;
        l.pitch(std::max(static_cast<float>(left_ms) * 0.001f, 0.0f), true);
        break;
      }
      case 70: case 71: {
        const bool main = type == 70;
        if (i == 0) n.roll(l.span(pi - real(main ? s::main_sail_angle : s::jib_angle), false));
        if (i == 1) n.roll(l.span(real(s::apparent_wind_angle), false));
        if (i == 2 || i == 3) {
          const real_slot v = i == 2 ? (main ? s::main_sail_force : s::jib_force) : (main ? s::main_sheet : s::jib_sheet);
          // span has already stored an angle; this replaces it with a limited offset in the
          // instrument's scale, since the needle is shifted along y and not turned.
          n.angle = n.clamp_angle(l.span(real(v), true)) * scale;
          if (n.needle_frame) n.needle_frame->set_position(n.x, n.y + n.angle, n.z);
        }
        break;
      }
      case 72:
        if (i == 0) n.roll(l.span(real(s::apparent_wind_speed), true));
        if (i == 1) n.roll(l.span(real(s::apparent_wind_angle), false));
        break;
      case 73: n.yaw(l.span(real(s::main_sail_angle), false)); break;
      case 74: n.yaw(l.span(real(s::jib_angle), false)); break;

      // ---- attitude and radio instruments
      case 15: update_horizon(i); break;
      case 16: update_turn(i); break;
      case 22: update_gyro(i); break;
      case 23: update_adf(i); break;
      case 24: update_rmi(i); break;
      case 25: update_vor(i); break;
      case 26: update_ils(i); break;
      case 27: update_nsd(i); break;
      case 28: update_adi(i); break;
      case 29: update_hsi(i); break;

      // ---- switches: needle 0 the lever, needle 1 the lamp
      case 84: n.show(read(b, s::stall)); break;
      case 89: {
        const float position = real(s::animation_position);
        if (i == 0) {
          // lin is called for the angle it stores, which then turns the lever about the axis
          // is_switch picks.
          l.lin(std::clamp(position, 0.0f, 10.0f), false);
          is_switch ? n.roll(n.angle) : n.pitch(n.angle);
        }
        if (i == 1) n.show(position < 5);
        break;
      }
      case 80: case 81: case 82: case 83: case 85: case 86: case 87: case 88:
      case 90: case 91: case 92: case 93: case 94: case 95: {
        bool on = false;
        switch (type) {
          case 80: on = read(b, s::engine_running); break;
          case 81: on = read(b, s::autopilot_on); break;
          case 82: on = read(b, s::auto_sail); break;
          case 83: on = read(b, s::cockpit_light); break;
          case 85: on = read(b, s::parking_brake); break;
          case 86: on = read(b, s::engine_reverse); break;
          case 87: on = read(b, s::cable_attached); break;
          case 88: on = read(b, s::docked); break;
          case 90: on = read(b, s::cabin_lights); break;
          case 91: on = read(b, s::nav_lights); break;
          case 92: on = read(b, s::anchor_lights); break;
          default: {
            // The display buttons' bits sit in the integer part of a float.
            const int bit = type == 93 ? 1 : type == 94 ? 2 : 4;
            // Types 93, 94 and 95 test bits 1, 2 and 4: a bound 6.0 turns on the last two.
            on = (whole_part(real(s::display_buttons)) & bit) != 0;
          }
        }
        if (i == 0) {
          l.lin(on ? 1.0f : 0.0f, false);
          is_switch ? n.roll(n.angle) : n.pitch(n.angle);
        }
        if (i == 1) n.show(on);
        break;
      }
      default: return;  // no law: readouts, windows, plug-ins and the types left without one
    }
  }
}
