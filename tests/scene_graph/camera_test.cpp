/*
 * Pins down how camera and pov_camera place themselves, choose a near plane and answer input. A
 * test sets values on the camera and in g_scene_proxie, calls update_placement,
 * set_view_projection or an input handler, then reads the results back from both places. Expected
 * numbers follow by hand from the smoothing, decay and clamping rules, so a changed constant in
 * the camera shows up here.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/window.h"
#include "scene_graph/camera.h"
#include "app/d3d_app.h"
#include "support/scene_graph_fixture.h"
#include "world/scene_proxie.h"

namespace {

// The two queries read the fixture's members when called, so a test changes the landscape by
// assigning ground or water, without a new callback. The default ground of -100 lies far below
// cameras near y = 0, so the ground clearance does not lift them by accident.
class Camera : public scene_graph_test {
 protected:
  void SetUp() override {
    scene_graph_test::SetUp();
    g_scene_proxie.terrain_query = [this](float, float) { return ground; };
    g_scene_proxie.water_query = [this](float, float) { return water; };
  }
  float ground = -100;
  float water = 0;
};

// The signed delta goes into the upper 16 bits and the modifier flags into the lower ones. Going
// through uint16_t drops the sign extension: -120 becomes 0xFF88 and then 0xFF880000, instead of
// filling the higher bits with ones.
std::uintptr_t wheel(int delta, std::uintptr_t flags = 0) {
  return flags | (static_cast<std::uintptr_t>(static_cast<std::uint16_t>(delta)) << 16);
}

TEST_F(Camera, ConstructionPublishesItsMembers) {
  camera cam;
  EXPECT_EQ(cam.type, frame::type_camera);
  EXPECT_EQ(cam.name, "camera");
  EXPECT_EQ(g_scene_proxie.camera_fov, &cam.fov);
  EXPECT_EQ(g_scene_proxie.camera_view, &cam.inverse_world);
  EXPECT_EQ(g_scene_proxie.camera_world, &cam.world);
  EXPECT_EQ(g_scene_proxie.camera_orientation, &cam.orientation);
  pov_camera pov;
  EXPECT_EQ(g_scene_proxie.camera_fov, &cam.fov);  // not activated by construction
  pov.make_active();
  EXPECT_EQ(g_scene_proxie.camera_projection, &pov.projection);
  EXPECT_EQ(g_scene_proxie.camera_look_heading, &pov.look_heading);
}

// The shift is cut to whole thousands towards zero: -1499 gives -1000 and leaves -499, where
// rounding down would give -2000 and leave 501.
TEST_F(Camera, OriginShiftsInWholeCellsTowardsZero) {
  struct shift_case {
    float x;
    float shift;
    float lands;
  };
  for (const auto& c : {shift_case{1499, 1000, 499}, shift_case{-1499, -1000, -499}, shift_case{999, 0, 999}}) {
    camera cam;
    vec3 moved{0, 0, 0};
    g_scene_proxie.origin_x = 0;
    g_scene_proxie.shift_scene = [&](float dx, float dy, float dz) {
      moved = {dx, dy, dz};
      cam.move_by(dx, dy, dz);  // the scene moves the free camera with everything else
    };
    cam.set_position(c.x, 10, 0);
    cam.update_placement(0, 0);
    EXPECT_FLOAT_EQ(g_scene_proxie.origin_shift.x, c.shift) << c.x;
    EXPECT_FLOAT_EQ(g_scene_proxie.origin_x, c.shift) << c.x;
    EXPECT_EQ(g_scene_proxie.origin_unchanged, c.shift == 0) << c.x;
    EXPECT_FLOAT_EQ(moved.x, -c.shift) << c.x;
    EXPECT_FLOAT_EQ(cam.get_x(), c.lands) << c.x;
  }
}

// Until a scene can move the world, a shift would move the origin away from every node.
TEST_F(Camera, WithoutASceneToMoveNothingShifts) {
  camera cam;
  g_scene_proxie.origin_x = 0;
  g_scene_proxie.shift_scene = nullptr;
  cam.set_position(1499, 10, 0);
  cam.update_placement(0, 0);
  EXPECT_FLOAT_EQ(g_scene_proxie.origin_x, 0);
  EXPECT_FLOAT_EQ(g_scene_proxie.origin_shift.x, 0);
  EXPECT_TRUE(g_scene_proxie.origin_unchanged);
  EXPECT_FLOAT_EQ(cam.get_x(), 1499);
}

TEST_F(Camera, LookSmoothingTakesTheShortWayRound) {
  camera cam;
  cam.look_heading = 3.1f;
  cam.update_placement(0, -3.1f);
  // Each update closes a quarter of the gap. From 3.1 to -3.1 the short way is 2 pi - 6.2, about
  // 0.083, so the heading ends near 3.121; the long way would turn it back by 1.55.
  EXPECT_NEAR(cam.look_heading, wrap_angle(3.1f + 0.25f * (2 * pi - 6.2f)), 1e-5);
  EXPECT_GT(cam.look_heading, 3.1f);  // past pi rather than back through zero

  // Tiny angles snap to zero on the main camera only.
  cam.look_pitch = 0.0012f;  // smoothed to 0.0009
  cam.update_placement(0, cam.look_heading);
  EXPECT_EQ(cam.look_pitch, 0.0f);
  pov_camera pov;
  frame holder;
  holder.attach(&pov);
  pov.look_pitch = 0.0012f;
  pov.update_placement(0, 0);
  EXPECT_FLOAT_EQ(pov.look_pitch, 0.0009f);
  holder.detach_child(&pov);
}

TEST_F(Camera, FreeCameraLooksByTheSmoothedAnglesAndMovesByItsRates) {
  camera cam;
  cam.look_heading = -pi / 2;  // yaw = -look_heading: facing east
  cam.update_placement(0, -pi / 2);
  EXPECT_NEAR(cam.get_heading(), pi / 2, 1e-5);
  EXPECT_NEAR(cam.heading, pi / 2, 1e-5);
  cam.rate_z = 10;  // decays by a tenth before it moves the camera
  cam.update_placement(0, -pi / 2);
  EXPECT_NEAR(cam.get_x(), 9, 1e-3);
  // Look pitch is positive upwards.
  cam.look_pitch = 0.3f;
  cam.update_placement(0.3f, -pi / 2);
  EXPECT_NEAR(cam.get_pitch(), 0.3f, 1e-5);
  EXPECT_NEAR(cam.pitch, 0.3f, 1e-5);
}

TEST_F(Camera, FreeCameraStaysAboveTheGroundAttachedOneDoesNot) {
  struct ground_case {
    const char* what;
    float terrain;
    float object_top;  // < terrain: none
    float deck;        // < terrain: none
    float expected_y;
  };
  const ground_case cases[] = {
      {"terrain", 20, -1000, -1000, 21.5f},
      {"object top", 20, 30, -1000, 31.5f},
      {"deck", 20, -1000, 40, 41.5f},
  };
  for (const auto& c : cases) {
    ground = c.terrain;
    // Like the deck query below, this raises h only for something higher, so -1000 stands for
    // nothing there. In the deck case the surface goes from 20 to 40, and the camera is held 1.5 m
    // above it at 41.5.
    g_scene_proxie.object_height_query = [&](float, float, float& h, const float*) {
      if (c.object_top <= h) return false;
      h = c.object_top;
      return true;
    };
    g_scene_proxie.deck_query = [&](float, float, float& h, std::uint8_t) {
      if (c.deck <= h) return false;
      h = c.deck;
      return true;
    };
    camera cam;
    cam.set_position(0, 0, 0);
    cam.update_placement(0, 0);
    EXPECT_FLOAT_EQ(cam.get_y(), c.expected_y) << c.what;
    EXPECT_FLOAT_EQ(cam.ground_height, c.expected_y - 1.5f) << c.what;
  }
  ground = 20;
  // Both queries would still answer from the last case, with its deck at 40, so they are removed
  // to leave the terrain at 20 as the one surface.
  g_scene_proxie.object_height_query = nullptr;
  g_scene_proxie.deck_query = nullptr;
  camera cam;
  frame holder;
  holder.attach(&cam);
  cam.update_placement(0, 0);
  EXPECT_FLOAT_EQ(cam.get_y(), 0);
  holder.detach_child(&cam);
}

TEST_F(Camera, WorldValuesAboveAndBelowTheWater) {
  camera cam;
  water = 0;
  ground = -30;
  cam.set_position(0, 12, 0);
  g_scene_proxie.origin_y = 5;
  cam.update_placement(0, 0);
  // origin_y enters the altitude, 12 + 5, but not the two heights, which are taken in rendered
  // coordinates. Above the water the surface is the water at 0, not the bed at -30.
  EXPECT_FLOAT_EQ(g_scene_proxie.camera_altitude, 17);
  EXPECT_FLOAT_EQ(g_scene_proxie.camera_height_above_surface, 12);
  EXPECT_FLOAT_EQ(g_scene_proxie.camera_height_above_water, 12);
  EXPECT_TRUE(g_scene_proxie.camera_above_water);
  EXPECT_FLOAT_EQ(g_scene_proxie.dense_distance, 0.5f * g_scene_proxie.dense_alt);

  cam.set_position(0, -10, 0);
  cam.update_placement(0, 0);
  EXPECT_FLOAT_EQ(g_scene_proxie.camera_height_above_surface, 20);  // above the sea bed
  EXPECT_FLOAT_EQ(g_scene_proxie.camera_height_above_water, -10);
  EXPECT_FALSE(g_scene_proxie.camera_above_water);
}

TEST_F(Camera, ChaseFollowsTheTargetAndKeepsItsDistance) {
  frame boat;
  boat.set_position(100, 0, 100);
  boat.set_orientation(pi / 2, 0, 0);
  camera cam;
  cam.target = &boat;
  g_scene_proxie.frame_seconds = 0.5f;  // follow gain 1: the heading is taken whole
  cam.update_placement(0, 0);
  EXPECT_NEAR(cam.follow_heading, pi / 2, 1e-5);
  EXPECT_NEAR(cam.get_heading(), pi / 2, 1e-5);
  EXPECT_TRUE(near3(cam.get_position(), {90, 0, 100}, 1e-3f));

  // Holding "move forwards" shortens the distance down to its floor.
  for (int i = 0; i < 200; ++i) {
    // The equality after the loop shows that the floor is reached and held, not just approached.
    // The assertion inside stops at the first update that goes below it.
    cam.apply_key_action(6);
    cam.update_placement(0, 0);
    ASSERT_GE(cam.chase_distance, cam.min_chase_distance + cam.near_plane);
  }
  EXPECT_FLOAT_EQ(cam.chase_distance, cam.min_chase_distance + cam.near_plane);

  // The second forward key drives the chased frame instead.
  cam.apply_key_action(8);
  EXPECT_GT(cam.rate_target_z, 0);
  cam.update_placement(0, 0);
  EXPECT_GT(boat.get_x(), 100);
}

TEST_F(Camera, ChaseAcrossTheHalfTurnStaysContinuous) {
  frame boat;
  boat.set_orientation(pi - 0.05f, 0, 0);
  camera cam;
  cam.target = &boat;
  cam.upright = true;
  cam.follow_heading = -pi + 0.05f;  // just across the half-turn
  g_scene_proxie.frame_seconds = 0.1f;
  cam.update_placement(0, 0);
  // 0.02 rad (a fifth of the 0.1 rad gap) the short way, not a fifth of the long way round.
  EXPECT_NEAR(wrap_angle(cam.follow_heading), -pi + 0.03f, 1e-4);
}

TEST_F(Camera, LookAtTurnsToTheTargetAndZoomsWithDistance) {
  frame target;
  target.set_position(0, 0, 100);
  camera cam;
  cam.target = &target;
  cam.look_at_target = true;
  cam.update_placement(0, 0);
  EXPECT_TRUE(near3(cam.get_forward(), {0, 0, 1}));
  EXPECT_NEAR(cam.look_heading, 0, 1e-6);
  // One update takes the field of view a hundredth of the way from 1.0 to the value for the
  // distance: 0.1 to the power 0.8 is about 0.158, so the result is about 0.9916.
  const float expected = 1.0f + 0.01f * (std::pow(10.0f / 100.0f, 0.8f) - 1.0f);
  EXPECT_NEAR(cam.fov, expected, 1e-5);
}

TEST_F(Camera, AttachedCameraMovesItsHolderAndKeepsItLevel) {
  frame holder;
  holder.set_orientation(0.5f, 0.2f, 0.3f);
  camera cam;
  holder.attach(&cam);
  cam.upright = true;
  cam.rate_z = 10;
  cam.update_placement(0, 0);
  EXPECT_NEAR(holder.world.up().y, 1, 1e-5);  // levelled
  EXPECT_NEAR(holder.get_heading(), 0.5f, 1e-5);
  EXPECT_GT(length(holder.get_position()), 8.9f);  // moved along its own axes by 9 m
  holder.detach_child(&cam);
}

TEST_F(Camera, WheelZoomStaysWithinItsBounds) {
  camera cam;
  g_scene_proxie.sim_seconds = 0.1f;
  // A hundred notches run into the limit, so the check is on the bound and not on the size of a
  // step. Forwards narrows the view, backwards widens it, and the upper bound drops to 0.785
  // without the wide view.
  for (int i = 0; i < 100; ++i) cam.on_mouse_wheel(nullptr, platform::msg::mouse_wheel, wheel(120), 0);
  EXPECT_FLOAT_EQ(cam.fov, 0.1f);
  for (int i = 0; i < 100; ++i) cam.on_mouse_wheel(nullptr, platform::msg::mouse_wheel, wheel(-120), 0);
  EXPECT_FLOAT_EQ(cam.fov, 1.0f);

  cam.set_wide_fov(false);
  EXPECT_EQ(g_scene_proxie.status_text, "Normal FOV");
  for (int i = 0; i < 10; ++i) cam.on_mouse_wheel(nullptr, platform::msg::mouse_wheel, wheel(-120), 0);
  EXPECT_FLOAT_EQ(cam.fov, 0.785f);
  cam.set_wide_fov(true);
  EXPECT_EQ(g_scene_proxie.status_text, "Wide FOV");
  EXPECT_FLOAT_EQ(cam.fov_value, 1.0f);

  // Modifiers move the camera instead; another message or a taken wheel does nothing.
  cam.on_mouse_wheel(nullptr, platform::msg::mouse_wheel, wheel(120, platform::mouse_flag_shift), 0);
  // 0.2 of the free speed of 20, times 0.1 s, times the delta of 120, gives 48; with the control
  // key the factor 0.05 gives 12.
  EXPECT_FLOAT_EQ(cam.rate_z, 0.2f * 20 * 0.1f * 120);
  cam.rate_z = 0;
  cam.on_mouse_wheel(nullptr, platform::msg::mouse_wheel, wheel(120, platform::mouse_flag_control), 0);
  EXPECT_FLOAT_EQ(cam.rate_z, 0.05f * 20 * 0.1f * 120);
  cam.rate_z = 0;
  // Both ignored events carry the shift flag, which would otherwise bring rate_z to 48, so a
  // handler that reacted would be noticed.
  cam.on_mouse_wheel(nullptr, platform::msg::mouse_move, wheel(120, platform::mouse_flag_shift), 0);
  g_app.wheel_taken = true;
  cam.on_mouse_wheel(nullptr, platform::msg::mouse_wheel, wheel(120, platform::mouse_flag_shift), 0);
  EXPECT_EQ(cam.rate_z, 0);
}

TEST_F(Camera, KeyActionsStepByModeSpeed) {
  struct key_case {
    int action;
    float camera::*rate;
    float sign;
  };
  // Keys 6 to 13 come in pairs of opposite sign. The pointer to member names the rate a key must
  // change, and a new camera per case keeps earlier rates out.
  const key_case cases[] = {{6, &camera::rate_z, 1},  {7, &camera::rate_z, -1},  {8, &camera::rate_z, 1},
                            {9, &camera::rate_z, -1}, {10, &camera::rate_x, 1}, {11, &camera::rate_x, -1},
                            {12, &camera::rate_y, 1}, {13, &camera::rate_y, -1}};
  g_scene_proxie.sim_seconds = 0.5f;
  for (const auto& c : cases) {
    camera cam;
    cam.apply_key_action(c.action);
    EXPECT_FLOAT_EQ(cam.*c.rate, c.sign * 20 * 0.5f) << c.action;  // free: 20 m/s
  }
  camera cam;
  cam.apply_key_action(5);
  cam.apply_key_action(14);
  EXPECT_EQ(cam.rate_x + cam.rate_y + cam.rate_z, 0);
  frame target;
  cam.target = &target;
  // 0.2 x 500 is 100, capped at 20, and half a second makes 10. At a distance of 1 the speed 0.2
  // is raised to 2, which gives 1.
  cam.chase_distance = 500;  // speed 0.2 x distance, at most 20
  cam.apply_key_action(6);
  EXPECT_FLOAT_EQ(cam.rate_z, 10);
  cam.chase_distance = 1;  // at least 2
  cam.apply_key_action(10);
  EXPECT_FLOAT_EQ(cam.rate_x, 1);
}

TEST_F(Camera, NearPlaneFollowsTheHeightAboveTheSurface) {
  camera cam;
  struct near_case {
    float height;
    float near_plane;
  };
  // set_view_projection takes the height from the proxy, so the test writes it there directly. 300
  // m gives 3, while 2 and 1000 run into the limits 0.25 and 5.
  for (const auto& c : {near_case{2, 0.25f}, near_case{1000, 5}, near_case{300, 3}}) {
    g_scene_proxie.camera_height_above_surface = c.height;
    cam.set_view_projection(true);
    EXPECT_FLOAT_EQ(cam.near_plane, c.near_plane) << c.height;
    EXPECT_TRUE(cam.projection == mat4::perspective_fov_lh(1, 1, c.near_plane, g_scene_proxie.far_distance));
  }
  // Zoomed in, the near plane moves out with the narrower view.
  cam.fov = 0.1f;
  g_scene_proxie.camera_height_above_surface = 2;
  cam.set_view_projection(true);
  EXPECT_FLOAT_EQ(cam.near_plane, 2.5f);
  // On the surface the offset projection stays finite.
  g_scene_proxie.camera_height_above_surface = 0;
  cam.set_view_projection(true);
  for (const auto& row : cam.projection_far.m)
    for (float v : row) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Camera, ReflectionViewMirrorsInTheWaterPlane) {
  camera cam;
  cam.set_position(0, 10, 0);
  g_scene_proxie.camera_above_water = true;
  const mat4 mirrored = cam.view_matrix(false);
  // A point 3 m above the water is seen where its mirror image 3 m below would be.
  const vec3 seen = transform_coord({5, 3, 20}, mirrored);
  const vec3 image = transform_coord({5, -3, 20}, cam.view_matrix(true));
  EXPECT_TRUE(near3(seen, image));
  g_scene_proxie.origin_y = 2;  // the still water lies at y = -2 in rendered coordinates
  // Mirroring in the plane y = -2 takes 3 to 2 x (-2) - 3 = -7, so the moved origin has to enter
  // the reflection.
  const vec3 seen2 = transform_coord({5, 3, 20}, cam.view_matrix(false));
  EXPECT_TRUE(near3(seen2, transform_coord({5, -7, 20}, cam.view_matrix(true))));
}

TEST_F(Camera, PovCameraChasesAndSetsItsNearPlane) {
  frame boat;
  boat.set_position(0, 0, 50);
  pov_camera pov;
  pov.target = &boat;
  g_scene_proxie.frame_seconds = 0.5f;
  pov.update_placement(0, 0);
  EXPECT_TRUE(near3(pov.get_position(), {0, 0, 40}, 1e-3f));
  EXPECT_FALSE(pov.inverse_stale);

  water = 0;
  ground = -50;
  // Here the near plane follows the pov_camera's own position, with no height written to the
  // proxy: 1 m gives the lower limit and 2000 m the upper one.
  pov.set_position(0, 1, 0);
  pov.set_view_projection();
  EXPECT_FLOAT_EQ(pov.near_plane, 0.25f);
  pov.set_position(0, 2000, 0);
  pov.set_view_projection();
  EXPECT_FLOAT_EQ(pov.near_plane, 5);
}

}  // namespace
