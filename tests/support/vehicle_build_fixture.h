// Tests of the frame builders: a vehicle of the folder "vehicles/tug" read from a vehicle.cfg
// text and built by its type's builder, with the models' loading replaced by a model frame of a
// chosen box (and elements.cfg or the components read as the loading would), and a managed group
// standing in for the scene's. The element tree it builds is compared with rows of the builders'
// tables worked by hand.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/vehicle_fixture.h"
#include "vehicle/build/vehicle_build.h"

// One element of a tree as the tables give it. `slots` names the vehicle's element slots that
// hold it (space-separated); `values` the parameters to check, as "field=value" words.
struct tree_row {
  const char* name;
  std::int32_t kind;
  const char* parent;
  vec3 at;
  vec3 turn;  // yaw, pitch, roll
  const char* slots;
  std::int32_t control;
  const char* values;
};

class vehicle_build_test : public vehicle_files_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the vehicle.cfg text, reads it into a fresh record without frames and builds it with
  // the model box (low, high).
  void build(const std::string& cfg, const vec3& low, const vec3& high);

  // The whole tree below the root, depth first, against the rows; every slot not named in a row
  // must be empty.
  void expect_tree(const std::vector<tree_row>& rows) const;
  // Each row against the next element of its name, depth first; the slots it names must hold it.
  void expect_rows(const std::vector<tree_row>& rows) const;
  // The root's mass and its moments of inertia about x, y and z (to a millionth of each).
  void expect_root_body(float mass, const vec3& inertia) const;
  // The elements below the root, depth first.
  std::vector<const element*> elements_below_root() const;
  std::vector<std::string> names_below_root() const;
  int count_named(const char* name) const;

  vec3 box_low{0, 0, 0}, box_high{0, 0, 0};
  int model_loads = 0;
  // Runs inside the models' loading after the model frame is made (part frames, flags).
  std::function<void(vehicle&)> after_models;
  frame* managed = nullptr;  // the scene's managed group

 private:
  void expect_row(const element& e, const tree_row& row) const;
  vehicle_build_services saved_services_;
  frame** saved_managed_ = nullptr;
};

inline std::vector<tree_row> operator+(std::vector<tree_row> a, const std::vector<tree_row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
