/*
 * Builds scene objects from known values, has the scene turn them back into text lines, and
 * compares the numbers, names and saved files with what went in. The fixture fills the scene's
 * type and instance tables directly, places an instance through the scene's own builder, and reads
 * the node back as an object line. Later tests save whole files into the private tree, clear the
 * tables and load the files again through the scene's readers. The scene and the world context are
 * shared globals, so SetUp empties the tables and TearDown puts the borrowed settings back.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "platform/files.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "scene_graph/visual.h"
#include "scenery/array.h"
#include "scenery/decal.h"
#include "support/model_fixture.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace object_writers {

// A single triangle, so that a type naming a model file has real geometry to load.
std::string small_model() { return x_file(x_mesh({{0, 0, 0}, {0, 1, 1}, {1, 0, 0}}, {{0, 1, 2}})); }

// The scene's tables start empty in the scenery "isle" of a private tree; objects are placed in
// one anchor cell at the origin, the camera stands at (300, 0, -200).
class writers_test : public scene_test {
 protected:
  void SetUp() override {
    // The base fixture goes first; the globals are then saved before this fixture overwrites them,
    // since TearDown restores from these copies.
    scene_test::SetUp();
    saved_scenery_ = g_scene_proxie.scenery_name;
    saved_design_ = g_scene_proxie.design_tool;
    saved_camera_ = g_scene_proxie.camera_world;
    g_scene_proxie.scenery_name = "isle";
    g_scene_proxie.design_tool = 0;
    // Row 3 of the matrix holds the translation. Camera-relative values in the tests are therefore
    // x - 300 and z + 200.
    camera_.m[3][0] = 300;
    camera_.m[3][2] = -200;
    g_scene_proxie.camera_world = &camera_;
    tree.folder("scenery/isle");
    if (!s().objects) {
      s().reset_frame_lists(true);
      // Remembers that the groups were made here, so that TearDown deletes them and leaves groups
      // that already existed in place.
      made_groups_ = true;
    }
    s().delete_models();
    s().model_count = 0;
    s().instance_count = 0;
    s().file_instance_count = 0;
    // With no slot chosen yet, the first save has to find the newest backup on disk; a slot left
    // by an earlier test would skip that search.
    s().object_backup_slot = -1;
    s().imported_scenery = false;
    g_scene_proxie.clear_design_lists();
    if (s().objects) s().objects->release_children();
  }
  void TearDown() override {
    // Nodes are released before the models they were built from are deleted further down.
    for (frame* f : cell()) f->release_children();
    if (s().objects) s().objects->release_children();
    g_scene_proxie.clear_design_lists();
    if (made_groups_)
      for (frame** g : {&s().objects, &s().effects, &s().anchors, &s().transps, &s().roads, &s().runways, &s().managed})
        delete_frame(*g);
    s().delete_models();
    s().model_count = 0;
    s().instance_count = 0;
    s().file_instance_count = 0;
    // The world context points at this fixture's own camera_ member, so the old pointer must be
    // back before the fixture is destroyed, or it would dangle.
    g_scene_proxie.camera_world = saved_camera_;
    g_scene_proxie.design_tool = saved_design_;
    g_scene_proxie.scenery_name = saved_scenery_;
    scene_test::TearDown();
  }
  // The four groups that place() hands to the scene as one anchor cell, listed so that a test can
  // empty them all at once.
  std::vector<frame*> cell() { return {&anchor, &transps, &roads, &runways}; }
  // Appends a type and returns its index, which is the number instances use to refer to it. The
  // five values become the type's parameters, and the availability flag is set last, after the
  // loop has filled the first five entries.
  int add_type(const std::string& name, std::array<float, 5> p) {
    const int t = s().model_count++;
    s().model_names[static_cast<std::size_t>(t)] = name;
    auto& params = s().model_params[static_cast<std::size_t>(t)];
    for (int i = 0; i < 5; ++i) params[static_cast<std::size_t>(i)] = p[static_cast<std::size_t>(i)];
    params[scene::type_available] = 1;
    return t;
  }
  // A user instance (after the generated ones) of the type at grid (x, z), with its own values.
  int add_user_instance(int type, float east, float north, std::array<float, 5> p) {
    // The new index is the old count. file_instance_count stays as it is, and that is what makes
    // this a user instance: indices from file_instance_count upwards belong to the user.
    const int i = s().instance_count++;
    const auto k = static_cast<std::size_t>(i);
    s().instance_types[k] = type;
    s().instance_frames[k] = nullptr;
    instance_record& r = s().instances[k];
    // Record layout: entries 0 and 1 are the geographic coordinates, entries 2 to 6 the five
    // creation values. The second creation value is thus values[3], which the read-back test
    // relies on.
    r.values[0] = east;
    r.values[1] = north;
    for (int v = 0; v < 5; ++v) r.values[2 + v] = p[static_cast<std::size_t>(v)];
    s().geo_to_grid(east, north, r.east, r.north);
    return i;
  }
  // The position comes from x and z, not from the coordinates in the instance's record. The
  // builder leaves the new node in the instance's slot, so the result is read from there and a
  // null means that nothing was built.
  frame* place(int instance, float x, float z) {
    const auto k = static_cast<std::size_t>(instance);
    s().create_object_instance(&anchor, &transps, &roads, &runways, s().instance_types[k], x, z, instance);
    return s().instance_frames[k];
  }
  std::string scenery_file(const std::string& name) const {
    std::string text;
    // The path is relative and written with backslashes, while the tests create the same files
    // through the tree with forward slashes.
    platform::read_whole_file("scenery\\isle\\" + name, text);
    return text;
  }

  // Members rather than heap nodes: the groups live as long as the fixture, and only their
  // children have to be released.
  frame anchor, transps, roads, runways;

 private:
  std::string saved_scenery_;
  int saved_design_ = 0;
  mat4* saved_camera_ = nullptr;
  mat4 camera_ = mat4::identity();
  bool made_groups_ = false;
};

using ObjectWriters = writers_test;

// Each kind built from its creation values gives the same values back in its line.
TEST_F(ObjectWriters, EveryKindOfNodeWritesTheValuesItWasBuiltFrom) {
  struct kind_case {
    const char* type;     // the type name the object is built from
    const char* written;  // the name its line carries
    std::array<float, 5> p;
    bool height;  // the height value comes back too
  };
  // Both the plain and the _n file exist, so the type can be built whichever of the two is opened;
  // the written name has to be house.x either way.
  tree.file("common/house_n.x", small_model());
  tree.file("common/house.x", small_model());
  const kind_case cases[] = {
      // A fire has the smoke's grey, which its reader leaves alone.
      {"[Fire]", "[Fire]", {2, 3, 127, 127, 127}, true},
      {"[Smoke]", "[Smoke]", {2, 4, 90, 100, 110}, true},
      {"[Light]", "[Light]", {5, 250, 0.5f, 0.25f, 1}, true},
      {"[DecalRed]", "[DecalRed]", {1, 6, 255, 0, 0}, true},
      {"[Blink]", "[Blink]", {1, 6, 255, 128, 0}, true},
      {"[PathGreen]", "[PathGreen]", {0, 0.7f, 10, 200, 1.5f}, true},
      {"[PathVASI]", "[PathVASI]", {0, 0.2f, 5, 60, 1}, true},
      {"oak_array.dds", "oak_array.dds", {0, 30, 6, 12, 80}, true},
      {"oil_decal.dds", "oil_decal.dds", {0, 0, 7, 9, 1}, true},
      {"common\\house.x", "house.x", {3, 2.5f, 2, 3, 4}, true},
  };
  int instance = 0;
  for (const kind_case& c : cases) {
    SCOPED_TRACE(c.type);
    const int t = add_type(c.type, c.p);
    const int i = add_user_instance(t, 0.01f, 0.02f, c.p);
    // SetUp zeroed the count, so the indices must run 0, 1, 2 and so on; anything else means that
    // an earlier case disturbed the table.
    ASSERT_EQ(i, instance++);
    const frame* node = place(i, 40, -70);
    ASSERT_NE(node, nullptr);
    const scene::object_line o = s().object_line_values(node);
    EXPECT_EQ(o.name, c.written);
    if (c.height) {
      EXPECT_NEAR(o.yp, c.p[0], 1e-3f);
    }
    EXPECT_NEAR(o.bt, c.p[1], 1e-3f);
    EXPECT_NEAR(o.sx, c.p[2], 1e-3f);
    EXPECT_NEAR(o.sy, c.p[3], 1e-3f);
    EXPECT_NEAR(o.sz, c.p[4], 1e-3f);
    // Placed at (40, -70), the camera at (300, -200).
    EXPECT_NEAR(o.xr, 40 - 300, 1e-3f);
    EXPECT_NEAR(o.zr, -70 + 200, 1e-3f);
    // Empties the cell for the next kind. The instance slot is cleared too, because it would
    // otherwise keep pointing at a released node.
    for (frame* f : cell()) f->release_children();
    s().instance_frames[static_cast<std::size_t>(i)] = nullptr;
  }
}

// A path of lights built outside design mode has its node at the middle of its lights; the line
// still names where it starts, as it does for one built while designing (node at the start), so
// that saving and loading again leaves it in place.
TEST_F(ObjectWriters, APathIsWrittenFromItsStartWhereverItsNodeStands) {
  struct path_case {
    int design_tool;
    float node_from_start;  // metres between the node and the path's start
  };
  // 200 m heading 0.7: the middle lies 100 m along it.
  for (const path_case c : {path_case{0, 100}, path_case{7, 0}}) {
    SCOPED_TRACE(c.design_tool);
    // Must be set before place(), since the builder decides by it where the node stands: 0 puts it
    // at the middle of the path, 7 at the start.
    g_scene_proxie.design_tool = c.design_tool;
    const int t = add_type("[PathGreen]", {0, 0.7f, 10, 200, 1.5f});
    const int i = add_user_instance(t, 0.01f, 0.02f, {0, 0.7f, 10, 200, 1.5f});
    const frame* node = place(i, 40, -70);
    ASSERT_NE(node, nullptr);
    // The distance from (40, -70) to the node: about 100 m for the 200 m path built outside design
    // mode, about 0 while designing. The tolerance is 1 m.
    EXPECT_NEAR(std::hypot(node->get_x() - 40, node->get_z() + 70), c.node_from_start, 1);
    const scene::object_line o = s().object_line_values(node);
    EXPECT_NEAR(o.xp, 40, 1e-3f);
    EXPECT_NEAR(o.zp, -70, 1e-3f);
    float east = 0, north = 0;
    // The expected coordinates are worked out from the path's start, not taken from the 0.01 and
    // 0.02 stored in the record, so the line has to follow the placed object.
    s().terrain.world_to_geo(40, -70, &east, &north);
    EXPECT_FLOAT_EQ(o.east, east);
    EXPECT_FLOAT_EQ(o.north, north);
    for (frame* f : cell()) f->release_children();
    s().instance_frames[static_cast<std::size_t>(i)] = nullptr;
  }
}

// Kinds whose values the scene keeps on the node as it built it (strips need a device to build).
TEST_F(ObjectWriters, StripsAndLightArraysWriteTheValuesTheyKeep) {
  // The node is never placed or built; the fields are set by hand, because the line takes a
  // strip's values straight from them: depth 2, heading 0.4, width 8, length 90, turn 0.1.
  visual track;
  track.set_name("common\\dirt_track.x");
  track.is_track = true;
  track.depth = 2;
  track.heading = 0.4f;
  track.width = 8;
  track.length = 90;
  track.turn = 0.1f;
  scene::object_line o = s().object_line_values(&track);
  EXPECT_EQ(o.name, "dirt_track.x");
  EXPECT_EQ((std::array<float, 5>{o.yp, o.bt, o.sx, o.sy, o.sz}), (std::array<float, 5>{2, 0.4f, 8, 90, 0.1f}));
  // The same node now counts as a road. Its depth is still 2, so a height of 7 minus the ground
  // shows that the value comes from the node's position and not from that field.
  track.is_track = false;
  track.is_road = true;
  track.set_position(0, 7, 0);
  float ground = 0;
  s().terrain.height_at(0, 0, &ground);
  o = s().object_line_values(&track);
  EXPECT_NEAR(o.yp, 7 - ground, 1e-3f);  // a road's height is measured
  EXPECT_FLOAT_EQ(o.sy, 90);

  // For a light field the radius and count take the first two places and the colour the other
  // three. The fourth colour component, 255, does not appear in the line.
  array lights;
  lights.light_array = true;
  lights.field_radius = 150;
  lights.count = 40;
  lights.set_color(255, 0, 127.5f, 255);
  o = s().object_line_values(&lights);
  EXPECT_EQ(o.name, "[LightArray]");
  EXPECT_EQ((std::array<float, 5>{o.yp, o.bt, o.sx, o.sy, o.sz}), (std::array<float, 5>{150, 40, 255, 0, 127.5f}));
}

TEST_F(ObjectWriters, NamesLoseTheirFolderAndTheNightAndBrokenVariants) {
  struct name_case {
    const char* node_name;
    bool mesh;
    const char* written;
  };
  // The _n ending goes even from a plain node, while _b goes only when the node is a mesh:
  // rock_b.x gives rock.x as a mesh and stays rock_b.x otherwise. The beam model is written under
  // a bracketed name instead of its file name.
  const name_case cases[] = {
      {"scenery\\x\\tree_n.x", false, "tree.x"},
      {"rock_b.x", true, "rock.x"},
      {"rock_b.x", false, "rock_b.x"},
      {"graphics\\beam.x", true, "[Beam]"},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.node_name);
    frame node;
    node.set_name(c.node_name);
    // The type tag alone makes the node count as a mesh here; the object itself remains a plain
    // frame.
    if (c.mesh) node.type = frame::type_mesh;
    EXPECT_EQ(s().object_line_values(&node).name, c.written);
  }
}

TEST_F(ObjectWriters, ColoursChooseTheLightNamesByStrictThresholds) {
  struct colour_case {
    float r, g, b;
    bool path;
    const char* written;
  };
  // For decals a channel of exactly 0.9 is not enough (red 0.9 gives the plain name), while 0.91
  // is. One strong channel does not suffice if another is at 0.5. Paths are looser: red with full
  // green is still red, green with full blue is still green, and white takes precedence over both.
  const colour_case cases[] = {
      {1, 0, 0, false, "[DecalRed]"},     {1, 0.5f, 0, false, "[Decal]"},  {0.95f, 0.95f, 0.95f, false, "[DecalWhite]"},
      {0, 0, 0.91f, false, "[DecalBlue]"}, {0.9f, 0, 0, false, "[Decal]"}, {1, 1, 0, true, "[PathRed]"},
      {0, 1, 1, true, "[PathGreen]"},      {1, 1, 1, true, "[PathWhite]"}, {0.5f, 0.5f, 0.5f, true, ""},
  };
  for (const colour_case& c : cases) {
    SCOPED_TRACE(c.written);
    if (c.path) {
      array a;
      a.set_name("lamp_row");
      a.light_array = true;
      a.along_line = true;
      // The table holds fractions, the setter takes 0 to 255: a channel of 0.91 is passed as about
      // 232.
      a.set_color(c.r * 255, c.g * 255, c.b * 255, 255);
      // Where the table gives no light name, the node's own name is expected.
      EXPECT_EQ(s().object_line_values(&a).name, *c.written ? c.written : "lamp_row");
    } else {
      decal d;
      d.light_decal = true;
      d.set_color(c.r * 255, c.g * 255, c.b * 255, 255);
      EXPECT_EQ(s().object_line_values(&d).name, c.written);
    }
  }
}

TEST_F(ObjectWriters, TileFractionsStartAtZeroOnATileEdge) {
  s().terrain.tile_cells = 32;
  s().terrain.cell_size = 30;  // tiles of 960 m
  s().terrain.origin_offset = {100, 0, -50};
  struct tile_case {
    float x, z, xt, zt;
  };
  // The fraction is (x - 100) / 960 less its whole part, rounded down. 1059.5 gives 959.5 / 960,
  // just under 1. In the last row z lies 39.75 tiles below the offset; rounding down to -40 leaves
  // 0.25, where cutting towards zero would leave -0.75.
  const tile_case cases[] = {
      {100 + 960, -50, 0, 0},
      {100 + 960 - 0.5f, -50 + 480, 1 - 0.5f / 960, 0.5f},
      {100 - 30 * 960, -50 - 960 * 40 + 240, 0, 0.25f},  // far below zero: still a fraction
  };
  for (const tile_case& c : cases) {
    frame node;
    node.set_position(c.x, 0, c.z);
    const scene::object_line o = s().object_line_values(&node);
    EXPECT_NEAR(o.xt, c.xt, 1e-4f) << c.x;
    EXPECT_NEAR(o.zt, c.zt, 1e-4f) << c.z;
    // The range is half open: a node exactly on an edge belongs to the next tile with 0, never to
    // the previous one with 1.
    EXPECT_GE(o.xt, 0);
    EXPECT_LT(o.xt, 1);
  }
}

TEST_F(ObjectWriters, UserObjectsReadBackAsTheSameObjects) {
  tree.file("common/house.x", small_model());
  const int house = add_type("common\\house.x", {0, 0, 1, 1, 1});
  const int fire = add_type("[Fire]", {0, 2, 0, 0, 0});
  // A generated instance first: the user objects come after it.
  s().instance_types[0] = fire;
  s().instance_count = 1;
  // Index 0 is now the generated instance, so the three added below get 1, 2 and 3 and count as
  // user objects.
  s().file_instance_count = 1;
  const int moved = add_user_instance(house, 0.012345f, 0.054321f, {1, 0.5f, 2, 2, 2});
  const int far = add_user_instance(house, 0.5f, -0.25f, {3, 1.25f, 1, 2, 3});
  const int deleted = add_user_instance(fire, 0.1f, 0.1f, {0, 2, 0, 0, 0});
  // A type of -1 marks an instance as deleted; its slot stays in the table and the writers pass
  // over it.
  s().instance_types[static_cast<std::size_t>(deleted)] = -1;
  // The first is loaded and moved in design mode; the second lies outside the loaded area.
  frame* node = place(moved, 0, 0);
  ASSERT_NE(node, nullptr);
  // The node has moved away from its record. The save must use the node's place when there is one,
  // which the comparison with world_to_geo(222.24, 111.12) checks below.
  node->set_position(222.24f, node->get_y(), 111.12f);
  // Without a node there is only the record to write from, so this object's line must repeat its
  // seven stored values unchanged.
  ASSERT_EQ(s().instance_frames[static_cast<std::size_t>(far)], nullptr);
  // One object added in design mode.
  frame* added = nullptr;
  // This object has no entry in the instance table; the save finds it as a child of the objects
  // group and writes it after the instances, so it reads back as number 2.
  ASSERT_TRUE(create_frame(s().objects, added, "[Smoke]"));
  added->set_position(-111.12f, 4, 0);

  ASSERT_TRUE(s().save_user_objects());
  const std::string text = scenery_file("objects.txt");
  EXPECT_EQ(text.find("[Fire]\t0.100000"), std::string::npos) << text;  // the deleted one
  EXPECT_NE(text.find("house.x\t0.500000\t-0.250000\t3.000000\t1.250000\t1.000000\t2.000000\t3.000000\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("// User objects added in geographic coordinates"), std::string::npos);

  // Read back through the scene's reader: three objects, at the places saved (six decimals).
  s().delete_models();
  s().model_count = 0;
  s().instance_count = 0;
  s().file_instance_count = 0;
  ASSERT_TRUE(s().read_placement_file("objects.txt", false));
  ASSERT_EQ(s().instance_count, 3);
  float east = 0, north = 0;
  s().terrain.world_to_geo(222.24f, 111.12f, &east, &north);
  // Rows hold east, north and the second creation value. The loop compares the first two rows; the
  // smoke is checked by its type name.
  const std::array<std::array<float, 3>, 3> expected = {{{east, north, 0.5f}, {0.5f, -0.25f, 1.25f}, {0, 0, 0}}};
  for (int i = 0; i < 2; ++i) {
    const instance_record& r = s().instances[static_cast<std::size_t>(i)];
    // Six decimals in the file mean a rounding error of up to 0.0000005, which this tolerance
    // allows for.
    EXPECT_NEAR(r.values[0], expected[static_cast<std::size_t>(i)][0], 1e-6) << i;
    EXPECT_NEAR(r.values[1], expected[static_cast<std::size_t>(i)][1], 1e-6) << i;
    EXPECT_NEAR(r.values[3], expected[static_cast<std::size_t>(i)][2], 1e-5) << i;
  }
  // The line carries just house.x, so the folder in this name was put back by the reader.
  EXPECT_EQ(s().model_names[static_cast<std::size_t>(s().instance_types[0])], "common\\house.x");
  EXPECT_EQ(s().model_names[static_cast<std::size_t>(s().instance_types[2])], "[Smoke]");
}

TEST_F(ObjectWriters, BackupsRotateAfterTheNewestAndTheEleventhSaveWrapsAround) {
  tree.file("scenery/isle/objects.txt", "first\n");
  // From an earlier run: objects_4.txt is the newest backup.
  tree.file("scenery/isle/objects_3.txt", "older\n");
  tree.file("scenery/isle/objects_4.txt", "newest\n");
  // Both backups are written moments apart, so the older one is dated back two hours to make the
  // order by write time certain.
  std::filesystem::last_write_time(tree.root() + "/scenery/isle/objects_3.txt",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  // Slot 4 is the newest, so the current objects.txt goes to slot 5 before the new text replaces
  // it, and slot 4 stays untouched.
  ASSERT_TRUE(s().save_user_objects());
  EXPECT_EQ(scenery_file("objects_4.txt"), "newest\n");
  EXPECT_EQ(scenery_file("objects_5.txt"), "first\n");
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(s().save_user_objects());
  // The eleventh save filled slot 5 again, with what the tenth wrote.
  EXPECT_EQ(s().object_backup_slot, 6);
  EXPECT_EQ(scenery_file("objects_5.txt"), "");
}

TEST_F(ObjectWriters, AFileThatCannotBeWrittenIsReportedAndKeepsItsOldText) {
  tree.file("scenery/isle/tile_objects.txt", "kept\n");
  // By default this call replaces all permissions, leaving the file readable by its owner and
  // writable by nobody.
  std::filesystem::permissions(tree.root() + "/scenery/isle/tile_objects.txt", std::filesystem::perms::owner_read);
  add_type("[Fire]", {0, 2, 0, 0, 0});
  EXPECT_FALSE(s().save_generated_objects());
  // The old text must survive whole, so a failed save may not have emptied the file first.
  EXPECT_EQ(scenery_file("tile_objects.txt"), "kept\n");
  EXPECT_TRUE(logged("tile_objects.txt could not be written")) << g_app.log_text;
}

TEST_F(ObjectWriters, GeneratedObjectsKeepOnlyTheTypesTheyUse) {
  for (int t = 0; t < 7; ++t) add_type("[Light] " + std::to_string(t), {0, 10, 1, 1, 1});
  s().model_names[2] = "common\\tree.x";
  // With instance 1 deleted below, types 4, 0 and 4 remain in use. The types up to the largest, 0
  // to 4, are all written, including the unused 1, 2 and 3, so the numbers in the list stay valid
  // without renumbering. Types 5 and 6 belong to user objects and are dropped.
  const std::array<int, 4> types = {4, 2, 0, 4};
  for (int i = 0; i < 4; ++i) {
    s().instance_types[static_cast<std::size_t>(i)] = types[static_cast<std::size_t>(i)];
    s().instances[static_cast<std::size_t>(i)].east = 10.5f * static_cast<float>(i);
    s().instances[static_cast<std::size_t>(i)].north = -3.25f;
  }
  s().instance_types[1] = -1;
  s().instance_count = 6;  // two user objects of types 5 and 6 after them
  s().instance_types[4] = 5;
  s().instance_types[5] = 6;
  s().file_instance_count = 4;
  ASSERT_TRUE(s().save_generated_objects());
  const std::string text = scenery_file("tile_objects.txt");
  EXPECT_NE(text.find("tree.x\t0.000000\t10.000000\t1.000000\t1.000000\t1.000000\n"), std::string::npos) << text;
  EXPECT_NE(text.find("0.000000\t-3.250000\t4\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\t2\n"), std::string::npos) << text;  // the deleted instance

  tree.file("common/tree.x", small_model());
  s().delete_models();
  s().model_count = 0;
  ASSERT_TRUE(s().read_object_file("tile_objects.txt"));
  EXPECT_EQ(s().model_count, 5);  // types 0 to 4, the largest used
  ASSERT_EQ(s().instance_count, 3);
  EXPECT_EQ(s().instance_types[0], 4);
  // Instance 2 moves up into the deleted one's place, so entry 1 has type 0 and entry 2 is the
  // former instance 3, at 3 x 10.5 = 31.5.
  EXPECT_EQ(s().instance_types[1], 0);
  EXPECT_FLOAT_EQ(s().instances[2].east, 31.5f);

  // Without generated instances every type is listed and there is no list.
  s().file_instance_count = 0;
  s().instance_count = 0;
  ASSERT_TRUE(s().save_generated_objects());
  EXPECT_EQ(scenery_file("tile_objects.txt").find("[object_list]"), std::string::npos);
}

// The situation's animals share the objects group with what design mode added; the situation
// keeps them, and in an object file they would come back as lines of no model, written again
// with each save.
TEST_F(ObjectWriters, TheAnimalsInTheObjectsGroupAreLeftToTheSituation) {
  frame* gull = nullptr;
  frame* buoy = nullptr;
  ASSERT_TRUE(create_frame(s().objects, gull, "gull"));
  ASSERT_TRUE(create_frame(s().objects, buoy, "common\\buoy.x"));
  // The type tag, not the name, keeps the gull out of the files. The buoy beside it shows that the
  // group's other children are still written.
  gull->type = frame::type_animal;
  ASSERT_TRUE(s().save_user_objects());
  ASSERT_TRUE(s().save_absolute_objects("abs_all.txt"));
  for (const char* file : {"objects.txt", "abs_all.txt"}) {
    const std::string text = scenery_file(file);
    EXPECT_NE(text.find("buoy.x\t"), std::string::npos) << file << "\n" << text;
    EXPECT_EQ(text.find("gull"), std::string::npos) << file << "\n" << text;
  }
}

TEST_F(ObjectWriters, PlacementFilesWriteTheSelectionElseTheAddedObjects) {
  frame* a = nullptr;
  frame* b = nullptr;
  ASSERT_TRUE(create_frame(s().objects, a, "common\\buoy.x"));
  ASSERT_TRUE(create_frame(s().objects, b, "[Smoke]"));
  a->set_position(310, 0, -150);
  b->set_position(0, 0, 0);
  ASSERT_TRUE(s().save_relative_objects("rel_pair.txt"));
  const std::string both = scenery_file("rel_pair.txt");
  // Searching backwards from position 0 can match only at the start, so this checks that the file
  // begins with the header.
  EXPECT_EQ(both.rfind("\n// User objects saved in meters relative to camera\n// Original position = ", 0), 0u) << both;
  // Offsets are node minus camera: 310 - 300 = 10 and -150 + 200 = 50. The smoke at the origin
  // gives -300 and 200.
  EXPECT_NE(both.find("buoy.x\t10.000000\t50.000000\t"), std::string::npos) << both;
  EXPECT_NE(both.find("[Smoke]\t-300.000000\t200.000000\t"), std::string::npos) << both;

  // From here on something is selected, so the save takes the smoke alone and the buoy must be
  // missing from the tile file.
  g_scene_proxie.add_to_selection(b);
  s().terrain.tile_cells = 10;
  // The tile size in the header is 10 cells x 6.25 m = 62.5.
  s().terrain.cell_size = 6.25f;
  ASSERT_TRUE(s().save_tile_unit_objects("sand.txt"));
  const std::string tile = scenery_file("sand.txt");
  EXPECT_EQ(tile.rfind("\n// User objects saved in tile units at sand.txt\n// Original tile size = 62.5\n\n", 0), 0u)
      << tile;
  EXPECT_EQ(tile.find("buoy.x"), std::string::npos);
}

TEST_F(ObjectWriters, TheTileFileIsNamedAfterTheTextureUnderTheSelectionOrTheCamera) {
  terrain& t = s().terrain;
  t.cols = 4;
  t.rows = 3;
  t.cell_size = 100;
  t.num_textures = 2;
  std::snprintf(t.texture_names[0], terrain::name_size, "grass.jpg");
  std::snprintf(t.texture_names[1], terrain::name_size, "sand.jpg");
  // Twelve cells for 4 columns by 3 rows. They start as zero, so all but the one set next show
  // texture 0, the grass.
  t.texture_map = std::make_unique<std::uint8_t[]>(12);
  t.texture_map[1 * 4 + 3] = 1;  // row 1, column 3
  g_scene_proxie.origin_x = 0;
  g_scene_proxie.origin_z = 0;
  frame* a = nullptr;
  ASSERT_TRUE(create_frame(s().objects, a, "x"));
  // With cells of 100 m and the origin at 0, x = 350 falls in column 3 and z = 150 in row 1, the
  // sand cell. The name is the texture's with .txt for its extension.
  a->set_position(350, 0, 150);
  g_scene_proxie.add_to_selection(a);
  EXPECT_EQ(s().tile_object_file_name(), "sand.txt");
  g_scene_proxie.clear_selection();
  // The camera at (300, -200) is off the grid: no texture, no name.
  EXPECT_EQ(s().tile_object_file_name(), "");
  // The map goes together with its dimensions, so that the shared terrain does not claim cells it
  // no longer has.
  t.texture_map.reset();
  t.cols = t.rows = 0;
  t.num_textures = 0;
}

TEST_F(ObjectWriters, AValueThatIsNoNumberIsWrittenAsZeroAndLogged) {
  // Two coordinates, then five creation values. NAN and INFINITY become 0.000000, but 1e30 is
  // finite and is written out in full, with the digits of the nearest float.
  EXPECT_EQ(scene::object_line_text("rock.x", {1, NAN, INFINITY, 0.5f, 1e30f, -2, 12.5f}),
            "rock.x\t1.000000\t0.000000\t0.000000\t0.500000\t1000000015047466219876688855040.000000\t-2.000000\t12."
            "500000\n");
  EXPECT_TRUE(logged("rock.x")) << g_app.log_text;
}

// The numbers are written as "%f" prints them, digit for digit: rounding at the sixth decimal,
// negative zero, large and tiny values; in the user objects' lines and the generated list alike.
TEST_F(ObjectWriters, NumbersAreWrittenAsPrintfWritesThem) {
  // The nearest float to 5e-7 lies slightly below it, so it prints as 0.000000, and its negative
  // as -0.000000. 16777217 has no float of its own and is held as 16777216.
  const std::array<float, 7> awkward[] = {
      {-0.0f, 5e-7f, -5e-7f, 1.0000005f, 0.1234565f, -40.053156f, 35.0533211f},
      {123456.7890625f, 999999.9999995f, 3.4028235e38f, -3.4028235e38f, 1e-7f, 2.5f, 16777217.0f},
  };
  for (const auto& values : awkward) {
    std::string expected = "x.x";
    for (float v : values) {
      // The longest case fits: a tab, a minus sign, 39 digits, the point and six decimals make 48
      // characters, plus the terminator.
      char number[64];
      std::snprintf(number, sizeof number, "\t%f", static_cast<double>(v));
      expected += number;
    }
    EXPECT_EQ(scene::object_line_text("x.x", values), expected + "\n");
  }
  add_type("[Light]", {0, 10, 1, 1, 1});
  s().instance_types[0] = 0;
  s().instances[0].east = -0.0000005f;
  s().instances[0].north = 7340031.5f;
  // Both counts are 1, so the instance is a generated one and appears in the list.
  s().instance_count = s().file_instance_count = 1;
  char line[128];
  // 7340031.5 is exact as a float, so the double literal prints the same digits. The leading
  // newline ties the match to a whole line.
  std::snprintf(line, sizeof line, "\n%f\t%f\t%d\n", static_cast<double>(-0.0000005f), 7340031.5, 0);
  EXPECT_NE(s().generated_objects_text().find(line), std::string::npos) << s().generated_objects_text();
}

}  // namespace object_writers
