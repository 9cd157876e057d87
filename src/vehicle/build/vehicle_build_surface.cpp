// The frame builders of the surface vehicles: boats (and any type the loader does not know),
// submarines and land vehicles. Their default trees stand on the model's box: hull points,
// bumpers, keel and rudder wings, the motor, sails and hydrofoils of a boat; the four wheels of a
// car.
#include <algorithm>
#include <cmath>
#include <tuple>

#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/build/vehicle_build.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace vb = vehicle_build;
using vb::add;
using vb::quarter_turn;
using vb::set_control;

namespace {

// Weight, fuel and, for hulls, the speed of a wave as long as the hull.
void surface_values(vehicle& v, bool hull) {
  v.weight = 9.81f * v.mass;
  // A full tank: the environment step divides the fuel by fuel_time, so a new vehicle starts at a
  // fraction of 1.
  v.fuel = v.fuel_time;
  // This is sqrt(g * L / (2 * pi)): a hull of 10 m gives about 3.95 m/s. Land vehicles keep the
  // ref_speed they had.
  if (hull) v.ref_speed = std::sqrt(9.81f * v.boat_length / (2 * 3.1415927f));
}

// The motor of a hull or a car: the vehicle's engine, as strong as the vehicle is heavy.
element* surface_motor(vehicle& v, element* root, float x, float y, float z, float hp) {
  element* m = vb::add_engine(v, root, x, y, z);
  if (m) {
    m->prop_diam = v.prop_diam;
    // The weight has to be set by surface_values before a motor is built. Each of two motors gets
    // the full weight as its limit, not half of it.
    m->max_thrust = v.weight;
    m->motor_hp = hp;
  }
  return m;
}

// An upright wing under water: a keel, a skeg, a rudder.
element* hull_wing(element* root, const char* name, float x, float y, float z, float area, float cd0) {
  element* w = add(root, element_kind::wing, name, x, y, z);
  vb::turn(w, 0, 0, quarter_turn);
  if (w) {
    w->wing_alm = 0.5f;
    w->wing_cd0 = cd0;
    w->wing_sur = area;
    w->is_hydro = true;
  }
  return w;
}

element* drag_body(element* root, float x, float y, float z, float area, float cd0) {
  element* d = add(root, element_kind::drag, "body_drag", x, y, z);
  if (d) {
    d->wing_sur = area;
    d->wing_cd0 = cd0;
  }
  return d;
}

// Tow and hook points of a hull: where vehicle.cfg puts them (measured from the hull's base line
// and middle), else at three quarters of the length fore and aft, a quarter beam above the gear.
void hull_cable_points(vehicle& v, element* root, const vec3& high, const vec3& low, float cz) {
  // Reads main_gear_y, so the builder must have set it for this hull first. With a beam of 4 m the
  // default points lie 1 m above it.
  const float yg = v.main_gear_y + 0.25f * (high.x - low.x);
  // Three zeros mean that no point was given; a single coordinate other than 0 is enough to take
  // the configured point as a whole.
  const bool tow_given = v.cable_x != 0 || v.cable_y != 0 || v.cable_z != 0;
  const bool hook_given = v.hook_x != 0 || v.hook_y != 0 || v.hook_z != 0;
  // Subtracting boat_cgy and cz moves a height and a length from the model's measure into the
  // root's. The default height yg already has boat_cgy taken off, so only its z is shifted.
  v.tow_element = tow_given ? add(root, element_kind::cable, "tow_cable", v.cable_x, v.cable_y - v.boat_cgy, v.cable_z - cz)
                            : add(root, element_kind::cable, "tow_cable", 0, yg, 0.75f * high.z - cz);
  v.hook_element = hook_given ? add(root, element_kind::hook, "hook_cable", v.hook_x, v.hook_y - v.boat_cgy, v.hook_z - cz)
                              : add(root, element_kind::hook, "hook_cable", 0, yg, 0.75f * low.z - cz);
}

// A sail's lift slope reaches its greatest lift at the stall angle; the wing law takes no stall
// below 0.1 rad, nor does the slope.
element* sail(vehicle& v, element* root, const char* name, float y, float z, float area, float clmax, int code) {
  element* s = add(root, element_kind::wing, name, 0, y, z);
  vb::turn(s, 0, 0, quarter_turn);
  if (s) {
    s->wing_al0 = v.wing_al0;
    s->wing_alm = v.wing_alm;
    s->wing_cd0 = v.wing_cd0;
    s->wing_cdi = v.wing_cdi;
    s->wing_sur = area;
    // With clmax 1.2 and a stall angle of 0.3 rad the slope is 4 per radian. A stall angle of 0
    // counts as 0.1 and gives 12 instead of a division by zero.
    s->wing_cla = clmax / std::max(v.wing_alm, 0.1f);
    s->control = code;
  }
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Boats

void vehicle::build_boat() {
  // Comes first because the motors' thrust limit and the hydrofoils' area are both taken from the
  // weight.
  surface_values(*this, true);
  const bool rebuilt = vb::make_frames(*this, {});
  vec3 low, high;
  vb::model_box(*this, low, high);
  const float beam = high.x - low.x;
  // The wake and spray settings are renewed only along with the frames. A single hull passes 0 for
  // both, a catamaran a share of its beam.
  if (rebuilt) {
    const auto& services = g_vehicle_build_services;
    if (wake1 && services.set_wake_width) services.set_wake_width(*wake1, has_catamaran ? 0.35f * beam : 0);
    if (sprinkle1 && services.set_spray_spacing)
      services.set_spray_spacing(*sprinkle1, has_catamaran ? 0.85f * beam : 0);
  }
  // Raises a shallow hull until its depth is a quarter of the beam, or a tenth for a catamaran. A
  // single hull 4 m wide with boat_alt 0.6 gets a lift of 0.4 and a depth of 1; with boat_alt 1.5
  // the lift is 0 and the depth stays 1.5.
  const float lift = std::max(0.0f, (has_catamaran ? 0.1f : 0.25f) * beam - boat_alt);
  hull_depth = boat_alt + lift;
  // A vehicle made of components keeps its body frame and gear height as they are and gets no
  // default tree, only its profile.
  if (component_count > 0) {
    load_profile();
    return;
  }
  const float cx = 0.5f * (low.x + high.x), cz = 0.5f * (low.z + high.z);
  // Puts the middle of the box at z = 0 and the base line at lift - boat_cgy. The elements below
  // are placed with the same cz, so the two must change together.
  if (body_frame) body_frame->set_position(0, lift - boat_cgy, -cz);
  main_gear_y = boat_alt - boat_cgy;
  // A tree that already exists is kept. The body position and gear height above are assigned, not
  // added to, so building again does not make them drift.
  if (root_element) {
    load_profile();
    return;
  }

  element* root = vb::new_root(*this);
  // Heights: the base line, the hull's middle, the deck.
  const float yk = -boat_cgy, ya = yk + 0.5f * hull_depth, yt = high.y - boat_cgy;
  // With hydro_alt 2 and boat_alt 0.5 this is 1.5, and the keel, rudder and motor are set that
  // much lower so that they stay under water when the hull rises. Without foils it is 0 and they
  // sit on the base line.
  const float foils = hydro_cruise != 0 ? hydro_alt - boat_alt : 0;  // the hull rides this high on them
  const float x0 = low.x - cx, x1 = high.x - cx, z0 = low.z - cz, z1 = high.z - cz;
  // On a beam of 8 m the two hulls stand 3 m either side of the middle. A single hull uses the
  // same values for its narrower points towards bow and stern.
  const float xl = 0.75f * x0, xr = 0.75f * x1;  // the hulls of a catamaran
  auto point = [root](float x, float y, float z) { add(root, element_kind::point, "body_point", x, y, z); };
  // A single hull gets a ring of eight points at half its depth and three along the base line. A
  // catamaran gets five at half depth along each hull and none on the base line.
  if (!has_catamaran) {
    point(x0, ya, 0);
    point(x1, ya, 0);
    point(0, ya, z0);
    point(0, ya, z1);
    point(xl, ya, 0.5f * z0);
    point(xr, ya, 0.5f * z0);
    point(xl, ya, 0.5f * z1);
    point(xr, ya, 0.5f * z1);
    point(0, yk, 0);
    point(0, yk, 0.5f * z0);
    point(0, yk, 0.5f * z1);
  } else {
    point(xl, ya, 0);
    point(xr, ya, 0);
    point(xl, ya, z0);
    point(xl, ya, z1);
    point(xr, ya, z0);
    point(xr, ya, z1);
    point(xl, ya, 0.5f * z0);
    point(xr, ya, 0.5f * z0);
    point(xl, ya, 0.5f * z1);
    point(xr, ya, 0.5f * z1);
  }
  point(x0, yt, z0);
  point(x1, yt, z0);
  point(x0, yt, z1);
  point(x1, yt, z1);
  // Bumpers are placed in the model's measure, so the offsets carry them into the root's, with the
  // height taken from the top of the hull's depth.
  add_bumper_points(-cx, hull_depth - boat_cgy, -cz);
  if (root) root->set_contact_springs_by_size(mass, 0.2f * hull_depth, hull_depth, 7);

  // Each hull: a rudder astern, a keel amidships, and its windage above the water.
  auto hull = [&](float x, float share, element*& rudder_slot, element*& keel_slot, element*& windage_slot) {
    // The rudder's area does not depend on the share: two hulls together have twice the rudder of
    // one, while their keels and windage add up to the same area as a single hull's.
    rudder_slot = hull_wing(root, "vert_stab", x, yk - foils, z0, 0.1f * body_area, body_cd);
    keel_slot = hull_wing(root, "vert_body", x, yk - foils, 0, share * body_area, body_cd);
    // As ya is half a depth above the base line, the windage acts two and a half depths above it.
    windage_slot = drag_body(root, x, ya + 2 * hull_depth, 0, share * body_area, 1);
  };
  if (!has_catamaran) {
    hull(0, 1, vert_stab, vert_body, horiz_body);
  } else {
    hull(xl, 0.5f, vert_stab, vert_body, horiz_body);
    hull(xr, 0.5f, vert_stab2, vert_body2, horiz_body2);
  }

  if (has_engine) {
    if (twin_engines) {
      // Here motor_hp counts per propeller: 100 hp with four propellers gives each of the two
      // motors 200. The single motor below takes motor_hp as it is, whatever num_props says.
      const float hp = 0.5f * motor_hp * static_cast<float>(num_props);
      engine2 = surface_motor(*this, root, 0.25f * beam, yk - foils, z0, hp);
      engine3 = surface_motor(*this, root, -0.25f * beam, yk - foils, z0, hp);
    } else {
      engine1 = surface_motor(*this, root, 0, yk - foils, z0, motor_hp);
    }
  }

  if (has_sails) {
    const float y = 0.5f * high.y;
    main_sail_element = sail(*this, root, "main_sail", y, 0.25f * z0, sur_sailb, clmax_sailb, control_code::main);
    jib_element = sail(*this, root, "jib_sail", y, 0.5f * z1, sur_sails, clmax_sails, control_code::jib);
    element* spin = add(root, element_kind::drag, "spin_sail", 0, y, 0.25f * z1);
    // The spinnaker's element is put in the tree even when the sail is not set; it is then only
    // disabled.
    if (spin) {
      spin->wing_cd0 = 1;
      spin->control = control_code::spin;
      spin->wing_sur = sur_spin;
      spin->enabled = spinnaker != 0;
    }
    spinnaker_element = spin;
  } else {
    // A boat without sails uses this slot for a plain drag body at the origin, with the whole body
    // area.
    horiz_stab = drag_body(root, 0, 0, 0, body_area, 1);
  }

  if (hydro_cruise != 0) {
    // Foils that carry the boat's weight at its cruising speed (5 knots at least).
    const float v = std::max(hydro_cruise, 5.0f) / 1.945f;
    // Each of the four foils gets this area. At 20000 N and 10 m/s it is 0.2 square metres, and in
    // water of 1000 kg per cubic metre the four together carry the weight at a lift coefficient of
    // 0.5.
    const float area = weight / (1000 * v * v);
    // The stern pair is raised and the bow pair lowered by this much. A size of 10 m and an angle
    // of 0.05 give 0.25 each, half a metre in all, so riding level on the foils tilts the bow up.
    const float rise = 0.5f * hydro_angle * size;
    const struct {
      float x, y, z, roll, al0;
    } foil[] = {
        {low.x, ya - foils + rise, z0, -0.2f, 0.05f},
        {high.x, ya - foils + rise, z0, 0.2f, 0.05f},
        {low.x, ya - foils - rise, z1, -0.2f, 0.1f},
        {high.x, ya - foils - rise, z1, 0.2f, 0.1f},
    };
    for (const auto& f : foil) {
      element* w = add(root, element_kind::wing, "hydro_wing", f.x, f.y, f.z);
      // The two sides roll by opposite angles, so the foils of a pair are mirror images.
      vb::turn(w, 0, 0, f.roll);
      if (!w) continue;
      w->is_hydro = true;
      w->wing_alm = 0.5f;
      w->wing_cd0 = 0.01f;
      w->wing_sur = area;
      w->wing_al0 = f.al0;
    }
  }

  hull_cable_points(*this, root, high, low, cz);
  crew_mass_element = add(root, element_kind::mass, "crew_mass", 0, 0, 0);
  if (crew_mass_element) {
    crew_mass_element->mass = crew_mass;
    crew_mass_element->generated = true;
  }

  // The three loops run over both the single and the double slots, so one piece of code serves one
  // or two hulls and one or two motors.
  for (element* e : {vert_body, vert_body2}) set_control(e, control_code::hull);
  for (element* e : {vert_stab, vert_stab2}) set_control(e, control_code::rudder);
  for (element* e : {engine1, engine2, engine3}) set_control(e, attach_props ? control_code::vector : control_code::engine);
  load_profile();
}

// ---------------------------------------------------------------------------------------------
// Submarines

void vehicle::build_sub() {
  surface_values(*this, true);
  vb::make_frames(*this, {});
  vec3 low, high;
  vb::model_box(*this, low, high);
  const float lift = std::max(0.0f, 0.25f * (high.x - low.x) - boat_alt);
  hull_depth = boat_alt + lift;
  // Conditions are nested here instead of returning early, so the profile at the end is loaded on
  // every path.
  if (component_count == 0) {
    const float cx = 0.5f * (low.x + high.x), cz = 0.5f * (low.z + high.z);
    if (body_frame) body_frame->set_position(0, lift - boat_cgy, -cz);
    main_gear_y = boat_alt - boat_cgy;
    if (!root_element) {
      element* root = vb::new_root(*this);
      const float x0 = low.x - cx, x1 = high.x - cx, z0 = low.z - cz, z1 = high.z - cz;
      const float y1 = boat_alt - boat_cgy, y2 = high.y - boat_cgy;
      // Eight points around the hull at boat_alt above the base line, then the four top corners.
      // The ballast loop below counts to twelve, so a change in their number must be made there
      // too.
      const vec3 points[] = {
          {x0, y1, 0},           {x1, y1, 0},           {0, y1, z0},           {0, y1, z1},
          {0.75f * x0, y1, 0.5f * z0}, {0.75f * x1, y1, 0.5f * z0}, {0.75f * x0, y1, 0.5f * z1},
          {0.75f * x1, y1, 0.5f * z1}, {x0, y2, z0},          {x1, y2, z0},          {x0, y2, z1},
          {x1, y2, z1},
      };
      // These have to be the first children of the root, because the ballast loop finds them by
      // position and not by name.
      for (const vec3& p : points) add(root, element_kind::point, "body_point", p.x, p.y, p.z);
      add_bumper_points(-cx, y1, -cz);
      if (root) root->set_contact_springs_by_size(mass, 0.2f * hull_depth, hull_depth, 8);

      vert_stab = hull_wing(root, "vert_stab", 0, 0, z0, 0.1f * body_area, body_cd);
      vert_body = hull_wing(root, "vert_body", 0, 0, 0, body_area, body_cd);
      // The diving planes lie flat at the hull's middle height.
      const float yh = 0.5f * (high.y + low.y) - boat_cgy;
      // Unlike the upright wings these are not turned, which leaves them flat. The slot is written
      // even when no element was made, so it cannot keep an old pointer.
      for (auto [slot, name, z, area] : {std::tuple{&horiz_stab, "horiz_stab", z0, 0.1f * body_area},
                                         std::tuple{&horiz_body, "horiz_body", 0.0f, body_area}}) {
        element* w = add(root, element_kind::wing, name, 0, yh, z);
        if (w) {
          w->wing_sur = area;
          w->is_hydro = true;
        }
        *slot = w;
      }
      if (has_engine) engine1 = surface_motor(*this, root, 0, -boat_cgy, z0, motor_hp);
      hull_cable_points(*this, root, high, low, cz);

      // Only the stern surfaces get a steering code here; the two body wings are given none.
      set_control(vert_stab, control_code::rudder);
      set_control(horiz_stab, control_code::elevator);
      set_control(engine1, attach_props ? control_code::vector : control_code::engine);
      // The twelve hull points take on and let out the ballast.
      int n = 0;
      // Stops at twelve so that the bumpers, wings and motor added later do not become ballast,
      // and sooner if the root has fewer children.
      for (element* e = root ? root->first_child : nullptr; e && n < 12; e = e->next_sibling, ++n) {
        e->radius = boat_alt;
        e->control = control_code::ballast;
      }
    }
  }
  load_profile();
}

// ---------------------------------------------------------------------------------------------
// Land vehicles

void vehicle::build_auto() {
  surface_values(*this, false);
  vb::make_frames(*this, {});
  // The body frame centres the reference model; the gear keeps its place on the model.
  const frame* reference = component_count > 0 ? components[0] : model;
  const vec3 ref_low = reference ? reference->box_min : vec3{0, 0, 0};
  const vec3 ref_high = reference ? reference->box_max : vec3{0, 0, 0};
  const float a = 0.5f * (ref_low.y + ref_high.y) + boat_cgy, b = 0.5f * (ref_low.z + ref_high.z);
  if (body_frame) {
    // The shift must be taken before the frame is moved. With the frame at 0 and a = 0.6, dy is
    // -0.6 and a gear at 0.1 goes to -0.5; a frame already in place gives 0, so the gear is not
    // shifted twice.
    const float dy = -a - body_frame->get_local_y(), dz = -b - body_frame->get_local_z();
    body_frame->set_position(0, -a, -b);
    main_gear_y += dy;
    nose_gear_y += dy;
    main_gear_z += dz;
    nose_gear_z += dz;
  }
  // An existing tree keeps its elements and only has its wheels bound to the model's parts again.
  // The clamp keeps a bad count inside the array.
  if (root_element) {
    bind_wheel_parts(elements, std::clamp(element_count, 0, max_elements));
    return;
  }

  element* root = vb::new_root(*this);
  vec3 low, high;
  vb::model_box(*this, low, high);
  const float gx = main_gear_x;
  gear_left = add(root, element_kind::wheel, "main_gear", -gx, main_gear_y, main_gear_z);
  gear_right = add(root, element_kind::wheel, "main_gear", gx, main_gear_y, main_gear_z);
  // The front track is the rear's.
  gear_nose = add(root, element_kind::wheel, "nose_gear", -gx, nose_gear_y, nose_gear_z);
  gear_nose2 = add(root, element_kind::wheel, "nose_gear", gx, nose_gear_y, nose_gear_z);
  const float yb = 0.5f * (high.y - low.y);
  // Four body points above the axles, at three quarters of the half track, so they lie inside the
  // wheels.
  for (const float z : {main_gear_z, nose_gear_z})
    for (const float x : {-0.75f * gx, 0.75f * gx}) add(root, element_kind::point, "body_point", x, yb, z);
  add_bumper_points(0, yb, 0);
  if (root) root->set_contact_springs(mass, 0.2f * boat_alt, has_floats != 0);

  if (engine_type == motor_kind::amphib) {
    if (root) root->set_contact_springs_by_size(mass, 0.2f * boat_alt, boat_alt, 4);
    element* keel = add(root, element_kind::wing, "vert_body", 0, 0, 0);
    vb::turn(keel, 0, 0, quarter_turn);
    if (keel) {
      keel->wing_sur = body_area;
      keel->wing_cd0 = body_cd;
      keel->is_hydro = true;
    }
    element* rudder_wing = add(root, element_kind::wing, "vert_stab", 0, 0, low.z);
    vb::turn(rudder_wing, 0, 0, quarter_turn);
    if (rudder_wing) {
      rudder_wing->wing_sur = 0.1f * body_area;
      rudder_wing->is_hydro = true;
    }
    // The slot holds the rudder, not the keel: the rudder code goes to the rudder.
    vert_body = rudder_wing;
  } else {
    // Other land vehicles have a drag body at the rear in this slot, and it receives the rudder
    // code below just as the amphibian's rudder does.
    vert_body = drag_body(root, 0, 0, low.z, body_area, body_cd);
  }
  if (has_engine) engine1 = surface_motor(*this, root, 0, main_gear_y, main_gear_z, motor_hp);
  const bool tow_given = cable_x != 0 || cable_y != 0 || cable_z != 0;
  const bool hook_given = hook_x != 0 || hook_y != 0 || hook_z != 0;
  // Given points are used unshifted here, whereas a hull's are moved by boat_cgy and cz.
  tow_element = tow_given ? add(root, element_kind::cable, "tow_cable", cable_x, cable_y, cable_z)
                          : add(root, element_kind::cable, "tow_cable", 0, 0, 0.75f * high.z);
  hook_element = hook_given ? add(root, element_kind::hook, "hook_cable", hook_x, hook_y, hook_z)
                            : add(root, element_kind::hook, "hook_cable", 0, 0, 0.75f * low.z);

  // The front wheels steer and the rear ones brake.
  for (element* e : {gear_nose, gear_nose2}) set_control(e, control_code::steer);
  set_control(vert_body, control_code::rudder);
  set_control(engine1, control_code::engine);
  for (element* e : {gear_left, gear_right}) set_control(e, control_code::brake);

  // The elements were only just placed, so the world transforms are refreshed before the wheels
  // are bound to parts of the model.
  if (root) root->update_world();
  if (mass_frame) mass_frame->update_world();
  element* const wheels[] = {gear_nose, gear_nose2, gear_left, gear_right};
  bind_wheel_parts(wheels, 4);
}
