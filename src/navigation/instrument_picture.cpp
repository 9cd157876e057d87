/*
 * Renders an instrument's picture off screen by running the caller's callback inside a
 * render-to-surface scene.
 */
#include "navigation/instrument_picture.h"

#include "app/d3d_app.h"
#include "world/scene_proxie.h"

bool render_instrument_picture(int slot, const std::function<void()>& draw, const char* file, int line) {
  scene_proxie& w = g_scene_proxie;
  // The slot is checked before it indexes render_targets.
  if (!g_app.device || slot < 0 || slot >= graph_world::render_target_count) return false;
  const gfx::texture_ptr& target = w.render_targets[static_cast<std::size_t>(slot)].texture;
  const gfx::render_to_surface_ptr& rts = w.instrument_rts;
  if (!target || !rts) return false;
  gfx::surface_ptr surface;
  if (!g_app.check_result(target->surface_level(0, surface), file, line) || !surface) return false;
  if (!g_app.check_result(rts->begin_scene(surface), file, line)) return false;
  // Calling an empty std::function would throw, so an empty one just leaves the scene without
  // drawing.
  if (draw) draw();
  rts->end_scene(gfx::filter::none);
  return true;
}
