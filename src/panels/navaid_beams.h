// The translucent markers of the radio stations the cockpit's instruments receive, drawn into the
// main view: a vertical marker over the ADF, a band along the selected VOR radial and the ILS
// glide plane. The geometry is built by pure functions; draw_navaid_beams puts it on the device.
#pragma once
#include <cstdint>
#include <span>

#include "gui/overlay_shapes.h"
#include "platform/math.h"

struct navaid;
class scene_proxie;

namespace navaid_beams {

constexpr std::uint32_t opaque = 0xFFE1FF00u;
constexpr std::uint32_t faded = 0x00E1FF00u;  // the far and lower edges fade out
constexpr int vertex_capacity = 16;

// What one frame's beams are built from.
struct view {
  vec3 camera{0, 0, 0};        // camera position
  vec3 camera_right{1, 0, 0};  // the main camera's right axis
  int adf = -1, vor = -1, ils = -1;  // received navaid indexes, -1 none
  float vor_radial = 0;              // radians
};

// The triangles of navaid `index` (station at `station`, rendered coordinates) into `v`; returns
// the vertex count, 0 when the instruments do not receive that station.
int station_triangles(const navaid& n, int index, const vec3& station, const view& in, std::span<color_vertex> v);

}  // namespace navaid_beams

// The world context's operation: every received station of the navaid table as a triangle list,
// unlit, unfogged and two-sided. Nothing is drawn and no state set while the option is off or
// the table is empty.
void draw_navaid_beams(scene_proxie& w);
