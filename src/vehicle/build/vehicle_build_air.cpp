// The frame builders of aircraft and balloons: hang gliders and trikes, para gliders and
// paraplanes, fixed wings (ultralight, glider, airplane), autogyros and helicopters, balloons.
// Their default trees come from vehicle.cfg: wing span and area, gear, rotor, envelope; only the
// fixed wings and the balloon read the model's box.
#include <algorithm>
#include <cmath>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "vehicle/build/vehicle_build.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"

namespace vb = vehicle_build;
using vb::add;
using vb::quarter_turn;
using vb::set_control;

namespace {

constexpr float pi = 3.1415927f;

bool is_rotorcraft(const vehicle& v) { return v.type == vehicle_type::autogyro || v.type == vehicle_type::helicopter; }

// Set at every call: weight, fuel, the weight-shift flag, the rotor disc as the lifting area and
// the slowest flying speed (a balloon has none; nor has a vehicle without lifting area).
void flying_values(vehicle& v) {
  v.weight = v.mass * 9.81f;
  v.fuel = v.fuel_time;
  if (v.type == vehicle_type::hang_glider || v.type == vehicle_type::trike) v.weight_shift = 1;
  if (is_rotorcraft(v)) v.wing_sur = pi * v.rotor_radius * v.rotor_radius;
  if (v.type != vehicle_type::balloon && v.wing_sur > 0) v.ref_speed = std::sqrt(v.weight / (0.6f * v.wing_sur));
}

// A root with the vehicle's mass turning alike about its three axes.
element* round_root(vehicle& v, float inertia) {
  element* root = vb::new_root(v);
  if (root) {
    root->mass = v.mass;
    root->i_xx = root->i_yy = root->i_zz = inertia;
  }
  return root;
}

// Wheels, or skids with floats or skids; a rotorcraft has a tail wheel or skid as well.
void landing_gear(vehicle& v, element* root) {
  const float gx = v.main_gear_x, gy = v.main_gear_y, gz = v.main_gear_z, ny = v.nose_gear_y, nz = v.nose_gear_z;
  const float r = v.rotor_radius;
  if (v.has_skids || v.has_floats) {
    if (is_rotorcraft(v)) add(root, element_kind::point, "tail_skid", 0, 0, -r);
    for (const vec3& p : {vec3{-gx, gy, gz}, vec3{gx, gy, gz}, vec3{-gx, ny, nz}, vec3{gx, ny, nz}})
      add(root, element_kind::point, "main_skid", p.x, p.y, p.z);
    return;
  }
  v.gear_left = add(root, element_kind::wheel, "main_gear", -gx, gy, gz);
  v.gear_right = add(root, element_kind::wheel, "main_gear", gx, gy, gz);
  v.gear_nose = add(root, element_kind::wheel, "nose_gear", 0, ny, nz);
  if (is_rotorcraft(v)) add(root, element_kind::wheel, "tail_wheel", 0, 0, -r);
}

void bumpers_and_springs(vehicle& v, element* root) {
  v.add_bumper_points(0, 0, 0);
  if (root) root->set_contact_springs(v.mass, 0.1f, v.has_floats != 0);
}

// The wing settings of vehicle.cfg, with a share of its area.
void wing_set(element* w, const vehicle& v, float share, float al0) {
  if (!w) return;
  w->wing_al0 = al0;
  w->wing_alm = v.wing_alm;
  w->wing_cd0 = v.wing_cd0;
  w->wing_cdi = v.wing_cdi;
  w->wing_cla = v.wing_cla;
  w->wing_sur = share * v.wing_sur;
}

element* add_wing(element* parent, const char* name, float x, float y, float z, const vehicle& v, float share,
                  float al0) {
  element* w = add(parent, element_kind::wing, name, x, y, z);
  wing_set(w, v, share, al0);
  return w;
}

// The engine of vehicle.cfg at the root's origin, in engine1.
void motor_set(vehicle& v, element* root) {
  if (!v.has_engine) return;
  element* m = vb::add_engine(v, root, 0, 0, 0);
  if (m) {
    m->motor_hp = v.motor_hp;
    m->prop_diam = v.prop_diam;
    m->max_thrust = v.max_thrust;
    m->max_altitude = v.max_altitude;
    m->num_props = v.num_props;
    m->control = control_code::engine;
  }
  v.engine1 = m;
}

// A rotor's blades of the given radius and chord, with the rotor settings of vehicle.cfg.
void blades(element* rotor, const vehicle& v, float radius, float chord) {
  if (!rotor) return;
  rotor->r_blade = radius;
  rotor->c_blade = chord;
  rotor->wing_cla = v.rotor_cla;
  rotor->wing_cd0 = v.rotor_cd0;
  rotor->wing_cdi = v.rotor_cdi;
  rotor->wing_al0 = v.rotor_al0;
  rotor->num_blades = v.num_blades;
}

void add_cable_points(vehicle& v, element* root, const vec3& tow, const vec3& hook) {
  v.tow_element = add(root, element_kind::cable, "tow_cable", tow.x, tow.y, tow.z);
  v.hook_element = add(root, element_kind::hook, "hook_cable", hook.x, hook.y, hook.z);
}

// The front wheel steers on the nose, or trails as a tail wheel; the main wheels brake.
void gear_codes(vehicle& v) {
  set_control(v.gear_nose, v.nose_gear_z > 0 ? control_code::nosew : control_code::tailw);
  set_control(v.gear_left, control_code::brake);
  set_control(v.gear_right, control_code::brake);
}

// Hang glider and trike: the pilot shifts his weight against the control bar, which carries the
// wing and the tail.
void build_weight_shift(vehicle& v, bool hang_glider) {
  flying_values(v);
  const float s = v.wing_span, h = v.wing_height;
  vb::frame_layout frames;
  if (hang_glider) frames = {h, true, true, false};
  vb::make_frames(v, frames);
  if (v.root_element) return;

  element* root = round_root(v, v.mass * s * s / 16);
  landing_gear(v, root);
  bumpers_and_springs(v, root);
  element* bar = add(root, element_kind::frame, "control_bar", 0, h, 0.25f * h);
  set_control(bar, control_code::weight);
  v.frame_element = bar;
  for (const vec3& p : {vec3{-0.5f * s, 0, -0.1f * s}, vec3{0.5f * s, 0, -0.1f * s}, vec3{0, 0, -0.2f * s},
                        vec3{0, 0, 0.15f * s}, vec3{0, h, 0}})
    add(bar, element_kind::point, "body_point", p.x, p.y, p.z);
  // Each half wing answers the other side's code.
  v.wing_left = add_wing(bar, "left_wing", -0.25f * s, 0, 0, v, 0.5f, v.wing_al0);
  v.wing_right = add_wing(bar, "right_wing", 0.25f * s, 0, 0, v, 0.5f, v.wing_al0);
  vb::turn(v.wing_left, -0.25f, 0, 0);
  vb::turn(v.wing_right, 0.25f, 0, 0);
  for (element* w : {v.wing_left, v.wing_right})
    if (w) w->positive_cl = true;
  set_control(v.wing_left, control_code::wingr);
  set_control(v.wing_right, control_code::wingl);
  v.horiz_stab = add_wing(bar, "horiz_stab", 0, 0, -s, v, 0.1f, 0);
  set_control(v.horiz_stab, control_code::canard);
  v.vert_stab = add_wing(bar, "vert_stab", 0, 0, -0.5f * s, v, 0.1f, 0);
  vb::turn(v.vert_stab, 0, 0, quarter_turn);
  motor_set(v, root);
  add_cable_points(v, root, {v.cable_x, v.cable_y, v.cable_z}, {v.hook_x, v.hook_y, v.hook_z});
  gear_codes(v);
}

// Para glider and paraplane: a canopy on its lines above the pilot.
void build_canopy(vehicle& v, bool para_glider) {
  flying_values(v);
  const float s = v.wing_span;
  vb::frame_layout frames;
  if (para_glider) frames = {0, false, true, true};
  vb::make_frames(v, frames);
  if (v.root_element) return;

  element* root = round_root(v, v.mass * s * s / 16);
  landing_gear(v, root);
  add(root, element_kind::point, "harness", 0, -v.nose_gear_y, 0);
  bumpers_and_springs(v, root);
  element* canopy = add(root, element_kind::frame, "canopy", 0, s, -0.1f * s);
  set_control(canopy, control_code::parawing);
  v.frame_element = canopy;
  v.wing_left = add_wing(canopy, "left_wing", -0.25f * s, 0, 0, v, 0.5f, v.wing_al0);
  v.wing_right = add_wing(canopy, "right_wing", 0.25f * s, 0, 0, v, 0.5f, v.wing_al0);
  vb::turn(v.wing_left, 0, 0, 0.5f);
  vb::turn(v.wing_right, 0, 0, -0.5f);
  set_control(v.wing_left, control_code::wingr);
  set_control(v.wing_right, control_code::wingl);
  element* middle = add_wing(canopy, "middle_wing", 0, 0, 0, v, 0.5f, v.wing_al0);
  for (element* w : {v.wing_left, v.wing_right, middle})
    if (w) w->positive_cl = true;
  v.horiz_stab = middle;
  v.vert_stab = add_wing(root, "vert_stab", 0, 0, -0.25f * s, v, 0.1f, 0);
  vb::turn(v.vert_stab, 0, 0, quarter_turn);
  // The tail plane takes the slot from the middle wing.
  v.horiz_stab = add_wing(root, "horiz_stab", 0, 0, -0.25f * s, v, 0.1f, 0);
  motor_set(v, root);
  add_cable_points(v, root, {v.cable_x, v.cable_y, v.cable_z}, {v.hook_x, v.hook_y, v.hook_z});
  gear_codes(v);
}

// Autogyro and helicopter: the main rotor lifts, a small tail steadies; the helicopter drives
// its rotor and holds its torque with a tail rotor, the autogyro's rotor turns in the airflow.
void build_rotorcraft(vehicle& v, bool helicopter) {
  flying_values(v);
  vb::make_frames(v, {});
  if (v.root_element) return;

  const float r = v.rotor_radius;
  element* root = round_root(v, v.mass * r * r / 4);
  landing_gear(v, root);
  bumpers_and_springs(v, root);
  element* rotor = add(root, element_kind::mrotor, "main_rotor", 0, v.rotor_height, 0);
  blades(rotor, v, r, v.rotor_chord);
  if (rotor) {
    rotor->i_yy = v.rotor_mass * r * r / 3;
    rotor->control = control_code::mrotor;
    if (helicopter) {
      rotor->rotor_powered = true;
      rotor->rotor_ccw = v.ccw_rotor != 0;
      rotor->fuel_left = v.fuel;
      rotor->fuel_time = v.fuel_time;
      rotor->motor_hp = v.motor_hp;
      rotor->max_altitude = v.max_altitude;
    }
  }
  v.main_rotor = rotor;
  for (const vec3& p : {vec3{-r, 0, 0}, vec3{r, 0, 0}, vec3{0, 0, -r}, vec3{0, 0, r}})
    add(rotor, element_kind::point, "rotor_point", p.x, p.y, p.z);
  auto tail_surface = [&](const char* name) {
    element* w = add(root, element_kind::wing, name, 0, 0, -r);
    if (w) {
      w->wing_al0 = 0;
      w->wing_alm = helicopter ? 0.5f : 1;
      w->wing_cd0 = v.wing_cd0;
      w->wing_cdi = v.wing_cdi;
      w->wing_cla = v.wing_cla;
      w->wing_sur = r * v.rotor_chord;
    }
    return w;
  };
  v.horiz_stab = tail_surface("horiz_stab");
  v.vert_stab = tail_surface("vert_stab");
  vb::turn(v.vert_stab, 0, 0, quarter_turn);
  if (!helicopter) set_control(v.vert_stab, control_code::rudder);
  element* drag = add(root, element_kind::drag, "body_drag", 0, 0, 0);
  if (drag) {
    drag->wing_sur = v.body_area;
    drag->wing_cd0 = v.body_cd;
  }
  v.vert_body = drag;
  if (helicopter) {
    element* tail = add(root, element_kind::trotor, "tail_rotor", 0, 0, -r);
    vb::turn(tail, -quarter_turn, 0, 0);
    blades(tail, v, 0.2f * r, 0.5f * v.rotor_chord);
    set_control(tail, control_code::trotor);
    v.tail_rotor = tail;
  } else {
    motor_set(v, root);
  }
  add_cable_points(v, root, {v.cable_x, v.cable_y, v.cable_z}, {v.hook_x, v.hook_y, v.hook_z});
  gear_codes(v);
}

}  // namespace

void vehicle::build_hang_glider() { build_weight_shift(*this, true); }
void vehicle::build_trike() { build_weight_shift(*this, false); }
void vehicle::build_para_glider() { build_canopy(*this, true); }
void vehicle::build_paraplane() { build_canopy(*this, false); }
void vehicle::build_autogyro() { build_rotorcraft(*this, false); }
void vehicle::build_helicopter() { build_rotorcraft(*this, true); }

// ---------------------------------------------------------------------------------------------
// Ultralight, glider and airplane

void vehicle::build_airplane() {
  flying_values(*this);
  vb::make_frames(*this, {});
  vec3 low, high;
  vb::model_box(*this, low, high);
  if (root_element) {
    // A tree of its own sets the automatic pilot's gain, while vehicle.cfg leaves it at 1, by how
    // much harder the tree turns than a box of the model's size would.
    if (auto_pilot_gain != 1) return;
    const float ex = std::max(high.x - low.x, 1.0f), ey = std::max(high.y - low.y, 1.0f),
                ez = std::max(high.z - low.z, 1.0f);
    const element& r = *root_element;
    const float f = r.i_xx / (r.mass * (ey + ez) * (ey + ez) / 12);
    const float g = r.i_yy / (r.mass * (ez + ex) * (ez + ex) / 12);
    const float gain = std::max(std::min(f, g), 0.1f);
    if (std::isfinite(gain)) {
      auto_pilot_gain = gain;
    } else {
      g_app.log_message("vehicles\\%.40s: the root element has no mass; the automatic pilot's gain stays 1", name);
    }
    return;
  }

  element* root = vb::new_root(*this);
  const float s = wing_span, a = wing_sur;
  for (const vec3& p : {vec3{low.x, 0, 0}, vec3{high.x, 0, 0}, vec3{0, 0, low.z}, vec3{0, 0, high.z},
                        vec3{0, high.y, low.z}})
    add(root, element_kind::point, "body_point", p.x, p.y, p.z);
  landing_gear(*this, root);
  if (has_floats) {
    // A keel under the floats, and a water rudder at the nose that steers as the front wheel would.
    auto float_fin = [&](const char* fin_name, float y, float z, float share) {
      element* w = add(root, element_kind::wing, fin_name, 0, y, z);
      vb::turn(w, 0, 0, quarter_turn);
      if (w) {
        w->wing_sur = share * a;
        w->wing_cd0 = 0.01f;
        w->is_hydro = true;
      }
      return w;
    };
    vert_body = float_fin("vert_body", main_gear_y, main_gear_z, 0.01f);
    gear_nose = float_fin("vert_stab", nose_gear_y, nose_gear_z, 0.001f);
  }
  bumpers_and_springs(*this, root);

  wing_left = add_wing(root, "left_wing", -0.25f * s, 0, 0, *this, 0.5f, wing_al0);
  wing_right = add_wing(root, "right_wing", 0.25f * s, 0, 0, *this, 0.5f, wing_al0);
  vb::turn(wing_left, 0, 0, -wing_dihedral);
  vb::turn(wing_right, 0, 0, wing_dihedral);
  set_control(wing_left, control_code::wingl);
  set_control(wing_right, control_code::wingr);
  const float tail = std::min(low.z, -0.5f * s);
  horiz_stab = add_wing(root, "horiz_stab", 0, 0, tail, *this, 0.2f, 0);
  vert_stab = add_wing(root, "vert_stab", 0, 0, tail, *this, 0.2f, 0);
  vb::turn(vert_stab, 0, 0, quarter_turn);
  for (element* w : {horiz_stab, vert_stab})
    if (w) w->prop_wash = 0.5f;
  set_control(horiz_stab, control_code::elevator);
  set_control(vert_stab, control_code::rudder);
  element* fin_area = add(root, element_kind::wing, "vert_area", 0, 0, 0);
  vb::turn(fin_area, 0, 0, quarter_turn);
  if (fin_area) {
    fin_area->wing_al0 = 0;
    fin_area->wing_alm = 1;
    fin_area->wing_cd0 = 0;
    fin_area->wing_cdi = 1;
    fin_area->wing_cla = 2.5f;
    fin_area->wing_sur = 0.5f * a;
  }
  vert_body = fin_area;

  if (has_engine && twin_engines) {
    const float e = 0.25f * (high.x - low.x);
    const float props = static_cast<float>(num_props);
    for (auto [slot, x] : {std::pair{&engine2, e}, std::pair{&engine3, -e}}) {
      element* m = vb::add_engine(*this, root, x, 0, 0);
      if (m) {
        m->motor_hp = 0.5f * motor_hp * props;
        m->prop_diam = prop_diam;
        m->max_thrust = 0.5f * max_thrust * props;
        m->max_altitude = max_altitude;
      }
      *slot = m;
    }
  } else {
    motor_set(*this, root);
    if (engine1) {
      engine1->prop_wash = 1;
      if (has_vector) engine1->control = control_code::vector;
    }
  }

  const bool tow_given = cable_x != 0 || cable_y != 0 || cable_z != 0;
  const bool hook_given = hook_x != 0 || hook_y != 0 || hook_z != 0;
  add_cable_points(*this, root, tow_given ? vec3{cable_x, cable_y, cable_z} : vec3{0, 0.5f * main_gear_y, 0.75f * high.z},
               hook_given ? vec3{hook_x, hook_y, hook_z} : vec3{0, 0.5f * main_gear_y, 0.75f * low.z});
  gear_codes(*this);
}

// ---------------------------------------------------------------------------------------------
// Balloons

void vehicle::build_balloon() {
  flying_values(*this);
  vb::make_frames(*this, {});
  if (root_element) return;

  vec3 low, high;
  vb::model_box(*this, low, high);
  element* root = round_root(*this, mass * size * size / 16);
  // The basket and envelope stand on the box's corners.
  for (const float y : {low.y, high.y})
    for (const float z : {low.z, high.z})
      for (const float x : {low.x, high.x}) add(root, element_kind::point, "body_point", x, y, z);
  add_bumper_points(0, 0, 0);
  if (root) root->set_contact_springs(is_hot_air ? mass : 0.1f * mass, 0.2f, has_floats != 0);

  auto surface = [&](const char* surface_name, float z, float area, bool upright) {
    element* w = add(root, element_kind::wing, surface_name, 0, 0, z);
    if (upright) vb::turn(w, 0, 0, quarter_turn);
    if (w) w->wing_sur = area;
    return w;
  };
  if (is_hot_air) {
    vert_stab = surface("vert_stab", wing_span, 0.1f * body_area, true);
    set_control(vert_stab, control_code::rudder);
  } else {
    vert_stab = surface("vert_stab", low.z, 0.1f * body_area, true);
    set_control(vert_stab, control_code::rudder);
    vert_body = surface("vert_body", 0, body_area, true);
    horiz_stab = surface("horiz_stab", low.z, 0.1f * body_area, false);
    set_control(horiz_stab, control_code::elevator);
    horiz_body = surface("horiz_body", 0, body_area, false);
  }
  element* envelope = add(root, element_kind::balloon, "horiz_body", 0, 0.5f * (high.y - low.y), 0);
  if (envelope) {
    envelope->wing_sur = body_area;
    envelope->wing_cd0 = body_cd;
    envelope->temp_gas = body_temp;
    envelope->volume = volume;
    envelope->broken_volume = 0.25f * volume;
    envelope->input_rate = input_rate;
    envelope->output_rate = output_rate;
    envelope->fuel_left = fuel;
    envelope->is_hot_air = is_hot_air != 0;
    envelope->control = control_code::flow;
  }
  horiz_body = envelope;
  if (has_engine) {
    element* m = vb::add_engine(*this, root, 0, 0, low.z);
    if (m) {
      m->motor_hp = motor_hp;
      m->max_thrust = weight;
      m->control = control_code::engine;
    }
    engine1 = m;
  }
  add_cable_points(*this, root, {cable_x, cable_y, cable_z}, {hook_x, hook_y, hook_z});
}
