// The beams of the received stations: their geometry as pure functions, and what the drawing
// does on the record device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/d3d_app.h"
#include "panels/navaid_beams.h"
#include "platform/gfx/record_device.h"
#include "support/record_app.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

// Checks the beams drawn for the received radio stations in two layers. The geometry tests call
// station_triangles with a station, its index, its position and a view, and compare the vertices
// it writes with positions worked out by hand. The drawing tests fill the global scene, call
// draw_navaid_beams and read the device log for draw calls and render states. Because that scene
// and g_app are shared, the fixture puts back what it changes after each test.
navaid station(int kind, float heading = 0) {
  navaid n;
  n.kind = kind;
  n.heading = heading;
  return n;
}

// The tolerance of 0.01 absorbs float rounding: a radial of 3.1415927 over 6000 m already leaves
// about 0.0005 m sideways. Colours must match exactly.
void expect_vertex(const color_vertex& v, vec3 p, std::uint32_t colour, const char* what) {
  EXPECT_NEAR(v.x, p.x, 0.01f) << what;
  EXPECT_NEAR(v.y, p.y, 0.01f) << what;
  EXPECT_NEAR(v.z, p.z, 0.01f) << what;
  EXPECT_EQ(v.color, colour) << what;
}

using navaid_beams::faded;
using navaid_beams::opaque;

// Kinds 1, 2 and 3 are matched against the adf, vor and ils index of the view. A station whose
// index belongs to another kind yields no vertices, as does kind 0.
TEST(NavaidBeamGeometry, OnlyTheReceivedStationOfItsKindGetsTriangles) {
  navaid_beams::view in;
  in.adf = 3;
  in.vor = 4;
  in.ils = 5;
  color_vertex v[navaid_beams::vertex_capacity];
  const struct {
    int kind, index, vertices;
  } cases[] = {{1, 3, 3}, {2, 4, 6}, {3, 5, 6}, {1, 4, 0}, {2, 3, 0}, {3, 4, 0}, {0, 3, 0}, {2, -1, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(navaid_beams::station_triangles(station(c.kind), c.index, {0, 0, 0}, in, v), c.vertices)
        << c.kind << " " << c.index;
  // An index of -1 means nothing is received, so it must yield nothing even when the station's
  // index is -1 as well and the two compare equal.
  in.vor = -1;
  EXPECT_EQ(navaid_beams::station_triangles(station(2), -1, {0, 0, 0}, in, v), 0);
}

TEST(NavaidBeamGeometry, TheAdfMarkerStandsOverTheStationFacingTheViewer) {
  navaid_beams::view in;
  in.adf = 0;
  in.camera = {500, 20, 0};
  // The marker's width follows the camera's right vector, here -z. With 200 m to each side of z =
  // 30, the right corner lies at -170 and the left one at 230, both 10000 m above the station's
  // height of 5.
  in.camera_right = {0, 0, -1};
  color_vertex v[navaid_beams::vertex_capacity];
  ASSERT_EQ(navaid_beams::station_triangles(station(1), 0, {10, 5, 30}, in, v), 3);
  expect_vertex(v[0], {10, 5, 30}, opaque, "station");
  expect_vertex(v[1], {10, 10005, -170}, faded, "right top");
  expect_vertex(v[2], {10, 10005, 230}, faded, "left top");
}

// The band runs from the station along the radial towards the camera's side, 50 to 100 m below
// the eye whatever the station's height, 5000 m beyond the camera's distance.
TEST(NavaidBeamGeometry, TheVorBandLiesOnTheCamerasSideOfTheStation) {
  const struct {
    const char* name;
    vec3 camera;
    float radial, reach_z, reach_x;
  } cases[] = {
      {"south of the station, radial north", {0, 200, -1000}, 0, -6000, 0},
      {"north of the station, radial north", {0, 200, 1000}, 0, 6000, 0},
      {"south of the station, radial south", {0, 200, -1000}, 3.1415927f, -6000, 0},
      {"east of the station, radial east", {3000, 200, 0}, 1.5707964f, 0, 8000},
  };
  for (const auto& c : cases) {
    navaid_beams::view in;
    in.vor = 7;
    in.vor_radial = c.radial;
    in.camera = c.camera;
    color_vertex v[navaid_beams::vertex_capacity];
    ASSERT_EQ(navaid_beams::station_triangles(station(2), 7, {0, -40, 0}, in, v), 6) << c.name;
    // The heights come from the eye at 200: 200 - 100 = 100 for the faded edge and 200 - 50 = 150
    // for the opaque one. The station's -40 plays no part.
    const vec3 q0{0, 100, 0}, q1{0, 150, 0}, q2{c.reach_x, 150, c.reach_z}, q3{c.reach_x, 100, c.reach_z};
    expect_vertex(v[0], q0, faded, c.name);
    expect_vertex(v[1], q1, opaque, c.name);
    expect_vertex(v[2], q2, opaque, c.name);
    expect_vertex(v[3], q2, opaque, c.name);
    expect_vertex(v[4], q3, faded, c.name);
    expect_vertex(v[5], q0, faded, c.name);
  }
}

// The localiser heading 90 (runway east): the plane reaches west, towards the approach, rising
// 0.07 rad to the camera's distance, 5 m thick at the station and 50 at the far end.
TEST(NavaidBeamGeometry, TheIlsPlaneRisesAlongTheApproach) {
  navaid_beams::view in;
  in.ils = 2;
  // The camera is east of the station, yet the plane still reaches west: unlike the VOR band, the
  // camera sets only its length, 1000 m, and not its side. The far edge rises by 1000 * sin(0.07),
  // about 69.9, to about 79.9.
  in.camera = {1000, 300, 0};
  color_vertex v[navaid_beams::vertex_capacity];
  ASSERT_EQ(navaid_beams::station_triangles(station(3, 90), 2, {0, 10, 0}, in, v), 6);
  const float rise = 1000 * std::sin(0.07f);
  const vec3 p0{0, 10, 0}, p1{0, 5, 0}, p2{-1000, 10 + rise, 0}, p3{-1000, 10 + rise - 50, 0};
  expect_vertex(v[0], p0, opaque, "P0");
  expect_vertex(v[1], p1, faded, "P1");
  expect_vertex(v[2], p2, opaque, "P2");
  expect_vertex(v[3], p1, faded, "P1 again");
  expect_vertex(v[4], p3, faded, "P3");
  expect_vertex(v[5], p2, opaque, "P2 again");
}

class NavaidBeamDrawing : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    make_device(640, 480);
    camera_ = mat4::identity();
    camera_.m[3][0] = 0;
    camera_.m[3][1] = 300;
    camera_.m[3][2] = -2000;
    w().camera_world = &camera_;
    w().navaid_count = 2;
    w().navaids[0] = station(1);
    w().navaids[1] = station(2);
    w().tracked_adf = -1;
    w().tracked_vor = 1;
    w().tracked_ils = -1;
    // Comes last so that what creating the device logged does not count as drawing; the first test
    // expects an empty log.
    clear_device_log();
  }
  void TearDown() override {
    // The scene outlives the fixture, so its pointer to camera_ has to be dropped before that
    // member is destroyed.
    w().camera_world = nullptr;
    w().navaid_count = 0;
    w().navaids[0] = w().navaids[1] = navaid{};
    w().tracked_vor = -1;
    g_app.show_navaid_beams = true;
    g_app.device.reset();
    record_app_test::TearDown();
  }
  static scene_proxie& w() { return g_scene_proxie; }
  // Counts the log lines that start with the prefix, whatever arguments follow.
  static int count(const std::string& prefix) {
    const auto log = device_log();
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
  }
  static bool logged_line(const std::string& line) {
    const auto log = device_log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  mat4 camera_;
};

TEST_F(NavaidBeamDrawing, NothingIsDrawnNorAnyStateSetWithTheOptionOffOrNoNavaids) {
  g_app.show_navaid_beams = false;
  draw_navaid_beams(w());
  EXPECT_TRUE(device_log().empty());
  g_app.show_navaid_beams = true;
  w().navaid_count = 0;
  draw_navaid_beams(w());
  EXPECT_TRUE(device_log().empty());
}

TEST_F(NavaidBeamDrawing, TheReceivedVorIsOneTriangleListAndTheStatesComeBack) {
  const std::uint32_t cull = g_app.cull_mode;
  draw_navaid_beams(w());
  EXPECT_EQ(count("draw_primitive_from_memory"), 1);
  // The six vertices of the VOR band make the 2 triangles, and 16 bytes is the size of one vertex:
  // three floats and a 32-bit colour. The ADF station adds nothing because tracked_adf is -1.
  EXPECT_TRUE(logged_line("draw_primitive_from_memory 4 2 16"));
  const auto log = device_log();
  ASSERT_GE(log.size(), 3u);
  // State 22 must get back the application's own cull mode, read before the call, and not a fixed
  // value. The three restoring calls have to be the last in the log, after the draw.
  EXPECT_EQ(log[log.size() - 3], "render_state 22 " + std::to_string(cull));
  EXPECT_EQ(log[log.size() - 2], "render_state 137 1");
  EXPECT_EQ(log[log.size() - 1], "render_state 28 1");
  EXPECT_TRUE(logged_line("render_state 22 1"));
  EXPECT_TRUE(logged_line("render_state 137 0"));
  EXPECT_TRUE(logged_line("render_state 28 0"));
  // Nothing received: the states are set and put back, nothing drawn.
  w().tracked_vor = -1;
  clear_device_log();
  draw_navaid_beams(w());
  EXPECT_EQ(count("draw_primitive_from_memory"), 0);
}

// The user's vehicle drawing reaches the beams through its draw steps.
TEST_F(NavaidBeamDrawing, TheVehicleDrawStepDrawsTheBeams) {
  // The step is a replaceable callable, so it is checked for being set before it is called. It
  // receives only a vehicle; the stations and the camera come from the global scene that SetUp
  // filled.
  ASSERT_TRUE(g_vehicle_draw_steps.draw_navaid_beams);
  vehicle v;
  g_vehicle_draw_steps.draw_navaid_beams(v);
  EXPECT_EQ(count("draw_primitive_from_memory"), 1);
}

}  // namespace
