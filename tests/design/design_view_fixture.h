// Design mode's view for the tests of its picking and editing: a 640 x 480 record back buffer (the
// pick rays and windows are made from its pixels), the scene's frame lists reset, the world
// context's camera and projection pointing at the test's own (a 4:3 perspective), the terrain
// from `ground`, the water far below, nothing above the water and the design lists empty. The
// camera, projection, terrain, water, tool and objects-above-water values are put back after.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/math.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

// A table row's name as its test's name: every character but letters and digits made '_'.
struct row_test_name {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string n(info.param.name);
    for (char& c : n)
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
  }
};

class design_view_test : public scene_test {
 protected:
  // The camera `height` metres over the origin.
  explicit design_view_test(float height) : height_(height) {}

  void SetUp() override {
    scene_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_world_ = w.camera_world;
    saved_projection_ = w.camera_projection;
    saved_terrain_ = w.terrain_query;
    saved_water_ = w.water_level;
    saved_tool_ = w.design_tool;
    saved_above_ = w.objects_above_water;
    ASSERT_NO_FATAL_FAILURE(make_record_device(640, 480));
    s().reset_frame_lists(true);
    projection_ = mat4::perspective_fov_lh(1.0f, 4.0f / 3.0f, 1, 10000);
    w.camera_world = &camera_;
    w.camera_projection = &projection_;
    w.terrain_query = [this](float x, float z) { return ground(x, z); };
    w.water_level = -1000;
    w.objects_above_water = false;
    w.clear_design_lists();
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.clear_design_lists();
    w.camera_world = saved_world_;
    w.camera_projection = saved_projection_;
    w.terrain_query = saved_terrain_;
    w.water_level = saved_water_;
    w.design_tool = saved_tool_;
    w.objects_above_water = saved_above_;
    scene_test::TearDown();
  }
  // The camera looking north, `down` radians below the horizon.
  void look(float down) { camera_ = mat4::rotation_x(down) * mat4::translation(0, height_, 0); }

  std::function<float(float, float)> ground = [](float, float) { return 0.0f; };
  mat4 camera_ = mat4::identity(), projection_ = mat4::identity();

 private:
  float height_;
  mat4* saved_world_ = nullptr;
  mat4* saved_projection_ = nullptr;
  std::function<float(float, float)> saved_terrain_;
  float saved_water_ = 0;
  std::int32_t saved_tool_ = 0;
  bool saved_above_ = false;
};
