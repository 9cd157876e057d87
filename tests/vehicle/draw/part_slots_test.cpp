// The part slot table: names found by substring with their exclusions, the components searched in
// load order with duplicates spilling into their groups, what the found parts tell the vehicle,
// the cable mask, the root element after an origin shift, and the table found again after a
// component goes (run under AddressSanitizer: a slot that outlived its node would be read).
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/part_model.h"
#include "vehicle/draw/part_slots.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "vehicle/record/vehicle_load.h"
#include "world/scene_proxie.h"

namespace {

TEST(PartSlots, TheTableHoldsTheSlotNamesTheirExclusionsAndSpillGroups) {
  struct named {
    int slot;
    const char* text;
    const char* excluded;
  };
  const named rows[] = {{0, "elevatorl", nullptr}, {22, "stwheel", nullptr}, {23, "stwheer", nullptr},
                        {86, "pitch", "ppitch"},   {88, "mixt", "pmixt"},    {126, "doorl", "pdoor"},
                        {127, "doorr", "pdoor"},   {125, "spin", nullptr},   {139, "lightst", nullptr}};
  for (const named& r : rows) {
    SCOPED_TRACE(r.slot);
    EXPECT_STREQ(part_slot::names[r.slot].text, r.text);
    if (r.excluded)
      EXPECT_STREQ(part_slot::names[r.slot].excluded, r.excluded);
    else
      EXPECT_EQ(part_slot::names[r.slot].excluded, nullptr);
  }
  auto group = [](int slot) {
    const auto g = part_slot::spill_group(slot);
    return std::vector<int>(g.begin(), g.end());
  };
  EXPECT_EQ(group(76), (std::vector<int>{74, 75, 77, 78, 76}));
  EXPECT_EQ(group(32), (std::vector<int>{40, 32, 36}));
  EXPECT_EQ(group(10), (std::vector<int>{8, 10}));
  EXPECT_EQ(group(105), (std::vector<int>{104, 105, 106}));
  for (int none : {12, 18, 44, 48, 53, 68, 125, 136, -1, 140}) EXPECT_TRUE(group(none).empty()) << none;
}

TEST(PartSlots, NamesMatchBySubstringInWalkOrderAndKeepTheirExclusions) {
  {
    // wheel10 comes first in the walk: it is what "wheel1" finds.
    auto v = vehicle_with_model();
    mesh* ten = add_part(&model_of(*v), "wheel10");
    mesh* one = add_part(&model_of(*v), "wheel1");
    v->gather_parts();
    EXPECT_EQ(v->part_frames[93], ten);
    EXPECT_NE(v->part_frames[93], one);
  }
  {
    // The only main-sail node fills the centre and the left slot alike.
    auto v = vehicle_with_model();
    mesh* sail = add_part(&model_of(*v), "sailbl");
    v->gather_parts();
    EXPECT_EQ(v->part_frames[101], sail);
    EXPECT_EQ(v->part_frames[104], sail);
    EXPECT_EQ(v->part_frames[107], nullptr);
  }
  {
    // The push levers and slide doors stay out of the lever and swing-door slots; a node deep in
    // the second top-level child is still found.
    auto v = vehicle_with_model();
    add_part(&model_of(*v), "hull");
    mesh* cabin = add_part(&model_of(*v), "cabin");
    mesh* ppitch = add_part(cabin, "ppitch");
    mesh* pmixt = add_part(cabin, "pmixt");
    mesh* pdoor = add_part(add_part(cabin, "frame"), "pdoorl");
    v->gather_parts();
    EXPECT_EQ(v->part_frames[85], ppitch);
    EXPECT_EQ(v->part_frames[86], nullptr);
    EXPECT_EQ(v->part_frames[87], pmixt);
    EXPECT_EQ(v->part_frames[88], nullptr);
    EXPECT_EQ(v->part_frames[128], pdoor);
    EXPECT_EQ(v->part_frames[126], nullptr);
  }
  {
    // Without components the slots placed before (parts.cfg) keep their nodes.
    auto v = vehicle_with_model();
    mesh* placed = add_part(&model_of(*v), "");
    v->part_frames[25] = placed;
    add_part(&model_of(*v), "spropr");
    v->gather_parts();
    EXPECT_EQ(v->part_frames[25], placed);
  }
}

// Each component in load order holding the same part; the slots that part ends in.
struct spill_case {
  const char* name;
  std::vector<std::vector<const char*>> components;  // node names of each component
  const char* part;                                   // the node whose places are checked
  std::vector<int> slots;                             // its component index in each slot, -1 none
  std::vector<int> checked;                           // the slots compared
};

TEST(PartSlots, ComponentsAreSearchedInLoadOrderAndDuplicatesSpillIntoTheirGroup) {
  const spill_case cases[] = {
      {"a second flapl goes to 61 while flapr is missing", {{"flapl"}, {"flapl"}}, "flapl", {0, 1, -1, -1},
       {60, 61, 62, 63}},
      {"with flapr found it goes to 62", {{"flapl", "flapr"}, {"flapl"}}, "flapl", {0, -1, 1, -1}, {60, 61, 62, 63}},
      {"then 63", {{"flapl", "flapr", "flaptl"}, {"flapl"}}, "flapl", {0, -1, -1, 1}, {60, 61, 62, 63}},
      {"a full group drops it", {{"flapl", "flapr", "flaptl", "flaptr"}, {"flapl"}}, "flapl", {0, -1, -1, -1},
       {60, 61, 62, 63}},
      {"flamel fills 75, 77, 78, 76 in turn, the sixth dropped",
       {{"flamel"}, {"flamel"}, {"flamel"}, {"flamel"}, {"flamel"}, {"flamel"}}, "flamel", {0, 1, 4, 2, 3},
       {74, 75, 76, 77, 78}},
      {"the first component wins a slot outside the groups", {{"thrott"}, {"thrott"}}, "thrott", {0}, {48}},
  };
  for (const spill_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = vehicle_with_model();
    // The vehicle's own model is an empty container once it has components: a part left in it
    // is not searched.
    add_part(&model_of(*v), c.part);
    std::vector<mesh*> nodes;
    for (std::size_t i = 0; i < c.components.size(); ++i) {
      hierarchy& h = add_component(*v, ("part" + std::to_string(i)).c_str());
      mesh* own = nullptr;
      for (const char* n : c.components[i]) {
        mesh* m = add_part(&h, n);
        if (std::string(n) == c.part) own = m;
      }
      nodes.push_back(own);
    }
    v->gather_parts();
    for (std::size_t k = 0; k < c.checked.size(); ++k) {
      const int slot = c.checked[k];
      const int from = c.slots[k];
      if (from < 0)
        EXPECT_FALSE(v->part_frames[slot] && v->part_frames[slot]->name == c.part) << "slot " << slot;
      else
        EXPECT_EQ(v->part_frames[slot], nodes[static_cast<std::size_t>(from)]) << "slot " << slot;
    }
  }
}

TEST(PartSlots, TheFoundPartsSetTheRestMatricesTheFlameVisibilityAndTheCapabilities) {
  {
    // Flame parts show only without flames.cfg flames, self-lit and additive, outside the box.
    for (int flames : {0, 2}) {
      auto v = vehicle_with_model(vehicle_type::airplane);
      v->flame_count = flames;
      mesh* left = add_part(&model_of(*v), "flamel", -1, 0, -3);
      mesh* right = add_part(&model_of(*v), "flamer", 1, 0, -3);
      v->gather_parts();
      v->init_part_frames();
      for (mesh* f : {left, right}) {
        EXPECT_EQ(f->enabled, flames == 0);
        EXPECT_TRUE(f->self_lit);
        EXPECT_TRUE(f->additive);
        EXPECT_FALSE(f->bounds_enabled);
      }
      EXPECT_FLOAT_EQ(v->part_rest[74].m[3][0], -1);
      EXPECT_EQ(v->twin_engines, 1) << "both flames on an airplane";
      v->flame_count = 0;  // the test made no flame nodes for the record to delete
    }
  }
  struct flag_case {
    const char* part;
    int type;
    std::int32_t vehicle::* flag;
  };
  const flag_case flags[] = {{"flapsh", vehicle_type::airplane, &vehicle::has_flaps},
                             {"flaptr", vehicle_type::airplane, &vehicle::has_flaps},
                             {"brakeh", vehicle_type::airplane, &vehicle::has_brakes},
                             {"spoiltl", vehicle_type::airplane, &vehicle::has_brakes},
                             {"fproptr", vehicle_type::airplane, &vehicle::has_fast_props},
                             {"sailsr3", vehicle_type::boat, &vehicle::has_sails},
                             {"sailb2l", vehicle_type::boat, &vehicle::has_sails}};
  for (const flag_case& c : flags) {
    SCOPED_TRACE(c.part);
    auto v = vehicle_with_model(c.type);
    v->gather_parts();
    v->init_part_frames();
    EXPECT_EQ((*v).*c.flag, 0) << "nothing without the part";
    add_part(&model_of(*v), c.part);
    v->gather_parts();
    v->init_part_frames();
    EXPECT_EQ((*v).*c.flag, 1);
  }
  {
    // A sailing boat hides its furled sails while they are set.
    auto v = vehicle_with_model();
    v->has_sails = 1;
    mesh* furled = add_part(&model_of(*v), "sailbf");
    mesh* jib_furled = add_part(&model_of(*v), "sailsf3");
    v->gather_parts();
    v->init_part_frames();
    EXPECT_FALSE(furled->enabled);
    EXPECT_FALSE(jib_furled->enabled);
  }
  {
    // Two slow propellers make a boat twin-screwed, not a car.
    for (int type : {vehicle_type::boat, vehicle_type::land}) {
      auto v = vehicle_with_model(type);
      add_part(&model_of(*v), "spropl");
      add_part(&model_of(*v), "spropr");
      v->gather_parts();
      v->init_part_frames();
      EXPECT_EQ(v->twin_engines, type == vehicle_type::boat ? 1 : 0) << type;
    }
  }
}

TEST(PartSlots, TheSmallOperationsOnTheTable) {
  auto v = vehicle_with_model();
  mesh* spin = add_part(&model_of(*v), "spin", 0, 2, 0);
  v->gather_parts();
  v->init_part_frames();
  // Showing or hiding leaves the world matrices alone; an empty slot or a slot outside the
  // table does nothing.
  spin->world.m[3][1] = 99;
  v->set_part_enabled(125, false);
  EXPECT_FALSE(spin->enabled);
  EXPECT_FLOAT_EQ(spin->world.m[3][1], 99);
  v->set_part_enabled(124, false);
  v->set_part_enabled(-1, false);
  v->set_part_enabled(140, false);

  // Cables 0 and 8.
  EXPECT_EQ(v->get_cable_mask(), 0);
  element cable0, cable8;
  v->dock_cables[0] = &cable0;
  v->dock_cables[8] = &cable8;
  EXPECT_EQ(v->get_cable_mask(), 257);
  v->dock_cables[0] = v->dock_cables[8] = nullptr;

  // After the origin moved, the root stands where mass_frame is; its velocity is its own.
  v->root_element = new element;
  v->root_element->kind = element_kind::body;
  v->root_element->velocity = {1, 2, 3};
  v->velocity = {7, 7, 7};
  v->mass_frame->set_position(-40, 3, 12);
  v->sync_element_frames();
  EXPECT_FLOAT_EQ(v->root_element->world.m[3][0], -40);
  EXPECT_FLOAT_EQ(v->root_element->world.m[3][2], 12);
  EXPECT_FLOAT_EQ(v->root_element->velocity.x, 1);
  vehicle bare;
  bare.sync_element_frames();  // nothing to do
}

// The mend: a component's removal refills the table before the next animation, so the remaining
// component's duplicate takes the freed slot and nothing reads a node that went.
TEST(PartSlots, RemovingAComponentFindsThePartsAgainBeforeTheyAreAnimated) {
  const vehicle_load_steps saved = g_vehicle_load_steps;
  g_vehicle_load_steps = {};
  g_vehicle_load_steps.gather_parts = [](vehicle& r) { r.gather_parts(); };
  g_vehicle_load_steps.init_part_frames = [](vehicle& r) { r.init_part_frames(); };
  const std::int32_t saved_now = g_scene_proxie.now_ms;

  auto v = vehicle_with_model();
  hierarchy& first = add_component(*v, "first");
  hierarchy& second = add_component(*v, "second");
  add_part(&first, "rudderl", 0, 0, -4);
  mesh* second_rudder = add_part(&second, "rudderl", 1, 0, -4);
  v->gather_parts();
  v->init_part_frames();
  ASSERT_EQ(v->part_frames[5], second_rudder);  // spilled into the group
  v->rudder_anim = 0.3f;
  g_scene_proxie.now_ms = 1000;
  v->animate_parts();
  EXPECT_NE(second_rudder->local.m[0][0], 1.0f) << "turned";

  v->selected_component = 1;
  v->remove_component();
  EXPECT_EQ(v->parts_stale, 1);
  g_scene_proxie.now_ms = 2000;
  v->animate_parts();
  EXPECT_EQ(v->parts_stale, 0);
  EXPECT_EQ(v->part_frames[4], second_rudder) << "the freed slot is taken";
  EXPECT_EQ(v->part_frames[5], nullptr);
  // Its rest pose is the unanimated one, and it turns from there.
  EXPECT_FLOAT_EQ(v->part_rest[4].m[0][0], 1);
  EXPECT_FLOAT_EQ(v->part_rest[4].m[3][0], 1);
  EXPECT_NEAR(second_rudder->local.m[0][0], std::cos(0.3f), 1e-6f);

  v->remove_all_components();
  g_scene_proxie.now_ms = 3000;
  v->animate_parts();
  for (const frame* f : v->part_frames) EXPECT_EQ(f, nullptr);

  g_scene_proxie.now_ms = saved_now;
  g_vehicle_load_steps = saved;
}

}  // namespace
