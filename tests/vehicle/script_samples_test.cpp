// The bundled sample scripts, each run to its end on its kind of vehicle in the script fixture's
// flat world, with a trace of the command each frame ran: every one of the 33 commands runs in
// some sample, and each shows its effect on the vehicle or in the recorded operations while it
// is the current command. The world's part is played between frames by a small mover: it lifts
// a take-off, carries the vehicle onto the place a command flies to and on past it, sets a
// landing down and stops it, lays a broken wreck to rest, lands the ejected pilot and, for the
// interceptor, keeps a target ahead and counts a hit for each shot (the weapons do that in the
// program).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/script_fixture.h"

namespace {

class ScriptSamples : public script_test {
 protected:
  void TearDown() override {
    if (v->ejector) v->delete_ejector();
    script_test::TearDown();
  }
  void load_sample(const char* file) {
    std::ifstream in(std::filesystem::path(QUELMAR_RUNTIME_DIR) / "scripts" / file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    load(text);
  }
  vec3 world_of(float lon, float lat) const {
    float x = 0, z = 0;
    g_scene_proxie.geo_to_world(lon, lat, x, z);
    return {x, v->mass_frame->get_y(), z};
  }
  void put(const vec3& at) {
    v->mass_frame->set_position(at.x, at.y, at.z);
    v->mass_frame->update_world();
  }

  // What the world does to the vehicle before the next frame, by the command running now.
  void move(std::uint32_t op) {
    switch (op) {
      case script::op_takeoff: v->height_above_surface = 40; break;
      case script::op_navigate: {
        // Onto the place, then 30 m on past it: within reach (50 m) and going away.
        const vec3 target = world_of(s->target_lon, s->target_lat);
        const vec3 at = v->mass_frame->get_position();
        put(length(vec3{target.x - at.x, 0, target.z - at.z}) > 1 ? target : target + vec3{30, 0, 0});
        // A bomb run steers the bombs' fall: they would land where the vehicle is.
        for (auto& st : stations_) {
          st->has_impact = true;
          st->impact = v->mass_frame->get_position();
        }
        break;
      }
      case script::op_land:
        if (s->state >= 2 && s->state <= 5) {
          put(world_of(s->pattern_lon[s->state - 1], s->pattern_lat[s->state - 1]));
        } else if (s->state == 6) {
          v->on_ground = 1;
          v->speed = 0;
        }
        break;
      case script::op_break:
        if (s->state == 1 && v->root_element) v->root_element->broken = v->root_element->frozen = true;
        break;
      case script::op_eject:
        if (v->ejector) v->delete_ejector();
        break;
      case script::op_random:
      case script::op_engage:
        if (target_) {
          const vec3 at = v->mass_frame->get_position();
          target_->mass_frame->set_position(at.x, at.y, at.z + 300);
          target_->mass_frame->update_world();
        }
        break;
      default: break;
    }
    if (v->root_element && s->current < s->command_count && s->opcodes[s->current] != script::op_break &&
        s->opcodes[s->current] != script::op_eject)
      v->root_element->broken = v->root_element->frozen = false;  // the respawn's new body
  }

  // Runs the loaded sample until it ends or restarts, at most `limit` frames; for each opcode,
  // whether it ran and whether `effect` held after one of its frames.
  void run(int limit, const std::function<bool(std::uint32_t, std::size_t)>& effect) {
    for (int frame = 0; frame < limit && s->current < s->command_count; ++frame) {
      const std::uint32_t op = s->opcodes[s->current];
      const std::size_t calls_before = calls_.size();
      const int shots_before = s->shots;
      s->step(*v);
      g_scene_proxie.now_ms += 1000;
      ran_[op] = true;
      if (effect(op, calls_before)) shown_[op] = true;
      s->kills += s->shots - shots_before;  // every shot a hit
      if (op == script::op_restart) return;
      move(s->current < s->command_count ? s->opcodes[s->current] : 0);
    }
  }
  // Whether an operation named `prefix` was recorded since `from`.
  bool called(std::size_t from, const std::string& prefix) const {
    for (std::size_t i = from; i < calls_.size(); ++i)
      if (calls_[i].rfind(prefix, 0) == 0) return true;
    return false;
  }

  vehicle* target_ = nullptr;
  std::array<bool, script::last_opcode + 1> ran_{}, shown_{};
};

TEST_F(ScriptSamples, EachSampleRunsToItsEndAndEveryCommandShowsItsEffect) {
  give_root();
  // The route's marks a and b, 2 km north and 2 km east.
  v->wpt_count = 2;
  v->wpt_east[0] = 0, v->wpt_north[0] = 2;
  v->wpt_east[1] = 2, v->wpt_north[1] = 0;
  v->ref_speed = 25;
  v->fuel = v->fuel_time = 1000;
  const auto effect = [this](std::uint32_t op, std::size_t from) {
    const std::string status = s->status;
    switch (op) {
      case script::op_takeoff: return status == "Take Off" && v->gear_down == 1 && v->takeoff_push == 1;
      case script::op_engage: return s->engage_on && s->engage_kind == 3;
      case script::op_disengage: return !s->engage_on;
      case script::op_until:
        return s->until_distance > 0 || s->until_time > 0 || s->until_kills > 0 || s->until_fuel > 0;
      case script::op_done: return s->until_distance == 0 && s->until_time == 0 && s->until_kills == 0 && s->until_fuel == 0;
      case script::op_navigate: return s->nav_mode > 0;
      case script::op_bomb: return status == "Bombing" && called(from, "fire");
      case script::op_land: return status == "Stopped";
      case script::op_turn: return status == "Turning Left";
      case script::op_stay: return v->parking_brake == 1 && v->engine_on == 0;
      case script::op_refuel: return v->fuel == v->fuel_time;
      case script::op_break: return called(from, "crash 3");
      case script::op_repair: return called(from, "reset_physics");
      case script::op_eject: return called(from, "eject_pilot");
      case script::op_lights: return v->cockpit_light == 1;
      case script::op_horn: return v->horn_on == 1;
      case script::op_engine: return v->engine_on == (s->params[s->current - 1][0] == 1 ? 1 : 0);
      case script::op_restart: return s->current == 0;
      case script::op_print: {
        const std::string& line = g_scene_proxie.status_text;
        return line.find("Shifting berth") != std::string::npos || line.find("Patrol turning") != std::string::npos;
      }
      case script::op_verbal: return s->verbal;
      case script::op_random: return s->shots > 0 && s->kills >= 2;
      case script::op_respawn: return called(from, "set_position");
      case script::op_anchor: return called(from, "drop_anchor") || called(from, "toggle_dock_or_hook");
      case script::op_dock: return called(from, "reapply_dock_state");
      case script::op_wait:
        // Holding: still at the wait, its timer set to its minutes and not yet run out.
        return s->current < s->command_count && s->opcodes[s->current] == script::op_wait &&
               s->until_time == s->params[s->current][0] * 60 && s->elapsed > 0 && s->elapsed <= s->until_time;
      case script::op_moveto: return called(from, "set_position at rest");
      case script::op_moveby: return called(from, "set_position");
      case script::op_thrusters: return v->bow_thruster == 0.5f && v->stern_thruster == -0.5f;
      case script::op_gear: return v->gear_down == 0;
      case script::op_parachute: return called(from, "deploy_parachute 0");
      case script::op_animation: return v->animation_on[0] == 1;
      case script::op_door: return v->doors_open == 1;
      case script::op_fold: return v->folding_on == 1;
      default: return false;
    }
  };

  struct sample {
    const char* file;
    std::int32_t type;
    int frames;  // at most
  };
  const sample samples[] = {{"chores.txt", vehicle_type::boat, 500},
                            {"patrol.txt", vehicle_type::boat, 5000},
                            {"circuit.txt", vehicle_type::airplane, 2000},
                            {"bomb_run.txt", vehicle_type::airplane, 2000},
                            {"interceptor.txt", vehicle_type::airplane, 2000}};
  for (const sample& smp : samples) {
    SCOPED_TRACE(smp.file);
    s->reset();
    v->type = smp.type;
    v->on_ground = v->in_water = 0;
    v->speed = 100;  // distances grow 100 m a frame
    v->station_count = 0;
    table_.resize(1);
    target_ = nullptr;
    if (std::string(smp.file) == "bomb_run.txt") {
      station().bomb = true;
      station().bomb = true;
    }
    if (std::string(smp.file) == "interceptor.txt") {
      station().automatic = true;
      target_ = &other("bandit", {0, 0, 300});
    }
    put({0, 0, 0});
    load_sample(smp.file);
    const std::int32_t start = g_scene_proxie.now_ms;
    run(smp.frames, effect);
    EXPECT_TRUE(s->current >= s->command_count || s->current == 0)
        << "stuck at command " << s->current << " (" << s->opcodes[s->current] << "), status " << s->status;
    if (std::string(smp.file) == "patrol.txt") {
      EXPECT_GE(g_scene_proxie.now_ms - start, 3600 * 1000) << "an hour at anchor";
    }
  }
  for (std::uint32_t op = 1; op <= script::last_opcode; ++op) {
    EXPECT_TRUE(ran_[op]) << "opcode " << op << " never ran";
    EXPECT_TRUE(shown_[op]) << "opcode " << op << " ran without its effect";
  }
}

}  // namespace
