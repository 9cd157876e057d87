// The steps every frame builder shares: the vehicle's frames on its first build, the root of a
// default tree, the bumpers round the model, the thrust profile, the links of the road-wheel parts
// to the wheels, and the choice of the builder by type.
#include "vehicle/build/vehicle_build.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "effects/sprinkle.h"
#include "effects/wake.h"
#include "scene_graph/frame.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

// The initialiser lambda runs once during static initialisation, so the defaults are in place
// before a vehicle is built. Each member can be replaced or emptied later, which is why
// make_frames tests load_models before calling it.
vehicle_build_services g_vehicle_build_services = [] {
  vehicle_build_services s;
  s.load_models = [](vehicle& v) { v.load_models(); };
  s.set_wake_width = [](frame& node, float width) {
    // The type tag is checked before the static_cast, so a frame of another type passes through
    // unchanged.
    if (node.type == frame::type_wake) static_cast<wake&>(node).half_width = width;
  };
  s.set_spray_spacing = [](frame& node, float spacing) {
    if (auto* spray = dynamic_cast<sprinkle*>(&node)) spray->emitter_gap = spacing;
  };
  return s;
}();

namespace vehicle_build {

element* add(element* parent, std::int32_t kind, const char* name, float x, float y, float z) {
  return parent ? parent->add_point(x, y, z, kind, name) : nullptr;
}

void turn(element* e, float yaw, float pitch, float roll) {
  if (e) e->set_yaw_pitch_roll(yaw, pitch, roll);
}

void set_control(element* e, std::int32_t code) {
  if (e) e->control = code;
}

element* add_engine(vehicle& v, element* parent, float x, float y, float z) {
  element* m = add(parent, element_kind::motor, "prop_motor", x, y, z);
  if (m) {
    // The tank is copied when the element is made, so v.fuel must hold its starting value by then;
    // the aircraft builders see to that by calling flying_values first.
    m->fuel_left = v.fuel;
    m->fuel_time = v.fuel_time;
    m->rpm_max = v.rpm_max;
    m->rpm_min = v.rpm_min;
    m->motor_type = v.engine_type;
  }
  return m;
}

namespace {
// A child frame placed in its parent; nothing without the parent (a frame made without one would
// belong to no tree and never be released).
frame* place(frame* parent, frame*& out, const char* name, float x, float y, float z) {
  // Without a parent `out` keeps the value it had, and the position is set only on a frame that
  // was really created.
  if (parent && create_frame(parent, out, name)) out->set_position(x, y, z);
  return out;
}
}  // namespace

bool make_frames(vehicle& v, const frame_layout& layout) {
  // mass_frame doubles as the mark of a finished first build. The result is false both after a
  // first build and when mass_frame cannot be created.
  if (v.mass_frame) return true;
  if (!create_frame(nullptr, v.mass_frame, "mass_frame")) return false;
  place(v.mass_frame, v.body_frame, "body_frame", 0, layout.body_y, 0);
  if (layout.wing) place(v.body_frame, v.wing_frame, "wing_frame", v.wing_x, v.wing_y, v.wing_z);
  // Adding body_y makes up for hanging the pilot one level higher: with body_y 2 and pilot_y -1 he
  // sits at 1 above mass_frame under either parent.
  if (layout.pilot_on_mass)
    place(v.mass_frame, v.pilot_frame, "pilot_frame", v.pilot_x, v.pilot_y + layout.body_y, v.pilot_z);
  else
    place(v.body_frame, v.pilot_frame, "pilot_frame", v.pilot_x, v.pilot_y, v.pilot_z);
  // pilot_frame has to exist by now, since it may be the parent here and is the parent of
  // view_camera below.
  place(layout.view_on_pilot ? v.pilot_frame : v.body_frame, v.view_frame, "view_frame", v.camera_x, v.camera_y,
        v.camera_z);
  place(v.pilot_frame, v.view_camera, "view_camera", 0, 0, 0);
  place(v.body_frame, v.smoke_frame, "smoke_frame", 0, 0, 0);
  g_scene_proxie.add_to_managed(v.mass_frame);
  // Loading comes last because it may fill the frames just made and give the vehicle its own
  // element tree; the aircraft builders therefore test root_element only after this function
  // returns.
  if (g_vehicle_build_services.load_models) g_vehicle_build_services.load_models(v);
  return false;
}

void model_box(const vehicle& v, vec3& low, vec3& high) {
  low = v.model ? v.model->box_min : vec3{0, 0, 0};
  high = v.model ? v.model->box_max : vec3{0, 0, 0};
}

element* new_root(vehicle& v) {
  element* root = new (std::nothrow) element;
  if (!root) return nullptr;
  root->kind = element_kind::body;
  // The precision bounds the read to the size of v.name, and snprintf cuts the result to fit
  // root->name.
  std::snprintf(root->name, sizeof root->name, "%.*s", static_cast<int>(sizeof v.name), v.name);
  v.root_element = root;
  // The vehicle's mass with the inertia of its model's box; the light aircraft, rotorcraft and
  // balloons put their own inertia in after.
  v.set_box_inertia();
  return root;
}

}  // namespace vehicle_build

namespace vb = vehicle_build;

// dx, dy and dz are offsets in the model's axes; dy is the height itself, not measured from the
// box. With high.z = 6 and dz = 0 the nose bumper stands at z = 6 and the two front side ones at
// 4.5, turned 0.7 rad (about 40 degrees) outwards.
void vehicle::add_bumper_points(float dx, float dy, float dz) {
  if (!root_element) return;
  vec3 low, high;
  vb::model_box(*this, low, high);
  constexpr float pi = 3.1415927f;
  const struct {
    float x, y, z, yaw;
  } bumpers[] = {
      {0, dy, high.z + dz, 0},
      {low.x + dx, dy, 0.75f * (high.z + dz), -0.7f},
      {high.x + dx, dy, 0.75f * (high.z + dz), 0.7f},
      // Only hulls look astern.
      {low.x + dx, dy, 0.75f * (low.z + dz), pi + 0.7f},
      {high.x + dx, dy, 0.75f * (low.z + dz), pi - 0.7f},
      {0, dy, low.z + dz, pi},
  };
  // The table's order matters: the first three entries are the forward-looking ones every type
  // gets, and entry 0, the nose, is the one marked full_bumper.
  const int count = type == vehicle_type::boat || type == vehicle_type::sub ? 6 : 3;
  for (int i = 0; i < count; ++i) {
    element* b = vb::add(root_element, element_kind::bumper, "bumper_point", bumpers[i].x, bumpers[i].y, bumpers[i].z);
    vb::turn(b, bumpers[i].yaw, 0, 0);
    if (b && i == 0) b->full_bumper = true;
  }
}

void vehicle::load_profile() {
  if (!root_element) return;
  if (const auto path = folder_path("profile.csv")) root_element->load_profile(path->c_str());
}

void vehicle::bind_wheel_parts(element* const* list, int count) {
  // The root takes over the pose of mass_frame and the tree is updated, so that the wheels'
  // positions are current when they are measured against the parts below.
  if (root_element && mass_frame) {
    root_element->local = mass_frame->local;
    root_element->update_world();
  }
  // Old links are dropped first, even when `list` is null, so none can point to an element of an
  // earlier tree.
  for (element*& link : wheel_part_elements) link = nullptr;
  for (int i = 0; list && i < count; ++i) {
    element* e = list[i];
    if (!e || e->kind != element_kind::wheel) continue;
    // The starting value is also the reach: a part 1 unit or more from this wheel is not linked to
    // it. Height is left out, so a part hanging above or below its wheel still matches.
    float best = 1;
    for (int w = 0; w < wheel_parts; ++w) {
      const frame* part = part_frames[first_wheel_part + w];
      if (!part) continue;
      const vec3 at = part->get_position();
      const float across = std::hypot(at.x - e->position.x, at.z - e->position.z);
      if (across < best) {
        wheel_part_elements[w] = e;
        best = across;
      }
    }
  }
}

void vehicle::build_frames() {
  switch (type) {
    case vehicle_type::hang_glider: build_hang_glider(); break;
    case vehicle_type::para_glider: build_para_glider(); break;
    case vehicle_type::ultra_light:
    case vehicle_type::glider:
    case vehicle_type::airplane: build_airplane(); break;
    case vehicle_type::trike: build_trike(); break;
    case vehicle_type::paraplane: build_paraplane(); break;
    case vehicle_type::autogyro: build_autogyro(); break;
    case vehicle_type::helicopter: build_helicopter(); break;
    case vehicle_type::balloon: build_balloon(); break;
    case vehicle_type::land: build_auto(); break;
    case vehicle_type::sub: build_sub(); break;
    // Boats have no case of their own, so a type without one is built as a boat too.
    default: build_boat(); break;
  }
}
