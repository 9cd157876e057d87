// Sails: the automatic trim to the apparent wind (dead ahead, a sheet on the wrong side, the
// spinnaker's cone), the corrections while the user holds or drags a sheet, the limits, the drive
// shares and the luffing sound; which sail parts show and what the sail elements take; the sail
// parts posed at a tick and swung across with one sound per crossing; the spinnaker switch.
#include <gtest/gtest.h>

#include <cmath>

#include "scene_graph/frame.h"
#include "support/part_model.h"
#include "support/vehicle_state_fixture.h"
#include "vehicle/draw/part_slots.h"
#include "vehicle/physics/element.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr int sail_sound = 8, luff_sound = 23;

// A sloop: every sail slot and the spinnaker filled, sails set, frames at the origin; the world
// clock's frame is 20 ms (a trim lag of 0.1 per frame).
class Sails : public vehicle_state_test {
 protected:
  void SetUp() override {
    vehicle_state_test::SetUp();
    saved_frame_ = g_scene_proxie.frame_seconds;
    saved_now_ = g_scene_proxie.now_ms;
    g_scene_proxie.frame_seconds = 0.02f;
    v = vehicle_with_model(vehicle_type::boat);
    for (int s = 101; s <= 125; ++s) v->part_frames[s] = add_part(v->model, "sail");
    v->init_part_frames();
    v->almin_sailb = 0.1f, v->almax_sailb = 1.2f;
    v->almin_sails = 0.15f, v->almax_sails = 1.3f;
    for (int slot : {sail_sound, luff_sound}) give_sound(slot);
  }
  void TearDown() override {
    g_scene_proxie.frame_seconds = saved_frame_;
    g_scene_proxie.now_ms = saved_now_;
    vehicle_state_test::TearDown();
  }
  bool shown(int slot) const { return v->part_frames[slot]->enabled; }
  void trim(bool automatic, int frames = 1) {
    for (int i = 0; i < frames; ++i) v->trim_sails(automatic);
  }

 private:
  float saved_frame_ = 0;
  std::int32_t saved_now_ = 0;
};

TEST_F(Sails, AutomaticTrimEasesTheSheetsToTheWindOnItsLeeSide) {
  // Dead ahead: the target is 0, the sheets relax and are held at their smallest angles on the
  // side they were.
  v->wind_angle = 0.1f;
  v->main_sail_angle = 0.5f;
  v->jib_angle = -0.4f;
  trim(true);
  EXPECT_FLOAT_EQ(v->main_sail_angle, 0.45f);
  trim(true, 200);
  EXPECT_FLOAT_EQ(v->main_sail_angle, 0.1f);
  EXPECT_FLOAT_EQ(v->jib_angle, -0.15f);

  // The wind on the other side: a sheet on the wrong side flips at once, then eases.
  v->wind_angle = 1.0f;  // target -0.8
  v->main_sail_angle = 0.5f;
  v->jib_angle = -0.5f;
  trim(true);
  EXPECT_FLOAT_EQ(v->main_sail_angle, -0.53f);
  EXPECT_FLOAT_EQ(v->jib_angle, -0.53f);
  // Aft of the beam the sheets go no farther than a right angle, then the limit.
  v->wind_angle = -3.0f;
  trim(true, 300);
  EXPECT_FLOAT_EQ(v->main_sail_angle, 1.2f);
  EXPECT_FLOAT_EQ(v->jib_angle, 1.3f);
}

TEST_F(Sails, TheSpinnakerFliesWithinTheConeAstern) {
  v->wind_angle = 3.0f;  // cos -0.99
  trim(true);
  EXPECT_EQ(v->spinnaker, 1);
  EXPECT_TRUE(shown(125));
  EXPECT_EQ(v->jib_sail, 0) << "the jib is struck";
  EXPECT_EQ(starts(sail_sound), 1);
  trim(true);
  EXPECT_EQ(starts(sail_sound), 0) << "no switch while it flies";
  v->wind_angle = -2.4f;  // cos -0.74
  trim(true);
  EXPECT_EQ(v->spinnaker, 0);
  EXPECT_FALSE(shown(125));
  EXPECT_EQ(v->jib_sail, 1);
  EXPECT_EQ(starts(sail_sound), 1);
  // Without the part nothing switches.
  v->part_frames[125] = nullptr;
  v->wind_angle = 3.0f;
  trim(true);
  EXPECT_EQ(v->spinnaker, 0);
  EXPECT_EQ(starts(sail_sound), 0);
}

TEST_F(Sails, HeldSheetsAreCorrectedForwardOfTheBeamUnlessDragged) {
  struct held_case {
    const char* name;
    bool automatic;
    int selected;
    float wind, main, jib;
    float want_main, want_jib;
  };
  const held_case cases[] = {
      {"eased beyond the wind: centred, then the smallest angle", false, 0, 0.5f, 0.8f, -0.9f, 0.1f, 0.15f},
      {"sheeted to windward: the same", false, 0, 0.5f, 0.3f, 0.3f, 0.1f, 0.15f},
      {"on the lee side within the wind: kept", false, 0, 0.5f, -0.4f, -0.3f, -0.4f, -0.3f},
      {"abaft the beam: kept", false, 0, 2.0f, 0.3f, 1.0f, 0.3f, 1.0f},
      {"dragging the main sail stops the automatic trim; the jib is still corrected", true, 31, 0.5f, 0.8f, 0.9f,
       0.8f, 0.15f},
      {"dragging the jib", true, 32, 0.5f, 0.8f, 0.9f, 0.1f, 0.9f},
  };
  for (const held_case& c : cases) {
    SCOPED_TRACE(c.name);
    v->selected_control = c.selected;
    v->wind_angle = c.wind;
    v->main_sail_angle = c.main;
    v->jib_angle = c.jib;
    trim(c.automatic);
    EXPECT_FLOAT_EQ(v->main_sail_angle, c.want_main);
    EXPECT_FLOAT_EQ(v->jib_angle, c.want_jib);
  }
}

TEST_F(Sails, TheSpinnakerAngleDriveSharesAndLuffing) {
  v->wind_angle = 0.1f;
  v->spin_angle = 0;
  element main, jib;
  main.force = {3, 0, 4};
  jib.force = {0, 0.5f, 0};
  v->main_sail_element = &main;
  v->jib_element = &jib;
  v->airspeed = 6;
  trim(false);
  EXPECT_NEAR(v->spin_angle, 0.1f * wrap_angle(pi - 0.1f), 1e-6f);
  EXPECT_FLOAT_EQ(v->main_sail_drive, 0.8f);  // along the heading, of the whole force
  EXPECT_FLOAT_EQ(v->jib_drive, 0);
  EXPECT_EQ(starts(luff_sound), 1);
  v->wind_angle = 0.25f;
  trim(false);
  EXPECT_EQ(starts(luff_sound), 0);
  v->wind_angle = 0.1f;
  v->airspeed = 5;
  trim(false);
  EXPECT_EQ(starts(luff_sound), 0);
  v->main_sail_element = v->jib_element = nullptr;
}

TEST_F(Sails, TheSetFractionsChooseThePartsAndFeedTheElements) {
  // Main sail set with its sheet to the left of the wind; jib furled.
  v->wind_angle = 0;
  v->main_sail = 0.7f;
  v->main_sail_angle = -0.5f;  // side 1
  v->jib_sail = 0;
  v->spinnaker = 1;
  element hull, main, jib, spin;
  hull.control = control_code::hull;
  main.control = control_code::main;
  jib.control = control_code::jib;
  spin.control = control_code::spin;
  spin.enabled = false;
  element* list[] = {&hull, &main, &jib, &spin};
  for (int i = 0; i < 4; ++i) v->elements[i] = list[i];
  v->element_count = 4;
  v->update_sails();
  EXPECT_FLOAT_EQ(main.lift_factor, 0.7f);
  EXPECT_FLOAT_EQ(jib.lift_factor, 0);
  EXPECT_TRUE(spin.enabled);
  EXPECT_FLOAT_EQ(hull.lift_factor, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(shown(101 + i));
    EXPECT_TRUE(shown(104 + i));
    EXPECT_FALSE(shown(107 + i));
    EXPECT_FALSE(shown(110 + i));
    for (int s : {113, 116, 119}) EXPECT_FALSE(shown(s + i));
    EXPECT_TRUE(shown(122 + i));
  }
  // An empty list: the standard sail elements take them.
  v->element_count = 0;
  for (element*& e : v->elements) e = nullptr;
  v->main_sail_element = &main;
  v->jib_element = &jib;
  v->spinnaker_element = &spin;
  v->main_sail = 0;
  v->jib_sail = 0.4f;
  v->spinnaker = 0;
  v->update_sails();
  EXPECT_FLOAT_EQ(main.lift_factor, 0);
  EXPECT_FLOAT_EQ(jib.lift_factor, 0.4f);
  EXPECT_FALSE(spin.enabled);
  EXPECT_TRUE(shown(110));
  EXPECT_FALSE(shown(101));
  EXPECT_FALSE(shown(104));
  v->main_sail_element = v->jib_element = v->spinnaker_element = nullptr;
  // A vehicle without sails is left alone.
  v->has_sails = 0;
  v->main_sail = 1;
  v->update_sails();
  EXPECT_FALSE(shown(101));
}

TEST_F(Sails, ATickPosesTheSailsAndACrossingPlaysTheSailSoundOnce) {
  v->wind_angle = 0;
  v->main_sail = 0.6f;
  v->jib_sail = 0.8f;
  v->main_sail_angle = 0.5f;  // side 0 (the side byte's start): no sound
  v->jib_angle = 0.5f;
  v->spin_angle = 0.3f;
  v->animate_sails();
  EXPECT_EQ(starts(sail_sound), 0);
  EXPECT_TRUE(shown(107));
  EXPECT_FALSE(shown(104));
  EXPECT_FALSE(shown(125)) << "the spinnaker is not set";
  const mat4 main_pose = mat4::scaling(1, 0.6f, 1) * mat4::rotation_y(0.5f);
  const mat4 jib_pose = mat4::scaling(1, 1, 0.8f) * mat4::rotation_y(0.5f);
  for (int s = 101; s <= 109; ++s)
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(v->part_frames[s]->local.data()[e], main_pose.data()[e], 1e-6f) << s;
  for (int s = 113; s <= 121; ++s)
    for (int e = 0; e < 16; ++e) EXPECT_NEAR(v->part_frames[s]->local.data()[e], jib_pose.data()[e], 1e-6f) << s;
  EXPECT_NEAR(v->part_frames[125]->local.m[0][0], std::cos(0.3f), 1e-6f);

  // The main sail goes across: one sound at the tick that sees it, none after.
  v->main_sail_angle = -0.5f;
  v->animate_sails();
  EXPECT_EQ(starts(sail_sound), 1);
  EXPECT_TRUE(shown(104));
  EXPECT_FALSE(shown(107));
  v->animate_sails();
  EXPECT_EQ(starts(sail_sound), 0);

  // A furled sail keeps its parts' last matrices.
  v->main_sail = 0;
  v->main_sail_angle = 0.9f;
  v->animate_sails();
  EXPECT_NEAR(v->part_frames[101]->local.m[0][0], std::cos(-0.5f), 1e-6f);
  EXPECT_EQ(starts(sail_sound), 0);

  // The animation's tick runs the sail step.
  g_scene_proxie.now_ms = v->anim_clock + 1000;
  v->main_sail = 1;
  v->animate_parts();
  EXPECT_EQ(starts(sail_sound), 1);
}

TEST_F(Sails, TheSpinnakerSwitchAppliesTheFlag) {
  v->spin_angle = 0.4f;
  v->spinnaker = 1;
  v->toggle_spinnaker();
  EXPECT_TRUE(shown(125));
  EXPECT_NEAR(v->part_frames[125]->local.m[0][0], std::cos(0.4f), 1e-6f);
  EXPECT_EQ(v->jib_sail, 0);
  EXPECT_FALSE(shown(113)) << "the struck jib's parts hide";
  EXPECT_EQ(starts(sail_sound), 1);
  v->spinnaker = 0;
  v->toggle_spinnaker();
  EXPECT_FALSE(shown(125));
  EXPECT_EQ(v->jib_sail, 1);
  EXPECT_TRUE(shown(113));
}

}  // namespace
