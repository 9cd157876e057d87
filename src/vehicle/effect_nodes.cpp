// The effect nodes a vehicle's files ask for, made by the effects layer below.
#include "effects/smoke.h"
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

}  // namespace

vehicle_effect_factories effect_node_factories() {
  vehicle_effect_factories f;
  f.make_smoke = make_vehicle_smoke;
  f.relight_smoke = [](frame& node) {
    if (node.type != frame::type_smoke) return;
    auto& s = static_cast<smoke&>(node);
    if (s.count != 0) s.emitting = true;
  };
  return f;
}
