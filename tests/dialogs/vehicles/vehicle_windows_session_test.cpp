// The vehicle windows in a session over ENet on 127.0.0.1: the program's session hosts and the
// windows announce through it as the running program has them linked; a second session object
// joins and applies what arrives to a scene of its own, as the other player's copy does. A vehicle
// added with Select Vehicles arrives as 15 at its place, a removed one as 16, and the gallery's
// swap as 16 then 15, also when the chosen vehicle fails and the old one is put back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/vehicles/vehicle_windows_fixture.h"
#include "net/net_session.h"
#include "scene/scene_messages.h"
#include "support/enet_peer.h"
#include "support/scene_fixture.h"

namespace vehicle_windows_session_tests {

class VehicleWindowsSession : public vehicle_windows_test {
 protected:
  void SetUp() override {
    vehicle_windows_test::SetUp();
    g_gui.procs.vehicle_gallery = vehicle_gallery_window_proc;
    scene_proxie& p = g_scene_proxie;
    saved_grid_to_geo_ = p.grid_to_geo_query;
    saved_geo_to_world_ = p.geo_to_world_query;
    saved_go_to_ = p.go_to_geo_position;
    // Both copies map places by degrees alone: what one sends the other puts at the same place.
    p.grid_to_geo_query = nullptr;
    p.geo_to_world_query = nullptr;
    p.go_to_geo_position = nullptr;
    saved_idle_ = g_app.idle;
    g_app.idle = false;

    other_ = std::make_unique<scene>();
    relink_program_scene();
    other_->vehicle_links.load = g_scene.vehicle_links.load;

    // The windows' announcements leave through the program's session, as linked in the program.
    g_scene_proxie.send_game_message = [this](int type, int player) {
      sent.push_back(type);
      scene_messages::send(g_scene, g_net_session, type, player);
    };
    g_net_session.close_quiet_ms = 200;
    ASSERT_TRUE(g_net_session.open(true, "Hanna", nullptr, "0"));
    peer_.links.receive_game_message = [this](std::uint32_t header, int sender) {
      const int type = net::header_type(header);
      arrived.push_back(type);
      const bool applied = type == net::vehicle_added || type == net::vehicle_removed ||
                           (type >= net::player_name && type <= net::player_table);
      return !applied || scene_messages::receive(*other_, peer_, header, sender);
    };
    peer_.close_quiet_ms = 200;
    ASSERT_TRUE(peer_.open(false, "Arne", "127.0.0.1", std::to_string(g_net_session.bound_port()).c_str()));
    ASSERT_TRUE(poll([this] { return peer_.connected && !arrived.empty() && arrived.back() == net::route; }))
        << "the second copy did not join";
    arrived.clear();
  }
  void TearDown() override {
    peer_.close();
    g_net_session.close();
    g_net_session.close_quiet_ms = 1000;
    if (other_) other_->remove_all_vehicles();
    other_.reset();
    relink_program_scene();
    scene_proxie& p = g_scene_proxie;
    p.grid_to_geo_query = saved_grid_to_geo_;
    p.geo_to_world_query = saved_geo_to_world_;
    p.go_to_geo_position = saved_go_to_;
    g_app.idle = saved_idle_;
    vehicle_windows_test::TearDown();
  }
  bool poll(const std::function<bool()>& done) {
    return poll_until(done, [this] {
      g_net_session.service();
      peer_.service();
    });
  }
  std::vector<std::string> other_names() const {
    std::vector<std::string> out;
    for (int i = 0; i < other_->vehicle_count; ++i) out.emplace_back(other_->vehicles[static_cast<std::size_t>(i)]->name);
    return out;
  }
  // The other copy's vehicles once `count` messages have arrived there.
  std::vector<std::string> after_arrivals(std::size_t count) {
    EXPECT_TRUE(poll([&] { return arrived.size() >= count; })) << "arrived " << arrived.size();
    return other_names();
  }

  std::unique_ptr<scene> other_;
  net_session peer_;
  std::vector<int> arrived;

 private:
  decltype(scene_proxie::grid_to_geo_query) saved_grid_to_geo_;
  decltype(scene_proxie::geo_to_world_query) saved_geo_to_world_;
  decltype(scene_proxie::go_to_geo_position) saved_go_to_;
  bool saved_idle_ = false;
};

TEST_F(VehicleWindowsSession, AddedAndRemovedVehiclesReachTheOtherCopy) {
  camera_at({120, 2, -80}, 0.7f, 2);
  gui_window* w = open_window();
  add_with_window(w, "sloop");
  EXPECT_EQ(after_arrivals(1), std::vector<std::string>{"sloop"});
  EXPECT_EQ(arrived, std::vector<int>{net::vehicle_added});
  const frame& there = *other_->vehicles[0]->mass_frame;
  EXPECT_NEAR(there.get_x(), 120, 0.05);
  EXPECT_NEAR(there.get_z(), -80, 0.05);

  g_scene.detach_camera(false);
  camera_at({400, 2, 300}, 0, 2);
  add_with_window(w, "jeep");
  EXPECT_EQ(after_arrivals(2), (std::vector<std::string>{"sloop", "jeep"}));
  EXPECT_NEAR(other_->vehicles[1]->mass_frame->get_x(), 400, 0.05);
  EXPECT_NEAR(other_->vehicles[1]->mass_frame->get_z(), 300, 0.05);

  // The sloop removed here goes there too, the last vehicle taking its slot on both sides.
  tick(w);
  click_line_text(in_scene(w), "sloop");
  press(w, "Remove Vehicle");
  EXPECT_EQ(after_arrivals(3), std::vector<std::string>{"jeep"});
  EXPECT_EQ(arrived.back(), net::vehicle_removed);
  EXPECT_EQ(sent, (std::vector<int>{net::vehicle_added, net::vehicle_added, net::vehicle_removed}));
}

TEST_F(VehicleWindowsSession, TheGallerysSwapArrivesAsARemovalThenAnAddition) {
  const struct {
    const char* chosen;
    const char* kept;  // the user's vehicle afterwards, on both sides
  } cases[] = {{"jeep", "jeep"}, {"quad", "sloop"}};  // the quad's folder does not load
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    g_scene.remove_all_vehicles();
    other_->remove_all_vehicles();
    camera_at({50, 2, 60}, 0, 2);
    gui_window* w = open_window();
    add_with_window(w, "sloop");
    ASSERT_EQ(after_arrivals(1), std::vector<std::string>{"sloop"});
    g_gui.close_child(select_vehicles_window_proc);
    arrived.clear();

    gui_window* gallery = open(vehicle_gallery_window_proc);
    ASSERT_NE(gallery, nullptr);
    tick(gallery);
    press(gallery, c.chosen);
    EXPECT_EQ(after_arrivals(2), std::vector<std::string>{c.kept});
    EXPECT_EQ(arrived, (std::vector<int>{net::vehicle_removed, net::vehicle_added}));
    ASSERT_EQ(g_scene.vehicle_count, 1);
    EXPECT_STREQ(g_scene.vehicles[0]->name, c.kept);
    EXPECT_NEAR(other_->vehicles[0]->mass_frame->get_x(), g_scene.vehicles[0]->mass_frame->get_x(), 0.05);
    EXPECT_NEAR(other_->vehicles[0]->mass_frame->get_z(), g_scene.vehicles[0]->mass_frame->get_z(), 0.05);
    g_gui.close_child(vehicle_gallery_window_proc);
    arrived.clear();
  }
}

}  // namespace vehicle_windows_session_tests
