// Recording a vehicle's three histories once a frame: the timers, the drop rule, the record's
// fields by variant, the horn and the shot told once, the boats' light bits, the places with the
// floating origin, and the user's records handed to the network sender.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/byte_order.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_step.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

class VehicleRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_now_ = g_scene_proxie.now_ms;
    saved_replay_time_ = g_app.replay_time;
    saved_origin_ = {g_scene_proxie.origin_x, g_scene_proxie.origin_y, g_scene_proxie.origin_z};
    saved_query_ = g_scene_proxie.grid_to_geo_query;
    saved_sender_ = vehicle::state_message_sender;
    g_scene_proxie.grid_to_geo_query = [](float x, float z, float* east, float* north) {
      *east = x / 100;
      *north = z / 100;
    };
    // The expected periods rest on this value: with 200 a replay record comes every 200 ms and a
    // track point every 100 ms.
    g_app.replay_time = 200;
    g_scene_proxie.origin_x = g_scene_proxie.origin_y = g_scene_proxie.origin_z = 0;
    give_frames(v);
  }
  void TearDown() override {
    g_scene_proxie.now_ms = saved_now_;
    g_app.replay_time = saved_replay_time_;
    g_scene_proxie.origin_x = saved_origin_.x;
    g_scene_proxie.origin_y = saved_origin_.y;
    g_scene_proxie.origin_z = saved_origin_.z;
    g_scene_proxie.grid_to_geo_query = saved_query_;
    vehicle::state_message_sender = saved_sender_;
  }

  // The clock must be set before the call, since record() both tests the timers against it and
  // stamps the new entry with it.
  void record_at(std::int32_t now) {
    g_scene_proxie.now_ms = now;
    v.record();
  }
  // The record's bytes, as the file and the message carry them.
  std::vector<std::uint8_t> bytes_of(int i) const {
    std::vector<std::uint8_t> b(replay_record_bytes);
    encode_replay_record(v.replay[i], b.data());
    return b;
  }

  vehicle v;

 private:
  std::int32_t saved_now_ = 0;
  int saved_replay_time_ = 0;
  vec3 saved_origin_;
  std::function<void(float, float, float*, float*)> saved_query_;
  std::function<void(const vehicle&, const replay_record&)> saved_sender_;
};

// One history as the tests see it: its count, its timer and the first entry's x.
struct history {
  const char* name;
  // Pointers to members let one loop drive all three histories, although each has its own count
  // and timer in the vehicle.
  std::int32_t vehicle::*count;
  std::int32_t vehicle::*next_time;
  // A track point holds x directly and a replay record holds it inside its position, so these two
  // functions hide the difference from the loops.
  std::function<float(const vehicle&, int)> x_of;
  std::function<void(vehicle&, int, float)> set_x;
  std::int32_t period;  // ms, with [replay_time] 200
};

const history histories[] = {
    {"track", &vehicle::track_count, &vehicle::next_track_time, [](const vehicle& v, int i) { return v.track[i].x; },
     [](vehicle& v, int i, float x) { v.track[i].x = x; }, 100},
    {"long track", &vehicle::long_track_count, &vehicle::next_long_track_time,
     [](const vehicle& v, int i) { return v.long_track[i].x; }, [](vehicle& v, int i, float x) { v.long_track[i].x = x; },
     1000},
    {"replay", &vehicle::replay_count, &vehicle::next_record_time,
     [](const vehicle& v, int i) { return v.replay[i].position.x; },
     [](vehicle& v, int i, float x) { v.replay[i].position.x = x; }, 200},
};

// Each entry is numbered by its x, so the survivors show which ones were dropped. With 9401
// entries the oldest 200 go and the new one is appended: 9401 - 200 + 1 = 9202.
TEST_F(VehicleRecording, EachHistoryHolds9401AndTheNextEntryDropsTheOldest200) {
  for (const history& h : histories) {
    SCOPED_TRACE(h.name);
    for (int i = 0; i < 9401; ++i) h.set_x(v, i, static_cast<float>(i));
    v.*h.count = 9401;
    // All three timers are pushed far ahead first and then only the tested one is set to 0, so a
    // single history records in this pass.
    v.next_track_time = v.next_long_track_time = v.next_record_time = 1 << 30;  // none due
    v.*h.next_time = 0;
    record_at(5000);
    EXPECT_EQ(v.*h.count, 9202);
    // Old entry 200 has moved to the front and old entry 9400 to index 9200, so the new entry sits
    // at index 9201.
    EXPECT_EQ(h.x_of(v, 0), 200);
    EXPECT_EQ(h.x_of(v, 9200), 9400);
    // Below the mark nothing is dropped.
    v.*h.count = 9400;
    // The previous call moved the timer forward, so it is set back to make the 9401st entry due.
    v.*h.next_time = 0;
    record_at(6000);
    EXPECT_EQ(v.*h.count, 9401);
    v.*h.count = 0;
  }
}

// The comparison is strict on both rounds. For the replay history, an entry at 1001 sets the timer
// to 1201; a call at 1201 adds nothing and one at 1202 adds the second entry.
TEST_F(VehicleRecording, AnEntryIsDueOnlyAfterItsTimeAndTheNextOneAPeriodLater) {
  for (const history& h : histories) {
    SCOPED_TRACE(h.name);
    v.track_count = v.long_track_count = v.replay_count = 0;
    v.next_track_time = v.next_long_track_time = v.next_record_time = 1 << 30;
    v.*h.next_time = 1000;
    record_at(1000);  // due at 1000 is not yet due at 1000
    EXPECT_EQ(v.*h.count, 0);
    record_at(1001);
    EXPECT_EQ(v.*h.count, 1);
    // The next time counts from the moment of recording, 1001, and not from the due time of 1000.
    EXPECT_EQ(v.*h.next_time, 1001 + h.period);
    record_at(1001 + h.period);
    EXPECT_EQ(v.*h.count, 1);
    record_at(1002 + h.period);
    EXPECT_EQ(v.*h.count, 2);
  }
}

// Recording consumes both flags, so a single press or shot appears in exactly one record. The
// calls at 10, 300 and 600 ms are each more than 200 ms apart, so each adds a replay record.
TEST_F(VehicleRecording, TheHornAndTheShotAreRecordedOnceThenCleared) {
  v.horn_on = 1;
  v.firing = 1;
  record_at(10);
  EXPECT_EQ(v.replay[0].horn, 1);
  EXPECT_EQ(v.replay[0].fired, 1);
  EXPECT_EQ(v.horn_on, 0);
  EXPECT_EQ(v.firing, 0);
  record_at(300);
  EXPECT_EQ(v.replay[1].horn, 0);
  EXPECT_EQ(v.replay[1].fired, 0);
  v.horn_on = 1;
  record_at(600);
  EXPECT_EQ(v.replay[2].horn, 1);
}

// For a boat the spoilers field carries a bit mask instead of the notch: switch 128 gives 1, 129
// gives 2 and 130 gives 4, so 128 and 130 together give 5. Other types keep the notch of 3
// whatever their lights.
TEST_F(VehicleRecording, ABoatRecordsItsLightGroupsInTheSpoilerField) {
  const struct {
    const char* what;
    std::int32_t type;
    std::uint8_t lights[3];  // switches 128, 129, 130
    std::int32_t spoilers;
  } cases[] = {
      {"boat, 128 and 130 on", vehicle_type::boat, {1, 0, 1}, 5},
      {"boat, all off", vehicle_type::boat, {0, 0, 0}, 0},
      {"boat, 129 only", vehicle_type::boat, {0, 1, 0}, 2},
      {"glider keeps its notch", vehicle_type::glider, {1, 1, 1}, 3},
      {"submarine keeps its notch", vehicle_type::sub, {1, 0, 1}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    v.type = c.type;
    v.spoilers = 3;
    for (int i = 0; i < 3; ++i) v.light_on[128 + i] = c.lights[i];
    // With the count and timer reset, every case writes to entry 0 at the same clock value.
    v.replay_count = 0;
    v.next_record_time = 0;
    record_at(100);
    EXPECT_EQ(v.replay[0].spoilers, c.spoilers);
  }
}

// The record's bytes for each variant of the fields: distinct values everywhere, then what lands
// at each float offset.
TEST_F(VehicleRecording, EachVariantRecordsItsFieldsAtTheirOffsets) {
  // Nearly every field gets a different number, so a value at the wrong offset shows which field
  // it came from.
  auto fill = [](vehicle& x) {
    x.heading = 1, x.pitch = 2, x.bank = 3, x.angle_of_attack = 4, x.sideslip = 5;
    x.velocity = {6, 7, 8};
    x.stick_x = 12, x.stick_y = 13, x.rudder = 14, x.throttle = 15, x.prop_pitch = 16, x.mixture = 17;
    x.load_factor = 18, x.rotor_speed = 19, x.rotor_torque = 20, x.rpm = 21, x.fuel = 22, x.trim = 23;
    x.bow_thruster = 24, x.stern_thruster = 25;
    x.throttle1 = 31, x.throttle2 = 32, x.rpm1 = 33, x.rpm2 = 34;
    x.jib_sail = 0.25f, x.main_sail = 0.5f, x.main_sail_angle = 0.75f, x.jib_angle = -0.5f;
    x.azipod1 = 41, x.azipod2 = 42;
    x.engine_on = 1, x.gear_down = 0, x.hook_down = 1, x.cockpit_light = 1, x.in_water = 1, x.crashed = 1;
    x.flaps = 2, x.wpt_index = 7, x.type = vehicle_type::airplane, x.spoilers = 4;
  };
  // The station lives on the test's stack and is lent to the vehicle by pointer in the last case.
  weapon_station station;
  station.aim_azimuth = 51, station.aim_elevation = 52;
  const struct {
    const char* what;
    std::function<void(vehicle&)> variant;
    // Pairs of byte offset and expected value. Variants reuse slots: twin engines put the second
    // throttle at 76 and the second rpm at 80, azipods take 16 and 20, and a selected station's
    // aim takes 96 and 100. With the spinnaker set, the jib's 0.25 is stored as 0.25 - 1 = -0.75.
    std::vector<std::pair<std::size_t, float>> floats;
  } cases[] = {
      {"plain", [](vehicle&) {},
       {{4, 1}, {8, 2}, {12, 3}, {16, 4}, {20, 5}, {24, 6}, {32, 8}, {48, 12}, {56, 14}, {60, 15}, {64, 16},
        {68, 17}, {72, 18}, {76, 19}, {80, 20}, {84, 21}, {88, 22}, {92, 23}, {96, 24}, {100, 25}}},
      {"twin engines", [](vehicle& x) { x.twin_engines = 1; },
       {{60, 31}, {64, 16}, {76, 32}, {80, 34}, {84, 33}, {88, 22}}},
      {"sails", [](vehicle& x) { x.has_sails = 1; }, {{64, 0.25f}, {68, 0.5f}, {88, 0.75f}, {92, -0.5f}, {60, 15}}},
      {"sails with the spinnaker", [](vehicle& x) { x.has_sails = 1, x.spinnaker = 1; }, {{64, -0.75f}}},
      {"azipods", [](vehicle& x) { x.has_azipods = 1; }, {{16, 41}, {20, 42}, {24, 6}}},
      {"a station selected", [&station](vehicle& x) {
         x.station_count = 1, x.station_selected = 1, x.stations[0] = &station;
       }, {{96, 51}, {100, 52}, {92, 23}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new vehicle for each case keeps one variant's switches from leaking into the next.
    vehicle x;
    give_frames(x);
    fill(x);
    c.variant(x);
    g_scene_proxie.now_ms = 0x01020304;
    x.record();
    x.stations[0] = nullptr;  // the test's own
    std::vector<std::uint8_t> b(replay_record_bytes);
    encode_replay_record(x.replay[0], b.data());
    EXPECT_EQ(platform::load_le_i32(b.data()), 0x01020304);
    for (const auto& [offset, value] : c.floats) EXPECT_EQ(platform::load_le_float(b.data() + offset), value) << offset;
    // Twelve single-byte flags lie between the floats and the integers; the last of them, byte
    // 115, is unused and stays 0.
    const std::vector<std::uint8_t> flags(b.begin() + 104, b.begin() + 116);
    EXPECT_EQ(flags, (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0}));
    EXPECT_EQ(platform::load_le_i32(b.data() + 116), 2);
    EXPECT_EQ(platform::load_le_i32(b.data() + 120), 4);
    EXPECT_EQ(platform::load_le_i32(b.data() + 124), 7);
    EXPECT_EQ(platform::load_le_i32(b.data() + 128), x.station_selected);
  }
}

// The replay takes the mass frame's place and the track the view frame's, 2 higher: y is 20 + 5 =
// 25 for one and 27 for the other. The long track holds the query's degrees, 1010 / 100 = 10.1 and
// -1970 / 100 = -19.7.
TEST_F(VehicleRecording, PlacesAreAbsoluteWithTheFloatingOriginAndTheLongTrackInDegrees) {
  v.mass_frame->set_position(10, 20, 30);
  v.view_frame->set_position(0, 2, 0);  // under body_frame, which sits on mass_frame
  g_scene_proxie.origin_x = 1000, g_scene_proxie.origin_y = 5, g_scene_proxie.origin_z = -2000;
  record_at(1);
  EXPECT_EQ(v.replay[0].position, (vec3{1010, 25, -1970}));
  EXPECT_EQ(v.track[0], (vec3{1010, 27, -1970}));
  EXPECT_FLOAT_EQ(v.long_track[0].x, 10.1f);
  EXPECT_FLOAT_EQ(v.long_track[0].y, -19.7f);
  EXPECT_EQ(v.long_track[0].z, 0);
}

// A record is sent only if the user controls the vehicle and no peer drives it; a nonzero peer
// stops the sending even with the user flag set.
TEST_F(VehicleRecording, OnlyTheUsersOwnRecordsGoToTheOtherPlayers) {
  std::vector<std::int32_t> sent;
  vehicle::state_message_sender = [&sent](const vehicle&, const replay_record& r) { sent.push_back(r.time); };
  const struct {
    const char* what;
    std::uint8_t user;
    std::int32_t peer;
    std::size_t sent;
  } cases[] = {
      {"the user's own", 1, 0, 1},
      {"another vehicle", 0, 0, 0},
      {"driven by a peer", 1, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sent.clear();
    v.user_controlled = c.user;
    v.net_peer = c.peer;
    // The clock stays at 4321 for all cases, so without this reset only the first would record.
    v.next_record_time = 0;
    record_at(4321);
    EXPECT_EQ(sent.size(), c.sent);
    if (!sent.empty()) {
      EXPECT_EQ(sent[0], 4321);
    }
  }
}

// The program's step records a simulated vehicle (and one a peer drives) but not one playing its
// replay.
TEST_F(VehicleRecording, TheProgramsStepRecordsUnlessTheVehiclePlaysItsReplay) {
  // The step's operations are a global table, so it is saved here and put back at the end for
  // other tests.
  const vehicle_step_operations saved = g_vehicle_step_operations;
  g_vehicle_step_operations = default_step_operations();
  g_scene_proxie.now_ms = 100;
  v.step();
  EXPECT_EQ(v.replay_count, 1);
  EXPECT_EQ(v.track_count, 1);
  v.replay_playing = 1;
  // By 1000 ms the replay timer set at 100 has long passed, so the unchanged count can only come
  // from the playback flag.
  g_scene_proxie.now_ms = 1000;
  v.step();
  EXPECT_EQ(v.replay_count, 1);
  g_vehicle_step_operations = saved;
}

}  // namespace
