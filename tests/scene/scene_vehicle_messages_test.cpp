// The vehicles of a received list or a received addition, on the scene's table: an equal list
// keeps the vehicles, another order puts the same vehicles in it without loading them again, a
// list is passed over while this copy's own changes await their answers and the last answer
// decides, a folder this copy lacks is reported once while the others load, and an added
// vehicle lands where the sender has it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "net/net_session.h"
#include "platform/byte_order.h"
#include "scene/scene_messages.h"
#include "scene_graph/frame.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/physics/element.h"
#include "world/scene_proxie.h"

namespace {

class SceneVehicleMessages : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    saved_query_ = g_scene_proxie.geo_to_world_query;
    saved_origin_y_ = g_scene_proxie.origin_y;
    g_scene_proxie.geo_to_world_query = [](float east, float north, float* x, float* z) {
      *x = east * 1000;
      *z = north * 1000;
    };
    g_scene_proxie.origin_y = 2;
    g_app.log_text.clear();
  }
  void TearDown() override {
    g_scene_proxie.geo_to_world_query = saved_query_;
    g_scene_proxie.origin_y = saved_origin_y_;
    vehicle_table_test::TearDown();
  }

  struct entry {
    const char* name;
    float east, north, altitude;
  };
  void list_arrives(const std::vector<entry>& list) {
    auto b = n.buffer(net::vehicle_list);
    std::fill(b.begin(), b.end(), 0);
    platform::store_le_i32(b.data() + 4, static_cast<std::int32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
      std::memcpy(b.data() + 8 + 40 * i, list[i].name, std::strlen(list[i].name) + 1);
      platform::store_le_float(b.data() + 968 + 4 * i, list[i].east);
      platform::store_le_float(b.data() + 1064 + 4 * i, list[i].north);
      platform::store_le_float(b.data() + 1160 + 4 * i, list[i].altitude);
    }
    scene_messages::receive(s(), n, net::make_header(net::vehicle_list, 1), 1);
  }

  net_session n;

 private:
  std::function<void(float, float, float*, float*)> saved_query_;
  float saved_origin_y_ = 0;
};

TEST_F(SceneVehicleMessages, AnEqualListKeepsTheVehiclesAnotherOrderMovesThemWithoutLoading) {
  add({"launch", "sloop", "car"});
  vehicle* const launch = &at(0);
  vehicle* const sloop = &at(1);
  vehicle* const car = &at(2);
  at(2).mass_frame->set_position(7, 8, 9);
  g_scene_proxie.deck_vehicle = 3;  // standing on the car
  list_arrives({{"launch", 1, 2, 3}, {"sloop", 4, 5, 6}, {"car", 0, 0, 0}});
  EXPECT_EQ(&at(0), launch);
  EXPECT_EQ(names(), (std::vector<std::string>{"launch", "sloop", "car"}));

  for (auto& line : g_scene_proxie.message_log) line[0] = 0;
  list_arrives({{"car", 0, 0, 0}, {"launch", 1, 2, 12}, {"sloop", 4, 5, 6}});
  ASSERT_EQ(names(), (std::vector<std::string>{"car", "launch", "sloop"}));
  ASSERT_EQ(&at(0), car) << "the car was loaded again";
  EXPECT_EQ(&at(1), launch);
  EXPECT_EQ(&at(2), sloop);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(at(i).vehicle_index, i);
  EXPECT_EQ(g_scene_proxie.deck_vehicle, 1) << "the deck follows the car";
  EXPECT_EQ(car->mass_frame->get_position(), (vec3{7, 8, 9})) << "kept where it is";
  EXPECT_EQ(g_scene_proxie.message_log[0][0], 0) << "nothing loaded";
}

// Two copies add a vehicle at the same moment: the host has its own first, this copy its own.
// The host answers each change of this copy's with its list: while later answers are due a list
// is passed over (this copy's later vehicles are not in it yet); the last answer decides, in the
// host's order, without loading again what this copy has, and a vehicle this copy added that it
// lacks (the host did not take it) goes, with one line for the user.
TEST_F(SceneVehicleMessages, TheHostsLastAnswerDecidesThisCopysOwnAdditions) {
  add({"launch", "tanker"});
  n.active = n.connected = true;
  n.is_host = false;
  n.transmit = [](std::span<const std::uint8_t>, int, bool) {};
  ASSERT_TRUE(s().add_vehicle("car"));
  ASSERT_TRUE(scene_messages::send(s(), n, net::vehicle_added, net_session::all_players));
  vehicle* const car = &at(2);
  // The host's sloop, added there before the car came.
  auto b = n.buffer(net::vehicle_added);
  std::fill(b.begin(), b.end(), 0);
  std::memcpy(b.data() + 4, "sloop", 6);
  scene_messages::receive(s(), n, net::make_header(net::vehicle_added, 0), 0);
  ASSERT_EQ(names(), (std::vector<std::string>{"launch", "tanker", "car", "sloop"}));
  vehicle* const sloop = &at(3);
  // A second vehicle of this copy's, still on its way to the host.
  ASSERT_TRUE(s().add_vehicle("trainer"));
  ASSERT_TRUE(scene_messages::send(s(), n, net::vehicle_added, net_session::all_players));
  EXPECT_EQ(n.answers_awaited, 2);
  // The answer to the car, taken by the session with the trainer's still due: passed over.
  n.answers_awaited = 1;
  list_arrives({{"launch", 0, 0, 0}, {"sloop", 0, 0, 0}, {"car", 0, 0, 0}});
  EXPECT_EQ(names(), (std::vector<std::string>{"launch", "tanker", "car", "sloop", "trainer"}));
  // The answer to the trainer: the host removed the tanker meanwhile and did not take the
  // trainer.
  n.answers_awaited = 0;
  list_arrives({{"launch", 0, 0, 0}, {"sloop", 0, 0, 0}, {"car", 0, 0, 0}});
  ASSERT_EQ(names(), (std::vector<std::string>{"launch", "sloop", "car"}));
  EXPECT_EQ(&at(1), sloop);
  EXPECT_EQ(&at(2), car);
  EXPECT_TRUE(n.announced_vehicles.empty());
  EXPECT_EQ(g_scene_proxie.status_text, "The host did not take the vehicle you added [trainer]");
  EXPECT_TRUE(logged("The host did not take the vehicle you added [trainer]")) << g_app.log_text;
}

TEST_F(SceneVehicleMessages, AMissingFolderIsReportedOnceAndTheOthersLoad) {
  add({"launch"});
  list_arrives({{"tanker", 0, 0, 0}, {"nosuch", 0, 0, 0}, {"car", 0, 0, 0}});
  EXPECT_EQ(names(), (std::vector<std::string>{"tanker", "car"}));
  const std::string& log = g_app.log_text;
  const std::string line = "Vehicle [nosuch] was not found in your vehicles";
  EXPECT_NE(log.find(line), std::string::npos) << log;
  EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
  EXPECT_STREQ(g_scene_proxie.message_log[1], line.c_str());
}

TEST_F(SceneVehicleMessages, AnAddedVehicleLandsWhereTheSenderHasIt) {
  add({"launch"});
  auto b = n.buffer(net::vehicle_added);
  std::fill(b.begin(), b.end(), 0);
  std::memcpy(b.data() + 4, "trainer", 8);
  platform::store_le_float(b.data() + 44, 0.5f);
  platform::store_le_float(b.data() + 48, 0.25f);
  platform::store_le_float(b.data() + 52, 302);
  scene_messages::receive(s(), n, net::make_header(net::vehicle_added, 1), 1);
  ASSERT_EQ(names(), (std::vector<std::string>{"launch", "trainer"}));
  EXPECT_EQ(at(1).mass_frame->get_position(), (vec3{500, 300, 250}));
}

}  // namespace
