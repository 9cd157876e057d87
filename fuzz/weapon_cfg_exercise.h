// What the weapon.cfg fuzz target and its corpus test run on one input: the reader, then the
// weapon built under an owner from what it read, aimed at a target, slewed, fired and stepped for
// two seconds over the world's flat ground, its impact predicted, and disabled.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "effects/weapon.h"
#include "scene_graph/frame.h"

namespace weapon_cfg_fuzz {

inline void exercise(const std::vector<std::uint8_t>& bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  frame owner, target;
  owner.set_position(0, 20, 0);
  target.set_position(40, 5, 300);
  weapon w;
  w.name = "fuzz";
  w.parse_cfg(text, "weapon.cfg");
  if (!w.build(&owner)) return;
  w.target.reset(&target);
  w.aim();
  for (int i = 0; i < 3; ++i) w.slew();
  w.target_in_arcs(&target);
  float best = 0.5f;
  w.select_target(&target, &best);
  w.fire();
  for (int i = 0; i < 120; ++i) w.update();
  w.predict_impact();
  w.disable();
}

}  // namespace weapon_cfg_fuzz
