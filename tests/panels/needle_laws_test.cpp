// The steps of the needle laws: calibrations, clamps, and the needle frame's motions.
#include <gtest/gtest.h>

#include <cmath>

#include "panels/instrument.h"
#include "scene_graph/frame.h"

namespace {

needle calibrated(float min_value, float max_value, float min_angle, float max_angle) {
  needle n;
  n.min_value = min_value;
  n.max_value = max_value;
  n.min_angle = min_angle;
  n.max_angle = max_angle;
  const float range = max_value - min_value;
  n.gain = std::fabs(range) > 0 ? (max_angle - min_angle) / range : 1;
  return n;
}

struct law_case {
  float min_value, max_value, min_angle, max_angle;
  float v;
  float lin, span, clamped_v, clamped_a;  // clamped_a: the span angle held to the angle range
};

TEST(NeedleLaws, CalibrationsAndClampsFollowTheFourValues) {
  const law_case cases[] = {
      // A speed gauge, 0..100 m/s over 0..-4.7 rad: its angle range is reversed, so the angle
      // clamp holds it at the minimum angle.
      {0, 100, 0, -4.7f, 50, -2.35f, -2.35f, 50, 0},
      {0, 100, 0, -4.7f, 150, -7.05f, -7.05f, 100, 0},
      {0, 100, -1, 1, 150, 2, 2, 100, 1},
      {0, 100, -1, 1, -50, -2, -2, 0, -1},
      // Reversed ranges: the minimum wins in both clamps.
      {10, 0, 2, 1, 5, 1.5f, 1.5f, 10, 2},
      // An empty value range takes gain 1 in both laws, and nothing divides by zero.
      {5, 5, 0.5f, 3, 7, 2.5f, 2.5f, 5, 2.5f},
      {0, 0, 0, 0, -1, -1, -1, 0, 0},
  };
  for (const law_case& c : cases) {
    const needle n = calibrated(c.min_value, c.max_value, c.min_angle, c.max_angle);
    SCOPED_TRACE(testing::Message() << c.min_value << ".." << c.max_value << " v " << c.v);
    EXPECT_NEAR(n.lin(c.v), c.lin, 1e-5f);
    EXPECT_NEAR(n.span(c.v), c.span, 1e-5f);
    EXPECT_TRUE(std::isfinite(n.span(c.v)));
    EXPECT_EQ(n.clamp_value(c.v), c.clamped_v);
    EXPECT_NEAR(n.clamp_angle(n.span(c.v)), c.clamped_a, 1e-5f);
  }
  // A range of denormals would give an infinite ratio: gain 1 again.
  const needle tiny = calibrated(0, 1e-45f, 0, 3e38f);
  EXPECT_TRUE(std::isfinite(tiny.span(1)));
}

class NeedleMotion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(create_frame(nullptr, dial, "dial"));
    ASSERT_TRUE(create_frame(dial, n.needle_frame, "needle_frame"));
    n.x = 0.1f;
    n.y = 0.2f;
    n.z = 0.3f;
    n.needle_frame->set_position(n.x, n.y, n.z);
  }
  void TearDown() override { delete_frame(dial); }
  const mat4& local() const { return n.needle_frame->local; }

  frame* dial = nullptr;
  needle n;
};

TEST_F(NeedleMotion, RotationsTurnAboutTheirOwnAxisAndKeepThePlace) {
  const float a = 0.5f;
  n.roll(a);  // about z: x turns towards y
  EXPECT_NEAR(local().m[0][0], std::cos(a), 1e-6f);
  EXPECT_NEAR(local().m[2][2], 1, 1e-6f);
  EXPECT_NEAR(std::fabs(local().m[0][1]), std::sin(a), 1e-6f);
  n.pitch(a);  // about x: x stays, a fresh rotation replaces the roll
  EXPECT_NEAR(local().m[0][0], 1, 1e-6f);
  EXPECT_NEAR(local().m[1][1], std::cos(a), 1e-6f);
  n.yaw(a);  // about y
  EXPECT_NEAR(local().m[1][1], 1, 1e-6f);
  EXPECT_NEAR(local().m[0][0], std::cos(a), 1e-6f);
  EXPECT_NEAR(std::fabs(local().m[0][2]), std::sin(a), 1e-6f);
  EXPECT_FLOAT_EQ(local().m[3][0], 0.1f);
  EXPECT_FLOAT_EQ(local().m[3][1], 0.2f);
  EXPECT_FLOAT_EQ(local().m[3][2], 0.3f);
}

TEST_F(NeedleMotion, ASlideMovesFromTheConfiguredPlaceAndShowTogglesTheFrame) {
  n.slide(1, 0.05f);
  n.slide(2, -0.5f);  // from the configured place, not from the last slide
  EXPECT_FLOAT_EQ(local().m[3][0], 0.1f);
  EXPECT_FLOAT_EQ(local().m[3][1], 0.2f);
  EXPECT_FLOAT_EQ(local().m[3][2], -0.2f);
  n.slide(0, 1);
  EXPECT_FLOAT_EQ(local().m[3][0], 1.1f);

  n.show(false);
  EXPECT_FALSE(n.needle_frame->enabled);
  n.show(true);
  EXPECT_TRUE(n.needle_frame->enabled);

  // Without a frame every motion does nothing.
  needle bare;
  bare.roll(1);
  bare.slide(0, 1);
  bare.show(false);
  EXPECT_EQ(bare.needle_frame, nullptr);
}

}  // namespace
