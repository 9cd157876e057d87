// The radar's PPI on the record back end: vessel symbols and course vectors only with a target
// acquired, the target's columns whatever its distance, the closest point of approach with its
// circle under 500 m and its time in seconds or minutes, bearings shown 0 to 359, the off-centred
// picture's range and VRM, head-up turning the vessels; and a target that cannot be measured
// (at the own place, moving with the own vessel, removed from the scene, too far off to count)
// shown with dashes or saturated numbers, never with a NaN in a vertex.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "navigation/naval_radar.h"
#include "support/gps_fixture.h"
#include "support/radar_fixture.h"

namespace {

constexpr float nm = 1852;
constexpr float degree = 0.017453293f;

class RadarDisplay : public radar_test {
 protected:
  void SetUp() override {
    radar_test::SetUp();
    own = &add_vehicle("launch", {0, 0, 0}, 0, 10);
    make_current(own);
    w = open_child();
    ASSERT_NE(w, nullptr);
  }
  naval_radar& radar() { return g_naval_radar_child; }
  // The display drawn once, its update run (rotation by the mode), then drawn again into `seen`.
  void show() {
    draw(w);
    radar().update();
    seen.clear();
    draw(w);
  }
  // Where the display puts a point dx, dz metres east and north of the own position.
  std::array<float, 2> screen(float dx, float dz) const {
    const naval_radar& r = g_naval_radar_child;
    const float W = r.ppi_right - r.ppi_left, H = r.ppi_top - r.ppi_bottom;
    const float kx = r.radius_factor * W / (r.range_nm * nm), ky = r.radius_factor * H / (r.range_nm * nm);
    const float cx = r.ppi_centre_x + r.offset_east * kx, cy = r.ppi_centre_y + r.offset_north * ky + r.centre_lift * H;
    const float c = std::cos(r.rotation), s = std::sin(r.rotation);
    return {cx + (dx * c - dz * s) * kx, cy + (dz * c + dx * s) * ky};
  }
  // A white symbol (box or circle) centred on the point.
  bool symbol_at(const std::array<float, 2>& p) const {
    for (const drawn_shape& s : seen.shapes) {
      if (s.vertices.size() < 4 || s.vertices[0].color != 0xFFFFFFFFu) continue;
      float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
      for (const color_vertex& v : s.vertices) {
        x1 = std::min(x1, v.x), y1 = std::min(y1, v.y), x2 = std::max(x2, v.x), y2 = std::max(y2, v.y);
      }
      if (x2 - x1 < 0.05f && std::fabs(0.5f * (x1 + x2) - p[0]) < 1e-3f && std::fabs(0.5f * (y1 + y2) - p[1]) < 1e-3f)
        return true;
    }
    return false;
  }
  // A white line leaving the point: a course vector.
  bool vector_from(const std::array<float, 2>& p) const {
    for (const auto& l : seen.lines(0xFFFFFFFFu))
      if (std::fabs(l[0] - p[0]) < 1e-4f && std::fabs(l[1] - p[1]) < 1e-4f) return true;
    return false;
  }
  // Every vertex drawn is a number.
  bool all_finite() const {
    for (const drawn_shape& s : seen.shapes)
      for (const color_vertex& v : s.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    for (const drawn_text& t : seen.texts)
      if (t.text.find("nan") != std::string::npos || t.text.find("inf") != std::string::npos) return false;
    return true;
  }

  vehicle* own = nullptr;
  gui_window* w = nullptr;
  overlay_record seen;
};

TEST_F(RadarDisplay, VesselsAndTheirVectorsShowOnlyWithATargetAcquired) {
  add_vehicle("ship", {0, 0, 900}, 3.1415926f, 5);
  add_vehicle("far", {0, 0, 3000});  // beyond the 1 NM range
  const struct {
    int target;
    bool symbols;
  } cases[] = {{0, false}, {2, true}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    radar().target = c.target;
    show();
    EXPECT_EQ(symbol_at(screen(0, 900)), c.symbols);
    EXPECT_EQ(vector_from(screen(0, 900)), c.symbols);
    EXPECT_EQ(symbol_at(screen(0, 0)), c.symbols) << "the own vessel included";
    EXPECT_EQ(vector_from(screen(0, 0)), c.symbols);
    EXPECT_FALSE(symbol_at(screen(0, 3000))) << "out of range: no symbol";
    EXPECT_EQ(seen.has("TARGET"), c.target != 0);
  }
  // The far target fills its columns without a symbol.
  EXPECT_TRUE(seen.has("3. far"));
  EXPECT_TRUE(seen.has("RNG: 1.6 NM"));
  EXPECT_TRUE(seen.has("BRG: 000~"));
}

TEST_F(RadarDisplay, TheClosestPointOfApproachIsShownWithItsCircleUnder500Metres) {
  // The launch runs north at 10 m/s; the still target lies `abeam` metres east of its track,
  // `ahead` metres north, so that its CPA is `abeam` and its TCPA |D| / 10 s.
  const struct {
    float abeam, ahead;
    const char *cpa, *tcpa;
    bool circle;
  } cases[] = {
      {499, 1000, "CPA:  499 M", "TCPA: 111 SC", true},
      {500, 1000, "CPA:  500 M", "TCPA: 111 SC", false},
      {100, 5994.66f, "CPA:  100 M", "TCPA: 599 SC", true},   // |D| = 5995.5
      {100, 6004.67f, "CPA:  100 M", "TCPA: 10 MN", true},    // |D| = 6005.5
      {100, 1e13f, "CPA:  100 M", "TCPA: 2147483647 MN", true},  // saturated, not overflowed
  };
  vehicle& t = add_vehicle("buoy", {0, 0, 0});
  radar().target = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cpa);
    place(t, {c.abeam, 0, c.ahead}, 0);
    show();
    EXPECT_TRUE(seen.has(c.cpa));
    EXPECT_TRUE(seen.has(c.tcpa));
    EXPECT_EQ(!seen.lines(radar().cpa_color).empty(), c.circle);
    EXPECT_TRUE(all_finite());
  }
}

TEST_F(RadarDisplay, ATargetThatCannotBeMeasuredShowsDashes) {
  vehicle& t = add_vehicle("buoy", {0, 0, 500});
  radar().target = 2;
  const struct {
    const char* what;
    vec3 at;
    float speed;
  } cases[] = {
      {"opening", {0, 0, -500}, 0},
      {"at the own place", {0, 0, 0}, 0},
      {"moving with the own vessel", {0, 0, 500}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    place(t, c.at, 0);
    t.speed = c.speed;
    EXPECT_FALSE(radar().compute_cpa(1).has_value());
    show();
    EXPECT_TRUE(seen.has("CPA: --- M"));
    EXPECT_TRUE(seen.has("TCPA: --- SC"));
    EXPECT_TRUE(seen.lines(radar().cpa_color).empty());
    EXPECT_TRUE(all_finite());
  }
  // Without a current vehicle nothing is measured.
  make_current(nullptr);
  EXPECT_FALSE(radar().compute_cpa(1).has_value());
  show();
  EXPECT_TRUE(seen.has("--- NA"));
  EXPECT_TRUE(seen.has("--- KT"));
}

TEST_F(RadarDisplay, ATargetRemovedFromTheSceneIsNoLongerShown) {
  add_vehicle("ship", {0, 0, 900});
  radar().target = 2;
  show();
  ASSERT_TRUE(seen.has("2. ship"));
  // The ship leaves the scene; the radar still names it.
  table_.pop_back();
  show();
  EXPECT_FALSE(seen.has("TARGET"));
  EXPECT_FALSE(symbol_at(screen(0, 900)));
  EXPECT_FALSE(radar().compute_cpa(1).has_value());
  EXPECT_STREQ(radar().target_name(1), "");
  EXPECT_FLOAT_EQ(radar().target_speed(-1), 0);
}

TEST_F(RadarDisplay, BearingsAreShownFrom0To359) {
  vehicle& t = add_vehicle("ship", {0, 0, 0});
  radar().target = 2;
  const struct {
    float bearing_degrees;
    const char* text;
  } cases[] = {{-5.4f, "BRG: 355~"}, {0.4f, "BRG: 000~"}, {90.4f, "BRG: 090~"}, {179.6f, "BRG: 179~"}};
  for (const auto& c : cases) {
    const float a = c.bearing_degrees * degree;
    place(t, {1000 * std::sin(a), 0, 1000 * std::cos(a)}, a);
    show();
    EXPECT_TRUE(seen.has(c.text)) << c.bearing_degrees;
  }
  // EBL at its knob's full turn less a little.
  radar().ebl_on = true;
  radar().ebl_bearing = 359.6f * degree;
  show();
  EXPECT_TRUE(seen.has("EBL 359~"));
}

TEST_F(RadarDisplay, OffCentringWidensTheRangeAndTheVrm) {
  naval_radar& r = radar();
  r.vrm_on = true;
  r.vrm_nm = 0.5f;
  r.rings_on = true;
  show();
  EXPECT_TRUE(seen.has("RANGE: 1.00 NM"));
  EXPECT_TRUE(seen.has("VRM 0.50 NM"));
  EXPECT_FALSE(seen.has("OFF-C"));
  const std::size_t dim_rings = seen.lines(r.dim_color).size();

  r.offset_east = 0.5f * nm;
  show();
  EXPECT_TRUE(seen.has("RANGE: 1.50 NM"));
  EXPECT_TRUE(seen.has("VRM 0.75 NM"));
  EXPECT_TRUE(seen.has("OFF-C"));
  // The centre cross sits at the PPI's centre, the own point half the range east of it.
  const std::array<float, 2> centre = screen(-0.5f * nm, 0);
  EXPECT_NEAR(centre[0], r.ppi_centre_x, 1e-5f);
  EXPECT_TRUE(vector_from({centre[0] - 0.03f, centre[1]}));
  // Rings out to 1.5 the range: 7 rings of 0.2 NM instead of 5 (36 segments each).
  EXPECT_EQ(seen.lines(r.dim_color).size(), dim_rings + 2 * 36);
}

TEST_F(RadarDisplay, HeadUpTurnsTheVesselsAndBearingsButNotTheScale) {
  place(*own, {0, 0, 0}, 90 * degree);  // heading east
  add_vehicle("ship", {900, 0, 0});     // dead ahead
  naval_radar& r = radar();
  r.target = 2;
  const struct {
    int mode;
    std::array<float, 2> ship;  // where it shows, in metres east and north on an unturned display
    const char* bearing;
  } cases[] = {{radar_north_up, {900, 0}, "BRG: 090~"}, {radar_head_up, {0, 900}, "BRG: 000~"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    r.mode = c.mode;
    show();
    const float rotation = r.rotation;
    r.rotation = 0;
    const std::array<float, 2> expected = screen(c.ship[0], c.ship[1]);
    r.rotation = rotation;
    EXPECT_TRUE(symbol_at(expected));
    EXPECT_TRUE(seen.has(c.bearing));
    EXPECT_FLOAT_EQ(r.scale_rotation, 0);
  }
}

}  // namespace
