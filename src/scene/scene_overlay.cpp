/*
 * Gathers the scene's camera, vehicle and weather values into one record for the camera overlay,
 * and passes the g tint's inputs to its own draw call. Both functions only read the scene and the
 * world. The record points into locals and the world's texture table, so drawing happens before
 * the function returns.
 */
#include "scene/scene_overlay.h"

#include <algorithm>
#include <array>

#include "app/d3d_app.h"
#include "gui/camera_overlay.h"
#include "gui/draw_2d.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

void draw_scene_camera_info(const scene& s, const scene_proxie& w, draw_2d& d) {
  camera_overlay::camera_info c;
  c.half_width = d.screen_scale_x;
  c.half_height = d.screen_scale_y;
  // Declared outside the branch because the record keeps its address until the draw call.
  camera_overlay::levers lv;
  if (const vehicle* v = s.current_vehicle) {
    lv = {v->type, v->throttle2, v->throttle1, v->stick_x, v->stick_y, v->rudder};
    c.vehicle = &lv;
    c.vehicle_name = v->name;
  }
  const frame& cam = s.main_camera;
  c.camera_heading = cam.get_heading();
  c.camera_pitch = cam.get_pitch();
  c.active_heading = w.camera_heading ? *w.camera_heading : c.camera_heading;
  c.wind_speed = w.wind_speed.load();
  c.wind_direction = w.wind_beta.load();
  c.time_of_day = w.time_of_day;
  w.world_to_geo(c.longitude, c.latitude, cam.get_x(), cam.world.m[3][2]);
  // Backs the span handed to the overlay. Entries are packed, so skipped vehicles leave no gap:
  // with slot 0 null and slot 1 at x 500, a camera at x 200 gives others[0] an x of 300.
  std::array<camera_overlay::scope_offset, scene::max_vehicles> others;
  std::size_t n = 0;
  const int count = std::clamp(s.vehicle_count, 0, scene::max_vehicles);
  for (int i = 0; i < count; ++i) {
    const vehicle* v = s.vehicles[static_cast<std::size_t>(i)];
    if (!v || v->user_controlled || !v->mass_frame) continue;
    others[n++] = {v->mass_frame->get_x() - cam.get_x(), v->mass_frame->world.m[3][2] - cam.world.m[3][2]};
  }
  c.others = std::span<const camera_overlay::scope_offset>(others.data(), n);
  c.compass_ribbon = &w.global_textures[texture_slot::free_camera_overlay];
  c.pitch_ribbon = &w.global_textures[texture_slot::free_camera_overlay_2];
  camera_overlay::draw_camera_info(d, c);
}

void draw_scene_g_force_tint(const scene& s, const scene_proxie& w, draw_2d& d) {
  gfx::device* dev = g_app.device.get();
  if (!dev || !s.current_vehicle) return;
  camera_overlay::draw_g_force_tint(d, *dev, s.main_camera.parent != nullptr, s.current_vehicle->g_tint,
                                    w.light_color[1], d.screen_scale_x, d.screen_scale_y);
}
