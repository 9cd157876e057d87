// The design lists: the selection's operations and invariants, the weak entries that empty as a
// node goes, the hidden and ignored lists, and the window selection's test of one node.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene_graph/frame.h"
#include "world/scene_proxie.h"

namespace design_lists_test {

class DesignLists : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_tool_ = w().design_tool;
    // A nonzero tool stands for design mode, in which the selection calls write the status line.
    // With 0 they leave it alone, as a test below shows.
    w().design_tool = 256;
    w().clear_design_lists();
  }
  void TearDown() override {
    // The lists belong to the global world, so what a test leaves in them would otherwise be met
    // by the next one.
    w().clear_design_lists();
    w().design_tool = saved_tool_;
    w().status_text.clear();
  }
  static scene_proxie& w() { return g_scene_proxie; }
  std::vector<frame*> selected() const {
    std::vector<frame*> out;
    for (int i = 0; i < w().selected_count(); ++i) out.push_back(w().selected_objects[i]);
    return out;
  }

 private:
  std::int32_t saved_tool_ = 0;
};

TEST_F(DesignLists, AddingKeepsEachNodeOnceWithItsBoxAndRefusesNoSelect) {
  frame a, b, anchor;
  anchor.no_select = true;
  w().add_to_selection(&a);
  w().add_to_selection(&b);
  // The second add of a neither lengthens the list nor makes a the last selected, and the null and
  // no_select nodes are passed over. The count in the status line therefore stays at 2.
  w().add_to_selection(&a);
  w().add_to_selection(&anchor);
  w().add_to_selection(nullptr);
  EXPECT_EQ(selected(), (std::vector<frame*>{&a, &b}));
  EXPECT_TRUE(a.show_box && b.show_box);
  EXPECT_FALSE(anchor.show_box);
  EXPECT_EQ(w().last_selected.get(), &b);
  EXPECT_EQ(w().status_text, "2 objects selected");
  EXPECT_TRUE(w().is_selected(&a));
  EXPECT_FALSE(w().is_selected(&anchor));
}

TEST_F(DesignLists, OutsideDesignModeTheStatusLineIsLeftAlone) {
  w().design_tool = 0;
  w().status_text = "kept";
  frame a;
  w().add_to_selection(&a);
  w().clear_selection();
  EXPECT_EQ(w().status_text, "kept");
}

TEST_F(DesignLists, TheSelectionHoldsAtMost1024) {
  // One more than the selection holds. The last add is refused whole: node 1024 gets no box, and
  // last_selected stays on node 1023, the last one taken.
  std::vector<std::unique_ptr<frame>> nodes(1025);
  for (auto& n : nodes) {
    n = std::make_unique<frame>();
    w().add_to_selection(n.get());
  }
  EXPECT_EQ(w().selected_count(), 1024);
  EXPECT_FALSE(nodes.back()->show_box);
  EXPECT_EQ(w().last_selected.get(), nodes[1023].get());
  EXPECT_EQ(w().status_text, "1024 objects selected");
}

TEST_F(DesignLists, RemoveReplaceAndClear) {
  frame a, b, c, copy;
  frame child;
  a.attach(&child);
  // The child is never selected itself. Its box is set so that clear_selection can be seen to
  // clear the boxes below a selected node too.
  child.show_box = true;
  for (frame* f : {&a, &b, &c}) w().add_to_selection(f);

  EXPECT_TRUE(w().remove_from_selection(&b));
  EXPECT_FALSE(b.show_box);
  // c was the last one added, yet removing b empties last_selected all the same.
  EXPECT_EQ(w().last_selected.get(), nullptr);
  EXPECT_EQ(selected(), (std::vector<frame*>{&a, &c}));
  EXPECT_FALSE(w().remove_from_selection(&b));

  // The copy takes over a's slot, so the order of the selection is kept, and with it the box and
  // the place of last_selected.
  w().replace_in_selection(&a, &copy);
  EXPECT_EQ(selected(), (std::vector<frame*>{&copy, &c}));
  EXPECT_FALSE(a.show_box);
  EXPECT_TRUE(copy.show_box);
  EXPECT_EQ(w().last_selected.get(), &copy);
  w().replace_in_selection(&b, &a);  // not selected: nothing
  EXPECT_EQ(selected(), (std::vector<frame*>{&copy, &c}));

  w().add_to_selection(&a);
  w().clear_selection();
  EXPECT_EQ(w().selected_count(), 0);
  EXPECT_FALSE(a.show_box || child.show_box || c.show_box || copy.show_box);
  EXPECT_EQ(w().last_selected.get(), nullptr);
  EXPECT_EQ(w().status_text, "0 objects selected");
  // Both are locals, so they are unlinked before either is destroyed and no destructor meets a
  // parent or child on the stack.
  a.detach_child(&child);
}

TEST_F(DesignLists, ANodeThatGoesLeavesEveryListAndLastSelected) {
  frame kept;
  frame* gone = new frame;
  frame* hidden = new frame;
  w().add_to_selection(&kept);
  w().add_to_selection(gone);
  w().hidden_objects.append(hidden);
  w().ignored_objects.append(gone);
  ASSERT_EQ(w().last_selected.get(), gone);
  delete gone;
  delete hidden;
  EXPECT_EQ(selected(), (std::vector<frame*>{&kept}));
  EXPECT_EQ(w().last_selected.get(), nullptr);
  EXPECT_EQ(w().hidden_count(), 0);
  EXPECT_EQ(w().ignored_count(), 0);
  // The entries after the gap move up: kept stays at index 0, and the freed place beyond the count
  // reads as null.
  EXPECT_EQ(w().selected_objects[1], nullptr);
}

TEST_F(DesignLists, ClearingTheListsDropsLastSelectedAndLeavesTheNodes) {
  frame a, b, c;
  w().add_to_selection(&a);
  b.enabled = false;
  w().hidden_objects.append(&b);
  c.hit_testable = false;
  w().ignored_objects.append(&c);
  w().clear_design_lists();
  EXPECT_EQ(w().selected_count() + w().hidden_count() + w().ignored_count(), 0);
  EXPECT_EQ(w().last_selected.get(), nullptr);
  // Unlike clear_selection, show_all_hidden and restore_ignored_objects, this call just forgets
  // the nodes. The box, the disabled state and the ignored state stay as they were.
  EXPECT_TRUE(a.show_box);
  EXPECT_FALSE(b.enabled);
  EXPECT_FALSE(c.hit_testable);
}

TEST_F(DesignLists, ShowAllHiddenAndRestoreIgnoredEmptyTheirLists) {
  frame a, b;
  a.enabled = false;
  b.hit_testable = false;
  w().hidden_objects.append(&a);
  w().ignored_objects.append(&b);
  w().show_all_hidden();
  w().restore_ignored_objects();
  EXPECT_TRUE(a.enabled);
  EXPECT_TRUE(b.hit_testable);
  EXPECT_EQ(w().hidden_count(), 0);
  EXPECT_EQ(w().ignored_count(), 0);
}

// A window from (-0.5, -0.5) to (0.5, 0.5) with the identity as view-projection: a node at
// (x, y, z) projects to (x / z, y / z).
class PickWindow : public DesignLists {
 protected:
  void SetUp() override {
    DesignLists::SetUp();
    w().pick_view_projection = mat4::identity();
    const float corners[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    std::copy(std::begin(corners), std::end(corners), std::begin(w().pick_window));
  }
  bool picks(float x, float y, float z) {
    frame f;
    f.set_position(x, y, z);
    // The node is tested alone and the selection emptied at once, so each call answers for its own
    // position. This must come before the local node is destroyed.
    w().pick_if_in_window(&f);
    const bool in = w().is_selected(&f);
    w().clear_selection();
    return in;
  }
};

TEST_F(PickWindow, StrictlyInsideAndInFrontOfTheCamera) {
  // The edges are outside: 5 / 10 is exactly 0.5 and is refused. At (-1, -1, -10) the division
  // gives (0.1, 0.1), inside the window, so the depth's sign has to be checked apart from it.
  struct row {
    const char* name;
    float x, y, z;
    bool picked;
  } rows[] = {
      {"inside", 1, 1, 10, true},
      {"on the right edge", 5, 0, 10, false},
      {"on the top edge", 0, 5, 10, false},
      {"outside", 6, 0, 10, false},
      {"behind the camera, mirrored into the window", -1, -1, -10, false},
      {"at depth 0", 0, 0, 0, false},
  };
  for (const row& r : rows) EXPECT_EQ(picks(r.x, r.y, r.z), r.picked) << r.name;
}

TEST_F(PickWindow, AWorldZOfZeroIsNoReasonToSkip) {
  // Depth from world x: a node at x = 10 on the world's z = 0 line lies ahead, in the middle.
  mat4 m{};
  m.m[0][2] = 1;
  m.m[2][0] = 1;
  m.m[1][1] = 1;
  m.m[3][3] = 1;
  w().pick_view_projection = m;
  EXPECT_TRUE(picks(10, 0, 0));
}

TEST_F(PickWindow, EitherCornerOrderGivesTheSameWindow) {
  mat4* saved_view = w().camera_view;
  mat4* saved_projection = w().camera_projection;
  mat4 view = mat4::translation(0, 0, 5), projection = mat4::scaling(2, 3, 1);
  w().camera_view = &view;
  w().camera_projection = &projection;
  int width = 0, height = 0;
  w().back_buffer_pixels(width, height);
  // Pixel rows count downward, so y = height is the lower edge and maps to -1. Dragging over the
  // whole back buffer gives the window from -1 to 1 on both axes.
  const int x0 = 0, y0 = height, x1 = width, y1 = 0;
  w().begin_window_selection(x0, y0, x1, y1);  // lower left to upper right
  const std::vector<float> forward(std::begin(w().pick_window), std::end(w().pick_window));
  w().begin_window_selection(x1, y1, x0, y0);
  const std::vector<float> reversed(std::begin(w().pick_window), std::end(w().pick_window));
  EXPECT_EQ(reversed, forward);
  EXPECT_EQ(forward, (std::vector<float>{-1, -1, 1, 1}));
  // The 5 comes from the view's translation and the 3 from the projection's scale, so both
  // matrices have entered the stored product.
  EXPECT_EQ(w().pick_view_projection.m[3][2], 5);
  EXPECT_EQ(w().pick_view_projection.m[1][1], 3);
  // The world must not keep pointers to the two local matrices once the test returns.
  w().camera_view = saved_view;
  w().camera_projection = saved_projection;
}

TEST_F(PickWindow, HiddenAndIgnoredNodesAreNeverOffered) {
  frame group, shown, hidden, ignored;
  for (frame* f : {&shown, &hidden, &ignored}) {
    f->set_position(0, 0, 10);
    group.attach(f);
  }
  hidden.enabled = false;
  ignored.hit_testable = false;
  // The search starts at the parent and reaches the children. All three sit at the same point in
  // the middle of the window, so just their enabled and hit_testable flags can tell them apart.
  group.select_in_window();
  EXPECT_TRUE(w().is_selected(&shown));
  EXPECT_FALSE(w().is_selected(&hidden));
  EXPECT_FALSE(w().is_selected(&ignored));
  for (frame* f : {&shown, &hidden, &ignored}) group.detach_child(f);
}

}  // namespace design_lists_test
