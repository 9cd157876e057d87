// What the vehicle file fuzz targets run on one input, shared with the corpus test: the bytes are
// read as one file of a vehicle folder into a vehicle with its frames and factories that make
// plain nodes; then every count must lie in its table, every kept number must be finite, the
// writers' texts must be made, and the files that are written back must read back to the same
// text. The vehicle is then unloaded twice.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/vehicle_frames.h"
#include "scene_graph/frame.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/files/vehicle_keys.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace vehicle_files_fuzz {

// Each value selects one case of exercise(), that is, which reader gets the bytes. The switch
// there has no default, so a value without a case would only run the record checks on an untouched
// vehicle.
enum class target {
  vehicle_cfg, elements_cfg, parts_cfg, components_cfg, flames_cfg, smokes_cfg, trails_cfg, effects_cfg,
  stores_cfg, lights_cfg, cables_cfg, box_cfg, views_cfg
};

// Calls abort() rather than assert, so a broken rule stops the run in builds with NDEBUG too.
inline void check(bool holds) {
  if (!holds) std::abort();
}
inline void check_finite(const vec3& p) { check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)); }

// Factories that make plain nodes; trails remember their diameter.
struct plain_factories {
  // The global factories are copied to saved before the body replaces them; the destructor puts
  // them back, so an object of this type changes them only while it lives.
  plain_factories() : saved(g_vehicle_effects) {
    // Captures nothing and is copied into the factories below, which are called after this
    // constructor has returned.
    auto plain = [](frame& parent) {
      frame* node = nullptr;
      create_frame(&parent, node, "effect");
      return node;
    };
    g_vehicle_effects.make_flame = [plain](frame& parent, const flame_request& r) {
      // A level of 0 must not get this far: the reader has to settle or drop such a flame before
      // it asks for a node.
      check(std::isfinite(r.diameter) && std::isfinite(r.level) && r.level > 0);
      return plain(parent);
    };
    g_vehicle_effects.make_smoke = [plain](frame& parent, const smoke_request& r) {
      check(r.red >= 0 && r.red <= 255 && r.blue >= 0 && r.blue <= 255 && r.particles >= 1 && r.particles <= 255);
      check(std::isfinite(r.size) && r.size >= 0 && std::isfinite(r.speed) && std::isfinite(r.growth));
      return plain(parent);
    };
    g_vehicle_effects.make_trail = [plain, this](frame& parent, const trail_request& r) {
      check(std::isfinite(r.diameter));
      frame* node = plain(parent);
      // Keyed by the node's address, so that trail_diameter can answer for this very node later. A
      // new node at a reused address overwrites the old entry.
      diameters[node] = r.diameter;
      return node;
    };
    // at() throws for a frame that make_trail did not make here, so asking about a foreign node
    // does not pass unnoticed.
    g_vehicle_effects.trail_diameter = [this](const frame& t) { return diameters.at(&t); };
    g_vehicle_effects.make_weapon = [](frame&, const weapon_request& r) -> weapon_station* {
      // The name must be a bare one: at most 79 characters, with neither kind of slash, so it
      // cannot name another folder.
      check(std::strlen(r.name) <= 79 && std::strchr(r.name, '\\') == nullptr && std::strchr(r.name, '/') == nullptr);
      check_finite(r.position);
      return new weapon_station;
    };
  }
  ~plain_factories() { g_vehicle_effects = saved; }
  // Two of the factories hold this object's address, so a copy would leave them pointing at the
  // first one.
  plain_factories(const plain_factories&) = delete;
  plain_factories& operator=(const plain_factories&) = delete;
  vehicle_effect_factories saved;
  std::map<const frame*, float> diameters;
};

// Name and model box are fixed, so two vehicles made here start alike and a difference between
// their texts comes from what they read. give_frames must run before the box is set, since the
// model is dereferenced right after it.
inline std::unique_ptr<vehicle> framed_vehicle() {
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->name, sizeof v->name, "%s", "fz");
  give_frames(*v);
  v->model->box_min = {-3, -1, -8};
  v->model->box_max = {3, 2, 8};
  return v;
}

inline void check_record(const vehicle& v) {
  // The key table drives the loop, so a real-valued key added there is checked without a change
  // here. Keys of other kinds have a null real_field and are passed over.
  for (const vehicle_key& k : vehicle_keys())
    if (k.real_field) check(std::isfinite(v.*(k.real_field)));
  check(v.element_count >= 0 && v.element_count <= vehicle::max_elements);
  for (int i = 0; i < v.element_count; ++i) {
    const element* e = v.elements[i];
    // Climbing from the element must end at the vehicle's own root, which shows that it hangs in
    // the tree and not loose or under another vehicle.
    check(e != nullptr && e->get_root() == v.root_element);
    check_finite(e->local.position());
  }
  // Slots past the count must be null, which catches a count that was not raised as well as a
  // stale pointer.
  for (int i = v.element_count; i < vehicle::max_elements; ++i) check(v.elements[i] == nullptr);
  const struct {
    int count;
    frame* const* table;
  } effects[] = {{v.flame_count, v.flames}, {v.smoke_count, v.smokes}, {v.trail_count, v.trails}};
  for (const auto& t : effects) {
    check(t.count >= 0 && t.count <= vehicle::max_effects);
    for (int i = 0; i < vehicle::max_effects; ++i) {
      // Filled slots and count must agree both ways: with a count of 2, slots 0 and 1 hold nodes
      // and the rest are null.
      check((t.table[i] != nullptr) == (i < t.count));
      if (t.table[i]) check_finite(t.table[i]->local.position());
    }
  }
  check(v.station_count >= 0 && v.station_count <= vehicle::max_effects);
  for (int i = 0; i < vehicle::max_effects; ++i) check((v.stations[i] != nullptr) == (i < v.station_count));
  check(v.light_count >= 0 && v.light_count <= vehicle::max_lights);
  for (int i = 0; i < v.light_count; ++i) {
    check_finite(v.light_pos[i]);
    check(std::isfinite(v.light_scale[i]) && v.light_scale[i] >= 0.1f);
  }
  check(v.view_count >= 0 && v.view_count <= vehicle::max_views);
  for (int i = 0; i < v.view_count; ++i) check_finite(v.views[i]);
  // The whole table is walked, so points that the file did not set must be finite too.
  for (const vec3& p : v.cable_points) check_finite(p);
  check(v.component_count >= 0 && v.component_count <= vehicle::max_components);
  if (v.model) {
    check_finite(v.model->box_min);
    check_finite(v.model->box_max);
  }
}

inline void exercise(target t, const std::vector<std::uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  const char* source = "fuzz";
  // Declared before the vehicle, so it is destroyed after it: the factories stay in place for as
  // long as the vehicle can call them.
  plain_factories factories;
  // These settings are global, so they are cleared here and again at the end; otherwise one
  // input's flames could change the result of the next.
  g_element_flame_settings = {};
  auto v = framed_vehicle();
  switch (t) {
    case target::vehicle_cfg:
      v->parse_vehicle_cfg(text);
      v->apply_scale_factor();
      v->clamp_settings();
      // These limits are promised only once clamp_settings has run, so it has to stay the last
      // step before the check.
      check(v->mass >= 1 && v->fuel_time >= 1 && v->wing_sur >= 1 && v->rpm_max > v->rpm_min);
      break;
    case target::elements_cfg: {
      v->parse_elements_cfg(text, source);
      // Written, read back and written again: the same text.
      const std::string first = v->elements_cfg_text();
      // A fresh vehicle reads the written text, so nothing carries over from the first. The two
      // written texts are compared, not the input, which may be malformed or laid out differently.
      auto again = framed_vehicle();
      again->parse_elements_cfg(first, source);
      check(again->elements_cfg_text() == first);
      break;
    }
    case target::parts_cfg:
      v->parse_parts_cfg(text, source);
      v->parse_steering_wheels(text, source);
      check(std::isfinite(v->main_gear_x) && std::isfinite(v->main_gear_y) && std::isfinite(v->nose_gear_y));
      break;
    case target::components_cfg:
      v->parse_components_cfg(text, source);
      (void)v->components_cfg_text();
      // Set whatever the file held, so the removal also runs when there are fewer components than
      // that, or none.
      v->selected_component = 1;
      v->remove_component();
      v->remove_all_components();
      break;
    case target::flames_cfg:
      v->parse_flames_cfg(text, source);
      break;
    case target::smokes_cfg:
      // The first byte serves both as text and as the source of the type, from 0 to 12: 's' is
      // 115, which gives 11. Empty input gives type 0.
      v->type = bytes.empty() ? 0 : bytes[0] % 13;
      v->parse_smokes_cfg(text, source);
      break;
    case target::trails_cfg: {
      v->parse_trails_cfg(text, source);
      const std::string first = v->trails_cfg_text();
      auto again = framed_vehicle();
      again->parse_trails_cfg(first, source);
      check(again->trails_cfg_text() == first);
      break;
    }
    case target::effects_cfg:
      v->parse_effects_cfg(text, source);
      break;
    case target::stores_cfg:
      v->scale_factor = 0.5f;
      v->parse_stores_cfg(text, source);
      break;
    case target::lights_cfg:
      v->parse_lights_cfg(text, source);
      break;
    case target::cables_cfg:
      v->parse_cables_cfg(text, source);
      (void)v->cables_cfg_text();
      break;
    case target::box_cfg:
      v->parse_box_cfg(text, source);
      (void)v->box_cfg_text();
      break;
    case target::views_cfg: {
      v->scale_factor = 0.25f;
      v->parse_views_cfg(text, source);
      const std::string first = v->views_cfg_text();
      auto again = framed_vehicle();
      // Both vehicles need the same scale, or the second reading would not be like the first. Only
      // the number of views is compared here, not the text.
      again->scale_factor = 0.25f;
      again->parse_views_cfg(first, source);
      check(again->view_count == v->view_count);
      break;
    }
  }
  // Must come before unload(), while the tables still hold what the reader stored.
  check_record(*v);
  v->unload();
  // The second call must find nothing left to release; a pointer or count left behind by the first
  // would show here as a double delete.
  v->unload();
  g_element_flame_settings = {};
}

}  // namespace vehicle_files_fuzz
