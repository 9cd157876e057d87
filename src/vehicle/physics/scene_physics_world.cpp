/*
 * Answers the element tree's questions by forwarding each one to the world context or, for
 * settings and the pause flag, to the application. Queries that write through a reference get a
 * local start value here, so the tree receives plain return values. Ray tests leave their hit
 * details in the world context, where the last_hit calls pick them up afterwards.
 */
#include "vehicle/physics/scene_physics_world.h"

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

int scene_physics_world::sub_steps() const { return world_.sub_steps; }
float scene_physics_world::sub_step_seconds() const { return world_.sub_step_seconds; }
float scene_physics_world::real_frame_seconds() const { return world_.frame_seconds.load(); }
std::int32_t scene_physics_world::clock_ms() const { return world_.now_ms; }
float scene_physics_world::dampening() const { return world_.dampening; }
bool scene_physics_world::real_effects() const { return app_.real_effects; }
bool scene_physics_world::check_collision() const { return app_.check_collision; }
bool scene_physics_world::origin_unchanged() const { return world_.origin_unchanged; }
bool scene_physics_world::paused() const { return app_.paused; }
float scene_physics_world::water_level() const { return world_.water_level; }
float scene_physics_world::origin_height() const { return world_.origin_y; }
vec3 scene_physics_world::current() const { return {world_.current_x, 0, world_.current_z}; }

vec3 scene_physics_world::wind_at(const vec3& p) const {
  vec3 wind{0, 0, 0};
  return world_.wind_at(wind, p.x, p.y, p.z);
}

float scene_physics_world::wave_surge_at(const vec3& p) const { return world_.wave_surge_at(p.x, p.y, p.z); }

// The query's own result is dropped: the height comes back through h, and a query that leaves h
// alone yields 0.
float scene_physics_world::terrain_height(float x, float z) const {
  float h = 0;
  world_.terrain_height(x, z, h);
  return h;
}

// Starts from straight up, so a query that writes nothing still yields a unit normal, that of
// level ground.
vec3 scene_physics_world::terrain_normal(float x, float z) const {
  vec3 n{0, 1, 0};
  world_.terrain_normal(x, z, n);
  return n;
}

float scene_physics_world::water_height(float x, float z) const {
  float h = 0;
  world_.water_height(x, z, h);
  return h;
}

// The caller's height goes in as the floor to beat and comes out raised, so it must hold a real
// height beforehand.
bool scene_physics_world::object_height_at(float x, float z, float& height, const float* top) {
  return world_.object_height_at(x, z, height, top);
}

bool scene_physics_world::find_deck_under(float x, float z, float& height, bool mark) {
  return world_.find_deck_under(x, z, height, mark ? 1 : 0);
}

vec3 scene_physics_world::deck_velocity_at(float x, float z) const { return world_.deck_velocity_at(x, z); }

bool scene_physics_world::ray_hit_vehicles(const vec3& direction, const vec3& origin, float& distance) {
  return world_.ray_hit_vehicles(direction, origin, distance);
}

// The hit byte is scratch that ends here; the caller gets only the result and the distance.
bool scene_physics_world::ray_hit_height_maps(const vec3& direction, const vec3& origin, float& distance) {
  std::uint8_t hit = 0;
  return world_.ray_hit_height_maps(direction, origin, distance, hit);
}

// These three read shared values that a later hit replaces, so take them before casting the next
// ray.
vec3 scene_physics_world::last_hit_normal() const { return world_.hit_normal; }
vec3 scene_physics_world::last_hit_velocity() const { return world_.hit_velocity; }
element* scene_physics_world::last_hit_root() const { return world_.hit_element; }
vec3 scene_physics_world::frame_position(const frame& node) const { return node.get_position(); }

vec3 scene_physics_world::frame_velocity(const frame& node) const {
  return {node.get_velocity_x(), node.get_velocity_y(), node.get_velocity_z()};
}

// The element step passes a view of a local buffer, so the text must not be kept as a view.
void scene_physics_world::set_status(std::string_view text) { world_.status_text = text; }
