// Writes the bundled .x models and the textures they name: the common markers and hulls, the
// lighthouse beam, the 3D palm of the array table, a sample of each kind of object the design
// window places (animated, grouped, floating, arrays, decals and surfaces) and the scenery's
// buildings.
// Usage: gen_models <runtime folder> <common|graphics|scenery>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "island.h"
#include "model_paint.h"
#include "tool_support.h"
#include "xfile_writer.h"

using namespace tool;

namespace {

constexpr double pi = 3.14159265358979323846;
std::string root;

bool save(const std::string& path, const mesh_builder& m, const std::string& frame) {
  return write_text(path, m.to_x(frame));
}

x_material colour(double r, double g, double b, double a = 1.0, const std::string& texture = "") {
  x_material m;
  m.r = r;
  m.g = g;
  m.b = b;
  m.a = a;
  m.texture = texture;
  return m;
}

// ---- Hulls: cross-sections lofted from stern to bow ----

struct hull_shape {
  double length, beam, deck, draft;
  // Section half-width at t (0 stern .. 1 bow) as a fraction of half the beam.
  std::function<double(double)> width;
  // Section points from the keel up to the deck edge, as (fraction of half-width, height).
  std::function<std::vector<std::array<double, 2>>(double t, double half_width)> section;
  double v_top, v_scale;  // texture v = v_top - y * v_scale, the waterline at 0.6
};

void add_hull(mesh_builder& m, const hull_shape& s, int hull_mat, int deck_mat) {
  const int stations = 24;
  std::vector<std::vector<vec3>> rings;  // starboard points, keel first
  for (int i = 0; i <= stations; ++i) {
    double t = double(i) / stations;
    double z = -s.length / 2 + t * s.length;
    double half = 0.5 * s.beam * s.width(t);
    std::vector<vec3> ring;
    for (const auto& p : s.section(t, half)) ring.push_back({p[0] * std::max(half, 0.0), p[1], z});
    rings.push_back(ring);
  }
  auto v_of = [&](double y) { return std::clamp(s.v_top - y * s.v_scale, 0.0, 0.999); };
  const std::size_t pts = rings[0].size();
  for (int side = -1; side <= 1; side += 2) {
    for (int i = 0; i < stations; ++i)
      for (std::size_t k = 0; k + 1 < pts; ++k) {
        vec3 a = rings[i][k], b = rings[i][k + 1], c = rings[i + 1][k + 1], d = rings[i + 1][k];
        a.x *= side; b.x *= side; c.x *= side; d.x *= side;
        vec3 centre = (a + b + c + d) * 0.25;
        double mid_y = 0.5 * (s.deck - s.draft);
        vec3 out = normalised(centre - vec3{0, mid_y * 0.3, centre.z});
        double u0 = double(i) / stations, u1 = double(i + 1) / stations;
        m.add_quad(a, b, c, d, out, hull_mat, {u0, v_of(a.y), u0, v_of(b.y), u1, v_of(c.y), u1, v_of(d.y)});
      }
  }
  // Deck: between the two deck edges along the length.
  for (int i = 0; i < stations; ++i) {
    vec3 a = rings[i].back(), b = rings[i + 1].back();
    vec3 pa{-a.x, a.y, a.z}, pb{-b.x, b.y, b.z};
    double u0 = double(i) / stations, u1 = double(i + 1) / stations;
    m.add_quad(pa, a, b, pb, {0, 1, 0}, deck_mat, {0, u0 * 4, 1, u0 * 4, 1, u1 * 4, 0, u1 * 4});
  }
  // Transom: the stern section closed on both sides.
  const auto& st = rings[0];
  for (std::size_t k = 0; k + 1 < pts; ++k) {
    vec3 a = st[k], b = st[k + 1];
    vec3 pa{-a.x, a.y, a.z}, pb{-b.x, b.y, b.z};
    m.add_quad(pa, a, b, pb, {0, 0, -1}, hull_mat, {0, v_of(a.y), 1, v_of(a.y), 1, v_of(b.y), 0, v_of(b.y)});
  }
}

mesh_builder boat1() {
  // A 10 m motor launch with a small cabin.
  mesh_builder m;
  int hull = m.add_material(colour(1, 1, 1, 1, "hull.jpg"));
  int deck = m.add_material(colour(1, 1, 1, 1, "deck.jpg"));
  int cabin = m.add_material(colour(0.95, 0.95, 0.93));
  int glass = m.add_material(colour(0.15, 0.25, 0.35, 0.5));
  hull_shape s;
  s.length = 10;
  s.beam = 3.2;
  s.deck = 1.1;
  s.draft = 0.6;
  s.width = [](double t) { return t < 0.55 ? 0.88 + 0.12 * t / 0.55 : std::pow(std::max(0.0, std::cos((t - 0.55) / 0.45 * pi / 2)), 0.7); };
  s.section = [](double t, double) {
    double keel = -0.6 + 0.25 * t * t;  // the forefoot rises to the stem
    double sheer = 1.1 + 0.3 * t * t;
    double dead = 0.15 + 0.35 * t;  // sharper vee forward
    return std::vector<std::array<double, 2>>{{0.0, keel}, {0.55, keel + dead * 0.9}, {0.9, -0.05}, {1.0, sheer}};
  };
  s.v_top = 0.6;
  s.v_scale = 0.6 / 1.4;
  add_hull(m, s, hull, deck);
  m.add_box({-1.1, 1.1, -2.5}, {1.1, 2.3, 0.8}, cabin);
  m.add_quad({-1.12, 1.6, 0.0}, {-1.12, 1.6, -2.0}, {-1.12, 2.1, -2.0}, {-1.12, 2.1, 0.0}, {-1, 0, 0}, glass);
  m.add_quad({1.12, 1.6, -2.0}, {1.12, 1.6, 0.0}, {1.12, 2.1, 0.0}, {1.12, 2.1, -2.0}, {1, 0, 0}, glass);
  m.add_quad({-0.9, 1.5, 0.82}, {0.9, 1.5, 0.82}, {0.9, 2.15, 0.82}, {-0.9, 2.15, 0.82}, {0, 0, 1}, glass);
  return m;
}

mesh_builder boat2() {
  // A 40 m coaster: full hull, bridge house aft, funnel and mast.
  mesh_builder m;
  int hull = m.add_material(colour(0.45, 0.5, 0.7, 1, "hull.jpg"));
  int deck = m.add_material(colour(0.75, 0.72, 0.68, 1, "deck.jpg"));
  int house = m.add_material(colour(0.95, 0.95, 0.93));
  int glass = m.add_material(colour(0.12, 0.2, 0.3, 0.5));
  int funnel = m.add_material(colour(0.85, 0.45, 0.12));
  int steel = m.add_material(colour(0.3, 0.3, 0.32));
  hull_shape s;
  s.length = 40;
  s.beam = 8;
  s.deck = 3;
  s.draft = 2.5;
  s.width = [](double t) {
    if (t < 0.1) return 0.85 + 1.5 * t;
    if (t < 0.7) return 1.0;
    return std::pow(std::max(0.0, std::cos((t - 0.7) / 0.3 * pi / 2)), 0.6);
  };
  s.section = [](double t, double) {
    double keel = -2.5 + 0.8 * std::max(0.0, t - 0.85) / 0.15;
    double sheer = 3.0 + 1.2 * std::pow(std::max(0.0, t - 0.6) / 0.4, 2.0);
    return std::vector<std::array<double, 2>>{{0.0, keel}, {0.8, keel + 0.1}, {0.97, keel + 0.6}, {1.0, 0.5}, {1.0, sheer}};
  };
  s.v_top = 0.6;
  s.v_scale = 0.2;
  add_hull(m, s, hull, deck);
  m.add_box({-3.6, 3.0, -18}, {3.6, 6.0, -9}, house);
  m.add_box({-3.0, 6.0, -15}, {3.0, 8.4, -10.5}, house);
  m.add_quad({-2.6, 7.0, -10.48}, {2.6, 7.0, -10.48}, {2.6, 8.0, -10.48}, {-2.6, 8.0, -10.48}, {0, 0, 1}, glass);
  m.add_lathe({0, 8.4, -16.5}, {{1.0, 0}, {1.0, 4.0}}, 16, funnel);
  m.add_lathe({0, 3.0, 8}, {{0.2, 0}, {0.15, 10.0}}, 8, steel);
  m.add_box({-2.5, 3.0, -4}, {2.5, 3.6, 12}, steel);  // hatch covers
  return m;
}

mesh_builder box() {
  mesh_builder m;
  m.add_box({-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}, m.add_material(colour(0.8, 0.8, 0.8)));
  return m;
}

mesh_builder floating_waypoint() {
  // A yellow spar buoy with a flag: the waterline at y = 0.
  mesh_builder m;
  int body = m.add_material(colour(0.95, 0.8, 0.1));
  int pole = m.add_material(colour(0.2, 0.2, 0.2));
  int flag = m.add_material(colour(0.9, 0.1, 0.1));
  m.add_lathe({0, 0, 0}, {{0.0, -0.4}, {0.5, -0.3}, {0.6, 0.2}, {0.45, 0.7}, {0.1, 1.0}}, 16, body);
  m.add_lathe({0, 1.0, 0}, {{0.04, 0}, {0.04, 1.6}}, 8, pole);
  std::size_t first = m.face_count();
  m.add_quad({0.05, 2.0, 0}, {0.75, 2.0, 0}, {0.75, 2.5, 0}, {0.05, 2.5, 0}, {0, 0, 1}, flag);
  m.make_double_sided(first);
  return m;
}

mesh_builder anchor_buoy() {
  // The mooring buoy at a dock cable's far end: an orange ball with a lifting ring.
  mesh_builder m;
  int ball = m.add_material(colour(0.95, 0.45, 0.08));
  int ring = m.add_material(colour(0.35, 0.35, 0.35));
  m.add_sphere({0, 0.1, 0}, 0.5, 16, 10, ball);
  m.add_lathe_along({0, 0.72, -0.12}, {0, 0, 1}, {{0.1, 0}, {0.1, 0.24}}, 8, ring);
  return m;
}

mesh_builder beam() {
  // Two opposed cones of light from the lantern, seen from inside and out; drawn self-lit and
  // additive, spinning about the vertical axis.
  mesh_builder m;
  x_material light = colour(1.0, 0.95, 0.7, 0.35);
  light.er = 1.0;
  light.eg = 0.95;
  light.eb = 0.7;
  int mat = m.add_material(light);
  m.add_lathe_along({0, 0, 0}, {1, 0, 0}, {{0.3, 0}, {5.0, 60.0}}, 16, mat, false);
  m.add_lathe_along({0, 0, 0}, {-1, 0, 0}, {{0.3, 0}, {5.0, 60.0}}, 16, mat, false);
  m.make_double_sided();
  return m;
}

mesh_builder palm_model() {
  // The 3D palm that replaces the palm sprites when 3D arrays are on: a bent trunk and nine
  // drooping fronds textured with a leaf picture that has alpha.
  mesh_builder m;
  int bark = m.add_material(colour(1, 1, 1, 1, "bark.jpg"));
  int leaf = m.add_material(colour(1, 1, 1, 1, "palmleaf.dds"));
  const int parts = 6;
  vec3 prev{0, 0, 0};
  for (int i = 1; i <= parts; ++i) {
    double t = double(i) / parts;
    vec3 next{0.8 * t * t, 9.0 * t, 0};
    vec3 axis = normalised(next - prev);
    double len = std::sqrt(dot(next - prev, next - prev));
    double r0 = 0.28 - 0.1 * (t - 1.0 / parts), r1 = 0.28 - 0.1 * t;
    m.add_lathe_along(prev, axis, {{r0, 0}, {r1, len}}, 8, bark, false);
    prev = next;
  }
  std::size_t first = m.face_count();
  for (int k = 0; k < 9; ++k) {
    double a = 2 * pi * k / 9;
    vec3 dir{std::cos(a), 0, std::sin(a)}, side{-std::sin(a), 0, std::cos(a)};
    // Each frond is two segments: out and up, then out and down.
    vec3 p0 = prev, p1 = prev + dir * 2.2 + vec3{0, 0.6, 0}, p2 = prev + dir * 4.2 + vec3{0, -0.9, 0};
    double wdt = 0.7;
    vec3 up{0, 1, 0};
    m.add_quad(p0 - side * (wdt * 0.3), p0 + side * (wdt * 0.3), p1 + side * wdt, p1 - side * wdt, up, leaf,
               {0, 1, 1, 1, 1, 0.5, 0, 0.5});
    m.add_quad(p1 - side * wdt, p1 + side * wdt, p2 + side * 0.1, p2 - side * 0.1, up, leaf,
               {0, 0.5, 1, 0.5, 1, 0, 0, 0});
  }
  m.make_double_sided(first);
  return m;
}

mesh_builder lighthouse() {
  mesh_builder m;
  int tower = m.add_material(colour(1, 1, 1, 1, "lighthouse.jpg"));
  int gallery = m.add_material(colour(0.2, 0.2, 0.22));
  x_material lamp = colour(0.9, 0.85, 0.5, 0.6);
  lamp.er = 0.6;
  lamp.eg = 0.55;
  lamp.eb = 0.3;
  int lantern = m.add_material(lamp);
  int roof = m.add_material(colour(0.7, 0.12, 0.1));
  m.add_lathe({0, 0, 0}, {{3.0, 0}, {2.2, 18.0}}, 20, tower, true, 1.0);
  m.add_lathe({0, 18.0, 0}, {{2.7, 0}, {2.7, 0.3}}, 20, gallery);
  m.add_lathe({0, 18.3, 0}, {{1.5, 0}, {1.5, 2.4}}, 12, lantern, false);
  m.add_lathe({0, 20.7, 0}, {{1.8, 0}, {0.0, 1.6}}, 12, roof);
  return m;
}

mesh_builder float_buoy() {
  // A red can buoy that floats: the origin at its bottom, the waterline 1 m up (the rest depth
  // its scenery line gives), a topmark pole and can above.
  mesh_builder m;
  int body = m.add_material(colour(0.8, 0.12, 0.1));
  int band = m.add_material(colour(0.95, 0.95, 0.92));
  int dark = m.add_material(colour(0.15, 0.15, 0.15));
  m.add_lathe({0, 0, 0}, {{0.0, 0.0}, {0.55, 0.05}, {0.6, 0.3}, {0.6, 1.3}}, 16, body);
  m.add_lathe({0, 1.3, 0}, {{0.6, 0.0}, {0.6, 0.25}}, 16, band);
  m.add_lathe({0, 1.55, 0}, {{0.6, 0.0}, {0.6, 0.45}, {0.0, 0.5}}, 16, body);
  m.add_lathe({0, 2.0, 0}, {{0.04, 0}, {0.04, 1.0}}, 8, dark);
  m.add_lathe({0, 2.8, 0}, {{0.0, 0.0}, {0.2, 0.02}, {0.2, 0.4}, {0.0, 0.42}}, 12, body);
  return m;
}

mesh_builder house() {
  // A small cottage, 8 x 6 m, with a gable roof whose ridge runs east-west.
  mesh_builder m;
  int wall = m.add_material(colour(1, 1, 1, 1, "wall.jpg"));
  int roof = m.add_material(colour(0.72, 0.3, 0.18));
  int dark = m.add_material(colour(0.12, 0.12, 0.14));
  m.add_box({-4, -0.5, -3}, {4, 3, 3}, wall, 2.0);
  // Gable ends.
  for (int s = -1; s <= 1; s += 2) {
    int a = m.add_vertex({4.0 * s, 3, -3}, {double(s), 0, 0}, 0, 1);
    int b = m.add_vertex({4.0 * s, 3, 3}, {double(s), 0, 0}, 1, 1);
    int c = m.add_vertex({4.0 * s, 5, 0}, {double(s), 0, 0}, 0.5, 0);
    m.add_triangle(a, b, c, {double(s), 0, 0}, wall);
  }
  // Roof planes with a small overhang.
  m.add_quad({-4.3, 2.8, -3.3}, {4.3, 2.8, -3.3}, {4.3, 5.05, 0}, {-4.3, 5.05, 0}, normalised({0, 3.3, -2.25}), roof);
  m.add_quad({4.3, 2.8, 3.3}, {-4.3, 2.8, 3.3}, {-4.3, 5.05, 0}, {4.3, 5.05, 0}, normalised({0, 3.3, 2.25}), roof);
  // Door and windows on the south side, a window on the north.
  m.add_quad({-0.5, 0, -3.02}, {0.5, 0, -3.02}, {0.5, 2.1, -3.02}, {-0.5, 2.1, -3.02}, {0, 0, -1}, dark);
  for (double x : {-2.6, 2.6})
    m.add_quad({x - 0.6, 1.1, -3.02}, {x + 0.6, 1.1, -3.02}, {x + 0.6, 2.2, -3.02}, {x - 0.6, 2.2, -3.02}, {0, 0, -1}, dark);
  m.add_quad({0.6, 1.1, 3.02}, {-0.6, 1.1, 3.02}, {-0.6, 2.2, 3.02}, {0.6, 2.2, 3.02}, {0, 0, 1}, dark);
  return m;
}

mesh_builder pier() {
  // A timber pier running 60 m out along +z from its shore end, deck 1 m above the ground there.
  mesh_builder m;
  int planks = m.add_material(colour(1, 1, 1, 1, "planks.jpg"));
  int posts = m.add_material(colour(0.35, 0.27, 0.18));
  m.add_box({-2, 0.8, 0}, {2, 1.0, 60}, planks, 4.0);
  for (int k = 0; k <= 10; ++k) {
    double z = std::clamp(6.0 * k, 0.3, 59.7);  // posts stay under the deck at both ends
    for (double x : {-1.8, 1.8}) m.add_box({x - 0.15, -14, z - 0.15}, {x + 0.15, 0.8, z + 0.15}, posts);
  }
  return m;
}

// ---- Textures named by the models ----

bool picture(const std::string& path, int w, int h, const std::function<void(int, int, double&, double&, double&)>& f) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double r, g, b;
      f(x, y, r, g, b);
      std::uint8_t* p = &px[(std::size_t(y) * w + x) * 3];
      p[0] = to_byte(r);
      p[1] = to_byte(g);
      p[2] = to_byte(b);
    }
  return write_jpg(path, w, h, 3, px, 90);
}

void plank_colour(int x, int y, double base_r, double base_g, double base_b, std::uint32_t seed, double& r, double& g,
                  double& b) {
  int board = x / 32;
  double grain = fbm(x / 4.0, y / 64.0 + board * 3.1, 4, 0, seed);
  double tone = 0.85 + 0.15 * (hash01(board, 0, seed + 1) - 0.5) * 2 + 0.1 * grain;
  double seam = (x % 32 == 0 || (y + board * 37) % 128 == 0) ? 0.45 : 1.0;
  r = base_r * tone * seam;
  g = base_g * tone * seam;
  b = base_b * tone * seam;
}

int common_textures(const std::string& dir) {
  // Hull: white topsides, a blue stripe and a white boot top, red antifouling below the
  // waterline (v = 0.6).
  if (!picture(dir + "hull.jpg", 256, 256, [](int x, int y, double& r, double& g, double& b) {
        double v = (y + 0.5) / 256, n = 0.03 * fbm(x / 16.0, y / 16.0, 3, 16, 201);
        if (v < 0.5) r = g = b = 0.95 + n;
        else if (v < 0.56) { r = 0.08; g = 0.16 + n; b = 0.45; }
        else if (v < 0.6) r = g = b = 0.93 + n;
        else { r = 0.62 + n; g = 0.12; b = 0.10; }
      }))
    return fail("hull.jpg");
  if (!picture(dir + "deck.jpg", 256, 256, [](int x, int y, double& r, double& g, double& b) {
        plank_colour(x, y, 0.72, 0.52, 0.32, 211, r, g, b);
      }))
    return fail("deck.jpg");
  if (!picture(dir + "bark.jpg", 128, 256, [](int x, int y, double& r, double& g, double& b) {
        double rings = 0.5 + 0.5 * std::sin(y * 2 * pi / 16 + 2 * fbm(x / 16.0, y / 16.0, 2, 8, 221));
        double t = 0.6 + 0.25 * rings + 0.15 * fbm(x / 8.0, y / 32.0, 3, 16, 222);
        r = 0.45 * t;
        g = 0.35 * t;
        b = 0.24 * t;
      }))
    return fail("bark.jpg");
  // Palm leaf: a rib down the middle with leaflets, transparent between them.
  const int w = 64, h = 128;
  std::vector<std::uint32_t> leaf(std::size_t(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double u = (x + 0.5) / w - 0.5, v = (y + 0.5) / h;
      double rib = std::fabs(u) < 0.04 ? 1 : 0;
      double leaflet = std::fmod(v * 24 + std::fabs(u) * 10, 1.0) < 0.6 && std::fabs(u) < 0.48 * (1 - 0.6 * v) ? 1 : 0;
      if (rib || leaflet) {
        double shade = 0.75 + 0.25 * fbm(x / 8.0, y / 8.0, 2, 0, 231);
        leaf[std::size_t(y) * w + x] = argb(1, 0.16 * shade, 0.46 * shade, 0.12 * shade);
      }
    }
  if (!write_argb_dds(dir + "palmleaf.dds", leaf, w, h)) return fail("palmleaf.dds");
  return 0;
}

int scenery_textures(const std::string& dir) {
  if (!picture(dir + "lighthouse.jpg", 128, 256, [](int x, int y, double& r, double& g, double& b) {
        double v = (y + 0.5) / 256, n = 0.03 * fbm(x / 8.0, y / 8.0, 3, 16, 241);
        bool band = v > 0.3 && v < 0.55;  // one red band round the upper half of the tower
        r = band ? 0.75 + n : 0.95 + n;
        g = band ? 0.12 : 0.95 + n;
        b = band ? 0.10 : 0.93 + n;
      }))
    return fail("lighthouse.jpg");
  if (!picture(dir + "wall.jpg", 128, 128, [](int x, int y, double& r, double& g, double& b) {
        double t = 0.88 + 0.08 * fbm(x / 8.0, y / 8.0, 4, 16, 251);
        r = 0.96 * t;
        g = 0.92 * t;
        b = 0.84 * t;
      }))
    return fail("wall.jpg");
  if (!picture(dir + "planks.jpg", 256, 256, [](int x, int y, double& r, double& g, double& b) {
        plank_colour(x, y, 0.55, 0.45, 0.36, 261, r, g, b);
      }))
    return fail("planks.jpg");
  return 0;
}

// ---- Samples of the object kinds the Scenery Object Design window places from "common" ----

// A dockside crane whose jib slews to and fro (an animated hierarchy), driven along the quay by
// the robot script of the same name.
x_model slewing_crane() {
  x_model x;
  x.ticks_per_second = 4800;
  x_frame& crane = x.add("Crane");
  mesh_builder& base = crane.geometry();
  const int steel = base.add_material(paint(0.85, 0.65, 0.1));
  const int dark = base.add_material(paint(0.2, 0.2, 0.22));
  base.add_box({-2, 0, -2}, {2, 1, 2}, dark);
  base.add_box({-0.6, 1, -0.6}, {0.6, 12, 0.6}, steel);
  x_frame& jib = crane.add("Jib", translation({0, 12, 0}));
  mesh_builder& arm = jib.geometry();
  const int boom = arm.add_material(paint(0.85, 0.65, 0.1));
  const int weight = arm.add_material(paint(0.3, 0.3, 0.32));
  arm.add_box({-0.5, 0, -4}, {0.5, 1, 14}, boom);
  arm.add_box({-1, -1, -5}, {1, 1, -3}, weight);
  x_animation_set& slew = x.add_set("slew");
  for (int k = 0; k <= 8; ++k)
    slew.animate("Jib").rotations.push_back({std::uint32_t(k * 4800), rotation_of(rotation_y(0.8 * std::sin(2 * pi * k / 8)))});
  return x;
}

// Up and down the quay, resting at each end.
constexpr const char* crane_script =
    "on_ground\n"
    "set_speed 1\n"
    "set_fps 30\n"
    "move 0 0 30 0\n"
    "wait 10\n"
    "move 0 0 -30 0\n"
    "wait 10\n"
    "goto 3\n";

// A row of crates, each a frame of its own that the group sets on the ground.
x_model crate_group() {
  x_model x;
  for (int i = 0; i < 3; ++i) {
    x_frame& crate = x.add("Crate" + std::to_string(i), translation({-3.0 + 3 * i, 0, 0}));
    mesh_builder& m = crate.geometry();
    m.add_box({-1.2, 0, -1.2}, {1.2, 2.4, 1.2}, m.add_material(paint(0.55, 0.42, 0.25)));
  }
  return x;
}

// A raft of planks on two floats, its waterline at y = 0.
mesh_builder raft() {
  mesh_builder m;
  const int deck = m.add_material(colour(1, 1, 1, 1, "deck.jpg"));
  const int floats = m.add_material(paint(0.9, 0.9, 0.85));
  m.add_box({-2, 0.3, -2.5}, {2, 0.45, 2.5}, deck, 1);
  for (double x : {-1.5, 1.5}) m.add_box({x - 0.35, -0.3, -2.5}, {x + 0.35, 0.3, 2.5}, floats);
  return m;
}

int design_samples(const std::string& dir) {
  if (!write_text(dir + "crane_anim_robo.x", slewing_crane().to_x())) return fail("crane_anim_robo.x");
  if (!write_text(dir + "crane_anim_robo.txt", crane_script)) return fail("crane_anim_robo.txt");
  if (!write_text(dir + "crate_group.x", crate_group().to_x())) return fail("crate_group.x");
  if (!save(dir + "raft_float.x", raft(), "Raft")) return fail("raft_float.x");
  // The surfaces: a road with its centre line, a gravel track, a sand patch and a grass strip
  // with its edge markers.
  if (!picture(dir + "asphalt_road.jpg", 64, 256, [](int x, int y, double& r, double& g, double& b) {
        const bool line = x >= 30 && x < 34 && (y / 32) % 2 == 0;
        r = g = b = line ? 0.9 : 0.22 + 0.05 * fbm(x / 4.0, y / 4.0, 3, 16, 301);
      }))
    return fail("asphalt_road.jpg");
  if (!picture(dir + "gravel_track.jpg", 64, 256, [](int x, int y, double& r, double& g, double& b) {
        const double t = 0.55 + 0.2 * fbm(x / 2.0, y / 2.0, 3, 32, 302) - (std::abs(x - 16) < 4 || std::abs(x - 48) < 4 ? 0.1 : 0);
        r = 0.62 * t + 0.1;
        g = 0.55 * t + 0.08;
        b = 0.45 * t + 0.05;
      }))
    return fail("gravel_track.jpg");
  if (!picture(dir + "sand_patch.jpg", 128, 128, [](int x, int y, double& r, double& g, double& b) {
        const double t = 0.85 + 0.12 * fbm(x / 6.0, y / 6.0, 4, 16, 303);
        r = 0.9 * t;
        g = 0.8 * t;
        b = 0.58 * t;
      }))
    return fail("sand_patch.jpg");
  if (!picture(dir + "grass_runway.jpg", 64, 512, [](int x, int y, double& r, double& g, double& b) {
        const bool marker = (x < 3 || x > 60) && (y / 64) % 2 == 0;
        const double t = 0.8 + 0.2 * fbm(x / 4.0, y / 4.0, 3, 16, 304);
        r = marker ? 0.95 : 0.25 * t;
        g = marker ? 0.95 : 0.5 * t;
        b = marker ? 0.95 : 0.15 * t;
      }))
    return fail("grass_runway.jpg");
  // A shrub's picture for the scattered array, and an oil stain for the decal, both clear
  // round the shape.
  const int n = 64;
  std::vector<std::uint32_t> shrub(std::size_t(n) * n, 0), stain(std::size_t(n) * n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double u = (x + 0.5) / n - 0.5, v = (y + 0.5) / n;
      const double shade = 0.7 + 0.3 * fbm(x / 6.0, y / 6.0, 3, 0, 305);
      if (std::fabs(u) < 0.45 * (1 - v * v) + 0.1 * fbm(x / 4.0, y / 4.0, 2, 0, 306) || (std::fabs(u) < 0.04 && v > 0.8))
        shrub[std::size_t(y) * n + x] = argb(1, 0.18 * shade, 0.42 * shade, 0.12 * shade);
      const double d = std::sqrt(u * u + (v - 0.5) * (v - 0.5)) + 0.08 * fbm(x / 5.0, y / 5.0, 2, 0, 307);
      if (d < 0.42) stain[std::size_t(y) * n + x] = argb(0.8 * (1 - d / 0.42), 0.05, 0.05, 0.06);
    }
  if (!write_argb_dds(dir + "shrub_array.dds", shrub, n, n)) return fail("shrub_array.dds");
  if (!write_argb_dds(dir + "oil_decal.dds", stain, n, n)) return fail("oil_decal.dds");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_models <runtime folder> <common|graphics|scenery>\n");
    return 2;
  }
  root = argv[1];
  std::string item = argv[2];
  if (item == "common") {
    std::string dir = root + "/common/";
    struct model { const char* file; const char* frame; mesh_builder (*make)(); };
    const model models[] = {{"box.x", "Box", box},     {"floatwp.x", "FloatingWaypoint", floating_waypoint},
                            {"boat1.x", "Boat1", boat1}, {"boat2.x", "Boat2", boat2},
                            {"anchor.x", "Anchor", anchor_buoy}, {"palm.x", "Palm", palm_model}};
    for (const model& m : models)
      if (!save(dir + m.file, m.make(), m.frame)) return fail(m.file);
    if (const int failed = design_samples(dir)) return failed;
    return common_textures(dir);
  }
  if (item == "graphics") return save(root + "/graphics/beam.x", beam(), "Beam") ? 0 : fail("beam.x");
  if (item == "scenery") {
    std::string dir = root + "/scenery/" + island_box::name + "/";
    if (!save(dir + "lighthouse.x", lighthouse(), "Lighthouse")) return fail("lighthouse.x");
    if (!save(dir + "house.x", house(), "House")) return fail("house.x");
    if (!save(dir + "pier.x", pier(), "Pier")) return fail("pier.x");
    if (!save(dir + "float_buoy.x", float_buoy(), "FloatBuoy")) return fail("float_buoy.x");
    return scenery_textures(dir);
  }
  std::fprintf(stderr, "gen_models: unknown item %s\n", item.c_str());
  return 2;
}
