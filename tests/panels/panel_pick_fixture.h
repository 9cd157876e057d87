// Panels to press on: instruments whose frame holds a flat plate the pick ray can meet, cockpit
// windows whose callback lays a pad over them, and a known back buffer for the pick rays.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "panels/bare_panel.h"
#include "panels/instrument_windows.h"
#include "world/scene_proxie.h"

// A square plate facing -z around the frame's own place: the ray meets it where it crosses the
// plate's plane inside the square.
class plate : public frame {
 public:
  explicit plate(float half) : half_(half) {}
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override {
    const vec3 c = get_position();
    if (std::fabs(direction.z) < 1e-6f) return false;
    const float t = (c.z - origin.z) / direction.z;
    const vec3 at = origin + direction * t;
    if (t < 0 || std::fabs(at.x - c.x) > half_ || std::fabs(at.y - c.y) > half_) return false;
    hit = this;
    distance = t;
    return true;
  }

 private:
  float half_;
};

// Events the test windows' callback heard, in order, with the window.
struct heard_event {
  gui_window* window;
  int event;
};
inline std::vector<heard_event> g_heard_events;

// Lays a position pad from (-0.5, -0.5) to (0.5, 0.5) over the window when it opens.
inline void pad_window_proc(gui_window* w, int event) {
  g_heard_events.push_back({w, event});
  if (event != gui_event::open) return;
  w->clear();
  const int r = w->add_rect();
  w->rect_at(r)->set_geometry(-0.5f, -0.5f, 0.5f, 0.5f, kind_position_pad);
  w->add_rect();
  w->rect_at(w->rect_count)->set_geometry(-0.5f, 0.5f, 0.5f, 0.6f, kind_title_bar);
}

class panel_pick_test : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_callbacks_ = g_instrument_window_callbacks;
    saved_width_ = g_app.present_params.back_buffer_width;
    saved_height_ = g_app.present_params.back_buffer_height;
    saved_aspect_ = w.camera_aspect;
    saved_projection_ = w.camera_projection;
    saved_world_ = w.camera_world;
    saved_seconds_ = w.frame_seconds;
    g_app.present_params.back_buffer_width = 200;
    g_app.present_params.back_buffer_height = 200;
    w.camera_aspect = nullptr;  // a square view
    w.camera_projection = nullptr;
    w.camera_world = nullptr;
    g_instrument_window_callbacks.of_type = [](int, bool) { return &pad_window_proc; };
    g_heard_events.clear();
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    b.p.delete_windows();
    g_instrument_window_callbacks = saved_callbacks_;
    g_app.present_params.back_buffer_width = saved_width_;
    g_app.present_params.back_buffer_height = saved_height_;
    w.camera_aspect = saved_aspect_;
    w.camera_projection = saved_projection_;
    w.camera_world = saved_world_;
    w.frame_seconds = saved_seconds_;
    g_heard_events.clear();
  }

  // An instrument of the type named `name` with a plate of half size `half` at (x, y, z) of the
  // panel frame.
  instrument& add_plate(int type, const char* name, float x, float y, float z, float half = 0.1f) {
    instrument& in = b.add(type, 0, {}, name);
    in.type = type;
    in.instrument_frame->radius = 100;
    auto* p = new plate(half);
    p->owned = true;
    in.instrument_frame->attach(p);
    p->set_position(x, y, z);
    return in;
  }

  bare_panel b;

 private:
  instrument_window_callbacks saved_callbacks_;
  int saved_width_ = 0, saved_height_ = 0;
  float* saved_aspect_ = nullptr;
  mat4* saved_projection_ = nullptr;
  mat4* saved_world_ = nullptr;
  float saved_seconds_ = 0;
};
