/*
 * Wraps a caller's drawing in an off-screen scene, and separately snapshots shared render settings
 * for the length of a scope. render_into restores no settings itself, so a pass that changes them
 * needs a state_guard around it. Guards may nest, the inner one unwinding first.
 */
#include "scene/scene_passes.h"

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "world/scene_proxie.h"

namespace scene_passes {

bool render_into(const gfx::texture_ptr& texture, const gfx::render_to_surface_ptr& rts,
                 const std::function<void()>& draw, const char* file, int line) {
  if (!texture || !rts || !g_app.device) return false;
  gfx::surface_ptr surface;
  if (texture->surface_level(0, surface) != gfx::ok || !surface) return false;
  // Returning here also skips end_scene, which must only follow a successful begin.
  if (!g_app.check_result(rts->begin_scene(surface), file, line))
    return false;
  // An empty function still opens and closes the scene and yields true.
  if (draw) draw();
  rts->end_scene(gfx::filter::none);
  return true;
}

namespace {
mat4 value_or_identity(const mat4* m) { return m ? *m : mat4::identity(); }
}  // namespace

// The class declares the slots before the matrices, so each pointer is set before it is read
// through; keep that order.
state_guard::state_guard()
    : max_objects_dist_(g_scene_proxie.max_objects_dist),
      render_pass_(g_app.render_pass),
      reflection_pass_(g_app.reflection_pass),
      refraction_pass_(g_app.refraction_pass),
      no_culling_(g_app.no_culling),
      always_in_view_(g_app.always_in_view),
      night_vision_(g_app.night_vision),
      gui_draw_(g_gui.draw_enabled),
      camera_above_water_(g_scene_proxie.camera_above_water),
      pitch_slot_(g_scene_proxie.camera_pitch_matrix),
      heading_slot_(g_scene_proxie.camera_heading_matrix),
      orientation_slot_(g_scene_proxie.camera_orientation),
      pitch_(value_or_identity(pitch_slot_)),
      heading_(value_or_identity(heading_slot_)),
      orientation_(value_or_identity(orientation_slot_)),
      have_device_(g_app.device != nullptr) {
  if (have_device_) clip_plane_enable_ = g_app.device->render_state(gfx::rs::clip_plane_enable);
}

state_guard::~state_guard() {
  g_scene_proxie.max_objects_dist = max_objects_dist_;
  g_app.render_pass = render_pass_;
  g_app.reflection_pass = reflection_pass_;
  g_app.refraction_pass = refraction_pass_;
  g_app.no_culling = no_culling_;
  g_app.always_in_view = always_in_view_;
  g_app.night_vision = night_vision_;
  g_gui.draw_enabled = gui_draw_;
  g_scene_proxie.camera_above_water = camera_above_water_;
  // Writes through the pointer saved at construction, so the matrix must outlive the guard. A slot
  // that was null is skipped, and its identity placeholder goes nowhere.
  if (pitch_slot_) *pitch_slot_ = pitch_;
  if (heading_slot_) *heading_slot_ = heading_;
  if (orientation_slot_) *orientation_slot_ = orientation_;
  // The device may have gone with a failed reset inside the pass.
  if (have_device_ && g_app.device) g_app.device->set_render_state(gfx::rs::clip_plane_enable, clip_plane_enable_);
}

}  // namespace scene_passes
