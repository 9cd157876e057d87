// The hot-air balloon, the hang glider and the para glider with its skinned wing. Each folder is
// made from one description, so that its model and its configuration agree. Model coordinates:
// metres, y up, forward towards +z.
#include <cmath>

#include "vehicle_kit.h"
#include "vehicles.h"

namespace tool {

namespace {

constexpr double pi = kit_pi;

// ---- The balloon ----

struct balloon_desc {
  double basket_half = 0.65, basket_floor = -1.1;  // the origin at the basket's rim
  vec3 burner{0, 2.3, 0};
  double mouth_y = 3.0, mouth_radius = 1.2, widest_y = 11.5, radius = 8.0, crown_y = 20.5;
  double volume() const {
    // The envelope as a sphere of its widest radius over a cone to the mouth, roughly.
    return 4.0 / 3.0 * pi * radius * radius * radius * 0.95;
  }
};

// Radius of the envelope at height y.
double envelope_radius(const balloon_desc& d, double y) {
  if (y >= d.widest_y) {
    double u = (y - d.widest_y) / (d.crown_y - d.widest_y);
    return d.radius * std::sqrt(std::max(0.0, 1 - u * u));
  }
  double u = (d.widest_y - y) / (d.widest_y - d.mouth_y);  // 0 at the widest, 1 at the mouth
  return d.mouth_radius + (d.radius - d.mouth_radius) * std::sqrt(std::max(0.0, 1 - u * u));
}

x_model balloon_vehicle(const balloon_desc& d) {
  x_model x;
  x_frame& body = x.add("balloon");
  mesh_builder& m = body.geometry();
  int wicker = m.add_material(colour(0.62, 0.45, 0.25));
  int steel = m.add_material(colour(0.6, 0.6, 0.62));
  const int gore_material[2] = {m.add_material(colour(0.85, 0.15, 0.12)), m.add_material(colour(0.95, 0.8, 0.15))};
  double b = d.basket_half;
  m.add_box({-b, d.basket_floor, -b}, {b, 0, b}, wicker);
  // Envelope: twelve gores of two colours.
  const int gores = 12, steps = 14;
  for (int g = 0; g < gores; ++g) {
    std::vector<std::vector<vec3>> rings;
    for (int i = 0; i <= steps; ++i) {
      double y = d.mouth_y + (d.crown_y - d.mouth_y) * i / steps, r = envelope_radius(d, y);
      std::vector<vec3> ring;
      for (int k = 0; k <= 3; ++k) {
        double a = 2 * pi * (g + k / 3.0) / gores;
        ring.push_back({r * std::cos(a), y, r * std::sin(a)});
      }
      rings.push_back(ring);
    }
    std::size_t first = m.face_count();
    m.add_loft(rings, false, gore_material[g % 2]);
    m.make_double_sided(first);  // seen from inside the basket too
  }
  // Burner frame on four uprights, load cables from the basket corners to the mouth.
  for (double sx : {-1.0, 1.0})
    for (double sz : {-1.0, 1.0}) {
      vec3 corner{sx * b * 0.9, 0, sz * b * 0.9};
      add_tube(m, corner, {sx * 0.35, d.burner.y - 0.2, sz * 0.35}, 0.02, 4, steel);
      add_tube(m, corner, {sx * d.mouth_radius * 0.7, d.mouth_y, sz * d.mouth_radius * 0.7}, 0.008, 3, steel);
    }
  m.add_lathe(d.burner + vec3{0, -0.25, 0}, {{0.3, 0}, {0.3, 0.25}}, 12, steel);
  // The burner flame, scaled with the burner flow, and the two handles.
  {
    mesh_builder& f = body.add("flamel", translation(d.burner)).geometry();
    int flame = f.add_material(glow(1, 0.6, 0.15, 0.6));
    f.add_lathe({0, 0, 0}, {{0.12, 0}, {0.25, 0.6}, {0.12, 1.4}, {0, 2.0}}, 10, flame);
  }
  {
    mesh_builder& h = body.add("burnerh", translation(d.burner + vec3{0.32, -0.3, 0})).geometry();
    add_tube(h, {0, 0, 0}, {0, -0.18, 0}, 0.015, 6, h.add_material(colour(0.1, 0.1, 0.1)));
  }
  {
    mesh_builder& h = body.add("canopyh", translation({-0.3, 1.6, 0})).geometry();
    h.add_sphere({0, 0, 0}, 0.05, 8, 6, h.add_material(colour(0.85, 0.1, 0.1)));
    add_tube(h, {0, 0, 0}, {0, d.mouth_y - 1.6, 0}, 0.005, 3, h.add_material(colour(0.85, 0.1, 0.1)));
  }
  return x;
}

}  // namespace

int make_balloon(const std::string& root) {
  const balloon_desc d;
  content_folder f(root, "vehicles/balloon");
  f.model("vehicle.x", balloon_vehicle(d));

  cfg_text c;
  c.set("type", "balloon").blank();
  c.set("is_hot_air", 1).set("mass", 480).set("volume", std::round(d.volume())).set("wing_span", 2 * d.radius);
  c.set("body_area", std::round(pi * d.radius * d.radius)).set("body_cd", 0.5);
  c.set("input_rate", 1).set("output_rate", 0.1).set("fuel_time", 7200).blank();
  c.set("sink_max", -4).set("max_g", 3).set("min_g", -1).blank();
  c.set("camera_x", 0.3).set("camera_y", d.basket_floor + 1.65).set("camera_z", -0.2);
  f.text("vehicle.cfg", c.text());
  f.text("lights.cfg", lights_cfg({{"WhiteStrobe", {0, d.basket_floor + 0.1, d.basket_half + 0.02}, 0.3},
                                   {"Source", {0, 0.3, 0}, 0.4}}));
  return f.result();
}

// ---- The hang glider ----

namespace {

struct hang_desc {
  double span = 10.0, nose_z = 2.3, tip_z = -1.0, keel_tail_z = -1.9, tip_y = 0.3;
  double wing_height = 1.6;  // hang point above the pilot's hips
  vec3 basebar{0.7, -1.4, 0.55};
  double area() const { return 0.5 * span * (nose_z - tip_z) * 0.95 + 0.5 * span * (tip_z - keel_tail_z) * 0.5; }
};

x_model hang_vehicle(const hang_desc& d) {
  // The model hangs under the body frame at the hang point: the sail above, the control frame below.
  x_model x;
  x_frame& body = x.add("hang_glider");
  mesh_builder& m = body.geometry();
  int sail = m.add_material(colour(0.95, 0.95, 0.97));
  int edge = m.add_material(colour(0.15, 0.35, 0.75));
  int tube = m.add_material(colour(0.7, 0.72, 0.75));
  const vec3 nose{0, 0.1, d.nose_z}, tail{0, 0.05, d.keel_tail_z};
  for (double side : {-1.0, 1.0}) {
    vec3 tip{side * 0.5 * d.span, d.tip_y, d.tip_z};
    std::vector<std::vector<vec3>> rings;
    for (int i = 0; i <= 8; ++i) {
      double t = i / 8.0;
      vec3 le = nose + (tip - nose) * t, te = tail + (tip - tail) * t;
      std::vector<vec3> ring;
      for (int k = 0; k <= 5; ++k) {
        double u = k / 5.0;
        ring.push_back(le + (te - le) * u + vec3{0, 0.12 * (1 - t) * std::sin(pi * u), 0});
      }
      rings.push_back(ring);
    }
    std::size_t first = m.face_count();
    m.add_loft(rings, false, sail);
    m.make_double_sided(first);
    add_tube(m, nose, tip, 0.035, 6, edge);  // leading edge
  }
  add_tube(m, nose, tail, 0.03, 6, tube);                                   // keel
  add_tube(m, {0, 0.05, 0.2}, {0, 1.0, 0.2}, 0.025, 6, tube);                // king post
  vec3 bl{-d.basebar.x, d.basebar.y, d.basebar.z}, br{d.basebar.x, d.basebar.y, d.basebar.z};
  add_tube(m, {0, 0.05, 0.2}, bl, 0.02, 6, tube);                           // control frame
  add_tube(m, {0, 0.05, 0.2}, br, 0.02, 6, tube);
  add_tube(m, bl, br, 0.02, 6, tube);
  return x;
}

}  // namespace

int make_hang_glider(const std::string& root) {
  const hang_desc d;
  content_folder f(root, "vehicles/hang_glider");
  f.model("vehicle.x", hang_vehicle(d));

  cfg_text c;
  c.set("type", "hang_glider").blank();
  c.set("mass", 110).set("wing_sur", std::round(d.area() * 10) / 10).set("wing_span", d.span);
  c.set("wing_height", d.wing_height).set("wing_al0", 0.08).set("wing_alm", 0.3).set("wing_cla", 4.0);
  c.set("wing_cd0", 0.03).set("wing_cdi", 0.08).set("body_area", 0.5).set("body_cd", 0.8).blank();
  c.set("main_gear_x", 0.3).set("main_gear_y", -1.0).set("main_gear_z", 0).set("nose_gear_y", -1.0);
  c.set("nose_gear_z", 0.6).blank();
  c.set("max_g", 5).set("min_g", -2).set("sink_max", -4).blank();
  // The pilot hangs wing_height below the hang point, which is the body frame's origin.
  c.set("pilot_name", hanging_pilot).set("pilot_x", 0).set("pilot_y", -d.wing_height).set("pilot_z", 0);
  c.set("pilot_scale", 1).set("camera_x", 0).set("camera_y", 0.15).set("camera_z", 0.75);
  f.text("vehicle.cfg", c.text());
  f.text("lights.cfg", lights_cfg({{"WhiteStrobe", {0, 0.15, d.keel_tail_z}, 0.3},
                                   {"Source", {0, -1.3, 0.4}, 0.3}}));
  return f.result();
}

// ---- The para glider ----

namespace {

struct para_desc {
  double span = 9.0;          // the builder hangs the canopy a span above the pilot
  double arc_radius = 5.5, arc_half_angle = 0.9;
  double root_chord = 2.6, tip_chord = 1.0;
  vec3 wing{0, 9.0, -0.9};    // wing frame: where the canopy flies, from the pilot
  vec3 risers{0.2, 0.45, 0};  // the risers' carabiners beside the pilot's shoulders
  double area() const { return 2 * arc_radius * arc_half_angle * 0.5 * (root_chord + tip_chord); }
};

// A canopy point: across -1 .. 1 (left tip .. right tip) along the arc, u 0 .. 1 along the chord.
vec3 canopy_point(const para_desc& d, double across, double u, double upper) {
  double a = across * d.arc_half_angle, chord = d.root_chord + (d.tip_chord - d.root_chord) * std::fabs(across);
  double thick = 0.16 * chord * std::sin(pi * std::pow(u, 0.6)) * 0.5 * upper;
  vec3 centre{d.arc_radius * std::sin(a), d.arc_radius * (std::cos(a) - 1), 0.35 * chord - u * chord};
  vec3 out{std::sin(a), std::cos(a), 0};  // away from the arc's centre
  return centre + out * thick;
}

x_model para_wing(const para_desc& d) {
  x_model x;
  x.ticks_per_second = 4800;
  x_frame& wing = x.add("wing");
  x_frame& canopy = wing.add("canopy");
  x_frame& tip_l = canopy.add("tip_l", translation({-3.6, -1.2, 0}));
  x_frame& tip_r = canopy.add("tip_r", translation({3.6, -1.2, 0}));
  canopy.add("brake_l", translation({-2.5, -0.6, -0.3}));
  canopy.add("brake_r", translation({2.5, -0.6, -0.3}));
  // The risers stay with the pilot: the lines run from them to the canopy.
  wing.add("risers", translation(d.risers - d.wing));
  (void)tip_l;
  (void)tip_r;
  mesh_builder& m = wing.geometry();
  int top = m.add_material(colour(0.1, 0.55, 0.85));
  int under = m.add_material(colour(0.95, 0.9, 0.2));
  int line = m.add_material(colour(0.9, 0.9, 0.9));
  // Weights of a canopy point: the tips bend the outer part, the brakes pull the trailing edge.
  auto weigh = [&](std::size_t v, double across, double u) {
    double brake = std::max(0.0, (u - 0.55) / 0.45), tip = std::clamp((std::fabs(across) - 0.45) / 0.55, 0.0, 1.0);
    std::string side = across < 0 ? "_l" : "_r";
    if (brake > 0) x.frames.front().skin.assign(v, v + 1, "brake" + side, brake);
    if (tip > 0) x.frames.front().skin.assign(v, v + 1, "tip" + side, tip * (1 - brake));
    if ((1 - tip) * (1 - brake) > 0) x.frames.front().skin.assign(v, v + 1, "canopy", (1 - tip) * (1 - brake));
  };
  const int spans = 16, chords = 8;
  for (int surface = 0; surface < 2; ++surface) {
    std::vector<std::vector<vec3>> rings;
    std::size_t first_vertex = m.vertex_count(), first_face = m.face_count();
    for (int i = 0; i <= spans; ++i) {
      double across = -1 + 2.0 * i / spans;
      std::vector<vec3> ring;
      for (int k = 0; k <= chords; ++k)
        ring.push_back(canopy_point(d, across, double(k) / chords, surface == 0 ? 1 : -0.3));
      rings.push_back(ring);
    }
    m.add_loft(rings, false, surface == 0 ? top : under);
    m.make_double_sided(first_face);
    // The loft laid its vertices out ring by ring; the double-sided copies follow in face order.
    for (std::size_t v = first_vertex; v < m.vertex_count(); ++v) {
      vec3 p = m.position(v);
      double across = std::clamp(std::asin(std::clamp(p.x / d.arc_radius, -1.0, 1.0)) / d.arc_half_angle, -1.0, 1.0);
      double chord = d.root_chord + (d.tip_chord - d.root_chord) * std::fabs(across);
      double u = std::clamp((0.35 * chord - p.z) / chord, 0.0, 1.0);
      weigh(v, across, u);
    }
  }
  // Lines from three points of each of six spans to the risers.
  for (int i = 0; i < 6; ++i) {
    double across = -0.85 + 1.7 * i / 5;
    for (double u : {0.1, 0.45, 0.85}) {
      vec3 top_end = canopy_point(d, across, u, -0.3);
      vec3 bottom{across < 0 ? -d.risers.x : d.risers.x, d.risers.y - d.wing.y, d.risers.z - d.wing.z};
      std::size_t first = m.vertex_count();
      add_tube(m, bottom, top_end, 0.006, 3, line);
      for (std::size_t v = first; v < m.vertex_count(); ++v) {
        bool upper_end = m.position(v).y > 0.5 * (bottom.y + top_end.y);
        if (upper_end)
          weigh(v, across, u);
        else
          x.frames.front().skin.assign(v, v + 1, "risers");
      }
    }
  }
  // Sets: "pull" both brakes from off to full, "left" from the left brake to the right one,
  // "close" from flying to collapsed.
  auto key = [&](x_animation_set& s, std::uint32_t t, double left, double right, double fold) {
    s.animate("canopy").rotations.push_back({t, quatd{}});
    s.animate("canopy").scales.push_back({t, {1 - 0.45 * fold, 1 - 0.6 * fold, 1 - 0.3 * fold}});
    s.animate("canopy").positions.push_back({t, {0, -2.5 * fold, 0}});
    s.animate("tip_l").rotations.push_back({t, rotation_of(rotation_z(-1.3 * fold))});
    s.animate("tip_r").rotations.push_back({t, rotation_of(rotation_z(1.3 * fold))});
    s.animate("brake_l").rotations.push_back({t, rotation_of(rotation_x(-0.7 * left))});
    s.animate("brake_r").rotations.push_back({t, rotation_of(rotation_x(-0.7 * right))});
    s.animate("risers").rotations.push_back({t, quatd{}});
  };
  x_animation_set& pull = x.add_set("pull");
  for (int k = 0; k <= 4; ++k) key(pull, std::uint32_t(k * 1200), k / 4.0, k / 4.0, 0);
  x_animation_set& left = x.add_set("left");
  for (int k = 0; k <= 4; ++k)
    key(left, std::uint32_t(k * 1200), std::max(0.0, 1 - k / 2.0), std::max(0.0, k / 2.0 - 1), 0);
  x_animation_set& close = x.add_set("close");
  for (int k = 0; k <= 4; ++k) key(close, std::uint32_t(k * 2400), 0.3 * k / 4.0, 0.3 * k / 4.0, k / 4.0);
  return x;
}

x_model para_harness(const para_desc& d) {
  x_model x;
  x_frame& body = x.add("para_glider");
  mesh_builder& m = body.geometry();
  int cloth = m.add_material(colour(0.2, 0.2, 0.25));
  int red = m.add_material(colour(0.8, 0.15, 0.1));
  m.add_box({-0.22, -0.15, -0.3}, {0.22, 0.05, 0.35}, cloth);  // seat
  m.add_box({-0.22, 0.05, -0.35}, {0.22, 0.65, -0.2}, cloth);  // back
  m.add_box({-0.15, 0.1, -0.5}, {0.15, 0.5, -0.35}, red);      // reserve container
  for (double side : {-1.0, 1.0})
    add_tube(m, {side * 0.2, 0.05, 0}, {side * d.risers.x, d.risers.y, d.risers.z}, 0.015, 4, cloth);
  return x;
}

}  // namespace

int make_para_glider(const std::string& root) {
  const para_desc d;
  content_folder f(root, "vehicles/para_glider");
  f.model("vehicle.x", para_harness(d));
  f.model("wing.x", para_wing(d));

  cfg_text c;
  c.set("type", "para_glider").blank();
  c.set("mass", 100).set("wing_sur", std::round(d.area())).set("wing_span", d.span).set("wing_al0", 0.1);
  c.set("wing_alm", 0.3).set("wing_cla", 4.5).set("wing_cd0", 0.04).set("wing_cdi", 0.1);
  c.set("body_area", 0.6).set("body_cd", 0.8).blank();
  c.set("wing_x", d.wing.x).set("wing_y", d.wing.y).set("wing_z", d.wing.z).blank();
  c.set("main_gear_x", 0.25).set("main_gear_y", -1.0).set("main_gear_z", 0).set("nose_gear_y", -1.0);
  c.set("nose_gear_z", 0.4).blank();
  c.set("max_g", 4).set("min_g", -1).set("sink_max", -4).blank();
  c.set("pilot_name", harness_pilot).set("pilot_x", 0).set("pilot_y", 0).set("pilot_z", 0).set("pilot_scale", 1);
  c.set("camera_x", 0).set("camera_y", 0.8).set("camera_z", 0.1);
  f.text("vehicle.cfg", c.text());
  f.text("lights.cfg", lights_cfg({{"WhiteStrobe", {0, 0.55, -0.45}, 0.3}, {"Source", {0, 0.5, 0.3}, 0.3}}));
  return f.result();
}

}  // namespace tool
