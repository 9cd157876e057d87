/*
 * Swaps the global panel factory for one that hands out recorded_panel objects cast to panel
 * pointers, which `of` casts back; such a pointer must not be used as a real panel.
 */
#include "support/panel_factory_recorder.h"

#include "world/scene_proxie.h"

panel_factory_recorder::panel_factory_recorder() : saved_(g_panel_factory) {
  // Stand-ins are no panels: no frame, no needles, no picking.
  g_panel_factory = {};
  g_panel_factory.make = [this](const panel_placement& at) {
    auto p = std::make_unique<recorded_panel>();
    p->name = at.name;
    p->at = at;
    made.push_back(std::move(p));
    return reinterpret_cast<panel*>(made.back().get());
  };
  g_panel_factory.load = [](panel& p, frame* parent) {
    recorded_panel& r = of(&p);
    r.parent = parent;
    r.loaded = true;
    r.marine = g_scene_proxie.surface_panel;
  };
  g_panel_factory.bindings = [](panel& p) -> panel_bindings& { return of(&p).bindings; };
  g_panel_factory.destroy = [](panel* p) {
    of(p).bindings.unbind_values();
    of(p).destroyed = true;
  };
}

// The factory's make holds `this`, so it has to leave the global before `made` is destroyed.
panel_factory_recorder::~panel_factory_recorder() { g_panel_factory = saved_; }

int panel_factory_recorder::destroyed() const {
  int n = 0;
  for (const auto& p : made) n += p->destroyed;
  return n;
}
