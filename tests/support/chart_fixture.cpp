/*
 * Gives chart tests a fixed sea, camera and scenery in the global objects and puts the saved
 * values back afterwards. SetUp stores the old values in saved_world, then installs hooks that
 * read the fixture's members when called, so what a test adds later through the helpers is seen at
 * once. The GL fixture adds a real device, kept in a static between tests and lent to g_app for
 * each one; open_device has to run before those tests and close_device after them.
 */
#include "support/chart_fixture.h"

#include <algorithm>
#include <cstring>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "support/gl_fixture.h"
#include "support/vehicle_frames.h"
#include "world/instrument_targets.h"
#include "world/scene_proxie.h"

namespace {
// Only the first eight rows of the scenery tables are saved and put back, so a test should add no
// more areas than that.
constexpr int kept_areas = 8;
}

// Complete only in this file, which is why the constructor and destructor are defined below it:
// the unique_ptr that holds it needs the full type to delete it.
struct chart_test::saved_world {
  float water_level, outside_depth, camera_east, camera_north, wind_speed, wind_beta, max_objects_dist;
  int scenery_count;
  int order[kept_areas];
  char names[kept_areas][scene_proxie::index_name_size];
  float left[kept_areas], lower[kept_areas], right[kept_areas], upper[kept_areas];
  bool scenery_loaded;
  std::string scenery_name, status_text;
  mat4* camera_world;
  std::function<std::span<vehicle* const>()> vehicle_table;
  std::function<bool(float&, float&)> current_vehicle_surface;
  std::function<bool(vehicle&, bool)> release_cable;
  std::function<float(float, float)> terrain_query;
  std::function<void(float, float, float)> go_to_geo_position;
  std::function<void(int, int)> set_goto_waypoint;
  std::int32_t msgbox_tag, msgbox_result;
  bool msgbox_checked;
  char msgbox_reply[256];
  bool design_mode, wheel_taken;
  float screen_scale_x, screen_scale_y;
};

chart_test::chart_test() = default;
chart_test::~chart_test() = default;

void chart_test::SetUp() {
  // The base goes first, so the values saved below are those it leaves; TearDown undoes the two in
  // the opposite order.
  gps_test::SetUp();
  scene_proxie& w = g_scene_proxie;
  saved_chart_ = std::make_unique<saved_world>();
  saved_world& s = *saved_chart_;
  s.water_level = w.water_level;
  s.outside_depth = w.outside_depth;
  s.camera_east = w.camera_east;
  s.camera_north = w.camera_north;
  s.wind_speed = w.wind_speed;
  s.wind_beta = w.wind_beta;
  s.max_objects_dist = w.max_objects_dist;
  s.scenery_count = w.scenery_count;
  std::copy_n(w.scenery_order, kept_areas, s.order);
  // One block copy takes all eight names, which needs rows of index_name_size bytes on both sides.
  std::memcpy(s.names, w.scenery_names, sizeof s.names);
  std::copy_n(w.scenery_left, kept_areas, s.left);
  std::copy_n(w.scenery_lower, kept_areas, s.lower);
  std::copy_n(w.scenery_right, kept_areas, s.right);
  std::copy_n(w.scenery_upper, kept_areas, s.upper);
  s.scenery_loaded = w.scenery_loaded;
  s.scenery_name = w.scenery_name;
  s.status_text = w.status_text;
  s.camera_world = w.camera_world;
  s.vehicle_table = w.vehicle_table;
  s.current_vehicle_surface = w.current_vehicle_surface;
  s.release_cable = w.release_cable;
  s.terrain_query = w.terrain_query;
  s.go_to_geo_position = w.go_to_geo_position;
  s.set_goto_waypoint = w.set_goto_waypoint;
  const draw_2d& d = g_draw_2d;
  s.msgbox_tag = d.msgbox_tag;
  s.msgbox_result = d.msgbox_result;
  s.msgbox_checked = d.msgbox_checked;
  std::memcpy(s.msgbox_reply, d.msgbox_reply, sizeof s.msgbox_reply);
  s.design_mode = g_app.design_mode;
  s.wheel_taken = g_app.wheel_taken;
  s.screen_scale_x = d.screen_scale_x;
  s.screen_scale_y = d.screen_scale_y;

  // A still sea at 0, the sea bed 90 m down, a free camera at the origin looking north.
  w.water_level = 0;
  w.outside_depth = -90;
  w.camera_east = w.camera_north = 0;
  w.wind_speed = 5;
  w.wind_beta = 0;
  w.max_objects_dist = 7000;
  w.scenery_count = 0;
  w.scenery_loaded = false;
  w.scenery_name.clear();
  w.status_text.clear();
  w.terrain_query = nullptr;
  w.current_vehicle_surface = nullptr;
  w.release_cable = nullptr;
  w.set_goto_waypoint = nullptr;
  // The world keeps the address of the fixture's matrix, so place_camera's writes show without
  // another call, and TearDown has to put the old pointer back before the fixture goes.
  w.camera_world = &camera_world;
  w.camera_heading = &camera_heading;
  // The span is made afresh at each call and so follows vehicles added later; one held across
  // add_vehicle could dangle when the table grows.
  w.vehicle_table = [this] { return std::span<vehicle* const>(table.data(), table.size()); };
  g_app.design_mode = false;
  g_draw_2d.screen_scale_x = g_draw_2d.screen_scale_y = 1;

  nav_scene& n = g_nav_scene;
  n.current_vehicle = [this] { return vehicle_.get(); };
  n.elevations = [this](elevation_grid& g) {
    // Without a grid the caller's g is left untouched and false tells it so; set_grid switches
    // this over.
    if (!has_grid) return false;
    g = grid;
    return true;
  };
  n.tables = [this] {
    nav_tables t;
    t.runways = runways;
    t.beacon_positions = beacon_places;
    t.beacon_colors = beacon_colors;
    t.beacon_types = beacon_types;
    t.title_positions = title_places;
    t.title_texts = title_texts;
    t.locations = locations;
    return t;
  };
  n.visit_objects = [this](const nav_object_visitor& visit) {
    for (const placed_object& o : objects) visit(o.east, o.north, o.from_files);
  };
  n.loading_distance = [this] { return loading_distance; };
  // Loading and clearing are only noted here, as the last area asked for and a count of clears,
  // for a test to check.
  n.load_scenery = [this](int area) { loaded_area = area; };
  n.clear_objects = [this] { ++objects_cleared; };
  n.scenery_box = nullptr;
  n.groups = nullptr;
  n.land = nullptr;
  n.common_model = nullptr;
}

void chart_test::TearDown() {
  // The table holds bare pointers to the vehicles, so it is emptied before they are destroyed, and
  // both go while the fixture's hooks are still in place.
  table.clear();
  vehicles.clear();
  scene_proxie& w = g_scene_proxie;
  const saved_world& s = *saved_chart_;
  w.water_level = s.water_level;
  w.outside_depth = s.outside_depth;
  w.camera_east = s.camera_east;
  w.camera_north = s.camera_north;
  w.wind_speed = s.wind_speed;
  w.wind_beta = s.wind_beta;
  w.max_objects_dist = s.max_objects_dist;
  w.scenery_count = s.scenery_count;
  std::copy_n(s.order, kept_areas, w.scenery_order);
  std::memcpy(w.scenery_names, s.names, sizeof s.names);
  std::copy_n(s.left, kept_areas, w.scenery_left);
  std::copy_n(s.lower, kept_areas, w.scenery_lower);
  std::copy_n(s.right, kept_areas, w.scenery_right);
  std::copy_n(s.upper, kept_areas, w.scenery_upper);
  w.scenery_loaded = s.scenery_loaded;
  w.scenery_name = s.scenery_name;
  w.status_text = s.status_text;
  w.camera_world = s.camera_world;
  w.vehicle_table = s.vehicle_table;
  w.current_vehicle_surface = s.current_vehicle_surface;
  w.release_cable = s.release_cable;
  w.terrain_query = s.terrain_query;
  w.go_to_geo_position = s.go_to_geo_position;
  w.set_goto_waypoint = s.set_goto_waypoint;
  draw_2d& d = g_draw_2d;
  d.msgbox_tag = s.msgbox_tag;
  d.msgbox_result = s.msgbox_result;
  d.msgbox_checked = s.msgbox_checked;
  std::memcpy(d.msgbox_reply, s.msgbox_reply, sizeof d.msgbox_reply);
  g_app.design_mode = s.design_mode;
  g_app.wheel_taken = s.wheel_taken;
  d.screen_scale_x = s.screen_scale_x;
  d.screen_scale_y = s.screen_scale_y;
  // Comes after the last use of s, which refers to this object.
  saved_chart_.reset();
  gps_test::TearDown();
}

std::unique_ptr<naval_map> chart_test::make_chart(geo_point centre, float zoom) {
  auto m = std::make_unique<naval_map>();
  // Zoom and centre are stored before update_scales runs, so that call already finds them. Its
  // four arguments are the same for each chart made here, leaving zoom and centre as the only
  // differences.
  m->zoom = zoom;
  m->centre = centre;
  m->update_scales(-0.78f, -0.78f, 0.4f, 0.78f);
  return m;
}

void chart_test::set_grid(int rows, int cols, float west, float east, float south, float north,
                          std::vector<std::int16_t> values, float outside) {
  grid_values = std::move(values);
  // Fits the values to the grid: missing cells become 0 and surplus ones are cut. With 2 rows, 3
  // columns and four values, the last two cells are 0. The casts come before the product so that
  // it is worked out in size_t.
  grid_values.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0);
  // The grid points into grid_values, so it is filled after the resize; changing that vector's
  // size later would leave the pointer stale until set_grid is called again.
  grid = {grid_values.data(), rows, cols, west, east, south, north, outside};
  has_grid = true;
}

int chart_test::add_area(const char* name, float west, float south, float east, float north) {
  scene_proxie& w = g_scene_proxie;
  const int i = w.scenery_count++;
  std::snprintf(w.scenery_names[i], scene_proxie::index_name_size, "%s", name);
  w.scenery_left[i] = west;
  w.scenery_lower[i] = south;
  w.scenery_right[i] = east;
  w.scenery_upper[i] = north;
  // The order is the identity, so an area's place in the order equals its row.
  w.scenery_order[i] = i;
  // The number returned counts from 1: the first area sits in row 0 and gives 1.
  return i + 1;
}

vehicle& chart_test::add_vehicle(float east, float north, float heading) {
  // Each vehicle is allocated on its own, so the reference returned stays good when the vector
  // grows.
  vehicles.push_back(std::make_unique<vehicle>());
  vehicle& v = *vehicles.back();
  give_frames(v);
  std::snprintf(v.name, sizeof v.name, "boat%zu", vehicles.size());
  // The index is taken before the push at the end, so it equals the vehicle's slot. The name
  // counts from 1: the first vehicle is boat1 with index 0.
  v.vehicle_index = static_cast<int>(table.size());
  float x = 0, z = 0;
  world_of(east, north, x, z);
  v.mass_frame->set_position(x, 0, z);
  v.mass_frame->update_world();
  // A hull box 4 wide, 4 high and 12 long, reaching 1 below the frame's origin, which sits at
  // height 0.
  v.body_frame->box_min = {-2, -1, -6};
  v.body_frame->box_max = {2, 3, 6};
  // Only the record gets the heading; the mass frame is placed but not turned here.
  v.heading = heading;
  table.push_back(&v);
  return v;
}

void chart_test::place_camera(float x, float y, float z, float heading) {
  // The camera's place is held in several forms, the matrix, cam() and the degrees in the world,
  // and all are set together so that they agree. The matrix carries the position in its fourth row
  // and no rotation; the heading goes to camera_heading alone.
  camera_world = mat4::identity();
  camera_world.m[3][0] = x;
  camera_world.m[3][1] = y;
  camera_world.m[3][2] = z;
  camera_heading = heading;
  cam().set_position(x, y, z);
  float east = 0, north = 0;
  g_scene_proxie.world_to_geo(east, north, x, z);
  g_scene_proxie.camera_east = east;
  g_scene_proxie.camera_north = north;
}

void chart_test::world_of(float east, float north, float& x, float& z) { g_scene_proxie.geo_to_world(east, north, x, z); }

// ---------------------------------------------------------------- on the GL device

namespace {
std::unique_ptr<gfx::device>& gl_device() {
  // Built empty on the first call and kept for the whole run, so one device can serve many tests.
  static std::unique_ptr<gfx::device> device;
  return device;
}
// Returns the slot itself, not a copy, so callers can empty it, fill it and put the old texture
// back.
gfx::texture_ptr& chart_target(int instance) {
  return g_scene_proxie.render_targets[static_cast<std::size_t>(instrument_target::chart_picture + instance)].texture;
}
}  // namespace

void chart_gl_test::open_device(int width, int height) { gl_device() = open_gl_test_device(width, height); }

void chart_gl_test::close_device() {
  // The device goes before the windows are closed.
  gl_device().reset();
  close_gl_test_windows();
}

void chart_gl_test::SetUp() {
  chart_test::SetUp();
  // on_gl_ is still false here, so TearDown then leaves the device and the targets alone.
  if (!gl_device()) return no_gl_device();
  g_app.device = std::move(gl_device());
  // Set as soon as the device has moved, ahead of the assertions: if one of them fails, TearDown
  // still runs and hands the device back for the next test.
  on_gl_ = true;
  scene_proxie& w = g_scene_proxie;
  saved_rts_ = w.instrument_rts;
  w.instrument_rts.reset();
  ASSERT_TRUE(g_app.create_render_to_surface(w.instrument_rts, 1024, 1024, gfx::format::a8r8g8b8));
  for (int i = 0; i < 2; ++i) {
    saved_targets_[i] = chart_target(i);
    chart_target(i).reset();
    ASSERT_TRUE(g_app.create_render_target_texture(chart_target(i), 1024, 1024, gfx::format::a8r8g8b8));
  }
}

void chart_gl_test::TearDown() {
  if (on_gl_) {
    scene_proxie& w = g_scene_proxie;
    // The old targets replace the test's own while g_app still has the device; only then does the
    // device return to the static.
    w.instrument_rts = saved_rts_;
    for (int i = 0; i < 2; ++i) chart_target(i) = saved_targets_[i];
    gl_device() = std::move(g_app.device);
    on_gl_ = false;
  }
  chart_test::TearDown();
}

std::vector<std::uint32_t> chart_gl_test::picture(int instance) {
  std::vector<std::uint32_t> px;
  gfx::surface_ptr s;
  // A missing texture or surface gives an empty picture, without a test failure from here. A
  // failed read is reported, but the test goes on with whatever px holds.
  if (!chart_target(instance) || chart_target(instance)->surface_level(0, s) != gfx::ok) return px;
  EXPECT_EQ(g_app.device->read_surface(s, px), gfx::ok);
  return px;
}
