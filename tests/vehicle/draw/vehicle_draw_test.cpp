// The vehicle's draw passes on the record device: which subsets each pass draws and in which
// render pass, what is drawn of a vehicle out of view, the order of the pieces, the cockpit
// sequence with its depth clear, its hidden pilot and what it puts back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/record_app.h"
#include "support/vehicle_fixture.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

// A node that writes down the state each of its draws ran in.
struct draw_recorder : frame {
  explicit draw_recorder(std::vector<std::string>& out, const char* label) : out_(out), label_(label) {}
  void render() override {
    const scene_proxie& w = g_scene_proxie;
    std::string s = label_;
    s += w.subset_filter == subsets::opaque ? " opaque" : w.subset_filter == subsets::transparent ? " transparent" : " all";
    if (g_app.render_pass == draw_pass::shadow_receiving) s += " shadowed";
    if (g_app.render_pass == draw_pass::footprint) s += " footprint";
    if (g_app.drawing_viewed_vehicle) s += " viewed";
    if (w.caustics_on) s += " caustics";
    if (pilot && !pilot->enabled) s += " no-pilot";
    if (g_app.device) {
      if (g_app.device->render_state(gfx::rs::cull_mode) == gfx::cull::cw) s += " cw";
      if (close_range && g_app.device->transform(gfx::ts::projection) == *close_range) s += " close";
      if (g_app.device->render_state(gfx::rs::full_pixels_only)) s += " whole";
    }
    out_.push_back(s);
  }
  const frame* pilot = nullptr;
  const mat4* close_range = nullptr;

 private:
  std::vector<std::string>& out_;
  const char* label_;
};

class VehicleDraw : public vehicle_files_test {
 protected:
  void SetUp() override {
    vehicle_files_test::SetUp();
    saved_steps_ = g_vehicle_draw_steps;
    saved_ = {g_app.hide_water, g_app.use_double_sided, g_scene_proxie.night, g_scene_proxie.caustics_on,
              g_scene_proxie.shadows_on, g_scene_proxie.camera_height_above_surface};
    g_app.hide_water = false;
    g_app.use_double_sided = false;
    g_scene_proxie.night = false;
    g_scene_proxie.caustics_on = false;
    g_scene_proxie.shadows_on = false;
    g_scene_proxie.camera_height_above_surface = 2;
    saved_near_ = g_scene_proxie.camera_projection_near;
    g_scene_proxie.camera_projection_far = &far_projection;
    g_scene_proxie.camera_projection_near = &near_projection;
    g_scene_proxie.camera_projection = &main_projection;
    saved_effect_params_ = g_scene_proxie.set_mesh_effect_params;
    g_scene_proxie.set_mesh_effect_params = [this] { calls.push_back("effect params"); };
    auto step = [this](const char* name) {
      return [this, name](vehicle&) { calls.push_back(name); };
    };
    vehicle_draw_steps& s = g_vehicle_draw_steps;
    s.render_lights = step("lights");
    s.render_deck = step("deck");
    s.render_cables = step("cables");
    s.draw_path = step("path");
    s.draw_navaid_beams = step("navaids");
    s.render_overlays = step("overlays");

    // The vehicle's own frames in place of the plain ones: the top and the smoke record.
    v = std::make_unique<vehicle>();
    auto* top = new draw_recorder(calls, "mass");
    top->owned = true;
    v->mass_frame = top;
    create_frame(v->mass_frame, v->body_frame, "body_frame");
    create_frame(v->body_frame, v->pilot_frame, "pilot_frame");
    create_frame(v->body_frame, v->view_frame, "view_frame");
    auto* smoke = new draw_recorder(calls, "smoke");
    smoke->owned = true;
    v->body_frame->attach(smoke);
    v->smoke_frame = smoke;
    top->pilot = smoke->pilot = v->pilot_frame;
    top->close_range = smoke->close_range = &near_projection;
    v->visible = 1;
    far_projection.m[2][2] = 3;
    near_projection.m[2][2] = 4;
    main_projection.m[2][2] = 2;
    if (g_app.device) g_app.device->set_transform(gfx::ts::projection, main_projection);
  }
  void TearDown() override {
    v.reset();
    g_vehicle_draw_steps = saved_steps_;
    g_scene_proxie.set_mesh_effect_params = saved_effect_params_;
    g_app.hide_water = saved_.hide_water;
    g_app.use_double_sided = saved_.double_sided;
    g_scene_proxie.night = saved_.night;
    g_scene_proxie.caustics_on = saved_.caustics;
    g_scene_proxie.shadows_on = saved_.shadows;
    g_scene_proxie.camera_height_above_surface = saved_.height;
    g_scene_proxie.camera_projection_far = nullptr;
    g_scene_proxie.camera_projection_near = saved_near_;
    g_scene_proxie.camera_projection = nullptr;
    vehicle_files_test::TearDown();
  }
  // The calls of one pass, then a clean list and the subset filter back to all.
  std::vector<std::string> pass(const std::function<void()>& draw) {
    calls.clear();
    draw();
    EXPECT_EQ(g_scene_proxie.subset_filter, subsets::all);
    EXPECT_EQ(g_app.render_pass, draw_pass::ordinary);
    return calls;
  }
  using list = std::vector<std::string>;

  std::vector<std::string> calls;
  mat4 far_projection = mat4::identity();
  mat4 near_projection = mat4::identity();
  mat4 main_projection = mat4::identity();

 private:
  mat4* saved_near_ = nullptr;
  vehicle_draw_steps saved_steps_;
  std::function<void()> saved_effect_params_;
  struct {
    bool hide_water, double_sided, night, caustics, shadows;
    float height;
  } saved_{};
};

TEST_F(VehicleDraw, TheBodyPassDrawsTheOpaqueSubsetsAndShadowsOnlyTheUsersVehicle) {
  EXPECT_EQ(pass([&] { v->render_body(true); }), (list{"mass opaque"}));
  v->user_controlled = 1;
  EXPECT_EQ(pass([&] { v->render_body(true); }), (list{"effect params", "mass opaque shadowed"}));
  EXPECT_EQ(pass([&] { v->render_body(false); }), (list{"mass opaque"}));
  // Not at night with its lights on.
  g_scene_proxie.night = true;
  v->cockpit_light = 1;
  EXPECT_EQ(pass([&] { v->render_body(true); }), (list{"mass opaque"}));
  v->visible = 0;
  EXPECT_EQ(pass([&] { v->render_body(true); }), list{});
}

TEST_F(VehicleDraw, TheModelPassDrawsLightsAndGlassOrOnlyTheSmokeOutOfView) {
  EXPECT_EQ(pass([&] { v->render_model(); }), (list{"mass transparent"}));
  v->cockpit_light = 1;
  EXPECT_EQ(pass([&] { v->render_model(); }), (list{"lights", "mass transparent"}));
  v->cockpit_light = 0;
  g_scene_proxie.night = true;
  EXPECT_EQ(pass([&] { v->render_model(); }), (list{"lights", "mass transparent"}));
  v->visible = 0;
  EXPECT_EQ(pass([&] { v->render_model(); }), (list{"smoke transparent"}));
  // The overlays are the user's, seen from outside.
  v->visible = 1;
  g_scene_proxie.night = false;
  v->user_controlled = 1;
  EXPECT_EQ(pass([&] { v->render_model(); }), (list{"mass transparent", "overlays"}));
  v->cockpit_view = 1;
  EXPECT_EQ(pass([&] { v->render_model(); }), (list{"mass transparent"}));
}

TEST_F(VehicleDraw, TheOrdinaryAndTheWaterPassesAddTrackCablesAndBeams) {
  EXPECT_EQ(pass([&] { v->render(); }), (list{"mass transparent", "path", "cables"}));
  v->user_controlled = 1;
  EXPECT_EQ(pass([&] { v->render(); }), (list{"mass transparent", "overlays", "path", "cables", "navaids"}));
  v->user_controlled = 0;
  EXPECT_EQ(pass([&] { v->render_for_water(); }), (list{"mass opaque", "mass transparent", "cables"}));
  // The scene's table draws through these.
  ASSERT_TRUE(g_vehicle_operations.render_for_water);
  EXPECT_EQ(pass([&] { g_vehicle_operations.render_for_water(*v); }), (list{"mass opaque", "mass transparent", "cables"}));
  v->hide_water = 1;
  EXPECT_EQ(pass([&] { g_vehicle_operations.render_deck(*v); }), (list{"deck"}));
  v->visible = 0;
  EXPECT_EQ(pass([&] { g_vehicle_operations.render_deck(*v); }), list{});
}

TEST_F(VehicleDraw, TheCockpitIsDrawnWithoutItsPilotAndPutsBackWhatItChanged) {
  g_scene_proxie.caustics_on = true;
  v->user_controlled = 1;
  v->cockpit_view = 1;
  EXPECT_EQ(pass([&] { v->render_viewed(); }),
            (list{"path", "navaids", "mass opaque viewed no-pilot", "mass transparent viewed no-pilot", "cables"}));
  EXPECT_TRUE(v->pilot_frame->enabled);
  EXPECT_TRUE(g_scene_proxie.caustics_on);
  EXPECT_FALSE(g_app.drawing_viewed_vehicle);
  ASSERT_NE(g_app.device, nullptr);
  EXPECT_EQ(g_app.device->transform(gfx::ts::projection), main_projection);
}

// Over a cleared depth buffer the cockpit is drawn with the close-range projection (near plane
// 0.1 m): under the far one, whose near plane the height pushes out to 5 m, a flying aircraft's
// cockpit was cut away.
TEST_F(VehicleDraw, TheCockpitGetsAClearedDepthBufferUnderTheCloseRangeProjectionWhenWaterIsHidden) {
  // The setting, the vehicle's own switch, or a camera higher than 25 m over the surface.
  const struct {
    bool setting;
    int own;
    float height;
    bool cleared;
  } cases[] = {{false, 0, 25, false}, {true, 0, 2, true}, {false, 1, 2, true}, {false, 0, 25.5f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    g_app.hide_water = c.setting;
    v->hide_water = c.own;
    g_scene_proxie.camera_height_above_surface = c.height;
    g_app.device->set_transform(gfx::ts::projection, main_projection);
    const list drawn = pass([&] { v->render_viewed(); });
    ASSERT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn[2], c.cleared ? "mass opaque viewed no-pilot close" : "mass opaque viewed no-pilot");
    EXPECT_EQ(g_app.device->transform(gfx::ts::projection), main_projection);
  }
}

// The footprint marks what the cockpit will cover before the world only where the cockpit then
// draws over a depth buffer of its own, and only on a device that keeps partly covered pixels out
// of the mark (elsewhere the world would lose the samples the cockpit's outline leaves).
TEST_F(VehicleDraw, TheCockpitsFootprintIsDrawnOnlyOverItsOwnDepthAndWithWholePixels) {
  v->cockpit_view = 1;
  const struct {
    bool hide_water, device_keeps_whole_pixels;
    list drawn;
  } cases[] = {{true, true, {"mass opaque footprint viewed no-pilot close whole"}},
               {false, true, {}},
               {true, false, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hide_water);
    SCOPED_TRACE(c.device_keeps_whole_pixels);
    gfx::record_adapter_config config;
    config.full_pixels_only = c.device_keeps_whole_pixels;
    make_record_device(640, 480, config);
    g_app.device->set_transform(gfx::ts::projection, main_projection);
    g_app.hide_water = c.hide_water;
    EXPECT_EQ(pass([&] { v->render_viewed_footprint(); }), c.drawn);
    EXPECT_TRUE(v->pilot_frame->enabled);
    EXPECT_FALSE(g_app.drawing_viewed_vehicle);
    EXPECT_EQ(g_app.device->render_state(gfx::rs::full_pixels_only), 0u);
    EXPECT_EQ(g_app.device->transform(gfx::ts::projection), main_projection);
  }
}

TEST_F(VehicleDraw, DoubleSidedCockpitsDrawTheirBackFacesFirst) {
  g_app.use_double_sided = true;
  const list drawn = pass([&] { v->render_viewed(); });
  EXPECT_EQ(drawn, (list{"path", "navaids", "mass opaque viewed no-pilot cw", "mass opaque viewed no-pilot",
                         "mass transparent viewed no-pilot", "cables"}));
  EXPECT_NE(g_app.device->render_state(gfx::rs::cull_mode), gfx::cull::cw);
}

}  // namespace
