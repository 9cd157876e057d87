// The world context's compiled-in shaders and effects: loading, the device
// loss hooks and the release.
#include <string>

#include "app/d3d_app.h"
#include "world/radar_screen_program.h"
#include "world/scene_proxie.h"

namespace {

// The effect from its compiled-in source; null and the log line when that fails.
void create_effect(const std::function<std::string(std::string_view)>& source, const char* file,
                   const char* failure, std::unique_ptr<gfx::effect>& out) {
  // Dropping the old effect first means that a missing source or device leaves null here, not a
  // stale effect from an earlier load.
  out.reset();
  std::string text = source ? source(file) : std::string();
  std::string errors;
  // The order of the tests matters: the device is dereferenced only after it is known to exist,
  // and the compiler is not run on empty text.
  if (text.empty() || !g_app.device || gfx::effect::create(*g_app.device, text, out, &errors) != gfx::ok) {
    // The text goes through "%s" so that a percent sign in it, or in the compiler's errors below,
    // is printed and not taken as a format.
    g_app.log_message("%s", failure);
    // The compiler's words help whoever meets a driver that refuses our code.
    if (!errors.empty()) g_app.log_message("%s", errors.c_str());
  }
}

}  // namespace

// The four pointers live on the heap and are never deleted, so no destructor runs for them at
// program exit. The shaders they hold are let go by release_shaders.
gfx::shader_ptr& g_radar_screen_shader = *new gfx::shader_ptr();
gfx::shader_ptr& g_radar_screen_image_shader = *new gfx::shader_ptr();
gfx::shader_ptr& g_radar_screen_scale_shader = *new gfx::shader_ptr();
gfx::shader_ptr& g_radar_screen_tint_shader = *new gfx::shader_ptr();

// Fills every shader slot and the three effects from the text that shader_source returns. The
// device and shader_source must be set beforehand, otherwise the slots end up null. Each slot is
// emptied before it is filled, so a second call replaces what the first one loaded.
void scene_proxie::load_effects() {
  struct program {
    int id;
    bool vertex;
    const char* file;
    // A pointer to member keeps the table free of any one object; the loop below binds it to this
    // object with this->*.
    gfx::shader_ptr scene_proxie::*member;
  };
  // A shader added here also needs its slot in the list of release_shaders, which does not read
  // this table.
  static const program programs[] = {
      {484, true, "shaders/objects.vert", &scene_proxie::objects_vertex_shader},
      {481, false, "shaders/objects.frag", &scene_proxie::objects_pixel_shader},
      {388, true, "shaders/objects_plain.vert", &scene_proxie::objects_plain_vertex_shader},
      {364, false, "shaders/objects_plain.frag", &scene_proxie::objects_plain_pixel_shader},
      {391, true, "shaders/sky.vert", &scene_proxie::sky_vertex_shader},
      {397, false, "shaders/sky.frag", &scene_proxie::sky_pixel_shader},
      {399, true, "shaders/glow.vert", &scene_proxie::glow_vertex_shader},
      {398, false, "shaders/glow.frag", &scene_proxie::glow_pixel_shader},
      {361, false, "shaders/hud.frag", &scene_proxie::hud_pixel_shader},
      {371, false, "shaders/night_vision.frag", &scene_proxie::night_vision_pixel_shader},
      {479, false, "shaders/chart.frag", &scene_proxie::chart_pixel_shader},
      {379, false, "shaders/radar.frag", &scene_proxie::radar_pixel_shader},
      {375, false, "shaders/sonar.frag", &scene_proxie::sonar_pixel_shader},
      {376, true, "shaders/sonar.vert", &scene_proxie::sonar_vertex_shader},
      {377, false, "shaders/sonar_window.frag", &scene_proxie::sonar_window_pixel_shader},
      {378, false, "shaders/sonar_window_plain.frag", &scene_proxie::sonar_window_plain_pixel_shader},
  };
  // A program that does not compile stays null, unreported.
  auto load = [&](const char* file, bool vertex, gfx::shader_ptr& slot) {
    slot.reset();
    // An unset shader_source counts as empty text, which leaves the slot null.
    std::string text = shader_source ? shader_source(file) : std::string();
    if (text.empty() || !g_app.device) return;
    if (vertex)
      g_app.device->create_vertex_shader(text, slot);
    else
      g_app.device->create_pixel_shader(text, slot);
  };
  for (const auto& p : programs) load(p.file, p.vertex, this->*(p.member));
  // These slots are globals, which a pointer to scene_proxie member cannot name, so they are
  // loaded outside the table.
  load("shaders/radar_screen.frag", false, g_radar_screen_shader);
  load("shaders/radar_screen_image.frag", false, g_radar_screen_image_shader);
  load("shaders/radar_screen_scale.frag", false, g_radar_screen_scale_shader);
  load("shaders/radar_screen_tint.frag", false, g_radar_screen_tint_shader);

  create_effect(shader_source, "shaders/mesh.effect", "Failed to load IDR_MESH_SHADERS_CSO", mesh_effect.effect);
  // Runs whether or not the effect was created, so get_handles has to accept a null effect.
  mesh_effect.get_handles();
  create_effect(shader_source, "shaders/water.effect", "Failed to load IDR_WATER_SHADERS_CSO", water_effect.effect);
  water_effect.get_handles();
  create_effect(shader_source, "shaders/terrain.effect", "Failed to load IDR_TERRAIN_SHADERS_CSO",
                terrain_effect.effect);
  terrain_effect.get_handles();
}

void scene_proxie::release_shaders() {
  for (gfx::shader_ptr* s :
       {&objects_vertex_shader, &objects_plain_vertex_shader, &sky_vertex_shader, &glow_vertex_shader,
        &sonar_vertex_shader, &objects_pixel_shader, &objects_plain_pixel_shader, &sky_pixel_shader,
        &glow_pixel_shader, &sonar_pixel_shader, &hud_pixel_shader, &night_vision_pixel_shader,
        &chart_pixel_shader, &radar_pixel_shader, &sonar_window_pixel_shader, &sonar_window_plain_pixel_shader,
        &g_radar_screen_shader, &g_radar_screen_image_shader, &g_radar_screen_scale_shader,
        &g_radar_screen_tint_shader})
    s->reset();
}

void scene_proxie::release_effects() {
  // Assigning a fresh object drops the handles together with the effect they came from. The
  // leading :: picks the type, since the member of the same name hides it.
  terrain_effect = ::terrain_effect{};
  water_effect = ::water_effect{};
  mesh_effect = ::mesh_effect{};
}

// Gives up the render targets but keeps the effect objects, which are only notified. Effects that
// failed to load are null and are skipped. The plain shaders are not touched here.
void scene_proxie::on_lost_device() {
  release_render_targets();
  for (gfx::effect* fx : {mesh_effect.effect.get(), water_effect.effect.get(), terrain_effect.effect.get()})
    if (fx) fx->on_lost_device();
}

// Counterpart of on_lost_device: the render targets exist again before the effects are told of the
// reset.
void scene_proxie::on_reset_device() {
  create_render_targets();
  for (gfx::effect* fx : {mesh_effect.effect.get(), water_effect.effect.get(), terrain_effect.effect.get()})
    if (fx) fx->on_reset_device();
}
