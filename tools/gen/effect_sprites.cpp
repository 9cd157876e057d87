#include "effect_sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tool_support.h"

namespace tool {

namespace {

constexpr double pi = 3.14159265358979323846;

struct rgb {
  double r, g, b;
};
rgb mix(rgb a, rgb b, double t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)}; }

// Fire colour by heat 0..1: dark red, orange, yellow, white.
rgb fire(double heat) {
  heat = clamp01(heat);
  const rgb ramp[] = {{0.55, 0.08, 0.02}, {1.0, 0.42, 0.06}, {1.0, 0.8, 0.3}, {1.0, 0.97, 0.85}};
  double x = heat * 3;
  int i = std::min(2, int(x));
  return mix(ramp[i], ramp[i + 1], x - i);
}

sprite make(int w, int h, const std::function<void(double u, double v, double& a, rgb& c)>& f) {
  sprite s;
  s.width = w;
  s.height = h;
  s.argb.resize(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double a = 0;
      rgb c{0, 0, 0};
      f((x + 0.5) / w, (y + 0.5) / h, a, c);
      a = clamp01(a);
      s.argb[std::size_t(y) * w + x] = a > 0 ? argb(a, clamp01(c.r), clamp01(c.g), clamp01(c.b)) : 0;
    }
  return s;
}

// A 4 x 4 atlas of 128-texel cells: f(frame 0..15, x, y, a, c) with (x, y) in [-1, 1] across the
// cell, y up. Every cell is clear along its border so that neighbours never bleed into a frame.
sprite atlas(const std::function<void(int frame, double x, double y, double& a, rgb& c)>& f) {
  const int cell = 128, n = 4 * cell;
  return make(n, n, [&](double u, double v, double& a, rgb& c) {
    int k = std::min(3, int(u * 4)), j = std::min(3, int(v * 4));
    double x = (u * 4 - k) * 2 - 1, y = 1 - (v * 4 - j) * 2;
    f(4 * j + k, x, y, a, c);
    a *= 1 - smoothstep(0.88, 0.97, std::max(std::fabs(x), std::fabs(y)));
  });
}

// Drops thrown up from the middle of a splash: start velocity (x, y) in cell units a frame time.
struct drop {
  double vx, vy, size;
};
std::vector<drop> splash_drops() {
  rng r(5101);
  std::vector<drop> d;
  for (int i = 0; i < 90; ++i) {
    double spread = r.uniform(-1, 1);
    double speed = r.uniform(0.55, 1.0) * (1 - 0.5 * spread * spread);
    d.push_back({0.9 * spread, 3.2 * speed, r.uniform(0.02, 0.045)});
  }
  return d;
}

}  // namespace

sprite rope_sprite() {
  return make(64, 256, [](double u, double v, double& a, rgb& c) {
    double across = 2 * u - 1;
    double s = 4 * v + 0.55 * across;  // four twists down the picture, leaning across the rope
    double strand = 3 * s - std::floor(3 * s);
    double round = std::sqrt(std::max(0.0, 1 - across * across));
    double lay = 0.55 + 0.45 * std::sin(pi * strand);
    double fibre = 0.9 + 0.1 * value_noise(u * 32, v * 256, 256, 5001);
    double shade = (0.35 + 0.65 * round) * lay * fibre;
    c = {0.8 * shade, 0.68 * shade, 0.47 * shade};
    a = 1 - smoothstep(0.78, 0.95, std::fabs(across));
  });
}

sprite flame_sprite() {
  return make(256, 256, [](double u, double v, double& a, rgb& c) {
    if (v < 0.5) {
      // Front view in the square u 0.25..0.75, v 0..0.5.
      double x = (u - 0.5) / 0.25, y = (v - 0.25) / 0.25;
      double r = std::sqrt(x * x + y * y);
      if (r >= 1) return;
      double ang = std::atan2(y, x);
      double lick = 0.15 * fbm(3 + 2 * std::cos(ang), 3 + 2 * std::sin(ang), 3, 0, 5011);
      double heat = std::exp(-r * r * 2.5) + lick * (1 - r);
      a = clamp01(1.3 * heat) * (1 - smoothstep(0.75, 0.98, r));
      c = fire(heat);
      return;
    }
    // Side view: tail at u 0, head at u 1, centred on v 0.75.
    double x = u, y = (v - 0.75) / 0.25;
    double width = x < 0.85 ? 0.25 + 0.75 * std::pow(x / 0.85, 0.6) : std::sqrt(std::max(0.0, 1 - std::pow((x - 0.85) / 0.15, 2)));
    width *= 0.92;
    if (width <= 0 || std::fabs(y) >= width) return;
    double body = 1 - std::pow(std::fabs(y) / width, 2);
    double flicker = 0.75 + 0.25 * fbm(x * 8, y * 3 + 7, 3, 0, 5012);
    double heat = body * (0.25 + 0.75 * x) * flicker;
    a = clamp01(1.4 * heat) * smoothstep(0.0, 0.2, x);
    c = fire(heat);
  });
}

sprite thrust_sprite() {
  // Streaks along v: sums of waves with whole numbers of cycles across u and along v.
  struct wave {
    int m, n;
    double amp, phase;
  };
  std::vector<wave> waves;
  rng r(5021);
  for (int i = 0; i < 14; ++i)
    waves.push_back({int(r.uniform(4, 20)), int(r.uniform(0, 3)) - 1, r.uniform(0.4, 1.0), r.uniform(0, 2 * pi)});
  auto sum = [&](double u, double v) {
    double s = 0;
    for (const wave& w : waves) s += w.amp * std::sin(2 * pi * (w.m * u + w.n * v) + w.phase);
    return s;
  };
  // Scaled to the picture's own range, so that the streaks run from clear to solid.
  const int n = 128;
  double lo = 1e9, hi = -1e9;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double s = sum((x + 0.5) / n, (y + 0.5) / n);
      lo = std::min(lo, s);
      hi = std::max(hi, s);
    }
  return make(n, n, [&](double u, double v, double& a, rgb& c) {
    double i = (sum(u, v) - lo) / (hi - lo);
    a = 0.15 + 0.85 * std::pow(i, 1.5);
    c = {0.85 + 0.15 * i, 0.85 + 0.15 * i, 0.8 + 0.2 * i};
  });
}

sprite trail_sprite() {
  return make(64, 128, [](double u, double v, double& a, rgb& c) {
    double profile = std::pow(std::sin(pi * u), 1.5);
    double billow = 0.6 + 0.4 * fbm(u * 8, v * 8, 4, 8, 5031);
    a = profile * billow * smoothstep(0.0, 0.12, std::min(u, 1 - u));
    double shade = 0.85 + 0.15 * billow;
    c = {shade, shade, shade};
  });
}

sprite splash_atlas() {
  const std::vector<drop> drops = splash_drops();
  return atlas([&](int frame, double x, double y, double& a, rgb& c) {
    double t = (frame + 0.5) / 16;
    double fade = std::pow(1 - t, 0.8);
    // The crown: drops on their ballistic paths from the middle, y up; a column shoots up
    // first and falls back.
    double column = 0.85 * std::sin(pi * std::min(1.0, t / 0.7));
    double cover = std::fabs(x) < 0.07 * (1 - y / std::max(column, 0.01)) && y > 0 && y < column ? 1.0 : 0.0;
    for (const drop& d : drops) {
      double px = d.vx * t, py = d.vy * t - 3.6 * t * t;
      if (py < -0.05) continue;
      double rr = d.size * (1 + 0.8 * t);
      double dist = std::hypot(x - px, y - py);
      cover = std::max(cover, 1 - smoothstep(0.5 * rr, rr, dist));
    }
    // A foam ring spreading on the surface, seen a little from above.
    double ring_r = 0.1 + 0.55 * t;
    double e = std::hypot(x / ring_r, (y + 0.02) / (0.25 * ring_r));
    double foam = (1 - smoothstep(0.7, 1.05, e)) * (0.6 + 0.4 * fbm(x * 6, y * 6 + frame, 3, 0, 5041));
    a = std::max(cover, foam) * fade;
    double shade = 0.85 + 0.15 * cover;
    c = {0.88 * shade, 0.93 * shade, shade};
  });
}

sprite blast_atlas() {
  return atlas([](int frame, double x, double y, double& a, rgb& c) {
    double t = (frame + 0.5) / 16;
    double radius = 0.2 + 0.62 * (1 - std::exp(-4 * t));
    double ang = std::atan2(y, x);
    double rough = 0.18 * fbm(2 + 1.5 * std::cos(ang) + 3 * t, 2 + 1.5 * std::sin(ang), 3, 0, 5051);
    double r = std::hypot(x, y - 0.2 * t) / radius + rough;  // the cloud rises as it grows
    double body = 1 - smoothstep(0.55, 1.0, r);
    double puff = 0.7 + 0.3 * fbm(x * 5 + t * 4, y * 5, 3, 0, 5052);
    double heat = std::exp(-5 * t) * (1 - 0.7 * r) * puff;
    rgb smoke{0.22 * puff + 0.1, 0.21 * puff + 0.1, 0.2 * puff + 0.1};
    c = mix(smoke, fire(heat * 1.6), smoothstep(0.08, 0.5, heat));
    a = body * puff * (1 - std::pow(t, 2.2));
  });
}

sprite spray_sprite() {
  return make(64, 64, [](double u, double v, double& a, rgb& c) {
    double x = 2 * u - 1, y = 2 * v - 1, r = std::hypot(x, y);
    double drops = value_noise(u * 16, v * 16, 0, 5061);
    a = (1 - smoothstep(0.35, 0.92, r)) * (0.85 + 0.25 * drops);
    c = {0.93, 0.96, 1.0};
  });
}

sprite drop_sprite() {
  rng r(5071);
  struct blob {
    double x, y, radius;
  };
  std::vector<blob> blobs{{0, 0, 0.32}};
  for (int i = 0; i < 7; ++i) {
    double ang = 2 * pi * i / 7 + r.uniform(-0.3, 0.3), dist = r.uniform(0.35, 0.6);
    blobs.push_back({dist * std::cos(ang), dist * std::sin(ang), r.uniform(0.1, 0.2)});
  }
  return make(64, 64, [&](double u, double v, double& a, rgb& c) {
    double x = 2 * u - 1, y = 2 * v - 1;
    for (const blob& b : blobs)
      a = std::max(a, 1 - smoothstep(0.5 * b.radius, b.radius, std::hypot(x - b.x, y - b.y)));
    c = {0.9, 0.95, 1.0};
  });
}

std::vector<std::uint8_t> wake_foam(int width, int height, bool bow) {
  std::vector<std::uint8_t> px(std::size_t(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double u = (x + 0.5) / width, v = (y + 0.5) / height;
      // Streaky foam: stretched along v, repeating every picture height.
      double streak = 0;
      for (int k = 0; k < 6; ++k) streak += fbm(u * 8, v * 8 + 0.3 * k, 4, 8, bow ? 5082u : 5081u) / 6;
      double fleck = fbm(u * 32, v * 32, 3, 32, bow ? 5084u : 5083u);
      double foam = smoothstep(0.2, 0.95, 0.5 + 0.7 * streak + 0.35 * fleck);
      // Across the strip: the stern wake is thickest in its middle, a bow arm towards its
      // outer edge (u 1); both fade out at the edges.
      double centre = bow ? 0.62 : 0.5;
      double side = u < centre ? u / centre : (1 - u) / (1 - centre);
      double profile = smoothstep(0.02, 0.55, side);
      px[std::size_t(y) * width + x] = to_byte(0.92 * foam * profile);
    }
  return px;
}

}  // namespace tool
