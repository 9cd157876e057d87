/*
 * Drives the scene's create_object_instance through its type tables and checks the nodes that come
 * out. A test gives a type a name and five numbers, places an instance of it in a cell of four
 * frames, then looks at the node's class, parent and state, or at the log when nothing may be
 * built. The name picks the kind of node; what the five numbers mean depends on that kind. The
 * scene tables, the log and g_scene_proxie outlive a single placement, so the fixture resets the
 * tables and restores the globals, and tests clear the log or the cell between cases where a
 * leftover could satisfy the next check.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "app/d3d_app.h"
#include "effects/floater.h"
#include "effects/ground_weapon.h"
#include "effects/smoke.h"
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/robot.h"
#include "scene_graph/shierarchy.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/blinker.h"
#include "scenery/decal.h"
#include "scenery/sound_emitter.h"
#include "support/model_fixture.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

// One triangle a metre across: enough for a mesh that loads.
std::string tiny_model() { return x_file(x_mesh({{0, 0, 0}, {0, 1, 1}, {1, 0, 0}}, {{0, 1, 2}})); }

// A base that a position table slides along x over 4800 ticks.
std::string sliding_model() {
  // In the X format, key type 2 is a position, followed by the number of keys and, per key, the
  // tick, the value count and the values. The animation finds its frame by name, so "{ Base }"
  // must match the frame declared above it.
  return x_file("Frame Base {\n" + x_mesh({{0, 0, 0}, {0, 1, 1}, {1, 0, 0}}, {{0, 1, 2}}) +
                "}\nAnimationSet Slide {\n Animation {\n  { Base }\n"
                "  AnimationKey { 2; 2; 0;3;0,0,0;;, 4800;3;10,0,0;;; }\n }\n}\n");
}

// The scene's object tables start empty; one anchor cell (anchor, transps, roads, runways) stands
// at (1000, 0, 2000). Generated instances are those below index 100.
class object_instancing_test : public scene_test {
 protected:
  // SetUp writes this into file_instance_count. An instance below it takes its numbers from its
  // type; one at or above it, such as generated + 1, takes them from its own record in instances.
  static constexpr int generated = 100;

  // The base fixture runs first, since s() is used right after it. Zeroing model_count makes the
  // first add_type of each test return 0, which tests rely on when they use a type number as an
  // instance number too.
  void SetUp() override {
    scene_test::SetUp();
    saved_design_ = g_scene_proxie.design_tool;
    saved_water_level_ = g_scene_proxie.water_level;
    g_scene_proxie.design_tool = 0;
    s().model_count = 0;
    s().instance_count = 0;
    s().file_instance_count = generated;
    s().imported_scenery = false;
    anchor.set_position(1000, 0, 2000);
  }
  // The cell is emptied before the base fixture goes down, because its nodes can link to meshes
  // that the scene's tables hold.
  void TearDown() override {
    for (frame* f : cell()) f->release_children();
    g_scene_proxie.design_tool = saved_design_;
    g_scene_proxie.water_level = saved_water_level_;
    s().imported_scenery = false;
    scene_test::TearDown();
  }

  // The order is part of the contract: dispatch_case::parent is an index into this list.
  std::vector<frame*> cell() { return {&anchor, &transps, &roads, &runways}; }

  // Appends a type and returns its index; p becomes P0 to P4. A name already in the table still
  // gets a new index, which the mesh sharing test needs. The availability flag is written last,
  // after the five numbers.
  int add_type(const std::string& name, std::array<float, 5> p = {0, 0, 1, 1, 1}, bool available = true) {
    const int t = s().model_count++;
    s().model_names[static_cast<std::size_t>(t)] = name;
    auto& params = s().model_params[static_cast<std::size_t>(t)];
    for (int i = 0; i < 5; ++i) params[static_cast<std::size_t>(i)] = p[static_cast<std::size_t>(i)];
    params[scene::type_available] = available ? 1.0f : 0.0f;
    return t;
  }
  // Places instance `instance` of the type in the cell at (x, z) relative to the anchor.
  frame* place(int type, int instance, float x = 10, float z = 20) {
    // The tables are filled as the scene would have them before the node is built. The count only
    // grows, so placing a low index after a high one keeps the high one in range. The result is
    // read back from the slot, not returned by the call: a refused type can leave the slot as it
    // was, so a test that expects null needs a slot that holds no node yet.
    s().instance_types[static_cast<std::size_t>(instance)] = type;
    s().instance_count = std::max(s().instance_count, instance + 1);
    s().create_object_instance(&anchor, &transps, &roads, &runways, type, x, z, instance);
    return s().instance_frames[static_cast<std::size_t>(instance)];
  }
  // Counts matches over the whole log since it was last cleared. The search resumes one character
  // after each hit, so overlapping matches count: "aa" is found twice in "aaa".
  int log_count(const std::string& text) const {
    int n = 0;
    for (auto at = g_app.log_text.find(text); at != std::string::npos; at = g_app.log_text.find(text, at + 1)) ++n;
    return n;
  }

  // gtest builds a new fixture object for each test, so these start without children; only the
  // anchor is given a position.
  frame anchor, transps, roads, runways;

 private:
  int saved_design_ = 0;
  float saved_water_level_ = 0;
};

using ObjectInstancing = object_instancing_test;

// One type name and the node it must give. The parent number and the order of cell() have to
// change together.
struct dispatch_case {
  const char* name;  // the type name
  const char* file;  // a model file the type's builder loads, or null
  int parent;        // 0 anchor, 1 transps, 2 roads, 3 runways
  int node_type;     // frame type id of the node built
};

// Looks at all four frames for each name, so a node hung in the wrong frame, or an extra one
// beside it, fails as well as a missing one.
TEST_F(ObjectInstancing, TheFirstKeywordOfTheNameChoosesTheNodeAndItsFrame) {
  // Several names hold more than one keyword on purpose, so that the rows pin the order of the
  // tests and not just the words. The "dark_" strips lay no lights; a light array under transps
  // would break the rule of one child in the whole cell.
  const dispatch_case cases[] = {
      {"common\\house.x", "common/house.x", 0, frame::type_frame},
      {"[Light] harbour", nullptr, 0, frame::type_light},
      {"[Beam] lighthouse", "graphics/beam.x", 1, frame::type_mesh},
      {"grass_patch.x", nullptr, 0, frame::type_visual},
      {"dark_runway.x", nullptr, 3, frame::type_visual},
      {"dark_road.x", nullptr, 2, frame::type_visual},
      {"dirt_track.x", nullptr, 0, frame::type_visual},
      {"houses_group.x", "houses_group.x", 0, frame::type_hierarchy},
      {"crane_anim.x", "crane_anim.x", 0, frame::type_shierarchy},
      // The "array" test comes before "road", "float" before ".wav".
      {"roadside_tree_array.x", nullptr, 1, frame::type_array},
      {"float_buoy.wav", nullptr, 0, frame::type_floater},
      {"horn.wav", nullptr, 0, frame::type_sound},
      {"[LightArray]", nullptr, 1, frame::type_array},
      {"[Blink]", nullptr, 1, frame::type_decal},
      {"[Decal Green]", nullptr, 1, frame::type_decal},
      // Lower case is not "[Decal": a plain decal.
      {"[decal]", nullptr, 1, frame::type_decal},
      {"beacon.def", nullptr, 1, frame::type_blinker},
  };
  int instance = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The model has to be there before place(), which builds the node and loads its file.
    if (c.file) tree.file(c.file, tiny_model());
    const int t = add_type(c.name);
    frame* node = place(t, instance++);
    std::vector<frame*> frames = cell();
    for (int f = 0; f < 4; ++f) {
      const frame* holder = frames[static_cast<std::size_t>(f)];
      // An assertion, not an expectation: children[0] is read next and exists only if the count is
      // 1.
      ASSERT_EQ(holder->child_count, f == c.parent ? 1 : 0) << "frame " << f;
      if (f == c.parent) {
        EXPECT_EQ(holder->children[0], node);
      }
    }
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->type, c.node_type);
    // The next row expects each count to start from 0.
    for (frame* f : cell()) f->release_children();
  }
}

// For these types P1 is the size and P2 to P4 the colour. Both good cases fit a rise of five times
// the size: 2 gives 10 and 4 gives 20.
TEST_F(ObjectInstancing, FireAndSmokeObjectsBecomeSmokesUnderTheTransparentFrame) {
  // The colours of 300 would be out of range, but a fire ignores them and is still built.
  const int fire = add_type("[Fire] beach", {0, 2, 300, 300, 300});
  const int grey = add_type("[Smoke] grey", {0, 4, 90.7f, 90.7f, 90.7f});
  auto* f = dynamic_cast<smoke*>(place(fire, 0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parent, &transps);
  EXPECT_EQ(f->name, "[Fire] beach");  // the type's name replaces the one setup gave
  EXPECT_TRUE(f->is_fire);
  EXPECT_FLOAT_EQ(f->rise, 10);
  EXPECT_FLOAT_EQ(f->start_size, 2);
  EXPECT_FLOAT_EQ(f->growth, 1);
  EXPECT_FLOAT_EQ(f->interval, 0.2f);
  EXPECT_EQ(f->red, 127);  // a fire keeps the default colour: its ramp does not use it
  EXPECT_FLOAT_EQ(f->get_local_x(), 10);

  auto* g = dynamic_cast<smoke*>(place(grey, 1));
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(g->is_fire);
  EXPECT_EQ(g->name, "[Smoke] grey");
  // The fraction is cut, not rounded: 90.7 gives 90 where rounding would give 91.
  EXPECT_EQ(g->red, 90);
  EXPECT_EQ(g->blue, 90);
  EXPECT_FLOAT_EQ(g->rise, 20);

  // Sizes that make no smoke: nothing is built, one line says why; colours that are not
  // numbers do not reach the integer colour.
  struct bad_case {
    float size;
    const char* logged;
  };
  int instance = 2;
  // The log is not cleared between these rows, so each text must be unlike the others for its
  // count to be exactly 1. The space at the end stops "size 0" from matching a longer number.
  for (const bad_case& c : {bad_case{0, "size 0 "}, bad_case{-1, "size -1 "}, bad_case{NAN, "size nan "},
                            bad_case{1e30f, "size 1e+30 "}}) {
    SCOPED_TRACE(c.logged);
    const int t = add_type("[Smoke] bad", {0, c.size, 1, 1, 1});
    EXPECT_EQ(place(t, instance++), nullptr);
    EXPECT_EQ(log_count(c.logged), 1) << g_app.log_text;
  }
  // Converting a NaN or a float too large for an int is undefined in C++, so the values must be
  // limited first: NaN becomes 0 and 1e30 becomes 1000000000, a value a float holds exactly.
  const int odd = add_type("[Smoke] odd", {0, 1, NAN, 1e30f, -1e30f});
  auto* o = dynamic_cast<smoke*>(place(odd, instance++));
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->red, 0);
  EXPECT_EQ(o->green, 1000000000);
  // The fire, the grey smoke and the odd one; the four refused sizes left no node behind.
  EXPECT_EQ(transps.child_count, 3);
}

// Here P0 is a height, P1 the heading and P2 to P4 the scales. The 7 in P0 must not show in the
// result, as a floater takes its height from the water.
TEST_F(ObjectInstancing, FloatingObjectsRideOnFloatersAtTheWaterSurface) {
  tree.file("buoy_float.x", tiny_model());
  g_scene_proxie.water_level = 0.5f;
  const int buoy = add_type("buoy_float.x", {7, 0.5f, 2, 3, 4});
  auto* f = dynamic_cast<floater*>(place(buoy, 0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parent, &anchor);
  EXPECT_EQ(f->name, "buoy_float.x");
  EXPECT_FLOAT_EQ(f->rest_depth, 3);  // the vertical scale
  EXPECT_TRUE(f->use_mass);
  EXPECT_NEAR(f->get_y(), 0.5f - g_scene_proxie.origin_y, 1e-4f);  // the sea level, not the ground
  EXPECT_NEAR(f->get_heading(), 0.5f, 1e-5f);
  ASSERT_EQ(f->child_count, 1);
  EXPECT_EQ(f->children[0]->type, frame::type_mesh);
  EXPECT_FLOAT_EQ(f->children[0]->get_scale_y(), 3);
  // The model is 1 m wide and the x scale is 2, so the box should be about 2 m wide. The limit of
  // 1.5 tells that apart from an unscaled box of 1 m.
  EXPECT_GT(f->box_max.x - f->box_min.x, 1.5f);  // the scaled model's box

  // Scales and headings that make no floater: nothing is built, one line says why.
  int instance = 1;
  // Each row spoils one number: the vertical scale is 0, negative or NaN, the x scale is huge, or
  // the heading is NaN.
  for (const std::array<float, 5>& p : {std::array<float, 5>{0, 0, 1, 0, 1}, std::array<float, 5>{0, 0, 1, -1, 1},
                                         std::array<float, 5>{0, 0, 1, NAN, 1}, std::array<float, 5>{0, 0, 1e30f, 1, 1},
                                         std::array<float, 5>{0, NAN, 1, 1, 1}}) {
    // Cleared for each row, since all rows expect the same text and an older line would hide a
    // silent refusal.
    g_app.log_text.clear();
    const int t = add_type("bad_float.x", p);
    EXPECT_EQ(place(t, instance++), nullptr);
    EXPECT_TRUE(logged("bad_float.x is not shown")) << g_app.log_text;
  }
  // Only the good buoy hangs here; a refused floater must not leave an empty node.
  EXPECT_EQ(anchor.child_count, 1);
}

TEST_F(ObjectInstancing, StripsCarryTheirMarkAndLightsShowOnlyAtNight) {
  const int patch = add_type("grass_patch.x");
  const int runway = add_type("main_runway.x");
  const int road = add_type("coast_road.x");
  const int lamp = add_type("[Light] quay", {2, 40, 255, 128, 0});
  struct mark_case {
    int type;
    int mark;
  };
  // The type number serves as the instance number too, which keeps the slots apart.
  for (const mark_case& c : {mark_case{patch, scene::patch_mark}, mark_case{runway, scene::runway_mark},
                             mark_case{road, scene::road_mark}}) {
    // The unchecked cast leans on the dispatch test, which shows that these names give visual
    // nodes.
    auto* v = static_cast<visual*>(place(c.type, c.type));
    ASSERT_NE(v, nullptr);
    // All three flags are compared, so a strip that carries its own mark and a second one fails
    // too.
    for (int m = 0; m < 3; ++m) EXPECT_EQ(v->spare_flags[m], m == c.mark) << s().model_names[c.type] << " mark " << m;
  }
  auto* l = static_cast<light*>(place(lamp, lamp));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->name, "[Light] quay");
  EXPECT_TRUE(l->mode_visibility);
}

// P0 is the height, P1 the heading and P2 to P4 the scales. The rows vary where those numbers come
// from and what the height is measured from.
TEST_F(ObjectInstancing, HeightsScalesAndHeadingsComeFromTheTypeOrTheInstance) {
  tree.file("pole.x", tiny_model());
  tree.file("huts_group.x", tiny_model());
  const int pole = add_type("pole.x", {3, 0.5f, 2, 3, 4});
  const int huts = add_type("huts_group.x", {3, 0.5f, 2, 3, 4});
  const float sea_bed = g_scene_proxie.outside_depth;  // no elevation grid: the ground is the sea bed
  // With a sea bed at 0, standing on the ground and standing on the sea would give the same
  // height, and the imported row would prove nothing.
  ASSERT_LT(sea_bed, 0);
  struct height_case {
    const char* name;
    int type;
    int instance;
    bool imported;
    float anchor_y;
    float y, heading, scale_y;
  };
  // Expected heights are local to the anchor. In the second row the anchor is 40 up, so the local
  // height drops by 40 and the pole still stands 3 above the sea bed. The group in the last row
  // keeps a local height of 3 under the same raised anchor, because neither the ground nor the
  // anchor enters into it.
  const height_case cases[] = {
      {"generated: the type's numbers", pole, 0, false, 0, sea_bed + 3, 0.5f, 3},
      {"relative to the anchor's height", pole, 1, false, 40, sea_bed + 3 - 40, 0.5f, 3},
      {"imported sceneries stand on the sea", pole, 2, true, 0, 3, 0.5f, 3},
      {"user objects: the instance's own numbers", pole, generated + 1, false, 0, sea_bed + 7, 1.5f, 6},
      {"groups stand at P0, not on the ground", huts, 3, false, 40, 3, 0.5f, 3},
  };
  // Index 101 lies past the generated range, so this record counts and the type's numbers do not.
  // The five numbers sit at values[2] to values[6] in the order of P0 to P4: height 7, heading
  // 1.5, scales 1, 6 and 1.
  instance_record& own = s().instances[generated + 1];
  const float own_values[5] = {7, 1.5f, 1, 6, 1};
  for (int i = 0; i < 5; ++i) own.values[2 + i] = own_values[i];
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set for each row, including back to false, so that no row depends on the one before.
    s().imported_scenery = c.imported;
    anchor.set_position(1000, c.anchor_y, 2000);
    frame* f = place(c.type, c.instance, 10, 20);
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->get_local_x(), 10, 1e-4);
    EXPECT_NEAR(f->get_local_y(), c.y, 1e-3);
    EXPECT_NEAR(f->get_local_z(), 20, 1e-4);
    EXPECT_NEAR(f->get_heading(), c.heading, 1e-4);
    EXPECT_NEAR(f->get_scale_y(), c.scale_y, 1e-4);
    // Removes the node before the next row moves the anchor.
    anchor.release_children();
  }
}

// The cache goes by name: the slot of the first type with that name holds the mesh, and each node
// links to it. Heading belongs to the node, so two instances can turn differently over one mesh.
TEST_F(ObjectInstancing, InstancesOfOneModelShareItsMeshAcrossAnchors) {
  tree.file("house.x", tiny_model());
  // Two types of the same name: the first one holds the shared model.
  const int first = add_type("house.x", {0, 0, 1, 1, 1});
  const int second = add_type("house.x", {0, 1.5f, 1, 1, 1});
  frame other_anchor, other_transps, other_roads, other_runways;
  other_anchor.set_position(3000, 0, 2000);
  frame* a = place(first, 0);
  // place() works only on the fixture's own cell, so its bookkeeping is done by hand for the
  // second one.
  s().instance_types[1] = second;
  s().instance_count = 2;
  s().create_object_instance(&other_anchor, &other_transps, &other_roads, &other_runways, second, 5, 5, 1);
  frame* b = s().instance_frames[1];
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->child_count, 1);
  ASSERT_EQ(b->child_count, 1);
  mesh* house = s().models[static_cast<std::size_t>(first)];
  ASSERT_NE(house, nullptr);
  EXPECT_EQ(a->children[0], house);
  EXPECT_EQ(b->children[0], house);
  // The second type's slot stays empty; a mesh here would mean that the file was loaded twice.
  EXPECT_EQ(s().models[static_cast<std::size_t>(second)], nullptr);
  // One link for each node that holds the mesh.
  EXPECT_EQ(house->link_count, 2);
  EXPECT_NE(house->model, nullptr) << "the model file was not loaded";
  EXPECT_NEAR(b->get_heading() - a->get_heading(), 1.5f, 1e-4);

  // The first cell wraps: its nodes go, the mesh stays for the other one.
  anchor.release_children();
  EXPECT_EQ(house->link_count, 1);
  EXPECT_EQ(s().models[static_cast<std::size_t>(first)], house);
  EXPECT_EQ(b->children[0], house);
  // Drops the last link while the scene is still up. The mesh is read again on the next line, so
  // it must outlive its links: the table keeps it, not the nodes.
  other_anchor.release_children();
  EXPECT_EQ(house->link_count, 0);
}

// The night variant has "_n" before the extension: lamp.x pairs with lamp_n.x. The pair goes into
// model_frames and a plain mesh into models, and exactly one of the two slots is filled.
TEST_F(ObjectInstancing, ANightVariantGivesADayAndNightPairUnlessTheDesignerWorks) {
  tree.file("lamp.x", tiny_model());
  tree.file("lamp_n.x", tiny_model());
  for (const int design : {0, 3}) {
    SCOPED_TRACE(design);
    // The nodes go first because they link to the models deleted next. The second pass needs the
    // first lamp.x gone from the tables: types of one name share the first one's slot, so the new
    // slot would stay empty.
    anchor.release_children();
    s().delete_models();
    g_scene_proxie.design_tool = design;
    const int t = add_type("lamp.x");
    frame* f = place(t, t);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->child_count, 1);
    const auto k = static_cast<std::size_t>(t);
    // With a design tool active the day mesh stands alone and must not hide at night, or the
    // object would vanish with no variant to replace it.
    if (design) {
      EXPECT_EQ(s().model_frames[k], nullptr);
      ASSERT_NE(s().models[k], nullptr);
      EXPECT_EQ(f->children[0], s().models[k]);
      EXPECT_EQ(s().models[k]->name, "lamp.x");
      EXPECT_FALSE(s().models[k]->hide_at_night);
      continue;
    }
    EXPECT_EQ(s().models[k], nullptr) << "the cache must never hand the pair out as a mesh";
    frame* pair = s().model_frames[k];
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(f->children[0], pair);
    EXPECT_EQ(pair->name, "lamp.x");
    ASSERT_EQ(pair->child_count, 2);
    // The order of the children is fixed: day first, then night.
    auto* day = static_cast<mesh*>(pair->children[0]);
    auto* night = static_cast<mesh*>(pair->children[1]);
    EXPECT_TRUE(day->owned && night->owned);
    EXPECT_EQ(day->name, "lamp.x");
    EXPECT_TRUE(day->hide_at_night);
    EXPECT_FALSE(day->hide_by_day);
    EXPECT_EQ(night->name, "lamp_n.x");
    EXPECT_TRUE(night->hide_by_day && night->self_lit);
    EXPECT_GT(pair->radius, 0);
  }
}

TEST_F(ObjectInstancing, RunwayAndRoadLightsWaitForDarknessAndTheDesigner) {
  struct light_case {
    const char* name;
    std::array<float, 5> p;
    int design;
    int lights;  // laid under transps; 0: no light array
    std::uint32_t colour;
  };
  // A runway 200 m long and 50 m wide: 4 steps with a centre row; a road 100 m long with lights
  // every 10 m, 2 m sprites 5 m above the ground.
  const light_case cases[] = {
      {"main_runway.x", {0, 0, 2, 1, 0.5f}, 0, 12, 0xFFFFFFA5},
      {"main_runway.x", {0, 0, 2, 1, 0.5f}, 5, 0, 0},
      {"dark_runway.x", {0, 0, 2, 1, 0.5f}, 0, 0, 0},
      {"coast_road.x", {0, 0, 10, 100, 0}, 0, 5, 0xFFFF7F00},
      {"dark_road.x", {0, 0, 10, 100, 0}, 0, 0, 0},
  };
  // Each row gets a slot of its own, so a node from an earlier row cannot pass for this one.
  int instance = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " design " + std::to_string(c.design));
    g_scene_proxie.design_tool = c.design;
    const int t = add_type(c.name, c.p);
    ASSERT_NE(place(t, instance++), nullptr);
    // No lights means no array node at all, not an array with a count of 0.
    ASSERT_EQ(transps.child_count, c.lights ? 1 : 0);
    if (c.lights) {
      auto* a = dynamic_cast<array*>(transps.children[0]);
      ASSERT_NE(a, nullptr);
      // The runway's 12 are 4 steps in 3 rows, the two edges and the centre. The road's 5 are half
      // its 100 m over the spacing of 10.
      EXPECT_EQ(a->count, c.lights);
      EXPECT_TRUE(a->light_array);
      EXPECT_TRUE(a->mode_visibility);  // night-only
      const auto& m = a->material.diffuse;
      // Rounds instead of cutting, since a channel stored as 127 / 255 may come back as slightly
      // less than 127 and would then give 126.
      const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
      // Packs the colour as alpha, red, green, blue with alpha full, to compare it with the table.
      // The shifts bind tighter than the ors, so no brackets are needed.
      EXPECT_EQ(0xFF000000u | byte(m.r) << 16 | byte(m.g) << 8 | byte(m.b), c.colour);
    }
    for (frame* f : cell()) f->release_children();
  }
}

TEST_F(ObjectInstancing, PathsAndLineArraysLayTheirInstancesAlongALine) {
  // P2 is the spacing, P3 the length and P4 the width. The spacing sets only the count: 100 / 2 /
  // 10 gives 5 lights. These are then spread over the whole length in 4 gaps of 25 m, from -50 to
  // 50.
  const int strobe = add_type("[PathStrobe]", {0, 0, 10, 100, 2});
  auto* a = dynamic_cast<array*>(place(strobe, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->parent, &transps);
  EXPECT_EQ(a->count, 5);  // half the length over the spacing
  EXPECT_TRUE(a->strobe);
  EXPECT_FALSE(a->vasi);
  EXPECT_TRUE(a->full_count);
  EXPECT_TRUE(a->mode_visibility);
  EXPECT_FLOAT_EQ(a->width, 2);
  // 25 m apart along the heading, centred on the node.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(a->positions[static_cast<std::size_t>(i)].x, -50 + 25 * i, 1e-3f) << i;
  EXPECT_FLOAT_EQ(a->layout.y, 10);

  auto* vasi = dynamic_cast<array*>(place(add_type("[PathVASI]", {0, 0, 10, 100, 2}), 1));
  ASSERT_NE(vasi, nullptr);
  EXPECT_TRUE(vasi->vasi);
  EXPECT_FALSE(vasi->strobe);
  // The colour words; a later one wins.
  auto* green = dynamic_cast<array*>(place(add_type("[PathRed][PathGreen]", {0, 0, 10, 100, 2}), 5));
  ASSERT_NE(green, nullptr);
  // Red comes first in the name, so a builder that stopped at the first colour word would leave
  // red at 1 and green at 0.
  EXPECT_FLOAT_EQ(green->material.diffuse.g, 1);
  EXPECT_FLOAT_EQ(green->material.diffuse.r, 0);

  // A line array uses the same rule: 50 / 2 / 5 gives 5 posts. P4 is the height here.
  auto* fence = dynamic_cast<array*>(place(add_type("fence_array_line.x", {0, 0, 5, 50, 2}), 2));
  ASSERT_NE(fence, nullptr);
  EXPECT_FALSE(fence->light_array);
  EXPECT_TRUE(fence->full_count);
  EXPECT_EQ(fence->count, 5);
  EXPECT_FLOAT_EQ(fence->height, 2);

  g_scene_proxie.water_level = -1000;  // lights under water are dropped; these stand on dry ground
  // A light field reads its numbers in another order: P0 is the radius, P1 the count and P2 to P4
  // the colour from 0 to 255, so 255 becomes 1.
  auto* field = dynamic_cast<array*>(place(add_type("[LightArray]", {30, 12, 255, 0, 0}), 3));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->count, 12);
  EXPECT_FLOAT_EQ(field->field_radius, 30);
  EXPECT_FLOAT_EQ(field->material.diffuse.r, 1);
  EXPECT_TRUE(field->light_array);

  // A path of no spacing is not laid and leaves no node.
  g_app.log_text.clear();
  // The count divides by the spacing, so a spacing of 0 has to be caught before anything is laid.
  EXPECT_EQ(place(add_type("[Path Red]", {0, 0, 0, 100, 2}), 4), nullptr);
  EXPECT_TRUE(logged("Cannot lay the array [Path Red]")) << g_app.log_text;
  // The strobe, the VASI, the green path, the fence and the light field.
  EXPECT_EQ(transps.child_count, 5);
}

TEST_F(ObjectInstancing, ArraysTakeTheirCountSizeAndRadiusWithinRange) {
  // For picture arrays P1 is the count, P2 the width, P3 the height and P4 the radius of the
  // field.
  const int palms = add_type("palm_array.png", {0, 40, 5, 8, 50});
  auto* a = dynamic_cast<array*>(place(palms, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->count, 40);
  EXPECT_FLOAT_EQ(a->width, 5);
  EXPECT_FLOAT_EQ(a->height, 8);
  EXPECT_FLOAT_EQ(a->field_radius, 50);
  EXPECT_TRUE(a->sway);
  EXPECT_FALSE(a->light_array);

  // Two words in the name switch off two things: "fixed" the swaying, "water" the dropping of
  // items under water. A height of 0 is allowed and gives a finite sway rate.
  auto* reeds = dynamic_cast<array*>(place(add_type("reeds_fixed_water_array.png", {0, 10, 1, 0, 20}), 1));
  ASSERT_NE(reeds, nullptr);
  EXPECT_FALSE(reeds->sway);
  EXPECT_FALSE(reeds->drop_under_water);
  EXPECT_FLOAT_EQ(reeds->sway_rate, 5);  // height 0

  // Counts out of range leave an empty array, with a line; sizes out of range build nothing.
  int instance = 2;
  // A bad count differs from a bad size: the node is still built and merely holds nothing.
  for (float n : {1e9f, -3.0f}) {
    g_app.log_text.clear();
    auto* empty = dynamic_cast<array*>(place(add_type("many_array.png", {0, n, 1, 1, 10}), instance++));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count, 0);
    EXPECT_TRUE(logged("out of range")) << g_app.log_text;
  }
  // The rows spoil the width, the radius and the height in turn. A height of -1 is refused
  // although 0 was accepted above.
  for (const std::array<float, 5>& p : {std::array<float, 5>{0, 5, NAN, 1, 10}, std::array<float, 5>{0, 5, 1, 1, 1e30f},
                                         std::array<float, 5>{0, 5, 1, -1, 10}}) {
    g_app.log_text.clear();
    EXPECT_EQ(place(add_type("bad_array.png", p), instance++), nullptr);
    EXPECT_TRUE(logged("bad_array.png is not shown")) << g_app.log_text;
  }
  // The palms, the reeds and the two empty arrays; the three bad sizes added nothing.
  EXPECT_EQ(transps.child_count, 4);
}

TEST_F(ObjectInstancing, LightsAndPicturesBecomeDecalsUnderTheTransparentFrame) {
  // A light decal is square: P1 gives both its width and its height. P2 to P4 are its colour
  // unless the name holds a colour word.
  const int red = add_type("[Decal Red]", {0, 3, 10, 20, 30});
  auto* d = dynamic_cast<decal*>(place(red, 0));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->parent, &transps);
  EXPECT_EQ(d->name, "[Decal Red]");
  EXPECT_TRUE(d->light_decal);
  EXPECT_FALSE(d->blinking);
  EXPECT_FALSE(d->sway);
  EXPECT_FLOAT_EQ(d->width, 3);
  EXPECT_FLOAT_EQ(d->height, 3);
  EXPECT_FLOAT_EQ(d->material.diffuse.r, 1);  // the name's colour over (10, 20, 30)
  EXPECT_FLOAT_EQ(d->material.diffuse.g, 0);
  EXPECT_NEAR(d->get_local_x(), 10, 1e-4f);
  EXPECT_NEAR(d->get_local_z(), 20, 1e-4f);

  // With no colour word the numbers count, divided by 255: 255 gives 1 and 51 gives 0.2.
  const int blink = add_type("[Blink]", {0, 2, 0, 255, 51});
  d = dynamic_cast<decal*>(place(blink, 1));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->blinking);
  EXPECT_TRUE(d->light_decal);
  EXPECT_FLOAT_EQ(d->material.diffuse.g, 1);
  EXPECT_FLOAT_EQ(d->material.diffuse.b, 0.2f);

  // The content cannot be read as an image, yet the node and its sizes are still expected.
  tree.file("graphics/palm_decal_fixed.png", "not a picture");
  // A picture takes its width from P2 and its height from P3; P1, the size of a light, is 0 here
  // and does no harm.
  const int palm = add_type("graphics\\palm_decal_fixed.png", {0, 0, 4, 6, 0});
  d = dynamic_cast<decal*>(place(palm, 2));
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->light_decal);
  EXPECT_FALSE(d->sway);  // "fixed"
  EXPECT_FLOAT_EQ(d->width, 4);
  EXPECT_FLOAT_EQ(d->height, 6);
  EXPECT_FLOAT_EQ(d->radius, 6);
  EXPECT_EQ(d->name, "graphics\\palm_decal_fixed.png");

  // A flat picture sways at the clamp's rate; sizes and colours out of range build nothing.
  const int flat = add_type("flat_decal.png", {0, 0, 4, 0, 0});
  d = dynamic_cast<decal*>(place(flat, 3));
  ASSERT_NE(d, nullptr);
  EXPECT_FLOAT_EQ(d->sway_rate, 5);
  int instance = 4;
  // One bad number in each row: a NaN width, a huge height, a negative light size and a colour
  // above 255. A fire ignores a colour of 300, but a blinking light is refused for it.
  for (const auto& [name, p] : std::vector<std::pair<const char*, std::array<float, 5>>>{
           {"nan_decal.png", {0, 0, NAN, 1, 0}},
           {"huge_decal.png", {0, 0, 1, 1e30f, 0}},
           {"[Decal White]", {0, -2, 0, 0, 0}},
           {"[Blink]", {0, 1, 300, 0, 0}},
       }) {
    g_app.log_text.clear();
    EXPECT_EQ(place(add_type(name, p), instance++), nullptr) << name;
    EXPECT_TRUE(logged(std::string(name) + " is not shown")) << g_app.log_text;
  }
  // The red light, the blinking one, the palm and the flat picture.
  EXPECT_EQ(transps.child_count, 4);
}

TEST_F(ObjectInstancing, BlinkDefinitionsBecomeBlinkersAndFloatingOnesStartAtTheWater) {
  tree.file("post.def", "2 0.5 1 1.5 0 0 0");
  tree.file("buoy.def", "1 1 1 0 1 buoy_float 0 0 0 1 1 1 0 2 0 1 1 0");
  g_scene_proxie.water_level = 0.5f;
  // P0 is the height above the ground, P1 the heading and P2 to P4 the scales.
  const int post = add_type("post.def", {7, 0.25f, 2, 2, 2});
  auto* b = dynamic_cast<blinker*>(place(post, 0));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->parent, &transps);
  EXPECT_EQ(b->name, "post.def");
  EXPECT_NE(b->light, nullptr);
  EXPECT_FALSE(b->floating);
  EXPECT_NEAR(b->get_local_y(), g_scene_proxie.outside_depth + 7, 1e-3f);  // the sea bed plus P0
  EXPECT_FLOAT_EQ(b->get_scale_y(), 2);
  EXPECT_NEAR(b->get_heading(), 0.25f, 1e-5f);

  // P0 is 7 again, but a floating blinker starts at the water level and the 7 is not added.
  const int buoy = add_type("buoy.def", {7, 0, 1, 1, 1});
  b = dynamic_cast<blinker*>(place(buoy, 1));
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->floating);
  EXPECT_NEAR(b->get_y(), 0.5f - g_scene_proxie.origin_y, 1e-4f);

  // These types reuse the name of a definition that loads, so a refusal can only come from the
  // numbers. All three use slot 2, which stays null because none of them builds a node.
  for (const std::array<float, 5>& p : {std::array<float, 5>{0, 0, 0, 1, 1}, std::array<float, 5>{0, NAN, 1, 1, 1},
                                         std::array<float, 5>{0, 0, 1, 1e30f, 1}}) {
    g_app.log_text.clear();
    EXPECT_EQ(place(add_type("post.def", p), 2), nullptr);
    EXPECT_TRUE(logged("post.def is not shown")) << g_app.log_text;
  }
  EXPECT_EQ(transps.child_count, 2);
}

TEST_F(ObjectInstancing, SoundFilesBecomeEmittersScaledToTheirRange) {
  // P1 is the heading and P2 the radius. No such sound file is made here; the emitter is built all
  // the same.
  const int surf = add_type("sounds\\surf.wav", {0, 0.5f, 10, 10, 10});
  auto* e = dynamic_cast<sound*>(place(surf, 0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->parent, &anchor);
  EXPECT_FLOAT_EQ(e->radius, 10);  // heard within 150 m
  EXPECT_NEAR(e->get_local_x(), 10, 1e-4f);
  EXPECT_NEAR(e->get_heading(), 0.5f, 1e-5f);
  g_app.log_text.clear();
  EXPECT_EQ(place(add_type("loud.wav", {0, 0, 1e30f, 1, 1}), 1), nullptr);
  EXPECT_TRUE(logged("loud.wav is not shown")) << g_app.log_text;
  EXPECT_EQ(anchor.child_count, 1);
}

TEST_F(ObjectInstancing, WeaponNamesBecomeGroundWeaponsStandingOnTheGroundUnderTheAnchor) {
  // A base reaching 2 m below the weapon's origin.
  tree.file("weapons/array_gun/weapon.cfg", "800 [launch_vel] 10 [mass] 0 [fixed_rotation]");
  // The lowest corner is at y = -2, so the origin has to stand 2 m above the ground for the base
  // to touch it.
  tree.file("weapons/array_gun/base.x", x_file(x_mesh({{-1, -2, -1}, {1, 3, 1}, {1, -2, 1}}, {{0, 1, 2}})));
  // The weapon test comes before "array".
  const int gun = add_type("array_gun.wpn", {5, 0.7f, 1, 1, 1});
  auto* g = dynamic_cast<ground_weapon*>(place(gun, 0, 10, 20));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->parent, &anchor);
  EXPECT_EQ(g->name, "array_gun.wpn");
  ASSERT_TRUE(g->weapon);
  EXPECT_EQ(g->weapon->name, "array_gun");
  float ground = 0;
  // Asks the terrain at the world position, the anchor's (1000, 2000) plus (10, 20), so the check
  // does not repeat the ground's height. The 5 in P0 is not part of the expected height.
  s().terrain.height_at(1010, 2020, &ground);
  EXPECT_NEAR(g->get_y(), ground + 2, 1e-3f);  // the box's bottom on the ground
  EXPECT_NEAR(g->get_x(), 1010, 1e-3f);
  EXPECT_NEAR(g->get_heading(), 0.7f, 1e-5f);  // its arcs turn with it

  // A folder that does not load leaves an inert object.
  g_app.log_text.clear();
  // Unlike the refused names below, a well-formed name whose folder is missing still gives a node,
  // only without a weapon.
  auto* inert = dynamic_cast<ground_weapon*>(place(add_type("missing.wpn"), 1));
  ASSERT_NE(inert, nullptr);
  EXPECT_EQ(inert->weapon, nullptr);
  EXPECT_TRUE(logged("Failed to load weapons\\missing\\weapon.cfg")) << g_app.log_text;

  // A name reaching outside the weapons folders is refused.
  int instance = 2;
  // The name without ".wpn" is the folder under weapons, as array_gun.wpn gives weapons/array_gun.
  // The first three hold a path separator; "...wpn" leaves ".." and ".wpn" leaves nothing.
  for (const char* name : {"..\\gun.wpn", "weapons\\array_gun.wpn", "a/b.wpn", "...wpn", ".wpn"}) {
    SCOPED_TRACE(name);
    g_app.log_text.clear();
    EXPECT_EQ(place(add_type(name), instance++), nullptr);
    EXPECT_TRUE(logged("is not shown: its weapon is not a folder of its own")) << g_app.log_text;
  }
  // The gun and the inert one.
  EXPECT_EQ(anchor.child_count, 2);
}

TEST_F(ObjectInstancing, AbsentOrUnknownTypesCreateNothingAndKeepTheNode) {
  const int absent = add_type("missing.x", {0, 0, 1, 1, 1}, false);
  struct absent_case {
    const char* what;
    int type;
    int instance;
  };
  // Only one type exists, index 0, so model_count is 1 here, the first index past the end. The
  // next row lies beyond the table's capacity as well.
  const absent_case cases[] = {
      {"negative type", -1, 0},
      {"type past the table", s().model_count, 0},
      {"type far past the table", scene::model_capacity + 5, 0},
      {"type not present", absent, 0},
  };
  // A marker put in the slot before each call: if it is still there afterwards, the refused type
  // did not touch the slot, not even to clear it.
  frame witness;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    s().instance_frames[0] = &witness;
    // Called directly, so that invalid type numbers do not get into the instance tables.
    s().create_object_instance(&anchor, &transps, &roads, &runways, c.type, 1, 1, c.instance);
    EXPECT_EQ(s().instance_frames[0], &witness);
    for (frame* f : cell()) EXPECT_EQ(f->child_count, 0);
  }
  // The marker is a local and the scene outlives it, so the pointer must not stay in the table.
  s().instance_frames[0] = nullptr;
}

// The flags sit on the shared mesh and not on the node, so all instances of a model behave alike.
// Each row also checks the flags that must stay off.
TEST_F(ObjectInstancing, NameWordsGiveTheSharedMeshItsBehaviour) {
  struct word_case {
    const char* name;
    bool wobble, drift, spin, self_lit, robot;
  };
  const word_case cases[] = {
      {"windsock.x", true, false, false, false, false},  {"windvane.x", false, true, false, false, false},
      {"spinner_spin.x", false, false, true, false, false}, {"night_sign.x", false, false, false, true, false},
      {"boat_robo.x", false, false, false, false, true},  {"plain.x", false, false, false, false, false},
  };
  // The script has the model's name with .txt in place of .x, and its single line is what
  // line_count is checked against.
  tree.file("boat_robo.txt", "wait 5\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tree.file(c.name, tiny_model());
    const int t = add_type(c.name);
    ASSERT_NE(place(t, t), nullptr);
    mesh* m = s().models[static_cast<std::size_t>(t)];
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->wobble, c.wobble);
    EXPECT_EQ(m->heading_drift, c.drift);
    EXPECT_EQ(m->spinning, c.spin);
    if (c.spin) {
      EXPECT_TRUE(vec3_equal(m->spin_axis, {0, 0, 1}));
    }
    EXPECT_EQ(m->self_lit, c.self_lit);
    // The robot hangs under the mesh, and only for the "robo" name.
    ASSERT_EQ(m->child_count, c.robot ? 1 : 0);
    if (!c.robot) continue;
    auto* r = static_cast<robot*>(m->children[0]);
    EXPECT_TRUE(r->owned);
    EXPECT_EQ(r->name, "boat_robo.x");
    EXPECT_EQ(r->line_count, 1) << "the script beside the model was not read";
  }
}

TEST_F(ObjectInstancing, AnimatedModelsStartAtARandomPhase) {
  tree.file("crane_anim.x", sliding_model());
  // P1 is the heading, P2 one scale for all three axes, P3 the animation speed and P4 the trigger
  // distance.
  const int t = add_type("crane_anim.x", {0, 0.25f, 2, 45, 300});
  // The node's own construction draws from the generator first.
  seed_rand15(77);
  { const SHierarchy probe; }
  // The probe has used up the draws its constructor makes, so this is the number the builder gets
  // next for the phase. Dividing by 32767 brings it into 0 to 1.
  const float draw = static_cast<float>(rand15()) / 32767.0f;
  // Rewinds the generator so that place() sees the same sequence. A further draw added to the
  // builder before the phase would break the match.
  seed_rand15(77);
  auto* h = static_cast<SHierarchy*>(place(t, 0));
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->type, frame::type_shierarchy);
  // With a length of 0 the phase check would compare 0 with 0 and pass whatever was drawn.
  ASSERT_GT(h->anim_length, 0);
  EXPECT_TRUE(h->animated);
  EXPECT_FLOAT_EQ(h->anim_time, h->anim_length * draw);
  EXPECT_EQ(h->anim_speed, 45);
  EXPECT_EQ(h->trigger_distance, 300);
  // The speed of 45 and the distance of 300 sit where other types keep their y and z scales, so a
  // wrong reading would show up here.
  for (float k : {h->get_scale_x(), h->get_scale_y(), h->get_scale_z()}) EXPECT_NEAR(k, 2, 1e-4);
  EXPECT_NEAR(h->get_heading(), 0.25f, 1e-4);
}

TEST_F(ObjectInstancing, DeletingAFrameMarksOnlyItsInstancesDeleted) {
  tree.file("hut.x", tiny_model());
  const int t = add_type("hut.x");
  frame* kept = place(t, 0);
  frame* gone = place(t, 1);
  frame* later = place(t, 2);
  ASSERT_NE(gone, nullptr);
  // The return value is the instance count, still 3: the slot is marked with type -1 and the later
  // instances keep their indices.
  EXPECT_EQ(s().delete_instance_of_frame(gone), 3);
  EXPECT_EQ(s().instance_types[1], -1);
  EXPECT_EQ(s().instance_frames[1], nullptr);
  EXPECT_EQ(s().instance_types[0], t);
  EXPECT_EQ(s().instance_frames[0], kept);
  EXPECT_EQ(s().instance_frames[2], later);
  // An instance far from the camera has no node: deleting "no node" must not take it.
  s().instance_types[3] = t;
  // Instance 3 now has a type but no frame, so a plain search for a null frame would find it and
  // delete a live instance.
  s().instance_count = 4;
  EXPECT_EQ(s().delete_instance_of_frame(nullptr), 4);
  EXPECT_EQ(s().instance_types[3], t);
  EXPECT_FALSE(s().attach_robot(nullptr));
}

}  // namespace
