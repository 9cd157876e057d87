// The world: start-up, the per-frame update, the render and the shut-down.
#pragma once
#include <cstdint>
#include <array>
#include <string>

#include "platform/window.h"
#include "scene_graph/shared_meshes.h"

class mesh;

// The shared model cache (load_shared_mesh) is the scene's table: model_names, models, model_count.
class scene : public shared_mesh_table {
 public:
  scene() = default;
  ~scene();
  scene(const scene&) = delete;
  scene& operator=(const scene&) = delete;

  // Window and sound switches from the settings file, before any window exists.
  void read_early_settings();
  // Device, sound, settings, indexes; false when no device can be created.
  bool start();
  void frame_move();
  void render();
  void shutdown();
  bool apply_pending_device_reset();
  void on_lost_device();
  void on_reset_device();
  std::intptr_t handle_input_message(platform::wnd w, std::uint32_t id, std::uintptr_t wparam, std::intptr_t lparam);
  void write_situation(const std::string& path, const char* description, bool picture);
  void apply_nmea_settings(int port);
  void stop_nmea_output();

  std::string settings_file = "qmr.ini";

  // The four common models (marker box, floating waypoint, two boats), loaded at start.
  static constexpr int common_mesh_count = 4;
  mesh* common_meshes = nullptr;

 private:
  bool started_ = false;
};

extern scene g_scene;
