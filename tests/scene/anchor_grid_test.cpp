// The grid of anchor cells round the camera: its rebuild, the wrap of cells the camera left, the
// instances each cell holds, the progress text and the guards on the grid settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "scene_graph/frame.h"
#include "support/scene_fixture.h"
#include "world/scene_proxie.h"

namespace {

std::vector<frame*> kids(const frame* list) {
  std::vector<frame*> out;
  for (int i = 0; i < list->child_count; ++i)
    if (frame* c = list->children[static_cast<std::size_t>(i)]) out.push_back(c);
  return out;
}

// Groups made, the camera at the origin, type 0 a light (built without any file).
class AnchorGrid : public scene_test {
 protected:
  void SetUp() override {
    scene_test::SetUp();
    saved_clock_ = g_scene_proxie.clock_source;
    saved_paint_ = g_scene_proxie.paint_loading;
    saved_objects_ = g_app.below_objects_alt;
    g_scene_proxie.clock_source = [this] { return now_; };
    g_scene_proxie.origin_x = g_scene_proxie.origin_y = g_scene_proxie.origin_z = 0;
    s().reset_frame_lists(true);
    s().main_camera.set_position(0, 0, 0);
    s().model_names[0] = "[Light] lamp";
    s().model_params[0] = {0, 50, 255, 255, 200, 1};
    s().model_count = 1;
  }
  void TearDown() override {
    g_scene_proxie.clock_source = saved_clock_;
    g_scene_proxie.paint_loading = saved_paint_;
    g_app.below_objects_alt = saved_objects_;
    g_draw_2d.loading_active = g_draw_2d.loading_gdi_active = false;
    g_scene_proxie.origin_x = g_scene_proxie.origin_y = g_scene_proxie.origin_z = 0;
    s().main_camera.set_position(0, 0, 0);
    s().num_anchors = 10;
    s().size_anchor = 2000;
    scene_test::TearDown();
  }
  // A light at an absolute grid position; returns its index.
  int add(float x, float z) {
    const int m = s().instance_count++;
    s().instances[static_cast<std::size_t>(m)].east = x;
    s().instances[static_cast<std::size_t>(m)].north = z;
    s().instance_types[static_cast<std::size_t>(m)] = 0;
    return m;
  }
  frame* placed(int m) const { return s().instance_frames[static_cast<std::size_t>(m)]; }
  // Absolute centre of the anchor an instance's node hangs under.
  vec3 cell_of(int m) const {
    const frame* a = placed(m)->parent;
    return {a->get_x() + g_scene_proxie.origin_x, a->get_y(), a->get_z() + g_scene_proxie.origin_z};
  }

  std::int32_t now_ = 0;

 private:
  std::function<std::int32_t()> saved_clock_;
  std::function<void(const char*)> saved_paint_;
  bool saved_objects_ = true;
};

TEST_F(AnchorGrid, RebuildMakesFourFramesPerCellAroundTheCamera) {
  g_scene_proxie.origin_y = 300;
  s().update_object_instances(true);
  const std::vector<frame*> a = kids(s().anchors), t = kids(s().transps), r = kids(s().roads), w = kids(s().runways);
  ASSERT_EQ(a.size(), 100u);
  ASSERT_EQ(t.size(), 100u);
  ASSERT_EQ(r.size(), 100u);
  ASSERT_EQ(w.size(), 100u);
  float min_x = 1e9f, max_x = -1e9f, min_z = 1e9f, max_z = -1e9f;
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(a[k]->name, "anchor");
    EXPECT_EQ(t[k]->name, "transp");
    EXPECT_EQ(r[k]->name, "road");
    EXPECT_EQ(w[k]->name, "runway");
    for (frame* f : {t[k], r[k], w[k]}) {
      EXPECT_EQ(f->get_position().x, a[k]->get_x());
      EXPECT_EQ(f->get_position().z, a[k]->get_z());
      EXPECT_EQ(f->radius, 2000);
    }
    EXPECT_EQ(a[k]->get_y(), -300);
    min_x = std::min(min_x, a[k]->get_x());
    max_x = std::max(max_x, a[k]->get_x());
    min_z = std::min(min_z, a[k]->get_z());
    max_z = std::max(max_z, a[k]->get_z());
  }
  // Row by row, columns first.
  EXPECT_EQ(a[1]->get_x() - a[0]->get_x(), 2000);
  EXPECT_EQ(a[10]->get_z() - a[0]->get_z(), 2000);
  EXPECT_EQ(min_x, -10000);
  EXPECT_EQ(max_x, 8000);
  EXPECT_EQ(min_z, -10000);
  EXPECT_EQ(max_z, 8000);

  // A second rebuild replaces the grid instead of adding to it.
  s().update_object_instances(true);
  EXPECT_EQ(kids(s().anchors).size(), 100u);
}

TEST_F(AnchorGrid, TheLargestGridIsBuiltAtItsCapAndMoreIsLogged) {
  // One more than the cap: 256 cells a side are built, in time linear in the cells (attaching
  // them one by one refreshed every earlier sibling each time, and never ended at this size).
  constexpr int side = scene::max_anchors_per_side;
  s().num_anchors = side + 1;
  s().size_anchor = 100;
  const int corner = add(-12790, 12690);  // in the cell at the far corner of the grid
  s().update_object_instances(true);
  EXPECT_TRUE(logged("[num_anchors] 257 is more than 256; 256 cells a side are used"));
  for (frame* list : {s().anchors, s().transps, s().roads, s().runways})
    ASSERT_EQ(kids(list).size(), static_cast<std::size_t>(side * side));
  const std::vector<frame*> a = kids(s().anchors), w = kids(s().runways);
  EXPECT_EQ(a.front()->get_x(), -12800);
  EXPECT_EQ(a.front()->get_z(), -12800);
  EXPECT_EQ(a.back()->get_x(), 12700);
  EXPECT_EQ(a.back()->get_z(), 12700);
  EXPECT_EQ(w[static_cast<std::size_t>(side)]->get_z(), -12700);  // the second row
  ASSERT_NE(placed(corner), nullptr);
  EXPECT_EQ(cell_of(corner).x, -12800);
  EXPECT_EQ(cell_of(corner).z, 12700);
  // A step of the camera moves the columns it left to the far side.
  s().main_camera.set_position(150, 0, 0);
  s().update_object_instances(false);
  EXPECT_EQ(kids(s().anchors).front()->get_x(), 12800);
}

TEST_F(AnchorGrid, InstancesHangUnderTheirCellAtTheirOffset) {
  g_scene_proxie.origin_x = 3000;
  g_scene_proxie.origin_z = -1000;
  const int near = add(3500, -700);     // world (500, 300): the cell centred on world (0, 0)
  const int far = add(50000, 0);        // outside every cell
  s().instance_types[static_cast<std::size_t>(add(3600, -600))] = -1;  // deleted
  s().update_object_instances(true);

  ASSERT_NE(placed(near), nullptr);
  EXPECT_EQ(placed(near)->parent->name, "anchor");
  EXPECT_EQ(placed(near)->name, "[Light] lamp");
  const vec3 centre = cell_of(near);
  EXPECT_EQ(centre.x, 3000);
  EXPECT_EQ(centre.z, -1000);
  EXPECT_FLOAT_EQ(placed(near)->get_local_x(), 500);
  EXPECT_FLOAT_EQ(placed(near)->get_local_z(), 300);
  EXPECT_EQ(placed(far), nullptr);
  EXPECT_EQ(placed(2), nullptr);
}

struct border_case {
  const char* name;
  float x, z;
  bool created;
};
void PrintTo(const border_case& c, std::ostream* os) { *os << c.name; }

class AnchorGridBorder : public AnchorGrid, public ::testing::WithParamInterface<border_case> {};

// Cells are centred on even thousands, so their borders lie on odd thousands.
TEST_P(AnchorGridBorder, OnlyInstancesStrictlyInsideACellAreCreated) {
  const border_case& c = GetParam();
  const int m = add(c.x, c.z);
  s().update_object_instances(true);
  EXPECT_EQ(placed(m) != nullptr, c.created);
}

INSTANTIATE_TEST_SUITE_P(AnchorGrid, AnchorGridBorder,
                         ::testing::Values(border_case{"EastBorder", 1000, 0, false},
                                           border_case{"WestBorder", -1000, 0, false},
                                           border_case{"NorthBorder", 0, 3000, false},
                                           border_case{"SouthBorder", 0, -3000, false},
                                           border_case{"JustInside", 999.5f, -2999.5f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnchorGrid, AnOriginShiftEastReplacesOnlyTheWestmostColumn) {
  const int west = add(-10000, 0);  // in the westmost column
  const int middle = add(100, 100);
  const int beyond = add(10000, 0);  // east of the grid until it moves
  s().update_object_instances(true);
  ASSERT_NE(placed(west), nullptr);
  ASSERT_EQ(placed(beyond), nullptr);
  frame* middle_node = placed(middle);
  std::map<frame*, float> before;
  for (frame* a : kids(s().anchors)) before[a] = a->get_x();

  // The camera goes 2000 m east; the origin follows it and the world moves back.
  g_app.below_objects_alt = true;
  s().main_camera.set_position(2000, 0, 0);
  g_scene_proxie.origin_x += 2000;
  s().shift_origin(-2000, 0, 0);

  int wrapped = 0;
  for (frame* a : kids(s().anchors)) {
    if (a->get_x() == before[a] - 2000) continue;
    ++wrapped;
    EXPECT_EQ(before[a], -10000);
    EXPECT_EQ(a->get_x(), 8000);
  }
  EXPECT_EQ(wrapped, 10);
  EXPECT_EQ(placed(west), nullptr);  // its cell was emptied and the entry forgotten
  EXPECT_EQ(placed(middle), middle_node);
  EXPECT_FLOAT_EQ(middle_node->get_x(), 100 - 2000);
  ASSERT_NE(placed(beyond), nullptr);
  EXPECT_EQ(cell_of(beyond).x, 10000);
}

TEST_F(AnchorGrid, AnUpdateWithEveryCellInsideTouchesNothing) {
  const int m = add(100, 100);
  s().update_object_instances(true);
  frame* node = placed(m);
  frame* keeper = nullptr;
  ASSERT_TRUE(create_frame(kids(s().roads)[55], keeper, "keeper"));
  s().instance_types[static_cast<std::size_t>(add(200, 200))] = 0;  // would be made by a refill
  s().main_camera.set_position(-999, 0, -999);

  s().update_object_instances(false);
  EXPECT_EQ(placed(m), node);
  EXPECT_EQ(placed(m + 1), nullptr);
  EXPECT_EQ(kids(kids(s().roads)[55]).size(), 1u);
}

TEST_F(AnchorGrid, AJumpFarAwayWrapsEveryCellIntoTheWindowInOneCall) {
  s().update_object_instances(true);
  const int m = add(1234567, -7654321);
  s().main_camera.set_position(1234000, 0, -7654000);
  s().update_object_instances(false);
  for (frame* a : kids(s().anchors)) {
    EXPECT_LE(std::fabs(a->get_x() - 1234000), 10000);
    EXPECT_LE(std::fabs(a->get_z() + 7654000), 10000);
  }
  ASSERT_NE(placed(m), nullptr);
}

// A cell size changed without a rebuild leaves cells off the new lattice: every instance still
// goes to every cell that strictly holds it, its entry naming the last, as a scan of each cell
// would leave it.
TEST_F(AnchorGrid, CellsOffTheLatticeAreFilledLikeAScanOfEachCell) {
  s().update_object_instances(true);
  s().size_anchor = 1500;
  std::vector<int> ms;
  std::uint32_t seed = 3;
  for (int i = 0; i < 400; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const float x = 40000 + static_cast<float>(seed % 20000);
    seed = seed * 1664525u + 1013904223u;
    ms.push_back(add(x, static_cast<float>(seed % 20000) - 10000.0f));
  }
  ms.push_back(add(50000, 250));  // on borders of the old lattice
  s().main_camera.set_position(50000, 0, 0);
  s().update_object_instances(false);

  int made = 0;
  for (int m : ms) {
    const instance_record& r = s().instances[static_cast<std::size_t>(m)];
    const frame* holder = nullptr;
    for (frame* a : kids(s().anchors))
      if (a->get_x() - 750 < r.east && r.east < a->get_x() + 750 && a->get_z() - 750 < r.north &&
          r.north < a->get_z() + 750)
        holder = a;
    ASSERT_EQ(placed(m) ? placed(m)->parent : nullptr, holder) << r.east << " " << r.north;
    made += holder != nullptr;
  }
  EXPECT_GT(made, 0);
}

struct progress_case {
  const char* name;
  bool shown_before;
  bool shown_after;
};
void PrintTo(const progress_case& c, std::ostream* os) { *os << c.name; }

class AnchorGridProgress : public AnchorGrid, public ::testing::WithParamInterface<progress_case> {};

// The clock moves 600 ms each time it is read: every second instance finds more than a second
// since the last text.
TEST_P(AnchorGridProgress, ShowsTheTypeAtMostOnceASecondAndEndsOnlyItsOwnScreen) {
  const progress_case& c = GetParam();
  for (int i = 0; i < 6; ++i) add(static_cast<float>(10 * i), 0);
  std::vector<std::string> texts;
  g_scene_proxie.paint_loading = [&](const char* text) { texts.emplace_back(text); };
  g_scene_proxie.clock_source = [this] { return now_ += 600; };
  if (c.shown_before) g_draw_2d.begin_loading_screen();
  s().update_object_instances(true);
  EXPECT_EQ(texts, std::vector<std::string>(3, "Loading [Light] lamp"));
  EXPECT_EQ(g_draw_2d.loading_active || g_draw_2d.loading_gdi_active, c.shown_after);
  if (c.shown_before) g_draw_2d.end_loading_screen();
}

INSTANTIATE_TEST_SUITE_P(AnchorGrid, AnchorGridProgress,
                         ::testing::Values(progress_case{"ScreenBegunHereIsEnded", false, false},
                                           progress_case{"ScreenAlreadyShownStays", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct size_case {
  const char* name;
  float size;
};
void PrintTo(const size_case& c, std::ostream* os) { *os << c.name; }

class AnchorGridSize : public AnchorGrid, public ::testing::WithParamInterface<size_case> {};

TEST_P(AnchorGridSize, ACellSizeThatIsNotPositiveUses2000) {
  s().size_anchor = GetParam().size;
  const int m = add(1500, 0);
  s().update_object_instances(true);
  const std::vector<frame*> a = kids(s().anchors);
  ASSERT_EQ(a.size(), 100u);
  EXPECT_EQ(a[1]->get_x() - a[0]->get_x(), 2000);
  EXPECT_EQ(a[0]->radius, 2000);
  // A camera far outside still ends in a window (the wrap would never end with a span of 0).
  s().main_camera.set_position(50000, 0, 0);
  s().update_object_instances(false);
  for (frame* f : kids(s().anchors)) EXPECT_LE(std::fabs(f->get_x() - 50000), 10000);
  EXPECT_EQ(placed(m), nullptr);
}

INSTANTIATE_TEST_SUITE_P(AnchorGrid, AnchorGridSize,
                         ::testing::Values(size_case{"Zero", 0}, size_case{"Negative", -500},
                                           size_case{"NotANumber", std::numeric_limits<float>::quiet_NaN()},
                                           size_case{"Infinite", std::numeric_limits<float>::infinity()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnchorGrid, NoCellsPerSideBuildsNoGrid) {
  s().update_object_instances(true);
  for (int n : {0, -3}) {
    s().num_anchors = n;
    const int m = add(0, 0);
    s().update_object_instances(true);
    EXPECT_TRUE(kids(s().anchors).empty()) << n;
    EXPECT_TRUE(kids(s().runways).empty()) << n;
    EXPECT_EQ(placed(m), nullptr) << n;
    s().main_camera.set_position(90000, 0, 0);
    s().update_object_instances(false);
    EXPECT_TRUE(kids(s().anchors).empty()) << n;
  }
}

TEST_F(AnchorGrid, TheDesignListsAreForgotten) {
  frame* picked = nullptr;
  ASSERT_TRUE(create_frame(s().objects, picked, "picked"));
  g_scene_proxie.add_to_selection(picked);
  g_scene_proxie.hidden_objects.append(picked);
  s().update_object_instances(false);
  EXPECT_EQ(g_scene_proxie.selected_count(), 0);
  EXPECT_EQ(g_scene_proxie.hidden_count(), 0);
  EXPECT_EQ(g_scene_proxie.selected_objects[0], nullptr);
  EXPECT_EQ(g_scene_proxie.last_selected.get(), nullptr);
}

}  // namespace
