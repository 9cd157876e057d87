/*
 * Steps a floating box under gravity, buoyancy and ground contact by changing the node's local
 * matrix. frame_move samples water and ground under the hull, then runs one of simulate,
 * rest_on_ground or fall, with water taking precedence over ground. These share the heave velocity
 * and the pitch and roll rates, so motion carries over when the hull passes from one state to
 * another. The result is checked for finite numbers before the world matrix is rebuilt and the
 * children step.
 */
#include "effects/floater.h"

#include <algorithm>
#include <cmath>

#include "effects/effect_node.h"
#include "world/scene_proxie.h"

namespace {

constexpr float gravity = 9.81f;
constexpr float water_density = 1000;  // kg per cubic metre
constexpr float max_buoyancy = 50;     // m/s^2

void blend_half(float& value, float sample) { value = 0.5f * (value + sample); }

// One step of rate' = push - drag x rate, with the drag taken at the step's end: however long the
// step or fast the turn, the damping brings the rate toward rest and never past it (the plain
// step flips and grows the rate once drag x dt passes 2, a 4 rad/s roll at 10 frames a second).
float damped(float rate, float push, float drag, float dt) { return (rate + push * dt) / (1 + drag * dt); }

bool finite_matrix(const mat4& m) {
  for (const auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

floater::floater() {
  type = type_floater;
  set_name("floater");
}

floater::~floater() { frame::release_children(); }

// Runs once, from the first sample_hull; later changes to the box, mass or rest depth have no
// effect until dimensions_computed is cleared. For a 4 x 10 box with rest depth 1 and no given
// mass, immersion is 1, mass 40000, heave_factor 9.81 and stiffness 392400.
void floater::compute_dimensions() {
  width = std::max(1.0f, box_max.x - box_min.x);
  length = std::max(1.0f, box_max.z - box_min.z);
  if (use_mass) {
    immersion = std::max(0.5f, rest_depth);
    immersion = std::max(immersion, mass / (water_density * width * length));
    // The cap comes last and wins over the 0.5 floor: a mass of 20000 on a 4 x 10 box with rest
    // depth 1 gives 1, cut to 0.6. As width is at least 1, immersion stays at 0.15 or more and can
    // be divided by.
    immersion = std::min(immersion, 0.15f * width);
  } else {
    immersion = std::max(0.5f, rest_depth);
    mass = water_density * immersion * width * length;
  }
  heave_factor = gravity / immersion;
  stiffness = mass * heave_factor;
  // Equals the whole mass placed half a length from the centre, (length / 2) squared times mass;
  // roll does the same with the width.
  pitch_inertia = 0.25f * mass * length * length;
  roll_inertia = 0.25f * mass * width * width;
  dimensions_computed = true;
}

void floater::sample_hull() {
  // The depth is made positive before the dimensions read it: a negative one would otherwise
  // size the hull as 0.5 m deep for good.
  rest_depth = std::fabs(rest_depth);
  if (!dimensions_computed) compute_dimensions();
  const float corner_x[4] = {box_min.x, box_max.x, box_max.x, box_min.x};
  const float corner_z[4] = {box_min.z, box_min.z, box_max.z, box_max.z};
  scene_proxie& w = g_scene_proxie;
  for (int i = 0; i < 4; ++i) {
    local_to_world(hull[static_cast<std::size_t>(i)], {corner_x[i], 0, corner_z[i]});
    const vec3& p = hull[static_cast<std::size_t>(i)];
    w.terrain_height(p.x, p.z, hull_ground[static_cast<std::size_t>(i)]);
    w.water_height(p.x, p.z, hull_water[static_cast<std::size_t>(i)]);
  }
  const auto& y = hull;
  const auto& t = hull_ground;
  const auto& h = hull_water;
  // Comparing sums of two corners compares their averages, so an end can count as grounded or wet
  // with one of its corners clear.
  ground_front = t[2] + t[3] > y[2].y + y[3].y;
  ground_back = t[0] + t[1] > y[0].y + y[1].y;
  on_ground = ground_front || ground_back;
  wet_front = h[2] + h[3] > y[2].y + y[3].y;
  wet_back = h[0] + h[1] > y[0].y + y[1].y;
  in_water = wet_front || wet_back;
  // world.m[1][1] is the upright share of the node's y axis: 1 when level, 0 when lying on its
  // side, where no righting moment is left.
  restoring = 0.25f * std::fabs(world.m[1][1]) * stiffness;
  max_depth = 6 * immersion + rest_depth;
}

void floater::turn(float dt) {
  // Multiplying on the left turns about the node's own axes, and leaves the translation row as it
  // was.
  local = mat4::rotation_z(roll_rate * dt) * mat4::rotation_x(pitch_rate * dt) * local;
}

void floater::heave(float buoyancy, float dt) {
  const float before = heave_velocity;
  heave_velocity = damped(heave_velocity, buoyancy, heave_damping, dt);
  // Without elapsed time there is no velocity change to divide, so the acceleration comes straight
  // from the forces.
  heave_acceleration = dt > 0 ? (heave_velocity - before) / dt : buoyancy - heave_damping * before;
  local.m[3][1] += heave_velocity * dt;
}

void floater::fall() {
  const float dt = g_scene_proxie.frame_seconds;
  heave_velocity -= gravity * dt;
  local.m[3][1] += heave_velocity * dt;
  // Nothing rights the hull in the air; the drag of 2 just lets its turning die away.
  pitch_rate = damped(pitch_rate, 0, 2, dt);
  roll_rate = damped(roll_rate, 0, 2, dt);
  turn(dt);
}

void floater::rest_on_ground() {
  const float dt = g_scene_proxie.frame_seconds;
  float mean = 0;
  float p[4];
  for (int i = 0; i < 4; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The mean keeps corners that hang above the ground as negative values, while the tilt below
    // counts them as 0, so a free corner is not pulled down.
    mean += hull_ground[k] - hull[k].y;
    p[i] = std::clamp(hull_ground[k] - hull[k].y, 0.0f, max_depth);
  }
  mean *= 0.25f;
  const float right = 0.5f * (p[1] + p[2]), left = 0.5f * (p[0] + p[3]);
  const float front = 0.5f * (p[2] + p[3]), back = 0.5f * (p[0] + p[1]);
  // The ground pushes up and never pulls: with a mean of 0 or less the push is 0 and the heave
  // velocity decays by its damping.
  heave(std::clamp(heave_factor * mean, 0.0f, max_buoyancy), dt);
  pitch_rate = damped(pitch_rate, restoring * (back - front) * length / pitch_inertia,
                      pitch_damping * std::fabs(pitch_rate), dt);
  roll_rate = damped(roll_rate, restoring * (right - left) * width / roll_inertia, roll_damping * std::fabs(roll_rate), dt);
  turn(dt);
}

void floater::simulate() {
  const float dt = g_scene_proxie.frame_seconds;
  scene_proxie& w = g_scene_proxie;
  for (int i = 0; i < 4; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // In shallows the water is taken as at least rest_depth above the ground, so the hull settles
    // with its origin no lower than the ground. With ground at -0.5, rest depth 1 and water at 0,
    // the level used is 0.5 and the origin rests at -0.5.
    hull_water[k] = std::max(hull_water[k], hull_ground[k] + rest_depth);
  }
  float right, left, front, back;
  if (use_mass) {
    local_to_world(sides[0], {box_min.x, 0, 0});
    local_to_world(sides[1], {box_max.x, 0, 0});
    float water_sum = 0, height_sum = 0;
    for (int i = 0; i < 2; ++i) {
      const auto k = static_cast<std::size_t>(i);
      w.water_height(sides[k].x, sides[k].z, side_water[k]);
      w.terrain_height(sides[k].x, sides[k].z, side_ground[k]);
      side_water[k] = std::max(side_water[k], side_ground[k]);
      water_sum += side_water[k];
      height_sum += sides[k].y;
    }
    for (int i = 0; i < 4; ++i) {
      water_sum += hull_water[static_cast<std::size_t>(i)];
      height_sum += hull[static_cast<std::size_t>(i)].y;
    }
    // Zero at the rest depth, positive when too deep. Half of the old value is kept per step
    // whatever dt is: a hull 0.4 too deep after a mean of 0 gives 0.2.
    blend_half(mean_immersion, (water_sum - height_sum) / 6 - rest_depth);
    for (int i = 0; i < 6; ++i) {
      const float water = i < 4 ? hull_water[static_cast<std::size_t>(i)] : side_water[static_cast<std::size_t>(i - 4)];
      const float height = i < 4 ? hull[static_cast<std::size_t>(i)].y : sides[static_cast<std::size_t>(i - 4)].y;
      blend_half(point_immersion[static_cast<std::size_t>(i)], std::clamp(water - height, 0.0f, max_depth));
    }
    const auto& p = point_immersion;
    // Points 4 and 5 are the left and right side points. They lie at z = 0 and so take no part in
    // the front and back averages.
    right = (p[1] + p[2] + p[5]) / 3, left = (p[0] + p[3] + p[4]) / 3;
    front = 0.5f * (p[2] + p[3]), back = 0.5f * (p[0] + p[1]);
  } else {
    float water_sum = 0, height_sum = 0;
    for (int i = 0; i < 4; ++i) {
      const auto k = static_cast<std::size_t>(i);
      water_sum += hull_water[k];
      height_sum += hull[k].y;
    }
    blend_half(mean_immersion, (water_sum - height_sum) / 4 - rest_depth);
    for (int i = 0; i < 4; ++i) {
      const auto k = static_cast<std::size_t>(i);
      blend_half(point_immersion[k], std::clamp(hull_water[k] - hull[k].y, 0.0f, max_depth));
    }
    const auto& p = point_immersion;
    right = 0.5f * (p[1] + p[2]), left = 0.5f * (p[0] + p[3]);
    front = 0.5f * (p[2] + p[3]), back = 0.5f * (p[0] + p[1]);
  }
  // Gravity is already in this push: a hull raised by its full immersion above rest gets -9.81.
  heave(std::clamp(heave_factor * mean_immersion, -max_buoyancy, max_buoyancy), dt);
  // Full six-point mode damps the rates with a linear part too; the four-corner mode only
  // quadratically, and turns about the parent's x axis alone.
  const float linear = use_mass ? 0.2f : 0.0f;
  pitch_rate = damped(pitch_rate, 0.5f * restoring * (back - front) * length / pitch_inertia,
                      pitch_damping * std::fabs(pitch_rate) + linear, dt);
  roll_rate = damped(roll_rate, 0.5f * restoring * (right - left) * width / roll_inertia,
                     roll_damping * std::fabs(roll_rate) + linear, dt);
  if (use_mass) {
    turn(dt);
  } else {
    const vec3 at{local.m[3][0], local.m[3][1], local.m[3][2]};
    // Multiplying on the right would also swing the position around the parent's origin, so it is
    // saved before and put back after.
    local = local * mat4::rotation_x(pitch_rate * dt);
    local.m[3][0] = at.x, local.m[3][1] = at.y, local.m[3][2] = at.z;
  }
}

void floater::frame_move() {
  if (enabled) {
    // Saved before the step as the pose keep_finite returns to; a broken matrix does not replace
    // the last good one.
    if (finite_matrix(local)) settled_local_ = local;
    sample_hull();
    if (in_water)
      simulate();
    else if (on_ground)
      rest_on_ground();
    else
      fall();
    // Has to come before update_world, or a broken pose would reach the world matrix and the next
    // hull sample.
    keep_finite();
    update_world();
  }
  frame::frame_move();
  if (child_count > 0 && children[0]) children[0]->show_box = show_box;
}

void floater::keep_finite() {
  const bool rates = std::isfinite(heave_velocity) && std::isfinite(pitch_rate) && std::isfinite(roll_rate);
  bool smoothed = std::isfinite(mean_immersion);
  for (float p : point_immersion) smoothed = smoothed && std::isfinite(p);
  if (rates && smoothed && finite_matrix(local)) return;
  // A step that left no number (a world query that answered none, a state gone wild) starts the
  // floater again at rest where it stood before the step.
  local = settled_local_;
  heave_velocity = heave_acceleration = pitch_rate = roll_rate = 0;
  // The smoothed values are cleared too, since averaging with one that is not a number would give
  // the same again in every later step.
  mean_immersion = 0;
  point_immersion.fill(0);
}

bool create_floater(frame* parent, floater*& out) { return create_owned_node(parent, out); }
