/*
 * Gathers one snapshot of flight or camera values and paints it as a 640 x 480 picture that is
 * then copied into a texture. The painting entry point first checks that its texture exists, then
 * collects the values, draws them, and copies the finished picture. With a current vehicle the
 * snapshot describes that vehicle and its target; otherwise it takes its attitude from the world
 * context's camera angles.
 */
#include "scene/scene_hud.h"

#include <algorithm>
#include <cmath>

#include "panels/hud_canvas.h"
#include "scene/scene.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

hud_vehicle vehicle_values(const vehicle& v) {
  hud_vehicle h;
  h.type = v.type;
  h.altitude = v.altitude;
  h.speed = v.speed;
  h.vertical_speed = v.vertical_speed;
  h.g_load = v.load_factor;
  h.mach = v.mach;
  // The direction of motion from the nose: below it by the angle of attack, aside by the slip.
  h.path_pitch = v.angle_of_attack;
  h.path_yaw = v.sideslip;
  h.next_waypoint = v.wpt_index;
  h.waypoint_bearing = v.wpt_course;
  h.waypoint_distance = v.wpt_distance;
  h.selected_station = v.station_selected;
  // Stations are numbered from one: selection 3 reads slot 2, and 0 means none. The bound takes
  // the smaller of the station count and the table size, so a count beyond the table cannot index
  // past it. With no valid station the weapon fields keep their defaults.
  const int n = v.station_selected;
  if (n >= 1 && n <= std::min(v.station_count, vehicle::max_effects))
    if (const weapon_station* st = v.stations[static_cast<std::size_t>(n - 1)]) {
      h.station_loaded = true;
      h.weapon_name = st->weapon_name();
      h.weapon_destroyed = st->is_destroyed();
      h.rounds_left = st->rounds_held() - st->rounds_used();
    }
  h.flow = v.flow;
  h.ballast = v.ballast;
  h.hot_air = v.is_hot_air != 0;
  h.balloon_volume = v.volume;
  h.temperature = v.body_temp;
  h.rotor_speed = v.rotor_speed;
  h.rotor_torque = v.rotor_torque;
  h.brake_input = v.brake;
  h.gear_down = v.gear_down != 0;
  h.hook_down = v.hook_down != 0;
  h.has_flaps = v.has_flaps != 0;
  h.has_spoilers = false;  // no vehicle declares spoilers yet: the line shows flaps or trim
  h.flaps_step = v.flaps;
  h.spoilers_step = v.spoilers;
  h.trim = v.trim;
  h.weight_shift = v.weight_shift_ctl;
  h.speed_bar = v.speed_bar;
  h.has_engine = v.has_engine != 0;
  h.engine_on = v.engine_on != 0;
  h.throttle = v.throttle;
  h.fuel = v.fuel_fraction;
  h.reverse_on = v.engine_reverse != 0;
  h.stalled = v.stalled != 0;
  h.autopilot_on = v.auto_pilot != 0;
  h.broken = v.crashed != 0;
  return h;
}

}  // namespace

// Both outputs are written after the last check, so a false result leaves the caller's values as
// they were.
bool target_view_angles(const scene& s, float& vertical, float& horizontal) {
  const vehicle* v = s.current_vehicle;
  if (!v) return false;
  const int n = v->station_selected;
  if (n < 1 || n > std::min(v->station_count, vehicle::max_effects)) return false;
  const weapon_station* st = v->stations[static_cast<std::size_t>(n - 1)];
  const frame* target = st ? st->target_frame() : nullptr;
  if (!target) return false;
  // The target in the camera's axes.
  const camera& c = s.main_camera;
  const vec3 d = target->get_position() - c.get_position();
  // The dot products need unit axes; normalizing keeps any scale in the camera's matrix out of the
  // offsets.
  const vec3 p{dot(d, normalize(c.world.right())), dot(d, normalize(c.world.up())), dot(d, normalize(c.world.forward()))};
  // Doubling the angle off the forward axis and dividing by the field of view puts the edge at 1.
  // With fov 1 and p.y / p.z = 0.5, atan gives 0.464 and the result is 0.93, just inside the top.
  // At p.z = 0 a nonzero offset gives infinity, which atan turns into a finite quarter turn.
  const float up = 2 * std::atan(p.y / p.z) / c.fov;
  const float right = 2 * std::atan(p.x / p.z) / (c.fov * c.aspect);
  // A target in the camera's own place (0 / 0) has no place on the view.
  if (!std::isfinite(up) || !std::isfinite(right)) return false;
  vertical = up;
  horizontal = right;
  return true;
}

hud_values scene_hud_values(const scene& s, const scene_proxie& w) {
  hud_values h;
  h.fov = s.main_camera.fov;
  h.camera_altitude = w.camera_altitude;
  h.move_rate = s.main_camera.move_speed();
  h.frame_seconds = 1;
  h.wind_speed = w.wind_speed.load();
  h.wind_direction = w.wind_beta.load();
  if (const vehicle* v = s.current_vehicle) {
    h.pitch = v->pitch;
    h.heading = v->heading;
    h.roll = v->bank;  // the negated roll of the body
    h.has_vehicle = true;
    h.vehicle = vehicle_values(*v);
    h.has_target = target_view_angles(s, h.target_vertical, h.target_horizontal);
  } else {
    // These are pointers and may be null; a missing angle reads as zero.
    h.pitch = w.camera_pitch ? *w.camera_pitch : 0;
    h.heading = w.camera_heading ? *w.camera_heading : 0;
    h.roll = w.camera_roll ? *w.camera_roll : 0;
    h.look_pitch = s.main_camera.look_pitch;
    h.look_heading = s.main_camera.look_heading;
  }
  return h;
}

void paint_scene_hud(const scene& s, scene_proxie& w, bool attitude) {
  const gfx::texture_ptr& t = w.global_textures[attitude ? texture_slot::attitude_panel : texture_slot::head_up_panel];
  if (!t) return;
  // Slots are numbered within the texture table's range, so the first GDI slot is subtracted to
  // index the separate object array.
  auto gdi = [&w](int slot) { return w.gdi_objects[static_cast<std::size_t>(slot - scene_proxie::first_gdi_slot)]; };
  const hud_canvas::tools tools{gdi(texture_slot::status_font), gdi(texture_slot::white_brush),
                                gdi(texture_slot::black_pen),   gdi(texture_slot::white_pen),
                                gdi(texture_slot::brown_brush), gdi(texture_slot::blue_brush)};
  platform::canvas picture(640, 480);
  hud_canvas surface(picture, tools);
  const hud_values values = scene_hud_values(s, w);
  if (attitude)
    paint_attitude_status(values, surface);
  else
    paint_hud_status(values, surface);
  copy_picture_to_texture(picture, *t);
}
