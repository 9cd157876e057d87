// The visual state: after the physics or the playback of a frame, which model shows, what the
// water effects, smokes, flames, glow and trails are handed, and the sway of the cockpit eye
// point. Nothing here changes the physics, and nothing is allocated: every object belongs to the
// vehicle.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/d3d_app.h"
#include "platform/math.h"
#include "scene_graph/frame.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_step.h"
#include "world/scene_proxie.h"

vehicle_effect_controls g_vehicle_effect_controls = effect_node_controls();

namespace {

// The world matrices follow a node only when its flag changes.
void set_enabled(frame* f, bool on) {
  if (!f || f->enabled == on) return;
  f->enabled = on;
  f->update_world();
}

void run(const vehicle_step_operations::operation& op, vehicle& v) {
  if (op) op(v);
}

// The active camera's field of view (rad); 0 without a camera, so the full model shows.
float camera_fov() { return g_scene_proxie.camera_fov ? *g_scene_proxie.camera_fov : 0.0f; }

float camera_distance(const vehicle& v) { return v.mass_frame ? v.mass_frame->camera_distance : 0.0f; }

void set_emitting(frame* effect, bool on) {
  if (effect && g_vehicle_effect_controls.set_emitting) g_vehicle_effect_controls.set_emitting(*effect, on);
}

void set_flow(frame* wake, const vec3& flow) {
  if (wake && g_vehicle_effect_controls.set_flow) g_vehicle_effect_controls.set_flow(*wake, flow);
}

// Milliseconds from now until a tick, 0 once it has passed (the tick counter wraps).
std::int32_t ms_until(std::int32_t tick, std::int32_t now) {
  const auto left = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick) - static_cast<std::uint32_t>(now));
  return std::max(left, 0);
}

}  // namespace

// ---- model choice

void vehicle::update_visual() {
  const vehicle_step_operations& ops = g_vehicle_step_operations;
  auto full_model = [&] {
    run(ops.animate_parts, *this);
    update_effect_emitters();
    run(ops.animate_crew, *this);
  };
  if (broken_model) set_enabled(broken_model, crashed != 0);
  if (broken_model && crashed) {
    // A wreck's parts and crew stay still.
    if (simple_model) set_enabled(simple_model, false);
    set_enabled(model, false);
    update_effect_emitters();
  } else if (simple_model) {
    // The simple model takes over once the vehicle spans a fifth of the field of view or less;
    // a vehicle that also has a wreck uses it too while whole.
    const bool full = size > 0.2f * camera_distance(*this) * camera_fov();
    set_enabled(simple_model, !full);
    set_enabled(model, full);
    if (full) {
      full_model();
    } else {
      update_effect_emitters();
    }
  } else {
    if (broken_model) set_enabled(model, true);
    full_model();
  }
}

// ---- water effects and smoke emitters

void vehicle::update_effect_emitters() {
  const vec3 forward = body_frame ? body_frame->get_forward() : vec3{0, 0, 1};
  const vec3 right = body_frame ? body_frame->world.right() : vec3{1, 0, 0};

  // The water surface in the body's height, raised by the hydrofoil ride height.
  const float w = water_height - (body_frame ? body_frame->get_y() : 0.0f) + hydro_alt;
  const float low = model ? model->box_min.y : 0.0f;
  const float high = model ? model->box_max.y : 0.0f;
  const bool in_band = low <= w && w <= high;
  const bool near_band = low - 10 <= w && w <= high + 10;
  const bool moving = in_band && speed > 1;
  const bool near = 25 * size > camera_distance(*this) * camera_fov();

  if (sprinkle1) {
    set_emitting(sprinkle1, moving);
    set_enabled(sprinkle1, near_band && near);
  }
  set_emitting(wake1, moving);
  const float engine = engine_on ? 1.0f : 0.0f;
  if (wake2) {
    set_emitting(wake2, in_band);
    set_flow(wake2, forward * (-10 * engine * (throttle - 0.5f)));
  }
  if (wake3) {
    set_emitting(wake3, in_band && std::abs(bow_thruster) > 0.1f);
    set_flow(wake3, right * -bow_thruster);
  }
  if (wake4) {
    set_emitting(wake4, in_band && std::abs(stern_thruster) > 0.1f);
    set_flow(wake4, right * -stern_thruster);
  }

  const vehicle_effect_controls& c = g_vehicle_effect_controls;
  if (!c.smoke_setup_of || !c.drive_smoke) return;
  const vec3 wash = forward * (-10 * engine);
  const int smokes_made = std::clamp(smoke_count, 0, max_effects);
  for (int i = 0; i < smokes_made; ++i) {
    frame* s = smokes[i];
    if (!s) continue;
    const smoke_setup set = c.smoke_setup_of(*s);
    if (set.horn) {
      // Full puffs while a second or more of horn remains, fading out over the last second.
      const float left = static_cast<float>(ms_until(horn_until, g_scene_proxie.now_ms));
      const float age = set.particles * (1 - 0.001f * left) * set.interval;
      c.drive_smoke(*s, set.particles, std::max(age, 0.0f), nullptr);
    } else if (set.idle) {
      c.drive_smoke(*s, set.particles, engine_on ? 0.0f : static_cast<float>(set.particles), nullptr);
    } else {
      const bool left_engine = twin_engines && s->get_local_x() < 0;
      const float level = std::clamp(twin_engines ? (left_engine ? engine2_level : engine1_level) : engine_level, 0.0f, 1.0f);
      const float lever = twin_engines ? (left_engine ? throttle2 : throttle1) : throttle;
      const int count = static_cast<int>(static_cast<float>(set.particles) * level);
      const float age = 0.5f * (1 - level) * set.size;
      const vec3 drift = wash * (lever - 0.5f);
      c.drive_smoke(*s, count, age, set.wash_drift ? &drift : nullptr);
    }
  }
}

// ---- glow, engine flames, trails

void vehicle::update_engine_flames() {
  const vehicle_effect_controls& c = g_vehicle_effect_controls;

  // The glow wraps the whole vehicle, pointing along the flow, while it is heated by its speed.
  if (engine_flame) {
    if (glow_level < 1.2f) {
      set_enabled(engine_flame, true);
      if (c.build_flame_sprites) c.build_flame_sprites(*engine_flame, glow_level);
      if (c.update_flame) c.update_flame(*engine_flame);
      vec3 u = velocity;
      if (body_frame) body_frame->world_to_local_direction(u);
      const float speed_now = length(u);
      u = speed_now > 1e-6f ? u * (1 / speed_now) : vec3{0, 0, 1};
      const vec3 top = model ? model->box_max : vec3{0, 0, 0};
      const vec3 sizes{1.25f * std::max(std::abs(u.x * top.z), top.x), 1.25f * std::max(std::abs(u.y * top.z), top.y),
                       1.25f * top.z};
      if (c.set_flame_sizes) c.set_flame_sizes(*engine_flame, sizes);
      engine_flame->set_orientation(std::atan2(u.x, u.z), -std::asin(std::clamp(u.y, -1.0f, 1.0f)), 0);
    } else {
      set_enabled(engine_flame, false);
    }
  }

  if (flame_count > 0) {
    // A boat's levers stop at the middle: the flame grows either side of it.
    auto lever = [this](float l) { return type == vehicle_type::boat ? 2 * (l - 0.5f) : l; };
    const float engine = engine_on ? 1.0f : 0.0f;
    const int flames_made = std::min(flame_count, max_effects);
    for (int i = 0; i < flames_made; ++i) {
      frame* f = flames[i];
      if (!f) continue;
      const float l = twin_engines ? (f->get_local_x() > 0 ? lever(throttle1) : lever(throttle2)) : lever(throttle);
      const float d = l * (c.flame_size ? c.flame_size(*f) : 0.0f) * engine;
      if (c.set_flame_sizes) c.set_flame_sizes(*f, vec3{d, d, 4 * d});
      if (c.update_flame) c.update_flame(*f);
    }
  }

  if (trail_count > 0) {
    const int trails_made = std::min(trail_count, max_effects);
    float intensity = -1;  // below 0: the trails are off
    if (sweeps_pos != 0) {
      intensity = sweeps_pos;
    } else if (altitude < g_scene_proxie.cloud_base && g_app.visibility < 8000) {
      // More than half the reference speed, more than 0.05 rad of incidence and a damp air.
      const float p = std::max(5 * speed / std::max(ref_speed, 0.1f) - 2.5f, 0.0f);
      const float q = std::max(5 * angle_of_attack - 0.25f, 0.0f);
      const float r = std::max(8000 - g_app.visibility, 0.0f);
      intensity = std::min(p * q * r / 3000, 1.0f);
    }
    for (int i = 0; i < trails_made; ++i) {
      frame* t = trails[i];
      if (!t) continue;
      set_enabled(t, intensity >= 0);
      if (intensity >= 0 && c.update_trail) c.update_trail(*t, intensity * (c.trail_strength ? c.trail_strength(*t) : 1.0f));
    }
  }
}

// ---- view sway

void vehicle::sway_view_frame() {
  const float dt = g_scene_proxie.frame_seconds.load();
  g_slow += 2 * (load_factor - g_slow) * dt;
  g_load += 5 * (load_factor - g_load) * dt;
  g_tint += sway_gain * (load_factor - g_tint) * dt;
  if (!g_app.sway_view || !view_frame) return;
  // The eye dips with load changes (a fast lag less a slow one) and leans into roll changes,
  // less as the nose points steeply up or down.
  float e = bank - roll_lag;
  wrap_angle_delta(e, roll_lag);
  roll_lag += 2 * e * dt;
  const float f = std::max(0.8f - std::abs(body_frame ? body_frame->get_forward_y() : 0.0f), 0.0f);
  view_frame->set_orientation(0, 0.05f * sway_gain * (g_load - g_slow), 0.5f * sway_gain * e * f);
}
