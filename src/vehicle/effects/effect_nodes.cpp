// The effect nodes a vehicle's files ask for, made by the effects layer below.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "effects/trail.h"
#include "effects/wake.h"
#include "vehicle/effects/vehicle_effects.h"

namespace {

// A smoke of smokes.cfg. The particle count is the configured one until the vehicle's control
// of its smokes sets it from frame to frame.
frame* make_vehicle_smoke(frame& parent, const smoke_request& r) {
  smoke* s = nullptr;
  if (!create_smoke(&parent, s)) return nullptr;
  s->use_shaders = r.fire;
  s->horn = r.horn;
  s->idle = r.idle;
  s->underwater = r.under_water;
  s->wash_drift = r.wash_drift;
  s->set_color(static_cast<float>(r.red), static_cast<float>(r.green), static_cast<float>(r.blue));
  s->rise = r.speed;
  s->start_size = r.size;
  s->growth = r.growth;
  // A request without a count (a propeller's wash) keeps the smoke's own; with 0 particles it
  // would never show.
  if (r.particles > 0) s->configured_count = s->count = r.particles;
  s->setup("graphics\\smoke.dds");
  return s;
}

// An exhaust flame of flames.cfg or an element file, coloured from its level (the peak
// wavelength). It shows at its full size until the vehicle's control of its flames scales it.
frame* make_vehicle_flame(frame& parent, const flame_request& r) {
  flame* f = nullptr;
  if (!create_flame(&parent, f)) return nullptr;
  f->wavelength = r.level;
  f->has_trail = r.trail;
  f->offset = r.offset;
  f->diameter = r.diameter;
  f->scale_x = f->scale_y = r.diameter;
  f->scale_z = 4 * r.diameter;
  f->setup();
  f->build_colors();
  return f;
}

// A trail of trails.cfg or the wing-tip lights: one update at width 0, then the colour. It lays
// nothing (width 0) until the vehicle's control of its trails sets a width from the configured
// diameter, which the trails.cfg writer reads back.
frame* make_vehicle_trail(frame& parent, const trail_request& r) {
  trail* t = nullptr;
  if (!create_trail(&parent, t)) return nullptr;
  t->setup();
  t->update(0);
  t->width = 0;
  t->diameter = r.diameter;
  t->set_color(r.colour.x, r.colour.y, r.colour.z);
  return t;
}

// A wake strip of the water-effect setup: its kind, its row spacing from the length measure and
// its half-width. A wake whose buffers cannot be made stays in the tree and does nothing.
frame* make_vehicle_wake(frame& parent, const wake_request& r) {
  wake* w = nullptr;
  if (!create_wake(&parent, w)) return nullptr;
  w->setup(r.stern);
  w->row_spacing = r.length;
  w->half_width = r.width;
  return w;
}

// A bow spray (kind 3) or a splash (kind 1) of the water effects. A request without a count or
// an energy keeps the sprinkle's own; a kind outside the seven makes an inert node.
frame* make_vehicle_sprinkle(frame& parent, const sprinkle_request& r) {
  sprinkle* s = nullptr;
  if (!create_sprinkle(&parent, s)) return nullptr;
  s->emitter_gap = r.spacing;
  s->spread = r.tint;
  s->remove_when_done = r.delete_after_burst;
  s->size = r.size;
  if (r.particles > 0) s->count = r.particles;
  if (r.energy > 0) s->energy = r.energy;
  const bool known = r.kind >= 0 && r.kind < static_cast<int>(sprinkle_kind::none);
  const auto kind = known ? static_cast<sprinkle_kind>(r.kind) : sprinkle_kind::none;
  if (kind != sprinkle_kind::none) s->setup(r.texture.empty() ? nullptr : r.texture.c_str(), kind);
  // A burst kind kept for later bursts waits hidden: until its first burst its points are the
  // set-up's white scatter, which would show around the vehicle in a frame drawn before a step.
  if (!r.delete_after_burst && (kind == sprinkle_kind::splash || kind == sprinkle_kind::smoke_burst)) s->enabled = false;
  return s;
}

// A value from the vehicle's state kept within a range; one that is not a number gives the low end.
float within(float value, float low, float high) { return std::isfinite(value) ? std::clamp(value, low, high) : low; }

// The controls reach only nodes of their own class: a recorder's or another module's node passes.
template <class node_class>
node_class* as(frame& f, std::int32_t type) {
  return f.type == type ? static_cast<node_class*>(&f) : nullptr;
}
template <class node_class>
const node_class* as(const frame& f, std::int32_t type) {
  return f.type == type ? static_cast<const node_class*>(&f) : nullptr;
}

}  // namespace

vehicle_effect_factories effect_node_factories() {
  vehicle_effect_factories f;
  f.make_smoke = make_vehicle_smoke;
  f.make_flame = make_vehicle_flame;
  f.make_trail = make_vehicle_trail;
  f.make_wake = make_vehicle_wake;
  f.make_sprinkle = make_vehicle_sprinkle;
  f.make_weapon = make_weapon_station;
  f.bow_spray_reach = [](const frame& node) {
    const auto* s = dynamic_cast<const sprinkle*>(&node);
    return s ? s->size + s->forward_offset : 0.0f;
  };
  f.trail_diameter = [](const frame& node) {
    return node.type == frame::type_trail ? static_cast<const trail&>(node).diameter : 0.0f;
  };
  f.relight_smoke = [](frame& node) {
    if (node.type != frame::type_smoke) return;
    auto& s = static_cast<smoke&>(node);
    if (s.count != 0) s.emitting = true;
  };
  return f;
}

vehicle_effect_controls effect_node_controls() {
  vehicle_effect_controls c;
  c.set_emitting = [](frame& node, bool on) {
    if (wake* w = as<wake>(node, frame::type_wake)) w->emitting = on;
    // A sprinkle keeps the plain frame's type: only its class tells it apart.
    if (auto* s = dynamic_cast<sprinkle*>(&node)) s->emitting = on;
  };
  c.set_flow = [](frame& node, const vec3& flow) {
    if (wake* w = as<wake>(node, frame::type_wake)) w->drift = flow;
  };
  c.smoke_setup_of = [](const frame& node) {
    smoke_setup set;
    if (const smoke* s = as<smoke>(node, frame::type_smoke))
      set = {s->configured_count, s->start_size, s->interval, s->horn, s->idle, s->wash_drift};
    return set;
  };
  c.drive_smoke = [](frame& node, int particles, float start_age, const vec3* drift) {
    smoke* s = as<smoke>(node, frame::type_smoke);
    if (!s) return;
    s->count = particles;  // the smoke's own step keeps it within its capacity
    s->start_age = start_age;
    if (drift) s->eject_velocity = *drift;
  };
  c.flame_size = [](const frame& node) {
    const flame* f = as<flame>(node, frame::type_flame);
    return f ? f->diameter : 0.0f;
  };
  c.build_flame_sprites = [](frame& node, float level) {
    flame* f = as<flame>(node, frame::type_flame);
    if (!f || f->wavelength == level) return;  // the colours are made again only when it changes
    f->wavelength = level;
    f->build_colors();
  };
  c.set_flame_sizes = [](frame& node, const vec3& sizes) {
    if (flame* f = as<flame>(node, frame::type_flame)) f->scale_x = sizes.x, f->scale_y = sizes.y, f->scale_z = sizes.z;
  };
  // Flames and trails are stepped once a frame by the frame step of smoke_frame, where they hang;
  // stepping them here as well would scroll the flames and age the trails twice a frame. So the
  // flames' step stays empty and a trail is only handed the width its own step lays.
  c.trail_strength = [](const frame& node) {
    const trail* t = as<trail>(node, frame::type_trail);
    return t ? t->diameter : 0.0f;
  };
  c.update_trail = [](frame& node, float intensity) {
    if (trail* t = as<trail>(node, frame::type_trail)) t->width = intensity;
  };
  c.drive_bow_spray = [](frame& node, float ahead, float speed_level, float immersion) {
    auto* s = dynamic_cast<sprinkle*>(&node);
    if (!s) return;
    s->forward_offset = std::isfinite(ahead) ? ahead : 0.0f;
    s->fade_rate = within(speed_level, 0, 255);
    s->alpha_gain = within(immersion, 0, 2);
  };
  c.set_wake_ahead = [](frame& node, float ahead) {
    if (wake* w = as<wake>(node, frame::type_wake)) w->emit_offset = std::isfinite(ahead) ? ahead : 0.0f;
  };
  c.burst_splash = [](frame& node, float height, float ahead, float speed) {
    auto* s = dynamic_cast<sprinkle*>(&node);
    if (!s || !std::isfinite(height) || !std::isfinite(ahead) || !std::isfinite(speed)) return;
    s->set_position(0, height, ahead + 0.1f * s->energy);
    s->set_velocity(0, 0, -speed);
    s->emit_burst();
  };
  return c;
}
