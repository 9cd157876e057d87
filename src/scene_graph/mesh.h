// The model node: one mesh read from a ".x" file (or its scrambled ".xx" form) with one
// material and at most one texture a subset. It draws itself in every pass of the scene (the
// shadow map, the main pass with three shadow cascades, the underwater pass, fixed function),
// answers ray, height and point tests on its own triangles, and renders its impostor for the
// far instances of arrays.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/device_mesh.h"
#include "platform/gfx/light.h"
#include "platform/gfx/result.h"
#include "scene_graph/frame.h"

namespace gfx {
class x_object;
}

class mesh : public frame {
 public:
  mesh();
  ~mesh() override;

  // ---- Slots of the frame
  void release_children() override;
  void render() override;
  void render_plain() override;
  void render_height() override;
  void render_sonar() override;
  bool hit_point(float x, float y, float z, frame*& hit) override;
  bool hit_frame(frame* other, frame*& hit) override;
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override;
  void get_height(float x, float z, float& height, frame*& hit) override;
  int set_extra_map(float a, float b, const char* file_name) override;

  // ---- Loading
  // Reads a model file; false when it is missing, cannot be read or has no material.
  bool load(std::string_view name);
  // Loads one Mesh object of an open file, its textures from `folder`; false when it cannot be
  // read. A mesh without a material list gets one default grey material.
  bool load_from_x_data(const gfx::x_object& data, const std::string& folder);
  // Materials, textures, bounds and the drawing layout of a freshly loaded mesh.
  void prepare(const std::string& folder);

  // ---- Modes and geometry
  void set_light_modes(bool self_lit, bool additive);
  // Untextured see-through subsets (alpha 0.9 or less) keep the mesh out of the shadow passes.
  void check_transparency();
  void drape_on_terrain();
  void shift_vertices(float x, float y, float z);
  // A binary ".x" file of the geometry and the materials as loaded; false when nothing is written.
  bool save(std::string_view file);
  void update_special() { special = draped || self_lit || additive; }

  // ---- Hit tests and impostor
  // Whether a world point touches one of the triangles (within the world's hit radius).
  bool test_point(float x, float y, float z);
  void create_impostor();
  // Renders the impostor again at most every 200 ms, and only after the camera turned 0.25 rad.
  void update_impostor();

  // ---- Draws
  bool hidden() const;
  // Within radius + 512 m of the camera: drawn through the effects rather than fixed function.
  bool near_camera() const { return camera_distance < radius + 512.0f; }
  void draw_effect();
  void draw_height() { draw_effect(); }
  void draw_shadow_cascades();
  void draw_shadow_single();
  void draw_shadowed(const mat4& m);
  void draw_fixed();
  void draw_special();
  void draw_additive();
  void draw_with_matrix(const mat4& m);

  // ---- Data
  std::unique_ptr<gfx::device_mesh> model;          // none until loaded
  std::vector<gfx::mesh_material> material_buffer;  // the materials as loaded, kept for saving
  std::vector<gfx::material> materials;             // one a subset, adjusted for drawing
  std::vector<gfx::texture_ptr> textures;           // one a subset; null where none
  gfx::texture_ptr extra_map;
  std::uint32_t material_count = 0;
  std::int32_t impostor_time = 0;
  float impostor_heading = 1000000;
  gfx::texture_ptr* impostor = nullptr;  // a slot of the world's texture pool
  bool special = false;
  bool extra_map_on = false;
  bool draped = false;
  bool self_lit = false;
  bool additive = false;
  bool hide_by_day = false;
  bool hide_at_night = false;
  float bump_scale = 0;
  float reflect_scale = 0;

 protected:
  // Gives back the model, its materials and textures, the extra map and the impostor.
  void release_model();

 private:
  // The subsets drawn through the running effect pass, with the world's subset filter.
  void draw_effect_subsets();
  void draw_subset(std::uint32_t i);
};

// An owned mesh; gfx::fail (out null) when the allocation fails.
gfx::result new_mesh(mesh*& out);
// The same, attached to `parent` when one is given.
gfx::result create_mesh(frame* parent, mesh*& out);
