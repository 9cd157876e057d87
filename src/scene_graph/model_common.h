// What the model nodes (mesh, hierarchy, SHierarchy, CSkinnedMesh, visual) share: finding a model
// file and restoring its scrambled form, the material fix-ups and textures of a loaded mesh, the
// semi-transparency rule of the two-pass subset filter, the glass reflection of the fixed-function
// draw, the matrices of draws through the mesh effect, the sonar picture and the animation clock.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/mesh_data.h"
#include "app/file_util.h"

struct mesh_effect;

// Program names of models are kept lower-case.
std::string lower_case(std::string_view text);

// A model file ready to be read.
struct model_file {
  std::string name;    // the name asked for, lower-cased: the node's name
  std::string folder;  // where its textures lie: the name up to its last backslash, "." without one
  std::string path;    // native path of the file to read (the restored copy of a ".xx" model)
  temporary_file restored;  // holds that copy while the file is read
};

// Lower-cases the name and finds the file, or its scrambled ".xx" form, which is restored into
// a private temporary file. False when neither exists or the restore fails; `out.name` and
// `out.folder` are set in every case.
bool open_model_file(std::string_view name, model_file& out);

// The loaded material as drawn: ambient = diffuse, and a diffuse alpha of at least 0.01.
gfx::material fixed_material(const gfx::material& loaded);

// Adjusted materials and, through the texture cache, one texture a material (none where the
// material names no texture or no such file exists in the folder).
void load_model_materials(const std::vector<gfx::mesh_material>& loaded, const std::string& folder,
                          std::vector<gfx::material>& materials, std::vector<gfx::texture_ptr>& textures);
// Gives every texture back to the cache and empties both arrays.
void release_model_materials(std::vector<gfx::material>& materials, std::vector<gfx::texture_ptr>& textures);

// A subset whose diffuse alpha lies strictly between 0.05 and 0.75 is drawn in the second,
// semi-transparent pass and kept out of the shadow and height maps.
constexpr bool is_semi_transparent(float alpha) { return alpha > 0.05f && alpha < 0.75f; }
// Whether the world's subset filter skips a subset of this diffuse alpha in the running pass.
bool subset_filtered(float alpha);

// The glass of the fixed-function draw: texture stage 0 reflects the world's cube map by the
// camera-space reflection vector, blended half and half with the material colour.
void begin_glass_stage(gfx::device& dev);
void end_glass_stage(gfx::device& dev);

// A colour as an effect vector.
constexpr vec4 as_vector(const color_value& c) { return {c.r, c.g, c.b, c.a}; }

// Draws through the world's mesh effect, placed by `m`: the world matrix and, with the view and
// projection the device holds now, the world-view-projection. Needs g_app.device.
void set_effect_placement(mesh_effect& fx, const mat4& m);

// The device's user clip planes are world planes for fixed-function draws but clip-space planes
// for programs. While this object lives the enabled ones are carried into the clip space of the
// device's view and projection, so a draw through the mesh effect is clipped where a
// fixed-function draw is; the world planes come back on destruction.
class effect_clip_planes {
 public:
  effect_clip_planes();
  ~effect_clip_planes();
  effect_clip_planes(const effect_clip_planes&) = delete;
  effect_clip_planes& operator=(const effect_clip_planes&) = delete;

 private:
  gfx::device* device_ = nullptr;
  std::uint32_t moved_ = 0;  // planes carried, one bit each
  float world_[gfx::max_clip_planes][4] = {};
};
// The shadow projections of such a draw: the three cascades' (which the effect's handle table
// does not hold), or the single map's.
void set_shadow_cascades(mesh_effect& fx, const mat4& m);
void set_single_shadow(mesh_effect& fx, const mat4& m);
// Whether the box from `lo` to `hi`, placed by `m`, lies on the first cascade's map, clear of its
// edges by a sixteenth of the map: the margin keeps the pixel centres of the box's edge pixels,
// which lie up to a pixel beyond its triangles, on the map too.
bool on_first_cascade(const mat4& m, const vec3& lo, const vec3& hi);
// Whether every texel of the texture reads with an alpha of 1 (a format without alpha).
bool opaque_texels(const gfx::texture_ptr& t);

// The sonar picture of a draw placed by `world`: the world's sonar shaders with their constants
// (the world-view-projection, the altitude row and the world matrix); end_sonar takes them off.
void begin_sonar(gfx::device& dev, const mat4& world);
void end_sonar(gfx::device& dev);

// The animation clock of SHierarchy and CSkinnedMesh moved by `step`. A triggered animation runs
// forward to just short of its end while open and back to its start while closed; a free one
// wraps once around its length.
float run_triggered_animation(float position, float step, float length, bool open);
float run_looped_animation(float position, float step, float length);
