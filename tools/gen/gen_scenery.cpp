// Writes the binary files of the bundled scenery: the elevation header and grid, the terrain
// textures with their close-up variants, the airstrip's asphalt, the vegetation sprites, the
// picture of the sample situation and the patrol ship's recorded circuit of the bay.
// Usage: gen_scenery <runtime folder> <terrain|textures|picture|replays>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "island.h"
#include "platform/byte_order.h"
#include "tool_support.h"
#include "vehicle/replay/replay_record.h"

using namespace tool;

namespace {

constexpr double pi = 3.14159265358979323846;
std::string root;
std::string folder() { return root + "/scenery/" + island_box::name + "/"; }

int terrain() {
  std::vector<std::int16_t> grid = island_grid();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(grid.size() * 2);
  for (std::int16_t h : grid) {
    auto u = std::uint16_t(h);
    bytes.push_back(std::uint8_t(u & 0xFF));
    bytes.push_back(std::uint8_t(u >> 8));
  }
  std::string base = folder() + island_box::name;
  if (!write_file(base + ".bin", bytes)) return fail(base + ".bin");
  if (!write_text(base + ".hdr", island_header(grid))) return fail(base + ".hdr");
  return 0;
}

struct rgb { double r, g, b; };

bool tiling_texture(const std::string& name, int n, double (*value)(int x, int y, int n), rgb dark, rgb light) {
  std::vector<std::uint8_t> px(std::size_t(n) * n * 3);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double t = clamp01(value(x, y, n));
      std::uint8_t* p = &px[(std::size_t(y) * n + x) * 3];
      p[0] = to_byte(lerp(dark.r, light.r, t));
      p[1] = to_byte(lerp(dark.g, light.g, t));
      p[2] = to_byte(lerp(dark.b, light.b, t));
    }
  return write_jpg(folder() + name, n, n, 3, px, 90);
}

// Brightness patterns, 0..1, tiling over n texels.
double sand(int x, int y, int n) {
  double f = n / 64.0;
  double ripples = 0.5 + 0.5 * std::sin((x + 6.0 * fbm(x / (16 * f), y / (16 * f), 3, 4, 61)) * 2 * pi * 24 / n);
  return 0.55 + 0.2 * fbm(x / (8 * f), y / (8 * f), 4, 8, 62) + 0.12 * ripples + 0.1 * (hash01(x, y, 63) - 0.5);
}
double grass(int x, int y, int n) {
  double f = n / 64.0;
  double patches = fbm(x / (16 * f), y / (16 * f), 4, 4, 71);
  double blades = hash01(x, y / 3, 72);  // short upright strokes
  return 0.5 + 0.3 * patches + 0.25 * (blades - 0.5);
}
double rock(int x, int y, int n) {
  double f = n / 64.0;
  double cracks = ridged(x / (16 * f), y / (16 * f), 5, 4, 81);
  return 0.25 + 0.55 * (1.0 - cracks * cracks) + 0.2 * fbm(x / (4 * f), y / (4 * f), 3, 16, 82);
}
double snow(int x, int y, int n) {
  double f = n / 64.0;
  return 0.75 + 0.18 * fbm(x / (16 * f), y / (16 * f), 4, 4, 91) + 0.05 * (hash01(x, y, 92) - 0.5);
}
// Close-up detail: finer, lower contrast, around the middle.
double fine_grain(int x, int y, int n) {
  return 0.5 + 0.25 * fbm(x / 4.0, y / 4.0, 4, n / 4, 101) + 0.1 * (hash01(x, y, 102) - 0.5);
}
double fine_blades(int x, int y, int n) {
  return 0.5 + 0.2 * fbm(x / 8.0, y / 8.0, 3, n / 8, 111) + 0.3 * (hash01(x / 2, y / 6, 112) - 0.5);
}
double fine_cracks(int x, int y, int n) {
  double c = ridged(x / 16.0, y / 16.0, 4, n / 16, 121);
  return 0.3 + 0.5 * (1.0 - c * c * c) + 0.1 * (hash01(x, y, 122) - 0.5);
}

// A palm seen from the side: a leaning trunk and drooping fronds, on transparent black.
std::vector<std::uint32_t> palm_sprite(int w, int h) {
  std::vector<std::uint32_t> px(std::size_t(w) * h, 0);
  auto plot = [&](double fx, double fy, double radius, rgb c) {
    for (int y = int(fy - radius - 1); y <= int(fy + radius + 1); ++y)
      for (int x = int(fx - radius - 1); x <= int(fx + radius + 1); ++x) {
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        double d = std::hypot(x + 0.5 - fx, y + 0.5 - fy);
        if (d <= radius) px[std::size_t(y) * w + x] = argb(1, c.r, c.g, c.b);
      }
  };
  // Trunk from the bottom middle, bending slightly to the right.
  double cx = w * 0.5 - 2, top_y = h * 0.28;
  for (double t = 0; t <= 1; t += 0.002) {
    double y = h - 1 - t * (h - 1 - top_y);
    double x = cx + 10.0 * t * t;
    double ring = 0.85 + 0.15 * std::sin(t * 90);
    plot(x, y, (4.5 - 2.0 * t), {0.42 * ring, 0.32 * ring, 0.20 * ring});
  }
  // Fronds and leaflets stay clear of the sprite's edges.
  double crown_x = cx + 10.0, crown_y = top_y;
  for (int k = 0; k < 10; ++k) {
    double a = -pi + 0.15 + k * (pi - 0.3) / 9;  // fan over the top half
    double len = w * (0.28 + 0.04 * std::sin(k * 2.3));
    double droop = len * (0.35 + 0.5 * (1 - std::fabs(std::sin(a))));  // side fronds hang lower
    double shade = 0.75 + 0.25 * std::sin(k * 1.7);
    for (double t = 0; t <= 1; t += 0.004) {
      double x = crown_x + std::cos(a) * len * t;
      double y = crown_y + std::sin(a) * len * t * 0.7 + droop * t * t;
      plot(x, y, 1.6 * (1 - t) + 0.7, {0.20 * shade, 0.42 * shade, 0.12 * shade});
      // Leaflets hang from the rib on both sides, shorter towards the tip.
      if (int(t * 250) % 5 == 0 && t > 0.1) {
        double dx = std::cos(a), dy = std::sin(a) * 0.7 + 2 * droop / len * t;
        double l = std::hypot(dx, dy);
        dx /= l;
        dy /= l;
        double leaflet = 10 * (1 - 0.7 * t);
        for (double q = 0.1; q <= 1; q += 0.08) {
          plot(x + (-dy + 0.5 * dx) * leaflet * q, y + (dx + 0.9) * 0.5 * leaflet * q, 0.9, {0.18 * shade, 0.50 * shade, 0.14 * shade});
          plot(x + (dy + 0.5 * dx) * leaflet * q, y + (-dx + 0.9) * 0.5 * leaflet * q, 0.9, {0.14 * shade, 0.40 * shade, 0.10 * shade});
        }
      }
    }
  }
  return px;
}

// A rounded bush of leaf clusters.
std::vector<std::uint32_t> shrub_sprite(int n) {
  std::vector<std::uint32_t> px(std::size_t(n) * n, 0);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double u = (x + 0.5) / n * 2 - 1, v = (y + 0.5) / n * 2 - 1;
      double dome = std::hypot(u, (v - 0.25) * 1.4);  // flat at the bottom, round on top
      double leaves = fbm(x / 6.0, y / 6.0, 4, 0, 131);
      if (dome + 0.35 * leaves < 0.8 && v < 0.98) {
        double light = clamp01(0.55 - 0.35 * v + 0.4 * leaves);
        px[std::size_t(y) * n + x] = argb(1, 0.10 + 0.15 * light, 0.28 + 0.35 * light, 0.08 + 0.1 * light);
      }
    }
  return px;
}

// A harbour lamp post seen from the side: a dark pole and a lantern on top, on transparent
// black. The night picture is the same post with the lantern lit.
std::vector<std::uint32_t> lamp_sprite(int w, int h, bool lit) {
  std::vector<std::uint32_t> px(std::size_t(w) * h, 0);
  auto fill = [&](int x0, int x1, int y0, int y1, std::uint32_t c) {
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) px[std::size_t(y) * w + x] = c;
  };
  const int mid = w / 2;
  const std::uint32_t iron = argb(1, 0.16, 0.17, 0.19);
  fill(mid - 2, mid + 2, h / 6, h, iron);              // the pole
  fill(mid - 4, mid + 4, h - 6, h, iron);              // its foot
  fill(mid - 8, mid + 8, h / 6 - 2, h / 6 + 1, iron);  // the lantern's floor
  fill(mid - 7, mid + 7, 4, 7, iron);                  // its roof
  fill(mid - 2, mid + 2, 1, 4, iron);                  // the finial
  for (int y = 7; y < h / 6 - 2; ++y)
    for (int x = mid - 6; x < mid + 6; ++x) {
      const bool bar = x == mid - 6 || x == mid + 5 || x == mid;
      const double u = std::hypot(x + 0.5 - mid, y + 0.5 - (7 + h / 12.0)) / 8.0;
      px[std::size_t(y) * w + x] = bar    ? iron
                                   : lit  ? argb(1, 1.0, 0.92 - 0.1 * u, 0.62 - 0.2 * u)
                                          : argb(1, 0.62, 0.68, 0.72 - 0.1 * u);
    }
  return px;
}

int textures() {
  struct tex { const char* name; int size; double (*value)(int, int, int); rgb dark, light; };
  const tex list[] = {
      {"beach.jpg", 512, sand, {0.62, 0.55, 0.40}, {0.95, 0.89, 0.72}},
      {"grass.jpg", 512, grass, {0.16, 0.30, 0.09}, {0.45, 0.62, 0.25}},
      {"rock.jpg", 512, rock, {0.25, 0.23, 0.21}, {0.66, 0.63, 0.58}},
      {"snow.jpg", 512, snow, {0.78, 0.82, 0.88}, {0.99, 0.99, 1.0}},
      {"dense_beach.jpg", 256, fine_grain, {0.70, 0.64, 0.50}, {1.0, 0.96, 0.84}},
      {"dense_grass.jpg", 256, fine_blades, {0.22, 0.38, 0.14}, {0.55, 0.72, 0.35}},
      {"dense_rock.jpg", 256, fine_cracks, {0.32, 0.30, 0.28}, {0.72, 0.70, 0.66}},
      {"dense_snow.jpg", 256, fine_grain, {0.82, 0.85, 0.90}, {1.0, 1.0, 1.0}},
      {"runway.jpg", 256, fine_grain, {0.20, 0.20, 0.21}, {0.42, 0.42, 0.43}},  // the airstrip's asphalt
  };
  for (const tex& t : list)
    if (!tiling_texture(t.name, t.size, t.value, t.dark, t.light)) return fail(t.name);
  if (!write_argb_dds(folder() + "palm.dds", palm_sprite(128, 256), 128, 256)) return fail("palm.dds");
  if (!write_argb_dds(folder() + "shrub.dds", shrub_sprite(128), 128, 128)) return fail("shrub.dds");
  if (!write_argb_dds(folder() + "lamp_decal.dds", lamp_sprite(32, 128, false), 32, 128)) return fail("lamp_decal.dds");
  if (!write_argb_dds(folder() + "lamp_decal_n.dds", lamp_sprite(32, 128, true), 32, 128))
    return fail("lamp_decal_n.dds");
  return 0;
}

// The sample situation's picture: the island seen from above, lit from the north-west.
int picture() {
  using B = island_box;
  std::vector<std::int16_t> grid = island_grid();
  const int w = 400, h = 300;
  std::vector<std::uint8_t> px(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Centre the view on the island; rows of the grid run from the south.
      int col = std::clamp(int(40 + x * (B::cols - 80) / double(w)), 1, B::cols - 2);
      int row = std::clamp(int(B::rows - 60 - y * (B::rows - 120) / double(h)), 1, B::rows - 2);
      auto at = [&](int r, int c) { return double(grid[std::size_t(r) * B::cols + std::size_t(c)]); };
      double e = at(row, col);
      double dx = at(row, col + 1) - at(row, col - 1), dz = at(row + 1, col) - at(row - 1, col);
      double shade = std::clamp(0.85 + 0.012 * (dz - dx), 0.45, 1.2);
      double slope = std::hypot(dx, dz) / 60.0;
      rgb c;
      if (e <= 0) {
        double d = std::min(1.0, -e / 120.0);
        c = {lerp(0.20, 0.03, d), lerp(0.55, 0.18, d), lerp(0.65, 0.40, d)};
      } else if (e < 7 && slope < 0.35) {
        c = {0.86 * shade, 0.80 * shade, 0.62 * shade};
      } else if (e > 500 && slope < 0.8) {
        c = {0.95 * shade, 0.96 * shade, 0.98 * shade};
      } else if (slope > 0.6) {
        c = {0.50 * shade, 0.48 * shade, 0.45 * shade};
      } else {
        c = {0.28 * shade, 0.50 * shade, 0.20 * shade};
      }
      std::uint8_t* p = &px[(std::size_t(y) * w + x) * 3];
      p[0] = to_byte(c.r);
      p[1] = to_byte(c.g);
      p[2] = to_byte(c.b);
    }
  std::string path = root + "/situations/Kestrel Bay.jpg";
  return write_jpg(path, w, h, 3, px, 85) ? 0 : fail(path);
}

// The patrol ship's circuit of the bay as the program records it: a replay file of the vehicle
// "ship" with one record a second (the default record period), a track point every 100 ms and a
// long-track point a second. It sails clockwise at 5 m/s on a circle of 300 m through its place in
// the situation, heading south there, and ends where it started, so the loop closes.
int replays() {
  constexpr double metres_per_degree = 111120.0, degrees_per_radian = 180.0 / pi;
  const double centre_lon = 0.5 * (island_box::west + island_box::east);
  const double centre_lat = 0.5 * (island_box::south + island_box::north);
  // The program's grid: metres from the box's south-west corner, the island's true metres east
  // stretched by 1 / cos(latitude) (see island_grid); the circle is laid out on that grid.
  const double half = 0.5 * (island_box::north - island_box::south) * metres_per_degree;
  auto latitude = [&](double z) { return centre_lat + z / metres_per_degree; };
  auto stretch = [&](double z) { return std::cos(latitude(z) / degrees_per_radian); };
  const double cx = 1110, cz = -1885, radius = 300, speed = 5;
  const double period = 2 * pi * radius / speed;  // s
  const int records = static_cast<int>(std::ceil(period)) + 1;

  std::vector<std::uint8_t> out(40, 0);
  const char name[] = "ship";
  std::copy(name, name + sizeof name - 1, out.begin());
  auto put_i32 = [&out](std::int32_t v) {
    std::uint8_t b[4];
    platform::store_le_i32(b, v);
    out.insert(out.end(), b, b + 4);
  };
  auto put_point = [&out](double x, double y, double z) {
    std::uint8_t b[12];
    platform::store_le_float(b, static_cast<float>(x));
    platform::store_le_float(b + 4, static_cast<float>(y));
    platform::store_le_float(b + 8, static_cast<float>(z));
    out.insert(out.end(), b, b + 12);
  };
  // Where the ship is at t seconds: heading from south round through west, north and east.
  struct state {
    double x, z, heading;
  };
  auto at = [&](double t) {
    const double h = pi + speed / radius * t;
    return state{cx - radius * std::cos(h), cz + radius * std::sin(h), h};
  };
  for (int i = 0; i <= 72; ++i) {
    const state s = at(period * i / 72);
    if (island_height(s.x * stretch(s.z), s.z) > -5) {
      std::fprintf(stderr, "gen_scenery: the ship's circuit runs aground at %.0f, %.0f\n", s.x, s.z);
      return 1;
    }
  }

  put_i32(records);
  for (int i = 0; i < records; ++i) {
    const state s = at(i);
    replay_record r;
    r.time = 1000 + 1000 * i;
    r.heading = static_cast<float>(std::remainder(s.heading, 2 * pi));
    r.velocity = {static_cast<float>(speed * std::sin(s.heading)), 0, static_cast<float>(speed * std::cos(s.heading))};
    r.position = {static_cast<float>(s.x + half), 0, static_cast<float>(s.z + half)};
    r.rudder = 0.2f;
    r.throttle = 0.6f;
    r.load_factor = 1;
    r.rpm = 1100;
    r.fuel = static_cast<float>(86400 - i);
    r.engine_on = 1;
    r.in_water = 1;
    std::uint8_t b[replay_record_bytes];
    encode_replay_record(r, b);
    out.insert(out.end(), b, b + replay_record_bytes);
  }
  const int points = (records - 1) * 10 + 1;
  put_i32(points);
  for (int i = 0; i < points; ++i) {
    const state s = at(0.1 * i);
    put_point(s.x + half, 8, s.z + half);  // the bridge's eye point
  }
  put_i32(records);
  for (int i = 0; i < records; ++i) {
    const state s = at(i);
    put_point(centre_lon + s.x / (metres_per_degree * stretch(s.z)), latitude(s.z), 0);
  }
  const std::string path = root + "/replays/ship_circuit.rep";
  return write_file(path, out) ? 0 : fail(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_scenery <runtime folder> <terrain|textures|picture|replays>\n");
    return 2;
  }
  root = argv[1];
  std::string item = argv[2];
  if (item == "terrain") return terrain();
  if (item == "textures") return textures();
  if (item == "picture") return picture();
  if (item == "replays") return replays();
  std::fprintf(stderr, "gen_scenery: unknown item %s\n", item.c_str());
  return 2;
}
