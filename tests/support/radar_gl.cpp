/*
 * Puts the world into the state the radar's drawing tests need and takes it back out. Call
 * set_aside() before drawing, load_sweep() as well when the sweep is wanted, and restore() at the
 * end. Each of the first two records in its own flag that it ran, so restore() undoes just what
 * was done and does nothing when called again.
 */
#include "support/radar_gl.h"

#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "platform/resources.h"
#include "support/gl_fixture.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

void radar_gl_world::set_aside() {
  scene_proxie& w = g_scene_proxie;
  scene_ = g_nav_scene;
  table_ = w.vehicle_table;
  g_nav_scene = {};
  w.vehicle_table = nullptr;
  w.create_render_targets();
  set_aside_ = true;
}

void radar_gl_world::load_sweep() {
  scene_proxie& w = g_scene_proxie;
  // The slot order here fixes what clutter_[0] and clutter_[1] hold; restore() relies on sea
  // first, rain second.
  const int slots[2] = {texture_slot::clutter_sea, texture_slot::clutter_rain};
  for (int i = 0; i < 2; ++i) {
    clutter_[i] = w.global_textures[slots[i]];
    w.global_textures[slots[i]] = solid_texture(0x00000000);
  }
  // Set before the assertion, which leaves the function on failure: restore() then still puts the
  // clutter textures back.
  sweep_ = true;
  std::string errors;
  ASSERT_EQ(g_app.device->create_pixel_shader(platform::resource_text("shaders/radar.frag"), w.radar_pixel_shader, &errors),
            gfx::ok)
      << errors;
}

void radar_gl_world::restore() {
  scene_proxie& w = g_scene_proxie;
  if (sweep_) {
    w.radar_pixel_shader.reset();
    w.global_textures[texture_slot::clutter_sea] = clutter_[0];
    w.global_textures[texture_slot::clutter_rain] = clutter_[1];
    sweep_ = false;
  }
  if (set_aside_) {
    w.release_render_targets();
    w.vehicle_table = table_;
    g_nav_scene = scene_;
    set_aside_ = false;
  }
}

void draw_level_square(float x1, float z1, float x2, float z2, float y) {
  gfx::device& d = *g_app.device;
  d.set_transform(gfx::ts::world, mat4::identity());
  d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
  d.set_texture(0, nullptr);
  gfx::material opaque;  // as the scene's materials: blending and the alpha test keep it
  opaque.diffuse = opaque.ambient = {1, 1, 1, 1};
  d.set_material(opaque);
  d.set_vertex_shader(nullptr);
  d.set_pixel_shader(nullptr);
  d.set_fvf(gfx::fvf::xyz);
  // Corners run in zigzag order, as a strip needs: the first three make one triangle, the last
  // three the other.
  const vec3 corners[4] = {{x1, y, z1}, {x2, y, z1}, {x1, y, z2}, {x2, y, z2}};
  d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, corners, sizeof(vec3));
}
