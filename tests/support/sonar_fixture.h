// What the echo sounder and sonar tests share: a world of the test's own as the instruments find
// it (a free camera at the origin, the world clock at 1000 ms, a flat bottom, the scene's frame
// lists, a current vehicle and other vehicles on request) and the program's two sonar objects
// fresh for each test, everything put back afterwards; and that world on a record device.
#pragma once
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "navigation/naval_sonar.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "support/gps_fixture.h"
#include "support/record_app.h"

// A node that a vertical ray meets at `height` within `half` metres of its (x, z): a hull or an
// object straight below.
class hit_below : public frame {
 public:
  hit_below(float x, float z, float height, float half = 5) : x_(x), z_(z), height_(height), half_(half) {}
  bool hit_ray(const vec3& direction, const vec3& origin, frame*& hit, float& distance) override {
    if (!(direction.y < 0) || std::fabs(origin.x - x_) > half_ || std::fabs(origin.z - z_) > half_ ||
        origin.y < height_)
      return false;
    hit = this;
    distance = -(origin.y - height_);
    return true;
  }

 private:
  float x_, z_, height_, half_;
};

class sonar_world {
 public:
  // Saves what it changes and puts the test's world in place; remove() puts everything back.
  void install();
  void remove();

  camera& cam() { return *camera_; }
  // A vehicle made current with its mass frame at the origin.
  vehicle& make_current_vehicle();
  void drop_current_vehicle();
  // The terrain's height everywhere (rendered metres).
  void set_bottom(float height) { bottom_ = height; }
  // An animal node (type 23) of that radius at a point, in the objects list.
  frame& add_animal(const vec3& at, float radius);
  // A vehicle of the scene besides the current one, its body met by a vertical ray at `hull`
  // within 5 m of (x, z).
  vehicle& add_other_vehicle(float x, float z, float hull);

  std::unique_ptr<frame> anchors_, objects_;
  std::vector<std::unique_ptr<vehicle>> others_;
  std::unique_ptr<vehicle> vehicle_;

 private:
  std::unique_ptr<camera> camera_;
  std::vector<vehicle*> table_;  // the scene's vehicles: the current one first, then the others
  float bottom_ = -20;
  nav_world_values saved_;
  std::function<float(float, float)> saved_terrain_, saved_water_;
  std::function<std::span<vehicle* const>()> saved_vehicles_;
  float saved_fog_sea_ = 50;
  std::unique_ptr<naval_sonar> saved_child_, saved_root_;
};

class sonar_test : public record_app_test, public sonar_world {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    install();
  }
  void TearDown() override {
    remove();
    record_app_test::TearDown();
  }
};
