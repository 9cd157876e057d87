// Draws the pictures and writes the text that are compiled into the program: the loading
// pictures, the default vehicle picture, the GUI's knob, bar and tile bitmaps, the speak and zoom
// buttons, the free camera's compass and pitch strips, the radar screen overlay, the handheld GPS and the instruments'
// control panel, the start screen's background, title, boats and button pictures, the message
// box's pictures and the About text.
// Usage: gen_resources <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tool_support.h"

using namespace tool;

namespace {

constexpr double pi = 3.14159265358979323846;

struct rgb { double r, g, b; };
rgb mixc(rgb a, rgb b, double t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)}; }

// ---- A small 5 x 7 font, one string of 35 cells a glyph, '#' set ----

struct glyph { char c; const char* rows; };
const glyph font[] = {
    {'0', " ### #   ##  ### # ###  ##   # ### "}, {'1', "  #   ##    #    #    #    #   ### "},
    {'2', " ### #   #    #  ##  #   #    #####"}, {'3', "#####   #   #     #     ##   # ### "},
    {'4', "   #   ##  # # #  # #####   #    # "}, {'5', "######    ####     #    ##   # ### "},
    {'6', "  ##  #   #    #### #   ##   # ### "}, {'7', "#####    #   #   #   #    #    #   "},
    {'8', " ### #   ##   # ### #   ##   # ### "}, {'9', " ### #   ##   # ####    #   #  ##  "},
    {'A', " ### #   ##   #######   ##   ##   #"}, {'B', "#### #   ##   ##### #   ##   ##### "},
    {'C', " ### #   ##    #    #    #   # ### "}, {'D', "#### #   ##   ##   ##   ##   ##### "},
    {'E', "######    #    #### #    #    #####"}, {'F', "######    #    #### #    #    #    "},
    {'G', " ### #   ##    # ####   ##   # ####"}, {'H', "#   ##   ##   #######   ##   ##   #"},
    {'I', " ###   #    #    #    #    #   ### "}, {'K', "#   ##  # # #  ##   # #  #  # #   #"},
    {'L', "#    #    #    #    #    #    #####"}, {'M', "#   ### ### # ##   ##   ##   ##   #"},
    {'N', "#   ##   ###  ## # ##  ###   ##   #"}, {'O', " ### #   ##   ##   ##   ##   # ### "},
    {'P', "#### #   ##   ##### #    #    #    "}, {'Q', " ### #   ##   ##   ## # ##  #  ## #"},
    {'R', "#### #   ##   ##### # #  #  # #   #"}, {'S', " #####    #     ###     #    ##### "},
    {'T', "#####  #    #    #    #    #    #  "}, {'U', "#   ##   ##   ##   ##   ##   # ### "},
    {'V', "#   ##   ##   ##   ##   # # #   #  "}, {'W', "#   ##   ##   ## # ## # ## # # # # "},
    {'Y', "#   ##   # # #   #    #    #    #  "}, {'-', "               #####               "},
    {'+', "       #    #  #####  #    #       "}, {'.', "                          ##   ##  "},
};

const char* glyph_rows(char c) {
  for (const glyph& g : font)
    if (g.c == c) return g.rows;
  return nullptr;  // a space, or a letter the pictures do not use
}

// ---- A float RGB canvas with coverage painting ----

struct canvas {
  int w, h;
  std::vector<rgb> px;
  canvas(int w_, int h_, rgb fill) : w(w_), h(h_), px(std::size_t(w_) * h_, fill) {}
  rgb& at(int x, int y) { return px[std::size_t(y) * w + x]; }

  // Blends the colour over every texel in proportion to coverage(x, y) (texel centres).
  template <class F>
  void paint(rgb c, F&& coverage, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) {
    if (x1 < 0) x1 = w - 1;
    if (y1 < 0) y1 = h - 1;
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(w - 1, x1);
    y1 = std::min(h - 1, y1);
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double a = clamp01(coverage(x + 0.5, y + 0.5));
        if (a > 0) at(x, y) = mixc(at(x, y), c, a);
      }
  }
  // A line of the given width with round ends, antialiased.
  void line(double ax, double ay, double bx, double by, double width, rgb c) {
    double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
    double pad = width + 2;
    paint(c, [&](double x, double y) {
      double t = len2 > 0 ? std::clamp(((x - ax) * vx + (y - ay) * vy) / len2, 0.0, 1.0) : 0.0;
      double d = std::hypot(x - ax - t * vx, y - ay - t * vy);
      return 0.5 * width + 0.5 - d;
    }, int(std::min(ax, bx) - pad), int(std::min(ay, by) - pad), int(std::max(ax, bx) + pad), int(std::max(ay, by) + pad));
  }
  void disc(double cx, double cy, double r, rgb c) {
    paint(c, [&](double x, double y) { return r + 0.5 - std::hypot(x - cx, y - cy); }, int(cx - r - 2), int(cy - r - 2),
          int(cx + r + 2), int(cy + r + 2));
  }
  void ring(double cx, double cy, double r, double width, rgb c) {
    paint(c, [&](double x, double y) { return 0.5 * width + 0.5 - std::fabs(std::hypot(x - cx, y - cy) - r); },
          int(cx - r - width - 2), int(cy - r - width - 2), int(cx + r + width + 2), int(cy + r + width + 2));
  }
  // Text of 5 x 7 glyphs, each font texel `scale` texels wide, centred on (cx, cy).
  void text(const std::string& s, double cx, double cy, int scale, rgb c) {
    double width = (6.0 * double(s.size()) - 1.0) * scale, height = 7.0 * scale;
    double left = std::round(cx - width / 2), top = std::round(cy - height / 2);  // whole texels: no seams
    for (std::size_t i = 0; i < s.size(); ++i) {
      const char* rows = glyph_rows(s[i]);
      if (!rows) continue;
      for (int gy = 0; gy < 7; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
          if (rows[gy * 5 + gx] != '#') continue;
          double x0 = left + (6.0 * double(i) + gx) * scale, y0 = top + gy * double(scale);
          paint(c, [&](double x, double y) {
            double cover_x = std::min(x + 0.5, x0 + scale) - std::max(x - 0.5, x0);
            double cover_y = std::min(y + 0.5, y0 + scale) - std::max(y - 0.5, y0);
            return std::max(0.0, cover_x) * std::max(0.0, cover_y);
          }, int(x0) - 1, int(y0) - 1, int(x0 + scale) + 1, int(y0 + scale) + 1);
        }
    }
  }
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out(px.size() * 3);
    for (std::size_t i = 0; i < px.size(); ++i) {
      out[i * 3] = to_byte(px[i].r);
      out[i * 3 + 1] = to_byte(px[i].g);
      out[i * 3 + 2] = to_byte(px[i].b);
    }
    return out;
  }
};

// Signed distance to a rounded box centred at (cx, cy) with half sizes hx, hy and corner radius r.
double rounded_box(double x, double y, double cx, double cy, double hx, double hy, double r) {
  double qx = std::fabs(x - cx) - (hx - r), qy = std::fabs(y - cy) - (hy - r);
  double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::hypot(ox, oy) + std::min(std::max(qx, qy), 0.0) - r;
}

// Bitmaps loaded with black as the transparent colour: only the background may be exactly black.
void lift_from_black(canvas& c, const std::vector<double>& shape) {
  for (std::size_t i = 0; i < c.px.size(); ++i) {
    if (shape[i] <= 0) {
      c.px[i] = {0, 0, 0};
      continue;
    }
    rgb& p = c.px[i];
    double lo = 1.0 / 255.0;
    p = {std::max(p.r, lo), std::max(p.g, lo), std::max(p.b, lo)};
  }
}

std::string dir;
bool save_bmp(const char* name, const canvas& c) { return write_bmp(dir + "/" + name, c.w, c.h, 3, c.bytes()); }
bool save_jpg(const char* name, const canvas& c, int quality = 92) {
  return write_jpg(dir + "/" + name, c.w, c.h, 3, c.bytes(), quality);
}

// ---- Loading pictures ----

// A calm sea under an evening sky, the horizon at `horizon` (0..1 of the height).
canvas seascape(int w, int h, double horizon, std::uint32_t seed) {
  canvas c(w, h, {0, 0, 0});
  const double hy = horizon * h;
  const double sun_x = 0.68 * w, sun_y = hy - 0.12 * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      rgb col;
      if (y < hy) {
        double t = y / hy;
        col = mixc(rgb{0.10, 0.22, 0.48}, rgb{0.93, 0.70, 0.48}, std::pow(t, 1.6));
        double cloud = smoothstep(0.1, 0.6, fbm(x / (0.12 * w), y / (0.04 * h), 5, 0, seed)) * smoothstep(0.15, 0.7, t);
        col = mixc(col, rgb{0.98, 0.84, 0.70}, 0.5 * cloud);
        double d = std::hypot(x - sun_x, y - sun_y) / h;
        double glow = std::exp(-d * 9.0);
        col = {col.r + 0.5 * glow, col.g + 0.4 * glow, col.b + 0.2 * glow};
      } else {
        double t = (y - hy) / (h - hy);
        col = mixc(rgb{0.20, 0.30, 0.45}, rgb{0.03, 0.10, 0.22}, std::pow(t, 0.7));
        double waves = fbm(x / (0.05 * w) / (0.3 + t), (y - hy) / (0.008 * h) / (0.3 + t), 4, 0, seed + 1);
        col = mixc(col, rgb{0.35, 0.45, 0.60}, 0.25 * smoothstep(0.1, 0.7, waves));
        // The sun's path on the water.
        double path = std::exp(-std::pow((x - sun_x) / (0.03 * w + 0.12 * w * t), 2.0)) * smoothstep(0.0, 0.6, waves + 0.3);
        col = mixc(col, rgb{1.0, 0.82, 0.55}, 0.7 * path * (1.0 - 0.6 * t));
      }
      c.at(x, y) = col;
    }
  c.disc(sun_x, sun_y, 0.035 * h, rgb{1.0, 0.95, 0.82});
  // A distant island on the horizon at the left.
  const double ix = 0.2 * w, iw = 0.16 * w, ih = 0.05 * h;
  c.paint(rgb{0.12, 0.15, 0.22}, [&](double x, double y) {
    double u = (x - ix) / iw;
    if (std::fabs(u) > 1) return 0.0;
    double top = hy - ih * (1 - u * u) * (0.8 + 0.2 * std::cos(u * 9));
    return clamp01(std::min(y - top, hy + 1 - y));
  });
  return c;
}

// A sailing boat whose waterline centre is at (x, y), about s texels high.
void sailboat(canvas& c, double x, double y, double s) {
  rgb hull{0.55, 0.16, 0.12}, sail{0.96, 0.95, 0.90}, mast{0.25, 0.18, 0.12};
  c.paint(hull, [&](double px, double py) {
    double u = (px - x) / (0.45 * s), v = (py - y) / (0.1 * s);
    if (v < -1 || v > 0.6) return 0.0;
    double half = 1.0 - 0.35 * (v + 1);
    return clamp01((half - std::fabs(u)) * 0.45 * s);
  });
  c.line(x, y - 0.1 * s, x, y - 1.0 * s, std::max(1.0, 0.03 * s), mast);
  c.paint(sail, [&](double px, double py) {
    double v = (y - 0.15 * s - py) / (0.8 * s);  // 0 at the boom, 1 at the masthead
    if (v < 0 || v > 1) return 0.0;
    double right = x + 0.38 * s * (1 - v), left = x + 0.03 * s;
    return clamp01(std::min(px - left, right - px));
  });
  c.paint(sail, [&](double px, double py) {
    double v = (y - 0.15 * s - py) / (0.65 * s);
    if (v < 0 || v > 1) return 0.0;
    double left = x - 0.3 * s * (1 - v), right = x - 0.03 * s;
    return clamp01(std::min(px - left, right - px));
  });
}

bool loading_pictures() {
  // The start-up picture, 480 x 320: its lowest 21 rows hold the message bar the painter fills.
  canvas small = seascape(480, 320, 0.62, 7001);
  sailboat(small, 330, 235, 70);
  small.text("QUELMAR", 240, 70, 5, rgb{1, 1, 1});
  small.paint(rgb{0x27 / 255.0, 0x42 / 255.0, 0x83 / 255.0}, [](double, double) { return 1.0; }, 0, 299, 479, 319);
  if (!save_bmp("bitmap470.bmp", small)) return false;
  // The background of the device loading screen, shown over the whole screen behind a panel.
  canvas big = seascape(1024, 512, 0.58, 7101);
  sailboat(big, 780, 360, 110);
  return save_jpg("rcdata173.jpg", big, 90);
}

// The picture of a vehicle whose folder has no vehicle.jpg, 256 x 256: a sailing boat on the sea.
bool default_vehicle_picture() {
  canvas c = seascape(256, 256, 0.6, 7201);
  sailboat(c, 128, 175, 120);
  return save_jpg("picture552.jpg", c);
}

// ---- GUI bitmaps (black is transparent) ----

bool knob() {
  const int n = 128;
  canvas c(n, n, {0, 0, 0});
  std::vector<double> shape(std::size_t(n) * n, 0);
  const double cx = 64, cy = 64;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy, r = std::hypot(dx, dy);
      double cover = clamp01(48.5 - r);
      if (cover <= 0) continue;
      // Turned metal: rings of slightly different brightness, lit from the upper left.
      double light = 0.55 + 0.25 * (-(dx + dy) / (1.414 * 48)) + 0.05 * fbm(r / 3.0, 0.0, 3, 0, 7201);
      double rim = smoothstep(42, 48, r);
      double v = clamp01(light * (1 - 0.5 * rim));
      c.at(x, y) = mixc(c.at(x, y), rgb{v * 0.92, v * 0.94, v}, cover);
      shape[std::size_t(y) * n + x] = cover;
    }
  // The index groove points straight up.
  c.line(cx, cy - 20, cx, cy - 44, 4, rgb{0.95, 0.35, 0.1});
  // Scale ticks around the dial, every 30 degrees, longer at the quarters.
  for (int i = 0; i < 12; ++i) {
    double a = i * pi / 6, s = std::sin(a), co = -std::cos(a);
    double inner = i % 3 == 0 ? 51 : 54;
    c.line(cx + inner * s, cy + inner * co, cx + 61 * s, cy + 61 * co, 2.5, rgb{0.95, 0.95, 0.95});
  }
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const rgb& p = c.at(x, y);
      if (p.r + p.g + p.b > 0.02) shape[std::size_t(y) * n + x] = 1;
    }
  lift_from_black(c, shape);
  return save_bmp("bitmap174.bmp", c);
}

// A rounded, glossy button face filling the picture: a darker lower half, a light sheen above.
canvas glossy(int w, int h, double radius, rgb base, rgb rim, double rim_width) {
  canvas c(w, h, {0, 0, 0});
  std::vector<double> shape(std::size_t(w) * h, 0);
  const double cx = w / 2.0, cy = h / 2.0, hx = w / 2.0 - 1, hy = h / 2.0 - 1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double d = rounded_box(x + 0.5, y + 0.5, cx, cy, hx, hy, radius);
      double cover = clamp01(0.5 - d);
      if (cover <= 0) continue;
      double t = (y + 0.5) / h;
      rgb col = mixc(mixc(base, rgb{1, 1, 1}, 0.45), base, smoothstep(0.0, 0.5, t));
      col = mixc(col, mixc(base, rgb{0, 0, 0}, 0.35), smoothstep(0.5, 1.0, t));
      // Gloss: a bright band over the upper part, inside the edge.
      double inner = -d;
      double gloss = (1.0 - smoothstep(0.08, 0.45, t)) * smoothstep(1.0, 4.0, inner);
      col = mixc(col, rgb{1, 1, 1}, 0.35 * gloss);
      col = mixc(col, rim, 1.0 - smoothstep(rim_width - 0.5, rim_width + 0.5, inner));
      c.at(x, y) = mixc(c.at(x, y), col, cover);
      shape[std::size_t(y) * w + x] = cover;
    }
  lift_from_black(c, shape);
  return c;
}

bool bars_and_tiles() {
  if (!save_bmp("bitmap227.bmp", glossy(256, 64, 20, rgb{0.22, 0.36, 0.62}, rgb{0.70, 0.78, 0.90}, 2))) return false;
  if (!save_bmp("bitmap243.bmp", glossy(256, 64, 20, rgb{0.90, 0.55, 0.12}, rgb{1.0, 0.92, 0.60}, 3))) return false;
  struct tile { const char* normal; const char* selected; rgb base; };
  const tile tiles[] = {
      {"bitmap228.bmp", "bitmap244.bmp", rgb{0.16, 0.18, 0.22}},  // dark
      {"bitmap229.bmp", "bitmap245.bmp", rgb{0.48, 0.50, 0.53}},  // grey
      {"bitmap230.bmp", "bitmap246.bmp", rgb{0.78, 0.86, 0.95}},  // light
  };
  for (const tile& t : tiles) {
    if (!save_bmp(t.normal, glossy(210, 140, 18, t.base, mixc(t.base, rgb{1, 1, 1}, 0.5), 2))) return false;
    if (!save_bmp(t.selected, glossy(212, 143, 18, mixc(t.base, rgb{1, 0.8, 0.3}, 0.3), rgb{1.0, 0.85, 0.35}, 4)))
      return false;
  }
  return true;
}

// The speak button: a light loudspeaker with sound waves on black (its alpha comes from the
// brightness, so black is clear).
bool speak_button() {
  const int n = 64;
  canvas c(n, n, {0, 0, 0});
  rgb ink{0.92, 0.95, 1.0};
  c.paint(ink, [](double x, double y) {
    double body = std::min(std::min(x - 12, 24 - x), std::min(y - 25, 39 - y));
    double u = (x - 24) / 14;  // the cone widens to the right
    double cone = (u < 0 || u > 1) ? -1 : std::min(std::min(x - 24, 38 - x), 7 + 11 * u - std::fabs(y - 32));
    return clamp01(std::max(body, cone) + 0.5);
  });
  for (int k = 0; k < 3; ++k) {
    double r = 10 + 7 * k;
    c.paint(ink, [&](double x, double y) {
      double dx = x - 34, dy = y - 32;
      if (dx <= 0 || std::fabs(std::atan2(dy, dx)) > 0.8) return 0.0;
      return 1.75 - std::fabs(std::hypot(dx, dy) - r);
    });
  }
  return save_bmp("bitmap343.bmp", c);
}

// Zoom In: a dark magnifying glass with a plus on white (dark is opaque, white half clear).
bool zoom_in_button() {
  const int n = 64;
  canvas c(n, n, {1, 1, 1});
  rgb ink{0.08, 0.10, 0.14};
  c.ring(26, 26, 15, 5, ink);
  c.line(37, 37, 54, 54, 8, ink);
  c.line(18, 26, 34, 26, 4, ink);
  c.line(26, 18, 26, 34, 4, ink);
  return save_jpg("rcdata546.jpg", c);
}

// The situation editor's other map tools, 64 x 64 like Zoom In: dark signs on white.
bool map_tool_buttons() {
  const int n = 64;
  rgb ink{0.08, 0.10, 0.14}, red{0.80, 0.12, 0.10};
  auto flag = [&](canvas& c) {  // a route's waypoint: a small flag
    c.line(20, 52, 20, 14, 4, ink);
    c.paint(red, [](double x, double y) { return clamp01(std::min(std::min(x - 21, 40 - x), std::min(y - 14, 30 - y))); });
  };
  {
    canvas c(n, n, {1, 1, 1});  // Zoom Out: the glass with a minus
    c.ring(26, 26, 15, 5, ink);
    c.line(37, 37, 54, 54, 8, ink);
    c.line(18, 26, 34, 26, 4, ink);
    if (!save_jpg("rcdata547.jpg", c)) return false;
  }
  for (int add = 0; add < 2; ++add) {  // Add Waypoint, Delete Waypoint
    canvas c(n, n, {1, 1, 1});
    flag(c);
    c.line(38, 46, 56, 46, 4, ink);
    if (add) c.line(47, 37, 47, 55, 4, ink);
    if (!save_jpg(add ? "rcdata544.jpg" : "rcdata545.jpg", c)) return false;
  }
  {
    canvas c(n, n, {1, 1, 1});  // Set Next Waypoint: an arrow to a flag
    flag(c);
    c.line(36, 50, 56, 50, 4, ink);
    c.line(36, 50, 44, 43, 4, ink);
    c.line(36, 50, 44, 57, 4, ink);
    if (!save_jpg("rcdata543.jpg", c)) return false;
  }
  {
    canvas c(n, n, {1, 1, 1});  // Move Selected: arrows four ways
    c.line(12, 32, 52, 32, 4, ink);
    c.line(32, 12, 32, 52, 4, ink);
    for (int k = 0; k < 4; ++k) {
      double a = k * pi / 2, ex = 32 + 20 * std::cos(a), ey = 32 + 20 * std::sin(a);
      c.line(ex, ey, ex - 8 * std::cos(a - 0.6), ey - 8 * std::sin(a - 0.6), 4, ink);
      c.line(ex, ey, ex - 8 * std::cos(a + 0.6), ey - 8 * std::sin(a + 0.6), 4, ink);
    }
    if (!save_jpg("rcdata542.jpg", c)) return false;
  }
  {
    canvas c(n, n, {1, 1, 1});  // Move To Point: cross-hairs on a point
    c.ring(32, 32, 16, 4, ink);
    c.line(32, 6, 32, 24, 4, ink);
    c.line(32, 40, 32, 58, 4, ink);
    c.line(6, 32, 24, 32, 4, ink);
    c.line(40, 32, 58, 32, 4, ink);
    c.disc(32, 32, 4, red);
    if (!save_jpg("rcdata541.jpg", c)) return false;
  }
  return true;
}

// The backdrop of the situation windows' lists and texts (487): pale paper, lighter at the top.
// (A vehicle without a picture shows 552, the default vehicle picture; New shows 455, the
// editors' add badge.)
bool situation_pictures() {
  canvas paper(256, 256, {1, 1, 1});
  paper.paint(rgb{0.80, 0.88, 0.95}, [](double, double y) { return 0.2 + 0.6 * y / 256; });
  return save_jpg("rcdata487.jpg", paper);
}

// ---- Free camera strips and radar screen: white marks on black ----

// Heading strip, 1024 x 64. The overlay centres heading h (radians, clockwise from north) on
// u = h / 2 pi + 0.5, so bearing b (degrees) is drawn at u = 0.5 + b / 360: S at both ends, then
// W, N in the middle, E.
bool compass_strip() {
  const int w = 1024, h = 64;
  canvas c(w, h, {0, 0, 0});
  rgb white{1, 1, 1};
  for (int b = 0; b < 360; b += 5) {
    double u = 0.5 + b / 360.0;
    if (u >= 1) u -= 1;
    for (double x : {u * w, u * w + w, u * w - w}) {  // marks near an edge are drawn on both sides
      double len = b % 30 == 0 ? 22 : b % 10 == 0 ? 14 : 8;
      c.line(x, h - 2, x, h - 2 - len, b % 10 == 0 ? 2.0 : 1.2, white);
      if (b % 30 == 0) {
        std::string label = b == 0 ? "N" : b == 90 ? "E" : b == 180 ? "S" : b == 270 ? "W" : std::to_string(b / 10);
        c.text(label, x, 18, b % 90 == 0 ? 3 : 2, white);
      }
    }
  }
  return save_jpg("picture534.jpg", c);
}

// Pitch strip, 64 x 1024: pitch p (degrees) at row (0.5 - p / 360) x 1024, level in the middle,
// a rung every 10 degrees numbered up to 150 either way, a short one every 5.
bool pitch_strip() {
  const int w = 64, h = 1024;
  canvas c(w, h, {0, 0, 0});
  rgb white{1, 1, 1};
  for (int p = -180; p <= 180; p += 5) {
    double y = (0.5 - p / 360.0) * h;
    if (p == 0) {
      c.line(2, y, 44, y, 3, white);
    } else if (p % 10 == 0) {
      c.line(6, y, 36, y, 2, white);
      if (p < 0)  // below the horizon the rungs are broken
        for (int gap = 0; gap < 3; ++gap) c.line(12 + 8 * gap, y, 15 + 8 * gap, y, 3, rgb{0, 0, 0});
      if (std::abs(p) <= 150) c.text(std::to_string(std::abs(p)), 51, y, 1, white);
    } else {
      c.line(14, y, 28, y, 1.2, white);
    }
  }
  return save_jpg("picture535.jpg", c);
}

// Radar screen overlay, 512 x 512: four range rings, a bearing scale round the edge (north up,
// clockwise) and faint cross lines.
bool radar_overlay() {
  const int n = 512;
  canvas c(n, n, {0, 0, 0});
  rgb white{1, 1, 1}, dim{0.45, 0.45, 0.45};
  const double cx = 256, cy = 256, outer = 228;
  c.line(cx - outer, cy, cx + outer, cy, 1.2, dim);
  c.line(cx, cy - outer, cx, cy + outer, 1.2, dim);
  for (int k = 1; k <= 4; ++k) c.ring(cx, cy, outer * k / 4.0, k == 4 ? 2.5 : 1.5, k == 4 ? white : dim);
  for (int b = 0; b < 360; b += 5) {
    double a = b * pi / 180, s = std::sin(a), co = -std::cos(a);
    double len = b % 30 == 0 ? 16 : b % 10 == 0 ? 10 : 5;
    c.line(cx + outer * s, cy + outer * co, cx + (outer - len) * s, cy + (outer - len) * co, b % 10 == 0 ? 2 : 1.2,
           white);
    if (b % 30 == 0) c.text(std::to_string(b), cx + (outer + 11) * s, cy + (outer + 11) * co, 1, white);
  }
  return save_jpg("picture551.jpg", c);
}

// ---- Instrument backgrounds ----

// The handheld GPS, 512 x 512, stretched over the GPS window's frame: x from -0.74 to 0.74 and
// y from -0.72 to 0.77 of the window at layout factor 1 (the display's white face and the
// buttons are drawn over it by the window).
bool gps_device() {
  const int n = 512;
  const double fx1 = -0.74, fx2 = 0.74, fy1 = -0.72, fy2 = 0.77;
  auto tx = [&](double x) { return (x - fx1) / (fx2 - fx1) * n; };
  auto ty = [&](double y) { return (fy2 - y) / (fy2 - fy1) * n; };
  canvas c(n, n, {0.02, 0.02, 0.03});
  // The body: a rounded slab, lit from above, with a light rim.
  const double cx = n / 2.0, cy = n / 2.0, hx = n / 2.0 - 6, hy = n / 2.0 - 6;
  c.paint(rgb{0.16, 0.19, 0.24}, [&](double x, double y) { return 0.5 - rounded_box(x, y, cx, cy, hx, hy, 40); });
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double d = rounded_box(x + 0.5, y + 0.5, cx, cy, hx, hy, 40);
      if (d > 0) continue;
      rgb& p = c.at(x, y);
      const double shade = 0.85 + 0.3 * (1.0 - y / double(n)) + 0.04 * (fbm(x / 24.0, y / 24.0, 3, 0, 5501) - 0.5);
      p = {p.r * shade, p.g * shade, p.b * shade};
      if (d > -5) p = mixc(p, rgb{0.55, 0.60, 0.68}, 0.6 * (1 + d / 5));
    }
  // The display's recessed bezel, round the white face from (-0.69, -0.65) to (0.3, 0.65).
  const double bx1 = tx(-0.705), bx2 = tx(0.315), by1 = ty(0.665), by2 = ty(-0.665);
  c.paint(rgb{0.04, 0.05, 0.06}, [&](double x, double y) {
    return 0.5 - rounded_box(x, y, 0.5 * (bx1 + bx2), 0.5 * (by1 + by2), 0.5 * (bx2 - bx1), 0.5 * (by2 - by1), 6);
  });
  // The keypad: an inset plate under the buttons and a ring round the arrow pad.
  const double kx1 = tx(0.305), kx2 = tx(0.715), ky1 = ty(0.655), ky2 = ty(-0.635);
  c.paint(rgb{0.10, 0.12, 0.15}, [&](double x, double y) {
    return 0.5 - rounded_box(x, y, 0.5 * (kx1 + kx2), 0.5 * (ky1 + ky2), 0.5 * (kx2 - kx1), 0.5 * (ky2 - ky1), 14);
  });
  c.ring(tx(0.515), ty(0.43), 0.24 / (fx2 - fx1) * n, 3, rgb{0.35, 0.40, 0.48});
  c.text("QUELMAR", tx(0.42), ty(0.715), 2, rgb{0.85, 0.88, 0.92});
  return save_jpg("picture550.jpg", c);
}

// The sails panel's dial, 256 x 256: a dark round face with a tick every 10 degrees (longer every
// 30), the bow at the top and a hull outline in the middle; the panel draws the wind and the two
// sails over it as wedges from the centre.
bool sails_dial() {
  const int n = 256;
  const double c0 = n / 2.0, r = n / 2.0 - 6;
  canvas c(n, n, {0.05, 0.06, 0.08});
  c.disc(c0, c0, r, rgb{0.10, 0.14, 0.20});
  c.ring(c0, c0, r, 3, rgb{0.62, 0.68, 0.76});
  for (int d = 0; d < 360; d += 10) {
    const double a = d * 3.14159265358979 / 180, k = d % 30 == 0 ? 0.84 : 0.91;
    c.line(c0 + r * k * std::sin(a), c0 - r * k * std::cos(a), c0 + (r - 4) * std::sin(a), c0 - (r - 4) * std::cos(a),
           d % 30 == 0 ? 2.5 : 1.2, rgb{0.80, 0.84, 0.90});
  }
  // The hull seen from above, bow up.
  c.paint(rgb{0.30, 0.34, 0.40}, [&](double x, double y) {
    const double v = (y - c0) / (0.42 * r);  // -1 bow .. 1 stern
    if (v < -1 || v > 1) return 0.0;
    const double half = 0.16 * r * (v < -0.3 ? std::sqrt(std::max(0.0, (1 + v) / 0.7)) : 1.0 - 0.15 * (v + 0.3));
    return half + 0.5 - std::fabs(x - c0);
  });
  c.text("N", c0, 20, 2, rgb{0.90, 0.92, 0.95});
  return save_jpg("picture467.jpg", c);
}

// The radar and sonar control panel, 512 x 512: a dark painted plate with a bevelled edge and
// a screw in each corner.
bool control_panel() {
  const int n = 512;
  canvas c(n, n, {0, 0, 0});
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const double grain = 0.03 * (fbm(x / 3.0, y / 60.0, 3, 0, 4351) - 0.5);
      const double v = 0.17 + 0.05 * (1.0 - y / double(n)) + grain;
      c.at(x, y) = {v * 0.9, v, v * 0.95};
    }
  for (int i = 0; i < 8; ++i) {
    const double t = i / 8.0;
    const rgb light{0.42 - 0.2 * t, 0.45 - 0.2 * t, 0.44 - 0.2 * t}, dark{0.05, 0.06, 0.06};
    c.line(i, i, n - 1 - i, i, 1, light);
    c.line(i, i, i, n - 1 - i, 1, light);
    c.line(i, n - 1 - i, n - 1 - i, n - 1 - i, 1, dark);
    c.line(n - 1 - i, i, n - 1 - i, n - 1 - i, 1, dark);
  }
  for (double sx : {24.0, n - 24.0})
    for (double sy : {24.0, n - 24.0}) {
      c.disc(sx, sy, 9, rgb{0.55, 0.57, 0.58});
      c.ring(sx, sy, 9, 1.5, rgb{0.12, 0.13, 0.13});
      c.line(sx - 6, sy - 6, sx + 6, sy + 6, 2, rgb{0.15, 0.16, 0.16});
    }
  return save_jpg("picture435.jpg", c);
}

// ---- The start screen and the message pictures ----

// A picture with its own transparency: a colour canvas painted alongside a coverage canvas (the
// shapes painted white on black), saved as RGBA.
struct layered {
  canvas colour, cover;
  layered(int w, int h) : colour(w, h, {0, 0, 0}), cover(w, h, {0, 0, 0}) {}
  template <class F>
  void paint(rgb c, F&& coverage) {
    colour.paint(c, coverage);
    cover.paint(rgb{1, 1, 1}, coverage);
  }
  void line(double ax, double ay, double bx, double by, double width, rgb c) {
    colour.line(ax, ay, bx, by, width, c);
    cover.line(ax, ay, bx, by, width, rgb{1, 1, 1});
  }
  void disc(double cx, double cy, double r, rgb c) {
    colour.disc(cx, cy, r, c);
    cover.disc(cx, cy, r, rgb{1, 1, 1});
  }
  void ring(double cx, double cy, double r, double width, rgb c) {
    colour.ring(cx, cy, r, width, c);
    cover.ring(cx, cy, r, width, rgb{1, 1, 1});
  }
  void text(const std::string& s, double cx, double cy, int scale, rgb c) {
    colour.text(s, cx, cy, scale, c);
    cover.text(s, cx, cy, scale, rgb{1, 1, 1});
  }
  bool save_png(const char* name) const {
    std::vector<std::uint8_t> out(colour.px.size() * 4);
    for (std::size_t i = 0; i < colour.px.size(); ++i) {
      const double a = clamp01(cover.px[i].r);
      // Colours are painted over black: undo the darkening at the soft edges.
      const rgb& p = colour.px[i];
      const double k = a > 0 ? 1.0 / a : 0.0;
      out[i * 4] = to_byte(p.r * k);
      out[i * 4 + 1] = to_byte(p.g * k);
      out[i * 4 + 2] = to_byte(p.b * k);
      out[i * 4 + 3] = to_byte(a);
    }
    return write_png(dir + "/" + name, colour.w, colour.h, 4, out);
  }
};

// The start screen's background, 1920 x 1080: the horizon a little above the middle, where the
// boats sail.
bool start_background() {
  canvas c = seascape(1920, 1080, 0.47, 7301);
  return save_jpg("rcdata276.jpg", c, 88);
}

// The title, 512 x 128: the name in white with a dark edge, on nothing.
bool title_logo() {
  layered l(512, 128);
  for (int dx = -4; dx <= 4; dx += 2)
    for (int dy = -4; dy <= 4; dy += 2) l.text("QUELMAR", 256 + dx, 64 + dy, 11, rgb{0.05, 0.12, 0.25});
  l.text("QUELMAR", 256, 64, 11, rgb{1, 1, 1});
  return l.save_png("rcdata468.png");
}

// Boat A, 512 x 256: a sloop sailing to the right, her waterline near the bottom.
bool boat_a() {
  layered l(512, 256);
  const double x = 250, y = 232, s = 210;
  rgb hull{0.12, 0.22, 0.45}, sail{0.97, 0.96, 0.92}, mast{0.30, 0.22, 0.15};
  l.paint(hull, [&](double px, double py) {
    double u = (px - x) / (0.48 * s), v = (py - y) / (0.09 * s);
    if (v < -1 || v > 0.5) return 0.0;
    // A raked bow to the right, a short transom to the left.
    double half = 1.0 - 0.45 * (v + 1) * (u > 0 ? 1.0 : 0.4);
    return clamp01((half - std::fabs(u)) * 0.48 * s);
  });
  l.line(x - 0.05 * s, y - 0.08 * s, x - 0.05 * s, y - 1.0 * s, 4, mast);
  l.paint(sail, [&](double px, double py) {  // the mainsail, aft of the mast
    double v = (y - 0.14 * s - py) / (0.84 * s);
    if (v < 0 || v > 1) return 0.0;
    double left = x - 0.05 * s - 0.40 * s * (1 - v), right = x - 0.07 * s;
    return clamp01(std::min(px - left, right - px));
  });
  l.paint(sail, [&](double px, double py) {  // the jib, forward of it
    double v = (y - 0.12 * s - py) / (0.78 * s);
    if (v < 0 || v > 1) return 0.0;
    double left = x - 0.03 * s, right = x - 0.03 * s + 0.42 * s * (1 - v);
    return clamp01(std::min(px - left, right - px));
  });
  l.line(x - 0.45 * s, y - 0.10 * s, x - 0.05 * s, y - 0.10 * s, 3, mast);  // the boom
  return l.save_png("rcdata472.png");
}

// Boat B, 512 x 256: a small steamer going to the left.
bool boat_b() {
  layered l(512, 256);
  rgb hull{0.10, 0.10, 0.12}, red{0.65, 0.12, 0.10}, white{0.95, 0.95, 0.93}, funnel{0.85, 0.55, 0.12};
  const double y = 236;
  l.paint(hull, [&](double px, double py) {
    if (py < y - 42 || py > y) return 0.0;
    double t = (py - (y - 42)) / 42;  // 0 at the deck, 1 at the waterline
    double left = 40 + 55 * t * t, right = 470 - 25 * t;  // the bow to the left
    return clamp01(std::min(px - left, right - px));
  });
  l.paint(red, [&](double px, double py) {
    if (py < y - 10 || py > y) return 0.0;
    return clamp01(std::min(px - 92, 446 - px));
  });
  l.paint(white, [&](double px, double py) {  // the superstructure
    bool deck1 = px > 170 && px < 400 && py > y - 80 && py < y - 42;
    bool deck2 = px > 200 && px < 330 && py > y - 112 && py < y - 80;
    return deck1 || deck2 ? 1.0 : 0.0;
  });
  for (int i = 0; i < 9; ++i) l.disc(185 + 24 * i, y - 60, 5, rgb{0.2, 0.3, 0.45});  // portholes
  l.paint(funnel,
          [&](double px, double py) { return px > 300 && px < 340 && py > y - 160 && py < y - 112 ? 1.0 : 0.0; });
  l.paint(hull, [&](double px, double py) { return px > 300 && px < 340 && py > y - 172 && py < y - 160 ? 1.0 : 0.0; });
  l.line(120, y - 42, 120, y - 150, 4, hull);  // the foremast
  l.line(420, y - 42, 420, y - 120, 4, hull);
  return l.save_png("rcdata475.png");
}

// The buttons' pictures, 256 x 144 (about the buttons' shape): a round badge with the button's
// sign at the left end, the rest clear for the caption.
bool button_pictures() {
  struct badge { const char* name; rgb colour; int sign; };
  const badge badges[] = {{"rcdata497.png", {0.15, 0.45, 0.80}, 0}, {"rcdata403.png", {0.35, 0.40, 0.45}, 1},
                          {"rcdata402.png", {0.20, 0.60, 0.35}, 2}, {"rcdata499.png", {0.90, 0.55, 0.10}, 3},
                          {"rcdata405.png", {0.75, 0.15, 0.12}, 4},
                          // The situation windows' Close, Edit, New and Start.
                          {"rcdata494.png", {0.75, 0.15, 0.12}, 4}, {"rcdata511.png", {0.55, 0.35, 0.70}, 5},
                          {"rcdata406.png", {0.90, 0.55, 0.10}, 3}};
  for (const badge& b : badges) {
    layered l(256, 144);
    const double cx = 24, cy = 72, r = 20;
    l.disc(cx, cy, r, b.colour);
    l.ring(cx, cy, r - 1, 3, rgb{1, 1, 1});
    rgb ink{1, 1, 1};
    // The signs are drawn on a badge of radius 28, scaled to this one.
    const double k = r / 28;
    auto X = [&](double dx) { return cx + k * dx; };
    auto Y = [&](double dy) { return cy + k * dy; };
    switch (b.sign) {
      case 0:  // situations: a flag on its pole
        l.line(X(-10), Y(16), X(-10), Y(-16), 3 * k, ink);
        l.paint(ink, [&](double x, double y) {
          double v = (y - Y(-16)) / (16 * k);
          if (v < 0 || v > 1) return 0.0;
          return clamp01(std::min(x - X(-9), X(12 - 6 * std::fabs(v - 0.5)) - x));
        });
        break;
      case 1:  // settings: a toothed wheel
        l.ring(cx, cy, 10 * k, 5 * k, ink);
        for (int t = 0; t < 8; ++t) {
          double a = t * pi / 4;
          l.line(X(12 * std::cos(a)), Y(12 * std::sin(a)), X(17 * std::cos(a)), Y(17 * std::sin(a)), 5 * k, ink);
        }
        break;
      case 2:  // help: a question mark
        l.paint(ink, [&](double x, double y) {
          double d = std::hypot(x - cx, y - Y(-7));
          if (y > Y(-5) && x < cx) return 0.0;
          return 2.0 * k - std::fabs(d - 8 * k);
        });
        l.line(cx, Y(1), cx, Y(7), 4 * k, ink);
        l.disc(cx, Y(14), 2.5 * k, ink);
        break;
      case 3:  // resume: a play triangle
        l.paint(ink, [&](double x, double y) {
          double u = (x - X(-8)) / (20 * k);
          if (u < 0 || u > 1) return 0.0;
          return clamp01(std::min(12 * k * (1 - u) - std::fabs(y - cy), x - X(-8)) + 0.5);
        });
        break;
      case 5:  // edit: a pencil, its point down to the left
        l.line(X(-8), Y(8), X(10), Y(-10), 7 * k, ink);
        l.line(X(-13), Y(13), X(-8), Y(8), 3 * k, ink);
        break;
      default:  // exit: a cross
        l.line(X(-11), Y(-11), X(11), Y(11), 5 * k, ink);
        l.line(X(-11), Y(11), X(11), Y(-11), 5 * k, ink);
        break;
    }
    if (!l.save_png(b.name)) return false;
  }
  return true;
}

// The scenery editors' tool buttons, 64 x 64 on clear: a round badge with the tool's sign.
// 455 add, 456 subtract, 457 undo, 458 set, 459 soften, 407 save.
bool editor_pictures() {
  struct badge { const char* name; rgb colour; int sign; };
  const badge badges[] = {{"rcdata455.png", {0.20, 0.60, 0.30}, 0}, {"rcdata456.png", {0.75, 0.30, 0.15}, 1},
                          {"rcdata457.png", {0.45, 0.45, 0.50}, 2}, {"rcdata458.png", {0.20, 0.40, 0.75}, 3},
                          {"rcdata459.png", {0.55, 0.35, 0.70}, 4}, {"rcdata407.png", {0.15, 0.45, 0.80}, 5}};
  for (const badge& b : badges) {
    layered l(64, 64);
    const double c = 32;
    l.disc(c, c, 29, b.colour);
    l.ring(c, c, 28, 3, rgb{1, 1, 1});
    const rgb ink{1, 1, 1};
    switch (b.sign) {
      case 0:  // a plus
        l.line(c - 13, c, c + 13, c, 6, ink);
        l.line(c, c - 13, c, c + 13, 6, ink);
        break;
      case 1:  // a minus
        l.line(c - 13, c, c + 13, c, 6, ink);
        break;
      case 2:  // an arrow turning back
        l.ring(c + 2, c + 2, 11, 4, ink);
        l.paint(b.colour, [&](double x, double y) { return x < c + 2 && y < c + 2 ? 1.0 : 0.0; });
        l.line(c - 14, c + 2, c - 4, c - 6, 4, ink);
        l.line(c - 14, c + 2, c - 4, c + 10, 4, ink);
        break;
      case 3:  // an equals sign
        l.line(c - 13, c - 6, c + 13, c - 6, 5, ink);
        l.line(c - 13, c + 6, c + 13, c + 6, 5, ink);
        break;
      case 4:  // a soft wave
        for (int k = 0; k < 26; ++k) {
          const double x0 = c - 13 + k, x1 = x0 + 1;
          l.line(x0, c + 6 * std::sin((x0 - c) / 4.0), x1, c + 6 * std::sin((x1 - c) / 4.0), 4, ink);
        }
        break;
      default:  // a disk to save on
        l.paint(ink, [&](double x, double y) { return x > c - 13 && x < c + 13 && y > c - 13 && y < c + 13 ? 1.0 : 0.0; });
        l.paint(b.colour, [&](double x, double y) { return x > c - 7 && x < c + 7 && y > c - 13 && y < c - 4 ? 1.0 : 0.0; });
        break;
    }
    if (!l.save_png(b.name)) return false;
  }
  return true;
}

// The message box's pictures, 64 x 64 on black (the transparent colour): a white speech bubble
// holding a blue question mark (177) or a red exclamation mark (178).
bool message_pictures() {
  for (int which = 0; which < 2; ++which) {
    canvas c(64, 64, {0, 0, 0});
    rgb white{1, 1, 1};
    c.paint(white, [](double x, double y) { return 0.5 - rounded_box(x, y, 32, 28, 29, 22, 10); });
    c.paint(white, [](double x, double y) {  // the bubble's tail, down to the left
      double v = (y - 44) / 16;
      if (v < 0 || v > 1) return 0.0;
      double left = 14 + 6 * v, right = 26 - 10 * v;
      return clamp01(std::min(x - left, right - x) + 0.5);
    });
    if (which == 0) {
      rgb blue{0.10, 0.30, 0.80};
      c.paint(blue, [](double x, double y) {
        double d = std::hypot(x - 32, y - 21);
        if (y > 23 && x < 32) return 0.0;
        return 3.0 - std::fabs(d - 8);
      });
      c.line(32, 29, 32, 36, 5, blue);
      c.disc(32, 43, 3.5, blue);
    } else {
      rgb red{0.80, 0.12, 0.10};
      c.line(32, 12, 32, 34, 7, red);
      c.disc(32, 43, 4, red);
    }
    std::vector<double> shape(c.px.size());
    for (std::size_t i = 0; i < c.px.size(); ++i) shape[i] = c.px[i].r + c.px[i].g + c.px[i].b > 0.02 ? 1 : 0;
    lift_from_black(c, shape);
    if (!save_bmp(which == 0 ? "bitmap177.bmp" : "bitmap178.bmp", c)) return false;
  }
  return true;
}

// The replay buttons' icons, 32 x 32 on black (the transparent colour): a green play triangle
// (495), two white pause bars (496) and a red stop square (454).
bool replay_icons() {
  for (int which = 0; which < 3; ++which) {
    canvas c(32, 32, {0, 0, 0});
    if (which == 0) {
      c.paint(rgb{0.25, 0.85, 0.35}, [](double x, double y) {
        double u = (x - 8) / 18;
        if (u < 0 || u > 1) return 0.0;
        return clamp01(std::min(11 * (1 - u) - std::fabs(y - 16), x - 8) + 0.5);
      });
    } else if (which == 1) {
      c.paint(rgb{1, 1, 1}, [](double x, double y) { return 0.5 - rounded_box(x, y, 11, 16, 4, 11, 1); });
      c.paint(rgb{1, 1, 1}, [](double x, double y) { return 0.5 - rounded_box(x, y, 21, 16, 4, 11, 1); });
    } else {
      c.paint(rgb{0.90, 0.20, 0.15}, [](double x, double y) { return 0.5 - rounded_box(x, y, 16, 16, 10, 10, 2); });
    }
    std::vector<double> shape(c.px.size());
    for (std::size_t i = 0; i < c.px.size(); ++i) shape[i] = c.px[i].r + c.px[i].g + c.px[i].b > 0.02 ? 1 : 0;
    lift_from_black(c, shape);
    const char* names[] = {"bitmap495.bmp", "bitmap496.bmp", "bitmap454.bmp"};
    if (!save_bmp(names[which], c)) return false;
  }
  return true;
}

// ---- The About text: CRLF line ends, no terminator ----

bool about_text() {
  const char* lines[] = {
      "QUELMAR",
      "",
      "A simulator of boats, ships and aircraft in a natural world centred on the sea.",
      "",
      "Take the helm of a vessel, fly over the water, or watch from the free camera while the",
      "weather, the tide, the sun, the moon and the stars go their own way. The sea moves with",
      "the wind, clouds drift overhead and rain, snow or hail may fall.",
      "",
      "Getting started",
      "Resume from the start screen goes back to where you left. While a situation runs, the",
      "menus appear when the pointer comes to the top edge of the screen; Escape closes the",
      "window in front, or asks whether to leave the situation. The Manual in the Help menu",
      "describes the keys and the windows.",
      "",
      "Sceneries and vehicles",
      "Sceneries live in the scenery folder and vehicles in the vehicles folder beside the",
      "program. Every picture, sound and model bundled with the program was made for it.",
      "",
      "Stars",
      "The star positions come from the Bright Star Catalogue.",
      "",
      "Enjoy your time on the water.",
  };
  std::string text;
  for (std::size_t i = 0; i < sizeof lines / sizeof lines[0]; ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return write_text(dir + "/text175.txt", text);
}

// ---- The weapons panel's top views (black is transparent; the panel tints them green) ----

// A silhouette from a signed shape (positive inside), mid grey, shaded towards its rim, on black:
// tinted green it stands out from the scope's dark fill, and the panel's bright green station
// markers and numbers stand out from it.
bool top_view(const char* name, int n, double (*shape)(double x, double y)) {
  canvas c(n, n, {0, 0, 0});
  std::vector<double> inside(c.px.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Units: -1..1 across, nose (bow) up.
      const double u = 2.0 * (x + 0.5) / n - 1.0, v = 1.0 - 2.0 * (y + 0.5) / n;
      const double d = shape(u, v);
      inside[std::size_t(y) * n + x] = d;
      if (d <= 0) continue;
      const double shade = 0.5 + 0.12 * std::min(1.0, d * 12.0);
      c.at(x, y) = {shade, shade, shade};
    }
  lift_from_black(c, inside);
  return save_bmp(name, c);
}

// Signed distance-like value inside a triangle (positive inside), in units.
double in_triangle(double x, double y, double ax, double ay, double bx, double by, double cx, double cy) {
  auto edge = [&](double px, double py, double qx, double qy) {
    const double ex = qx - px, ey = qy - py, len = std::hypot(ex, ey);
    return len > 0 ? ((x - px) * ey - (y - py) * ex) / len : -1.0;
  };
  const double s = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax) > 0 ? -1.0 : 1.0;
  return std::min({s * edge(ax, ay, bx, by), s * edge(bx, by, cx, cy), s * edge(cx, cy, ax, ay)});
}

// Signed distance-like value inside a convex polygon (positive inside), in units.
double in_convex(double x, double y, std::initializer_list<std::pair<double, double>> corners) {
  const std::vector<std::pair<double, double>> p(corners);
  double area = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& [ax, ay] = p[i];
    const auto& [bx, by] = p[(i + 1) % p.size()];
    area += ax * by - bx * ay;
  }
  const double s = area > 0 ? -1.0 : 1.0;
  double d = 1e9;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& [ax, ay] = p[i];
    const auto& [bx, by] = p[(i + 1) % p.size()];
    const double ex = bx - ax, ey = by - ay, len = std::hypot(ex, ey);
    d = std::min(d, len > 0 ? s * ((x - ax) * ey - (y - ay) * ex) / len : -1.0);
  }
  return d;
}

// An aircraft from above: fuselage, wings and tailplane. The weapons panel marks a station at the
// vehicle's centre a quarter of a unit below its scope's middle, which falls 0.29 below the middle
// of this picture; the wings are broad round that line, so that the stores under them (a few
// metres aft and out) are marked on them.
double aircraft_shape(double x, double y) {
  const double body = 0.08 - rounded_box(x, y, 0, 0, 0.0, 0.85, 0.0);
  const double wings = in_convex(std::fabs(x), y, {{0.0, 0.0}, {0.9, -0.28}, {0.9, -0.6}, {0.0, -0.62}});
  const double tail = in_triangle(std::fabs(x), y, 0.0, -0.7, 0.0, -0.88, 0.33, -0.9);
  return std::max({body, wings, tail});
}

// A vessel from above: a hull pointed at the bow, a square stern and a deckhouse line.
double vessel_shape(double x, double y) {
  const double hull = -rounded_box(x, y, 0, -0.15, 0.32, 0.7, 0.12);
  const double bow = in_triangle(std::fabs(x), y, 0.0, 0.92, 0.0, 0.4, 0.32, 0.45);
  const double house = -rounded_box(x, y, 0, -0.2, 0.16, 0.25, 0.04);
  const double body = std::max(hull, bow);
  // The deckhouse's outline shows dark inside the hull.
  return std::fabs(house) < 0.015 && body > 0 ? 0.0 : body;
}

bool weapon_top_views() {
  return top_view("bitmap466.bmp", 256, aircraft_shape) && top_view("bitmap295.bmp", 256, vessel_shape);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_resources <output folder>\n");
    return 2;
  }
  dir = argv[1];
  if (!loading_pictures()) return fail("loading pictures");
  if (!default_vehicle_picture()) return fail("default vehicle picture");
  if (!knob()) return fail("knob");
  if (!bars_and_tiles()) return fail("bars and tiles");
  if (!speak_button()) return fail("speak button");
  if (!zoom_in_button()) return fail("zoom button");
  if (!map_tool_buttons()) return fail("map tools");
  if (!situation_pictures()) return fail("situation pictures");
  if (!compass_strip()) return fail("compass strip");
  if (!pitch_strip()) return fail("pitch strip");
  if (!radar_overlay()) return fail("radar overlay");
  if (!gps_device()) return fail("gps device");
  if (!control_panel()) return fail("control panel");
  if (!sails_dial()) return fail("sails dial");
  if (!about_text()) return fail("about text");
  if (!start_background()) return fail("start screen background");
  if (!title_logo()) return fail("title logo");
  if (!boat_a() || !boat_b()) return fail("boats");
  if (!button_pictures()) return fail("button pictures");
  if (!message_pictures()) return fail("message pictures");
  if (!editor_pictures()) return fail("editor pictures");
  if (!replay_icons()) return fail("replay icons");
  if (!weapon_top_views()) return fail("weapon top views");
  return 0;
}
