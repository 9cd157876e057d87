// The sample boats: an open motor launch with one screw, a sloop with main sail, jib and
// spinnaker and two crew, a small submarine, and a patrol ship whose flat after deck carries
// other vehicles. Each folder is made from one description, so
// that its model and the positions in its configuration files agree. Model coordinates: metres,
// y up, bow towards +z, the keel's lowest line at y = 0 (the base line the boat builder assumes).
#include <cmath>
#include <functional>

#include "vehicle_kit.h"
#include "vehicles.h"

namespace tool {

namespace {

constexpr double pi = kit_pi;

// ---- Hulls ----

// Lines of a hull: at t (0 transom .. 1 stem), the half beam at the sheer, the keel, chine and
// sheer heights. Sections run from the port sheer down to the keel and up to the starboard sheer.
struct hull_lines {
  double z_stern, z_bow;
  std::function<double(double)> half_beam, keel, chine, sheer;
  double chine_share = 0.9;  // how far out the chine lies, as a share of the half beam
};

std::vector<vec3> hull_section(const hull_lines& h, double t) {
  double z = h.z_stern + t * (h.z_bow - h.z_stern);
  double w = std::max(h.half_beam(t), 0.0), k = h.keel(t), c = std::max(h.chine(t), k), s = std::max(h.sheer(t), c);
  double cx = h.chine_share * w;
  // Port half from the sheer to the keel; the starboard half mirrors it.
  std::vector<vec3> half = {{-w, s, z}, {-0.5 * (w + cx), 0.55 * s + 0.45 * c, z}, {-cx, c, z},
                            {-0.5 * cx, 0.5 * (c + k) - 0.1 * (c - k), z}, {0, k, z}};
  std::vector<vec3> ring = half;
  for (int i = int(half.size()) - 2; i >= 0; --i) ring.push_back({-half[std::size_t(i)].x, half[std::size_t(i)].y, z});
  return ring;
}

// The hull's outside, and the transom closing its stern; `inside` adds the faces turned in too.
void add_hull(mesh_builder& m, const hull_lines& h, int stations, int material, bool inside) {
  std::size_t first = m.face_count();
  std::vector<std::vector<vec3>> rings;
  for (int i = 0; i <= stations; ++i) rings.push_back(hull_section(h, double(i) / stations));
  m.add_loft(rings, false, material);
  const std::vector<vec3>& st = rings.front();
  vec3 centre{0, 0, 0};
  for (const vec3& p : st) centre = centre + p;
  centre = centre * (1.0 / double(st.size()));
  int c = m.add_vertex(centre, {0, 0, -1}, 0.5, 0.5);
  int base = int(m.vertex_count());
  for (const vec3& p : st) m.add_vertex(p, {0, 0, -1}, 0.5, 0.5);
  for (std::size_t k = 0; k < st.size(); ++k)
    m.add_triangle(c, base + int(k), base + int((k + 1) % st.size()), {0, 0, -1}, material);
  if (inside) m.make_double_sided(first);
}

// A flat deck or floor at height y between the hull's sides (inset a little), from t0 to t1.
void add_floor(mesh_builder& m, const hull_lines& h, double t0, double t1, double y, double inset, int material) {
  const int n = 12;
  for (int i = 0; i < n; ++i) {
    double ta = t0 + (t1 - t0) * i / n, tb = t0 + (t1 - t0) * (i + 1) / n;
    auto half_at = [&](double t) {
      // Half width of the section at height y, by the two straight pieces below the sheer.
      double w = h.half_beam(t), k = h.keel(t), c = h.chine(t), s = h.sheer(t);
      double x = y <= c ? (c > k ? h.chine_share * w * (y - k) / (c - k) : 0)
                        : h.chine_share * w + (w - h.chine_share * w) * std::min(1.0, (y - c) / std::max(s - c, 1e-6));
      return std::max(0.0, x - inset);
    };
    double za = h.z_stern + ta * (h.z_bow - h.z_stern), zb = h.z_stern + tb * (h.z_bow - h.z_stern);
    double wa = half_at(ta), wb = half_at(tb);
    m.add_quad({-wa, y, za}, {wa, y, za}, {wb, y, zb}, {-wb, y, zb}, {0, 1, 0}, material);
  }
}

// A sail between tack, head and clew, bellied by `belly` (a share of the chord) along `side`.
void add_sail(mesh_builder& m, vec3 tack, vec3 head, vec3 clew, vec3 side, double belly, int material) {
  std::size_t first = m.face_count();
  std::vector<std::vector<vec3>> rings;
  const int levels = 8, across = 6;
  for (int j = 0; j <= levels; ++j) {
    double v = double(j) / levels;
    vec3 luff = tack + (head - tack) * v, leech = clew + (head - clew) * v;
    double chord = length(leech - luff);
    std::vector<vec3> ring;
    for (int i = 0; i <= across; ++i) {
      double u = double(i) / across;
      ring.push_back(luff + (leech - luff) * u + side * (belly * chord * std::sin(pi * u)));
    }
    rings.push_back(ring);
  }
  m.add_loft(rings, false, material);
  m.make_double_sided(first);
}

std::string part_placement(const std::string& name, vec3 at, vec3 forward = {0, 0, 1}, vec3 up = {0, 1, 0}) {
  cfg_text c;
  c.set(name + "_x", at.x).set(name + "_y", at.y).set(name + "_z", at.z);
  if (forward.x != 0 || forward.y != 0 || forward.z != 1)
    c.set(name + "_dx", forward.x).set(name + "_dy", forward.y).set(name + "_dz", forward.z);
  if (up.x != 0 || up.y != 1 || up.z != 0) c.set(name + "_ux", up.x).set(name + "_uy", up.y).set(name + "_uz", up.z);
  return c.text();
}

// ---- The launch ----

struct launch_desc {
  double length = 7.0, half_beam = 1.2, sheer = 1.15;
  // The hull floats with its waterline [boat_alt] above the keel: 0.55 m of freeboard at the
  // transom, more forward. In the bay's metre waves the water alongside the cockpit rises to
  // about 0.95; the deck plane lies between that and the gunwale.
  double waterline = 0.6, deck_plane = 1.05;
  double floor = 0.42;                   // cockpit sole
  double foredeck_start = 1.6;           // z where the foredeck begins
  vec3 console_lo{-0.5, 0.42, 0.0}, console_hi{0.5, 1.3, 0.7};
  vec3 helm{0.0, 1.12, -0.02};           // steering wheel hub, on the console's aft face
  vec3 throttle{0.62, 1.0, 0.25};        // lever pivot, on the console's starboard side
  vec3 prop{0, -0.2, -2.9};
  double prop_radius = 0.225;
  vec3 rudder{0, 0.04, -3.25};           // top of the rudder stock
  // The light mast stands on the engine box, behind the helm, so the helmsman's view ahead is clear.
  vec3 mast_top{0.0, 2.45, -2.0};
  vec3 gun{0, 1.41, 2.5};                // deck gun station on the foredeck, on the deck's crown
  vec3 eye{0.0, 2.05, -0.6};             // standing helmsman
  vec3 exhaust{0.45, 0.55, -3.5};
};

hull_lines launch_lines(const launch_desc& d) {
  hull_lines h;
  h.z_stern = -0.5 * d.length;
  h.z_bow = 0.5 * d.length;
  double hb = d.half_beam, sh = d.sheer;
  h.half_beam = [hb](double t) {
    if (t < 0.45) return hb * (0.92 + 0.08 * t / 0.45);
    return hb * std::pow(std::max(0.0, std::cos((t - 0.45) / 0.55 * pi / 2)), 0.8);
  };
  h.keel = [](double t) { return t < 0.6 ? 0.06 * (1 - t / 0.6) : 0.9 * std::pow((t - 0.6) / 0.4, 2.0); };
  h.chine = [h](double t) { return h.keel(t) + 0.22 + 0.25 * t; };
  h.sheer = [sh](double t) { return sh + 0.35 * t * t; };
  return h;
}

double launch_t(const launch_desc& d, double z) { return (z + 0.5 * d.length) / d.length; }

mesh_builder launch_model(const launch_desc& d, bool detailed) {
  mesh_builder m;
  int hull = m.add_material(colour(0.92, 0.93, 0.95));
  int bottom = m.add_material(colour(0.55, 0.12, 0.1));
  int teak = m.add_material(colour(0.62, 0.45, 0.28));
  int grey = m.add_material(colour(0.75, 0.77, 0.8));
  int glass = m.add_material(colour(0.2, 0.3, 0.38, 0.45));
  hull_lines h = launch_lines(d);
  add_hull(m, h, detailed ? 24 : 8, hull, true);
  // Antifouling below the chine: a second skin just outside the bottom.
  hull_lines low = h;
  low.sheer = low.chine;
  low.half_beam = [h](double t) { return h.half_beam(t) * h.chine_share * 1.01; };
  low.chine_share = 0.999;
  low.keel = [h](double t) { return h.keel(t) - 0.01; };
  add_hull(m, low, detailed ? 24 : 8, bottom, false);
  add_floor(m, h, 0.02, launch_t(d, d.foredeck_start), d.floor, 0.06, teak);
  add_floor(m, h, launch_t(d, d.foredeck_start), 0.985, h.sheer(launch_t(d, d.foredeck_start)), 0.0, teak);
  m.add_box(d.console_lo, d.console_hi, grey);
  if (!detailed) return m;
  m.add_quad({d.console_lo.x + 0.05, d.console_hi.y, d.console_hi.z - 0.05},
             {d.console_hi.x - 0.05, d.console_hi.y, d.console_hi.z - 0.05},
             {d.console_hi.x - 0.05, d.console_hi.y + 0.4, d.console_hi.z - 0.3},
             {d.console_lo.x + 0.05, d.console_hi.y + 0.4, d.console_hi.z - 0.3}, {0, 0.6, 1}, glass);
  m.add_box({-0.55, d.floor, -0.95}, {0.55, d.floor + 0.45, -0.5}, teak);       // helm seat
  m.add_box({-0.9, d.floor, -3.3}, {0.9, d.floor + 0.4, -2.75}, teak);          // stern bench
  m.add_box({-0.4, d.floor, -2.5}, {0.4, d.floor + 0.5, -1.6}, grey);           // engine box
  add_tube(m, {d.mast_top.x, d.floor + 0.5, d.mast_top.z}, d.mast_top, 0.025, 6, grey);
  m.add_lathe({d.gun.x, d.gun.y - 0.06, d.gun.z}, {{0.35, 0}, {0.35, 0.06}}, 12, grey);  // gun mount plate
  return m;
}

mesh_builder launch_wreck(const launch_desc& d) {
  // The hull broken off forward of the console, lying low and scorched.
  mesh_builder m;
  int burnt = m.add_material(colour(0.22, 0.2, 0.19));
  int teak = m.add_material(colour(0.3, 0.22, 0.15));
  hull_lines h = launch_lines(d);
  hull_lines broken = h;
  broken.z_bow = 0.8;
  double cut = launch_t(d, 0.8);
  broken.half_beam = [h, cut](double t) { return h.half_beam(t * cut); };
  broken.keel = [h, cut](double t) { return h.keel(t * cut); };
  broken.chine = [h, cut](double t) { return h.chine(t * cut); };
  broken.sheer = [h, cut](double t) { return h.sheer(t * cut) - 0.3 * t * t; };
  add_hull(m, broken, 12, burnt, true);
  add_floor(m, broken, 0.02, 0.95, d.floor, 0.06, teak);
  m.add_box({-0.45, d.floor, -0.1}, {0.4, 0.8, 0.5}, burnt);
  m.apply(rotation_z(0.12));
  return m;
}

mesh_builder launch_prop(const launch_desc& d) {
  mesh_builder m;
  add_blades(m, 3, d.prop_radius, 0.16, 0.6, m.add_material(colour(0.8, 0.6, 0.25)));
  return m;
}

mesh_builder launch_rudder() {
  // Hung on its stock at the origin: the blade reaches down and aft.
  mesh_builder m;
  int steel = m.add_material(colour(0.6, 0.62, 0.65));
  add_tube(m, {0, 0.05, 0}, {0, -0.5, 0}, 0.02, 6, steel);
  m.add_box({-0.012, -0.5, -0.32}, {0.012, -0.02, 0}, steel);
  return m;
}

// Named parts of the launch's model: the helm wheel and the throttle lever.
x_model launch_vehicle(const launch_desc& d) {
  x_model x;
  x_frame& body = x.add("launch");
  body.mesh = launch_model(d, true);
  x_frame& wheel = body.add("stwheel", oriented(d.helm, {0, 0.35, 1}, {0, 1, 0}));
  add_helm_wheel(wheel.geometry(), 0.19, wheel.geometry().add_material(colour(0.1, 0.1, 0.1)));
  // The lever stands upright at a boat's stop throttle (0.5), which the animation turns it by.
  x_frame& lever = body.add("thrott", translation(d.throttle));
  mesh_builder& l = lever.geometry();
  int black = l.add_material(colour(0.08, 0.08, 0.08)), red = l.add_material(colour(0.8, 0.1, 0.1));
  add_tube(l, {0, 0, 0}, {0, 0.22, 0}, 0.012, 6, black);
  l.add_sphere({0, 0.24, 0}, 0.03, 8, 6, red);
  l.apply(rotation_x(-0.5));
  return x;
}

}  // namespace

int make_launch(const std::string& root) {
  const launch_desc d;
  content_folder f(root, "vehicles/launch");
  f.model("vehicle.x", launch_vehicle(d));
  f.mesh("simple.x", launch_model(d, false), "LaunchSimple");
  f.mesh("broken.x", launch_wreck(d), "LaunchWreck");
  f.mesh("prop.x", launch_prop(d), "Prop");
  f.mesh("rudder.x", launch_rudder(), "Rudder");
  f.text("parts.cfg", part_placement("prop", d.prop) + part_placement("rudder", d.rudder));

  cfg_text c;
  c.set("type", "boat").blank();
  c.set("mass", 1800).set("crew_mass", 160).set("wing_span", d.length).blank();
  c.set("boat_length", d.length).set("boat_alt", d.waterline).set("boat_cgy", 0.55).set("body_area", 3.5);
  c.set("body_cd", 0.4);
  c.set("wave_scale", 0.6).set("wave_resitance", 1).set("prop_walk", 0.1).set("max_tilt", 1.2).blank();
  c.set("has_engine", 1).set("engine_type", "boat").set("motor_hp", 150).set("rpm_max", 3200).set("rpm_min", 700);
  c.set("prop_diam", 2 * d.prop_radius).set("num_props", 1).set("fuel_time", 18000).blank();
  // The deck plane that keeps the sea out of the open cockpit: above the highest water the bay's
  // waves bring alongside, below the gunwale.
  c.set("hide_water", 1).set("deck_alt", d.deck_plane - d.waterline).blank();
  // A towing eye on the transom.
  c.set("cable_x", 0).set("cable_y", 0.9).set("cable_z", -0.5 * d.length + 0.1).blank();
  c.set("camera_x", d.eye.x).set("camera_y", d.eye.y).set("camera_z", d.eye.z);
  f.text("vehicle.cfg", c.text());

  f.text("lights.cfg", lights_cfg({{"Red", {d.console_lo.x - 0.02, 1.25, 0.6}, 0.25},
                                   {"Green", {d.console_hi.x + 0.02, 1.25, 0.6}, 0.25},
                                   {"WhiteBack", {0, 1.3, -0.5 * d.length + 0.05}, 0.25},
                                   {"White", d.mast_top + vec3{0, 0.05, 0}, 0.3},
                                   {"Source", {0, 1.6, -0.3}, 0.5}}));
  f.text("stores.cfg", stores_cfg({{"deck_gun", d.gun}}));
  cfg_text s;
  s.set("smokes_num", 1).set("is_idle", 1).set("smoke_x", d.exhaust.x).set("smoke_y", d.exhaust.y);
  s.set("smoke_z", d.exhaust.z).set("smoke_r", 90).set("smoke_g", 90).set("smoke_b", 95).set("smoke_s", 0.3);
  f.text("smokes.cfg", s.text());
  return f.result();
}

// ---- The sloop ----

namespace {

struct sloop_desc {
  double length = 9.2, half_beam = 1.45, sheer = 1.25, canoe_depth = 0.5;
  double keel_depth = 1.35, cockpit_floor = 0.85;
  // The hull floats with its waterline [boat_alt] above the canoe body's bottom: 0.65 m of
  // freeboard amidships, the cockpit sole a quarter metre above still water. In the bay's metre
  // waves the water alongside the cockpit rises to about 1.0, above the sole; the deck plane
  // lies between that and the cockpit's rim (the sheer, 1.25).
  double waterline = 0.6, deck_plane = 1.15;
  double mast_z = 0.9, mast_top = 13.3;
  vec3 gooseneck{0, 2.1, 0.82};  // main sail parts turn about the mast here
  double boom = 3.9, luff = 10.9;
  vec3 tack{0, 1.35, 4.35};       // jib parts turn about the forestay from here
  vec3 forestay_top{0, 11.6, 0.95};
  vec3 jib_clew{0, 1.8, 0.0};
  vec3 spin_base{0, 1.3, 0.9};
  vec3 rudder{0, 0.3, -3.9};
  vec3 helm{0, 1.9, -3.25};
  vec3 prop{0, -0.12, -2.4};
  vec3 helmsman{0, 1.85, -3.8};
  vec3 trimmer{0.55, 1.85, -2.3};
};

hull_lines sloop_lines(const sloop_desc& d) {
  hull_lines h;
  h.z_stern = -0.5 * d.length;
  h.z_bow = 0.5 * d.length;
  h.chine_share = 0.75;
  double hb = d.half_beam, sh = d.sheer, cd = d.canoe_depth;
  h.half_beam = [hb](double t) {
    double full = t < 0.45 ? 0.78 + 0.22 * std::sin(t / 0.45 * pi / 2) : std::cos((t - 0.45) / 0.55 * pi / 2);
    return hb * std::pow(std::max(0.0, full), 0.75);
  };
  h.keel = [cd](double t) {
    return cd * (0.7 * std::pow(std::fabs(t - 0.45) / 0.55, 2.0)) + (t > 0.9 ? 4 * (t - 0.9) : 0);  // the forefoot
  };
  h.chine = [h, cd](double t) { return h.keel(t) + 0.45 * cd + 0.1 * t; };
  h.sheer = [sh](double t) { return sh + 0.25 * (t - 0.4) * (t - 0.4); };
  return h;
}

mesh_builder sloop_hull(const sloop_desc& d) {
  mesh_builder m;
  int white = m.add_material(colour(0.95, 0.95, 0.96));
  int deck = m.add_material(colour(0.86, 0.84, 0.78));
  int dark = m.add_material(colour(0.15, 0.16, 0.2));
  int metal = m.add_material(colour(0.7, 0.72, 0.75));
  hull_lines h = sloop_lines(d);
  add_hull(m, h, 24, white, false);
  add_floor(m, h, 0.0, 0.99, d.sheer, 0.0, deck);
  // Cabin top, cockpit well, the fin keel with its bulb.
  m.add_box({-0.95, d.sheer, 0.1}, {0.95, d.sheer + 0.45, 2.3}, white);
  m.add_box({-0.8, d.cockpit_floor, -4.1}, {0.8, d.sheer + 0.01, -1.5}, dark);
  add_wing(m, {0, 0.05, 0.75}, 1.2, {0, -d.keel_depth, 0.45}, 0.9, 0.1, dark, {1, 0, 0});
  add_body(m, {{-0.3, 0.01}, {0.0, 0.2}, {0.5, 0.22}, {0.9, 0.01}}, -d.keel_depth, 10, dark);
  // Mast and forestay.
  add_tube(m, {0, d.sheer + 0.45, d.mast_z}, {0, d.mast_top, d.mast_z}, 0.07, 8, metal);
  add_tube(m, d.tack, d.forestay_top, 0.012, 4, metal);
  return m;
}

x_model sloop_vehicle(const sloop_desc& d) {
  x_model x;
  x_frame& body = x.add("sloop");
  body.mesh = sloop_hull(d);
  const vec3 head{0, d.luff, 0}, clew{0, 0, -d.boom};
  auto cloth = [](mesh_builder& m) { return m.add_material(colour(0.97, 0.96, 0.93)); };
  auto spar = [](mesh_builder& m) { return m.add_material(colour(0.72, 0.74, 0.78)); };
  // Main sail: the boom (set), the cloth bellied to either side, the sail furled on the boom.
  mat4d main_at = translation(d.gooseneck);
  {
    mesh_builder& m = body.add("sailb", main_at).geometry();
    add_tube(m, {0, 0, 0.05}, clew, 0.05, 6, spar(m));
  }
  for (double side : {-1.0, 1.0}) {
    mesh_builder& m = body.add(side < 0 ? "sailbl" : "sailbr", main_at).geometry();
    add_sail(m, {0, 0.05, -0.05}, head, clew + vec3{0, 0.08, 0}, {side, 0, 0}, 0.1, cloth(m));
  }
  {
    mesh_builder& m = body.add("sailbf", main_at).geometry();
    add_tube(m, {0, 0, 0.05}, clew, 0.05, 6, spar(m));
    add_tube(m, {0, 0.12, -0.1}, clew + vec3{0, 0.12, 0.2}, 0.11, 8, cloth(m));
  }
  // Jib: its frames turn about the forestay (their y axis) and furl towards it (their z axis).
  vec3 stay = normalised(d.forestay_top - d.tack);
  mat4d jib_at = oriented(d.tack, cross({1, 0, 0}, stay), stay);
  mat4d to_jib = inverse_rigid(jib_at);
  vec3 jib_head = transform_point(d.forestay_top - stay * 0.6, to_jib), jib_clew = transform_point(d.jib_clew, to_jib);
  {
    mesh_builder& m = body.add("sails", jib_at).geometry();
    add_tube(m, {0, 0.05, 0}, jib_clew, 0.02, 4, spar(m));  // foot tape and sheet
    add_tube(m, jib_clew, jib_head, 0.015, 4, spar(m));     // leech tape
  }
  for (double side : {-1.0, 1.0}) {
    mesh_builder& m = body.add(side < 0 ? "sailsl" : "sailsr", jib_at).geometry();
    add_sail(m, {0, 0.05, 0}, jib_head, jib_clew, {side, 0, 0}, 0.1, cloth(m));
  }
  {
    mesh_builder& m = body.add("sailsf", jib_at).geometry();
    add_tube(m, {0, 0.1, 0}, jib_head, 0.08, 8, cloth(m));
  }
  // Spinnaker: flies ahead of the mast, turned about it to the wind.
  {
    mesh_builder& m = body.add("spin", translation(d.spin_base)).geometry();
    int red = m.add_material(colour(0.85, 0.15, 0.12));
    vec3 s_head{0, 9.9, 0.2}, s_tack{-1.25, 0.3, 3.3}, s_clew{1.25, 0.3, 3.3};
    add_sail(m, s_tack, s_head, {0, 0.3, 3.3}, {0, 0, 1}, 0.12, red);
    add_sail(m, {0, 0.3, 3.3}, s_head, s_clew, {0, 0, 1}, 0.12, red);
    add_tube(m, {0, 1.0, 0.1}, s_tack, 0.03, 4, spar(m));  // the pole
  }
  {
    mesh_builder& m = body.add("rudderl", translation(d.rudder)).geometry();
    add_wing(m, {0, 0, 0.1}, 0.5, {0, -1.25, 0.05}, 0.38, 0.12, m.add_material(colour(0.15, 0.16, 0.2)), {1, 0, 0});
  }
  {
    mesh_builder& m = body.add("stwheel", translation(d.helm)).geometry();
    add_helm_wheel(m, 0.5, m.add_material(colour(0.75, 0.77, 0.8)));
  }
  {
    mesh_builder& m = body.add("spropl", translation(d.prop)).geometry();
    add_blades(m, 2, 0.19, 0.12, 0.6, m.add_material(colour(0.8, 0.6, 0.25)));
  }
  return x;
}

// A crew member's model: the figure in rigid parts with one key-framed set over its ranges.
struct crew_range {
  const char* key;  // "loop", "steer", "sailb" ...
  int first, last;
};

x_model crew_model(const figure_style& style, const std::vector<crew_range>& ranges,
                   const std::function<figure_pose(const std::string&, double)>& pose_at) {
  x_model m;
  add_figure(m, style, false);
  x_animation_set& set = m.add_set("crew");
  int last_key = -1;
  for (const crew_range& r : ranges) {
    if (r.first <= last_key) continue;  // ranges that share keys (the jib uses the main's)
    for (int t = r.first; t <= r.last; t += 2)
      key_pose(set, std::uint32_t(t), pose_at(r.key, double(t - r.first) / (r.last - r.first)));
    last_key = r.last;
  }
  return m;
}

std::string crew_cfg(const std::string& model, vec3 at, double heading, const std::vector<crew_range>& ranges) {
  std::string s = model + "\n";
  cfg_text c;
  c.set("x_pos", at.x).set("y_pos", at.y).set("z_pos", at.z).set("alfa", heading).set("fps", 24).set("auto_loop", 1);
  c.set("auto_hide", 1).set("delay", 2);
  for (const crew_range& r : ranges) c.set(std::string(r.key) + "0", r.first).set(std::string(r.key) + "1", r.last);
  return s + c.text();
}

figure_pose helmsman_pose(const std::string& range, double f) {
  figure_pose p;
  p.turn("arm_l", -1.1).turn("arm_r", -1.1).turn("forearm_l", -0.5).turn("forearm_r", -0.5);
  if (range == "loop") {
    p.turn("spine", 0.05 * std::sin(2 * pi * f)).turn("head", 0, 0.35 * std::sin(2 * pi * f));
  } else {  // steer: f = 0 full left, 1 full right; the hands follow the rim round
    double s = 2 * f - 1;
    p.turn("arm_l", -1.1 + 0.35 * s, 0, -0.3 * s).turn("arm_r", -1.1 - 0.35 * s, 0, -0.3 * s);
    p.turn("spine", 0, 0.15 * s, 0);
  }
  return p;
}

figure_pose trimmer_pose(const std::string& range, double f) {
  figure_pose p;
  p.turn("spine", -0.35).turn("thigh_l", -0.3).turn("thigh_r", -0.3).turn("shin_l", 0.4).turn("shin_r", 0.4);
  p.shift = {0, -0.08, 0};
  double a = 2 * pi * f;
  if (range == "loop") {
    p.turn("arm_l", -0.4).turn("arm_r", -0.4).turn("head", 0, 0.3 * std::sin(a));
  } else if (range == "sailb") {  // grinding the winch: both hands round its handle
    p.turn("arm_l", -1.2 + 0.4 * std::sin(a), 0, 0.2).turn("arm_r", -1.2 + 0.4 * std::sin(a + pi), 0, -0.2);
    p.turn("forearm_l", -0.6 + 0.4 * std::cos(a)).turn("forearm_r", -0.6 + 0.4 * std::cos(a + pi));
  } else {  // reefing: hauling a line hand over hand
    p.turn("arm_l", -2.2 + 1.4 * std::fabs(std::sin(a))).turn("arm_r", -2.2 + 1.4 * std::fabs(std::cos(a)));
    p.turn("forearm_l", -0.2).turn("forearm_r", -0.2);
  }
  return p;
}

}  // namespace

int make_sloop(const std::string& root) {
  const sloop_desc d;
  content_folder f(root, "vehicles/sloop");
  f.model("vehicle.x", sloop_vehicle(d));

  cfg_text c;
  c.set("type", "boat").blank();
  c.set("mass", 3600).set("crew_mass", 160).set("wing_span", d.length).blank();
  c.set("boat_length", d.length).set("boat_alt", d.waterline).set("boat_cgy", 0.35).set("body_area", 5);
  c.set("body_cd", 0.3);
  c.set("wave_scale", 0.6).set("max_tilt", 1.3).blank();
  c.set("has_sails", 1).set("sur_sailb", 21).set("sur_sails", 16).set("sur_spin", 45);
  c.set("clmax_sailb", 1.4).set("clmax_sails", 1.5).set("almax_sailb", 1.4).set("almin_sailb", 0.05);
  c.set("almax_sails", 1.3).set("almin_sails", 0.1).set("upwind_angle", 0.75).blank();
  // The deck plane that keeps the sea out of the open cockpit.
  c.set("hide_water", 1).set("deck_alt", d.deck_plane - d.waterline).blank();
  // A bow eye that a tow line takes.
  c.set("hook_x", 0).set("hook_y", d.sheer).set("hook_z", 0.5 * d.length - 0.1).blank();
  c.set("has_engine", 1).set("engine_type", "boat").set("motor_hp", 20).set("rpm_max", 3200).set("rpm_min", 800);
  c.set("prop_diam", 0.38).set("num_props", 1).set("fuel_time", 36000).blank();
  c.set("camera_x", d.helmsman.x).set("camera_y", d.helmsman.y + 0.75).set("camera_z", d.helmsman.z - 0.1);
  f.text("vehicle.cfg", c.text());

  f.text("lights.cfg", lights_cfg({{"Red", {-0.3, d.sheer + 0.35, 4.2}, 0.25},
                                   {"Green", {0.3, d.sheer + 0.35, 4.2}, 0.25},
                                   {"WhiteBack", {0, d.sheer + 0.2, -0.5 * d.length + 0.05}, 0.25},
                                   {"White", {0, 8.0, d.mast_z + 0.1}, 0.3},
                                   {"Source", {0, 2.2, -3.0}, 0.5}}));

  const std::vector<crew_range> helm_ranges = {{"loop", 0, 48}, {"steer", 50, 90}};
  const std::vector<crew_range> trim_ranges = {{"loop", 0, 48}, {"sailb", 50, 74}, {"sails", 50, 74},
                                               {"reefb", 80, 104}, {"reefs", 80, 104}};
  f.model("helmsman.x", crew_model(sailing_gear(true), helm_ranges, helmsman_pose));
  f.model("trimmer.x", crew_model(sailing_gear(false), trim_ranges, [](const std::string& r, double t) {
            return trimmer_pose(r == "sails" ? "sailb" : r == "reefs" ? "reefb" : r, t);
          }));
  f.text("pilot0.cfg", crew_cfg("helmsman", d.helmsman, 0, helm_ranges));
  f.text("pilot1.cfg", crew_cfg("trimmer", d.trimmer, pi / 2, trim_ranges));
  return f.result();
}

// ---- The submarine ----

namespace {

struct sub_desc {
  double length = 16, radius = 1.2;
  double sail_from = 1.5, sail_to = 4.5, sail_top = 4.6, sail_half = 0.45;
  vec3 rudder{0, 1.2, -6.9};
  double stern_plane_z = -6.9;
  vec3 bow_planes{0, 3.5, 3.4};
  vec3 prop{0, 1.2, -8.05};
  double prop_radius = 0.75;
  vec3 bridge{0, 4.4, 3.3};
};

double sub_radius(const sub_desc& d, double z) {
  double half = 0.5 * d.length, t = (z + half) / d.length;  // 0 stern .. 1 bow
  if (t > 0.9) return d.radius * std::sqrt(std::max(0.0, 1 - std::pow((t - 0.9) / 0.1, 2.0)));
  if (t < 0.3) return d.radius * std::pow(std::sin(t / 0.3 * pi / 2), 0.8) * 0.92 + 0.08 * d.radius;
  return d.radius;
}

x_model sub_vehicle(const sub_desc& d) {
  x_model x;
  x_frame& body = x.add("submarine");
  mesh_builder& m = body.geometry();
  int hull = m.add_material(colour(0.16, 0.17, 0.19));
  int deck = m.add_material(colour(0.24, 0.25, 0.27));
  std::vector<std::array<double, 2>> stations;
  for (int i = 0; i <= 32; ++i) {
    double z = -0.5 * d.length + d.length * i / 32.0;
    stations.push_back({z, sub_radius(d, z)});
  }
  add_body(m, stations, d.radius, 20, hull);
  // The sail (conning tower), rounded in front.
  std::vector<std::vector<vec3>> rings;
  for (double y : {d.radius + 0.6, d.sail_top}) {
    std::vector<vec3> ring;
    for (int k = 0; k < 16; ++k) {
      double a = 2 * pi * k / 16, sx = d.sail_half * std::cos(a), sz = std::sin(a);
      double z = sz >= 0 ? 0.5 * (d.sail_from + d.sail_to) + sz * 0.5 * (d.sail_to - d.sail_from)
                         : 0.5 * (d.sail_from + d.sail_to) + sz * 0.5 * (d.sail_to - d.sail_from) * 1.1;
      ring.push_back({sx, y, z});
    }
    rings.push_back(ring);
  }
  m.add_loft(rings, true, hull, true);
  m.add_box({-0.35, d.radius * 1.95, -4.5}, {0.35, d.radius * 2.0 + 0.02, d.sail_from}, deck);
  add_tube(m, {0, d.sail_top, d.bridge.z - 0.1}, {0, d.sail_top + 0.5, d.bridge.z - 0.1}, 0.04, 6, deck);
  // Moving parts: the cruciform rudder, stern planes, bow planes on the sail and the screw.
  {
    mesh_builder& r = body.add("rudderl", translation(d.rudder)).geometry();
    int mat = r.add_material(colour(0.2, 0.2, 0.22));
    r.add_box({-0.04, -1.5, -0.8}, {0.04, 1.5, 0}, mat);
  }
  for (double side : {-1.0, 1.0}) {
    mesh_builder& p = body.add(side < 0 ? "elevatorl" : "elevatorr",
                               translation({side * 0.45, d.radius, d.stern_plane_z})).geometry();
    int mat = p.add_material(colour(0.2, 0.2, 0.22));
    p.add_box({side < 0 ? -1.1 : 0, -0.04, -0.7}, {side < 0 ? 0 : 1.1, 0.04, 0}, mat);
  }
  {
    mesh_builder& p = body.add("elevatorm", translation(d.bow_planes)).geometry();
    int mat = p.add_material(colour(0.2, 0.2, 0.22));
    p.add_box({-1.5, -0.04, -0.6}, {1.5, 0.04, 0.05}, mat);
  }
  {
    mesh_builder& p = body.add("spropl", translation(d.prop)).geometry();
    add_blades(p, 5, d.prop_radius, 0.35, 0.5, p.add_material(colour(0.7, 0.55, 0.25)));
  }
  return x;
}

// The submarine the visual state shows once it spans a fifth of the view or less: the same
// outline in one mesh of few materials, coarser sections, the moving parts at rest.
mesh_builder sub_simple(const sub_desc& d) {
  mesh_builder m;
  int hull = m.add_material(colour(0.16, 0.17, 0.19));
  int deck = m.add_material(colour(0.24, 0.25, 0.27));
  int fins = m.add_material(colour(0.2, 0.2, 0.22));
  int bronze = m.add_material(colour(0.7, 0.55, 0.25));
  std::vector<std::array<double, 2>> stations;
  for (int i = 0; i <= 12; ++i) {
    double z = -0.5 * d.length + d.length * i / 12.0;
    stations.push_back({z, sub_radius(d, z)});
  }
  add_body(m, stations, d.radius, 8, hull);
  std::vector<std::vector<vec3>> rings;
  for (double y : {d.radius + 0.6, d.sail_top}) {
    std::vector<vec3> ring;
    for (int k = 0; k < 8; ++k) {
      double a = 2 * pi * k / 8, sx = d.sail_half * std::cos(a), sz = std::sin(a);
      double z = 0.5 * (d.sail_from + d.sail_to) + sz * 0.5 * (d.sail_to - d.sail_from) * (sz >= 0 ? 1.0 : 1.1);
      ring.push_back({sx, y, z});
    }
    rings.push_back(ring);
  }
  m.add_loft(rings, true, hull, true);
  m.add_box({-0.35, d.radius * 1.95, -4.5}, {0.35, d.radius * 2.0 + 0.02, d.sail_from}, deck);
  m.add_box({-0.04, d.sail_top, d.bridge.z - 0.14}, {0.04, d.sail_top + 0.5, d.bridge.z - 0.06}, deck);
  m.add_box(d.rudder + vec3{-0.04, -1.5, -0.8}, d.rudder + vec3{0.04, 1.5, 0}, fins);
  m.add_box({-1.55, d.radius - 0.04, d.stern_plane_z - 0.7}, {-0.45, d.radius + 0.04, d.stern_plane_z}, fins);
  m.add_box({0.45, d.radius - 0.04, d.stern_plane_z - 0.7}, {1.55, d.radius + 0.04, d.stern_plane_z}, fins);
  m.add_box(d.bow_planes + vec3{-1.5, -0.04, -0.6}, d.bow_planes + vec3{1.5, 0.04, 0.05}, fins);
  const std::size_t first = m.vertex_count();
  add_blades(m, 5, d.prop_radius, 0.35, 0.5, bronze);
  m.apply(translation(d.prop), first);
  return m;
}

}  // namespace

int make_submarine(const std::string& root) {
  const sub_desc d;
  content_folder f(root, "vehicles/submarine");
  f.model("vehicle.x", sub_vehicle(d));
  f.mesh("simple.x", sub_simple(d), "SubmarineSimple");

  cfg_text c;
  c.set("type", "sub").blank();
  c.set("mass", 56000).set("crew_mass", 600).set("wing_span", d.length).blank();
  c.set("boat_length", d.length).set("boat_alt", 2 * d.radius).set("boat_cgy", 1.05).set("body_area", 30);
  c.set("body_cd", 0.15).set("max_tilt", 0.8).set("wave_scale", 0.8).blank();
  c.set("has_engine", 1).set("engine_type", "boat").set("motor_hp", 400).set("rpm_max", 1200).set("rpm_min", 150);
  c.set("prop_diam", 2 * d.prop_radius).set("num_props", 1).set("fuel_time", 86400).blank();
  c.set("camera_x", d.bridge.x).set("camera_y", d.bridge.y).set("camera_z", d.bridge.z);
  f.text("vehicle.cfg", c.text());

  f.text("lights.cfg", lights_cfg({{"Red", {-d.sail_half - 0.02, 4.0, 3.0}, 0.25},
                                   {"Green", {d.sail_half + 0.02, 4.0, 3.0}, 0.25},
                                   {"WhiteBack", {0, d.rudder.y + 1.45, d.rudder.z - 0.4}, 0.25},
                                   {"White", {0, d.sail_top + 0.55, d.bridge.z - 0.1}, 0.3},
                                   {"Source", {0, 1.6, 0}, 0.5}}));
  // Each torpedo's tube runs 6.7 m forward from its station: the stations lie 7 m aft of the bow.
  f.text("stores.cfg", stores_cfg({{"torpedo", {-0.45, d.radius, 0.5 * d.length - 7}},
                                   {"torpedo", {0.45, d.radius, 0.5 * d.length - 7}}}));
  return f.result();
}

// ---- The patrol ship ----

namespace {

// A flush-decked hull: the deck is one flat plane from stern to stem, so that [deck_alt] holds
// over the whole length, and a helicopter can land on the open after part.
struct ship_desc {
  double length = 36, half_beam = 4.2, deck = 3.6, draught = 1.8;
  double bridge_from = 1.0, bridge_to = 9.5, bridge_top = 7.4, bridge_half = 3.0;
  vec3 funnel{0, 7.4, 0.2};  // base of the funnel on the bridge roof, aft end
  double funnel_top = 10.2;
  vec3 mast_top{0, 13.5, 6.5};
  double pad_z = -10.0, pad_radius = 5.5;  // the landing circle on the after deck
  vec3 rudder{0, 0.3, -17.4};
  vec3 prop{0, 0.45, -16.2};
  double prop_radius = 0.8;
  vec3 eye{0, 8.9, 7.5};  // the open bridge on the wheelhouse roof
  // The crewed turret gun on the foredeck, far enough ahead of the wheelhouse that its barrel clears it
  // at the mount's aftmost bearing, and its muzzle over the bow's winch.
  vec3 gun{0, 3.6, 11.3};
};

hull_lines ship_lines(const ship_desc& d) {
  hull_lines h;
  h.z_stern = -0.5 * d.length;
  h.z_bow = 0.5 * d.length;
  h.chine_share = 0.85;
  double hb = d.half_beam, deck = d.deck;
  h.half_beam = [hb](double t) {
    if (t < 0.5) return hb * (0.9 + 0.1 * std::sin(t / 0.5 * pi / 2));
    return hb * std::pow(std::max(0.0, std::cos((t - 0.5) / 0.5 * pi / 2)), 0.7);
  };
  h.keel = [](double t) { return t < 0.7 ? 0.1 * (1 - t / 0.7) : 2.0 * std::pow((t - 0.7) / 0.3, 2.0); };
  h.chine = [h](double t) { return h.keel(t) + 1.1 + 0.4 * t; };
  h.sheer = [deck](double) { return deck; };
  return h;
}

mesh_builder ship_hull(const ship_desc& d) {
  mesh_builder m;
  int grey = m.add_material(colour(0.58, 0.62, 0.66));
  int bottom = m.add_material(colour(0.5, 0.12, 0.1));
  int deck = m.add_material(colour(0.3, 0.32, 0.34));
  int white = m.add_material(colour(0.92, 0.93, 0.94));
  int yellow = m.add_material(colour(0.95, 0.8, 0.1));
  int black = m.add_material(colour(0.08, 0.08, 0.1));
  int glass = m.add_material(colour(0.15, 0.22, 0.28, 0.6));
  hull_lines h = ship_lines(d);
  add_hull(m, h, 24, grey, false);
  hull_lines low = h;
  low.sheer = [h](double t) { return h.keel(t) + 1.2; };  // the boot top, a little above the waterline
  low.chine = [h](double t) { return h.keel(t) + 0.6; };
  low.half_beam = [h](double t) { return h.half_beam(t) * 1.005; };
  low.keel = [h](double t) { return h.keel(t) - 0.01; };
  add_hull(m, low, 24, bottom, false);
  add_floor(m, h, 0.0, 0.995, d.deck, 0.0, deck);
  // The landing circle and its letter, a hand's breadth above the deck.
  const double y = d.deck + 0.01;
  const int n = 32;
  for (int k = 0; k < n; ++k) {
    double a0 = 2 * pi * k / n, a1 = 2 * pi * (k + 1) / n;
    auto at = [&](double r, double a) { return vec3{r * std::sin(a), y, d.pad_z + r * std::cos(a)}; };
    m.add_quad(at(d.pad_radius - 0.3, a0), at(d.pad_radius, a0), at(d.pad_radius, a1), at(d.pad_radius - 0.3, a1),
               {0, 1, 0}, yellow);
  }
  m.add_box({-1.5, d.deck, d.pad_z - 2}, {-1.0, y + 0.01, d.pad_z + 2}, white);
  m.add_box({1.0, d.deck, d.pad_z - 2}, {1.5, y + 0.01, d.pad_z + 2}, white);
  m.add_box({-1.0, d.deck, d.pad_z - 0.25}, {1.0, y + 0.01, d.pad_z + 0.25}, white);
  // The wheelhouse with its windows, the funnel, the mast and the bow's winch.
  m.add_box({-d.bridge_half, d.deck, d.bridge_from}, {d.bridge_half, d.bridge_top, d.bridge_to}, white);
  m.add_quad({-d.bridge_half + 0.3, d.bridge_top - 1.3, d.bridge_to + 0.01},
             {d.bridge_half - 0.3, d.bridge_top - 1.3, d.bridge_to + 0.01},
             {d.bridge_half - 0.3, d.bridge_top - 0.4, d.bridge_to + 0.01},
             {-d.bridge_half + 0.3, d.bridge_top - 0.4, d.bridge_to + 0.01}, {0, 0, 1}, glass);
  m.add_lathe(d.funnel + vec3{0, 0, 1.2}, {{1.0, 0}, {0.9, d.funnel_top - d.funnel.y - 0.6}}, 12, grey);
  m.add_lathe(d.funnel + vec3{0, d.funnel_top - d.funnel.y - 0.6, 1.2}, {{0.9, 0}, {0.9, 0.6}}, 12, black);
  add_tube(m, {d.mast_top.x, d.bridge_top, d.mast_top.z}, d.mast_top, 0.12, 8, grey);
  add_tube(m, {-1.6, d.mast_top.y - 2.5, d.mast_top.z}, {1.6, d.mast_top.y - 2.5, d.mast_top.z}, 0.07, 6, grey);
  m.add_box({-0.7, d.deck, 12.5}, {0.7, d.deck + 0.8, 13.5}, black);
  return m;
}

x_model ship_vehicle(const ship_desc& d) {
  x_model x;
  x_frame& body = x.add("ship");
  body.mesh = ship_hull(d);
  {
    mesh_builder& m = body.add("rudderl", translation(d.rudder)).geometry();
    add_wing(m, {0, 0, 0.2}, 1.4, {0, -1.6, 0.1}, 1.1, 0.12, m.add_material(colour(0.5, 0.12, 0.1)), {1, 0, 0});
  }
  {
    mesh_builder& m = body.add("spropl", translation(d.prop)).geometry();
    add_blades(m, 4, d.prop_radius, 0.4, 0.6, m.add_material(colour(0.8, 0.6, 0.25)));
  }
  return x;
}

}  // namespace

int make_ship(const std::string& root) {
  const ship_desc d;
  content_folder f(root, "vehicles/ship");
  f.model("vehicle.x", ship_vehicle(d));

  cfg_text c;
  c.set("type", "boat").blank();
  c.set("mass", 150000).set("crew_mass", 1500).set("wing_span", d.length).blank();
  // The hull floats with its waterline [boat_alt] above the keel: the deck has 1.8 m of freeboard.
  c.set("boat_length", d.length).set("boat_alt", d.draught).set("boat_cgy", 1.6).set("body_area", 60).set("body_cd", 0.3);
  c.set("wave_scale", 1).set("max_tilt", 0.6).blank();
  c.set("has_engine", 1).set("engine_type", "boat").set("motor_hp", 3000).set("rpm_max", 1800).set("rpm_min", 300);
  c.set("prop_diam", 2 * d.prop_radius).set("num_props", 1).set("fuel_time", 86400).blank();
  // The deck other vehicles stand on, in the hull's own heights (the keel at 0).
  c.set("has_deck", 1).set("deck_alt", d.deck).blank();
  c.set("cable_x", 0).set("cable_y", d.deck).set("cable_z", -0.5 * d.length + 0.3).blank();
  c.set("camera_x", d.eye.x).set("camera_y", d.eye.y).set("camera_z", d.eye.z);
  f.text("vehicle.cfg", c.text());

  f.text("lights.cfg", lights_cfg({{"Red", {-d.bridge_half - 0.05, d.bridge_top - 0.3, d.bridge_to - 1}, 0.4},
                                   {"Green", {d.bridge_half + 0.05, d.bridge_top - 0.3, d.bridge_to - 1}, 0.4},
                                   {"WhiteBack", {0, d.deck + 0.5, -0.5 * d.length + 0.1}, 0.4},
                                   {"White", d.mast_top + vec3{0, 0.1, 0}, 0.5},
                                   {"WhiteBeam", {0, d.bridge_top - 0.5, d.bridge_from - 0.05}, 0.6},
                                   {"Source", {0, d.bridge_top + 0.5, 4.0}, 1.0}}));
  cfg_text s;
  s.set("smokes_num", 1).set("is_idle", 1).set("smoke_x", d.funnel.x).set("smoke_y", d.funnel_top);
  s.set("smoke_z", d.funnel.z + 1.2).set("smoke_r", 70).set("smoke_g", 70).set("smoke_b", 75).set("smoke_s", 0.8);
  f.text("smokes.cfg", s.text());
  f.text("stores.cfg", stores_cfg({{"turret_gun", d.gun}}));
  return f.result();
}

}  // namespace tool
