// The vehicles of a received list or a received addition, on the scene's table: an equal list
// keeps the vehicles, another order reloads them all at their places, a folder this copy lacks is
// reported once while the others load, and an added vehicle lands where the sender has it.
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
#include "vehicle/element.h"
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

TEST_F(SceneVehicleMessages, AnEqualListKeepsTheVehiclesAnotherOrderReloadsThemAtTheirPlaces) {
  add({"launch", "sloop"});
  const vehicle* first = &at(0);
  list_arrives({{"launch", 1, 2, 3}, {"sloop", 4, 5, 6}});
  EXPECT_EQ(&at(0), first);
  EXPECT_EQ(names(), (std::vector<std::string>{"launch", "sloop"}));

  list_arrives({{"sloop", 4, 5, 6}, {"launch", 1, 2, 12}});
  ASSERT_EQ(names(), (std::vector<std::string>{"sloop", "launch"}));
  EXPECT_EQ(at(1).mass_frame->get_position(), (vec3{1000, 10, 2000}));
  EXPECT_EQ(at(0).mass_frame->get_position(), (vec3{4000, 4, 5000}));
  // The tree follows the placed frame.
  ASSERT_NE(at(1).root_element, nullptr);
  EXPECT_EQ(at(1).root_element->local.position(), (vec3{1000, 10, 2000}));
  EXPECT_STREQ(g_scene_proxie.message_log[0], "Loading Vehicle [launch]");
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
