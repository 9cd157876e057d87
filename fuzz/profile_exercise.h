// What the profile fuzz target runs on one input, shared with the corpus test: the bytes are read
// as a thrust profile onto a boat's root, every row must come out a usable number, and the
// profiled water propeller then runs a few sub-steps at throttles across the rows; the same bytes
// read as the performance chart loads them leave every point usable too.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "../tests/support/fake_physics_world.h"
#include "vehicle/physics/element.h"
#include "vehicle/physics/thrust_profile.h"

namespace profile_fuzz {

inline void exercise(const std::vector<std::uint8_t>& bytes) {
  element root;
  root.kind = element_kind::body;
  for (int i = 0; i < element::profile_rows; ++i) root.profile_thrust[i] = 1;
  // fmemopen refuses an empty buffer: an empty input reads as one empty line, which gives the
  // same missing rows.
  std::vector<std::uint8_t> copy = bytes;
  if (copy.empty()) copy.push_back('\n');
  std::FILE* in = fmemopen(copy.data(), copy.size(), "rb");
  if (!in) return;
  root.read_profile(in, "fuzz.csv");
  std::fclose(in);
  if (!root.has_profile) std::abort();
  for (int i = 0; i < element::profile_rows; ++i)
    if (!std::isfinite(root.profile_thrust[i]) || std::fabs(root.profile_thrust[i]) > 10 ||
        !std::isfinite(root.profile_speed[i]) || std::fabs(root.profile_speed[i]) > 10)
      std::abort();

  // The chart's load: the same rows onto its 21 points.
  thrust_profile chart;
  chart.reset();
  if (std::FILE* again = fmemopen(copy.data(), copy.size(), "rb")) {
    read_thrust_profile(again, "fuzz.csv", chart);
    std::fclose(again);
  }
  for (int i = 0; i < thrust_profile::points; ++i)
    if (!std::isfinite(chart.throttle[i]) || std::fabs(chart.throttle[i]) > thrust_profile::limit ||
        !std::isfinite(chart.efficiency[i]) || std::fabs(chart.efficiency[i]) > thrust_profile::limit)
      std::abort();

  fake_physics_world w;
  w.sea_level = 10;
  element* motor = root.add_child(element_kind::motor, "motor");
  motor->motor_type = motor_kind::boat;
  motor->engine_on = true;
  root.update_world();
  for (int i = 0; i <= 20; ++i) {
    motor->throttle = -1 + 0.1f * static_cast<float>(i);
    root.step(w);
    if (!std::isfinite(motor->thrust)) std::abort();
  }
}

}  // namespace profile_fuzz
