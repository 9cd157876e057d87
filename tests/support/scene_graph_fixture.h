// A fixture for scene-graph tests: keeps the world-context and application fields the nodes read
// and restores them afterwards, installs a flat empty world and a still camera at the origin.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "platform/math.h"

struct world_snapshot;

class scene_graph_test : public ::testing::Test {
 protected:
  scene_graph_test();
  ~scene_graph_test() override;
  void SetUp() override;
  void TearDown() override;

  // A camera at `eye` looking along +z: publishes the view, world and projection the culling reads.
  void place_view(const vec3& eye, float fov = 1.0f);

  mat4 view_world = mat4::identity();
  mat4 view = mat4::identity();
  mat4 projection = mat4::identity();
  float view_fov = 1.0f;

 private:
  std::unique_ptr<world_snapshot> saved_;
};

// Element-wise comparison of vectors within a tolerance.
::testing::AssertionResult near3(const vec3& a, const vec3& b, float tolerance = 1e-4f);
