// The nav radios of a panel: which instrument serves each radio, tuning, the tuned navaid and its
// distance, resetting and calibrating.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "panels/bare_panel.h"
#include "world/scene_proxie.h"

namespace {

// The tests build a bare panel from a list of instrument types, let rebuild_instrument_windows
// choose which instrument fills the ADF, ILS, NAV1 and NAV2 slots, and then tune and query by
// radio number. Slots and tuned navaids are zero-based indexes with -1 for none, while the radios
// are numbered from 1. Tuning and queries work on a three-entry navaid table in the global scene,
// which the fixture fills before a test and puts back after it. The slots have to be chosen before
// a radio is used, so make() adds the instruments first and rebuilds last.
constexpr int gyro = 22, adf = 23, rmi = 24, vor = 25, ils = 26, nsd = 27, adi = 28, hsi = 29;
constexpr int adf_kind = 1, vor_kind = 2, ils_kind = 3;

// g_scene_proxie outlives the test, so the count and the three entries that SetUp overwrites are
// saved first; without the restore, later tests would find this table.
class PanelRadios : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_proxie& w = g_scene_proxie;
    saved_count_ = w.navaid_count;
    for (int i = 0; i < 3; ++i) saved_[i] = w.navaids[i];
    // The table: an ADF, a VOR and an ILS.
    const int kinds[] = {adf_kind, vor_kind, ils_kind};
    for (int i = 0; i < 3; ++i) {
      // Clearing the whole entry drops what an earlier user of the table left in it, so the three
      // navaids differ in their kind alone.
      w.navaids[i] = navaid{};
      w.navaids[i].kind = kinds[i];
    }
    // A count of 3 makes 0 to 2 the valid indexes and 3 the first one that tuning has to refuse.
    w.navaid_count = 3;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.navaid_count = saved_count_;
    for (int i = 0; i < 3; ++i) w.navaids[i] = saved_[i];
  }
  // A panel of these instrument types in this order, set up as a load sets it up.
  void make(std::initializer_list<int> types) {
    for (int t : types) b.add(t, 0);
    b.p.rebuild_instrument_windows();
  }

  bare_panel b;

 private:
  int saved_count_ = 0;
  navaid saved_[3];
};

// Positions in the table SetUp fills, each one less than its kind: the VOR has kind 2 but index 1.
constexpr int navaid_adf = 0, navaid_vor = 1, navaid_ils = 2;

TEST_F(PanelRadios, EachRadioIsServedByTheFirstInstrumentThatQualifies) {
  struct slots_case {
    const char* what;
    std::vector<int> types;
    int adf_slot, ils_slot, nav1_slot, nav2_slot;
  };
  // One instrument can fill two slots: with a VOR then an ILS, index 1 is both the ILS slot and
  // NAV2.
  const slots_case cases[] = {
      {"an RMI before an ADF is the ADF radio", {rmi, adf}, 0, -1, -1, -1},
      {"an HSI takes the ILS and NAV1, a VOR after it NAV2", {hsi, vor}, -1, 0, 0, 1},
      {"an ADI takes the ILS: a VOR after it is NAV2, NAV1 stays empty", {adi, vor}, -1, 0, -1, 1},
      {"a VOR first is NAV1, an ILS after it NAV2", {vor, ils}, -1, 1, 0, 1},
      {"two NSDs: NAV1 and NAV2", {nsd, nsd}, -1, 0, 0, 1},
      {"a gyro serves no radio", {gyro}, -1, -1, -1, -1},
  };
  for (const slots_case& c : cases) {
    SCOPED_TRACE(c.what);
    bare_panel fresh;
    for (int t : c.types) fresh.add(t, 0);
    EXPECT_EQ(fresh.p.rebuild_instrument_windows(), static_cast<int>(c.types.size()));
    EXPECT_EQ(fresh.p.adf_slot, c.adf_slot);
    EXPECT_EQ(fresh.p.ils_slot, c.ils_slot);
    EXPECT_EQ(fresh.p.nav1_slot, c.nav1_slot);
    EXPECT_EQ(fresh.p.nav2_slot, c.nav2_slot);
  }
}

TEST_F(PanelRadios, TuningGoesToTheRadiosInstrumentByTheNavaidsKind) {
  make({rmi, adf, hsi, vor});  // ADF radio: the RMI; ILS and NAV1: the HSI; NAV2: the VOR
  struct tune_case {
    const char* what;
    int navaid, radio;
    bool tuned;
    int instrument;  // that receives the navaid, when tuned
  };
  const tune_case cases[] = {
      {"an ADF on radio 1", navaid_adf, 1, true, 0},
      {"a VOR on radio 2 goes to the HSI", navaid_vor, 2, true, 2},
      {"a VOR on radio 3 goes to the VOR", navaid_vor, 3, true, 3},
      {"an ILS on radio 2 goes to the HSI", navaid_ils, 2, true, 2},
      {"an ILS on radio 3 is refused", navaid_ils, 3, false, -1},
      {"an ADF on radio 2 is refused", navaid_adf, 2, false, -1},
      {"a VOR on radio 1 is refused", navaid_vor, 1, false, -1},
      {"radio 4 does not exist", navaid_vor, 4, false, -1},
      {"an index before the table", -1, 1, false, -1},
      {"an index past the table", 3, 1, false, -1},
      {"an index past the table's capacity", 5000, 2, false, -1},
  };
  for (const tune_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts untuned, so a refused navaid must leave -1 on all the instruments and an
    // accepted one must change exactly one.
    b.p.reset_radios();
    EXPECT_EQ(b.p.tune_radio(c.navaid, c.radio), c.tuned);
    for (int i = 0; i < b.p.instrument_count; ++i)
      EXPECT_EQ(b.p.instruments[i]->tuned_navaid, i == c.instrument ? c.navaid : -1) << "instrument " << i;
  }
}

TEST_F(PanelRadios, AKindNoInstrumentTakesChangesNothing) {
  make({vor});
  // A value set beforehand would reveal a refused call that cleared or replaced it.
  b.p.instruments[0]->tuned_navaid = navaid_vor;
  EXPECT_FALSE(b.p.tune_radio(navaid_adf, 1));
  EXPECT_FALSE(b.p.tune_radio(navaid_ils, 2));  // no ILS slot
  EXPECT_EQ(b.p.instruments[0]->tuned_navaid, navaid_vor);
}

TEST_F(PanelRadios, RadioTwoReportsTheIlsInstrumentWhileNav1HasNothingTuned) {
  make({adi, vor});  // the ADI is the ILS slot, NAV1 is empty
  // -7 is neither a table index nor the -1 for none, so finding it again shows that a failed query
  // leaves the output alone.
  int index = -7;
  EXPECT_FALSE(b.p.get_tuned_navaid(2, index));
  EXPECT_EQ(index, -7);
  b.p.instruments[0]->tuned_navaid = navaid_ils;
  ASSERT_TRUE(b.p.get_tuned_navaid(2, index));
  EXPECT_EQ(index, navaid_ils);
  b.p.instruments[1]->tuned_navaid = navaid_vor;
  ASSERT_TRUE(b.p.get_tuned_navaid(3, index));
  EXPECT_EQ(index, navaid_vor);
  // This panel has no ADF for radio 1, and radio 0 does not exist.
  EXPECT_FALSE(b.p.get_tuned_navaid(1, index));
  EXPECT_FALSE(b.p.get_tuned_navaid(0, index));
}

TEST_F(PanelRadios, TheDistanceOfNav1FallsBackToTheIlsSlot) {
  make({ils, nsd, adf});  // the ILS is the ILS slot and NAV1, the NSD NAV2, the ADF radio 1
  instrument& first = *b.p.instruments[0];
  instrument& second = *b.p.instruments[1];
  instrument& bearing = *b.p.instruments[2];
  // Three different distances tell which instrument answered. They are in place before anything is
  // tuned, so the first refusals come from the missing navaid and not from a missing distance.
  first.navaid_distance = 1000;
  second.navaid_distance = 2000;
  bearing.navaid_distance = 3000;
  float metres = -1;
  EXPECT_FALSE(b.p.get_navaid_distance(2, metres)) << "nothing tuned";
  EXPECT_FALSE(b.p.get_navaid_distance(3, metres));
  first.tuned_navaid = 0;  // the first navaid of the table counts as tuned
  ASSERT_TRUE(b.p.get_navaid_distance(2, metres));
  EXPECT_EQ(metres, 1000);
  second.tuned_navaid = 1;
  ASSERT_TRUE(b.p.get_navaid_distance(3, metres));
  EXPECT_EQ(metres, 2000);
  // The ADF answers while it receives, tuned or not.
  EXPECT_FALSE(b.p.get_navaid_distance(1, metres));
  // Its tuned_navaid is still -1, so the answer comes from the receiving flag alone.
  bearing.receiving = true;
  ASSERT_TRUE(b.p.get_navaid_distance(1, metres));
  EXPECT_EQ(metres, 3000);
}

TEST_F(PanelRadios, TheFallbackReachesTheIlsSlotWhenNav1IsAnotherInstrument) {
  make({adi, hsi});  // the ADI is the ILS slot, the HSI NAV1
  // With NAV1 untuned the query passes on to the ADI and gives 500; once the HSI is tuned below it
  // gives 800, although the ADI stays tuned.
  b.p.instruments[0]->tuned_navaid = navaid_ils;
  b.p.instruments[0]->navaid_distance = 500;
  float metres = 0;
  ASSERT_TRUE(b.p.get_navaid_distance(2, metres));
  EXPECT_EQ(metres, 500);
  b.p.instruments[1]->tuned_navaid = navaid_vor;
  b.p.instruments[1]->navaid_distance = 800;
  ASSERT_TRUE(b.p.get_navaid_distance(2, metres));
  EXPECT_EQ(metres, 800);
}

TEST_F(PanelRadios, ResetAndCalibrate) {
  make({gyro, adf, vor});
  b.values.set(panel_slot::heading, 1.25f);
  // 0.5 differs from both values calibration writes, 0 and 1.25, so an untouched knob can be told
  // from a written one.
  for (int i = 0; i < 3; ++i) {
    b.p.instruments[i]->knob = 0.5f;
    b.p.instruments[i]->tuned_navaid = 1;
  }
  b.p.calibrate_gyro_adf();
  EXPECT_EQ(b.p.instruments[0]->knob, 0);
  EXPECT_EQ(b.p.instruments[1]->knob, 1.25f);
  EXPECT_EQ(b.p.instruments[2]->knob, 0.5f) << "a VOR keeps its course";
  // Reset runs last because it also zeroes the knobs that calibration has just set, the VOR's
  // course included.
  b.p.reset_radios();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(b.p.instruments[i]->knob, 0);
    EXPECT_EQ(b.p.instruments[i]->tuned_navaid, -1);
  }
}

}  // namespace
