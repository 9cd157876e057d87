// The moorings of a vehicle on the fake world: the docking word's lines with their anchors (on
// the ground, on the bottom, on an object the line reaches or floating), the bow anchor, the dock
// and hook key, the releases of the cable and the hook, and the hook taking another vehicle's
// cable; each with its "check" sounds and status texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "scene_graph/frame.h"
#include "support/height_map_values.h"
#include "support/vehicle_frames.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/physics/element.h"
#include "world/scene_proxie.h"

namespace {

// The slot in the scene's sound table whose plays the tests count through checks().
constexpr int check_slot = 5;
constexpr int map_size = scene_proxie::height_map_size;

// Fixture that puts one moored vehicle, v, on a small fake world. SetUp saves the fields of
// g_scene_proxie it is about to replace and TearDown puts them back, so a field newly overridden
// here needs a saved copy as well. The overrides point into the fixture (lambdas holding this, the
// address of effects_, the sound array, the height maps) and must not outlive it.
class Moorings : public vehicle_state_test {
 protected:
  void SetUp() override {
    vehicle_state_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_effects_ = w.effects_group;
    saved_table_ = w.vehicle_table;
    saved_terrain_ = w.terrain_query;
    saved_water_ = w.water_level;
    saved_origin_ = {w.origin_x, w.origin_y, w.origin_z};
    saved_dense_ = w.dense_altitude_active;
    saved_maps_.save();
    create_frame(nullptr, effects_, "effects");
    w.effects_group = &effects_;
    scene_sounds_.fill(nullptr);
    scene_sounds_[check_slot] = make_sound();
    w.scene_sounds = scene_sounds_.data();
    w.water_level = 0;
    w.origin_x = w.origin_y = w.origin_z = 0;
    w.terrain_query = [this](float x, float z) { return ground(x, z); };
    w.dense_altitude_active = false;
    // The span is built anew at each call, so it follows table_ when other() appends a second
    // vehicle and the vector moves its storage.
    w.vehicle_table = [this] { return std::span<vehicle* const>(table_.data(), table_.size()); };
    moored(*v);
    table_ = {v.get()};
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    w.effects_group = saved_effects_;
    w.vehicle_table = saved_table_;
    w.terrain_query = saved_terrain_;
    w.water_level = saved_water_;
    w.origin_x = saved_origin_.x, w.origin_y = saved_origin_.y, w.origin_z = saved_origin_.z;
    w.dense_altitude_active = saved_dense_;
    saved_maps_.restore();
    // Both vehicles are destroyed while the effects group, the parent of their anchor markers,
    // still exists; the base TearDown comes last.
    other_.reset();
    v.reset();
    delete_frame(effects_);
    if (scene_sounds_[check_slot]) scene_sounds_[check_slot]->release();
    vehicle_state_test::TearDown();
  }

  // A 10 m by 4 m hull at the origin (half length 5, half width 2) with a body, a tow cable and
  // a hook; mooring point i at (x of its side, 0.5, +-4), the bow anchor (8) at (0.5, 0, 0.5).
  void moored(vehicle& u) {
    u.model->box_min = {-2, -1, -5};
    u.model->box_max = {2, 1, 5};
    u.size = 40;  // anchors at scale 2
    u.mass = 1000;
    // 1000 kg times 9.81. The dock lines are expected to take this weight as their greatest force,
    // and a tenth of it (981) as stiffness and damping.
    u.weight = 9810;
    // A root element that is already there is kept, and the cable and the hook are added to it.
    if (!u.root_element) {
      u.root_element = new element;
      u.root_element->kind = element_kind::body;
    }
    u.tow_element = u.root_element->add_point(0, 1, -5, element_kind::cable, "cable");
    u.hook_element = u.root_element->add_point(0, 1, 5, element_kind::hook, "hook");
    // Odd points lie at x = 1.5 and even ones at -1.5; the first two of each four lie at z = 4,
    // the next two at -4. So point 0 is (-1.5, 0.5, 4) and point 3 is (1.5, 0.5, -4), and points 4
    // to 7 repeat the places of 0 to 3. The loop also fills point 8, so the bow anchor has to be
    // written after it.
    for (int i = 0; i < vehicle::mooring_points; ++i)
      u.cable_points[i] = {i % 2 ? 1.5f : -1.5f, 0.5f, i % 4 < 2 ? 4.0f : -4.0f};
    u.cable_points[8] = {0.5f, 0, 0.5f};
    u.mass_frame->update_world();
    u.root_element->update_world();
  }
  // Makes the second vehicle at the first call and enters it in the vehicle table, so a test that
  // never calls this has v alone in the world. Later calls return the same vehicle.
  vehicle& other() {
    if (!other_) {
      other_ = std::make_unique<vehicle>();
      give_frames(*other_);
      moored(*other_);
      table_.push_back(other_.get());
    }
    return *other_;
  }

  // The terrain: the sea bed 20 m down, dry land 3 m up from x = 100 east.
  float ground(float x, float) const { return x >= 100 ? 3.0f : sea_bed; }
  // An object 2 m high north of world z = 0.5 + `reach` on both height maps, 1 m cells
  // centred on the origin.
  void object_ahead_at(int reach) {
    // Rows run from north to south: the filled ones are 0 to 256 - reach, so with reach 49 the
    // object covers rows 0 to 207. The stored 5002 is what the anchor test reads back as a height
    // of 2. The buffer pointer is taken after assign, which may move the vector's storage.
    scene_proxie& w = g_scene_proxie;
    for (int m = 0; m < 2; ++m) {
      maps_[m].assign(map_size * map_size, 0.0f);
      for (int row = 0; row <= 256 - reach; ++row)
        std::fill_n(maps_[m].begin() + row * map_size, map_size, 5002.0f);
      w.height_map_buffers[m] = maps_[m].data();
      w.height_map_cells[m] = 1;
      w.height_map_centre[m][0] = w.height_map_centre[m][1] = 0;
    }
    // Stays on until it is switched off, so a test with several cases has to clear it itself.
    w.dense_altitude_active = true;
  }

  // Plays of the check sound since the previous call, because check_seen_ moves on with each
  // count. A bare checks() therefore throws away the sounds of the preparation.
  int checks() { return play_count(scene_sounds_[check_slot], check_seen_); }
  // The points whose line exists, as a word.
  static int lines(const vehicle& u) {
    // Bit i is set when point i has a cable, a marker or both, so a marker without a cable counts
    // too. Points 0 to 3 give 15, points 4 to 7 give 240 and the bow anchor gives 256.
    int word = 0;
    for (int i = 0; i < vehicle::mooring_points; ++i)
      if (u.dock_cables[i] || u.dock_markers[i]) word |= 1 << i;
    return word;
  }
  int markers_in_effects() const {
    // A dropped marker is only flagged remove_pending and can remain among the children, so
    // flagged ones and empty places are left out of the count.
    int n = 0;
    for (int i = 0; i < effects_->child_count; ++i)
      if (const frame* c = effects_->children[static_cast<std::size_t>(i)]; c && !c->remove_pending) ++n;
    return n;
  }

  float sea_bed = -20;
  frame* effects_ = nullptr;
  std::vector<vehicle*> table_;
  std::unique_ptr<vehicle> other_;

 private:
  std::array<sound_buffer*, scene_proxie::scene_sound_slots> scene_sounds_{};
  std::size_t check_seen_ = 0;
  std::vector<float> maps_[2];
  frame** saved_effects_ = nullptr;
  decltype(scene_proxie::vehicle_table) saved_table_;
  decltype(scene_proxie::terrain_query) saved_terrain_;
  float saved_water_ = 0;
  vec3 saved_origin_{0, 0, 0};
  bool saved_dense_ = false;
  // Holds the height map settings that object_ahead_at overwrites; without the restore the globals
  // would go on pointing into maps_ after the test.
  height_map_values saved_maps_;
};

// The word is a set of bits, one for each point: 15 is points 0 to 3 (the dock) and 240 is points
// 4 to 7 (the hook). A new word replaces the old one, so lines whose bit is missing go, and each
// line made or dropped plays one check sound.
TEST_F(Moorings, WordFifteenMakesFourDockLinesAnd240SwapsThemForFourHookLines) {
  v->set_dock_flags(15);
  EXPECT_EQ(lines(*v), 15);
  EXPECT_TRUE(v->docked);
  EXPECT_FALSE(v->hook_down);
  EXPECT_EQ(v->dock_word, 15);
  EXPECT_EQ(checks(), 4);
  EXPECT_EQ(markers_in_effects(), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const element* cable = v->dock_cables[i];
    ASSERT_NE(cable, nullptr);
    ASSERT_NE(v->dock_markers[i], nullptr);
    EXPECT_EQ(cable->parent, v->root_element);
    EXPECT_EQ(cable->kind, element_kind::cable);
    EXPECT_STREQ(cable->name, "dock_cable");
    EXPECT_TRUE(cable->generated);
    EXPECT_FALSE(cable->cable_pay_out);
    EXPECT_EQ(cable->attached_frame, v->dock_markers[i]);
    EXPECT_FLOAT_EQ(cable->cable_max_force, 9810);
    EXPECT_FLOAT_EQ(cable->cable_stiffness, 981);
    EXPECT_FLOAT_EQ(cable->cable_damping, 981);
    // The line starts just taut: its rest length is the distance from its point to the anchor. The
    // cable's local position can be compared with the marker's world position because the vehicle
    // stands at the origin.
    EXPECT_NEAR(cable->cable_rest_length, length(v->dock_markers[i]->get_position() - cable->position), 1e-4);
    EXPECT_NEAR(v->dock_markers[i]->get_scale_x(), 2, 1e-5);
  }
  // Copied beforehand because dropping a line clears its entry in dock_markers, while the frame
  // itself can still be read afterwards.
  frame* const old_markers[4] = {v->dock_markers[0], v->dock_markers[1], v->dock_markers[2], v->dock_markers[3]};

  v->set_dock_flags(240);
  EXPECT_EQ(lines(*v), 240);
  EXPECT_FALSE(v->docked);
  EXPECT_TRUE(v->hook_down);
  EXPECT_EQ(checks(), 8);  // four lines gone, four made
  for (frame* m : old_markers) EXPECT_TRUE(m->remove_pending);
  EXPECT_EQ(markers_in_effects(), 4);
  // Counted by name, since the tow cable and the hook are children of the same root. Four means
  // the old lines have left the tree and not merely the dock_cables array.
  int cables = 0;
  for (const element* e = v->root_element->first_child; e; e = e->next_sibling) cables += std::string(e->name) == "dock_cable";
  EXPECT_EQ(cables, 4);

  // The same word again changes nothing.
  v->set_dock_flags(240);
  EXPECT_EQ(checks(), 0);
}

struct anchor_case {
  const char* name;
  int point;
  // Goes into dock_points, where a set bit sends that point's anchor to the bottom. The 3840 used
  // below is bits 8 to 11, so it includes the bow anchor.
  int bottom_mask;
  float at_x;          // the vehicle's x (land from x = 100)
  int object_reach;    // an object this far ahead of point 8, 0 none
  vec3 expected;       // the anchor, less the vehicle's x
  bool floats;
};

// The offsets are 1.5 times a half measure of the hull: 1.5 * 2 = 3 for a floating anchor, 1.5 * 5
// = 7.5 on land or on the bottom. The height is the water level 0, the land's 3, the bed's -20 or
// the object's 2. The last two cases fix the limit of the reach: an object 49 m ahead is taken,
// with the anchor at 50 m, and one at 50 m is not.
TEST_F(Moorings, EachAnchorLiesOnTheGroundTheBottomAnObjectOrFloats) {
  // Point 0 leaves along (-1.5, 0, 1.5) from (-1.5, 0.5, 4); point 8 along +z from (0.5, 0, 0.5).
  const anchor_case cases[] = {
      {"floating: half a width out", 0, 0, 0, 0, {-1.5f - 3, 0, 4 + 3}, true},
      {"dry land: half a length out", 0, 0, 200, 0, {-1.5f - 7.5f, 3, 4 + 7.5f}, false},
      {"in the bottom mask under water", 8, 3840, 0, 0, {0.5f, -20, 0.5f + 7.5f}, false},
      {"an object at 49 m: a metre past it", 8, 0, 0, 49, {0.5f, 2, 0.5f + 50}, false},
      {"an object at 50 m: floats", 8, 0, 0, 50, {0.5f, 0, 0.5f + 3}, true},
  };
  for (const anchor_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The lines of the previous case must go first. Neighbouring cases use the same point and so
    // the same word, and a repeated word changes nothing: the old anchor would stay where it was.
    v->set_dock_flags(0);
    g_scene_proxie.dense_altitude_active = false;
    if (c.object_reach) object_ahead_at(c.object_reach);
    v->dock_points = c.bottom_mask;
    // The vehicle is moved and its elements updated before the word is set, because the anchor is
    // placed at that moment from where the vehicle then is.
    v->mass_frame->set_position(c.at_x, 0, 0);
    v->root_element->update_world();
    v->set_dock_flags(1 << c.point);
    const frame* marker = v->dock_markers[c.point];
    ASSERT_NE(marker, nullptr);
    const vec3 at = marker->get_position();
    EXPECT_NEAR(at.x - c.at_x, c.expected.x, 1e-3);
    EXPECT_NEAR(at.y, c.expected.y, 1e-3);
    EXPECT_NEAR(at.z, c.expected.z, 1e-3);
    EXPECT_EQ(marker->float_on_water, c.floats);
    EXPECT_EQ(marker->parent, effects_);
  }
}

// The missing model counts as a box of zero size, so the anchor lies right at the mooring point:
// 10 + 1.5 = 11.5 in x and 20 + 4 = 24 in z. Without a root element there is nothing to hang a
// cable on, yet making and dropping the marker still sound once each.
TEST_F(Moorings, AVehicleWithoutModelOrBodyGetsMarkersFromAZeroBoxAndNoLines) {
  auto bare = std::make_unique<vehicle>();
  owned_mass_frame(*bare).set_position(10, 0, 20);
  bare->cable_points[1] = {1.5f, 0, 4};
  bare->set_dock_flags(2);
  ASSERT_NE(bare->dock_markers[1], nullptr);
  EXPECT_EQ(bare->dock_cables[1], nullptr);
  const vec3 at = bare->dock_markers[1]->get_position();
  EXPECT_NEAR(at.x, 11.5f, 1e-4);  // floating, half of a zero width out
  EXPECT_NEAR(at.z, 24, 1e-4);
  EXPECT_EQ(checks(), 1);
  frame* marker = bare->dock_markers[1];
  bare->set_dock_flags(0);
  EXPECT_EQ(bare->dock_markers[1], nullptr);
  EXPECT_TRUE(marker->remove_pending);
  EXPECT_EQ(checks(), 1);
}

TEST_F(Moorings, TheKeyTwiceLowersAndRaisesTheHook) {
  v->toggle_dock_or_hook();
  EXPECT_EQ(g_scene_proxie.status_text, "Hook Down");
  EXPECT_TRUE(v->hook_down);
  EXPECT_EQ(checks(), 1);
  v->toggle_dock_or_hook();
  EXPECT_EQ(g_scene_proxie.status_text, "Hook Up");
  EXPECT_FALSE(v->hook_down);
  EXPECT_EQ(checks(), 1);
}

// The word starts at 255; undocking clears bits 0 to 3 and leaves 240. Of the five sounds four
// belong to the dropped dock lines and one to the key itself.
TEST_F(Moorings, DockedTheKeyUndocksAndKeepsTheHookLines) {
  v->set_dock_flags(15 | 240);
  checks();
  v->toggle_dock_or_hook();
  EXPECT_EQ(g_scene_proxie.status_text, "Boat is undocked");
  EXPECT_FALSE(v->docked);
  EXPECT_EQ(lines(*v), 240);
  EXPECT_EQ(v->dock_word, 240);
  EXPECT_EQ(checks(), 4 + 1);
}

// The anchor word 256 replaces the dock word, so the four dock lines go. The marker lies on the
// sea bed although the test sets no bit in dock_points.
TEST_F(Moorings, DroppingTheAnchorLeavesTheBowLineOnTheBottomAndStopsThePilot) {
  v->set_dock_flags(15);
  checks();
  // Pilot, brake and stick are set beforehand so that their clearing by drop_anchor can be seen.
  v->auto_pilot = 1;
  v->brake = 1;
  v->stick_x_set = 1;
  v->drop_anchor();
  EXPECT_EQ(lines(*v), 256);
  EXPECT_EQ(v->dock_word, 256);
  ASSERT_NE(v->dock_markers[8], nullptr);
  EXPECT_NEAR(v->dock_markers[8]->get_y(), sea_bed, 1e-4);
  EXPECT_FALSE(v->dock_markers[8]->float_on_water);
  EXPECT_TRUE(v->hook_down);
  EXPECT_FALSE(v->auto_pilot);
  EXPECT_FLOAT_EQ(v->brake, 0);
  EXPECT_FALSE(v->stick_x_set);
  EXPECT_EQ(checks(), 4 + 1 + 1);  // the dock lines go, the anchor line comes, the anchor
}

// What the cable or the hook holds before a release, and what the release does.
struct release_case {
  const char* name;
  // The argument of release_cable. The cases where another vehicle holds this hook, or where the
  // hook carries a mesh object, pass true; those for the own cable pass false.
  bool also_hook;
  // Attaches what the case needs; it is empty for the cases where nothing is held.
  std::function<void(vehicle& self, vehicle& other, frame& object)> hold;
  bool released;
  const char* text;
  // A mesh object that was carried is flagged for removal on release; a plain node is only let go.
  bool object_removed;
  bool hook_stays_down = false;  // the hook let go of a carried object: still lowered
  bool other_lets_go = false;    // the other vehicle's cable or hook held this hook
  bool still_hooked = false;     // the cable let go: the hook keeps its catch
};

TEST_F(Moorings, TheReleasesLetGoOfWhatTheCableOrTheHookHolds) {
  const release_case cases[] = {
      {"the cable carries a mesh object", false,
       [](vehicle& self, vehicle&, frame& o) {
         o.type = frame::type_mesh;
         self.tow_element->attached_frame = &o;
       },
       true, "Cable released", true, false, false, true},
      {"the cable holds a plain node", false, [](vehicle& self, vehicle&, frame& o) { self.tow_element->attached_frame = &o; },
       true, "Cable released", false, false, false, true},
      {"the cable tows another vehicle's hook", false,
       [](vehicle& self, vehicle& other, frame&) { self.tow_element->attached_element = other.hook_element; }, true,
       "Cable released", false, false, false, true},
      {"the hook holds another vehicle's element", false,
       [](vehicle& self, vehicle& other, frame&) { self.hook_element->attached_element = other.tow_element; }, true,
       "Cable released", false},
      {"nothing held, without the hook", false, nullptr, false, "", false},
      {"another vehicle's cable holds the hook", true,
       [](vehicle& self, vehicle& other, frame&) { other.tow_element->attached_element = self.hook_element; }, true,
       "Cable released", false, false, true},
      {"another vehicle's hook holds the hook", true,
       [](vehicle& self, vehicle& other, frame&) { other.hook_element->attached_element = self.hook_element; }, true,
       "Cable released", false, false, true},
      {"the hook carries a mesh object", true,
       [](vehicle& self, vehicle&, frame& o) {
         o.type = frame::type_mesh;
         self.hook_element->attached_frame = &o;
       },
       true, "Hook released", true, true},
      {"nothing held, with the hook", true, nullptr, false, "", false},
  };
  vehicle& o = other();
  for (const release_case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share both vehicles, so all four attachments are cleared before each one.
    for (vehicle* u : {v.get(), &o})
      for (element* e : {u->tow_element, u->hook_element}) e->attached_frame = nullptr, e->attached_element = nullptr;
    frame object;
    // The anchor line is there to show whether a release touches the lines. The hook flags are set
    // after it because set_dock_flags changes hook_down itself.
    v->set_dock_flags(256);
    o.hook_down = o.hook_attached = 1;
    v->hook_down = v->hook_attached = 1;
    if (c.hold) c.hold(*v, o, object);
    g_scene_proxie.status_text.clear();
    checks();

    EXPECT_EQ(v->release_cable(c.also_hook), c.released);
    EXPECT_EQ(g_scene_proxie.status_text, c.text);
    EXPECT_EQ(object.remove_pending, c.object_removed);
    EXPECT_EQ(v->hook_down, c.hook_stays_down ? 1 : 0);
    EXPECT_EQ(v->hook_attached, c.still_hooked ? 1 : 0);
    // The other vehicle's hook flag falls only when its own cable or hook was the holder; being
    // towed by this cable leaves it set.
    EXPECT_EQ(o.hook_attached, c.other_lets_go ? 0 : 1);
    for (vehicle* u : {v.get(), &o})
      for (const element* e : {u->tow_element, u->hook_element}) {
        EXPECT_EQ(e->attached_frame, nullptr);
        EXPECT_EQ(e->attached_element, nullptr);
      }
    // A release keeps the lines; with nothing to let go every line goes.
    EXPECT_EQ(lines(*v), c.released ? 256 : 0);
    // One sound either way: that of the release, or that of the single anchor line that goes when
    // nothing was held.
    EXPECT_EQ(checks(), 1);
    object.remove_pending = false;
  }
}

// Here v is the one being towed: its hook takes the cable of the other vehicle, and the changes to
// the cable are made on that vehicle's element.
TEST_F(Moorings, AHookTakesTheCableOfTheDeckVehicle) {
  vehicle& towing = other();
  give_sound(8);
  v->hook_element->set_position(0, 0, 0);
  towing.tow_element->set_position(3, 4, 0);
  towing.tow_element->attached_frame = v->mass_frame;  // held before: let go first
  // Differs from the other vehicle's 9810, so the force limit of 5000 below shows that the weight
  // of the hooked vehicle sets it.
  v->weight = 5000;

  v->attach_hook(towing);
  const element& cable = *towing.tow_element;
  EXPECT_EQ(cable.attached_element, v->hook_element);
  EXPECT_EQ(cable.attached_frame, nullptr);
  // A tow cable can pay out, unlike the dock lines, for which this flag is expected to be false.
  EXPECT_TRUE(cable.cable_pay_out);
  EXPECT_FLOAT_EQ(cable.cable_max_force, 5000);
  // The cable end at (3, 4, 0) and the hook at (0, 0, 0) are 5 apart, by the 3-4-5 triangle.
  EXPECT_NEAR(cable.cable_rest_length, 5, 1e-5);
  EXPECT_TRUE(towing.hook_down);
  EXPECT_TRUE(v->hook_attached);
  EXPECT_EQ(g_scene_proxie.status_text, "Hook Attached");
  EXPECT_EQ(starts(8), 1);

  // Without a hook, without a cable on the other side, or onto itself: nothing.
  struct refusal {
    const char* name;
    std::function<void(vehicle& self, vehicle& towing)> make;
    bool self_tow;
  };
  const refusal refusals[] = {
      {"no hook", [](vehicle& self, vehicle&) { self.hook_element = nullptr; }, false},
      {"no cable there", [](vehicle&, vehicle& t) { t.tow_element = nullptr; }, false},
      {"its own cable", nullptr, true},
  };
  for (const refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    // Both pointers are kept because a case may null one of them; they are put back at the end of
    // the pass for the next case and the teardown.
    element* hook = v->hook_element;
    element* tow = towing.tow_element;
    // Has to come before make, which may null tow_element.
    towing.tow_element->attached_element = nullptr;
    v->hook_attached = 0;
    g_scene_proxie.status_text.clear();
    if (r.make) r.make(*v, towing);
    v->attach_hook(r.self_tow ? *v : towing);
    EXPECT_FALSE(v->hook_attached);
    EXPECT_EQ(g_scene_proxie.status_text, "");
    // Counts starts since the last call, so the one from the successful hooking above no longer
    // shows.
    EXPECT_EQ(starts(8), 0);
    v->hook_element = hook;
    towing.tow_element = tow;
  }
}

}  // namespace
