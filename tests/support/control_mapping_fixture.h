// Tests of the control mappings: a vehicle with its frames and a root element on a fake world,
// elements added under the root (listed, or put in the standard slots by the test), sounds in the
// vehicle's slots on the null sound output, and the world context's hook and deck state and the
// in-atmosphere flag put back afterwards.
//
// The root is frozen unless a test thaws it: the tree's step then leaves every element as the
// mapping set it, so the tests see the mapping alone.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/sound_manager.h"
#include "support/fake_physics_world.h"
#include "support/vehicle_frames.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

// Pre-rotation of an unpowered main rotor by a motor of 100 hp with a spool speed of 200 rpm
// (20.94 rad/s): a tenth of the power at most, on the ground, below the spool speed.
struct pre_rotation_case {
  bool engine, ground;
  float rotor_speed, throttle, torque;
};
inline constexpr float pre_rotation_power = 0.1f * 100 * 745.7f;  // W
inline constexpr pre_rotation_case pre_rotation_cases[] = {
    {true, true, 0, 1, pre_rotation_power},  // at rotor speed 0 the divisor is 1
    {true, true, 0.5f, 0.05f, pre_rotation_power / 2},
    {true, true, 10, 1, pre_rotation_power / 10},
    {true, true, 21, 1, 0},  // above the spool speed
    {false, true, 0, 1, 0},  // engine off
    {true, false, 0, 1, 0},  // airborne
};

// The case's state on the vehicle and its rotor (whose speed the step reads back), spool speed
// included.
inline void set_pre_rotation(vehicle& v, element& rotor, const pre_rotation_case& c) {
  v.spool_rpm = 200;
  v.engine_on = c.engine;
  v.on_ground = c.ground;
  v.rotor_speed = c.rotor_speed;
  v.throttle = c.throttle;
  rotor.rotor_speed = c.rotor_speed;
}

class control_mapping_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_backend_ = g_sound_manager.audio_backend;
    g_sound_manager.audio_backend = platform::audio_backend::null;
    g_sound_manager.init();
    saved_hook_ = g_scene_proxie.attach_hook;
    saved_deck_ = g_scene_proxie.deck_vehicle;
    saved_high_ = g_app.below_high_alt;

    v = std::make_unique<vehicle>();
    give_frames(*v);
    root = new element;
    root->kind = element_kind::body;
    root->mass = 1000;
    root->frozen = true;
    std::snprintf(root->name, sizeof root->name, "body");
    v->root_element = root;
    v->weight = 1000;
    v->ref_speed = 10;
    v->speed = 0;
    world.now = 10000;
    world.real_seconds = 0.1f;
  }
  void TearDown() override {
    v.reset();
    g_sound_manager.release();
    g_sound_manager.audio_backend = saved_backend_;
    g_scene_proxie.attach_hook = saved_hook_;
    g_scene_proxie.deck_vehicle = saved_deck_;
    g_app.below_high_alt = saved_high_;
  }

  // An element under the root, not listed.
  element& child(std::int32_t kind = element_kind::frame, vec3 at = {0, 0, 0}) {
    return *root->add_point(at.x, at.y, at.z, kind, "child");
  }
  // An element under the root in the vehicle's list (the root is listed first).
  element& listed(std::int32_t code, vec3 at = {0, 0, 0}, std::int32_t kind = element_kind::frame) {
    if (v->element_count == 0) v->elements[v->element_count++] = root;
    element& e = child(kind, at);
    e.control = code;
    v->elements[v->element_count++] = &e;
    return e;
  }
  // A silent sound in a slot of the vehicle; the vehicle releases it.
  void give_sound(int slot) {
    auto* b = new sound_buffer;
    b->buffer = platform::audio_source::create(platform::wave_format{}, 64);
    ASSERT_TRUE(b->buffer);
    v->sounds[slot] = b;
    commands(slot);
  }
  // What the slot's sound was told since the last look.
  std::vector<std::string> commands(int slot) {
    const auto* log = v->sounds[slot]->buffer->command_log();
    std::vector<std::string> out(log->begin() + static_cast<long>(seen_[slot]), log->end());
    seen_[slot] = log->size();
    return out;
  }

  fake_physics_world world;
  std::unique_ptr<vehicle> v;
  element* root = nullptr;  // owned by the vehicle

 private:
  platform::audio_backend saved_backend_{};
  std::function<void(vehicle&)> saved_hook_;
  int saved_deck_ = 0;
  bool saved_high_ = true;
  std::size_t seen_[vehicle::sound_slots] = {};
};
