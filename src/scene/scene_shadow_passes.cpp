// The shadow maps (the single map of the under-water pass and the three cascades of the main
// pass) and the picture of the current vehicle's view camera.
#include <cstddef>
#include <initializer_list>

#include "app/d3d_app.h"
#include "scene/scene.h"
#include "scene/scene_passes.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int first_shadow_target = 18;  // render targets 18 to 21: cascades 0..2, single map 3
constexpr int single_shadow_map = 3;
constexpr int vehicle_camera_target = 15;
// Casters just outside the light's box still throw their shadow into it.
constexpr float shadow_caster_margin = 256;
constexpr float camera_objects_dist = 1024;
// Vehicles farther from the view camera are left out of its picture.
constexpr float camera_vehicle_dist = 1000;

void run(const std::function<void()>& step) {
  if (step) step();
}

}  // namespace

void scene::link_shadow_pass_steps() {
  pass_steps.terrain_depth = [this] { terrain.draw_tiles_simple(false); };
  pass_steps.terrain_camera_texture = [this] { terrain.draw_tiles_camera_texture(false); };
  pass_steps.water_plain = [this](bool waves) { terrain.render_water_plain(waves); };
  frame_steps.shadow_pass = [this] { render_shadow_pass(); };
}

// ---------------------------------------------------------------- shadow maps

void scene::render_shadow_map(int map) {
  if (map < 0 || map > single_shadow_map || !g_app.device) return;
  scene_proxie& w = g_scene_proxie;
  gfx::device& d = *g_app.device;
  const gfx::texture_ptr& target = w.render_targets[static_cast<std::size_t>(first_shadow_target + map)].texture;
  scene_passes::state_guard guard;
  scene_passes::render_into(target, w.shadow_rts, [&] {
    // The colour is cleared after the land below; a clear of it here would be overwritten.
    d.clear(gfx::clear_zbuffer, 0, 1.0f, 0);
    d.set_transform(gfx::ts::view, w.shadow_view[map]);
    d.set_transform(gfx::ts::projection, w.shadow_view_projection[map]);
    // The land only hides what lies behind it: its colour is wiped, its depth stays.
    run(pass_steps.terrain_depth);
    d.clear(gfx::clear_target, 0, 1.0f, 0);
    if (w.mesh_effect.effect) w.mesh_effect.effect->set_technique("PrepareShadow");
    w.max_objects_dist = w.shadow_extent + shadow_caster_margin;
    g_app.render_pass = draw_pass::shadow_map;
    w.shadow_box = map;
    // Sprites, arrays and decals turn to the light instead of the camera.
    const float pitch = shadow_light[0], heading = shadow_light[1];
    const mat4 pitch_rotation = mat4::rotation_x(-pitch), heading_rotation = mat4::rotation_y(heading);
    if (w.camera_pitch_matrix) *w.camera_pitch_matrix = pitch_rotation;
    if (w.camera_heading_matrix) *w.camera_heading_matrix = heading_rotation;
    if (w.camera_orientation) *w.camera_orientation = pitch_rotation * heading_rotation;

    auto lists = [this](std::initializer_list<frame*> nodes) {
      for (frame* n : nodes)
        if (draw_steps.list) draw_steps.list(n);
    };
    if (map == single_shadow_map) {
      g_app.always_in_view = true;
      lists({anchors, objects, managed, transps, effects});
    } else if (w.below_shadow_altitude) {
      lists({anchors, objects, managed, effects, transps});
    } else if (current_vehicle && current_vehicle->body_frame) {
      lists({current_vehicle->body_frame});
    }
    w.shadow_box = -1;
  });
}

void scene::render_shadow_pass() { render_shadow_map(single_shadow_map); }

void scene::render_cascade_shadow_pass(int i) {
  if (i < 0 || i >= single_shadow_map) return;
  render_shadow_map(i);
}

void scene::render_shadow_cascades() {
  if (!g_scene_proxie.below_shadow_altitude && !current_vehicle) return;
  for (int i = 0; i < single_shadow_map; ++i) {
    compute_cascade_light(i, true);
    render_cascade_shadow_pass(i);
  }
}

// ---------------------------------------------------------------- vehicle camera texture

const gfx::texture_ptr& scene::vehicle_camera_picture() const {
  return g_scene_proxie.render_targets[vehicle_camera_target].texture;
}

void scene::render_vehicle_camera_texture() {
  if (!g_app.device || !current_vehicle) return;
  // The vehicle's own camera; its "view_camera" frame is only where that camera sits or looks.
  ::pov_camera* view = current_vehicle->pov_camera;
  if (!view) return;
  scene_proxie& w = g_scene_proxie;
  gfx::device& d = *g_app.device;
  scene_passes::state_guard guard;
  scene_passes::render_into(w.render_targets[vehicle_camera_target].texture, w.camera_rts, [&] {
    const bool was_above = w.camera_above_water;
    const bool above = view->get_y() > w.water_level - w.origin_y;
    w.camera_above_water = above;
    set_fog_and_light(above);
    d.clear(gfx::clear_target | gfx::clear_zbuffer, g_app.clear_color, 1.0f, 0);
    g_app.set_default_render_states(true);
    view->set_view_projection();
    view->make_active();

    const vehicle_operations& ops = g_vehicle_operations;
    // A vehicle counts as seen from inside when it is the user's own and its view camera rides on it.
    auto inside = [](const vehicle& v) { return v.user_controlled && v.pov_camera && v.pov_camera->parent; };
    // Each near vehicle that `pick` accepts, drawn as if the main view saw it.
    auto each_near = [this](auto&& pick, auto&& draw) {
      for (int i = 0; i < vehicle_count && i < max_vehicles; ++i) {
        vehicle* v = vehicles[static_cast<std::size_t>(i)];
        if (!v || !v->body_frame || !(v->body_frame->camera_distance < camera_vehicle_dist) || !pick(*v)) continue;
        const std::uint8_t in_view = v->visible;
        const bool no_culling = g_app.no_culling;
        v->visible = 1;
        g_app.no_culling = true;
        draw(*v);
        v->visible = in_view;
        g_app.no_culling = no_culling;
      }
    };
    auto any = [](const vehicle&) { return true; };
    auto call = [](const std::function<void(vehicle&)>& f) {
      return [&f](vehicle& v) {
        if (f) f(v);
      };
    };
    auto body = [&ops](vehicle& v) {
      if (ops.render_body) ops.render_body(v, false);
    };
    auto list = [this](frame* node) {
      if (draw_steps.list) draw_steps.list(node);
    };
    auto near_lists = [&] {
      const float dist = w.max_objects_dist;
      w.max_objects_dist = camera_objects_dist;
      for (frame* n : {anchors, roads, runways, transps}) list(n);
      w.max_objects_dist = dist;
    };
    // Arrays cover whole areas and are left out; every other effect draws by itself.
    auto effects_but_arrays = [&] {
      if (!effects) return;
      // By index: a draw may grow the list.
      for (std::size_t i = 0; i < effects->children.size(); ++i)
        if (frame* child = effects->children[i]; child && child->type != frame::type_array) list(child);
    };
    auto water = [this] {
      if (pass_steps.water_plain) pass_steps.water_plain(g_app.camera_show_waves);
    };

    if (above) {
      run(draw_steps.sky);
      run(draw_steps.clouds);
      run(water_steps.terrain_tiles);
      each_near([](const vehicle& v) { return v.water_hidden != 0; }, [&](vehicle& v) {
        body(v);
        call(ops.render_deck)(v);
      });
      water();
      near_lists();
      each_near([&](const vehicle& v) { return !inside(v) && !v.water_hidden; }, body);
      effects_but_arrays();
      each_near([&](const vehicle& v) { return !inside(v); }, call(ops.render));
      each_near(inside, call(ops.render_viewed));
    } else {
      run(pass_steps.terrain_camera_texture);
      water();
      each_near(any, body);
      near_lists();
      effects_but_arrays();
      each_near(any, call(ops.render_model));
    }

    main_camera.make_active();
    w.camera_above_water = was_above;
    set_fog_and_light(was_above);
  });
}
