// The chart's 2D layers as the overlay is asked to draw them (record back end): what each mode
// shows of beacons, runways and navaids, the scale bar's lengths, object marks in any number,
// a route of one waypoint; and the data panel's read-outs: times to go and arrival times, the
// distance and bearing to the cursor near and far, and the panel without a vehicle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gui/draw_2d.h"
#include "navigation/naval_map.h"
#include "support/chart_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::uint32_t beacon_colour = 0xFF12AB34, runway_strip = 0x80000000, runway_disc = 0x40FFFF00;
constexpr double earth_miles = 6366707.0 / 1852;

class ChartLayers : public chart_test {
 protected:
  // A chart over a place north of the equator, with a beacon, a runway and a VOR near its centre.
  void SetUp() override {
    chart_test::SetUp();
    saved_navaids_ = g_scene_proxie.navaid_count;
    saved_navaid_ = g_scene_proxie.navaids[0];
  }
  void TearDown() override {
    g_scene_proxie.navaid_count = saved_navaids_;
    g_scene_proxie.navaids[0] = saved_navaid_;
    chart_test::TearDown();
  }
  void place_marks(const geo_point& c) {
    beacon_places = {{c.east + 0.001f, c.north}};
    beacon_colors = {beacon_colour};
    beacon_types = {2};
    runways = {{c.east - 0.001f, c.north, 0.5f, 800}};
    navaid& n = g_scene_proxie.navaids[0];
    n = {};
    n.kind = 2;
    std::snprintf(n.name, sizeof n.name, "KST");
    n.east = c.east;
    n.north = c.north + 0.001f;
    g_scene_proxie.navaid_count = 1;
  }
  // The chart's runway table as the window takes it from the scene.
  static void take_runways(naval_map& m, const std::vector<std::array<float, 4>>& from) {
    m.runway_count = static_cast<int>(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) m.runways[i] = {from[i][0], from[i][1], from[i][2], from[i][3]};
  }
  // The number a text of the form "<prefix><number>..." shows.
  static double number_after(const overlay_record& r, const std::string& prefix) {
    for (const drawn_text& t : r.texts)
      if (t.text.rfind(prefix, 0) == 0) return std::atof(t.text.c_str() + prefix.size());
    ADD_FAILURE() << "no text " << prefix;
    return 0;
  }

 private:
  int saved_navaids_ = 0;
  navaid saved_navaid_;
};

TEST_F(ChartLayers, TheMarineChartShowsBeaconsTheTopographicRunwaysAndNavaids) {
  const geo_point c{-40.05f, 35.05f};
  place_marks(c);
  const struct {
    chart_mode mode;
    bool beacons, runways_and_navaids;
  } cases[] = {{chart_mode::marine, true, false},
               {chart_mode::topographic, false, true},
               {chart_mode::with_objects, true, false},
               {chart_mode::photographic, false, true}};
  for (const auto& k : cases) {
    auto m = make_chart(c, 20000);
    take_runways(*m, runways);
    m->set_mode(k.mode);
    m->grid_in_view = true;
    overlay_record drawn;
    m->draw_layers(g_draw_2d);
    EXPECT_EQ(!drawn.fills(beacon_colour).empty(), k.beacons) << static_cast<int>(k.mode);
    EXPECT_EQ(!drawn.fills(runway_strip).empty(), k.runways_and_navaids) << static_cast<int>(k.mode);
    EXPECT_EQ(!drawn.fills(runway_disc).empty(), k.runways_and_navaids);
    EXPECT_EQ(drawn.has("KST"), k.runways_and_navaids);
  }
}

TEST_F(ChartLayers, TheScaleBarTakesTheLongestLengthThatFitsAndNoneWhenATenthOfAMileIsTooLong) {
  const struct {
    float units_per_mile, miles;
  } cases[] = {{1e-5f, 2000}, {0.001f, 200}, {1, 0.2f}, {10, 0.1f}, {15, 0}, {1000, 0}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(scale_bar_miles(c.units_per_mile), c.miles) << c.units_per_mile;

  // At the equator the pad's 1.18 units cover zoom x 1.18 / 21600 units a mile.
  auto far_out = make_chart({0, 0}, 1);
  overlay_record drawn;
  far_out->draw_layers(g_draw_2d);
  EXPECT_TRUE(drawn.has("2000 nm"));
  EXPECT_TRUE(drawn.has("Wind 9.7")) << "5 m/s";
  drawn.clear();
  auto far_in = make_chart({0, 0}, 1000000);
  far_in->draw_layers(g_draw_2d);
  for (const drawn_text& t : drawn.texts) EXPECT_EQ(t.text.find(" nm"), std::string::npos) << t.text;
}

TEST_F(ChartLayers, ObjectMarksOfAnyNumberAreDrawnInListsOfTheScratchSize) {
  const geo_point c{-40.05f, 35.05f};
  // 300 objects added since the load (a cross, four points each) and 100 from the files.
  for (int i = 0; i < 300; ++i) objects.push_back({c.east + 0.00001f * static_cast<float>(i), c.north, false});
  for (int i = 0; i < 100; ++i) objects.push_back({c.east, c.north + 0.00001f * static_cast<float>(i), true});
  g_scene_proxie.scenery_loaded = true;
  auto m = make_chart(c, 20000);
  m->set_mode(chart_mode::with_objects);
  m->grid_in_view = true;
  overlay_record drawn;
  m->draw_object_marks(g_draw_2d);
  std::size_t red = 0, foot = 0, lists = 0;
  for (const drawn_shape& s : drawn.shapes) {
    ASSERT_EQ(s.type, gfx::primitive::line_list);
    EXPECT_LE(s.vertices.size(), 1020u);
    ++lists;
    for (const color_vertex& v : s.vertices) {
      red += v.color == 0xFFFF0000;
      foot += v.color == 0x00FFFF00;
    }
  }
  EXPECT_EQ(red, 300u * 4);
  EXPECT_EQ(foot, 100u) << "one short line each, fading in from its foot";
  EXPECT_EQ(lists, 2u) << "drawn and refilled once it held more than 1016 points";

  // Not in the marine chart.
  m->set_mode(chart_mode::marine);
  drawn.clear();
  m->draw_object_marks(g_draw_2d);
  EXPECT_TRUE(drawn.shapes.empty());
}

TEST_F(ChartLayers, ARouteOfOneWaypointHasItsBoxAndLetterButNoLine) {
  const geo_point c{-40.05f, 35.05f};
  vehicle& v = add_vehicle(c.east, c.north);
  v.wpt_count = 1;
  v.wpt_east[0] = c.east + 0.002f;
  v.wpt_north[0] = c.north;
  auto m = make_chart(c, 20000);
  overlay_record drawn;
  m->draw_routes(g_draw_2d);
  EXPECT_TRUE(drawn.lines(0xFF0000FF).empty());
  for (const drawn_shape& s : drawn.shapes) EXPECT_NE(s.type, gfx::primitive::line_strip);
  const auto boxes = drawn.fills(0x800080FF);
  ASSERT_EQ(boxes.size(), 1u);
  const window_point p = m->geo_to_window(v.wpt_east[0], v.wpt_north[0]);
  EXPECT_NEAR(0.5f * (boxes[0][0] + boxes[0][2]), p.x, 1e-4f);
  EXPECT_NEAR(boxes[0][3] - boxes[0][1], 0.05f, 1e-4f);
  EXPECT_TRUE(drawn.has("A"));

  // A second waypoint: the leg is drawn.
  v.wpt_count = 2;
  v.wpt_east[1] = c.east;
  v.wpt_north[1] = c.north + 0.002f;
  drawn.clear();
  m->draw_routes(g_draw_2d);
  bool strip = false;
  for (const drawn_shape& s : drawn.shapes) strip |= s.type == gfx::primitive::line_strip && s.vertices.size() == 2;
  EXPECT_TRUE(strip);
}

TEST_F(ChartLayers, TheDataPanelTimesTheLegWithItsFloorAndPastMidnight) {
  vehicle& v = make_current_vehicle();
  table.push_back(&v);
  v.wpt_count = 1;
  v.wpt_index = 1;
  v.wpt_course = 0;  // north
  const struct {
    const char* what;
    float time_of_day, distance, velocity_north;
    const char* ttg;  // null: no time to go nor arrival
    const char* eta;
  } cases[] = {
      {"half an hour", 10, 9000, 5, "TTG 00:30:00", "ETA 10:30:00"},
      {"a metre an hour at the least", 10, 3, 1e-5f, "TTG 03:00:00", "ETA 13:00:00"},
      {"past midnight", 23, 36000, 5, "TTG 02:00:00", "ETA 01:00:00"},
      {"moving away", 10, 9000, -5, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    g_scene_proxie.time_of_day = c.time_of_day;
    v.wpt_distance = c.distance;
    v.velocity = {0, 0.7f, c.velocity_north};  // a heave makes no way over the ground
    auto m = make_chart({0, 0}, 1024);
    overlay_record drawn;
    m->draw_data_panel(g_draw_2d);
    EXPECT_TRUE(drawn.has("TO WP A")) << c.what;
    if (c.ttg) {
      EXPECT_TRUE(drawn.has(c.ttg)) << c.what;
      EXPECT_TRUE(drawn.has(c.eta)) << c.what;
    } else {
      for (const drawn_text& t : drawn.texts) {
        EXPECT_NE(t.text.rfind("TTG", 0), 0u) << c.what;
        EXPECT_NE(t.text.rfind("ETA", 0), 0u) << c.what;
      }
    }
  }
}

TEST_F(ChartLayers, DistanceToTheCursorIsTheGreatCircleBeyondSixtyMilesAndTheBearingStaysFlat) {
  const struct {
    const char* what;
    geo_point camera, cursor;
    bool great_circle, apart;  // apart: the flat distance is off by more than the text shows
  } cases[] = {
      {"near, on the equator", {0, 0}, {0.5f, 0.3f}, false, false},
      {"far, on the equator", {0, 0}, {1.5f, 1.2f}, true, false},
      {"far, in the north", {0, 60}, {4, 61.2f}, true, true},
      {"far, in the south west", {-40, -35}, {-43, -37.1f}, true, true},
  };
  for (const auto& c : cases) {
    place_camera(c.camera.east * 111120, 10, c.camera.north * 111120);
    // Without a window the pad's cursor stands at its centre: the chart's centre is the cursor.
    auto m = make_chart(c.cursor, 360);
    overlay_record drawn;
    m->draw_data_panel(g_draw_2d);
    const double dx = std::cos(c.camera.north * 0.017453292519943295) * (c.cursor.east - c.camera.east);
    const double dy = c.cursor.north - c.camera.north;
    double expected = 60 * std::hypot(dx, dy);
    if (c.great_circle) {
      // The haversine form, on the same sphere.
      const double r = 0.017453292519943295, p1 = c.camera.north * r, p2 = c.cursor.north * r;
      const double a = std::pow(std::sin((p2 - p1) / 2), 2) +
                       std::cos(p1) * std::cos(p2) * std::pow(std::sin((c.cursor.east - c.camera.east) * r / 2), 2);
      expected = earth_miles * 2 * std::asin(std::sqrt(a));
      EXPECT_GT(60 * std::hypot(dx, dy), 60) << c.what;
      if (c.apart) {
        EXPECT_GT(std::fabs(60 * std::hypot(dx, dy) - expected), 0.5) << c.what;
      }
    }
    EXPECT_NEAR(number_after(drawn, "DIST "), expected, 0.06) << c.what;
    double flat_bearing = std::atan2(dx, dy) * 57.29578;
    if (flat_bearing < 0) flat_bearing += 360;
    char brg[16];
    std::snprintf(brg, sizeof brg, "BRG %03d~", static_cast<int>(flat_bearing));
    EXPECT_TRUE(drawn.has(brg)) << c.what << " " << brg;
  }
  // The same place twice, where rounding may carry the cosine past 1: no distance, not "nan".
  for (float north : {0.0f, 12.3f, 47.321f, -63.7f, 89.9f})
    EXPECT_EQ(great_circle_miles({13.4f, north}, {13.4f, north}), 0) << north;
}

TEST_F(ChartLayers, WithoutAVehicleThePanelShowsTimesPlacesDistanceAndBearing) {
  auto m = make_chart({0.25f, 0.2f}, 1024);
  overlay_record drawn;
  m->draw_data_panel(g_draw_2d);
  for (const char* shown : {"LOCAL TIME", "UTC TIME", "CURSOR", "00:00.000N", "00:12.000N", "00:15.000E", "BRG 051~"})
    EXPECT_TRUE(drawn.has(shown)) << shown;
  for (const drawn_text& t : drawn.texts)
    for (const char* vessel : {"HDG", "SPD", "SOG", "COG", "DPT", "TO WP", "AP "})
      EXPECT_NE(t.text.rfind(vessel, 0), 0u) << t.text;
  // The lines fall from the pad's top by one step each, in bold black.
  const drawn_text* first = drawn.find("LOCAL TIME");
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(first->y1, 0.78f - 0.06f);
  EXPECT_FLOAT_EQ(first->x1, 0.4f + 0.03f);
  EXPECT_EQ(first->colour, 0xFF000000u);
  EXPECT_FLOAT_EQ(drawn.find("UTC TIME")->y1, 0.78f - 0.06f * 3);
}

}  // namespace
