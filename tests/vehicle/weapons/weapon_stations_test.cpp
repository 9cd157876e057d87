// The weapon station selection and firing over the station interface: the selection runs through
// none and every station with the click and its status text; the selected station fires, or its
// whole group; a destroyed station alone does not; a free shot needs no ammunition only for the
// shot; and the keys reach them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "support/vehicle_frames.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/control/vehicle_key_actions.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

constexpr int click = 27;

// A station that remembers its shots and whether ammunition was limited at each.
struct fake_station : weapon_station {
  std::string name = "Gun";
  bool empty = false, destroyed = false;
  int grouped = 0;
  std::vector<bool>* shots = nullptr;  // limited_ammo at each shot
  const char* weapon_name() const override { return name.c_str(); }
  bool is_empty() const override { return empty; }
  int group() const override { return grouped; }
  bool is_destroyed() const override { return destroyed; }
  void fire() override { shots->push_back(g_app.limited_ammo); }
};

class WeaponStations : public vehicle_state_test {
 protected:
  void SetUp() override {
    vehicle_state_test::SetUp();
    saved_ammo_ = g_app.limited_ammo;
    v = std::make_unique<vehicle>();
    give_frames(*v);
    give_sound(click);
  }
  void TearDown() override {
    g_app.limited_ammo = saved_ammo_;
    vehicle_state_test::TearDown();
  }
  fake_station& station(std::vector<bool>& shots) {
    auto* s = new fake_station;
    s->shots = &shots;
    v->stations[v->station_count++] = s;
    return *s;
  }

 private:
  bool saved_ammo_ = false;
};

TEST_F(WeaponStations, TheSelectionRunsThroughNoneAndEveryStation) {
  std::vector<bool> shots;
  station(shots).name = "Torpedo";
  station(shots).empty = true;
  const struct {
    int selected;
    const char* text;
  } steps[] = {{1, "Torpedo station 1 selected"}, {2, "Empty station 2 selected"}, {0, "No weapon selected"},
               {1, "Torpedo station 1 selected"}};
  for (const auto& s : steps) {
    v->cycle_weapon_station();
    EXPECT_EQ(v->station_selected, s.selected);
    EXPECT_EQ(g_scene_proxie.status_text, s.text);
    EXPECT_EQ(starts(click), 1);
  }
}

TEST_F(WeaponStations, TheSelectedStationOrItsGroupFires) {
  std::vector<bool> a, b, c, d;
  fake_station& first = station(a);
  station(b).grouped = 2;
  station(c).grouped = 2;
  station(d);
  g_app.limited_ammo = true;

  v->fire_weapon(false);
  EXPECT_TRUE(a.empty() && b.empty() && c.empty() && d.empty()) << "nothing selected";
  EXPECT_EQ(v->firing, 0);

  v->station_selected = 1;
  v->fire_weapon(false);
  EXPECT_EQ(a, std::vector<bool>{true});
  EXPECT_EQ(v->firing, 1);

  first.destroyed = true;
  v->fire_weapon(false);
  EXPECT_EQ(a.size(), 1u) << "a destroyed station alone does not fire";

  // Station 3 fires with the rest of group 2, free of ammunition for the shot only.
  v->station_selected = 3;
  v->fire_weapon(true);
  EXPECT_EQ(b, std::vector<bool>{false});
  EXPECT_EQ(c, std::vector<bool>{false});
  EXPECT_TRUE(d.empty());
  EXPECT_TRUE(g_app.limited_ammo);
}

TEST_F(WeaponStations, TheKeysReachTheStations) {
  std::vector<bool> shots;
  station(shots);
  // The keys' services start filled with the vehicle's own operations.
  ASSERT_TRUE(g_vehicle_key_services.cycle_weapon_station);
  ASSERT_TRUE(g_vehicle_key_services.fire_weapon);
  g_vehicle_key_services.cycle_weapon_station(*v);
  g_vehicle_key_services.fire_weapon(*v, false);
  EXPECT_EQ(v->station_selected, 1);
  EXPECT_EQ(shots.size(), 1u);
}

}  // namespace
