// The vehicle physics step on a fake world (flat ground beside still water, a steady wind): one
// frame at 60 frames a second (two sub-steps) of a 60-element tree, and one frame of a full scene
// of 23 trees shaped like the default trees of the vehicle types. Goals: under 20 us and within
// 1 ms a frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "../tests/support/element_trees.h"
#include "../tests/support/fake_physics_world.h"
#include "platform/random.h"
#include "vehicle/physics/element.h"

namespace {

// A frame of 1/60 s: two sub-steps of 8.3 ms.
void sixty_hertz(fake_physics_world& w) {
  w.steps = 2;
  w.step_seconds = 1.0f / 120;
  w.real_seconds = 1.0f / 60;
  w.ground = -20;
  w.sea_level = 0;
  w.wind = {3, 0, 4};
}

void advance(fake_physics_world& w) { w.now += 17; }

// The contacts of a hull of `length` x `beam`: points along both sides, bumpers round it.
void add_hull(element& root, float length, float beam, int points, int bumpers) {
  for (int i = 0; i < points; ++i) {
    const float z = length * (static_cast<float>(i / 2) / static_cast<float>(points / 2) - 0.5f);
    element* p = root.add_point(i % 2 ? beam / 2 : -beam / 2, -0.5f, z, element_kind::point, "hull");
    p->radius = 0.2f;
  }
  for (int i = 0; i < bumpers; ++i) {
    const float yaw = 6.2831853f * static_cast<float>(i) / static_cast<float>(bumpers);
    element* b = root.add_point(beam / 2 * std::sin(yaw), 0, length / 2 * std::cos(yaw), element_kind::bumper, "bumper");
    b->set_yaw_pitch_roll(yaw, 0, 0);
  }
}

element* add_wing(element& parent, float x, float y, float z, float roll, float area, std::int32_t control) {
  element* w = parent.add_point(x, y, z, element_kind::wing, "wing");
  w->set_yaw_pitch_roll(0, 0, roll);
  w->wing_sur = area;
  w->control = control;
  return w;
}

element* add_motor(element& parent, std::int32_t type, float z) {
  element* m = parent.add_point(0, 0, z, element_kind::motor, "motor");
  m->motor_type = type;
  m->engine_on = true;
  m->throttle = 0.6f;
  m->prop_wash = 0.5f;
  return m;
}

void add_cables(element& root) {
  root.add_point(0, 0, 3, element_kind::cable, "tow_cable");
  root.add_point(0, 0, -3, element_kind::hook, "hook_cable");
  element* crew = root.add_child(element_kind::mass, "crew_mass");
  crew->mass = 80;
}

// A heavy surface vehicle of 60 elements: hull points, bumpers, foils, drag bodies, engines,
// wheels, cables and masses under frames.
element_tree sixty_element_tree() {
  element_tree root = make_root(20000, 80000, "sixty");
  add_hull(*root, 20, 6, 12, 16);
  element* rig = root->add_child(element_kind::frame, "rig");
  for (int i = 0; i < 6; ++i) add_wing(*rig, 0, 4 + static_cast<float>(i), 0, 1.5707964f, 20, control_code::main);
  element* foils = root->add_child(element_kind::frame, "foils");
  for (int i = 0; i < 4; ++i) {
    element* f = add_wing(*foils, i % 2 ? 2.0f : -2.0f, -1.5f, i < 2 ? 6.0f : -6.0f, 0, 2, control_code::elevator);
    f->is_hydro = true;
  }
  for (int i = 0; i < 4; ++i) root->add_point(0, 0, static_cast<float>(i) - 2, element_kind::drag, "drag");
  element* engines = root->add_child(element_kind::frame, "engines");
  add_motor(*engines, motor_kind::boat, -9);
  add_motor(*engines, motor_kind::boat, -9);
  add_motor(*engines, motor_kind::waterjet, -9);
  add_motor(*engines, motor_kind::prop, 0);
  add_corners(*root, element_kind::wheel, 3, -1, 8, "wheel");
  add_cables(*root);
  root->add_child(element_kind::mass, "cargo");
  element* extra = root->add_child(element_kind::frame, "extra");
  extra->add_child(element_kind::trotor, "thruster");
  int count = 0;
  std::vector<element*> stack{root.get()};
  while (!stack.empty()) {
    element* e = stack.back();
    stack.pop_back();
    ++count;
    if (e->first_child) stack.push_back(e->first_child);
    if (e->next_sibling) stack.push_back(e->next_sibling);
  }
  while (count++ < 60) root->add_child(element_kind::mass, "ballast");
  root->set_contact_springs_by_size(root->mass, 0.4f, 2, 7);
  return root;
}

// A tree shaped like the default tree of vehicle type `type` (0 hang glider .. 12 submarine),
// placed where such a vehicle goes: aircraft flying at 500 m, surface vehicles on the water or
// the ground.
element_tree type_tree(int type, float x) {
  element_tree root = make_root(type >= 10 ? 5000.0f : 400.0f, type >= 10 ? 20000.0f : 1500.0f, "type");
  vec3 velocity{0, 0, 0};
  float y = 0;
  switch (type) {
    case 10:  // land vehicle
      add_hull(*root, 4, 2, 0, 10);
      add_corners(*root, element_kind::wheel, 0.8f, -0.5f, 1.4f, "wheel");
      add_motor(*root, motor_kind::car, 0)->throttle = 0;  // parked on the quay
      root->add_child(element_kind::drag, "body_drag");
      y = 2.55f;  // on the quay of the scene's world
      break;
    case 11:  // boat
    case 12:  // submarine
      add_hull(*root, 12, 4, 12, 12);
      add_wing(*root, 0, -1, -6, 1.5707964f, 3, control_code::rudder);
      add_wing(*root, 0, -1, 0, 1.5707964f, 10, control_code::hull);
      root->add_child(element_kind::drag, "body_drag");
      add_motor(*root, motor_kind::boat, -6);
      if (type == 12) add_wing(*root, 0, 0, -6, 0, 2, control_code::elevator);
      y = 0.3f;
      break;
    case 9:  // balloon
      add_hull(*root, 2, 2, 4, 8);
      root->add_point(0, 15, 0, element_kind::balloon, "envelope")->is_hot_air = true;
      y = 500;
      break;
    case 7:  // autogyro
    case 8:  // helicopter
      add_hull(*root, 6, 2, 4, 10);
      root->add_point(0, 2, 0, element_kind::mrotor, "main_rotor")->rotor_speed = 40;
      if (type == 8)
        root->add_point(0, 1, -5, element_kind::trotor, "tail_rotor")->rotor_speed = 200;
      else
        add_motor(*root, motor_kind::prop, -1);
      root->add_child(element_kind::drag, "body_drag");
      add_wing(*root, 0, 0, -5, 1.5707964f, 1, control_code::rudder);
      y = 500;
      velocity = {0, 0, 20};
      break;
    default:  // the gliders and aeroplanes
      add_hull(*root, 6, 10, 3, 10);
      add_wing(*root, -3, 0, 0, 0, 8, control_code::wingl);
      add_wing(*root, 3, 0, 0, 0, 8, control_code::wingr);
      add_wing(*root, 0, 0, -4, 0, 2, control_code::elevator);
      add_wing(*root, 0, 0.5f, -4, 1.5707964f, 1.5f, control_code::rudder);
      root->add_child(element_kind::drag, "body_drag");
      if (type != 0 && type != 1 && type != 3) add_motor(*root, motor_kind::prop, 1);
      y = 500;
      velocity = {0, 0, 30};
      break;
  }
  add_cables(*root);
  if (type >= 10)
    root->set_contact_springs_by_size(root->mass, 0.4f, 2, 7);
  else
    root->set_contact_springs(root->mass, 0.1f, false);
  place(*root, x, y, 0, velocity);
  return root;
}

void BM_sixty_element_tree_frame(benchmark::State& state) {
  seed_rand15(1);
  fake_physics_world w;
  sixty_hertz(w);
  element_tree root = sixty_element_tree();
  place(*root, 0, 0, 0);
  for (int i = 0; i < 300; ++i) {  // settle afloat
    root->step(w);
    advance(w);
  }
  for (auto _ : state) {
    root->step(w);
    advance(w);
  }
  benchmark::DoNotOptimize(root->position);
  // The tree floats as it should: a refresh would make the frame cheap and the figure false.
  state.counters["height"] = root->position.y;
  if (!w.status.empty()) state.SkipWithError(w.status.c_str());
}
BENCHMARK(BM_sixty_element_tree_frame);

void BM_scene_of_23_type_trees_frame(benchmark::State& state) {
  seed_rand15(2);
  fake_physics_world w;
  sixty_hertz(w);
  std::vector<element_tree> trees;
  for (int i = 0; i < 23; ++i) trees.push_back(type_tree(i % 13, static_cast<float>(i) * 100));
  w.objects.push_back({990, -10, 1010, 10, 2, {}});  // a quay under the land vehicle
  for (int i = 0; i < 100; ++i) {
    for (auto& t : trees) t->step(w);
    advance(w);
  }
  // Aircraft glide down and land on the water in the course of a long run; what counts is that
  // no tree takes the refresh, which would make its frames cheap.
  int refreshes = 0;
  for (auto _ : state) {
    for (auto& t : trees) t->step(w);
    advance(w);
    if (!w.status.empty()) {
      ++refreshes;
      w.status.clear();
    }
  }
  benchmark::DoNotOptimize(trees.front()->position);
  state.counters["refreshes"] = refreshes;
}
BENCHMARK(BM_scene_of_23_type_trees_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
