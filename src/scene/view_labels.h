// The main view's 2D notes: vehicle and waypoint labels, the name or reading of the pick, the row of
// status words of the current vehicle, the replay, remote-control, pause and rate notes, and the
// design-mode aids. What they say and where is worked out by the pure functions below; the
// drawing puts them on the overlay.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/math.h"

class scene;
class scene_proxie;
class draw_2d;
class vehicle;

namespace view_labels {

constexpr std::uint32_t yellow = 0xFFFFFF00u;
constexpr std::uint32_t waypoint_fill = 0x8000FF00u;
// Below this height above the surface (1000 ft) the gear and brake words show.
constexpr float low_height = 304.8f;
constexpr int tip_capacity = 20;

// A tooltip box in overlay units and its text.
struct tip {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};

// What the status words read of the current vehicle.
struct vehicle_status {
  float height_above_surface = 0;
  bool retractable_gear = false, gear_down = true, parking_brake = false;
  bool has_engine = false, engine_running = false, reverse = false;
  bool cable = false, hook = false, docked = false, autopilot = false, broken = false, stall = false;
  std::string_view folder;
  bool replay_playing = false;
  int replay_position = 0, replay_length = 0;  // records, five a second
  bool remote = false;                          // driven by a network player
  std::string_view controller;
};
vehicle_status status_of(const vehicle& v);

// A part of the screen (overlay units) the status row keeps clear of.
struct clear_box {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct status_view {
  float half_width = 1, half_height = 1;  // W and H
  const vehicle_status* vehicle = nullptr;  // none in free camera
  bool night_vision = false;
  bool paused = false;
  float rate = 1;
  // The open windows at the top edge and the like: a tip that would fall on one goes on left of
  // it, and one that would then start left of `left_limit` goes on in the next row down, from the
  // right edge again.
  std::span<const clear_box> keep_clear;
  float left_limit = -1e9f;
  // The width of a text as a tip draws it (overlay units): a box too narrow for its text widens
  // to the left to hold it, and the tips after it move on by as much. Without it every box keeps
  // its set width.
  std::function<float(const std::string& text)> text_width;
};

// The status tips in drawing order, right to left along the top edge, each clear of the boxes to
// keep clear; returns how many were written (at most out.size()).
int status_tips(const status_view& in, std::span<tip> out);

// Screen place (overlay units) of a world point through view x projection; false when the
// transformed depth is 1.0 or less (at or behind the camera's depth plane), or not a number.
bool screen_place(const vec3& p, const mat4& view_projection, float half_width, float half_height, float& x,
                  float& y);

// "<name> - <number>\n<nm> nm" and "<letter>\n<nm> nm".
std::string vehicle_label(std::string_view name, int number, float metres);
std::string waypoint_label(int index, float metres);

// The text beside the pointer while the mouse holds a pick: the current vehicle's selected
// control, else the picked panel's text (the vehicle's for a cockpit pick, the scene's for a
// pick of its own panel); empty when nothing is picked or the pick names nothing.
std::string picked_name(const scene& s, const scene_proxie& w);

}  // namespace view_labels

// The world context's hook, once per frame from the GUI's render. The status row keeps clear of
// the main root's open windows that have a close box, and of the camera overlay's compass ribbon.
void draw_view_labels(const scene& s, const scene_proxie& w, draw_2d& d);
