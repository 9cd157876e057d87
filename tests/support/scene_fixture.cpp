/*
 * Runs scene tests against one heap-allocated scene per suite, with audio, music, speech and
 * joystick on null back ends and graphics on the recording one. The suite functions create and
 * delete the scene; SetUp() and TearDown() reset it between tests, so whatever a test leaves in it
 * must be cleared there. The free functions serve other drawing tests too: they aim the world's
 * links at the program's scene, build the mesh effect, and copy light and fog values out and back.
 */
#include "support/scene_fixture.h"

#include <gtest/gtest.h>

#include "app/d3d_app.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "platform/audio.h"
#include "platform/gfx/effect.h"
#include "platform/joystick.h"
#include "platform/music.h"
#include "platform/resources.h"
#include "platform/speech.h"
#include "scene/scene_panel_links.h"
#include "support/wave_file.h"
#include "world/scene_proxie.h"

scene* scene_test::scene_ = nullptr;

std::string silent_wave() { return wave_file(16); }

void scene_test::SetUpTestSuite() { scene_ = std::make_unique<scene>().release(); }

// The links are renewed after the delete, so the world is not left pointing into the deleted
// scene.
void scene_test::TearDownTestSuite() {
  delete scene_;
  scene_ = nullptr;
  relink_program_scene();
}

void relink_program_scene() {
  // The world holds addresses of members of g_scene, not copies, so these links stay good as long
  // as g_scene itself does.
  g_scene.main_camera.make_active();
  g_scene_proxie.main_camera = &g_scene.main_camera;
  g_scene_proxie.mouse_buttons = &g_scene.mouse.buttons;
  g_scene_proxie.mouse_view_pitch = &g_scene.mouse.view_pitch;
  g_scene_proxie.mouse_view_heading = &g_scene.mouse.view_heading;
  g_scene_proxie.mouse_double_click = &g_scene.mouse.double_click;
  link_panel_services(g_scene, g_scene_proxie);
}

void create_program_mesh_effect() {
  scene_proxie& w = g_scene_proxie;
  std::string errors;
  // A failed assertion returns from here, so the handles are never looked up on an effect that was
  // not made.
  ASSERT_EQ(gfx::effect::create(*g_app.device, platform::resource_text("shaders/mesh.effect"), w.mesh_effect.effect,
                                &errors),
            gfx::ok)
      << errors;
  w.mesh_effect.get_handles();
}

void light_fog_values::save() {
  const scene_proxie& w = g_scene_proxie;
  // Only the pointer is kept; changes made to the light it points to are not undone by restore().
  sky_light = w.sky_light;
  fog_air = w.fog_air;
  fog_max = w.fog_max;
  fog_alt = w.fog_alt;
  camera_altitude = w.camera_altitude;
  for (int c = 0; c < 3; ++c) {
    light_color[c] = w.light_color[c];
    ambient_color[c] = w.ambient_color[c];
    fog_color[c] = w.fog_color[c];
    sky_color[c] = w.sky_color[c];
  }
  app_clear = g_app.clear_color;
  app_fog = g_app.fog_color;
  app_ambient = g_app.ambient_color;
  visibility = g_app.visibility;
  above_water_light = g_app.above_water_light;
}

void light_fog_values::restore() const {
  scene_proxie& w = g_scene_proxie;
  w.sky_light = sky_light;
  w.fog_air = fog_air;
  w.fog_max = fog_max;
  w.fog_alt = fog_alt;
  w.camera_altitude = camera_altitude;
  for (int c = 0; c < 3; ++c) {
    w.light_color[c] = light_color[c];
    w.ambient_color[c] = ambient_color[c];
    w.fog_color[c] = fog_color[c];
    w.sky_color[c] = sky_color[c];
  }
  g_app.clear_color = app_clear;
  g_app.fog_color = app_fog;
  g_app.ambient_color = app_ambient;
  g_app.visibility = visibility;
  g_app.above_water_light = above_water_light;
}

// The back ends are switched before the test body runs, so a service the test starts opens no real
// sound, speech or joystick device.
void scene_test::SetUp() {
  null_window_test::SetUp();
  saved_log_ = g_app.log_text;
  g_app.log_text.clear();
  saved_sound_on_ = g_sound_manager.sound_on;
  saved_music_on_ = g_sound_manager.music_on;
  g_sound_manager.audio_backend = platform::audio_backend::null;
  g_sound_manager.music_backend = platform::music_backend::null;
  g_speech.backend = platform::speech_backend::null;
  g_input_manager.joystick_backend = platform::joystick_backend::null;
  g_app.backend = gfx::backend::record;
  // Each test's clock starts anew: no real time is owed from the one before.
  s().passes = frame_passes{};
}

void scene_test::TearDown() {
  s().clear(true);
  // The scene outlives the test, so each pointer is nulled after its release; otherwise the next
  // TearDown() would release the same buffer again. This happens before the sound manager itself
  // is released.
  for (sound_buffer*& b : s().sounds) {
    if (b) b->release();
    b = nullptr;
  }
  g_sound_manager.release();
  g_sound_manager.sound_on = saved_sound_on_;
  g_sound_manager.music_on = saved_music_on_;
  // These go back to fixed values, not saved ones: a test that ran with other back ends before
  // this fixture will not find them again.
  g_sound_manager.audio_backend = platform::audio_backend::openal;
  g_sound_manager.music_backend = platform::music_backend::mixer;
  g_speech.backend = platform::speech_backend::espeak;
  g_input_manager.joystick_backend = platform::joystick_backend::sdl;
  g_app.log_text = saved_log_;
  null_window_test::TearDown();
}

bool scene_test::logged(const std::string& text) const { return g_app.log_text.find(text) != std::string::npos; }

void scene_test::write_scene_sounds() const {
  for (const char* name : {"wind", "thunder", "rain", "wave", "click", "check", "change", "beep", "mark", "rocket_stop",
                           "bwave"})
    tree.file(std::string("sounds/") + name + ".wav", silent_wave());
}
