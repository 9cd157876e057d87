#include "instrument_models.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "model_paint.h"

namespace tool {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double knot = 0.514444;  // m/s
constexpr double kmh = 1 / 3.6;    // m/s
const vec3 toward_pilot{0, 0, -1};

x_material colour(double r, double g, double b, double emissive = 0) { return paint(r, g, b, emissive); }
// The marks of a scale are pure white: nothing else on a dial is, so they can be told apart.
const x_material mark_white = colour(1, 1, 1), print = colour(0.93, 0.93, 0.9), face_black = colour(0.05, 0.05, 0.06),
                 bezel_grey = colour(0.13, 0.13, 0.14), needle_white = colour(0.97, 0.96, 0.92, 0.2),
                 needle_orange = colour(1.0, 0.55, 0.1, 0.2), hub_grey = colour(0.22, 0.22, 0.22),
                 plate_grey = colour(0.25, 0.26, 0.27), knob_black = colour(0.06, 0.06, 0.06);

struct calib {
  double min_value, max_value, min_angle, max_angle;
  double angle(double v) const { return min_angle + (max_angle - min_angle) * (v - min_value) / (max_value - min_value); }
};

// ---- Flat pieces on the face (z is towards the pilot when negative) ----

struct pt {
  double x, y;
};

void flat_quad(mesh_builder& m, pt a, pt b, pt c, pt d, double z, int mat) {
  m.add_quad({a.x, a.y, z}, {b.x, b.y, z}, {c.x, c.y, z}, {d.x, d.y, z}, toward_pilot, mat);
}

void flat_rect(mesh_builder& m, double x0, double y0, double x1, double y1, double z, int mat) {
  flat_quad(m, {x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, z, mat);
}

void disc(mesh_builder& m, pt c, double r, double z, int mat, int segments = 32) {
  int centre = m.add_vertex({c.x, c.y, z}, toward_pilot, 0.5, 0.5);
  int first = int(m.vertex_count());
  for (int j = 0; j < segments; ++j) {
    double a = 2 * pi * j / segments;
    m.add_vertex({c.x + r * std::cos(a), c.y + r * std::sin(a), z}, toward_pilot, 0, 0);
  }
  for (int j = 0; j < segments; ++j) m.add_triangle(centre, first + j, first + (j + 1) % segments, toward_pilot, mat);
}

// An annulus between r0 and r1 from clockwise angle t0 to t1 (radians from 12 o'clock).
void band(mesh_builder& m, pt c, double r0, double r1, double t0, double t1, double z, int mat) {
  int steps = std::max(2, int(std::fabs(t1 - t0) / 0.08));
  for (int i = 0; i < steps; ++i) {
    double a = t0 + (t1 - t0) * i / steps, b = t0 + (t1 - t0) * (i + 1) / steps;
    auto at = [&](double r, double t) { return pt{c.x + r * std::sin(t), c.y + r * std::cos(t)}; };
    flat_quad(m, at(r0, a), at(r1, a), at(r1, b), at(r0, b), z, mat);
  }
}

// A radial mark at clockwise angle t from 12 o'clock, from radius r0 out to r1.
void radial(mesh_builder& m, pt c, double t, double r0, double r1, double width, double z, int mat) {
  double s = std::sin(t), k = std::cos(t);
  pt d{s, k}, n{k, -s};
  auto p = [&](double r, double w) { return pt{c.x + d.x * r + n.x * w, c.y + d.y * r + n.y * w}; };
  flat_quad(m, p(r0, -width / 2), p(r1, -width / 2), p(r1, width / 2), p(r0, width / 2), z, mat);
}

// Seven-segment characters: digits, E, F, L, '-' and '.'.
unsigned segments_of(char ch) {
  switch (ch) {
    case '0': return 0x3F; case '1': return 0x06; case '2': return 0x5B; case '3': return 0x4F;
    case '4': return 0x66; case '5': return 0x6D; case '6': return 0x7D; case '7': return 0x07;
    case '8': return 0x7F; case '9': return 0x6F; case 'E': return 0x79; case 'F': return 0x71;
    case 'L': return 0x38; case '-': return 0x40; default: return 0;
  }
}

// Text of height h centred on c, turned clockwise by t.
void text(mesh_builder& m, const std::string& s, pt c, double h, double t, double z, int mat) {
  const double w = 0.55 * h, th = 0.13 * h, gap = 0.3 * h;
  const double total = s.size() * w + (s.size() - 1) * gap;
  auto place = [&](double x, double y) {
    return pt{c.x + x * std::cos(t) + y * std::sin(t), c.y - x * std::sin(t) + y * std::cos(t)};
  };
  auto seg = [&](double x0, double y0, double x1, double y1) {
    flat_quad(m, place(x0, y0), place(x1, y0), place(x1, y1), place(x0, y1), z, mat);
  };
  for (std::size_t i = 0; i < s.size(); ++i) {
    double cx = -total / 2 + w / 2 + i * (w + gap);
    unsigned b = segments_of(s[i]);
    double l = cx - w / 2, r = cx + w / 2, top = h / 2, bot = -h / 2;
    if (b & 0x01) seg(l, top - th, r, top);
    if (b & 0x02) seg(r - th, 0, r, top);
    if (b & 0x04) seg(r - th, bot, r, 0);
    if (b & 0x08) seg(l, bot, r, bot + th);
    if (b & 0x10) seg(l, bot, l + th, 0);
    if (b & 0x20) seg(l, 0, l + th, top);
    if (b & 0x40) seg(l, -th / 2, r, th / 2);
    if (s[i] == '.') seg(cx - th / 2, bot, cx + th / 2, bot + th);
  }
}

std::string number(double v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

// ---- Housings ----

// A round instrument: bezel ring and black face of radius r.
void round_face(mesh_builder& m, double r) {
  int bezel = m.add_material(bezel_grey), face = m.add_material(face_black);
  const double depth = 0.006, rim = 0.0045;
  disc(m, {0, 0}, r, 0, face, 48);
  band(m, {0, 0}, r, r + rim, 0, 2 * pi, -depth, bezel);
  m.add_lathe_along({0, 0, 0}, toward_pilot, {{r + rim, 0}, {r + rim, depth}}, 48, bezel, false);
  m.add_lathe_along({0, 0, 0}, toward_pilot, {{r, depth}, {r, 0}}, 48, bezel, false);
}

// A square plate with a frame: switches, levers and lamps sit on these.
void plate(mesh_builder& m, double x0, double y0, double x1, double y1) {
  int p = m.add_material(plate_grey), frame = m.add_material(bezel_grey);
  flat_rect(m, x0, y0, x1, y1, 0, p);
  const double f = 0.003, d = -0.003;
  flat_rect(m, x0 - f, y0 - f, x1 + f, y0, d, frame);
  flat_rect(m, x0 - f, y1, x1 + f, y1 + f, d, frame);
  flat_rect(m, x0 - f, y0, x0, y1, d, frame);
  flat_rect(m, x1, y0, x1 + f, y1, d, frame);
}

// The marks of a scale from `from` to `to`, laid by the needle calibration: minor and major steps,
// labels on the major marks at radius `label_r` (none when `label` returns an empty text).
void scale_marks(mesh_builder& m, double r, const calib& c, double from, double to, double minor, double major,
                 const std::function<std::string(double)>& label, double label_r = 0.66) {
  int marks = m.add_material(mark_white), printing = m.add_material(print);
  const double z = -0.0003;
  // Steps run the way of the scale (negative for a falling one).
  int count = int(std::lround((to - from) / minor));
  major = std::fabs(major);
  for (int i = 0; i <= count; ++i) {
    double v = from + i * minor;
    double t = -c.angle(v);
    double k = std::fmod(std::fabs(v - from) + 1e-6, major);
    bool is_major = k < 2e-6 || major - k < 2e-6;
    radial(m, {0, 0}, t, r * (is_major ? 0.76 : 0.84), r * 0.95, r * (is_major ? 0.05 : 0.025), z, marks);
    if (is_major) {
      std::string s = label(v);
      if (!s.empty()) text(m, s, {label_r * r * std::sin(t), label_r * r * std::cos(t)}, 0.16 * r, 0, z, printing);
    }
  }
}

// ---- Needle models ----

mesh_builder pointer(double length, const x_material& paint, double width = 0.07) {
  mesh_builder m;
  int p = m.add_material(paint), hub = m.add_material(hub_grey);
  const double w = width * length;
  flat_quad(m, {-w / 2, -0.2 * length}, {w / 2, -0.2 * length}, {w / 5, length}, {-w / 5, length}, 0, p);
  disc(m, {0, 0}, 0.1 * length, -0.0008, hub, 16);
  return m;
}

// A knob on a stalk sticking out towards the pilot: levers and toggle switches.
mesh_builder lever(double length, double knob, const x_material& knob_paint) {
  mesh_builder m;
  int stalk = m.add_material(colour(0.6, 0.6, 0.62)), k = m.add_material(knob_paint);
  m.add_lathe_along({0, 0, 0}, toward_pilot, {{0.004, 0}, {0.003, length}}, 8, stalk, false);
  m.add_sphere({0, 0, -length}, knob, 12, 8, k);
  return m;
}

mesh_builder lamp(double r, const x_material& light) {
  mesh_builder m;
  int l = m.add_material(light);
  disc(m, {0, 0}, r, 0, l, 20);
  return m;
}

x_material lit(double r, double g, double b) { return colour(r, g, b, 1.0); }

// A compass card of radius r: marks every 5 degrees, numbers every 30 (in tens of degrees).
mesh_builder card(double r) {
  mesh_builder m;
  int face = m.add_material(face_black), printing = m.add_material(print), north = m.add_material(needle_orange);
  disc(m, {0, 0}, r, 0, face, 48);
  for (int d = 0; d < 360; d += 5) {
    double t = d * pi / 180;  // heading d drawn d clockwise from the top
    bool major = d % 30 == 0, mid = d % 10 == 0;
    radial(m, {0, 0}, t, r * (major ? 0.78 : mid ? 0.84 : 0.89), r * 0.97, r * (major ? 0.04 : 0.025), -0.0003,
           d == 0 ? north : printing);
    if (major) {
      double lr = 0.6 * r;
      text(m, number(d / 10), {lr * std::sin(t), lr * std::cos(t)}, 0.17 * r, t, -0.0003, d == 0 ? north : printing);
    }
  }
  return m;
}

// ---- The instruments ----

instrument_spec named(const std::string& name) {
  instrument_spec s;
  s.name = name;
  return s;
}

needle_spec needle(vec3 at, const calib& c, mesh_builder model) {
  needle_spec n;
  n.at = at;
  n.min_value = c.min_value;
  n.max_value = c.max_value;
  n.min_angle = c.min_angle;
  n.max_angle = c.max_angle;
  n.model = std::move(model);
  return n;
}

constexpr double z_needle = -0.0022, z_step = -0.0009;
constexpr double std_r = 0.04, small_r = 0.029;

// A round dial with one pointer over an arc of `sweep` radians starting at `start` clockwise from
// 12 o'clock: v0 at the start and v1 at the end, or the other way round when not `clockwise`.
instrument_spec arc_gauge(const std::string& name, double r, double v0, double v1, double sweep, double minor,
                          double major, const std::function<std::string(double)>& label, double start,
                          bool clockwise = true) {
  instrument_spec s = named(name);
  round_face(s.dial, r);
  calib c = clockwise ? calib{v0, v1, -start, -(start + sweep)} : calib{v0, v1, -(start + sweep), -start};
  scale_marks(s.dial, r, c, v0, v1, minor, major, label);
  s.needles.push_back(needle({0, 0, z_needle}, c, pointer(0.86 * r, needle_white)));
  return s;
}

// A full-turn dial with several hands: hand k turns once per `per_turn[k]` of its value.
instrument_spec turn_gauge(const std::string& name, double r, const std::vector<double>& per_turn, double marks_per_turn,
                           int labels, const std::function<std::string(int)>& label) {
  instrument_spec s = named(name);
  round_face(s.dial, r);
  calib dial_c{0, per_turn[0], 0, -2 * pi};
  double minor = per_turn[0] / marks_per_turn, major = per_turn[0] / labels;
  scale_marks(s.dial, r, dial_c, 0, per_turn[0] - minor, minor, major,
              [&](double v) { return label(int(std::lround(v / major))); });
  for (std::size_t k = 0; k < per_turn.size(); ++k) {
    double len = k == 0 ? 0.88 * r : 0.58 * r;
    s.needles.push_back(needle({0, 0, z_needle + z_step * double(k)}, {0, per_turn[k], 0, -2 * pi},
                               pointer(len, k == 0 ? needle_white : needle_orange, k == 0 ? 0.07 : 0.12)));
  }
  return s;
}

std::function<std::string(double)> scaled(double unit, double factor = 1) {
  return [=](double v) { return number(std::round(v / unit * factor)); };
}
std::function<std::string(double)> absolute(double unit) {
  return [=](double v) { return number(std::round(std::fabs(v) / unit)); };
}
std::function<std::string(double)> none() {
  return [](double) { return std::string(); };
}

// Heading instruments: a card turning with the heading (needle 0) and their second pointer.
instrument_spec compass_card(const std::string& name, bool bug, bool bearing_pointer) {
  instrument_spec s = named(name);
  round_face(s.dial, std_r);
  int lubber = s.dial.add_material(needle_orange);
  // The lubber mark and the aeroplane stand in front of the card.
  flat_quad(s.dial, {-0.004, 0.041}, {0.004, 0.041}, {0.0, 0.034}, {0.0, 0.034}, -0.0065, lubber);
  flat_rect(s.dial, -0.0015, -0.012, 0.0015, 0.012, -0.0065, lubber);
  flat_rect(s.dial, -0.011, 0.002, 0.011, 0.005, -0.0065, lubber);
  calib turn{0, 2 * pi, 0, 2 * pi};
  s.needles.push_back(needle({0, 0, z_needle}, turn, card(0.88 * std_r)));
  if (bug) {  // a marker at the rim at the waypoint's bearing
    mesh_builder m;
    int p = m.add_material(lit(1.0, 0.2, 0.8));
    flat_quad(m, {-0.004, 0.0395}, {0.004, 0.0395}, {0.0015, 0.034}, {-0.0015, 0.034}, 0, p);
    s.needles.push_back(needle({0, 0, z_needle + z_step}, turn, std::move(m)));
  }
  if (bearing_pointer) s.needles.push_back(needle({0, 0, z_needle + 2 * z_step}, turn, pointer(0.8 * std_r, needle_white)));
  return s;
}

// ---- Radio navigation: course cards, deviation bars and flags

// A flag plate standing before the pilot while its value is 4.21 (signal valid, "to"); it tips
// away at 2.26 (no signal) and lies flat at 0 ("from").
constexpr double flag_valid = 4.21;
needle_spec flag(pt at, double z, const x_material& paint) {
  mesh_builder m;
  int p = m.add_material(paint);
  flat_rect(m, -0.005, 0, 0.005, 0.004, 0, p);
  return needle({at.x, at.y, z}, {0, flag_valid, -1.5, 0}, std::move(m));
}

// A bar of length `length` from its pivot along +x (`across`) or along -y.
mesh_builder bar(double length, const x_material& paint, bool across) {
  mesh_builder m;
  int p = m.add_material(paint);
  const double w = 0.0012;
  if (across)
    flat_rect(m, 0, -w, length, w, 0, p);
  else
    flat_rect(m, -w, -length, w, 0, 0, p);
  return m;
}

// Full-scale deviations: the localiser or VOR course, and the glide slope, in radians.
constexpr double course_full_scale = 0.175, glide_full_scale = 0.0125;

// VOR (needles: course card, deviation bar, to-from flag) or ILS (course card, localiser bar,
// glide bar, signal flag, to-from flag). The bars hang from pivots off the dial's middle and
// swing through the centre.
instrument_spec nav_indicator(const std::string& name, bool ils) {
  instrument_spec s = named(name);
  round_face(s.dial, std_r);
  const calib turn{0, 2 * pi, 0, 2 * pi};
  s.needles.push_back(needle({0, 0, z_needle}, turn, card(0.88 * std_r)));
  s.needles.push_back(needle({0, 0.032, z_needle + 2 * z_step}, {-course_full_scale, course_full_scale, -0.3, 0.3},
                             bar(0.058, needle_white, false)));
  if (ils)
    s.needles.push_back(needle({-0.032, 0, z_needle + 3 * z_step}, {-glide_full_scale, glide_full_scale, -0.3, 0.3},
                               bar(0.058, needle_white, true)));
  if (ils) s.needles.push_back(flag({-0.018, -0.022}, z_needle + 4 * z_step, lit(1.0, 0.2, 0.15)));
  s.needles.push_back(flag({0.018, -0.022}, z_needle + 4 * z_step, lit(0.95, 0.95, 0.9)));
  return s;
}

// The HSI: the compass card, the course arrow riding on it, the deviation bar riding on the arrow
// (hung under each other when loaded, so their places are relative), the glide pointer, the
// signal and to-from flags, and the pointer to the route's waypoint.
instrument_spec hsi() {
  instrument_spec s = named("hsi");
  round_face(s.dial, std_r);
  const calib turn{0, 2 * pi, 0, 2 * pi};
  s.needles.push_back(needle({0, 0, z_needle}, turn, card(0.88 * std_r)));
  {
    mesh_builder arrow;
    int p = arrow.add_material(colour(1.0, 0.85, 0.2, 0.2));
    flat_rect(arrow, -0.0012, 0.014, 0.0012, 0.03, 0, p);
    flat_quad(arrow, {-0.004, 0.03}, {0.004, 0.03}, {0.0, 0.036}, {0.0, 0.036}, 0, p);
    flat_rect(arrow, -0.0012, -0.03, 0.0012, -0.014, 0, p);
    s.needles.push_back(needle({0, 0, z_step}, turn, std::move(arrow)));
  }
  {
    mesh_builder dev;
    int p = dev.add_material(colour(1.0, 0.85, 0.2, 0.2));
    flat_rect(dev, -0.0012, -0.013, 0.0012, 0.013, 0, p);
    s.needles.push_back(needle({0, 0, z_step}, {-course_full_scale, course_full_scale, -0.012, 0.012}, std::move(dev)));
  }
  {
    mesh_builder glide;
    int p = glide.add_material(needle_white);
    flat_quad(glide, {0, 0}, {0.004, -0.003}, {0.004, 0.003}, {0, 0}, 0, p);
    s.needles.push_back(
        needle({0.031, 0, z_needle + 4 * z_step}, {-glide_full_scale, glide_full_scale, -0.015, 0.015}, std::move(glide)));
  }
  s.needles.push_back(flag({-0.02, -0.024}, z_needle + 4 * z_step, lit(1.0, 0.2, 0.15)));
  s.needles.push_back(flag({0.02, -0.024}, z_needle + 4 * z_step, lit(0.95, 0.95, 0.9)));
  s.needles.push_back(needle({0, 0, z_needle + 5 * z_step}, turn, pointer(0.8 * std_r, lit(0.9, 0.3, 0.9), 0.05)));
  return s;
}

instrument_spec horizon() {
  instrument_spec s = named("horiz");
  round_face(s.dial, std_r);
  int marks = s.dial.add_material(mark_white), symbol = s.dial.add_material(needle_orange);
  for (double deg : {-60.0, -30.0, -20.0, -10.0, 0.0, 10.0, 20.0, 30.0, 60.0})
    radial(s.dial, {0, 0}, deg * pi / 180, 0.86 * std_r, 0.97 * std_r, 0.002, -0.0003, marks);
  // The little aeroplane, fixed in front of the moving horizon.
  flat_rect(s.dial, -0.016, -0.0012, -0.005, 0.0012, -0.0068, symbol);
  flat_rect(s.dial, 0.005, -0.0012, 0.016, 0.0012, -0.0068, symbol);
  disc(s.dial, {0, 0}, 0.0018, -0.0068, symbol, 12);
  // Needle 0: the bank pointer, turning with the bank.
  mesh_builder bank;
  int p = bank.add_material(needle_white);
  flat_quad(bank, {-0.003, 0.031}, {0.003, 0.031}, {0.0, 0.0355}, {0.0, 0.0355}, 0, p);
  s.needles.push_back(needle({0, 0, -0.004}, {-pi, pi, -pi, pi}, std::move(bank)));
  // Needle 1, hung under needle 0: sky and ground, sliding down as the nose rises.
  mesh_builder ball;
  int sky = ball.add_material(colour(0.2, 0.45, 0.85)), ground = ball.add_material(colour(0.45, 0.28, 0.12)),
      line = ball.add_material(needle_white);
  const double r = 0.031;
  for (int i = 0; i < 24; ++i) {
    double a = pi * i / 24, b = pi * (i + 1) / 24;
    flat_quad(ball, {0, 0}, {r * std::cos(a), r * std::sin(a)}, {r * std::cos(b), r * std::sin(b)}, {0, 0}, 0, sky);
    flat_quad(ball, {0, 0}, {r * std::cos(-b), r * std::sin(-b)}, {r * std::cos(-a), r * std::sin(-a)}, {0, 0}, 0,
              ground);
  }
  flat_rect(ball, -r, -0.0005, r, 0.0005, -0.0003, line);
  for (int k : {-2, -1, 1, 2})
    flat_rect(ball, -0.005 * (3 - std::abs(k)), k * 0.005 - 0.0003, 0.005 * (3 - std::abs(k)), k * 0.005 + 0.0003,
              -0.0003, line);
  s.needles.push_back(needle({0, 0, 0.0019}, {-0.35, 0.35, -0.008, 0.008}, std::move(ball)));
  return s;
}

instrument_spec turn_coordinator() {
  instrument_spec s = named("turn");
  round_face(s.dial, std_r);
  int marks = s.dial.add_material(mark_white), tube = s.dial.add_material(colour(0.3, 0.3, 0.28));
  // Wings level and the standard-rate marks (3 degrees a second: 15 degrees of bank).
  calib rate{-0.2, 0.2, 1.0, -1.0};
  for (double v : {-0.05236, 0.0, 0.05236}) {
    double t = -rate.angle(v);
    radial(s.dial, {0, 0}, t + pi / 2, 0.78 * std_r, 0.95 * std_r, 0.002, -0.0003, marks);
    radial(s.dial, {0, 0}, t - pi / 2, 0.78 * std_r, 0.95 * std_r, 0.002, -0.0003, marks);
  }
  flat_rect(s.dial, -0.014, -0.025, 0.014, -0.019, -0.0003, tube);
  mesh_builder plane;
  int w = plane.add_material(needle_white);
  flat_rect(plane, -0.026, -0.001, 0.026, 0.001, 0, w);
  disc(plane, {0, 0}, 0.003, 0, w, 12);
  flat_rect(plane, -0.0008, 0, 0.0008, 0.006, 0, w);
  s.needles.push_back(needle({0, 0, z_needle}, rate, std::move(plane)));
  mesh_builder ball;
  int b = ball.add_material(colour(0.02, 0.02, 0.02));
  disc(ball, {0, 0}, 0.0027, 0, b, 16);
  s.needles.push_back(needle({0, -0.022, -0.0006}, {-0.3, 0.3, 0.011, -0.011}, std::move(ball)));
  return s;
}

// A lever sliding in a quadrant plate; value v0 at angle a0 (down), v1 at a1 (up).
instrument_spec lever_quadrant(const std::string& name, double v0, double v1, double a0, double a1,
                               const x_material& knob, int notches) {
  instrument_spec s = named(name);
  plate(s.dial, -0.018, -0.03, 0.018, 0.03);
  int slot = s.dial.add_material(knob_black), marks = s.dial.add_material(mark_white);
  flat_rect(s.dial, -0.0025, -0.026, 0.0025, 0.026, -0.0002, slot);
  const double reach = 0.035;
  for (int i = 0; i <= notches; ++i) {  // where the knob passes the plate at each notch
    double a = a0 + (a1 - a0) * i / notches;
    double y = reach * std::sin(a) * 0.7;
    flat_rect(s.dial, 0.006, y - 0.0006, 0.014, y + 0.0006, -0.0003, marks);
  }
  s.needles.push_back(needle({0, 0, -0.002}, {v0, v1, a0, a1}, lever(reach, 0.006, knob)));
  return s;
}

// A toggle switch with its lamp: needle 0 the toggle (pitch: up is on), needle 1 the lamp.
instrument_spec toggle(const std::string& name, const x_material& light) {
  instrument_spec s = named(name);
  plate(s.dial, -0.012, -0.016, 0.012, 0.016);
  int off = s.dial.add_material(colour(0.12, 0.12, 0.1));
  disc(s.dial, {0, 0.009}, 0.0042, -0.0003, off, 16);  // the lamp's lens when dark
  s.needles.push_back(needle({0, -0.005, -0.001}, {0, 1, -0.5, 0.5}, lever(0.012, 0.0025, colour(0.75, 0.75, 0.75))));
  s.needles.push_back(needle({0, 0.009, -0.0008}, {0, 1, 0, 1}, lamp(0.004, light)));
  return s;
}

instrument_spec readout(const std::string& name, double w, double h) {
  instrument_spec s = named(name);
  s.readout = true;
  plate(s.dial, -w / 2 - 0.004, -h / 2 - 0.004, w / 2 + 0.004, h / 2 + 0.004);
  int glass = s.dial.add_material(colour(0.03, 0.08, 0.05));
  flat_rect(s.dial, -w / 2, -h / 2, w / 2, h / 2, -0.0003, glass);
  // The text fills about half the window's height.
  s.block.size = 0.7 * h / 0.02;
  return s;
}

// The yacht instruments: a hull seen from above with boom (or jib) and wind pointers, and the
// force and sheet bars beside it.
instrument_spec sail_display(const std::string& name, bool main) {
  instrument_spec s = named(name);
  round_face(s.dial, std_r);
  int hull = s.dial.add_material(print), bar = s.dial.add_material(knob_black);
  // The hull outline, bow up.
  for (int i = 0; i < 12; ++i) {
    double a = pi * i / 12, b = pi * (i + 1) / 12;
    auto edge = [](double t, double side) { return pt{side * 0.008 * std::sin(t), 0.022 * std::cos(t) - 0.002}; };
    flat_quad(s.dial, edge(a, 1), edge(b, 1), edge(b, 0.8), edge(a, 0.8), -0.0003, hull);
    flat_quad(s.dial, edge(b, -1), edge(a, -1), edge(a, -0.8), edge(b, -0.8), -0.0003, hull);
  }
  flat_rect(s.dial, 0.026, -0.02, 0.03, 0.02, -0.0003, bar);
  flat_rect(s.dial, -0.03, -0.02, -0.026, 0.02, -0.0003, bar);
  const double pivot_y = main ? 0.004 : 0.016;
  s.needles.push_back(needle({0, pivot_y, z_needle}, {0, 2 * pi, 0, 2 * pi}, pointer(main ? 0.016 : 0.012, needle_white, 0.12)));
  s.needles.push_back(needle({0, 0, z_needle + z_step}, {0, 2 * pi, -pi, pi}, pointer(0.034, needle_orange, 0.05)));
  mesh_builder force, sheet;
  int f = force.add_material(lit(0.2, 0.9, 0.3)), sh = sheet.add_material(lit(1.0, 0.8, 0.1));
  flat_rect(force, -0.0016, -0.002, 0.0016, 0.002, 0, f);
  flat_rect(sheet, -0.0016, -0.002, 0.0016, 0.002, 0, sh);
  s.needles.push_back(needle({0.028, -0.018, -0.0008}, {0, 1, 0, 0.036}, std::move(force)));
  s.needles.push_back(needle({-0.028, -0.018, -0.0008}, {0, 1, 0, 0.036}, std::move(sheet)));
  return s;
}

// A winch drum turning about its upright axis with the sheet.
instrument_spec winch_drum(const std::string& name) {
  instrument_spec s = named(name);
  plate(s.dial, -0.02, -0.02, 0.02, 0.02);
  mesh_builder drum;
  int metal = drum.add_material(colour(0.7, 0.7, 0.72)), grip = drum.add_material(knob_black);
  drum.add_lathe({0, -0.01, -0.012}, {{0.011, 0}, {0.008, 0.01}, {0.011, 0.02}}, 16, metal);
  drum.add_box({-0.001, 0.01, -0.013}, {0.016, 0.012, -0.011}, grip);  // the handle shows the turning
  s.needles.push_back(needle({0, 0, 0}, {-1.5, 1.5, -3 * pi, 3 * pi}, std::move(drum)));
  return s;
}

// A bow or stern thruster: an arrow lying along x that yaws from left (-1) to right (1), and
// its running lamp.
instrument_spec thruster_gauge(const std::string& name) {
  instrument_spec s = named(name);
  plate(s.dial, -0.025, -0.016, 0.025, 0.016);
  int off = s.dial.add_material(colour(0.12, 0.12, 0.1));
  disc(s.dial, {0.018, 0.01}, 0.0035, -0.0003, off, 16);
  mesh_builder arrow;
  int p = arrow.add_material(lit(0.95, 0.95, 0.9));
  arrow.add_quad({0, -0.002, 0}, {0.012, -0.002, 0}, {0.012, 0.002, 0}, {0, 0.002, 0}, toward_pilot, p);
  arrow.add_quad({0.012, -0.005, 0}, {0.02, 0, 0}, {0.02, 0, 0}, {0.012, 0.005, 0}, toward_pilot, p);
  arrow.make_double_sided();
  s.needles.push_back(needle({0, -0.002, -0.006}, {-1, 1, pi, 0}, std::move(arrow)));
  s.needles.push_back(needle({0.018, 0.01, -0.0008}, {0, 1, 0, 1}, lamp(0.0035, lit(0.2, 1.0, 0.3))));
  return s;
}

// An azimuth drive: the pod's arrow on a rose (needle 0) and, riding on it, the thrust bar
// that lies flat at full power (needle 1).
instrument_spec azipod_gauge(const std::string& name) {
  instrument_spec s = named(name);
  round_face(s.dial, small_r);
  calib rose{-pi, pi, pi, -pi};
  scale_marks(s.dial, small_r, rose, -pi, pi - pi / 6, pi / 12, pi / 2, none());
  s.needles.push_back(needle({0, 0, z_needle}, {-pi, pi, -pi, pi}, pointer(0.85 * small_r, needle_white)));
  mesh_builder bar;
  int p = bar.add_material(lit(0.2, 0.9, 0.3));
  flat_rect(bar, -0.002, 0, 0.002, 0.018, 0, p);
  s.needles.push_back(needle({0, 0, -0.001}, {0, 1, 1.45, 0}, std::move(bar)));
  return s;
}

instrument_spec yaw_string() {
  instrument_spec s = named("string");
  plate(s.dial, -0.01, -0.01, 0.01, 0.01);
  mesh_builder yarn;
  int red = yarn.add_material(colour(0.85, 0.1, 0.08));
  std::size_t first = yarn.face_count();
  yarn.add_quad({-0.0012, 0, 0}, {0.0012, 0, 0}, {0.0008, 0, -0.07}, {-0.0008, 0, -0.07}, {0, 1, 0}, red);
  yarn.make_double_sided(first);
  // The laws set its yaw from the sideslip and its pitch from the angle of attack directly.
  s.needles.push_back(needle({0, 0.006, -0.002}, {0, 1, 0, 1}, std::move(yarn)));
  return s;
}

}  // namespace

std::vector<instrument_spec> instrument_catalogue() {
  std::vector<instrument_spec> all;
  auto add = [&](instrument_spec s) { all.push_back(std::move(s)); };
  const double sweep = 5 * pi / 3;  // 300 degrees for the air speed dials
  const double arc270 = 1.5 * pi;

  // Speed: the value is m/s; the dials read knots or km/h.
  add(arc_gauge("speed", std_r, 0, 180 * knot, sweep, 10 * knot, 20 * knot, scaled(knot), -sweep / 2));
  add(arc_gauge("speed_glider", std_r, 0, 140 * knot, sweep, 10 * knot, 20 * knot, scaled(knot), -sweep / 2));
  add(arc_gauge("speed_kmh", std_r, 0, 120 * kmh, sweep, 5 * kmh, 20 * kmh, scaled(kmh), -sweep / 2));
  add(arc_gauge("speed_car", std_r, 0, 220 * kmh, arc270, 10 * kmh, 20 * kmh, scaled(kmh), -arc270 / 2));
  add(arc_gauge("speed_boat", std_r, 0, 40 * knot, arc270, 2 * knot, 10 * knot, scaled(knot), -arc270 / 2));
  // Height: hands of 1000 m and 10000 m a turn; the submarine's depth below the surface.
  add(turn_gauge("alt", std_r, {1000, 10000}, 50, 10, [](int k) { return number(k); }));
  add(arc_gauge("alt_sub", std_r, 0, -300, arc270, -10, -50, absolute(1), -arc270 / 2));
  add(turn_gauge("depth", std_r, {20, 200}, 40, 10, [](int k) { return number(2 * k); }));
  add(turn_gauge("clock", small_r, {12, 1}, 60, 12, [](int k) { return number(k == 0 ? 12 : k); }));
  // Climb and sink, zero at nine o'clock.
  add(arc_gauge("vsi", std_r, -10, 10, 340 * pi / 180, 1, 5, absolute(1), -pi / 2 - 170 * pi / 180));
  add(arc_gauge("vsi_glider", std_r, -5, 5, 340 * pi / 180, 0.5, 1, absolute(1), -pi / 2 - 170 * pi / 180));
  add(horizon());
  add(turn_coordinator());
  add(compass_card("gyro", false, false));
  add(compass_card("hcomp", true, false));
  add(compass_card("adf", false, true));
  add(nav_indicator("vor", false));
  add(nav_indicator("ils", true));
  add(hsi());
  // Engines (the rpm dials get a value range of at least 500, as the loader would force).
  add(arc_gauge("rpm", std_r, 0, 3500, arc270, 100, 500, scaled(100), -arc270 / 2));
  add(arc_gauge("rpm_rotax", std_r, 0, 7000, arc270, 250, 1000, scaled(1000), -arc270 / 2));
  add(arc_gauge("rpm_car", std_r, 0, 8000, arc270, 250, 1000, scaled(1000), -arc270 / 2));
  add(arc_gauge("rpm_heli", std_r, 0, 6000, arc270, 250, 1000, scaled(1000), -arc270 / 2));
  {
    instrument_spec dual = arc_gauge("rpm_dual", std_r, 0, 3500, arc270, 100, 500, scaled(100), -arc270 / 2);
    needle_spec second = dual.needles[0];
    second.at.z += z_step;
    second.model = pointer(0.8 * std_r, needle_orange);
    dual.needles.push_back(std::move(second));
    add(std::move(dual));
  }
  // Ahead and astern from the middle: the throttle lever's side signs the revolutions.
  for (const char* n : {"rpm_rel", "rpm1_rel", "rpm2_rel"})
    add(arc_gauge(n, std_r, -3500, 3500, arc270, 250, 1000, absolute(100), -arc270 / 2));
  add(arc_gauge("fuel", small_r, 0, 1, pi / 2, 0.125, 0.5,
                [](double v) { return v < 0.25 ? std::string("E") : v > 0.75 ? std::string("F") : std::string(); },
                -pi / 4));
  add(arc_gauge("manpr", small_r, 0, 1, arc270, 0.05, 0.25, [](double v) { return number(10 + 20 * v); }, -arc270 / 2));
  add(arc_gauge("rotor", std_r, 0, 600, arc270, 20, 100, scaled(100), -arc270 / 2));
  add(arc_gauge("torq", small_r, 0, 10000, arc270, 500, 2000, scaled(1000), -arc270 / 2));
  add(arc_gauge("temp", small_r, 0, 150, arc270, 10, 50, scaled(1), -arc270 / 2));
  add(arc_gauge("volume", small_r, 0, 4000, arc270, 250, 1000, scaled(1000), -arc270 / 2));
  add(arc_gauge("ballast", small_r, 0, 1, arc270, 0.05, 0.25, [](double v) { return number(std::round(v * 4)); },
                -arc270 / 2));
  add(arc_gauge("flow", small_r, -1, 1, pi, 0.125, 0.5, none(), -pi / 2));
  // Rudder angle: the pointer hangs down from its pivot and swings to the side the helm goes.
  add(arc_gauge("rudder", small_r, -1, 1, 2 * pi / 3, 0.125, 0.5, none(), pi - pi / 3, false));
  // Apparent wind: needle 0 the speed (knots) on the right half, needle 1 the direction arrow.
  {
    instrument_spec w = arc_gauge("wind", std_r, 0, 40 * knot, pi, 2 * knot, 10 * knot, scaled(knot), 0);
    w.needles.push_back(needle({0, 0, z_needle + z_step}, {0, 2 * pi, -pi, pi}, pointer(0.7 * std_r, needle_orange, 0.1)));
    add(std::move(w));
  }
  add(sail_display("sailb", true));
  add(sail_display("sails", false));
  add(winch_drum("winchb"));
  add(winch_drum("winchs"));
  add(thruster_gauge("thrust1"));
  add(thruster_gauge("thrust2"));
  add(azipod_gauge("azipod1"));
  add(azipod_gauge("azipod2"));
  add(yaw_string());

  // Levers: throttles tip up for more power; the boats' centre (0.5) is stop.
  {
    instrument_spec t = lever_quadrant("throt", 0, 1, -0.6, 0.6, colour(0.1, 0.1, 0.1), 4);
    // Needle 1, riding on the throttle: the reverse latch.
    t.needles.push_back(needle({0, 0.006, -0.033}, {0, 1, 0, -0.8}, lever(0.01, 0.003, colour(0.8, 0.1, 0.1))));
    add(std::move(t));
  }
  add(lever_quadrant("throt1", 0, 1, -0.6, 0.6, colour(0.1, 0.1, 0.1), 4));
  add(lever_quadrant("throt2", 0, 1, -0.6, 0.6, colour(0.1, 0.1, 0.1), 4));
  add(lever_quadrant("throt_boat", 0, 1, -0.7, 0.7, colour(0.1, 0.1, 0.1), 4));
  add(lever_quadrant("throt1_boat", 0, 1, -0.7, 0.7, colour(0.1, 0.1, 0.1), 4));
  add(lever_quadrant("throt2_boat", 0, 1, -0.7, 0.7, colour(0.1, 0.1, 0.1), 4));
  add(lever_quadrant("mixt", 0, 1, -0.6, 0.6, colour(0.8, 0.1, 0.1), 4));
  add(lever_quadrant("brakes", 0, 1, 0.5, -0.5, colour(0.2, 0.3, 0.9), 6));
  {
    // The dive planes' lever, and the lamps: flooding (needle 1) and blowing (needle 2).
    instrument_spec d = lever_quadrant("dive", -1, 1, -0.6, 0.6, colour(0.9, 0.75, 0.1), 4);
    int off = d.dial.add_material(colour(0.12, 0.12, 0.1));
    disc(d.dial, {-0.011, 0.024}, 0.0035, -0.0003, off, 16);
    disc(d.dial, {0.011, 0.024}, 0.0035, -0.0003, off, 16);
    d.needles.push_back(needle({-0.011, 0.024, -0.0008}, {0, 1, 0, 1}, lamp(0.0035, lit(0.3, 0.5, 1.0))));
    d.needles.push_back(needle({0.011, 0.024, -0.0008}, {0, 1, 0, 1}, lamp(0.0035, lit(1.0, 1.0, 0.9))));
    add(std::move(d));
  }
  {
    instrument_spec f = lever_quadrant("flaps", 0, 1, 0.4, -0.4, colour(0.9, 0.9, 0.9), 4);
    // Needle 1: the indicator sliding down its scale as the flaps go out.
    int marks = f.dial.add_material(mark_white);
    for (int i = 0; i <= 4; ++i) flat_rect(f.dial, -0.016, 0.02 - 0.01 * i - 0.0005, -0.011, 0.02 - 0.01 * i + 0.0005, -0.0003, marks);
    f.needles.push_back(needle({-0.009, 0.02, -0.0008}, {0, 1, 0, -0.04}, pointer(0.004, needle_orange, 0.6)));
    add(std::move(f));
  }
  {
    instrument_spec t = lever_quadrant("trim", -0.3, 0.3, -0.6, 0.6, colour(0.15, 0.15, 0.15), 6);
    t.needles.push_back(needle({-0.009, 0, -0.0008}, {-0.3, 0.3, -0.02, 0.02}, pointer(0.004, needle_orange, 0.6)));
    add(std::move(t));
  }
  {
    // The gear lever (down at the bottom) and the green lamp while the gear is down.
    instrument_spec g = lever_quadrant("gear", 0, 10, -0.5, 0.5, colour(0.9, 0.9, 0.9), 1);
    g.needles.push_back(needle({0.012, 0.024, -0.0008}, {0, 1, 0, 1}, lamp(0.004, lit(0.2, 1.0, 0.3))));
    add(std::move(g));
  }
  // The car: gear selector (park up, reverse, drive down) and brake pedal.
  add(lever_quadrant("car_gear", -1, 1, -0.5, 0.5, colour(0.1, 0.1, 0.1), 2));
  add(lever_quadrant("car_brakes", 0, 1, 0, -0.7, colour(0.3, 0.3, 0.3), 2));
  add(lever_quadrant("horn", 0, 1, 0, 0.6, colour(0.9, 0.75, 0.1), 1));

  // Switches with their lamps, and the stall warning lamp.
  add(toggle("engine", lit(0.2, 1.0, 0.3)));
  add(toggle("lights", lit(1.0, 0.9, 0.5)));
  add(toggle("nav_lights", lit(0.3, 1.0, 0.3)));
  add(toggle("anchor", lit(1.0, 0.8, 0.2)));
  add(toggle("autopilot", lit(0.3, 0.6, 1.0)));
  add(toggle("autosail", lit(0.3, 0.6, 1.0)));
  add(toggle("park", lit(1.0, 0.2, 0.15)));
  {
    instrument_spec st = named("stall");
    plate(st.dial, -0.012, -0.012, 0.012, 0.012);
    int off = st.dial.add_material(colour(0.15, 0.05, 0.04));
    disc(st.dial, {0, 0}, 0.008, -0.0003, off, 20);
    st.needles.push_back(needle({0, 0, -0.0008}, {0, 1, 0, 1}, lamp(0.008, lit(1.0, 0.15, 0.1))));
    add(std::move(st));
  }

  // Digital readouts.
  for (const char* n : {"dgcomp", "dgspeed", "dgrpm", "dgdepth", "dgclock", "dgalt", "dgsink", "dgballast", "dgflow",
                        "dgazipod1", "dgazipod2", "dgfuel"})
    add(readout(n, 0.07, 0.022));
  add(readout("dgwind", 0.06, 0.036));

  // The sample plug-in gauge: a bezel round its 4:3 picture, which its window draws in front.
  {
    instrument_spec g = named("dll_gauge");
    plate(g.dial, -0.53, -0.405, 0.53, 0.405);
    add(std::move(g));
  }
  // The handheld GPS in its bracket: a plate behind its window, whose frame reaches from -0.74
  // to 0.74 across and from -0.72 to 0.77 up, three quarters of that on the panel.
  {
    instrument_spec g = named("dggps");
    plate(g.dial, -0.76, -0.56, 0.76, 0.6);
    add(std::move(g));
  }
  // The echo sounder and the sonar behind their windows, framed the same way: the echo sounder's
  // from -0.73 to 0.73 across and -0.69 to 0.77 up, the sonar's from -0.75 to 0.75 and -1 to 0.9.
  {
    instrument_spec e = named("dgecho");
    plate(e.dial, -0.75, -0.54, 0.75, 0.6);
    add(std::move(e));
    instrument_spec s = named("dgsonar");
    plate(s.dial, -0.77, -0.77, 0.77, 0.69);
    add(std::move(s));
  }
  // The chart plotter's screen: a plate a little larger than its window's frame, which reaches
  // from -0.83 to 0.68 across and from -1.05 to 0.91 up.
  {
    instrument_spec g = named("dgmap");
    plate(g.dial, -0.86, -1.08, 0.71, 0.94);
    add(std::move(g));
  }
  return all;
}

std::string instrument_cfg(const instrument_spec& inst) {
  auto line = [](double v, const char* label) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g\t%s\n", std::fabs(v) < 1e-9 ? 0.0 : v, label);
    return std::string(buf);
  };
  std::string s;
  if (inst.readout) {
    const readout_spec& b = inst.block;
    s += line(b.x, "[display_x]") + line(b.y, "[display_y]") + line(0, "[display_spare]") + line(b.size, "[display_size]");
    s += line(b.red, "[red]") + line(b.green, "[green]") + line(b.blue, "[blue]") + line(b.alpha, "[alpha]") +
         line(b.bold ? 1 : 0, "[bold]");
    return s;
  }
  s += line(double(inst.needles.size()), "[needles]");
  for (const needle_spec& n : inst.needles) {
    s += "\n" + line(n.at.x, "[x]") + line(n.at.y, "[y]") + line(n.at.z, "[z]") + line(n.scale, "[scale]");
    s += line(n.min_value, "[min_value]") + line(n.max_value, "[max_value]") + line(n.min_angle, "[min_angle]") +
         line(n.max_angle, "[max_angle]");
  }
  return s;
}

}  // namespace tool
