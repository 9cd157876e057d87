// Tests of the scene's vehicles: a loader that makes a vehicle of a known folder (its name,
// type, size and plain frames) and fails for any other, and the world values those tests change,
// put back afterwards.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "support/scene_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/physics/element.h"
#include "panels/panel_bindings.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_panel.h"
#include "world/scene_proxie.h"

struct sample_vehicle {
  int type;
  float size;
  float mass;
};
// The folders the loader below knows; any other name fails as a folder that cannot be read.
inline const std::map<std::string, sample_vehicle> sample_vehicles = {
    {"launch", {vehicle_type::boat, 9, 2500}},      {"sloop", {vehicle_type::boat, 12, 4000}},
    {"trainer", {vehicle_type::airplane, 9, 900}},  {"car", {vehicle_type::land, 4, 1200}},
    {"tanker", {vehicle_type::boat, 40, 90000}}};

// A panel as the panel module will make them, reduced to its binding table (its first member)
// and what it was made from.
struct fake_panel {
  panel_bindings table;
  std::string name;
  panel_placement place;
};

class vehicle_table_test : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    saved_links_ = s().vehicle_links;
    saved_upright_ = g_app.camera_upright;
    saved_show_panel_ = g_app.show_panel;
    saved_marked_ = g_scene_proxie.marked_frame;
    saved_deck_ = g_scene_proxie.deck_vehicle;
    saved_route_ = g_scene_proxie.route_count;
    // The loader decides which folders there are: an index an earlier test read would refuse
    // the sample folders as not installed.
    saved_index_count_ = g_scene_proxie.vehicle_index_count;
    g_scene_proxie.vehicle_index_count = 0;
    s().vehicle_links = {};
    s().vehicle_links.load = [](vehicle& v, const char* folder, int slot) {
      const auto it = sample_vehicles.find(folder);
      if (it == sample_vehicles.end()) return false;
      std::snprintf(v.name, sizeof v.name, "%s", folder);
      v.vehicle_index = slot;
      v.type = it->second.type;
      v.size = it->second.size;
      give_frames(v);
      // A tree with a tow cable and a hook, as the default trees give most vehicles.
      v.root_element = new element;
      v.tow_element = v.root_element->add_child(element_kind::cable, "cable");
      v.hook_element = v.root_element->add_child(element_kind::hook, "hook");
      v.mass = it->second.mass;
      return true;
    };
    s().vehicle_links.set_user_controlled = [](vehicle& v, bool on) { v.user_controlled = on ? 1 : 0; };
    // A panel an earlier test left goes through the factory that made it.
    s().release_cockpit_panel();
    saved_factory_ = g_panel_factory;
    // A stand-in is no panel: every entry this fixture does not fill stays empty.
    g_panel_factory = {};
    panel_loads = 0;
    g_panel_factory.make = [](const panel_placement& place) {
      auto* p = new fake_panel;
      p->name = place.name;
      p->place = place;
      p->place.name = p->name.c_str();
      return reinterpret_cast<panel*>(p);
    };
    g_panel_factory.load = [this](panel&, frame*) { ++panel_loads; };
    g_panel_factory.bindings = [](panel& p) -> panel_bindings& { return reinterpret_cast<fake_panel*>(&p)->table; };
    g_panel_factory.destroy = [](panel* p) { delete reinterpret_cast<fake_panel*>(p); };
    s().reset_frame_lists(true);
    s().main_camera.detach();
    s().main_camera.reset_transform();  // at the origin, looking north
    s().main_camera.target = nullptr;
  }
  void TearDown() override {
    s().clear(true);
    s().release_cockpit_panel();
    g_panel_factory = saved_factory_;
    s().vehicle_links = saved_links_;
    g_app.camera_upright = saved_upright_;
    g_app.show_panel = saved_show_panel_;
    g_scene_proxie.marked_frame = saved_marked_;
    g_scene_proxie.deck_vehicle = saved_deck_;
    g_scene_proxie.route_count = saved_route_;
    g_scene_proxie.vehicle_index_count = saved_index_count_;
    scene_test::TearDown();
  }
  // The cockpit panel the scene made, as the fake factory made it.
  fake_panel* cockpit() { return reinterpret_cast<fake_panel*>(s().cockpit_panel); }
  int panel_loads = 0;

  vehicle& at(int i) { return *s().vehicles[static_cast<std::size_t>(i)]; }
  void add(std::initializer_list<const char*> folders) {
    for (const char* f : folders) ASSERT_TRUE(s().add_vehicle(f)) << f;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < s().vehicle_count; ++i) out.emplace_back(at(i).name);
    return out;
  }

 private:
  scene::vehicle_module_links saved_links_;
  panel_factory saved_factory_;
  bool saved_upright_ = false, saved_show_panel_ = false;
  frame* saved_marked_ = nullptr;
  int saved_deck_ = 0, saved_route_ = 0, saved_index_count_ = 0;
};

