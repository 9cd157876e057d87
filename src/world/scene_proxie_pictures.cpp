// Pictures of one model drawn alone off screen. Every operation runs the same way: make the
// target, draw the node under a fitting transform in place of its own with an orthographic camera
// at the origin, and put back what it changed, whatever failed on the way.
#include "world/scene_proxie_pictures.h"

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <optional>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/gfx/device.h"
#include "platform/gfx/image.h"
#include "platform/gfx/light.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"

namespace model_pictures {

namespace {

constexpr float quarter_turn = std::numbers::pi_v<float> / 2;
constexpr float far_plane = 100;
// The fitted model's distance in front of the camera.
constexpr float model_distance = 10;

bool check(gfx::result r) { return g_app.check_result(r, __FILE__, __LINE__); }

// Each extent of the box, at least 1: a thin plate is not stretched to fill the picture.
vec3 extents(const vec3& low, const vec3& high) {
  return {std::max(1.0f, high.x - low.x), std::max(1.0f, high.y - low.y), std::max(1.0f, high.z - low.z)};
}

// The node scaled into a unit cube about the origin, then turned by `turn`, at the model distance.
mat4 fitted_to_box(const frame& node, const mat4& turn) {
  const vec3 e = extents(node.box_min, node.box_max);
  const vec3 centre = (node.box_min + node.box_max) * 0.5f;
  mat4 m = mat4::scaling(1 / e.x, 1 / e.y, 1 / e.z) *
           mat4::translation(-centre.x / e.x, -centre.y / e.y, -centre.z / e.z) * turn;
  m.m[3][2] = model_distance;
  return m;
}

// The device state a picture changes, put back when this goes: the transforms, the render
// target, depth buffer and viewport, light 0 and clip plane 0, and the device scene the caller
// may have open (a render-to-surface object opens and closes its own).
class device_state {
 public:
  explicit device_state(gfx::device& d) : d_(d) {
    view_ = d.transform(gfx::ts::view);
    world_ = d.transform(gfx::ts::world);
    projection_ = d.transform(gfx::ts::projection);
    d.get_render_target(0, target_);
    d.get_depth_stencil_surface(depth_);
    viewport_ = d.get_viewport();
    d.get_light(0, light_);
    d.get_light_enable(0, light_on_);
    d.get_clip_plane(0, plane_);
    clip_enable_ = d.render_state(gfx::rs::clip_plane_enable);
    culling_ = g_app.no_culling;
    in_scene_ = d.in_scene();
    if (in_scene_) d.end_scene();
  }
  device_state(const device_state&) = delete;
  device_state& operator=(const device_state&) = delete;
  ~device_state() {
    if (d_.in_scene()) d_.end_scene();
    if (target_) d_.set_render_target(0, target_);
    d_.set_depth_stencil_surface(depth_);
    d_.set_viewport(viewport_);
    d_.set_transform(gfx::ts::view, view_);
    d_.set_transform(gfx::ts::world, world_);
    d_.set_transform(gfx::ts::projection, projection_);
    d_.set_light(0, light_);
    d_.light_enable(0, light_on_);
    d_.set_clip_plane(0, plane_);
    d_.set_render_state(gfx::rs::clip_plane_enable, clip_enable_);
    g_app.no_culling = culling_;
    if (in_scene_) d_.begin_scene();
  }

 private:
  gfx::device& d_;
  mat4 view_, world_, projection_;
  gfx::surface_ptr target_, depth_;
  viewport viewport_{};
  gfx::light light_;
  bool light_on_ = false;
  float plane_[4] = {};
  std::uint32_t clip_enable_ = 0;
  bool culling_ = false;
  bool in_scene_ = false;
};

// The camera of every picture: identity view and world, an orthographic projection with the far
// plane at 100, target and depth cleared.
void set_camera(gfx::device& d, float width, float height, float z_near, std::uint32_t clear_colour) {
  d.set_transform(gfx::ts::view, mat4::identity());
  d.set_transform(gfx::ts::world, mat4::identity());
  d.set_transform(gfx::ts::projection, mat4::ortho_lh(width, height, z_near, far_plane));
  d.clear(gfx::clear_target | gfx::clear_zbuffer, clear_colour, 1.0f, 0);
}

// One white directional light shining along the view, with a fair share of ambient light.
void set_picture_light(gfx::device& d) {
  gfx::light l;
  l.type = gfx::light_type::directional;
  l.diffuse = {1, 1, 1, 1};
  l.ambient = {0.35f, 0.35f, 0.35f, 1};
  l.direction = {0, 0, 1};
  l.range = 1000;
  d.set_light(0, l);
  d.light_enable(0, true);
}

// Draws the node with `fitting` as its own transform, every node counting as visible. A detached
// node is drawn without its parent's transform.
void draw_fitted(frame& node, const mat4& fitting, bool detach) {
  const mat4 saved = node.local;
  frame* parent = node.parent;
  if (detach) node.parent = nullptr;
  node.local = fitting;
  node.update_world();
  g_app.no_culling = true;
  node.render();
  node.local = saved;
  node.parent = parent;
  node.update_world();
}

// A one-level render-target texture and the render-to-surface object that draws into it, its
// scene begun; nothing when either cannot be made or the scene does not begin.
struct picture_target {
  gfx::texture_ptr texture;
  gfx::render_to_surface_ptr rts;

  bool begin(gfx::device& d, int width, int height) {
    const gfx::format fmt = gfx::format::a8r8g8b8;
    gfx::surface_ptr level;
    if (check(d.create_texture(width, height, 1, gfx::usage::render_target, fmt, gfx::pool::default_pool, texture)) &&
        check(d.create_render_to_surface(width, height, fmt, gfx::format::d16, rts)) &&
        check(texture->surface_level(0, level)) && check(rts->begin_scene(level)))
      return true;
    texture.reset();
    rts.reset();
    return false;
  }
  // Ends the scene and hands the picture over.
  gfx::texture_ptr end() {
    rts->end_scene(gfx::filter::none);
    return std::move(texture);
  }
};

}  // namespace

bool render_model_thumbnail(std::string_view model_file, gfx::texture_ptr& texture, float zoom) {
  texture.reset();
  if (!g_app.device || !(zoom > 0)) return false;
  gfx::device& d = *g_app.device;
  mesh* model = nullptr;
  if (create_mesh(nullptr, model) != gfx::ok || !model) return false;
  bool drawn = false;
  if (model->load(model_file)) {
    picture_target target;
    device_state saved(d);
    if (target.begin(d, side, side)) {
      set_camera(d, 1, 1, 1, 0x00000000);
      const vec3 e = extents(model->local_box_min, model->local_box_max);
      const float v = zoom * std::max({e.x, e.y, e.z});
      const vec3 ctr = (model->local_box_min + model->local_box_max) * 0.25f;
      const mat4 fitting = mat4::scaling(0.5f / v, 0.5f / v, 0.5f / v) * mat4::rotation_y(0.75f) *
                           mat4::rotation_x(-0.5f) * mat4::translation(-ctr.x / v, -ctr.y / v, 2 - ctr.z / v);
      set_picture_light(d);
      draw_fitted(*model, fitting, false);
      texture = target.end();
      drawn = true;
    }
  }
  delete_frame(model);
  return drawn;
}

bool render_weapon_preview(frame* weapon, gfx::texture_ptr& texture) {
  texture.reset();
  if (!weapon || !g_app.device) return false;
  gfx::device& d = *g_app.device;
  picture_target target;
  device_state saved(d);
  if (!target.begin(d, side, side)) return false;
  set_camera(d, 1.1f, 1.1f, 1.1f, 0x00000000);
  // Measured untransformed: the box and its centre in the weapon's own axes.
  const mat4 kept = weapon->local;
  weapon->local = mat4::identity();
  weapon->update_world();
  weapon->compute_box();
  weapon->compute_radius();
  weapon->local = kept;
  weapon->update_world();
  const vec3 centre = (weapon->box_min + weapon->box_max) * 0.5f;
  const float size = std::max(1e-3f, length(weapon->box_max - weapon->box_min));
  const mat4 placement = mat4::translation(-centre.x, -centre.y, -centre.z) *
                         mat4::scaling(1 / size, 1 / size, 1 / size) * mat4::rotation_y(2.0708f) *
                         mat4::rotation_x(-0.5f) * mat4::translation(0, 0, model_distance);
  set_picture_light(d);
  draw_fitted(*weapon, placement, true);
  texture = target.end();
  return true;
}

bool render_model_picture(frame& node, const std::string& file_name, int width, int height) {
  if (!g_app.device || width <= 0 || height <= 0) return false;
  gfx::device& d = *g_app.device;
  picture_target target;
  gfx::texture_ptr picture;
  {
    device_state saved(d);
    if (!target.begin(d, width, height)) return false;
    set_camera(d, 1.1f, 1.1f, 1.1f, 0xFF4080FF);
    node.compute_box();
    node.compute_radius();
    const vec3 centre = (node.box_min + node.box_max) * 0.5f;
    const float diagonal = std::max(length(node.box_max - node.box_min), 1e-3f);
    const mat4 fitting = mat4::translation(-centre.x, -centre.y, -centre.z) *
                         mat4::scaling(1 / diagonal, 1 / diagonal, 1 / diagonal) *
                         mat4::rotation_y(quarter_turn + 0.5f) * mat4::rotation_x(-0.5f) *
                         mat4::translation(0, 0, model_distance);
    set_picture_light(d);
    draw_fitted(node, fitting, false);
    picture = target.end();
  }
  const std::optional<std::string> path = g_file_util.resolve_for_writing(file_name);
  if (!path) return false;
  if (gfx::save_texture_to_file(*picture, gfx::image_file::jpg, *path) != gfx::ok) {
    g_app.log_message("Cannot write %.200s", file_name.c_str());
    return false;
  }
  return true;
}

bool render_model_side_view(frame& node, gfx::surface_ptr& surface) {
  if (!g_app.device) return false;
  gfx::device& d = *g_app.device;
  if (!g_app.create_render_target_surface(surface, side, side, gfx::format::a8r8g8b8)) return false;
  device_state saved(d);
  // The device gives a target larger than its depth buffer one of its own.
  if (!check(d.set_render_target(0, surface)) || !check(d.begin_scene())) return false;
  set_camera(d, 1, 1, 1, 0x00000000);
  draw_fitted(node, fitted_to_box(node, mat4::rotation_y(quarter_turn)), true);
  d.end_scene();
  return true;
}

bool render_model_top_view(frame& node, gfx::texture_ptr& texture, float cut) {
  texture.reset();
  if (!g_app.device) return false;
  gfx::device& d = *g_app.device;
  picture_target target;
  device_state saved(d);
  if (!target.begin(d, side, side)) return false;
  set_camera(d, 1.02f, 1.02f, 1.02f, 0x00000000);
  // Turned a quarter about x the model's height runs along the view: the plane keeps what lies
  // at or below the cut.
  const float plane[4] = {0, 0, -1, model_distance + cut};
  d.set_clip_plane(0, plane);
  d.set_render_state(gfx::rs::clip_plane_enable, 1);
  draw_fitted(node, fitted_to_box(node, mat4::rotation_x(quarter_turn)), true);
  d.set_render_state(gfx::rs::clip_plane_enable, 0);
  texture = target.end();
  return true;
}

}  // namespace model_pictures
