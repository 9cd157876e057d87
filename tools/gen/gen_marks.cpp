// Writes the blink definitions of "common" with their models: the waypoint mark, the lateral and
// cardinal buoys, a sectored lighthouse and a harbour light.
// Usage: gen_marks <runtime folder> marks
//
// A definition gives the light's phases (end time in seconds from the start of the cycle, lit or
// dark), its sectors (start bearing in radians from the light towards the viewer, colour), and
// the model with its placement, scale, and the light's place and size. A model whose name holds
// "float" rides a floater whose origin rests a model's vertical scale (1 m) under the surface:
// the buoys are modelled with their waterline at y = 0 and lifted by 1 m, and the light with
// them.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "model_paint.h"
#include "tool_support.h"
#include "xfile_writer.h"

using namespace tool;

namespace {


struct phase {
  double end;
  int lit;
};
struct sector {
  double bearing;
  int r, g, b;
};
struct definition {
  std::string file;
  std::vector<phase> phases;
  std::vector<sector> sectors;
  std::string model;  // empty: no model
  vec3 model_at, model_scale{1, 1, 1}, light_at;
  double light_size = 2;
};

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", std::fabs(v) < 1e-9 ? 0.0 : v);
  return buf;
}

std::string def_text(const definition& d) {
  std::string s = std::to_string(d.phases.size()) + "\n";
  for (const phase& p : d.phases) s += num(p.end) + " " + std::to_string(p.lit) + "\n";
  s += std::to_string(d.sectors.size()) + "\n";
  for (const sector& c : d.sectors)
    s += num(c.bearing) + " " + std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\n";
  if (d.model.empty()) return s + "0\n";
  auto v3 = [](vec3 v) { return num(v.x) + " " + num(v.y) + " " + num(v.z) + "\n"; };
  return s + "1\n" + d.model + "\n" + v3(d.model_at) + v3(d.model_scale) + v3(d.light_at) +
         v3({d.light_size, d.light_size, 0});
}

// Flashes of `on` seconds every `period` seconds, `count` of them in a group that starts the
// cycle of `cycle` seconds; `last_long` makes the group end with a long flash of 2 s.
std::vector<phase> flashes(int count, double on, double period, double cycle, bool last_long = false) {
  std::vector<phase> p;
  double t = 0;
  for (int i = 0; i < count; ++i) {
    p.push_back({t + on, 1});
    t += period;
    p.push_back({i + 1 == count && !last_long ? cycle : t, 0});
  }
  if (last_long) {
    p.push_back({t + 2.0, 1});
    p.push_back({cycle, 0});
  }
  return p;
}

// ---- Models ----

// A buoy body from its waterline: profile (radius, height) from the bottom up.
void body(mesh_builder& m, const std::vector<std::array<double, 2>>& profile, int material) {
  m.add_lathe({0, 0, 0}, profile, 20, material, true);
}

void cone(mesh_builder& m, double y, double r, double h, bool up, int material) {
  if (up)
    m.add_lathe({0, y, 0}, {{r, 0}, {0, h}}, 16, material, true);
  else
    m.add_lathe({0, y, 0}, {{0, 0}, {r, h}}, 16, material, true);
}

void lantern(mesh_builder& m, double y) {
  int frame = m.add_material(paint(0.15, 0.15, 0.15)), glass = m.add_material(paint(0.9, 0.9, 0.8, 0.4));
  m.add_lathe({0, y, 0}, {{0.12, 0}, {0.12, 0.04}}, 12, frame);
  m.add_lathe({0, y + 0.04, 0}, {{0.09, 0}, {0.09, 0.22}}, 12, glass);
  m.add_lathe({0, y + 0.26, 0}, {{0.12, 0}, {0.0, 0.06}}, 12, frame);
}

// A lateral buoy: a red can (port) or a green cone (starboard) on a float, lantern on top.
mesh_builder lateral(bool port) {
  mesh_builder m;
  int colour = m.add_material(port ? paint(0.8, 0.1, 0.08) : paint(0.08, 0.55, 0.2));
  int band = m.add_material(paint(0.9, 0.9, 0.9));
  body(m, {{0.0, -0.8}, {0.7, -0.6}, {0.8, 0.0}, {0.75, 0.3}, {0.35, 0.45}}, colour);  // the float
  m.add_lathe({0, 0.45, 0}, {{0.32, 0}, {0.32, 0.15}}, 16, band, false);
  m.add_lathe({0, 0.6, 0}, {{0.3, 0}, {0.28, 1.8}}, 16, colour, true);  // the tower
  if (port)
    m.add_box({-0.2, 2.5, -0.2}, {0.2, 2.9, 0.2}, colour);  // the can topmark
  else
    cone(m, 2.5, 0.22, 0.45, true, colour);
  lantern(m, 2.95);
  return m;
}

// A cardinal buoy in its black and yellow bands with its two cones. `bands` lists colours
// from the bottom (true = black); `lower_up` and `upper_up` point the two cones.
mesh_builder cardinal(const std::vector<bool>& bands, bool lower_up, bool upper_up) {
  mesh_builder m;
  int black = m.add_material(paint(0.05, 0.05, 0.05)), yellow = m.add_material(paint(0.95, 0.78, 0.05));
  body(m, {{0.0, -0.8}, {0.7, -0.6}, {0.8, 0.0}, {0.75, 0.3}, {0.35, 0.45}}, bands.front() ? black : yellow);
  const double y0 = 0.45, height = 2.1;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    double a = y0 + height * i / bands.size(), b = y0 + height * (i + 1) / bands.size();
    double ra = 0.34 - 0.08 * (a - y0) / height, rb = 0.34 - 0.08 * (b - y0) / height;
    m.add_lathe({0, a, 0}, {{ra, 0}, {rb, b - a}}, 16, bands[i] ? black : yellow, i + 1 == bands.size());
  }
  double y = y0 + height + 0.1;
  cone(m, y, 0.25, 0.4, lower_up, black);
  cone(m, y + 0.5, 0.25, 0.4, upper_up, black);
  lantern(m, y + 1.0);
  return m;
}

// A white lighthouse tower of 16 m with a red lantern house.
mesh_builder light_tower() {
  mesh_builder m;
  int white = m.add_material(paint(0.95, 0.95, 0.92)), red = m.add_material(paint(0.75, 0.12, 0.1)),
      dark = m.add_material(paint(0.2, 0.2, 0.22)), glass = m.add_material(paint(0.9, 0.9, 0.8, 0.4));
  m.add_lathe({0, -0.5, 0}, {{3.2, 0}, {3.2, 0.5}}, 24, dark);
  m.add_lathe({0, 0, 0}, {{2.4, 0}, {1.7, 14.0}}, 24, white);
  m.add_lathe({0, 14.0, 0}, {{2.2, 0}, {2.2, 0.3}}, 24, dark);  // the gallery
  m.add_lathe({0, 14.3, 0}, {{1.1, 0}, {1.1, 1.8}}, 16, glass, false);
  m.add_lathe({0, 16.1, 0}, {{1.4, 0}, {0.0, 1.2}}, 16, red);
  return m;
}

// A harbour light on a pier head: a white post with a green band and a lantern.
mesh_builder light_post() {
  mesh_builder m;
  int concrete = m.add_material(paint(0.6, 0.6, 0.58)), white = m.add_material(paint(0.95, 0.95, 0.92)),
      green = m.add_material(paint(0.08, 0.55, 0.2));
  m.add_box({-0.6, 0, -0.6}, {0.6, 0.4, 0.6}, concrete);
  m.add_lathe({0, 0.4, 0}, {{0.25, 0}, {0.2, 3.0}}, 16, white, false);
  m.add_lathe({0, 3.4, 0}, {{0.2, 0}, {0.18, 1.0}}, 16, green, true);
  lantern(m, 4.4);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[2]) != "marks") {
    std::fprintf(stderr, "usage: gen_marks <runtime folder> marks\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/common/";
  struct model {
    const char* name;
    mesh_builder mesh;
  };
  const model models[] = {
      {"buoy_port_float", lateral(true)},
      {"buoy_starboard_float", lateral(false)},
      {"buoy_north_float", cardinal({false, true}, true, true)},
      {"buoy_east_float", cardinal({true, false, true}, false, true)},
      {"buoy_south_float", cardinal({true, false}, false, false)},
      {"buoy_west_float", cardinal({false, true, false}, true, false)},
      {"lighttower", light_tower()},
      {"lightpost", light_post()},
  };
  for (const model& m : models)
    if (!write_text(dir + m.name + ".x", m.mesh.to_x("Mark"))) return fail(std::string(m.name) + ".x");

  const vec3 lift{0, 1, 0};
  auto buoy = [&](const char* file, const char* model_name, std::vector<phase> p, sector colour, double light_y) {
    definition d;
    d.file = file;
    d.phases = std::move(p);
    d.sectors = {colour};
    d.model = model_name;
    d.model_at = lift;
    d.light_at = {0, 1 + light_y, 0};
    d.light_size = 1.5;
    return d;
  };
  const sector white{0, 255, 255, 255}, red{0, 255, 0, 0}, green{0, 0, 255, 0};
  std::vector<definition> defs = {
      // The route's waypoint marks: a yellow spar buoy flashing yellow every 2.5 s.
      [&] {
        definition d = buoy("blink_wpt.def", "floatwp", {{0.5, 1}, {2.5, 0}}, {0, 255, 200, 0}, 2.7);
        return d;
      }(),
      buoy("buoy_port.def", "buoy_port_float", flashes(1, 0.5, 4, 4), red, 3.1),
      buoy("buoy_starboard.def", "buoy_starboard_float", flashes(1, 0.5, 4, 4), green, 3.1),
      // Cardinals: quick white flashes, continuous (north), in threes (east), sixes with a long
      // flash (south), nines (west).
      buoy("buoy_north.def", "buoy_north_float", flashes(1, 0.3, 1, 1), white, 4.0),
      buoy("buoy_east.def", "buoy_east_float", flashes(3, 0.3, 1, 10), white, 4.0),
      buoy("buoy_south.def", "buoy_south_float", flashes(6, 0.3, 1, 15, true), white, 4.0),
      buoy("buoy_west.def", "buoy_west_float", flashes(9, 0.3, 1, 15), white, 4.0),
  };
  {
    // Groups of two flashes every 10 s; green to one side of the channel, white on its line,
    // red to the other side, hidden over the land behind.
    definition d;
    d.file = "lighthouse.def";
    d.phases = flashes(2, 0.5, 2, 10);
    d.sectors = {{0.0, 0, 255, 0}, {1.0, 255, 255, 255}, {1.35, 255, 0, 0}, {2.4, 0, 0, 0}, {5.4, 0, 255, 0}};
    d.model = "lighttower";
    d.light_at = {0, 15.2, 0};
    d.light_size = 6;
    defs.push_back(d);
  }
  {
    // Isophase green, 2 s lit and 2 s dark, seen all round.
    definition d;
    d.file = "harbour_light.def";
    d.phases = {{2, 1}, {4, 0}};
    d.sectors = {green};
    d.model = "lightpost";
    d.light_at = {0, 4.55, 0};
    d.light_size = 2;
    defs.push_back(d);
  }
  for (const definition& d : defs)
    if (!write_text(dir + d.file, def_text(d))) return fail(d.file);
  return 0;
}
