// The vehicle's lights, deck, cables and tracks on the record device: the sectors lights are seen
// from, when strobes, blinkers, brake and reverse lights show, the sag and texturing of cable
// pieces, chains and ropes by mooring point, the track lines, and the states each drawing leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/vehicle_fixture.h"
#include "vehicle/draw/vehicle_draw_pieces.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

// Draw lines of the record device, by what they draw.
const std::string sprite = "draw_primitive_from_memory 5 2 24";
const std::string beam = "draw_primitive_from_memory 5 36 24";
const std::string cable_draw = "draw_primitive_from_memory 4 40 20";  // ten pieces of four triangles

// Fixture for the drawing tests. The scene proxy holds pointers to its camera data, so SetUp
// points it at the fixture's own matrix, heading and field of view, and a test moves the camera by
// writing to those members. TearDown puts the old pointers back before the members go out of life.
class VehicleDrawState : public vehicle_files_test {
 protected:
  void SetUp() override {
    vehicle_files_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    // The values are taken by position, so this list must keep the order of the fields in saved_.
    saved_ = {w.camera_world, w.camera_heading, w.camera_fov, w.now_ms, g_vehicle_draw_steps.show_path};
    w.camera_world = &camera;
    w.camera_heading = &camera_heading;
    w.camera_fov = &fov;
    fresh_vehicle();
    v->visible = 1;
    v->size = 10;
    v->mass_frame->camera_distance = 100;
    gfx::device& d = *g_app.device;
    ASSERT_EQ(d.create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, v->light_texture), gfx::ok);
    // A chain picture taller than wide, a rope picture wider than tall.
    ASSERT_EQ(d.create_texture(4, 16, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, v->chain_texture), gfx::ok);
    ASSERT_EQ(d.create_texture(16, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, v->rope_texture), gfx::ok);
    // Leftovers a drawing must set itself.
    d.set_render_state(gfx::rs::cull_mode, gfx::cull::cw);
    // An odd colour that no drawing would set by chance. The cable test later expects 0 here,
    // which shows that the drawing wrote the state itself.
    d.set_render_state(gfx::rs::ambient, 0x123456);
    d.set_render_state(gfx::rs::lighting, 0);
    // Creating the textures and setting the states may be logged too, so the log is emptied last
    // and each test counts its own calls only.
    clear_device_log();
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.camera_world = saved_.world;
    w.camera_heading = saved_.heading;
    w.camera_fov = saved_.fov;
    w.now_ms = saved_.now;
    g_vehicle_draw_steps.show_path = saved_.show_path;
    for (element* e : made_) delete e;
    v.reset();
    vehicle_files_test::TearDown();
  }
  // One light at body position p.
  int add_light(const vec3& p, std::uint32_t colour, float angle, float cone, std::uint32_t flags = 0) {
    // Lights are appended, and the returned index is the one to use with light_on and
    // light_blink_time. The light is seen within cone radians to either side of angle, so a cone
    // above pi takes in the whole circle.
    const int i = v->light_count++;
    v->light_pos[i] = p;
    v->light_colour[i] = colour;
    v->light_angle[i] = angle;
    v->light_cone[i] = cone;
    v->light_flags[i] = flags;
    v->light_scale[i] = 1;
    return i;
  }
  element* cable(const vec3& at, float rest, float length) {
    // The fixture owns the element and the vehicle only gets a bare pointer to it. TearDown
    // deletes it, so a test must not.
    element* e = made_.emplace_back(new element());
    e->position = at;
    e->cable_rest_length = rest;
    e->cable_length = length;
    return e;
  }
  std::string texture_line(const gfx::texture_ptr& t) const {
    return "set_texture 0 #" + std::to_string(t ? t->id() : 0);
  }
  // The textures set before each cable's first piece, in order.
  std::vector<std::string> cable_textures() const {
    // Only the first cable draw after a texture change adds an entry, and of several changes
    // before a draw the last one counts. Two cables drawn under one texture call would therefore
    // give one entry, not two.
    std::vector<std::string> out;
    std::string last;
    bool new_texture = false;
    for (const std::string& line : device_log()) {
      if (line.rfind("set_texture 0", 0) == 0) {
        last = line;
        new_texture = true;
      } else if (line == cable_draw && new_texture) {
        out.push_back(last);
        new_texture = false;
      }
    }
    return out;
  }
  // Whether the device log has this line.
  bool drew(const std::string& line) const {
    // The whole line must be equal, so the caller has to spell out every argument of the call.
    const std::vector<std::string>& log = device_log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  std::uint32_t state(gfx::rs s) const { return g_app.device->render_state(s); }

  mat4 camera = mat4::identity();
  float camera_heading = 0, fov = 1;

 private:
  std::vector<element*> made_;
  struct {
    mat4* world;
    float* heading;
    float* fov;
    std::int32_t now;
    bool show_path;
  } saved_{};
};

TEST_F(VehicleDrawState, ARedLightIsSeenFromJustRightOfTheBowToTwoRadiansLeftAndGreenMirrored) {
  struct sector_case {
    float rel;
    bool red, green;
  };
  const sector_case cases[] = {
      {0, true, true},        {-0.09f, true, true},  {-0.11f, false, true}, {0.09f, true, true},
      {0.11f, true, false},   {1.99f, true, false},  {2.01f, false, false}, {-1.99f, false, true},
      {-2.01f, false, false}, {3.0f, false, false},
  };
  for (const sector_case& c : cases) {
    SCOPED_TRACE(c.rel);
    // The red sector is 0.95 - 1.05 = -0.10 to 0.95 + 1.05 = 2.00, and the green one is -2.00 to
    // 0.10. Both are seen within 0.10 of the bow, and the cases lie 0.01 inside and outside each
    // edge.
    EXPECT_EQ(light_seen(c.rel, 0.95f, 1.05f), c.red);
    EXPECT_EQ(light_seen(c.rel, -0.95f, 1.05f), c.green);
  }
  // Where the camera is: ahead of the bow 0, on the left side +pi/2, astern pi (heading 0 is
  // north, +z); turning the vehicle turns the angle with it.
  EXPECT_NEAR(light_view_angle(0, std::atan2(0.0f, -10.0f)), 0, 1e-5f);
  // The second argument is the bearing from the camera to the vehicle, as atan2(x, z). A bearing
  // of pi / 2 means that the vehicle lies towards +x of the camera, so the camera is on its left.
  EXPECT_NEAR(light_view_angle(0, std::atan2(10.0f, 0.0f)), pi / 2, 1e-5f);
  // Dead astern may come out as pi or -pi, which are the same direction, hence the absolute value.
  EXPECT_NEAR(std::fabs(light_view_angle(0, 0)), pi, 1e-5f);
  EXPECT_NEAR(light_view_angle(pi / 2, std::atan2(-10.0f, 0.0f)), 0, 1e-5f);
}

TEST_F(VehicleDrawState, StrobesBlinkersBrakeReverseAndBeamLightsShowByTheirTimersAndControls) {
  // light_shows moves the light's timer on when its time has passed, so the calls below depend on
  // each other and must stay in order of time.
  const int strobe = add_light({0, 1, 0}, 0xFFFFFFFF, 0, 4, light_flag::strobe);
  EXPECT_TRUE(light_shows(*v, strobe, 10000));   // a flash, and the next one set
  EXPECT_EQ(v->light_blink_time[strobe], 12000);
  EXPECT_FALSE(light_shows(*v, strobe, 10100));  // 100 ms later
  // The next flash is due at 12000. This is 60 ms early and still dark, while 11960 is 40 ms early
  // and lit.
  EXPECT_FALSE(light_shows(*v, strobe, 11940));
  EXPECT_TRUE(light_shows(*v, strobe, 11960));   // the 50 ms before the next flash
  EXPECT_TRUE(light_shows(*v, strobe, 12001));
  // The next flash is counted from the moment of the call, 12001 + 2000, and not from the time
  // that was due.
  EXPECT_EQ(v->light_blink_time[strobe], 14001);

  const int right = add_light({1, 0, 0}, 0xFFFFA000, 0, 4, light_flag::blinker);
  const int left = add_light({-1, 0, 0}, 0xFFFFA000, 0, 4, light_flag::blinker);
  v->stick_x_lag = 0.3f;  // not beyond 0.3
  EXPECT_FALSE(light_shows(*v, right, 20000));
  v->stick_x_lag = 0.5f;
  // Both blinkers carry the same flag and differ only in the sign of their x position, which must
  // match the side the stick is on.
  EXPECT_FALSE(light_shows(*v, left, 20000));
  EXPECT_TRUE(light_shows(*v, right, 20000));  // on for the last 500 ms of every 1000
  EXPECT_EQ(v->light_blink_time[right], 21000);
  EXPECT_FALSE(light_shows(*v, right, 20100));
  // With the timer at 21000 there are 501 ms left here, one too many. At 20500 exactly 500 are
  // left and the light comes on.
  EXPECT_FALSE(light_shows(*v, right, 20499));
  EXPECT_TRUE(light_shows(*v, right, 20500));
  EXPECT_TRUE(light_shows(*v, right, 21001));
  // The call at 21001 was past the due time and started a new period, so at 21100 about 900 ms are
  // left and the light is dark again.
  EXPECT_FALSE(light_shows(*v, right, 21100));
  v->stick_x_lag = -0.5f;
  EXPECT_TRUE(light_shows(*v, left, 30000));

  const int brake = add_light({0, 0, -1}, 0xFFFF0000, 0, 4, light_flag::brake);
  v->brake = 0.19f;
  EXPECT_FALSE(light_shows(*v, brake, 0));
  // The brake limit itself counts as braking, unlike the blinkers' 0.3, which the stick must
  // exceed.
  v->brake = 0.2f;
  EXPECT_TRUE(light_shows(*v, brake, 0));

  const int reverse = add_light({0, 0, -1}, 0xFFFFFFFF, 0, 4, light_flag::reverse);
  EXPECT_FALSE(light_shows(*v, reverse, 0));
  v->engine_reverse = 1;
  EXPECT_TRUE(light_shows(*v, reverse, 0));

  const int lamp = add_light({0, 0, 1}, 0xFFFFFFFF, -1, 1, light_flag::beam);
  EXPECT_FALSE(light_shows(*v, lamp, 0));
  v->cockpit_light = 1;
  EXPECT_TRUE(light_shows(*v, lamp, 0));
  // The light's own switch wins: the lamp stays dark although the cabin lights are still on.
  v->light_on[lamp] = 0;
  EXPECT_FALSE(light_shows(*v, lamp, 0));
}

TEST_F(VehicleDrawState, TheLightsDrawOnlyTheSpritesSeenFromTheCameraAndPutTheStatesBack) {
  // Red on the left, green on the right, white astern; the camera 100 m off the left beam.
  add_light({-1, 1, 0}, 0xFFFF0000, 0.95f, 1.05f);
  add_light({1, 1, 0}, 0xFF00FF00, -0.95f, 1.05f);
  add_light({0, 1, -3}, 0xFFFFFFFF, pi, 1.2f);
  // Row 3 of the matrix is the position. From x = -100 the view angle is about pi / 2 = 1.57:
  // inside red's -0.10 to 2.00, outside green's -2.00 to 0.10, and short of the white light's
  // lower edge at pi - 1.2 = 1.94.
  camera.m[3][0] = -100;
  const int lamp = add_light({0, 1, 3}, 0xFFFFFF00, -1, 1, light_flag::beam);
  render_lights(*v);
  EXPECT_EQ(count_calls(sprite), 1);  // the red one
  EXPECT_EQ(count_calls(beam), 0);
  EXPECT_EQ(state(gfx::rs::dest_blend), gfx::blend::inv_src_alpha);
  // SetUp left lighting at 0, so the value expected here is the fixed one the pass ends with, not
  // the one it found.
  EXPECT_EQ(state(gfx::rs::lighting), 1u);
  EXPECT_EQ(state(gfx::rs::zwrite_enable), 1u);

  // With the cabin lights on the beam is drawn (glow and cone), its cull mode put back.
  v->cockpit_light = 1;
  clear_device_log();
  render_lights(*v);
  EXPECT_EQ(count_calls(beam), 2);
  EXPECT_EQ(state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
  EXPECT_TRUE(drew("render_state 20 2"));  // additive while the lights draw
  v->light_on[lamp] = 0;

  // From astern only the white one; with no lights nothing at all.
  camera.m[3][0] = 0;
  // Now the view angle is about pi, beyond the 2.00 where red and green both end and in the middle
  // of the white sector.
  camera.m[3][2] = -100;
  clear_device_log();
  render_lights(*v);
  EXPECT_EQ(count_calls(sprite), 1);
  v->light_count = 0;
  clear_device_log();
  render_lights(*v);
  // With no lights the pass must return before it touches the device, so not even a state change
  // may be logged.
  EXPECT_TRUE(device_log().empty());
}

TEST_F(VehicleDrawState, AFlatLightFacingAftIsDrawnWithTheReversedCullMode) {
  add_light({0, 1, -3}, 0xFFFFFFFF, -pi, flat_light_cone);
  camera.m[3][2] = -100;
  render_lights(*v);
  EXPECT_EQ(count_calls(sprite), 1);
  const std::vector<std::string>& log = device_log();
  const auto draw = std::find(log.begin(), log.end(), sprite);
  // Without a sprite draw, find gives the end of the log, and reading the lines around it would be
  // invalid.
  ASSERT_NE(draw, log.end());
  // The neighbouring lines are compared, so the cull mode has to change directly before the draw
  // and go back directly after it.
  EXPECT_EQ(*(draw - 1), "render_state 22 " + std::to_string(g_app.mirror_cull_mode));
  EXPECT_EQ(*(draw + 1), "render_state 22 " + std::to_string(g_app.cull_mode));
}

TEST_F(VehicleDrawState, ASlackCableSagsByTheSquareRootOfRestSquaredLessLengthSquared) {
  EXPECT_FLOAT_EQ(cable_sag(5, 3), 4);
  EXPECT_FLOAT_EQ(cable_sag(3, 3), 0);
  // 3 * 3 - 5 * 5 is negative and has no real root, so the sag has to be held at 0.
  EXPECT_FLOAT_EQ(cable_sag(3, 5), 0);  // stretched: straight
  vec3 p[11];
  cable_points({0, 10, 0}, {10, 10, 0}, 4, p);
  // Ten pieces need eleven points. The middle one hangs by the full sag, 10 - 4 = 6, and the two
  // ends stay at their fixing points.
  EXPECT_NEAR(p[5].y, 6, 1e-5f);
  EXPECT_NEAR(p[5].x, 5, 1e-5f);
  EXPECT_NEAR(p[0].y, 10, 1e-6f);
  EXPECT_NEAR(p[10].y, 10, 1e-5f);
  EXPECT_NEAR(p[10].x, 10, 1e-5f);
}

TEST_F(VehicleDrawState, ACablePieceRepeatsItsTextureAlongOrAcrossByThePicturesShape) {
  struct piece_case {
    float length, repeat;
    bool along;
    float n;
  };
  // A length of 2.5 with a repeat of 1 gives 2 whole pictures, and 0.4 still gives 1, so a short
  // piece never has its texture stretched over nothing.
  const piece_case cases[] = {{2.5f, 1, true, 2}, {2.5f, 1, false, 2}, {0.4f, 1, true, 1}, {0.4f, 1, false, 1}};
  for (const piece_case& c : cases) {
    SCOPED_TRACE(c.length);
    SCOPED_TRACE(c.along);
    // Two crossed strips of two triangles each: vertices 0 to 5 use the first offset and 6 to 11
    // the second, so q[7] is the start plus the second offset.
    cable_vertex q[12];
    cable_piece({0, 0, 0}, {0, 0, c.length}, {0, 0.1f, 0}, {0.1f, 0, 0}, c.repeat, c.along, q);
    // start - O, start + O, end + O, end + O, end - O, start - O, for each offset.
    EXPECT_NEAR(q[0].position.y, -0.1f, 1e-6f);
    EXPECT_NEAR(q[2].position.z, c.length, 1e-6f);
    EXPECT_NEAR(q[7].position.x, 0.1f, 1e-6f);
    // The texture's v runs along the cable when along is set and u when it is not; the other
    // coordinate goes from 0 to 1 across it.
    const float along_start = c.along ? q[0].v : q[0].u, along_end = c.along ? q[2].v : q[2].u;
    const float across_minus = c.along ? q[4].u : q[4].v, across_plus = c.along ? q[3].u : q[3].v;
    EXPECT_EQ(along_start, 0);
    EXPECT_EQ(along_end, c.n);
    EXPECT_EQ(across_minus, 0);
    EXPECT_EQ(across_plus, 1);
  }
}

TEST_F(VehicleDrawState, TowAndMooringCablesTakeChainOrRopeByWhatTheyAreTiedTo) {
  frame* dock = nullptr;
  ASSERT_TRUE(create_frame(nullptr, dock, "dock"));
  dock->set_position(0, 0, 20);
  element* tow = cable({0, 0, 0}, 30, 20);
  element* other = cable({0, 0, 50}, 0, 0);
  tow->attached_element = other;
  v->tow_element = tow;
  element* hook = cable({0, 0, 0}, 5, 5);
  hook->attached_frame = dock;
  v->hook_element = hook;
  v->dock_word = 1;
  // 0xF00 has bits 8 to 11 set, and those mooring points take chain. The loop below uses both ends
  // of that range, 8 and 11, and their neighbours 7 and 12, which take rope.
  ASSERT_EQ(v->dock_points, 0xF00);
  for (int i : {0, 7, 8, 11, 12}) {
    v->dock_cables[i] = cable({0, 0, 0}, 5, 5);
    v->dock_cables[i]->attached_frame = dock;
  }
  v->dock_cables[13] = cable({0, 0, 0}, 5, 5);  // no attached frame: skipped
  render_cables(*v);
  // One draw of ten pieces a cable: tow (rope to another vehicle), hook (chain to a node), then
  // the ropes 0, 7, 12 and the chains 8 and 11.
  EXPECT_EQ(count_calls(cable_draw), 7);
  const std::string rope = texture_line(v->rope_texture), chain = texture_line(v->chain_texture);
  // Point 12 comes before point 8, so the moorings are drawn grouped by texture and not in the
  // order of their index.
  EXPECT_EQ(cable_textures(), (std::vector<std::string>{rope, chain, rope, rope, rope, chain, chain}));
  EXPECT_EQ(state(gfx::rs::cull_mode), static_cast<std::uint32_t>(g_app.cull_mode));
  EXPECT_EQ(state(gfx::rs::ambient), 0u);
  EXPECT_TRUE(drew("render_state 139 " + std::to_string(g_app.ambient_color)));
  // The dock frame is not in made_, so the test deletes it itself, after the drawing that reads it
  // through the cables.
  delete_frame(dock);
}

TEST_F(VehicleDrawState, TracksDrawOneLineStripOfTheirPointsAndNothingUnderTwo) {
  for (int i = 0; i < 5; ++i) v->track[static_cast<std::size_t>(i)] = {float(i), 0, 0};
  for (int i = 0; i < 3; ++i) v->long_track[static_cast<std::size_t>(i)] = {float(i), 0, 0};
  struct track_case {
    int count;
    int lines;  // 0: nothing drawn
  };
  for (const track_case& c : {track_case{0, 0}, track_case{1, 0}, track_case{2, 1}, track_case{5, 4}}) {
    SCOPED_TRACE(c.count);
    v->track_count = c.count;
    // Only three points of the long track were filled in above, so its count stops at 3.
    v->long_track_count = std::min(c.count, 3);
    g_vehicle_draw_steps.show_path = false;
    clear_device_log();
    draw_path(*v);
    EXPECT_TRUE(device_log().empty());  // the path switch is off
    g_vehicle_draw_steps.show_path = true;
    for (void (*draw)(vehicle&) : {draw_path, draw_path_map}) {
      clear_device_log();
      draw(*v);
      // The first number is the primitive type, here a line strip. A strip of n points has n - 1
      // lines, so 5 points give 4, each vertex being 12 bytes of three floats.
      EXPECT_EQ(count_calls("draw_primitive_from_memory 3 "), c.lines ? 1 : 0);
      if (c.lines) {
        EXPECT_TRUE(drew("draw_primitive_from_memory 3 " + std::to_string(c.lines) + " 12"));
      }
      // This holds for an empty track too: SetUp left lighting at 0, so the pass must set it even
      // when it has no line to draw.
      EXPECT_EQ(state(gfx::rs::lighting), 1u);
      EXPECT_FALSE(g_app.device->get_texture(0));
    }
    // The passes above ended with lighting on. It is turned off here so that a change made by
    // draw_long_track would show.
    g_app.device->set_render_state(gfx::rs::lighting, 0);
    clear_device_log();
    draw_long_track(*v);
    EXPECT_EQ(count_calls("draw_primitive_from_memory 3 "), v->long_track_count >= 2 ? 1 : 0);
    EXPECT_EQ(state(gfx::rs::lighting), 0u);  // left to the caller
    EXPECT_EQ(count_calls("set_transform"), 0);
    EXPECT_FALSE(g_app.device->get_texture(0));
  }
}

TEST_F(VehicleDrawState, TheDeckQuadSpansTheModelsBoxAtDeckHeightAndEmptiesTheTexture) {
  v->model->box_min = {-2, -1, -5};
  v->model->box_max = {2, 1, 5};
  v->hide_water = 1;
  ASSERT_EQ(g_app.device->create_texture(4, 4, 1, 0, gfx::format::a8r8g8b8, gfx::pool::managed, v->deck_texture),
            gfx::ok);
  render_deck(*v);
  EXPECT_EQ(count_calls("draw_primitive_from_memory 5 2 24"), 1);
  EXPECT_TRUE(drew(texture_line(v->deck_texture)));
  EXPECT_FALSE(g_app.device->get_texture(0));
  // Not when out of view or without the switch.
  for (auto off : {+[](vehicle& r) { r.visible = 0; }, +[](vehicle& r) { r.hide_water = 0; }}) {
    // Both conditions are met again first, so that each round fails by one of them alone.
    v->visible = 1;
    v->hide_water = 1;
    off(*v);
    clear_device_log();
    render_deck(*v);
    EXPECT_TRUE(device_log().empty());
  }
}

TEST_F(VehicleDrawState, EachElementKindHasItsMarkers) {
  struct marker_case {
    std::int32_t kind;
    int lists, strips;  // crosses, arrows and stars; circles and rectangles
  };
  const marker_case cases[] = {
      {element_kind::body, 0, 3},   {element_kind::point, 1, 0},  {element_kind::wheel, 1, 1},
      {element_kind::bumper, 2, 0}, {element_kind::wing, 1, 1},   {element_kind::drag, 1, 0},
      {element_kind::motor, 1, 1},  {element_kind::trotor, 1, 1}, {element_kind::frame, 1, 0},
      {element_kind::cable, 1, 0},  {element_kind::hook, 1, 0},   {element_kind::mrotor, 1, 1},
      {element_kind::balloon, 1, 3}, {element_kind::mass, 0, 3},  {element_kind::none, 0, 0},
  };
  for (const marker_case& c : cases) {
    SCOPED_TRACE(c.kind);
    element* e = cable({0, 0, 0}, 0, 0);
    e->kind = c.kind;
    // Each round puts a new element in the same slot. The earlier ones stay in made_ until
    // TearDown.
    v->elements[0] = e;
    v->element_count = 1;
    clear_device_log();
    render_element_markers(*v);
    EXPECT_EQ(count_calls("draw_primitive_from_memory 2 "), c.lists);
    EXPECT_EQ(count_calls("draw_primitive_from_memory 3 "), c.strips);
  }
  // TearDown deletes the elements before it resets the vehicle, so the vehicle must not go on
  // counting one.
  v->element_count = 0;
}

TEST_F(VehicleDrawState, TheOverlayOfTheOpenEditorWindowAndOtherwiseTheLabelMark) {
  vehicle_draw_steps& editor = g_vehicle_draw_steps;
  const vehicle_draw_steps saved = editor;
  const bool labels = g_app.see_labels;
  v->model->box_min = {-1, -1, -1};
  v->model->box_max = {1, 1, 1};
  element* e = cable({0, 0, 0}, 0, 0);
  e->kind = element_kind::point;
  v->elements[0] = e;
  v->element_count = 1;
  struct overlay_case {
    const char* name;
    bool* window;
    bool labels;
    int lists, strips;
    bool depth_off;
  };
  // The box: its edges in one strip and the line down to the sea, then the eye cross.
  const overlay_case cases[] = {
      {"nothing", nullptr, false, 0, 0, false},
      {"box", &editor.box_window_open, false, 2, 1, false},
      {"views", &editor.views_window_open, false, 1, 0, false},
      {"elements", &editor.elements_window_open, false, 2, 0, true},
      {"labels", nullptr, true, 1, 1, false},
  };
  for (const overlay_case& c : cases) {
    SCOPED_TRACE(c.name);
    // This closes the window opened by the case before. The window pointers in the table stay
    // valid, because the object they point into is only assigned to.
    editor = saved;
    if (c.window) *c.window = true;
    g_app.see_labels = c.labels;
    // SetUp left lighting off, and the case with nothing to draw may not touch the device, so the
    // 1 expected below has to be there beforehand.
    g_app.device->set_render_state(gfx::rs::lighting, 1);
    clear_device_log();
    render_overlays(*v);
    EXPECT_EQ(count_calls("draw_primitive_from_memory 2 "), c.lists);
    EXPECT_EQ(count_calls("draw_primitive_from_memory 3 "), c.strips);
    // State 7 is the depth test. Only the element markers turn it off, and it must be on again
    // when the overlays are done.
    EXPECT_EQ(drew("render_state 7 0"), c.depth_off);
    EXPECT_EQ(state(gfx::rs::lighting), 1u);
    EXPECT_EQ(state(gfx::rs::zenable), 1u);
    EXPECT_FALSE(g_app.device->get_texture(0));
    if (!c.lists && !c.strips) {
      EXPECT_TRUE(device_log().empty());
    }
  }
  // Only for the user's own vehicle seen from outside.
  editor = saved;
  g_app.see_labels = true;
  clear_device_log();
  v->render_model();
  EXPECT_EQ(count_calls("draw_primitive_from_memory 2 "), 0);
  v->user_controlled = 1;
  v->render_model();
  // The log is not cleared between the two draws, so this is the total of both: none from the
  // first and one from the second.
  EXPECT_EQ(count_calls("draw_primitive_from_memory 2 "), 1);
  g_app.see_labels = labels;
  v->element_count = 0;
}

TEST_F(VehicleDrawState, TheDrawPassesReachThePieces) {
  const vehicle_draw_steps& s = g_vehicle_draw_steps;
  // The draw passes call the pieces through these pointers, so an empty one would mean that piece
  // is not connected.
  EXPECT_TRUE(s.render_lights && s.render_deck && s.render_cables && s.draw_path && s.render_overlays);
  // A cone of 4 is wider than pi, so the light shows wherever the camera is and the count depends
  // only on the pass being reached.
  add_light({-1, 1, 0}, 0xFFFF0000, 0, 4);
  g_scene_proxie.night = true;
  v->render_model();
  // TearDown does not restore this flag, so it is put back here for the tests that follow.
  g_scene_proxie.night = false;
  EXPECT_EQ(count_calls(sprite), 1);
}

}  // namespace
