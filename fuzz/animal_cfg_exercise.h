// One animal.cfg through its reader; every value must come out inside its range.
#pragma once
#include <cmath>
#include <cstdint>
#include <string_view>

#include "scenery/animal_config.h"

namespace animal_cfg_fuzz {

inline void exercise(const std::uint8_t* data, std::size_t size) {
  animal_config c;
  parse_animal_config(std::string_view(reinterpret_cast<const char*>(data), size), c, "fuzz");
  for (float v : {c.fps, c.min_vel, c.max_vel, c.homing_constant, c.min_angle_flap, c.min_alt, c.max_alt, c.rmax,
                  c.rmin, c.scale, c.change_time, c.loiter_prob})
    if (!std::isfinite(v) || std::fabs(v) > 100000) __builtin_trap();
  if (c.scale <= 0 || c.loiter_prob < 0 || c.loiter_prob > 1) __builtin_trap();
}

}  // namespace animal_cfg_fuzz
