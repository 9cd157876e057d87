// Draws the shared textures of the "graphics" folder.
// Usage: gen_graphics <runtime folder> <sprites|bumps|waves|clutter|kelvin|skies|surfaces|world_map>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tool_support.h"
#include "world_outline.h"

using namespace tool;

namespace {

constexpr double pi = 3.14159265358979323846;

std::string root;
std::string out(const char* name) { return root + "/graphics/" + name; }

// ---- Sprites: sun, light point and smoke puff, with alpha ----

int sprites() {
  {
    const int n = 256;
    std::vector<std::uint32_t> px(n * n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
        double r = std::sqrt(dx * dx + dy * dy);
        double disc = 1.0 - smoothstep(0.10, 0.13, r);
        double glow = 0.55 * std::exp(-r * 7.0) + 0.25 * std::exp(-r * 2.5);
        double fade = 1.0 - smoothstep(0.8, 1.0, r);  // nothing at the sprite's edge
        double a = clamp01((disc + glow) * fade);
        double warm = clamp01(1.0 - disc);
        px[y * n + x] = argb(a, 1.0, 1.0 - 0.08 * warm, 1.0 - 0.30 * warm);
      }
    if (!write_argb_dds(out("sun.dds"), px, n, n)) return fail("sun.dds");
  }
  {
    const int n = 64;
    std::vector<std::uint32_t> px(n * n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double dx = (x + 0.5) / n * 2 - 1, dy = (y + 0.5) / n * 2 - 1;
        double r = std::sqrt(dx * dx + dy * dy);
        double a = clamp01(std::exp(-r * r * 9.0) * (1.0 - smoothstep(0.85, 1.0, r)) + (1.0 - smoothstep(0.05, 0.15, r)));
        px[y * n + x] = argb(a, 1, 1, 1);
      }
    if (!write_argb_dds(out("light.dds"), px, n, n)) return fail("light.dds");
  }
  {
    const int n = 128;
    std::vector<std::uint32_t> px(n * n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double u = (x + 0.5) / n, v = (y + 0.5) / n;
        double dx = u * 2 - 1, dy = v * 2 - 1;
        double r = std::sqrt(dx * dx + dy * dy);
        double billow = 0.5 + 0.5 * fbm(u * 6, v * 6, 5, 0, 311);
        double a = clamp01((1.0 - smoothstep(0.25, 0.95, r)) * (0.45 + 0.75 * billow));
        double shade = 0.72 + 0.22 * billow - 0.12 * dy;  // lit from above
        px[y * n + x] = argb(a, shade, shade, shade * 1.02);
      }
    if (!write_argb_dds(out("smoke.dds"), px, n, n)) return fail("smoke.dds");
  }
  return 0;
}

// ---- Bumps: a tiling normal map (red x, green y, blue up) ----

int bumps() {
  const int n = 256;
  std::vector<double> h(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) h[y * n + x] = fbm(x / 16.0, y / 16.0, 4, 16, 71) + 0.35 * ridged(x / 32.0, y / 32.0, 3, 8, 72);
  std::vector<std::uint8_t> px(n * n * 3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double gx = h[y * n + (x + 1) % n] - h[y * n + (x + n - 1) % n];
      double gy = h[((y + 1) % n) * n + x] - h[((y + n - 1) % n) * n + x];
      double nx = -gx * 6, ny = -gy * 6, nz = 1;
      double len = std::sqrt(nx * nx + ny * ny + nz * nz);
      std::uint8_t* p = &px[(y * n + x) * 3];
      p[0] = to_byte(0.5 + 0.5 * nx / len);
      p[1] = to_byte(0.5 + 0.5 * ny / len);
      p[2] = to_byte(0.5 + 0.5 * nz / len);
    }
  return write_jpg(out("bumps.jpg"), n, n, 3, px) ? 0 : fail("bumps.jpg");
}

// ---- Water light frames: 32 frames of caustics under a surface periodic in space and time ----
// They are added to what lies under the water and to the finest water tiles, so they hold
// light: a bright network of lines over a dim ground.

int waves() {
  const int n = 256, frames = 32;
  struct component { int kx, ky, m; double amp, phase; };
  std::vector<component> comps;
  rng r(9001);
  while (comps.size() < 28) {
    double angle = 0.7 * r.gauss();                    // spread around the main wind direction
    double k = r.uniform(2.0, 11.0);                   // cycles per tile
    int kx = int(std::lround(k * std::cos(angle))), ky = int(std::lround(k * std::sin(angle)));
    if (kx == 0 && ky == 0) continue;
    double kk = std::sqrt(double(kx * kx + ky * ky));
    int m = std::max(1, int(std::lround(1.4 * std::sqrt(kk))));  // deep-water dispersion, whole cycles per loop
    comps.push_back({kx, ky, m, std::pow(kk, -1.5), r.uniform(0, 2 * pi)});
  }
  // The depth at which the light gathers into lines follows from the surface curvature.
  double lap_var = 0;
  for (const component& c : comps) {
    double wx = 2 * pi * c.kx / n, wy = 2 * pi * c.ky / n, k2 = wx * wx + wy * wy;
    lap_var += 0.5 * c.amp * c.amp * k2 * k2;
  }
  const double depth = 0.75 / std::sqrt(lap_var);
  std::vector<double> sx(n * n), sz(n * n);
  for (int f = 0; f < frames; ++f) {
    double t = double(f) / frames;
    std::fill(sx.begin(), sx.end(), 0.0);
    std::fill(sz.begin(), sz.end(), 0.0);
    for (const component& c : comps) {
      double wx = 2 * pi * c.kx / n, wy = 2 * pi * c.ky / n;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          double ph = wx * x + wy * y - 2 * pi * c.m * t + c.phase;
          double s = std::sin(ph);
          sx[y * n + x] += -c.amp * wx * s;
          sz[y * n + x] += -c.amp * wy * s;
        }
    }
    // Light through the surface: rays from a fine grid bend by the slope and land `depth` below;
    // where they crowd together the bright caustic lines form.
    std::vector<double> caustic(n * n, 0.0);
    const int sub = 3;
    for (int y = 0; y < n * sub; ++y)
      for (int x = 0; x < n * sub; ++x) {
        double gx = double(x) / sub, gy = double(y) / sub;
        int x0 = int(gx), y0 = int(gy);
        double fx = gx - x0, fy = gy - y0;
        int x1 = (x0 + 1) % n, y1 = (y0 + 1) % n;
        auto bil = [&](const std::vector<double>& f) {
          return lerp(lerp(f[y0 * n + x0], f[y0 * n + x1], fx), lerp(f[y1 * n + x0], f[y1 * n + x1], fx), fy);
        };
        double tx = gx + depth * bil(sx), ty = gy + depth * bil(sz);
        double ftx = std::floor(tx), fty = std::floor(ty);
        double wx = tx - ftx, wy = ty - fty;
        int ix = (int(ftx) % n + n) % n, iy = (int(fty) % n + n) % n;
        int ix1 = (ix + 1) % n, iy1 = (iy + 1) % n;
        caustic[iy * n + ix] += (1 - wx) * (1 - wy);
        caustic[iy * n + ix1] += wx * (1 - wy);
        caustic[iy1 * n + ix] += (1 - wx) * wy;
        caustic[iy1 * n + ix1] += wx * wy;
      }
    std::vector<double> light(n * n);
    for (int i = 0; i < n * n; ++i) light[i] = clamp01(0.22 * std::pow(caustic[i] / (sub * sub), 1.6));
    std::vector<std::uint8_t> px(n * n * 3);
    for (int i = 0; i < n * n; ++i) {
      px[i * 3 + 0] = to_byte(0.88 * light[i]);
      px[i * 3 + 1] = to_byte(light[i]);
      px[i * 3 + 2] = to_byte(0.97 * light[i]);
    }
    char name[32];
    std::snprintf(name, sizeof name, "waves%03d.jpg", f);
    if (!write_jpg(out(name), n, n, 3, px, 92)) return fail(name);
  }
  return 0;
}

// ---- Radar clutter: speckle over sea, soft cells of rain ----

int clutter() {
  const int n = 512;
  {
    std::vector<std::uint8_t> px(n * n * 3);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double swell = 0.5 + 0.5 * fbm(x / 32.0, y / 32.0, 3, 16, 501);
        double grain = -std::log(std::max(1e-6, hash01(x, y, 502)));  // exponential speckle
        double v = clamp01(0.18 * grain * (0.3 + swell));
        std::uint8_t b = to_byte(v);
        px[(y * n + x) * 3 + 0] = px[(y * n + x) * 3 + 1] = px[(y * n + x) * 3 + 2] = b;
      }
    if (!write_jpg(out("clutter_sea.jpg"), n, n, 3, px)) return fail("clutter_sea.jpg");
  }
  {
    std::vector<std::uint8_t> px(n * n * 3);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double cells = smoothstep(-0.1, 0.6, fbm(x / 64.0, y / 64.0, 4, 8, 601));
        double grain = hash01(x, y, 602);
        double v = clamp01(cells * (0.35 + 0.5 * grain));
        std::uint8_t b = to_byte(v);
        px[(y * n + x) * 3 + 0] = px[(y * n + x) * 3 + 1] = px[(y * n + x) * 3 + 2] = b;
      }
    if (!write_jpg(out("clutter_rain.jpg"), n, n, 3, px)) return fail("clutter_rain.jpg");
  }
  return 0;
}

// ---- Kelvin wake: 1024 x 1024 grey heights, 127 level, bow at column 50, row 512 ----
// Columns run along the track behind the bow, rows across it. Each point inside the Kelvin
// wedge (half-angle asin(1/3)) takes the two stationary-phase waves of a moving pressure
// point: the transverse one and the divergent one.

constexpr int kelvin_size = 1024, bow_column = 50, bow_row = 512;

std::vector<std::uint8_t> kelvin(double transverse, double divergent) {
  const int n = kelvin_size;
  const double k0 = 2 * pi / 320.0;       // transverse wavelength of 320 texels (the sea's scale)
  const double cusp = 1.0 / std::sqrt(8.0);
  std::vector<double> h(std::size_t(n) * n, 0.0);
  double peak = 0;
  for (int c = bow_column + 1; c < n; ++c) {
    double x = c - bow_column;
    double fade_far = 1.0 - smoothstep(n - 160, n - 4, c);
    double decay = std::exp(-x / 1400.0) * fade_far;
    for (int d = 0; d <= bow_row; ++d) {
      double r = d / x;
      if (r >= cusp) break;
      double root = std::sqrt(1.0 - 8.0 * r * r);
      double edge = 1.0 - smoothstep(0.92 * cusp, cusp, r);
      double focus = std::min(2.5, std::pow(std::max(root, 1e-3), -0.25));  // waves pile up at the cusp line
      double spread = std::sqrt(40.0 / (x + 40.0));
      double v = 0;
      // Transverse wave: tan(theta) = (1 - root) / (4 r), 0 on the centre line.
      double t1 = r > 0 ? (1.0 - root) / (4.0 * r) : 0.0;
      double psi1 = k0 * x * (1.0 + r * t1) * std::sqrt(1.0 + t1 * t1);
      v += transverse * std::cos(psi1 + pi / 4);
      // Divergent wave: tan(theta) = (1 + root) / (4 r); faded where it is too short to draw.
      if (r > 0) {
        double t2 = (1.0 + root) / (4.0 * r);
        double klocal = k0 * (1.0 + t2 * t2);
        double sharp = 1.0 - smoothstep(pi / 5, pi / 3, klocal);
        double psi2 = k0 * x * (1.0 + r * t2) * std::sqrt(1.0 + t2 * t2);
        v += divergent * sharp * std::cos(psi2 - pi / 4);
      }
      double start = smoothstep(0.0, 6.0, x);  // rises from the bow over a few texels
      v *= focus * spread * edge * decay * start;
      h[std::size_t(bow_row + d) * n + c] = v;
      if (d > 0 && bow_row - d >= 0) h[std::size_t(bow_row - d) * n + c] = v;
      peak = std::max(peak, std::fabs(v));
    }
  }
  std::vector<std::uint8_t> px(std::size_t(n) * n, 127);
  for (std::size_t i = 0; i < px.size(); ++i)
    px[i] = static_cast<std::uint8_t>(std::clamp<long>(127 + std::lround(110.0 * h[i] / peak), 1, 254));
  return px;
}

int kelvin_pictures() {
  if (!write_png(out("kelvin1.png"), kelvin_size, kelvin_size, 1, kelvin(1.6, 0.5))) return fail("kelvin1.png");
  if (!write_png(out("kelvin2.png"), kelvin_size, kelvin_size, 1, kelvin(0.35, 1.0))) return fail("kelvin2.png");
  return 0;
}

// ---- Reflection cube maps of a day and a night sky ----

void face_direction(int face, double u, double v, double& x, double& y, double& z) {
  switch (face) {
    case 0: x = 1; y = -v; z = -u; break;
    case 1: x = -1; y = -v; z = u; break;
    case 2: x = u; y = 1; z = v; break;
    case 3: x = u; y = -1; z = -v; break;
    case 4: x = u; y = -v; z = 1; break;
    default: x = -u; y = -v; z = -1; break;
  }
  double len = std::sqrt(x * x + y * y + z * z);
  x /= len;
  y /= len;
  z /= len;
}

// Face and face coordinates (-1..1) of a direction: the inverse of face_direction.
void direction_face(double x, double y, double z, int& face, double& u, double& v) {
  double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  if (ax >= ay && ax >= az) {
    face = x > 0 ? 0 : 1;
    u = x > 0 ? -z / ax : z / ax;
    v = -y / ax;
  } else if (ay >= az) {
    face = y > 0 ? 2 : 3;
    u = x / ay;
    v = y > 0 ? z / ay : -z / ay;
  } else {
    face = z > 0 ? 4 : 5;
    u = z > 0 ? x / az : -x / az;
    v = -y / az;
  }
}

struct rgb { double r, g, b; };
rgb mixc(rgb a, rgb b, double t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)}; }

int skies() {
  const int n = 256;
  const double sun[3] = {0.42, 0.55, 0.72};  // high in the south-east... any fixed direction will do
  double sl = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  for (int night = 0; night < 2; ++night) {
    std::vector<std::vector<std::uint32_t>> faces(6, std::vector<std::uint32_t>(n * n));
    for (int f = 0; f < 6; ++f)
      for (int py = 0; py < n; ++py)
        for (int pxl = 0; pxl < n; ++pxl) {
          double u = (pxl + 0.5) / n * 2 - 1, v = (py + 0.5) / n * 2 - 1, x, y, z;
          face_direction(f, u, v, x, y, z);
          rgb c;
          if (!night) {
            rgb zenith{0.22, 0.42, 0.80}, horizon{0.80, 0.86, 0.93}, sea{0.10, 0.20, 0.28};
            if (y >= 0) {
              c = mixc(horizon, zenith, std::pow(y, 0.45));
              // Fair-weather clouds on a flat layer above.
              double t = 1.0 / std::max(y, 0.05);
              double cloud = smoothstep(0.15, 0.55, fbm(x * t * 1.5 + 10, z * t * 1.5 + 10, 5, 0, 777));
              cloud *= smoothstep(0.02, 0.2, y);
              c = mixc(c, rgb{0.97, 0.97, 0.98}, 0.85 * cloud);
              double cosang = (x * sun[0] + y * sun[1] + z * sun[2]) / sl;
              double glow = std::pow(std::max(0.0, cosang), 64.0) * 0.6 + std::pow(std::max(0.0, cosang), 8.0) * 0.15;
              c = {c.r + glow, c.g + glow * 0.95, c.b + glow * 0.8};
            } else {
              c = mixc(horizon, sea, smoothstep(0.0, 0.25, -y));
            }
          } else {
            rgb zenith{0.005, 0.010, 0.035}, horizon{0.035, 0.045, 0.075}, sea{0.01, 0.015, 0.025};
            c = y >= 0 ? mixc(horizon, zenith, std::pow(y, 0.5)) : mixc(horizon, sea, smoothstep(0.0, 0.2, -y));
          }
          faces[f][py * n + pxl] = argb(1, c.r, c.g, c.b);
        }
    if (night) {
      // Stars: fixed random directions above the horizon, each plotted on the face it falls on.
      rng r(4242);
      for (int s = 0; s < 1800; ++s) {
        double x = r.gauss(), y = std::fabs(r.gauss()), z = r.gauss();
        double len = std::sqrt(x * x + y * y + z * z);
        x /= len;
        y /= len;
        z /= len;
        double bright = std::pow(r.uniform(), 3.0) * smoothstep(0.02, 0.15, y);
        if (y < 0.02) continue;
        int f;
        double u, v;
        direction_face(x, y, z, f, u, v);
        int cx = std::clamp(int((u + 1) * 0.5 * n), 0, n - 1), cy = std::clamp(int((v + 1) * 0.5 * n), 0, n - 1);
        double b = 0.35 + 0.65 * bright;
        faces[f][cy * n + cx] = argb(1, b, b, std::min(1.0, b * 1.05));
      }
    }
    const char* name = night ? "refnight.dds" : "refmap.dds";
    if (!write_cube_dds(out(name), faces, n)) return fail(name);
  }
  return 0;
}

// ---- Tiling surfaces: terrain detail, foam spray and water ----

int surfaces() {
  const int n = 256;
  {
    std::vector<std::uint8_t> px(n * n * 3);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double v = 0.5 + 0.22 * fbm(x / 8.0, y / 8.0, 5, 32, 1201) + 0.06 * (hash01(x, y, 1202) - 0.5);
        std::uint8_t b = to_byte(v);
        px[(y * n + x) * 3 + 0] = px[(y * n + x) * 3 + 1] = px[(y * n + x) * 3 + 2] = b;
      }
    if (!write_jpg(out("dense.jpg"), n, n, 3, px)) return fail("dense.jpg");
  }
  {
    std::vector<std::uint8_t> px(n * n * 3);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double streak = fbm(x / 32.0, y / 10.0, 5, 8, 1301);  // foam lies in streaks along the wind
        double bubbles = ridged(x / 16.0, y / 16.0, 3, 16, 1302);
        double v = clamp01(smoothstep(0.05, 0.5, streak) * (0.55 + 0.45 * bubbles) + 0.08 * hash01(x, y, 1303));
        std::uint8_t b = to_byte(v);
        px[(y * n + x) * 3 + 0] = px[(y * n + x) * 3 + 1] = b;
        px[(y * n + x) * 3 + 2] = to_byte(std::min(1.0, v * 1.03));
      }
    if (!write_jpg(out("spray.jpg"), n, n, 3, px)) return fail("spray.jpg");
  }
  {
    // Ripples for the water surface: a normal map with x in red, up in green and z in blue; the
    // water shader takes the slopes from red and blue around their middle.
    std::vector<double> h(n * n);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x)
        h[y * n + x] = fbm(x / 32.0, y / 16.0, 5, 8, 1401) + 0.2 * fbm(x / 8.0, y / 8.0, 3, 32, 1402);
    std::vector<std::uint8_t> px(n * n * 3);
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        double gx = h[y * n + (x + 1) % n] - h[y * n + (x + n - 1) % n];
        double gz = h[((y + 1) % n) * n + x] - h[((y + n - 1) % n) * n + x];
        double nx = -gx * 5, ny = 1, nz = -gz * 5;
        double len = std::sqrt(nx * nx + ny * ny + nz * nz);
        px[(y * n + x) * 3 + 0] = to_byte(0.5 + 0.5 * nx / len);
        px[(y * n + x) * 3 + 1] = to_byte(0.5 + 0.5 * ny / len);
        px[(y * n + x) * 3 + 2] = to_byte(0.5 + 0.5 * nz / len);
      }
    if (!write_jpg(out("water.jpg"), n, n, 3, px)) return fail("water.jpg");
  }
  return 0;
}

// ---- World map: equirectangular, 2048 x 1024, longitude -180 at the left, latitude 90 at the top ----

int world_map() {
  const int w = 2048, h = 1024;
  return write_jpg(out("world_map.jpg"), w, h, 3, world_day_picture(w, h), 88) ? 0 : fail("world_map.jpg");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_graphics <runtime folder> <item>\n");
    return 2;
  }
  root = argv[1];
  std::string item = argv[2];
  if (item == "sprites") return sprites();
  if (item == "bumps") return bumps();
  if (item == "waves") return waves();
  if (item == "clutter") return clutter();
  if (item == "kelvin") return kelvin_pictures();
  if (item == "skies") return skies();
  if (item == "surfaces") return surfaces();
  if (item == "world_map") return world_map();
  std::fprintf(stderr, "gen_graphics: unknown item %s\n", item.c_str());
  return 2;
}
