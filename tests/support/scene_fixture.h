// Tests of the scene: a scene of their own (the tables are large: one on the heap per suite),
// the program's services on their null back ends, a record device, and a working folder of
// their own. Everything the scene touches in the global objects is put back.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "scene/scene.h"
#include "support/app_fixture.h"
#include "support/temp_tree.h"

// A RIFF WAVE file of a few silent 16-bit samples.
std::string silent_wave();

// A scene made by a test took the world's camera and mouse links; they go back to the program's
// scene once it is deleted.
void relink_program_scene();

// The program's mesh effect made from its shader on g_app's device into the world context, with
// its parameter handles; a fatal failure names the shader's errors.
void create_program_mesh_effect();

// The light, fog and sky colour values of the world context and of g_app that a drawing test
// changes, copied out before and written back after.
struct light_fog_values {
  void save();
  void restore() const;

  gfx::light* sky_light = nullptr;
  float fog_air = 0, fog_max = 0, fog_alt = 0, camera_altitude = 0;
  float light_color[3] = {}, ambient_color[3] = {}, fog_color[3] = {};
  int sky_color[3] = {};
  std::uint32_t app_clear = 0, app_fog = 0, app_ambient = 0;
  float visibility = 0;
  bool above_water_light = true;
};

class scene_test : public null_window_test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  static scene& s() { return *scene_; }
  bool logged(const std::string& text) const;
  // The eleven scene sound files under "sounds".
  void write_scene_sounds() const;

  temp_tree tree;

 private:
  static scene* scene_;
  std::string saved_log_;
  bool saved_sound_on_ = true, saved_music_on_ = true;
};
