// The shadow maps and the vehicle camera texture on the record device: which target each pass
// draws into, what it draws in which order, what it changes for its draws and puts back, and
// when it is skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/gfx/device.h"
#include "platform/gfx/effect.h"
#include "platform/resources.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"
#include "support/effect_values.h"
#include "support/record_app.h"
#include "support/scene_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Slots in g_scene_proxie.render_targets. Cascade i draws into slot first_shadow_target + i, so
// 18, 19 and 20; the single shadow map has slot 21, and its entry in shadow_view and shadow_centre
// is index 3.
constexpr int vehicle_camera_target = 15;
constexpr int first_shadow_target = 18;

// What a draw saw of the shared settings.
struct draw_seen {
  // The fields are copied while the draw is running, because a pass puts its settings back before
  // it returns and a test that looked afterwards would see only the restored values.
  std::string what;
  float max_objects_dist = 0;
  int render_pass = 0;
  bool always_in_view = false, no_culling = false, above_water = false;
  const gfx::texture* target = nullptr;  // whose level 0 is render target 0, or none
  std::string technique;
  mat4 pitch, heading, orientation;  // the camera-facing matrices
  // Kept as an address and not as a matrix: comparing it with the address of a camera's
  // inverse_world tells which camera was active, even when two cameras happen to hold equal views.
  const mat4* view_slot = nullptr;   // the active camera's view
  mat4 view, projection;             // the device's transforms
  // Splits the device log by draws: lines with a smaller index were written before this draw, so a
  // test can ask what was cleared between two of them.
  std::size_t log_size = 0;          // device log lines before the draw
  // Stays -1 for draws without a vehicle, which lets the vehicle camera test leave them out of its
  // per-vehicle checks.
  int in_view = -1;                  // the vehicle's in-view flag, for vehicle draws
  int shadow_box = -1;               // the shadow map whose light box culls the casters
  std::int32_t now_ms = 0;
};

// Compares element by element with an absolute tolerance of 1e-5, since the expected matrices are
// built again from the angles and need not match to the last bit.
bool near(const mat4& a, const mat4& b) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-5f) return false;
  return true;
}

// Replaces the drawing steps and vehicle operations with recorders, so that running a pass fills
// `seen` with one entry per draw instead of drawing. The passes work on globals, so SetUp saves
// the values it or a test changes, and TearDown writes them back for the tests that follow.
class OffscreenStateShadows : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    // The device comes first: the render targets and the mesh effect below are created on it. A
    // fatal failure in the helper ends SetUp here instead of going on without a device.
    ASSERT_NO_FATAL_FAILURE(make_record_device(640, 480));
    scene_proxie& w = g_scene_proxie;
    saved_draw_ = s().draw_steps;
    saved_pass_ = s().pass_steps;
    saved_water_ = s().water_steps;
    saved_frame_ = s().frame_steps;
    saved_ops_ = g_vehicle_operations;
    // The order of the values in these arrays is the contract with TearDown, which reads them back
    // by index. A new value needs its line in both places.
    saved_world_ = {w.max_objects_dist, w.water_level, w.origin_y, w.frame_ms};
    saved_flags_ = {w.below_shadow_altitude, w.camera_above_water, g_app.always_in_view, g_app.no_culling,
                    g_app.camera_show_waves};
    saved_now_ = w.now_ms;
    saved_sun_ = w.sun_light;
    saved_sky_light_ = w.sky_light;
    saved_app_colours_ = {g_app.clear_color, g_app.fog_color, g_app.ambient_color};
    saved_above_light_ = g_app.above_water_light;

    w.create_render_targets();
    ASSERT_NO_FATAL_FAILURE(create_program_mesh_effect());
    // Starts from a technique other than the one the shadow passes select, so that "PrepareShadow"
    // seen at a draw proves that the pass set it.
    w.mesh_effect.effect->set_technique("MeshUseShadow");
    // Straight down, a little from the north-east, so that the light's angles are not trivial.
    w.sky_light = nullptr;
    w.sun_light.direction = {-0.3f, -0.9f, -0.2f};
    // Differs from the ranges the passes use (768, 448 and 1024 in the change cases), so a range
    // that was not put back shows up.
    w.max_objects_dist = 5000;
    w.water_level = 0;
    w.origin_y = 0;
    // Shadows are in range by default; the two out-of-range tests clear this flag themselves.
    w.below_shadow_altitude = true;
    w.camera_above_water = true;
    g_app.render_pass = draw_pass::ordinary;
    g_app.always_in_view = g_app.no_culling = g_app.camera_show_waves = false;
    g_app.above_water_light = true;
    s().reset_frame_lists(true);
    s().main_camera.world = mat4::identity();
    s().main_camera.make_active();
    // Three different rotations, so that a matrix left turned to the light, or put back into the
    // wrong slot, does not compare equal by accident.
    s().main_camera.pitch_matrix = mat4::rotation_x(0.1f);
    s().main_camera.heading_matrix = mat4::rotation_y(0.2f);
    s().main_camera.orientation = mat4::rotation_z(0.3f);

    scene::render_draw_steps& st = s().draw_steps;
    st.sky = record("sky");
    st.clouds = record("clouds");
    // Records the name of the frame it is handed. For the scene's lists that gives "anchors",
    // "objects" and so on; for a single vehicle's body it gives the name from add_vehicle, such as
    // "body frame A".
    st.list = [this](frame* node) { note(node ? node->name : std::string("null list")); };
    s().pass_steps.terrain_depth = record("terrain depth");
    s().water_steps.terrain_tiles = record("terrain all tiles");
    s().pass_steps.terrain_camera_texture = record("terrain camera texture");
    // The flag goes into the recorded name, so the expected lists also pin down whether the pass
    // asked for waves.
    s().pass_steps.water_plain = [this](bool waves) { note(waves ? "water with waves" : "flat water"); };
    vehicle_operations& ops = g_vehicle_operations;
    // The shadow flag is part of the name too. The expected lists hold plain "body X", so a pass
    // that asked for a shadowed body would fail on the name alone.
    ops.render_body = [this](vehicle& v, bool shadows) {
      note(std::string(shadows ? "shadowed body " : "body ") + v.name, &v);
    };
    // Builds one recorder per operation and passes the vehicle on to note(), which then reads its
    // in-view flag at the moment of the draw.
    auto vehicle_step = [this](const char* what) {
      return [this, what](vehicle& v) { note(std::string(what) + " " + v.name, &v); };
    };
    ops.render_deck = vehicle_step("deck");
    ops.render_model = vehicle_step("model");
    ops.render = vehicle_step("render");
    ops.render_viewed = vehicle_step("viewed");
  }

  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    // A camera riding on a body is a child of its frame but is owned by cameras_. It has to be
    // detached and its pointer cleared before the body frame is deleted, or it would be destroyed
    // twice.
    for (auto& v : vehicles_) {
      // The cameras are the test's: the vehicle must not delete them.
      if (v.pov_camera && v.pov_camera->parent) v.pov_camera->parent->detach_child(v.pov_camera);
      v.pov_camera = nullptr;
      if (v.body_frame) delete_frame(v.body_frame);
    }
    cameras_.clear();
    // The table points into vehicles_, which dies with the fixture, so no entry and no current
    // vehicle may outlive the test.
    s().vehicles.fill(nullptr);
    s().vehicle_count = 0;
    s().current_vehicle = nullptr;
    // A test may have switched to a vehicle's camera, and those are gone by now.
    s().main_camera.make_active();
    s().draw_steps = saved_draw_;
    s().pass_steps = saved_pass_;
    s().water_steps = saved_water_;
    s().frame_steps = saved_frame_;
    g_vehicle_operations = saved_ops_;
    // The effect, the render targets and the cached textures were made on the record device, so
    // they are let go before the device itself is reset below.
    w.mesh_effect = ::mesh_effect{};
    w.release_render_targets();
    w.max_objects_dist = saved_world_[0];
    w.water_level = saved_world_[1];
    w.origin_y = saved_world_[2];
    w.frame_ms = saved_world_[3];
    w.below_shadow_altitude = saved_flags_[0];
    w.camera_above_water = saved_flags_[1];
    g_app.always_in_view = saved_flags_[2];
    g_app.no_culling = saved_flags_[3];
    g_app.camera_show_waves = saved_flags_[4];
    w.now_ms = saved_now_;
    w.sun_light = saved_sun_;
    w.sky_light = saved_sky_light_;
    g_app.clear_color = saved_app_colours_[0];
    g_app.fog_color = saved_app_colours_[1];
    g_app.ambient_color = saved_app_colours_[2];
    g_app.above_water_light = saved_above_light_;
    g_app.render_pass = draw_pass::ordinary;
    g_app.clear_texture_cache();
    g_app.device.reset();
    scene_test::TearDown();
  }

  std::function<void()> record(const char* name) {
    // Keeps the pointer and not a copy of the text, so the name must outlive the step. The callers
    // pass string literals.
    return [this, name] { note(name); };
  }

  // Takes the snapshot. Every recorder ends here, so the order of `seen` is the order of the draws
  // across terrain, lists and vehicles.
  void note(const std::string& what, const vehicle* v = nullptr) {
    const scene_proxie& w = g_scene_proxie;
    draw_seen d;
    d.what = what;
    d.max_objects_dist = w.max_objects_dist;
    d.render_pass = g_app.render_pass;
    d.always_in_view = g_app.always_in_view;
    d.no_culling = g_app.no_culling;
    d.above_water = w.camera_above_water;
    // Only a level of a texture counts as a target. While the device draws into the back buffer,
    // d.target stays null and cannot match a slot that has a texture.
    gfx::surface_ptr rt;
    if (g_app.device->get_render_target(0, rt) == gfx::ok && rt && rt->what() == gfx::surface::kind::texture_level)
      d.target = rt->storage().get();
    d.technique = effect_technique(*w.mesh_effect.effect);
    // The proxy holds pointers to the matrices of the active camera; the values are copied out
    // because the pass will change what they point to. A null pointer leaves the default matrix in
    // the snapshot.
    if (w.camera_pitch_matrix) d.pitch = *w.camera_pitch_matrix;
    if (w.camera_heading_matrix) d.heading = *w.camera_heading_matrix;
    if (w.camera_orientation) d.orientation = *w.camera_orientation;
    d.view_slot = w.camera_view;
    d.view = g_app.device->transform(gfx::ts::view);
    d.projection = g_app.device->transform(gfx::ts::projection);
    // The recorders write nothing to the device log, so this length is the exact border between
    // what the pass did before this draw and after it.
    d.log_size = record_app_test::device_log().size();
    if (v) d.in_view = v->visible;
    d.now_ms = w.now_ms;
    d.shadow_box = w.shadow_box;
    seen.push_back(d);
  }

  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    for (const draw_seen& d : seen) out.push_back(d.what);
    return out;
  }
  // Returns the first draw of that name, or null. The pointer goes into `seen`, so it must not be
  // kept across another pass, whose draws may move the vector's storage.
  const draw_seen* find(const std::string& what) const {
    for (const draw_seen& d : seen)
      if (d.what == what) return &d;
    return nullptr;
  }
  static const gfx::texture* target(int slot) {
    return g_scene_proxie.render_targets[static_cast<std::size_t>(slot)].texture.get();
  }
  static bool scene_begun() {
    // Matches the start of the line only, so that arguments logged after the call's name do not
    // matter. It sees everything since the log was last cleared, which is why tests clear it right
    // before the pass.
    const auto log = record_app_test::device_log();
    return std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("begin_scene", 0) == 0; });
  }

  // A vehicle of the table with a body frame at this distance from the camera.
  vehicle& add_vehicle(const char* name, float camera_distance) {
    // The vehicle count is also the next free slot, in vehicles_ as in the scene's table. There is
    // room for six vehicles in a test.
    vehicle& v = vehicles_[static_cast<std::size_t>(s().vehicle_count)];
    std::strcpy(v.name, name);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return a reference.
    EXPECT_TRUE(create_frame(nullptr, v.body_frame, (std::string("body frame ") + name).c_str()));
    v.body_frame->camera_distance = camera_distance;
    s().vehicles[static_cast<std::size_t>(s().vehicle_count)] = &v;
    ++s().vehicle_count;
    return v;
  }
  // Gives the vehicle its own camera at height y, riding on its body or free (the test keeps it).
  pov_camera& give_camera(vehicle& v, float y, bool attached) {
    // Each camera has its own allocation, so the reference returned here and the vehicle's pointer
    // stay valid when a later call makes the vector grow.
    cameras_.push_back(std::make_unique<pov_camera>());
    pov_camera& c = *cameras_.back();
    // Being a child of the body frame is what separates a camera on board from a free one; see the
    // test of the free view camera at the end.
    if (attached) v.body_frame->attach(&c);
    c.set_position(0, y, 0);
    v.pov_camera = &c;
    return c;
  }

  std::vector<draw_seen> seen;

 private:
  scene::render_draw_steps saved_draw_;
  scene::shadow_camera_steps saved_pass_;
  scene::water_pass_steps saved_water_;
  scene::frame_move_steps saved_frame_;
  vehicle_operations saved_ops_;
  // In order: max_objects_dist, water_level, origin_y, frame_ms.
  std::array<float, 4> saved_world_{};
  // In order: below_shadow_altitude, camera_above_water, always_in_view, no_culling,
  // camera_show_waves.
  std::array<bool, 5> saved_flags_{};
  std::int32_t saved_now_ = 0;
  gfx::light saved_sun_{};
  gfx::light* saved_sky_light_ = nullptr;
  std::array<std::uint32_t, 3> saved_app_colours_{};
  bool saved_above_light_ = true;
  // A fixed array and not a vector, because the scene's table keeps addresses of its elements.
  std::array<vehicle, 6> vehicles_{};
  std::vector<std::unique_ptr<pov_camera>> cameras_;
};

// ---------------------------------------------------------------- missing targets

struct missing_case {
  const char* name;
  // Runs in the test body, after SetUp has created the targets; a case that removed its target any
  // earlier would have it made again.
  std::function<void()> remove;
  std::function<void(scene&)> run;
};
// GoogleTest finds this by overload and prints the case's name on a failure, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const missing_case& c, std::ostream* os) { *os << c.name; }

class OffscreenStateShadowsMissing : public OffscreenStateShadows, public ::testing::WithParamInterface<missing_case> {};

// Gives the scene a current vehicle with its own camera on board, so that the camera passes have
// all else they need and the removed target is the one reason left for skipping.
TEST_P(OffscreenStateShadowsMissing, PassIsSkippedWithoutItsTarget) {
  vehicle& v = add_vehicle("A", 10);
  give_camera(v, 10, true);
  s().current_vehicle = &v;
  // Flipping some bits guarantees a value different from the current one, whatever that is, so a
  // fog set-up that wrote the colour again would be noticed.
  const std::uint32_t clear_colour = g_app.clear_color ^ 0x00123456u;
  g_app.clear_color = clear_colour;
  GetParam().remove();
  record_app_test::clear_device_log();
  GetParam().run(s());
  // The streamed text is evaluated only when the expectation fails, so front() is not called on an
  // empty vector.
  EXPECT_TRUE(seen.empty()) << seen.front().what;
  EXPECT_FALSE(scene_begun());
  // Nothing of the pass ran: not even the fog set-up of the camera picture.
  EXPECT_EQ(g_app.clear_color, clear_colour);
  EXPECT_EQ(g_scene_proxie.max_objects_dist, 5000.0f);
}

auto drop_texture(int slot) {
  // Captures the slot by value, as the closure is run long after drop_texture has returned.
  return [slot] { g_scene_proxie.render_targets[static_cast<std::size_t>(slot)].texture.reset(); };
}

// The single map and the cascades draw through the same shadow_rts, so removing it has to stop
// either of them; their textures are taken away one slot at a time.
const missing_case missing_cases[] = {
    {"SingleMapTexture", drop_texture(21), [](scene& s) { s.render_shadow_pass(); }},
    {"SingleMapRenderToSurface", [] { g_scene_proxie.shadow_rts.reset(); }, [](scene& s) { s.render_shadow_pass(); }},
    {"CascadeTexture", drop_texture(19), [](scene& s) { s.render_cascade_shadow_pass(1); }},
    {"CascadesRenderToSurface", [] { g_scene_proxie.shadow_rts.reset(); }, [](scene& s) { s.render_shadow_cascades(); }},
    {"CameraTexture", drop_texture(vehicle_camera_target), [](scene& s) { s.render_vehicle_camera_texture(); }},
    {"CameraRenderToSurface", [] { g_scene_proxie.camera_rts.reset(); },
     [](scene& s) { s.render_vehicle_camera_texture(); }},
};

INSTANTIATE_TEST_SUITE_P(OffscreenStateShadows, OffscreenStateShadowsMissing, ::testing::ValuesIn(missing_cases),
                         [](const ::testing::TestParamInfo<missing_case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- what each pass changes

struct change_case {
  const char* name;
  std::function<void(scene&)> run;
  int target_slot;
  std::vector<std::string> expected;  // draws in order
  // Has to be a name from `expected`. It is looked up with find(), so the first draw of that name
  // is the one checked.
  const char* probe;                  // the draw whose settings are checked
  float probe_dist;                   // [max_objects_dist] it sees
  int probe_pass;
  bool probe_always_in_view;
  bool turned_to_light;  // the camera-facing matrices face the light
  bool probe_above_water;
};
void PrintTo(const change_case& c, std::ostream* os) { *os << c.name; }

class OffscreenStateShadowsChanges : public OffscreenStateShadows, public ::testing::WithParamInterface<change_case> {
 protected:
  void SetUp() override {
    // The vehicle is added after the base SetUp, which resets the frame lists and makes the
    // device.
    OffscreenStateShadows::SetUp();
    // The current vehicle's view camera rides under water, so that the picture switches sides.
    vehicle& v = add_vehicle("A", 10);
    // The water level is 0 and the main view counts as above it, so at -5 the camera pass must
    // change camera_above_water for its draws and change it back.
    give_camera(v, -5, true);
    s().current_vehicle = &v;
    v.size = 20;
  }
};

// Runs one pass and checks it twice: through the snapshot of the probe draw for what was set, then
// through the live globals for what was put back.
TEST_P(OffscreenStateShadowsChanges, DrawsWithItsSettingsAndPutsThemBack) {
  const change_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  camera& main = s().main_camera;
  // Copies and not references, because the shadow passes turn these very matrices to the light
  // while they draw.
  const mat4 pitch = main.pitch_matrix, heading = main.heading_matrix, orientation = main.orientation;
  c.run(s());

  EXPECT_EQ(calls(), c.expected);
  const draw_seen* d = find(c.probe);
  ASSERT_NE(d, nullptr) << c.probe;
  EXPECT_EQ(d->target, target(c.target_slot));
  EXPECT_FLOAT_EQ(d->max_objects_dist, c.probe_dist);
  EXPECT_EQ(d->render_pass, c.probe_pass);
  EXPECT_EQ(d->always_in_view, c.probe_always_in_view);
  EXPECT_EQ(d->above_water, c.probe_above_water);
  if (c.turned_to_light) {
    EXPECT_EQ(d->technique, "PrepareShadow");
    const float light_pitch = s().shadow_light[0], light_heading = s().shadow_light[1];
    // With a zero angle the expected rotation would be the identity, and the comparisons below
    // would say little about the light.
    EXPECT_NE(light_pitch, 0.0f);
    EXPECT_NE(light_heading, 0.0f);
    // The pitch is negated and the heading is not. The orientation is the product of the two, with
    // the pitch on the left.
    EXPECT_TRUE(near(d->pitch, mat4::rotation_x(-light_pitch)));
    EXPECT_TRUE(near(d->heading, mat4::rotation_y(light_heading)));
    EXPECT_TRUE(near(d->orientation, mat4::rotation_x(-light_pitch) * mat4::rotation_y(light_heading)));
  } else {
    // The vehicle's view camera is the active one while its picture is drawn.
    EXPECT_EQ(d->view_slot, &s().current_vehicle->pov_camera->inverse_world);
  }

  // Everything is as it was.
  EXPECT_EQ(w.max_objects_dist, 5000.0f);
  EXPECT_EQ(g_app.render_pass, draw_pass::ordinary);
  EXPECT_FALSE(g_app.always_in_view);
  EXPECT_FALSE(g_app.no_culling);
  EXPECT_TRUE(w.camera_above_water);
  EXPECT_TRUE(g_app.above_water_light);  // the fog is set up again for the main view's side
  EXPECT_TRUE(near(main.pitch_matrix, pitch));
  EXPECT_TRUE(near(main.heading_matrix, heading));
  EXPECT_TRUE(near(main.orientation, orientation));
  // Again by address: the main camera has to be the active one after the pass.
  EXPECT_EQ(w.camera_view, &main.inverse_world);
  EXPECT_EQ(s().current_vehicle->visible, 0);
  gfx::surface_ptr rt;
  ASSERT_EQ(g_app.device->get_render_target(0, rt), gfx::ok);
  // The render-to-surface object has to be ended as well, so that whatever is drawn next lands in
  // the back buffer and not in the picture.
  EXPECT_EQ(rt->what(), gfx::surface::kind::back_buffer);
}

// The ranges of the shadow cases are the width of the map plus a margin of 256 m: 512 + 256 = 768
// for the single map and 192 + 256 = 448 for cascade 1. The two kinds of map also differ in the
// order of the last two lists and in always_in_view, which only the single map sets.
const change_case change_cases[] = {
    {"SingleMap",
     [](scene& s) {
       // The light has to be computed before the pass, which draws with the matrices this call
       // leaves behind.
       s.update_shadow_light();
       s.render_shadow_pass();
     },
     21,
     {"terrain depth", "anchors", "objects", "managed", "transps", "effects"},
     "objects",
     512 + 256,
     draw_pass::shadow_map,
     true,
     true,
     true},
    {"CascadeInRange",
     [](scene& s) {
       // With the vehicle of size 20 still current, cascade 1 would measure 20 * 3 = 60 m and the
       // range would be 316 instead of 448.
       s.current_vehicle = nullptr;  // the free camera's cascades: 64, 192, 576 m
       s.compute_cascade_light(1, true);
       s.render_cascade_shadow_pass(1);
       // The test body reads the current vehicle's in-view flag after the run, so the pointer must
       // be set again.
       s.current_vehicle = s.vehicles[0];
     },
     19,
     {"terrain depth", "anchors", "objects", "managed", "effects", "transps"},
     "transps",
     192 + 256,
     draw_pass::shadow_map,
     false,
     true,
     true},
    {"VehicleCameraUnderWater",
     [](scene& s) { s.render_vehicle_camera_texture(); },
     vehicle_camera_target,
     {"terrain camera texture", "flat water", "body A", "anchors", "roads", "runways", "transps", "model A"},
     "roads",
     1024,
     draw_pass::ordinary,
     false,
     false,
     false},
};

INSTANTIATE_TEST_SUITE_P(OffscreenStateShadows, OffscreenStateShadowsChanges, ::testing::ValuesIn(change_cases),
                         [](const ::testing::TestParamInfo<change_case>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- shadow maps

TEST_F(OffscreenStateShadows, TerrainFillsTheDepthUnderTheLightThenOnlyTheColourIsCleared) {
  s().update_shadow_light();
  s().render_shadow_pass();
  const draw_seen* terrain = find("terrain depth");
  const draw_seen* first_caster = find("anchors");
  ASSERT_NE(terrain, nullptr);
  ASSERT_NE(first_caster, nullptr);
  // Index 3 belongs to the single map; 0 to 2 are the cascades. The land has to be drawn with the
  // light's view, or its depth could not be compared with that of the casters.
  EXPECT_TRUE(near(terrain->view, g_scene_proxie.shadow_view[3]));
  EXPECT_TRUE(near(terrain->projection, g_scene_proxie.shadow_view_projection[3]));
  const auto log = record_app_test::device_log();
  // The recorded lengths serve as iterator offsets into this copy of the log, so they must not lie
  // beyond its end.
  ASSERT_LE(first_caster->log_size, log.size());
  // Looks for an exact line in the half-open range from..to of the log. In these lines the first
  // number holds the clear flags: 1 is the colour, 2 the depth and 3 both.
  auto cleared = [&](std::size_t from, std::size_t to, const std::string& line) {
    return std::find(log.begin() + static_cast<std::ptrdiff_t>(from), log.begin() + static_cast<std::ptrdiff_t>(to),
                     line) != log.begin() + static_cast<std::ptrdiff_t>(to);
  };
  // The depth to 1 before the land (its colour would be overwritten); the colour alone after it.
  EXPECT_TRUE(cleared(0, terrain->log_size, "clear 2 00000000 1 0"));
  EXPECT_FALSE(cleared(0, terrain->log_size, "clear 3 00000000 1 0"));
  EXPECT_TRUE(cleared(terrain->log_size, first_caster->log_size, "clear 1 00000000 1 0"));
}

TEST_F(OffscreenStateShadows, NoCascadeWithoutAVehicleWhileShadowsAreOutOfRange) {
  g_scene_proxie.below_shadow_altitude = false;
  // An unchanged light view shows that the function leaves before it computes any cascade, not
  // merely before it draws one.
  const mat4 view = g_scene_proxie.shadow_view[0];
  record_app_test::clear_device_log();
  s().render_shadow_cascades();
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(scene_begun());
  EXPECT_TRUE(near(g_scene_proxie.shadow_view[0], view));
}

TEST_F(OffscreenStateShadows, OutOfRangeCascadesHoldOnlyTheCurrentVehicleBody) {
  g_scene_proxie.below_shadow_altitude = false;
  vehicle& a = add_vehicle("A", 10);
  // B is just as near as A but is not the current vehicle, so its body must not appear in a map.
  add_vehicle("B", 10);
  a.size = 20;
  s().current_vehicle = &a;
  s().render_shadow_cascades();
  const std::vector<std::string> once = {"terrain depth", "body frame A"};
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), once.begin(), once.end());
  ASSERT_EQ(calls(), expected);
  for (int i = 0; i < 3; ++i) {
    // Every cascade makes two draws, land and then body, so the bodies are at indexes 1, 3 and 5.
    const draw_seen& body = seen[static_cast<std::size_t>(2 * i + 1)];
    EXPECT_EQ(body.target, target(first_shadow_target + i)) << i;
    // The chased vehicle's size times 3^i, plus the margin for casters outside the box.
    EXPECT_FLOAT_EQ(body.max_objects_dist, 20.0f * std::pow(3.0f, static_cast<float>(i)) + 256) << i;
    EXPECT_TRUE(near(body.view, g_scene_proxie.shadow_view[i])) << i;
    EXPECT_EQ(body.render_pass, draw_pass::shadow_map);
  }
}

TEST_F(OffscreenStateShadows, InRangeCascadesDrawTheListsIntoTheirOwnMaps) {
  s().render_shadow_cascades();
  const std::vector<std::string> once = {"terrain depth", "anchors", "objects", "managed", "effects", "transps"};
  // Six draws for each of three cascades make 18. The index divided by six is the cascade and the
  // remainder is the place within it: draw 7 is "anchors" of cascade 1, in slot 19, culled by box
  // 1.
  ASSERT_EQ(seen.size(), 3 * once.size());
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].what, once[i % once.size()]);
    EXPECT_EQ(seen[i].target, target(first_shadow_target + static_cast<int>(i / once.size()))) << i;
    // The casters (not the land) are culled by their own cascade's light box.
    EXPECT_EQ(seen[i].shadow_box, i % once.size() == 0 ? -1 : static_cast<int>(i / once.size())) << i;
  }
  EXPECT_EQ(g_scene_proxie.shadow_box, -1);
  // Without a vehicle the first cascade lies 32 m ahead of the camera.
  const vec3 centre = g_scene_proxie.shadow_centre[0];
  // Half of the first cascade's 64 m. The main camera has the identity as its world matrix, so
  // ahead is +z.
  EXPECT_NEAR(centre.z, 32.0f, 1e-4f);
}

TEST_F(OffscreenStateShadows, SingleShadowMapIsDrawnEveryThirdFrameAroundTheCamera) {
  scene_proxie& w = g_scene_proxie;
  w.frame_ms = 10;
  // Makes the map due at once, so the first refresh falls on the first frame of the loop.
  s().next_shadow_refresh_ms = 0;
  s().main_camera.set_position(100, 20, -40);
  std::vector<std::int32_t> frames;
  // Ten frames of 10 ms, from 1000 to 1090. A refresh at 1000 makes the next one due at 1030, so
  // the calls at 1010 and 1020 draw nothing.
  for (std::int32_t t = 1000; t < 1100; t += 10) {
    w.now_ms = t;
    s().refresh_shadow_map();
  }
  // The "objects" list is drawn once per map, which makes it a counter of refreshes, and its
  // now_ms tells in which frame each took place.
  for (const draw_seen& d : seen)
    if (d.what == "objects") {
      EXPECT_EQ(d.target, target(21));
      frames.push_back(d.now_ms);
    }
  EXPECT_EQ(frames, (std::vector<std::int32_t>{1000, 1030, 1060, 1090}));
  // The single map is centred on the camera itself, without the offset ahead that the first
  // cascade has.
  const vec3 centre = w.shadow_centre[3];
  EXPECT_FLOAT_EQ(centre.x, 100);
  EXPECT_FLOAT_EQ(centre.y, 20);
  EXPECT_FLOAT_EQ(centre.z, -40);
}

// ---------------------------------------------------------------- vehicle camera texture

struct camera_case {
  const char* name;
  // Doubles as the expected side of the water: the level is 0, so a positive height must be seen
  // as above water by the draws.
  float camera_y;
  bool waves;
  std::vector<std::string> expected;
};
void PrintTo(const camera_case& c, std::ostream* os) { *os << c.name; }

class OffscreenStateShadowsCamera : public OffscreenStateShadows, public ::testing::WithParamInterface<camera_case> {};

TEST_P(OffscreenStateShadowsCamera, DrawsNearVehiclesAndNoArrayEffects) {
  const camera_case& c = GetParam();
  // A outside, B the user's own with its camera on board, C with a deck, D too far away.
  add_vehicle("A", 50);
  vehicle& b = add_vehicle("B", 0);
  // 999 and 1000 lie on either side of the limit: C is still drawn and D is not, so the distance
  // has to be less than 1000.
  vehicle& cc = add_vehicle("C", 999);
  vehicle& d = add_vehicle("D", 1000);
  b.user_controlled = 1;
  cc.water_hidden = 1;
  // Set on D as well, so that its absence is due to the distance and not to the lack of the flag
  // that brings C's body and deck forward.
  d.water_hidden = 1;
  give_camera(b, c.camera_y, true);
  s().current_vehicle = &b;
  g_app.camera_show_waves = c.waves;
  frame* node = nullptr;
  ASSERT_TRUE(create_frame(s().effects, node, "smoke"));
  ASSERT_TRUE(create_frame(s().effects, node, "array"));
  // The array frame stands between two ordinary ones: "flame" after "smoke" in the expected list
  // shows that it is passed over and does not end the loop.
  node->type = frame::type_array;
  ASSERT_TRUE(create_frame(s().effects, node, "flame"));

  s().render_vehicle_camera_texture();
  EXPECT_EQ(calls(), c.expected);
  for (const draw_seen& seen_draw : seen) {
    EXPECT_EQ(seen_draw.target, target(vehicle_camera_target)) << seen_draw.what;
    if (seen_draw.in_view < 0) continue;
    // Each vehicle is drawn as if the main view saw it, and only for its own call.
    EXPECT_EQ(seen_draw.in_view, 1) << seen_draw.what;
    // Culling is off as well, since it was decided for the main view and this camera looks from
    // another place.
    EXPECT_TRUE(seen_draw.no_culling) << seen_draw.what;
  }
  for (vehicle* v : {s().vehicles[0], s().vehicles[1], s().vehicles[2]}) EXPECT_EQ(v->visible, 0) << v->name;
  EXPECT_FALSE(g_app.no_culling);
  const draw_seen* anchors = find("anchors");
  ASSERT_NE(anchors, nullptr);
  // At least one vehicle has been drawn before the anchors in both cases, so this shows that
  // no_culling does not leak from a vehicle's draw into the lists.
  EXPECT_FALSE(anchors->no_culling);
  EXPECT_EQ(anchors->above_water, c.camera_y > 0);
}

// Above water, C's hidden-water flag puts its body and deck before the water, A's body waits until
// after "transps", and B, with the camera on board, gets no body and is drawn last as "viewed".
// Under water there is no sky and no such distinction: each near vehicle gets a body early and a
// model at the end.
const camera_case camera_cases[] = {
    {"AboveWater",
     10,
     false,
     {"sky", "clouds", "terrain all tiles", "body C", "deck C", "flat water", "anchors", "roads", "runways", "transps",
      "body A", "smoke", "flame", "render A", "render C", "viewed B"}},
    {"UnderWaterWithWaves",
     -10,
     true,
     {"terrain camera texture", "water with waves", "body A", "body B", "body C", "anchors", "roads", "runways",
      "transps", "smoke", "flame", "model A", "model B", "model C"}},
};

INSTANTIATE_TEST_SUITE_P(OffscreenStateShadows, OffscreenStateShadowsCamera, ::testing::ValuesIn(camera_cases),
                         [](const ::testing::TestParamInfo<camera_case>& i) { return std::string(i.param.name); });

// Adds one condition at a time and expects no draw after any of the three calls; `seen` is never
// cleared in between, so the single check at the end covers them together.
TEST_F(OffscreenStateShadows, VehicleCameraTextureNeedsACurrentVehicleWithAViewCamera) {
  vehicle& a = add_vehicle("A", 10);
  s().render_vehicle_camera_texture();  // no current vehicle
  s().current_vehicle = &a;
  s().render_vehicle_camera_texture();  // no camera of its own
  frame* plain = nullptr;
  ASSERT_TRUE(create_frame(a.body_frame, plain, "view_camera"));
  a.view_camera = plain;
  s().render_vehicle_camera_texture();  // its "view_camera" frame is where a camera sits, no camera
  a.view_camera = nullptr;
  EXPECT_TRUE(seen.empty());
}

TEST_F(OffscreenStateShadows, FreeViewCameraOfTheUsersVehicleDoesNotCountAsInside) {
  vehicle& a = add_vehicle("A", 10);
  a.user_controlled = 1;
  // The same set-up as B in the test above, except that the camera is not attached to the body.
  // The vehicle then counts as seen from outside and goes through render instead of render_viewed.
  give_camera(a, 10, false);
  s().current_vehicle = &a;
  s().render_vehicle_camera_texture();
  EXPECT_NE(find("render A"), nullptr);
  EXPECT_EQ(find("viewed A"), nullptr);
}

}  // namespace
