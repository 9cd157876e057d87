// The echo sounder's object: the echoes straight below the sounding position (the current
// vehicle, else the camera) from fake nodes of the scene's lists and vehicles, the history
// column painted in memory and uploaded, and the sonar's view of the 3D page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "navigation/naval_sonar.h"
#include "platform/random.h"
#include "support/sonar_fixture.h"
#include "support/vehicle_frames.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

using SonarEchoes = sonar_test;

std::vector<float> heights_of(const float* h, int n) { return {h, h + n}; }

TEST_F(SonarEchoes, HardEchoesComeFromWhatLiesStraightBelowButTheOwnHull) {
  struct other {
    float x, z, hull;
  };
  const struct {
    const char* what;
    bool current;  // a current vehicle at the origin with its own hull at -2
    std::vector<other> others;
    float object;  // a scenery object under the origin at this height; 0 none
    std::vector<float> expected;
  } cases[] = {
      {"open water", false, {}, 0, {}},
      {"a submarine passing under", false, {{2, 3, -8}}, 0, {-8}},
      {"a vessel beside, not under", false, {{20, 0, -8}}, 0, {}},
      {"an object of the scenery, then a vessel", false, {{0, 0, -9}}, -12, {-12, -9}},
      {"the current vehicle's own hull is no echo", true, {{1, 1, -6}}, 0, {-6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture's members outlive a pass of the loop, so vessels, scenery and the current
    // vehicle are cleared first; otherwise the hull at -8 from an earlier row would echo again in
    // the next.
    others_.clear();
    anchors_ = std::make_unique<frame>();
    drop_current_vehicle();
    cam().set_position(0, 0, 0);
    if (c.current) {
      vehicle& v = make_current_vehicle();
      // This hull lies straight below the sounding position at the origin, so a search that failed
      // to skip the own vehicle would put -2 in the list beside the expected -6.
      auto* hull = new hit_below(0, 0, -2);
      hull->owned = true;
      v.mass_frame->attach(hull);
      v.body_frame = hull;
      cam().set_position(500, 0, 500);  // the camera elsewhere: the vehicle sounds
    }
    // Zero stands for no object, so a row cannot place scenery at height 0 itself.
    if (c.object != 0) {
      auto* o = new hit_below(0, 0, c.object);
      o->owned = true;
      anchors_->attach(o);
      anchors_->radius = 1000;
    }
    for (const other& o : c.others) add_other_vehicle(o.x, o.z, o.hull);
    naval_sonar s;
    s.find_hard_echoes(s.num_hard, s.hard_heights);
    // The comparison includes the order: scenery comes before vessels, hence -12 ahead of -9
    // although the vessel is nearer.
    EXPECT_EQ(heights_of(s.hard_heights, s.num_hard), c.expected);
  }
}

TEST_F(SonarEchoes, WithoutACurrentVehicleTheCameraSoundsAndNoVehicleIsSkipped) {
  vehicle& v = make_current_vehicle();
  v.mass_frame->set_position(300, 0, 0);
  auto* hull = new hit_below(40, -30, -4);
  hull->owned = true;
  v.mass_frame->attach(hull);
  v.body_frame = hull;
  naval_sonar s;
  cam().set_position(40, 0, -30);
  s.find_hard_echoes(s.num_hard, s.hard_heights);
  EXPECT_EQ(s.num_hard, 0) << "the vehicle sounds from its own place, over nothing";
  // Just the lookup is replaced. The vehicle and its hull stay in the scene, so with nothing
  // counted as current the same hull turns from skipped to echoing.
  g_nav_scene.current_vehicle = [] { return static_cast<vehicle*>(nullptr); };
  s.find_hard_echoes(s.num_hard, s.hard_heights);
  EXPECT_EQ(heights_of(s.hard_heights, s.num_hard), std::vector<float>{-4}) << "the camera over the same vehicle";
  EXPECT_FLOAT_EQ(naval_sonar::source_x(), 40);
  EXPECT_FLOAT_EQ(naval_sonar::source_z(), -30);
}

// The distance that counts is the horizontal one. The second row is offset by 1.2 m along both
// axes, which is 1.70 m away and inside the radius of 2, though the offsets add up to 2.4.
TEST_F(SonarEchoes, AnAnimalEchoesWithinItsRadiusBelowWithinAMetre) {
  // The camera sits at -1 and not at 0 so that heights and depths differ: a fish 6 m below must be
  // reported near -7, not near -6.
  cam().set_position(10, -1, 10);
  const struct {
    const char* what;
    vec3 offset;
    float radius;
    bool animal;
    bool echo;
  } cases[] = {
      {"right below", {0, -6, 0}, 2, true, true},
      {"off to the side within its radius", {1.2f, -6, -1.2f}, 2, true, true},
      {"0.5 m outside its radius", {2.5f, -6, 0}, 2, true, false},
      {"above", {0, 3, 0}, 2, true, false},
      {"right below, not an animal", {0, -6, 0}, 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    objects_ = std::make_unique<frame>();
    frame& a = add_animal(vec3{10, -1, 10} + c.offset, c.radius);
    // The frame keeps its place and radius and loses its animal type alone, so the missing echo
    // can have no other cause.
    if (!c.animal) a.type = frame::type_mesh;
    naval_sonar s;
    s.find_soft_echoes(s.num_soft, s.soft_heights);
    ASSERT_EQ(s.num_soft, c.echo ? 1 : 0);
    if (c.echo) {
      // The tolerance of a metre leaves room for the random jitter in a fish's reported height,
      // which lies between -1 and 1.
      EXPECT_NEAR(s.soft_heights[0], -1 + c.offset.y, 1.0f);
    }
  }
}

// Listing the deepest first makes the order matter: a search that stopped at its fiftieth find
// would keep fish 60 to 11, whereas the nearest are 50 to 1.
TEST_F(SonarEchoes, WithMoreThanFiftyAnimalsBelowTheFiftyNearestAreKept) {
  cam().set_position(0, 0, 0);
  // Sixty fish straight down, 2 m apart, the deepest first in the list.
  for (int k = 60; k >= 1; --k) add_animal({0, -2.0f * static_cast<float>(k), 0}, 1);
  naval_sonar s;
  s.soft_heights[naval_sonar::echo_capacity - 1] = 12345;  // a canary of the list's last entry
  s.find_soft_echoes(s.num_soft, s.soft_heights);
  ASSERT_EQ(s.num_soft, naval_sonar::echo_capacity);
  std::vector<int> kept;
  // Dividing by the 2 m spacing and rounding undoes the jitter: fish 7 at -14, reported at -13.4,
  // gives 6.7 and so 7. The canary, if left in place, would give a large negative number, sort to
  // the front and fail the check for fish 1.
  for (int i = 0; i < s.num_soft; ++i) kept.push_back(static_cast<int>(std::lround(-s.soft_heights[i] / 2)));
  std::sort(kept.begin(), kept.end());
  for (int k = 1; k <= 50; ++k) EXPECT_EQ(kept[static_cast<std::size_t>(k - 1)], k) << "the 50 nearest: 2 m to 100 m";
}

// ---------------------------------------------------------------- the history column

class SonarHistory : public sonar_test {
 protected:
  // The palette index of a texel, or -1 when it is none of the palette's.
  static int palette_index(std::uint32_t texel) {
    for (int i = 0; i < naval_sonar::palette_size; ++i)
      if (naval_sonar::palette(i) == texel) return i;
    return -1;
  }
  // One history step with the clock moved on past the interval.
  static void step(naval_sonar& s) {
    // The clock is global and is not set back between sonars; the extra millisecond puts it past
    // the interval and not merely on it.
    g_scene_proxie.now_ms += s.history_interval_ms + 1;
    s.update_history();
  }
};

TEST_F(SonarHistory, ThePaletteRunsFromYellowThroughRedToNearBlack) {
  // Red falls by 4 an entry from 255 and green by 8 until it reaches 0. Entry 31 has red 131 and
  // green 7; entry 32 has red 127 and no green left, which is why both sides of that step are
  // listed.
  const struct {
    int i;
    std::uint32_t argb;
  } cases[] = {{0, 0xFFFFFF00}, {1, 0xFFFBF700}, {31, 0xFF830700}, {32, 0xFF7F0000}, {63, 0xFF030000}};
  for (const auto& c : cases) EXPECT_EQ(naval_sonar::palette(c.i), c.argb) << c.i;
}

TEST_F(SonarHistory, TheFirstColumnChoosesTheScaleAndPaintsTheBottomWhereItLies) {
  // The scale is 1 / (1.25 * depth), limited to 1. At 20 m that gives 1/25; at 0.5 m it would be
  // 1.6, so the limit applies and the bottom lies at half the height instead of 80%.
  const struct {
    float water;  // metres under the camera
    float scale;
  } cases[] = {{20, 1 / 25.0f}, {0.5f, 1}, {100, 1 / 125.0f}, {3, 1 / 3.75f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.water);
    cam().set_position(0, 0, 0);
    set_bottom(-c.water);
    naval_sonar s;
    step(s);
    ASSERT_TRUE(s.has_history());
    EXPECT_FLOAT_EQ(s.sounder_scale, c.scale);
    EXPECT_FLOAT_EQ(s.bottom_height, -c.water);
    const float b = 127 * c.scale * c.water;  // 80% of the height while the scale is not limited
    // The bottom starts at the first whole row not above its line: 20 m gives 127 * 20 / 25 =
    // 101.6, so row 101 is still water and row 102 carries the bright edge.
    const int first = static_cast<int>(std::ceil(b));
    for (int row = 0; row < first; ++row)
      EXPECT_GE(palette_index(s.history_texel(127, row)), 60) << "water above the bottom, row " << row;
    EXPECT_EQ(s.history_texel(127, first), naval_sonar::palette(0)) << "the bottom's bright edge";
    for (int row = first; row < 128; ++row) EXPECT_GE(palette_index(s.history_texel(127, row)), 0) << row;
    // Opaque black is not a palette colour, so columns never painted can be told from painted
    // water, whose darkest red is 3.
    for (int col = 0; col < 127; ++col) EXPECT_EQ(s.history_texel(col, 40), 0xFF000000u) << "older columns black";
  }
}

TEST_F(SonarHistory, EchoesPaintShortMarksOverTheColumn) {
  cam().set_position(0, 0, 0);
  set_bottom(-20);  // scale 1/25: 5.08 rows a metre
  add_other_vehicle(0, 0, -20);  // a hull right at the bottom line
  add_animal({0, -10, 0}, 3);
  // The seed must be set right before the step, with no draw in between, or the replayed generator
  // would no longer match the fish's jitter.
  seed_rand15(77);
  random15 replay(77);  // the fish's jitter is the first draw of the step
  // Maps a draw of 0 to 1 and a draw of 32767 to -1, so the fish at 10 m is painted as if between
  // 9 and 11 m deep.
  const float jitter = 1 - 2 * static_cast<float>(replay.next()) / 32767;
  naval_sonar s;
  step(s);
  // Echo rows are truncated, unlike the bottom's: 101.6 becomes 101. The mark covers rows 101 to
  // 108, so it also replaces the bottom's bright edge in row 102.
  const int hard = static_cast<int>(127.0f / 25 * 20);
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(s.history_texel(127, hard + k), naval_sonar::palette(8 * k)) << "hard echo row " << k;
  // Without jitter this would be row 50. At either extreme the four rows and the one after them
  // stay well above the bottom at row 102, so water must follow the mark.
  const int soft = static_cast<int>(127.0f / 25 * (10 - jitter));
  for (int k = 0; k < 4; ++k)
    EXPECT_EQ(s.history_texel(127, soft + k), naval_sonar::palette(16 * k)) << "fish row " << k;
  EXPECT_GE(palette_index(s.history_texel(127, soft + 4)), 60) << "water again below the fish";
}

TEST_F(SonarHistory, ColumnsScrollLeftOnlyWhenTheIntervalHasPassedAndReachTheTexture) {
  cam().set_position(0, 0, 0);
  naval_sonar s;
  step(s);
  // Column 127 is the newest. Its copy is kept because the next step moves it to column 126.
  std::vector<std::uint32_t> first(128);
  for (int row = 0; row < 128; ++row) first[static_cast<std::size_t>(row)] = s.history_texel(127, row);
  g_scene_proxie.now_ms += 20;
  s.update_history();
  for (int row = 0; row < 128; ++row)
    ASSERT_EQ(s.history_texel(126, row), 0xFF000000u) << "no column before the interval, row " << row;
  step(s);
  for (int row = 0; row < 128; ++row) EXPECT_EQ(s.history_texel(126, row), first[static_cast<std::size_t>(row)]);
  ASSERT_TRUE(s.history);
  ASSERT_EQ(s.history->width(), 128);
  const auto* uploaded = reinterpret_cast<const std::uint32_t*>(s.history->level_data(0, 0));
  // A single comparison of the whole block works because both sides hold 128 rows of 128 texels
  // without gaps, row after row.
  EXPECT_EQ(std::memcmp(uploaded, s.texels.data(), sizeof(std::uint32_t) * s.texels.size()), 0)
      << "the texture holds the history in memory";
}

TEST_F(SonarHistory, ATextureThatRefusesItsLockKeepsItsPictureWhileTheHistoryGoesOn) {
  cam().set_position(0, 0, 0);
  naval_sonar s;
  step(s);
  ASSERT_TRUE(s.history);
  const auto* uploaded = reinterpret_cast<const std::uint32_t*>(s.history->level_data(0, 0));
  // A copy is needed, since the pointer looks into the texture's own storage and would show any
  // later change on both sides of the comparison.
  const std::vector<std::uint32_t> before(uploaded, uploaded + 128 * 128);
  s.history->refuse_locks();
  const std::int32_t due = s.next_history_ms;
  step(s);
  // A refused upload must not hold up the schedule: the next column is timed as if the upload had
  // succeeded.
  EXPECT_GT(s.next_history_ms, due) << "the timer moved on";
  // Texels are stored by row, so 120 * 128 + 127 is row 120 of what was the newest column, now
  // found one column to the left.
  EXPECT_EQ(s.history_texel(126, 120), before[120 * 128 + 127]) << "the memory history scrolled";
  uploaded = reinterpret_cast<const std::uint32_t*>(s.history->level_data(0, 0));
  EXPECT_TRUE(std::equal(before.begin(), before.end(), uploaded)) << "the texture kept its last picture";
}

// ---------------------------------------------------------------- the 3D page's camera

TEST(SonarPicture, TheThreeDViewLooksFromRangeMetresBehindAndHalfTheRangeAbove) {
  const vec3 own{120, -6, -40};
  const float range = 80;
  for (float heading : {0.0f, 1.5707964f, 2.5f, -0.7f}) {
    SCOPED_TRACE(heading);
    mat4 view, projection, inverse_view;
    // The heading is passed negated. With heading 0 the view looks along +z, which puts the eye 80
    // m behind and 40 m above the own position, at (120, 34, -120).
    naval_sonar::picture_matrices(own.x, own.y, own.z, range, -heading, sonar_synthetic_3d, view, projection);
    ASSERT_TRUE(inverse(view, inverse_view));
    const vec3 eye = inverse_view.position();
    EXPECT_NEAR(eye.x, own.x - range * std::sin(heading), 1e-3f);
    EXPECT_NEAR(eye.z, own.z - range * std::cos(heading), 1e-3f);
    EXPECT_NEAR(eye.y, own.y + 0.5f * range, 1e-3f);
    // The own position straight ahead of the camera, below its axis by less than the view's half angle.
    const vec3 seen = transform_coord(own, view);
    EXPECT_NEAR(seen.x, 0, 1e-3f);
    EXPECT_GT(seen.z, 0);
    EXPECT_LT(seen.y, 0);
    // Seen from the eye, the own position lies half the range down over one range ahead, a slope
    // of 0.5 for a level camera; tan(0.5) is about 0.546.
    EXPECT_LT(std::fabs(seen.y / seen.z), std::tan(0.5f));
  }
  // Straight down, heading up: a point ahead of the own position is above the picture's middle.
  const float heading = 0.6f;
  mat4 view, projection;
  naval_sonar::picture_matrices(own.x, own.y, own.z, range, -heading, sonar_synthetic_2d, view, projection);
  // The point is 40 m ahead but also 400 m down. The expected place ignores that depth, and 40 /
  // 80 puts it halfway from the middle to the upper edge, so the range spans half the picture's
  // height.
  const vec3 ahead = transform_coord(own + vec3{std::sin(heading), -10, std::cos(heading)} * 40.0f,
                                     view * projection);
  EXPECT_NEAR(ahead.x, 0, 1e-4f);
  EXPECT_NEAR(ahead.y, 40 / range, 1e-4f);
}

}  // namespace
