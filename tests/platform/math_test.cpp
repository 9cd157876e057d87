/*
 * Checks the math library against results worked out by hand: vectors, matrices, quaternions,
 * planes, colours, screen projection, ray tests and boxes in a view. The tests share one
 * convention: row vectors multiplied from the left, left-handed axes, translation in row 3, and
 * products that apply their left operand first. Tables of rows feed one loop, with a name traced
 * where a failure would be hard to place. Exact comparison is used where the floats involved have
 * no rounding, and near() where sines, roots or divisions come in. Where a function can fail, its
 * outputs are filled with marker values first, to show that a failure leaves them alone.
 */
#include "platform/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// An absolute tolerance, suited to values around 1. Comparisons at larger scales pass their own,
// such as 1e-3 for pixel positions.
constexpr float eps = 1e-5f;

// Views a value as a flat list of floats, so one comparison serves vectors, matrices, quaternions,
// planes and colours. T must consist of floats alone, without padding or other members.
template <typename T>
std::vector<float> parts(const T& v) {
  const float* p = reinterpret_cast<const float*>(&v);
  return std::vector<float>(p, p + sizeof(T) / sizeof(float));
}

// Component-wise closeness with a readable failure message.
template <typename T>
testing::AssertionResult near(const T& actual, const T& expected, float tolerance = eps) {
  const auto a = parts(actual), e = parts(expected);
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Written as a negated <= so that NaN fails: every comparison with NaN is false, and a plain >
    // would let it through.
    if (!(std::fabs(a[i] - e[i]) <= tolerance)) {
      // Names the first component that is off, then lists both values in full.
      auto r = testing::AssertionFailure() << "component " << i << ": " << a[i] << " vs " << e[i] << "\n actual:";
      for (float f : a) r << ' ' << f;
      r << "\n expected:";
      for (float f : e) r << ' ' << f;
      return r;
    }
  }
  return testing::AssertionSuccess();
}

// q and -q are the same rotation.
testing::AssertionResult same_rotation(const quat& actual, const quat& expected, float tolerance = eps) {
  // Tries both signs, since a function that returns a rotation may pick either one.
  if (near(actual, expected, tolerance) || near(-actual, expected, tolerance)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "quat (" << actual.x << ", " << actual.y << ", " << actual.z << ", "
                                     << actual.w << ") vs (" << expected.x << ", " << expected.y << ", "
                                     << expected.z << ", " << expected.w << ")";
}

// Lets a matrix be written as it is read, one inner list per row. Entries left out stay 0; more
// than four rows or columns would write past the array.
mat4 rows(std::initializer_list<std::initializer_list<float>> r) {
  mat4 m{};
  int i = 0;
  for (const auto& row : r) {
    int j = 0;
    for (float f : row) m.m[i][j++] = f;
    ++i;
  }
  return m;
}

const vec3 x_axis{1, 0, 0}, y_axis{0, 1, 0}, z_axis{0, 0, 1};
// The sine and cosine of 45 degrees: a quarter turn has half angle 45, so its quaternion has this
// as w and as its axis part.
const float s45 = std::sqrt(0.5f);

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(MathVector, ArithmeticAndProducts) {
  EXPECT_EQ(cross(x_axis, y_axis), z_axis);  // left-handed: x right, y up, z forward
  // (2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4).
  EXPECT_EQ(cross(vec3{1, 2, 3}, vec3{4, 5, 6}), (vec3{-3, 6, -3}));
  EXPECT_EQ(dot(vec3{1, 2, 3}, vec3{4, -5, 6}), 12.0f);
  EXPECT_EQ(dot(vec4{1, 2, 3, 4}, vec4{1, 1, 1, 2}), 14.0f);
  // The z part of the cross product, 1 * 1 - 0 * 0; it is positive when the second vector lies
  // counter-clockwise of the first, with y up.
  EXPECT_EQ(ccw(vec2{1, 0}, vec2{0, 1}), 1.0f);
  EXPECT_FLOAT_EQ(length(vec3{3, 4, 12}), 13.0f);
  EXPECT_FLOAT_EQ(length(vec2{3, 4}), 5.0f);
  EXPECT_FLOAT_EQ(length(vec4{1, 1, 1, 1}), 2.0f);
  EXPECT_FLOAT_EQ(length_sq(vec3{1, 2, 2}), 9.0f);
  EXPECT_FLOAT_EQ(distance(vec3{1, 1, 1}, vec3{4, 5, 1}), 5.0f);
  // In x: 2 - 0.5 - 1 = 0.5. Halves are exact in binary, so the result can be compared with ==.
  EXPECT_EQ((vec3{1, 2, 3} * 2.0f - vec3{1, 1, 1} / 2.0f + -vec3{1, 0, 0}), (vec3{0.5f, 3.5f, 5.5f}));

  vec3 v{1, 2, 3};
  v += {1, 1, 1};
  v *= 2.0f;
  v -= {0, 0, 1};
  // (1, 2, 3) becomes (2, 3, 4), then (4, 6, 8), then (4, 6, 7).
  EXPECT_EQ(v, (vec3{4, 6, 7}));
  // One differing component must be enough to make two vectors unequal.
  EXPECT_NE(v, (vec3{4, 6, 7.5f}));
}

// Dividing by a length of zero would give NaN, which would spread through later arithmetic. The
// zero vector is returned instead, in all three sizes.
TEST(MathVector, NormalizeKeepsZeroVectorsZero) {
  EXPECT_TRUE(near(normalize(vec3{3, 0, -4}), vec3{0.6f, 0, -0.8f}));
  EXPECT_TRUE(near(normalize(vec2{0, -2}), vec2{0, -1}));
  EXPECT_TRUE(near(normalize(vec4{2, 2, 2, 2}), vec4{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(normalize(vec2{0, 0}), (vec2{0, 0}));
  EXPECT_EQ(normalize(vec3{0, 0, 0}), (vec3{0, 0, 0}));
  EXPECT_EQ(normalize(vec4{0, 0, 0, 0}), (vec4{0, 0, 0, 0}));
}

TEST(MathVector, LerpMinimizeMaximize) {
  // Each component is a + (b - a) * t, so the last is -8 + 16 * 0.25 = -4.
  EXPECT_EQ(lerp(vec3{0, 4, -8}, vec3{4, 8, 8}, 0.25f), (vec3{1, 5, -4}));
  EXPECT_EQ(lerp(vec2{0, 4}, vec2{4, 8}, 1.5f), (vec2{6, 10}));  // extrapolates
  // The choice is made per component, so the result may equal neither input.
  EXPECT_EQ(minimize(vec3{1, 5, -2}, vec3{3, -1, 0}), (vec3{1, -1, -2}));
  EXPECT_EQ(maximize(vec3{1, 5, -2}, vec3{3, -1, 0}), (vec3{3, 5, 0}));
  EXPECT_EQ(minimize(vec4{1, 5, -2, 7}, vec4{3, -1, 0, 8}), (vec4{1, -1, -2, 7}));
  EXPECT_EQ(maximize(vec2{1, 5}, vec2{3, -1}), (vec2{3, 5}));
}

// Tells the functions apart: transform_coord takes w as 1 and divides by the resulting w,
// transform_normal leaves translation out, and transform returns all four components undivided.
TEST(MathVector, TransformsUseRowVectors) {
  const mat4 t = mat4::translation(1, 2, 3);
  EXPECT_EQ(transform_coord(vec3{1, 1, 1}, t), (vec3{2, 3, 4}));
  EXPECT_EQ(transform_normal(vec3{1, 1, 1}, t), (vec3{1, 1, 1}));  // no translation
  EXPECT_EQ(transform(vec3{1, 1, 1}, t), (vec4{2, 3, 4, 1}));
  EXPECT_EQ(transform(vec4{1, 1, 1, 0}, t), (vec4{1, 1, 1, 0}));

  // Row 0 is where x goes: a matrix whose rows are the images of the axes.
  const mat4 m = rows({{0, 1, 0, 0}, {0, 0, 2, 0}, {3, 0, 0, 0}, {0, 0, 0, 1}});
  // The result is the sum of the first three rows: 3 from row 2, 1 from row 0 and 2 from row 1. A
  // transposed multiplication would give (1, 2, 3).
  EXPECT_EQ(transform_normal(vec3{1, 1, 1}, m), (vec3{3, 1, 2}));

  // Divides by w (here w = z).
  const mat4 p = rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0}});
  // w comes out as 2, so (2, 4, 2) is halved. The next check shows the same point before the
  // division.
  EXPECT_EQ(transform_coord(vec3{2, 4, 2}, p), (vec3{1, 2, 1}));
  EXPECT_EQ(transform(vec3{2, 4, 2}, p), (vec4{2, 4, 2, 2}));
}

// ---------------------------------------------------------------------------------------------

TEST(MathMatrix, StorageIsRowMajorWithTranslationInRowThree) {
  mat4 m = mat4::translation(5, 6, 7);
  EXPECT_EQ(m.data()[12], 5.0f);
  EXPECT_EQ(m.data()[13], 6.0f);
  EXPECT_EQ(m.data()[14], 7.0f);
  EXPECT_EQ(m[3][1], 6.0f);
  // Writes through one accessor and reads through the two others, to show that they share the same
  // storage.
  m[0][1] = 9.0f;
  EXPECT_EQ(m.m[0][1], 9.0f);
  EXPECT_EQ(m.data()[1], 9.0f);
  EXPECT_EQ(mat4::translation(vec3{5, 6, 7}).position(), (vec3{5, 6, 7}));
  // up() is row 1, the image of the y axis, with its scale of 3 still in it.
  EXPECT_EQ(mat4::scaling(2, 3, 4).up(), (vec3{0, 3, 0}));
}

TEST(MathMatrix, ElementaryRotationsFollowLeftHandedSigns) {
  struct row {
    const char* name;
    mat4 m;
    vec3 in, out;
  };
  // A turn of 120 degrees about (1, 1, 1) carries each axis to the next, so the expected results
  // are exact unit vectors.
  const float third = 2.0f * pi / 3.0f;
  // Two axes per elementary rotation pin down its direction. The rows with axes such as (0, 2, 0)
  // and (3, 3, 3) require the axis to be normalized first.
  const row cases[] = {
      {"y turns forward to right", mat4::rotation_y(pi / 2), z_axis, x_axis},
      {"y turns right to back", mat4::rotation_y(pi / 2), x_axis, -z_axis},
      {"x turns forward down", mat4::rotation_x(pi / 2), z_axis, -y_axis},
      {"x turns up forward", mat4::rotation_x(pi / 2), y_axis, z_axis},
      {"z turns right to up", mat4::rotation_z(pi / 2), x_axis, y_axis},
      {"z turns up to left", mat4::rotation_z(pi / 2), y_axis, -x_axis},
      {"axis is normalized", mat4::rotation_axis({0, 2, 0}, pi / 2), z_axis, x_axis},
      {"diagonal axis cycles x", mat4::rotation_axis({1, 1, 1}, third), x_axis, y_axis},
      {"diagonal axis cycles y", mat4::rotation_axis({1, 1, 1}, third), y_axis, z_axis},
      {"diagonal axis cycles z", mat4::rotation_axis({3, 3, 3}, third), z_axis, x_axis},
      {"negative axis reverses", mat4::rotation_axis({0, -1, 0}, pi / 2), z_axis, -x_axis},
      {"small angle", mat4::rotation_y(0.3f), z_axis, {std::sin(0.3f), 0, std::cos(0.3f)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(near(transform_coord(c.in, c.m), c.out));
    // These matrices have no translation and keep w at 1, so points and directions must come out
    // alike.
    EXPECT_TRUE(near(transform_normal(c.in, c.m), c.out));
  }
}

TEST(MathMatrix, MultiplyAppliesLeftOperandFirst) {
  const mat4 t = mat4::translation(1, 0, 0);
  const mat4 r = mat4::rotation_y(pi / 2);
  // The origin moves to (1, 0, 0), and the quarter turn about y takes right to back, (0, 0, -1).
  EXPECT_TRUE(near(transform_coord(vec3{0, 0, 0}, t * r), vec3{0, 0, -1}));  // moved, then turned
  EXPECT_TRUE(near(transform_coord(vec3{0, 0, 0}, r * t), vec3{1, 0, 0}));   // turned, then moved

  const mat4 a = rows({{1, 2, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  const mat4 b = rows({{1, 0, 0, 0}, {3, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
  // The first row is 1 * 1 + 2 * 3 = 7 and 2. The other order would put 1, 2 on top and 3, 7
  // below, so swapped operands cannot pass.
  EXPECT_EQ(a * b, rows({{7, 2, 0, 0}, {3, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
  // The compound form multiplies on the right: c becomes c * b.
  mat4 c = a;
  c *= b;
  EXPECT_EQ(c, multiply(a, b));
  EXPECT_EQ(mat4::identity() * a, a);
}

TEST(MathMatrix, ElementWiseOperators) {
  const mat4 a = rows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
  const mat4 i = mat4::identity();
  EXPECT_EQ(a + i, rows({{2, 2, 3, 4}, {5, 7, 7, 8}, {9, 10, 12, 12}, {13, 14, 15, 17}}));
  EXPECT_EQ(a - a, mat4{});
  EXPECT_EQ(-i, i * -1.0f);
  // Doubling and halving only move the exponent, so the matrix returns exactly.
  EXPECT_EQ(a * 2.0f / 2.0f, a);
  EXPECT_EQ(transpose(a), rows({{1, 5, 9, 13}, {2, 6, 10, 14}, {3, 7, 11, 15}, {4, 8, 12, 16}}));
  EXPECT_NE(a, transpose(a));
}

TEST(MathMatrix, YawPitchRollOrderAndSigns) {
  struct row {
    const char* name;
    float yaw, pitch, roll;
    vec3 in, out;
  };
  const float a = 0.3f;
  // The rows with two quarter turns fix the order as roll, pitch, yaw. In the last, roll takes x
  // to y and pitch takes y to z; with pitch first, x would stay where it is and roll would end at
  // y.
  const row cases[] = {
      {"positive pitch puts the nose down", 0, a, 0, z_axis, {0, -std::sin(a), std::cos(a)}},
      {"positive yaw turns the nose right", pi / 2, 0, 0, z_axis, x_axis},
      {"roll about forward", 0, 0, pi / 2, x_axis, y_axis},
      {"pitch before yaw (nose)", pi / 2, pi / 2, 0, z_axis, -y_axis},
      {"pitch before yaw (right wing)", pi / 2, pi / 2, 0, x_axis, -z_axis},
      {"roll before pitch", 0, pi / 2, pi / 2, x_axis, z_axis},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The matrix and the quaternion built from the same angles are checked against the same
    // result, so the two cannot drift apart.
    EXPECT_TRUE(near(transform_normal(c.in, mat4::rotation_yaw_pitch_roll(c.yaw, c.pitch, c.roll)), c.out));
    EXPECT_TRUE(near(transform_normal(c.in, mat4::rotation_quaternion(
                                                quat::rotation_yaw_pitch_roll(c.yaw, c.pitch, c.roll))),
                     c.out));
  }
  // Arbitrary angles: the same as the three elementary rotations in order.
  const float yaw = 0.7f, pitch = -0.4f, roll = 1.9f;
  // With the left operand applied first, this product reads as roll, then pitch, then yaw.
  const mat4 composed = mat4::rotation_z(roll) * mat4::rotation_x(pitch) * mat4::rotation_y(yaw);
  EXPECT_TRUE(near(mat4::rotation_yaw_pitch_roll(yaw, pitch, roll), composed));
  EXPECT_TRUE(near(mat4::rotation_quaternion(quat::rotation_yaw_pitch_roll(yaw, pitch, roll)), composed));
}

TEST(MathMatrix, InverseOfKnownMatrices) {
  struct row {
    const char* name;
    mat4 m, inverse;
    float det;
  };
  // The general matrix has determinant 8, so its inverse is written as whole numbers times 0.125.
  // Its first entry checks as (1 * 1 + 2 * 6 + 0 * -2 + 1 * -5) / 8 = 1.
  const row cases[] = {
      {"scale and translation", rows({{2, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 1, 0}, {3, 5, 7, 1}}),
       rows({{0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 1, 0}, {-1.5f, -1.25f, -7, 1}}), 8},
      {"unit upper triangle", rows({{1, 1, 0, 0}, {0, 1, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}}),
       rows({{1, -1, 1, -1}, {0, 1, -1, 1}, {0, 0, 1, -1}, {0, 0, 0, 1}}), 1},
      {"general", rows({{1, 2, 0, 1}, {0, 1, 3, 0}, {2, 0, 1, 0}, {1, 1, 1, 1}}),
       rows({{1, -1, 4, -1}, {6, 2, 0, -6}, {-2, 2, 0, 2}, {-5, -3, -4, 13}}) * 0.125f, 8},
      {"rotation: inverse is transpose", mat4::rotation_x(pi / 2),
       rows({{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mat4 inv{};
    float det = 0.0f;
    ASSERT_TRUE(inverse(c.m, inv, &det));
    EXPECT_TRUE(near(inv, c.inverse));
    EXPECT_FLOAT_EQ(det, c.det);
    // determinant() must agree with the value that inverse() reports.
    EXPECT_FLOAT_EQ(determinant(c.m), c.det);
    // Checks the defining property as well, which does not depend on the inverse typed in the
    // table.
    EXPECT_TRUE(near(c.m * inv, mat4::identity()));
  }
  mat4 inv{};
  EXPECT_TRUE(inverse(mat4::identity(), inv));  // determinant is optional
  EXPECT_EQ(inv, mat4::identity());
}

TEST(MathMatrix, InverseOfSingularMatrixFailsAndLeavesOutputs) {
  // The zero matrix and the zero scale have determinants that vanish at once; the others need
  // terms to cancel. The whole numbers of the last matrix are below 2^24 and so exact as floats,
  // which means that the rounding comes from the arithmetic and not from the input.
  const mat4 singular[] = {
      mat4{},
      rows({{1, 2, 3, 4}, {2, 4, 6, 8}, {0, 0, 1, 0}, {0, 0, 0, 1}}),   // dependent rows
      rows({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}),  // rank 2
      mat4::scaling(1, 0, 1),
      // row 3 = row 0 + row 1 exactly, but the determinant's products round even in double
      rows({{1234567, 7654321, 3456789, 9876543},
            {2345678, 1357913, 8642097, 1111111},
            {5555555, 3333333, 7777777, 2222222},
            {3580245, 9012234, 12098886, 10987654}}),
  };
  for (const auto& m : singular) {
    // Marker values: a matrix and a determinant that no case would produce, so a write made before
    // the failure was noticed would show.
    mat4 out = mat4::translation(9, 9, 9);
    float det = 42.0f;
    EXPECT_FALSE(inverse(m, out, &det));
    EXPECT_EQ(out, mat4::translation(9, 9, 9));
    EXPECT_EQ(det, 42.0f);
  }
  EXPECT_EQ(determinant(singular[2]), 0.0f);
  // Tiny but regular stays invertible: the test is not an absolute threshold.
  mat4 out;
  // The determinant here is about 1e-12, far smaller than many rounding errors, so singularity has
  // to be judged in relation to the size of the entries.
  ASSERT_TRUE(inverse(mat4::scaling(1e-4f, 1e-4f, 1e-4f), out));
  // The entries are near 10000, where eps would be finer than the spacing of floats, hence the
  // wide tolerance.
  EXPECT_TRUE(near(out, mat4::scaling(1e4f, 1e4f, 1e4f), 0.5f));
}

TEST(MathMatrix, LookAtLh) {
  // Standing at x = 2 looking east (+x) with up +y: right is south (-z).
  const mat4 v = mat4::look_at_lh({2, 0, 0}, {3, 0, 0}, {0, 1, 0});
  // The columns are right (0, 0, -1), up (0, 1, 0) and forward (1, 0, 0). Row 3 holds minus the
  // eye's distance along each: only forward is not zero, -2.
  EXPECT_TRUE(near(v, rows({{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -2, 1}})));
  // The eye stands at x = 2, so a point at x = 5 is 5 - 2 = 3 ahead of it.
  EXPECT_TRUE(near(transform_coord({5, 0, 0}, v), vec3{0, 0, 3}));   // 3 ahead
  EXPECT_TRUE(near(transform_coord({2, 0, -1}, v), vec3{1, 0, 0}));  // 1 to the right
  EXPECT_TRUE(near(transform_coord({2, 4, 0}, v), vec3{0, 4, 0}));   // 4 up

  // Looking along +z from (1, 2, 3): only a translation.
  EXPECT_TRUE(near(mat4::look_at_lh({1, 2, 3}, {1, 2, 10}, {0, 1, 0}), mat4::translation(-1, -2, -3)));
  // up need not be perpendicular or unit length.
  EXPECT_TRUE(near(mat4::look_at_lh({0, 0, 0}, {0, 0, 1}, {0, 5, 5}), mat4::identity()));
}

TEST(MathMatrix, PerspectiveProjections) {
  // fov 90 degrees: cot(45) = 1; aspect 2 halves x; q = 101 / 100.
  EXPECT_TRUE(near(mat4::perspective_fov_lh(pi / 2, 2.0f, 1.0f, 101.0f),
                   rows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}})));
  // Here the view is given by its width and height at the near plane: x scale 2 * 1 / 2 = 1, y
  // scale 2 * 1 / 1 = 2.
  EXPECT_TRUE(near(mat4::perspective_lh(2.0f, 1.0f, 1.0f, 101.0f),
                   rows({{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}})));
  // The window runs from -1 to 3, so x scales by 2 / 4 = 0.5 and row 2 shifts it by -(3 - 1) / 4 =
  // -0.5. Depth uses 2 / (2 - 1) = 2.
  EXPECT_TRUE(near(mat4::perspective_off_center_lh(-1, 3, -1, 1, 1, 2),
                   rows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {-0.5f, 0, 2, 1}, {0, 0, -2, 0}})));

  struct row {
    const char* name;
    mat4 proj;
    vec3 view_point, ndc;
  };
  const mat4 fov = mat4::perspective_fov_lh(pi / 3, 1.5f, 0.5f, 1000.0f);
  // The field of view is the full vertical angle of 60 degrees, so the top edge lies at z * tan(30
  // degrees). The right edge is 1.5 times as far out, 15 * t30 at z = 10.
  const float t30 = std::tan(pi / 6);
  // Depth is (z - near) * far / ((far - near) * z), which gives about 0.95 at z = 10: most of the
  // range is used up close to the eye. For the off-centre window the edges grow with distance, so
  // at z = 2 the left edge is at -2 and the top at 2.
  const row cases[] = {
      {"near plane is depth 0", fov, {0, 0, 0.5f}, {0, 0, 0}},
      {"far plane is depth 1", fov, {0, 0, 1000}, {0, 0, 1}},
      {"top edge", fov, {0, 10 * t30, 10}, {0, 1, (10 - 0.5f) * 1000 / (999.5f * 10)}},
      {"right edge", fov, {15 * t30, 0, 10}, {1, 0, (10 - 0.5f) * 1000 / (999.5f * 10)}},
      {"off-centre right edge at near", mat4::perspective_off_center_lh(-1, 3, -1, 1, 1, 2), {3, 0, 1}, {1, 0, 0}},
      {"off-centre left edge at far", mat4::perspective_off_center_lh(-1, 3, -1, 1, 1, 2), {-2, 2, 2}, {-1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(near(transform_coord(c.view_point, c.proj), c.ndc));
  }
}

// Without a division by distance, depth is (z - near) / (far - near): z = 6 between 1 and 11 gives
// 0.5, and 3.5 gives 0.25.
TEST(MathMatrix, OrthoProjectionsMapDepthLinearly) {
  EXPECT_TRUE(near(mat4::ortho_lh(4, 2, 1, 11),
                   rows({{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.1f, 0}, {0, 0, -0.1f, 1}})));
  struct row {
    mat4 proj;
    vec3 view_point, ndc;
  };
  const mat4 centred = mat4::ortho_lh(4, 2, 1, 11);
  // The window is given by its edges, 0 to 4 and 0 to 2, so its centre (2, 1) must land on 0, 0.
  const mat4 off = mat4::ortho_off_center_lh(0, 4, 0, 2, 1, 11);
  const row cases[] = {
      {centred, {0, 0, 1}, {0, 0, 0}},     {centred, {0, 0, 11}, {0, 0, 1}}, {centred, {2, -1, 6}, {1, -1, 0.5f}},
      {off, {0, 0, 1}, {-1, -1, 0}},       {off, {4, 2, 11}, {1, 1, 1}},     {off, {2, 1, 3.5f}, {0, 0, 0.25f}},
  };
  for (const auto& c : cases) EXPECT_TRUE(near(transform_coord(c.view_point, c.proj), c.ndc));
}

TEST(MathMatrix, ReflectMirrorsInNormalizedPlane) {
  struct row {
    plane p;
    vec3 in, out;
  };
  // In the second row the plane 2y - 2 = 0 is y = 1, and height 3 goes to 2 * 1 - 3 = -1; using
  // the normal without normalizing it would miss this. In the third, (1, 0, 0) loses (1, 0, 1),
  // twice its distance along the unit normal.
  const row cases[] = {
      {{0, 1, 0, 0}, {1, 2, 3}, {1, -2, 3}},
      {{0, 2, 0, -2}, {1, 3, 3}, {1, -1, 3}},     // y = 1, given unnormalized
      {{1, 0, 1, 0}, {1, 0, 0}, {0, 0, -1}},      // x + z = 0
      {{0, 0, -1, 4}, {0, 0, 5}, {0, 0, 3}},      // z = 4 facing -z
  };
  for (const auto& c : cases) EXPECT_TRUE(near(transform_coord(c.in, mat4::reflect(c.p)), c.out));
}

TEST(MathMatrix, ShadowFlattensOntoPlane) {
  // The light's fourth number tells its kind: 0 makes it a direction pointing towards the light, 1
  // makes it a position. The results are read with transform_coord because the division by w is
  // part of the projection.
  const plane ground{0, 1, 0, 0};
  // Directional light from straight above: drops straight down.
  EXPECT_TRUE(near(transform_coord({3, 5, 7}, mat4::shadow({0, 1, 0, 0}, ground)), vec3{3, 0, 7}));
  // Light from above-east at 45 degrees: a point 2 up lands 2 to the west.
  EXPECT_TRUE(near(transform_coord({0, 2, 0}, mat4::shadow({1, 1, 0, 0}, ground)), vec3{-2, 0, 0}));
  // Point light at height 10: a point at height 5, 1 east, casts 2 east.
  EXPECT_TRUE(near(transform_coord({1, 5, 0}, mat4::shadow({0, 10, 0, 1}, ground)), vec3{2, 0, 0}));
  // Plane y = 1 given unnormalized.
  EXPECT_TRUE(near(transform_coord({3, 5, 7}, mat4::shadow({0, 1, 0, 0}, {0, 3, 0, -3})), vec3{3, 1, 7}));
}

TEST(MathMatrix, DecomposeScaleRotationTranslation) {
  // The turn is expected alone, without the scale and translation around it.
  const quat turn = quat::rotation_axis({0, 1, 0}, 0.5f);
  vec3 s, t;
  quat r;
  // The factors are multiplied in the order that decompose undoes: scale first, then rotation,
  // then translation.
  ASSERT_TRUE(decompose(mat4::scaling(2, 3, 4) * mat4::rotation_y(0.5f) * mat4::translation(1, 2, 3), s, r, t));
  EXPECT_TRUE(near(s, vec3{2, 3, 4}));
  EXPECT_TRUE(same_rotation(r, turn));
  EXPECT_TRUE(near(t, vec3{1, 2, 3}));

  // A mirror shows as a negative x scale.
  ASSERT_TRUE(decompose(mat4::scaling(2, -3, 4) * mat4::rotation_y(0.5f), s, r, t));
  // The mirror was put on y but comes back on x: a matrix cannot tell which axis was flipped,
  // since diag(2, -3, 4) equals diag(-2, 3, 4) times diag(-1, -1, 1).
  EXPECT_TRUE(near(s, vec3{-2, 3, 4}));
  // The rotation left is diag(-1, -1, 1), a half turn about z, followed by the turn about y.
  EXPECT_TRUE(same_rotation(r, quat::rotation_axis({0, 0, 1}, pi) * turn));
  // Putting the parts together gives the original matrix, so moving the sign to x loses nothing.
  EXPECT_TRUE(near(mat4::scaling(s) * mat4::rotation_quaternion(r), mat4::scaling(2, -3, 4) * mat4::rotation_y(0.5f)));

  // Degenerate: a zero axis, or axes in one plane.
  const mat4 degenerate[] = {mat4::scaling(1, 0, 1) * mat4::translation(1, 1, 1),
                             rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}})};
  // The second matrix has three axes of non-zero length, the third being the sum of the other two,
  // so a test of the lengths alone would not reject it.
  for (const auto& m : degenerate) {
    s = {7, 7, 7};
    t = {7, 7, 7};
    r = {7, 7, 7, 7};
    EXPECT_FALSE(decompose(m, s, r, t));
    EXPECT_EQ(s, (vec3{7, 7, 7}));
    EXPECT_EQ(t, (vec3{7, 7, 7}));
    EXPECT_EQ(r, (quat{7, 7, 7, 7}));
  }
}

TEST(MathMatrix, AffineTransformationScalesThenTurnsAboutCentreThenMoves) {
  // The arguments are the scale, the centre of the turn, the turn and the final move. The centre
  // is not scaled.
  const mat4 m = mat4::affine_transformation(2.0f, {1, 0, 0}, quat::rotation_axis({0, 1, 0}, pi / 2), {0, 0, 5});
  // (1,0,0) -> scaled (2,0,0) -> about centre (1,0,0) -> turned (0,0,-1) -> back (1,0,-1) -> moved (1,0,4)
  EXPECT_TRUE(near(transform_coord({1, 0, 0}, m), vec3{1, 0, 4}));
  // The origin is (-1, 0, 0) from the centre; the turn makes that (0, 0, 1), so it goes to (1, 0,
  // 1) and then to (1, 0, 6).
  EXPECT_TRUE(near(transform_coord({0, 0, 0}, m), vec3{1, 0, 6}));
  // A direction feels the scale and the turn but neither the centre nor the move.
  EXPECT_TRUE(near(transform_normal({0, 0, 1}, m), vec3{2, 0, 0}));
}

// ---------------------------------------------------------------------------------------------

TEST(MathQuat, RotationAxisAgreesWithMatrix) {
  // The axis has length 3 and must be normalized first; otherwise the y part would be three times
  // too large.
  EXPECT_TRUE(near(quat::rotation_axis({0, 3, 0}, pi / 2), quat{0, s45, 0, s45}));
  EXPECT_TRUE(near(transform_normal(z_axis, to_matrix(quat::rotation_axis({0, 1, 0}, pi / 2))), x_axis));
  struct row {
    vec3 axis;
    float angle;
  };
  // Covers a negative angle, axes that are not unit length, and 3.1, just short of a half turn,
  // where w is nearly 0.
  const row cases[] = {
      {{1, 0, 0}, 0.4f}, {{0, 1, 0}, -1.2f}, {{0, 0, 1}, 2.5f}, {{1, -2, 3}, 0.9f}, {{-1, 1, 1}, 3.1f},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(
        near(mat4::rotation_quaternion(quat::rotation_axis(c.axis, c.angle)), mat4::rotation_axis(c.axis, c.angle)));
}

// The quaternion product reads left to right like the matrix product, so a chain of turns can move
// between the two forms without being reversed.
TEST(MathQuat, MultiplyAppliesFirstOperandFirst) {
  const quat about_y = quat::rotation_axis(y_axis, pi / 2);
  const quat about_x = quat::rotation_axis(x_axis, pi / 2);
  // Forward turned right (to +x), then about x: stays +x.
  EXPECT_TRUE(near(transform_normal(z_axis, to_matrix(multiply(about_y, about_x))), x_axis));
  // Forward pitched down (to -y), then about y: stays -y.
  EXPECT_TRUE(near(transform_normal(z_axis, to_matrix(multiply(about_x, about_y))), -y_axis));
  EXPECT_EQ(about_y * about_x, multiply(about_y, about_x));
  // Same order as matrices.
  const quat a = quat::rotation_axis({1, 2, 3}, 0.7f), b = quat::rotation_axis({-2, 0, 1}, 1.3f);
  // Two turns about unrelated axes do not commute, so this equality holds for one order only.
  EXPECT_TRUE(near(to_matrix(a * b), to_matrix(a) * to_matrix(b)));
  quat c = a;
  // As with matrices, the compound form puts the new factor on the right.
  c *= b;
  EXPECT_EQ(c, a * b);
  EXPECT_TRUE(near(multiply(quat::identity(), a), a));
}

TEST(MathQuat, ConjugateInverseNormalizeLength) {
  EXPECT_EQ(conjugate(quat{1, 2, 3, 4}), (quat{-1, -2, -3, 4}));
  EXPECT_FLOAT_EQ(length(quat{1, 1, 1, 1}), 2.0f);
  EXPECT_FLOAT_EQ(length_sq(quat{1, 2, 2, 0}), 9.0f);
  EXPECT_FLOAT_EQ(dot(quat{1, 2, 3, 4}, quat{1, 0, -1, 2}), 6.0f);
  EXPECT_TRUE(near(normalize(quat{0, 3, 0, 4}), quat{0, 0.6f, 0, 0.8f}));
  EXPECT_TRUE(near(inverse(quat{0, 0, 0, 2}), quat{0, 0, 0, 0.5f}));
  // The inverse is the conjugate divided by the squared length, here 4. For a unit quaternion the
  // conjugate alone would do, which is why these inputs are not unit length.
  EXPECT_TRUE(near(inverse(quat{1, 1, 1, 1}), quat{-0.25f, -0.25f, -0.25f, 0.25f}));
  const quat q{0.5f, -1, 2, 0.25f};
  EXPECT_TRUE(near(q * inverse(q), quat::identity()));
  // As with vectors, zero stays zero instead of turning into NaN.
  EXPECT_EQ(normalize(quat{0, 0, 0, 0}), (quat{0, 0, 0, 0}));
  EXPECT_EQ(inverse(quat{0, 0, 0, 0}), (quat{0, 0, 0, 0}));
}

// Reading w from the matrix uses trace + 1 = 4w^2, which falls to 0 at a half turn: about x the
// diagonal is 1, -1, -1. There the largest of x, y and z has to be found first, so the table has
// exact and near half turns about each axis.
TEST(MathQuat, FromRotationMatrixCoversEveryBranch) {
  struct row {
    const char* name;
    mat4 m;
    quat q;
  };
  const row cases[] = {
      {"identity (trace branch)", mat4::identity(), {0, 0, 0, 1}},
      {"quarter turn about y", mat4::rotation_y(pi / 2), {0, s45, 0, s45}},
      {"half turn about x", mat4::rotation_x(pi), {1, 0, 0, 0}},
      {"half turn about y", mat4::rotation_y(pi), {0, 1, 0, 0}},
      {"half turn about z", mat4::rotation_z(pi), {0, 0, 1, 0}},
      {"half turn about x+y", mat4::rotation_axis({1, 1, 0}, pi), {s45, s45, 0, 0}},
      {"near half turn about x", mat4::rotation_x(3.0f), {std::sin(1.5f), 0, 0, std::cos(1.5f)}},
      {"near half turn about y", mat4::rotation_y(-3.0f), {0, -std::sin(1.5f), 0, std::cos(1.5f)}},
      {"near half turn about z", mat4::rotation_z(3.0f), {0, 0, std::sin(1.5f), std::cos(1.5f)}},
      {"translation ignored", mat4::rotation_x(0.5f) * mat4::translation(4, 5, 6),
       {std::sin(0.25f), 0, 0, std::cos(0.25f)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared without regard to sign, because a matrix holds the same rotation for q and -q.
    EXPECT_TRUE(same_rotation(quat::rotation_matrix(c.m), c.q));
  }
  // w is negative here, and the function is free to return the opposite quaternion. The input has
  // to be normalized, as its squared length is 0.99.
  const quat q = normalize(quat{0.3f, -0.5f, 0.1f, -0.8f});
  EXPECT_TRUE(same_rotation(quat::rotation_matrix(to_matrix(q)), q));
}

TEST(MathQuat, ToAxisAngle) {
  vec3 axis;
  float angle;
  to_axis_angle(quat::rotation_axis({0, 0, 2}, pi / 2), axis, angle);
  EXPECT_TRUE(near(axis, z_axis));
  EXPECT_FLOAT_EQ(angle, pi / 2);

  // w is -s45, whose arc cosine is 135 degrees; doubled, that is 270. The angle is given as it
  // stands and not shortened to 90.
  to_axis_angle(quat{0, -s45, 0, -s45}, axis, angle);  // same turn as +90 about y, the long way round
  EXPECT_TRUE(near(axis, -y_axis));
  EXPECT_NEAR(angle, 1.5f * pi, eps);

  // The nearest float is just above 1, outside the domain of the arc cosine. It has to be clamped,
  // and with no turn there is no axis to tell, so the axis is zero.
  to_axis_angle(quat{0, 0, 0, 1.0000001f}, axis, angle);  // rounding must not give NaN
  EXPECT_EQ(axis, (vec3{0, 0, 0}));
  EXPECT_EQ(angle, 0.0f);
}

TEST(MathQuat, SlerpFollowsTheShorterArc) {
  const quat id = quat::identity();
  const quat y90 = quat::rotation_axis(y_axis, pi / 2);
  // A turn of 45 degrees has half angle pi / 8.
  const quat y45 = {0, std::sin(pi / 8), 0, std::cos(pi / 8)};
  struct row {
    const char* name;
    quat a, b;
    float t;
    quat expected;
  };
  // Inputs that are equal or nearly so have an angle whose sine is close to 0, and the usual
  // formula divides by it; those rows need another way. In the row with -y90 the dot product is
  // negative, so one input has to change sign before blending. A quarter of 120 degrees is 30,
  // half angle pi / 12.
  const row cases[] = {
      {"halfway", id, y90, 0.5f, y45},
      {"start", id, y90, 0.0f, id},
      {"end", id, y90, 1.0f, y90},
      {"a third", id, y90, 1.0f / 3, {0, std::sin(pi / 12), 0, std::cos(pi / 12)}},
      {"opposite sign takes the short way", id, -y90, 0.5f, y45},
      {"120 about z, quarter of the way", id, quat::rotation_axis(z_axis, 2 * pi / 3), 0.25f,
       {0, 0, std::sin(pi / 12), std::cos(pi / 12)}},
      {"equal inputs", y90, y90, 0.3f, y90},
      {"nearly equal inputs", id, quat::rotation_axis(y_axis, 1e-4f), 0.5f, quat::rotation_axis(y_axis, 5e-5f)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const quat q = slerp(c.a, c.b, c.t);
    // Compared with the sign, unlike the matrix conversion: the result must stay on the side of
    // the first input.
    EXPECT_TRUE(near(q, c.expected));
    // Eps times a few parts could still hide a length that shrinks, as a plain blend of the
    // components would give.
    EXPECT_NEAR(length(q), 1.0f, eps);
  }
  // The short way round from +135 to -135 about y passes through 180, not 0.
  const quat back = slerp(quat::rotation_axis(y_axis, 0.75f * pi), quat::rotation_axis(y_axis, -0.75f * pi), 0.5f);
  // The two quaternions have a dot product of cos(135 degrees), which is negative, so one is
  // flipped and the middle is a half turn. Either sign of it is right.
  EXPECT_TRUE(same_rotation(back, quat::rotation_axis(y_axis, pi)));
}

// ---------------------------------------------------------------------------------------------

TEST(MathPlane, Construction) {
  // p1 origin, p2 up, p3 right: clockwise seen from -z, so the normal points to -z.
  EXPECT_TRUE(near(plane::from_points({0, 0, 0}, {0, 1, 0}, {1, 0, 0}), plane{0, 0, -1, 0}));
  // With normal -z the equation is -z + d = 0, so a plane at z = 5 has d = 5.
  EXPECT_TRUE(near(plane::from_points({0, 0, 5}, {0, 10, 5}, {10, 0, 5}), plane{0, 0, -1, 5}));
  EXPECT_TRUE(near(plane::from_points({0, 2, 0}, {1, 2, 0}, {0, 2, 1}), plane{0, -1, 0, 2}));
  // d is minus the dot product of normal and point: -(2 * 2) = -4.
  EXPECT_EQ(plane::from_point_normal({1, 2, 3}, {0, 2, 0}), (plane{0, 2, 0, -4}));  // normal kept as given
  EXPECT_EQ(plane::from_point_normal({1, 2, 3}, {0, 2, 0}).normal(), (vec3{0, 2, 0}));
}

TEST(MathPlane, NormalizeAndDots) {
  // All four numbers are divided by the normal's length, 5, so d goes from 10 to 2 and the plane
  // stays the same set of points.
  EXPECT_TRUE(near(normalize(plane{0, 3, 4, 10}), plane{0, 0.6f, 0.8f, 2}));
  // With no normal there is no plane to keep, so d is cleared too.
  EXPECT_EQ(normalize(plane{0, 0, 0, 5}), (plane{0, 0, 0, 0}));
  // The three products differ in what they take for w: the vector's own, 1 for a point, 0 for a
  // direction. With ones for x, y and z they give 6 + 8, 6 + 4 and 6.
  const plane p{1, 2, 3, 4};
  EXPECT_EQ(dot(p, vec4{1, 1, 1, 2}), 14.0f);
  EXPECT_EQ(dot_coord(p, vec3{1, 1, 1}), 10.0f);
  EXPECT_EQ(dot_normal(p, vec3{1, 1, 1}), 6.0f);
  // The value is a true distance only after normalizing; with the plane as given it would be 6.
  EXPECT_FLOAT_EQ(dot_coord(normalize(plane{0, 2, 0, -4}), vec3{7, 5, 7}), 3.0f);  // 3 above y = 2
}

TEST(MathPlane, IntersectLine) {
  const plane y2{0, 1, 0, -2};
  vec3 out{9, 9, 9};
  // Height 2 is halfway from 0 to 4, so the point is half of (2, 4, 6).
  ASSERT_TRUE(intersect_line(y2, {0, 0, 0}, {2, 4, 6}, out));
  EXPECT_TRUE(near(out, vec3{1, 2, 3}));
  ASSERT_TRUE(intersect_line(y2, {0, 0, 0}, {1, 1, 1}, out));  // the infinite line, beyond p2
  EXPECT_TRUE(near(out, vec3{2, 2, 2}));
  ASSERT_TRUE(intersect_line(y2, {5, 3, 5}, {5, 4, 5}, out));  // behind p1
  EXPECT_TRUE(near(out, vec3{5, 2, 5}));

  out = {9, 9, 9};
  EXPECT_FALSE(intersect_line(y2, {0, 0, 0}, {1, 0, 1}, out));  // parallel
  // Each point of this line lies in the plane, so there is no single answer, and it counts as a
  // miss like the parallel one.
  EXPECT_FALSE(intersect_line(y2, {0, 2, 0}, {1, 2, 0}, out));  // in the plane
  EXPECT_EQ(out, (vec3{9, 9, 9}));
}

TEST(MathPlane, TransformByInverseTranspose) {
  // A plane needs the inverse transpose so that points which lay on it still do after they move by
  // m. The caller prepares that matrix; transform() applies what it is given.
  const auto moved = [](const plane& p, const mat4& m) {
    mat4 inv;
    EXPECT_TRUE(inverse(m, inv));
    return transform(p, transpose(inv));
  };
  // The plane y = 0 raised by 3 is y - 3 = 0.
  EXPECT_TRUE(near(moved({0, 1, 0, 0}, mat4::translation(0, 3, 0)), plane{0, 1, 0, -3}));
  EXPECT_TRUE(near(moved({1, 0, 0, -1}, mat4::rotation_z(pi / 2)), plane{0, 1, 0, -1}));
  // Plane x = 1 stretched by 2 along x: x = 2 with normal scaled by 1/2.
  EXPECT_TRUE(near(moved({1, 0, 0, -1}, mat4::scaling(2, 1, 1)), plane{0.5f, 0, 0, -1}));
  EXPECT_EQ(transform(plane{1, 2, 3, 4}, mat4::identity()), (plane{1, 2, 3, 4}));
}

// ---------------------------------------------------------------------------------------------

TEST(MathColor, FromArgb) {
  // The bytes run alpha, red, green, blue from the top, while color_value lists red first: 0x40 is
  // green, 64 / 255, and 0x80 is alpha.
  EXPECT_TRUE(near(color_value::from_argb(0x80FF4000u), color_value{1.0f, 64 / 255.0f, 0.0f, 128 / 255.0f}));
  EXPECT_EQ(color_value::from_argb(0xFFFFFFFFu), (color_value{1, 1, 1, 1}));
  EXPECT_EQ(color_value::from_argb(0), (color_value{0, 0, 0, 0}));
}

TEST(MathColor, ToArgbRoundTripsEveryLevel) {
  for (std::uint32_t level = 0; level < 256; ++level) {
    // Each channel gets a different one-to-one function of the level, so each runs through all 256
    // values and a swap of two channels would show.
    const std::uint32_t argb = level << 24 | (255 - level) << 16 | level << 8 | (level ^ 0x5A);
    // ASSERT stops at the first bad level instead of reporting up to 256 of them.
    ASSERT_EQ(to_argb(color_value::from_argb(argb)), argb) << level;
  }
}

TEST(MathColor, ToArgbClampsAndRoundsToNearest) {
  struct row {
    float value;
    std::uint32_t byte;
  };
  // Rounding is to the nearest of 255 steps; cutting off would give 127 for 0.5 and 254 for 0.999.
  // NaN needs a rule of its own, since it fails every comparison of a clamp and has no defined
  // conversion to an integer.
  const row cases[] = {
      {0.5f, 128},      // 127.5 rounds up
      {0.498f, 127},    // 126.99
      {0.002f, 1},      // 0.51
      {0.001f, 0},      // 0.255
      {0.999f, 255},    // 254.745
      {-0.5f, 0},       {1.5f, 255}, {NAN, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // One channel at a time, with the others 0, so that a value spilling into a neighbouring byte
    // would be seen.
    EXPECT_EQ(to_argb({c.value, 0, 0, 0}), c.byte << 16);
    EXPECT_EQ(to_argb({0, c.value, 0, 0}), c.byte << 8);
    EXPECT_EQ(to_argb({0, 0, c.value, 0}), c.byte);
    EXPECT_EQ(to_argb({0, 0, 0, c.value}), c.byte << 24);
  }
  // Alpha 0.25 is 63.75, rounded to 64 or 0x40, and 0.5 becomes 0x80. Red is clamped to FF and
  // green to 00.
  EXPECT_EQ(to_argb({1.5f, -0.2f, 0.5f, 0.25f}), 0x40FF0080u);
}

TEST(MathColor, Operations) {
  const color_value c{0.2f, 0.4f, 0.6f, 0.8f};
  EXPECT_TRUE(near(negative(c), color_value{0.8f, 0.6f, 0.4f, 0.8f}));  // alpha kept
  EXPECT_TRUE(near(modulate(c, {0.5f, 0, 1, 0.5f}), color_value{0.1f, 0, 0.6f, 0.4f}));
  EXPECT_TRUE(near(c * 0.5f, color_value{0.1f, 0.2f, 0.3f, 0.4f}));  // alpha scaled too
  EXPECT_TRUE(near(c + color_value{1, 1, 1, 1}, color_value{1.2f, 1.4f, 1.6f, 1.8f}));  // not clamped
  EXPECT_TRUE(near(lerp(c, {1, 1, 1, 0}, 0.5f), color_value{0.6f, 0.7f, 0.8f, 0.4f}));

  // Saturation 0 gives the grey of the same luminance; 1 changes nothing.
  EXPECT_TRUE(near(adjust_saturation({1, 0, 0, 0.5f}, 0.0f), color_value{0.2125f, 0.2125f, 0.2125f, 0.5f}));
  // The grey of pure green is 0.7154. Saturation 2 doubles the distance from it: 0.7154 + 2 *
  // 0.2846 = 1.2846 for green and 0.7154 - 2 * 0.7154 for the others, again without clamping.
  EXPECT_TRUE(near(adjust_saturation({0, 1, 0, 1}, 2.0f), color_value{-0.7154f, 1.2846f, -0.7154f, 1}));
  EXPECT_TRUE(near(adjust_saturation(c, 1.0f), c));
  // Contrast around mid grey.
  EXPECT_TRUE(near(adjust_contrast({0.75f, 0.25f, 0.5f, 0.3f}, 2.0f), color_value{1.0f, 0.0f, 0.5f, 0.3f}));
  // Contrast 0 takes the colour to mid grey whatever it was; alpha is left as it is.
  EXPECT_TRUE(near(adjust_contrast(c, 0.0f), color_value{0.5f, 0.5f, 0.5f, 0.8f}));
}

// ---------------------------------------------------------------------------------------------

TEST(MathProject, ProjectToScreen) {
  const viewport screen{0, 0, 640, 480, 0.0f, 1.0f};
  // With a vertical view of 90 degrees the picture at distance 10 reaches 10 up and 10 * 640 / 480
  // = 40 / 3 to the side.
  const mat4 proj = mat4::perspective_fov_lh(pi / 2, 640.0f / 480.0f, 1.0f, 100.0f);
  const mat4 id = mat4::identity();
  const float depth10 = 10.0f / 11.0f;  // (10 - 1) * 100 / (99 * 10)
  struct row {
    const char* name;
    viewport vp;
    mat4 view, world;
    vec3 in, out;
  };
  // Screen y grows downwards, so the top edge is 0 and the bottom 480. In the offset viewport the
  // centre is 100 + 200 / 2 = 200 by 50 + 100 / 2 = 100, and depth is squeezed into 0.25 to 0.75.
  const row cases[] = {
      {"straight ahead", screen, id, id, {0, 0, 10}, {320, 240, depth10}},
      {"top edge", screen, id, id, {0, 10, 10}, {320, 0, depth10}},
      {"bottom-left corner", screen, id, id, {-40.0f / 3, -10, 10}, {0, 480, depth10}},
      {"near plane", screen, id, id, {0, 0, 1}, {320, 240, 0}},
      {"far plane", screen, id, id, {0, 0, 100}, {320, 240, 1}},
      {"offset viewport and depth range", {100, 50, 200, 100, 0.25f, 0.75f}, id, id, {0, 0, 10},
       {200, 100, 0.25f + 0.5f * depth10}},
      // world turns (-5,0,0) to (0,0,5), then the view moves it to (0,0,10).
      {"world before view", screen, mat4::look_at_lh({0, 0, -5}, {0, 0, 0}, {0, 1, 0}), mat4::rotation_y(pi / 2),
       {-5, 0, 0}, {320, 240, depth10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Positions run into the hundreds, so the tolerance is a thousandth of a pixel instead of eps.
    EXPECT_TRUE(near(project(c.in, c.vp, proj, c.view, c.world), c.out, 1e-3f));
    vec3 back{};
    // Starts from the table's screen point, not from the one just computed, so an error in
    // project() cannot be undone here by its mirror image.
    ASSERT_TRUE(unproject(c.out, c.vp, proj, c.view, c.world, back));
    EXPECT_TRUE(near(back, c.in, 1e-3f));
  }
}

TEST(MathProject, UnprojectToNearPlaneAndFailures) {
  const viewport screen{0, 0, 640, 480, 0.0f, 1.0f};
  const mat4 proj = mat4::perspective_fov_lh(pi / 2, 640.0f / 480.0f, 1.0f, 100.0f);
  const mat4 id = mat4::identity();
  vec3 out{};
  // Pixel (0, 0) at depth 0 is the left and top limit of the view at z = 1, where it reaches 4 / 3
  // to the side and 1 up.
  ASSERT_TRUE(unproject({0, 0, 0}, screen, proj, id, id, out));
  EXPECT_TRUE(near(out, vec3{-4.0f / 3, 1, 1}));  // top-left corner of the near plane
  ASSERT_TRUE(unproject({320, 240, 0}, screen, proj, id, mat4::translation(0, 0, 5), out));
  EXPECT_TRUE(near(out, vec3{0, 0, -4}));  // object space: world moved it forward 5

  out = {9, 9, 9};
  // Three ways to have no answer: a projection that cannot be inverted, a viewport of width 0, and
  // a depth range of no extent. The last two would divide by zero.
  EXPECT_FALSE(unproject({0, 0, 0}, screen, mat4{}, id, id, out));
  EXPECT_FALSE(unproject({0, 0, 0}, {0, 0, 0, 480, 0, 1}, proj, id, id, out));
  EXPECT_FALSE(unproject({0, 0, 0}, {0, 0, 640, 480, 0.5f, 0.5f}, proj, id, id, out));
  EXPECT_EQ(out, (vec3{9, 9, 9}));
}

// ---------------------------------------------------------------------------------------------

TEST(MathRay, IntersectTriangleHits) {
  // u and v are the weights of p1 and p2, with 1 - u - v left for p0. dist counts lengths of dir,
  // so the hit is at origin + dir * dist.
  struct row {
    const char* name;
    vec3 p0, p1, p2, origin, dir;
    float u, v, dist;
  };
  const vec3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
  // In the last row the hit is (2, 1, 2): u = 1 / 2 along the side to p1, v = 1 / 4 along the side
  // to p2, and 4 units down at 2 per step is dist 2. The sides differ in length so that swapped
  // weights would fail. Edges, corners and distance 0 count as hits.
  const row cases[] = {
      {"front", a, b, c, {0.2f, 0.3f, -2}, {0, 0, 1}, 0.2f, 0.3f, 2},
      {"back face counts too", a, b, c, {0.2f, 0.3f, 2}, {0, 0, -1}, 0.2f, 0.3f, 2},
      {"distance in units of dir", a, b, c, {0.2f, 0.3f, -2}, {0, 0, 4}, 0.2f, 0.3f, 0.5f},
      {"on the far edge", a, b, c, {0.5f, 0.5f, -1}, {0, 0, 1}, 0.5f, 0.5f, 1},
      {"at a vertex", a, b, c, {0, 0, -1}, {0, 0, 1}, 0, 0, 1},
      {"origin on the triangle", a, b, c, {0.25f, 0.25f, 0}, {0, 0, 1}, 0.25f, 0.25f, 0},
      {"slanted ray", a, b, c, {0, 0, -1}, {0.1f, 0.2f, 1}, 0.1f, 0.2f, 1},
      {"u belongs to p1, v to p2", {1, 1, 1}, {3, 1, 1}, {1, 1, 5}, {2, 5, 2}, {0, -2, 0}, 0.5f, 0.25f, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // No row expects a negative value, so an output that was never written shows up.
    float u = -1, v = -1, dist = -1;
    ASSERT_TRUE(intersect_triangle(k.p0, k.p1, k.p2, k.origin, k.dir, &u, &v, &dist));
    EXPECT_NEAR(u, k.u, eps);
    EXPECT_NEAR(v, k.v, eps);
    EXPECT_NEAR(dist, k.dist, eps);
  }
  EXPECT_TRUE(intersect_triangle(a, b, c, {0.2f, 0.3f, -2}, {0, 0, 1}));  // outputs optional
}

TEST(MathRay, IntersectTriangleMisses) {
  struct row {
    const char* name;
    vec3 origin, dir;
  };
  // The parallel, in-plane and zero directions all leave no single crossing point, so they have to
  // be rejected before a division by zero. The ray does not run backwards: a triangle behind it is
  // a miss.
  const row cases[] = {
      {"beyond the hypotenuse", {0.6f, 0.6f, -1}, {0, 0, 1}},
      {"negative u", {-0.1f, 0.5f, -1}, {0, 0, 1}},
      {"negative v", {0.5f, -0.1f, -1}, {0, 0, 1}},
      {"triangle behind the ray", {0.2f, 0.3f, -2}, {0, 0, -1}},
      {"parallel above", {0.2f, 0.3f, 1}, {1, 0, 0}},
      {"within the plane", {-1, 0.2f, 0}, {1, 0, 0}},
      {"zero direction", {0.2f, 0.3f, -1}, {0, 0, 0}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A miss must not touch the outputs, even if u was found before the test failed.
    float u = 7, v = 7, dist = 7;
    EXPECT_FALSE(intersect_triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, k.origin, k.dir, &u, &v, &dist));
    EXPECT_EQ(u, 7.0f);
    EXPECT_EQ(v, 7.0f);
    EXPECT_EQ(dist, 7.0f);
  }
}

TEST(MathRay, SphereBoundProbe) {
  struct row {
    const char* name;
    vec3 origin, dir;
    bool hit;
  };
  // A ray, not a line, and dir need not be unit length. For the oblique rows the line passes the
  // centre at 1 / 1.56 = 0.64, inside the radius, and at 5 / 2.24 = 2.24, outside it. Touching at
  // exactly the radius is a hit, and a start inside is one whatever the direction.
  const row cases[] = {
      {"towards the centre", {0, 0, -5}, {0, 0, 1}, true},
      {"away from it (the line would hit)", {0, 0, -5}, {0, 0, -1}, false},
      {"starts inside, any direction", {0.5f, 0, 0}, {1, 0, 0}, true},
      {"passes beside", {0, 2, -5}, {0, 0, 1}, false},
      {"grazes", {0, 1, -5}, {0, 0, 2}, true},
      {"oblique hit", {-5, -5, 0}, {1, 1.2f, 0}, true},
      {"oblique miss", {-5, -5, 0}, {1, 2, 0}, false},
      {"perpendicular, outside", {0, 2, 0}, {1, 0, 0}, false},
      {"zero direction outside", {0, 2, 0}, {0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sphere_bound_probe({0, 0, 0}, 1.0f, c.origin, c.dir), c.hit);
    // Moving everything keeps the answer.
    EXPECT_EQ(sphere_bound_probe({10, -20, 30}, 1.0f, c.origin + vec3{10, -20, 30}, c.dir), c.hit);
  }
}

TEST(MathRay, BoxBoundProbe) {
  struct row {
    const char* name;
    vec3 origin, dir;
    bool hit;
  };
  // The ray must be between both faces of every axis at the same time. With direction (1, 3, 0) it
  // is within x for t from 4 to 6 but leaves y at 1 / 3, so it misses. From x = -2.1 the diagonal
  // reaches x = -1 at height 1.1, just over the corner. Where a direction part is 0, the start
  // itself has to lie between the faces, limits included.
  const row cases[] = {
      {"towards it", {-5, 0, 0}, {1, 0, 0}, true},
      {"away from it", {-5, 0, 0}, {-1, 0, 0}, false},
      {"starts inside", {0.5f, 0.5f, 0.5f}, {0, -1, 0}, true},
      {"parallel, beside", {-5, 2, 0}, {1, 0, 0}, false},
      {"parallel, along the top face", {-5, 1, 0}, {1, 0, 0}, true},
      {"diagonal", {-5, -5, -5}, {1, 1, 1}, true},
      {"slabs never overlap", {-5, 0, 0}, {1, 3, 0}, false},
      {"from above, downwards", {0.9f, 8, -0.9f}, {0, -3, 0}, true},
      {"corner clipped", {-2, 0, 0}, {1, 1, 0}, true},   // enters through (-1, 1)
      {"corner missed", {-2.1f, 0, 0}, {1, 1, 0}, false},
      {"zero direction outside", {-5, 0, 0}, {0, 0, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(box_bound_probe({-1, -1, -1}, {1, 1, 1}, c.origin, c.dir), c.hit);
  }
}

TEST(MathConstants, PiAndAngles) {
  EXPECT_FLOAT_EQ(pi, 3.14159265f);
  EXPECT_FLOAT_EQ(to_radians(180.0f), pi);
  EXPECT_FLOAT_EQ(to_degrees(pi / 2), 90.0f);
}

// Boxes against an orthographic view of x, y within -10..10 and depth 0..100: out, partly in
// (across a side, or behind the eye), wholly in; a corner that is not a number is seen but never
// wholly in view.
TEST(MathView, BoxesOutPartlyOrWhollyInView) {
  // The matrix stands for view and projection together, with the eye at the origin looking along
  // +z.
  const mat4 view = mat4::ortho_lh(20, 20, 0, 100);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* what;
    vec3 lo, hi;
    // 0 is out, 1 partly in and 2 wholly in.
    int overlap;
  } cases[] = {
      {"wholly in", {-2, -2, 10}, {2, 2, 20}, 2},
      {"across the right side", {8, -2, 10}, {12, 2, 20}, 1},
      {"across the eye's plane", {-2, -2, -5}, {2, 2, 5}, 1},
      {"beyond the right side", {11, -2, 10}, {15, 2, 20}, 0},
      {"behind the eye", {-2, -2, -20}, {2, 2, -10}, 0},
      {"beyond the far plane", {-2, -2, 110}, {2, 2, 120}, 0},
      {"a corner not a number", {-2, -2, 10}, {2, nan, 20}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(box_view_overlap(c.lo, c.hi, view), c.overlap) << c.what;
    // The yes-or-no form must agree with the graded one: partly in counts as in view, so a box
    // with a NaN corner is still seen.
    EXPECT_EQ(box_in_view(c.lo, c.hi, view), c.overlap != 0) << c.what;
  }
}
