// Draws the sky's pictures (moon, lightning, precipitation and star sprites, cloud puffs and
// overcast sheets), writes the sky colour table, converts the star catalogue and draws the
// earth globe's pictures.
// Usage: gen_sky <runtime folder> <item> [star catalogue]
//   items: stars, color_map, sprites, clouds, earth_text, earth_mask, earth_night, earth_clouds,
//          earth_dtm, earth_ripples, earth_lights, earth_smoke
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tool_support.h"
#include "world_outline.h"

using namespace tool;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr const char* default_catalogue = "/usr/share/xplanet/stars/BSC";

std::string root;
std::string out(const std::string& name) { return root + "/graphics/" + name; }

// Value noise whose lattice repeats every px cells across and py cells down, so a picture
// spanning whole periods tiles even when it is not square.
double tile_noise(double x, double y, int px, int py, std::uint32_t seed) {
  double fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  auto wrap = [](int v, int p) { return ((v % p) + p) % p; };
  double tx = x - fx, ty = y - fy;
  tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
  ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
  int x0 = wrap(ix, px), x1 = wrap(ix + 1, px), y0 = wrap(iy, py), y1 = wrap(iy + 1, py);
  double a = hash01(x0, y0, seed), b = hash01(x1, y0, seed), c = hash01(x0, y1, seed), d = hash01(x1, y1, seed);
  return 2.0 * lerp(lerp(a, b, tx), lerp(c, d, tx), ty) - 1.0;
}

double tile_fbm(double x, double y, int octaves, int px, int py, std::uint32_t seed, double gain = 0.5) {
  double sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * tile_noise(x, y, px, py, seed + std::uint32_t(o) * 1013u);
    norm += amp;
    amp *= gain;
    x *= 2;
    y *= 2;
    px *= 2;
    py *= 2;
  }
  return sum / norm;
}

// ---- Star catalogue: declination, right ascension (hours), magnitude per line ----

struct star { double dec, ra, mag; };

// The size factor of a star's square, 10 for the brightest (magnitude -1.5) and 0.55 less a
// magnitude, at least 4. The field puts a square of 1.5e-4 x size radians on the sky: with the
// normal field of view the brightest light 1.3 pixels across in a 720-row view and 2 in a
// 1080-row one, Polaris (magnitude 2) 1.5 in a 1024-row one; the faint end of the 2048 shown
// about one pixel.
double star_size(double magnitude) { return std::clamp(10.0 - 0.55 * (magnitude + 1.5), 4.0, 10.0); }

int stars(const std::string& catalogue) {
  std::ifstream in(catalogue);
  if (!in) {
    std::fprintf(stderr,
                 "gen_sky: the star catalogue %s is missing; install the Debian package xplanet (scripts/deps)\n",
                 catalogue.c_str());
    return 1;
  }
  std::vector<star> list;
  std::string line;
  int bad = 0;
  while (std::getline(in, line)) {
    std::size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    star s{};
    if (!(fields >> s.dec >> s.ra >> s.mag) || std::fabs(s.dec) > 90 || s.ra < 0 || s.ra >= 24 || s.mag < -30 ||
        s.mag > 30) {
      ++bad;
      continue;
    }
    list.push_back(s);
  }
  if (list.size() < 2048 || bad > 0) {
    std::fprintf(stderr, "gen_sky: %s holds %zu readable stars and %d unreadable lines\n", catalogue.c_str(),
                 list.size(), bad);
    return 1;
  }
  // The reader takes the first 2048 and shows the first of those first: brightest first.
  std::stable_sort(list.begin(), list.end(), [](const star& a, const star& b) { return a.mag < b.mag; });
  std::string text = std::to_string(list.size()) + "\n";
  char buf[96];
  for (const star& s : list) {
    std::snprintf(buf, sizeof buf, "%.3f %.4f %.4f\n", star_size(s.mag), s.ra * 15.0, s.dec);
    text += buf;
  }
  return write_text(out("star_map.txt"), text) ? 0 : fail("star_map.txt");
}

// ---- The sky colour table: red, green, blue, alpha and sun-angle key per row ----

int color_map() {
  static const int light[7][5] = {{16, 32, 48, 255, 50},  {255, 127, 63, 0, 60}, {255, 255, 255, 0, 80},
                                  {255, 255, 255, 0, 160}, {255, 127, 63, 0, 180}, {16, 32, 48, 255, 190},
                                  {16, 32, 48, 255, 240}};
  static const int fog[7][5] = {{31, 63, 95, 127, 50},    {255, 127, 0, 127, 60},  {225, 240, 255, 127, 80},
                                {225, 240, 255, 127, 160}, {255, 127, 0, 127, 180}, {31, 63, 95, 127, 190},
                                {31, 63, 95, 127, 240}};
  static const int sky[7][5] = {{0, 0, 0, 255, 50},       {31, 91, 127, 255, 60},  {116, 195, 255, 80, 80},
                                {116, 195, 255, 80, 160}, {31, 91, 127, 255, 180}, {0, 0, 0, 255, 190},
                                {0, 0, 0, 255, 240}};
  std::string text;
  char buf[96];
  auto block = [&](const int (&rows)[7][5], const char* word) {
    for (const auto& r : rows) {
      std::snprintf(buf, sizeof buf, "%d %d %d %d %d %s\n", r[0], r[1], r[2], r[3], r[4], word);
      text += buf;
    }
  };
  block(light, "[light]");
  block(fog, "[fog]");
  block(sky, "[sky]");
  text += "127 165 225 [high_fog]\n0 0 0 [high_sky]\n";
  return write_text(out("color_map.txt"), text) ? 0 : fail("color_map.txt");
}

// ---- Sprites with their alpha ----

// Centre-relative coordinates in [-1, 1] of a texel.
void centred(int x, int y, int w, int h, double& dx, double& dy) {
  dx = (x + 0.5) / w * 2 - 1;
  dy = (y + 0.5) / h * 2 - 1;
}

bool moon() {
  const int n = 128;
  std::vector<std::uint32_t> px(n * n);
  // Seas as a few dark blobs in fixed places, as the near side shows them.
  struct sea { double x, y, r; };
  const sea seas[] = {{-0.30, -0.35, 0.28}, {0.05, -0.30, 0.22}, {0.30, -0.05, 0.20},
                      {-0.45, 0.10, 0.25},  {0.10, 0.20, 0.18},  {-0.15, 0.45, 0.15}};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double dx, dy;
      centred(x, y, n, n, dx, dy);
      double r = std::sqrt(dx * dx + dy * dy);
      double disc = 1.0 - smoothstep(0.88, 0.92, r);
      double dark = 0;
      for (const sea& s : seas) {
        double d = std::hypot(dx - s.x, dy - s.y) / s.r + 0.25 * fbm(x / 10.0, y / 10.0, 3, 0, 2101);
        dark = std::max(dark, 1.0 - smoothstep(0.5, 1.1, d));
      }
      double grain = 0.06 * fbm(x / 4.0, y / 4.0, 3, 0, 2102);
      double v = 0.8 - 0.22 * dark + grain;
      px[y * n + x] = argb(disc, v, v, v * 0.98);
    }
  return write_argb_dds(out("moon.dds"), px, n, n);
}

// A bolt from the cloud base (top row) to the ground (bottom row), with side branches; bright
// at its core, with a blue-white glow. Alpha follows the brightness.
bool bolt(int number) {
  const int w = 128, h = 256;
  rng r(3300 + std::uint64_t(number));
  struct seg { double x0, y0, x1, y1, width; };
  std::vector<seg> segs;
  auto walk = [&](double x, double y, double drift, int steps, double step, double width, auto&& self,
                  int depth) -> void {
    for (int i = 0; i < steps && y < h; ++i) {
      double nx = std::clamp(x + drift * step + r.gauss() * step * 0.6, 12.0, w - 12.0);
      double ny = y + step * r.uniform(0.6, 1.2);
      segs.push_back({x, y, nx, ny, width});
      if (depth == 0 && r.uniform() < 0.12) self(nx, ny, r.uniform() < 0.5 ? -0.8 : 0.8, 6, step * 0.8, width * 0.55, self, 1);
      x = nx;
      y = ny;
    }
  };
  walk(w * 0.5 + r.uniform(-10, 10), -2.0, 0.0, 200, 8.0, 1.6, walk, 0);
  std::vector<std::uint32_t> px(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double bright = 0;
      for (const seg& s : segs) {
        double vx = s.x1 - s.x0, vy = s.y1 - s.y0, len2 = vx * vx + vy * vy;
        double t = len2 > 0 ? std::clamp(((x + 0.5 - s.x0) * vx + (y + 0.5 - s.y0) * vy) / len2, 0.0, 1.0) : 0.0;
        double ex = x + 0.5 - (s.x0 + t * vx), ey = y + 0.5 - (s.y0 + t * vy);
        double d2 = (ex * ex + ey * ey) / (s.width * s.width);
        bright = std::max(bright, std::exp(-d2) + 0.35 * std::exp(-d2 / 16.0));
      }
      double side = 1.0 - smoothstep(w * 0.5 - 10, w * 0.5 - 1, std::fabs(x + 0.5 - w * 0.5));
      double a = clamp01(bright) * side;
      px[std::size_t(y) * w + x] = argb(a, 0.85 + 0.15 * a, 0.88 + 0.12 * a, 1.0);
    }
  char name[32];
  std::snprintf(name, sizeof name, "thund%d.dds", number);
  return write_argb_dds(out(name), px, w, h);
}

template <class F>
bool sprite(const char* name, int n, F&& shade) {
  std::vector<std::uint32_t> px(std::size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double dx, dy;
      centred(x, y, n, n, dx, dy);
      px[std::size_t(y) * n + x] = shade(dx, dy);
    }
  return write_argb_dds(out(name), px, n, n);
}

int sprites() {
  if (!moon()) return fail("moon.dds");
  for (int i = 0; i < 4; ++i)
    if (!bolt(i)) return fail("thund.dds");
  // A bubble: a bright rim and a highlight, clear inside.
  if (!sprite("bubble.dds", 32, [](double dx, double dy) {
        double r = std::sqrt(dx * dx + dy * dy);
        double rim = std::exp(-std::pow((r - 0.72) / 0.12, 2.0)) * (1.0 - smoothstep(0.85, 0.95, r));
        double spot = std::exp(-(std::pow(dx + 0.3, 2) + std::pow(dy + 0.3, 2)) / 0.02);
        double a = clamp01(0.15 * (1.0 - smoothstep(0.7, 0.85, r)) + rim + spot);
        return argb(a, 0.9, 0.97, 1.0);
      }))
    return fail("bubble.dds");
  // A snowflake: a soft white star of six arms.
  if (!sprite("snow.dds", 32, [](double dx, double dy) {
        double r = std::sqrt(dx * dx + dy * dy), ang = std::atan2(dy, dx);
        double arms = std::pow(std::fabs(std::cos(3 * ang)), 8.0) * (1.0 - smoothstep(0.5, 0.85, r));
        double core = 1.0 - smoothstep(0.15, 0.45, r);
        return argb(clamp01(core + 0.8 * arms), 1, 1, 1);
      }))
    return fail("snow.dds");
  // A hailstone: a hard grey-white ball, lit from above.
  if (!sprite("hail.dds", 32, [](double dx, double dy) {
        double r = std::sqrt(dx * dx + dy * dy);
        double a = 1.0 - smoothstep(0.55, 0.7, r);
        double v = 0.78 + 0.2 * clamp01(-dy) - 0.1 * r;
        return argb(a, v, v, v * 1.02);
      }))
    return fail("hail.dds");
  // A rain streak: narrow, brightest along its middle, fading to both ends.
  if (!sprite("drop.dds", 32, [](double dx, double dy) {
        double across = std::exp(-dx * dx / 0.04), along = 1.0 - smoothstep(0.5, 0.9, std::fabs(dy));
        return argb(clamp01(across * along) * (1.0 - smoothstep(0.8, 0.95, std::fabs(dx))), 0.8, 0.85, 0.92);
      }))
    return fail("drop.dds");
  // A star: a bright core over most of the square with a soft halo, so that the small mipmap
  // levels a star of a pixel or two is drawn from stay bright.
  if (!sprite("star.dds", 32, [](double dx, double dy) {
        double r2 = dx * dx + dy * dy;
        double a = clamp01(1.3 * std::exp(-r2 / 0.1) + 0.25 * std::exp(-r2 / 0.35)) *
                   (1.0 - smoothstep(0.8, 1.0, std::sqrt(r2)));
        return argb(a, 1, 1, 1);
      }))
    return fail("star.dds");
  return 0;
}

// ---- Clouds: eight puffs (quads twice as wide as high) and eight overcast sheets ----

int clouds() {
  for (int p = 0; p < 8; ++p) {
    const int w = 256, h = 128;
    rng r(4400 + std::uint64_t(p));
    // Heaped rounded cells over a flat base: big ones low in the middle, smaller ones up the sides.
    struct blob { double x, y, r; };
    std::vector<blob> blobs;
    int count = 10 + int(r.uniform() * 8);
    for (int i = 0; i < count; ++i) {
      double x = r.uniform(-0.6, 0.6);
      double size = r.uniform(0.12, 0.3) * (1.0 - 0.5 * std::fabs(x));
      double y = 0.35 - size - r.uniform(0.0, 0.45) * (1.0 - std::fabs(x));
      blobs.push_back({x, y, size});
    }
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double dx, dy;
        centred(x, y, w, h, dx, dy);
        double cell = -1;  // negative away from every cell, so the noise cannot raise stray wisps
        for (const blob& b : blobs) {
          double d = std::hypot((dx - b.x) * 2.0, dy - b.y) / (2.0 * b.r);
          cell = std::max(cell, 1.0 - d);
        }
        double billow = fbm(x / 12.0, y / 12.0, 5, 0, 4500 + std::uint32_t(p));
        double base = 1.0 - smoothstep(0.3, 0.45, dy);
        double edge = (1.0 - smoothstep(0.8, 0.98, std::fabs(dx))) * (1.0 - smoothstep(0.8, 0.98, std::fabs(dy)));
        double a = smoothstep(0.0, 0.25, cell + 0.12 * billow) * base * edge;
        double shade = clamp01(0.98 - 0.35 * smoothstep(-0.3, 0.4, dy) + 0.12 * billow);  // lit from above
        px[std::size_t(y) * w + x] = argb(a, shade, shade, shade * 1.02);
      }
    char name[32];
    std::snprintf(name, sizeof name, "cloud%d.dds", p);
    if (!write_argb_dds(out(name), px, w, h)) return fail(name);
  }
  const int n = 256;
  std::vector<double> field(std::size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) field[std::size_t(y) * n + x] = tile_fbm(x / 32.0, y / 32.0, 6, 8, 8, 4600);
  for (int level = 1; level <= 8; ++level) {
    // The threshold falls with the level: a few scattered patches at 1, a closed deck at 8.
    double t = 0.45 - 0.13 * (level - 1);
    std::vector<std::uint32_t> px(std::size_t(n) * n);
    for (std::size_t i = 0; i < px.size(); ++i) {
      double a = smoothstep(t - 0.2, t + 0.25, field[i]);
      double v = 0.92 - 0.3 * smoothstep(t, t + 0.6, field[i]);  // thick parts are darker
      px[i] = argb(a, v, v, v * 1.02);
    }
    char name[32];
    std::snprintf(name, sizeof name, "clouds%d.dds", level);
    if (!write_argb_dds(out(name), px, n, n)) return fail(name);
  }
  return 0;
}

// ---- The earth globe: equirectangular 2048 x 1024 pictures ----
// The day, mask, night, clouds and height pictures span the world once (longitude -180 at the
// left edge, latitude 90 at the top); ripples, smoke and lights are detail repeated many times
// over the globe, so they tile in both directions.

constexpr int ew = 2048, eh = 1024;

double lon_of(int x) { return -180.0 + (x + 0.5) * 360.0 / ew; }
double lat_of(int y) { return 90.0 - (y + 0.5) * 180.0 / eh; }

bool write_grey(const std::string& name, const std::vector<double>& v) {
  std::vector<std::uint8_t> px(v.size() * 3);
  for (std::size_t i = 0; i < v.size(); ++i) px[i * 3] = px[i * 3 + 1] = px[i * 3 + 2] = to_byte(v[i]);
  return write_jpg(out(name), ew, eh, 3, px, 88);
}

int earth(const std::string& item) {
  const std::string file = item + ".jpg";
  if (item == "earth_text")
    return write_jpg(out(file), ew, eh, 3, world_day_picture(ew, eh), 88) ? 0 : fail(file);
  std::vector<double> v(std::size_t(ew) * eh);
  if (item == "earth_mask") {
    std::vector<float> land = world_ragged_land(ew, eh);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 1.0 - land[i];  // white over water
    return write_grey(file, v) ? 0 : fail(file);
  }
  if (item == "earth_dtm") {
    std::vector<float> land = world_ragged_land(ew, eh);
    for (int y = 0; y < eh; ++y)
      for (int x = 0; x < ew; ++x) {
        std::size_t i = std::size_t(y) * ew + x;
        if (land[i] < 0.5f) continue;
        climate c = world_climate(lon_of(x), lat_of(y));
        double relief = 0.5 + 0.5 * fbm(x / 16.0, y / 16.0, 5, 0, 5101);
        v[i] = clamp01(0.1 + 0.12 * relief + 0.6 * c.mountain * ridged(x / 12.0, y / 12.0, 4, 0, 5102) + 0.25 * c.ice);
      }
    return write_grey(file, v) ? 0 : fail(file);
  }
  if (item == "earth_night") {
    // Where people live: land away from deserts, ice and the high north, in clumps.
    std::vector<float> land = world_ragged_land(ew, eh);
    std::vector<std::uint8_t> px(v.size() * 3, 0);
    for (int y = 0; y < eh; ++y)
      for (int x = 0; x < ew; ++x) {
        std::size_t i = std::size_t(y) * ew + x;
        if (land[i] < 0.5f) continue;
        double lat = lat_of(y);
        climate c = world_climate(lon_of(x), lat);
        double liveable = (1.0 - c.dry) * (1.0 - c.ice) * (1.0 - 0.7 * c.mountain) * (1.0 - smoothstep(50, 64, std::fabs(lat)));
        double clumps = smoothstep(0.0, 0.5, fbm(x / 20.0, y / 20.0, 5, 0, 5201));
        double towns = hash01(x / 3, y / 3, 5202) > 0.985 ? 1.0 : 0.0;
        double b = clamp01(liveable * (0.7 * clumps + towns));
        px[i * 3 + 0] = to_byte(b);
        px[i * 3 + 1] = to_byte(0.8 * b);
        px[i * 3 + 2] = to_byte(0.5 * b);
      }
    return write_jpg(out(file), ew, eh, 3, px, 88) ? 0 : fail(file);
  }
  if (item == "earth_clouds") {
    // Cloud bands at the equator and in the westerlies, clearer over the subtropics. It drifts
    // in longitude, so it tiles across the date line.
    for (int y = 0; y < eh; ++y) {
      double lat = std::fabs(lat_of(y));
      double band = 0.15 * std::exp(-lat * lat / 60.0) + 0.2 * std::exp(-std::pow((lat - 55) / 12.0, 2)) -
                    0.15 * std::exp(-std::pow((lat - 25) / 8.0, 2));
      for (int x = 0; x < ew; ++x)
        v[std::size_t(y) * ew + x] = 0.95 * smoothstep(-0.05, 0.6, tile_fbm(x / 128.0, y / 64.0, 7, 16, 16, 5301) + band);
    }
    return write_grey(file, v) ? 0 : fail(file);
  }
  if (item == "earth_ripples") {
    for (int y = 0; y < eh; ++y)
      for (int x = 0; x < ew; ++x)
        v[std::size_t(y) * ew + x] = 0.5 + 0.3 * tile_fbm(x / 32.0, y / 32.0, 5, 64, 32, 5401);
    return write_grey(file, v) ? 0 : fail(file);
  }
  if (item == "earth_smoke") {
    for (int y = 0; y < eh; ++y)
      for (int x = 0; x < ew; ++x)
        v[std::size_t(y) * ew + x] = clamp01(0.6 + 0.8 * tile_fbm(x / 128.0, y / 128.0, 6, 16, 8, 5501));
    return write_grey(file, v) ? 0 : fail(file);
  }
  if (item == "earth_lights") {
    // Points of light, at most one in each 8 x 8 cell and inside it, so the pattern tiles.
    std::vector<std::uint8_t> px(v.size() * 3, 0);
    for (int y = 0; y < eh; ++y)
      for (int x = 0; x < ew; ++x) {
        int cx = x / 8, cy = y / 8;
        if (hash01(cx, cy, 5601) > 0.4) continue;
        double ox = cx * 8 + 2 + 4 * hash01(cx, cy, 5602), oy = cy * 8 + 2 + 4 * hash01(cx, cy, 5603);
        double d2 = std::pow(x + 0.5 - ox, 2) + std::pow(y + 0.5 - oy, 2);
        double b = (0.4 + 0.6 * hash01(cx, cy, 5604)) * std::exp(-d2 / 1.2);
        std::size_t i = std::size_t(y) * ew + x;
        px[i * 3 + 0] = to_byte(b);
        px[i * 3 + 1] = to_byte(0.85 * b);
        px[i * 3 + 2] = to_byte(0.6 * b);
      }
    return write_jpg(out(file), ew, eh, 3, px, 88) ? 0 : fail(file);
  }
  std::fprintf(stderr, "gen_sky: unknown item %s\n", item.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: gen_sky <runtime folder> <item> [star catalogue]\n");
    return 2;
  }
  root = argv[1];
  std::string item = argv[2];
  if (item == "stars") return stars(argc == 4 ? argv[3] : default_catalogue);
  if (item == "color_map") return color_map();
  if (item == "sprites") return sprites();
  if (item == "clouds") return clouds();
  if (item.rfind("earth_", 0) == 0) return earth(item);
  std::fprintf(stderr, "gen_sky: unknown item %s\n", item.c_str());
  return 2;
}
