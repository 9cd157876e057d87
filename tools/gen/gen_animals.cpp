// Writes the animal types of the "animals" folder: a gull (skinned, with the "walk", "pause" and
// "loiter" sets), a school of fish (the two key shapes of a morph) and a goat (key-framed), each
// with its animal.cfg, its call (animal.wav) and a preview picture (animal.jpg) drawn from its
// own model.
// The soaring gull is the gull's model moved by the bundled sample plug-in (plugins/soaring_gull.c).
// Usage: gen_animals <runtime folder> <gull|soaring_gull|fish_school|goat>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tool_support.h"
#include "vehicle_kit.h"

using namespace tool;

namespace {

constexpr double pi = kit_pi;
// Sets the length and phase step of the synthesis as well as the rate given to write_wav, so a
// change leaves pitch and duration as they are. The highest partial must stay below half of it:
// the gull's fifth reaches 5 * 1900 = 9500 Hz, under 11025.
constexpr int sound_rate = 22050;

// ---- Preview pictures: the model drawn flat-shaded from the side and a little above ----

struct triangle {
  vec3 p[3];
  double r, g, b;
};

// Appends to `out` without clearing it, so a whole tree of meshes can gather in one list. Shared
// vertices are copied out per face, already in world space, and each triangle carries its face's
// flat colour.
void collect(const mesh_builder& m, const mat4d& world, std::vector<triangle>& out) {
  for (std::size_t i = 0; i < m.face_count(); ++i) {
    const auto& f = m.face(i);
    const x_material& mat = m.face_material(i);
    triangle t;
    for (int k = 0; k < 3; ++k) t.p[k] = transform_point(m.position(std::size_t(f[std::size_t(k)])), world);
    t.r = mat.r;
    t.g = mat.g;
    t.b = mat.b;
    out.push_back(t);
  }
}

void collect_frames(const std::list<x_frame>& frames, const mat4d& parent, std::vector<triangle>& out) {
  for (const x_frame& f : frames) {
    // The frame's own transform comes first and the parent's after it, so the offsets build up
    // from the leaf to the root through the recursion.
    mat4d w = f.transform * parent;
    // A skinned mesh is built in the model's space, whatever frame holds it.
    if (f.mesh) collect(*f.mesh, f.skin.empty() ? w : mat4d{}, out);
    collect_frames(f.children, w, out);
  }
}

// Sky above, `ground` colour below the horizon line at `horizon` (share of the height from the top).
bool preview(const std::string& path, const std::vector<triangle>& tris, vec3 sky, vec3 ground, double horizon) {
  const int w = 256, h = 192;
  // A depth buffer: every pixel starts farther away than anything drawn, so triangles may come in
  // any order.
  std::vector<double> depth(std::size_t(w) * h, 1e30);
  std::vector<std::uint8_t> px(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double v = double(y) / h;
      // The sky brightens from 0.75 at the top to 1 at the horizon, and the ground darkens from
      // 1.1 there to 0.8 at the bottom. With the goat's horizon of 0.55, rows 0 to 105 are sky, as
      // 105/192 = 0.547.
      vec3 c = v < horizon ? sky * (0.75 + 0.25 * v / horizon) : ground * (1.1 - 0.3 * (v - horizon) / (1 - horizon));
      std::uint8_t* p = &px[(std::size_t(y) * w + std::size_t(x)) * 3];
      p[0] = to_byte(c.x);
      p[1] = to_byte(c.y);
      p[2] = to_byte(c.z);
    }
  // Seen from the front left and a little above: turn the model, then project along z.
  mat4d view = rotation_y(-0.6) * rotation_x(0.3);
  // A copy is turned into view space, and the same pass finds the bounds that the scaling below
  // needs.
  std::vector<triangle> v = tris;
  vec3 lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
  for (triangle& t : v)
    for (vec3& p : t.p) {
      p = transform_point(p, view);
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
  // The tighter direction decides the scale, and 0.8 leaves a margin. A model 2 wide and 1 high
  // gets 0.8 * min(128, 192) = 102.4 pixels a unit and spans about 205 of the 256 columns. The
  // 1e-6 floor keeps a model without width or height from dividing by zero.
  double scale = 0.8 * std::min(w / std::max(hi.x - lo.x, 1e-6), h / std::max(hi.y - lo.y, 1e-6));
  double cx = 0.5 * (lo.x + hi.x), cy = 0.5 * (lo.y + hi.y);
  const vec3 light = normalised({-0.4, 0.8, -0.45});
  for (const triangle& t : v) {
    vec3 s[3];
    // Rows count downwards, so y is flipped. z goes through unscaled, as it only serves to compare
    // depths.
    for (int k = 0; k < 3; ++k) s[k] = {0.5 * w + (t.p[k].x - cx) * scale, 0.5 * h - (t.p[k].y - cy) * scale, t.p[k].z};
    vec3 n = normalised(cross(t.p[1] - t.p[0], t.p[2] - t.p[0]));
    // The absolute value lights a face the same whichever way it is wound; the shade stays between
    // 0.35 and 1.
    double shade = 0.35 + 0.65 * std::fabs(dot(n, light));
    int x0 = std::max(0, int(std::floor(std::min({s[0].x, s[1].x, s[2].x})))),
        x1 = std::min(w - 1, int(std::ceil(std::max({s[0].x, s[1].x, s[2].x}))));
    int y0 = std::max(0, int(std::floor(std::min({s[0].y, s[1].y, s[2].y})))),
        y1 = std::min(h - 1, int(std::ceil(std::max({s[0].y, s[1].y, s[2].y}))));
    // Twice the signed area on screen. It divides the weights below, so triangles seen edge-on are
    // skipped.
    double area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
    if (std::fabs(area) < 1e-9) continue;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double px_ = x + 0.5, py = y + 0.5;
        // Barycentric weights of the pixel's centre. Dividing by the signed area makes them
        // positive inside for either winding, so back faces are drawn too and the depth test sorts
        // them out.
        double a = ((s[1].x - px_) * (s[2].y - py) - (s[2].x - px_) * (s[1].y - py)) / area;
        double b = ((s[2].x - px_) * (s[0].y - py) - (s[0].x - px_) * (s[2].y - py)) / area;
        double c = 1 - a - b;
        if (a < 0 || b < 0 || c < 0) continue;
        // The projection has no perspective, so depth can be blended linearly across the triangle.
        double z = a * s[0].z + b * s[1].z + c * s[2].z;
        std::size_t i = std::size_t(y) * w + std::size_t(x);
        // Smaller z is nearer the viewer; at equal depth the triangle drawn first stays.
        if (z >= depth[i]) continue;
        depth[i] = z;
        px[i * 3] = to_byte(t.r * shade);
        px[i * 3 + 1] = to_byte(t.g * shade);
        px[i * 3 + 2] = to_byte(t.b * shade);
      }
  }
  return write_jpg(path, w, h, 3, px, 90);
}

// ---- Calls ----

std::vector<float> finish(std::vector<double> s) {
  // The peak is taken before the fade, and the loudest sample is scaled to 0.8 whatever the level
  // of the synthesis. This lets the callers add partials and bubbles without minding their sum.
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  std::vector<float> out(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Fade the first and last 10 ms so the call starts and ends at rest.
    double edge = std::min(double(i), double(s.size() - 1 - i)) / (0.01 * sound_rate);
    // The fade lasts 220.5 samples: sample 0 is silent and sample 110 is at about half level. The
    // 1e-9 floor keeps an all-silent input at zero instead of dividing by it.
    out[i] = float(0.8 * s[i] / std::max(peak, 1e-9) * std::min(1.0, edge));
  }
  return out;
}

// A harmonic voice whose pitch and loudness follow the given curves over `seconds`.
std::vector<double> voice(double seconds, const std::function<double(double)>& pitch,
                          const std::function<double(double)>& loudness, const std::vector<double>& harmonics) {
  std::vector<double> s(std::size_t(seconds * sound_rate));
  double phase = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    double t = double(i) / sound_rate;
    // The phase is summed step by step rather than taken as pitch times t, so a gliding pitch
    // sounds at its true frequency and the wave doesn't jump when the pitch does.
    phase += 2 * pi * pitch(t) / sound_rate;
    double v = 0;
    // The first entry is the fundamental; entry k sounds at k + 1 times the pitch.
    for (std::size_t k = 0; k < harmonics.size(); ++k) v += harmonics[k] * std::sin(double(k + 1) * phase);
    s[i] = v * loudness(t);
  }
  return s;
}

std::vector<float> gull_call() {
  // Three falling "kyow" cries.
  auto within = [](double t, double& u) {
    // The cries run 0.05 to 0.35, 0.45 to 0.7 and 0.8 to 1.15 s. They must not overlap, because
    // the first match wins. `u` becomes the share of the current cry that has passed and is left
    // untouched between cries.
    double starts[3] = {0.05, 0.45, 0.8}, lengths[3] = {0.3, 0.25, 0.35};
    for (int k = 0; k < 3; ++k)
      if (t >= starts[k] && t < starts[k] + lengths[k]) {
        u = (t - starts[k]) / lengths[k];
        return true;
      }
    return false;
  };
  return finish(voice(
      1.3,
      [&](double t) {
        double u = 0;
        // At t = 0.525 s the second cry has u = 0.3, so the pitch is 1900 - 210 = 1690 Hz. The
        // 1200 Hz between cries is never heard, as the loudness is 0 there.
        return within(t, u) ? 1900 - 700 * u : 1200;
      },
      [&](double t) {
        double u = 0;
        // Half a sine wave swells and closes each cry, starting from zero loudness so that it
        // doesn't click; the 30 Hz term roughens it.
        return within(t, u) ? std::sin(pi * u) * (0.6 + 0.4 * std::sin(2 * pi * 30 * t)) : 0;
      },
      {1, 0.6, 0.35, 0.2, 0.1}));
}

std::vector<float> fish_bubbles() {
  // A run of small bubbles: short rising whistles at uneven times.
  rng r(4411);
  std::vector<double> s(std::size_t(1.0 * sound_rate), 0);
  for (int b = 0; b < 14; ++b) {
    // The generator has a fixed seed, so each run gives the same sound. Another draw, or a change
    // in their order, alters all the bubbles that follow.
    double start = r.uniform(0, 0.9), f0 = r.uniform(500, 1400), len = r.uniform(0.015, 0.05);
    for (std::size_t i = 0; i < std::size_t(len * sound_rate); ++i) {
      double t = double(i) / sound_rate, u = t / len;
      std::size_t at = std::size_t(start * sound_rate) + i;
      // Bubbles add up where they overlap. The squared time in the phase makes the pitch climb
      // from f0 to 5 * f0 at the end, so at most to 7000 Hz. The latest bubble ends by 0.95 s; the
      // bounds check matters if the ranges above grow.
      if (at < s.size()) s[at] += std::sin(2 * pi * f0 * t * (1 + 2 * u)) * std::exp(-5 * u) * r.uniform(0.6, 1.0);
    }
  }
  return finish(s);
}

std::vector<float> goat_bleat() {
  // "Meh-eh-eh": a nasal voice with a fast tremble.
  return finish(voice(
      0.9, [](double t) { return 340 + 25 * std::sin(2 * pi * 7 * t) - 40 * t; },
      [](double t) {
        // Rises over 50 ms, then holds and falls late because of the fourth power: at 0.45 s it is
        // still 1 - 0.0625 = 0.94, and it reaches 0 at 0.9 s, the length of the call.
        double env = std::min(1.0, t / 0.05) * std::max(0.0, 1 - std::pow(t / 0.9, 4.0));
        return env * (0.65 + 0.35 * std::sin(2 * pi * 9 * t));
      },
      {0.5, 1, 0.8, 0.6, 0.45, 0.3, 0.2, 0.12}));
}

// ---- The gull: skinned, a body with wings in two joints, head and tail ----

x_model gull_model() {
  x_model x;
  // The key times below count in these ticks: 8 steps of 360 are 2880 ticks, or 0.6 s. Changing
  // the rate alone changes the speed of all three sets.
  x.ticks_per_second = 4800;
  x_frame& root = x.add("gull");
  x_frame& body = root.add("body");
  body.add("head", translation({0, 0.03, 0.16}));
  body.add("tail", translation({0, 0.01, -0.14}));
  x_frame& wl = body.add("wing_l", translation({-0.05, 0.03, 0.04}));
  // Offsets are relative to the parent: -0.05 - 0.28 = -0.33, the place where the inner wing's
  // mesh ends and the hand's begins. Move the joint and the mesh together, or the wing bends away
  // from its seam.
  wl.add("hand_l", translation({-0.28, 0, 0}));
  x_frame& wr = body.add("wing_r", translation({0.05, 0.03, 0.04}));
  wr.add("hand_r", translation({0.28, 0, 0}));
  mesh_builder& m = root.geometry();
  int white = m.add_material(colour(0.95, 0.95, 0.95));
  int grey = m.add_material(colour(0.6, 0.64, 0.7));
  int tip = m.add_material(colour(0.1, 0.1, 0.1));
  int beak = m.add_material(colour(0.95, 0.75, 0.15));
  auto part = [&](const std::string& bone, const std::function<void()>& build) {
    // Whatever `build` adds to the mesh goes to the one bone, so `build` must only append
    // vertices. The name must match a frame added above. The parts are modelled in the model's
    // space, not in the bone's.
    std::size_t first = m.vertex_count();
    build();
    root.skin.assign(first, m.vertex_count(), bone);
  };
  part("body", [&] { add_body(m, {{-0.12, 0.03}, {-0.05, 0.06}, {0.06, 0.065}, {0.14, 0.04}}, 0, 10, white); });
  part("head", [&] {
    m.add_sphere({0, 0.04, 0.19}, 0.045, 10, 6, white);
    add_body(m, {{0.22, 0.012}, {0.27, 0.004}}, 0.035, 6, beak);
  });
  part("tail", [&] { m.add_box({-0.05, 0.0, -0.26}, {0.05, 0.015, -0.11}, white); });
  for (double side : {-1.0, 1.0}) {
    const std::string s = side < 0 ? "_l" : "_r";
    part("wing" + s, [&] {
      add_wing(m, {side * 0.04, 0.03, 0.1}, 0.17, {side * 0.33, 0.03, 0.09}, 0.16, 0.12, grey);
    });
    part("hand" + s, [&] {
      // Starts with the place and the 0.16 that the inner wing ended with, so the two halves meet
      // when the wing is straight.
      add_wing(m, {side * 0.33, 0.03, 0.09}, 0.16, {side * 0.6, 0.03, 0.02}, 0.08, 0.1, grey);
      // Lies 0.001 above the grey wing so that the two surfaces don't coincide.
      add_wing(m, {side * 0.55, 0.031, 0.04}, 0.1, {side * 0.62, 0.031, 0.015}, 0.06, 0.1, tip);
    });
  }
  // walk: flapping flight; pause: startled, flapping hard with the body up; loiter: gliding.
  auto pose = [&](x_animation_set& set, std::uint32_t t, double shoulder, double hand, double pitch, double head) {
    // Every call keys all seven bones at the same tick, and the keys are appended, so calls for a
    // set must come in rising time.
    set.animate("body").rotations.push_back({t, rotation_of(rotation_x(pitch))});
    set.animate("head").rotations.push_back({t, rotation_of(rotation_x(head))});
    set.animate("tail").rotations.push_back({t, rotation_of(rotation_x(-0.5 * pitch))});
    // The left side takes the opposite sign, because the same turn about z would raise one wing
    // and lower the other.
    set.animate("wing_l").rotations.push_back({t, rotation_of(rotation_z(-shoulder))});
    set.animate("wing_r").rotations.push_back({t, rotation_of(rotation_z(shoulder))});
    set.animate("hand_l").rotations.push_back({t, rotation_of(rotation_z(-hand))});
    set.animate("hand_r").rotations.push_back({t, rotation_of(rotation_z(hand))});
  };
  x_animation_set& walk = x.add_set("walk");
  // The ninth key repeats the first, as the sine is back at its start, so the set loops without a
  // jump.
  for (int k = 0; k <= 8; ++k) {
    double a = 2 * pi * k / 8;
    // The hand trails the shoulder by 0.8 radians, about an eighth of a beat, which makes the wing
    // bend as it flaps.
    pose(walk, std::uint32_t(k * 360), 0.55 * std::sin(a), 0.35 * std::sin(a - 0.8), 0, 0);  // 0.6 s a beat
  }
  x_animation_set& pause = x.add_set("pause");
  for (int k = 0; k <= 12; ++k) {
    // Three beats over 12 steps leave four keys a beat, so the shoulder is sampled at its middle
    // and extreme positions.
    double a = 2 * pi * 3 * k / 12;
    pose(pause, std::uint32_t(k * 600), 0.8 * std::sin(a), 0.5 * std::sin(a - 0.8), -0.6, 0.4);  // 1.5 s
  }
  x_animation_set& loiter = x.add_set("loiter");
  for (int k = 0; k <= 8; ++k) {
    double a = 2 * pi * k / 8;
    // The wings stay slightly raised, between 0.04 and 0.12 radians, while the head swings slowly.
    pose(loiter, std::uint32_t(k * 2400), 0.08 + 0.04 * std::sin(a), -0.05, 0.05, 0.25 * std::sin(a));  // 4 s
  }
  return x;
}

// ---- The fish school: two shapes with the tails beating to either side ----

mesh_builder fish_school(double beat) {
  // Both shapes draw the same fish in the same order: only the bend differs, vertex for vertex.
  mesh_builder m;
  int silver = m.add_material(colour(0.7, 0.74, 0.78));
  int back = m.add_material(colour(0.25, 0.35, 0.45));
  // A school some 7 m across: wide enough to pass under a boat that the fish circle, and so to
  // show on its echo sounder.
  rng r(907);
  // None of the draws depends on `beat`, so both calls place the same fish. A draw that did would
  // put the two shapes out of step.
  for (int f = 0; f < 30; ++f) {
    vec3 at{r.uniform(-3.5, 3.5), r.uniform(-0.8, 0.8), r.uniform(-3.5, 3.5)};
    double yaw = r.uniform(-0.25, 0.25), len = r.uniform(0.2, 0.3);
    // The front half stays straight and the bend grows with the square of the distance behind the
    // middle. For a fish 0.25 long and a beat of 1, the body's end moves 0.03 sideways and the
    // fin's end 0.051.
    auto bend = [&](double z) { return beat * 0.12 * len * std::pow(std::max(0.0, -z / (0.5 * len)), 2.0); };
    std::size_t first = m.vertex_count();
    std::vector<std::vector<vec3>> rings;
    for (auto [share, radius] : std::vector<std::array<double, 2>>{
             {-0.5, 0.02}, {-0.35, 0.05}, {-0.15, 0.1}, {0.1, 0.13}, {0.35, 0.08}, {0.5, 0.01}}) {
      double z = share * len, rr = radius * len;
      std::vector<vec3> ring;
      for (int k = 0; k < 8; ++k) {
        double a = 2 * pi * k / 8;
        // The ring is 0.6 times as wide as it is high, which gives the fish its narrow body.
        ring.push_back({bend(z) + 0.6 * rr * std::cos(a), rr * std::sin(a), z});
      }
      rings.push_back(ring);
    }
    m.add_loft(rings, true, silver, true);
    // A face index, unlike `first`, which counts vertices. It limits the doubling to the tail fin,
    // a single sheet that must show from both sides.
    std::size_t fin = m.face_count();
    double zt = -0.5 * len, ze = -0.65 * len;
    m.add_quad({bend(zt), -0.01 * len, zt}, {bend(ze), -0.09 * len, ze}, {bend(ze), 0.09 * len, ze},
               {bend(zt), 0.01 * len, zt}, {1, 0, 0}, silver);
    m.make_double_sided(fin);
    // Left unbent: even at its rear edge, the bend would be under 0.005 of the length.
    m.add_box({-0.005, 0.08 * len, -0.1 * len}, {0.005, 0.16 * len, 0.12 * len}, back);
    // Each fish is built at the origin facing +z, then turned and only after that moved to its
    // place. Starting at `first` leaves the earlier fish where they are.
    m.apply(yaw_pitch_roll(yaw, 0, 0) * translation(at), first);
  }
  return m;
}

// ---- The goat: key-framed legs, neck and tail ----

x_model goat_model() {
  x_model x;
  x_frame& root = x.add("goat");
  // The height puts the hooves on the ground: 0.62 - 0.05 to the leg's joint, less 0.57 of leg and
  // hoof, is 0.
  x_frame& body = root.add("trunk", translation({0, 0.62, 0}));
  const x_material coat = colour(0.78, 0.72, 0.62), dark = colour(0.25, 0.2, 0.16), horn = colour(0.55, 0.5, 0.42);
  {
    mesh_builder& m = body.geometry();
    add_body(m, {{-0.45, 0.12}, {-0.3, 0.2}, {0.25, 0.21}, {0.45, 0.14}}, 0, 12, m.add_material(coat), 0.85, 1.0);
  }
  x_frame& neck = body.add("neck", translation({0, 0.08, 0.4}));
  {
    mesh_builder& m = neck.geometry();
    int c = m.add_material(coat), d = m.add_material(dark), h = m.add_material(horn);
    add_tube(m, {0, 0, 0}, {0, 0.28, 0.12}, 0.08, 8, c);
    // Head, beard and horns share the neck's mesh, so they nod with its frame and need no keys of
    // their own.
    add_body(m, {{0.05, 0.07}, {0.22, 0.08}, {0.34, 0.04}}, 0.3, 8, c, 0.8, 1.0);  // head
    m.add_box({-0.03, 0.18, 0.3}, {0.03, 0.24, 0.36}, d);                          // beard
    for (double side : {-1.0, 1.0}) add_tube(m, {side * 0.04, 0.37, 0.12}, {side * 0.07, 0.5, -0.02}, 0.015, 5, h);
  }
  x_frame& tail = body.add("tail_bone", translation({0, 0.12, -0.45}));
  add_box(tail.geometry(), {-0.02, -0.02, -0.1}, {0.02, 0.06, 0}, dark);
  const char* legs[4] = {"leg_fl", "leg_fr", "leg_hl", "leg_hr"};
  // In the order of `legs`, which the `swing` table of the walk follows too; keep the three in
  // step.
  const vec3 hips[4] = {{-0.1, -0.05, 0.3}, {0.1, -0.05, 0.3}, {-0.1, -0.05, -0.32}, {0.1, -0.05, -0.32}};
  for (int k = 0; k < 4; ++k) {
    mesh_builder& m = body.add(legs[k], translation(hips[k])).geometry();
    add_tube(m, {0, 0.05, 0}, {0, -0.52, 0}, 0.035, 6, m.add_material(coat));
    add_box(m, {-0.03, -0.57, -0.03}, {0.03, -0.52, 0.05}, dark);
  }
  // A walk of 24 time units: legs swing in diagonal pairs, the head nods, the tail flicks.
  x_animation_set& walk = x.add_set("walk");
  // Nine keys, with the one at 24 equal to the one at 0. The neck turns at twice and the tail at
  // three times the stride's rate; whole multiples are needed for the loop to close.
  for (std::uint32_t t = 0; t <= 24; t += 3) {
    double a = 2 * pi * t / 24.0;
    // The first and last legs swing together against the middle two, which makes the diagonal
    // pairs.
    const double swing[4] = {std::sin(a), -std::sin(a), -std::sin(a), std::sin(a)};
    for (int k = 0; k < 4; ++k)
      walk.animate(legs[k]).rotations.push_back({t, rotation_of(rotation_x(0.35 * swing[k]))});
    walk.animate("neck").rotations.push_back({t, rotation_of(rotation_x(0.12 * std::sin(2 * a)))});
    walk.animate("tail_bone").rotations.push_back({t, rotation_of(rotation_y(0.4 * std::sin(3 * a)))});
  }
  return x;
}

std::string animal_cfg(const std::vector<std::pair<const char*, double>>& keys, const std::string& about) {
  cfg_text c;
  for (const auto& [k, v] : keys) c.set(k, v);
  // A line holding only @ divides the settings from the description.
  return c.text() + "\n@\n" + about + "\n";
}

// What an animal folder holds besides its model: the configuration, the call and the preview
// drawn from the model's triangles over a sky and a ground (or sea) colour.
struct animal_extras {
  // main fills this struct by position, so the order of the fields matters.
  std::string cfg;
  std::vector<float> call;
  vec3 sky, ground;
  double horizon;
};

int write_extras(content_folder& f, const animal_extras& e, const std::vector<triangle>& tris) {
  f.text("animal.cfg", e.cfg);
  // The name is joined on directly, so path() has to end in a separator. A failed sound or picture
  // returns at once; otherwise the exit code is what the folder reports in result().
  if (!write_wav(f.path() + "animal.wav", e.call, sound_rate, 1)) return fail(f.path() + "animal.wav");
  if (!preview(f.path() + "animal.jpg", tris, e.sky, e.ground, e.horizon)) return fail(f.path() + "animal.jpg");
  return f.result();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_animals <runtime folder> <gull|soaring_gull|fish_school|goat>\n");
    return 2;
  }
  const std::string root = argv[1], item = argv[2];
  content_folder f(root, "animals/" + item);
  std::vector<triangle> tris;
  if (item == "gull") {
    x_model m = gull_model();
    f.model("animal_s.x", m);
    // The preview uses the frames' own transforms and no animation keys, so it shows the model as
    // built, with its wings spread.
    collect_frames(m.frames, mat4d{}, tris);
    return write_extras(f,
                        {animal_cfg({{"fps", 1}, {"min_vel", 8}, {"max_vel", 14}, {"homing_constant", 0.25},
                                     {"min_angle_flap", 0.02}, {"min_alt", 5}, {"max_alt", 40}, {"rmax", 150},
                                     {"rmin", 15}, {"scale", 1.2}, {"change_time", 8}, {"loiter_prob", 0.4},
                                     {"night", 0}},
                                    "Herring gull. Beats along the shore, glides and circles, and cries when "
                                    "you come near."),
                         gull_call(), {0.55, 0.72, 0.9}, {0.2, 0.4, 0.55}, 0.7},
                        tris);
  }
  if (item == "soaring_gull") {
    // Same model and call as the plain gull; the settings, the description and the preview's
    // colours differ.
    x_model m = gull_model();
    f.model("animal_s.x", m);
    collect_frames(m.frames, mat4d{}, tris);
    return write_extras(f,
                        {animal_cfg({{"fps", 1}, {"min_vel", 9}, {"max_vel", 12}, {"homing_constant", 0.25},
                                     {"min_angle_flap", 0.02}, {"min_alt", 15}, {"max_alt", 45}, {"rmax", 150},
                                     {"rmin", 15}, {"scale", 1.2}, {"change_time", 8}, {"loiter_prob", 0.4},
                                     {"night", 0}},
                                    "Herring gull on the wind. Soars in wide circles over you, rising and "
                                    "sinking, and calls now and then."),
                         gull_call(), {0.6, 0.75, 0.92}, {0.25, 0.45, 0.6}, 0.7},
                        tris);
  }
  if (item == "fish_school") {
    // The same school bent fully to either side, for blending vertex by vertex; the preview needs
    // only one of them.
    mesh_builder a = fish_school(-1), b = fish_school(1);
    f.mesh("animal1.x", a, "School");
    f.mesh("animal2.x", b, "School");
    collect(a, mat4d{}, tris);
    return write_extras(f,
                        {animal_cfg({{"fps", 2}, {"min_vel", 0.5}, {"max_vel", 1.5}, {"homing_constant", 0.5},
                                     {"min_angle_flap", 0.05}, {"min_alt", -12}, {"max_alt", -3}, {"rmax", 60},
                                     {"rmin", 5}, {"scale", 1}, {"change_time", 10}, {"loiter_prob", 0},
                                     {"night", 1}},
                                    "A school of small silver fish. Keeps below the surface and above the "
                                    "sea bottom."),
                         fish_bubbles(), {0.1, 0.35, 0.5}, {0.05, 0.2, 0.3}, 0.3},
                        tris);
  }
  if (item == "goat") {
    x_model m = goat_model();
    f.model("animal_a.x", m);
    // The goat's parts lie in their own frames, so here the walk through the tree is what puts the
    // legs and neck in place.
    collect_frames(m.frames, mat4d{}, tris);
    return write_extras(f,
                        {animal_cfg({{"fps", 24}, {"min_vel", 0.3}, {"max_vel", 1.2}, {"homing_constant", 0.3},
                                     {"min_angle_flap", 0.03}, {"min_alt", 0}, {"max_alt", 0}, {"rmax", 80},
                                     {"rmin", 8}, {"scale", 1}, {"change_time", 12}, {"loiter_prob", 0},
                                     {"night", 0}},
                                    "Feral goat. Wanders the slopes above the shore and bleats when "
                                    "disturbed."),
                         goat_bleat(), {0.6, 0.75, 0.9}, {0.35, 0.5, 0.25}, 0.55},
                        tris);
  }
  std::fprintf(stderr, "gen_animals: unknown item %s\n", item.c_str());
  return 2;
}
