// The chart plotter's object: its state at construction, the view's transforms and zoom steps,
// the sampling of an elevation grid (two triangles a cell, the outside value on and beyond the
// edges), the elevation range of a box, the display modes' flags, and the readers of a scenery's
// list files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "navigation/chart_view.h"
#include "navigation/naval_map.h"
#include "support/temp_tree.h"

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr double radians_per_degree = 0.017453292519943295;

// A grid of R rows and K columns over a box, its values given row by row from the south.
struct test_grid {
  int rows, cols;
  float left, right, lower, upper, outside;
  std::vector<std::int16_t> values;

  // The result points into this grid's own values, so the grid has to outlive it and values must
  // not be resized while it is in use.
  elevation_grid view() const { return {values.data(), rows, cols, left, right, lower, upper, outside}; }
  std::int16_t& at(int row, int col) { return values[static_cast<std::size_t>(row) * cols + col]; }
  // The place of a fractional row and column, the sampling's formulas turned around.
  void place(double row, double col, float& north, float& east) const {
    // Columns narrow towards the middle column by the cosine of the latitude, so the column's
    // distance from the middle is divided by that cosine. In the corner grid, row 4.75 gives
    // 35.0475 north with cosine 0.8187; column 6.25 becomes 1.25 / 0.8187 + 5 = 6.527, which is
    // -40.0347 east. North has to be worked out first, since the cosine depends on it.
    const double half = cols / 2;
    const double n = lower + row * (upper - lower) / rows;
    const double k = (col - half) / std::cos(n * radians_per_degree) + half;
    north = static_cast<float>(n);
    east = static_cast<float>(left + k * (right - left) / cols);
  }
};

// Ten rows and columns over a box at 35 north, every value 0 but the four corners of cell (4, 6).
test_grid corner_grid() {
  // Ten cells over 0.1 degree make each cell 0.01 degree high. The outside value of -90 differs
  // from the zeros and the four corners, so a sample that fell outside can't pass for one taken
  // from the grid.
  test_grid g{10, 10, -40.1f, -40.0f, 35.0f, 35.1f, -90, std::vector<std::int16_t>(100, 0)};
  g.at(4, 6) = 10;   // g00
  g.at(4, 7) = 30;   // g01
  g.at(5, 6) = 50;   // g10
  g.at(5, 7) = 110;  // g11
  return g;
}

TEST(NavalMap, StartsAsTheMarineChartWithNothingRead) {
  auto m = std::make_unique<naval_map>();
  EXPECT_EQ(m->contour_color, 0xFFFFFF00u);
  EXPECT_EQ(m->grid_size, 64);
  EXPECT_EQ(m->level_count, 5);
  EXPECT_FLOAT_EQ(m->zoom, 1024);
  EXPECT_FLOAT_EQ(m->base_zoom, 1024);
  EXPECT_FLOAT_EQ(m->window_scale, 1);
  EXPECT_EQ(m->mode(), chart_mode::marine);
  EXPECT_TRUE(m->world_view && m->show_picture && m->picture_dirty && m->show_contours && m->contours_dirty);
  EXPECT_FALSE(m->grid_in_view || m->measure_mode || m->seen_scenery_loaded);
  EXPECT_EQ(m->picture_period, 500);
  EXPECT_EQ(m->location_count + m->title_count + m->runway_count + m->contour_vertex_count, 0);
  EXPECT_EQ(m->window, nullptr);
}

TEST(NavalMap, GridSamplesAreTheCellsTrianglesAndTheOutsideValueOnAndBeyondTheEdges) {
  const test_grid g = corner_grid();
  const struct {
    const char* what;
    double row, col;
    float value;
  } cases[] = {
      // Below the diagonal (fr > fc): g00 + (g11 - g10) fc + (g10 - g00) fr.
      {"lower triangle", 4.75, 6.25, 10 + 60 * 0.25f + 40 * 0.75f},
      // Above it (fr < fc): g00 + (g01 - g00) fc + (g11 - g01) fr.
      {"upper triangle", 4.25, 6.75, 10 + 20 * 0.75f + 80 * 0.25f},
      // On it the second formula holds; both agree there.
      {"diagonal", 4.5, 6.5, 10 + 20 * 0.5f + 80 * 0.5f},
      {"cell corner", 4.0, 6.0, 10},
      {"first row", 0.5, 5.5, -90},
      {"first column", 5.5, 0.5, -90},
      {"last row", 9.5, 5.5, -90},
      {"last column", 5.5, 9.5, -90},
      {"row before last, column before last", 8.5, 8.5, 0},
      {"south of the grid", -3, 5, -90},
      {"far east of it", 5, 400, -90},
  };
  // With these corners the two triangles give 55 and 45, and the diagonal gives 60 by either
  // formula, so a swapped triangle shows. The narrowing also counts at the sides: column 9.5 in
  // row 5.5 turns into 10.5 box columns, past the east edge in degrees, while column 8.5 in row
  // 8.5 turns into 9.3 and is still inside.
  for (const auto& c : cases) {
    float north = 0, east = 0;
    g.place(c.row, c.col, north, east);
    // Floats near 40 lie about 0.000004 degree apart, so rounding can shift a place by 0.0002 of a
    // cell. On a slope of 80 a cell that is about 0.015, hence the tolerance.
    EXPECT_NEAR(sample_elevation(g.view(), north, east), c.value, 0.02f) << c.what;
  }
  // A coordinate that isn't finite has to end at the outside value before it can become a row or
  // column index.
  EXPECT_EQ(sample_elevation(g.view(), nan, -40.05f), -90) << "not a number";
  EXPECT_EQ(sample_elevation(g.view(), 35.05f, std::numeric_limits<float>::infinity()), -90);
}

TEST(NavalMap, ADegenerateGridSamplesTheOutsideValueAndHasAnEmptyRange) {
  test_grid g = corner_grid();
  const struct {
    const char* what;
    int rows, cols;
    float right, upper;
  } cases[] = {
      {"equal east and west", 10, 10, -40.1f, 35.1f},
      {"equal south and north", 10, 10, -40.0f, 35.0f},
      {"east before west", 10, 10, -41.0f, 35.1f},
      {"one row", 1, 10, -40.0f, 35.1f},
      {"one column", 10, 1, -40.0f, 35.1f},
  };
  for (const auto& c : cases) {
    elevation_grid v = g.view();
    v.rows = c.rows;
    v.cols = c.cols;
    v.right = c.right;
    v.upper = c.upper;
    EXPECT_EQ(sample_elevation(v, 35.05f, -40.05f), -90) << c.what;
    float low = 0, high = 0;
    // The box encloses the whole undamaged grid, so the empty range comes from the grid's shape
    // and not from a box that misses it. Empty is told by low standing above high, which a caller
    // has to check before using the two as a range.
    elevation_range(v, -40.2f, 34.9f, -39.9f, 35.2f, low, high);
    EXPECT_EQ(low, 1000000) << c.what;
    EXPECT_EQ(high, -1000000) << c.what;
  }
}

TEST(NavalMap, ABoxsRangeTakesTheGridValuesInsideIt) {
  // A flat 5 m grid with one deep and one high value; the box holds the deep one only. Near the
  // equator the columns hardly narrow.
  test_grid g{40, 40, 0, 4, 0, 4, -30, std::vector<std::int16_t>(1600, 5)};
  // Cells are 0.1 degree, so row 10, column 12 lies at about 1.0 north, 1.2 east, and row 30,
  // column 30 at about 3.0 and 3.0. The box from 0.5 to 2.0 therefore takes in the first and
  // leaves out the second.
  g.at(10, 12) = -25;
  g.at(30, 30) = 80;
  const struct {
    const char* what;
    float west, south, east, north, low, high;
  } cases[] = {
      {"around the deep value", 0.5f, 0.5f, 2.0f, 2.0f, -25, 5},
      {"around both", 0.5f, 0.5f, 3.5f, 3.5f, -25, 80},
      {"the whole globe", -1e30f, -1e30f, 1e30f, 1e30f, -25, 80},
      {"west of the grid", -10, 1, -5, 2, 1000000, -1000000},
      {"north of the grid", 1, 10, 2, 12, 1000000, -1000000},
      {"not a number", nan, 1, 2, 2, 1000000, -1000000},
  };
  for (const auto& c : cases) {
    float low = 0, high = 0;
    // The outside value of -30 is lower than any grid value, so a low of -25 for the whole globe
    // shows that it doesn't enter the range. Bounds of 1e30 don't fit an int, so they have to be
    // limited before they can serve as indexes.
    elevation_range(g.view(), c.west, c.south, c.east, c.north, low, high);
    EXPECT_EQ(low, c.low) << c.what;
    EXPECT_EQ(high, c.high) << c.what;
  }
}

TEST(NavalMap, TheViewTurnsDegreesIntoWindowUnitsAndBack) {
  chart_view v;
  v.zoom = 360;
  v.centre = {-40.05f, 35.05f};
  // The arguments are the pad's left, bottom, right and top. The zoom is set beforehand because
  // the scales are computed from it: 360 * 0.75 * 1.2 / 360 = 0.9 units a degree across, and 360 *
  // 1.6 / 360 = 1.6 up.
  v.update_scales(-0.8f, -0.6f, 0.4f, 1.0f);
  EXPECT_FLOAT_EQ(v.scale_x, 360 * 0.75f * 1.2f / 360);
  EXPECT_FLOAT_EQ(v.scale_y, 1.6f);
  EXPECT_FLOAT_EQ(v.pad_centre.x, -0.2f);
  EXPECT_FLOAT_EQ(v.pad_centre.y, 0.2f);
  const window_point c = v.geo_to_window(-40.05f, 35.05f);
  EXPECT_FLOAT_EQ(c.x, -0.2f);
  EXPECT_FLOAT_EQ(c.y, 0.2f);
  const window_point p = v.geo_to_window(-40.0f, 35.0f);
  EXPECT_NEAR(p.x, -0.2f + 0.05f * 0.9f, 1e-4f);
  EXPECT_NEAR(p.y, 0.2f - 0.05f * 1.6f, 1e-4f);
  // The pad's lower-left corner is its cursor's origin.
  const geo_point g = v.pad_to_geo(p.x - v.pad_left(), p.y - v.pad_bottom());
  EXPECT_NEAR(g.east, -40.0f, 1e-5f);
  EXPECT_NEAR(g.north, 35.0f, 1e-5f);
  // Half the pad's size divided by the scale gives the degrees from the centre to an edge: 0.6 /
  // 0.9 = 0.667 to the west and 0.8 / 1.6 = 0.5 to the north.
  const geo_box b = v.view_bounds();
  EXPECT_NEAR(b.west, -40.05f - 0.6f / 0.9f, 1e-4f);
  EXPECT_NEAR(b.north, 35.05f + 0.5f, 1e-4f);
}

TEST(NavalMap, ZoomStepsStayWithinOneAndAMillion) {
  chart_view v;
  v.update_scales(-1, -1, 1, 1);
  v.zoom = 1;
  // A step factor of 1.25 fits these counts: 1.25 to the 61st is about 816000, and one more step
  // would reach 1.02 million, so it is cut to the limit.
  for (int i = 0; i < 61; ++i) v.zoom_in();
  EXPECT_LT(v.zoom, 1000000);
  v.zoom_in();
  EXPECT_FLOAT_EQ(v.zoom, 1000000) << "the 62nd step from 1 stops at the limit";
  v.zoom_in();
  EXPECT_FLOAT_EQ(v.zoom, 1000000);
  EXPECT_FLOAT_EQ(v.scale_y, 2 * 1000000 / 360.0f) << "the scales follow the zoom";
  for (int i = 0; i < 100; ++i) v.zoom_out();
  EXPECT_FLOAT_EQ(v.zoom, 1);
  const struct {
    float extent, zoom;
  } areas[] = {{0.125f, 360}, {1, 360}, {2, 180}, {nan, 360}};
  // The zoom is 360 divided by the extent, with an extent below 1 or not a number counted as 1, so
  // a tiny or unreadable area can't push the zoom beyond 360.
  for (const auto& a : areas) EXPECT_FLOAT_EQ(base_zoom_for(a.extent), a.zoom) << a.extent;
}

TEST(NavalMap, EachModeSetsItsFlags) {
  const struct {
    chart_mode mode;
    bool mode_3d, depth_chart, objects_only_picture, show_objects;
  } cases[] = {
      {chart_mode::photographic, false, false, false, false}, {chart_mode::marine, false, true, true, false},
      {chart_mode::topographic, false, false, true, false},   {chart_mode::with_objects, false, true, true, true},
      {chart_mode::marine_3d, true, true, false, false},
  };
  auto m = std::make_unique<naval_map>();
  for (const auto& c : cases) {
    // Both are cleared for each case so that the check below proves set_mode turned them on. The
    // other flags carry over from the case before, which shows that a mode also clears what it
    // doesn't use: show_objects set by with_objects must be off again in marine_3d.
    m->show_picture = m->show_contours = false;
    m->set_mode(c.mode);
    EXPECT_EQ(m->mode_3d, c.mode_3d);
    EXPECT_EQ(m->depth_chart, c.depth_chart);
    EXPECT_EQ(m->objects_only_picture, c.objects_only_picture);
    EXPECT_EQ(m->show_objects, c.show_objects);
    EXPECT_TRUE(m->show_picture && m->show_contours);
    EXPECT_EQ(m->mode(), c.mode);
  }
}

class ChartLists : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log_ = g_app.log_text;
    // The log starts empty so that log_lines counts what the test's own reads wrote; TearDown puts
    // the earlier text back.
    g_app.log_text.clear();
  }
  void TearDown() override { g_app.log_text = saved_log_; }
  // Counts how often the file's name occurs, so a single message naming the file twice would count
  // as two.
  int log_lines(const std::string& file) const {
    int n = 0;
    for (std::size_t at = g_app.log_text.find(file); at != std::string::npos; at = g_app.log_text.find(file, at + 1))
      ++n;
    return n;
  }
  temp_tree tree;

 private:
  std::string saved_log_;
};

TEST_F(ChartLists, LocationsAndRunwaysSkipBadLinesAndEndAtZeroZero) {
  tree.file("scenery/isle/locations.txt",
            "-40.05 35.05 1.5\r\n"
            "-40.01 nan 0\n"          // not a number
            "-40.01 35.02\n"          // a number missing
            "200 35 0\n"              // off the globe
            "\n"
            "-40.02   35.08   0.25\n"
            "0 0 0\n"
            "-40.03 35.03 0\n");
  chart_location places[8];
  // The last line is valid and would make a third place if reading went on past the zeros. The
  // second entry comes from the sixth line, so skipped lines leave no gap in the table. The path
  // is written with forward slashes and read with backslashes, and both have to reach the same
  // file.
  ASSERT_EQ(read_chart_locations("scenery\\isle\\locations.txt", places), 2);
  EXPECT_FLOAT_EQ(places[0].east, -40.05f);
  EXPECT_FLOAT_EQ(places[0].heading, 1.5f);
  EXPECT_FLOAT_EQ(places[1].north, 35.08f);
  EXPECT_EQ(log_lines("locations.txt"), 1) << "one line for the file: " << g_app.log_text;

  tree.file("scenery/isle/runways.txt",
            "-40.04\t35.04\t0.5\t800\n"
            "-40.04\t35.04\t0.5\t1e30\n"  // a runway longer than any
            "-40.06\t35.09\t-1.0\t1200\n");
  chart_runway strips[8];
  // The negative heading in the third line is accepted; the line before it is dropped for its
  // length alone, and the good one moves up to index 1.
  ASSERT_EQ(read_chart_runways("scenery\\isle\\runways.txt", strips), 2);
  EXPECT_FLOAT_EQ(strips[1].length, 1200);
  EXPECT_EQ(log_lines("runways.txt"), 1);

  EXPECT_EQ(read_chart_runways("scenery\\isle\\missing.txt", strips), 0);
  EXPECT_EQ(log_lines("missing.txt"), 0) << "a missing file leaves its table empty, silently";
}

TEST_F(ChartLists, TheListsHoldWhatTheirTablesHold) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "-40." + std::to_string(i + 10) + " 35.5 0\n";
  tree.file("scenery/isle/locations.txt", text);
  chart_location places[4];
  // The table's length comes from the array itself. Ten good lines meet four places, so reading
  // stops with the fourth line, -40.13, and nothing is written past the end.
  EXPECT_EQ(read_chart_locations("scenery\\isle\\locations.txt", places), 4);
  EXPECT_FLOAT_EQ(places[3].east, -40.13f);
}

TEST_F(ChartLists, TitlesKeepThirtyNineCharactersOfTheirText) {
  const std::string long_name(70, 'k');
  tree.file("scenery/isle/titles.txt",
            "-40.05 35.05    Kestrel Island\r\n"
            "-40.06 35.06 " + long_name + "\n"
            "-40.07 inf Lost\n");
  chart_title_text names[4];
  geo_point places[4];
  // Names and places are filled side by side, so one index serves both. The last line has a usable
  // name, but its infinite latitude drops it from both tables.
  ASSERT_EQ(read_chart_titles("scenery\\isle\\titles.txt", names, places), 2);
  // The spaces before the name and the carriage return after it are dropped, while the space
  // inside it stays.
  EXPECT_STREQ(names[0].data(), "Kestrel Island");
  EXPECT_EQ(std::string(names[1].data()), long_name.substr(0, 39));
  EXPECT_FLOAT_EQ(places[1].north, 35.06f);
  EXPECT_EQ(log_lines("titles.txt"), 1);
}

}  // namespace
