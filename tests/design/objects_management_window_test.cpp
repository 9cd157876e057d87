// Objects Management worked with the toolkit's mouse messages: Next and Prev through the
// instance table (over an instance outside the loaded area) and through a group's children, Set
// Back and Set Front, Hide and Show All, Ignore and Reset All, and the close box against a tab.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/design_objects.h"
#include "design/scenery_design.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "support/record_app.h"
#include "support/window_clicks.h"
#include "world/scene_proxie.h"

namespace objects_management_window_test {

// Four named nodes hang under one group that belongs to the fixture, so sibling order can be
// checked without touching the scene's own groups. The selection, tool word, GUI request and
// instance table are globals shared with other tests, hence the saving in SetUp and the restoring
// in TearDown.
class ObjectsManagement : public record_app_test {
 protected:
  void SetUp() override {
    record_app_test::SetUp();
    make_device(640, 480);
    screen_.enter();
    scene_proxie& w = g_scene_proxie;
    saved_tool_ = w.design_tool;
    saved_request_ = g_draw_2d.g_gui_request;
    saved_count_ = g_scene.instance_count;
    w.clear_design_lists();
    for (int i = 0; i < 4; ++i) {
      group.attach(&nodes[i]);
      // The name carries a folder, for example common\house_2.x, while the status text expected
      // below shows house_2.x alone.
      nodes[i].set_name(("common\\house_" + std::to_string(i) + ".x").c_str());
    }
    window = open_laid_out(objects_management_window_proc);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    screen_.leave();
    w.clear_design_lists();
    // The nodes are members, not heap objects, so they leave the group before the fixture is
    // destroyed.
    for (frame& n : nodes) group.detach_child(&n);
    // The table outlives the fixture; a slot left filled would point at a destroyed node.
    for (int i = 0; i < 4; ++i) g_scene.instance_frames[static_cast<std::size_t>(i)] = nullptr;
    g_scene.instance_count = saved_count_;
    w.design_tool = saved_tool_;
    g_draw_2d.g_gui_request = saved_request_;
    w.status_text.clear();
    record_app_test::TearDown();
  }
  void press(const char* caption) {
    // Laid out before every click, so the caption is looked up in the window as the previous press
    // left it.
    lay_out_window(window);
    click_text(window, caption);
  }
  // Replaces the selection rather than adding to it. Indices must be 0 to 3, as nothing checks
  // them.
  void select(std::initializer_list<int> which) {
    g_scene_proxie.clear_selection();
    for (int i : which) g_scene_proxie.add_to_selection(&nodes[i]);
  }
  // Copies the first child_count pointers, so a later reorder does not change a result already
  // taken.
  std::vector<frame*> order() const {
    return std::vector<frame*>(group.children.begin(), group.children.begin() + group.child_count);
  }

  frame group;
  frame nodes[4];
  gui_window* window = nullptr;

 private:
  main_screen_windows screen_;
  std::int32_t saved_tool_ = 0;
  int saved_request_ = 0, saved_count_ = 0;
};

TEST_F(ObjectsManagement, NextAndPrevStepThroughTheInstancesOverOnesWithoutANode) {
  // Instances 0..3: 1 lies outside the loaded area (no node).
  scene& s = g_scene;
  s.instance_count = 4;
  const frame* placed[4] = {&nodes[0], nullptr, &nodes[2], &nodes[3]};
  for (int i = 0; i < 4; ++i) {
    s.instance_frames[static_cast<std::size_t>(i)] = const_cast<frame*>(placed[i]);
    s.instance_types[static_cast<std::size_t>(i)] = 0;
  }
  select({0});
  // From slot 0 the step passes the null slot 1 and lands on slot 2; Prev crosses the same gap
  // back to 0.
  press("Next");
  // Stops the test here if the selection is empty, because the next line reads its first entry.
  ASSERT_EQ(g_scene_proxie.selected_count(), 1);
  EXPECT_EQ(g_scene_proxie.selected_objects[0], &nodes[2]);
  EXPECT_EQ(g_scene_proxie.status_text, "1 objects selected - house_2.x");
  press("Prev");
  EXPECT_EQ(g_scene_proxie.selected_objects[0], &nodes[0]);
  press("Prev");  // the first instance: nothing before it
  EXPECT_EQ(g_scene_proxie.selected_objects[0], &nodes[0]);
}

TEST_F(ObjectsManagement, AnAddedObjectStepsThroughItsGroupsChildren) {
  // With no instances to search, the step has to follow the group's child order: 1, 2, 3, then 3
  // again.
  g_scene.instance_count = 0;
  select({1});
  press("Next");
  EXPECT_EQ(g_scene_proxie.selected_objects[0], &nodes[2]);
  press("Next");
  press("Next");  // the last child: stays
  EXPECT_EQ(g_scene_proxie.selected_objects[0], &nodes[3]);
}

TEST_F(ObjectsManagement, SetBackAndSetFrontMoveTheSelectionInItsGroupsOrder) {
  select({2});
  press("Set Back");
  // The node moves to index 0 and the others keep their order: 0 1 2 3 becomes 2 0 1 3.
  EXPECT_EQ(order(), (std::vector<frame*>{&nodes[2], &nodes[0], &nodes[1], &nodes[3]}));
  press("Set Back");  // already first
  EXPECT_EQ(order(), (std::vector<frame*>{&nodes[2], &nodes[0], &nodes[1], &nodes[3]}));
  select({0});
  press("Set Front");
  // Front is the end of the child list: 2 0 1 3 becomes 2 1 3 0.
  EXPECT_EQ(order(), (std::vector<frame*>{&nodes[2], &nodes[1], &nodes[3], &nodes[0]}));
}

TEST_F(ObjectsManagement, HiddenAndIgnoredObjectsComeBackByShowAllResetAllOrTheCloseBox) {
  select({0, 1, 2});
  press("Hide");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(nodes[i].enabled) << i;
  // Hiding also empties the selection.
  EXPECT_EQ(g_scene_proxie.selected_count(), 0);
  press("Show All");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(nodes[i].enabled) << i;

  select({3});
  press("Ignore");
  EXPECT_FALSE(nodes[3].hit_testable);
  // Ignoring clears only hit_testable; the node stays enabled.
  EXPECT_TRUE(nodes[3].enabled);
  press("Reset All");
  EXPECT_TRUE(nodes[3].hit_testable);

  // A tab keeps the lists for the next design window; the close box brings every object back.
  select({1});
  press("Hide");
  press("Files");
  EXPECT_EQ(g_draw_2d.g_gui_request, 31);
  EXPECT_FALSE(nodes[1].enabled);
  // The tool word survives a tab, whereas the close box below sets it to 0.
  EXPECT_EQ(g_scene_proxie.design_tool, 256);
  window = open_laid_out(objects_management_window_proc);
  ASSERT_NE(window, nullptr);
  const gui_rect* close = window->find_rect(kind_close_box);
  ASSERT_NE(close, nullptr);
  // Clicks the middle of the box: edges at 10 and 30 would give 20.
  click_at(window, 0.5f * (close->x1 + close->x2), 0.5f * (close->y1 + close->y2));
  EXPECT_TRUE(nodes[1].enabled);
  EXPECT_EQ(g_scene_proxie.design_tool, 0);
}

}  // namespace objects_management_window_test
