#include "scene_graph/model_common.h"

#include <algorithm>
#include <cctype>

#include "shell/d3d_app.h"
#include "world/scene_proxie.h"

std::string lower_case(std::string_view text) {
  std::string s(text);
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool open_model_file(std::string_view name, model_file& out) {
  out.name = lower_case(name);
  const auto slash = out.name.rfind('\\');
  out.folder = slash == std::string::npos ? std::string(".") : out.name.substr(0, slash);
  out.path.clear();
  out.restored = temporary_file();

  std::string found = out.name;
  if (!g_file_util.file_exists(found, ".xx")) return false;
  if (found.find(".xx") != std::string::npos) {
    out.restored = g_file_util.unscramble_model_file(found);
    if (!out.restored) return false;
    out.path = out.restored.path();
    return true;
  }
  auto native = g_file_util.resolve(found);
  if (!native) return false;
  out.path = *native;
  return true;
}

gfx::material fixed_material(const gfx::material& loaded) {
  gfx::material m = loaded;
  m.ambient = m.diffuse;
  if (m.diffuse.a < 0.01f) m.diffuse.a = 0.01f;
  return m;
}

void load_model_materials(const std::vector<gfx::mesh_material>& loaded, const std::string& folder,
                          std::vector<gfx::material>& materials, std::vector<gfx::texture_ptr>& textures) {
  release_model_materials(materials, textures);
  materials.resize(loaded.size());
  textures.resize(loaded.size());
  for (std::size_t i = 0; i < loaded.size(); ++i) {
    materials[i] = fixed_material(loaded[i].mat);
    if (!loaded[i].texture_file.empty())
      g_app.load_material_texture(folder, loaded[i].texture_file, textures[i], true);
  }
}

void release_model_materials(std::vector<gfx::material>& materials, std::vector<gfx::texture_ptr>& textures) {
  for (auto& t : textures) g_app.release_texture(t);
  textures.clear();
  materials.clear();
}

bool subset_filtered(float alpha) {
  const int filter = g_scene_proxie.subset_filter;
  return (filter == 1 && is_semi_transparent(alpha)) || (filter == 2 && !is_semi_transparent(alpha));
}

void begin_glass_stage(gfx::device& dev) {
  dev.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::count3);
  dev.set_texture_stage_state(0, gfx::tss::texcoord_index, gfx::tci::camera_space_reflection_vector);
  dev.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::blend_factor_alpha);
  if (const mat4* rotation = g_scene_proxie.camera_rotation) dev.set_transform(gfx::texture_matrix(0), *rotation);
  // Factor alpha 128 of 255: half reflection, half material colour.
  dev.set_render_state(gfx::rs::texture_factor, 0x80000000u);
  dev.set_texture(0, g_scene_proxie.global_textures[145]);
}

void end_glass_stage(gfx::device& dev) {
  dev.set_texture_stage_state(0, gfx::tss::texture_transform_flags, gfx::ttf::disable);
  dev.set_texture_stage_state(0, gfx::tss::texcoord_index, 0);
  dev.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::modulate);
}
