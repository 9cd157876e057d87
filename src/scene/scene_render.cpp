// The frame's render: the view-switch reset, the menu, night-vision and 3D branches, the cockpit
// panel, and the tail that draws the extra windows and puts the shared states back.
#include <initializer_list>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "scene/scene_passes.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The screen copy's texture in the render-target table.
constexpr int screen_target = 7;
constexpr std::uint32_t opaque_black = 0xFF000000;
// Objects farther than this are left out of the under-water caustics pass.
constexpr float caustics_objects_dist = 1000;

void run(const std::function<void()>& step) {
  if (step) step();
}

bool device_is_lost(gfx::result r) { return r == gfx::device_lost || r == gfx::device_not_reset; }

void set_overlay_states(gfx::device& d, bool on) {
  d.set_render_state(gfx::rs::cull_mode, on ? gfx::cull::none : static_cast<std::uint32_t>(g_app.cull_mode));
  d.set_render_state(gfx::rs::zenable, on ? 0 : 1);
  d.set_render_state(gfx::rs::lighting, on ? 0 : 1);
  d.set_render_state(gfx::rs::fog_enable, on ? 0 : 1);
}

}  // namespace

void scene::link_draw_steps() {
  draw_steps.atmosphere = [this] { earth.render_atmosphere(); };
  draw_steps.globe = [this] { earth.render_globe(); };
  draw_steps.sky = [this] { sky.render(true); };
  draw_steps.sky_behind = [this] { sky.render_behind(); };
  draw_steps.terrain_shaded = [this] { terrain.render_shaded(); };
  draw_steps.terrain_tiles = [this] { terrain.draw_tiles_fixed(false); };
  draw_steps.water_surface = [this] { terrain.render_water_surface(); };
  draw_steps.bottom = [this] { terrain.render_bottom(); };
  draw_steps.clouds = [this] {
    if (sky.clouds) sky.clouds->render();
  };
  draw_steps.rain = [this] {
    if (sky.drop_layer) sky.drop_layer->render();
  };
  draw_steps.hail = [this] {
    if (sky.hail_layer) sky.hail_layer->render();
  };
  draw_steps.snow = [this] {
    if (sky.snow_layer) sky.snow_layer->render();
  };
  draw_steps.bubbles = [this] {
    if (sky.bubble_layer) sky.bubble_layer->render();
  };
  draw_steps.lightning = [this] { sky.render_lightning(); };
  draw_steps.light_shafts = [this] { terrain.render_light_shafts(); };
  draw_steps.glow = [this] { sky.render_glow(); };
  draw_steps.main_gui = [] { g_gui.render(); };
  draw_steps.window_gui = [](gui_window& root) { root.draw(); };
  draw_steps.list = [](frame* list) {
    if (list) list->render();
  };
}

// ---------------------------------------------------------------- the frame

void scene::render() {
  if (!g_app.device) return;
  gfx::device& d = *g_app.device;
  scene_passes::state_guard guard;
  if (g_app.view_reset_pending || device_is_lost(device_status)) {
    // The view-dependent objects are made again for the new view; nothing is drawn this frame.
    if (!lost_handled) {
      on_lost_device();
      lost_handled = true;
    }
    // Only a device that says it was lost needs its own reset; a view switch keeps the device.
    bool reset_ok = true;
    if (device_is_lost(device_status)) {
      if (d.in_scene()) d.end_scene();
      reset_ok = d.reset(g_app.present_params) == gfx::ok;
    }
    if (reset_ok) {
      on_reset_device();
      lost_handled = false;
      g_app.view_reset_pending = false;
      device_status = gfx::ok;
    }
  } else {
    render_contents();
    // Queued: the next frame's step overlaps the renderer finishing this one.
    device_status = d.queue_present();
  }

  // The tail: the extra windows never see the wireframe nor the 3D states.
  if (g_app.wireframe) d.set_render_state(gfx::rs::fill_mode, gfx::fill::solid);
  if (g_app.use_anti_aliasing) d.set_render_state(gfx::rs::multisample_antialias, 0);
  set_overlay_states(d, true);
  d.set_sampler_state(0, gfx::ss::mip_filter, gfx::texfilter::none);
  d.set_sampler_state(1, gfx::ss::mip_filter, gfx::texfilter::none);
  d.set_material(g_scene_proxie.white_material);
  d.set_texture(0, nullptr);
  d.set_transform(gfx::ts::view, g_scene_proxie.overlay_scale);
  d.set_transform(gfx::ts::projection, mat4::identity());
  d.set_transform(gfx::ts::world, mat4::identity());
  g_draw_2d.update_text_scale();
  const platform::wnd windows[] = {g_app.camera_window, g_app.map_window, g_app.radar_window, g_app.attitude_window};
  for (int i = 0; i < 4; ++i) {
    platform::wnd w = windows[i];
    if (!w) continue;
    int x = 0, y = 0, width = 0, height = 0;
    platform::window_rect(w, x, y, width, height);
    // A window with no area keeps the 640 x 480 scale rather than dividing by zero.
    float sx = width > 0 ? static_cast<float>(width) / 640.0f : 1.0f;
    float sy = height > 0 ? static_cast<float>(height) / 480.0f : 1.0f;
    d.set_transform(gfx::ts::view, mat4::scaling(1.0f / sx, 1.0f / sy, 1.0f));
    d.clear(gfx::clear_target | gfx::clear_zbuffer, opaque_black, 1.0f, 0);
    d.begin_scene();
    if (draw_steps.window_gui) draw_steps.window_gui(g_gui.external_roots[i]);
    d.end_scene();
    d.present(w);  // only the main window's status is kept
  }
  set_overlay_states(d, false);
  d.set_sampler_state(0, gfx::ss::mip_filter, gfx::texfilter::linear);
  d.set_sampler_state(1, gfx::ss::mip_filter, gfx::texfilter::linear);
  if (g_app.wireframe) d.set_render_state(gfx::rs::fill_mode, gfx::fill::wireframe);
  if (g_app.use_anti_aliasing) d.set_render_state(gfx::rs::multisample_antialias, 1);
}

void scene::render_contents() {
  if (!g_app.device) return;
  gfx::device& d = *g_app.device;
  scene_proxie& w = g_scene_proxie;
  scene_passes::state_guard guard;
  const std::uint32_t depth_flags = gfx::clear_target | gfx::clear_zbuffer;
  // A caller drawing the frame into a picture has its scene open already.
  const bool own_scene = !d.in_scene();
  auto begin = [&] {
    if (own_scene) d.begin_scene();
  };
  auto end = [&] {
    if (own_scene) d.end_scene();
  };

  if (g_app.in_menu) {
    d.clear(depth_flags | (g_app.can_stencil ? gfx::clear_stencil : 0), opaque_black, 1.0f, 0);
    g_app.set_default_render_states(true);
    run(draw_steps.main_gui);
    return;
  }

  if (g_app.night_vision) {
    d.clear(depth_flags, opaque_black, 1.0f, 0);
    begin();
    set_overlay_states(d, true);
    d.set_transform(gfx::ts::view, mat4::identity());
    d.set_transform(gfx::ts::projection, mat4::identity());
    d.set_transform(gfx::ts::world, mat4::identity());
    d.set_material(w.white_material);
    d.set_texture(0, nullptr);
    d.set_pixel_shader(w.night_vision_pixel_shader);
    g_draw_2d.draw_texture_uv(-1, -1, 1, 1, 0, 1, 1, 0, 0xFFFFFFFF, w.render_targets[screen_target].texture);
    d.set_pixel_shader(nullptr);
    set_overlay_states(d, false);
    render_cockpit_panel();
    end();
    run(draw_steps.main_gui);
    return;
  }

  auto list = [this](frame* node) {
    if (draw_steps.list) draw_steps.list(node);
  };
  const bool shadows = w.shadows_on;
  const bool shadows_here = w.shadows_on && w.below_shadow_altitude;
  // Each vehicle the camera is not in, or each one it is in.
  auto each_vehicle = [this](bool inside, auto&& draw) {
    for (int i = 0; i < vehicle_count && i < max_vehicles; ++i)
      if (vehicle* v = vehicles[static_cast<std::size_t>(i)]; v && (v->cockpit_view != 0) == inside) draw(*v);
  };
  const vehicle_operations& ops = g_vehicle_operations;
  auto body = [&](vehicle& v) {
    if (ops.render_body) ops.render_body(v, shadows);
  };
  auto call = [](const std::function<void(vehicle&)>& f) {
    return [&f](vehicle& v) {
      if (f) f(v);
    };
  };
  // A pass of lists that receives the cascade shadows when they are on and in range.
  auto lists_with_shadows = [&](std::initializer_list<frame*> nodes) {
    scene_passes::state_guard pass;
    if (shadows_here) {
      set_mesh_effect_params();
      g_app.render_pass = draw_pass::shadow_receiving;
    }
    for (frame* n : nodes) list(n);
  };

  begin();
  set_fog_and_light(w.camera_above_water);
  g_app.set_default_render_states(true);
  d.clear(depth_flags, g_app.clear_color, 1.0f, 0);
  main_camera.set_view_projection(true);

  if (!g_app.below_high_alt) {
    run(draw_steps.atmosphere);
    run(draw_steps.sky);
    run(draw_steps.globe);
    list(objects);
    list(effects);
    each_vehicle(false, [&](vehicle& v) {
      body(v);
      call(ops.render_model)(v);
    });
    each_vehicle(true, call(ops.render_viewed));
  } else if (w.camera_above_water) {
    // What the cockpit will cover is kept from the land, the sea and the rest.
    each_vehicle(true, call(ops.render_viewed_footprint));
    run(g_app.use_dense ? draw_steps.terrain_shaded : draw_steps.terrain_tiles);
    each_vehicle(false, [&](vehicle& v) {
      if (!v.water_hidden) return;
      body(v);
      call(ops.render_deck)(v);
    });
    // The land and the sea are each a large share of the rasteriser's work: handed over as soon
    // as they are laid out, a software renderer draws them while the rest of the view is.
    d.submit();
    run(draw_steps.water_surface);
    d.submit();
    // The land, the sea and the cockpit are opaque: the sky goes only where they left the view
    // clear, and everything that blends comes after it.
    run(draw_steps.sky_behind);
    if (!shadows_here) set_effect_light_and_fog();
    // The scenery's objects and effects and the vehicles the camera is not in stand a few pixels
    // high in the view: their edges are a small share of the picture, and drawn a pixel at a time
    // they spare a software renderer shading each partly covered pixel once per triangle. The
    // vehicle the camera is in keeps its smooth edges.
    auto one_sample = [&](auto&& draw) {
      gfx::scoped_render_state state(&d, gfx::rs::multisample_antialias, 0);
      draw();
    };
    one_sample([&] {
      lists_with_shadows({anchors, objects, roads, runways});
      each_vehicle(false, [&](vehicle& v) {
        if (!v.water_hidden) body(v);
      });
    });
    auto transparent_lists = [&] {
      one_sample([&] {
        list(transps);
        lists_with_shadows({effects});
      });
    };
    if (w.cloud_base > w.camera_altitude) {
      run(draw_steps.clouds);
      transparent_lists();
      run(draw_steps.rain);
      run(draw_steps.hail);
      run(draw_steps.snow);
      if (sky.bolt_active) run(draw_steps.lightning);
    } else {
      transparent_lists();
      run(draw_steps.clouds);
    }
    one_sample([&] { each_vehicle(false, call(ops.render)); });
    each_vehicle(true, call(ops.render_viewed));
  } else {
    run(draw_steps.bottom);
    run(draw_steps.water_surface);
    {
      scene_passes::state_guard pass;
      w.max_objects_dist = caustics_objects_dist;
      g_app.render_pass = draw_pass::caustics;
      set_caustics_params();
      for (frame* n : {anchors, objects, roads, runways, transps, effects}) list(n);
      each_vehicle(false, body);
    }
    each_vehicle(false, call(ops.render));
    run(draw_steps.bubbles);
    run(draw_steps.light_shafts);
    run(draw_steps.glow);
    if (current_vehicle && current_vehicle->cockpit_view && ops.render_viewed) ops.render_viewed(*current_vehicle);
  }
  render_cockpit_panel();
  end();
  run(draw_steps.main_gui);
}

// ---------------------------------------------------------------- cockpit panel

void scene::render_cockpit_panel() {
  if (!g_app.show_panel || !panel_model || !g_app.device) return;
  gfx::device& d = *g_app.device;
  mat4 view = d.transform(gfx::ts::view);
  mat4 projection = d.transform(gfx::ts::projection);
  const viewport& vp = main_camera.viewport;
  float aspect = vp.height > 0 ? static_cast<float>(vp.width) / static_cast<float>(vp.height) : main_camera.aspect;
  d.set_transform(gfx::ts::projection, mat4::ortho_lh(aspect, 1.0f, 0.01f, 100.0f));
  d.set_transform(gfx::ts::view, mat4::identity());
  gfx::light saved{};
  bool saved_on = false;
  d.get_light(0, saved);
  d.get_light_enable(0, saved_on);
  gfx::light panel_light{};
  panel_light.type = gfx::light_type::directional;
  panel_light.diffuse = {0.7f, 0.7f, 0.7f, 0};
  panel_light.ambient = {0.3f, 0.3f, 0.3f, 0};
  panel_light.direction = {-0.5f, -0.5f, 0.75f};
  panel_light.range = 100;
  d.set_light(0, panel_light);
  d.light_enable(0, true);
  // The panel stands before an eye at the origin, wherever the world's camera is: its distance
  // window and its in-view flags, which pace the needles, are measured from there.
  scene_proxie& w = g_scene_proxie;
  mat4 eye = mat4::identity();
  mat4* world_camera = w.camera_world;
  w.camera_world = &eye;
  g_app.no_culling = true;
  panel_model->render();
  g_app.no_culling = false;
  w.camera_world = world_camera;
  d.light_enable(0, false);
  d.set_light(0, saved);
  // The sun light was on before the panel took its slot.
  if (saved_on) d.light_enable(0, true);
  d.set_transform(gfx::ts::view, view);
  d.set_transform(gfx::ts::projection, projection);
}
