// What the vehicle script fuzz target runs on one input, shared with the corpus test: the bytes
// are loaded as a script file, and what comes out must be a script the executor can run safely:
// counts within the record, known opcodes, finite parameters, print commands naming stored texts.
// Then the script is fast-forwarded to its middle and stepped on a bare vehicle (no other
// modules, no scene), which must keep its command index in the script and its set points finite.
// One vehicle record (1.5 MB with its histories) serves every input, put back before each to
// what a fresh record holds in every field the script or this harness writes: making and
// clearing a new one for each input held the fuzzer to some 60 inputs a second.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "scene_graph/frame.h"
#include "vehicle/script.h"
#include "vehicle/vehicle.h"
#include "world/scene_proxie.h"

namespace script_fuzz {

// The bare vehicle and its fresh twin, made once.
struct bare_vehicles {
  std::unique_ptr<vehicle> used = std::make_unique<vehicle>();
  std::unique_ptr<const vehicle> fresh = std::make_unique<vehicle>();
  std::unique_ptr<script> s = std::make_unique<script>();
  bare_vehicles() {
    create_frame(nullptr, used->mass_frame, "mass_frame");
    create_frame(used->mass_frame, used->body_frame, "body_frame");
  }
  // Every field the script's commands, their step and this harness write, as a fresh record
  // holds it; the frames back at the origin.
  vehicle& reset() {
    vehicle& v = *used;
    const vehicle& f = *fresh;
#define QUELMAR_FRESH(field) v.field = f.field
    QUELMAR_FRESH(auto_pilot), QUELMAR_FRESH(ap_flags), QUELMAR_FRESH(ap_heading), QUELMAR_FRESH(ap_speed);
    std::copy(std::begin(f.animation_on), std::end(f.animation_on), std::begin(v.animation_on));
    QUELMAR_FRESH(bow_thruster), QUELMAR_FRESH(stern_thruster), QUELMAR_FRESH(brake);
    QUELMAR_FRESH(cockpit_light), QUELMAR_FRESH(docked), QUELMAR_FRESH(doors_open), QUELMAR_FRESH(pdoors_open);
    QUELMAR_FRESH(engage_mode), QUELMAR_FRESH(engage_target_alt), QUELMAR_FRESH(engage_target_bank);
    QUELMAR_FRESH(engage_target_dist), QUELMAR_FRESH(engine_on), QUELMAR_FRESH(flaps), QUELMAR_FRESH(folding_on);
    QUELMAR_FRESH(gear_down), QUELMAR_FRESH(horn_on), QUELMAR_FRESH(horn_until), QUELMAR_FRESH(parachute_deployed);
    QUELMAR_FRESH(parking_brake), QUELMAR_FRESH(rudder), QUELMAR_FRESH(rudder_set), QUELMAR_FRESH(spoilers);
    QUELMAR_FRESH(station_selected), QUELMAR_FRESH(stick_x), QUELMAR_FRESH(stick_x_set), QUELMAR_FRESH(stick_y);
    QUELMAR_FRESH(stick_y_set), QUELMAR_FRESH(sweeps_open), QUELMAR_FRESH(takeoff_push), QUELMAR_FRESH(throttle);
    QUELMAR_FRESH(throttle_set), QUELMAR_FRESH(thrusters_set), QUELMAR_FRESH(selected_control);
    QUELMAR_FRESH(control_is_switch), QUELMAR_FRESH(fuel), QUELMAR_FRESH(speed), QUELMAR_FRESH(turn_rate);
    QUELMAR_FRESH(height_above_surface);
#undef QUELMAR_FRESH
    std::memcpy(v.ap_state, f.ap_state, sizeof v.ap_state);
    std::memcpy(v.light_on, f.light_on, sizeof v.light_on);
    v.mass_frame->set_position(0, 0, 0);
    v.body_frame->set_position(0, 0, 0);
    return v;
  }
};

inline void exercise(const std::vector<std::uint8_t>& bytes) {
  // Made once and never destroyed: the program's globals it reaches may be gone at exit.
  static bare_vehicles& bare = *new bare_vehicles;
  script* s = bare.s.get();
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
  vehicle* v = &bare.reset();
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
