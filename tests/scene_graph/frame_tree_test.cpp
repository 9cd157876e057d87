#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/scene_graph_fixture.h"

namespace {

// Counts its destructions so tests can see which nodes a release deleted.
struct counted : frame {
  explicit counted(int* deaths) : deaths_(deaths) {}
  ~counted() override { ++*deaths_; }
  int* deaths_;
};

// Nodes on the stack are declared children first: a parent releases its list when it dies, so
// its children must outlive it.
using FrameTree = scene_graph_test;

TEST_F(FrameTree, AttachingANodeWithAParentMovesIt) {
  frame child, a, b;
  a.attach(&child);
  b.attach(&child);
  EXPECT_EQ(child.parent, &b);
  EXPECT_EQ(a.child_count, 0);
  ASSERT_EQ(b.child_count, 1);
  EXPECT_EQ(b.children[0], &child);
  a.attach(nullptr);
  EXPECT_EQ(a.child_count, 0);
}

TEST_F(FrameTree, ReleaseFollowsOwnershipAndSharedLinks) {
  int deaths = 0;
  frame root;
  auto* owned = new counted(&deaths);
  owned->owned = true;
  auto* owned_grandchild = new counted(&deaths);
  owned_grandchild->owned = true;
  owned->attach(owned_grandchild);
  counted kept(&deaths);  // not owned: released but never deleted
  counted kept_grandchild(&deaths);
  kept.attach(&kept_grandchild);
  counted shared(&deaths);  // owned, but held through links
  shared.owned = true;
  frame other;
  root.attach(owned);
  root.attach(&kept);
  root.attach(&shared, true);
  other.attach(&shared, true);
  EXPECT_EQ(shared.link_count, 2);
  EXPECT_EQ(shared.parent, nullptr);

  root.release_children();
  EXPECT_EQ(deaths, 2);  // the owned child and, through it, its owned child
  EXPECT_EQ(root.child_count, 0);
  EXPECT_EQ(kept.child_count, 0);  // its subtree was released
  EXPECT_EQ(kept.parent, &root);   // a released child keeps its parent pointer
  EXPECT_EQ(shared.link_count, 1);

  other.release_children();
  EXPECT_EQ(shared.link_count, 0);
  EXPECT_EQ(deaths, 2);
}

TEST_F(FrameTree, SharedChildIsNotReleasedThroughALink) {
  int deaths = 0;
  counted shared(&deaths);
  frame a, b;
  auto* below = new counted(&deaths);
  below->owned = true;
  shared.attach(below);
  a.attach(&shared, true);
  b.attach(&shared, true);
  a.release_children();
  EXPECT_EQ(shared.child_count, 1);
  EXPECT_EQ(deaths, 0);
  shared.release_children();
  EXPECT_EQ(deaths, 1);
}

TEST_F(FrameTree, ChildListGrowsPast256InOrder) {
  std::vector<frame> kids(257);
  frame root;
  for (auto& k : kids) root.attach(&k);
  EXPECT_EQ(root.child_capacity, 512);
  ASSERT_EQ(root.child_count, 257);
  for (int i = 0; i < 257; ++i) ASSERT_EQ(root.children[static_cast<std::size_t>(i)], &kids[static_cast<std::size_t>(i)]);
  root.detach_child(&kids[3]);
  EXPECT_EQ(root.child_capacity, 512);  // never shrinks
  EXPECT_EQ(root.child_count, 256);
  EXPECT_EQ(root.children[3], &kids[4]);
  EXPECT_EQ(kids[3].parent, nullptr);
  root.release_children();
}

TEST_F(FrameTree, DetachingAStrangerOnlyCompacts) {
  frame a, b, stranger, root;
  root.attach(&a);
  root.attach(&b);
  root.children[0] = nullptr;  // a hole left by someone else
  root.detach_child(&stranger);
  ASSERT_EQ(root.child_count, 1);
  EXPECT_EQ(root.children[0], &b);
}

TEST_F(FrameTree, DetachedNodeTakesItsLocalAsWorld) {
  frame child, root;
  root.set_position(10, 0, 0);
  root.attach(&child);
  child.set_position(1, 0, 0);
  EXPECT_FLOAT_EQ(child.get_x(), 11);
  child.detach();
  EXPECT_FLOAT_EQ(child.get_x(), 1);
  child.detach();  // no parent: nothing
  EXPECT_EQ(child.parent, nullptr);
}

TEST_F(FrameTree, CreateAndDeleteFrame) {
  frame root;
  frame* made = nullptr;
  ASSERT_TRUE(create_frame(&root, made, "made"));
  EXPECT_TRUE(made->owned);
  EXPECT_EQ(made->name, "made");
  EXPECT_EQ(made->parent, &root);
  frame* grandchild = nullptr;
  ASSERT_TRUE(create_frame(made, grandchild, "below"));

  EXPECT_TRUE(delete_frame(made));
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(root.child_count, 0);
  frame* none = nullptr;
  EXPECT_FALSE(delete_frame(none));
}

TEST_F(FrameTree, NamesAreKeptWithin127Characters) {
  frame f;
  f.set_name(std::string(300, 'x').c_str());
  EXPECT_EQ(f.name.size(), 127u);
}

TEST_F(FrameTree, ReorderingPutsTheNodeLastOrFirst) {
  frame a, b, c, root;
  root.attach(&a);
  root.attach(&b);
  root.attach(&c);
  root.move_child_to_back(&a);
  EXPECT_EQ(root.children[0], &b);
  EXPECT_EQ(root.children[1], &c);
  EXPECT_EQ(root.children[2], &a);
  root.move_child_to_front(&c);
  EXPECT_EQ(root.children[0], &c);
  EXPECT_EQ(root.children[1], &b);
  EXPECT_EQ(root.children[2], &a);
  EXPECT_EQ(root.child_count, 3);
}

TEST_F(FrameTree, LastChildFollowsAttachReorderAndDetach) {
  frame a, b, c, root;
  EXPECT_EQ(root.last_child(), nullptr);
  root.attach(&a);
  root.attach(&b);
  root.attach(&c);
  EXPECT_EQ(root.last_child(), &c);
  root.move_child_to_back(&a);
  EXPECT_EQ(root.last_child(), &a);
  root.detach_child(&a);
  EXPECT_EQ(root.last_child(), &c);
  root.detach_child(&b);
  root.detach_child(&c);
  EXPECT_EQ(root.last_child(), nullptr);
}

TEST_F(FrameTree, ReorderingANewNodeIntoAFullListGrowsIt) {
  frame extra;
  std::vector<frame> kids(256);
  frame root;
  for (auto& k : kids) root.attach(&k);
  root.move_child_to_front(&extra);
  EXPECT_EQ(root.child_count, 257);
  EXPECT_EQ(root.children[0], &extra);
  EXPECT_EQ(root.children[256], &kids[255]);
  root.release_children();
}

TEST_F(FrameTree, FindByNameSearchesTheFileNamePartDepthFirst) {
  frame mast2, deck, mast, root;
  root.set_name("boat");
  mast2.set_name("models\\boat\\mast2.x");
  mast.set_name("models\\boat\\mast.x");
  deck.set_name("models\\boat\\deck.x");
  root.attach(&deck);
  deck.attach(&mast2);
  root.attach(&mast);

  EXPECT_EQ(root.find_by_name("mast"), &mast2);  // depth first: deck's subtree comes first
  EXPECT_EQ(root.find_by_name("mast", "mast2"), &mast);
  EXPECT_EQ(root.find_by_name("boat"), &root);
  EXPECT_EQ(root.find_by_name("boat\\mast"), nullptr);  // only the part after the last backslash
  EXPECT_EQ(root.find_by_name("Mast"), nullptr);
  EXPECT_EQ(root.get_root(), &root);
  EXPECT_EQ(mast2.get_root(), &root);
}

// A shared node deleted through one holder leaves every list; the others must not keep the
// freed pointer (the sanitizer sees any later touch).
TEST_F(FrameTree, DeletingASharedNodeUnlinksItEverywhere) {
  struct delete_case {
    const char* what;
    bool has_parent;  // also attached normally under a third node
  };
  for (const auto& c : {delete_case{"linked only", false}, delete_case{"parented and linked", true}}) {
    int deaths = 0;
    frame a, b, home;
    frame* shared = new counted(&deaths);
    shared->owned = true;
    if (c.has_parent) home.attach(shared);
    a.attach(shared, true);
    b.attach(shared, true);
    frame* through_a = a.children[0];
    EXPECT_TRUE(delete_frame(through_a)) << c.what;
    EXPECT_EQ(deaths, 1) << c.what;
    EXPECT_EQ(a.child_count, 0) << c.what;
    EXPECT_EQ(b.child_count, 0) << c.what;
    EXPECT_EQ(home.child_count, 0) << c.what;
    b.render();
    b.release_children();
  }
}

// A parent that dies while other nodes link its child hands the child to one of them: no
// pointer to the freed parent is left (the sanitizer sees any later touch), and the child is
// deleted with its new parent rather than leaked.
TEST_F(FrameTree, AParentThatDiesHandsItsLinkedChildOver) {
  struct death_case {
    const char* how;
    void (*end)(frame* parent);
  };
  for (const auto& c : {death_case{"deleted", [](frame* p) { delete_frame_node(p); }},
                        death_case{"released by its own parent", [](frame* p) {
                                     frame grandparent;
                                     grandparent.attach(p);
                                     grandparent.release_children();
                                   }}}) {
    int deaths = 0;
    frame first, second;
    auto* parent = new counted(&deaths);
    parent->owned = true;
    auto* child = new counted(&deaths);
    child->owned = true;
    parent->attach(child);
    parent->set_position(100, 0, 0);
    first.set_position(0, 5, 0);
    first.attach(child, true);
    second.attach(child, true);
    c.end(parent);
    EXPECT_EQ(deaths, 1) << c.how;
    EXPECT_EQ(child->parent, &first) << c.how;
    EXPECT_EQ(child->link_count, 1) << c.how;
    child->update_world();
    EXPECT_FLOAT_EQ(child->get_y(), 5) << c.how;
    first.release_children();  // the next holder takes it
    EXPECT_EQ(child->parent, &second) << c.how;
    EXPECT_EQ(deaths, 1) << c.how;
    second.release_children();  // the last one deletes it
    EXPECT_EQ(deaths, 2) << c.how;
  }
}

TEST_F(FrameTree, ANodeThatDiesLeavesTheListsThatLinkIt) {
  frame holder;
  {
    frame brief;
    holder.attach(&brief, true);
  }
  EXPECT_EQ(holder.child_count, 0);
}

// Reordering a child of another parent moves it: one list, one release, one deletion.
TEST_F(FrameTree, ReorderingAnotherParentsChildMovesIt) {
  for (bool front : {false, true}) {
    int deaths = 0;
    frame first, second, sibling;
    second.attach(&sibling);
    auto* node = new counted(&deaths);
    node->owned = true;
    first.attach(node);
    if (front)
      second.move_child_to_front(node);
    else
      second.move_child_to_back(node);
    EXPECT_EQ(first.child_count, 0) << front;
    ASSERT_EQ(second.child_count, 2) << front;
    EXPECT_EQ(second.children[front ? 0 : 1], node) << front;
    EXPECT_EQ(node->parent, &second) << front;
    first.release_children();
    second.release_children();
    EXPECT_EQ(deaths, 1) << front;
  }
}

TEST_F(FrameTree, ReorderingASharedLinkKeepsItShared) {
  frame shared, other, holder;
  holder.attach(&other);
  holder.attach(&shared, true);
  holder.move_child_to_front(&shared);
  EXPECT_EQ(holder.children[0], &shared);
  EXPECT_EQ(holder.child_count, 2);
  EXPECT_EQ(shared.parent, nullptr);
  EXPECT_EQ(shared.link_count, 1);
  holder.release_children();
  EXPECT_EQ(shared.link_count, 0);
}

// A shared child marked for removal leaves each holder as it moves, and the last one deletes it.
TEST_F(FrameTree, PendingRemovalOfASharedChildGivesBackItsLinks) {
  int deaths = 0;
  frame a, b;
  auto* shared = new counted(&deaths);
  shared->owned = true;
  a.attach(shared, true);
  b.attach(shared, true);
  shared->remove_pending = true;
  a.frame_move();
  EXPECT_EQ(a.child_count, 0);
  EXPECT_EQ(shared->link_count, 1);
  EXPECT_EQ(deaths, 0);
  b.frame_move();
  EXPECT_EQ(b.child_count, 0);
  EXPECT_EQ(deaths, 1);
}

// A node under its own descendant would make every walk of the tree loop for ever.
TEST_F(FrameTree, AttachingANodeUnderItselfIsRefused) {
  frame top, middle, bottom;
  top.attach(&middle);
  middle.attach(&bottom);
  frame linked;
  bottom.attach(&linked, true);
  struct cycle_case {
    const char* what;
    frame* parent;
    frame* child;
    bool shared;
  };
  const cycle_case cases[] = {
      {"itself", &middle, &middle, false},
      {"its parent", &middle, &top, false},
      {"its grandparent, shared", &bottom, &top, true},
      {"the holder of a link", &linked, &bottom, false},
      {"reordered under its child", &bottom, &middle, false},
  };
  for (const auto& c : cases) {
    g_app.log_text.clear();
    const int count_before = c.parent->child_count;
    frame* const parent_before = c.child->parent;
    if (std::string(c.what).rfind("reordered", 0) == 0)
      c.parent->move_child_to_back(c.child);
    else
      c.parent->attach(c.child, c.shared);
    EXPECT_EQ(c.parent->child_count, count_before) << c.what;
    EXPECT_EQ(c.child->parent, parent_before) << c.what;
    EXPECT_NE(g_app.log_text.find("Cannot "), std::string::npos) << c.what;
  }
  EXPECT_EQ(top.child_count, 1);
  EXPECT_EQ(linked.link_count, 1);
  // A node beside the branch may still go anywhere in it.
  frame beside;
  bottom.attach(&beside);
  EXPECT_EQ(beside.parent, &bottom);
  bottom.detach_child(&beside);
  bottom.release_children();
  middle.release_children();
  top.release_children();
}

}  // namespace
