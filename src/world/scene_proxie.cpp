#include "world/scene_proxie.h"

#include "shell/d3d_app.h"
#include "world/scene.h"

bool scene_proxie::reset_device() {
  g_scene.on_lost_device();
  bool ok = g_app.device && g_app.check_result(g_app.device->reset(g_app.present_params), __FILE__, __LINE__);
  if (!ok) {
    g_app.idle = true;
    platform::post_quit_message(0);
    return false;
  }
  g_scene.on_reset_device();
  return true;
}
