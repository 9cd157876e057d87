// The head-up display and the attitude indicator: each shows a picture the world context paints
// into its texture, repainted at most every 30 ms from the window's tick. The HUD turns its
// black-on-white picture into green see-through lines with its pixel shader and, in the cockpit,
// marks where the nose points while the user looks around.
#include <cmath>
#include <cstdint>

#include "app/d3d_app.h"
#include "dialogs/instruments/hud_cross.h"
#include "dialogs/instruments/instrument_windows.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "platform/clock.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"
#include "world/status_pictures.h"

namespace {

constexpr std::uint32_t green = 0xFF00FF00, white = 0xFFFFFFFF;
constexpr std::int32_t repaint_ms = 30;

// Before these the pictures are not painted again.
std::int32_t g_hud_due = 0, g_attitude_due = 0;
bool g_hud_painted = false, g_attitude_painted = false;

void repaint(std::int32_t& due, bool& painted, const std::function<void()>& paint) {
  const std::int32_t now = g_scene_proxie.now_ms;
  if (painted && platform::ticks_between(due, now) < 0) return;
  if (paint) paint();
  painted = true;
  due = platform::tick_after(now, repaint_ms);
}

void draw_picture(const gfx::texture_ptr& picture, bool through_shader) {
  if (!picture) return;
  gfx::device* dev = g_app.device.get();
  if (through_shader && dev) dev->set_pixel_shader(g_scene_proxie.hud_pixel_shader);
  g_draw_2d.draw_texture(-1, -1, 1, 1, white, picture);
  if (through_shader && dev) dev->set_pixel_shader(nullptr);
}

void draw_hud(const gui_window* w) {
  const vehicle* v = g_scene.current_vehicle;
  if (v && v->cockpit_view && w->parent) {
    const scene_proxie& p = g_scene_proxie;
    const float h = p.camera_look_heading ? *p.camera_look_heading : 0.0f;
    const float pitch = p.camera_look_pitch ? *p.camera_look_pitch : 0.0f;
    const mat4 projection = p.camera_projection ? *p.camera_projection : mat4::identity();
    float x = 0, y = 0;
    // The HUD that follows the camera shows the nose only once it has left the picture.
    if (dialogs::hud_cross(h, pitch, g_draw_2d.screen_scale_x, projection, g_app.hud_open, x, y))
      g_draw_2d.draw_cross(x, y, 0.1f, 0.1f, green);
  }
  draw_picture(g_scene_proxie.global_textures[texture_slot::head_up_panel], true);
}

}  // namespace

namespace dialogs {

bool hud_cross(float look_heading, float look_pitch, float viewport_scale, const mat4& projection,
               bool follows_camera, float& x, float& y) {
  const float a = std::tan(look_heading) * viewport_scale * projection.m[0][0];
  const float b = std::tan(look_pitch) * viewport_scale * projection.m[1][1];
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  x = a;
  y = -b;
  return !follows_camera || std::fabs(a) > 1 || std::fabs(b) > 1;
}

}  // namespace dialogs

void hud_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open:
      w->clear();
      w->open = true;
      w->custom_draw = true;
      w->wants_tick = true;
      break;
    case gui_event::tick:
      repaint(g_hud_due, g_hud_painted, g_status_pictures.draw_hud_status);
      break;
    case gui_event::custom_draw: draw_hud(w); break;
    default: break;
  }
}

void attitude_indicator_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open:
      w->clear();
      w->open = true;
      w->set_frame(-1, -1, 1, 1.08f, style_dialog);
      w->set_title("Attitude Indicator");
      w->custom_draw = true;
      w->wants_tick = true;
      break;
    case gui_event::tick:
      repaint(g_attitude_due, g_attitude_painted, g_status_pictures.draw_attitude_status);
      break;
    case gui_event::custom_draw:
      draw_picture(g_scene_proxie.global_textures[texture_slot::attitude_panel], false);
      break;
    default: break;
  }
}
