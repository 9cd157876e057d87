// The vehicle's weapons step over the station interface: its slot in the step's table, the
// shooter named to the world while the stations step, the turrets following the cockpit view
// (a whole group with the selected station), remote and replayed vehicles that only slew and
// step, the water load's mass, the lock of a guided station and the automatic fire of a vehicle
// that turned on another.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_frames.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle_step.h"
#include "vehicle/weapons/weapon_station.h"
#include "world/scene_proxie.h"

namespace {

// A station that writes what is asked of it into a shared log, and answers from its fields.
struct logged_station : weapon_station {
  std::string id;
  // Borrowed from the fixture, and the same vector for each station it makes, so one log keeps the
  // order of calls across stations. note() dereferences it, so it has to be set before a station
  // is fired, aimed, slewed or stepped.
  std::vector<std::string>* log = nullptr;
  int grouped = 0, used = 0, held = 0;
  bool guided = false, salvo = false, water = false, flying = false, destroyed = false, empty = false;
  // The angles (azimuth, elevation) of each node from the barrel; nodes not listed are outside
  // the arcs.
  std::map<const frame*, std::pair<float, float>> angles;
  frame* target = nullptr;

  void note(const std::string& what) const { log->push_back(id + " " + what); }
  int group() const override { return grouped; }
  bool is_guided() const override { return guided; }
  bool is_automatic() const override { return salvo; }
  bool shot_in_flight() const override { return flying; }
  bool is_destroyed() const override { return destroyed; }
  bool is_empty() const override { return empty; }
  bool is_water_weapon() const override { return water; }
  int rounds_used() const override { return used; }
  int rounds_held() const override { return held; }
  void fire() override { note("fire"); }
  void aim() override { note("aim"); }
  void slew() override { note("slew"); }
  // The shooter is read at the moment of the step, so the log line records what the world held
  // while the station ran. Reading it after the step would show the -1 it has gone back to.
  void step() override { note("update as " + std::to_string(g_scene_proxie.firing_vehicle)); }
  void set_target_frame(frame* f) override { target = f; }
  bool has_target() const override { return target != nullptr; }
  bool target_in_arcs(frame& f) override { return angles.count(&f) != 0; }
  // A candidate must beat the best so far in both angles, and its larger angle then becomes the
  // new best. With (0.3, 0.1) seen first, best becomes 0.3; (0.05, -0.2) then wins because 0.05
  // and 0.2 are both below 0.3, and best drops to 0.2. In the opposite order the first one would
  // be refused, as 0.3 is not below 0.2.
  bool select_target(frame& f, float& best) override {
    const auto it = angles.find(&f);
    if (it == angles.end()) return false;
    const float az = std::fabs(it->second.first), el = std::fabs(it->second.second);
    if (!(az < best && el < best)) return false;
    target = &f;
    best = std::max(az, el);
    return true;
  }
};

class WeaponsStep : public vehicle_state_test {
 protected:
  void SetUp() override {
    vehicle_state_test::SetUp();
    // The world and the application are globals shared with other suites, so each value this
    // fixture overwrites is saved first and put back in TearDown.
    scene_proxie& w = g_scene_proxie;
    saved_ammo_ = g_app.limited_ammo;
    saved_table_ = w.vehicle_table;
    saved_heading_ = w.camera_look_heading;
    saved_pitch_ = w.camera_look_pitch;
    saved_now_ = w.now_ms;
    saved_sounds_ = w.scene_sounds;
    w.now_ms = 100000;
    v = std::make_unique<vehicle>();
    give_frames(*v);
    give_root(2000);
    v->mass = 2000;
    // The indices match the places in table_: this vehicle is 0, the others 1 and 2. The tests
    // name a target in hostile as its index plus one, so 2 means others_[0] and 0 means no target.
    v->vehicle_index = 0;
    for (auto& o : others_) {
      o = std::make_unique<vehicle>();
      give_frames(*o);
    }
    others_[0]->vehicle_index = 1;
    others_[1]->vehicle_index = 2;
    table_ = {v.get(), others_[0].get(), others_[1].get()};
    // The span and the pointers set below refer to members of this fixture, so they are valid just
    // as long as it lives. TearDown must restore the old ones before the members go.
    w.vehicle_table = [this] { return std::span<vehicle* const>(table_); };
    w.camera_look_heading = &look_heading_;
    w.camera_look_pitch = &look_pitch_;
    beep_ = make_sound();
    scene_sounds_[7] = beep_;
    w.scene_sounds = scene_sounds_;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    g_app.limited_ammo = saved_ammo_;
    w.vehicle_table = saved_table_;
    w.camera_look_heading = saved_heading_;
    w.camera_look_pitch = saved_pitch_;
    w.now_ms = saved_now_;
    w.scene_sounds = saved_sounds_;
    w.firing_vehicle = -1;
    v.reset();
    beep_->release();
    vehicle_state_test::TearDown();
  }
  // Adds a station at the end of the vehicle's array without checking for room. station_selected
  // counts from 1, so the first station made here is number 1. The reference lasts until the
  // station is deleted.
  logged_station& station(const std::string& id) {
    auto* s = new logged_station;
    s->id = id;
    s->log = &log_;
    v->stations[v->station_count++] = s;
    return *s;
  }
  // Hands out the log and leaves it empty, so each expectation sees just the calls made since the
  // previous take_log().
  std::vector<std::string> take_log() { return std::exchange(log_, {}); }
  // Gives the plays since the previous call, with beep_seen_ as the running mark: after one lock
  // it reads 1, and read again without a new lock it reads 0.
  int beeps() { return play_count(beep_, beep_seen_); }
  frame& other(int i) { return *others_[static_cast<std::size_t>(i)]->mass_frame; }

  std::unique_ptr<vehicle> others_[2];
  float look_heading_ = 0, look_pitch_ = 0;

 private:
  std::vector<std::string> log_;
  std::vector<vehicle*> table_;
  sound_buffer* beep_ = nullptr;
  sound_buffer* scene_sounds_[scene_proxie::scene_sound_slots] = {};
  std::size_t beep_seen_ = 0;
  bool saved_ammo_ = false;
  decltype(scene_proxie::vehicle_table) saved_table_;
  float* saved_heading_ = nullptr;
  float* saved_pitch_ = nullptr;
  std::int32_t saved_now_ = 0;
  sound_buffer** saved_sounds_ = nullptr;
};

TEST_F(WeaponsStep, TheStepTableRunsTheStationsWithTheVehicleNamedAsShooter) {
  station("a");
  station("b");
  const vehicle_step_operations ops = default_step_operations();
  ASSERT_TRUE(ops.step_weapons);
  // An index that differs from the vehicle's place in the table shows that the shooter is named by
  // vehicle_index. Afterwards the world must name no shooter, which is -1.
  v->vehicle_index = 4;
  ops.step_weapons(*v);
  EXPECT_EQ(take_log(), (std::vector<std::string>{"a update as 4", "b update as 4"}));
  EXPECT_EQ(g_scene_proxie.firing_vehicle, -1);
}

TEST_F(WeaponsStep, InTheCockpitTheSelectedStationOrItsGroupFollowsTheView) {
  logged_station& a = station("a");
  logged_station& b = station("b");
  logged_station& c = station("c");
  b.grouped = c.grouped = 2;
  look_heading_ = 0.3f;
  look_pitch_ = -0.1f;
  v->cockpit_view = 1;
  v->station_selected = 1;
  v->step_weapons();
  EXPECT_EQ(take_log(), (std::vector<std::string>{"a slew", "a update as 0", "b update as 0", "c update as 0"}));
  EXPECT_FLOAT_EQ(a.aim_azimuth, 0.3f);
  EXPECT_FLOAT_EQ(a.aim_elevation, -0.1f);
  EXPECT_FLOAT_EQ(b.aim_azimuth, 0);

  // Station 3 shares group 2 with station 2, so both take the view's angles. Station a, with group
  // 0, is left out. The slews of the whole group come before the first station steps.
  v->station_selected = 3;
  v->step_weapons();
  EXPECT_EQ(take_log(), (std::vector<std::string>{"b slew", "c slew", "a update as 0", "b update as 0",
                                                  "c update as 0"}));
  EXPECT_FLOAT_EQ(b.aim_azimuth, 0.3f);
  EXPECT_FLOAT_EQ(c.aim_elevation, -0.1f);

  // Outside the cockpit nothing follows the view.
  v->cockpit_view = 0;
  // The heading changes to 1 while the cockpit is left, so an aim still at 0.3 shows that the old
  // angles were kept and not written again.
  look_heading_ = 1;
  v->step_weapons();
  EXPECT_EQ(take_log(), (std::vector<std::string>{"a update as 0", "b update as 0", "c update as 0"}));
  EXPECT_FLOAT_EQ(c.aim_azimuth, 0.3f);
}

TEST_F(WeaponsStep, ARemoteOrReplayedVehicleOnlySlewsAndSteps) {
  // Each thing that would make a local vehicle do more is switched on: a half-used water load with
  // limited ammunition, a target within the arcs and a turned cockpit view. The short log, the
  // untouched mass and the azimuth still at 0 therefore come from the vehicle being remote or
  // replayed.
  logged_station& a = station("a");
  a.water = true;
  a.held = 10;
  a.used = 5;
  v->water_mass = 3000;
  g_app.limited_ammo = true;
  v->station_selected = 1;
  v->cockpit_view = 1;
  v->hostile = 2;
  a.angles[&other(0)] = {0, 0};
  look_heading_ = 0.7f;
  for (int source = 0; source < 2; ++source) {
    v->net_peer = source == 0 ? 3 : 0;
    v->replay_playing = source == 1 ? 1 : 0;
    v->root_element->mass = 2000;
    v->step_weapons();
    EXPECT_EQ(take_log(), (std::vector<std::string>{"a slew", "a update as 0"}));
    EXPECT_FLOAT_EQ(a.aim_azimuth, 0);
    EXPECT_FLOAT_EQ(v->root_element->mass, 2000) << "no mass change";
  }
}

TEST_F(WeaponsStep, TheWaterLoadWeighsWhatIsLeftWithLimitedAmmunition) {
  logged_station& bomb = station("bomb");
  logged_station& gun = station("gun");
  bomb.water = true;
  bomb.held = 10;
  gun.held = 100;  // not water: no part of the load
  gun.used = 40;
  v->water_mass = 3000;
  // The root weighs the vehicle's 2000 plus the unused share of the 3000 of water: with 5 of 10
  // rounds used, 2000 + 3000 x 5 / 10 = 3500. Using 12 of 10 must not take it below 2000. Without
  // limited ammunition the mass is not written at all.
  const struct {
    bool limited;
    int used;
    float mass;
  } cases[] = {{true, 0, 5000}, {true, 5, 3500}, {true, 10, 2000}, {true, 12, 2000}, {false, 5, 1234}};
  for (const auto& c : cases) {
    g_app.limited_ammo = c.limited;
    bomb.used = c.used;
    // A value that no limited case yields, so a mass still at 1234 proves the step left it alone.
    v->root_element->mass = 1234;
    v->weight = 0;
    v->step_weapons();
    EXPECT_FLOAT_EQ(v->root_element->mass, c.mass) << c.used;
    if (c.limited) {
      EXPECT_FLOAT_EQ(v->weight, c.mass * 9.81f);
    }
  }
}

TEST_F(WeaponsStep, TheGuidedStationLocksOnceASecondOnTheBestAlignedVehicle) {
  logged_station& missile = station("missile");
  missile.guided = true;
  missile.angles[&other(0)] = {0.3f, 0.1f};
  missile.angles[&other(1)] = {0.05f, -0.2f};
  v->station_selected = 1;
  v->cockpit_view = 1;
  // others_[0] has 0.3 as its larger angle and others_[1] has 0.2, so the second one wins although
  // it comes later in the table.
  v->update_weapon_lock();
  EXPECT_EQ(missile.target, &other(1));
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(v->lock_message_time, g_scene_proxie.now_ms);

  // Within the second nothing is looked at again.
  missile.angles.erase(&other(1));
  // 500 ms after the search the lock is kept even though its node has left the arcs. The next 600
  // ms bring the gap to 1100 ms, past the second, and the search runs again.
  g_scene_proxie.now_ms += 500;
  v->update_weapon_lock();
  EXPECT_EQ(missile.target, &other(1));
  EXPECT_EQ(beeps(), 0);

  // A second later the other one is the best left; a crashed vehicle is never a target.
  g_scene_proxie.now_ms += 600;
  v->update_weapon_lock();
  EXPECT_EQ(missile.target, &other(0));
  EXPECT_EQ(beeps(), 1);
  others_[0]->crashed = 1;
  g_scene_proxie.now_ms += 1100;
  v->update_weapon_lock();
  EXPECT_EQ(missile.target, nullptr);
  EXPECT_EQ(beeps(), 0);

  // Unguided or with a shot under way: no search.
  others_[0]->crashed = 0;
  // others_[0] is whole again and still within the arcs, so a search would find it. The target
  // staying null shows that the shot in flight held the search back.
  missile.flying = true;
  g_scene_proxie.now_ms += 1100;
  v->update_weapon_lock();
  EXPECT_EQ(missile.target, nullptr);
}

TEST_F(WeaponsStep, AHostileVehicleFiresThreeShotsOrASalvoAtItsTarget) {
  const struct {
    bool salvo;
    int shots;
    std::int32_t gap;
  } cases[] = {{false, 3, 1000}, {true, 30, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.salvo ? "salvo" : "single shots");
    // The previous case's stations are deleted by hand before the count goes back to 0, so that
    // the new ones get numbers 1 and 2 again.
    for (int i = 0; i < v->station_count; ++i) delete v->stations[i];
    v->station_count = 0;
    logged_station& out_of_reach = station("stern");
    logged_station& gun = station("bow");
    (void)out_of_reach;
    gun.salvo = c.salvo;
    gun.angles[&other(0)] = {0.2f, 0};
    v->hostile = 2;  // others_[0]
    v->station_selected = 0;
    v->step_weapons();
    EXPECT_EQ(v->station_selected, 2) << "the first station that reaches the target";
    EXPECT_EQ(gun.target, &other(0));
    EXPECT_EQ(v->salvo_left, c.shots);
    take_log();
    int fired = 0;
    std::int32_t last = 0;
    // The bound of 200 turns of 50 ms gives 10 s, more than the 29 gaps of 200 ms (5.8 s) or the
    // two of 1000 ms need, and ends the loop should the target never be let go. 50 divides both
    // gaps, so they can be compared exactly.
    for (int t = 0; t < 200 && v->hostile != 0; ++t) {
      g_scene_proxie.now_ms += 50;
      v->step_weapons();
      for (const std::string& e : take_log())
        if (e == "bow fire") {
          if (fired > 0) {
            EXPECT_EQ(g_scene_proxie.now_ms - last, c.gap);
          }
          last = g_scene_proxie.now_ms;
          ++fired;
        }
    }
    EXPECT_EQ(fired, c.shots);
    EXPECT_EQ(v->hostile, 0) << "the shots spent, the target is let go";
    EXPECT_EQ(v->firing, 1);
  }
}

TEST_F(WeaponsStep, TheAutomaticFireGivesUpOnWhatItCannotReach) {
  logged_station& gun = station("gun");
  gun.angles[&other(0)] = {0.2f, 0};
  // Two outcomes are told apart. When the target itself is gone, hostile becomes 0 and the station
  // stays selected; when just the station cannot serve, it is deselected and the target is kept. A
  // hostile of 9 would be index 8, which the three-vehicle table does not hold.
  const struct {
    const char* name;
    std::function<void()> change;
    int hostile, selected;
  } cases[] = {
      {"a crashed target is let go", [&] { others_[0]->crashed = 1; }, 0, 1},
      {"a target that left the arcs deselects the station", [&] { gun.angles.clear(); }, 2, 0},
      {"a station that cannot fire is deselected", [&] { gun.destroyed = true; }, 2, 0},
      {"an empty one too", [&] { gun.empty = true; }, 2, 0},
      {"a target no longer in the table is let go", [&] { v->hostile = 9; }, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    others_[0]->crashed = 0;
    gun.angles[&other(0)] = {0.2f, 0};
    gun.destroyed = gun.empty = false;
    v->hostile = 2;
    v->station_selected = 0;
    // The first call must find the target and select station 1, so that the change below hits a
    // vehicle already engaged.
    v->auto_fire_at_target();
    ASSERT_EQ(v->station_selected, 1);
    c.change();
    // As long as the gap between two single shots, so a silent log comes from the change and not
    // from a shot still waiting for its time.
    g_scene_proxie.now_ms += 1000;
    take_log();
    v->auto_fire_at_target();
    EXPECT_EQ(v->hostile, c.hostile);
    EXPECT_EQ(v->station_selected, c.selected);
    EXPECT_TRUE(take_log().empty()) << "no shot";
  }
}

}  // namespace
