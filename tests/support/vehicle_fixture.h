// Tests of a vehicle's files: a record device and a temporary program folder (model_test), a
// vehicle of the folder "vehicles/tug" with the frames its files hang things on, and recorder
// factories for the effect objects and weapon stations. The factories, the element reader's
// flame settings and the log are put back afterwards.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/model_fixture.h"
#include "vehicle/effects/vehicle_effects.h"
#include "vehicle/record/vehicle.h"

// A weapon station as the recorder makes it.
struct recorded_weapon : weapon_station {
  std::string name;
  vec3 position{0, 0, 0};
  float scale = 0;
};

class vehicle_files_test : public model_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A file of the vehicle's folder ("vehicles/tug/<name>").
  void file(const std::string& name, const std::string& text) const;
  std::string folder_text(const std::string& name) const;
  bool folder_has(const std::string& name) const;
  // A small box model (a text .x file) of the given corners.
  static std::string box_model(const vec3& low, const vec3& high);
  // A fresh record with the frames (mass_frame > body_frame > model, smoke_frame, view_frame,
  // pilot_frame), named "tug".
  void fresh_vehicle();
  // Copies a vehicle folder into the program folder as "vehicles/<name>".
  void copy_vehicle_folder(const std::string& folder, const std::string& name) const;
  // Copies a vehicle folder and reads it into a fresh record in the order a vehicle loads:
  // vehicle.cfg, then the models and files. False when vehicle.cfg does not read.
  bool read_vehicle_folder(const std::string& folder, const std::string& name);
  // A record's models and files after vehicle.cfg, in the order a vehicle loads them: smokes,
  // flames, components or elements, the main model, box, parts, effects, lights, stores, views,
  // trails and cables.
  static void read_models_and_files(vehicle& r);

  std::unique_ptr<vehicle> v;
  // What the factories were asked to make, in order.
  std::vector<flame_request> flames_made;
  std::vector<smoke_request> smokes_made;
  std::vector<trail_request> trails_made;
  std::vector<std::string> weapons_asked;
  std::set<std::string> failing_weapons;  // these do not load
  std::map<const frame*, float> trail_diameters;

 private:
  vehicle_effect_factories saved_factories_;
};
