// A vehicle whose model is a hierarchy of named part nodes built in the test: mass_frame >
// body_frame > model (a hierarchy), with part meshes added under the model or under component
// hierarchies. The vehicle owns every node (its unload deletes them).
#pragma once
#include <memory>

#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "vehicle/record/vehicle.h"

// A named mesh under `parent` at (x, y, z).
inline mesh* add_part(frame* parent, const char* name, float x = 0, float y = 0, float z = 0) {
  mesh* m = nullptr;
  if (create_mesh(parent, m) != gfx::ok || !m) return nullptr;
  m->set_name(name);
  m->set_position(x, y, z);
  return m;
}

// A new vehicle of `type` with its frames and an empty hierarchy as its model.
inline std::unique_ptr<vehicle> vehicle_with_model(int type = vehicle_type::boat) {
  auto v = std::make_unique<vehicle>();
  v->type = type;
  create_frame(nullptr, v->mass_frame, "mass_frame");
  create_frame(v->mass_frame, v->body_frame, "body_frame");
  hierarchy* h = nullptr;
  create_hierarchy(v->body_frame, h);
  v->model = h;
  return v;
}

inline hierarchy& model_of(vehicle& v) { return *static_cast<hierarchy*>(v.model); }

// A component hierarchy under the vehicle's model, counted as the next component.
inline hierarchy& add_component(vehicle& v, const char* name) {
  hierarchy* h = nullptr;
  create_hierarchy(v.model, h);
  h->set_name(name);
  v.components[v.component_count++] = h;
  return *h;
}
