/*
 * Works out and draws the 2D notes over the main view. draw_view_labels draws the design aids, the
 * reference grid and the vehicle and waypoint labels, then gathers a status_view from the scene,
 * the world context and g_app and hands it to status_tips. That fills an array of boxes with
 * texts, which are then drawn as tooltips. The placing is done by a row, a cursor that runs
 * leftwards from the top right corner and steps around the boxes it must keep clear of. The view
 * structures hold pointers and spans into locals and into the vehicle, so they serve for one call
 * and are not kept.
 */
#include "scene/view_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/d3d_app.h"
#include "gui/camera_overlay.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/panel/vehicle_panel.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace view_labels {

namespace {

constexpr float metres_per_nautical_mile = 1852;
// The status row: each box 0.25 wide and 0.07 high, the next one 0.28 further left; the notes
// with numbers reach 0.1 further left and move on by 0.38. A text keeps this much clear of its
// box's sides.
constexpr float word_step = 0.28f, note_step = 0.38f, note_extra = 0.1f;
constexpr float text_margin = 0.02f;

// The four coordinates are a cursor: the box the next tip would get before widening. Whatever
// moves one tip (a wide text, a box in the way, a new row) therefore moves the later ones too, and
// no two tips need comparing with each other.
class row {
 public:
  // With half_width 1 the first box runs from 0.72 to 0.97: 0.25 wide, 0.03 from the screen's
  // edge. The view must outlive the row, which holds a reference to its text_width.
  row(const status_view& in, std::span<tip> out)
      : out_(out), keep_clear_(in.keep_clear), text_width_(in.text_width), left_limit_(in.left_limit),
        right_(in.half_width),
        x0_(in.half_width - 0.28f), x1_(in.half_width - 0.03f), y0_(in.half_height - 0.1f),
        y1_(in.half_height - 0.03f) {}
  void word(std::string text, float widen = 0) { add(std::move(text), widen, word_step); }
  void note(std::string text) { add(std::move(text), note_extra, note_step); }
  int count() const { return n_; }

 private:
  void add(std::string text, float widen, float step) {
    // A name (the driver's, the folder's) can be wider than its box: the box takes it whole.
    if (text_width_) {
      // The step grows with the box, so the gap to the next one stays. A word 0.30 wide needs 0.34
      // with its margins; the box has 0.25, so it widens by 0.09 and the next tip moves on by
      // 0.37, still 0.03 clear.
      const float short_by = text_width_(text) + 2 * text_margin - (x1_ - x0_ + widen);
      if (short_by > 0) widen += short_by, step += short_by;
    }
    // Past every box it would fall on (each shift only moves it further left); past the left
    // limit, on in the next row down from the right edge. The rows are bounded: a screen of boxes
    // leaves the tip where the last row put it.
    for (int rows = 0; rows < max_rows; ++rows) {
      // A shift past one box can land the tip on another that was already tested, so the boxes are
      // gone through again until a whole pass moves nothing. It ends because a shifted tip lies
      // left of the box it hit and cannot meet that one again.
      for (bool moved = true; moved;) {
        moved = false;
        for (const clear_box& b : keep_clear_)
          if (x0_ - widen < b.x1 && x1_ > b.x0 && y0_ < b.y1 && y1_ > b.y0) {
            // Puts the right side 0.01 left of the box: with x1_ at 0.70 and the box starting at
            // 0.50 the shift is 0.21 and x1_ becomes 0.49.
            const float shift = x1_ - (b.x0 - 0.01f);
            x0_ -= shift;
            x1_ -= shift;
            moved = true;
          }
      }
      if (x0_ - widen >= left_limit_) break;
      // The new row starts at the constructor's x values, and the loop tests it against the boxes
      // afresh, since a box that was clear of the row above may reach into this one.
      x0_ = right_ - 0.28f, x1_ = right_ - 0.03f;
      y0_ -= row_step, y1_ -= row_step;
    }
    // With the output full the text is dropped and n_ stays, so the count never exceeds the
    // entries written. The widening goes into the stored box alone; the cursor keeps its set
    // width.
    if (n_ < static_cast<int>(out_.size())) out_[static_cast<std::size_t>(n_++)] = {x0_ - widen, y0_, x1_, y1_, std::move(text)};
    x0_ -= step;
    x1_ -= step;
  }
  // Twenty rows of 0.1 go down 2 units, the whole height of a screen whose half height is 1.
  static constexpr int max_rows = 20;
  static constexpr float row_step = 0.1f;
  std::span<tip> out_;
  std::span<const clear_box> keep_clear_;
  const std::function<float(const std::string&)>& text_width_;
  float left_limit_, right_;
  float x0_, x1_, y0_, y1_;
  int n_ = 0;
};

}  // namespace

// The folder and controller are views into the vehicle's own character arrays, not copies: the
// result is good while the vehicle lives and those names stand. strnlen stops at the array's size,
// so a name that fills it without a terminator is read no further.
vehicle_status status_of(const vehicle& v) {
  vehicle_status s;
  s.height_above_surface = v.height_above_surface;
  s.retractable_gear = v.has_gear != 0;
  s.gear_down = v.gear_down != 0;
  s.parking_brake = v.parking_brake != 0;
  s.has_engine = v.has_engine != 0;
  s.engine_running = v.engine_on != 0;
  s.reverse = v.engine_reverse != 0;
  s.cable = v.towing != 0;
  s.hook = v.hook_attached != 0;
  s.docked = v.docked != 0;
  s.autopilot = v.auto_pilot != 0;
  s.broken = v.crashed != 0;
  s.stall = v.stalled != 0;
  s.folder = std::string_view(v.name, strnlen(v.name, sizeof v.name));
  s.replay_playing = v.replay_playing != 0;
  s.replay_position = v.replay_index;
  s.replay_length = v.replay_count;
  s.remote = v.net_peer != 0;
  s.controller = std::string_view(v.net_player, strnlen(v.net_player, sizeof v.net_player));
  return s;
}

// The order of the calls is the order on the screen, from the right. Without a vehicle just the
// pause or rate note can appear; night vision is told among the vehicle's words and goes with
// them. Pause hides the rate.
int status_tips(const status_view& in, std::span<tip> out) {
  row r(in, out);
  if (const vehicle_status* v = in.vehicle) {
    // Comparisons stay false for a height that is not a number: no gear or brake warning then.
    if (v->height_above_surface < low_height) {
      if (v->retractable_gear && !v->gear_down) r.word("Gear Up");
      if (v->parking_brake) r.word("Brakes");
    }
    if (v->has_engine && !v->engine_running) r.word("Engine OFF");
    if (v->reverse) r.word("Reverse");
    if (v->cable) r.word("Cable");
    if (v->hook) r.word("Hook");
    if (v->docked) r.word("Docked");
    if (v->autopilot) r.word("Auto Pilot");
    if (v->broken) r.word("Broken");
    if (v->stall) r.word("Stall");
    if (in.night_vision) r.word("Night Vis");
    r.word(std::string(v->folder), 0.01f * static_cast<float>(v->folder.size()));
    char text[96];
    if (v->replay_playing) {
      // Five records a second make a factor of 0.2 from records to seconds, and the cast cuts the
      // fraction: record 57 gives 11.4 and shows as 11.
      std::snprintf(text, sizeof text, "Replay [ %d / %d ]", static_cast<int>(v->replay_position * 0.2f),
                    static_cast<int>(v->replay_length * 0.2f));
      r.note(text);
    }
    if (v->remote) {
      // The controller is a view with no terminator promised, so its length goes in as the
      // precision.
      std::snprintf(text, sizeof text, "Controlled [ %.*s ]", static_cast<int>(v->controller.size()),
                    v->controller.data());
      r.note(text);
    }
  }
  if (in.paused) {
    r.word("Paused");
  } else if (in.rate != 1.0f) {
    char text[32];
    std::snprintf(text, sizeof text, "Rate x %4.2f", static_cast<double>(in.rate));
    r.note(text);
  }
  return r.count();
}

// x and y come out in overlay units, with the screen's centre at 0: a transformed x of 2 at depth
// 4 is half way out, 0.8 for a half width of 1.6. They may have been written even when the result
// is false, so use them after true alone.
bool screen_place(const vec3& p, const mat4& m, float half_width, float half_height, float& x, float& y) {
  const vec4 t = transform(p, m);
  // Written as a negated "greater" so that a depth that is not a number is refused as well; a
  // plain "less or equal" would let it through.
  if (!(t.z > 1.0f)) return false;
  x = half_width * t.x / t.z;
  y = half_height * t.y / t.z;
  return std::isfinite(x) && std::isfinite(y);
}

// The name is cut at 63 characters, which leaves room in the buffer for the number and the
// distance line. 926 metres reads "0.50 nm".
std::string vehicle_label(std::string_view name, int number, float metres) {
  char text[128];
  std::snprintf(text, sizeof text, "%.*s - %d\n%4.2f nm", static_cast<int>(std::min<std::size_t>(name.size(), 63)),
                name.data(), number, static_cast<double>(metres / metres_per_nautical_mile));
  return text;
}

// Index 0 is A and 2 is C; 3704 metres reads "2.00 nm".
std::string waypoint_label(int index, float metres) {
  char text[48];
  std::snprintf(text, sizeof text, "%c\n%4.2f nm", static_cast<char>('A' + index),
                static_cast<double>(metres / metres_per_nautical_mile));
  return text;
}

// The scene's own panel is asked first, and the vehicle's panel when that one holds no pick. A
// selected control outranks the panel in both cases, and its name is copied with a bound in case
// the array is full.
std::string picked_name(const scene& s, const scene_proxie& w) {
  const vehicle* v = s.current_vehicle;
  std::string text;
  // A control the pick selected names itself; else the panel names its instrument or knob
  // (through the factory, which tests fill with stand-ins).
  auto of_panel = [&text](panel* p) {
    // With no panel or no function set in the factory the text stays empty, which draw_picked_name
    // takes as nothing to draw.
    if (p && g_panel_factory.picked_name) g_panel_factory.picked_name(*p, text);
  };
  if (w.panel_has_pick) {
    if (v && v->selected_control != 0) text.assign(v->control_name, strnlen(v->control_name, sizeof v->control_name));
    else of_panel(s.cockpit_panel);
  } else if (w.control_picked && v) {
    if (v->selected_control != 0) text.assign(v->control_name, strnlen(v->control_name, sizeof v->control_name));
    else of_panel(v->panel);
  }
  return text;
}

}  // namespace view_labels

namespace {

using namespace view_labels;

// The cross marks the centre of the screen while a design tool is chosen. The rectangle spans from
// where the drag began to the pointer; both go from pixels to the -1 to 1 range and then by W and
// H to overlay units.
void draw_design_aids(const scene& s, const scene_proxie& w, draw_2d& d, float W, float H) {
  if (w.design_tool == 0) return;
  d.draw_cross(0, 0, 0.25f, 0.25f, yellow);
  if (!w.window_select_pending) return;
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  w.pixel_to_ndc(s.mouse.drag_x, s.mouse.drag_y, x0, y0);
  w.pixel_to_ndc(s.mouse.x, s.mouse.y, x1, y1);
  d.draw_rect(x0 * W, y0 * H, x1 * W, y1 * H, yellow);
}

// Vehicles are labelled whatever see_waypoints says; the waypoints need it set. The loops skip
// what cannot be placed with continue, not return, so that begin_text is matched by end_text.
void draw_labels(const scene& s, const scene_proxie& w, draw_2d& d, float W, float H) {
  if (!w.camera_view || !w.camera_projection) return;
  const mat4 m = *w.camera_view * *w.camera_projection;
  // The fourth row of a world matrix holds its position. Without a camera matrix the distances are
  // measured from the world's origin.
  const vec3 eye = w.camera_world ? vec3{w.camera_world->m[3][0], w.camera_world->m[3][1], w.camera_world->m[3][2]}
                                   : vec3{0, 0, 0};
  d.begin_text(0);
  const int count = std::clamp(s.vehicle_count, 0, scene::max_vehicles);
  for (int i = 0; i < count; ++i) {
    const vehicle* v = s.vehicles[static_cast<std::size_t>(i)];
    if (!v || !v->mass_frame) continue;
    const mat4& f = v->mass_frame->world;
    const vec3 p{f.m[3][0], f.m[3][1], f.m[3][2]};
    float x = 0, y = 0;
    if (!screen_place(p, m, W, H, x, y)) continue;
    const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
    // A vehicle with a network peer goes by its player's name, unless that is still empty.
    const char* name = v->net_peer != 0 && v->net_player[0] ? v->net_player : v->name;
    const std::string text = vehicle_label(std::string_view(name, strnlen(name, vehicle::name_size)), i + 1,
                                           std::sqrt(dx * dx + dy * dy + dz * dz));
    d.draw_text_at(x - 0.1f, y - 0.1f, text.c_str(), yellow, 1, 1, 0);
  }
  if (g_app.see_waypoints) {
    const int n = std::clamp(w.route_count, 0, scene_proxie::route_capacity);
    for (int i = 0; i < n; ++i) {
      // Route altitudes are absolute while the scene is drawn about a movable origin: altitude 500
      // with origin_y 200 lies at y 300. geo_to_world fills in x and z.
      vec3 p{0, w.route_alt[i] - w.origin_y, 0};
      w.geo_to_world(w.route_east[i], w.route_north[i], p.x, p.z);
      float x = 0, y = 0;
      if (!screen_place(p, m, W, H, x, y)) continue;
      // Distance over the ground, without the height difference, unlike the vehicles'
      // straight-line distance.
      const std::string text = waypoint_label(i, std::hypot(p.x - eye.x, p.z - eye.z));
      d.draw_text_at(x - 0.015f, y - 0.03f, text.c_str(), yellow, 1, 1, 0);
      d.fill_circle(x, y, 0.05f, waypoint_fill, 18, 0, 0.75f);
    }
  }
  d.end_text(0);
}

// The main root's open windows with a close box, each as the box of its rects on the screen.
std::vector<view_labels::clear_box> open_windows_on_screen() {
  std::vector<view_labels::clear_box> out;
  for (int i = 1; i <= g_gui.child_count; ++i) {
    const gui_window* c = g_gui.child_at(i);
    if (!c || !c->open || !c->find_rect(kind_close_box)) continue;
    // Starts inside out, so the first corner sets all four sides. A window with no visible rect
    // leaves it so, and the test x0 <= x1 below drops it.
    view_labels::clear_box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (int k = 1; k <= c->rect_count; ++k) {
      const gui_rect* r = c->rect_at(k);
      if (!r || !r->visible) continue;
      for (const vec3& corner : {vec3{r->x1, r->y1, 0}, vec3{r->x2, r->y2, 0}}) {
        // Minimum and maximum are taken after the transform, so it does not matter which corner of
        // a rect is the lower one.
        const vec3 p = transform_coord(corner, c->world);
        b.x0 = std::min(b.x0, p.x), b.y0 = std::min(b.y0, p.y);
        b.x1 = std::max(b.x1, p.x), b.y1 = std::max(b.y1, p.y);
      }
    }
    if (b.x0 <= b.x1) out.push_back(b);
  }
  return out;
}

// The pick's text beside the pointer, in overlay units.
void draw_picked_name(const scene& s, const scene_proxie& w, draw_2d& d) {
  const std::string text = view_labels::picked_name(s, w);
  if (text.empty()) return;
  const float sx = w.overlay_scale.m[0][0], sy = w.overlay_scale.m[1][1];
  // The pointer is divided by the overlay's scale to get overlay units: 0.6 at a scale of 1.5
  // becomes 0.4. A scale of zero leaves it undivided.
  const float mx = sx != 0 ? d.pointer_x / sx : d.pointer_x, my = sy != 0 ? d.pointer_y / sy : d.pointer_y;
  d.draw_tooltip(mx + 0.04f, my + 0.04f, mx + 0.3f, my + 0.12f, text.c_str(), false);
}

}  // namespace

// Each group has its own switch: the design aids and the grid depend on neither see_labels nor
// see_tips, and the return for see_tips comes after the labels so that it does not take them
// along.
void draw_view_labels(const scene& s, const scene_proxie& w, draw_2d& d) {
  const float W = d.screen_scale_x, H = d.screen_scale_y;
  draw_design_aids(s, w, d, W, H);
  if (w.grid_visible && g_app.device && w.camera_view && w.camera_projection)
    camera_overlay::draw_reference_grid(*g_app.device, w.grid_height, w.origin_y, *w.camera_view,
                                        *w.camera_projection);
  if (g_app.see_labels) draw_labels(s, w, d, W, H);
  if (!g_app.see_tips) return;
  draw_picked_name(s, w, d);
  // Declared out here, not in the if below, because the status_view points at it until status_tips
  // has run; keep_clear is a local of the function for the same reason.
  vehicle_status current;
  status_view in;
  in.half_width = W;
  in.half_height = H;
  if (s.current_vehicle) {
    current = status_of(*s.current_vehicle);
    in.vehicle = &current;
  }
  in.night_vision = g_app.night_vision;
  in.paused = g_app.paused;
  in.rate = w.sim_rate;
  // Clear of the windows at the top edge, and of the compass ribbon with the wind's marker the
  // camera's overlay draws at the top's middle while it shows: left of the ribbon is the status
  // line's, so the words go on in the rows below.
  std::vector<view_labels::clear_box> keep_clear = open_windows_on_screen();
  if (g_app.see_controls) {
    namespace co = camera_overlay;
    keep_clear.push_back({-co::compass_reach, H - co::compass_depth, co::compass_reach, H - 0.05f});
    in.left_limit = -co::compass_ribbon_half_width;
  }
  in.keep_clear = keep_clear;
  in.text_width = [&d](const std::string& text) {
    float width = 0, height = 0;
    d.text_extent(text.c_str(), false, width, height);
    return width;
  };
  // At most fifteen tips can come from status_tips (eleven fixed words, the folder, replay,
  // controller, and pause or rate), so the array has room to spare.
  tip tips[tip_capacity];
  const int n = status_tips(in, tips);
  for (int i = 0; i < n; ++i) d.draw_tooltip(tips[i].x0, tips[i].y0, tips[i].x1, tips[i].y1, tips[i].text.c_str(), false);
}
