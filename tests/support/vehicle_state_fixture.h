// Tests of a loaded vehicle's state operations, step checks and placement: a vehicle named "tug"
// with its frames and a root element, a fake physics world, and recorders in every service the
// vehicle asks of the scene (bursts, smoke, the camera, the cable, the bow point, the overlap,
// the collision course, the navigation windows), of the effect objects and of the Shift key.
// Sound slots are null-output buffers whose commands the test reads. Everything the fixture
// changes in the program's globals is put back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_physics_world.h"
#include "app/sound_manager.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/effects/vehicle_effects.h"
#include "world/scene_proxie.h"

class vehicle_state_test : public ::testing::Test {
 protected:
  vehicle_state_test();
  ~vehicle_state_test() override;
  void SetUp() override;
  void TearDown() override;

  // A sound on the null output (the caller releases it), one in the vehicle's slot, and the
  // times a sound started since the last count.
  static sound_buffer* make_sound();
  void give_sound(int slot);
  int starts(int slot);
  static int play_count(const sound_buffer* b, std::size_t& seen);
  // A root element of the given mass (the vehicle owns it), and a main rotor 2 m above it that
  // stands still, on a vehicle of that rotor radius and (element-free) rotor speed.
  element& give_root(float mass = 1000);
  element& give_main_rotor(float radius, float vehicle_rotor_speed);
  // The calls the services received since the last call, in order.
  std::vector<std::string> take_calls();

  std::unique_ptr<vehicle> v;
  fake_physics_world world;
  std::vector<std::string> calls;
  bool shift = false;                // what the Shift query answers
  bool collision_course = false;     // what the collision query answers
  vec3 bow_point{0, 0, 0};           // the last point kept
  int bow_points = 0;

 private:
  struct saved_world;
  std::unique_ptr<saved_world> saved_;
  std::size_t seen_[vehicle::sound_slots] = {};
};
