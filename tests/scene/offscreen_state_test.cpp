// The water passes on the record device: skipped without their targets or when the begin fails,
// the order of their draws, what they change for the draws and put back, and the guard that puts
// back what any pass changes, however it ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/gui.h"
#include "scene/scene_passes.h"
#include "scene_graph/frame.h"
#include "scene_graph/model_common.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Slots in g_scene_proxie.render_targets. The reflection and the refraction share screen_rts,
// while the shore wake draws through instrument_rts.
constexpr int reflection_target = 5, refraction_target = 6, shore_wake_target = 12;
// The textures and their render-to-surface objects have to agree on this size; the failed-begin
// test breaks the pass by making one of them 16.
constexpr int target_size = 32;

// What a draw saw of the settings the passes change.
struct draw_seen {
  std::string what;
  float max_objects_dist;
  int render_pass;
  bool reflection_pass, refraction_pass, no_culling;
  std::uint32_t clip_enable;
  // Coefficients a, b, c, d of clip plane 0: a point is kept where a*x + b*y + c*z + d is not
  // negative. Filled whether or not the plane is enabled, so read it together with clip_enable.
  float plane[4];
  bool fog;
  bool above_water_light;  // which side's fog and light the draw got
};

// Swaps the drawing steps for recorders and sets up one vehicle with a wake, so that a pass leaves
// its draws in `calls` and the settings they saw in `seens`.
class OffscreenState : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    make_record_device(640, 480);
    // Saved before anything is replaced. These are globals shared with the other scene tests, and
    // TearDown copies them back.
    saved_steps_ = s().draw_steps;
    saved_water_steps_ = s().water_steps;
    saved_ops_ = g_vehicle_operations;
    scene_proxie& w = g_scene_proxie;
    saved_above_ = w.camera_above_water;
    saved_dist_ = w.max_objects_dist;
    saved_origin_y_ = w.origin_y;
    saved_water_level_ = w.water_level;
    saved_objects_in_ref_ = s().terrain.use_objects_in_ref;
    saved_cull_ = g_app.cull_mode;
    saved_clear_ = g_app.clear_color;
    s().reset_frame_lists(true);

    // Odd values before each pass, so that a value put back is told from a value set.
    w.max_objects_dist = 4321;
    w.origin_y = 30;
    w.water_level = 2;
    g_app.render_pass = draw_pass::ordinary;
    g_app.reflection_pass = g_app.refraction_pass = g_app.no_culling = false;
    g_app.clear_color = 0xFF112233;

    make_targets(target_size);

    // Makes a step that only notes its name. The captured pointer is a string literal, so it
    // outlives the step.
    auto record = [this](const char* name) {
      return [this, name] { note(name); };
    };
    scene::render_draw_steps& st = s().draw_steps;
    st.clouds = record("clouds");
    st.bottom = record("bottom");
    // The scene's lists are frames with names, so the recorded entry is the list's own name, such
    // as "anchors" or "transps".
    st.list = [this](frame* list) { note(list ? list->name : std::string("null list")); };
    scene::water_pass_steps& ws = s().water_steps;
    // The argument is true for the ordinary sky and false for the mirrored one. Recording it lets
    // the expected lists tell a reflection from a refraction.
    ws.sky = [this](bool ordinary) { note(ordinary ? "sky" : "sky mirrored"); };
    ws.terrain_tiles = record("terrain");
    ws.shores = record("shores");
    g_vehicle_operations.render_for_water = [this](vehicle& v) { note(std::string("water ") + v.name); };

    std::strcpy(boat_.name, "A");
    wake_.type = frame::type_wake;
    // The child calls back into the fixture when it is drawn, so the owner must be set before any
    // pass runs.
    wake_.owner = this;
    other_.owner = this;  // of another type: never drawn into the wake picture
    wake_holder_.attach(&wake_, true);
    wake_holder_.attach(&other_, true);
    // The shore-wake pass reaches the wakes through the vehicle, and has to pick the children of
    // type_wake from this frame.
    boat_.wake_frame = &wake_holder_;
    s().vehicles[0] = &boat_;
    s().vehicle_count = 1;
  }

  void TearDown() override {
    // The children are members of the fixture and not allocated frames, so the holder has to let
    // go of them before it is destroyed.
    wake_holder_.release_children();
    // boat_ is a member too; its address must not stay in the scene's table after the test.
    s().vehicles.fill(nullptr);
    s().vehicle_count = 0;
    s().draw_steps = saved_steps_;
    s().water_steps = saved_water_steps_;
    g_vehicle_operations = saved_ops_;
    scene_proxie& w = g_scene_proxie;
    w.camera_above_water = saved_above_;
    w.max_objects_dist = saved_dist_;
    w.origin_y = saved_origin_y_;
    w.water_level = saved_water_level_;
    s().terrain.use_objects_in_ref = saved_objects_in_ref_;
    g_app.cull_mode = saved_cull_;
    g_app.clear_color = saved_clear_;
    g_app.render_pass = draw_pass::ordinary;
    scene_test::TearDown();
  }

  // The reflection, refraction and shore-wake textures with their render-to-surface objects.
  static void make_targets(int size) {
    scene_proxie& w = g_scene_proxie;
    // Drops what the scene or an earlier call left, so that the targets in use are exactly those
    // of this size.
    w.screen_rts.reset();
    w.instrument_rts.reset();
    for (int i : {reflection_target, refraction_target, shore_wake_target}) w.render_targets[i].reset();
    ASSERT_TRUE(g_app.create_render_to_surface(w.screen_rts, size, size, gfx::format::x8r8g8b8));
    // The wake picture has a format with alpha, here and for its texture below, because it is
    // cleared to transparent. The water pictures need no alpha and use x8r8g8b8.
    ASSERT_TRUE(g_app.create_render_to_surface(w.instrument_rts, size, size, gfx::format::a8r8g8b8));
    for (int i : {reflection_target, refraction_target})
      ASSERT_TRUE(g_app.create_render_target_texture(w.render_targets[i].texture, size, size, gfx::format::x8r8g8b8));
    ASSERT_TRUE(g_app.create_render_target_texture(w.render_targets[shore_wake_target].texture, size, size,
                                                   gfx::format::a8r8g8b8));
  }

  void note(const std::string& what) {
    gfx::device& d = *g_app.device;
    // Aggregate initialisation: the values follow the order of the fields in draw_seen, and a new
    // field has to go in at the same place in both. The plane starts as zeros and is read from the
    // device just below.
    draw_seen seen{what,
                   g_scene_proxie.max_objects_dist,
                   g_app.render_pass,
                   g_app.reflection_pass,
                   g_app.refraction_pass,
                   g_app.no_culling,
                   d.render_state(gfx::rs::clip_plane_enable),
                   {},
                   d.render_state(gfx::rs::fog_enable) != 0,
                   g_app.above_water_light};
    d.get_clip_plane(0, seen.plane);
    // Both vectors grow together, so entry i of one describes entry i of the other. `calls` exists
    // only to be compared with a list of names.
    calls.push_back(what);
    seens.push_back(seen);
  }
  // Gives the first draw of that name, or null when there was none. Tests use the null to leave
  // out checks for draws a pass does not make.
  const draw_seen* find(const std::string& what) const {
    for (const draw_seen& d : seens)
      if (d.what == what) return &d;
    return nullptr;
  }
  static bool began_a_scene() {
    // Looks at the start of each line only, and at everything since the log was last cleared.
    for (const std::string& line : record_app_test::device_log())
      if (line.rfind("begin_scene", 0) == 0) return true;
    return false;
  }

  // A child that notes its draw.
  struct probe : frame {
    OffscreenState* owner = nullptr;
    // Named by the type and not by the object, so a child of the wrong type that gets drawn
    // appears as an extra "other child".
    void render() override { owner->note(type == type_wake ? "wake" : "other child"); }
  };

  std::vector<std::string> calls;
  std::vector<draw_seen> seens;
  vehicle boat_;
  frame wake_holder_;
  probe wake_, other_;

 private:
  scene::render_draw_steps saved_steps_;
  scene::water_pass_steps saved_water_steps_;
  vehicle_operations saved_ops_;
  bool saved_above_ = true, saved_objects_in_ref_ = true;
  float saved_dist_ = 0, saved_origin_y_ = 0, saved_water_level_ = 0;
  int saved_cull_ = 0;
  std::uint32_t saved_clear_ = 0;
};

// ---------------------------------------------------------------- skipped passes

struct skip_case {
  const char* name;
  // An index into render_targets. Zero is a valid slot, which is why "none" is -1 and the test
  // compares with >= 0.
  int target;        // the texture taken away, or -1
  bool drop_screen;  // the half-screen render-to-surface object taken away
  bool drop_instrument;
  // A pointer to a member function, so the same test body runs each of the water passes on the
  // fixture's scene.
  void (scene::*pass)();
};
void PrintTo(const skip_case& c, std::ostream* os) { *os << c.name; }

class OffscreenSkipped : public OffscreenState, public ::testing::WithParamInterface<skip_case> {};

// Takes away one thing the pass needs and expects it to leave before the first draw and before the
// device begins a scene.
TEST_P(OffscreenSkipped, PassWithoutItsTargetDrawsNothing) {
  const skip_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  if (c.target >= 0) w.render_targets[c.target].reset();
  if (c.drop_screen) w.screen_rts.reset();
  if (c.drop_instrument) w.instrument_rts.reset();
  // Clockwise is not the ordinary winding, so a skipped pass that still ran its clean-up would
  // turn it to ccw and be noticed.
  g_app.cull_mode = static_cast<int>(gfx::cull::cw);
  record_app_test::clear_device_log();
  (s().*c.pass)();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(began_a_scene());
  EXPECT_EQ(g_app.cull_mode, static_cast<int>(gfx::cull::cw));  // the winding is set back only after a drawn pass
}

// Each pass appears twice, once without its texture and once without its render-to-surface object,
// since either one alone has to be enough to skip it.
INSTANTIATE_TEST_SUITE_P(
    OffscreenState, OffscreenSkipped,
    ::testing::Values(skip_case{"reflection_without_texture", reflection_target, false, false,
                                &scene::render_reflection_texture},
                      skip_case{"reflection_without_surface_object", -1, true, false, &scene::render_reflection_texture},
                      skip_case{"refraction_without_texture", refraction_target, false, false,
                                &scene::render_refraction_texture},
                      skip_case{"refraction_without_surface_object", -1, true, false, &scene::render_refraction_texture},
                      skip_case{"shore_wake_without_texture", shore_wake_target, false, false,
                                &scene::render_shore_wake_texture},
                      skip_case{"shore_wake_without_surface_object", -1, false, true,
                                &scene::render_shore_wake_texture}),
    [](const ::testing::TestParamInfo<skip_case>& i) { return std::string(i.param.name); });

TEST_F(OffscreenState, FailedBeginIsLoggedWithItsPlaceAndSkipsThePass) {
  // A render-to-surface object of another size cannot begin on the texture.
  g_scene_proxie.screen_rts.reset();
  // The texture stays at 32 while this object is 16. Both exist, so the pass gets past its check
  // for missing targets and fails at the begin itself.
  ASSERT_TRUE(g_app.create_render_to_surface(g_scene_proxie.screen_rts, 16, 16, gfx::format::x8r8g8b8));
  g_app.cull_mode = static_cast<int>(gfx::cull::cw);
  record_app_test::clear_device_log();
  s().render_reflection_texture();
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(began_a_scene());
  // The message has to name the source file and line of the failing call, which is how the passes
  // can be told apart in the log.
  EXPECT_TRUE(logged("scene_water_passes.cpp line"));
  EXPECT_EQ(g_app.cull_mode, static_cast<int>(gfx::cull::cw));
  // The device draws into the back buffer again.
  gfx::surface_ptr current, back;
  // A begin that fails must not leave the device on the picture's texture, or the main view would
  // be drawn into it.
  g_app.device->get_render_target(0, current);
  g_app.device->get_back_buffer(back);
  EXPECT_EQ(current, back);
}

// ---------------------------------------------------------------- order and settings of each pass

struct pass_case {
  const char* name;
  bool above_water;
  // Copied to terrain.use_objects_in_ref. Without it the passes stop after the sky, land and
  // clouds, or after the bottom for the caustics.
  bool objects_in_ref;
  std::function<void(scene&)> run;
  std::vector<std::string> expected;
  // What the object draws see (checked on the first list drawn, when there is one).
  float dist;
  int render_pass;
  bool reflection_pass, refraction_pass;
  std::uint32_t clip_enable;
  // Multiplies the whole plane, so the sign turns the kept half-space round without moving the
  // water surface.
  float plane_side;  // +1: keeps what lies above the water, -1: below
  int fog_side = -1;  // the texture passes: 1 above-water fog and light, 0 under-water; -1 not set
};
void PrintTo(const pass_case& c, std::ostream* os) { *os << c.name; }

class OffscreenPassOrder : public OffscreenState, public ::testing::WithParamInterface<pass_case> {};

// Checks the order of the draws, then the settings seen by the first object list, then that the
// globals hold their old values again.
TEST_P(OffscreenPassOrder, DrawsInOrderWithItsSettingsAndPutsThemBack) {
  const pass_case& c = GetParam();
  g_scene_proxie.camera_above_water = c.above_water;
  s().terrain.use_objects_in_ref = c.objects_in_ref;
  // Starts with no plane enabled, so a bit seen at a draw was set by the pass, and the zero at the
  // end shows that it was taken off.
  g_app.device->set_render_state(gfx::rs::clip_plane_enable, 0);
  c.run(s());
  EXPECT_EQ(calls, c.expected);

  // The cases that draw no objects skip this block, so their zeros for distance, flags and plane
  // are placeholders that are not compared.
  if (const draw_seen* seen = find("anchors")) {
    EXPECT_EQ(seen->max_objects_dist, c.dist);
    EXPECT_EQ(seen->render_pass, c.render_pass);
    EXPECT_EQ(seen->reflection_pass, c.reflection_pass);
    EXPECT_EQ(seen->refraction_pass, c.refraction_pass);
    EXPECT_EQ(seen->clip_enable, c.clip_enable);
    if (c.fog_side >= 0) {
      EXPECT_EQ(seen->above_water_light, c.fog_side == 1);
    }
    if (c.clip_enable) {
      // Water at 2 with the origin at 30: the surface lies at rendered y = -28.
      const float side = c.plane_side;
      EXPECT_EQ(seen->plane[0], 0.0f);
      EXPECT_EQ(seen->plane[1], side);
      EXPECT_EQ(seen->plane[2], 0.0f);
      // The plane reads side * (y + 28) >= 0. For +1 that is (0, 1, 0, 28) and keeps y >= -28; for
      // -1 it is (0, -1, 0, -28) and keeps y <= -28.
      EXPECT_EQ(seen->plane[3], side * 28.0f);
    }
  }
  // The clipped terrain and clouds are clipped too; the sky is not, nor the caustics' bottom.
  if (const draw_seen* terrain = find("terrain")) {
    EXPECT_EQ(terrain->clip_enable, 1u);
  }
  if (const draw_seen* bottom = find("bottom")) {
    EXPECT_EQ(bottom->clip_enable, 0u);
  }
  for (const char* sky : {"sky", "sky mirrored"})
    if (const draw_seen* seen = find(sky)) {
      EXPECT_EQ(seen->clip_enable, 0u);
    }

  // The odd value from SetUp. The object draws saw 1000, so getting 4321 back means that it was
  // saved and not reset to some default.
  EXPECT_EQ(g_scene_proxie.max_objects_dist, 4321.0f);
  EXPECT_EQ(g_app.render_pass, draw_pass::ordinary);
  EXPECT_FALSE(g_app.reflection_pass);
  EXPECT_FALSE(g_app.refraction_pass);
  EXPECT_FALSE(g_app.no_culling);
  EXPECT_EQ(g_scene_proxie.camera_above_water, c.above_water);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::clip_plane_enable), 0u);
}

// The lists that every pass with objects draws in this order; the cases add what comes before and
// after.
const std::vector<std::string> objects_then = {"anchors", "objects", "roads", "runways"};
// Takes the first list by value, so it can be extended without changing the shared objects_then.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The plane follows one rule: a reflection keeps the camera's side of the water and a refraction
// the other side, hence +1 for a reflection from above and for a refraction from below. The two
// cases whose texture shows the under-water side from its own pass draw the bottom in the caustics
// pass instead of sky, land and clouds. Calling render_clipped_pass directly sets no fog side, so
// those cases leave fog_side at -1.
INSTANTIATE_TEST_SUITE_P(
    OffscreenState, OffscreenPassOrder,
    ::testing::Values(
        pass_case{"reflection_above_water", true, true, [](scene& s) { s.render_reflection_texture(); },
                  join(join({"sky mirrored", "terrain", "clouds"}, objects_then), {"water A", "transps", "effects"}),
                  1000, draw_pass::ordinary, true, false, 1, 1, 1},
        pass_case{"reflection_under_water", false, true, [](scene& s) { s.render_reflection_texture(); },
                  join(join({"bottom"}, objects_then), {"managed", "transps", "effects"}), 1000, draw_pass::caustics,
                  false, true, 1, -1, 0},
        pass_case{"refraction_above_water", true, true, [](scene& s) { s.render_refraction_texture(); },
                  join(join({"bottom"}, objects_then), {"water A", "transps", "effects"}), 1000, draw_pass::caustics,
                  false, true, 1, -1, 0},
        pass_case{"refraction_under_water", false, true, [](scene& s) { s.render_refraction_texture(); },
                  join(join({"sky", "terrain", "clouds"}, objects_then), {"water A", "transps", "effects"}), 1000,
                  draw_pass::ordinary, false, true, 1, 1, 1},
        pass_case{"clipped_reflection_under_water", false, true, [](scene& s) { s.render_clipped_pass(true); },
                  join(join({"sky mirrored", "terrain", "clouds"}, objects_then), {"water A", "transps", "effects"}),
                  1000, draw_pass::ordinary, true, false, 1, -1},
        pass_case{"clipped_refraction_above_water", true, true, [](scene& s) { s.render_clipped_pass(false); },
                  join(join({"sky", "terrain", "clouds"}, objects_then), {"water A", "transps", "effects"}), 1000,
                  draw_pass::ordinary, false, true, 1, -1},
        pass_case{"reflection_without_objects", true, false, [](scene& s) { s.render_reflection_texture(); },
                  {"sky mirrored", "terrain", "clouds"}, 0, 0, false, false, 0, 0},
        pass_case{"caustics_without_objects", false, false, [](scene& s) { s.render_caustics_pass(false); },
                  {"bottom"}, 0, 0, false, false, 0, 0},
        pass_case{"shore_wake_above_water", true, true, [](scene& s) { s.render_shore_wake_texture(); },
                  {"shores", "wake"}, 0, 0, false, false, 0, 0},
        pass_case{"shore_wake_under_water", false, true, [](scene& s) { s.render_shore_wake_texture(); }, {"wake"},
                  0, 0, false, false, 0, 0}),
    [](const ::testing::TestParamInfo<pass_case>& i) { return std::string(i.param.name); });

TEST_F(OffscreenState, ReflectionSetsTheOrdinaryWindingBackAfterTheMirroredView) {
  g_scene_proxie.camera_above_water = true;
  // Starts from the wrong winding on purpose: the pass has to end on ccw whatever it found, which
  // is setting a fixed value and not putting an old one back.
  g_app.cull_mode = static_cast<int>(gfx::cull::cw);
  s().render_reflection_texture();
  EXPECT_EQ(g_app.cull_mode, static_cast<int>(gfx::cull::ccw));
  // The app keeps its own copy of the cull mode, so both the copy and the device state have to
  // agree.
  EXPECT_EQ(g_app.device->render_state(gfx::rs::cull_mode), static_cast<std::uint32_t>(gfx::cull::ccw));
}

TEST_F(OffscreenState, ShoreWakePictureIsClearedTransparentAndDrawsWakesUnculledWithoutFog) {
  g_scene_proxie.camera_above_water = true;
  record_app_test::clear_device_log();
  s().render_shore_wake_texture();
  bool cleared_transparent = false;
  // The line means colour and depth together, with a colour of zero. Zero alpha matters here, as
  // the parts without a wake have to stay see-through.
  for (const std::string& line : record_app_test::device_log())
    if (line == "clear 3 00000000 1 0") cleared_transparent = true;
  EXPECT_TRUE(cleared_transparent);
  const draw_seen* wake = find("wake");
  ASSERT_NE(wake, nullptr);
  EXPECT_TRUE(wake->no_culling);
  EXPECT_FALSE(wake->fog);
  // The second child of the wake frame has another type, so the pass must have filtered the
  // children and not drawn the whole frame.
  EXPECT_FALSE(find("other child"));
  EXPECT_FALSE(g_app.no_culling);
  // Fog is off for the wakes only; the main view drawn later relies on it being on again.
  EXPECT_EQ(g_app.device->render_state(gfx::rs::fog_enable), 1u);
}

// ---------------------------------------------------------------- the guard

struct guard_case {
  const char* name;
  // The two cases differ only in how the scope is left, by its end or by an exception, and expect
  // the same result.
  bool throws;
};
void PrintTo(const guard_case& c, std::ostream* os) { *os << c.name; }

class OffscreenGuard : public OffscreenState, public ::testing::WithParamInterface<guard_case> {};

// Gives every setting an unusual value, lets a made-up pass overwrite them all under a
// state_guard, and expects the unusual values afterwards.
TEST_P(OffscreenGuard, PutsBackEverySettingAPassChanges) {
  scene_proxie& w = g_scene_proxie;
  gfx::device& d = *g_app.device;
  mat4 pitch = mat4::rotation_x(0.3f), heading = mat4::rotation_y(0.7f), orientation = pitch * heading;
  // The proxy keeps pointers to the matrices, so the test has to write through them. The guard
  // must restore the matrices themselves and not just the pointers.
  mat4* pitch_slot = w.camera_pitch_matrix;
  mat4* heading_slot = w.camera_heading_matrix;
  mat4* orientation_slot = w.camera_orientation;
  ASSERT_NE(pitch_slot, nullptr);
  ASSERT_NE(heading_slot, nullptr);
  ASSERT_NE(orientation_slot, nullptr);
  *pitch_slot = pitch;
  *heading_slot = heading;
  *orientation_slot = orientation;
  const bool saved_in_view = g_app.always_in_view, saved_night = g_app.night_vision;
  // Not the ordinary pass, so a guard that reset to the default instead of the saved value would
  // fail. The clip mask of 4 below serves the same purpose.
  g_app.render_pass = draw_pass::shadow_receiving;
  g_app.always_in_view = false;
  g_app.night_vision = true;
  g_gui.draw_enabled = true;
  w.camera_above_water = true;
  d.set_render_state(gfx::rs::clip_plane_enable, 4);

  auto pass = [&] {
    // Has to be the first statement: it saves the settings when constructed and puts them back
    // when the lambda is left, so a change made before it would be saved as the old value.
    scene_passes::state_guard guard;
    w.max_objects_dist = 1;
    g_app.render_pass = draw_pass::shadow_map;
    g_app.reflection_pass = g_app.refraction_pass = g_app.no_culling = true;
    *pitch_slot = *heading_slot = *orientation_slot = mat4::identity();
    g_app.always_in_view = true;
    g_app.night_vision = false;
    g_gui.draw_enabled = false;
    w.camera_above_water = false;
    d.set_render_state(gfx::rs::clip_plane_enable, 1);
    // Thrown after the changes, so unwinding finds every setting overwritten and the guard's
    // destructor is all that can restore them.
    if (GetParam().throws) throw std::runtime_error("pass failed");
  };
  if (GetParam().throws)
    EXPECT_THROW(pass(), std::runtime_error);
  else
    pass();

  EXPECT_EQ(w.max_objects_dist, 4321.0f);
  EXPECT_EQ(g_app.render_pass, draw_pass::shadow_receiving);
  EXPECT_FALSE(g_app.reflection_pass);
  EXPECT_FALSE(g_app.refraction_pass);
  EXPECT_FALSE(g_app.no_culling);
  // Compared exactly, as a saved copy has to come back unchanged. These are the local matrices
  // written through the slots before the pass.
  EXPECT_EQ(*pitch_slot, pitch);
  EXPECT_EQ(*heading_slot, heading);
  EXPECT_EQ(*orientation_slot, orientation);
  EXPECT_FALSE(g_app.always_in_view);
  EXPECT_TRUE(g_app.night_vision);
  EXPECT_TRUE(g_gui.draw_enabled);
  EXPECT_TRUE(w.camera_above_water);
  EXPECT_EQ(d.render_state(gfx::rs::clip_plane_enable), 4u);
  // These two are not covered by the fixture's TearDown, so the test returns them itself.
  g_app.always_in_view = saved_in_view;
  g_app.night_vision = saved_night;
  d.set_render_state(gfx::rs::clip_plane_enable, 0);
}

INSTANTIATE_TEST_SUITE_P(OffscreenState, OffscreenGuard,
                         ::testing::Values(guard_case{"pass_ends", false}, guard_case{"pass_throws", true}),
                         [](const ::testing::TestParamInfo<guard_case>& i) { return std::string(i.param.name); });

// An early return is a third way out of a pass, next to its end and an exception, and the plane
// must come off there too or it would cut the main view.
TEST_F(OffscreenState, PassThatReturnsEarlyStillTakesTheClipPlaneOff) {
  // Without objects in the water pictures the clipped pass leaves right after the clouds.
  s().terrain.use_objects_in_ref = false;
  g_scene_proxie.camera_above_water = true;
  g_app.device->set_render_state(gfx::rs::clip_plane_enable, 0);
  s().render_clipped_pass(true);
  ASSERT_NE(find("clouds"), nullptr);
  // Shows that the plane was on right before the early exit; without this the zero below would
  // also hold for a pass that never enabled it.
  EXPECT_EQ(find("clouds")->clip_enable, 1u);
  EXPECT_EQ(g_app.device->render_state(gfx::rs::clip_plane_enable), 0u);
}

// ---------------------------------------------------------------- clip planes of effect draws

TEST_F(OffscreenState, EffectDrawsSeeTheWorldClipPlanesInClipSpace) {
  gfx::device& d = *g_app.device;
  // A mirrored view with an offset, so that the planes have to go through a full transform; with
  // an identity view a plane left in world space could pass unnoticed.
  const mat4 view = mat4::reflect(plane{0, 1, 0, 0}) * mat4::translation(-3, -10, 4);
  const mat4 projection = mat4::perspective_fov_lh(1.0f, 1.3f, 1.0f, 500.0f);
  d.set_transform(gfx::ts::view, view);
  d.set_transform(gfx::ts::projection, projection);
  const float world_plane[4] = {0, 1, 0, 28};
  const float other_plane[4] = {1, 0, 0, -5};  // not enabled: left as it is
  d.set_clip_plane(0, world_plane);
  d.set_clip_plane(1, other_plane);
  // A bit mask: 1 enables plane 0 alone, so plane 1 is set on the device but takes no part.
  d.set_render_state(gfx::rs::clip_plane_enable, 1);
  {
    // With vertex shaders Direct3D 9 tests user clip planes in clip space, not in world space.
    // This object rewrites the enabled planes for the view and projection set above and holds them
    // that way until the end of the block.
    effect_clip_planes moved;
    float q[4], untouched[4];
    d.get_clip_plane(0, q);
    d.get_clip_plane(1, untouched);
    EXPECT_EQ(untouched[0], 1.0f);
    EXPECT_EQ(untouched[3], -5.0f);
    // Every point lies on the same side, at the same scaled distance, in both spaces.
    for (const vec3& p : {vec3{0, -28, 30}, vec3{4, -20, 50}, vec3{-7, -40, 12}, vec3{2, 5, 100}}) {
      // The signed distance from the world plane y + 28 = 0. The four points give 0, 8, -12 and
      // 33, so there is one on the plane, one behind it and two in front.
      const float world_side = p.y + 28;
      const vec4 clip = transform(p, view * projection);
      // The moved plane is applied to the undivided clip position, w included. That is why the
      // value equals the world distance itself and not only its sign.
      const float clip_side = clip.x * q[0] + clip.y * q[1] + clip.z * q[2] + clip.w * q[3];
      // The tolerance grows with the distance, from 0.001 on the plane to 0.034 at 33, because the
      // rounding of the two matrix products grows with it.
      EXPECT_NEAR(clip_side, world_side, 1e-3f * (1 + std::fabs(world_side))) << p.x << " " << p.y << " " << p.z;
    }
  }
  float back[4];
  // The block has ended, so the world-space plane has to be on the device again for whatever is
  // drawn without an effect.
  d.get_clip_plane(0, back);
  EXPECT_EQ(back[1], 1.0f);
  EXPECT_EQ(back[3], 28.0f);
  d.set_render_state(gfx::rs::clip_plane_enable, 0);
}

}  // namespace
