// What the scene graph asks of the world context: the clock, the camera, the floating origin,
// the heights below a point, the scratch state of the hit tests, the shared draw resources and the
// designer's marks. The world context derives from this and fills it in; the program points
// g_graph_world at it before anything runs. Until then (and in tests of the graph alone) a blank
// world answers: the sea bed at outside_depth under still water at water_level.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/input_world.h"
#include "platform/gfx/device.h"
#include "platform/gfx/light.h"
#include "platform/math.h"
#include "scene_graph/scene_effects.h"

class frame;

// Which subsets a draw takes (graph_world::subset_filter).
namespace subsets {
enum : int {
  all = 0,          // every subset
  opaque = 1,       // the opaque ones (alpha 1)
  transparent = 2,  // the semi-transparent ones
};
}  // namespace subsets

// Slots of the global texture table, numbered as the program's tables number them.
namespace texture_slot {
enum : int {
  sun = 98,
  white = 99,
  yellow = 100,
  green = 101,
  magenta = 102,
  bumps = 103,
  first_wave = 104,  // 32 frames of the animated water bumps, 104 to 135
  free_camera_overlay = 136,
  radar_screen = 137,
  free_camera_overlay_2 = 138,
  colour_ramp = 140,
  clutter_sea = 141,
  clutter_rain = 142,
  kelvin_1 = 143,
  kelvin_2 = 144,
  reflection_cube = 145,
  dense = 146,
  world_map = 147,
  scenery_map = 148,
  head_up_panel = 149,
  status_panel = 150,
  attitude_panel = 151,
  first_gdi = 152,  // the status panels' font, pens and brushes, 152 to 157
  status_font = 152,
  white_brush = 153,
  black_pen = 154,
  white_pen = 155,
  brown_brush = 156,
  blue_brush = 157,
  count = 158,
};
}  // namespace texture_slot

struct graph_world : input_world {
  graph_world() = default;
  graph_world(const graph_world&) = delete;
  graph_world& operator=(const graph_world&) = delete;
  virtual ~graph_world() = default;

  static constexpr int first_global_texture = texture_slot::sun;
  static constexpr int global_texture_slots = texture_slot::count;  // numbered 98 to 157

  // ---- clock
  float sim_seconds = 0.1f;  // simulated seconds of this frame
  int frame_count = 0;

  // ---- environment the heights and the level of detail read
  float water_level = 0;
  float outside_depth = -100;
  float fog_air = 10000;
  float fog_sea = 50;
  float fog_max = 150000;  // view distance above the low fog layer
  float fog_alt = 1000;    // absolute top of the low fog layer
  float far_distance = 150000;
  float max_objects_dist = 7000;
  float array_complexity = 0.5f;
  bool night = false;
  float fog_color[3] = {0, 0.5f, 1};
  float water_light_color[3] = {1, 1, 1};
  std::atomic<float> wind_speed{5.0f};  // m/s; the sea's wave worker reads it
  float wind_x = 0;
  float wind_z = 5;
  float wave_drift_x = 0;
  float wave_drift_z = 0;
  float current_x = 0;
  float current_z = 0;
  float dense_distance = 100;
  float dense_alt = 100;
  int wave_frame = 0;               // 0..31, the animated water bump frame
  gfx::light* sky_light = nullptr;  // set by the sky

  // ---- camera and floating origin
  float camera_height_above_surface = 0;
  float camera_altitude = 0;  // world y plus origin_y
  float camera_height_above_water = 0;
  bool camera_above_water = false;
  float origin_x = 0;  // floating origin: world position of the rendered origin
  float origin_y = 0;
  float origin_z = 0;
  bool origin_unchanged = false;
  vec3 origin_shift{0, 0, 0};
  // Into the active camera, set together with the angles of input_world.
  float* camera_aspect = nullptr;
  float* camera_pitch = nullptr;
  float* camera_heading = nullptr;
  float* camera_roll = nullptr;
  mat4* camera_projection_near = nullptr;
  mat4* camera_projection_far = nullptr;
  mat4* camera_pitch_matrix = nullptr;
  mat4* camera_heading_matrix = nullptr;
  mat4* camera_orientation = nullptr;
  mat4* camera_view = nullptr;
  mat4* camera_projection = nullptr;
  mat4* camera_world = nullptr;  // row 3 is the camera position
  mat4* camera_rotation = nullptr;
  frame* main_camera = nullptr;  // the world's camera, set while it exists

  // ---- scratch state of the hit tests and the draws
  int subset_filter = subsets::all;
  bool pick_nearest = false;      // ray tests keep the nearest hit instead of the first
  float pick_distance = 1000000;  // nearest hit of the running ray test
  float hit_radius = 2;           // margin of the point tests
  vec3 hit_normal{0, 1, 0};
  // Design mode: 0 off; the low byte the edit tool (1 Move X, 2 Move Y, 4 Move Z, 8 Rotate,
  // 16 Scale), 0x100 a click picks objects, 0x200 on without a button pressed.
  std::int32_t design_tool = 0;
  std::string status_text;  // short result texts for the user; the status line shows them

  // ---- shadow and sonar matrices
  mat4 shadow_view_projection[4];
  mat4 shadow_view[4];
  vec3 shadow_centre[4] = {};
  // The shadow map being drawn whose light box leaves out the casters wholly outside it (they
  // would be clipped anyway); -1 outside such a pass.
  int shadow_box = -1;
  mat4 sonar_projection = mat4::identity();
  mat4 sonar_view = mat4::identity();

  // ---- shared draw resources
  mat4 overlay_world = mat4::identity();
  mat4 bump_transform = mat4::identity();
  gfx::material white_material;
  gfx::material glass_material;
  gfx::material bright_material;
  std::array<gfx::texture_ptr, global_texture_slots> global_textures;
  ::mesh_effect mesh_effect;
  // The stand-alone programs (null when the program carries no such source; binding null
  // falls back to the fixed-function pipeline).
  gfx::shader_ptr objects_vertex_shader, objects_plain_vertex_shader, sky_vertex_shader, glow_vertex_shader,
      sonar_vertex_shader;
  gfx::shader_ptr objects_pixel_shader, objects_plain_pixel_shader, sky_pixel_shader, glow_pixel_shader,
      sonar_pixel_shader, hud_pixel_shader, night_vision_pixel_shader, chart_pixel_shader, radar_pixel_shader,
      sonar_window_pixel_shader, sonar_window_plain_pixel_shader;
  // A slot of the render-target table: impostor render-to-surface objects (0 to 2), height-map
  // surfaces (3, 4) and render-target textures (5 to 23).
  struct render_target_slot {
    gfx::render_to_surface_ptr rts;
    gfx::surface_ptr surface;
    gfx::texture_ptr texture;
    explicit operator bool() const { return rts || surface || texture; }
    void reset() {
      rts.reset();
      surface.reset();
      texture.reset();
    }
  };
  static constexpr int render_target_count = 24;
  std::array<render_target_slot, render_target_count> render_targets;

  // ---- heights below a point, in rendered coordinates (the origin offset subtracted)
  // What the terrain and the sea answer; each installs its own when it exists, tests fakes.
  std::function<float(float x, float z)> terrain_query;
  std::function<float(float x, float z)> water_query;
  std::function<float(float x, float z, float lowering)> terrain_lowered_query;
  std::function<bool(float x, float z, float& ground, const float* ceiling)> object_height_query;
  std::function<bool(float x, float z, float& ground, std::uint8_t flags)> deck_query;
  // Until the terrain and the sea answer, the world is empty: the sea bed at outside_depth and
  // still water at water_level.
  void terrain_height(float x, float z, float& height) const;
  void water_height(float x, float z, float& height) const;
  // The terrain height where levelled ground (runways) is lowered by `lowering`, so that objects
  // scattered there sink out of sight; the plain terrain height until the terrain answers.
  void terrain_height_lowered(float x, float z, float& height, float lowering) const;
  // Raise `ground` to an object top below `ceiling` (null: any) or to a vehicle deck under
  // (x, z); true when raised.
  bool object_height_at(float x, float z, float& ground, const float* ceiling) const;
  // The same with the height optional: without it, whether any object lies under the point.
  bool object_height_at(float x, float z, float* height, const float* reference) const;
  std::function<bool(float x, float z)> object_cover_query;
  bool find_deck_under(float x, float z, float& ground, std::uint8_t flags) const;
  // View distance for an object at height y seen from the camera: across the water surface in
  // the refraction pass or with the view under water, else across the top of the low fog.
  float visibility_at_height(float y) const;

  // ---- floating origin
  // Moves every part of the scene by (dx, dy, dz) (the negated origin move); the scene fills it.
  std::function<void(float dx, float dy, float dz)> shift_scene;
  // Moves the origin offset by the vector and the whole scene by the opposite one; false, and
  // nothing moved, while no scene has filled shift_scene (a shift of the offset alone would
  // tear the world from its nodes).
  bool move_origin(float dx, float dy, float dz);
  // The node's position in the main camera's coordinates and its velocity relative to the
  // camera in the camera's axes; zero for a null node or without a camera.
  void camera_relative_motion(frame* node, vec3& position, vec3& velocity) const;

  // ---- designer's marks
  // Box edges in the current world transform, then a line from its origin down (or up) to
  // y = -height in world space.
  void draw_box_outline(const vec3& lower, const vec3& upper, float height, std::uint32_t argb) const;
  void draw_origin_cross(float size, std::uint32_t argb) const;
  // Adds the node to the designer's selection when its position lies inside the pick window.
  virtual void pick_if_in_window(frame*) {}

  // ---- impostor texture pool
  // A holder's claim on a pool slot. The pool is emptied on a device reset and its slots go to
  // new holders, so a claim names the slot and the fill it was given: a stale claim reads no
  // texture and frees nothing, and its holder allocates again.
  struct pool_claim {
    int slot = -1;
    std::uint64_t serial = 0;
  };
  // A texture made in the first empty pool slot; an empty claim when all are taken or the
  // creation failed (the slot then stays free).
  virtual pool_claim alloc_pool_texture() { return {}; }
  // The claimed texture; null when the claim is empty or stale.
  virtual gfx::texture_ptr pool_texture(const pool_claim&) const { return nullptr; }
  // Empties the claimed slot when the claim is still its own; clears the claim either way.
  virtual void free_pool_texture(pool_claim& claim) { claim = {}; }
};

extern graph_world* g_graph_world;
