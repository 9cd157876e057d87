// The world context's compiled-in shaders and effects: loading, the handle tables, the device
// loss hooks and the release.
#include <string>

#include "shell/d3d_app.h"
#include "world/scene_proxie.h"

const std::array<mesh_effect::entry, 28> mesh_effect::table = {{
    {"g_mShadowViewProjection3", &mesh_effect::g_mShadowViewProjection3},
    {"g_mWorldViewProjection", &mesh_effect::g_mWorldViewProjection},
    {"g_mWorld", &mesh_effect::g_mWorld},
    {"is_flat", &mesh_effect::is_flat},
    {"use_shadow", &mesh_effect::use_shadow},
    {"MaterialColor", &mesh_effect::MaterialColor},
    {"g_MeshTexture", &mesh_effect::g_MeshTexture},
    {"g_BumpTexture", &mesh_effect::g_BumpTexture},
    {"g_alpha", &mesh_effect::g_alpha},
    {"g_ReflectTexture", &mesh_effect::g_ReflectTexture},
    {"bump_scale", &mesh_effect::bump_scale},
    {"reflect_scale", &mesh_effect::reflect_scale},
    {"g_ambient", &mesh_effect::g_ambient},
    {"FogColor", &mesh_effect::FogColor},
    {"fog_air", &mesh_effect::fog_air},
    {"fog_max", &mesh_effect::fog_max},
    {"fog_alt", &mesh_effect::fog_alt},
    {"g_LightDir", &mesh_effect::g_LightDir},
    {"g_LightAmbient", &mesh_effect::g_LightAmbient},
    {"g_LightDiffuse", &mesh_effect::g_LightDiffuse},
    {"g_ViewPosition", &mesh_effect::g_ViewPosition},
    {"g_ShadowTexture0", &mesh_effect::g_ShadowTexture0},
    {"g_ShadowTexture1", &mesh_effect::g_ShadowTexture1},
    {"g_ShadowTexture2", &mesh_effect::g_ShadowTexture2},
    {"water_alt", &mesh_effect::water_alt},
    {"cau_mat", &mesh_effect::cau_mat},
    {"g_CausticTexture", &mesh_effect::g_CausticTexture},
    {"g_ShadowTexture3", &mesh_effect::g_ShadowTexture3},
}};

const std::array<water_effect::entry, 28> water_effect::table = {{
    {"bump_strength", &water_effect::bump_strength},
    {"bump_resolution", &water_effect::bump_resolution},
    {"bump_time", &water_effect::bump_time},
    {"bump_scale", &water_effect::bump_scale},
    {"k_phong", &water_effect::k_phong},
    {"g_FoamTexture", &water_effect::g_FoamTexture},
    {"g_BumpTexture", &water_effect::g_BumpTexture},
    {"g_Refraction", &water_effect::g_Refraction},
    {"g_Reflection", &water_effect::g_Reflection},
    {"g_FoamMap", &water_effect::g_FoamMap},
    {"g_LightDir", &water_effect::g_LightDir},
    {"g_LightAmbient", &water_effect::g_LightAmbient},
    {"g_LightDiffuse", &water_effect::g_LightDiffuse},
    {"DeepColor", &water_effect::DeepColor},
    {"ShallowColor", &water_effect::ShallowColor},
    {"SkyColor", &water_effect::SkyColor},
    {"FogColor", &water_effect::FogColor},
    {"fog_distance", &water_effect::fog_distance},
    {"k_fresnell", &water_effect::k_fresnell},
    {"p_fresnell", &water_effect::p_fresnell},
    {"e_fresnell", &water_effect::e_fresnell},
    {"k_cos", &water_effect::k_cos},
    {"g_ViewPosition", &water_effect::g_ViewPosition},
    {"g_FoamPosition", &water_effect::g_FoamPosition},
    {"sea_bottom", &water_effect::sea_bottom},
    {"tide_alt", &water_effect::tide_alt},
    {"g_mWorldViewProjection", &water_effect::g_mWorldViewProjection},
    {"g_mWorld", &water_effect::g_mWorld},
}};

const std::array<terrain_effect::entry, 28> terrain_effect::table = {{
    {"g_VolumeTexture", &terrain_effect::g_VolumeTexture},
    {"g_VolumeDense", &terrain_effect::g_VolumeDense},
    {"g_LightDir", &terrain_effect::g_LightDir},
    {"g_LightAmbient", &terrain_effect::g_LightAmbient},
    {"g_LightDiffuse", &terrain_effect::g_LightDiffuse},
    {"FogColor", &terrain_effect::FogColor},
    {"fog_air", &terrain_effect::fog_air},
    {"fog_max", &terrain_effect::fog_max},
    {"fog_alt", &terrain_effect::fog_alt},
    {"g_ViewPosition", &terrain_effect::g_ViewPosition},
    {"g_WindDir", &terrain_effect::g_WindDir},
    {"dense_alt", &terrain_effect::dense_alt},
    {"dense_scale", &terrain_effect::dense_scale},
    {"g_ShadowTexture0", &terrain_effect::g_ShadowTexture0},
    {"g_ShadowTexture1", &terrain_effect::g_ShadowTexture1},
    {"g_ShadowTexture2", &terrain_effect::g_ShadowTexture2},
    {"g_BumpTexture", &terrain_effect::g_BumpTexture},
    {"g_DenseBumpTexture", &terrain_effect::g_DenseBumpTexture},
    {"water_alt", &terrain_effect::water_alt},
    {"g_CausticTexture", &terrain_effect::g_CausticTexture},
    {"g_ShadowTexture3", &terrain_effect::g_ShadowTexture3},
    {"g_mShadowViewProjection3", &terrain_effect::g_mShadowViewProjection3},
    {"g_mShadowViewProjection0", &terrain_effect::g_mShadowViewProjection0},
    {"g_mShadowViewProjection1", &terrain_effect::g_mShadowViewProjection1},
    {"g_mShadowViewProjection2", &terrain_effect::g_mShadowViewProjection2},
    {"g_mWorldViewProjection", &terrain_effect::g_mWorldViewProjection},
    {"g_mWorld", &terrain_effect::g_mWorld},
    {"cau_mat", &terrain_effect::cau_mat},
}};

namespace {

template <class record>
void fill_handles(record& r) {
  for (const auto& e : record::table)
    r.*(e.handle) = r.effect ? r.effect->parameter_by_name(e.name) : gfx::effect_handle{};
}

// The effect from its compiled-in source; null and the log line when that fails.
void create_effect(const std::function<std::string(std::string_view)>& source, const char* file,
                   const char* failure, std::unique_ptr<gfx::effect>& out) {
  out.reset();
  std::string text = source ? source(file) : std::string();
  std::string errors;
  if (text.empty() || !g_app.device || gfx::effect::create(*g_app.device, text, out, &errors) != gfx::ok) {
    g_app.log_message("%s", failure);
    // The compiler's words help whoever meets a driver that refuses our code.
    if (!errors.empty()) g_app.log_message("%s", errors.c_str());
  }
}

}  // namespace

void mesh_effect::get_handles() { fill_handles(*this); }
void water_effect::get_handles() { fill_handles(*this); }
void terrain_effect::get_handles() { fill_handles(*this); }

void scene_proxie::load_effects() {
  struct program {
    int id;
    bool vertex;
    const char* file;
    gfx::shader_ptr scene_proxie::*member;
  };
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
  for (const auto& p : programs) {
    gfx::shader_ptr& slot = this->*(p.member);
    slot.reset();
    std::string text = shader_source ? shader_source(p.file) : std::string();
    if (text.empty() || !g_app.device) continue;
    // A program that does not compile stays null, unreported.
    if (p.vertex)
      g_app.device->create_vertex_shader(text, slot);
    else
      g_app.device->create_pixel_shader(text, slot);
  }

  create_effect(shader_source, "shaders/mesh.effect", "Failed to load IDR_MESH_SHADERS_CSO", mesh_effect.effect);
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
        &chart_pixel_shader, &radar_pixel_shader, &sonar_window_pixel_shader, &sonar_window_plain_pixel_shader})
    s->reset();
}

void scene_proxie::release_effects() {
  terrain_effect = ::terrain_effect{};
  water_effect = ::water_effect{};
  mesh_effect = ::mesh_effect{};
}

void scene_proxie::on_lost_device() {
  release_render_targets();
  for (gfx::effect* fx : {mesh_effect.effect.get(), water_effect.effect.get(), terrain_effect.effect.get()})
    if (fx) fx->on_lost_device();
}

void scene_proxie::on_reset_device() {
  create_render_targets();
  for (gfx::effect* fx : {mesh_effect.effect.get(), water_effect.effect.get(), terrain_effect.effect.get()})
    if (fx) fx->on_reset_device();
}
