// The GPS pages on the record back end, read through the texts and shapes the overlay was asked
// to draw: the value formats and rows, the compass card, the time to go and the arrival time,
// the Goto list with its scrolling, the Mark and Menu lists, and the map's route, track, cursor,
// header and scale bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gui/draw_2d.h"
#include "navigation/gps_unit.h"
#include "support/gps_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr float pi = 3.1415927f;

class GpsPages : public gps_test {
 protected:
  void SetUp() override {
    gps_test::SetUp();
    u.lay_out(1);  // the display 0.99 wide, as a cockpit window's
    // Apart from the black of the title bar's bevel.
    u.text_color = 0xFF202020;
    g_scene_proxie.time_of_day = 13.5f;
    g_scene_proxie.date_value = 5 * 24 + 3;  // in 2010
  }
  void draw(int page) {
    rec.clear();
    u.page = page;
    u.draw_page(g_draw_2d);
  }
  // The row y of a value text: the first row 0.15 below the top, each next 0.2 lower.
  float row(int i) const { return u.top - 0.15f - 0.2f * static_cast<float>(i - 1); }
  float kx() const { return 0.75f * u.zoom * (u.right - u.left) / 360; }
  float ky() const { return u.zoom * (u.top - u.bottom) / 360; }

  gps_unit u;
  overlay_record rec;
};

TEST_F(GpsPages, ThePositionPageShowsTheFixInItsRows) {
  u.latitude = -33.5f;
  u.longitude = 40.0625f;
  u.speed = 10 / 1.945f;
  u.heading = pi / 2;
  u.trip = 2.5f * 1852;
  u.position.y = 10;
  g_scene_proxie.origin_y = 20;
  draw(page_position);
  const struct {
    const char* text;
    int row;
    bool right_half, across;
  } cases[] = {
      {"33:30.000S", 1, false, false}, {"40:03.750E", 1, true, false},  {"SPD 10.0 kt", 2, false, false},
      {"ELEV 98 ft", 2, true, false},  {"13:30:00", 3, false, false},   {"HDG 90.0~", 4, false, false},
      {"BRG --- ~", 4, true, false},   {"DST --- nm", 5, false, true},  {"TRIP  2.50 nm", 6, false, true},
  };
  for (const auto& c : cases) {
    const drawn_text* t = rec.find(c.text);
    ASSERT_NE(t, nullptr) << c.text;
    EXPECT_NEAR(t->y1, row(c.row), 1e-5) << c.text;
    EXPECT_NEAR(t->y2, row(c.row) + 0.08f, 1e-5) << c.text;
    EXPECT_NEAR(t->x1, c.right_half ? u.centre_x : u.left, 1e-6) << c.text;
    EXPECT_NEAR(t->x2, c.right_half || c.across ? u.right : u.centre_x, 1e-6) << c.text;
    EXPECT_EQ(t->kind, 3) << c.text;
    EXPECT_EQ(t->colour, u.text_color) << c.text;
  }
  // The date of 2010 beside the time, in the C locale's form.
  const drawn_text* time = rec.find("13:30:00");
  ASSERT_NE(time, nullptr);
  const auto date = std::find_if(rec.texts.begin(), rec.texts.end(), [&](const drawn_text& t) {
    return t.y1 == time->y1 && t.x1 == u.centre_x;
  });
  ASSERT_NE(date, rec.texts.end());
  EXPECT_EQ(date->text.size(), 8u);
  EXPECT_EQ(date->text.substr(5), "/10") << date->text;
  ASSERT_NE(rec.find("Position"), nullptr);
  EXPECT_EQ(rec.lines(u.text_color).size(), 5u) << "four rows and the middle";
}

TEST_F(GpsPages, WithAGotoTheBearingAndDistanceAreShown) {
  set_route({{0, 0.01f}});
  u.goto_index = 1;
  u.goto_bearing = -pi / 4;
  u.goto_distance = 1852 * 1.25f;
  draw(page_position);
  EXPECT_TRUE(rec.has("BRG 315.0~"));
  EXPECT_TRUE(rec.has("DST  1.25 nm"));
  draw(page_compass);
  EXPECT_TRUE(rec.has("BRG 315.0~"));
  EXPECT_TRUE(rec.has("DST  1.25 nm"));
}

TEST_F(GpsPages, TheCompassCardTurnsWithTheCourse) {
  const float cy = u.bottom + 0.4f;  // the card's centre
  const struct {
    float heading;
    float nx, ny;  // where "N" stands
  } cases[] = {{0, u.centre_x, cy + 0.18666667f}, {pi / 2, u.centre_x - 0.14f, cy}, {pi, u.centre_x, cy - 0.18666667f}};
  for (const auto& c : cases) {
    u.heading = c.heading;
    draw(page_compass);
    const drawn_text* n = rec.find("N");
    ASSERT_NE(n, nullptr) << c.heading;
    EXPECT_NEAR(0.5f * (n->x1 + n->x2), c.nx, 1e-5) << c.heading;
    EXPECT_NEAR(0.5f * (n->y1 + n->y2), c.ny, 1e-5) << c.heading;
    EXPECT_EQ(n->kind, 4);
  }
  // The lubber line, 37 ticks, the ring between them and the cross without a goto; then the
  // page's three grid lines.
  EXPECT_EQ(rec.lines(u.text_color).size(), 1u + 37 + 36 + 2 + 3);
  EXPECT_TRUE(rec.fills(u.title_color).size() == 1) << "only the title bar";
}

TEST_F(GpsPages, TheCompassShowsTheGotosLetterOnItsBearing) {
  set_route({{0, 0.01f}, {0.01f, 0}});
  u.goto_index = 2;
  u.heading = 0;
  u.goto_bearing = pi / 2;  // east: to the right of the card
  draw(page_compass);
  const auto boxes = rec.fills(u.title_color);
  ASSERT_EQ(boxes.size(), 2u) << "the title bar and the letter's box";
  const auto& b = boxes[1];
  EXPECT_NEAR(0.5f * (b[0] + b[2]), u.centre_x + 0.26f, 1e-5);
  EXPECT_NEAR(0.5f * (b[1] + b[3]), u.bottom + 0.4f, 1e-5);
  EXPECT_NEAR(b[2] - b[0], 0.05f, 1e-5);
  EXPECT_TRUE(rec.has("B"));
  EXPECT_EQ(rec.lines(u.text_color).size(), 1u + 37 + 36 + 3) << "no cross";
}

TEST_F(GpsPages, TheTimePageGivesTheTimeToGoAndTheArrival) {
  set_route({{0, 0.01f}});
  const struct {
    float distance, speed, time_of_day;
    const char* ttg;
    const char* eta;
  } cases[] = {
      {54000, 10, 23.25f, "TTG   01:30:00", "ETA   00:45:00"},  // past midnight
      {5, 0, 12, "TTG   05:00:00", "ETA   17:00:00"},  // standing still: a metre an hour
      {3600, 1, 8, "TTG   01:00:00", "ETA   09:00:00"},
  };
  for (const auto& c : cases) {
    u.goto_index = 1;
    u.goto_distance = c.distance;
    u.speed = c.speed;
    u.leg_time = 100;
    u.total_time = 3725;
    g_scene_proxie.time_of_day = c.time_of_day;
    draw(page_time);
    EXPECT_TRUE(rec.has(c.ttg)) << c.ttg;
    EXPECT_TRUE(rec.has(c.eta)) << c.eta;
    EXPECT_TRUE(rec.has("ELAPSE   00:01:40"));
    EXPECT_TRUE(rec.has("TOTAL   01:02:05"));
  }
  // The bearing pointer at the end of the distance row.
  EXPECT_FALSE(rec.fills(0xFFFF0000).empty());
  u.goto_index = 0;
  draw(page_time);
  for (const char* t : {"TTG   --:--:--", "ETA   --:--:--", "ELAPSE   --:--:--", "TOTAL   01:02:05", "DST --- nm"})
    EXPECT_TRUE(rec.has(t)) << t;
  EXPECT_TRUE(rec.fills(0xFFFF0000).empty());
}

TEST_F(GpsPages, AnEmptyRouteListsOnlyTheManOverboardRow) {
  u.cursor = 5;
  draw(page_goto);
  EXPECT_EQ(u.cursor, 0) << "held on the route";
  std::vector<std::string> rows;
  for (const drawn_text& t : rec.texts)
    if (t.kind == 4) rows.push_back(t.text);
  EXPECT_EQ(rows, (std::vector<std::string>{"MOB"}));
  EXPECT_EQ(rec.find("MOB")->colour, 0xFFFFFFFFu) << "highlighted";
  const auto boxes = rec.fills(u.highlight_color);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0][3] - boxes[0][1], 0.15f, 1e-6);
}

TEST_F(GpsPages, TheGotoListScrollsToKeepTheCursorOnTheDisplay) {
  for (int i = 0; i < 20; ++i) g_scene_proxie.route_east[i] = 0.001f * static_cast<float>(i);
  g_scene_proxie.route_count = 20;
  u.cursor = 20;
  draw(page_goto);
  const drawn_text* last = rec.find("WPT T");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->colour, 0xFFFFFFFFu);
  // The cursor's row is the lowest, just above the display's bottom.
  EXPECT_NEAR(last->y1, u.bottom + 0.01f + 0.03f, 1e-5);
  const auto boxes = rec.fills(u.highlight_color);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NEAR(boxes[0][1], u.bottom + 0.01f, 1e-5);
  EXPECT_FALSE(rec.has("MOB")) << "scrolled away";
  const drawn_text* above = rec.find("WPT S");
  ASSERT_NE(above, nullptr);
  EXPECT_NEAR(above->y1 - last->y1, 0.15f, 1e-5);
  for (const drawn_text& t : rec.texts)
    if (t.kind == 4) {
      EXPECT_GE(t.y1 - 0.03f, u.bottom - 1e-5) << t.text;
      EXPECT_LE(t.y1 - 0.03f, u.top + 1e-5) << t.text;
    }
}

// The highlight covers its row exactly, on the main screen's larger displays and on a cockpit's
// small one, whichever row the cursor is on.
TEST_F(GpsPages, TheGotoHighlightIsAsHighAsItsRowAtEveryScale) {
  set_route({{0, 0.01f}, {0, 0.02f}, {0, 0.03f}});
  for (const float scale : {0.75f, 1.0f, 1.6f, 2.13f})
    for (int cursor : {0, 2}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << ", row " << cursor);
      u.lay_out(scale);
      u.cursor = cursor;
      draw(page_goto);
      const auto boxes = rec.fills(u.highlight_color);
      ASSERT_EQ(boxes.size(), 1u);
      const drawn_text* row = rec.find(cursor == 0 ? "MOB" : "WPT B");
      ASSERT_NE(row, nullptr);
      const float row_bottom = row->y1 - 0.03f * scale;  // list texts stand 0.03 s above their row
      EXPECT_NEAR(boxes[0][1], row_bottom, 1e-5);
      EXPECT_NEAR(boxes[0][3], row_bottom + 0.15f * scale, 1e-5) << "up to the row above";
    }
}

TEST_F(GpsPages, TheMarkPageNamesTheNextLetterAndShowsTheFixNotTheCursor) {
  set_route({{0, 0.01f}, {0, 0.02f}});
  u.latitude = 12.5625f;
  u.pan_north = 1;
  draw(page_mark);
  EXPECT_TRUE(rec.has("WPT C"));
  EXPECT_TRUE(rec.has("12:33.750N"));
  EXPECT_TRUE(rec.has("13:30:00"));
}

TEST_F(GpsPages, TheMenuHoldsItsCursorOnItsRows) {
  u.cursor = 9;
  draw(page_menu);
  EXPECT_EQ(u.cursor, 6);
  const drawn_text* all = rec.find("CLEAR ALL");
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->colour, 0xFFFFFFFFu);
  EXPECT_EQ(rec.find("CLEAR GOTO")->colour, u.text_color);
  EXPECT_NEAR(all->y1, u.top - 0.15f * 7 + 0.03f, 1e-5);
}

TEST_F(GpsPages, TheScaleBarTakesTheLongestStepUnderFourTenths) {
  const struct {
    float zoom, latitude;
    const char* label;
    float miles;
  } cases[] = {
      // 0.75 x 4096 x 0.99 / 360 = 8.448 units a degree, 0.1408 a mile: 2 miles, 0.28 units.
      {4096, 0, "2 NM", 2},
      // At 89.9 degrees the cosine is held at 0.01: 2 miles, not the 0.2 the true one gives.
      {0.09f * 360 / (0.75f * 0.99f), 89.9f, "2 NM", 2},
      {4096 * 64, 0, "0.1 NM", 0.1f},
      {40, 0, "200 NM", 200},
  };
  for (const auto& c : cases) {
    u.zoom = c.zoom;
    u.latitude = c.latitude;
    draw(page_map_north_up);
    const float per_mile = kx() / (60 * std::max(0.01f, std::cos(c.latitude * pi / 180)));
    const drawn_text* label = rec.find(c.label);
    ASSERT_NE(label, nullptr) << c.label;
    EXPECT_NEAR(label->x2 - label->x1, c.miles * per_mile, 1e-4) << c.label;
    const auto lines = rec.lines(u.text_color);
    const bool bar = std::any_of(lines.begin(), lines.end(), [&](const std::array<float, 4>& l) {
      return std::fabs(l[0] - (u.left + 0.05f)) < 1e-5f && std::fabs(l[1] - (u.bottom + 0.05f)) < 1e-5f &&
             std::fabs(l[2] - l[0] - c.miles * per_mile) < 1e-4f && l[3] == l[1];
    });
    EXPECT_TRUE(bar) << c.label;
  }
}

TEST_F(GpsPages, TheMapDrawsTheRouteTrackAndCursorWhereTheirDegreesAre) {
  set_route({{0.01f, 0.02f}, {0.012f, 0.021f}});
  u.longitude = 0.011f;
  u.latitude = 0.02f;
  u.goto_index = 2;
  u.goto_bearing = -pi / 4 - 0.01f;  // -45.6 degrees: whole degrees cut towards 0, then 360 added
  u.goto_distance = 926;
  u.track_count = 3;
  draw(page_map_north_up);
  const auto boxes = rec.fills(u.title_color);
  ASSERT_EQ(boxes.size(), 2u);
  const float xs[] = {0.01f, 0.012f}, ys[] = {0.02f, 0.021f};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(0.5f * (boxes[i][0] + boxes[i][2]), u.centre_x + (xs[i] - u.longitude) * kx(), 1e-4) << i;
    EXPECT_NEAR(0.5f * (boxes[i][1] + boxes[i][3]), u.centre_y + (ys[i] - u.latitude) * ky(), 1e-4) << i;
  }
  EXPECT_TRUE(rec.has("A") && rec.has("B"));
  EXPECT_EQ(rec.lines(u.route_color).size(), 1u);
  ASSERT_EQ(rec.lines(u.goto_color).size(), 1u);
  EXPECT_NEAR(rec.lines(u.goto_color)[0][0], u.centre_x, 1e-6) << "from the own position";
  // The track as one strip of its points, and the cursor in the track's colour.
  const auto strip = std::find_if(rec.shapes.begin(), rec.shapes.end(),
                                  [](const drawn_shape& s) { return s.type == gfx::primitive::line_strip; });
  ASSERT_NE(strip, rec.shapes.end());
  EXPECT_EQ(strip->vertices.size(), 4u);
  EXPECT_EQ(rec.lines(u.track_color).size(), 2u) << "the cursor's cross";
  EXPECT_TRUE(rec.has("BRG 315.0~    DST  0.50 nm    NORTH UP"));
  // Panned, the cross takes the text colour and the own position moves off the middle.
  u.pan_east = 0.001f;
  draw(page_map_head_up);
  EXPECT_TRUE(rec.lines(u.track_color).empty());
  EXPECT_NEAR(rec.lines(u.goto_color)[0][0], u.centre_x - 0.001f * kx(), 1e-6);
  EXPECT_TRUE(rec.has("BRG 315.0~    DST  0.50 nm    HEAD_UP"));
  u.goto_index = 0;
  draw(page_map_north_up);
  EXPECT_TRUE(rec.has("BRG --- ~    DST-- - nm    NORTH UP"));
  EXPECT_TRUE(rec.lines(u.goto_color).empty());
}

TEST_F(GpsPages, TheMapShowsOnlyTheScenerysPointsNearTheCursor) {
  const std::array<float, 3> locations[] = {{0.001f, 0.001f, 0}, {0.5f, 0.001f, 0}};
  g_nav_scene.tables = [&] {
    nav_tables t;
    t.locations = locations;
    return t;
  };
  draw(page_map_north_up);
  int yellow_rects = 0;
  for (const drawn_shape& s : rec.shapes)
    yellow_rects += s.type == gfx::primitive::line_strip && s.vertices[0].color == 0xFFFFFF00u;
  EXPECT_EQ(yellow_rects, 1) << "half a view from the cursor at the most";
}

TEST_F(GpsPages, TheHeadUpMapTurnsByTheVehiclesHeading) {
  vehicle& v = make_current_vehicle();
  v.heading = pi / 2;
  draw(page_map_head_up);
  EXPECT_FLOAT_EQ(u.map_rotation, pi / 2);
  draw(page_map_north_up);
  EXPECT_FLOAT_EQ(u.map_rotation, pi / 2) << "kept for the arrows";
}

}  // namespace
