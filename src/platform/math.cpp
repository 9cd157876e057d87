/*
 * Carries out the vector, quaternion, plane, colour, matrix, projection and ray operations that
 * are too long to be inline. The functions keep no state and pass values between a few shared
 * building blocks: the row-vector transform, matrix multiply, normalize and the 2x2 minors behind
 * both determinant and inverse. Degenerate input is mostly answered in one of two ways:
 * normalizing gives zeros, while functions with a bool result return false before writing any
 * output. Comparisons are often written as a negated "greater than" so that NaN takes the failing
 * branch as well.
 */
#include "platform/math.h"

#include <type_traits>

// The types are copied as raw memory into vertex buffers, constants and files.
static_assert(std::is_trivially_copyable_v<vec2> && std::is_aggregate_v<vec2>);
static_assert(std::is_trivially_copyable_v<vec3> && std::is_aggregate_v<vec3>);
static_assert(std::is_trivially_copyable_v<vec4> && std::is_aggregate_v<vec4>);
static_assert(std::is_trivially_copyable_v<quat> && std::is_aggregate_v<quat>);
static_assert(std::is_trivially_copyable_v<mat4> && std::is_aggregate_v<mat4>);
static_assert(std::is_trivially_copyable_v<plane> && std::is_aggregate_v<plane>);
static_assert(std::is_trivially_copyable_v<color_value> && std::is_aggregate_v<color_value>);
static_assert(std::is_trivially_copyable_v<viewport> && std::is_aggregate_v<viewport>);

// ---------------------------------------------------------------------------------------------
// Vectors

vec2 normalize(const vec2& a) {
  // The squares are summed before the root, so a vector with components around 1e-30 underflows to
  // length 0 and comes back as zero. A NaN length fails the comparison and gives zero too.
  const float len = length(a);
  return len > 0.0f ? a / len : vec2{0.0f, 0.0f};
}

vec3 normalize(const vec3& a) {
  const float len = length(a);
  return len > 0.0f ? a / len : vec3{0.0f, 0.0f, 0.0f};
}

vec4 normalize(const vec4& a) {
  const float len = length(a);
  return len > 0.0f ? a / len : vec4{0.0f, 0.0f, 0.0f, 0.0f};
}

// Each result component is v dotted with one column of m. Row 3 is weighted by v.w, so w = 1 picks
// up the translation and w = 0 ignores it.
vec4 transform(const vec4& v, const mat4& m) {
  vec4 r;
  r.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0];
  r.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1];
  r.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2];
  r.w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3];
  return r;
}

vec4 transform(const vec3& v, const mat4& m) { return transform(vec4{v.x, v.y, v.z, 1.0f}, m); }

// Gives each corner one bit per clip plane it lies beyond, then combines the eight codes. If every
// code contains 2, the whole box is right of the view and the result is 0. Codes 1 and 2 on
// different corners share no bit, so the result is 1 even if the box happens to miss the view near
// a corner of the frustum.
int box_view_overlap(const vec3& lo, const vec3& hi, const mat4& view_projection) {
  // Only the six plane bits start set, so bit 64 cannot survive the AND. A NaN corner can
  // therefore rule out "wholly in" but cannot by itself make the box count as out of view.
  unsigned outside_all = 0x3F, outside_any = 0;
  for (int k = 0; k < 8; ++k) {
    // transform() written out: the sea tests thousands of boxes a frame, and the call is not inlined.
    const mat4& m = view_projection;
    // The low three bits of k choose the corner: k = 5 is binary 101 and takes hi.x, lo.y and
    // hi.z.
    const float x = k & 1 ? hi.x : lo.x, y = k & 2 ? hi.y : lo.y, z = k & 4 ? hi.z : lo.z;
    const vec4 c{x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + 1.0f * m.m[3][0],
                 x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + 1.0f * m.m[3][1],
                 x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + 1.0f * m.m[3][2],
                 x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + 1.0f * m.m[3][3]};
    unsigned out = 0;
    if (c.x < -c.w) out |= 1;
    if (c.x > c.w) out |= 2;
    if (c.y < -c.w) out |= 4;
    if (c.y > c.w) out |= 8;
    // Depth runs from 0 to w, unlike x and y, so the near test compares with 0 and not with -w.
    if (c.z < 0) out |= 16;
    if (c.z > c.w) out |= 32;
    // A corner that is not a number is within no plane: the box is then not wholly in view.
    if (!(c.x >= -c.w && c.x <= c.w && c.y >= -c.w && c.y <= c.w && c.z >= 0 && c.z <= c.w)) out |= 64;
    outside_all &= out;
    outside_any |= out;
  }
  // The out-of-view test must come first: such a box also has bits in outside_any and would
  // otherwise be reported as partly in.
  if (outside_all != 0) return 0;
  return outside_any == 0 ? 2 : 1;
}

bool box_in_view(const vec3& lo, const vec3& hi, const mat4& view_projection) {
  return box_view_overlap(lo, hi, view_projection) != 0;
}

vec3 transform_coord(const vec3& v, const mat4& m) {
  const vec4 r = transform(v, m);
  // For an affine matrix w is 1 and the division changes nothing; for a projection it is the
  // perspective divide. There is no guard, so the caller must keep points off the plane where w is
  // 0.
  return vec3{r.x, r.y, r.z} / r.w;
}

vec3 transform_normal(const vec3& v, const mat4& m) {
  // w = 0 cancels row 3, so moving the matrix does not change the result.
  const vec4 r = transform(vec4{v.x, v.y, v.z, 0.0f}, m);
  return {r.x, r.y, r.z};
}

// ---------------------------------------------------------------------------------------------
// Quaternions

quat quat::rotation_axis(const vec3& axis, float angle) {
  // A quaternion holds half the angle. Axis (0, 2, 0) with a quarter turn gives (0, 0.7071, 0,
  // 0.7071). The axis must not be zero, since the result would then have only a w part and not
  // unit length.
  const vec3 n = normalize(axis) * std::sin(0.5f * angle);
  return {n.x, n.y, n.z, std::cos(0.5f * angle)};
}

quat quat::rotation_yaw_pitch_roll(float yaw, float pitch, float roll) {
  const quat qr = rotation_axis({0.0f, 0.0f, 1.0f}, roll);
  const quat qp = rotation_axis({1.0f, 0.0f, 0.0f}, pitch);
  const quat qy = rotation_axis({0.0f, 1.0f, 0.0f}, yaw);
  // multiply() applies its first argument first, which gives roll, then pitch, then yaw. Swapping
  // arguments changes the rotation.
  return multiply(multiply(qr, qp), qy);
}

quat quat::rotation_matrix(const mat4& m) {
  const float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
  quat q;
  // Divide by the largest of 4w, 4x, 4y, 4z so nothing is lost near 180 degree turns.
  if (trace > 0.0f) {
    // For a rotation the trace is 4w² - 1, so s equals 4w, and each off-diagonal difference is 4w
    // times one component. The identity has trace 3, giving s = 4 and w = 1. A positive trace
    // keeps s above 2.
    const float s = 2.0f * std::sqrt(trace + 1.0f);
    q.w = 0.25f * s;
    q.x = (m.m[1][2] - m.m[2][1]) / s;
    q.y = (m.m[2][0] - m.m[0][2]) / s;
    q.z = (m.m[0][1] - m.m[1][0]) / s;
  } else if (m.m[0][0] >= m.m[1][1] && m.m[0][0] >= m.m[2][2]) {
    // Here s is 4x, and the sums of mirrored elements are 4xy and 4xz. A half turn about x has
    // diagonal (1, -1, -1), so s = 4 and q = (1, 0, 0, 0). With a trace of at most 0, the largest
    // of x², y² and z² is at least 1/4, so s is at least 2 in this and the next two branches.
    const float s = 2.0f * std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]);
    q.x = 0.25f * s;
    q.y = (m.m[0][1] + m.m[1][0]) / s;
    q.z = (m.m[0][2] + m.m[2][0]) / s;
    q.w = (m.m[1][2] - m.m[2][1]) / s;
  } else if (m.m[1][1] >= m.m[2][2]) {
    const float s = 2.0f * std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]);
    q.y = 0.25f * s;
    q.x = (m.m[0][1] + m.m[1][0]) / s;
    q.z = (m.m[1][2] + m.m[2][1]) / s;
    q.w = (m.m[2][0] - m.m[0][2]) / s;
  } else {
    const float s = 2.0f * std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]);
    q.z = 0.25f * s;
    q.x = (m.m[0][2] + m.m[2][0]) / s;
    q.y = (m.m[1][2] + m.m[2][1]) / s;
    q.w = (m.m[0][1] - m.m[1][0]) / s;
  }
  return q;
}

quat normalize(const quat& q) {
  const float len = length(q);
  return len > 0.0f ? q / len : quat{0.0f, 0.0f, 0.0f, 0.0f};
}

quat inverse(const quat& q) {
  // The division makes q times its inverse the identity for any length: (0, 0, 0, 2) gives (0, 0,
  // 0, 0.5). For a unit quaternion the result is just the conjugate.
  const float len_sq = length_sq(q);
  return len_sq > 0.0f ? conjugate(q) / len_sq : quat{0.0f, 0.0f, 0.0f, 0.0f};
}

void to_axis_angle(const quat& q, vec3& axis, float& angle) {
  axis = normalize(vec3{q.x, q.y, q.z});
  // Rounding can leave w slightly beyond 1 or -1, where acos would return NaN. acos covers 0 to
  // pi, so the doubled angle covers a full turn.
  const float w = q.w < -1.0f ? -1.0f : (q.w > 1.0f ? 1.0f : q.w);
  angle = 2.0f * std::acos(w);
}

quat slerp(const quat& q1, const quat& q2, float t) {
  float cos_theta = dot(q1, q2);
  float sign = 1.0f;
  // q and -q are the same rotation: flip to take the shorter arc.
  if (cos_theta < 0.0f) {
    sign = -1.0f;
    cos_theta = -cos_theta;
  }
  // These linear weights stay in force when the inputs are nearly equal. The sum is not normalized
  // afterwards, so it can then be very slightly shorter than unit length.
  float k1 = 1.0f - t;
  float k2 = t;
  // sin(theta) would be too small to divide by.
  if (1.0f - cos_theta > 0.001f) {
    const float theta = std::acos(cos_theta);
    const float sin_theta = std::sin(theta);
    // The weights follow the arc at constant angular speed. With theta = pi/2 and t = 0.5 both are
    // 0.7071, where linear weights of 0.5 would cut through the arc.
    k1 = std::sin((1.0f - t) * theta) / sin_theta;
    k2 = std::sin(t * theta) / sin_theta;
  }
  // Only the weight of q2 carries the sign, so t = 0 returns q1, while t = 1 may return -q2, which
  // is the same rotation.
  return q1 * k1 + q2 * (sign * k2);
}

// ---------------------------------------------------------------------------------------------
// Planes

plane plane::from_points(const vec3& p1, const vec3& p2, const vec3& p3) {
  // Points on one line, or coinciding points, have a zero cross product and yield an all-zero
  // plane instead of an error.
  return from_point_normal(p1, normalize(cross(p2 - p1, p3 - p1)));
}

plane normalize(const plane& p) {
  const float len = length(p.normal());
  if (!(len > 0.0f)) return {0.0f, 0.0f, 0.0f, 0.0f};
  // d is divided along with the normal so that the plane stays in place: (0, 2, 0, -4) becomes (0,
  // 1, 0, -2), still y = 2.
  return {p.a / len, p.b / len, p.c / len, p.d / len};
}

bool intersect_line(const plane& p, const vec3& p1, const vec3& p2, vec3& out) {
  const vec3 dir = p2 - p1;
  const float denom = dot_normal(p, dir);
  if (denom == 0.0f) return false;
  // Solves for the point where the plane equation is zero. For the plane y = 0 with p1.y = 3 and
  // p2.y = 1, the quotient is 3 / -2, so out lies 1.5 steps along dir at y = 0, past p2.
  // Coinciding points are rejected above, since their dir is zero.
  out = p1 - dir * (dot_coord(p, p1) / denom);
  return true;
}

plane transform(const plane& p, const mat4& m) {
  const vec4 r = transform(vec4{p.a, p.b, p.c, p.d}, m);
  return {r.x, r.y, r.z, r.w};
}

// ---------------------------------------------------------------------------------------------
// Colours

namespace {
std::uint32_t channel_byte(float v) {
  if (!(v > 0.0f)) return 0;  // NaN too
  if (v >= 1.0f) return 255;
  // Adding 0.5 before truncation rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128. The range
  // checks above must stay ahead of the cast, because converting a negative or too large float to
  // an unsigned integer is undefined.
  return static_cast<std::uint32_t>(v * 255.0f + 0.5f);
}
}  // namespace

std::uint32_t to_argb(const color_value& c) {
  return channel_byte(c.a) << 24 | channel_byte(c.r) << 16 | channel_byte(c.g) << 8 | channel_byte(c.b);
}

// ---------------------------------------------------------------------------------------------
// Matrices

mat4 mat4::rotation_x(float angle) {
  // Each row is the image of one axis. Row 2 becomes (0, -s, c), which is how +z turns towards -y.
  const float c = std::cos(angle), s = std::sin(angle);
  mat4 r = identity();
  r.m[1][1] = c;
  r.m[1][2] = s;
  r.m[2][1] = -s;
  r.m[2][2] = c;
  return r;
}

mat4 mat4::rotation_y(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  mat4 r = identity();
  r.m[0][0] = c;
  // The minus sign sits in row 0 here, not in the lower row as for x and z. At a quarter turn row
  // 2 becomes (1, 0, 0), so +z lands on +x.
  r.m[0][2] = -s;
  r.m[2][0] = s;
  r.m[2][2] = c;
  return r;
}

mat4 mat4::rotation_z(float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  mat4 r = identity();
  r.m[0][0] = c;
  r.m[0][1] = s;
  r.m[1][0] = -s;
  r.m[1][1] = c;
  return r;
}

mat4 mat4::rotation_axis(const vec3& axis, float angle) {
  const vec3 n = normalize(axis);
  // k weights the part along the axis, c the part that stays in place and s the sideways turn. For
  // axis (0, 0, 1) the terms collapse to rotation_z. The axis must not be zero: that would leave c
  // on the diagonal, a scale instead of a rotation.
  const float c = std::cos(angle), s = std::sin(angle), k = 1.0f - c;
  mat4 r = identity();
  r.m[0][0] = k * n.x * n.x + c;
  r.m[0][1] = k * n.x * n.y + s * n.z;
  r.m[0][2] = k * n.x * n.z - s * n.y;
  r.m[1][0] = k * n.y * n.x - s * n.z;
  r.m[1][1] = k * n.y * n.y + c;
  r.m[1][2] = k * n.y * n.z + s * n.x;
  r.m[2][0] = k * n.z * n.x + s * n.y;
  r.m[2][1] = k * n.z * n.y - s * n.x;
  r.m[2][2] = k * n.z * n.z + c;
  return r;
}

mat4 mat4::rotation_yaw_pitch_roll(float yaw, float pitch, float roll) {
  // rotation_z(roll) * rotation_x(pitch) * rotation_y(yaw), multiplied out.
  const float cy = std::cos(yaw), sy = std::sin(yaw);
  const float cp = std::cos(pitch), sp = std::sin(pitch);
  const float cr = std::cos(roll), sr = std::sin(roll);
  mat4 r = identity();
  r.m[0][0] = cr * cy + sr * sp * sy;
  r.m[0][1] = sr * cp;
  r.m[0][2] = sr * sp * cy - cr * sy;
  r.m[1][0] = cr * sp * sy - sr * cy;
  r.m[1][1] = cr * cp;
  r.m[1][2] = cr * sp * cy + sr * sy;
  // The forward row has no roll terms, because roll turns about z before the other two rotations.
  // With pitch 0 and a yaw of a quarter turn it is (1, 0, 0).
  r.m[2][0] = cp * sy;
  r.m[2][1] = -sp;
  r.m[2][2] = cp * cy;
  return r;
}

mat4 mat4::rotation_quaternion(const quat& q) {
  // The formula relies on unit length; q is not normalized here, so another length distorts the
  // matrix. For (0, 0, 0.7071, 0.7071), zz and wz are both 0.5, which makes row 0 (0, 1, 0).
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  mat4 r = identity();
  r.m[0][0] = 1.0f - 2.0f * (yy + zz);
  r.m[0][1] = 2.0f * (xy + wz);
  r.m[0][2] = 2.0f * (xz - wy);
  r.m[1][0] = 2.0f * (xy - wz);
  r.m[1][1] = 1.0f - 2.0f * (xx + zz);
  r.m[1][2] = 2.0f * (yz + wx);
  r.m[2][0] = 2.0f * (xz + wy);
  r.m[2][1] = 2.0f * (yz - wx);
  r.m[2][2] = 1.0f - 2.0f * (xx + yy);
  return r;
}

mat4 mat4::affine_transformation(float scale, const vec3& rotation_center, const quat& rotation,
                                 const vec3& translation) {
  // p' = ((p * scale - centre) * R + centre) + translation.
  mat4 r = rotation_quaternion(rotation);
  // This must run before the loop below scales r, since the centre is rotated but not scaled. With
  // centre (1, 0, 0) and a half turn about y, the rotated centre is (-1, 0, 0) and t is (2, 0, 0)
  // plus the translation.
  const vec3 t = rotation_center - transform_normal(rotation_center, r) + translation;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] *= scale;
  r.m[3][0] = t.x;
  r.m[3][1] = t.y;
  r.m[3][2] = t.z;
  return r;
}

mat4 mat4::look_at_lh(const vec3& eye, const vec3& at, const vec3& up) {
  // eye and at must differ, and up must not be parallel to the viewing direction; otherwise an
  // axis becomes zero and the matrix is singular.
  const vec3 z = normalize(at - eye);
  const vec3 x = normalize(cross(up, z));
  // Needs no normalize: z and x are already unit length and perpendicular.
  const vec3 y = cross(z, x);
  // The axes fill columns, not rows, because the inverse of a rotation is its transpose. The last
  // row then cancels the eye position, so transforming eye gives the origin.
  return {{{x.x, y.x, z.x, 0.0f},
           {x.y, y.y, z.y, 0.0f},
           {x.z, y.z, z.z, 0.0f},
           {-dot(x, eye), -dot(y, eye), -dot(z, eye), 1.0f}}};
}

mat4 mat4::perspective_fov_lh(float fov_y, float aspect, float z_near, float z_far) {
  // The cotangent of the half angle: a 90 degree view gives 1, so at depth z the view reaches y =
  // z. The x scale is smaller by the aspect, width over height.
  const float y_scale = 1.0f / std::tan(0.5f * fov_y);
  const float x_scale = y_scale / aspect;
  // Depth becomes (z * q - q * z_near) / z. With planes at 1 and 101, q is 1.01: z = 1 gives 0,
  // and z = 101 gives (102.01 - 1.01) / 101 = 1. The two planes must differ.
  const float q = z_far / (z_far - z_near);
  return {{{x_scale, 0.0f, 0.0f, 0.0f},
           {0.0f, y_scale, 0.0f, 0.0f},
           {0.0f, 0.0f, q, 1.0f},
           {0.0f, 0.0f, -q * z_near, 0.0f}}};
}

mat4 mat4::perspective_lh(float width, float height, float z_near, float z_far) {
  const float q = z_far / (z_far - z_near);
  // At z = z_near a point with x = width / 2 gets clip x = z_near, which equals w and so lies
  // exactly on the view edge. The 1 in column 3 copies view z into w.
  return {{{2.0f * z_near / width, 0.0f, 0.0f, 0.0f},
           {0.0f, 2.0f * z_near / height, 0.0f, 0.0f},
           {0.0f, 0.0f, q, 1.0f},
           {0.0f, 0.0f, -q * z_near, 0.0f}}};
}

mat4 mat4::perspective_off_center_lh(float left, float right, float bottom, float top, float z_near, float z_far) {
  const float q = z_far / (z_far - z_near);
  // The shift sits in row 2 so that it grows with z and survives the division by w. For symmetric
  // bounds it is zero and the matrix equals that of perspective_lh.
  return {{{2.0f * z_near / (right - left), 0.0f, 0.0f, 0.0f},
           {0.0f, 2.0f * z_near / (top - bottom), 0.0f, 0.0f},
           {(left + right) / (left - right), (top + bottom) / (bottom - top), q, 1.0f},
           {0.0f, 0.0f, -q * z_near, 0.0f}}};
}

mat4 mat4::ortho_lh(float width, float height, float z_near, float z_far) {
  // w stays 1, so depth is linear: with planes at 1 and 5, z = 3 gives 0.75 - 0.25 = 0.5.
  return {{{2.0f / width, 0.0f, 0.0f, 0.0f},
           {0.0f, 2.0f / height, 0.0f, 0.0f},
           {0.0f, 0.0f, 1.0f / (z_far - z_near), 0.0f},
           {0.0f, 0.0f, z_near / (z_near - z_far), 1.0f}}};
}

mat4 mat4::ortho_off_center_lh(float left, float right, float bottom, float top, float z_near, float z_far) {
  // Without a perspective divide the shift belongs in the translation row. Bounds 0 and 800 map x
  // = 0 to -1 and x = 800 to 1.
  return {{{2.0f / (right - left), 0.0f, 0.0f, 0.0f},
           {0.0f, 2.0f / (top - bottom), 0.0f, 0.0f},
           {0.0f, 0.0f, 1.0f / (z_far - z_near), 0.0f},
           {(left + right) / (left - right), (top + bottom) / (bottom - top), z_near / (z_near - z_far), 1.0f}}};
}

mat4 mat4::reflect(const plane& p) {
  const plane n = normalize(p);
  const float pl[4] = {n.a, n.b, n.c, n.d};
  // Column 3 is left alone below, so w stays 1. The plane y = 2 is (0, 1, 0, -2), giving m[1][1] =
  // -1 and m[3][1] = 4, so y = 5 maps to -1.
  mat4 r = identity();
  // p' = p - 2 (n . p + d) n
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] -= 2.0f * pl[i] * pl[j];
  return r;
}

mat4 mat4::shadow(const vec4& light, const plane& p) {
  const plane n = normalize(p);
  const float pl[4] = {n.a, n.b, n.c, n.d};
  const float li[4] = {light.x, light.y, light.z, light.w};
  // A point p becomes p * d minus its plane value times the light, so the result needs dividing by
  // w. With plane y = 0, a point light at (0, 10, 0) and p = (1, 5, 0), d is 10 and the result is
  // (10, 0, 0, 5), that is x = 2 on the plane. Points already on the plane come back unchanged
  // after the division.
  const float d = dot(n, light);
  mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = (i == j ? d : 0.0f) - pl[i] * li[j];
  return r;
}

mat4 multiply(const mat4& a, const mat4& b) {
  // Row i of the product is row i of a transformed by b. Building it in a local lets a *= b read
  // the old a throughout.
  mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

mat4 operator+(const mat4& a, const mat4& b) {
  mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[i][j] + b.m[i][j];
  return r;
}

mat4 operator-(const mat4& a, const mat4& b) {
  mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[i][j] - b.m[i][j];
  return r;
}

mat4 operator-(const mat4& a) { return a * -1.0f; }

mat4 operator*(const mat4& a, float s) {
  mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = a.m[i][j] * s;
  return r;
}

// Exact comparison without tolerance: rounding differences count, 0 equals -0, and a matrix
// holding a NaN does not equal itself.
bool operator==(const mat4& a, const mat4& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (a.m[i][j] != b.m[i][j]) return false;
  return true;
}

mat4 transpose(const mat4& m) {
  mat4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  return r;
}

namespace {

// 2x2 minors of rows 0-1 (s) and rows 2-3 (c), in double: products of floats are exact there,
// which keeps the singular test below reliable.
struct minors {
  // Both arrays use the column pairs 01, 02, 03, 12, 13, 23 in that order. inverse() depends on
  // this indexing.
  double s[6], c[6];
  double det;
};

minors matrix_minors(const mat4& m) {
  auto e = [&](int r, int c) { return static_cast<double>(m.m[r][c]); };
  minors k;
  k.s[0] = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
  k.s[1] = e(0, 0) * e(1, 2) - e(1, 0) * e(0, 2);
  k.s[2] = e(0, 0) * e(1, 3) - e(1, 0) * e(0, 3);
  k.s[3] = e(0, 1) * e(1, 2) - e(1, 1) * e(0, 2);
  k.s[4] = e(0, 1) * e(1, 3) - e(1, 1) * e(0, 3);
  k.s[5] = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
  k.c[5] = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);
  k.c[4] = e(2, 1) * e(3, 3) - e(3, 1) * e(2, 3);
  k.c[3] = e(2, 1) * e(3, 2) - e(3, 1) * e(2, 2);
  k.c[2] = e(2, 0) * e(3, 3) - e(3, 0) * e(2, 3);
  k.c[1] = e(2, 0) * e(3, 2) - e(3, 0) * e(2, 2);
  k.c[0] = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
  // Each minor of the upper rows is paired with the one below that uses the other two columns,
  // such as s[0] with c[5]. For the identity only that pair is non-zero, giving 1.
  k.det = k.s[0] * k.c[5] - k.s[1] * k.c[4] + k.s[2] * k.c[3] + k.s[3] * k.c[2] - k.s[4] * k.c[1] + k.s[5] * k.c[0];
  return k;
}

double row_length(const mat4& m, int r) {
  double sum = 0.0;
  // Casting one factor makes the whole product double, so large or tiny floats neither overflow
  // nor vanish when squared.
  for (int c = 0; c < 4; ++c) sum += static_cast<double>(m.m[r][c]) * m.m[r][c];
  return std::sqrt(sum);
}

}  // namespace

float determinant(const mat4& m) { return static_cast<float>(matrix_minors(m).det); }

bool inverse(const mat4& m, mat4& out, float* determinant_out) {
  const minors k = matrix_minors(m);
  // The product of the row lengths bounds |det|; relative to it, rounding alone cannot reach
  // 1e-12, so anything smaller is a singular matrix (NaN fails too).
  const double bound = row_length(m, 0) * row_length(m, 1) * row_length(m, 2) * row_length(m, 3);
  // The relative test accepts small but regular matrices: a uniform scale of 0.0001 has
  // determinant and bound both near 1e-12, a ratio of 1. An all-zero row makes both sides 0, which
  // fails the strict comparison.
  if (!(std::fabs(k.det) > 1e-12 * bound) || !std::isfinite(k.det)) return false;

  auto e = [&](int r, int c) { return static_cast<double>(m.m[r][c]); };
  const double* s = k.s;
  const double* c = k.c;
  // The adjugate: the first two columns combine rows 0 and 1 with the lower minors, the last two
  // combine rows 2 and 3 with the upper ones. All of it is computed before out is written, so out
  // may be the same matrix as m.
  const double inv[4][4] = {
      {e(1, 1) * c[5] - e(1, 2) * c[4] + e(1, 3) * c[3], -e(0, 1) * c[5] + e(0, 2) * c[4] - e(0, 3) * c[3],
       e(3, 1) * s[5] - e(3, 2) * s[4] + e(3, 3) * s[3], -e(2, 1) * s[5] + e(2, 2) * s[4] - e(2, 3) * s[3]},
      {-e(1, 0) * c[5] + e(1, 2) * c[2] - e(1, 3) * c[1], e(0, 0) * c[5] - e(0, 2) * c[2] + e(0, 3) * c[1],
       -e(3, 0) * s[5] + e(3, 2) * s[2] - e(3, 3) * s[1], e(2, 0) * s[5] - e(2, 2) * s[2] + e(2, 3) * s[1]},
      {e(1, 0) * c[4] - e(1, 1) * c[2] + e(1, 3) * c[0], -e(0, 0) * c[4] + e(0, 1) * c[2] - e(0, 3) * c[0],
       e(3, 0) * s[4] - e(3, 1) * s[2] + e(3, 3) * s[0], -e(2, 0) * s[4] + e(2, 1) * s[2] - e(2, 3) * s[0]},
      {-e(1, 0) * c[3] + e(1, 1) * c[1] - e(1, 2) * c[0], e(0, 0) * c[3] - e(0, 1) * c[1] + e(0, 2) * c[0],
       -e(3, 0) * s[3] + e(3, 1) * s[1] - e(3, 2) * s[0], e(2, 0) * s[3] - e(2, 1) * s[1] + e(2, 2) * s[0]},
  };
  const double inv_det = 1.0 / k.det;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = static_cast<float>(inv[i][j] * inv_det);
  if (determinant_out) *determinant_out = static_cast<float>(k.det);
  return true;
}

bool decompose(const mat4& m, vec3& scale, quat& rotation, vec3& translation) {
  double axes[3][3];
  double len[3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) axes[i][j] = m.m[i][j];
    len[i] = std::sqrt(axes[i][0] * axes[i][0] + axes[i][1] * axes[i][1] + axes[i][2] * axes[i][2]);
    if (!(len[i] > 0.0) || !std::isfinite(len[i])) return false;
    // With unit axes the determinant below depends only on the angles between them, so its
    // threshold works for any scale.
    for (int j = 0; j < 3; ++j) axes[i][j] /= len[i];
  }
  const double det = axes[0][0] * (axes[1][1] * axes[2][2] - axes[1][2] * axes[2][1]) -
                     axes[0][1] * (axes[1][0] * axes[2][2] - axes[1][2] * axes[2][0]) +
                     axes[0][2] * (axes[1][0] * axes[2][1] - axes[1][1] * axes[2][0]);
  // Axes (nearly) in one plane: no rotation to speak of.
  if (!(std::fabs(det) > 1e-6)) return false;
  // A mirror cannot be a rotation: take it out of the x axis.
  if (det < 0.0) {
    // Negating both length and axis leaves their product, the original row, unchanged. scaling(-2,
    // 1, 1) gives scale.x = -2 and no rotation. A mirror in y, scaling(1, -2, 1), comes back as
    // scale (-1, 2, 1) with a half turn about z.
    len[0] = -len[0];
    for (int j = 0; j < 3; ++j) axes[0][j] = -axes[0][j];
  }
  mat4 r = mat4::identity();
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = static_cast<float>(axes[i][j]);
  // Outputs are first written here, after the last failing return.
  rotation = normalize(quat::rotation_matrix(r));
  scale = {static_cast<float>(len[0]), static_cast<float>(len[1]), static_cast<float>(len[2])};
  translation = m.position();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Screen projection

vec3 project(const vec3& v, const viewport& vp, const mat4& projection, const mat4& view, const mat4& world) {
  const vec3 ndc = transform_coord(v, world * view * projection);
  const float w = static_cast<float>(vp.width), h = static_cast<float>(vp.height);
  // y is flipped because clip space points up while pixel rows count down. In an 800 by 600
  // viewport at the origin, (0, 0) lands on (400, 300) and y = 1 on row 0.
  return {static_cast<float>(vp.x) + (1.0f + ndc.x) * 0.5f * w, static_cast<float>(vp.y) + (1.0f - ndc.y) * 0.5f * h,
          vp.min_z + ndc.z * (vp.max_z - vp.min_z)};
}

bool unproject(const vec3& v, const viewport& vp, const mat4& projection, const mat4& view, const mat4& world,
               vec3& out) {
  // These three values are divisors below.
  if (vp.width == 0 || vp.height == 0 || vp.max_z == vp.min_z) return false;
  mat4 inv;
  if (!inverse(world * view * projection, inv)) return false;
  const float w = static_cast<float>(vp.width), h = static_cast<float>(vp.height);
  const vec3 ndc = {2.0f * (v.x - static_cast<float>(vp.x)) / w - 1.0f,
                    1.0f - 2.0f * (v.y - static_cast<float>(vp.y)) / h,
                    (v.z - vp.min_z) / (vp.max_z - vp.min_z)};
  // Undoing a perspective projection generally leaves w different from 1, so the dividing
  // transform is needed here.
  out = transform_coord(ndc, inv);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Ray tests

bool intersect_triangle(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& origin, const vec3& dir,
                        float* u, float* v, float* dist) {
  // Solves origin + t * dir = p0 + u * e1 + v * e2, sharing one determinant. For the triangle
  // (0,0,0), (1,0,0), (0,1,0), origin (0.25, 0.25, -2) and dir (0, 0, 1), det is -1, u and v are
  // 0.25 and t is 2. Doubling dir halves t.
  const vec3 e1 = p1 - p0;
  const vec3 e2 = p2 - p0;
  const vec3 pv = cross(dir, e2);
  const float det = dot(e1, pv);
  // Either sign: both faces count. Zero: the ray runs in the triangle's plane.
  if (det == 0.0f) return false;
  const float inv_det = 1.0f / det;
  const vec3 tv = origin - p0;
  const float bu = dot(tv, pv) * inv_det;
  if (!(bu >= 0.0f && bu <= 1.0f)) return false;
  const vec3 qv = cross(tv, e1);
  const float bv = dot(dir, qv) * inv_det;
  // The sum keeps the hit on the inner side of the edge from p1 to p2; bu and bv alone would admit
  // the whole parallelogram.
  if (!(bv >= 0.0f && bu + bv <= 1.0f)) return false;
  const float t = dot(e2, qv) * inv_det;
  if (!(t >= 0.0f)) return false;
  if (u) *u = bu;
  if (v) *v = bv;
  if (dist) *dist = t;
  return true;
}

bool sphere_bound_probe(const vec3& center, float radius, const vec3& origin, const vec3& dir) {
  const vec3 diff = origin - center;
  // Zero or less means the origin is inside or on the sphere, which counts as a hit whatever dir
  // is.
  const float c = length_sq(diff) - radius * radius;
  if (c <= 0.0f) return true;
  const float b = dot(diff, dir);
  // Outside and not heading towards the centre.
  if (b >= 0.0f) return false;
  // A quarter of the quadratic's discriminant, so no root is needed and a grazing ray counts. With
  // radius 1 at the origin, a start at (0, 0, -3) and dir (0, 0, 2), c is 8 and b is -6: 36 - 4 *
  // 8 = 4, a hit.
  return b * b - length_sq(dir) * c >= 0.0f;
}

bool box_bound_probe(const vec3& box_min, const vec3& box_max, const vec3& origin, const vec3& dir) {
  const float lo[3] = {box_min.x, box_min.y, box_min.z};
  const float hi[3] = {box_max.x, box_max.y, box_max.z};
  const float o[3] = {origin.x, origin.y, origin.z};
  const float d[3] = {dir.x, dir.y, dir.z};
  float t_enter = 0.0f;  // the ray starts at origin
  float t_exit = HUGE_VALF;
  for (int i = 0; i < 3; ++i) {
    // Handled apart because an origin lying exactly on a face would make the division 0 / 0, a
    // NaN.
    if (d[i] == 0.0f) {
      // Parallel to this slab: inside it everywhere or nowhere.
      if (o[i] < lo[i] || o[i] > hi[i]) return false;
      continue;
    }
    float t0 = (lo[i] - o[i]) / d[i];
    float t1 = (hi[i] - o[i]) / d[i];
    // A negative direction meets the hi face first; the swap keeps t0 as the entry.
    if (t0 > t1) {
      const float t = t0;
      t0 = t1;
      t1 = t;
    }
    if (t0 > t_enter) t_enter = t0;
    if (t1 < t_exit) t_exit = t1;
    // The ray must be inside all slabs at once. If x spans 1 to 2 and y spans 3 to 4, entry 3
    // exceeds exit 2 and the box is missed. A box behind the origin has a negative exit, below the
    // starting entry of 0.
    if (t_enter > t_exit) return false;
  }
  return true;
}

float wrap_angle(float x) {
  // 1.5 pi becomes -0.5 pi, while exactly pi or -pi is left as it is. An input of 5 pi would end
  // at 3 pi, still out of range.
  if (x > pi) x -= 2.0f * pi;
  if (x < -pi) x += 2.0f * pi;
  return x;
}

void wrap_angle_delta(float& delta, float& follow) {
  if (delta > pi) {
    // The opposite turns keep delta + follow constant. A delta of 1.5 pi with follow 0 becomes
    // -0.5 pi and 2 pi, so the difference takes the short way round without a jump in the sum.
    delta -= 2.0f * pi;
    follow += 2.0f * pi;
  } else if (delta < -pi) {
    delta += 2.0f * pi;
    follow -= 2.0f * pi;
  }
}
