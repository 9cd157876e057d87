// The effect nodes a vehicle's files ask for, made by the effects layer below.
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/trail.h"
#include "vehicle/vehicle_effects.h"

namespace {

// A smoke of smokes.cfg. The particle count is the configured one until the vehicle's control
// of its smokes sets it from frame to frame.
frame* make_vehicle_smoke(frame& parent, const smoke_request& r) {
  smoke* s = nullptr;
  if (!create_smoke(&parent, s)) return nullptr;
  s->use_shaders = r.fire;
  s->horn = r.horn;
  s->idle = r.idle;
  s->set_color(static_cast<float>(r.red), static_cast<float>(r.green), static_cast<float>(r.blue));
  s->rise = r.speed;
  s->start_size = r.size;
  s->growth = r.growth;
  s->configured_count = r.particles;
  s->count = r.particles;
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

}  // namespace

vehicle_effect_factories effect_node_factories() {
  vehicle_effect_factories f;
  f.make_smoke = make_vehicle_smoke;
  f.make_flame = make_vehicle_flame;
  f.make_trail = make_vehicle_trail;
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
