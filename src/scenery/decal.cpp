#include "scenery/decal.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "effects/effect_node.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "scene_graph/shared_meshes.h"
#include "world/scene_proxie.h"

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return out;
}

}  // namespace

decal::decal() {
  type = type_decal;
  set_name("decal");
  const float phase = 2 * pi * static_cast<float>(rand15()) / static_cast<float>(random15::max_value);
  sway_a = 0.5f * std::sin(phase);
  sway_b = 0.5f * std::cos(phase);
  material.diffuse = material.ambient = {1, 1, 1, 1};
}

decal::~decal() { decal::release_children(); }

bool decal::load(const std::string& path) {
  if (lower(path).find(".x") != std::string::npos) {
    alpha_ref = 8;
    set_name(path.c_str());
    load_shared_mesh(model, path.c_str());
    if (model) {
      if (!model->has_impostor()) model->create_impostor();
      const vec3 size = model->local_box_max - model->local_box_min;
      model_scale = mat4::scaling(width / std::max(size.x, 0.001f), height / std::max(size.y, 0.001f),
                                  width / std::max(size.z, 0.001f));
    }
  }
  sway_rate = sway_rate_for(height);
  quad = upright_quad(width, height);
  set_bounds();
  if (!model) {
    set_name(path.c_str());
    g_app.load_texture(path, texture, 1, true);
    std::string night = path;
    has_night_texture = g_file_util.find_n_variant(night);
    if (has_night_texture) g_app.load_texture(night, night_texture, 1, true);
  }
  return true;
}

void decal::rebuild_quad() {
  sway_rate = sway_rate_for(height);
  quad = upright_quad(width, height);
  set_bounds();
}

void decal::set_bounds() {
  local_radius = radius = std::max(height, 0.5f * width);
  local_box_min = box_min = {-width / 2, 0, -width / 2};
  local_box_max = box_max = {width / 2, height, width / 2};
}

void decal::set_color(float red, float green, float blue, float alpha) {
  material.diffuse = material.ambient = {red / 255, green / 255, blue / 255, alpha / 255};
}

void decal::frame_move() {
  if (enabled) {
    const scene_proxie& w = g_scene_proxie;
    const std::int32_t now = w.now_ms;
    if (sway) {
      const float k = w.frame_seconds.load(std::memory_order_relaxed) * sway_rate;
      sway_b -= k * sway_a;
      sway_a += k * sway_b;
    }
    if (blinking && next_blink < now) {
      blink_on = !blink_on;
      next_blink = now + (blink_on ? blink_on_ms : blink_off_ms);
    }
    if (model) {
      if (!model->has_impostor()) model->create_impostor();
      if (camera_distance < static_cast<float>(now - next_impostor_update)) {
        model->update_impostor();
        next_impostor_update = now + refresh_ms;
      }
    }
  }
  frame::frame_move();
}

void decal::release_children() {
  frame::release_children();
  if (model) {
    release_shared_mesh(model);
  } else {
    if (texture) g_app.release_texture(texture);
    if (night_texture) g_app.release_texture(night_texture);
  }
  texture = nullptr;
}

bool create_decal(frame* parent, decal*& out) { return create_owned_node(parent, out); }
