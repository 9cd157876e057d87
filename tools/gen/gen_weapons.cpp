// Writes the weapon folders: weapon.cfg, the base, turret, barrel and shell models and the spray
// pictures of the weapons that use them. One description per weapon gives both the models and
// the offsets of its configuration, so the chain of nodes meets the models where they join.
//
// Model axes are the weapon's: metres, y up, +z the direction of fire at rest. The base hangs at
// the station, the turret turns about its own y axis at the turret offset, the barrel elevates
// about its own x axis at the barrel offset, and the shell waits at the muzzle (launch offset)
// with its origin at its middle.
// Usage: gen_weapons <runtime folder> weapons
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effect_sprites.h"
#include "model_paint.h"
#include "tool_support.h"
#include "xfile_writer.h"

using namespace tool;

namespace {

constexpr double pi = 3.14159265358979323846;
const vec3 forward{0, 0, 1}, down{0, -1, 0};

const x_material navy_grey = paint(0.52, 0.55, 0.58), dark_steel = paint(0.18, 0.19, 0.2, 0, 40),
                 olive = paint(0.33, 0.36, 0.24), white = paint(0.9, 0.9, 0.88), red = paint(0.75, 0.12, 0.1),
                 yellow = paint(0.9, 0.75, 0.1), black = paint(0.08, 0.08, 0.08), orange = paint(0.95, 0.45, 0.08),
                 brass = paint(0.78, 0.62, 0.25, 0, 60);

// A body of revolution along +z from z0: (radius, length along z) pairs.
void add_tube(mesh_builder& m, vec3 start, const std::vector<std::array<double, 2>>& profile, int material,
              int segments = 16) {
  m.add_lathe_along(start, forward, profile, segments, material, true);
}

// Four tail fins round the z axis at z0 .. z0 + length, reaching out to `span`.
void add_fins(mesh_builder& m, double z0, double length, double root, double span, int material, bool diagonal) {
  std::size_t first = m.face_count();
  for (int k = 0; k < 4; ++k) {
    double a = (diagonal ? pi / 4 : 0) + k * pi / 2;
    vec3 out{std::cos(a), std::sin(a), 0};
    vec3 side{-std::sin(a), std::cos(a), 0};
    m.add_quad(out * root + vec3{0, 0, z0}, out * span + vec3{0, 0, z0}, out * span + vec3{0, 0, z0 + 0.6 * length},
               out * root + vec3{0, 0, z0 + length}, side, material);
  }
  m.make_double_sided(first);
}

struct key {
  const char* name;
  double value;
};

struct weapon {
  std::string folder;
  std::vector<key> keys;  // besides the offsets
  vec3 turret, barrel, launch;
  mesh_builder base, turret_model, barrel_model, shell;
  bool flame = false, spray = false;
};

std::string cfg_text(const weapon& w) {
  std::vector<key> keys = w.keys;
  const key offsets[] = {{"[turret_x]", w.turret.x}, {"[turret_y]", w.turret.y}, {"[turret_z]", w.turret.z},
                         {"[barrel_x]", w.barrel.x}, {"[barrel_y]", w.barrel.y}, {"[barrel_z]", w.barrel.z},
                         {"[launch_x]", w.launch.x}, {"[launch_y]", w.launch.y}, {"[launch_z]", w.launch.z}};
  keys.insert(keys.end(), std::begin(offsets), std::end(offsets));
  std::string s;
  for (const key& k : keys) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", std::fabs(k.value) < 1e-9 ? 0.0 : k.value);
    s += std::string(buf) + "\t" + k.name + "\n";
  }
  return s;
}

// ---- The weapons ----

// A turning 40 mm deck gun on a pedestal: the turret slews, the barrel elevates.
weapon deck_gun() {
  weapon w;
  w.folder = "deck_gun";
  w.keys = {{"[fixed_rotation]", 0}, {"[fixed_elevation]", 0}, {"[mass]", 0.9},       {"[cross_section]", 0.00126},
            {"[cd0]", 0.3},          {"[launch_vel]", 880},    {"[time_max]", 12},    {"[beta_base_min]", -2.6},
            {"[beta_base_max]", 2.6}, {"[gama_base_min]", -0.1}, {"[gama_base_max]", 1.3}, {"[max_engage]", 4000},
            {"[reload_time]", 0.5},   {"[max_rounds]", 120},    {"[kill_radius]", 8}};
  w.turret = {0, 0.6, 0};
  w.barrel = {0, 0.55, 0.15};
  w.launch = {0, 0, 2.25};
  int grey = w.base.add_material(navy_grey);
  w.base.add_lathe({0, 0, 0}, {{0.55, 0}, {0.42, 0.1}, {0.32, 0.12}, {0.3, 0.6}}, 20, grey);
  grey = w.turret_model.add_material(navy_grey);
  int steel = w.turret_model.add_material(dark_steel);
  w.turret_model.add_lathe({0, 0, 0}, {{0.45, 0}, {0.45, 0.12}}, 20, steel);
  w.turret_model.add_box({-0.4, 0.12, -0.5}, {-0.25, 0.75, 0.35}, grey);  // the cradle's side plates
  w.turret_model.add_box({0.25, 0.12, -0.5}, {0.4, 0.75, 0.35}, grey);
  w.turret_model.add_box({-0.65, 0.12, 0.35}, {0.65, 1.05, 0.42}, grey);  // the shield
  w.turret_model.add_box({0.45, 0.2, -0.45}, {0.6, 0.6, -0.2}, steel);    // the layer's hand wheels
  steel = w.barrel_model.add_material(dark_steel);
  grey = w.barrel_model.add_material(navy_grey);
  w.barrel_model.add_box({-0.22, -0.2, -0.7}, {0.22, 0.2, 0.3}, grey);  // the breech
  add_tube(w.barrel_model, {0, 0, 0.3}, {{0.08, 0}, {0.06, 0.4}, {0.045, 0.45}, {0.045, 1.8}, {0.06, 1.82}, {0.06, 1.95}},
           steel);
  int brass_mat = w.shell.add_material(brass);
  add_tube(w.shell, {0, 0, -0.1}, {{0.02, 0}, {0.02, 0.13}, {0.012, 0.18}, {0.0, 0.2}}, brass_mat, 10);
  return w;
}

// An air-to-surface missile on a wing pylon, guided, with a rocket motor.
weapon missile() {
  weapon w;
  w.folder = "missile";
  w.keys = {{"[weapon_guided]", 1}, {"[mass]", 45},     {"[cross_section]", 0.025}, {"[cd0]", 0.35},
            {"[thrust]", 6000},     {"[burn_time]", 4}, {"[launch_vel]", 15},        {"[time_max]", 30},
            {"[kill_radius]", 15}};
  w.turret = {0, -0.25, 0};
  w.barrel = {0, -0.08, 0};
  w.launch = {0, -0.12, 0};
  int grey = w.base.add_material(paint(0.6, 0.62, 0.6));
  w.base.add_box({-0.05, -0.25, -0.6}, {0.05, 0, 0.5}, grey);  // the pylon
  grey = w.turret_model.add_material(paint(0.45, 0.47, 0.45));
  w.turret_model.add_box({-0.06, -0.08, -0.9}, {0.06, 0, 0.9}, grey);  // the launch rail
  int steel = w.barrel_model.add_material(dark_steel);
  w.barrel_model.add_box({-0.04, -0.04, -0.5}, {0.04, 0, -0.35}, steel);  // the rail shoes
  w.barrel_model.add_box({-0.04, -0.04, 0.35}, {0.04, 0, 0.5}, steel);
  int body = w.shell.add_material(white), nose = w.shell.add_material(paint(0.3, 0.3, 0.32)),
      band = w.shell.add_material(yellow);
  add_tube(w.shell, {0, 0, -1.5}, {{0.08, 0}, {0.09, 0.05}, {0.09, 2.4}}, body);
  add_tube(w.shell, {0, 0, 0.9}, {{0.09, 0}, {0.09, 0.1}}, band);
  add_tube(w.shell, {0, 0, 1.0}, {{0.09, 0}, {0.06, 0.3}, {0.0, 0.5}}, nose);
  add_fins(w.shell, -1.45, 0.35, 0.09, 0.3, body, true);
  add_fins(w.shell, 0.3, 0.25, 0.09, 0.2, body, true);
  return w;
}

// A 250 kg free-fall bomb on an ejector rack.
weapon bomb() {
  weapon w;
  w.folder = "bomb";
  w.keys = {{"[mass]", 250}, {"[cross_section]", 0.07}, {"[cd0]", 0.25}, {"[time_max]", 60}, {"[kill_radius]", 30}};
  w.turret = {0, -0.2, 0};
  w.barrel = {0, -0.08, 0};
  w.launch = {0, -0.2, 0};
  int grey = w.base.add_material(paint(0.6, 0.62, 0.6));
  w.base.add_box({-0.05, -0.2, -0.5}, {0.05, 0, 0.45}, grey);
  grey = w.turret_model.add_material(paint(0.45, 0.47, 0.45));
  w.turret_model.add_box({-0.1, -0.08, -0.4}, {0.1, 0, 0.4}, grey);  // the rack
  int steel = w.barrel_model.add_material(dark_steel);
  for (double z : {-0.3, 0.3}) w.barrel_model.add_box({-0.14, -0.06, z - 0.03}, {0.14, 0, z + 0.03}, steel);  // sway braces
  int body = w.shell.add_material(olive), band = w.shell.add_material(yellow);
  add_tube(w.shell, {0, 0, -1.1}, {{0.05, 0}, {0.13, 0.35}, {0.16, 0.7}, {0.16, 1.6}, {0.1, 1.95}, {0.0, 2.1}}, body);
  add_tube(w.shell, {0, 0, 0.65}, {{0.162, 0}, {0.162, 0.05}}, band, 16);
  add_fins(w.shell, -1.15, 0.4, 0.05, 0.2, body, true);
  return w;
}

// A heavy torpedo in a bow tube: it runs under water, steered towards its target.
weapon torpedo() {
  weapon w;
  w.folder = "torpedo";
  w.keys = {{"[explodes_in_water]", 0}, {"[weapon_guided]", 1}, {"[mass]", 1500},   {"[cross_section]", 0.22},
            {"[cd0]", 0.12},            {"[thrust]", 12000},    {"[burn_time]", 120}, {"[launch_vel]", 12},
            {"[time_max]", 150},        {"[kill_radius]", 40}};
  w.turret = {0, 0, 0};
  w.barrel = {0, 0, 0};
  w.launch = {0, 0, 3.3};
  int black_mat = w.base.add_material(black);
  add_tube(w.base, {0, 0, 6.6}, {{0.34, 0}, {0.34, 0.1}}, black_mat, 20);  // the muzzle door ring
  black_mat = w.turret_model.add_material(black);
  w.turret_model.add_box({-0.1, -0.4, -0.2}, {0.1, -0.3, 0.2}, black_mat);  // the tube's cradle
  int steel = w.barrel_model.add_material(dark_steel);
  add_tube(w.barrel_model, {0, 0, 0}, {{0.31, 0}, {0.31, 6.6}}, steel, 20);  // the tube
  int body = w.shell.add_material(paint(0.12, 0.14, 0.16)), head = w.shell.add_material(orange),
      prop = w.shell.add_material(brass);
  add_tube(w.shell, {0, 0, -3.2}, {{0.0, 0}, {0.18, 0.25}, {0.265, 0.9}, {0.265, 5.3}}, body, 20);
  add_tube(w.shell, {0, 0, 2.1}, {{0.265, 0}, {0.25, 0.6}, {0.15, 0.95}, {0.0, 1.1}}, head, 20);
  add_fins(w.shell, -3.05, 0.35, 0.12, 0.3, body, false);
  add_tube(w.shell, {0, 0, -3.3}, {{0.05, 0}, {0.05, 0.1}}, prop, 8);  // the propeller hub
  return w;
}

// The range finder's laser: a small emitter head.
weapon laser() {
  weapon w;
  w.folder = "Laser";
  w.keys = {{"[laser_weapon]", 1}, {"[laser_width]", 0.3}, {"[burn_time]", 0.5}, {"[fixed_rotation]", 0},
            {"[fixed_elevation]", 0}};
  w.turret = {0, 0.08, 0};
  w.barrel = {0, 0.1, 0};
  w.launch = {0, 0, 0.22};
  int steel = w.base.add_material(dark_steel);
  w.base.add_lathe({0, 0, 0}, {{0.06, 0}, {0.05, 0.08}}, 12, steel);
  int grey = w.turret_model.add_material(paint(0.4, 0.42, 0.45));
  w.turret_model.add_box({-0.07, 0, -0.05}, {0.07, 0.04, 0.05}, grey);
  w.turret_model.add_box({-0.07, 0.04, -0.02}, {-0.055, 0.12, 0.02}, grey);
  w.turret_model.add_box({0.055, 0.04, -0.02}, {0.07, 0.12, 0.02}, grey);
  grey = w.barrel_model.add_material(paint(0.4, 0.42, 0.45));
  add_tube(w.barrel_model, {0, 0, -0.12}, {{0.045, 0}, {0.045, 0.3}, {0.035, 0.33}}, grey);
  x_material lens = paint(0.7, 0.1, 0.1, 0.85, 80);
  int lens_mat = w.shell.add_material(lens);
  add_tube(w.shell, {0, 0, -0.01}, {{0.03, 0}, {0.03, 0.01}}, lens_mat, 12);
  return w;
}

// A flame thrower on a swivel mount: it sprays burning fuel.
weapon flame_thrower() {
  weapon w;
  w.folder = "flame_thrower";
  w.keys = {{"[salvo_rate]", 20},     {"[salvo_size]", 0.8},     {"[launch_vel]", 30}, {"[burn_time]", 2},
            {"[time_max]", 5},        {"[fixed_rotation]", 0},   {"[fixed_elevation]", 0},
            {"[beta_base_min]", -1},  {"[beta_base_max]", 1},    {"[max_engage]", 60}};
  w.flame = true;
  w.turret = {0, 0.3, 0};
  w.barrel = {0, 0.25, 0};
  w.launch = {0, 0, 1.25};
  int grey = w.base.add_material(olive);
  w.base.add_lathe({0, 0, 0}, {{0.3, 0}, {0.15, 0.1}, {0.12, 0.3}}, 16, grey);
  grey = w.turret_model.add_material(olive);
  int tank = w.turret_model.add_material(red);
  w.turret_model.add_box({-0.2, 0, -0.2}, {0.2, 0.15, 0.2}, grey);
  w.turret_model.add_lathe_along({-0.3, 0.15, -0.45}, forward, {{0.12, 0}, {0.12, 0.6}}, 12, tank, true);  // fuel
  int steel = w.barrel_model.add_material(dark_steel);
  add_tube(w.barrel_model, {0, 0, -0.3}, {{0.06, 0}, {0.06, 0.5}, {0.035, 0.6}, {0.035, 1.45}, {0.05, 1.5}, {0.05, 1.55}},
           steel);
  x_material pilot = paint(0.3, 0.5, 1.0, 0.8);
  int blue = w.shell.add_material(pilot);
  w.shell.add_sphere({0, 0, 0}, 0.025, 8, 6, blue);  // the pilot light
  return w;
}

// A fire boat's water cannon (monitor): it throws a jet of water.
weapon water_cannon() {
  weapon w;
  w.folder = "water_cannon";
  w.keys = {{"[water_cannon]", 1},    {"[water_width]", 0.6},     {"[salvo_rate]", 25}, {"[launch_vel]", 40},
            {"[burn_time]", 10},      {"[time_max]", 15},         {"[fixed_rotation]", 0},
            {"[fixed_elevation]", 0}, {"[gama_base_max]", 1.0},   {"[max_engage]", 80}};
  w.spray = true;
  w.turret = {0, 0.5, 0};
  w.barrel = {0, 0.35, 0};
  w.launch = {0, 0, 1.1};
  int red_mat = w.base.add_material(red);
  w.base.add_lathe({0, 0, 0}, {{0.25, 0}, {0.12, 0.08}, {0.1, 0.5}}, 16, red_mat);
  red_mat = w.turret_model.add_material(red);
  w.turret_model.add_lathe({0, 0, 0}, {{0.12, 0}, {0.12, 0.15}}, 16, red_mat);
  w.turret_model.add_box({-0.16, 0.1, -0.05}, {-0.1, 0.4, 0.05}, red_mat);  // the yoke
  w.turret_model.add_box({0.1, 0.1, -0.05}, {0.16, 0.4, 0.05}, red_mat);
  int brass_mat = w.barrel_model.add_material(brass);
  red_mat = w.barrel_model.add_material(red);
  add_tube(w.barrel_model, {0, 0, -0.25}, {{0.09, 0}, {0.09, 0.35}}, red_mat);
  add_tube(w.barrel_model, {0, 0, 0.1}, {{0.07, 0}, {0.05, 0.7}, {0.035, 1.0}}, brass_mat);
  brass_mat = w.shell.add_material(brass);
  add_tube(w.shell, {0, 0, -0.05}, {{0.036, 0}, {0.03, 0.05}}, brass_mat, 10);  // the nozzle tip
  return w;
}

// A helicopter's underslung water bucket: it lets the water fall straight down.
weapon water_drop() {
  weapon w;
  w.folder = "water_drop";
  w.keys = {{"[water_drop]", 1},  {"[water_width]", 2}, {"[salvo_rate]", 30}, {"[launch_vel]", 3},
            {"[burn_time]", 8},    {"[time_max]", 25},   {"[gama_base]", -pi / 2}};
  w.spray = true;
  // The barrel points down at rest: its +z is the way the water leaves the bucket.
  w.turret = {0, -0.3, 0};
  w.barrel = {0, -3.5, 0};
  w.launch = {0, 0, 1.0};
  int steel = w.base.add_material(dark_steel);
  w.base.add_lathe({0, -0.3, 0}, {{0.0, 0}, {0.12, 0.05}, {0.06, 0.3}}, 10, steel);  // the cargo hook
  steel = w.turret_model.add_material(black);
  w.turret_model.add_lathe({0, -3.2, 0}, {{0.015, 0}, {0.015, 3.2}}, 6, steel, false);  // the cable
  int bag = w.barrel_model.add_material(orange), rim = w.barrel_model.add_material(dark_steel);
  // The bucket, modelled with its axis along the barrel's z (down at rest).
  add_tube(w.barrel_model, {0, 0, -0.2}, {{0.7, 0}, {0.75, 0.1}, {0.8, 0.8}, {0.45, 1.1}, {0.15, 1.2}}, bag, 20);
  add_tube(w.barrel_model, {0, 0, -0.3}, {{0.76, 0}, {0.76, 0.1}}, rim, 20);
  steel = w.shell.add_material(dark_steel);
  add_tube(w.shell, {0, 0, -0.05}, {{0.15, 0}, {0.15, 0.1}}, steel, 10);  // the valve
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[2]) != "weapons") {
    std::fprintf(stderr, "usage: gen_weapons <runtime folder> weapons\n");
    return 2;
  }
  const std::string root = std::string(argv[1]) + "/weapons/";
  const sprite flame = flame_sprite(), spray = spray_sprite();
  for (weapon (*make)() : {deck_gun, missile, bomb, torpedo, laser, flame_thrower, water_cannon, water_drop}) {
    const weapon w = make();
    const std::string dir = root + w.folder + "/";
    if (!write_text(dir + "weapon.cfg", cfg_text(w))) return fail(dir + "weapon.cfg");
    struct part {
      const char* file;
      const mesh_builder& model;
      const char* frame;
    };
    const part parts[] = {{"base.x", w.base, "Base"},
                          {"turret.x", w.turret_model, "Turret"},
                          {"barrel.x", w.barrel_model, "Barrel"},
                          {"shell.x", w.shell, "Shell"}};
    for (const part& p : parts)
      if (!write_text(dir + p.file, p.model.to_x(p.frame))) return fail(dir + p.file);
    if (w.flame && !write_argb_dds(dir + "flame.dds", flame.argb, flame.width, flame.height)) return fail("flame.dds");
    if (w.spray && !write_argb_dds(dir + "bsplash.dds", spray.argb, spray.width, spray.height))
      return fail("bsplash.dds");
  }
  return 0;
}
