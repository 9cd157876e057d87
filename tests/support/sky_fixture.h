// Tests of the sky: a record device in g_app, a temporary working folder, and the world-context
// and application fields the sky reads and writes, restored afterwards.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "environment/sky.h"
#include "platform/math.h"
#include "support/record_app.h"
#include "support/temp_tree.h"

struct sky_world_snapshot;

// Saves what the sky reads and writes of the world and the application object, sets plain
// defaults (sea level, clear air, no tide, no curvature) and puts everything back when it goes.
class sky_world_guard {
 public:
  sky_world_guard();
  ~sky_world_guard();
  sky_world_guard(const sky_world_guard&) = delete;
  sky_world_guard& operator=(const sky_world_guard&) = delete;

 private:
  std::unique_ptr<sky_world_snapshot> saved_;
};

// For drawing the sky on g_app's device: the sky's shaders into the world context, and one
// camera published there whose projection serves the near range too. False when a shader does
// not build.
bool prepare_sky_drawing(mat4& projection, mat4& camera_world, mat4& camera_view);

class sky_test : public record_app_test {
 protected:
  sky_test();
  ~sky_test() override;
  void SetUp() override;
  void TearDown() override;

  // A camera at `eye` looking along `forward` (horizontal or not), published in the world.
  void place_camera(const vec3& eye, const vec3& forward);
  // Record lines since the last clear that start with the text.
  std::vector<std::string> lines(const std::string& prefix) const;
  void clear_log() const;

  std::unique_ptr<temp_tree> tree;
  mat4 camera_world = mat4::identity();
  mat4 camera_view = mat4::identity();
  mat4 camera_projection = mat4::identity();
  mat4 camera_projection_near = mat4::identity();
  mat4 camera_heading = mat4::identity();

 private:
  std::unique_ptr<sky_world_guard> guard_;
};

// The built-in colour table as the law's rows (for comparisons).
extern const sky_color_row builtin_light[sky::color_rows];
