// Shared by the tests of the vehicle selection windows, the gallery and Adjust Vehicles: the
// editor's fixture with a vehicle index of the test's own (every vessel class, two boats on the
// class bounds), vehicles that load by name with a type and a mass, a flat physics world under
// the camera and the game messages the windows send recorded.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/vehicle_editor_fixture.h"
#include "dialogs/vehicles/vehicle_windows.h"
#include "net/game_messages.h"
#include "scene_graph/graph_world.h"
#include "support/fake_physics_world.h"
#include "vehicle/physics/element.h"
#include "vehicle/script/script.h"

namespace vehicle_windows_support {

struct index_entry {
  const char* name;
  int index_type;  // 0 none, 1 .. 14
  float size;
};

// An index with a vehicle of every class, two boats on the class bounds.
inline const index_entry fleet[] = {
    {"sloop", 11, 10.9728f}, {"trawler", 11, 60.96f}, {"tug", 11, 30},     {"freighter", 11, 200},
    {"tanker", 11, 400},     {"kilo", 12, 70},        {"cub", 5, 10},      {"plain", 0, 0},
    {"balloon", 13, 0},      {"quad", 14, 1},         {"jeep", 10, 4},     {"gyro", 8, 9},
};

}  // namespace vehicle_windows_support

class vehicle_windows_test : public vehicle_editor_test {
 protected:
  void SetUp() override {
    vehicle_editor_test::SetUp();
    g_gui.procs.select_vehicles = select_vehicles_window_proc;
    saved_index_ = std::make_unique<index_copy>();
    saved_index_->save();
    saved_send_ = g_scene_proxie.send_game_message;
    saved_physics_ = g_physics_world;
    g_physics_world = &physics;
    physics.sea_level = 0;
    physics.ground = -50;
    saved_height_ = g_graph_world ? g_graph_world->camera_height_above_surface : 0;
    g_scene_proxie.send_game_message = [this](int type, int player) {
      sent.push_back(type);
      if (type == net::vehicle_removed) {
        std::int32_t index = -1;
        std::memcpy(&index, g_net_session.buffer(type).data() + 4, 4);
        removed_index.push_back(index);
      }
      EXPECT_EQ(player, 99);
    };
    g_scene.vehicle_links.load = [this](vehicle& v, const char* folder, int slot) {
      const auto t = types.find(folder ? folder : "");
      if (t == types.end()) return false;
      std::snprintf(v.name, sizeof v.name, "%s", folder);
      v.vehicle_index = slot;
      v.type = t->second;
      v.mass = masses.count(folder) ? masses[folder] : 1000;
      v.ref_speed = 25;
      v.size = 8;
      give_frames(v);
      return true;
    };
    set_index(vehicle_windows_support::fleet, std::size(vehicle_windows_support::fleet));
  }
  void TearDown() override {
    for (int i = 0; i < g_scene.vehicle_count; ++i)
      if (vehicle* v = g_scene.vehicles[static_cast<std::size_t>(i)]) v->tow_element = v->hook_element = nullptr;
    vehicle_editor_test::TearDown();
    saved_index_->restore();
    g_scene_proxie.send_game_message = saved_send_;
    g_physics_world = saved_physics_;
    if (g_graph_world) g_graph_world->camera_height_above_surface = saved_height_;
  }

  static void set_index(const vehicle_windows_support::index_entry* entries, std::size_t n) {
    scene_proxie& p = g_scene_proxie;
    p.vehicle_index_count = static_cast<int>(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(p.vehicle_index_name[i], scene_proxie::index_name_size, "%s", entries[i].name);
      p.vehicle_index_type[i] = entries[i].index_type;
      p.vehicle_index_size[i] = entries[i].size;
    }
  }
  gui_window* open_window() {
    gui_window* w = open(select_vehicles_window_proc);
    EXPECT_NE(w, nullptr);
    tick(w);
    return w;
  }
  static gui_window* available(gui_window* w) { return w->child_at(1); }
  static gui_window* classes(gui_window* w) { return w->child_at(2); }
  static gui_window* description(gui_window* w) { return w->child_at(3); }
  static gui_window* in_scene(gui_window* w) { return w->child_at(4); }
  static gui_rect* picture(gui_window* w) { return w->find_rect(kind_picture); }
  static std::string text_of(const gui_window* t) {
    const gui_rect* r = t->find_rect(kind_text_area);
    return r && r->text ? r->text : "";
  }
  // The camera free at a point with a heading, `above` metres over the surface.
  static void camera_at(const vec3& p, float heading, float above) {
    camera& c = g_scene.main_camera;
    c.reset_transform();
    c.set_orientation(heading, 0, 0);
    c.set_position(p.x, p.y, p.z);
    c.update_world();
    if (g_graph_world) g_graph_world->camera_height_above_surface = above;
  }
  // A vehicle of the index added with the window, as the user does.
  void add_with_window(gui_window* w, const char* name) {
    click_line_text(classes(w), "All types");
    click_line_text(available(w), name);
    press(w, "Add Vehicle");
  }
  vehicle& in_slot(int i) { return *g_scene.vehicles[static_cast<std::size_t>(i)]; }
  // The middle of the gallery's cell at a row and column, in the window's units.
  static void gallery_cell_middle(int row, int column, float& x, float& y) {
    const float W = g_draw_2d.screen_scale_x, H = g_draw_2d.screen_scale_y;
    x = -0.45f * W + static_cast<float>(column) * 0.24f * W + 0.1f * W;
    y = 0.55f * H - static_cast<float>(row) * (0.2f * H + 0.04f * W) - 0.1f * H;
  }
  // One notch of the mouse wheel with the pointer over the window, then the scroll and the refresh.
  static void wheel_over(gui_window* w, bool up) {
    constexpr int wm_mousewheel = 522;
    int px = 0, py = 0;
    window_pixel(w, 0, 0, px, py);
    g_gui.handle_mouse_move(px, py, 0);
    const int delta = up ? 120 : -120;
    g_gui.handle_key_message(nullptr, wm_mousewheel, static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16);
    tick(w, 2);
  }

  struct index_copy {
    int count = 0;
    std::vector<int> type;
    std::vector<float> size;
    std::vector<std::string> name;
    void save() {
      const scene_proxie& p = g_scene_proxie;
      count = p.vehicle_index_count;
      for (int i = 0; i < count; ++i) {
        type.push_back(p.vehicle_index_type[i]);
        size.push_back(p.vehicle_index_size[i]);
        name.emplace_back(p.vehicle_index_name[i]);
      }
    }
    void restore() const { 
      scene_proxie& p = g_scene_proxie;
      p.vehicle_index_count = count;
      for (int i = 0; i < count; ++i) {
        p.vehicle_index_type[i] = type[static_cast<std::size_t>(i)];
        p.vehicle_index_size[i] = size[static_cast<std::size_t>(i)];
        std::snprintf(p.vehicle_index_name[i], scene_proxie::index_name_size, "%s", name[static_cast<std::size_t>(i)].c_str());
      }
    }
  };

  std::map<std::string, int> types{{"sloop", vehicle_type::boat}, {"trawler", vehicle_type::boat},
                                   {"cub", vehicle_type::airplane}, {"jeep", vehicle_type::land},
                                   {"balloon", vehicle_type::balloon}};
  std::map<std::string, float> masses;
  fake_physics_world physics;
  std::vector<int> sent;
  std::vector<int> removed_index;

 private:
  std::unique_ptr<index_copy> saved_index_;
  decltype(scene_proxie::send_game_message) saved_send_;
  physics_world* saved_physics_ = nullptr;
  float saved_height_ = 0;
};
