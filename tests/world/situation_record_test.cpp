// The situation record: a fresh record, reset, the defaults of a new situation and removing
// vehicles with everything that belongs to them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "world/situation.h"

namespace {

// A record with count vehicles "v0", "v1", ... whose every per-vehicle value tells its vehicle.
std::unique_ptr<situation> with_vehicles(int count) {
  // The values start at 1, not 0, so vehicle 0 can be told from a cleared slot too: its floats and
  // flags are 1, its waypoint y is 10 and its dock y is -1. expect_vehicle rebuilds the same
  // values from the vehicle's number, so the two functions have to change together.
  auto s = std::make_unique<situation>();
  s->vehicle_count = count;
  for (int i = 0; i < count; ++i) {
    std::snprintf(s->vehicle_name[i], situation::name_size, "v%d", i);
    std::snprintf(s->vehicle_script[i], situation::name_size, "script%d", i);
    std::snprintf(s->vehicle_replay[i], situation::name_size, "replay%d", i);
    const float f = static_cast<float>(i + 1);
    // The list holds pointers to the arrays, so one loop body fills slot i of them all. A new
    // per-vehicle array is covered by the tests only when it is added both here and in
    // expect_vehicle.
    for (float* a : {s->vehicle_east, s->vehicle_alt, s->vehicle_north, s->vehicle_beta, s->vehicle_speed,
                     s->vehicle_rpm, s->vehicle_fuel, s->vehicle_reefb, s->vehicle_reefs, s->vehicle_apspeed,
                     s->vehicle_apheading})
      a[i] = f;
    for (std::int32_t* a : {s->vehicle_next_waypoint, s->vehicle_script_pos, s->vehicle_replay_pos,
                            s->vehicle_is_broken, s->vehicle_dock_flags, s->vehicle_auto_flags,
                            s->vehicle_other_flags, s->vehicle_light_flags})
      a[i] = i + 1;
    // Vehicle i gets i + 1 waypoints, so a move that mixes up the counts shows. Vehicle 2 has f =
    // 3 and three waypoints with y 30, 31 and 32.
    s->waypoint_count[i] = i + 1;
    for (int w = 0; w <= i; ++w) s->vehicle_waypoint[i][w] = {f, f * 10 + static_cast<float>(w), 0};
    // An entry well past the first dock, so a move that carried only the start of the row would be
    // noticed.
    s->vehicle_docks_pos[i][13] = {f, -f, f};
  }
  return s;
}

// Checks that slot `at` holds everything vehicle `from` had in with_vehicles.
void expect_vehicle(const situation& s, int at, int from) {
  // The helper runs in loops, so the trace is what tells which slot and vehicle a failure belongs
  // to.
  SCOPED_TRACE("slot " + std::to_string(at) + " holds vehicle " + std::to_string(from));
  EXPECT_STREQ(s.vehicle_name[at], ("v" + std::to_string(from)).c_str());
  EXPECT_STREQ(s.vehicle_script[at], ("script" + std::to_string(from)).c_str());
  EXPECT_STREQ(s.vehicle_replay[at], ("replay" + std::to_string(from)).c_str());
  // Expected values come from the old number `from`; `at` only says where to look.
  const float f = static_cast<float>(from + 1);
  for (const float* a : {s.vehicle_east, s.vehicle_alt, s.vehicle_north, s.vehicle_beta, s.vehicle_speed,
                         s.vehicle_rpm, s.vehicle_fuel, s.vehicle_reefb, s.vehicle_reefs, s.vehicle_apspeed,
                         s.vehicle_apheading})
    EXPECT_EQ(a[at], f);
  for (const std::int32_t* a : {s.vehicle_next_waypoint, s.vehicle_script_pos, s.vehicle_replay_pos,
                                s.vehicle_is_broken, s.vehicle_dock_flags, s.vehicle_auto_flags,
                                s.vehicle_other_flags, s.vehicle_light_flags})
    EXPECT_EQ(a[at], from + 1);
  // A failed ASSERT leaves this helper but not the calling test. With a wrong count the waypoints
  // below are not compared.
  ASSERT_EQ(s.waypoint_count[at], from + 1);
  // The y value names both the vehicle and the waypoint: 21 is waypoint 1 of vehicle 1.
  for (int w = 0; w <= from; ++w) EXPECT_EQ(s.vehicle_waypoint[at][w].y, f * 10 + static_cast<float>(w));
  EXPECT_EQ(s.vehicle_docks_pos[at][13].y, -f);
}

// Checks a sample: a name, a float, a count, a flag, a waypoint and a dock. with_vehicles gives
// all of these a value other than empty or 0, even for vehicle 0, so zeros here mean that the slot
// was really cleared.
void expect_empty_slot(const situation& s, int at) {
  SCOPED_TRACE("slot " + std::to_string(at) + " is empty");
  EXPECT_STREQ(s.vehicle_name[at], "");
  EXPECT_EQ(s.vehicle_east[at], 0);
  EXPECT_EQ(s.waypoint_count[at], 0);
  EXPECT_EQ(s.vehicle_light_flags[at], 0);
  EXPECT_EQ(s.vehicle_waypoint[at][0].y, 0);
  EXPECT_EQ(s.vehicle_docks_pos[at][13].y, 0);
}

// Stops at the first value that is set, so a failure does not tell which field it was. An empty
// list counts as all unset.
bool all_unset(std::initializer_list<float> values) {
  for (float v : values)
    if (situation::is_set(v)) return false;
  return true;
}

}  // namespace

TEST(SituationRecord, FreshRecordHoldsNothingAndEveryValueUnset) {
  auto s = std::make_unique<situation>();
  EXPECT_EQ(s->vehicle_count, 0);
  EXPECT_EQ(s->animal_count, 0);
  // No own vehicle has to be -1, since 0 is the index of the first vehicle.
  EXPECT_EQ(s->own_index, -1);
  EXPECT_FALSE(situation::has_index(s->own_index));
  // Levels and colours use the index test as well, because 0 is a real value for them:
  // set_defaults gives rain_level 0 and sea_r 0.
  for (int v : {s->rain_level, s->hail_level, s->snow_level, s->thunder_level, s->sea_r, s->sea_g, s->sea_b})
    EXPECT_FALSE(situation::has_index(v));
  EXPECT_TRUE(all_unset({s->camera_east, s->camera_north, s->camera_alt, s->camera_alfa, s->camera_beta,
                         s->chase_dist, s->time_of_day, s->time_offset, s->fog_alt, s->cloud_base, s->low_clouds,
                         s->fog_air, s->wind_speed, s->wind_beta, s->current_speed, s->current_dir, s->fog_sea,
                         s->wave_height, s->k_bump, s->k_swell, s->tide_alt, s->tide_amp, s->water_level}));
  EXPECT_FALSE(s->has_daylight_saving());
  EXPECT_EQ(s->camera_upright, -1);
  // The map starts with usable values instead of unset ones. The later tests check that neither
  // set_defaults nor reset changes map_scale.
  EXPECT_EQ(s->map_scale, 6000);
  EXPECT_EQ(s->map_rect[0], -0.85f);
  EXPECT_EQ(s->map_rect[3], 1);
  EXPECT_FALSE(s->map_redraw || s->move_selected || s->refresh_children || s->refresh_lists);
}

TEST(SituationRecord, SetAndUnsetLimits) {
  // The limit is on the magnitude, and 900000 itself is already unset. Floats of this size lie
  // 0.0625 apart, so 899999.9f is stored as 899999.875 and stays below it.
  EXPECT_TRUE(situation::is_set(899999.9f));
  EXPECT_TRUE(situation::is_set(-899999.9f));
  EXPECT_FALSE(situation::is_set(900000));
  EXPECT_FALSE(situation::is_set(situation::unset));
  EXPECT_TRUE(situation::has_index(0));
  EXPECT_FALSE(situation::has_index(-1));
  auto s = std::make_unique<situation>();
  // The valid range is -5 to 5 with both ends included; 0 is a proper setting and not a missing
  // one.
  for (int ds : {-6, 6, 1000000}) {
    s->daylight_saving = ds;
    EXPECT_FALSE(s->has_daylight_saving()) << ds;
  }
  for (int ds : {-5, 0, 5}) {
    s->daylight_saving = ds;
    EXPECT_TRUE(s->has_daylight_saving()) << ds;
  }
}

TEST(SituationRecord, DefaultsReplaceAnEarlierSituationAndKeepTheCurrentTideAndView) {
  auto s = with_vehicles(3);
  s->own_index = 1;
  // The pair is {tow_index, index_tow}. The 2 is what matters for the check below, as a tow_index
  // of 0 looks the same in an empty pair.
  s->tows[0] = {0, 2};
  std::strcpy(s->path, "situations\\Old.txt");
  s->current_speed = 2;
  s->current_dir = 1;
  s->tide_alt = 0.5f;
  s->tide_amp = 1.5f;
  // The view values from here on differ from those of a fresh record (-1, 6000, false), so the
  // checks at the end can tell keeping them from building them anew.
  s->camera_upright = 1;
  s->camera_pos = {1, 2, 3};
  s->map_scale = 100;
  s->move_selected = true;
  s->is_protected = true;
  s->set_defaults();

  EXPECT_EQ(s->vehicle_count, 0);
  EXPECT_EQ(s->own_index, -1);
  EXPECT_STREQ(s->path, "");
  // Slot 1 was in use, so this shows that the arrays are cleared and not merely hidden by a count
  // of 0.
  expect_empty_slot(*s, 1);
  EXPECT_EQ(s->tows[0].index_tow, 0);
  EXPECT_FALSE(s->is_protected);
  EXPECT_EQ(s->sea_r, 0);
  EXPECT_EQ(s->sea_g, 104);
  EXPECT_EQ(s->sea_b, 165);
  EXPECT_EQ(s->rain_level, 0);
  EXPECT_EQ(s->thunder_level, 0);
  EXPECT_EQ(s->wind_speed, 5);
  // Pi has no exact float, hence the tolerant comparison; the other defaults checked here are
  // exact in binary.
  EXPECT_FLOAT_EQ(s->wind_beta, 3.1415927f);
  EXPECT_EQ(s->time_of_day, 10);
  EXPECT_EQ(s->time_offset, 400);
  EXPECT_EQ(s->daylight_saving, 1);
  EXPECT_EQ(s->fog_air, 10000);
  EXPECT_EQ(s->fog_sea, 50);
  EXPECT_EQ(s->low_clouds, 0.25f);
  EXPECT_EQ(s->camera_alt, 10);
  EXPECT_EQ(s->chase_dist, 10);
  EXPECT_EQ(s->wave_height, 1);
  EXPECT_EQ(s->k_swell, 0.5f);
  EXPECT_EQ(s->water_level, 0);
  EXPECT_TRUE(s->map_redraw && s->refresh_children && s->refresh_lists);
  // Kept as they were.
  EXPECT_EQ(s->current_speed, 2);
  EXPECT_EQ(s->current_dir, 1);
  EXPECT_EQ(s->tide_alt, 0.5f);
  EXPECT_EQ(s->tide_amp, 1.5f);
  EXPECT_EQ(s->camera_upright, 1);
  EXPECT_EQ(s->camera_pos.z, 3);
  EXPECT_EQ(s->map_scale, 100);
  EXPECT_TRUE(s->move_selected);
}

TEST(SituationRecord, ResetEmptiesTheSituationAndKeepsTheViewAndTheMap) {
  auto s = with_vehicles(2);
  s->set_defaults();
  // Has to follow set_defaults, which empties the vehicles and sets the count to 0. Filled in
  // earlier, these values would be gone before reset could be tested on them.
  s->vehicle_count = 2;
  s->vehicle_light_flags[1] = 63;
  s->animal_count = 1;
  std::strcpy(s->animal_name[0], "gull");
  s->scenery_index = 3;
  s->selected_vehicle = 2;
  s->camera_upright = 0;
  s->map_scale = 50;
  s->reset();
  EXPECT_EQ(s->vehicle_count, 0);
  EXPECT_EQ(s->animal_count, 0);
  EXPECT_STREQ(s->animal_name[0], "");
  EXPECT_EQ(s->vehicle_light_flags[1], 0);
  EXPECT_EQ(s->scenery_index, 0);
  EXPECT_EQ(s->selected_vehicle, 0);
  // Unlike set_defaults, reset leaves the values unset: sea_g was 104 and wind_speed 5 just
  // before.
  EXPECT_EQ(s->sea_g, -1);
  EXPECT_FALSE(situation::is_set(s->wind_speed));
  EXPECT_FALSE(situation::is_set(s->tide_amp));
  EXPECT_EQ(s->camera_upright, 0);
  EXPECT_EQ(s->map_scale, 50);
  EXPECT_TRUE(s->map_redraw);
}

TEST(SituationRecord, RemovingAVehicleMovesTheLaterOnesWithTheirOwnIndexAndTows) {
  struct tow {
    int from, to;
  };
  struct row {
    const char* name;
    int count, own, remove;
    std::vector<tow> tows;
    int expect_count, expect_own;
    // {0, 2} means that slot 0 still holds vehicle 0 and slot 1 now holds what was vehicle 2.
    std::vector<int> expect_order;  // the old vehicle in each remaining slot
    // In the row with five vehicles, removing 1 drops {0, 1} and {1, 4}. Indices above 1 go down
    // by one, so {2, 3} becomes {1, 2}, {3, 4} becomes {2, 3} and {4, 0} becomes {3, 0}, and the
    // remaining pairs close up from the first slot in their old order.
    std::vector<tow> expect_tows;
  } rows[] = {
      {"first of three, the own vehicle", 3, 0, 0, {}, 2, -1, {1, 2}, {}},
      {"the own vehicle in the middle", 3, 1, 1, {}, 2, 0, {0, 2}, {}},
      {"a vehicle before the own one", 4, 2, 0, {}, 3, 1, {1, 2, 3}, {}},
      {"a vehicle after the own one", 4, 1, 3, {}, 3, 1, {0, 1, 2}, {}},
      {"with no own vehicle", 3, -1, 1, {}, 2, -1, {0, 2}, {}},
      {"the last vehicle", 2, -1, 1, {}, 1, -1, {0}, {}},
      {"tows naming it go, the others follow",
       5,
       4,
       1,
       {{0, 1}, {2, 3}, {1, 4}, {3, 4}, {4, 0}},
       4,
       3,
       {0, 2, 3, 4},
       {{1, 2}, {2, 3}, {3, 0}}},
      {"index -1 changes nothing", 3, 1, -1, {{0, 2}}, 3, 1, {0, 1, 2}, {{0, 2}}},
      {"index of the count changes nothing", 3, 1, 3, {{0, 2}}, 3, 1, {0, 1, 2}, {{0, 2}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto s = with_vehicles(r.count);
    s->own_index = r.own;
    // The selection starts one past the last vehicle and must still be there afterwards: 5 becomes
    // 4, while a refused index leaves it alone.
    s->selected_vehicle = r.count;
    for (std::size_t i = 0; i < r.tows.size(); ++i) s->tows[i] = {r.tows[i].from, r.tows[i].to};
    s->remove_vehicle(r.remove);
    EXPECT_EQ(s->vehicle_count, r.expect_count);
    EXPECT_EQ(s->own_index, r.expect_own);
    EXPECT_EQ(s->selected_vehicle, r.expect_count);
    for (std::size_t i = 0; i < r.expect_order.size(); ++i) expect_vehicle(*s, static_cast<int>(i), r.expect_order[i]);
    // Closing the gap frees the last old slot, which must not keep a copy of the vehicle that
    // moved down. The rows with a refused index free nothing and skip this.
    if (r.expect_count < r.count) expect_empty_slot(*s, r.count - 1);
    // Runs over the whole table and not just the expected pairs, so a stale pair left behind the
    // moved ones fails against {0, 0}.
    for (int i = 0; i < situation::max_tows; ++i) {
      const tow want = i < static_cast<int>(r.expect_tows.size()) ? r.expect_tows[i] : tow{0, 0};
      EXPECT_EQ(s->tows[i].tow_index, want.from) << "pair " << i;
      EXPECT_EQ(s->tows[i].index_tow, want.to) << "pair " << i;
    }
  }
}

TEST(SituationRecord, TypeNamesFollowTheIndexCodes) {
  struct row {
    int code;
    const char* name;
  } rows[] = {{1, "HangGlider"}, {5, "Plane"},     {9, "Helicopter"}, {10, "Car"}, {11, "Boat"},
              {12, "Sub"},        {13, "Balloon"}, {14, "Undefined"},  {0, "Undefined"},
              {-3, "Undefined"}, {99, "Undefined"}};
  // Zero, a negative code and codes above 13 are tried too and must give a readable name. The code
  // is printed because several rows share the name Undefined.
  for (const row& r : rows) EXPECT_STREQ(situation::type_name(r.code), r.name) << r.code;
}
