// The program's physics world: what the element tree asks, answered by the world context (its
// clock block, environment, height and ray queries, status line) and the application's settings
// and pause flag. It reads them live, so it needs no refresh per frame.
#pragma once
#include "vehicle/physics/physics_world.h"

class scene_proxie;
class d3d_app;

class scene_physics_world final : public physics_world {
 public:
  scene_physics_world(scene_proxie& world, d3d_app& app) : world_(world), app_(app) {}

  int sub_steps() const override;
  float sub_step_seconds() const override;
  float real_frame_seconds() const override;
  std::int32_t clock_ms() const override;
  float dampening() const override;
  bool real_effects() const override;
  bool check_collision() const override;
  bool origin_unchanged() const override;
  bool paused() const override;
  float water_level() const override;
  float origin_height() const override;
  vec3 current() const override;
  vec3 wind_at(const vec3& point) const override;
  float wave_surge_at(const vec3& point) const override;
  float terrain_height(float x, float z) const override;
  vec3 terrain_normal(float x, float z) const override;
  float water_height(float x, float z) const override;
  bool object_height_at(float x, float z, float& height, const float* top) override;
  bool find_deck_under(float x, float z, float& height, bool mark) override;
  vec3 deck_velocity_at(float x, float z) const override;
  bool ray_hit_vehicles(const vec3& direction, const vec3& origin, float& distance) override;
  bool ray_hit_height_maps(const vec3& direction, const vec3& origin, float& distance) override;
  vec3 last_hit_normal() const override;
  vec3 last_hit_velocity() const override;
  element* last_hit_root() const override;
  vec3 frame_position(const frame& node) const override;
  vec3 frame_velocity(const frame& node) const override;
  void set_status(std::string_view text) override;

 private:
  scene_proxie& world_;
  d3d_app& app_;
};

// The program's instance (defined with the globals); g_physics_world points at it.
extern scene_physics_world g_scene_physics_world;
