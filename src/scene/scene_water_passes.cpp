// The water passes: the reflection and refraction pictures the water shader reads, the two scene
// passes they draw (the world clipped at the water plane, and the sea bottom with caustics), and
// the shore and wake picture of the sea.
#include <initializer_list>
#include <utility>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_passes.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Places in the render-target table.
constexpr int reflection_target = 5, refraction_target = 6, shore_wake_target = 12;
// Objects farther than this are left out of the water passes.
constexpr float water_objects_dist = 1000;

void run(const std::function<void()>& step) {
  if (step) step();
}

}  // namespace

void scene::render_reflection_texture() {
  scene_proxie& w = g_scene_proxie;
  scene_passes::state_guard guard;
  const bool drawn = scene_passes::render_into(w.render_targets[reflection_target].texture, w.screen_rts, [&] {
    set_fog_and_light(w.camera_above_water);
    g_app.set_default_render_states(false);
    main_camera.set_view_projection(false);
    g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, g_app.clear_color, 1.0f, 0);
    if (w.camera_above_water)
      render_clipped_pass(true);
    else
      render_caustics_pass(true);
  });
  // The mirrored view drew with the other winding.
  if (drawn) g_app.set_cull_ccw();
}

void scene::render_refraction_texture() {
  scene_proxie& w = g_scene_proxie;
  scene_passes::state_guard guard;
  scene_passes::render_into(w.render_targets[refraction_target].texture, w.screen_rts, [&] {
    main_camera.set_view_projection(true);
    // What lies beyond the surface, in the fog of that side.
    set_fog_and_light(!w.camera_above_water);
    g_app.set_default_render_states(true);
    g_app.device->clear(gfx::clear_target | gfx::clear_zbuffer, g_app.clear_color, 1.0f, 0);
    if (w.camera_above_water)
      render_caustics_pass(false);
    else
      render_clipped_pass(false);
  });
}

void scene::render_clipped_pass(bool reflect) {
  gfx::device* d = g_app.device.get();
  if (!d) return;
  scene_proxie& w = g_scene_proxie;
  scene_passes::state_guard guard;  // also takes clip plane 0 off again
  if (water_steps.sky) water_steps.sky(!reflect);

  // The water plane keeps what lies above the surface; turned over, what lies below. The kept
  // half is the one reflected, or the one seen through the surface.
  const float side = reflect == w.camera_above_water ? 1.0f : -1.0f;
  const float water_plane[4] = {0, side, 0, side * (w.origin_y - w.water_level)};
  d->set_clip_plane(0, water_plane);
  d->set_render_state(gfx::rs::clip_plane_enable, 1);

  run(water_steps.terrain_tiles);
  run(draw_steps.clouds);
  if (!terrain.use_objects_in_ref) return;
  w.max_objects_dist = water_objects_dist;
  g_app.refraction_pass = !reflect;
  g_app.reflection_pass = reflect;
  auto list = [this](frame* node) {
    if (draw_steps.list) draw_steps.list(node);
  };
  for (frame* n : {anchors, objects, roads, runways}) list(n);
  if (g_vehicle_operations.render_for_water)
    for (int i = 0; i < vehicle_count && i < max_vehicles; ++i)
      if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) g_vehicle_operations.render_for_water(*v);
  list(transps);
  list(effects);
}

void scene::render_caustics_pass(bool reflect) {
  scene_proxie& w = g_scene_proxie;
  scene_passes::state_guard guard;
  run(draw_steps.bottom);
  if (!terrain.use_objects_in_ref) return;
  // The caustics' pixel program throws away what lies above the water; the water plane drops it
  // before it is shaded (a hull seen from its own deck would otherwise fill the picture).
  if (gfx::device* d = g_app.device.get()) {
    const float below_water[4] = {0, -1, 0, w.water_level - w.origin_y};
    d->set_clip_plane(0, below_water);
    d->set_render_state(gfx::rs::clip_plane_enable, 1);
  }
  w.max_objects_dist = water_objects_dist;
  g_app.render_pass = draw_pass::caustics;
  g_app.refraction_pass = true;
  set_caustics_params();
  auto list = [this](frame* node) {
    if (draw_steps.list) draw_steps.list(node);
  };
  for (frame* n : {anchors, objects, roads, runways}) list(n);
  if (reflect) {
    list(managed);
  } else if (g_vehicle_operations.render_for_water) {
    for (int i = 0; i < vehicle_count && i < max_vehicles; ++i)
      if (vehicle* v = vehicles[static_cast<std::size_t>(i)]) g_vehicle_operations.render_for_water(*v);
  }
  list(transps);
  list(effects);
}

void scene::render_shore_wake_texture() {
  scene_proxie& w = g_scene_proxie;
  scene_passes::state_guard guard;
  scene_passes::render_into(w.render_targets[shore_wake_target].texture, w.instrument_rts, [&] {
    gfx::device& d = *g_app.device;
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0, 1.0f, 0);
    d.set_transform(gfx::ts::view, main_camera.view_matrix(true));
    d.set_transform(gfx::ts::projection, main_camera.projection);
    if (w.camera_above_water) run(water_steps.shores);
    // The wakes lie flat on the water: drawn whatever the culling says, and without fog.
    g_app.no_culling = true;
    d.set_render_state(gfx::rs::fog_enable, 0);
    const bool offscreen = std::exchange(g_app.offscreen_pass, true);  // the wakes draw only here then
    for (int i = 0; i < vehicle_count && i < max_vehicles; ++i)
      if (vehicle* v = vehicles[static_cast<std::size_t>(i)]; v && v->wake_frame)
        v->wake_frame->render_type(frame::type_wake);
    g_app.offscreen_pass = offscreen;
    d.set_render_state(gfx::rs::fog_enable, 1);
  });
}
