// Replay and network playback: the weights between two records, the clocks, the shorter arc,
// the variants read back, the switches and their side effects, the end of a replay, and the
// network history (its filling, drift, index steps, dead reckoning, release and the checks of a
// peer's record); the water line a played-back hull keeps of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "support/fake_physics_world.h"
#include "support/vehicle_frames.h"
#include "vehicle/physics/physics_world.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/replay/vehicle_playback.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

// Single precision like the angles it is compared with. Blends that land on the seam at half a
// turn are checked against it through fabs, since +pi and -pi are the same direction there.
constexpr float pi = 3.14159265f;

// A station that counts its shots.
struct counting_station : weapon_station {
  int shots = 0;
  void fire() override { ++shots; }
};

// Playback reads its time, step, world origin and message sender from globals, so the fixture pins
// them to known values before a test and puts the earlier ones back afterwards. Tests may change
// these freely, but a further global would have to be added to both SetUp and TearDown.
class VehiclePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_now_ = w.now_ms;
    saved_sim_ = w.sim_seconds;
    saved_frame_ = w.frame_seconds;
    saved_replay_time_ = g_app.replay_time;
    saved_origin_ = {w.origin_x, w.origin_y, w.origin_z};
    saved_sender_ = vehicle::state_message_sender;
    w.now_ms = 100000;
    // Simulation step and frame step are equal, which makes the simulation rate 1. One play call
    // then moves the replay clock and the network clock alike by 10 ms, the step behind most
    // expected clock values below.
    w.sim_seconds = 0.01f;
    w.frame_seconds = 0.01f;
    w.origin_x = w.origin_y = w.origin_z = 0;
    w.status_text.clear();
    g_app.replay_time = 200;
    give_frames(v);
    v.type = vehicle_type::airplane;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.now_ms = saved_now_;
    w.sim_seconds = saved_sim_;
    w.frame_seconds = saved_frame_;
    w.origin_x = saved_origin_.x, w.origin_y = saved_origin_.y, w.origin_z = saved_origin_.z;
    w.status_text.clear();
    g_app.replay_time = saved_replay_time_;
    // A test may install a lambda that captures its own locals by reference. Those are gone once
    // the test body returns, so the static sender must not keep it.
    vehicle::state_message_sender = saved_sender_;
    // The stations are locals of the test bodies and already destroyed here. The pointers are
    // cleared without being followed, before v itself is destroyed.
    for (auto& s : v.stations) s = nullptr;  // the tests' own
  }

  // Position and stick both grow with x, so one blending weight can be read from either: x 50
  // gives stick 0.5. Fields not set here keep the record's defaults.
  static replay_record at(std::int32_t time, float x) {
    replay_record r;
    r.time = time;
    r.position = {x, 0, 0};
    r.stick_x = x / 100;
    return r;
  }
  // A loaded, looping replay of these records, played from the first.
  void replay_of(const std::vector<replay_record>& records) {
    // Copies straight into the vehicle's buffer with no bounds check, so the list must fit in it.
    // Index and clock are reset as well, which is why tests set their own clock or index after
    // this call and not before.
    for (std::size_t i = 0; i < records.size(); ++i) v.replay[i] = records[i];
    v.replay_count = static_cast<std::int32_t>(records.size());
    v.replay_playing = v.replay_loaded = v.replay_loop = 1;
    v.replay_index = 0;
    v.replay_clock = records.empty() ? 0 : records[0].time;
  }
  // The network history as six records 200 ms apart from 1000 ms, slot i at x = 100 i, full.
  void full_history(std::int32_t index, std::int32_t clock) {
    // Written directly into the slots, past the checks of receive_state_message. That allows stick
    // values from 0 to 5, which a received record could not keep, and makes extrapolation easy to
    // read. Each call also overwrites velocities set by an earlier step.
    for (int i = 0; i < vehicle::net_record_count; ++i) v.net_records[i] = at(1000 + 200 * i, 100.0f * i);
    // Full is a count of 5 although six slots hold records: the newest sits in slot 5, and the
    // index names the older record of a pair, so it runs from 0 to 4.
    v.net_count = 5;
    v.net_index = index;
    v.net_clock = clock;
    v.net_peer = 7;
    // Heard from just now, so the release of silent peers does not interfere unless a test moves
    // this back.
    v.net_last_time = g_scene_proxie.now_ms;
  }
  float x() const { return v.mass_frame->get_x(); }

  vehicle v;

 private:
  std::int32_t saved_now_ = 0;
  float saved_sim_ = 0, saved_frame_ = 0;
  int saved_replay_time_ = 0;
  vec3 saved_origin_;
  std::function<void(const vehicle&, const replay_record&)> saved_sender_;
};

// The weight is (clock - t0) / max(t1 - t0, 50). Records 10 ms apart with the clock on the newer
// one give 10 / 50 = 0.2, hence x 10 out of 50. The rows near INT32_MAX and below zero both sit
// halfway and must give 25 like the ordinary one.
TEST_F(VehiclePlayback, TheWeightIsTheClockBetweenTwoRecordsAtLeast50msApart) {
  const struct {
    const char* what;
    std::int32_t t0, t1, clock;
    float x;  // played between x 0 and 50
    // The pose is played first and the clock moved afterwards, by 10 ms. A clock that lies before
    // the older record is first raised to that record's time, so 500 ends at 1010 and not at 510.
    std::int32_t clock_after;
  } cases[] = {
      {"10 ms apart weighs 0.2 at the newer one", 1000, 1010, 1010, 10, 1020},
      {"halfway of 200 ms", 1000, 1200, 1100, 25, 1110},
      {"before the older one: from the older one", 1000, 1200, 500, 0, 1010},
      {"times near the ends of 32 bits", INT32_MAX - 400, INT32_MAX - 200, INT32_MAX - 300, 25, INT32_MAX - 290},
      {"negative times", -3000, -2800, -2900, 25, -2890},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    replay_of({at(c.t0, 0), at(c.t1, 50)});
    v.replay_clock = c.clock;
    v.play_replay();
    EXPECT_FLOAT_EQ(x(), c.x);
    EXPECT_FLOAT_EQ(v.stick_x, c.x / 100);
    EXPECT_EQ(v.replay_clock, c.clock_after);
    // Standing exactly on the newer record's time, as in the first row, does not yet step the
    // index; the clock has to be past it.
    EXPECT_EQ(v.replay_index, 0);
  }
}

// Two replay calls at 40 ms of simulated time each take the clock from 1000 to 1080. The network
// call moves by the 10 ms frame step alone, because a peer's records arrive in real time whatever
// the local simulation rate is.
TEST_F(VehiclePlayback, TheReplayClockRunsAtTheSimulationRateTheNetworkClockInRealTime) {
  g_scene_proxie.sim_seconds = 0.04f;  // simulation rate 4
  g_scene_proxie.frame_seconds = 0.01f;
  replay_of({at(1000, 0), at(2000, 100)});
  v.play_replay();
  v.play_replay();
  EXPECT_EQ(v.replay_clock, 1080);
  full_history(4, 1900);
  v.play_network();
  EXPECT_EQ(v.net_clock, 1910);
}

TEST_F(VehiclePlayback, AReplayAdvancesOneRecordAtATimeAndLoopsOrStopsAtTheEnd) {
  replay_of({at(1000, 0), at(1200, 20), at(1400, 40)});
  // One millisecond past the second record is enough to step. The new pair is played in the same
  // call with weight 1 / 200, so x is 20 + 20 / 200 = 20.1.
  v.replay_clock = 1201;
  v.play_replay();
  EXPECT_EQ(v.replay_index, 1);
  EXPECT_FLOAT_EQ(x(), 20.1f);
  // Past the last record with looping: back to the first.
  v.replay_clock = 1401;
  v.play_replay();
  EXPECT_EQ(v.replay_index, 0);
  EXPECT_FLOAT_EQ(x(), 0);
  // The wrap sets the clock to the first record's time, 1000, drops the 1 ms overshoot, and then
  // adds the usual 10 ms.
  EXPECT_EQ(v.replay_clock, 1010);

  // Without looping the vehicle stays on its last pose, and from then on only the root follows.
  v.replay_loop = 0;
  v.replay_index = 1;
  v.replay_clock = 1350;
  v.play_replay();
  EXPECT_FLOAT_EQ(x(), 35);
  v.replay_clock = 1401;
  v.play_replay();
  EXPECT_FLOAT_EQ(x(), 35);
  EXPECT_EQ(v.replay_index, 2);
  // Moving the frame by hand shows that a finished replay no longer writes the pose. Its clock
  // stands still at 1401 too.
  v.mass_frame->set_position(7, 0, 0);
  v.play_replay();
  EXPECT_FLOAT_EQ(x(), 7);
  EXPECT_EQ(v.replay_clock, 1401);
}

// Blending needs a loaded replay and an index whose successor is also a valid record. The last row
// has a count larger than the buffer and an index on its final slot, where trusting the count
// would read beyond the array.
TEST_F(VehiclePlayback, AReplayThatCannotPlayOnlyLeavesThePoseAlone) {
  const struct {
    const char* what;
    std::function<void(vehicle&)> make;
  } cases[] = {
      {"one record", [](vehicle& x) { x.replay_count = 1; }},
      {"paused", [](vehicle& x) { x.replay_loaded = 0; }},
      {"an index below the records", [](vehicle& x) { x.replay_index = -3; }},
      {"an index past the records", [](vehicle& x) { x.replay_index = 9; }},
      {"a count beyond the buffer", [](vehicle& x) { x.replay_count = vehicle::history_size + 5, x.replay_index = vehicle::history_size - 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    replay_of({at(1000, 0), at(1200, 20)});
    // Applied after replay_of, which would otherwise set the spoiled fields right again. The
    // position 3 differs from the 0 that the first record would give, so a played pose would show.
    c.make(v);
    v.mass_frame->set_position(3, 0, 0);
    v.play_replay();
    EXPECT_FLOAT_EQ(x(), 3);
  }
}

// From 3.1 to -3.1 the plain difference is -6.2, but the short way is about +0.083 across the half
// turn. The midpoint is therefore near pi, where a plain blend would give 0. Roll crosses the seam
// in the other direction and lands in bank, while pitch from -0.2 to 0.2 simply passes through 0.
TEST_F(VehiclePlayback, AnglesTakeTheShorterArc) {
  replay_record a = at(1000, 0), b = at(1200, 0);
  a.heading = 3.1f, b.heading = -3.1f;
  a.pitch = -0.2f, b.pitch = 0.2f;
  a.roll = -3.0f, b.roll = 3.0f;
  replay_of({a, b});
  v.replay_clock = 1100;
  v.play_replay();
  EXPECT_NEAR(std::fabs(v.heading), pi, 1e-4f);
  EXPECT_NEAR(v.pitch, 0, 1e-6f);
  EXPECT_NEAR(std::fabs(v.bank), pi, 1e-4f);
}

// What the recorder stores for each variant plays back into the same fields.
TEST_F(VehiclePlayback, EachVariantPlaysBackWhatItRecorded) {
  const struct {
    const char* what;
    std::function<void(vehicle&)> variant;
    // Gathers the fields a variant is expected to restore, with flags turned to float so that one
    // vector comparison covers them.
    std::function<std::vector<float>(const vehicle&)> read;
  } cases[] = {
      {"plain", [](vehicle&) {},
       [](const vehicle& x) {
         return std::vector<float>{x.angle_of_attack, x.sideslip, x.throttle, x.prop_pitch, x.mixture, x.rotor_speed,
                                   x.rotor_torque, x.rpm, x.fuel, x.trim, x.bow_thruster, x.stern_thruster};
       }},
      {"twin engines", [](vehicle& x) { x.twin_engines = 1; },
       [](const vehicle& x) { return std::vector<float>{x.throttle1, x.throttle2, x.rpm1, x.rpm2}; }},
      {"sails", [](vehicle& x) { x.has_sails = 1; },
       [](const vehicle& x) {
         return std::vector<float>{x.jib_sail, x.main_sail, x.main_sail_angle, x.jib_angle, float(x.spinnaker)};
       }},
      {"sails with the spinnaker (the jib struck)", [](vehicle& x) { x.has_sails = 1, x.spinnaker = 1, x.jib_sail = 0; },
       [](const vehicle& x) { return std::vector<float>{x.jib_sail, float(x.spinnaker)}; }},
      {"azipods", [](vehicle& x) { x.has_azipods = 1; },
       [](const vehicle& x) { return std::vector<float>{x.azipod1, x.azipod2}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vehicle from, to;
    give_frames(from);
    give_frames(to);
    // The receiving vehicle needs the variant too, since its own flags decide how the record's
    // fields are read back.
    c.variant(to);
    from.angle_of_attack = 0.1f, from.sideslip = 0.2f, from.throttle = 0.3f, from.prop_pitch = 0.4f;
    from.mixture = 0.5f, from.rotor_speed = 6, from.rotor_torque = 7, from.rpm = 800, from.fuel = 900;
    from.trim = 0.01f, from.bow_thruster = -0.5f, from.stern_thruster = 0.5f;
    from.throttle1 = 0.7f, from.throttle2 = 0.6f, from.rpm1 = 2000, from.rpm2 = 2100;
    from.jib_sail = 0.25f, from.main_sail = 0.75f, from.main_sail_angle = 0.5f, from.jib_angle = -0.5f;
    from.azipod1 = 0.3f, from.azipod2 = -0.3f;
    // Set after the common values on purpose: the spinnaker row strikes the jib with jib_sail = 0,
    // which the assignment of 0.25 above would undo.
    c.variant(from);
    // A marker that no record holds. Azipod playback must leave both fields at 9, as the checks at
    // the end of the loop require.
    to.angle_of_attack = to.sideslip = 9;
    g_scene_proxie.now_ms = 1000;
    from.record();
    g_scene_proxie.now_ms = 1300;
    from.record();
    for (int i = 0; i < 2; ++i) to.replay[i] = from.replay[i];
    to.replay_count = 2;
    to.replay_loaded = to.replay_playing = 1;
    // With the clock on the first record the weight is 0, so the recorded values come back
    // unblended and exact equality is a fair comparison. The second record is needed because a
    // single one does not play.
    to.replay_clock = 1000;
    to.play_replay();
    EXPECT_EQ(c.read(to), c.read(from));
    if (to.has_azipods) {
      EXPECT_EQ(to.angle_of_attack, 9);
      EXPECT_EQ(to.sideslip, 9);
    }
  }
}

// For a boat, bits 0, 1 and 2 of the record's spoiler field stand for switches 128, 129 and 130.
// The value 5 (binary 101) means 128 and 130 on with 129 off, which is already the state of v.
TEST_F(VehiclePlayback, ABoatsLightsAreSetOnlyWhenTheirBitsChange) {
  v.type = vehicle_type::boat;
  v.light_count = 1;
  v.light_cone[0] = 0;  // a light of group 129 follows that switch when the groups are applied
  v.light_on[128] = 1, v.light_on[129] = 0, v.light_on[130] = 1;
  v.spoilers = 2;
  replay_record a = at(1000, 0), b = at(1200, 0);
  a.spoilers = 5;  // as the switches are
  replay_of({a, b});
  // The 9 would be replaced by 0 or 1 if the light groups were applied. It survives while the bits
  // match the switches, and turns into 1 once 129 is switched on.
  v.light_on[0] = 9;
  v.play_replay();
  EXPECT_EQ(v.light_on[0], 9);
  // A boat's own spoilers field is left alone, because the record's field carries lights there.
  EXPECT_EQ(v.spoilers, 2);
  // The first record can be edited in place, since the clock is only at 1010 and the index still
  // 0.
  v.replay[0].spoilers = 2;  // 129 only
  v.play_replay();
  EXPECT_EQ(v.light_on[128], 0);
  EXPECT_EQ(v.light_on[129], 1);
  EXPECT_EQ(v.light_on[130], 0);
  EXPECT_EQ(v.light_on[0], 1);
  // Other types take the field as their spoiler notch.
  v.type = vehicle_type::glider;
  v.replay[0].spoilers = 4;
  v.light_on[0] = 9;
  v.play_replay();
  EXPECT_EQ(v.spoilers, 4);
  EXPECT_EQ(v.light_on[0], 9);
}

// Switches and notches cannot be blended, so they come from the older record of the pair. The
// newer one holds a stopped engine and flaps 1 to show that it has no say yet.
TEST_F(VehiclePlayback, TheSwitchesOfTheOlderRecordAndTheirSideEffects) {
  counting_station station;
  v.stations[0] = &station;
  v.station_count = 1;
  replay_record a = at(1000, 0), b = at(1200, 0);
  a.horn = 1, a.cockpit_light = 1, a.engine_on = 1, a.gear_down = 0, a.hook_down = 1, a.in_water = 1;
  a.afterburner_on = 1, a.flaps = 3, a.fired = 1, a.station_selected = 1;
  b.engine_on = 0, b.flaps = 1;
  replay_of({a, b});
  v.horn_on = 1;
  v.play_replay();
  // A recorded horn is sounded by a deadline one second ahead, and the vehicle's own horn switch
  // is cleared.
  EXPECT_EQ(v.horn_until, g_scene_proxie.now_ms + 1000);
  EXPECT_EQ(v.horn_on, 0);
  EXPECT_EQ(v.cockpit_light, 1);
  EXPECT_EQ(v.light_on[5], 1);  // the master switch applied to every switch
  EXPECT_EQ(v.engine_on, 1);
  EXPECT_EQ(v.gear_down, 0);
  EXPECT_EQ(v.hook_down, 1);
  EXPECT_EQ(v.in_water, 1);
  EXPECT_EQ(v.afterburner_on, 1);
  EXPECT_EQ(v.flaps, 3);
  EXPECT_EQ(v.station_selected, 1);
  // Station numbers start at 1, with 0 for none, so the selected station 1 is stations[0], and the
  // recorded shot reaches its fire() once.
  EXPECT_EQ(station.shots, 1);

  // A crash is played as one, and its end as a repair.
  v.replay[0].crashed = 1;
  v.play_replay();
  EXPECT_EQ(v.crashed, 1);
  v.replay[0].crashed = 0;
  v.play_replay();
  EXPECT_EQ(v.crashed, 0);
}

// While a station is selected, the thruster fields carry its aim: halfway, azimuth is (0.4 + 0.6)
// / 2 = 0.5 and elevation 0.2. The selection in force before the call decides this, so
// v.bow_thruster stays 0 even though the same record deselects the station.
TEST_F(VehiclePlayback, TheSelectedStationTakesTheAimValuesBeforeTheRecordChangesIt) {
  weapon_station station;
  v.stations[0] = &station;
  v.station_count = 1;
  v.station_selected = 1;
  replay_record a = at(1000, 0), b = at(1200, 0);
  a.bow_thruster = 0.4f, b.bow_thruster = 0.6f;
  a.stern_thruster = 0.1f, b.stern_thruster = 0.3f;
  a.station_selected = 0;
  replay_of({a, b});
  v.replay_clock = 1100;
  v.play_replay();
  EXPECT_FLOAT_EQ(station.aim_azimuth, 0.5f);
  EXPECT_FLOAT_EQ(station.aim_elevation, 0.2f);
  EXPECT_EQ(v.bow_thruster, 0);
  EXPECT_EQ(v.station_selected, 0);
  v.play_replay();
  // With no station selected any more, the same field drives the thruster. The clock is now 1110,
  // so the value is 0.4 + 0.55 x 0.2 = 0.51.
  EXPECT_NEAR(v.bow_thruster, 0.51f, 1e-6f);
}

// The letter belongs to the waypoint left behind, so going from 3 to 4 reports C. Dropping to 0
// ends the route and has its own text, while a jump back to 1 is a loop and says nothing. The
// index itself is taken over in each row, whoever controls the vehicle.
TEST_F(VehiclePlayback, AWaypointChangeShowsItsTextOnlyForTheUsersVehicle) {
  const struct {
    const char* what;
    std::uint8_t user;
    std::int32_t from, to;
    const char* text;
  } cases[] = {
      {"on to the second", 1, 1, 2, "Wpt A reached"},
      {"on to the fourth", 1, 3, 4, "Wpt C reached"},
      {"the route ended", 1, 3, 0, "Destination reached"},
      {"looped to the first", 1, 3, 1, ""},
      {"unchanged", 1, 3, 3, ""},
      {"another vehicle", 0, 1, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_scene_proxie.status_text.clear();
    v.user_controlled = c.user;
    v.wpt_index = c.from;
    replay_record a = at(1000, 0);
    a.wpt_index = c.to;
    replay_of({a, at(1200, 0)});
    v.play_replay();
    EXPECT_EQ(v.wpt_index, c.to);
    EXPECT_EQ(g_scene_proxie.status_text, c.text);
  }
}

// Sending is tied to the index reaching a record, not to each frame. The starting record is not
// sent, and running past the last pair loops at once, so after 1200 comes 1000 and 1400 is
// skipped.
TEST_F(VehiclePlayback, TheUsersReplaySendsEachRecordItReaches) {
  std::vector<std::int32_t> sent;
  vehicle::state_message_sender = [&sent](const vehicle&, const replay_record& r) { sent.push_back(r.time); };
  replay_of({at(1000, 0), at(1200, 20), at(1400, 40)});
  v.user_controlled = 1;
  v.play_replay();
  EXPECT_TRUE(sent.empty());
  v.replay_clock = 1201;
  v.play_replay();
  v.replay_clock = 1401;
  v.play_replay();
  EXPECT_EQ(sent, (std::vector<std::int32_t>{1200, 1000}));
  v.user_controlled = 0;
  v.replay_clock = 1201;
  v.play_replay();
  EXPECT_EQ(sent.size(), 2u);
}

// Records hold world coordinates, and the origin is subtracted on playback: halfway between 1100
// and 1300 is 1200, less 1000 gives 200, and z becomes 0 - (-50) = 50.
TEST_F(VehiclePlayback, PositionsArePlayedInThePresentWorldFrame) {
  g_scene_proxie.origin_x = 1000, g_scene_proxie.origin_z = -50;
  replay_record a = at(1000, 1100), b = at(1200, 1300);
  a.position.z = b.position.z = 0;
  replay_of({a, b});
  v.replay_clock = 1100;
  v.play_replay();
  EXPECT_FLOAT_EQ(x(), 200);
  EXPECT_FLOAT_EQ(v.mass_frame->get_z(), 50);
}

// ---- the network

TEST_F(VehiclePlayback, TheHistoryFillsToFiveBeforeAnythingPlays) {
  // A null return means the record was taken; otherwise the reason for refusing it comes back as
  // text.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(v.receive_state_message(at(1000 + 200 * i, 100.0f * i), 7, "Ann"), nullptr);
  EXPECT_EQ(v.net_count, 4);
  EXPECT_EQ(v.net_clock, 1600);  // the newest while filling
  EXPECT_EQ(v.net_peer, 7);
  EXPECT_STREQ(v.net_player, "Ann");
  v.mass_frame->set_position(3, 0, 0);
  v.play_network();
  EXPECT_FLOAT_EQ(x(), 3);
  // Until the history is full, play_network moves neither the pose nor the clock.
  EXPECT_EQ(v.net_clock, 1600);
  // The fifth: full, and the clock drifts instead of jumping.
  ASSERT_EQ(v.receive_state_message(at(1800, 400), 7, "Ann"), nullptr);
  EXPECT_EQ(v.net_count, 5);
  // 1600 plus a drift of 15, although the newest record is now at 1800. Small corrections keep the
  // motion smooth where following each arrival would make it jump.
  EXPECT_EQ(v.net_clock, 1615);
  v.play_network();
  EXPECT_NE(x(), 3);
  // The sixth shifts the history: the count stays and the index follows its record down.
  v.net_index = 3;
  ASSERT_EQ(v.receive_state_message(at(2000, 500), 7, "Ann"), nullptr);
  EXPECT_EQ(v.net_count, 5);
  EXPECT_EQ(v.net_index, 2);
  EXPECT_EQ(v.net_records[5].time, 2000);
  EXPECT_EQ(v.net_records[0].time, 1000);
}

// An arrival shifts the records down a slot, so the index drops by one, but not below 0. The clock
// then gains 5 ms for each slot the new index lies below 3: from index 2 it drops to 1 and gains
// (3 - 1) x 5 = 10.
TEST_F(VehiclePlayback, EachArrivalDriftsThePlaybackTowardTheFourthRecord) {
  const struct {
    std::int32_t index_before, index_after, drift;
  } cases[] = {{0, 0, 15}, {1, 0, 15}, {2, 1, 10}, {3, 2, 5}, {4, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index_before);
    full_history(c.index_before, 1500);
    ASSERT_EQ(v.receive_state_message(at(3000, 0), 7, "Ann"), nullptr);
    EXPECT_EQ(v.net_index, c.index_after);
    EXPECT_EQ(v.net_clock, 1500 + c.drift);
  }
}

// Here the clock moves before the index is chosen, unlike in a replay. Clock 1890 becomes 1900,
// far past the 1200 that ends pair 0, yet the index takes a single step. Only a clock older than
// the oldest record is moved outright, to the newest time, 2000, with the index left where it was.
TEST_F(VehiclePlayback, TheNetworkIndexStepsOncePerFrameAndJumpsWhenBehind) {
  const struct {
    const char* what;
    std::int32_t index, clock;
    std::int32_t index_after, clock_after;
  } cases[] = {
      {"between its records", 2, 1490, 2, 1500},
      {"past the next record: one step", 0, 1890, 1, 1900},
      {"before its record: one back", 3, 1390, 2, 1400},
      {"behind the oldest: on to the newest", 0, 900, 0, 2000},
      {"the last pair holds", 4, 2590, 4, 2600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    full_history(c.index, c.clock);
    v.play_network();
    EXPECT_EQ(v.net_index, c.index_after);
    EXPECT_EQ(v.net_clock, c.clock_after);
  }
}

TEST_F(VehiclePlayback, NetworkPlacesAreDeadReckonedAndRunOnPastTheNewest) {
  // The clock becomes 1500, halfway between slots 2 and 3, so the blended place is (200 + 300) / 2
  // = 250.
  full_history(2, 1490);
  for (auto& r : v.net_records) r.velocity = {20, 0, 0};
  v.velocity = {10, 0, 0};
  v.mass_frame->set_position(240, 0, 0);
  v.play_network();
  // 0.8 (240 + 10 x 0.01) + 0.2 (250 + 0.4 x 10)
  EXPECT_NEAR(x(), 242.88f, 1e-3f);
  // Velocity is taken from the records at once, while the place closes only part of the gap in a
  // frame: 0.8 x 240.1 + 0.2 x 254 = 242.88.
  EXPECT_EQ(v.velocity, (vec3{20, 0, 0}));
  EXPECT_FLOAT_EQ(v.speed, 20);
  // Past the newest record the values are extrapolated.
  full_history(4, 2190);
  v.play_network();
  EXPECT_FLOAT_EQ(v.stick_x, 6);  // f = 2 from 4 toward 5
}

// The limit is exclusive: a silence of exactly 5000 ms keeps the peer, 5001 releases it. Release
// empties the history and the peer's name, so a later peer has to fill the history anew, and
// leaves the vehicle where it stands.
TEST_F(VehiclePlayback, ASilentPeerIsReleasedAfterMoreThan5000ms) {
  full_history(2, 1490);
  std::snprintf(v.net_player, sizeof v.net_player, "%s", "Ann");
  v.net_last_time = g_scene_proxie.now_ms - 5000;
  v.play_network();
  EXPECT_EQ(v.net_peer, 7);
  v.net_last_time = g_scene_proxie.now_ms - 5001;
  v.mass_frame->set_position(3, 0, 0);
  v.play_network();
  EXPECT_EQ(v.net_peer, 0);
  EXPECT_EQ(v.net_count, 0);
  EXPECT_EQ(v.net_index, 0);
  EXPECT_EQ(v.net_clock, 0);
  EXPECT_EQ(v.net_last_time, 0);
  EXPECT_STREQ(v.net_player, "");
  EXPECT_FLOAT_EQ(x(), 3);
}

// Two outcomes are kept apart. Values that are not finite, places out of range and records that
// are not newer are refused whole, leaving history, peer and clock as they were. Other excesses
// are brought into range and the record is taken, for example a station 9 on a vehicle with two
// becomes 2, and a heading of 7 becomes 7 - 2 pi, about 0.717.
TEST_F(VehiclePlayback, APeersRecordIsCheckedBeforeItEntersTheHistory) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    std::function<void(replay_record&)> make;
    const char* refused;  // the reason, or nullptr when taken
    std::function<bool(const replay_record&)> held;
  } cases[] = {
      {"a NaN heading", [nan](replay_record& r) { r.heading = nan; }, "not a number", nullptr},
      {"an infinite position", [](replay_record& r) { r.position.y = std::numeric_limits<float>::infinity(); },
       "not a number", nullptr},
      {"a place 1e30 away", [](replay_record& r) { r.position.x = 1e30f; }, "place out of range", nullptr},
      {"not newer than the newest", [](replay_record& r) { r.time = 2000; }, "not newer", nullptr},
      {"older than the newest", [](replay_record& r) { r.time = 1500; }, "not newer", nullptr},
      {"controls beyond their travel", [](replay_record& r) { r.stick_x = 5, r.rudder = -3, r.throttle = -1; }, nullptr,
       [](const replay_record& r) { return r.stick_x == 1 && r.rudder == -1 && r.throttle == 0; }},
      {"a station the vehicle lacks", [](replay_record& r) { r.station_selected = 9; }, nullptr,
       [](const replay_record& r) { return r.station_selected == 2; }},
      {"a negative station", [](replay_record& r) { r.station_selected = -4; }, nullptr,
       [](const replay_record& r) { return r.station_selected == 0; }},
      {"a waypoint beyond the route", [](replay_record& r) { r.wpt_index = 1000; }, nullptr,
       [](const replay_record& r) { return r.wpt_index == 65; }},
      {"flaps and spoilers beyond their notches", [](replay_record& r) { r.flaps = 9, r.spoilers = -2; }, nullptr,
       [](const replay_record& r) { return r.flaps == 4 && r.spoilers == 0; }},
      {"a speed beyond the physics' limit", [](replay_record& r) { r.velocity = {0, 0, -1e6f}; }, nullptr,
       [](const replay_record& r) { return std::fabs(r.velocity.z + 15000) < 0.01f; }},
      {"a heading of several turns", [](replay_record& r) { r.heading = 7; }, nullptr,
       [](const replay_record& r) { return std::fabs(r.heading - (7 - 2 * pi)) < 1e-5f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Refilled for each row, because a record taken by the row before would have shifted the
    // history and changed the peer.
    full_history(2, 1500);
    v.station_count = 2;
    replay_record r = at(2100, 0);
    c.make(r);
    const replay_record newest_before = v.net_records[5];
    const char* why = v.receive_state_message(r, 9, "Bob");
    if (c.refused) {
      ASSERT_NE(why, nullptr);
      // Looks for a part of the reason, so the wording around it may vary.
      EXPECT_NE(std::string(why).find(c.refused), std::string::npos) << why;
      EXPECT_EQ(v.net_records[5].time, newest_before.time);
      EXPECT_EQ(v.net_peer, 7);
      EXPECT_EQ(v.net_clock, 1500);
    } else {
      ASSERT_EQ(why, nullptr);
      EXPECT_TRUE(c.held(v.net_records[5]));
      // A record that is taken also hands the vehicle to its sender: peer 9 replaces 7, name
      // included.
      EXPECT_EQ(v.net_peer, 9);
      EXPECT_STREQ(v.net_player, "Bob");
    }
  }
  // A boat's spoiler field holds its three light bits.
  v.type = vehicle_type::boat;
  full_history(2, 1500);
  replay_record r = at(2100, 0);
  r.spoilers = 99;
  ASSERT_EQ(v.receive_state_message(r, 9, "Bob"), nullptr);
  // The value is limited to 7, not masked: 99 & 7 would leave 3.
  EXPECT_EQ(v.net_records[5].spoilers, 7);
  // Peer number 0 stands for no peer, as after a release, so a record under it is refused even
  // though it is newer and otherwise in range.
  EXPECT_NE(v.receive_state_message(at(2200, 0), 0, "Nobody"), nullptr);
}

// ---------------------------------------------------------------------------- the hull's water line

// A played-back vehicle on the program's world, whose water the hull follows.
class PlayedBackHull : public VehiclePlayback {
 protected:
  void SetUp() override {
    VehiclePlayback::SetUp();
    saved_world_ = g_physics_world;
    // The global points into the fixture, so TearDown has to put the earlier world back before the
    // fixture is destroyed.
    g_physics_world = &world;
  }
  void TearDown() override {
    g_physics_world = saved_world_;
    VehiclePlayback::TearDown();
  }

  fake_physics_world world;

 private:
  physics_world* saved_world_ = nullptr;
};

// The records carry no water line: a played-back hull keeps its own, its splash and forward speed.
TEST_F(PlayedBackHull, FollowsItsWaterLineSplashAndForwardSpeed) {
  v.type = vehicle_type::boat;
  v.in_water = 1;
  v.hull_depth = 1;
  v.lag_factor = 0.5f;
  v.wave_resitance = 1;
  v.splash_threshold = 0.5f;
  v.ballast = 1;
  v.model->box_max.z = 8;
  v.velocity = {0, 0, 6};
  world.now = 50000;
  world.sea_level = 2;  // two metres over the hull's centre: deep in
  vehicle_playback::follow_water_line(v);
  // The target is half of 8, and a lag_factor of 0.5 covers half the way from 0 in one call: 0.5 x
  // 4 = 2.
  EXPECT_FLOAT_EQ(v.waterline_length, 2);  // half-way to half the box
  EXPECT_GT(v.wave_factor, 1);
  // Three seconds after the physics world's own time of 50000, not after the scene's now_ms of
  // 100000.
  EXPECT_EQ(v.splash_until, 53000);
  EXPECT_FLOAT_EQ(v.speed, 6);

  // Without ballast no splash; a crashed hull keeps its line; other types have none.
  struct row {
    int type;
    float ballast;
    bool crashed;
    bool splash, line;
  } rows[] = {{vehicle_type::boat, 0.2f, false, false, true},
              {vehicle_type::sub, 1, false, true, true},
              {vehicle_type::boat, 1, true, false, false},
              {vehicle_type::airplane, 1, false, false, false}};
  for (const row& r : rows) {
    v.type = r.type;
    v.ballast = r.ballast;
    v.crashed = r.crashed;
    // Line, splash and speed start from 0 in each row, so a value other than 0 afterwards can only
    // have been set by this call. The speed is expected to follow the water line: where no line is
    // kept, it stays 0 despite the forward velocity of 6.
    v.waterline_length = 0;
    v.splash_until = 0;
    v.speed = 0;
    vehicle_playback::follow_water_line(v);
    EXPECT_EQ(v.splash_until != 0, r.splash) << r.type;
    EXPECT_EQ(v.waterline_length != 0, r.line) << r.type;
    EXPECT_EQ(v.speed != 0, r.line) << r.type;
  }
}

}  // namespace
