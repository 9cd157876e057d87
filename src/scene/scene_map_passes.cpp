// The off-screen passes that read the scenery back on the CPU or copy the whole frame: the two
// top-down object height maps, the screen copy and the snapshot.
#include <cmath>
#include <cstring>
#include <numbers>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scene/scene_passes.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// The screen copy's texture in the render-target table (what the night-vision view reads).
constexpr int screen_target = 7;
// The height maps' surfaces in the render-target table.
constexpr int first_height_map_target = 3;
// A map is redrawn once its reference point is this many cells from the map's centre.
constexpr float height_map_redraw_cells = 128;
// The maps look straight down from this height; the stored value is the height plus this.
constexpr float height_map_eye = 5000;
constexpr float height_map_objects_dist = 1024;
// Largest snapshot side: beyond any back buffer the program makes.
constexpr int max_snapshot_side = 8192;

// The frame's contents into level 0 of `tex` through `rts`, without the GUI (and without night
// vision when asked); false when nothing was drawn.
bool draw_contents_into(scene& s, const gfx::texture_ptr& tex, const gfx::render_to_surface_ptr& rts,
                        bool night_vision_off, const char* file = __builtin_FILE(),
                        int line = __builtin_LINE()) {
  return scene_passes::render_into(
      tex, rts,
      [&] {
        scene_passes::state_guard guard;
        if (night_vision_off) g_app.night_vision = false;
        g_gui.draw_enabled = false;
        s.render_contents();
      },
      file, line);
}

}  // namespace

// ---------------------------------------------------------------- height maps

void scene::update_height_maps() {
  if (!g_app.device) return;
  gfx::device& d = *g_app.device;
  scene_proxie& w = g_scene_proxie;
  const frame* reference = current_vehicle && current_vehicle->body_frame ? current_vehicle->body_frame
                                                                          : static_cast<const frame*>(&main_camera);
  const float x = reference->get_x(), z = reference->get_z();
  if (!std::isfinite(x) || !std::isfinite(z)) return;

  for (int m = 0; m < 2; ++m) {
    const gfx::surface_ptr& target = w.render_targets[static_cast<std::size_t>(first_height_map_target + m)].surface;
    float* grid = w.height_map_buffers[m];
    const float cell = w.height_map_cells[m];
    constexpr int size = scene_proxie::height_map_size;
    if (!target || !grid || !(cell > 0) || target->width() != size || target->height() != size) continue;
    const float ax = x + w.origin_x, az = z + w.origin_z;
    const float dx = (ax - w.height_map_centre[m][0]) / cell, dz = (az - w.height_map_centre[m][1]) / cell;
    // A half-width of 0 marks a grid never drawn since its buffer was made.
    const bool drawn = w.height_map_frame[m].w > 0;
    if (drawn && !(std::sqrt(dx * dx + dz * dz) > height_map_redraw_cells)) continue;

    // The screen's depth buffer serves (the device gives a larger target a depth buffer of its
    // own); setting the target moves the viewport, which goes back with the target.
    gfx::surface_ptr saved_target;
    d.get_render_target(0, saved_target);
    const viewport saved_viewport = d.get_viewport();
    if (!g_app.check_result(d.set_render_target(0, target), __FILE__, __LINE__)) continue;
    auto put_back = [&] {
      if (saved_target) d.set_render_target(0, saved_target);
      d.set_viewport(saved_viewport);
    };
    if (!g_app.check_result(d.begin_scene(), __FILE__, __LINE__)) {
      put_back();
      continue;
    }
    const float span = 256 * cell;
    d.set_transform(gfx::ts::view, mat4::translation(-x, -height_map_eye, -z) *
                                       mat4::rotation_x(-std::numbers::pi_v<float> / 2));
    d.set_transform(gfx::ts::projection, mat4::scaling(1 / span, 1 / span, 0.0001f));
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0, 1.0f, 0);
    if (w.mesh_effect.effect) w.mesh_effect.effect->set_technique("PrepareHeight");
    {
      scene_passes::state_guard guard;
      w.max_objects_dist = height_map_objects_dist;
      for (frame* list : {roads, runways, anchors})
        if (list) list->render_height();
    }
    d.end_scene();
    put_back();

    // GL reads the bottom row first; the surface's lock gives rows top first, north at the top.
    gfx::locked_rect lr;
    if (!g_app.check_result(target->lock_rect(lr, nullptr, gfx::lock_flag::read_only), __FILE__, __LINE__)) continue;
    const auto* bits = static_cast<const std::uint8_t*>(lr.bits);
    for (int row = 0; row < size; ++row)
      std::memcpy(grid + static_cast<std::ptrdiff_t>(row) * size, bits + static_cast<std::ptrdiff_t>(row) * lr.pitch,
                  sizeof(float) * size);
    target->unlock_rect();
    // The centre moves with the grid only, so that a failed read-back never pairs old heights
    // with a new place (the next frame tries again).
    w.height_map_centre[m][0] = ax;
    w.height_map_centre[m][1] = az;
    w.height_map_frame[m] = {ax, w.origin_y, az, span};
  }
}

// ---------------------------------------------------------------- screen copy and snapshot

void scene::render_screen_texture() {
  scene_proxie& w = g_scene_proxie;
  if (!g_app.device) return;
  // Night vision shows this very texture: the copy is of the ordinary view.
  draw_contents_into(*this, w.render_targets[screen_target].texture, w.screen_rts, true);
}

void scene::render_snapshot(gfx::texture_ptr& out, int width, int height, bool alpha) {
  out.reset();
  if (!g_app.device) return;
  if (width <= 0 || height <= 0 || width > max_snapshot_side || height > max_snapshot_side) {
    g_app.log_message("No snapshot of %d x %d pixels", width, height);
    return;
  }
  gfx::device& d = *g_app.device;
  const gfx::format fmt = alpha ? gfx::format::a8r8g8b8 : gfx::format::x8r8g8b8;
  gfx::texture_ptr tex;
  gfx::render_to_surface_ptr rts;
  if (!g_app.check_result(
          d.create_texture(width, height, 1, gfx::usage::render_target, fmt, gfx::pool::default_pool, tex), __FILE__,
          __LINE__) ||
      !g_app.check_result(d.create_render_to_surface(width, height, fmt, gfx::format::d24s8, rts), __FILE__,
                          __LINE__))
    return;
  // A texture the frame was never drawn into is no picture: the caller gets none.
  if (draw_contents_into(*this, tex, rts, false)) {
    out = std::move(tex);
    return;
  }
  g_app.log_message("No snapshot of %d x %d pixels", width, height);
}
