// The attitude and radio instruments: horizon, turn indicator, gyro, ADF, RMI, VOR, ILS, the
// navigation situation display, the attitude director and the HSI. The radios follow their
// tuned navaid from the instrument's own frame and tell the world which navaids they receive.
#include <cmath>

#include "panels/instrument.h"
#include "panels/panel.h"
#include "panels/panel_slots.h"
#include "platform/math.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace {

constexpr float glide_path = 0.07f;   // radians above the station: the glide-slope needle centres
constexpr float flag_no_signal = 2.26f;
constexpr float flag_valid = 4.21f;
constexpr float degrees_per_radian = 57.29578f;
constexpr float half_pi = 1.5707964f;

// The deviation on the far side of the station reads like that on the near side.
float reflect(float v) {
  if (v > half_pi) return pi - v;
  if (v < -half_pi) return -pi - v;
  return v;
}

// One needle of a navaid instrument: the law steps with the value and angle stored back.
struct step {
  needle& n;
  float slide_scale;

  float lin(float v) {
    n.value = v;
    n.angle = n.lin(v);
    return n.angle;
  }
  float lin_clamped(float v) {
    lin(v);
    n.angle = n.clamp_angle(n.angle);
    return n.angle;
  }
  void roll(float v) { n.roll(lin(v)); }
  void pitch(float v) { n.pitch(lin(v)); }
  void slide_clamped(int axis, float v) { n.slide(axis, slide_scale * lin_clamped(v)); }
};

}  // namespace

void instrument::track_navaid() {
  scene_proxie& w = g_scene_proxie;
  if (tuned_navaid < 0 || tuned_navaid >= w.navaid_count || tuned_navaid >= scene_proxie::navaid_capacity) {
    receiving = false;
    return;
  }
  const navaid& aid = w.navaids[tuned_navaid];
  float x = 0, z = 0;
  w.geo_to_world(aid.east, aid.north, x, z);
  const vec3 at = instrument_frame ? instrument_frame->get_position() : vec3{0, 0, 0};
  const float dx = x - at.x;
  const float dz = z - at.z;
  const float dy = (aid.altitude - w.origin_y) - at.y;
  navaid_distance = std::sqrt(dx * dx + dz * dz);
  navaid_elevation = std::atan2(dy, navaid_distance);
  navaid_bearing = std::atan2(dx, dz);
  navaid_course = aid.heading / degrees_per_radian;
  receiving = aid.range > navaid_distance;
  // The localiser is received only within a quarter turn of its course, on the approach side.
  if (aid.kind == 3 && receiving) receiving = std::fabs(wrap_angle(navaid_course - navaid_bearing)) < half_pi;
  if (!receiving) return;
  if (aid.kind == 1) w.tracked_adf = tuned_navaid;
  if (aid.kind == 2) {
    w.tracked_vor = tuned_navaid;
    w.tracked_vor_radial = knob;
  }
  if (aid.kind == 3) w.tracked_ils = tuned_navaid;
}

namespace {

bool ils_tuned(const instrument& in) {
  const scene_proxie& w = g_scene_proxie;
  return in.tuned_navaid >= 0 && in.tuned_navaid < w.navaid_count && in.tuned_navaid < scene_proxie::navaid_capacity &&
         w.navaids[in.tuned_navaid].kind == 3;
}

const panel_bindings& bindings_of(const instrument& in) {
  static const panel_bindings unbound;
  return in.panel ? in.panel->bindings : unbound;
}

needle* needle_at(instrument& in, int index) {
  return index >= 0 && index < in.needle_count && index < instrument::max_needles ? in.needles[index] : nullptr;
}

// The VOR's course deviation needle: knob against the bearing, reflected, turning the other way.
void vor_deviation(instrument& in, step& s) {
  float v = in.receiving ? in.knob - in.navaid_bearing : 0;
  v = reflect(wrap_angle(v));
  s.n.roll(-s.lin_clamped(v));
}

// To-from flag: away while the station is ahead of the selected course, 0 when behind it.
void vor_flag(instrument& in, step& s) {
  float v = flag_no_signal;
  if (in.receiving) v = std::fabs(wrap_angle(in.knob - in.navaid_bearing)) >= pi / 2 ? 0 : flag_valid;
  s.pitch(v);
}

float glide_deviation(const instrument& in) { return in.receiving ? in.navaid_elevation + glide_path : 0; }
float signal_flag(const instrument& in) { return in.receiving ? flag_valid : flag_no_signal; }

// The navigation situation display and the HSI's first six needles.
void situation_display(instrument& in, int index) {
  needle* n = needle_at(in, index);
  if (!n) return;
  in.track_navaid();
  step s{*n, in.slide_scale};
  const panel_bindings& b = bindings_of(in);
  const float heading = read(b, panel_slot::heading);
  if (ils_tuned(in)) {
    switch (index) {
      case 0: s.roll(heading); break;
      case 1: s.roll(in.navaid_course); break;
      case 2: s.slide_clamped(0, wrap_angle(in.receiving ? in.navaid_course - in.navaid_bearing : 0)); break;
      case 3: s.slide_clamped(1, glide_deviation(in)); break;
      case 4: case 5: s.pitch(signal_flag(in)); break;
      default: break;
    }
    return;
  }
  switch (index) {
    case 0: s.roll(heading); break;
    case 1: s.roll(-in.knob); break;
    case 2: s.slide_clamped(0, reflect(wrap_angle(in.receiving ? in.navaid_bearing - in.knob : 0))); break;
    case 3: s.slide_clamped(1, 0); break;
    case 4: s.pitch(flag_no_signal); break;
    case 5: vor_flag(in, s); break;
    default: break;
  }
}

}  // namespace

void instrument::update_horizon(int index) {
  needle* n = needle_at(*this, index);
  if (!n) return;
  step s{*n, slide_scale};
  const panel_bindings& b = bindings_of(*this);
  if (index == 0) s.roll(read(b, panel_slot::bank));
  if (index == 1) s.slide_clamped(1, -read(b, panel_slot::pitch));
}

void instrument::update_turn(int index) {
  needle* n = needle_at(*this, index);
  if (!n) return;
  step s{*n, slide_scale};
  const panel_bindings& b = bindings_of(*this);
  if (index == 0) s.roll(n->clamp_value(read(b, panel_slot::turn_rate)));
  if (index == 1) n->slide(0, slide_scale * s.lin(n->clamp_value(read(b, panel_slot::sideslip))));
}

void instrument::update_gyro(int index) {
  needle* n = needle_at(*this, index);
  if (!n || index != 0) return;
  step s{*n, slide_scale};
  s.roll(knob + read(bindings_of(*this), panel_slot::heading));
}

namespace {

// The ADF and the RMI: a card set by the knob (turning with the heading on the RMI) and the
// pointer to the received station.
void bearing_pointer(instrument& in, int index, bool card_follows_heading) {
  needle* n = needle_at(in, index);
  if (!n) return;
  in.track_navaid();
  step s{*n, in.slide_scale};
  const float heading = read(bindings_of(in), panel_slot::heading);
  if (index == 0) s.roll(card_follows_heading ? in.knob + heading : in.knob);
  if (index == 1) s.roll(in.receiving ? heading - in.navaid_bearing : 0);
}

}  // namespace

void instrument::update_adf(int index) { bearing_pointer(*this, index, false); }

void instrument::update_rmi(int index) { bearing_pointer(*this, index, true); }

void instrument::update_vor(int index) {
  needle* n = needle_at(*this, index);
  if (!n) return;
  track_navaid();
  step s{*n, slide_scale};
  if (index == 0) s.roll(knob);
  if (index == 1) vor_deviation(*this, s);
  if (index == 2) vor_flag(*this, s);
}

void instrument::update_ils(int index) {
  needle* n = needle_at(*this, index);
  if (!n) return;
  track_navaid();
  step s{*n, slide_scale};
  if (ils_tuned(*this)) {
    switch (index) {
      case 0: s.roll(knob); break;
      case 1: n->roll(-s.lin_clamped(wrap_angle(receiving ? navaid_course - navaid_bearing : 0))); break;
      case 2: n->roll(s.lin_clamped(glide_deviation(*this))); break;
      case 3: case 4: s.pitch(signal_flag(*this)); break;
      default: break;
    }
    return;
  }
  switch (index) {
    case 0: s.roll(knob); break;
    case 1: vor_deviation(*this, s); break;
    case 2: n->roll(s.lin_clamped(0)); break;
    case 3: s.pitch(flag_no_signal); break;
    case 4: vor_flag(*this, s); break;
    default: break;
  }
}

void instrument::update_nsd(int index) { situation_display(*this, index); }

void instrument::update_adi(int index) {
  needle* n = needle_at(*this, index);
  if (!n) return;
  track_navaid();
  step s{*n, slide_scale};
  const panel_bindings& b = bindings_of(*this);
  switch (index) {
    case 0:
      if (n->needle_frame) {
        n->needle_frame->set_orientation(0, 0, read(b, panel_slot::bank));
        n->needle_frame->rotate_parent_axes(0, -read(b, panel_slot::pitch), 0);
      }
      break;
    case 1: n->slide(0, slide_scale * s.lin(n->clamp_value(read(b, panel_slot::sideslip)))); break;
    case 2: s.slide_clamped(0, wrap_angle(receiving ? navaid_bearing - navaid_course : 0)); break;
    case 3: s.slide_clamped(1, glide_deviation(*this)); break;
    case 4: s.pitch(signal_flag(*this)); break;
    default: break;
  }
}

void instrument::update_hsi(int index) {
  if (index != 6) {
    situation_display(*this, index);
    return;
  }
  needle* n = needle_at(*this, index);
  if (!n) return;
  track_navaid();
  const panel_bindings& b = bindings_of(*this);
  step s{*n, slide_scale};
  s.roll(read(b, panel_slot::heading) - read(b, panel_slot::waypoint_bearing));
}
