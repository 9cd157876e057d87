#include "scene/scene.h"

#include <cstdio>
#include <new>
#include <cstdlib>
#include <cstring>

#include "app/d3d_app.h"
#include "scene_graph/mesh.h"
#include "app/input_manager.h"
#include "scene_graph/shared_meshes.h"
#include "world/scene_proxie.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "gui/draw_2d.h"

scene::~scene() {
  if (g_app.d3d) shutdown();
}

void scene::read_early_settings() {
  std::FILE* f = std::fopen(settings_file.c_str(), "r");
  if (!f) return;
  char line[256];
  for (int n = 0; n < 1024 && std::fgets(line, sizeof line, f); ++n) {
    float value = 0;
    if (std::sscanf(line, "%f", &value) != 1) value = 0;
    if (std::strstr(line, "[window_mode]")) g_app.window_mode = static_cast<int>(value);
    if (std::strstr(line, "[window_width]")) g_app.window_width = static_cast<int>(value);
    if (std::strstr(line, "[window_height]")) g_app.window_height = static_cast<int>(value);
    if (std::strstr(line, "[music_on]")) g_sound_manager.music_on = value != 0;
    if (std::strstr(line, "[speech_on]")) g_speech.speech_on = value != 0;
    if (std::strstr(line, "[sound_on]")) g_sound_manager.sound_on = value != 0;
  }
  std::fclose(f);
}

bool scene::start() {
  // Up before the device exists: the composed picture in the main window.
  g_draw_2d.begin_loading_screen();
  g_scene_proxie.loading_message("Initializing Device");
  if (!g_app.create_device()) {
    g_draw_2d.end_loading_screen();
    return false;
  }
  g_draw_2d.restore_device_objects();
  // Their results are not needed here: each runs on without its device.
  g_scene_proxie.loading_message("Loading Sounds");
  g_sound_manager.init();
  g_speech.init();
  g_input_manager.init_directinput(false);
  g_scene_proxie.loading_message("Loading Textures");
  g_scene_proxie.load_global_textures();
  g_scene_proxie.loading_message("Indexing Scenery");
  g_scene_proxie.index_sceneries();
  g_scene_proxie.loading_message("Indexing Vehicles");
  g_scene_proxie.index_vehicles();
  g_draw_2d.end_loading_screen();
  // A failed load is ignored: that model then draws nothing.
  common_meshes = new (std::nothrow) mesh[common_mesh_count];
  if (common_meshes) {
    static const char* const files[common_mesh_count] = {"common\\box.x", "common\\floatwp.x", "common\\boat1.x",
                                                         "common\\boat2.x"};
    for (int i = 0; i < common_mesh_count; ++i) common_meshes[i].load(files[i]);
  }
  started_ = true;
  return true;
}

void scene::frame_move() {
  g_scene_proxie.update_clock();
  if (g_sound_manager.listener) g_sound_manager.listener->commit_deferred_settings();
}

void scene::render() {
  if (!g_app.device) return;
  gfx::device& d = *g_app.device;
  g_app.set_default_render_states(true);
  d.begin_scene();
  d.clear(gfx::clear_target | gfx::clear_zbuffer | (g_app.can_stencil ? gfx::clear_stencil : 0), g_app.clear_color,
          1.0f, 0);
  d.end_scene();
  d.present(nullptr);
  for (platform::wnd w : {g_app.camera_window, g_app.map_window, g_app.radar_window, g_app.attitude_window})
    if (w) d.present(w);
}

void scene::shutdown() {
  started_ = false;
  clear_shared_meshes();
  g_draw_2d.release();
  g_scene_proxie.release_global_textures();
  g_scene_proxie.release_effects();
  delete[] common_meshes;
  common_meshes = nullptr;
  g_sound_manager.stop_music();
  g_sound_manager.close_music();
  g_speech.stop();
  g_speech.release();
  g_sound_manager.release();
  g_input_manager.release_devices();
  g_app.release_device();
}

bool scene::apply_pending_device_reset() {
  if (g_app.windowed) return g_app.reset_after_resize();
  return false;
}

void scene::on_lost_device() { g_scene_proxie.on_lost_device(); }

void scene::on_reset_device() { g_scene_proxie.on_reset_device(); }

std::intptr_t scene::handle_input_message(platform::wnd, std::uint32_t, std::uintptr_t, std::intptr_t) { return 0; }

void scene::write_situation(const std::string&, const char*, bool) {
  if (g_app.in_menu || g_app.idle) return;
}

void scene::apply_nmea_settings(int) {}

void scene::stop_nmea_output() {}
