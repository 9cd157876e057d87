/*
 * Holds a decal's state between drawings: its picture or model, bounds, sway, blinking and
 * impostor refresh. load chooses between a model and textures by the path, and frame_move then
 * steps the oscillator and the timers that the drawing code reads. Width and height feed the quad,
 * the bounds and the sway rate together, so a change of size needs rebuild_quad or a new load.
 */
#include "scenery/decal.h"

#include <cmath>

#include "app/d3d_app.h"
#include "effects/effect_node.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "world/scene_proxie.h"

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
  if (names_model(path)) {
    alpha_ref = 8;
    set_name(path.c_str());
    model_scale = load_picture_model(path, width, height, model);
  }
  sway_rate = sway_rate_for(height);
  quad = upright_quad(width, height);
  set_bounds();
  if (!model) {
    set_name(path.c_str());
    has_night_texture = load_day_night_textures(path, texture, night_texture);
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
      // One oscillator step: sway_a uses the sway_b just updated. With both taken from the old
      // values the amplitude would grow at every step.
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
      // The distance in metres is compared with milliseconds overdue: at 500 m the next refresh
      // comes more than 700 ms after the last.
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
  release_picture(model, texture, night_texture);
}

bool create_decal(frame* parent, decal*& out) { return create_owned_node(parent, out); }
