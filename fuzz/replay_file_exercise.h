// What the replay file fuzz target runs on one input, shared with the corpus test: the bytes are
// taken as a replay file of the vehicle "tug"; a file that is taken must leave every count in
// its buffer and every value a number, then plays for a while at several rates, is trimmed at a
// place the input picks, and plays on. The pose must stay a number throughout.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "../tests/support/vehicle_frames.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/replay/replay_file.h"
#include "world/scene_proxie.h"

namespace replay_file_fuzz {

inline void check(bool holds) {
  if (!holds) std::abort();
}

inline void check_pose(const vehicle& v) {
  const vec3 p = v.mass_frame->get_position();
  check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
  check(std::isfinite(v.heading) && std::isfinite(v.pitch) && std::isfinite(v.bank) && std::isfinite(v.speed));
}

inline void play(vehicle& v, int frames, float sim_seconds) {
  const float saved = g_scene_proxie.sim_seconds;
  g_scene_proxie.sim_seconds = sim_seconds;
  for (int i = 0; i < frames; ++i) {
    v.play_replay();
    check_pose(v);
    check(v.replay_index >= 0 && v.replay_index < std::max(v.replay_count, 1));
  }
  g_scene_proxie.sim_seconds = saved;
}

inline void exercise(const std::vector<std::uint8_t>& bytes) {
  vehicle v;
  give_frames(v);
  std::snprintf(v.name, sizeof v.name, "%s", "tug");
  const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!take_replay_file(v, data, "replays/fuzz.rep")) {
    check(v.replay_count == 0 && !v.replay_playing);
    return;
  }
  for (const std::int32_t n : {v.replay_count, v.track_count, v.long_track_count})
    check(n >= 0 && n <= vehicle::history_size);
  for (int i = 0; i < v.replay_count; ++i) check(replay_record_finite(v.replay[i]));
  play(v, 40, 0.01f);
  play(v, 40, 0.5f);
  // Trimmed before or after a record the input picks (its last byte).
  const int pick = bytes.empty() ? 0 : bytes.back();
  v.replay_index = v.replay_count > 0 ? pick % v.replay_count : 0;
  v.trim_replay(pick % 2 == 0);
  for (const std::int32_t n : {v.replay_count, v.track_count, v.long_track_count})
    check(n >= 0 && n <= vehicle::history_size);
  v.replay_loaded = 1;
  play(v, 40, 0.05f);
}

}  // namespace replay_file_fuzz
