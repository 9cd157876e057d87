// Script engagement: which vehicles may be targets, the pursuit set points with their lead and
// floor, firing from the air and from the surface with its shot timer, and the bomb command; the
// stations are fakes that answer as the weapons would.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/script_fixture.h"

namespace {

class ScriptEngage : public script_test {
 protected:
  // "engage" with its words, loaded and run, so that engage_targets looks.
  void engage(const std::string& words) {
    load("engage " + words + "\nstay");
    frames(3);  // engage, the stay's start, its first running frame
  }
};

TEST_F(ScriptEngage, SidesDifferUnlessBothAreTheSameSide) {
  struct row {
    int a, b;
    bool differ;
  };
  const row rows[] = {{0, 0, true}, {0, 2, true}, {2, 0, true}, {1, 2, true}, {2, 2, false}, {-1, -1, false}};
  for (const row& r : rows) EXPECT_EQ(script::ids_differ(r.a, r.b), r.differ) << r.a << " " << r.b;
}

// Each rule that passes a vehicle over, and the last one that qualifies is the one steered at.
TEST_F(ScriptEngage, TheLastQualifyingVehicleIsTheTarget) {
  struct row {
    const char* what;
    const char* words;
    std::function<void(vehicle&)> set;  // on bravo
    const char* target;                 // "" none
  };
  const row rows[] = {
      {"anyone", "all", {}, "bravo"},
      {"not the user's", "me", {}, ""},
      {"the user's", "me", [](vehicle& o) { o.user_controlled = 1; }, "bravo"},
      {"land, afloat", "all land", [](vehicle& o) { o.in_water = 1; }, ""},
      {"land, ashore", "all land", [](vehicle& o) { o.on_ground = 1; }, "bravo"},
      {"sea, afloat", "all sea", [](vehicle& o) { o.in_water = 1; }, "bravo"},
      {"sea, flying", "all sea", {}, ""},
      {"air, flying", "all air", {}, "bravo"},
      {"air, ashore", "all air", [](vehicle& o) { o.on_ground = 1; }, "alpha"},
      {"within range", "all all range 1", {}, "bravo"},
      {"beyond range", "all all range 0.1", {}, ""},
      {"crashed", "all", [](vehicle& o) { o.crashed = 1; }, "alpha"},
      {"same side", "all", [](vehicle& o) { o.side = 2; }, "alpha"},
      {"side 0 against side 2", "all", [](vehicle& o) { o.side = 0; }, "bravo"},
  };
  v->side = 2;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    table_.resize(1);
    // Alpha 300 m north, then bravo 300 m east.
    other("alpha", {0, 0, 300}).side = 1;
    vehicle& b = other("bravo", {300, 0, 0});
    b.side = 1;
    if (r.set) r.set(b);
    v->ap_heading = -1;
    engage(r.words);
    const std::string target = r.target;
    EXPECT_EQ(std::string(s->status), target.empty() ? "Seeking Targets" : "Engaging " + target);
    EXPECT_EQ(v->engage_mode, target.empty() ? 0 : 1);
    EXPECT_NEAR(v->ap_heading, target.empty() ? -1 : target == "bravo" ? 1.5707964f : 0, 1e-5);
    if (!target.empty()) {
      EXPECT_NEAR(v->engage_target_dist, 300, 1e-3);
    }
  }

  // Disengaged: the pursuit is dropped and nothing is looked at.
  load("disengage\nstay");
  frames(3);
  EXPECT_EQ(v->engage_mode, 0);
}

// The lead is 0.005 s a metre, at most 2 s; the pursuit never aims under 50 m above the ground
// or water under the target.
TEST_F(ScriptEngage, TheLeadGrowsWithDistanceAndThePursuitKeepsAboveTheFloor) {
  struct row {
    float distance;
    float lead_seconds;
  };
  for (const row& r : {row{1000, 2}, row{200, 1}, row{100, 0.5f}}) {
    SCOPED_TRACE(r.distance);
    table_.resize(1);
    vehicle& o = other("target", {0, 0, r.distance});
    o.velocity = {10, 4, 0};
    o.altitude = 300;
    o.ground_height = -50;
    o.bank = 0.3f;
    engage("all");
    EXPECT_NEAR(v->ap_heading, std::atan2(10 * r.lead_seconds, r.distance), 1e-5);
    EXPECT_FLOAT_EQ(v->ap_speed, 300 + 4 * r.lead_seconds);
    EXPECT_FLOAT_EQ(v->engage_target_alt, 300);
    EXPECT_FLOAT_EQ(v->engage_target_bank, 0.3f);
  }
  g_scene_proxie.origin_y = 20;
  table_.resize(1);
  vehicle& low = other("low", {0, 0, 100});
  low.altitude = 5;
  low.ground_height = 10;  // world: 30 m above the sea
  low.water_height = -20;
  engage("all");
  EXPECT_FLOAT_EQ(v->ap_speed, 80);
}

// From the air: within 500 m an automatic station pointing within 0.05 rad, beyond it a guided
// one within 0.5 rad; exactly 500 m fires nothing. The first station with a shot under way
// stops the search.
TEST_F(ScriptEngage, FromTheAirTheDistanceChoosesTheStation) {
  script_station& gun = station();
  gun.automatic = true;
  script_station& missile = station();
  missile.guided = true;
  struct row {
    float distance, off_axis;  // metres, and metres to the right of the nose
    const char* fired;
  };
  const row rows[] = {{499, 0, "fire 1"}, {500, 0, nullptr}, {501, 0, "fire 2"},
                      {400, 30, nullptr}, {2000, 600, "fire 2"}, {2000, 1200, nullptr}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.distance);
    calls_.clear();
    table_.resize(1);
    other("target", {r.off_axis, 0, r.distance});
    engage("all all range 0 fire 10");
    if (r.fired) {
      EXPECT_EQ(calls_, std::vector<std::string>({r.fired}));
      EXPECT_EQ(std::string(s->status), "Shooting target");
      EXPECT_EQ(s->shots, 1);
    } else {
      EXPECT_TRUE(calls_.empty());
    }
  }
  gun.in_flight = true;
  calls_.clear();
  table_.resize(1);
  other("target", {0, 0, 1000});
  engage("all all range 0 fire 10");
  EXPECT_TRUE(calls_.empty());
}

// On the surface: unguided stations up to 1000 m (azimuth within 0.05 rad), guided beyond (both
// angles within 0.25 rad), then the shot timer: 100 ms close, ten simulated seconds far.
TEST_F(ScriptEngage, OnTheSurfaceTheShotTimerWaitsByTheSimRate) {
  const float saved_rate = g_scene_proxie.sim_rate;
  v->in_water = 1;
  script_station& gun = station();
  script_station& missile = station();
  missile.guided = true;
  missile.elevation = 0.2f;
  gun.azimuth = 0.04f;
  struct row {
    float distance, rate;
    const char* fired;
    std::int32_t wait;
  };
  const row rows[] = {{1000, 1, "fire 1", 100}, {1001, 1, "fire 2", 10000}, {3000, 4, "fire 2", 2500}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.distance);
    g_scene_proxie.sim_rate = r.rate;
    g_scene_proxie.now_ms = 100000;
    calls_.clear();
    table_.resize(1);
    vehicle& o = other("target", {0, 0, r.distance});
    load("engage all all range 0 fire 10\nstay");
    frames(3);
    ASSERT_EQ(calls_, std::vector<std::string>({r.fired}));
    EXPECT_EQ(gun.target == o.mass_frame || missile.target == o.mass_frame, true);
    EXPECT_EQ(s->next_shot_time, 100000 + r.wait);
    // Held until the timer runs out.
    g_scene_proxie.now_ms = 100000 + r.wait - 1;
    s->engage_targets(*v);
    EXPECT_EQ(calls_.size(), 1u);
    g_scene_proxie.now_ms = 100000 + r.wait;
    s->engage_targets(*v);
    EXPECT_EQ(calls_.size(), 2u);
  }
  // Off target, or a shot still flying, fires nothing.
  gun.azimuth = 0.06f;
  calls_.clear();
  g_scene_proxie.now_ms = 900000;
  table_.resize(1);
  other("target", {0, 0, 500});
  s->engage_targets(*v);
  EXPECT_TRUE(calls_.empty());
  g_scene_proxie.sim_rate = saved_rate;
}

// The clock runs over its 31 bits: a close shot just before the wrap holds the next one for its
// 100 ms across it, by the difference of the two times, not by which number is larger.
TEST_F(ScriptEngage, TheShotTimerHoldsAcrossTheClocksWrap) {
  const float saved_rate = g_scene_proxie.sim_rate;
  g_scene_proxie.sim_rate = 1;
  v->in_water = 1;
  station();
  other("target", {0, 0, 500});
  const std::int32_t before_wrap = 0x7FFFFFFF - 40;
  g_scene_proxie.now_ms = before_wrap;
  load("engage all all range 0 fire 10\nstay");
  // The last shot and the last avoidance, long ago.
  s->next_shot_time = v->avoid_until = platform::tick_after(before_wrap, -5000);
  frames(3);
  ASSERT_EQ(calls_, std::vector<std::string>({"fire 1"}));
  EXPECT_EQ(s->next_shot_time, 59);
  struct row {
    std::int32_t now;
    std::size_t shots;
  };
  for (const row& r : {row{0x7FFFFFFF, 1}, row{0, 1}, row{58, 1}, row{59, 2}}) {
    g_scene_proxie.now_ms = r.now;
    s->engage_targets(*v);
    EXPECT_EQ(calls_.size(), r.shots) << r.now;
  }
  g_scene_proxie.sim_rate = saved_rate;
}

// "bomb 3" with two bomb stations among three drops two, one from each, in one frame.
TEST_F(ScriptEngage, TheBombCommandDropsOneFromEachBombStation) {
  station().bomb = true;
  station();
  station().bomb = true;
  for (const char* text : {"bomb 3", "bomb 1", "bomb 0"}) {
    SCOPED_TRACE(text);
    calls_.clear();
    load(text);
    v->station_selected = 2;
    frames(1);
    EXPECT_EQ(s->current, 1);
    EXPECT_EQ(v->station_selected, 0);
    EXPECT_EQ(std::string(s->status), "Bombing");
  }
  load("bomb 3");
  calls_.clear();
  frames(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"fire 1", "fire 3"}));
  EXPECT_EQ(s->shots, 2);
}

// A station emptied with limited ammunition keeps its last shot's flag set for good; the hunt and
// the bomb command pass it over and use the stations after it, and count no shot it cannot fire.
TEST_F(ScriptEngage, AnEmptiedStationIsPassedOver) {
  script_station& spent = station();
  spent.guided = true;
  spent.empty = spent.in_flight = true;  // as an emptied weapon answers
  station().guided = true;
  other("target", {0, 0, 2000});
  engage("all all range 0 fire 10");
  EXPECT_EQ(calls_, std::vector<std::string>({"fire 2"}));
  EXPECT_EQ(s->shots, 1);

  table_.resize(1);
  for (script_station* rack : {&station(), &station(), &station()}) rack->bomb = true;
  stations_[2]->empty = stations_[2]->in_flight = true;
  load("bomb 2");
  calls_.clear();
  frames(1);
  EXPECT_EQ(calls_, (std::vector<std::string>{"fire 4", "fire 5"}));
  EXPECT_EQ(s->shots, 2);
}

}  // namespace
