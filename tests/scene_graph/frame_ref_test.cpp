// Weak node references: emptied whichever way the node goes, never a freed node.
#include <gtest/gtest.h>

#include "scene_graph/frame.h"
#include "support/scene_graph_fixture.h"

namespace {

using FrameRefs = scene_graph_test;

TEST_F(FrameRefs, EveryReferenceEmptiesWhenTheNodeIsDeleted) {
  frame* node = nullptr;
  ASSERT_TRUE(create_frame(nullptr, node, "shell"));
  frame_ref a(node), b;
  b = a;
  node_ref<frame> c;
  c = node;
  frame_ref moved_off(node);
  moved_off.reset(nullptr);  // one that let go is no longer told
  EXPECT_EQ(b.get(), node);
  delete_frame(node);
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_EQ(b.get(), nullptr);
  EXPECT_EQ(c.get(), nullptr);
  EXPECT_FALSE(a);
}

TEST_F(FrameRefs, AClearedGroupEmptiesTheReferencesToItsNodes) {
  // A shell flying in the effects group when the group is cleared (a scenery load), and a second
  // removal in the same frame: the holder sees null both times and deletes nothing twice.
  frame group;
  frame *shell = nullptr, *trail = nullptr;
  ASSERT_TRUE(create_frame(&group, shell, "shell"));
  ASSERT_TRUE(create_frame(shell, trail, "trail"));
  frame_ref held_shell(shell);
  node_ref<frame> held_trail(trail);
  group.release_children();
  EXPECT_EQ(held_shell.get(), nullptr);
  EXPECT_EQ(held_trail.get(), nullptr);
  if (frame* s = held_shell.get()) delete_frame(s);  // what an owner's release does: nothing
  group.release_children();
  EXPECT_EQ(group.child_count, 0);
}

TEST_F(FrameRefs, AReferenceThatGoesFirstLeavesTheNodeUntouched) {
  frame* node = nullptr;
  ASSERT_TRUE(create_frame(nullptr, node, "target"));
  frame_ref kept(node);
  {
    frame_ref a(node), b(node), c(node);
    b.reset(nullptr);
  }  // references leaving from the middle and both ends of the node's list
  frame* other = nullptr;
  ASSERT_TRUE(create_frame(nullptr, other, "other"));
  kept.reset(other);  // moves from one node to another
  delete_frame(node);
  EXPECT_EQ(kept.get(), other);
  delete_frame(other);
  EXPECT_EQ(kept.get(), nullptr);
}

}  // namespace
