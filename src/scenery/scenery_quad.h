// What the arrays and the decals draw alike: one upright picture of two triangles, the rate at
// which a picture of some height sways, the lean of its up axis, and the camera-facing matrix of
// a light's glow.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "effects/sprite_vertex.h"
#include "platform/gfx/device.h"
#include "platform/math.h"

class mesh;

using scenery_quad = std::array<sprite_vertex, 6>;

// Standing on its bottom edge, centred on x, facing -z; all white.
scenery_quad upright_quad(float width, float height);

// clamp(sqrt(10 / height), 1, 5) rad/s. A height of 0 or less (or not a number) gives 5: the
// square root would give infinity or NaN, and NaN would pass the clamp.
float sway_rate_for(float height);

// The horizontal lean pair of a picture whose top lies at world height `top`: under water the
// sea's sway pair (times `factor` when `scale_underwater`), above it the wind times `factor`.
vec2 lean_pair(float top, float factor, bool scale_underwater);

// The upright billboard matrix: the camera's heading turn placed at `at`; with `sway` its up
// axis leans by the pair as (p.x (a + 1), up, p.y (a + 1)).
mat4 billboard_matrix(const vec3& at);
void lean_up_axis(mat4& m, const vec2& lean, float sway_a, float up);

// Scale of a light's glow at this distance from the camera: it grows with the square root of the
// distance and the field of view, never below 1.
float glow_scale(float camera_distance);
// The camera's world matrix scaled by s, with its translation at `at`.
mat4 glow_matrix(const vec3& at, float s);
// Where a glow of height `height` at `position` is drawn: moved towards the camera horizontally
// and lowered, each by half the scaled height, so that the glow centres on the light.
vec3 glow_position(const vec3& position, float s, float height);

// ---- what a picture is made of: a model drawn through its impostor, or a texture by day and
// its "_n" variant at night
// Whether the path names a model (holds ".x" in any case).
bool names_model(std::string_view path);
// The shared model of the path, its impostor made, and the scaling that fits its box to
// width x height x width (each axis of the box taken as at least 1 mm).
mat4 load_picture_model(const std::string& path, float width, float height, mesh*& model);
// The texture with black keyed out, and its night variant when one exists; whether it does.
bool load_day_night_textures(const std::string& path, gfx::texture_ptr& day, gfx::texture_ptr& night);
// Gives back the model, or both textures; all three end null.
void release_picture(mesh*& model, gfx::texture_ptr& day, gfx::texture_ptr& night);
