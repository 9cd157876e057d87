// The moorings as the scene holds them: a scenery switch keeps the vehicles but drops every line
// and tow before the groups go (no element is left holding a deleted node), a removed vehicle
// takes its buoys with it, and the hook takes the cable of the deck vehicle only by a number that
// still names one; all through the world context's links.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "support/vehicle_table_fixture.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

class SceneMoorings : public vehicle_table_test {
 protected:
  void SetUp() override {
    vehicle_table_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_effects_ = w.effects_group;
    saved_objects_ = w.objects_group;
    w.effects_group = &s().effects;
    w.objects_group = &s().objects;
    s().link_vehicle_services(w);
    s().vehicle_links.reapply_dock_state = [](vehicle& v) { v.reapply_dock_state(); };
  }
  void TearDown() override {
    vehicle_table_test::TearDown();
    scene_proxie& w = g_scene_proxie;
    w.effects_group = saved_effects_;
    w.objects_group = saved_objects_;
    g_scene.link_vehicle_services(w);
  }

  // Every element of the vehicle's tree.
  static void each_element(element* e, const std::function<void(element&)>& f) {
    for (; e; e = e->next_sibling) {
      f(*e);
      each_element(e->first_child, f);
    }
  }
  static int lines(const vehicle& v) {
    int n = 0;
    for (int i = 0; i < vehicle::mooring_points; ++i) n += (v.dock_cables[i] != nullptr) + (v.dock_markers[i] != nullptr);
    return n;
  }

 private:
  frame** saved_effects_ = nullptr;
  frame** saved_objects_ = nullptr;
};

TEST_F(SceneMoorings, AScenerySwitchKeepsTheVehiclesAndLeavesNoLineHoldingALostNode) {
  add({"launch", "sloop", "tanker"});
  at(0).set_dock_flags(15 | 240);
  at(1).drop_anchor();
  // The tanker carries a crate of the scenery on its cable and tows nothing else.
  mesh* crate = nullptr;
  ASSERT_EQ(create_mesh(s().objects, crate), gfx::ok);
  at(2).tow_element->attached_frame = crate;
  ASSERT_GT(lines(at(0)), 0);
  ASSERT_GT(lines(at(1)), 0);

  s().clear(false);
  ASSERT_EQ(s().vehicle_count, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(at(i).name);
    EXPECT_EQ(lines(at(i)), 0);
    EXPECT_FALSE(at(i).docked);
    each_element(at(i).root_element, [](element& e) {
      EXPECT_EQ(e.attached_frame, nullptr) << e.name;
      EXPECT_STRNE(e.name, "dock_cable");
    });
  }

  // The next scenery's groups take new lines.
  s().reset_frame_lists(false);
  at(0).set_dock_flags(1);
  EXPECT_EQ(at(0).dock_markers[0]->parent, s().effects);
}

TEST_F(SceneMoorings, ARemovedVehicleTakesItsBuoysWithIt) {
  add({"launch", "sloop"});
  at(0).set_dock_flags(15 | 240);
  at(0).tow_element->attached_element = at(1).hook_element;  // the hook lines stay after a release
  std::vector<frame*> buoys;
  for (frame* m : at(0).dock_markers)
    if (m) buoys.push_back(m);
  ASSERT_EQ(buoys.size(), 8u);
  s().remove_vehicle(0);
  ASSERT_EQ(s().vehicle_count, 1);
  for (const frame* b : buoys) EXPECT_TRUE(b->remove_pending);
}

TEST_F(SceneMoorings, TheHookTakesTheDeckVehiclesCableOnlyByANumberThatNamesOne) {
  add({"launch", "sloop"});
  scene_proxie& w = g_scene_proxie;
  ASSERT_TRUE(w.attach_hook);
  for (int stale : {0, 3, 25, -1}) {
    w.deck_vehicle = stale;
    w.attach_hook(at(0));
    EXPECT_EQ(at(1).tow_element->attached_element, nullptr) << stale;
    EXPECT_FALSE(at(0).hook_attached) << stale;
  }
  w.deck_vehicle = 2;
  w.attach_hook(at(0));
  EXPECT_EQ(at(1).tow_element->attached_element, at(0).hook_element);
  EXPECT_TRUE(at(0).hook_attached);

  // The world's release lets go of it again, from either side.
  ASSERT_TRUE(w.release_cable);
  EXPECT_TRUE(w.release_cable(at(0), true));
  EXPECT_EQ(at(1).tow_element->attached_element, nullptr);
  EXPECT_FALSE(at(0).hook_attached);
}

}  // namespace
