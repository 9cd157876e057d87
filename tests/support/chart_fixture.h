// What the chart plotter's tests share: the GPS tests' world (record device, camera, clock,
// route services, overlay record) and besides it a chart's world of their own: an elevation
// grid, the scenery's tables and objects, a scenery index, vehicles in the scene's table, the
// camera's place and heading, the message box's state; all put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "navigation/naval_map.h"
#include "support/gps_fixture.h"

class chart_test : public gps_test {
 protected:
  chart_test();
  ~chart_test() override;
  void SetUp() override;
  void TearDown() override;

  // A chart on the main screen's pad at window scale 1: pad (-0.78, -0.78) to (0.4, 0.78),
  // centred on `centre` at `zoom`, without a window.
  static std::unique_ptr<naval_map> make_chart(geo_point centre, float zoom);
  // The grid the scene's record answers (values row by row from the south); none until set.
  void set_grid(int rows, int cols, float west, float east, float south, float north, std::vector<std::int16_t> values,
                float outside = -90);
  // One scenery area of the index (its 1-based number).
  int add_area(const char* name, float west, float south, float east, float north);
  // A vehicle in the scene's table at a place (degrees) with a hull of 4 x 12 m; 1-based number.
  vehicle& add_vehicle(float east, float north, float heading = 0);
  // The free camera's place (world metres, y up) and heading (radians).
  void place_camera(float x, float y, float z, float heading = 0);
  // World x, z of a place.
  static void world_of(float east, float north, float& x, float& z);

  std::vector<std::int16_t> grid_values;
  elevation_grid grid;
  bool has_grid = false;
  std::vector<std::array<float, 4>> runways;
  std::vector<std::array<float, 2>> beacon_places;
  std::vector<std::uint32_t> beacon_colors;
  std::vector<std::int32_t> beacon_types;
  std::vector<std::array<float, 2>> title_places;
  std::vector<std::array<char, 40>> title_texts;
  std::vector<std::array<float, 3>> locations;
  struct placed_object {
    float east, north;
    bool from_files;
  };
  std::vector<placed_object> objects;
  std::vector<std::unique_ptr<vehicle>> vehicles;
  std::vector<vehicle*> table;
  mat4 camera_world = mat4::identity();
  float camera_heading = 0;
  int loaded_area = 0;   // the area the record's scenery load was asked for
  int objects_cleared = 0;
  float loading_distance = 10000;

 private:
  struct saved_world;
  std::unique_ptr<saved_world> saved_chart_;
};

// The same world drawn by a GL device of this size shared by the suite's tests (skipped without
// an X display), with the chart's picture targets of the world context made for the test.
class chart_gl_test : public chart_test {
 protected:
  static void open_device(int width, int height);
  static void close_device();
  void SetUp() override;
  void TearDown() override;
  // The picture of an instance, read back top row first (1024 x 1024).
  static std::vector<std::uint32_t> picture(int instance);
  static std::uint32_t at(const std::vector<std::uint32_t>& px, int width, int x, int y) {
    return px[static_cast<std::size_t>(y * width + x)];
  }

 private:
  bool on_gl_ = false;
  gfx::render_to_surface_ptr saved_rts_;
  gfx::texture_ptr saved_targets_[2];
};
