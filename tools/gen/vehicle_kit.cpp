/*
 * Provides the output folder, configuration text and recurring shapes that model generators build
 * on. Text, models and meshes all pass through one write call that collects the failures, so
 * result is to be asked after the last file. The shape functions append to the caller's
 * mesh_builder, mostly as profiles turned about an axis or as rings joined by a loft. Materials
 * are passed as indices into that builder, or as values that are added to it first.
 */
#include "vehicle_kit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tool_support.h"

namespace tool {

x_material colour(double r, double g, double b, double a) {
  x_material m;
  m.r = r;
  m.g = g;
  m.b = b;
  m.a = a;
  return m;
}

x_material glow(double r, double g, double b, double a) {
  x_material m = colour(r, g, b, a);
  m.er = r;
  m.eg = g;
  m.eb = b;
  return m;
}

content_folder::content_folder(const std::string& root, const std::string& relative)
    : path_(root + "/" + relative + "/") {}

// A failure is noted and the caller carries on, so one run can report several files that could not
// be written.
void content_folder::text(const std::string& file, const std::string& content) {
  if (!write_text(path_ + file, content)) failed_.push_back(path_ + file);
}

void content_folder::model(const std::string& file, const x_model& m) { text(file, m.to_x()); }

void content_folder::mesh(const std::string& file, const mesh_builder& m, const std::string& frame) {
  text(file, m.to_x(frame));
}

int content_folder::result() const {
  for (const std::string& f : failed_) fail(f);
  return failed_.empty() ? 0 : 1;
}

std::string cfg_number(double v) {
  // Rounding leftovers such as -1.2e-16 would otherwise print with an exponent, and a negative
  // zero as -0.
  if (std::fabs(v) < 5e-7) v = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

cfg_text& cfg_text::set(const std::string& key, double value) { return set(key, cfg_number(value)); }

cfg_text& cfg_text::set(const std::string& key, const std::string& word) {
  // The value comes before its key: set("light_x", 1.5) appends 1.5, a tab and [light_x]. Nothing
  // replaces an earlier line, so repeated keys pile up in call order.
  text_ += word + "\t[" + key + "]\n";
  return *this;
}

cfg_text& cfg_text::blank() {
  text_ += "\n";
  return *this;
}

std::string lights_cfg(const std::vector<lamp>& lamps) {
  cfg_text c;
  // The count comes first, and the groups that follow reuse the same keys, so only their order
  // tells one lamp from the next.
  c.set("lights_num", double(lamps.size()));
  for (const lamp& l : lamps)
    c.blank().set("light_name", l.type).set("light_scale", l.size).set("light_x", l.at.x).set("light_y", l.at.y).set(
        "light_z", l.at.z);
  return c.text();
}

std::string stores_cfg(const std::vector<station>& stations) {
  cfg_text c;
  c.set("stores_num", double(stations.size()));
  for (const station& s : stations) c.set("weapon", s.weapon).set("x", s.at.x).set("y", s.at.y).set("z", s.at.z);
  return c.text();
}

void add_tube(mesh_builder& m, vec3 a, vec3 b, double radius, int segments, int material) {
  double len = length(b - a);
  // A tube without length has no direction, and the division below would be by zero.
  if (len <= 0) return;
  m.add_lathe_along(a, (b - a) * (1.0 / len), {{radius, 0}, {radius, len}}, segments, material);
}

void add_wheel(mesh_builder& m, vec3 centre, vec3 axle, double radius, double width, int tyre, int hub) {
  // Tyre profile across the tread (a rounded band), then the hub discs set into both faces.
  double h = 0.5 * width, r = radius, s = 0.78 * radius;
  std::vector<std::array<double, 2>> tread = {{s, -h}, {0.93 * r, -h}, {r, -0.6 * h}, {r, 0.6 * h},
                                              {0.93 * r, h}, {s, h}};
  m.add_lathe_along(centre, axle, tread, 20, tyre, false);
  // With radius 0.5 and width 0.2, the hub reaches out to 0.39, where the tyre begins, and its
  // faces stand 0.08 from the centre, 0.02 inside the tyre's edges.
  m.add_lathe_along(centre, axle, {{0.0, -0.8 * h}, {s, -0.8 * h}, {s, 0.8 * h}, {0.0, 0.8 * h}}, 16, hub, false);
}

// A spoked wheel of radius r in the x-y plane about the z axis.
void add_helm_wheel(mesh_builder& m, double r, int material) {
  m.add_lathe_along({0, 0, -0.02}, {0, 0, 1}, {{r - 0.025, 0}, {r, 0.02}, {r - 0.025, 0.04}}, 24, material, false);
  m.add_lathe_along({0, 0, -0.03}, {0, 0, 1}, {{0.05, 0}, {0.05, 0.08}}, 8, material);
  for (int k = 0; k < 6; ++k) {
    double a = 2 * kit_pi * k / 6;
    // The spokes end 0.02 short of r, which is inside the rim's cross-section, so their flat ends
    // are hidden. Rim and hub thicknesses are fixed and do not scale with r.
    add_tube(m, {0, 0, 0}, {(r - 0.02) * std::cos(a), (r - 0.02) * std::sin(a), 0}, 0.012, 4, material);
  }
}

void add_blades(mesh_builder& m, int count, double radius, double chord, double pitch, int material) {
  // Marks where the blades start for make_double_sided below. The hub is added only after that
  // call.
  std::size_t first_face = m.face_count();
  for (int k = 0; k < count; ++k) {
    double a = 2 * kit_pi * k / count;
    vec3 dir{std::cos(a), std::sin(a), 0}, side{-std::sin(a), std::cos(a), 0};
    // The chord turned out of the disc by the pitch; the blade narrows to its tip.
    vec3 lead = side * std::cos(pitch) + vec3{0, 0, std::sin(pitch)};
    double root = 0.12 * radius;
    // The blade starts at 12% of the radius and narrows to 60% of its chord. With radius 2 and
    // chord 0.3 it runs from 0.24 to 2 and is 0.3 wide at the root and 0.18 at the tip. The pitch
    // is in radians, and 0 lays the blade flat in the disc.
    vec3 p0 = dir * root - lead * (0.5 * chord), p1 = dir * root + lead * (0.5 * chord);
    vec3 p2 = dir * radius + lead * (0.3 * chord), p3 = dir * radius - lead * (0.3 * chord);
    m.add_quad(p0, p1, p2, p3, cross(dir, lead), material);
  }
  m.make_double_sided(first_face);
  const double hub = std::min(radius, 1.0);  // a rotor's hub stays hub-sized
  m.add_lathe_along({0, 0, -0.06 * hub}, {0, 0, 1}, {{0.1 * hub, 0}, {0.08 * hub, 0.12 * hub}, {0.0, 0.2 * hub}}, 12,
                    material, false);
}

void add_blades(mesh_builder& m, int count, double radius, double chord, double pitch, const x_material& material) {
  add_blades(m, count, radius, chord, pitch, m.add_material(material));
}

void add_box(mesh_builder& m, vec3 lo, vec3 hi, const x_material& material) {
  m.add_box(lo, hi, m.add_material(material));
}

void add_disc(mesh_builder& m, double radius, int material) {
  std::size_t first_face = m.face_count();
  const int n = 24;
  int c = m.add_vertex({0, 0, 0}, {0, 0, 1}, 0.5, 0.5);
  // Read after the centre vertex is added, so it is the index of the first rim vertex. The rim
  // vertices must follow without others in between.
  int first = int(m.vertex_count());
  for (int k = 0; k < n; ++k) {
    double a = 2 * kit_pi * k / n;
    m.add_vertex({radius * std::cos(a), radius * std::sin(a), 0}, {0, 0, 1}, 0.5 + 0.5 * std::cos(a),
                 0.5 + 0.5 * std::sin(a));
  }
  // The modulo closes the fan: the last triangle joins rim vertex 23 back to 0.
  for (int k = 0; k < n; ++k) m.add_triangle(c, first + k, first + (k + 1) % n, {0, 0, 1}, material);
  m.make_double_sided(first_face);
}

void add_wing(mesh_builder& m, vec3 root_le, double root_chord, vec3 tip_le, double tip_chord, double thickness,
              int material, vec3 across) {
  // A symmetric section: upper and lower surfaces of a four-digit style thickness curve.
  auto section = [&](vec3 le, double chord) {
    // Every section yields 16 points in the same order, 9 above and 7 below, so that the loft can
    // pair root and tip point by point.
    std::vector<vec3> ring;
    const int n = 8;
    for (int i = 0; i <= n; ++i) {  // upper surface, leading edge to trailing edge
      double x = double(i) / n;
      // The five factors sum to zero at x = 1, so the trailing edge closes to a point. A thickness
      // of 0.12 gives about 0.06 of the chord on each side at the thickest place.
      double t = 5 * thickness * (0.2969 * std::sqrt(x) - 0.126 * x - 0.3516 * x * x + 0.2843 * x * x * x -
                                  0.1036 * x * x * x * x);
      ring.push_back(le + across * (t * chord) + vec3{0, 0, -x * chord});
    }
    // Starts at n - 1 and stops at 1 because the upper pass already holds both edge points;
    // repeating them would make faces without area.
    for (int i = n - 1; i >= 1; --i) {  // lower surface back to the leading edge
      double x = double(i) / n;
      double t = 5 * thickness * (0.2969 * std::sqrt(x) - 0.126 * x - 0.3516 * x * x + 0.2843 * x * x * x -
                                  0.1036 * x * x * x * x);
      ring.push_back(le + across * (-t * chord) + vec3{0, 0, -x * chord});
    }
    return ring;
  };
  m.add_loft({section(root_le, root_chord), section(tip_le, tip_chord)}, true, material, true);
}

void add_body(mesh_builder& m, const std::vector<std::array<double, 2>>& stations, double y, int segments,
              int material, double width, double height) {
  std::vector<std::vector<vec3>> rings;
  for (const auto& st : stations) {
    // A pointed end given as radius 0 becomes a tiny ring, since points that all coincide would
    // leave its cap and side faces without a usable normal.
    double r = std::max(st[1], 1e-3);
    std::vector<vec3> ring;
    for (int k = 0; k < segments; ++k) {
      double a = 2 * kit_pi * k / segments;
      // The squash factors scale x and y separately: radius 1 with width 0.5 and height 1 gives a
      // section 1 wide and 2 high.
      ring.push_back({r * width * std::cos(a), y + r * height * std::sin(a), st[0]});
    }
    rings.push_back(ring);
  }
  m.add_loft(rings, true, material, true);
}

}  // namespace tool
