/*
 * Paints the HUD and the attitude indicator from one hud_values record through calls on a
 * hud_surface. Both painters first clean the angles into an attitude and prepare the surface, then
 * draw flat parts in screen units and rolled parts between begin_rolled and end_rolled. The
 * attitude picture draws its rolled parts first, because the sky and ground fills would cover
 * tapes and text; the HUD has no fills and draws them last. Nothing is kept between calls, so a
 * picture depends on its record alone.
 */
#include "panels/hud_pictures.h"

#include <cmath>
#include <cstdarg>
#include <utility>
#include <cstdio>
#include <cstring>
#include <string>

#include "panels/shown_value.h"

namespace {

constexpr double pi = 3.14159265358979;
constexpr float degrees_per_radian = 57.29578f;
constexpr float tape_scale = 0.016f;  // screen units per tape unit
constexpr float tape_step = 0.16f;    // a labelled step of 10
// The 0.8 units between the ends hold 50 tape units at tape_scale. That is why the tapes start 25
// below the shown value: the value itself then lies at 0, where the arrow points.
constexpr float tape_top = 0.4f, tape_bottom = -0.4f;
constexpr float knots_per_mps = 1.945f;
// A ladder turned into thousands of rungs (a field of view far too wide) is not drawn.
constexpr int max_rungs = 400;

// A value the picture shows as a whole number: one that is not finite, or that no int holds,
// shows as 0.
int whole(double v) { return std::isfinite(v) && v > -2147483648.0 && v < 2147483648.0 ? static_cast<int>(v) : 0; }
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }
// One decimal place, never "-0.0".
std::string one_place(double v) { return shown_value::fixed(v, 1); }
// Into [0, 360) and [-pi, pi] in one step whatever the size (the picture's loops of single turns
// never end for 1e30).
double wrap_degrees(double a) {
  // fmod keeps the sign, so -30 is still -30 here and the next line lifts it to 330.
  a = std::fmod(finite_or_zero(a), 360.0);
  return a < 0 ? a + 360.0 : a;
}
// remainder takes off the nearest whole number of turns: 3.5 becomes 3.5 - 6.283 = -2.783, while 1
// stays 1.
double wrap_pi(double a) { return std::remainder(finite_or_zero(a), 2 * pi); }

void textf(hud_surface& s, float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));
void textf(hud_surface& s, float x, float y, const char* format, ...) {
  // Longer text is cut to 127 characters, and vsnprintf still ends it with a zero.
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  s.text(x, y, text);
}

// Where a tape starts: the first label below the shown value and its distance under the first
// step. A value beyond what the labels can count shows as 0.
struct tape_start {
  int label;
  float offset;
};
tape_start start_of(double v) {
  // Written as a negated test so that NaN, which fails every comparison, also becomes 0.
  if (!(std::fabs(v) < 1e8)) v = 0;  // no label arithmetic past what an int holds
  // The cast cuts toward zero. 47 gives label 40 and offset 0.016 * 7 = 0.112; -25 gives label -20
  // and offset -0.08, so for a negative value the label lies above it and the tape starts further
  // in.
  const int label = whole(0.1 * v) * 10;
  const double offset = tape_scale * (v - label);
  return {label, std::isfinite(offset) && std::fabs(offset) < 1 ? static_cast<float>(offset) : 0.0f};
}

// The attitude the picture shows, cleaned once: angles not finite read 0.
struct attitude {
  double pitch, heading, roll, look_pitch, look_heading, fov;
};
attitude attitude_of(const hud_values& v) {
  attitude a{finite_or_zero(v.pitch), finite_or_zero(v.heading),     wrap_pi(v.roll),
             finite_or_zero(v.look_pitch), finite_or_zero(v.look_heading), finite_or_zero(v.fov)};
  // fov divides the marker positions and the ladder spacing, so zero, negative and tiny values are
  // replaced by 1.
  if (!(a.fov > 1e-3)) a.fov = 1;
  if (!v.has_vehicle) a.look_pitch = a.look_heading = 0;
  return a;
}

void heading_tape(const attitude& a, hud_surface& s) {
  // For a heading of 90 degrees the tape starts at 65: label 60 with offset 0.08 puts x0 at -0.48.
  // Label 60 falls outside and is skipped, 70 stands at -0.32 and 90 at 0, above the arrow.
  const double start = wrap_degrees(a.heading * degrees_per_radian - 25);
  tape_start t = start_of(start);
  const float x0 = tape_bottom - t.offset;
  for (int k = 0;; ++k) {
    const float x = x0 + tape_step * static_cast<float>(k);
    // The small tolerance here and in the test below keeps a mark that rounding has pushed just
    // past an end of the tape.
    if (x > tape_top + 1e-4f) break;
    if (x >= tape_bottom - 1e-4f) {
      s.line(x, 0.75f, x, 0.70f);
      textf(s, x - 0.03f, 0.82f, "%03d", t.label);
    }
    t.label += 10;
    // The labels run on through north: 350 is followed by 000.
    if (t.label >= 360) t.label = 0;
  }
  for (int k = 0;; ++k) {
    // Shorter marks without labels, half a step (5 degrees) after the labelled ones.
    const float x = x0 + 0.08f + tape_step * static_cast<float>(k);
    if (x > tape_top + 1e-4f) break;
    if (x >= tape_bottom - 1e-4f) s.line(x, 0.73f, x, 0.70f);
  }
  s.line(tape_bottom, 0.70f, tape_top, 0.70f);
  s.arrow(0, 0.67f, 0.05f, 0);
}

void altitude_tape(const hud_values& v, hud_surface& s) {
  // 0.328084 turns metres into tens of feet, so one labelled step is 100 feet. 304.8 m gives 100,
  // and its label, multiplied by 10 again when printed, reads 1000.
  const double feet_tens = (v.has_vehicle ? v.vehicle.altitude : v.camera_altitude) * 0.328084;
  tape_start t = start_of(finite_or_zero(feet_tens) - 25);
  const float y0 = tape_bottom - t.offset;
  for (int k = 0;; ++k) {
    const float y = y0 + tape_step * static_cast<float>(k);
    if (y > tape_top + 1e-4f) break;
    if (y >= tape_bottom - 1e-4f) {
      s.line(0.72f, y, 0.75f, y);
      textf(s, 0.78f, y + 0.03f, "%04d", whole(static_cast<double>(t.label) * 10));
    }
    t.label += 10;
  }
  for (int k = 0;; ++k) {
    const float y = y0 + 0.08f + tape_step * static_cast<float>(k);
    if (y > tape_top + 1e-4f) break;
    if (y >= tape_bottom - 1e-4f) s.line(0.72f, y, 0.735f, y);
  }
  s.line(0.72f, tape_top, 0.72f, tape_bottom);
  s.arrow(0.7f, 0, 0.06f, static_cast<float>(-pi / 2));
}

void speed_tape(const hud_values& v, hud_surface& s) {
  // Without a vehicle the speed is the camera's movement in a frame over the frame's seconds. A
  // frame time of 0 makes this infinite or NaN, which the next line turns into 0.
  const double knots = v.has_vehicle ? v.vehicle.speed * knots_per_mps
                                     : knots_per_mps * static_cast<double>(v.move_rate) / v.frame_seconds;
  tape_start t = start_of(finite_or_zero(knots) - 25);
  char first[16];
  std::snprintf(first, sizeof first, "%03d", t.label);
  // The text column is set once from the first label's length, so the labels of one picture share
  // a left edge: three characters give w = 0.26 and x = -0.86.
  const float w = 0.2f + 0.02f * static_cast<float>(std::strlen(first));
  const float y0 = tape_bottom - t.offset;
  for (int k = 0;; ++k) {
    const float y = y0 + tape_step * static_cast<float>(k);
    if (y > tape_top + 1e-4f) break;
    if (y >= tape_bottom - 1e-4f) {
      s.line(-0.72f, y, -0.75f, y);
      textf(s, -0.6f - w, y + 0.03f, "%03d", t.label);
    }
    t.label += 10;
  }
  for (int k = 0;; ++k) {
    const float y = y0 + 0.08f + tape_step * static_cast<float>(k);
    if (y > tape_top + 1e-4f) break;
    if (y >= tape_bottom - 1e-4f) s.line(-0.72f, y, -0.735f, y);
  }
  s.line(-0.72f, tape_top, -0.72f, tape_bottom);
  s.arrow(-0.7f, 0, 0.06f, static_cast<float>(pi / 2));
}

void wind(const hud_values& v, const attitude& a, hud_surface& s) {
  // The added half turn places the label at the heading opposite to wind_direction. When the two
  // headings differ by exactly half a turn, w is 0 and the label stands in the middle.
  const double w = wrap_pi(v.wind_direction - a.heading + pi);
  // 0.916 is tape_scale times degrees per radian, so the label moves along with the heading tape;
  // 0.05 shifts the text left, as x is its left edge. Beyond the tape's ends the wind is not
  // drawn.
  const float xw = static_cast<float>(0.916 * w - 0.05);
  if (xw > -0.4f && xw < 0.4f) {
    s.text(xw, 1.0f, "Wind");
    textf(s, xw, 0.92f, "%s kt", one_place(v.wind_speed * knots_per_mps).c_str());
  }
}

void flight_path_marker(float xp, float yp, hud_surface& s) {
  s.line(xp - 0.06f, yp, xp - 0.016f, yp);
  s.line(xp + 0.016f, yp, xp + 0.06f, yp);
  s.line(xp, yp + 0.02f, xp, yp + 0.06f);
  s.rect(xp - 0.015f, yp - 0.02f, xp + 0.015f, yp + 0.02f);
}

void waypoint(const hud_vehicle& h, const attitude& a, hud_surface& s) {
  if (h.next_waypoint == 0) return;
  // The same scale as the heading tape. A bearing 0.2 radians right of the heading gives 0.133;
  // one radian gives 0.866, past the tape's end, and the text is then held at the side next to an
  // arrow instead of being dropped.
  const float xq = static_cast<float>(0.916 * wrap_pi(h.waypoint_bearing - a.heading) - 0.05);
  char letter[16], distance[32];
  // Waypoint 1 shows as A and 26 as Z.
  std::snprintf(letter, sizeof letter, "Wpt %c", static_cast<char>(64 + h.next_waypoint));
  std::snprintf(distance, sizeof distance, "%4.2f nm", finite_or_zero(h.waypoint_distance / 1852.0));
  float x = xq;
  if (xq < -0.4f) {
    s.arrow(-0.55f, 0.7f, 0.1f, static_cast<float>(pi / 2));
    x = -0.55f;
  } else if (xq > 0.4f) {
    s.arrow(0.55f, 0.7f, 0.1f, static_cast<float>(-pi / 2));
    x = 0.45f;
  }
  s.text(x, 1.0f, letter);
  s.text(x, 0.92f, distance);
}

// With a vehicle the chevron moves by the look angles over the field of view, so it keeps marking
// the nose while the view turns: a look_heading of 0.1 at a fov of 1 puts it at x = 0.3.
void boresight_and_target(const hud_values& v, const attitude& a, hud_surface& s) {
  if (v.has_vehicle)
    s.chevron(static_cast<float>(1.5 * 2 * a.look_heading / a.fov), static_cast<float>(-2 * 2 * a.look_pitch / a.fov - 0.04),
              0.1f, 0.25f, 0);
  else
    s.chevron(0, -0.04f, 0.1f, 0.25f, 0);
  if (v.has_vehicle && v.has_target && std::isfinite(v.target_vertical) && std::isfinite(v.target_horizontal)) {
    const float p = v.target_vertical, h = v.target_horizontal;
    // The line runs from a tenth of the target's offset to the centre of its box: a horizontal
    // value of 0.3 draws from x = 0.03 to 0.6.
    s.line(0.1f * h, 0.1f * p, 2 * h, 2 * p);
    s.rotated_rect(2 * h, 2 * p, 0.05f, 0.05f, 0.707f);
  }
}

int percent(float fraction) { return whole(100.0 * fraction); }
// Rounds up where percent cuts off, so a last trace of fuel, 0.001, reads 1% and not 0%.
int percent_up(float fraction) { return whole(std::ceil(100.0 * fraction)); }

// Vertical speed is shown in feet a minute: 5 m/s times 196.8504 reads 984.
void readouts(const hud_vehicle& h, bool attitude_picture, hud_surface& s) {
  // The frames hold "-2.5 g" and a climb of five digits in the bold status font with a few
  // pixels to spare on every side.
  textf(s, 0.75f, 0.71f, "%d", whole(h.vertical_speed * 196.8504));
  s.rect(0.72f, 0.62f, 0.94f, 0.73f);
  textf(s, -0.91f, 0.71f, "%s g", one_place(h.g_load).c_str());
  s.rect(-0.72f, 0.62f, -0.94f, 0.73f);
  if (h.mach > 0.5f) textf(s, -0.9f, -0.52f, "Mach %4.2f", finite_or_zero(h.mach));
  // A selected station without a weapon shows its number alone. The name is limited to 60
  // characters so that the round count still fits into textf's buffer.
  if (h.selected_station != 0) {
    if (h.station_loaded) {
      if (h.weapon_destroyed)
        s.text(-0.85f, -0.72f, "[Empty]");
      else
        textf(s, -0.85f, -0.72f, "%.60s (%d)", h.weapon_name.c_str(), h.rounds_left);
    }
    textf(s, -0.85f, -0.82f, "Station %d", h.selected_station);
  }
  // The types listed here use this place for their own values; the brake text belongs to the
  // others and appears above a tenth of brake input.
  switch (h.type) {
    case 12: textf(s, -0.3f, -0.62f, "Flow %d%% - Ballast %d%%", percent(h.flow), percent(h.ballast)); break;
    case 9:
      if (h.hot_air)
        textf(s, -0.3f, -0.62f, "Flow %d%% - Temp %s", -percent(h.flow), one_place(h.temperature).c_str());
      else
        textf(s, -0.3f, -0.62f, "Flow %d%% - Volume %s", -percent(h.flow), one_place(h.balloon_volume).c_str());
      break;
    // Radians a second times 60 over a full turn gives turns a minute: 42 reads 401.
    case 7: textf(s, -0.3f, -0.62f, "Rotor RPM %d", whole(h.rotor_speed * 60 / 6.2831855)); break;
    case 8:
      textf(s, -0.3f, -0.62f, "Rotor RPM %d - Torque %d", whole(h.rotor_speed * 60 / 6.2831855), whole(h.rotor_torque));
      break;
    default:
      if (h.brake_input > 0.1f) s.text(-0.3f, -0.62f, "Brakes");
  }
  textf(s, -0.3f, -0.72f, "%s - %s", h.gear_down ? "Gear Down" : "Gear Up", h.hook_down ? "Hook Down" : "Hook Up");
  const std::string trim = one_place(h.trim * degrees_per_radian);
  // The first match decides, so type 1 shows weight shift and speed bar only when it has neither
  // flaps nor spoilers. A flap or spoiler step counts as ten percent: step 3 reads 30%.
  if (h.has_flaps && h.has_spoilers)
    textf(s, -0.3f, -0.82f, "Flaps %d%% - Spoilers %d%% - Trim %s", whole(h.flaps_step * 10.0),
          whole(h.spoilers_step * 10.0), trim.c_str());
  else if (h.has_flaps)
    textf(s, -0.3f, -0.82f, "Flaps %d%% - Trim %s", whole(h.flaps_step * 10.0), trim.c_str());
  else if (h.has_spoilers)
    textf(s, -0.3f, -0.82f, "Spoilers %d%% - Trim %s", whole(h.spoilers_step * 10.0), trim.c_str());
  else if (h.type == 1)
    textf(s, -0.3f, -0.82f, "Weight Shift %d%% - Speed Bar %d%% - Trim %s", percent(h.weight_shift),
          percent(h.speed_bar), trim.c_str());
  else
    textf(s, -0.3f, -0.82f, "Trim %s", trim.c_str());
  if (h.has_engine) {
    if (h.engine_on)
      textf(s, -0.3f, -0.92f, attitude_picture ? "Throttle %d%% - Fuel %d%%" : "Trottle %d%% - Fuel %d%%",
            percent_up(h.throttle), percent_up(h.fuel));
    else
      textf(s, -0.3f, -0.92f, "Engine OFF - Fuel %d%%", percent_up(h.fuel));
  }
  if (h.reverse_on) s.text(0.7f, -0.72f, "Reverse");
  if (h.stalled) s.text(0.7f, -0.72f, "Stall");
  if (h.autopilot_on) s.text(0.7f, -0.82f, "Auto Pilot");
  if (attitude_picture) {
    if (h.broken) s.text(0.7f, -0.92f, "Broken");
  } else if (h.type != 9) {
    // Type 9 is left out because its own status line shows this same field as Temp when hot_air is
    // set.
    textf(s, -0.85f, -0.92f, "Body Temp %d", whole(h.temperature));
  }
}

void roll_scale(hud_surface& s) {
  constexpr double step = 10 / 57.29578;
  // Angles count from straight up, so sin gives x and cos gives y on an arc of radius 0.53; f
  // above 1 reaches outward for a tick.
  auto at = [](double a, double f) {
    return std::pair<float, float>{static_cast<float>(0.53 * std::sin(a) * f), static_cast<float>(0.53 * std::cos(a) * f)};
  };
  for (int k = -5; k <= 6; ++k) {
    const double a = -60 / 57.29578 + (k + 5) * step;
    // k = -5 is -60 degrees and k = 1 is 0. Odd k, every 20 degrees, get the longer tick; the test
    // is against 0 because -5 % 2 is -1.
    const auto p = at(a, 1), tip = at(a, k % 2 != 0 ? 1.1 : 1.05), next = at(a + step, 1);
    s.line(p.first, p.second, tip.first, tip.second);
    s.line(p.first, p.second, next.first, next.second);
  }
  // The loop's last arc piece ends at 60 degrees but draws no tick there.
  const auto p = at(60 / 57.29578, 1), tip = at(60 / 57.29578, 1.1);
  s.line(p.first, p.second, tip.first, tip.second);
}

void pitch_ladder(const attitude& a, hud_surface& s) {
  const double rung = 0.0628 / a.fov;  // units per degree
  const double pitch = a.pitch * degrees_per_radian;
  // The degree at the ladder's lower end, y = -0.52. With pitch 0 and fov 1 it is -8.28, so d
  // starts at -8 and y0 is -0.5024; eight rungs of 0.0628 later, rung 0 lies at the centre.
  const double k = pitch - 0.52 / rung;
  // 0.92 is the ladder's height from -0.52 to 0.4. At 0.0628 a degree, a fov above about 27.3
  // exceeds the limit.
  if (!std::isfinite(k) || (0.92 / rung) > max_rungs) return;
  int d = whole(k);
  const double y0 = -0.52 - rung * (k - d);
  for (int i = 0;; ++i, ++d) {
    const float y = static_cast<float>(y0 + rung * i);
    if (y > 0.4f + 1e-4f) break;
    if (d % 5 != 0) {
      s.line(-0.05f, y, 0.05f, y);
    } else {
      s.line(-0.15f, y, 0.15f, y);
      textf(s, 0.2f, y + 0.03f, "%d", d);
      textf(s, -0.25f, y + 0.03f, "%d", d);
    }
  }
}

void horizon(const attitude& a, hud_surface& s) {
  // Uses the ladder's scale at a fov of 1, about 15 pixels a degree. A pitch of 10 degrees gives
  // -150, so the ground starts 150 pixels below the centre.
  const int o = whole(-240 * 0.0628 * (a.pitch * degrees_per_radian));
  // 450 exceeds the 400 pixels from the centre to a corner of the canvas, so the fills reach the
  // corners at any roll. When the horizon leaves this square, one of the two rectangles is empty
  // and is skipped.
  if (o > -450) s.fill_rolled(-450, -o, 450, 450, hud_surface::fill_kind::ground);
  if (o < 450) s.fill_rolled(-450, -450, 450, -o, hud_surface::fill_kind::sky);
}

// The picture between the rolled parts: tapes, wind, markers, readouts and status lines.
void flat_parts(const hud_values& v, const attitude& a, bool attitude_picture, hud_surface& s) {
  heading_tape(a, s);
  altitude_tape(v, s);
  wind(v, a, s);
  if (v.has_vehicle) {
    const hud_vehicle& h = v.vehicle;
    const double yaw = a.look_heading + finite_or_zero(h.path_yaw), pitch = a.look_pitch + finite_or_zero(h.path_pitch);
    float xp, yp;
    if (attitude_picture) {
      // The third row of the yaw-pitch-roll rotation: (sin yaw cos pitch, -sin pitch, ...).
      xp = static_cast<float>(1.5 * std::sin(yaw) * std::cos(pitch) / a.fov);
      yp = static_cast<float>(-2 * std::sin(pitch) / a.fov);
    } else {
      // The same factors as the boresight chevron, so motion straight along the nose keeps the
      // marker at the chevron's x. A yaw of 0.1 at fov 1 gives 0.3 here and 0.15 in the attitude
      // picture.
      xp = static_cast<float>(1.5 * 2 * yaw / a.fov);
      yp = static_cast<float>(-2 * 2 * pitch / a.fov);
    }
    flight_path_marker(xp, yp, s);
    waypoint(h, a, s);
  }
  boresight_and_target(v, a, s);
  speed_tape(v, s);
  if (v.has_vehicle) readouts(v.vehicle, attitude_picture, s);
}

void rolled_parts(const attitude& a, bool with_horizon, hud_surface& s) {
  s.begin_rolled(static_cast<float>(a.roll));
  if (with_horizon) horizon(a, s);
  roll_scale(s);
  pitch_ladder(a, s);
  s.end_rolled();
}

}  // namespace

void paint_hud_status(const hud_values& v, hud_surface& s) {
  const attitude a = attitude_of(v);
  // Must come before the drawing, because for the HUD it whitens the whole picture.
  s.prepare(false);
  flat_parts(v, a, false, s);
  rolled_parts(a, false, s);
}

void paint_attitude_status(const hud_values& v, hud_surface& s) {
  const attitude a = attitude_of(v);
  s.prepare(true);
  rolled_parts(a, true, s);
  flat_parts(v, a, true, s);
}
