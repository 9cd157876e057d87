// What the vehicle script fuzz target runs on one input, shared with the corpus test: the bytes
// are loaded as a script file, and what comes out must be a script the executor can run safely:
// counts within the record, known opcodes, finite parameters, print commands naming stored texts.
// Then the script is fast-forwarded to its middle and stepped on a bare vehicle (no other
// modules, no scene), which must keep its command index in the script and its set points finite.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "scene_graph/frame.h"
#include "vehicle/script.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

namespace script_fuzz {

inline void exercise(const std::vector<std::uint8_t>& bytes) {
  auto s = std::make_unique<script>();
  s->load_text("fuzz.txt", std::string(bytes.begin(), bytes.end()));
  if (s->command_count < 0 || s->command_count > script::max_commands) std::abort();
  if (s->print_count < 0 || s->print_count > script::max_prints) std::abort();
  for (int i = 0; i < s->print_count; ++i)
    if (!std::memchr(s->print_texts[i], 0, script::text_size)) std::abort();
  for (int i = 0; i < script::max_commands; ++i) {
    const std::uint32_t op = s->opcodes[i];
    if (i < s->command_count ? op < 1 || op > script::last_opcode : op != 0) std::abort();
    for (float p : s->params[i])
      if (!std::isfinite(p) || std::fabs(p) > 1e7f) std::abort();
    if (op == script::op_print && !(s->params[i][0] >= 0 && s->params[i][0] < static_cast<float>(s->print_count)))
      std::abort();
  }

  const script_vehicle_operations saved_ops = g_script_vehicle_operations;
  const script_world saved_world = g_script_world;
  const std::string saved_status = g_scene_proxie.status_text;
  g_script_vehicle_operations = {};
  g_script_world = {};
  auto v = std::make_unique<vehicle>();
  create_frame(nullptr, v->mass_frame, "mass_frame");
  create_frame(v->mass_frame, v->body_frame, "body_frame");
  const int middle = s->command_count / 2;
  s->fast_forward(*v, middle);
  if (s->current != middle) std::abort();
  for (int i = 0; i < 300 && s->current < s->command_count; ++i) {
    s->step(*v);
    if (s->current < 0 || s->current > s->command_count || !std::isfinite(v->ap_heading) ||
        !std::isfinite(v->ap_speed) || !std::memchr(s->status, 0, script::text_size))
      std::abort();
    // Moving and turning, so that distances and turns add up.
    v->speed = 50;
    v->turn_rate = 0.5f;
    v->height_above_surface = static_cast<float>(i);
  }
  g_script_vehicle_operations = saved_ops;
  g_script_world = saved_world;
  g_scene_proxie.status_text = saved_status;
}

}  // namespace script_fuzz
