// What the element tree asks of the world: the clock block's sub-steps, the settings the laws read,
// the heights, normals, wind and water under a point, the decks and ray tests that find other
// vehicles and objects, and the status line. The tree reaches the world only through this, so a
// test drives it with a fake and the same inputs give the same tree. The program fills it from the
// world context (scene_physics_world); heights are in world coordinates, origin offset subtracted.
#pragma once
#include <cstdint>
#include <string_view>

#include "platform/math.h"

class element;
class frame;

class physics_world {
 public:
  physics_world() = default;
  physics_world(const physics_world&) = delete;
  physics_world& operator=(const physics_world&) = delete;
  virtual ~physics_world() = default;

  // ---- the clock block, fixed once per frame
  // Sub-steps of this frame and the length of each (seconds; at most 10 ms unless the frame rate
  // bounds the count).
  virtual int sub_steps() const = 0;
  virtual float sub_step_seconds() const = 0;
  // The smoothed real seconds per frame (not scaled by the simulation rate).
  virtual float real_frame_seconds() const = 0;
  // The world time in milliseconds.
  virtual std::int32_t clock_ms() const = 0;

  // ---- settings and flags
  virtual float dampening() const = 0;        // angular damping of the root, 1/s
  virtual bool real_effects() const = 0;      // rotor inflow and torque reaction
  virtual bool check_collision() const = 0;   // bumpers test the object height maps
  virtual bool origin_unchanged() const = 0;  // no floating-origin shift this frame
  virtual bool paused() const = 0;            // the simulation is paused

  // ---- the medium
  virtual float water_level() const = 0;    // still water, tide included, altitude (m)
  virtual float origin_height() const = 0;  // world y + this = altitude
  virtual vec3 current() const = 0;         // water current, horizontal (y is 0), m/s
  virtual vec3 wind_at(const vec3& point) const = 0;
  // The waves' surge at a point just under them (0 elsewhere): hydrofoils take the surface's own
  // rise as the water's vertical speed, no faster than this.
  virtual float wave_surge_at(const vec3& point) const = 0;

  // ---- surfaces under a point
  virtual float terrain_height(float x, float z) const = 0;
  virtual vec3 terrain_normal(float x, float z) const = 0;
  // The water surface, waves and tide included.
  virtual float water_height(float x, float z) const = 0;
  // Raises `height` to an object top under (x, z) that is higher (tops above `top` plus the
  // bridge clearance ignored when given); true when raised. No normal: see last_hit_normal.
  virtual bool object_height_at(float x, float z, float& height, const float* top) = 0;
  // Another vehicle's deck under (x, z): raises `height` to it when higher, remembers the deck
  // for deck_velocity_at and, with `mark`, marks its vehicle touched; true when one was found.
  virtual bool find_deck_under(float x, float z, float& height, bool mark) = 0;
  virtual vec3 deck_velocity_at(float x, float z) const = 0;

  // ---- ray tests; a hit leaves the scratch values below
  // Against every other vehicle's hull; distance along the ray from the origin.
  virtual bool ray_hit_vehicles(const vec3& direction, const vec3& origin, float& distance) = 0;
  // Against the object height maps.
  virtual bool ray_hit_height_maps(const vec3& direction, const vec3& origin, float& distance) = 0;
  virtual vec3 last_hit_normal() const = 0;
  virtual vec3 last_hit_velocity() const = 0;
  virtual element* last_hit_root() const = 0;

  // ---- scene nodes a cable is fixed to
  virtual vec3 frame_position(const frame& node) const = 0;
  // Its displacement over the last frame divided by the simulated frame time.
  virtual vec3 frame_velocity(const frame& node) const = 0;

  // ---- messages
  virtual void set_status(std::string_view text) = 0;
};

// The program's world, set at start-up; null until then (a body node then does not step).
extern physics_world* g_physics_world;
