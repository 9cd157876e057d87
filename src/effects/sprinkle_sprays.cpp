// The hull sprays: pairs of quads thrown up from the water on both sides of a moving hull.
#include <algorithm>
#include <cmath>

#include "effects/sprinkle.h"
#include "platform/random.h"
#include "world/scene_proxie.h"

namespace {

constexpr int max_sub_steps = 10;
constexpr float emit_speed = 2.5f;  // m/s through the water; at or below it nothing is thrown

float unit() { return static_cast<float>(rand15()) / static_cast<float>(random15::max_value); }
float signed_unit() { return 1.0f - 2.0f * unit(); }

}  // namespace

void sprinkle::update_spray() {
  if (!in_view) {
    count = 0;
    return;
  }
  count = std::clamp(count, 0, spray_capacity);
  // The life lost per sub-step divides by the size: a spray without one has nothing to show.
  if (!(size > 0) || !std::isfinite(size)) {
    count = 0;
    return;
  }
  scene_proxie& w = g_scene_proxie;
  const float S = w.sim_seconds;
  const bool bow = kind == sprinkle_kind::bow_spray;
  const float G = bow ? 9.81f : 0.25f * 9.81f;

  const vec3 C{w.current_x, 0, w.current_z};
  const vec3 V = vec3{get_velocity_x(), get_velocity_y(), get_velocity_z()} - C;
  speed = length(V);

  const float h0 = spacing * size / std::max(speed, 1.0f);
  // A spacing of 0 (or a step that is not a number) takes the most sub-steps.
  const float wanted = h0 > 0 ? S / h0 : static_cast<float>(max_sub_steps);
  const int n = std::isfinite(wanted) && wanted < max_sub_steps - 1 ? static_cast<int>(std::max(wanted, 0.0f)) + 1
                                                                     : max_sub_steps;
  const float h = S / static_cast<float>(n);
  const float g = G * h, lost = fade_rate * h / size;
  const vec3 W = h * C;

  vec3 P = get_position();
  if (bow) P += forward_offset * get_forward();
  float water = 0;
  w.water_height(P.x, P.z, water);
  P.y = bow ? water : water - 0.5f * size;

  vec3 Rh{world.m[0][0], 0, world.m[0][2]};
  const float across = length(Rh);
  // A node lying on its side has no level right axis; its sprays then leave along x.
  Rh = across > 1e-6f ? (1 / across) * Rh : vec3{1, 0, 0};

  auto move = [&](const vec3& drift) {
    for (int j = 0; j < count; ++j) {
      const auto k = static_cast<std::size_t>(j);
      velocity[k].y -= g;
      const vec3 d = h * velocity[k];
      velocity[k] -= 2 * d;
      position2[k] += d + drift;
      life[k] -= lost;
    }
    if (life[static_cast<std::size_t>(std::max(count - 1, 0))] < 0)
      count = std::max(count - 1, 0);
    else
      count = std::min(count + 1, spray_capacity);
  };

  for (int step = 0; step < n; ++step) {
    if (!(emitting && speed > emit_speed)) {
      move({0, 0, 0});
      continue;
    }
    move(W);
    for (std::size_t j = static_cast<std::size_t>(count); j-- > 0;) {
      position2[j + 2] = position2[j], velocity[j + 2] = velocity[j];
      life[j + 2] = life[j], radius[j + 2] = radius[j];
    }
    const float s1 = signed_unit(), s2 = signed_unit(), s3 = signed_unit();
    const vec3 B = P + 0.25f * size * vec3{s3, s2 + 1, s1};
    const float start_life = fade_rate * alpha_gain;
    for (std::size_t side = 0; side < 2; ++side) {
      const float sign = side == 0 ? 1.0f : -1.0f;
      radius[side] = (0.5f + unit()) * size;
      position2[side] = B + sign * 0.5f * emitter_gap * Rh;
      velocity[side] = vec3{0, radius[side], 0} + (bow ? sign * speed : 0.0f) * Rh;
      life[side] = start_life;
    }
    P += h * V;
  }
}
