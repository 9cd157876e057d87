// The radio instruments: following the tuned navaid, reception, what they tell the world, and
// their needles.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "panels/bare_panel.h"
#include "platform/math.h"
#include "world/scene_proxie.h"

namespace {

namespace s = panel_slot;

// Places stations in the world's navaid table, tunes radio instruments to them and checks
// reception, needle readings and what is reported back to g_scene_proxie. The fixture replaces the
// geographic conversion, so a station's east and north become world x and z directly. track_navaid
// works out the fix from the tuned index, and update turns it, together with the knob and the
// bound heading, into needle values. The table and the tracked fields are global, so a station
// must be placed before the instrument is updated.
class PanelNavaids : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_count_ = w.navaid_count;
    // Three entries are saved and restored, so a test that places station 3 or higher needs a
    // larger saved_ and longer loops.
    for (int i = 0; i < 3; ++i) saved_[i] = w.navaids[i];
    saved_query_ = w.geo_to_world_query;
    saved_origin_y_ = w.origin_y;
    saved_now_ = w.now_ms;
    // Degrees are metres here, so the test places stations by distance.
    w.geo_to_world_query = [](float east, float north, float* x, float* z) {
      *x = east;
      *z = north;
    };
    w.origin_y = 0;
    w.navaid_count = 0;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.navaid_count = saved_count_;
    for (int i = 0; i < 3; ++i) w.navaids[i] = saved_[i];
    w.geo_to_world_query = saved_query_;
    w.origin_y = saved_origin_y_;
    w.now_ms = saved_now_;
    w.tracked_adf = w.tracked_ils = w.tracked_vor = -1;
  }
  // Station n of a kind, at east, north (metres) and altitude, with its course and range.
  static void station(int n, int kind, float east, float north, float range, float heading_degrees = 0,
                      float altitude = 0) {
    navaid& aid = g_scene_proxie.navaids[n];
    aid = navaid{};
    aid.kind = kind;
    aid.east = east;
    aid.north = north;
    aid.range = range;
    aid.heading = heading_degrees;
    aid.altitude = altitude;
    // The count only grows, so placing station 0 anew keeps a station 1 in the table.
    g_scene_proxie.navaid_count = std::max(g_scene_proxie.navaid_count, n + 1);
  }

  bare_panel b;

 private:
  int saved_count_ = 0;
  navaid saved_[3];
  std::function<void(float, float, float*, float*)> saved_query_;
  float saved_origin_y_ = 0;
  std::int32_t saved_now_ = 0;
};

// Angle equals value, and the range is wide enough that bearings in radians and the flag reading
// 4.21 are not held.
constexpr calibration wide{-10, 10, -10, 10};

TEST_F(PanelNavaids, ReceptionIsStrictlyWithinRangeAndTheLocaliserWithinAQuarterTurn) {
  struct reception_case {
    const char* what;
    int kind;
    float north, range, heading_degrees;
    bool received;
  };
  const reception_case cases[] = {
      {"VOR at 9999 m of 10000", 2, 9999, 10000, 0, true},
      {"VOR at 10000 m of 10000", 2, 10000, 10000, 0, false},
      {"ILS on its course line", 3, 5000, 10000, 0, true},
      {"ILS 89 degrees off its course", 3, 5000, 10000, 89, true},
      // 90 degrees through the table's 57.29578 lands a hair inside the quarter turn.
      {"ILS 91 degrees off its course", 3, 5000, 10000, 91, false},
      {"ILS seen from behind", 3, 5000, 10000, 180, false},
      {"ILS beyond its range", 3, 15000, 10000, 0, false},
  };
  for (const reception_case& c : cases) {
    SCOPED_TRACE(c.what);
    station(0, c.kind, 0, c.north, c.range, c.heading_degrees);
    instrument& radio = b.add(25, 0);
    radio.tuned_navaid = 0;
    radio.track_navaid();
    EXPECT_EQ(radio.receiving, c.received);
    // The fix is worked out even when the station is not received, so these checks run for the
    // refused rows too.
    EXPECT_NEAR(radio.navaid_distance, c.north, 1e-3f);
    EXPECT_NEAR(radio.navaid_bearing, 0, 1e-6f);
    EXPECT_NEAR(radio.navaid_course, c.heading_degrees / 57.29578f, 1e-6f);
  }
}

TEST_F(PanelNavaids, AnIndexOutsideTheTableIsNotReceivedAndKeepsTheLastFix) {
  station(0, 2, 3000, 4000, 10000);
  instrument& radio = b.add(25, 0);
  radio.tuned_navaid = 0;
  radio.track_navaid();
  ASSERT_TRUE(radio.receiving);
  for (int index : {-1, 1, 5000}) {
    radio.tuned_navaid = index;
    // Set to true so that the false checked below must come from track_navaid. Index 1 is the
    // first one past a table of one station.
    radio.receiving = true;
    radio.track_navaid();
    EXPECT_FALSE(radio.receiving) << index;
    EXPECT_NEAR(radio.navaid_distance, 5000, 1e-2f);
  }
}

// Needle 0 shows the knob, needle 1 how far the knob is off the bearing, and needle 2 is the flag:
// 4.21 when the knob agrees with the bearing, 0 when it is turned half round, 2.26 without a
// signal.
TEST_F(PanelNavaids, TheVorNeedleCentresOnTheBearingAndStaysCentredTurnedAHalfTurn) {
  station(0, 2, 3000, 4000, 10000);
  const float bearing = std::atan2(3000.0f, 4000.0f);
  instrument& vor = b.add(25, 3, wide);
  vor.tuned_navaid = 0;
  vor.knob = bearing;
  vor.update();
  EXPECT_NEAR(vor.needles[0]->value, bearing, 1e-6f);
  EXPECT_NEAR(vor.needles[1]->value, 0, 1e-5f);
  EXPECT_FLOAT_EQ(vor.needles[2]->value, 4.21f);
  EXPECT_EQ(g_scene_proxie.tracked_vor, 0);
  EXPECT_FLOAT_EQ(g_scene_proxie.tracked_vor_radial, bearing);

  vor.knob = bearing + pi;
  vor.update();
  EXPECT_NEAR(vor.needles[1]->value, 0, 1e-5f);
  EXPECT_FLOAT_EQ(vor.needles[2]->value, 0);

  // Off by 0.2 to one side: the needle swings the other way, held to its angle range.
  vor.knob = bearing + 0.2f;
  vor.needles[1]->max_angle = 0.1f;
  vor.update();
  // The limit applies to the angle and not to the reading: the value keeps the full 0.2 while the
  // angle stops at 0.1.
  EXPECT_NEAR(vor.needles[1]->value, 0.2f, 1e-5f);
  EXPECT_FLOAT_EQ(vor.needles[1]->angle, 0.1f);
  expect_matrix_near(vor.needles[1]->needle_frame->local, oriented(0.1f, 0.2f, 0.3f, 0, 0, -0.1f));

  // Out of range: no signal.
  g_scene_proxie.navaids[0].range = 100;
  // The station is 5000 m away and the knob is still 0.2 off, so the centred needle comes from the
  // lost signal.
  vor.update();
  EXPECT_FLOAT_EQ(vor.needles[1]->value, 0);
  EXPECT_FLOAT_EQ(vor.needles[2]->value, 2.26f);
}

TEST_F(PanelNavaids, TheLaterVorInPanelOrderIsTheOneTheWorldShows) {
  station(0, 2, 0, 1000, 10000);
  station(1, 2, 1000, 0, 10000);
  instrument& first = b.add(25, 3);
  instrument& second = b.add(25, 3);
  first.tuned_navaid = 0;
  first.knob = 0.3f;
  second.tuned_navaid = 1;
  second.knob = 0.7f;
  b.p.last_update_ms = 0;
  g_scene_proxie.now_ms = 100;
  // 100 ms have passed, so the panel updates. It clears the tracked navaids and then runs the
  // instruments in order, so the second VOR overwrites what the first one reported.
  b.p.frame_move();
  EXPECT_EQ(g_scene_proxie.tracked_vor, 1);
  EXPECT_FLOAT_EQ(g_scene_proxie.tracked_vor_radial, 0.7f);
  EXPECT_EQ(g_scene_proxie.tracked_adf, -1);
  EXPECT_EQ(g_scene_proxie.tracked_ils, -1);
}

TEST_F(PanelNavaids, TheIlsNeedlesCentreOnTheGlidePathAndRestWithoutSignal) {
  // 0.07 rad above the station seen over 1000 m: the glide needle centres.
  station(0, 3, 0, 1000, 10000, 0, -1000 * std::tan(0.07f));
  // The station lies about 70 m below, at an elevation of -0.07, which the glide needle 2 reads as
  // centred. Needle 1 shows the course; 3 and 4 are the flags, at 4.21 with a signal and 2.26
  // without.
  instrument& ils = b.add(26, 5, wide);
  ils.tuned_navaid = 0;
  ils.update();
  ASSERT_TRUE(ils.receiving);
  EXPECT_NEAR(ils.navaid_elevation, -0.07f, 1e-5f);
  EXPECT_NEAR(ils.needles[1]->value, 0, 1e-6f);
  EXPECT_NEAR(ils.needles[2]->value, 0, 1e-5f);
  EXPECT_FLOAT_EQ(ils.needles[3]->value, 4.21f);
  EXPECT_FLOAT_EQ(ils.needles[4]->value, 4.21f);
  EXPECT_EQ(g_scene_proxie.tracked_ils, 0);

  // The course pointing away: not received, flags down, needles centred.
  g_scene_proxie.navaids[0].heading = 180;
  // Moved off centre first, so that the 0 below proves update has written it.
  ils.needles[2]->value = 3;
  ils.update();
  EXPECT_FALSE(ils.receiving);
  EXPECT_FLOAT_EQ(ils.needles[1]->value, 0);
  EXPECT_FLOAT_EQ(ils.needles[2]->value, 0);
  EXPECT_FLOAT_EQ(ils.needles[3]->value, 2.26f);
  EXPECT_FLOAT_EQ(ils.needles[4]->value, 2.26f);

  // Tuned to a VOR, the ILS shows it as a VOR would, its glide needle parked.
  station(0, 2, 0, 1000, 10000);
  ils.knob = 0;
  ils.update();
  EXPECT_NEAR(ils.needles[1]->value, 0, 1e-6f);
  EXPECT_FLOAT_EQ(ils.needles[2]->value, 0);
  EXPECT_FLOAT_EQ(ils.needles[3]->value, 2.26f);
  EXPECT_FLOAT_EQ(ils.needles[4]->value, 4.21f);
}

// A station due east has the bearing pi / 2, so at heading 0.5 both pointers read 0.5 - pi / 2.
// The cards differ: the ADF's shows the knob's 0.25, the RMI's adds the heading, 0.25 + 0.5 =
// 0.75.
TEST_F(PanelNavaids, TheAdfAndTheRmiPointAtTheStation) {
  station(0, 1, 1000, 0, 10000);  // due east
  instrument& adf = b.add(23, 2, wide);
  adf.tuned_navaid = 0;
  adf.knob = 0.25f;
  b.values.set(s::heading, 0.5f);
  adf.update();
  EXPECT_FLOAT_EQ(adf.needles[0]->value, 0.25f);
  EXPECT_NEAR(adf.needles[1]->value, 0.5f - pi / 2, 1e-5f);
  EXPECT_EQ(g_scene_proxie.tracked_adf, 0);
  // The RMI's card turns with the heading as well.
  instrument& rmi = b.add(24, 2, wide);
  rmi.tuned_navaid = 0;
  rmi.knob = 0.25f;
  rmi.update();
  EXPECT_FLOAT_EQ(rmi.needles[0]->value, 0.75f);
  EXPECT_NEAR(rmi.needles[1]->value, 0.5f - pi / 2, 1e-5f);
}

// The table is empty here, so no tuned index can be received. Without a waypoint the pointer reads
// the plain heading, unlike the hcomp pointer, which rests at 0.
TEST_F(PanelNavaids, TheHsiWaypointPointerTurnsWithTheHeadingWithoutAWaypoint) {
  instrument& hsi = b.add(29, 7, wide);
  b.values.set(s::heading, 0.8f);
  hsi.update();
  EXPECT_FLOAT_EQ(hsi.needles[6]->value, 0.8f);
  expect_matrix_near(hsi.needles[6]->needle_frame->local, oriented(0.6f, 0.2f, 0.3f, 0, 0, 0.8f));
  // No station: the card follows the heading, the course arrow the knob, the flag shows.
  hsi.knob = 0.4f;
  hsi.update();
  EXPECT_FLOAT_EQ(hsi.needles[0]->value, 0.8f);
  EXPECT_FLOAT_EQ(hsi.needles[1]->value, -0.4f);
  EXPECT_FLOAT_EQ(hsi.needles[4]->value, 2.26f);
  EXPECT_FLOAT_EQ(hsi.needles[5]->value, 2.26f);
}

// The horizon takes the bank as it is and the pitch with its sign turned, 0.1 to -0.1. The slip
// needle does not turn but moves along x by its angle, from 0.1 to 0.1 - 0.2.
TEST_F(PanelNavaids, TheAttitudeInstrumentsFollowBankPitchAndSlip) {
  instrument& horizon = b.add(15, 2, wide);
  instrument& turn = b.add(16, 2, {-1, 1, -1, 1});
  b.values.set(s::bank, 0.3f);
  b.values.set(s::pitch, 0.1f);
  b.values.set(s::turn_rate, 5);
  b.values.set(s::sideslip, -0.2f);
  horizon.update();
  turn.update();
  EXPECT_NEAR(horizon.needles[0]->angle, 0.3f, 1e-6f);
  EXPECT_FLOAT_EQ(horizon.needles[1]->value, -0.1f);
  EXPECT_FLOAT_EQ(turn.needles[0]->value, 1);  // held to the range
  EXPECT_FLOAT_EQ(turn.needles[1]->value, -0.2f);
  expect_matrix_near(turn.needles[1]->needle_frame->local, oriented(0.1f - 0.2f, 0.2f, 0.3f, 0, 0, 0));
}

}  // namespace
