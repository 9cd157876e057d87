// The test track's world: flat ground beside still water, a steady wind, and a clock of fixed
// 10 ms sub-steps that only the track moves on. West of x = 0 is land; east of it the sea, deep
// enough for a submarine. No objects, no decks, no other vehicles.
//
// While a track_world exists it is the program's physics world and the world context answers
// with its ground, water, wind and clock; everything it changes in the program's globals (and the
// working folder) comes back when it goes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/math.h"
#include "vehicle/physics/physics_world.h"

namespace track {

class track_world final : public physics_world {
 public:
  static constexpr float land_height = 2;    // the ground west of x = 0, altitude (m)
  static constexpr float sea_bed = -200;     // east of it
  static constexpr float sea_level = 0;      // still water
  static constexpr int steps_per_frame = 2;  // of 10 ms
  static constexpr float step_seconds = 0.01f;
  static constexpr float frame_seconds = steps_per_frame * step_seconds;
  static constexpr std::int32_t start_ms = 100000;

  // Works in `folder`, which holds "vehicles"; see entered().
  explicit track_world(const std::string& folder);
  ~track_world() override;
  track_world(const track_world&) = delete;
  track_world& operator=(const track_world&) = delete;

  // The wind the air moves with, m/s in world axes.
  void set_wind(const vec3& wind);
  // The clock moves on by one frame.
  void advance();
  float seconds() const { return static_cast<float>(now_ - start_ms) / 1000.0f; }
  // Whether the folder became the working folder (else nothing should be loaded).
  bool entered() const { return entered_; }
  // Times the tree had to be set upright again, and the status texts shown.
  int refreshes() const { return refreshes_; }
  const std::string& last_status() const { return status_; }

  static float ground_at(float x) { return x < 0 ? land_height : sea_bed; }
  // A ridge across the land, running east-west: `height` above the land at its crest on z =
  // `crest_z`, falling as a squared cosine to the land `half_width` north and south of it. A
  // height of 0 takes it away.
  void set_ridge(float crest_z, float height, float half_width = 1000);
  // Whether a rotor's torque turns the body it drives (the "[real_effects]" setting); off at first.
  void set_real_effects(bool on);
  // The ground at a point, the ridge included.
  float ground(float x, float z) const;

  // ---- physics_world
  int sub_steps() const override { return steps_per_frame; }
  float sub_step_seconds() const override { return step_seconds; }
  float real_frame_seconds() const override { return frame_seconds; }
  std::int32_t clock_ms() const override { return now_; }
  float dampening() const override { return 0.1f; }
  bool real_effects() const override { return real_effects_; }
  bool check_collision() const override { return true; }
  bool origin_unchanged() const override { return true; }
  bool paused() const override { return false; }
  float water_level() const override { return sea_level; }
  float origin_height() const override { return 0; }
  vec3 current() const override { return {0, 0, 0}; }
  vec3 wind_at(const vec3&) const override { return wind_; }
  float wave_surge_at(const vec3&) const override { return 0; }
  float terrain_height(float x, float z) const override { return ground(x, z); }
  vec3 terrain_normal(float, float) const override { return {0, 1, 0}; }
  float water_height(float, float) const override { return sea_level; }
  bool object_height_at(float, float, float&, const float*) override { return false; }
  bool find_deck_under(float, float, float&, bool) override { return false; }
  vec3 deck_velocity_at(float, float) const override { return {0, 0, 0}; }
  bool ray_hit_vehicles(const vec3&, const vec3&, float&) override { return false; }
  bool ray_hit_height_maps(const vec3&, const vec3&, float&) override { return false; }
  vec3 last_hit_normal() const override { return {0, 1, 0}; }
  vec3 last_hit_velocity() const override { return {0, 0, 0}; }
  element* last_hit_root() const override { return nullptr; }
  vec3 frame_position(const frame& node) const override;
  vec3 frame_velocity(const frame&) const override { return {0, 0, 0}; }
  void set_status(std::string_view text) override;

 private:
  void publish_clock();

  std::int32_t now_ = start_ms;
  bool entered_ = false;
  vec3 wind_{0, 0, 0};
  float ridge_z_ = 0, ridge_height_ = 0, ridge_half_width_ = 1000;
  bool real_effects_ = false;
  int refreshes_ = 0;
  std::string status_;
  // What the world changed, put back by the destructor.
  struct saved_globals;
  std::unique_ptr<saved_globals> saved_;
  std::string folder_;  // the working folder before
};

}  // namespace track
