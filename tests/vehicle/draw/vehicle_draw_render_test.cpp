// A vehicle loaded from its folder and drawn by the scene's passes on the GL back end: its hull
// appears where the vehicle is placed, and nowhere else; at night its navigation lights show each
// only in its own sector and a strobe only at its flash; the deck quad keeps the sea out of an
// open hull whose floor lies below the water.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/box_model.h"
#include "support/gl_fixture.h"
#include "support/temp_tree.h"
#include "vehicle/draw/vehicle_draw_pieces.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// A 2 x 2 m square hull facing the camera (normals toward -z) that glows red: its colour is its
// own whatever light falls on it.
const char* hull_x =
    "xof 0303txt 0032\n"
    "Mesh {\n 6;\n -1;1;0;, 1;1;0;, 1;-1;0;, -1;1;0;, 1;-1;0;, -1;-1;0;;\n"
    " 2;\n 3;0,1,2;, 3;3,4,5;;\n"
    " MeshNormals { 1; 0;0;-1;; 2; 3;0,0,0;, 3;0,0,0;; }\n"
    " MeshMaterialList { 1; 2; 0,0;;\n"
    "  Material { 0;0;0;1;; 0; 0;0;0;; 1;0;0;; }\n"
    " }\n}\n";

// A DDS file of 256 x 256 texels of 32 bits: the header and the texels.
constexpr std::size_t whole_picture_file = 128 + 256 * 256 * 4;

class VehicleDrawRender : public gl_device_test {
 protected:
  void SetUp() override {
    gl_device_test::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    saved_in_view_ = g_app.always_in_view;
    g_app.always_in_view = true;
    g_app.device = std::move(device_);
    tree_ = std::make_unique<temp_tree>();
    tree_->file("vehicles/tug/vehicle.cfg", "boat\t[type]\n");
    tree_->file("vehicles/tug/vehicle.x", hull_x);
    // Sidelights 4 m apart and a stern light 4 m aft and 2 m higher: no two sprites overlap.
    tree_->file("vehicles/tug/lights.cfg",
                "3\t[lights_num]\n"
                "Red\t[light_name]\n-2\t[light_x]\n0.5\t[light_y]\n0\t[light_z]\n0.3\t[light_scale]\n"
                "Green\t[light_name]\n2\t[light_x]\n0.5\t[light_y]\n0\t[light_z]\n0.3\t[light_scale]\n"
                "WhiteBack\t[light_name]\n0\t[light_x]\n2.5\t[light_y]\n-4\t[light_z]\n0.3\t[light_scale]\n");
    scene_proxie& w = g_scene_proxie;
    saved_camera_ = {w.camera_world, w.camera_heading, w.camera_fov, w.night, w.now_ms};
    w.camera_world = &camera_world_;
    w.camera_heading = &camera_heading_;
    w.camera_fov = &camera_fov_;
    saved_managed_ = g_scene_proxie.managed_group;
    create_frame(nullptr, managed_, "managed");
    g_scene_proxie.managed_group = &managed_;

    gfx::device& d = *g_app.device;
    d.set_transform(gfx::ts::view, mat4::identity());
    d.set_transform(gfx::ts::projection, projection);
    d.set_render_state(gfx::rs::lighting, 1);
    d.set_render_state(gfx::rs::ambient, 0);
    g_app.render_pass = draw_pass::ordinary;
  }
  void TearDown() override {
    if (g_app.device) {
      v_.reset();
      g_scene_proxie.managed_group = saved_managed_;
      delete_frame(managed_);
      g_app.clear_texture_cache();
      device_ = std::move(g_app.device);
      g_app.always_in_view = saved_in_view_;
      scene_proxie& w = g_scene_proxie;
      w.camera_world = saved_camera_.world;
      w.camera_heading = saved_camera_.heading;
      w.camera_fov = saved_camera_.fov;
      w.night = saved_camera_.night;
      w.now_ms = saved_camera_.now;
    }
    tree_.reset();
    gl_device_test::TearDown();
  }
  // The back buffer after `draw` on a cleared black target.
  static std::vector<std::uint32_t> drawn(const std::function<void()>& draw) {
    gfx::device& d = *g_app.device;
    d.clear(gfx::clear_target | gfx::clear_zbuffer, 0xFF000000, 1.0f, 0);
    draw();
    d.end_scene();
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    EXPECT_EQ(d.read_back_buffer(px, w, h), gfx::ok);
    EXPECT_EQ(px.size(), static_cast<std::size_t>(width * height));
    d.begin_scene();
    px.resize(static_cast<std::size_t>(width * height));
    return px;
  }
  // A quad of one colour in world coordinates, unlit and untextured (terrain, the sea).
  static void draw_quad(const coloured_textured_vertex (&quad)[4]) {
    gfx::device& d = *g_app.device;
    d.set_render_state(gfx::rs::lighting, 0);
    d.set_texture(0, nullptr);
    d.set_transform(gfx::ts::world, mat4::identity());
    d.set_fvf(gfx::fvf::xyz | gfx::fvf::diffuse | gfx::fvf::tex1);
    d.draw_primitive_from_memory(gfx::primitive::triangle_strip, 2, quad, sizeof(coloured_textured_vertex));
  }
  // The back buffer after the vehicle's body pass with the vehicle at (x, y, z).
  std::vector<std::uint32_t> draw_at(float x, float y, float z) {
    v_->mass_frame->set_position(x, y, z);
    return drawn([this] { g_vehicle_operations.render_body(*v_, false); });
  }
  // The pixel a world point projects to (the view is the identity).
  static void pixel_of(const vec3& p, const mat4& projection, int& x, int& y) {
    const vec4 clip = transform(p, projection);
    x = static_cast<int>(std::floor((clip.x / clip.w * 0.5f + 0.5f) * width));
    y = static_cast<int>(std::floor((0.5f - clip.y / clip.w * 0.5f) * height));
  }

  // The pixel of a point of the vehicle's body.
  void pixel_of_body_point(const vec3& p, int& x, int& y) const {
    pixel_of(transform_coord(p, v_->body_frame->world), projection, x, y);
  }

  // The camera sits in the vehicle 2 m above the surface, every projection the test's; the hide-water
  // switch and the world's projections come back at the end.
  struct cockpit_camera {
    explicit cockpit_camera(const mat4& p) : far(p), main(p), close_range(p) {
      scene_proxie& w = g_scene_proxie;
      w.camera_projection_far = &far;
      w.camera_projection_near = &close_range;
      w.camera_projection = &main;
      w.camera_height_above_surface = 2;
    }
    ~cockpit_camera() {
      scene_proxie& w = g_scene_proxie;
      g_app.hide_water = saved_hide;
      w.camera_height_above_surface = saved_height;
      w.camera_projection_far = nullptr;
      w.camera_projection_near = saved_near;
      w.camera_projection = nullptr;
    }
    mat4 far, main, close_range;
    mat4* const saved_near = g_scene_proxie.camera_projection_near;
    const bool saved_hide = g_app.hide_water;
    const float saved_height = g_scene_proxie.camera_height_above_surface;
  };
  // A green quad of land across the view at depth z.
  static void draw_land(float z) {
    const coloured_textured_vertex land[4] = {{{-5, -5, z}, 0xFF00FF00, 0, 0},
                                              {{-5, 5, z}, 0xFF00FF00, 0, 0},
                                              {{5, -5, z}, 0xFF00FF00, 0, 0},
                                              {{5, 5, z}, 0xFF00FF00, 0, 0}};
    draw_quad(land);
  }

  const mat4 projection = mat4::perspective_fov_lh(1.0f, 1.0f, 1.0f, 100.0f);
  std::unique_ptr<vehicle> v_;
  frame* managed_ = nullptr;
  std::unique_ptr<temp_tree> tree_;
  mat4 camera_world_ = mat4::identity();
  float camera_heading_ = 0, camera_fov_ = 1;

 private:
  struct {
    mat4* world;
    float* heading;
    float* fov;
    bool night;
    std::int32_t now;
  } saved_camera_{};
  frame** saved_managed_ = nullptr;
  bool saved_in_view_ = false;
};

TEST_F(VehicleDrawRender, TheHullAppearsWhereTheVehicleIsPlaced) {
  v_ = std::make_unique<vehicle>();
  ASSERT_TRUE(v_->load("tug", 0)) << g_app.log_text;
  v_->visible = 1;
  for (float side : {-2.0f, 2.0f}) {
    SCOPED_TRACE(side);
    const std::vector<std::uint32_t> px = draw_at(side, 0, 12);
    // Where the model's origin lands, and the same place on the other side of the screen.
    EXPECT_NEAR(v_->model->get_position().x, side, 1e-4f);
    int x = 0, y = 0;
    pixel_of(v_->model->get_position(), projection, x, y);
    ASSERT_GE(x, 1);
    ASSERT_LT(x, width - 1);
    ASSERT_GE(y, 1);
    ASSERT_LT(y, height - 1);
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(y * width + x)), 0xFFFF0000, 3));
    const int mirrored = width - 1 - x;
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(y * width + mirrored)), 0xFF000000, 0));
  }
}

// The camera at the origin looks north at the boat 12 m away; the boat's heading puts the camera
// on its port bow, its starboard beam or astern.
TEST_F(VehicleDrawRender, AtNightEachNavigationLightShowsOnlyInItsSector) {
  v_ = std::make_unique<vehicle>();
  ASSERT_TRUE(v_->load("tug", 0)) << g_app.log_text;
  ASSERT_EQ(v_->light_count, 3);
  v_->visible = 1;
  g_scene_proxie.night = true;
  struct sector_case {
    const char* name;
    float seen_from;  // where the camera is, from the bow, positive to port
    bool red, green, white;
  };
  const sector_case cases[] = {
      {"port bow", 0.5f, true, false, false},
      {"starboard beam", -pi / 2, false, true, false},
      {"astern", pi, false, false, true},
  };
  const std::uint32_t colours[3] = {0xFFFF0000, 0xFF00FF00, 0xFFFFFFFF};
  for (const sector_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The bearing from the camera to the boat is 0, so the boat heads seen_from - pi.
    v_->heading = wrap_angle(c.seen_from - pi);
    v_->mass_frame->set_orientation(v_->heading, 0, 0);
    v_->mass_frame->set_position(0, 0, 12);
    v_->mass_frame->camera_distance = 12;
    const std::vector<std::uint32_t> px = drawn([this] { v_->render_model(); });
    const bool shown[3] = {c.red, c.green, c.white};
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      int x = 0, y = 0;
      pixel_of_body_point(v_->light_pos[i], x, y);
      ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height);
      const std::uint32_t p = px.at(static_cast<std::size_t>(y * width + x));
      // A light out of its sector does not show (a nearer one may cover its place on the beam).
      if (shown[i])
        EXPECT_TRUE(colour_near(p, colours[i], 8));
      else
        EXPECT_FALSE(colour_near(p, colours[i], 64));
    }
  }
}

TEST_F(VehicleDrawRender, AStrobeShowsAtItsFlashAndNot100MillisecondsLater) {
  v_ = std::make_unique<vehicle>();
  ASSERT_TRUE(v_->load("tug", 0)) << g_app.log_text;
  v_->visible = 1;
  g_scene_proxie.night = true;
  v_->light_flags[2] |= light_flag::strobe;
  v_->heading = 0;  // seen from astern: only the stern light's sector
  v_->mass_frame->set_position(0, 0, 12);
  v_->mass_frame->camera_distance = 12;
  int x = 0, y = 0;
  pixel_of_body_point(v_->light_pos[2], x, y);
  for (const auto& [now, on] : {std::pair{10000, true}, std::pair{10100, false}, std::pair{11960, true}}) {
    SCOPED_TRACE(now);
    g_scene_proxie.now_ms = now;
    const std::vector<std::uint32_t> px = drawn([this] { v_->render_model(); });
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(y * width + x)), on ? 0xFFFFFFFF : 0xFF000000, 8));
  }
}

// Seen from 10 m above: a hull floor below the sea, the deck above it, and the sea drawn after
// them in the scene's states: the deck is all but transparent and keeps the sea out by depth.
TEST_F(VehicleDrawRender, TheDeckKeepsTheSeaOutOfAnOpenHull) {
  box_model floor;
  floor.low = {-1, -1, -1};
  floor.high = {1, -0.9f, 1};
  floor.winding = box_winding::both;
  floor.diffuse = {0, 0, 0};
  floor.emissive = {1, 0, 0};
  tree_->file("vehicles/launch/vehicle.cfg", "boat\t[type]\n0\t[boat_alt]\n1.5\t[deck_alt]\n1\t[hide_water]\n");
  tree_->file("vehicles/launch/vehicle.x", box_x(floor));
  v_ = std::make_unique<vehicle>();
  ASSERT_TRUE(v_->load("launch", 0)) << g_app.log_text;
  // The loader made the deck picture from the model and keeps it in the folder, whole.
  ASSERT_TRUE(v_->deck_texture);
  EXPECT_EQ(tree_->read("vehicles/launch/deck.dds").size(), whole_picture_file);
  v_->visible = 1;
  v_->mass_frame->set_position(0, 0, 12);

  gfx::device& d = *g_app.device;
  d.set_transform(gfx::ts::view, mat4::look_at_lh({0, 10, 12}, {0, 0, 12}, {0, 0, 1}));
  const coloured_textured_vertex sea[4] = {{{-50, 0, -50}, 0xFF0000FF, 0, 0},
                                           {{-50, 0, 50}, 0xFF0000FF, 0, 0},
                                           {{50, 0, -50}, 0xFF0000FF, 0, 0},
                                           {{50, 0, 50}, 0xFF0000FF, 0, 0}};
  for (bool deck : {true, false}) {
    SCOPED_TRACE(deck);
    const std::vector<std::uint32_t> px = drawn([&] {
      // The scene's states (blended, alpha-tested), without fog.
      g_app.set_default_render_states(true);
      d.set_render_state(gfx::rs::fog_enable, 0);
      d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
      g_vehicle_operations.render_body(*v_, false);
      if (deck) g_vehicle_operations.render_deck(*v_);
      draw_quad(sea);
    });
    const std::uint32_t centre = px.at(static_cast<std::size_t>(height / 2 * width + width / 2));
    EXPECT_TRUE(colour_near(centre, deck ? 0xFFFF0000 : 0xFF0000FF, 8));
    // Outside the hull the sea shows either way.
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(2 * width + 2)), 0xFF0000FF, 8));
  }
}

// The camera sits in the boat: terrain 2 m ahead is drawn first, then the boat's cockpit 5 m ahead
// by the cockpit sequence. Over the water switch the depth buffer is cleared first, so the
// dashboard shows; with the cabin lights on, the beam of its lamp lights up in front of it.
TEST_F(VehicleDrawRender, TheCockpitIsDrawnOverTheTerrainAndItsBeamIsLit) {
  v_ = std::make_unique<vehicle>();
  ASSERT_TRUE(v_->load("tug", 0)) << g_app.log_text;
  v_->visible = 1;
  v_->mass_frame->set_position(0, 0, 5);
  v_->cockpit_view = 1;
  // A lamp in front of the dashboard, its beam along the bow.
  const int lamp = v_->light_count++;
  v_->light_pos[lamp] = {0.5f, 0.5f, -0.5f};
  v_->light_colour[lamp] = 0xFFFFFF00;
  v_->light_scale[lamp] = 0.2f;
  v_->light_angle[lamp] = 0;
  v_->light_cone[lamp] = 3.25f;
  v_->light_flags[lamp] = light_flag::beam;
  const cockpit_camera camera(projection);
  struct cockpit_case {
    bool hide_water, cabin_lights;
    // The cleared depth's surface has no stencil (a picture's target): the clear must not ask
    // for one, or the device refuses it and the terrain covers the cockpit.
    bool depth_without_stencil;
    std::uint32_t centre, lamp;
  };
  const cockpit_case cases[] = {
      {false, false, false, 0xFF00FF00, 0xFF00FF00},  // no clear: the terrain covers the cockpit
      {true, false, false, 0xFFFF0000, 0xFFFF0000},
      {true, true, false, 0xFFFF0000, 0xFFFFFF00},
      {true, false, true, 0xFFFF0000, 0xFFFF0000},
  };
  gfx::device& d = *g_app.device;
  gfx::surface_ptr back_depth, plain_depth;
  ASSERT_EQ(d.get_depth_stencil_surface(back_depth), gfx::ok);
  ASSERT_EQ(d.create_depth_stencil_surface(width, height, gfx::format::d16, 0, plain_depth), gfx::ok);
  int lx = 0, ly = 0;
  pixel_of_body_point(v_->light_pos[lamp], lx, ly);
  for (const cockpit_case& c : cases) {
    SCOPED_TRACE(c.hide_water);
    SCOPED_TRACE(c.cabin_lights);
    SCOPED_TRACE(c.depth_without_stencil);
    g_app.hide_water = c.hide_water;
    v_->cockpit_light = c.cabin_lights ? 1 : 0;
    d.set_depth_stencil_surface(c.depth_without_stencil ? plain_depth : back_depth);
    const std::vector<std::uint32_t> px = drawn([&] {
      d.set_render_state(gfx::rs::cull_mode, gfx::cull::none);
      draw_land(2);
      d.set_render_state(gfx::rs::lighting, 1);
      g_vehicle_operations.render_viewed(*v_);
    });
    d.set_depth_stencil_surface(back_depth);
    int cx = 0, cy = 0;
    pixel_of_body_point({-0.5f, -0.5f, 0}, cx, cy);
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(cy * width + cx)), c.centre, 8));
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(ly * width + lx)), c.lamp, 8));
  }
}

TEST_F(VehicleDrawRender, TheCockpitsFootprintKeepsTheWorldFromWhatTheCockpitWillCover) {
  v_ = std::make_unique<vehicle>();
  ASSERT_TRUE(v_->load("tug", 0)) << g_app.log_text;
  v_->visible = 1;
  v_->mass_frame->set_position(0, 0, 5);
  v_->cockpit_view = 1;
  const cockpit_camera camera(projection);
  struct footprint_case {
    bool hide_water;               // the cockpit then draws over a depth buffer of its own
    std::uint32_t under_the_hull;  // the land's pixel there
  } cases[] = {{true, 0xFF000000}, {false, 0xFF00FF00}};
  gfx::device& d = *g_app.device;
  int cx = 0, cy = 0, ox = 0, oy = 0;
  pixel_of_body_point({-0.5f, -0.5f, 0}, cx, cy);
  pixel_of_body_point({2.0f, 0, 0}, ox, oy);
  for (const footprint_case& c : cases) {
    SCOPED_TRACE(c.hide_water);
    g_app.hide_water = c.hide_water;
    const viewport view = d.get_viewport();
    const std::vector<std::uint32_t> px = drawn([&] {
      g_vehicle_operations.render_viewed_footprint(*v_);
      EXPECT_EQ(d.render_state(gfx::rs::color_write_enable), 0xFu);
      EXPECT_EQ(d.render_state(gfx::rs::full_pixels_only), 0u);
      EXPECT_EQ(d.render_state(gfx::rs::zfunc), gfx::cmp::less_equal);
      EXPECT_EQ(d.get_viewport().max_z, view.max_z);
      EXPECT_EQ(d.transform(gfx::ts::projection), projection);
      EXPECT_EQ(g_app.render_pass, draw_pass::ordinary);
      // Land behind the hull, drawn after the footprint as the scene draws it.
      draw_land(8);
    });
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(cy * width + cx)), c.under_the_hull, 8));
    EXPECT_TRUE(colour_near(px.at(static_cast<std::size_t>(oy * width + ox)), 0xFF00FF00, 8));
  }
}

// A folder that cannot take the pictures (a folder in the way of each file): the pictures drawn
// from the model serve this run, each with one line in the log.
TEST_F(VehicleDrawRender, AFolderThatCannotBeWrittenKeepsThePicturesInMemory) {
  box_model hull;
  hull.low = {-1, -1, -2};
  hull.high = {1, 0.5f, 2};
  hull.winding = box_winding::both;
  hull.emissive = {1, 1, 1};
  tree_->file("vehicles/skiff/vehicle.cfg", "boat\t[type]\n");
  tree_->file("vehicles/skiff/vehicle.x", box_x(hull));
  tree_->file("vehicles/skiff/deck.dds/keep", "x");
  tree_->file("vehicles/skiff/profile.dds/keep", "x");
  const bool saved_hide = g_app.hide_water;
  g_app.hide_water = true;
  v_ = std::make_unique<vehicle>();
  ASSERT_TRUE(v_->load("skiff", 0)) << g_app.log_text;
  g_app.hide_water = saved_hide;
  ASSERT_TRUE(v_->deck_texture);
  EXPECT_EQ(v_->deck_texture->width(), 256);
  for (const char* file : {"Cannot write vehicles\\skiff\\deck.dds", "Cannot write vehicles\\skiff\\profile.dds"}) {
    const std::size_t first = g_app.log_text.find(file);
    EXPECT_NE(first, std::string::npos) << file << "\n" << g_app.log_text;
    EXPECT_EQ(g_app.log_text.find(file, first + 1), std::string::npos) << file;
  }
  // The scan read the picture in memory: the box reaches its bow in the middle rows.
  EXPECT_NEAR(v_->profile[128], v_->body_frame->box_max.z, 1e-4f);
}

// A box hull half a metre high, loaded on the GL device without a profile.dds: the loader draws
// its side view and scans it. The box reaches its highest z in every row it covers; the rows
// above and below it (the body counts as 1 m high) keep their 0.
TEST_F(VehicleDrawRender, ABoxHullsProfileHoldsItsHighestZInItsRowsAndZeroElsewhere) {
  box_model hull;
  hull.low = {-1, 0, -2};
  hull.high = {1, 0.5f, 2};
  hull.winding = box_winding::both;
  hull.diffuse = {0, 0, 0};
  hull.emissive = {1, 1, 1};
  tree_->file("vehicles/barge/vehicle.cfg", "boat\t[type]\n");
  tree_->file("vehicles/barge/vehicle.x", box_x(hull));
  v_ = std::make_unique<vehicle>();
  ASSERT_TRUE(v_->load("barge", 0)) << g_app.log_text;
  EXPECT_EQ(tree_->read("vehicles/barge/profile.dds").size(), whole_picture_file);
  // The cache not made yet is no error.
  EXPECT_EQ(g_app.log_text.find("vehicles\\barge\\profile.dds"), std::string::npos) << g_app.log_text;
  const vec3 lo = v_->body_frame->box_min, hi = v_->body_frame->box_max;
  const float height = std::max(1.0f, hi.y - lo.y), middle = (lo.y + hi.y) / 2;
  // Profile entry k is image row 255 - k, which holds the normalised height 0.5 - (row + 0.5) / 256.
  auto height_of_entry = [&](int k) { return middle + height * ((static_cast<float>(k) + 0.5f) / 256 - 0.5f); };
  // The hull's heights in the body's axes (the model hangs in the body frame).
  ASSERT_EQ(v_->model->parent, v_->body_frame);
  const float bottom = hull.low.y + v_->model->local.position().y, top = hull.high.y + v_->model->local.position().y;
  int hull_rows = 0, empty_rows = 0;
  for (int k = 0; k < 256; ++k) {
    const float y = height_of_entry(k);
    // A few rows of margin at each edge of the hull for the rasteriser.
    if (y > bottom + 0.02f && y < top - 0.02f) {
      EXPECT_NEAR(v_->profile[k], hi.z, 1e-4f) << k;
      ++hull_rows;
    } else if (y < bottom - 0.02f || y > top + 0.02f) {
      EXPECT_EQ(v_->profile[k], 0.0f) << k;
      ++empty_rows;
    }
  }
  EXPECT_GT(hull_rows, 100);
  EXPECT_GT(empty_rows, 100);
}

}  // namespace
