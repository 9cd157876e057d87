// Vector, matrix, quaternion, plane and colour math with Direct3D conventions, because the
// program's formulas were written for them:
// - row vectors, a point is transformed as v * M and (A * B) applies A first, then B;
// - translation in row 3; rows 0..2 of a node's matrix are its right, up and forward axes;
// - left-handed coordinates (x east/right, y up, z north/forward), projected depth in [0, 1].
// Included everywhere, so it stays light.
#pragma once
#include <cmath>
#include <cstdint>

inline constexpr float pi = 3.14159265358979323846f;

constexpr float to_radians(float degrees) { return degrees * (pi / 180.0f); }
constexpr float to_degrees(float radians) { return radians * (180.0f / pi); }

// One turn at most each way into [-pi, pi]: callers add or subtract less than a turn.
float wrap_angle(float x);
// Keeps a smoothed angle continuous across the half-turn: moves `delta` and `follow` by a turn.
void wrap_angle_delta(float& delta, float& follow);

struct mat4;

// ---------------------------------------------------------------------------------------------
// Vectors

struct vec2 {
  float x, y;
};

struct vec3 {
  float x, y, z;
};

struct vec4 {
  float x, y, z, w;
};

static_assert(sizeof(vec2) == 8);
static_assert(sizeof(vec3) == 12);
static_assert(sizeof(vec4) == 16);

constexpr vec2 operator+(const vec2& a, const vec2& b) { return {a.x + b.x, a.y + b.y}; }
constexpr vec2 operator-(const vec2& a, const vec2& b) { return {a.x - b.x, a.y - b.y}; }
constexpr vec2 operator-(const vec2& a) { return {-a.x, -a.y}; }
constexpr vec2 operator*(const vec2& a, float s) { return {a.x * s, a.y * s}; }
constexpr vec2 operator*(float s, const vec2& a) { return a * s; }
constexpr vec2 operator/(const vec2& a, float s) { return {a.x / s, a.y / s}; }
constexpr vec2& operator+=(vec2& a, const vec2& b) { return a = a + b; }
constexpr vec2& operator-=(vec2& a, const vec2& b) { return a = a - b; }
constexpr vec2& operator*=(vec2& a, float s) { return a = a * s; }
constexpr vec2& operator/=(vec2& a, float s) { return a = a / s; }
constexpr bool operator==(const vec2& a, const vec2& b) { return a.x == b.x && a.y == b.y; }

constexpr vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr vec3 operator-(const vec3& a) { return {-a.x, -a.y, -a.z}; }
constexpr vec3 operator*(const vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr vec3 operator*(float s, const vec3& a) { return a * s; }
constexpr vec3 operator/(const vec3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
constexpr vec3& operator+=(vec3& a, const vec3& b) { return a = a + b; }
constexpr vec3& operator-=(vec3& a, const vec3& b) { return a = a - b; }
constexpr vec3& operator*=(vec3& a, float s) { return a = a * s; }
constexpr vec3& operator/=(vec3& a, float s) { return a = a / s; }
constexpr bool operator==(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

constexpr vec4 operator+(const vec4& a, const vec4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr vec4 operator-(const vec4& a, const vec4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr vec4 operator-(const vec4& a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr vec4 operator*(const vec4& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr vec4 operator*(float s, const vec4& a) { return a * s; }
constexpr vec4 operator/(const vec4& a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
constexpr vec4& operator+=(vec4& a, const vec4& b) { return a = a + b; }
constexpr vec4& operator-=(vec4& a, const vec4& b) { return a = a - b; }
constexpr vec4& operator*=(vec4& a, float s) { return a = a * s; }
constexpr vec4& operator/=(vec4& a, float s) { return a = a / s; }
constexpr bool operator==(const vec4& a, const vec4& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

constexpr float dot(const vec2& a, const vec2& b) { return a.x * b.x + a.y * b.y; }
constexpr float dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr float dot(const vec4& a, const vec4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

// z of the 3D cross product: positive when b is counter-clockwise from a (x right, y up).
constexpr float ccw(const vec2& a, const vec2& b) { return a.x * b.y - a.y * b.x; }
constexpr vec3 cross(const vec3& a, const vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

constexpr float length_sq(const vec2& a) { return dot(a, a); }
constexpr float length_sq(const vec3& a) { return dot(a, a); }
constexpr float length_sq(const vec4& a) { return dot(a, a); }
inline float length(const vec2& a) { return std::sqrt(length_sq(a)); }
inline float length(const vec3& a) { return std::sqrt(length_sq(a)); }
inline float length(const vec4& a) { return std::sqrt(length_sq(a)); }
inline float distance(const vec2& a, const vec2& b) { return length(b - a); }
inline float distance(const vec3& a, const vec3& b) { return length(b - a); }

// Unit length; a zero vector stays zero.
vec2 normalize(const vec2& a);
vec3 normalize(const vec3& a);
vec4 normalize(const vec4& a);

constexpr vec2 lerp(const vec2& a, const vec2& b, float t) { return a + (b - a) * t; }
constexpr vec3 lerp(const vec3& a, const vec3& b, float t) { return a + (b - a) * t; }
constexpr vec4 lerp(const vec4& a, const vec4& b, float t) { return a + (b - a) * t; }

// Component-wise minimum and maximum.
constexpr vec2 minimize(const vec2& a, const vec2& b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y}; }
constexpr vec2 maximize(const vec2& a, const vec2& b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y}; }
constexpr vec3 minimize(const vec3& a, const vec3& b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
}
constexpr vec3 maximize(const vec3& a, const vec3& b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
}
constexpr vec4 minimize(const vec4& a, const vec4& b) {
  return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w};
}
constexpr vec4 maximize(const vec4& a, const vec4& b) {
  return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w};
}

// (x, y, z, 1) * m, divided by the resulting w.
vec3 transform_coord(const vec3& v, const mat4& m);
// (x, y, z, 0) * m: rotation and scale only. Normals need the inverse-transpose for non-uniform scale.
vec3 transform_normal(const vec3& v, const mat4& m);
// (x, y, z, 1) * m, not divided.
vec4 transform(const vec3& v, const mat4& m);
vec4 transform(const vec4& v, const mat4& m);
// Whether any part of the axis-aligned box [lo, hi] lies in the view of `view_projection`
// (Direct3D clip space: x and y within -w..w, z within 0..w). False only when every corner lies
// beyond one same plane; a box with a coordinate that is not a number counts as seen.
bool box_in_view(const vec3& lo, const vec3& hi, const mat4& view_projection);
// As box_in_view, and whether the box lies wholly in the view (every corner within every plane),
// so that a test of its parts can be spared: 0 out of view, 1 partly in, 2 wholly in.
int box_view_overlap(const vec3& lo, const vec3& hi, const mat4& view_projection);

// ---------------------------------------------------------------------------------------------
// Quaternions (x, y, z, w); a unit quaternion is a rotation.

struct quat {
  float x, y, z, w;

  static constexpr quat identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  // The axis is normalized; positive angles turn as mat4::rotation_axis does.
  static quat rotation_axis(const vec3& axis, float angle);
  // Same rotation as mat4::rotation_yaw_pitch_roll.
  static quat rotation_yaw_pitch_roll(float yaw, float pitch, float roll);
  // From the upper 3x3 of a pure rotation matrix.
  static quat rotation_matrix(const mat4& m);
};
static_assert(sizeof(quat) == 16);

constexpr quat operator+(const quat& a, const quat& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
constexpr quat operator-(const quat& a, const quat& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
constexpr quat operator-(const quat& a) { return {-a.x, -a.y, -a.z, -a.w}; }
constexpr quat operator*(const quat& a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
constexpr quat operator*(float s, const quat& a) { return a * s; }
constexpr quat operator/(const quat& a, float s) { return {a.x / s, a.y / s, a.z / s, a.w / s}; }
constexpr bool operator==(const quat& a, const quat& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Rotation q1 followed by q2 (the Hamilton product q2 q1), matching mat4 multiplication order.
constexpr quat multiply(const quat& q1, const quat& q2) {
  return {q2.w * q1.x + q2.x * q1.w + q2.y * q1.z - q2.z * q1.y,
          q2.w * q1.y - q2.x * q1.z + q2.y * q1.w + q2.z * q1.x,
          q2.w * q1.z + q2.x * q1.y - q2.y * q1.x + q2.z * q1.w,
          q2.w * q1.w - q2.x * q1.x - q2.y * q1.y - q2.z * q1.z};
}
// a * b rotates by a, then by b.
constexpr quat operator*(const quat& a, const quat& b) { return multiply(a, b); }
constexpr quat& operator+=(quat& a, const quat& b) { return a = a + b; }
constexpr quat& operator-=(quat& a, const quat& b) { return a = a - b; }
constexpr quat& operator*=(quat& a, const quat& b) { return a = a * b; }
constexpr quat& operator*=(quat& a, float s) { return a = a * s; }

constexpr float dot(const quat& a, const quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
constexpr float length_sq(const quat& q) { return dot(q, q); }
inline float length(const quat& q) { return std::sqrt(length_sq(q)); }
constexpr quat conjugate(const quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
// Unit length; a zero quaternion stays zero.
quat normalize(const quat& q);
// Conjugate over squared length; a zero quaternion stays zero.
quat inverse(const quat& q);
// Unit axis (zero for no rotation) and angle in [0, 2 pi] of a unit quaternion.
void to_axis_angle(const quat& q, vec3& axis, float& angle);
// Spherical interpolation along the shorter arc; nearly equal inputs are interpolated linearly.
quat slerp(const quat& q1, const quat& q2, float t);

// ---------------------------------------------------------------------------------------------
// Planes: a x + b y + c z + d = 0, normal (a, b, c).

struct plane {
  float a, b, c, d;

  // Not normalized: the normal is used as given.
  static constexpr plane from_point_normal(const vec3& point, const vec3& normal) {
    return {normal.x, normal.y, normal.z, -dot(point, normal)};
  }
  // Unit normal cross(p2 - p1, p3 - p1): it points to the side from which p1, p2, p3 run
  // clockwise (left-handed coordinates).
  static plane from_points(const vec3& p1, const vec3& p2, const vec3& p3);

  constexpr vec3 normal() const { return {a, b, c}; }
};
static_assert(sizeof(plane) == 16);

constexpr bool operator==(const plane& p, const plane& q) {
  return p.a == q.a && p.b == q.b && p.c == q.c && p.d == q.d;
}

// a x + b y + c z + d w.
constexpr float dot(const plane& p, const vec4& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d * v.w; }
// Signed distance (for a normalized plane) of a point: a x + b y + c z + d.
constexpr float dot_coord(const plane& p, const vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
// a x + b y + c z: for directions.
constexpr float dot_normal(const plane& p, const vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z; }
// Scales so the normal has unit length; a zero normal gives a zero plane.
plane normalize(const plane& p);
// Where the infinite line through p1 and p2 meets the plane; false (out untouched) when parallel.
bool intersect_line(const plane& p, const vec3& p1, const vec3& p2, vec3& out);
// (a, b, c, d) * m. To move a plane by a transform T, pass the transpose of T's inverse.
plane transform(const plane& p, const mat4& m);

// ---------------------------------------------------------------------------------------------
// Colours as floats, nominally 0..1, unclamped.

struct color_value {
  float r, g, b, a;

  // From 0xAARRGGBB.
  static constexpr color_value from_argb(std::uint32_t argb) {
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
  }
};
static_assert(sizeof(color_value) == 16);

// To 0xAARRGGBB, each channel clamped to [0, 1] and rounded to the nearest step.
std::uint32_t to_argb(const color_value& c);

constexpr color_value operator+(const color_value& p, const color_value& q) {
  return {p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a};
}
constexpr color_value operator-(const color_value& p, const color_value& q) {
  return {p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a};
}
// Every channel, alpha included.
constexpr color_value operator*(const color_value& p, float s) { return {p.r * s, p.g * s, p.b * s, p.a * s}; }
constexpr color_value operator*(float s, const color_value& p) { return p * s; }
constexpr color_value& operator+=(color_value& p, const color_value& q) { return p = p + q; }
constexpr color_value& operator-=(color_value& p, const color_value& q) { return p = p - q; }
constexpr color_value& operator*=(color_value& p, float s) { return p = p * s; }
constexpr bool operator==(const color_value& p, const color_value& q) {
  return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
}

constexpr color_value lerp(const color_value& p, const color_value& q, float t) { return p + (q - p) * t; }
// Channel by channel product, alpha included.
constexpr color_value modulate(const color_value& p, const color_value& q) {
  return {p.r * q.r, p.g * q.g, p.b * q.b, p.a * q.a};
}
// 1 - c for red, green and blue; alpha kept.
constexpr color_value negative(const color_value& p) { return {1.0f - p.r, 1.0f - p.g, 1.0f - p.b, p.a}; }
// Moves red, green and blue away from (s > 1) or towards (s < 1) the grey of the same luminance.
constexpr color_value adjust_saturation(const color_value& p, float s) {
  const float grey = p.r * 0.2125f + p.g * 0.7154f + p.b * 0.0721f;
  return {grey + s * (p.r - grey), grey + s * (p.g - grey), grey + s * (p.b - grey), p.a};
}
// Moves red, green and blue away from (s > 1) or towards (s < 1) mid grey.
constexpr color_value adjust_contrast(const color_value& p, float s) {
  return {0.5f + s * (p.r - 0.5f), 0.5f + s * (p.g - 0.5f), 0.5f + s * (p.b - 0.5f), p.a};
}

// ---------------------------------------------------------------------------------------------
// Matrices: row-major float m[row][col], row vectors.

struct mat4 {
  float m[4][4];

  float* operator[](int row) { return m[row]; }
  const float* operator[](int row) const { return m[row]; }
  float* data() { return &m[0][0]; }
  const float* data() const { return &m[0][0]; }

  // A node's axes and position.
  constexpr vec3 right() const { return {m[0][0], m[0][1], m[0][2]}; }
  constexpr vec3 up() const { return {m[1][0], m[1][1], m[1][2]}; }
  constexpr vec3 forward() const { return {m[2][0], m[2][1], m[2][2]}; }
  constexpr vec3 position() const { return {m[3][0], m[3][1], m[3][2]}; }

  static constexpr mat4 identity() {
    return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
  }
  static constexpr mat4 translation(float x, float y, float z) {
    return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {x, y, z, 1.0f}}};
  }
  static constexpr mat4 translation(const vec3& t) { return translation(t.x, t.y, t.z); }
  static constexpr mat4 scaling(float x, float y, float z) {
    return {{{x, 0.0f, 0.0f, 0.0f}, {0.0f, y, 0.0f, 0.0f}, {0.0f, 0.0f, z, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
  }
  static constexpr mat4 scaling(const vec3& s) { return scaling(s.x, s.y, s.z); }

  // Looking along the axis towards the origin, positive angles turn clockwise (left-handed):
  // rotation_x turns +z towards -y, rotation_y turns +z towards +x, rotation_z turns +x towards +y.
  static mat4 rotation_x(float angle);
  static mat4 rotation_y(float angle);
  static mat4 rotation_z(float angle);
  // The axis is normalized.
  static mat4 rotation_axis(const vec3& axis, float angle);
  // Roll about z, then pitch about x, then yaw about y: rotation_z(roll) * rotation_x(pitch) *
  // rotation_y(yaw). Positive pitch turns the nose down, positive yaw turns it right.
  static mat4 rotation_yaw_pitch_roll(float yaw, float pitch, float roll);
  // Of a unit quaternion.
  static mat4 rotation_quaternion(const quat& q);
  // scale, then rotation about rotation_center, then translation.
  static mat4 affine_transformation(float scale, const vec3& rotation_center, const quat& rotation,
                                    const vec3& translation);

  // View matrix: puts the eye at the origin, looking along +z with up along +y.
  static mat4 look_at_lh(const vec3& eye, const vec3& at, const vec3& up);
  // Projections map z_near to depth 0 and z_far to depth 1; fov_y is the full vertical angle.
  static mat4 perspective_fov_lh(float fov_y, float aspect, float z_near, float z_far);
  // width and height of the view volume at z_near.
  static mat4 perspective_lh(float width, float height, float z_near, float z_far);
  static mat4 perspective_off_center_lh(float left, float right, float bottom, float top, float z_near,
                                        float z_far);
  static mat4 ortho_lh(float width, float height, float z_near, float z_far);
  static mat4 ortho_off_center_lh(float left, float right, float bottom, float top, float z_near, float z_far);

  // Mirror in a plane (normalized first).
  static mat4 reflect(const plane& p);
  // Flattens geometry onto a plane (normalized first) away from a light: w = 0 for a directional
  // light towards (x, y, z), w = 1 for a point light at (x, y, z).
  static mat4 shadow(const vec4& light, const plane& p);
};
static_assert(sizeof(mat4) == 64);

// a * b applies a first, then b.
mat4 multiply(const mat4& a, const mat4& b);
inline mat4 operator*(const mat4& a, const mat4& b) { return multiply(a, b); }
inline mat4& operator*=(mat4& a, const mat4& b) { return a = multiply(a, b); }
mat4 operator+(const mat4& a, const mat4& b);
mat4 operator-(const mat4& a, const mat4& b);
mat4 operator-(const mat4& a);
mat4 operator*(const mat4& a, float s);
inline mat4 operator*(float s, const mat4& a) { return a * s; }
inline mat4 operator/(const mat4& a, float s) { return a * (1.0f / s); }
inline mat4& operator+=(mat4& a, const mat4& b) { return a = a + b; }
inline mat4& operator-=(mat4& a, const mat4& b) { return a = a - b; }
inline mat4& operator*=(mat4& a, float s) { return a = a * s; }
bool operator==(const mat4& a, const mat4& b);

// Consistent with mat4::rotation_quaternion.
inline mat4 to_matrix(const quat& q) { return mat4::rotation_quaternion(q); }

mat4 transpose(const mat4& m);
float determinant(const mat4& m);
// Writes the inverse (and the determinant when asked) and returns true; a singular matrix
// returns false and leaves out and determinant_out untouched.
bool inverse(const mat4& m, mat4& out, float* determinant_out = nullptr);
// m = scaling(scale) * rotation_quaternion(rotation) * translation(translation). A mirrored
// matrix gets a negative scale.x. False (outputs untouched) when an axis has zero length.
bool decompose(const mat4& m, vec3& scale, quat& rotation, vec3& translation);

// ---------------------------------------------------------------------------------------------
// Screen projection

struct viewport {
  std::uint32_t x, y, width, height;
  float min_z, max_z;
};

// Object space to screen: pixel x, y from the viewport's top-left corner and depth within
// [min_z, max_z].
vec3 project(const vec3& v, const viewport& vp, const mat4& projection, const mat4& view, const mat4& world);
// Screen back to object space; false (out untouched) when world * view * projection is singular.
bool unproject(const vec3& v, const viewport& vp, const mat4& projection, const mat4& view, const mat4& world,
               vec3& out);

// ---------------------------------------------------------------------------------------------
// Ray tests. dir need not be unit length; distances are in units of dir.

// Hits either face of triangle p0 p1 p2 at origin + dist * dir = p0 + u (p1 - p0) + v (p2 - p0),
// with dist >= 0. The outputs (each optional) are written only on a hit.
bool intersect_triangle(const vec3& p0, const vec3& p1, const vec3& p2, const vec3& origin, const vec3& dir,
                        float* u = nullptr, float* v = nullptr, float* dist = nullptr);
// Whether the ray from origin starts inside or reaches the sphere.
bool sphere_bound_probe(const vec3& center, float radius, const vec3& origin, const vec3& dir);
// Whether the ray from origin starts inside or reaches the axis-aligned box.
bool box_bound_probe(const vec3& box_min, const vec3& box_max, const vec3& origin, const vec3& dir);
