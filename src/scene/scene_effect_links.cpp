// The effect nodes that the world's services spawn: the smokes of crashes and hits.
#include "effects/smoke.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"

smoke* spawn_smoke_under(frame& parent, float strength) {
  smoke* s = nullptr;
  if (!(strength > 0 && strength <= 1000) || !create_smoke(&parent, s)) return nullptr;
  s->rise = 5;
  s->start_size = strength;
  s->growth = strength;
  s->count = 64;
  s->set_color(255, 255, 255);
  s->burn_rate = 0.25f;
  s->hit_testable = false;
  s->setup("graphics\\smoke.dds");
  return s;
}

void link_effect_services(scene_proxie& w) {
  w.spawn_smoke = [](frame& parent, float strength) { spawn_smoke_under(parent, strength); };
}
