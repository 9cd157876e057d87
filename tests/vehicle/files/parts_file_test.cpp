// parts.cfg: the part models placed on boats and submarines (propeller slots by position or by
// side, propellers on their rudders, the sails) and on land vehicles (steering wheel, road wheels
// with their steering pivots and the gear values they give); the free propeller slots.
#include <gtest/gtest.h>

#include <string>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "scene_graph/mesh.h"
#include "support/vehicle_fixture.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

// Writes tiny box models and a parts.cfg into the vehicle's folder, runs a reader, and checks
// which slot of `part_frames` each model landed in, with its parent and matrix. `read_parts_cfg()`
// serves boats and matches keys to parts in any order; `read_steering_wheels()` serves land
// vehicles and also reads numbered wheel records in sequence. Slots are fixed numbers that the
// tests share, such as 24 to 27 for propellers, 22 for the helm or steering wheel and 93 to 100
// for road wheels. A filled slot is not loaded again, so repeated cases begin with
// `fresh_vehicle()`.
class PartsFile : public vehicle_files_test {
 protected:
  void model_file(const std::string& name, vec3 low = {-0.1f, -0.1f, -0.1f}, vec3 high = {0.1f, 0.1f, 0.1f}) {
    file(name, box_model(low, high));
  }
  // The slot holding the part loaded from `name` (by the mesh's name), -1 when none.
  int slot_of(const frame* f) const {
    for (int i = 0; i < vehicle::part_slots; ++i)
      if (v->part_frames[i] == f && f) return i;
    return -1;
  }
};

TEST_F(PartsFile, PropellersWithoutPlacementsTakeTheMiddleSlots) {
  model_file("prop.x");
  model_file("prop2.x");
  v->read_parts_cfg();
  EXPECT_EQ(v->part_frames[25], nullptr);  // no parts.cfg: nothing is placed
  // An empty file is enough to start the loading. The parts are then found by their model files,
  // and the keys merely place them.
  file("parts.cfg", "");
  v->read_parts_cfg();
  // Without a position prop.x counts as being in the middle and takes 25 first; prop2.x gets what
  // is left, 24.
  ASSERT_NE(v->part_frames[25], nullptr);
  ASSERT_NE(v->part_frames[24], nullptr);
  EXPECT_EQ(v->part_frames[25]->parent, v->model);
  EXPECT_TRUE(logged("") && g_scene_proxie.loading_text.find("Loading vehicles\\tug\\prop2.x") == 0)
      << g_scene_proxie.loading_text;
  // A slot that holds a part is never loaded again.
  frame* first = v->part_frames[25];
  v->read_parts_cfg();
  EXPECT_EQ(v->part_frames[25], first);
}

TEST_F(PartsFile, APropellersSlotFollowsItsSideAndTheMiddleCountsTheBounds) {
  // The band from -0.25 to 0.25 counts as the middle, both ends included, and prefers slot 25. So
  // -0.25 still gives 25 while -0.26 is on the left and gives 24. Plus and minus 0.25 are exact in
  // binary, so the cases hit the bounds precisely.
  const struct {
    float x;
    int slot;
  } cases[] = {{-2, 24}, {2, 25}, {-0.25f, 25}, {0.25f, 25}, {-0.26f, 24}, {0.26f, 25}};
  for (const auto& c : cases) {
    fresh_vehicle();
    model_file("prop.x");
    file("parts.cfg", std::to_string(c.x) + "\t[prop_x]\n");
    v->read_parts_cfg();
    EXPECT_NE(v->part_frames[c.slot], nullptr) << c.x;
    EXPECT_EQ(v->part_frames[49 - c.slot], nullptr) << c.x;  // the other of 24 and 25
  }
}

TEST_F(PartsFile, PlacementsPositionAndTurnThePartsAndKeepTheirRest) {
  model_file("wheel.x");
  model_file("wheel2.x");
  model_file("rudder3.x");
  model_file("elevator.x");
  model_file("radar2.x");
  model_file("spin.x");
  // Keys match in either case but need their brackets. The last line would move the helm to x = 9
  // if the bare word were accepted.
  file("parts.cfg",
       "1\t[HELM_X]\n2\t[helm_y]\n3\t[helm_z]\n1\t[helm_dx]\n0\t[helm_dz]\n"
       "-1\t[helm2_x]\n"
       "4\t[rudder3_z]\n5\t[elev_y]\n6\t[radar2_y]\n7\t[spin_z]\n9\thelm_x\n");
  v->read_parts_cfg();
  const frame* helm = v->part_frames[22];
  ASSERT_NE(helm, nullptr);
  EXPECT_FLOAT_EQ(helm->local.m[3][0], 1);  // the key without brackets matched nothing
  EXPECT_FLOAT_EQ(helm->local.m[3][2], 3);
  // Row 2 of the matrix is the part's forward axis. The direction dx = 1, dz = 0 turns it to +x,
  // so its x component is 1; the tolerance allows for rounding in the rotation.
  EXPECT_NEAR(helm->local.m[2][0], 1, 1e-6f);  // facing +x
  const frame* helm2 = v->part_frames[23];
  ASSERT_NE(helm2, nullptr);
  EXPECT_FLOAT_EQ(helm2->local.m[3][0], -1);
  // helm2 has no direction keys of its own and takes over that of the first helm, but not its
  // position.
  EXPECT_NEAR(helm2->local.m[2][0], 1, 1e-6f);  // the first helm's direction
  ASSERT_NE(v->part_frames[6], nullptr);
  EXPECT_FLOAT_EQ(v->part_frames[6]->local.m[3][2], 4);
  EXPECT_FLOAT_EQ(v->part_frames[0]->local.m[3][1], 5);
  EXPECT_FLOAT_EQ(v->part_frames[70]->local.m[3][1], 6);
  EXPECT_FLOAT_EQ(v->part_frames[125]->local.m[3][2], 7);
  // `part_rest` must be stored after the part is moved and turned. A copy taken earlier would lack
  // the placement, and all 16 elements are compared to catch that.
  for (int slot : {22, 23, 6, 0, 70, 125})
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(v->part_rest[slot].m[r][c], v->part_frames[slot]->local.m[r][c]);
}

TEST_F(PartsFile, AttachedPropellersFollowTheirRudders) {
  model_file("prop.x");
  model_file("prop2.x");
  model_file("rudder2.x");
  // attach_props is cut to a whole number, so 1.9 means 1 and the 0.9 further down means 0. With
  // it on, the propellers go by side, the first to 24 on the left; without it an unplaced prop.x
  // would take 25.
  file("parts.cfg", "1.9\t[attach_props]\n0.5\t[prop_y]\n3\t[rudder2_z]\n-0.5\t[prop2_z]\n");
  v->read_parts_cfg();
  EXPECT_EQ(v->attach_props, 1);
  // Propeller 1 on the left side, with no rudder 1: a child of the model.
  ASSERT_NE(v->part_frames[24], nullptr);
  EXPECT_EQ(v->part_frames[24]->parent, v->model);
  // Propeller 2 on the right, on rudder 2: its place is added to the rudder's.
  ASSERT_NE(v->part_frames[25], nullptr);
  EXPECT_EQ(v->part_frames[25]->parent, v->part_frames[5]);
  // The rudder stands at z = 3 and the propeller's own -0.5 is added: 3 - 0.5 = 2.5. As a child
  // frame it would otherwise count its position from the rudder.
  EXPECT_FLOAT_EQ(v->part_frames[25]->get_z(), 2.5f);

  fresh_vehicle();
  file("parts.cfg", "0.9\t[attach_props]\n");
  // Preset to 1 so that the 0 below must come from the file and not from the default.
  v->attach_props = 1;
  v->read_parts_cfg();
  EXPECT_EQ(v->attach_props, 0);
}

TEST_F(PartsFile, SailFamiliesShareTheirPlacement) {
  for (const char* f : {"sailb.x", "sailbf.x", "sails2l.x", "sailb3r.x"}) model_file(f);
  // One key serves several models of a family: sailb.x and sailbf.x both get y = 2 from [sailb_y],
  // and sails2l.x gets its 3 from [sails2_y] without a key of its own.
  file("parts.cfg", "2\t[sailb_y]\n3\t[sails2_y]\n4\t[sailb3_y]\n");
  v->read_parts_cfg();
  const struct {
    int slot;
    float y;
  } cases[] = {{101, 2}, {110, 2}, {117, 3}, {109, 4}};
  for (const auto& c : cases) {
    ASSERT_NE(v->part_frames[c.slot], nullptr) << c.slot;
    EXPECT_FLOAT_EQ(v->part_frames[c.slot]->local.m[3][1], c.y) << c.slot;
  }
}

TEST_F(PartsFile, AModelPresentOnlyInItsScrambledFormIsLoaded) {
  const std::string plain = box_model({-1, -1, -1}, {1, 1, 1});
  // No radar.x is written, so the loader has to fall back to the .xx file and unscramble it. The
  // box reaching x = 1 shows that the content was really decoded, not just that a frame was made.
  file("radar.xx", file_util::scramble(plain));
  file("parts.cfg", "");
  v->read_parts_cfg();
  ASSERT_NE(v->part_frames[69], nullptr);
  EXPECT_FLOAT_EQ(v->part_frames[69]->box_max.x, 1);
}

TEST_F(PartsFile, FreePropellerSlotsAnswerNoneWhenAllFourAreTaken) {
  // Stands in for a loaded part; the slot search needs no more than a filled pointer.
  frame dummy;
  vehicle& r = *v;
  EXPECT_EQ(r.free_prop_slot_at(0), 25);
  EXPECT_EQ(r.free_prop_slot_at(-1), 24);
  EXPECT_EQ(r.free_prop_slot_on_side(true), 24);
  EXPECT_EQ(r.free_prop_slot_on_side(false), 25);
  // With 25 taken, the middle moves to 24 while the right side goes on to 27, so the order of
  // search depends on the position.
  r.part_frames[25] = &dummy;
  EXPECT_EQ(r.free_prop_slot_at(0), 24);
  EXPECT_EQ(r.free_prop_slot_at(1), 27);
  r.part_frames[24] = r.part_frames[26] = &dummy;
  // A side that is full borrows from the other one: with 24 and 26 taken, a left propeller gets
  // 27. -1 is the answer once none of the four is free.
  EXPECT_EQ(r.free_prop_slot_at(-1), 27);
  EXPECT_EQ(r.free_prop_slot_on_side(true), 27);
  r.part_frames[27] = &dummy;
  EXPECT_EQ(r.free_prop_slot_at(-1), -1);
  EXPECT_EQ(r.free_prop_slot_on_side(false), -1);
  // A fifth propeller is not placed in another part's slot.
  model_file("prop.x");
  file("parts.cfg", "");
  r.read_parts_cfg();
  // The answer -1 must be checked before it is used as an index, and it must not lead to slot 0,
  // where the elevator belongs.
  EXPECT_EQ(r.part_frames[0], nullptr);
  // `dummy` lives on this function's stack. Its pointers are removed before the test ends, because
  // the vehicle outlives it.
  for (int s : {24, 25, 26, 27}) r.part_frames[s] = nullptr;
}

// ---- land vehicles

std::string wheel_record(float x, float y, float z, int steered) {
  return std::to_string(x) + " [x]\n" + std::to_string(y) + " [y]\n" + std::to_string(z) + " [z]\n" +
         std::to_string(steered) + " [steer]\n";
}

TEST_F(PartsFile, TheWheelCountIsTruncatedAndBounded) {
  // Nine models and, below, twelve records are on offer, so neither runs out before the eight
  // wheel slots do. "12" therefore gives 8 and "2.7" gives 2.
  for (int i = 1; i <= 9; ++i) model_file("wheel" + std::to_string(i) + ".x");
  const struct {
    const char* count;
    int wheels;
  } cases[] = {{"12", 8}, {"2.7", 2}, {"0", 0}, {"-3", 0}};
  for (const auto& c : cases) {
    fresh_vehicle();
    std::string text = std::string(c.count) + " [n_wheels]\n";
    for (int i = 0; i < 12; ++i) text += wheel_record(static_cast<float>(i), 0, 0, 0);
    text += "5 [x_st]\n";
    file("parts.cfg", text);
    v->read_steering_wheels();
    int placed = 0;
    for (int s = 93; s <= 100; ++s) placed += v->part_frames[s] != nullptr;
    EXPECT_EQ(placed, c.wheels) << c.count;
    if (c.wheels > 0) {
      EXPECT_FLOAT_EQ(v->part_frames[93]->local.m[3][0], 0) << c.count;
    }
  }
}

TEST_F(PartsFile, WheelsFoundFillTheSlotsInTheOrderLoaded) {
  model_file("wheel1.x");
  model_file("wheel3.x");
  file("parts.cfg",
       "3 [n_wheels]\n" + wheel_record(1, 0, 2, 0) + wheel_record(-1, 0, 2, 0) + wheel_record(1, 0, -2, 0));
  v->read_steering_wheels();
  ASSERT_NE(v->part_frames[93], nullptr);
  ASSERT_NE(v->part_frames[94], nullptr);
  EXPECT_EQ(v->part_frames[95], nullptr);
  // Slots are filled without gaps, but the record stays tied to the model's number. wheel2.x is
  // missing, so wheel3.x moves up to slot 94 and still takes the third record, with z = -2.
  EXPECT_FLOAT_EQ(v->part_frames[94]->local.m[3][2], -2);
}

TEST_F(PartsFile, SteeredWheelsHangOnPivotsAndTheLastOfEachKindSetsTheGear) {
  // The box is lopsided in x on purpose. Its middle, (-0.1 + 0.3) / 2 = 0.1, is what gets added to
  // the main gear's x further down; a symmetrical box would hide that.
  for (int i = 1; i <= 4; ++i)
    model_file("wheel" + std::to_string(i) + ".x", {-0.1f, -0.3f, -0.3f}, {0.3f, 0.3f, 0.3f});
  model_file("stwheel.x");
  file("parts.cfg", "0.3 [x_st]\n1 [y_st]\n0.5 [z_st]\n"
                    "4 [n_wheels]\n" +
                        wheel_record(-0.8f, 0.2f, 1.5f, 1) + wheel_record(0.8f, 0.25f, 1.6f, 1) +
                        wheel_record(-0.8f, 0.2f, -1.5f, 0) + wheel_record(0.9f, 0.35f, -1.4f, 0));
  v->read_steering_wheels();
  ASSERT_NE(v->part_frames[89], nullptr);
  ASSERT_NE(v->part_frames[90], nullptr);
  // Pivots exist for steered wheels alone. Wheels 1 and 2 use 89 and 90, while the unsteered third
  // hangs directly on the model.
  EXPECT_EQ(v->part_frames[91], nullptr);
  for (int s = 93; s <= 96; ++s) ASSERT_NE(v->part_frames[s], nullptr) << s;
  EXPECT_EQ(v->part_frames[93]->parent, v->part_frames[89]);
  EXPECT_EQ(v->part_frames[94]->parent, v->part_frames[90]);
  EXPECT_EQ(v->part_frames[95]->parent, v->model);
  // The pivot carries the wheel's position, so that turning it steers the wheel on the spot.
  EXPECT_FLOAT_EQ(v->part_frames[90]->local.m[3][2], 1.6f);
  EXPECT_NEAR(v->part_frames[95]->local.m[2][0], 1, 1e-6f);  // wheels face +x
  // The gear's y is the lowest point of the wheel, its centre plus the box's lower bound of -0.3.
  // 0.25 and 1.6 belong to the second steered wheel, which shows that a later wheel replaces the
  // values of an earlier one.
  EXPECT_FLOAT_EQ(v->nose_gear_y, 0.25f - 0.3f);
  EXPECT_FLOAT_EQ(v->nose_gear_z, 1.6f);
  // From the last unsteered wheel: 0.9 + 0.1 = 1 for x and 0.35 - 0.3 = 0.05 for y.
  EXPECT_FLOAT_EQ(v->main_gear_x, 0.9f + 0.1f);
  EXPECT_FLOAT_EQ(v->main_gear_y, 0.35f - 0.3f);
  EXPECT_FLOAT_EQ(v->main_gear_z, -1.4f);
  ASSERT_NE(v->part_frames[22], nullptr);
  EXPECT_FLOAT_EQ(v->part_frames[22]->local.m[3][1], 1);
  EXPECT_NEAR(v->part_frames[22]->local.m[2][2], 1, 1e-6f);  // no direction: +z
}

TEST_F(PartsFile, GearValuesAreScaledOnce) {
  model_file("wheel1.x", {-0.1f, -0.4f, -0.4f}, {0.1f, 0.4f, 0.4f});
  file("vehicle.cfg", "auto [type]\n0.5 [scale_factor]\n-2 [nose_gear_y]\n4 [nose_gear_z]\n");
  file("parts.cfg", "1 [n_wheels]\n" + wheel_record(2, 0.4f, -2, 0));
  // Must come before the wheels, since it supplies the scale factor of 0.5 they are multiplied by.
  ASSERT_TRUE(v->read_vehicle_cfg());
  v->read_steering_wheels();
  // x is 2 x 0.5 = 1, y is (0.4 - 0.4) x 0.5 = 0 and z is -2 x 0.5 = -1. The single wheel is not
  // steered, so it leaves the nose values alone; scaling those again would turn -1 into -0.5.
  EXPECT_FLOAT_EQ(v->main_gear_x, 1);
  EXPECT_FLOAT_EQ(v->main_gear_y, 0);
  EXPECT_FLOAT_EQ(v->main_gear_z, -1);
  // The nose values of vehicle.cfg were scaled on reading, once.
  EXPECT_FLOAT_EQ(v->nose_gear_y, -1);
  EXPECT_FLOAT_EQ(v->nose_gear_z, 2);
}

TEST_F(PartsFile, ANonNumberInAWheelRecordEndsTheReading) {
  model_file("wheel1.x");
  model_file("wheel2.x");
  // "wide" spoils the y of the second record. The x of 3 read before it is kept, y stays 0 and the
  // wheel is still placed, but reading stops there, so the steering wheel stays at x = 0 instead
  // of 7.
  file("parts.cfg", "2 [n_wheels]\n" + wheel_record(1, 0, 2, 0) + "3 [x]\nwide [y]\n0 [z]\n0 [steer]\n7 [x_st]\n");
  model_file("stwheel.x");
  v->read_steering_wheels();
  ASSERT_NE(v->part_frames[93], nullptr);
  ASSERT_NE(v->part_frames[94], nullptr);
  EXPECT_FLOAT_EQ(v->part_frames[94]->local.m[3][0], 3);
  EXPECT_FLOAT_EQ(v->part_frames[94]->local.m[3][1], 0);
  EXPECT_FLOAT_EQ(v->part_frames[22]->local.m[3][0], 0);  // the key after it is not read
  EXPECT_TRUE(logged("wheel record 2 holds something that is no usable number")) << g_app.log_text;
}

TEST_F(PartsFile, HostileTokensSpoilOnlyTheirPair) {
  model_file("wheel.x");
  const struct {
    const char* what;
    std::string pair;
    const char* log;
  } cases[] = {
      {"a long word", std::string(200, '9') + "\t[helm_y]", "a word longer than 119 characters"},
      {"not a number", "nan [helm_y]", "[helm_y] is no usable number"},
      {"endless", "inf [helm_y]", "[helm_y] is no usable number"},
      {"absurd", "1e30 [helm_y]", "[helm_y] 1e+30 lies outside"},
      {"binary", std::string("\x01\xff [helm_y]"), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_vehicle();
    g_app.log_text.clear();
    // The spoiled pair stands between two good ones. helm_x = 2 and helm_z = 3 must both arrive,
    // which shows that the reader skips a bad value with its key and stays in step; y keeps its 0.
    file("parts.cfg", "2 [helm_x]\n" + c.pair + "\n3 [helm_z]\n");
    v->read_parts_cfg();
    ASSERT_NE(v->part_frames[22], nullptr);
    EXPECT_FLOAT_EQ(v->part_frames[22]->local.m[3][0], 2);
    EXPECT_FLOAT_EQ(v->part_frames[22]->local.m[3][1], 0);
    EXPECT_FLOAT_EQ(v->part_frames[22]->local.m[3][2], 3);
    EXPECT_NE(g_app.log_text.find(c.log), std::string::npos) << g_app.log_text;
  }
}

}  // namespace
