// Writes the weapon folders: weapon.cfg, the base, turret, barrel and shell models, the spray
// pictures of the weapons that use them, and for the turret guns the gunner ("pilot.x"), the
// recoiling barrel ("barrel_a.x") and the wreck a broken scenery gun shows ("broken.x"). One
// description per weapon gives both the models and the offsets of its configuration, so the
// chain of nodes meets the models where they join.
//
// Model axes are the weapon's: metres, y up, +z the direction of fire at rest. The base hangs at
// the station, the turret turns about its own y axis at the turret offset, the barrel elevates
// about its own x axis at the barrel offset, and the shell waits at the muzzle (launch offset)
// with its origin at its middle.
// Usage: gen_weapons <runtime folder> weapons
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "effect_sprites.h"
#include "figure.h"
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
  std::optional<x_model> pilot, barrel_anim;  // plain mesh; skinned and key-framed
  std::optional<mesh_builder> broken;         // in the base's axes, where the base stood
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

// ---- The turret gun ----

// A 40 mm gun on a turning mount: the turret slews, the barrel elevates in its cradle and recoils
// through it when it fires. The patrol ship's and the coastal guns share it.
const vec3 gun_turret_at{0, 0.6, 0}, gun_trunnion{0, 0.55, 0.15}, gun_muzzle{0, 0, 2.25};
const vec3 gunner_hips{0.76, 0.64, -0.78};  // seated on the right, behind the laying wheel
constexpr double gun_recoil = 0.3;          // metres the barrel runs back
constexpr std::uint32_t recoil_ticks = 60;  // the whole run, at 120 ticks a second

const std::vector<key> gun_keys = {{"[fixed_rotation]", 0}, {"[fixed_elevation]", 0}, {"[mass]", 0.9},
                                   {"[cross_section]", 0.00126}, {"[cd0]", 0.3},   {"[launch_vel]", 880},
                                   {"[time_max]", 12},          {"[barrel_fps]", 120}};

void gun_turret(mesh_builder& m) {
  int grey = m.add_material(navy_grey), steel = m.add_material(dark_steel);
  m.add_lathe({0, 0, 0}, {{0.45, 0}, {0.45, 0.12}}, 20, steel);
  m.add_box({-0.4, 0.12, -0.5}, {-0.25, 0.75, 0.35}, grey);  // the cradle's side plates
  m.add_box({0.25, 0.12, -0.5}, {0.4, 0.75, 0.35}, grey);
  m.add_box({-0.65, 0.12, 0.35}, {0.65, 1.05, 0.42}, grey);  // the shield
  // The gunner's footplate, seat and laying wheel on its column.
  m.add_box({0.4, 0.0, -1.0}, {1.0, 0.05, -0.1}, steel);
  m.add_box({0.72, 0.05, -0.86}, {0.8, 0.42, -0.78}, steel);
  m.add_box({0.62, 0.42, -0.98}, {0.9, 0.5, -0.66}, grey);
  m.add_box({0.73, 0.05, -0.22}, {0.79, 0.92, -0.16}, steel);
  m.add_lathe_along({0.76, 0.98, -0.3}, forward, {{0.16, 0}, {0.16, 0.04}}, 10, steel, true);
}

// The part of the barrel that stays when the gun recoils: the cradle sleeve and its trunnions.
void gun_cradle(mesh_builder& m) {
  int grey = m.add_material(navy_grey);
  add_tube(m, {0, 0, 0.3}, {{0.11, 0}, {0.11, 0.6}}, grey, 12);
  m.add_box({-0.25, -0.06, -0.06}, {0.25, 0.06, 0.06}, grey);
}

// The breech and the tube, skinned to the "recoil" bone whose set runs it back and out again.
x_model gun_recoil_model(vec3 breech_lo, vec3 breech_hi, const std::vector<std::array<double, 2>>& tube,
                         double recoil) {
  x_model x;
  x.ticks_per_second = 120;
  x_frame& root = x.add("gun");
  root.add("recoil");
  mesh_builder& m = root.geometry();
  int steel = m.add_material(dark_steel), grey = m.add_material(navy_grey);
  m.add_box(breech_lo, breech_hi, grey);
  add_tube(m, {0, 0, breech_hi.z}, tube, steel);
  root.skin.assign(0, m.vertex_count(), "recoil");
  // At rest until tick 1 (an idle barrel shows tick 0.1), back in 3 ticks, out again slowly.
  x_animation& a = x.add_set("fire").animate("recoil");
  a.positions = {{0, {0, 0, 0}},     {1, {0, 0, 0}},    {4, {0, 0, -recoil}}, {12, {0, 0, -recoil}},
                 {45, {0, 0, -0.1 * recoil}}, {recoil_ticks, {0, 0, 0}}};
  return x;
}

// The gunner seated at the laying wheel, hands on its rim: a posed figure in rigid parts.
x_model gunner_model() {
  x_model x;
  const figure_style style{paint(0.82, 0.62, 0.48), paint(0.3, 0.36, 0.45), paint(0.15, 0.18, 0.28),
                           paint(0.08, 0.08, 0.08), paint(0.4, 0.42, 0.4)};
  x_frame& top = add_figure(x, style, false, "gunner");
  top.transform = translation(gunner_hips);
  figure_pose p;
  p.turn("thigh_l", -1.45).turn("thigh_r", -1.45).turn("shin_l", 1.35).turn("shin_r", 1.35);
  p.turn("spine", -0.15).turn("arm_l", -1.1, 0.15).turn("arm_r", -1.1, -0.15);
  p.turn("forearm_l", -0.35).turn("forearm_r", -0.35);
  set_pose(top, p);
  return x;
}

// A concrete emplacement: a low round wall open to the front, the pedestal in its middle.
void emplacement(mesh_builder& m) {
  int concrete = m.add_material(paint(0.55, 0.54, 0.5));
  const int n = 10;
  const double r0 = 2.0, r1 = 2.4, h = 0.8, gap = 0.6;  // gap: half the opening, radians
  for (int k = 0; k < n; ++k) {
    double a0 = gap + (2 * pi - 2 * gap) * k / n, a1 = gap + (2 * pi - 2 * gap) * (k + 1) / n;
    auto at = [](double r, double a, double y) { return vec3{r * std::sin(a), y, r * std::cos(a)}; };
    vec3 out{std::sin(0.5 * (a0 + a1)), 0, std::cos(0.5 * (a0 + a1))};
    m.add_quad(at(r1, a0, 0), at(r1, a0, h), at(r1, a1, h), at(r1, a1, 0), out, concrete);
    m.add_quad(at(r0, a0, 0), at(r0, a1, 0), at(r0, a1, h), at(r0, a0, h), out * -1.0, concrete);
    m.add_quad(at(r0, a0, h), at(r0, a1, h), at(r1, a1, h), at(r1, a0, h), {0, 1, 0}, concrete);
    // The wall's ends at the opening.
    if (k == 0) m.add_quad(at(r0, a0, 0), at(r0, a0, h), at(r1, a0, h), at(r1, a0, 0), {-std::cos(a0), 0, std::sin(a0)}, concrete);
    if (k == n - 1) m.add_quad(at(r0, a1, 0), at(r1, a1, 0), at(r1, a1, h), at(r0, a1, h), {std::cos(a1), 0, -std::sin(a1)}, concrete);
  }
  m.add_lathe({0, 0, 0}, {{r0, 0}, {r0, 0.05}}, 16, concrete);  // the floor
}

// A broken gun: the mount knocked askew on its pedestal, the barrel torn off and the steel
// scorched; in the base's axes, with the emplacement when the gun stood in one.
mesh_builder gun_wreck(bool emplaced) {
  mesh_builder m;
  if (emplaced) emplacement(m);
  int burnt = m.add_material(paint(0.12, 0.11, 0.1)), grey = m.add_material(paint(0.3, 0.31, 0.32));
  m.add_lathe({0, 0, 0}, {{0.55, 0}, {0.42, 0.1}, {0.32, 0.12}, {0.3, 0.45}}, 12, grey);
  std::size_t first = m.vertex_count();
  m.add_lathe({0, 0, 0}, {{0.45, 0}, {0.45, 0.12}}, 12, burnt);
  m.add_box({-0.4, 0.12, -0.5}, {-0.25, 0.6, 0.35}, burnt);
  m.add_box({0.25, 0.12, -0.5}, {0.4, 0.45, 0.35}, burnt);
  m.add_box({-0.65, 0.12, 0.35}, {0.3, 0.8, 0.42}, burnt);  // what is left of the shield
  m.add_box({-0.2, 0.15, -0.6}, {0.2, 0.5, 0.25}, burnt);   // the breech
  add_tube(m, {0, 0.32, 0.25}, {{0.06, 0}, {0.045, 0.3}, {0.05, 0.55}}, burnt, 8);  // the stump of the tube
  m.apply(rotation_z(0.22) * rotation_x(-0.12) * translation({0.05, 0.4, 0}), first);
  return m;
}

void gun_models(weapon& w) {
  w.turret = gun_turret_at;
  w.barrel = gun_trunnion;
  w.launch = gun_muzzle;
  gun_turret(w.turret_model);
  gun_cradle(w.barrel_model);
  w.barrel_anim = gun_recoil_model({-0.2, -0.18, -0.7}, {0.2, 0.18, 0.3},
                                   {{0.08, 0}, {0.06, 0.4}, {0.045, 0.45}, {0.045, 1.8}, {0.06, 1.82}, {0.06, 1.95}},
                                   gun_recoil);
  w.pilot = gunner_model();
  int brass_mat = w.shell.add_material(brass);
  add_tube(w.shell, {0, 0, -0.1}, {{0.02, 0}, {0.02, 0.13}, {0.012, 0.18}, {0.0, 0.2}}, brass_mat, 10);
}

void deck_pedestal(mesh_builder& m) {
  int grey = m.add_material(navy_grey);
  m.add_lathe({0, 0, 0}, {{0.55, 0}, {0.42, 0.1}, {0.32, 0.12}, {0.3, 0.6}}, 20, grey);
}

// A turret gun: the shared models and ballistics with the mount's own limits and pace, its gunner
// on the mount; ashore it stands in an emplacement.
weapon make_gun(const char* folder, const std::vector<key>& limits, bool emplaced) {
  weapon w;
  w.folder = folder;
  w.keys = gun_keys;
  w.keys.insert(w.keys.end(), limits.begin(), limits.end());
  gun_models(w);
  if (emplaced) emplacement(w.base);
  deck_pedestal(w.base);
  w.broken = gun_wreck(emplaced);
  return w;
}

const std::vector<key> ship_gun_limits = {{"[beta_base_min]", -2.6}, {"[beta_base_max]", 2.6},
                                          {"[gama_base_min]", -0.1}, {"[gama_base_max]", 1.3},
                                          {"[max_engage]", 4000},    {"[reload_time]", 0.5},
                                          {"[max_rounds]", 120},     {"[kill_radius]", 8}};

// The patrol ship's gun with its gunner on the mount.
weapon turret_gun() { return make_gun("turret_gun", ship_gun_limits, false); }

// The crewed gun ashore, guarding the sea off a headland: it engages what comes within 600 m
// inside its arcs on its own, firing every six seconds, so that a start place or a harbour out
// of its reach stays quiet.
weapon coastal_gun() {
  return make_gun("coastal_gun", {{"[beta_base_min]", -1.2},
                                     {"[beta_base_max]", 1.2},
                                     {"[gama_base_min]", -0.05},
                                     {"[gama_base_max]", 1.0},
                                     {"[max_engage]", 600},
                                     {"[reload_time]", 6},
                                     {"[max_rounds]", 40},
                                     {"[kill_radius]", 8}},
                  true);
}

// ---- The launch's deck gun ----

// A 20 mm gun on a low pedestal, laid from the deck: the whole mount stays below the standing
// helmsman's line of sight over the foredeck, and its short breech clears the turret ring at full
// elevation. It trains round to 130 degrees either side, never onto the cockpit behind it.
const vec3 light_turret_at{0, 0.12, 0}, light_trunnion{0, 0.24, 0.02}, light_muzzle{0, 0, 1.32};
constexpr double light_recoil = 0.1;

weapon deck_gun() {
  weapon w;
  w.folder = "deck_gun";
  w.keys = {{"[fixed_rotation]", 0},   {"[fixed_elevation]", 0}, {"[mass]", 0.12},       {"[cross_section]", 0.000314},
            {"[cd0]", 0.3},            {"[launch_vel]", 840},    {"[time_max]", 8},      {"[barrel_fps]", 120},
            {"[beta_base_min]", -2.3}, {"[beta_base_max]", 2.3}, {"[gama_base_min]", -0.1}, {"[gama_base_max]", 1.0},
            {"[max_engage]", 2000},    {"[reload_time]", 0.5},   {"[max_rounds]", 200},  {"[kill_radius]", 5}};
  w.turret = light_turret_at;
  w.barrel = light_trunnion;
  w.launch = light_muzzle;
  int grey = w.base.add_material(navy_grey);
  w.base.add_lathe({0, 0, 0}, {{0.26, 0}, {0.2, 0.04}, {0.1, 0.06}, {0.09, 0.12}}, 16, grey);
  grey = w.turret_model.add_material(navy_grey);
  int steel = w.turret_model.add_material(dark_steel);
  w.turret_model.add_lathe({0, 0, 0}, {{0.16, 0}, {0.16, 0.04}}, 16, steel);  // the training ring
  w.turret_model.add_box({-0.11, 0.04, -0.14}, {-0.08, 0.3, 0.14}, grey);     // the cradle's side plates
  w.turret_model.add_box({0.08, 0.04, -0.14}, {0.11, 0.3, 0.14}, grey);
  w.turret_model.add_box({0.11, 0.08, -0.12}, {0.15, 0.18, -0.02}, steel);    // the elevating hand wheel
  grey = w.barrel_model.add_material(navy_grey);
  add_tube(w.barrel_model, {0, 0, 0.12}, {{0.04, 0}, {0.04, 0.28}}, grey, 12);  // the cradle sleeve
  w.barrel_model.add_box({-0.11, -0.025, -0.025}, {0.11, 0.025, 0.025}, grey);  // the trunnions
  w.barrel_anim = gun_recoil_model({-0.06, -0.06, -0.12}, {0.06, 0.06, 0.12},
                                   {{0.035, 0}, {0.028, 0.3}, {0.02, 0.33}, {0.02, 1.1}, {0.028, 1.12}, {0.028, 1.2}},
                                   light_recoil);
  int brass_mat = w.shell.add_material(brass);
  add_tube(w.shell, {0, 0, -0.06}, {{0.01, 0}, {0.01, 0.08}, {0.006, 0.1}, {0.0, 0.11}}, brass_mat, 8);
  // The wreck: the pedestal, and the mount knocked askew on it with the tube torn off.
  mesh_builder& b = w.broken.emplace();
  int burnt = b.add_material(paint(0.12, 0.11, 0.1)), dark = b.add_material(paint(0.3, 0.31, 0.32));
  b.add_lathe({0, 0, 0}, {{0.26, 0}, {0.2, 0.04}, {0.1, 0.06}, {0.09, 0.12}}, 12, dark);
  std::size_t first = b.vertex_count();
  b.add_lathe({0, 0, 0}, {{0.16, 0}, {0.16, 0.04}}, 12, burnt);
  b.add_box({-0.11, 0.04, -0.14}, {-0.08, 0.22, 0.14}, burnt);
  b.add_box({0.08, 0.04, -0.14}, {0.11, 0.16, 0.14}, burnt);
  b.add_box({-0.06, 0.08, -0.12}, {0.06, 0.2, 0.1}, burnt);  // the breech
  b.apply(rotation_z(0.2) * rotation_x(-0.1) * translation({0.02, 0.12, 0}), first);
  return w;
}

// ---- The other weapons ----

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

// A helicopter's belly tank: its doors let the whole load go at once, a burst of water under
// the tank on every drop.
weapon water_bomb() {
  weapon w;
  w.folder = "water_bomb";
  w.keys = {{"[water_bomb]", 1}, {"[water_width]", 6}, {"[max_rounds]", 10}, {"[reload_time]", 1.5}};
  w.turret = {0, -0.05, 0};
  w.barrel = {0, -0.45, 0};
  w.launch = {0, -0.1, 0};
  int steel = w.base.add_material(dark_steel);
  for (double x : {-0.35, 0.35}) w.base.add_box({x - 0.03, -0.05, -0.5}, {x + 0.03, 0.3, 0.4}, steel);  // the struts
  int red_mat = w.turret_model.add_material(red);
  w.turret_model.add_box({-0.45, -0.45, -0.55}, {0.45, 0, 0.45}, red_mat);  // the tank
  steel = w.barrel_model.add_material(dark_steel);
  w.barrel_model.add_box({-0.42, -0.04, -0.5}, {-0.01, 0, 0.4}, steel);  // the doors
  w.barrel_model.add_box({0.01, -0.04, -0.5}, {0.42, 0, 0.4}, steel);
  steel = w.shell.add_material(dark_steel);
  add_tube(w.shell, {0, 0, -0.05}, {{0.06, 0}, {0.06, 0.1}}, steel, 8);  // the door latch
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
  for (weapon (*make)() : {deck_gun, turret_gun, coastal_gun, missile, bomb, torpedo, laser, flame_thrower, water_cannon,
                           water_drop, water_bomb}) {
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
    if (w.pilot && !write_text(dir + "pilot.x", w.pilot->to_x())) return fail(dir + "pilot.x");
    if (w.barrel_anim && !write_text(dir + "barrel_a.x", w.barrel_anim->to_x())) return fail(dir + "barrel_a.x");
    if (w.broken && !write_text(dir + "broken.x", w.broken->to_x("Broken"))) return fail(dir + "broken.x");
    if (w.flame && !write_argb_dds(dir + "flame.dds", flame.argb, flame.width, flame.height)) return fail("flame.dds");
    if (w.spray && !write_argb_dds(dir + "bsplash.dds", spray.argb, spray.width, spray.height))
      return fail("bsplash.dds");
  }
  return 0;
}
