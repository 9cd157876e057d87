// What a vehicle draws besides its frame tree: the light sprites and beams of lights.cfg, the deck
// quad that keeps the water out of the hull, the tow, hook and mooring cables, and the recorded
// tracks. Everything is built in small local arrays each frame and drawn from memory: nothing is
// allocated. The draw passes reach the first four through g_vehicle_draw_steps; the map views
// call the track drawings. The geometry is worked out by the pure functions below, which the
// drawings use and the tests check.
#pragma once
#include <cstdint>

#include "platform/math.h"

class vehicle;

// Vertex layouts of the pieces.
struct coloured_textured_vertex {
  vec3 position;
  std::uint32_t colour;  // A8R8G8B8
  float u, v;
};
struct cable_vertex {
  vec3 position;
  float u, v;
};

// Light flags of lights.cfg.
namespace light_flag {
constexpr std::uint32_t strobe = 1, beam = 2, brake = 4, blinker = 8, reverse = 16;
}
// A cone of exactly this half-width marks a flat light.
constexpr float flat_light_cone = 1.5f;

// ---- geometry and timing
// Where the camera is seen from the vehicle: 0 ahead of the bow, positive toward the left side,
// wrapped into [-pi, pi]; `bearing` is the direction from the camera to the point (x east, z north).
float light_view_angle(float heading, float bearing);
// Whether a light facing `angle` with a sector of half-width `cone` is seen from `rel`.
bool light_seen(float rel, float angle, float cone);
// Whether light i shows at `now` (ms) by its flags, the vehicle's brake, stick, reverse and light
// switch: advances the light's blink time as the strobe and the blinker run.
bool light_shows(vehicle& v, int i, std::int32_t now);
// The 11 points of a cable from a to b that sags by `sag` in the middle (ten straight pieces).
void cable_points(const vec3& a, const vec3& b, float sag, vec3 (&out)[11]);
// How far a cable of this rest length hangs down in the middle at this length: 0 when taut.
float cable_sag(float rest_length, float length);
// The two crossed quads (12 vertices, four triangles) of one straight cable piece: one spread by
// `up`, one by `right`. The texture repeats once every `repeat` metres, at least once a piece,
// along its v axis when `along` is set, else along its u axis.
void cable_piece(const vec3& start, const vec3& end, const vec3& up, const vec3& right, float repeat, bool along,
                 cable_vertex (&out)[12]);

// ---- the drawings
void render_lights(vehicle& v);
// The deck quad at deck height over the model's box, with the deck texture.
void render_deck(vehicle& v);
void render_cables(vehicle& v);
// The ten pieces between the 11 points of a cable (cable_piece), drawn in one call with the
// current texture.
void build_cable_mesh(const vec3 (&points)[11], const vec3& up, const vec3& right, float repeat, bool along);
// The track in the scene when the path switch is on (yellow), in a map (white), and the long
// track under the caller's world transform (magenta).
void draw_path(vehicle& v);
void draw_path_map(vehicle& v);
void draw_long_track(vehicle& v);

// ---- editor overlays (vehicle_draw_overlays.cpp)
// Marker kinds, drawn at the origin of the current world transform in its x-y plane.
namespace marker {
constexpr int cross = 0, arrow = 1, circle = 2, turned_arrow = 3, star = 4, rectangle = 5;
}
void draw_marker(int kind, float size, std::uint32_t argb);
// The overlay of the open editor window on the user's vehicle seen from outside: the model's box,
// the eye point, the element markers, the selected component; with none, the label mark.
void render_overlays(vehicle& v);
// Every element's markers by its kind, and its number, the selected one in red.
void render_element_markers(vehicle& v);
