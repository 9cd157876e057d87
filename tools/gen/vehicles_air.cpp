// The sample car (land form of parts.cfg, four road wheels, the front pair steered), the
// trainer aeroplane with retractable gear, a single-seat attack jet whose two exhausts glow and
// trail smoke, the helicopter and the autogyro, whose elements.cfg
// gives it its own element tree. Each folder is made from one description, so that its model
// and the positions in its configuration files agree. Model coordinates: metres, y up, the nose
// towards +z; the aircraft's origin is their centre of gravity.
#include <cmath>

#include "vehicle_kit.h"
#include "vehicles.h"

namespace tool {

namespace {

constexpr double pi = kit_pi;

// A rounded-rectangle section at z: half width w, from y0 to y1.
std::vector<vec3> rounded_section(double z, double w, double y0, double y1, double round = 0.35) {
  std::vector<vec3> ring;
  const int n = 20;
  double yc = 0.5 * (y0 + y1), hh = 0.5 * (y1 - y0);
  for (int k = 0; k < n; ++k) {
    double a = 2 * pi * k / n, c = std::cos(a), s = std::sin(a);
    ring.push_back({w * (c < 0 ? -1 : 1) * std::pow(std::fabs(c), round),
                    yc + hh * (s < 0 ? -1 : 1) * std::pow(std::fabs(s), round), z});
  }
  return ring;
}

// A lever standing on its pivot at the origin, along +y, with a knob.
void add_lever(mesh_builder& m, double len, const x_material& knob) {
  int black = m.add_material(colour(0.08, 0.08, 0.08)), top = m.add_material(knob);
  add_tube(m, {0, 0, 0}, {0, len, 0}, 0.012, 6, black);
  m.add_sphere({0, len + 0.02, 0}, 0.028, 8, 6, top);
}

// A pedal plate hinged at the origin about x.
void add_pedal(mesh_builder& m) {
  int black = m.add_material(colour(0.1, 0.1, 0.1));
  m.add_box({-0.05, 0, -0.02}, {0.05, 0.16, 0.0}, black);
}

std::string element_block(const std::string& name, const std::vector<std::pair<std::string, double>>& keys,
                          const std::string& control = {}, const std::string& motor_type = {}) {
  cfg_text c;
  c.set("element", name);
  if (!motor_type.empty()) c.set("motor_type", motor_type);
  for (const auto& [k, v] : keys) c.set(k, v);
  if (!control.empty()) c.set("control", control);
  return c.blank().text();
}

// Retractable tricycle gear: the legs hang down at time 0 and fold by time 10, the main legs
// inward (about z) into the wing roots or under the fuselage, the nose leg back into the nose.
struct gear_legs {
  vec3 left, nose;  // pivots: the left main leg's (the right one mirrors it) and the nose leg's
  double main_contact, nose_contact, main_wheel, nose_wheel;  // contact heights, wheel radii
  double strut, tyre_width;
};

x_model retractable_gear(const gear_legs& g) {
  x_model x;
  x_frame& gear = x.add("gear");
  auto leg = [&](const char* name, vec3 pivot, double contact, double radius) {
    mesh_builder& m = gear.add(name, translation(pivot)).geometry();
    int steel = m.add_material(colour(0.7, 0.7, 0.72)), tyre = m.add_material(colour(0.08, 0.08, 0.08)),
        hub = m.add_material(colour(0.8, 0.8, 0.8));
    double centre = contact + radius - pivot.y;
    add_tube(m, {0, 0, 0}, {0, centre, 0}, g.strut, 8, steel);
    add_wheel(m, {0, centre, 0}, {1, 0, 0}, radius, g.tyre_width, tyre, hub);
  };
  leg("leg_left", g.left, g.main_contact, g.main_wheel);
  leg("leg_right", {-g.left.x, g.left.y, g.left.z}, g.main_contact, g.main_wheel);
  leg("leg_nose", g.nose, g.nose_contact, g.nose_wheel);
  x_animation_set& retract = x.add_set("retract");
  for (std::uint32_t t : {0u, 5u, 10u}) {
    double a = 0.5 * pi * t / 10.0;
    retract.animate("leg_left").rotations.push_back({t, rotation_of(rotation_z(a))});
    retract.animate("leg_right").rotations.push_back({t, rotation_of(rotation_z(-a))});
    retract.animate("leg_nose").rotations.push_back({t, rotation_of(rotation_x(a))});
  }
  return x;
}

// A wing panel as the simple models draw it: add_wing's outline with a four-point section (the
// leading edge, the greatest thickness at 30 % of the chord, the trailing edge).
void add_plain_wing(mesh_builder& m, vec3 root_le, double root_chord, vec3 tip_le, double tip_chord, double thickness,
                    int material, vec3 across = {0, 1, 0}) {
  auto section = [&](vec3 le, double chord) {
    const double t = 0.5 * thickness * chord;
    return std::vector<vec3>{le, le + across * t + vec3{0, 0, -0.3 * chord}, le + vec3{0, 0, -chord},
                             le + across * (-t) + vec3{0, 0, -0.3 * chord}};
  };
  m.add_loft({section(root_le, root_chord), section(tip_le, tip_chord)}, true, material, true);
}

// ---- The car ----

struct car_desc {
  double length = 4.2, half_width = 0.86, sill = 0.3, belt = 0.95, roof = 1.45;
  double wheel_radius = 0.31, wheel_width = 0.2, track_half = 0.75, axle_z = 1.3;
  vec3 steering{-0.37, 0.98, 0.3};
  vec3 bonnet_hinge{0, 0.93, 0.72};
  double cg_height = 0.55;
  vec3 eye{-0.37, 1.22, -0.15};
  vec3 exhaust{0.45, 0.32, -2.12};
};

double car_front(const car_desc& d) { return 0.5 * d.length; }

mesh_builder car_body(const car_desc& d) {
  mesh_builder m;
  int paint = m.add_material(colour(0.1, 0.32, 0.62));
  int glass = m.add_material(colour(0.1, 0.14, 0.18, 0.6));
  int black = m.add_material(colour(0.06, 0.06, 0.06));
  double h = 0.5 * d.length, w = d.half_width;
  // Lower body: nose and tail rounded off, the bonnet line lower than the boot.
  m.add_loft({rounded_section(-h, 0.78 * w, d.sill + 0.08, d.belt - 0.05),
              rounded_section(-h + 0.15, w, d.sill, d.belt), rounded_section(0, w, d.sill, d.belt - 0.03),
              rounded_section(h - 0.18, w, d.sill, 0.86), rounded_section(h, 0.8 * w, d.sill + 0.06, 0.74)},
             true, paint, true);
  // Cabin: windscreen, side windows and rear window, then the roof panel over it.
  const double sill = d.belt - 0.08;
  m.add_loft({rounded_section(-1.75, 0.8 * w, sill, d.belt, 0.5), rounded_section(-1.4, 0.76 * w, sill, d.roof, 0.5),
              rounded_section(-0.1, 0.76 * w, sill, d.roof, 0.5), rounded_section(0.68, 0.82 * w, sill, d.belt, 0.5)},
             true, glass, true);
  m.add_box({-0.6, d.roof - 0.03, -1.3}, {0.6, d.roof + 0.01, -0.2}, paint);
  // Bumpers.
  m.add_box({-0.8, d.sill + 0.02, h - 0.02}, {0.8, d.sill + 0.14, h + 0.04}, black);
  m.add_box({-0.8, d.sill + 0.02, -h - 0.04}, {0.8, d.sill + 0.14, -h + 0.02}, black);
  return m;
}

mesh_builder car_wheel(const car_desc& d) {
  // The axle along the model's own z: parts.cfg turns the wheel so that z points across the car.
  mesh_builder m;
  add_wheel(m, {0, 0, 0}, {0, 0, 1}, d.wheel_radius, d.wheel_width, m.add_material(colour(0.08, 0.08, 0.08)),
            m.add_material(colour(0.75, 0.76, 0.78)));
  return m;
}

x_model car_vehicle(const car_desc& d) {
  x_model x;
  x_frame& body = x.add("car");
  body.mesh = car_body(d);
  {
    // The bonnet, hinged at the windscreen: opening lifts its front.
    // It lies on the body's top, which falls towards the nose.
    vec3 front{0, 0.875, car_front(d) - 0.2};
    mesh_builder& m = body.add("doorl", oriented(d.bonnet_hinge, front - d.bonnet_hinge, {0, 1, 0})).geometry();
    add_box(m, {-0.72, 0, 0.02}, {0.72, 0.02, length(front - d.bonnet_hinge)}, colour(0.1, 0.32, 0.62));
  }
  {
    // The headlamps' glow, switched with the lights.
    mesh_builder& m = body.add("lightsl").geometry();
    int lamp = m.add_material(glow(1, 0.97, 0.85, 0.9));
    for (double side : {-1.0, 1.0}) {
      std::size_t first = m.vertex_count();
      add_disc(m, 0.09, lamp);
      m.apply(translation({side * 0.55, 0.62, car_front(d) + 0.005}), first);
    }
  }
  return x;
}

}  // namespace

int make_car(const std::string& root) {
  const car_desc d;
  content_folder f(root, "vehicles/car");
  f.model("vehicle.x", car_vehicle(d));
  mesh_builder wheel = car_wheel(d);
  for (int i = 1; i <= 4; ++i) f.mesh("wheel" + std::to_string(i) + ".x", wheel, "Wheel");
  mesh_builder stwheel;
  add_helm_wheel(stwheel, 0.19, stwheel.add_material(colour(0.08, 0.08, 0.08)));
  f.mesh("stwheel.x", stwheel, "SteeringWheel");

  // Land form of parts.cfg: the steering wheel, then four wheel records (x, y, z, steered),
  // front pair first. The wheel centres sit one radius above the ground (y = 0).
  cfg_text p;
  vec3 column = normalised({0, -0.42, 0.91});
  p.set("x_st", d.steering.x).set("y_st", d.steering.y).set("z_st", d.steering.z);
  p.set("dx_st", column.x).set("dy_st", column.y).set("dz_st", column.z);
  vec3 up = normalised({0, 0.91, 0.42});
  p.set("ux_st", up.x).set("uy_st", up.y).set("uz_st", up.z);
  p.set("n_wheels", 4);
  const double wx[4] = {-d.track_half, d.track_half, -d.track_half, d.track_half};
  const double wz[4] = {d.axle_z, d.axle_z, -d.axle_z, -d.axle_z};
  for (int i = 0; i < 4; ++i) {
    std::string n = std::to_string(i + 1);
    p.set("wheel" + n + "_x", wx[i]).set("wheel" + n + "_y", d.wheel_radius).set("wheel" + n + "_z", wz[i]);
    p.set("wheel" + n + "_steer", i < 2 ? 1 : 0);
  }
  f.text("parts.cfg", p.text());

  // The gear keys say where the wheel records put the wheels: the ground under their centres.
  cfg_text c;
  c.set("type", "auto").blank();
  c.set("mass", 1200).set("crew_mass", 80).set("wing_span", d.length).blank();
  // The body frame's height follows from the model box: this puts the centre of gravity cg_height up.
  c.set("body_cgy", d.cg_height - 0.5 * (d.sill + d.roof)).set("body_area", 2.2).set("body_cd", 0.32).blank();
  c.set("main_gear_x", d.track_half).set("main_gear_y", 0).set("main_gear_z", -d.axle_z);
  c.set("nose_gear_y", 0).set("nose_gear_z", d.axle_z).set("steer_angle", 0.55);
  c.set("gear_min_kf", 0.02).set("gear_max_kf", 0.9).blank();
  c.set("has_engine", 1).set("engine_type", "car").set("motor_hp", 90).set("rpm_max", 6000).set("rpm_min", 800);
  c.set("fuel_time", 36000).blank();
  c.set("doors_angle", 0.9).blank();
  c.set("camera_x", d.eye.x).set("camera_y", d.eye.y).set("camera_z", d.eye.z);
  f.text("vehicle.cfg", c.text());

  const double front = car_front(d) + 0.01, rear = -car_front(d) - 0.01;
  f.text("lights.cfg", lights_cfg({{"WhiteBeam", {-0.55, 0.62, front}, 0.35},
                                   {"WhiteBeam", {0.55, 0.62, front}, 0.35},
                                   {"Brakes", {-0.62, 0.82, rear}, 0.2},
                                   {"Brakes", {0.62, 0.82, rear}, 0.2},
                                   {"Blinker", {-0.74, 0.62, front - 0.05}, 0.15},
                                   {"Blinker", {0.74, 0.62, front - 0.05}, 0.15},
                                   {"Blinker", {-0.7, 0.72, rear}, 0.15},
                                   {"Blinker", {0.7, 0.72, rear}, 0.15},
                                   {"Reverse", {0.4, 0.72, rear}, 0.15},
                                   {"Source", {0, 1.3, -0.4}, 0.4}}));
  cfg_text s;
  s.set("smokes_num", 1).set("is_idle", 1).set("smoke_x", d.exhaust.x).set("smoke_y", d.exhaust.y);
  s.set("smoke_z", d.exhaust.z).set("smoke_r", 150).set("smoke_g", 150).set("smoke_b", 155).set("smoke_s", 0.15);
  f.text("smokes.cfg", s.text());
  return f.result();
}

// ---- The trainer ----

namespace {

struct trainer_desc {
  double span = 10.0, root_chord = 1.7, tip_chord = 1.2, root_le_z = 0.55, tip_le_z = 0.35;
  double wing_y = -0.35, dihedral = 0.1, root_x = 0.45;
  double fuselage_y = 0.1, tail_z = -5.4, nose_z = 2.6;
  vec3 prop{0, 0.1, 2.7};
  double prop_radius = 1.0;
  double hinge_z = -5.15;  // elevator and rudder hinges
  vec3 seat{0, 0.05, 0.85};
  vec3 main_gear{1.3, -1.5, -0.3};  // x half track, contact height, z
  vec3 nose_gear{0, -1.5, 1.6};
  double main_wheel = 0.25, nose_wheel = 0.2;
  double wing_area() const { return span * 0.5 * (root_chord + tip_chord) * 0.97; }
};

// The wing at a distance x from the middle: its share of the half span, leading edge and chord.
double half_span_share(const trainer_desc& d, double x) {
  return (std::fabs(x) - d.root_x) / (0.5 * d.span - d.root_x);
}
double wing_le_z(const trainer_desc& d, double x) {
  return d.root_le_z + (d.tip_le_z - d.root_le_z) * half_span_share(d, x);
}
double wing_chord(const trainer_desc& d, double x) {
  return d.root_chord + (d.tip_chord - d.root_chord) * half_span_share(d, x);
}
double wing_y_at(const trainer_desc& d, double x) { return d.wing_y + (std::fabs(x) - d.root_x) * d.dihedral; }

mesh_builder trainer_airframe(const trainer_desc& d) {
  mesh_builder m;
  int paint = m.add_material(colour(0.95, 0.95, 0.95));
  int trim = m.add_material(colour(0.85, 0.2, 0.1));
  int dark = m.add_material(colour(0.15, 0.15, 0.17));
  add_body(m, {{d.tail_z, 0.08}, {-4.0, 0.28}, {-2.0, 0.48}, {0.0, 0.6}, {1.5, 0.6}, {2.2, 0.5}, {d.nose_z, 0.36}},
           d.fuselage_y, 16, paint, 0.85, 1.0);
  double h = 0.5 * d.span;
  for (double side : {-1.0, 1.0}) {
    add_wing(m, {side * d.root_x, d.wing_y, d.root_le_z}, d.root_chord,
             {side * h, wing_y_at(d, h), d.tip_le_z}, d.tip_chord, 0.14, paint);
    add_wing(m, {side * 0.15, d.fuselage_y + 0.15, -4.55}, 0.65, {side * 1.7, d.fuselage_y + 0.18, -4.75}, 0.45, 0.1,
             trim);  // stabiliser
  }
  add_wing(m, {0, d.fuselage_y + 0.2, -4.35}, 0.85, {0, 1.9, -4.85}, 0.35, 0.1, trim, {1, 0, 0});  // fin
  m.add_box({-0.3, -0.25, 0.6}, {0.3, -0.2, 1.7}, dark);  // cockpit floor
  m.add_box({-0.28, -0.2, 0.35}, {0.28, 0.35, 0.55}, dark);  // seat back
  // The instrument panel and its glare shield reach up into the pilot's view, 14 degrees under
  // the eye, as the launch's foredeck does from its helm.
  m.add_box({-0.35, 0.25, 1.55}, {0.35, 0.68, 1.65}, dark);    // instrument panel
  m.add_box({-0.37, 0.68, 1.38}, {0.37, 0.72, 1.66}, dark);    // glare shield
  return m;
}

// The trainer the visual state shows once it spans a fifth of the view or less: the same outline
// in one mesh of few materials, coarser sections, no cockpit inside, the moving surfaces at rest
// and the propeller still under its blur.
mesh_builder trainer_simple(const trainer_desc& d) {
  mesh_builder m;
  int paint = m.add_material(colour(0.95, 0.95, 0.95));
  int trim = m.add_material(colour(0.85, 0.2, 0.1));
  int glass = m.add_material(colour(0.55, 0.7, 0.8, 0.35));
  add_body(m, {{d.tail_z, 0.08}, {-4.0, 0.28}, {-2.0, 0.48}, {0.0, 0.6}, {1.5, 0.6}, {2.2, 0.5}, {d.nose_z, 0.36}},
           d.fuselage_y, 8, paint, 0.85, 1.0);
  const double h = 0.5 * d.span;
  for (double side : {-1.0, 1.0}) {
    add_plain_wing(m, {side * d.root_x, d.wing_y, d.root_le_z}, d.root_chord, {side * h, wing_y_at(d, h), d.tip_le_z},
             d.tip_chord, 0.14, paint);
    add_plain_wing(m, {side * 0.15, d.fuselage_y + 0.15, -4.55}, 0.65, {side * 1.7, d.fuselage_y + 0.18, -4.75}, 0.45, 0.1,
             trim);
  }
  add_plain_wing(m, {0, d.fuselage_y + 0.2, -4.35}, 0.85, {0, 1.9, -4.85}, 0.35, 0.1, trim, {1, 0, 0});
  // Ailerons and flaps where the full model hinges them.
  for (double side : {-1.0, 1.0})
    for (auto [x0, x1] : {std::pair{2.8, 4.8}, std::pair{0.55, 2.6}}) {
      const std::size_t first = m.vertex_count();
      const double c = 0.25 * wing_chord(d, 0.5 * (x0 + x1));
      m.add_box({side < 0 ? -(x1 - x0) : 0, -0.015, -c}, {side < 0 ? 0 : x1 - x0, 0.015, 0}, trim);
      m.apply(oriented({side * x0, wing_y_at(d, x0) - 0.01, wing_le_z(d, x0) - 0.75 * wing_chord(d, x0)}, {0, 0, 1},
                       {-side * d.dihedral, 1, 0}),
              first);
    }
  const double tail_y = d.fuselage_y + 0.16;
  for (double side : {-1.0, 1.0})
    m.add_box({side < 0 ? -1.67 : 0.12, tail_y - 0.02, d.hinge_z - 0.32}, {side < 0 ? -0.12 : 1.67, tail_y + 0.02, d.hinge_z},
              trim);  // elevators
  m.add_box({-0.025, d.fuselage_y + 0.1, d.hinge_z - 0.5}, {0.025, d.fuselage_y + 1.85, d.hinge_z - 0.05}, trim);  // rudder
  {
    // The blades with the running propeller's blur over them: the full model's two propellers.
    const std::size_t first = m.vertex_count();
    add_blades(m, 2, d.prop_radius, 0.18, 0.5, m.add_material(colour(0.15, 0.15, 0.15)));
    m.apply(translation(d.prop), first);
    const std::size_t disc = m.vertex_count();
    add_disc(m, d.prop_radius, m.add_material(colour(0.3, 0.3, 0.3, 0.25)));
    m.apply(translation(d.prop + vec3{0, 0, 0.02}), disc);
  }
  {
    const std::size_t first = m.face_count();
    std::vector<std::vector<vec3>> rings;
    for (int i = 0; i <= 3; ++i) {
      double z = 0.2 + 1.35 * i / 3, r = 0.38 * std::sin(pi * (0.15 + 0.85 * i / 3));
      std::vector<vec3> ring;
      for (int k = 0; k <= 4; ++k) {
        double a = pi * k / 4;
        ring.push_back({-r * std::cos(a), 0.62 + r * std::sin(a) * 1.2, z});
      }
      rings.push_back(ring);
    }
    m.add_loft(rings, false, glass);
    m.make_double_sided(first);
  }
  return m;
}

x_model trainer_vehicle(const trainer_desc& d) {
  x_model x;
  x_frame& body = x.add("trainer");
  body.mesh = trainer_airframe(d);
  const x_material surface = colour(0.85, 0.2, 0.1);
  // Control surfaces: each frame's x axis is its hinge line, the surface behind it (-z).
  auto wing_surface = [&](const char* name, double side, double x0, double x1) {
    vec3 at{side * x0, wing_y_at(d, x0) - 0.01, wing_le_z(d, x0) - 0.75 * wing_chord(d, x0)};
    x_frame& f = body.add(name, oriented(at, {0, 0, 1}, {-side * d.dihedral, 1, 0}));
    mesh_builder& m = f.geometry();
    double c = 0.25 * wing_chord(d, 0.5 * (x0 + x1));
    add_box(m, {side < 0 ? -(x1 - x0) : 0, -0.015, -c}, {side < 0 ? 0 : x1 - x0, 0.015, 0}, surface);
  };
  wing_surface("aileronl", -1, 2.8, 4.8);
  wing_surface("aileronr", 1, 2.8, 4.8);
  wing_surface("flapl", -1, 0.55, 2.6);
  wing_surface("flapr", 1, 0.55, 2.6);
  for (double side : {-1.0, 1.0}) {
    x_frame& f =
        body.add(side < 0 ? "elevatorl" : "elevatorr", translation({side * 0.12, d.fuselage_y + 0.16, d.hinge_z}));
    add_box(f.geometry(), {side < 0 ? -1.55 : 0, -0.02, -0.32}, {side < 0 ? 0 : 1.55, 0.02, 0}, surface);
  }
  add_box(body.add("rudderl", translation({0, d.fuselage_y + 0.1, d.hinge_z - 0.05})).geometry(), {-0.025, 0, -0.45},
          {0.025, 1.75, 0}, surface);
  // Propeller: slow blades and the blur disc of the fast one.
  add_blades(body.add("spropl", translation(d.prop)).geometry(), 2, d.prop_radius, 0.18, 0.5,
             colour(0.15, 0.15, 0.15));
  {
    mesh_builder& m = body.add("fpropl", translation(d.prop + vec3{0, 0, 0.02})).geometry();
    add_disc(m, d.prop_radius, m.add_material(colour(0.3, 0.3, 0.3, 0.25)));
  }
  {
    // The canopy, hinged at its rear: opening lifts its front.
    mesh_builder& m = body.add("doorl", translation({0, 0.62, 0.2})).geometry();
    std::size_t first = m.face_count();
    std::vector<std::vector<vec3>> rings;
    for (int i = 0; i <= 6; ++i) {
      double z = 1.35 * i / 6, r = 0.38 * std::sin(pi * (0.15 + 0.85 * i / 6));
      std::vector<vec3> ring;
      for (int k = 0; k <= 8; ++k) {
        double a = pi * k / 8;
        ring.push_back({-r * std::cos(a), r * std::sin(a) * 1.2, z});
      }
      rings.push_back(ring);
    }
    m.add_loft(rings, false, m.add_material(colour(0.55, 0.7, 0.8, 0.35)));
    m.make_double_sided(first);
  }
  const x_material red_knob = colour(0.8, 0.1, 0.1), black_knob = colour(0.1, 0.1, 0.1);
  const x_material white_knob = colour(0.9, 0.9, 0.9);
  add_lever(body.add("stickl", translation({0, -0.2, 1.15})).geometry(), 0.55, black_knob);
  add_lever(body.add("thrott", translation({-0.33, 0.05, 1.05})).geometry(), 0.2, black_knob);
  add_lever(body.add("flapsh", translation({-0.18, -0.2, 0.7})).geometry(), 0.18, white_knob);
  {
    // The gear handle points down with the gear down; the animation lifts it as the gear comes up.
    mesh_builder& m = body.add("gearh", translation({0.25, 0.4, 1.54})).geometry();
    add_lever(m, 0.1, red_knob);
    m.apply(rotation_x(1.0));
  }
  add_pedal(body.add("pedall", translation({-0.13, -0.35, 1.5})).geometry());
  add_pedal(body.add("pedalr", translation({0.13, -0.35, 1.5})).geometry());
  {
    mesh_builder& m = body.add("lightsl").geometry();
    std::size_t first = m.vertex_count();
    add_disc(m, 0.08, m.add_material(glow(1, 0.97, 0.85, 0.9)));
    m.apply(translation({-1.8, wing_y_at(d, 1.8), wing_le_z(d, 1.8) + 0.01}), first);
  }
  return x;
}

x_model trainer_gear(const trainer_desc& d) {
  const vec3 left{-d.main_gear.x, wing_y_at(d, d.main_gear.x) - 0.07, d.main_gear.z};
  return retractable_gear({left, {0, d.fuselage_y - 0.5, d.nose_gear.z}, d.main_gear.y, d.nose_gear.y, d.main_wheel,
                           d.nose_wheel, 0.04, 0.14});
}

}  // namespace

int make_trainer(const std::string& root) {
  const trainer_desc d;
  content_folder f(root, "vehicles/trainer");
  f.model("vehicle.x", trainer_vehicle(d));
  f.mesh("simple.x", trainer_simple(d), "TrainerSimple");
  f.model("gear.x", trainer_gear(d));

  cfg_text c;
  c.set("type", "airplane").blank();
  c.set("mass", 1150).set("crew_mass", 90).set("wing_sur", d.wing_area()).set("wing_span", d.span);
  c.set("wing_dihedral", d.dihedral).set("wing_al0", 0.035).set("wing_alm", 0.27).set("wing_cla", 5.0);
  c.set("wing_cd0", 0.025).set("wing_cdi", 0.045).set("cd_flaps", 0.06).set("al_flaps", 0.12).set("cd_gear", 0.02);
  c.set("body_area", 1.1).set("body_cd", 0.25).set("cockpit_size", 3).blank();
  c.set("has_engine", 1).set("engine_type", "vpitch").set("motor_hp", 260).set("rpm_max", 2700).set("rpm_min", 700);
  c.set("prop_diam", 2 * d.prop_radius).set("num_props", 1).set("fuel_time", 14400).set("max_altitude", 6000).blank();
  c.set("has_gear", 1).set("has_flaps", 1);
  c.set("main_gear_x", d.main_gear.x).set("main_gear_y", d.main_gear.y).set("main_gear_z", d.main_gear.z);
  c.set("nose_gear_y", d.nose_gear.y).set("nose_gear_z", d.nose_gear.z);
  c.set("gear_min_kf", 0.02).set("gear_max_kf", 0.8).set("steer_angle", 0.5).blank();
  c.set("max_g", 6).set("min_g", -3).set("sink_max", -4).blank();
  c.set("pilot_name", seated_pilot).set("pilot_x", d.seat.x).set("pilot_y", d.seat.y).set("pilot_z", d.seat.z);
  c.set("pilot_scale", 1).set("camera_x", d.seat.x).set("camera_y", d.seat.y + 0.8).set("camera_z", d.seat.z + 0.03);
  c.set("parachute_scale", 2.5).set("parachute_x", 0).set("parachute_y", 0.8).set("parachute_z", -1.0);
  f.text("vehicle.cfg", c.text());

  const double tip = 0.5 * d.span + 0.05, tip_y = wing_y_at(d, 0.5 * d.span) + 0.02;
  f.text("lights.cfg", lights_cfg({{"Red", {-tip, tip_y, 0.1}, 0.25},
                                   {"Green", {tip, tip_y, 0.1}, 0.25},
                                   {"WhiteStrobe", {-tip, tip_y, -0.5}, 0.3},
                                   {"WhiteStrobe", {tip, tip_y, -0.5}, 0.3},
                                   {"WhiteBack", {0, d.fuselage_y + 0.3, d.tail_z - 0.05}, 0.25},
                                   {"RedStrobe", {0, 1.95, -4.85}, 0.3},
                                   {"WhiteBeam", {-1.8, wing_y_at(d, 1.8), wing_le_z(d, 1.8) + 0.02}, 0.4},
                                   {"Source", {0, 0.6, 1.2}, 0.4}}));
  const double bomb_x = 2.0, missile_x = 3.3;
  f.text("stores.cfg", stores_cfg({{"bomb", {-bomb_x, wing_y_at(d, bomb_x) - 0.1, -0.1}},
                                   {"bomb", {bomb_x, wing_y_at(d, bomb_x) - 0.1, -0.1}},
                                   {"missile", {-missile_x, wing_y_at(d, missile_x) - 0.1, -0.2}},
                                   {"missile", {missile_x, wing_y_at(d, missile_x) - 0.1, -0.2}}}));
  // Two short exhaust flames at the stacks behind the cowling.
  cfg_text fl;
  fl.set("flames_num", 2);
  for (double side : {-1.0, 1.0})
    fl.set("flame_x", side * 0.42).set("flame_y", d.fuselage_y - 0.25).set("flame_z", 2.0).set("flame_diam", 0.07).set(
        "flame_temp", 1300).set("flame_trail", 0);
  f.text("flames.cfg", fl.text());
  return f.result();
}

// ---- The jet ----

namespace {

// A single-seat attack jet: a swept wing low on the fuselage, two engines side by side in the
// tail, each with its exhaust flame and smoke trail (one engine element drives both).
struct jet_desc {
  double span = 9.6, root_x = 0.8, root_chord = 3.6, tip_chord = 1.4, root_le_z = 1.4, tip_le_z = -1.2;
  double wing_y = -0.35, dihedral = -0.03;
  double tail_z = -6.6, nose_z = 6.4;
  double nozzle_x = 0.55, nozzle_y = 0.05, nozzle_z = -6.7, nozzle_radius = 0.38;
  vec3 seat{0, 0.35, 3.3};
  vec3 main_gear{1.5, -1.9, -0.9};  // x half track, contact height, z
  vec3 nose_gear{0, -1.9, 4.2};
  double main_wheel = 0.35, nose_wheel = 0.28;
  double wing_area() const { return 2 * (0.5 * span - root_x) * 0.5 * (root_chord + tip_chord) + 2 * root_x * root_chord; }
};

double jet_share(const jet_desc& d, double x) { return (std::fabs(x) - d.root_x) / (0.5 * d.span - d.root_x); }
double jet_le_z(const jet_desc& d, double x) { return d.root_le_z + (d.tip_le_z - d.root_le_z) * jet_share(d, x); }
double jet_chord(const jet_desc& d, double x) { return d.root_chord + (d.tip_chord - d.root_chord) * jet_share(d, x); }
double jet_wing_y(const jet_desc& d, double x) { return d.wing_y + (std::fabs(x) - d.root_x) * d.dihedral; }

mesh_builder jet_airframe(const jet_desc& d) {
  mesh_builder m;
  int paint = m.add_material(colour(0.45, 0.5, 0.52));
  int light = m.add_material(colour(0.7, 0.73, 0.75));
  int dark = m.add_material(colour(0.12, 0.12, 0.14));
  add_body(m, {{d.tail_z, 0.45}, {-4.0, 0.8}, {-1.0, 0.85}, {2.0, 0.8}, {4.0, 0.62}, {5.5, 0.4}, {d.nose_z, 0.05}},
           0.0, 16, paint, 1.0, 1.0);
  // The engines' nacelles and their nozzles, dark inside.
  for (double side : {-1.0, 1.0}) {
    const std::size_t first = m.vertex_count();
    add_body(m, {{d.nozzle_z, d.nozzle_radius + 0.05}, {-3.0, 0.62}, {-0.8, 0.62}, {0.0, 0.5}}, d.nozzle_y, 14, paint);
    m.apply(translation({side * d.nozzle_x, 0, 0}), first);
  }
  m.add_lathe_along({-d.nozzle_x, d.nozzle_y, d.nozzle_z + 0.02}, {0, 0, -1}, {{0.2, 0}, {d.nozzle_radius, 0.01}}, 12, dark);
  m.add_lathe_along({d.nozzle_x, d.nozzle_y, d.nozzle_z + 0.02}, {0, 0, -1}, {{0.2, 0}, {d.nozzle_radius, 0.01}}, 12, dark);
  const double h = 0.5 * d.span;
  for (double side : {-1.0, 1.0}) {
    add_wing(m, {side * d.root_x, d.wing_y, d.root_le_z}, d.root_chord, {side * h, jet_wing_y(d, h), d.tip_le_z},
             d.tip_chord, 0.08, light);
    add_wing(m, {side * 0.3, 0.35, -4.6}, 1.8, {side * 2.6, 0.45, -6.0}, 0.8, 0.06, light);  // stabiliser
  }
  add_wing(m, {0, 0.6, -3.9}, 2.4, {0, 2.7, -6.2}, 1.0, 0.06, light, {1, 0, 0});  // fin
  m.add_box({-0.35, -0.3, 2.6}, {0.35, -0.25, 4.3}, dark);  // cockpit floor
  m.add_box({-0.32, -0.25, 2.55}, {0.32, 0.6, 2.75}, dark);  // seat back
  // The instrument panel and its glare shield under the windscreen, 16 degrees under the eye.
  m.add_box({-0.4, 0.4, 4.15}, {0.4, 0.92, 4.25}, dark);     // instrument panel
  m.add_box({-0.42, 0.92, 3.95}, {0.42, 0.96, 4.3}, dark);   // glare shield
  return m;
}

// The jet the visual state shows once it spans a fifth of the view or less: the same outline in
// one mesh of few materials, coarser sections, no cockpit inside, the moving surfaces at rest.
mesh_builder jet_simple(const jet_desc& d) {
  mesh_builder m;
  int paint = m.add_material(colour(0.45, 0.5, 0.52));
  int light = m.add_material(colour(0.7, 0.73, 0.75));
  int dark = m.add_material(colour(0.12, 0.12, 0.14));
  int surface = m.add_material(colour(0.6, 0.63, 0.65));
  int glass = m.add_material(colour(0.45, 0.6, 0.7, 0.35));
  add_body(m, {{d.tail_z, 0.45}, {-4.0, 0.8}, {-1.0, 0.85}, {2.0, 0.8}, {4.0, 0.62}, {5.5, 0.4}, {d.nose_z, 0.05}},
           0.0, 8, paint, 1.0, 1.0);
  for (double side : {-1.0, 1.0}) {
    const std::size_t first = m.vertex_count();
    add_body(m, {{d.nozzle_z, d.nozzle_radius + 0.05}, {-3.0, 0.62}, {-0.8, 0.62}, {0.0, 0.5}}, d.nozzle_y, 6, paint);
    m.apply(translation({side * d.nozzle_x, 0, 0}), first);
    m.add_lathe_along({side * d.nozzle_x, d.nozzle_y, d.nozzle_z + 0.02}, {0, 0, -1}, {{0.2, 0}, {d.nozzle_radius, 0.01}},
                      6, dark);
  }
  const double h = 0.5 * d.span;
  for (double side : {-1.0, 1.0}) {
    add_plain_wing(m, {side * d.root_x, d.wing_y, d.root_le_z}, d.root_chord, {side * h, jet_wing_y(d, h), d.tip_le_z},
             d.tip_chord, 0.08, light);
    add_plain_wing(m, {side * 0.3, 0.35, -4.6}, 1.8, {side * 2.6, 0.45, -6.0}, 0.8, 0.06, light);
  }
  add_plain_wing(m, {0, 0.6, -3.9}, 2.4, {0, 2.7, -6.2}, 1.0, 0.06, light, {1, 0, 0});
  // Ailerons and flaps where the full model hinges them.
  for (double side : {-1.0, 1.0})
    for (auto [x0, x1] : {std::pair{3.0, 4.6}, std::pair{1.0, 2.9}}) {
      const std::size_t first = m.vertex_count();
      const double c = 0.25 * jet_chord(d, 0.5 * (x0 + x1));
      m.add_box({side < 0 ? -(x1 - x0) : 0, -0.012, -c}, {side < 0 ? 0 : x1 - x0, 0.012, 0}, surface);
      m.apply(oriented({side * x0, jet_wing_y(d, x0) - 0.01, jet_le_z(d, x0) - 0.75 * jet_chord(d, x0)}, {0, 0, 1},
                       {-side * d.dihedral, 1, 0}),
              first);
    }
  for (double side : {-1.0, 1.0})
    m.add_box({side < 0 ? -2.6 : 0.3, 0.36, -6.9}, {side < 0 ? -0.3 : 2.6, 0.4, -6.4}, surface);  // elevators
  m.add_box({-0.025, 0.7, -6.7}, {0.025, 2.6, -6.1}, surface);                                   // rudder
  {
    const std::size_t first = m.face_count();
    std::vector<std::vector<vec3>> rings;
    for (int i = 0; i <= 3; ++i) {
      double z = 2.4 + 2.0 * i / 3, r = 0.42 * std::sin(pi * (0.12 + 0.8 * i / 3));
      std::vector<vec3> ring;
      for (int k = 0; k <= 4; ++k) {
        double a = pi * k / 4;
        ring.push_back({-r * std::cos(a), 0.62 + r * std::sin(a) * 1.3, z});
      }
      rings.push_back(ring);
    }
    m.add_loft(rings, false, glass);
    m.make_double_sided(first);
  }
  return m;
}

x_model jet_vehicle(const jet_desc& d) {
  x_model x;
  x_frame& body = x.add("jet");
  body.mesh = jet_airframe(d);
  const x_material surface = colour(0.6, 0.63, 0.65);
  auto wing_surface = [&](const char* name, double side, double x0, double x1) {
    vec3 at{side * x0, jet_wing_y(d, x0) - 0.01, jet_le_z(d, x0) - 0.75 * jet_chord(d, x0)};
    mesh_builder& m = body.add(name, oriented(at, {0, 0, 1}, {-side * d.dihedral, 1, 0})).geometry();
    double c = 0.25 * jet_chord(d, 0.5 * (x0 + x1));
    add_box(m, {side < 0 ? -(x1 - x0) : 0, -0.012, -c}, {side < 0 ? 0 : x1 - x0, 0.012, 0}, surface);
  };
  wing_surface("aileronl", -1, 3.0, 4.6);
  wing_surface("aileronr", 1, 3.0, 4.6);
  wing_surface("flapl", -1, 1.0, 2.9);
  wing_surface("flapr", 1, 1.0, 2.9);
  for (double side : {-1.0, 1.0}) {
    x_frame& f = body.add(side < 0 ? "elevatorl" : "elevatorr", translation({side * 0.3, 0.38, -6.4}));
    add_box(f.geometry(), {side < 0 ? -2.3 : 0, -0.02, -0.5}, {side < 0 ? 0 : 2.3, 0.02, 0}, surface);
  }
  add_box(body.add("rudderl", translation({0, 0.7, -6.1})).geometry(), {-0.025, 0, -0.6}, {0.025, 1.9, 0}, surface);
  {
    // The canopy, hinged at its rear.
    mesh_builder& m = body.add("doorl", translation({0, 0.62, 2.4})).geometry();
    std::size_t first = m.face_count();
    std::vector<std::vector<vec3>> rings;
    for (int i = 0; i <= 6; ++i) {
      double z = 2.0 * i / 6, r = 0.42 * std::sin(pi * (0.12 + 0.8 * i / 6));
      std::vector<vec3> ring;
      for (int k = 0; k <= 8; ++k) {
        double a = pi * k / 8;
        ring.push_back({-r * std::cos(a), r * std::sin(a) * 1.3, z});
      }
      rings.push_back(ring);
    }
    m.add_loft(rings, false, m.add_material(colour(0.45, 0.6, 0.7, 0.35)));
    m.make_double_sided(first);
  }
  const x_material black_knob = colour(0.1, 0.1, 0.1);
  add_lever(body.add("stickl", translation({0, -0.25, 3.6})).geometry(), 0.5, black_knob);
  add_lever(body.add("thrott", translation({-0.36, 0.05, 3.3})).geometry(), 0.2, black_knob);
  add_pedal(body.add("pedall", translation({-0.15, -0.25, 4.1})).geometry());
  add_pedal(body.add("pedalr", translation({0.15, -0.25, 4.1})).geometry());
  return x;
}

// The main legs fold inward under the fuselage, the nose leg back into the nose.
x_model jet_gear(const jet_desc& d) {
  return retractable_gear({{-d.main_gear.x, jet_wing_y(d, d.main_gear.x) - 0.05, d.main_gear.z},
                           {0, -0.2, d.nose_gear.z}, d.main_gear.y, d.nose_gear.y, d.main_wheel, d.nose_wheel, 0.06, 0.2});
}

}  // namespace

int make_jet(const std::string& root) {
  const jet_desc d;
  content_folder f(root, "vehicles/jet");
  f.model("vehicle.x", jet_vehicle(d));
  f.mesh("simple.x", jet_simple(d), "JetSimple");
  f.model("gear.x", jet_gear(d));

  cfg_text c;
  c.set("type", "airplane").blank();
  c.set("mass", 9000).set("crew_mass", 100).set("wing_sur", d.wing_area()).set("wing_span", d.span);
  c.set("wing_dihedral", d.dihedral).set("wing_al0", 0.02).set("wing_alm", 0.3).set("wing_cla", 4.5);
  c.set("wing_cd0", 0.018).set("wing_cdi", 0.06).set("cd_flaps", 0.08).set("al_flaps", 0.15).set("cd_gear", 0.03);
  c.set("body_area", 2.0).set("body_cd", 0.2).set("cockpit_size", 3).blank();
  // Two engines of 20 kN in one element: the spool runs from idle at 60 % to 100 %.
  c.set("has_engine", 1).set("engine_type", "jet").set("max_thrust", 40000).set("rpm_max", 100).set("rpm_min", 60);
  c.set("num_props", 1).set("fuel_time", 5400).set("max_altitude", 13000).blank();
  c.set("has_gear", 1).set("has_flaps", 1).set("has_brakes", 1);
  c.set("main_gear_x", d.main_gear.x).set("main_gear_y", d.main_gear.y).set("main_gear_z", d.main_gear.z);
  c.set("nose_gear_y", d.nose_gear.y).set("nose_gear_z", d.nose_gear.z);
  c.set("gear_min_kf", 0.02).set("gear_max_kf", 0.8).set("steer_angle", 0.4).blank();
  c.set("max_g", 7.5).set("min_g", -3).set("sink_max", -5).blank();
  c.set("pilot_name", seated_pilot).set("pilot_x", d.seat.x).set("pilot_y", d.seat.y).set("pilot_z", d.seat.z);
  c.set("pilot_scale", 1).set("camera_x", d.seat.x).set("camera_y", d.seat.y + 0.8).set("camera_z", d.seat.z + 0.05);
  c.set("parachute_scale", 2.5).set("parachute_x", 0).set("parachute_y", 0.8).set("parachute_z", 2.0);
  f.text("vehicle.cfg", c.text());

  const double tip = 0.5 * d.span + 0.05, tip_y = jet_wing_y(d, 0.5 * d.span) + 0.02;
  const double tip_z = d.tip_le_z - 0.3 * d.tip_chord;
  f.text("lights.cfg", lights_cfg({{"Red", {-tip, tip_y, tip_z}, 0.25},
                                   {"Green", {tip, tip_y, tip_z}, 0.25},
                                   {"WhiteStrobe", {-tip, tip_y, tip_z - 0.5}, 0.3},
                                   {"WhiteStrobe", {tip, tip_y, tip_z - 0.5}, 0.3},
                                   {"WhiteBack", {0, 2.0, -6.55}, 0.25},
                                   {"RedStrobe", {0, 2.75, -6.0}, 0.3},
                                   {"WhiteBeam", {0, -0.7, 4.3}, 0.4},
                                   {"Source", {0, 0.8, 3.6}, 0.4}}));
  // The exhausts: hot flames at both nozzles, each streaming its smoke trail.
  cfg_text fl;
  fl.set("flames_num", 2);
  for (double side : {-1.0, 1.0})
    fl.set("flame_x", side * d.nozzle_x).set("flame_y", d.nozzle_y).set("flame_z", d.nozzle_z).set(
        "flame_diam", 2 * d.nozzle_radius).set("flame_temp", 2000).set("flame_trail", 1);
  f.text("flames.cfg", fl.text());
  // Condensation trails off the wing tips, as the trail reader would derive them from the lamps.
  std::string trails = "2\t[trails_num]\n";
  for (double side : {-1.0, 1.0})
    trails += "\n" + cfg_number(side * tip) + "\t[trail_x]\n" + cfg_number(tip_y) + "\t[trail_y]\n" + cfg_number(tip_z) +
              "\t[trail_z]\n" + cfg_number(0.5) + "\t[diameter]\n";
  f.text("trails.cfg", trails);
  // Guided missiles under the outer wing, bombs inboard, each station under the chord's middle.
  auto under_wing = [&](double x) {
    return vec3{x, jet_wing_y(d, x) - 0.1, jet_le_z(d, x) - 0.5 * jet_chord(d, x)};
  };
  f.text("stores.cfg", stores_cfg({{"missile", under_wing(-3.6)},
                                   {"missile", under_wing(3.6)},
                                   {"bomb", under_wing(-2.4)},
                                   {"bomb", under_wing(2.4)}}));
  return f.result();
}

// ---- The helicopter ----

namespace {

struct heli_desc {
  double rotor_radius = 5.0, rotor_chord = 0.27;
  vec3 hub{0, 2.6, 0};
  vec3 tail_rotor{-0.3, 0.95, -5.8};
  double tail_radius = 0.75;
  vec3 skid{1.1, -1.3, 0.9};  // half track, contact height, front end
  double skid_rear = -1.0;
  vec3 seat{0.45, -0.15, 0.9};
};

x_model heli_vehicle(const heli_desc& d) {
  x_model x;
  x_frame& body = x.add("helicopter");
  mesh_builder& m = body.geometry();
  int paint = m.add_material(colour(0.9, 0.75, 0.1));
  int glass = m.add_material(colour(0.15, 0.22, 0.28, 0.5));
  int dark = m.add_material(colour(0.2, 0.2, 0.22));
  add_body(m, {{-1.3, 0.4}, {-0.6, 0.8}, {0.8, 0.88}, {1.8, 0.7}, {2.4, 0.2}}, 0.15, 16, paint, 0.8, 1.0);
  // Cabin glazing over the front seats.
  m.add_loft({rounded_section(0.3, 0.66, 0.2, 0.95, 0.6), rounded_section(1.5, 0.6, 0.0, 0.8, 0.6),
              rounded_section(2.25, 0.3, 0.0, 0.35, 0.6)},
             true, glass, true);
  add_tube(m, {0, 0.5, -1.2}, {0, 0.8, -5.4}, 0.22, 10, paint);
  add_tube(m, {0, 0.8, -5.4}, {0, 0.85, -6.0}, 0.12, 8, paint);
  add_wing(m, {0, 0.8, -5.3}, 0.7, {0, 1.9, -5.8}, 0.4, 0.1, paint, {1, 0, 0});  // fin
  add_wing(m, {-0.9, 0.75, -4.4}, 0.45, {0.9, 0.75, -4.4}, 0.45, 0.1, paint);   // stabiliser
  add_tube(m, {0, 1.0, 0}, {0, d.hub.y, 0}, 0.09, 8, dark);                     // mast
  m.add_box({-0.5, 0.95, -1.2}, {0.5, 1.35, 0.2}, dark);                        // engine cowl
  // The instrument console before both seats, its top 15 degrees under the pilot's eye, and the
  // windscreen's middle post: seen from the right-hand seat, as the launch's foredeck is from
  // its helm.
  m.add_box({-0.55, -0.1, 1.45}, {0.7, 0.47, 1.62}, dark);
  m.add_box({-0.04, 0.47, 1.3}, {0.04, 0.95, 1.38}, dark);
  for (double side : {-1.0, 1.0}) {
    const double x = side * d.skid.x, y = d.skid.y + 0.04;
    add_tube(m, {x, y, d.skid_rear - 0.2}, {x, y, d.skid.z + 0.3}, 0.04, 8, dark);
    for (double z : {d.skid_rear + 0.3, d.skid.z - 0.3})
      add_tube(m, {side * d.skid.x, d.skid.y + 0.04, z}, {side * 0.45, -0.45, z}, 0.035, 6, dark);
  }
  // Main rotor: slow blades and the blur disc, both turning about their y axis at the hub.
  {
    mesh_builder& r = body.add("srotor", translation(d.hub)).geometry();
    add_blades(r, 2, d.rotor_radius, d.rotor_chord, 0.08, colour(0.12, 0.12, 0.12));
    r.apply(rotation_x(-pi / 2));
  }
  {
    mesh_builder& r = body.add("frotor", translation(d.hub + vec3{0, 0.02, 0})).geometry();
    add_disc(r, d.rotor_radius, r.add_material(colour(0.25, 0.25, 0.25, 0.2)));
    r.apply(rotation_x(-pi / 2));
  }
  // Tail rotor on the left of the boom, turning about its x axis.
  {
    mesh_builder& r = body.add("strotor", translation(d.tail_rotor)).geometry();
    add_blades(r, 2, d.tail_radius, 0.12, 0.1, colour(0.12, 0.12, 0.12));
    r.apply(rotation_y(pi / 2));
  }
  {
    mesh_builder& r = body.add("ftrotor", translation(d.tail_rotor + vec3{-0.02, 0, 0})).geometry();
    add_disc(r, d.tail_radius, r.add_material(colour(0.25, 0.25, 0.25, 0.2)));
    r.apply(rotation_y(pi / 2));
  }
  const x_material black = colour(0.1, 0.1, 0.1);
  add_lever(body.add("stickl", translation({d.seat.x, -0.55, 1.3})).geometry(), 0.6, black);
  {
    mesh_builder& c = body.add("collect", translation({d.seat.x - 0.3, -0.35, 0.75})).geometry();
    add_lever(c, 0.45, black);
    c.apply(rotation_x(-1.2));  // lying forward along the seat
  }
  add_pedal(body.add("pedall", translation({d.seat.x - 0.13, -0.55, 1.75})).geometry());
  add_pedal(body.add("pedalr", translation({d.seat.x + 0.13, -0.55, 1.75})).geometry());
  {
    mesh_builder& l = body.add("lightsl").geometry();
    add_disc(l, 0.1, l.add_material(glow(1, 0.97, 0.85, 0.9)));
    l.apply(rotation_x(-0.6) * translation({0, -0.45, 2.1}));
  }
  return x;
}

}  // namespace

int make_helicopter(const std::string& root) {
  const heli_desc d;
  content_folder f(root, "vehicles/helicopter");
  f.model("vehicle.x", heli_vehicle(d));

  cfg_text c;
  c.set("type", "helicopter").blank();
  c.set("mass", 1450).set("crew_mass", 90).set("water_mass", 500).set("wing_span", 2 * d.rotor_radius).blank();
  c.set("rotor_radius", d.rotor_radius).set("rotor_chord", d.rotor_chord).set("num_blades", 2);
  c.set("rotor_height", d.hub.y).set("rotor_tilt", 0.12).set("rotor_mass", 90).set("spool_rpm", 400);
  c.set("rotor_cla", 5.7).set("rotor_cd0", 0.011).set("rotor_cdi", 0.02).set("rotor_al0", 0.02).set("rotor_alm", 0.2);
  c.set("body_area", 3).set("body_cd", 0.35).blank();
  // The engine's speed follows the rotor: rpm_max at the rotor's own speed.
  c.set("has_engine", 1).set("motor_hp", 420).set("rpm_max", 6000).set("rpm_min", 1000).set("fuel_time", 10800);
  c.set("max_altitude", 5000).blank();
  c.set("has_skids", 1).set("main_gear_x", d.skid.x).set("main_gear_y", d.skid.y).set("main_gear_z", d.skid.z);
  c.set("nose_gear_y", d.skid.y).set("nose_gear_z", d.skid_rear).blank();
  c.set("max_g", 3.5).set("min_g", -0.5).set("sink_max", -3).blank();
  c.set("pilot_name", seated_pilot).set("pilot_x", d.seat.x).set("pilot_y", d.seat.y).set("pilot_z", d.seat.z);
  c.set("pilot_scale", 1).set("camera_x", d.seat.x).set("camera_y", d.seat.y + 0.8).set("camera_z", d.seat.z + 0.03);
  f.text("vehicle.cfg", c.text());

  f.text("lights.cfg", lights_cfg({{"Red", {-0.72, 0.3, 0.4}, 0.25},
                                   {"Green", {0.72, 0.3, 0.4}, 0.25},
                                   {"WhiteBack", {0, 1.0, -6.05}, 0.25},
                                   {"RedStrobe", {0, 1.4, -0.6}, 0.3},
                                   {"WhiteBeam", {0, -0.5, 2.15}, 0.4},
                                   {"Source", {d.seat.x, 0.55, 1.2}, 0.4}}));
  // The bucket hangs on its cable from a hook under the belly; the tank sits aft of the hook,
  // between the skids.
  f.text("stores.cfg", stores_cfg({{"water_drop", {0, -0.6, 0.2}}, {"water_bomb", {0, -0.6, -0.7}}}));
  cfg_text s;
  s.set("smokes_num", 1).set("is_idle", 1).set("smoke_x", 0).set("smoke_y", 1.15).set("smoke_z", -1.25);
  s.set("smoke_r", 180).set("smoke_g", 180).set("smoke_b", 185).set("smoke_s", 0.25);
  f.text("smokes.cfg", s.text());
  return f.result();
}

// ---- The autogyro ----

namespace {

struct gyro_desc {
  double rotor_radius = 4.2, rotor_chord = 0.2, rotor_mass = 30;
  vec3 hub{0, 2.1, -0.1};
  vec3 prop{0, 0.55, -1.05};
  double prop_radius = 0.85;
  vec3 main_wheel{0.8, -0.85, -0.25};  // half track, wheel centre height, z
  vec3 nose_wheel{0, -0.9, 1.3};
  double main_radius = 0.2, nose_radius = 0.15;
  double boom_y = -0.45, tail_z = -2.6;
  vec3 seat{0, 0.0, 0.2};
  double mass = 420;
};

x_model gyro_vehicle(const gyro_desc& d) {
  x_model x;
  x_frame& body = x.add("autogyro");
  mesh_builder& m = body.geometry();
  int paint = m.add_material(colour(0.15, 0.45, 0.25));
  int dark = m.add_material(colour(0.18, 0.18, 0.2));
  int glass = m.add_material(colour(0.5, 0.65, 0.75, 0.4));
  add_body(m, {{-0.7, 0.2}, {-0.3, 0.45}, {0.6, 0.5}, {1.4, 0.35}, {1.8, 0.05}}, -0.1, 14, paint, 0.9, 1.0);
  m.add_loft({rounded_section(0.9, 0.4, 0.25, 0.35, 0.6), rounded_section(1.3, 0.3, 0.2, 0.75, 0.6)}, true, glass,
             true);  // windscreen
  add_tube(m, {0, -0.3, -0.3}, {0, d.hub.y - 0.1, d.hub.z}, 0.06, 8, dark);     // mast
  m.add_box({-0.3, 0.05, -0.95}, {0.3, 0.65, -0.35}, dark);                       // engine
  add_tube(m, {0, d.boom_y, -0.5}, {0, d.boom_y + 0.1, d.tail_z}, 0.05, 8, dark);  // keel boom
  add_wing(m, {-0.6, d.boom_y + 0.15, d.tail_z + 0.5}, 0.4, {0.6, d.boom_y + 0.15, d.tail_z + 0.5}, 0.4, 0.1, paint);
  add_wing(m, {0, d.boom_y + 0.15, d.tail_z + 0.55}, 0.35, {0, 0.7, d.tail_z + 0.45}, 0.3, 0.1, paint, {1, 0, 0});
  const x_material tyre = colour(0.08, 0.08, 0.08), hub = colour(0.7, 0.7, 0.7);
  for (double side : {-1.0, 1.0}) {
    vec3 c{side * d.main_wheel.x, d.main_wheel.y, d.main_wheel.z};
    add_wheel(m, c, {1, 0, 0}, d.main_radius, 0.1, m.add_material(tyre), m.add_material(hub));
    add_tube(m, c, {side * 0.2, -0.35, d.main_wheel.z}, 0.03, 6, dark);
  }
  add_wheel(m, d.nose_wheel, {1, 0, 0}, d.nose_radius, 0.08, m.add_material(tyre), m.add_material(hub));
  add_tube(m, d.nose_wheel, {0, -0.4, 1.2}, 0.03, 6, dark);
  {
    mesh_builder& r = body.add("srotor", translation(d.hub)).geometry();
    add_blades(r, 2, d.rotor_radius, d.rotor_chord, 0.05, colour(0.12, 0.12, 0.12));
    r.apply(rotation_x(-pi / 2));
  }
  {
    mesh_builder& r = body.add("frotor", translation(d.hub + vec3{0, 0.02, 0})).geometry();
    add_disc(r, d.rotor_radius, r.add_material(colour(0.25, 0.25, 0.25, 0.2)));
    r.apply(rotation_x(-pi / 2));
  }
  // Pusher propeller behind the engine.
  add_blades(body.add("spropl", translation(d.prop)).geometry(), 3, d.prop_radius, 0.14, 0.5, colour(0.12, 0.12, 0.12));
  {
    mesh_builder& r = body.add("fpropl", translation(d.prop - vec3{0, 0, 0.02})).geometry();
    add_disc(r, d.prop_radius, r.add_material(colour(0.25, 0.25, 0.25, 0.2)));
  }
  add_box(body.add("rudderl", translation({0, d.boom_y + 0.15, d.tail_z + 0.2})).geometry(), {-0.02, 0, -0.3},
          {0.02, 1.0, 0}, colour(0.85, 0.85, 0.85));
  const x_material black = colour(0.1, 0.1, 0.1);
  add_lever(body.add("stickl", translation({0, -0.35, 0.75})).geometry(), 0.5, black);
  add_lever(body.add("thrott", translation({-0.3, -0.15, 0.55})).geometry(), 0.18, black);
  add_pedal(body.add("pedall", translation({-0.12, -0.45, 1.35})).geometry());
  add_pedal(body.add("pedalr", translation({0.12, -0.45, 1.35})).geometry());
  return x;
}

// The gyro's own element tree: what the autogyro builder would make, written out, with the
// wheels at their centres (a radius lifts the contact to the tyre) and the rotor-tip guards.
std::string gyro_elements(const gyro_desc& d) {
  const double r = d.rotor_radius, inertia = d.mass * r * r / 4;
  std::string s = "// Element tree of the autogyro: the body, gear, rotor, motor, tail surfaces and tow points.\n\n";
  s += element_block("autogyro_body", {{"mass", d.mass}, {"i_xx", inertia}, {"i_yy", inertia}, {"i_zz", inertia}});
  for (double side : {-1.0, 1.0})
    s += element_block("main_wheel", {{"x", side * d.main_wheel.x}, {"y", d.main_wheel.y}, {"z", d.main_wheel.z},
                                      {"kt", 25000}, {"kd", 2500}, {"radius", d.main_radius}},
                       "brake");
  s += element_block("nose_wheel", {{"x", 0}, {"y", d.nose_wheel.y}, {"z", d.nose_wheel.z}, {"kt", 20000}, {"kd", 2000},
                                    {"radius", d.nose_radius}},
                     "nosew");
  s += element_block("tail_skid_point", {{"x", 0}, {"y", d.boom_y + 0.05}, {"z", d.tail_z}, {"radius", 0.05}});
  s += element_block("mast_top_point", {{"x", 0}, {"y", d.hub.y + 0.1}, {"z", d.hub.z}});
  for (vec3 tip : {vec3{-r, 0, 0}, vec3{r, 0, 0}, vec3{0, 0, -r}, vec3{0, 0, r}})
    s += element_block("rotor_tip_point", {{"x", tip.x}, {"y", d.hub.y}, {"z", d.hub.z + tip.z}});
  s += element_block("mrotor", {{"x", d.hub.x}, {"y", d.hub.y}, {"z", d.hub.z}, {"num_blades", 2},
                                {"i_yy", d.rotor_mass * r * r / 3}, {"c_blade", d.rotor_chord}, {"r_blade", r},
                                {"wing_cla", 5.5}, {"wing_al0", 0.05}, {"wing_cd0", 0.012}, {"wing_cdi", 0.02},
                                {"rotor_powered", 0}, {"rotor_ccw", 0}, {"fuel_time", 10800}, {"motor_hp", 100},
                                {"max_altitude", 4000}},
                     "mrotor");
  s += element_block("horiz_stab_wing", {{"x", 0}, {"y", d.boom_y + 0.15}, {"z", d.tail_z + 0.3}, {"wing_sur", 0.5},
                                         {"wing_cla", 4}, {"wing_cd0", 0.02}, {"wing_cdi", 0.05}, {"wing_al0", 0},
                                         {"wing_alm", 1}});
  s += element_block("vert_stab_wing", {{"x", 0}, {"y", d.boom_y + 0.5}, {"z", d.tail_z + 0.3}, {"gama", pi / 2},
                                        {"wing_sur", 0.6}, {"wing_cla", 4}, {"wing_cd0", 0.02}, {"wing_cdi", 0.05},
                                        {"wing_al0", 0}, {"wing_alm", 0.6}},
                     "rudder");
  s += element_block("fuselage_drag", {{"x", 0}, {"y", 0}, {"z", 0}, {"wing_sur", 1.0}, {"wing_cd0", 0.7}});
  s += element_block("prop_motor", {{"x", d.prop.x}, {"y", d.prop.y}, {"z", d.prop.z},
                                    {"fuel_time", 10800}, {"rpm_max", 5800}, {"rpm_min", 1400}, {"motor_hp", 100},
                                    {"prop_diam", 2 * d.prop_radius}, {"max_thrust", 3000}, {"num_props", 1}},
                     "engine", "prop");
  s += element_block("tow_cable", {{"x", 0}, {"y", -0.5}, {"z", 1.6}});
  s += element_block("tail_hook", {{"x", 0}, {"y", d.boom_y}, {"z", d.tail_z}});
  return s;
}

}  // namespace

int make_autogyro(const std::string& root) {
  const gyro_desc d;
  content_folder f(root, "vehicles/autogyro");
  f.model("vehicle.x", gyro_vehicle(d));
  f.text("elements.cfg", gyro_elements(d));

  cfg_text c;
  c.set("type", "autogyro").blank();
  c.set("mass", d.mass).set("wing_span", 2 * d.rotor_radius).blank();
  c.set("rotor_radius", d.rotor_radius).set("rotor_chord", d.rotor_chord).set("num_blades", 2);
  c.set("rotor_height", d.hub.y).set("rotor_tilt", 0.2).set("rotor_mass", d.rotor_mass).set("spool_rpm", 350);
  c.set("rotor_cla", 5.5).set("rotor_cd0", 0.012).set("rotor_cdi", 0.02).set("rotor_al0", 0.05).set("rotor_alm", 0.2);
  c.set("body_area", 1.0).set("body_cd", 0.7).blank();
  c.set("has_engine", 1).set("engine_type", "prop").set("motor_hp", 100).set("rpm_max", 5800).set("rpm_min", 1400);
  c.set("prop_diam", 2 * d.prop_radius).set("max_thrust", 3000).set("fuel_time", 10800).set("max_altitude", 4000);
  c.blank();
  c.set("main_gear_x", d.main_wheel.x).set("main_gear_y", d.main_wheel.y).set("main_gear_z", d.main_wheel.z);
  c.set("nose_gear_y", d.nose_wheel.y).set("nose_gear_z", d.nose_wheel.z).set("steer_angle", 0.4);
  c.set("gear_min_kf", 0.02).set("gear_max_kf", 0.8).blank();
  c.set("max_g", 3).set("min_g", -0.5).set("sink_max", -3).blank();
  c.set("pilot_name", seated_pilot).set("pilot_x", d.seat.x).set("pilot_y", d.seat.y).set("pilot_z", d.seat.z);
  c.set("pilot_scale", 1).set("camera_x", d.seat.x).set("camera_y", d.seat.y + 0.8).set("camera_z", d.seat.z + 0.03);
  f.text("vehicle.cfg", c.text());

  f.text("lights.cfg", lights_cfg({{"RedStrobe", {0, 0.7, -0.95}, 0.3},
                                   {"WhiteBack", {0, d.boom_y + 1.2, d.tail_z + 0.2}, 0.25},
                                   {"Source", {0, 0.4, 0.9}, 0.3}}));
  return f.result();
}

}  // namespace tool
