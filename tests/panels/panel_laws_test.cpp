// The needle laws of the analog and switch instruments, and the panel's paced update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "panels/bare_panel.h"
#include "platform/math.h"
#include "world/scene_proxie.h"

namespace {

namespace s = panel_slot;

// Sets inputs on bare instruments and checks the reading, the angle and the motion their needles
// end up with. The table test adds one instrument per row, runs update and passes the needle to
// check_motion, which compares its frame with the motion named here. Later tests cover inputs from
// the world, filtered needles, switches, noise and unbound values, and the pacing tests go through
// the panel's frame_move instead of update. Inputs must be set before the update that reads them,
// and the fixture restores the world's clock, frame time and time of day.
enum class motion { roll, pitch, yaw, slide_y, slide_z, placed_y, shown, hidden, none };

struct law_case {
  const char* what;
  int type;
  int needle;  // the needle checked; the instrument has one more
  void (*set)(bound_values&);
  // Lowest value, highest value, then the angles at those two: speed_dial takes 0..100 to 0..-4.7,
  // so 50 gives -2.35.
  calibration cal;
  float value, angle;
  motion move;
  bool marine = false;
};

constexpr calibration unit{0, 1, 0, 1};
constexpr calibration speed_dial{0, 100, 0, -4.7f};
// Not 1, so that a scaled slide differs from a plain placement: flaps at 0.5 move y by 2 * 0.5 =
// 1, the sail force needle at 0.5 moves y by 0.5.
constexpr float slide_scale = 2;

class PanelLaws : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_now_ = g_scene_proxie.now_ms;
    saved_seconds_ = g_scene_proxie.frame_seconds.load();
    saved_time_of_day_ = g_scene_proxie.time_of_day;
  }
  void TearDown() override {
    g_scene_proxie.now_ms = saved_now_;
    g_scene_proxie.frame_seconds = saved_seconds_;
    g_scene_proxie.time_of_day = saved_time_of_day_;
  }
  std::int32_t saved_now_ = 0;
  float saved_seconds_ = 0;
  float saved_time_of_day_ = 0;
};

// Builds the expected matrix from the needle's rest place and its own computed angle, so it proves
// the axis and the sign but not the amount; callers check the angle first. After the position,
// oriented takes yaw, pitch and roll in that order. For a lamp the enabled flag is checked and the
// matrix is not.
void check_motion(const needle& n, motion move, const char* what) {
  SCOPED_TRACE(what);
  const mat4& m = n.needle_frame->local;
  switch (move) {
    case motion::roll: expect_matrix_near(m, oriented(n.x, n.y, n.z, 0, 0, n.angle)); break;
    case motion::pitch: expect_matrix_near(m, oriented(n.x, n.y, n.z, 0, n.angle, 0)); break;
    case motion::yaw: expect_matrix_near(m, oriented(n.x, n.y, n.z, n.angle, 0, 0)); break;
    case motion::slide_y: expect_matrix_near(m, oriented(n.x, n.y + slide_scale * n.angle, n.z, 0, 0, 0)); break;
    case motion::slide_z: expect_matrix_near(m, oriented(n.x, n.y, n.z + slide_scale * n.angle, 0, 0, 0)); break;
    case motion::placed_y: expect_matrix_near(m, oriented(n.x, n.y + n.angle, n.z, 0, 0, 0)); break;
    case motion::shown: EXPECT_TRUE(n.needle_frame->enabled); break;
    case motion::hidden: EXPECT_FALSE(n.needle_frame->enabled); break;
    case motion::none: expect_matrix_near(m, oriented(n.x, n.y, n.z, 0, 0, 0)); break;
  }
}

TEST_F(PanelLaws, EachTypeTurnsItsBoundValueIntoAValueAnAngleAndAMotion) {
  // Some rows pick inputs that tell two rules apart. The animation lever gets 12 on a 0..20 range,
  // which the calibration would let through, so the 10 comes from the law, and 10 / 20 * 2 gives
  // angle 1. With the empty range of winchb the gain of 1 gives (3 - 1) * 1 + 0 = 2, and the
  // reading 3 is not held.
  const law_case cases[] = {
      {"speed mid scale", 8, 0, [](bound_values& v) { v.set(s::speed, 50); }, speed_dial, 50, -2.35f, motion::roll},
      {"speed stops at full scale", 8, 0, [](bound_values& v) { v.set(s::speed, 150); }, speed_dial, 100, -4.7f,
       motion::roll},
      {"alt turns on past full scale", 10, 0, [](bound_values& v) { v.set(s::altitude, 1500); }, {0, 1000, 0, 6},
       1500, 9, motion::roll},
      {"rpm lamp lit under half throttle", 1, 1, [](bound_values& v) { v.set(s::throttle, 0.3f); }, unit, 0, 0,
       motion::shown},
      {"rpm lamp out at half throttle", 1, 1, [](bound_values& v) { v.set(s::throttle, 0.5f); }, unit, 0, 0,
       motion::hidden},
      {"rpm_dual odd needle reads engine 2", 4, 1, [](bound_values& v) { v.set(s::engine2_rpm, 0.25f); }, unit,
       0.25f, 0.25f, motion::roll},
      {"rpm_rel", 5, 0,
       [](bound_values& v) {
         v.set(s::throttle, 0.75f);
         v.set(s::engine_rpm, 0.8f);
       },
       unit, 0.4f, 0.4f, motion::roll},
      {"hcomp pointer without waypoint", 12, 1, [](bound_values& v) { v.set(s::heading, 1); }, unit, 0, 0,
       motion::roll},
      {"hcomp pointer to the waypoint", 12, 1,
       [](bound_values& v) {
         v.set(s::heading, 1);
         v.set(s::waypoint_bearing, 0.4f);
         // With a target waypoint the pointer reads heading minus bearing, 1 - 0.4 = 0.6; the row
         // above sets just the heading and expects 0.
         v.set(s::target_waypoint, 3);
       },
       unit, 0.6f, 0.6f, motion::roll},
      {"comp card", 13, 0, [](bound_values& v) { v.set(s::heading, 0.5f); }, unit, 0.5f, 0.5f, motion::yaw},
      {"car_gear parked", 36, 0,
       [](bound_values& v) {
         // Both inputs are set to show that the brake wins: 1 with the brake, 0 for reverse alone,
         // -1 for neither. The calibration halves these to 0.5, 0 and -0.5.
         v.set(s::parking_brake, true);
         v.set(s::engine_reverse, true);
       },
       {-1, 1, -0.5f, 0.5f}, 1, 0.5f, motion::pitch},
      {"car_gear reverse", 36, 0, [](bound_values& v) { v.set(s::engine_reverse, true); }, {-1, 1, -0.5f, 0.5f}, 0,
       0, motion::pitch},
      {"car_gear forward", 36, 0, [](bound_values&) {}, {-1, 1, -0.5f, 0.5f}, -1, -0.5f, motion::pitch},
      {"flaps indicator slides", 30, 1, [](bound_values& v) { v.set(s::flaps_position, 0.5f); }, unit, 0.5f, 0.5f,
       motion::slide_y},
      {"pthrot slides", 40, 0, [](bound_values& v) { v.set(s::throttle, 0.25f); }, unit, 0.25f, 0.25f,
       motion::slide_z},
      {"gear lever held to 10 then the range", 33, 0, [](bound_values& v) { v.set(s::gear_position, 20); },
       {0, 10, 0, 1}, 10, 1, motion::pitch},
      {"gear lamp out while retracted", 33, 1, [](bound_values& v) { v.set(s::gear_position, 6); }, unit, 0, 0,
       motion::hidden},
      {"throt reverse lever", 41, 1, [](bound_values& v) { v.set(s::engine_reverse, true); }, unit, 1, 1,
       motion::pitch},
      {"throt marine: every needle the throttle", 41, 1,
       [](bound_values& v) {
         // A marine needle must ignore this flag: the row above reads 1 from it on the same
         // needle, while here the throttle's 0.7 is due.
         v.set(s::engine_reverse, true);
         v.set(s::throttle, 0.7f);
       },
       unit, 0.7f, 0.7f, motion::pitch, true},
      {"azipod turns against the angle", 44, 0, [](bound_values& v) { v.set(s::azipod1_angle, 0.5f); },
       {-1, 1, -1, 1}, -0.5f, -0.5f, motion::roll},
      {"dive lamp of flooding", 53, 1, [](bound_values& v) { v.set(s::ballast_flow, -0.2f); }, unit, 0, 0,
       motion::shown},
      {"dive lamp of blowing", 53, 2, [](bound_values& v) { v.set(s::ballast_flow, -0.2f); }, unit, 0, 0,
       motion::hidden},
      {"bow thruster", 60, 0, [](bound_values& v) { v.set(s::bow_thruster, -0.5f); }, {-1, 1, -1, 1}, -0.5f, -0.5f,
       motion::yaw},
      {"bow thruster lamp", 60, 1, [](bound_values& v) { v.set(s::bow_thruster, -0.5f); }, unit, 0, 0,
       motion::shown},
      {"sailb boom", 70, 0, [](bound_values& v) { v.set(s::main_sail_angle, 1); }, {0, 2 * pi, 0, 1},
       pi - 1, (pi - 1) / (2 * pi), motion::roll},
      {"sailb force held, then placed", 70, 2, [](bound_values& v) { v.set(s::main_sail_force, 2); },
       {0, 1, 0, 0.5f}, 1, 0.5f, motion::placed_y},
      // An empty value range takes gain 1 instead of dividing by zero.
      {"winchb with an empty range", 73, 0, [](bound_values& v) { v.set(s::main_sail_angle, 3); }, {1, 1, 0, 2}, 3,
       2, motion::yaw},
      {"engine switch lever tips", 80, 0, [](bound_values& v) { v.set(s::engine_running, true); }, unit, 1, 1,
       motion::pitch},
      {"anchor lamp", 87, 1, [](bound_values& v) { v.set(s::cable_attached, true); }, unit, 0, 0, motion::shown},
      {"stall: every needle a lamp", 84, 0, [](bound_values&) {}, unit, 0, 0, motion::hidden},
      {"animation lever held to 10", 89, 0, [](bound_values& v) { v.set(s::animation_position, 12); },
       {0, 20, 0, 2}, 10, 1, motion::pitch},
      {"animation lamp", 89, 1, [](bound_values& v) { v.set(s::animation_position, 4); }, unit, 0, 0,
       motion::shown},
      {"no law for type 38", 38, 0, [](bound_values& v) { v.set(s::speed, 5); }, unit, 0, 0, motion::none},
      {"no law for a readout", 101, 0, [](bound_values& v) { v.set(s::speed, 5); }, unit, 0, 0, motion::none},
  };
  for (const law_case& c : cases) {
    SCOPED_TRACE(c.what);
    bare_panel b;
    instrument& in = b.add(c.type, c.needle + 1, c.cal, "gauge", c.marine);
    in.slide_scale = slide_scale;
    needle& n = *in.needles[c.needle];
    // Lamps start hidden or shown opposite to what the law should leave.
    n.needle_frame->enabled = c.move == motion::hidden;
    c.set(b.values);
    in.update();
    EXPECT_NEAR(n.value, c.value, 1e-5f);
    EXPECT_NEAR(n.angle, c.angle, 1e-5f);
    check_motion(n, c.move, c.what);
  }
}

// The time comes from g_scene_proxie, not from a bound slot. With 12 hours to a turn, 15 neither
// stops nor wraps the hand: 15 / 12 * 2 pi = 2.5 pi.
TEST_F(PanelLaws, TheClockReadsTheWorldsTimeOfDay) {
  bare_panel b;
  instrument& in = b.add(14, 1, {0, 12, 0, 2 * pi});
  g_scene_proxie.time_of_day = 15;
  in.update();
  EXPECT_FLOAT_EQ(in.needles[0]->value, 15);
  EXPECT_NEAR(in.needles[0]->angle, 2.5f * pi, 1e-5f);
}

// A filtered needle keeps its state in its own value, so the count of updates matters: from 0
// toward 1 it goes to 0.1, then 0.1 + 0.09 = 0.19, then 0.19 + 0.081 = 0.271.
TEST_F(PanelLaws, FilteredNeedlesFollowTheirInputStepByStep) {
  bare_panel b;
  instrument& rudder = b.add(19, 1, {-1, 1, -1, 1});
  b.values.set(s::stick_x, 1);
  // 10 % of the remaining difference per update.
  const float expected[] = {0.1f, 0.19f, 0.271f};
  for (float e : expected) {
    rudder.update();
    EXPECT_NEAR(rudder.needles[0]->value, e, 1e-5f);
  }

  // The manifold pressure decays at the frame's rate, however seldom the panel updates.
  instrument& manpr = b.add(50, 1, unit);
  g_scene_proxie.frame_seconds = 0.02f;
  b.values.set(s::engine_running, true);
  b.values.set(s::throttle, 1);
  manpr.update();
  EXPECT_NEAR(manpr.needles[0]->value, 0.02f, 1e-6f);
  // Writing the value restarts the filter from there. With the engine off it heads for 0 although
  // the throttle is still 1, so one frame of 0.02 s takes off 0.5 * 0.02 = 0.01.
  manpr.needles[0]->value = 0.5f;
  b.values.set(s::engine_running, false);
  manpr.update();
  EXPECT_NEAR(manpr.needles[0]->value, 0.49f, 1e-6f);
}

// The reading is the time left until horn_until_ms in seconds: 51000 - 50000 ms gives 1, and the
// raw -39 at 90000 has to be held at 0.
TEST_F(PanelLaws, TheHornReadsOneAtTheCommandAndZeroASecondLater) {
  bare_panel b;
  instrument& horn = b.add(64, 1, {0, 1, 0, 0.3f});
  g_scene_proxie.now_ms = 50000;
  b.values.set(s::horn_until_ms, 51000);
  horn.update();
  EXPECT_FLOAT_EQ(horn.needles[0]->value, 1);
  EXPECT_FLOAT_EQ(horn.needles[0]->angle, 0.3f);
  g_scene_proxie.now_ms = 51000;
  horn.update();
  EXPECT_FLOAT_EQ(horn.needles[0]->value, 0);
  g_scene_proxie.now_ms = 90000;  // long after: not below 0
  horn.update();
  EXPECT_FLOAT_EQ(horn.needles[0]->value, 0);
}

TEST_F(PanelLaws, ARotarySwitchTurnsItsLeverAndAPlainOneTipsIt) {
  bare_panel b;
  b.values.set(s::nav_lights, true);
  instrument& rotary = b.add(91, 2, unit, "rotary_nav_lights");
  instrument& plain = b.add(91, 2, unit, "nav_lights");
  // Both instruments have type 91 and differ in name alone. The flag must be right first, because
  // it decides the axis checked below: roll when set, pitch when clear.
  ASSERT_TRUE(rotary.is_switch);
  ASSERT_FALSE(plain.is_switch);
  rotary.update();
  plain.update();
  for (instrument* in : {&rotary, &plain}) {
    EXPECT_FLOAT_EQ(in->needles[0]->angle, 1);
    EXPECT_TRUE(in->needles[1]->needle_frame->enabled);
  }
  check_motion(*rotary.needles[0], motion::roll, "rotary");
  check_motion(*plain.needles[0], motion::pitch, "plain");
}

// The integer part is read as bits: map is bit 0, GPS bit 1, radar bit 2. So 6.7 becomes 6, binary
// 110, and lights GPS and radar. NaN and 1e30 fit no int, and converting them directly is
// undefined in C++, so they must count as no buttons.
TEST_F(PanelLaws, DisplayButtonsReadTheBitsOfTheIntegerPart) {
  struct button_case {
    float buttons;
    bool map, gps, radar;
  };
  const button_case cases[] = {
      {6.7f, false, true, true}, {5.0f, true, false, true}, {1.99f, true, false, false},
      {NAN, false, false, false}, {1e30f, false, false, false},
  };
  for (const button_case& c : cases) {
    SCOPED_TRACE(c.buttons);
    bare_panel b;
    b.values.set(s::display_buttons, c.buttons);
    instrument* buttons[] = {&b.add(93, 2), &b.add(94, 2), &b.add(95, 2)};
    const bool lit[] = {c.map, c.gps, c.radar};
    for (int i = 0; i < 3; ++i) {
      // Starting from the opposite state makes an update that leaves the lamp alone fail.
      buttons[i]->needles[1]->needle_frame->enabled = !lit[i];
      buttons[i]->update();
      EXPECT_EQ(buttons[i]->needles[1]->needle_frame->enabled, lit[i]) << "button " << 93 + i;
      EXPECT_FLOAT_EQ(buttons[i]->needles[0]->value, lit[i] ? 1 : 0);
    }
  }
}

TEST_F(PanelLaws, TheWindStringFluttersWithinItsNoise) {
  bare_panel b;
  // This type takes the first and third calibration numbers as offsets, not as a range: 0.1 is
  // added to the sideslip for the yaw, 0.2 to the angle of attack for the pitch.
  instrument& string = b.add(35, 1, {0.1f, 0, 0.2f, 0});
  b.values.set(s::sideslip, 0.3f);
  b.values.set(s::angle_of_attack, -0.1f);
  frame* f = string.needles[0]->needle_frame;
  bool moved = false;
  mat4 first{};
  for (int k = 0; k < 50; ++k) {
    string.update();
    // The forward axis gives the yaw and pitch back.
    const vec3 forward{f->local.m[2][0], f->local.m[2][1], f->local.m[2][2]};
    const float yaw = std::atan2(forward.x, forward.z);
    // A positive pitch turns the forward axis toward -y, hence the minus sign.
    const float pitch = -std::asin(forward.y);
    EXPECT_NEAR(yaw, 0.3f + 0.1f, 0.03f + 1e-4f);
    EXPECT_NEAR(pitch, -0.1f + 0.2f, 0.03f + 1e-4f);
    if (k == 0) first = f->local;
    moved = moved || std::fabs(first.m[2][0] - f->local.m[2][0]) > 1e-6f;
  }
  EXPECT_TRUE(moved);
}

TEST_F(PanelLaws, AnInstrumentOfAnUnboundPanelRestsAtItsZeroReading) {
  bare_panel b;
  b.p.unbind_values();
  instrument& speed = b.add(8, 1, {10, 100, 0.5f, 1});
  // 50 lies inside 10..100, so if it were still read the needle would show 50 and not 10.
  b.values.set(s::speed, 50);  // no longer read
  speed.update();
  EXPECT_FLOAT_EQ(speed.needles[0]->value, 10);  // the dummy 0, clamped
  EXPECT_FLOAT_EQ(speed.needles[0]->angle, 0.5f);
}

// ---- pacing

class PanelPacing : public PanelLaws {
 protected:
  void SetUp() override {
    PanelLaws::SetUp();
    gauge = &b.add(8, 1, speed_dial);
    other = &b.add(8, 1, speed_dial);
    b.p.last_update_ms = 1000;
    // Set but not yet applied: the needles stay at 0 until frame_move updates them, which is how
    // the tests tell an update from a skipped call.
    b.values.set(s::speed, 50);
  }
  float reading() const { return gauge->needles[0]->value; }
  void move_at(std::int32_t now) {
    g_scene_proxie.now_ms = now;
    b.p.frame_move();
  }

  bare_panel b;
  instrument* gauge = nullptr;
  instrument* other = nullptr;
};

// The time passed counts in both directions, so a clock set back does not freeze the panel until
// it catches up. The update at 1030 becomes the new reference, from which 1001 is 29 ms away and
// 1000 is 30.
TEST_F(PanelPacing, ThePanelUpdatesOnce30MsHavePassedEitherWay) {
  move_at(1029);
  EXPECT_EQ(reading(), 0);
  // A skipped call must leave the reference alone, or frequent calls would keep putting off the
  // next update.
  EXPECT_EQ(b.p.last_update_ms, 1000);
  move_at(1030);
  EXPECT_EQ(reading(), 50);
  EXPECT_EQ(b.p.last_update_ms, 1030);
  b.values.set(s::speed, 20);
  move_at(1001);  // 29 ms backwards
  EXPECT_EQ(reading(), 50);
  move_at(1000);  // 30 ms backwards
  EXPECT_EQ(reading(), 20);
}

TEST_F(PanelPacing, OutOfViewNothingMovesAndTheReceivedNavaidsStayCleared) {
  g_scene_proxie.tracked_adf = g_scene_proxie.tracked_ils = g_scene_proxie.tracked_vor = 7;
  b.p.panel_frame->in_view = false;
  // 1000 ms have passed, so pacing is not what holds the needle at 0. The call still stamps the
  // time and resets the tracked navaids to -1.
  move_at(2000);
  EXPECT_EQ(reading(), 0);
  EXPECT_EQ(b.p.last_update_ms, 2000);
  EXPECT_EQ(g_scene_proxie.tracked_adf, -1);
  EXPECT_EQ(g_scene_proxie.tracked_ils, -1);
  EXPECT_EQ(g_scene_proxie.tracked_vor, -1);

  // In view again, an instrument out of view is passed over.
  b.p.panel_frame->in_view = true;
  gauge->instrument_frame->in_view = false;
  // Exactly 30 ms after the stamp of 2000, so the panel does update and the gauge stays at 0
  // because of its own frame.
  move_at(2030);
  EXPECT_EQ(reading(), 0);
  EXPECT_EQ(other->needles[0]->value, 50);

  // A panel without a frame still paces and clears.
  panel bare;
  g_scene_proxie.tracked_vor = 3;
  g_scene_proxie.now_ms = 2060;
  bare.frame_move();
  EXPECT_EQ(g_scene_proxie.tracked_vor, -1);
  EXPECT_EQ(bare.last_update_ms, 2060);
}

}  // namespace
