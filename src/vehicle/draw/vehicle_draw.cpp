// The vehicle's draw passes, as the scene's render calls them: the opaque subsets of the frame
// tree, the translucent ones with the lights and the editor overlays, the vehicle the camera sits
// in drawn over everything before it, and the clipped water passes. Lights, deck, cables, tracks
// and overlays are drawn by the steps of vehicle_load.h (vehicle_draw_pieces.cpp and
// vehicle_draw_overlays.cpp fill them; the beams are the panels' own).
#include <cstdint>
#include <vector>

#include "app/d3d_app.h"
#include "panels/navaid_beams.h"
#include "scene_graph/frame.h"
#include "scene_graph/graph_world.h"
#include "vehicle/draw/vehicle_draw_pieces.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

vehicle_draw_steps g_vehicle_draw_steps = [] {
  vehicle_draw_steps steps;
  steps.render_lights = render_lights;
  steps.render_deck = render_deck;
  steps.render_cables = render_cables;
  steps.draw_path = draw_path;
  steps.render_overlays = render_overlays;
  steps.draw_navaid_beams = [](vehicle&) { draw_navaid_beams(g_scene_proxie); };
  return steps;
}();

namespace {

// Above this height over the surface the cockpit is drawn on a cleared depth buffer even without
// a hide-water switch: nothing drawn before it can then cover it.
constexpr float depth_clear_height = 25;
// The depth scale of the cockpit's back faces, so that they lie behind its front faces.
constexpr float back_face_depth_scale = 0.95f;

void run(const std::function<void(vehicle&)>& step, vehicle& v) {
  if (step) step(v);
}

// Draws a node's tree with one subset filter and puts the filter back to all.
void draw_subsets(frame* node, int filter) {
  if (!node) return;
  g_scene_proxie.subset_filter = filter;
  node->render();
  g_scene_proxie.subset_filter = subsets::all;
}

}  // namespace

void vehicle::render_body(bool shadowed) {
  if (!visible || !mass_frame) return;
  scene_proxie& w = g_scene_proxie;
  if (shadowed && user_controlled && !(w.night && cockpit_light)) {
    // Only the user's own vehicle receives the cascade shadows, and not at night with its lights on.
    g_app.render_pass = draw_pass::shadow_receiving;
    if (w.set_mesh_effect_params) w.set_mesh_effect_params();
    draw_subsets(mass_frame, subsets::opaque);
    g_app.render_pass = draw_pass::ordinary;
  } else {
    draw_subsets(mass_frame, subsets::opaque);
  }
}

void vehicle::render_model() {
  if (visible) {
    if (cockpit_light || g_scene_proxie.night) run(g_vehicle_draw_steps.render_lights, *this);
    draw_subsets(mass_frame, subsets::transparent);
  } else {
    // Its smoke and flames stay in sight while the vehicle itself is culled.
    draw_subsets(smoke_frame, subsets::transparent);
  }
  if (user_controlled && !cockpit_view) run(g_vehicle_draw_steps.render_overlays, *this);
}

void vehicle::render() {
  render_model();
  run(g_vehicle_draw_steps.draw_path, *this);
  run(g_vehicle_draw_steps.render_cables, *this);
  if (user_controlled) run(g_vehicle_draw_steps.draw_navaid_beams, *this);
}

void vehicle::render_for_water() {
  render_body(false);
  render_model();
  run(g_vehicle_draw_steps.render_cables, *this);
}

bool vehicle::drawn_over_own_depth() const {
  return g_app.hide_water || hide_water != 0 || g_scene_proxie.camera_height_above_surface > depth_clear_height;
}

void vehicle::render_viewed_footprint() {
  scene_proxie& w = g_scene_proxie;
  gfx::device* d = g_app.device.get();
  if (!d || !d->caps().full_pixels_only || !w.camera_projection_near || !visible || !mass_frame ||
      !drawn_over_own_depth())
    return;
  // The opaque meshes as render_viewed draws them (the same projection, so the same pixels and
  // the same cut at the near plane; the pilot figure, the weapons and the effects left out), their
  // depths squeezed to 0 by the viewport. Only texels of full alpha mark, and only pixels whose
  // every sample they cover: at the cockpit's outline the world must still fill the samples
  // the cockpit leaves, and the single-sample draws would skip the whole pixel.
  const mat4 projection = d->transform(gfx::ts::projection);
  const viewport view = d->get_viewport();
  viewport nearest = view;
  nearest.min_z = nearest.max_z = 0;
  d->set_transform(gfx::ts::projection, *w.camera_projection_near);
  d->set_viewport(nearest);
  {
    gfx::scoped_render_state colour(d, gfx::rs::color_write_enable, 0);
    gfx::scoped_render_state test(d, gfx::rs::zfunc, gfx::cmp::always);
    gfx::scoped_render_state write(d, gfx::rs::zwrite_enable, 1);
    gfx::scoped_render_state blend(d, gfx::rs::alpha_blend_enable, 0);
    gfx::scoped_render_state alpha(d, gfx::rs::alpha_test_enable, 1);
    gfx::scoped_render_state full(d, gfx::rs::alpha_ref, 255);
    gfx::scoped_render_state at_least(d, gfx::rs::alpha_func, gfx::cmp::greater_equal);
    gfx::scoped_render_state whole(d, gfx::rs::full_pixels_only, 1);
    std::vector<frame*> hidden;
    if (pilot_frame && pilot_frame->enabled) hidden.push_back(pilot_frame);
    for (int i = 0; i < station_count && i < max_effects; ++i)
      if (stations[i] && stations[i]->model && stations[i]->model->enabled) hidden.push_back(stations[i]->model);
    for (frame* f : hidden) f->enabled = false;
    const int pass = g_app.render_pass;
    const int vehicle_pass = w.vehicle_pass;
    g_app.render_pass = draw_pass::footprint;
    w.vehicle_pass = 1;
    g_app.drawing_viewed_vehicle = true;
    draw_subsets(mass_frame, subsets::opaque);
    g_app.drawing_viewed_vehicle = false;
    w.vehicle_pass = vehicle_pass;
    g_app.render_pass = pass;
    for (frame* f : hidden) f->enabled = true;
  }
  d->set_viewport(view);
  d->set_transform(gfx::ts::projection, projection);
}

void vehicle::render_viewed() {
  scene_proxie& w = g_scene_proxie;
  gfx::device* d = g_app.device.get();
  run(g_vehicle_draw_steps.draw_path, *this);
  run(g_vehicle_draw_steps.draw_navaid_beams, *this);

  // Weapon models are drawn first and kept out of the passes below.
  for (int i = 0; i < station_count && i < max_effects; ++i)
    if (stations[i] && stations[i]->model) {
      stations[i]->model->render();
      stations[i]->model->enabled = false;
    }

  // Over a depth buffer of its own the cockpit takes the close-range projection (near plane 0.1 m):
  // the main projection's near plane, pushed out to 5 m with the height, cut a flying aircraft's
  // cockpit away.
  if (drawn_over_own_depth()) {
    if (d && w.camera_projection_near) d->set_transform(gfx::ts::projection, *w.camera_projection_near);
    if (d) d->clear(gfx::clear_zbuffer, g_app.clear_color, 1.0f, 0);
  }

  // No pilot figure seen from inside the cockpit.
  if (pilot_frame) pilot_frame->enabled = false;
  const bool caustics = w.caustics_on;
  w.caustics_on = false;
  g_app.drawing_viewed_vehicle = true;

  if (g_app.use_double_sided && d) {
    const mat4 projection = d->transform(gfx::ts::projection);
    const std::uint32_t cull = d->render_state(gfx::rs::cull_mode);
    mat4 back = projection;
    back.m[2][2] *= back_face_depth_scale;
    d->set_render_state(gfx::rs::cull_mode, gfx::cull::cw);
    d->set_transform(gfx::ts::projection, back);
    if (!w.camera_above_water && w.set_fog_and_light) w.set_fog_and_light(true);
    draw_subsets(mass_frame, subsets::opaque);
    g_app.render_pass = draw_pass::ordinary;
    d->set_render_state(gfx::rs::cull_mode, cull);
    d->set_transform(gfx::ts::projection, projection);
    render_body(w.shadows_on);
    if (!w.camera_above_water && w.set_fog_and_light) w.set_fog_and_light(false);
  } else {
    render_body(w.shadows_on);
  }
  render_model();

  if (pilot_frame) pilot_frame->enabled = true;
  w.caustics_on = caustics;
  g_app.drawing_viewed_vehicle = false;
  for (int i = 0; i < station_count && i < max_effects; ++i)
    if (stations[i] && stations[i]->model) {
      stations[i]->model->enabled = true;
      stations[i]->model->in_view = true;
    }

  run(g_vehicle_draw_steps.render_cables, *this);
  if (d && w.camera_projection) d->set_transform(gfx::ts::projection, *w.camera_projection);
}
