// "Vehicle Perfomance Chart": the current vehicle's thrust profile as 21 points dragged up and
// down, the present throttle marked on the curve, and the profile saved, loaded, reset or
// deleted. Saving and deleting make the vehicle read its profile again at once.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "app/file_util.h"
#include "dialogs/instruments/instrument_windows.h"
#include "dialogs/instruments/performance_chart.h"
#include "dialogs/vehicles/followed_vehicle.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/overlay_shapes.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"

namespace performance_chart {

// Edits one thrust profile shared by the chart windows and draws it on a pad in the window's own
// units, about -1 to 1 both ways. Opening a window resets the points and loads the current
// vehicle's file over them. A press picks the held point, later drags write its efficiency, and
// the draw event reads the same state, so a change shows without further calls. Edits stay in
// memory until Save writes the file and has the vehicle reload it. Deleting an existing file takes
// two events: the click asks and the message box answer acts.
chart_state& chart() {
  static chart_state c = [] {
    chart_state s;
    s.points.reset();
    return s;
  }();
  return c;
}

// Tests a square, not a circle, around each point. With points 0.1 apart the squares overlap
// slightly: x = 0.05 is within 0.06 of the points at 0 and 0.1, and the lower index wins.
int point_at(const thrust_profile& p, float x, float y) {
  for (int i = 0; i < thrust_profile::points; ++i)
    if (std::fabs(p.throttle[i] - x) <= grab_distance && std::fabs(p.efficiency[i] - y) <= grab_distance) return i + 1;
  return 0;
}

operating_point operating(const thrust_profile& p, float throttle_control) {
  // A NaN would pass through std::clamp and make the cast to int below undefined, so a value that
  // is not finite counts as 0.
  const float c = std::isfinite(throttle_control) ? std::clamp(throttle_control, 0.0f, 1.0f) : 0.0f;
  // The 21 points bound 20 intervals. A control of 0.73 gives t = 14.6, so i0 = 14 and f = 0.6:
  // the height is 0.4 of point 14 plus 0.6 of point 15, and the bar stands at x = 0.46.
  const float t = 20 * c;
  const int i0 = std::clamp(static_cast<int>(std::floor(t)), 0, thrust_profile::points - 1);
  // At full throttle t = 20 and i0 is already the last point; the clamp keeps i1 inside the array,
  // and f = 0 gives that point's own height.
  const int i1 = std::clamp(i0 + 1, 0, thrust_profile::points - 1);
  const float f = t - static_cast<float>(i0);
  return {2 * (c - 0.5f), (1 - f) * p.efficiency[i0] + f * p.efficiency[i1]};
}

}  // namespace performance_chart

namespace {

namespace pc = performance_chart;

constexpr std::uint32_t black = 0xFF000000, red = 0xFFFF0000, yellow = 0xFFFFFF00, bar_white = 0x80FFFFFF;
constexpr int line_capacity = 1024;
constexpr int delete_tag = 2801;

enum chart_slot : int { c_pad, c_save, c_load, c_reset, c_delete };

template <class T>
T* slot(const gui_window* w, chart_slot s) {
  // Null when the slot is empty or the window no longer finds the pointer, so callers test the
  // result before using it.
  T* p = slot_of<T>(*w, s);
  return p && w->index_of(p) ? p : nullptr;
}
bool is(const gui_window* w, chart_slot s) {
  const gui_rect* r = slot<gui_rect>(w, s);
  // The test of r keeps a missing button from matching when the window has no current item either.
  return r && w->current() == r;
}

std::optional<std::string> profile_path(const vehicle& v) { return v.folder_path("profile.csv"); }

// The current vehicle's file read into the points; nothing changes when there is none.
void load_points() {
  const vehicle* v = g_scene.current_vehicle;
  if (!v) return;
  if (const auto path = profile_path(*v)) load_thrust_profile(path->c_str(), pc::chart().points);
}

// Changes the heights in memory and leaves the throttle positions alone. Used alone, as by Reset
// Profile, it alters neither the file nor the vehicle until the profile is saved.
void reset_efficiencies() {
  for (float& e : pc::chart().points.efficiency) e = 1;
}

void lay_out(gui_window* w) {
  w->clear();
  w->open = true;
  w->set_frame(-1.2f, -1.3f, 1.2f, 1.28f, style_dialog);
  w->set_title("Vehicle Perfomance Chart - drag each point to change");
  w->slots.fill(nullptr);
  gui_rect* pad = w->add_rect(-1.05f, -1.05f, 1.05f, 1.05f, kind_position_pad);
  pad->outlined = true;
  pad->set_line_color(255, 255, 255, 127);
  pad->set_selected_line_color(255, 255, 255, 127);
  w->slots[c_pad] = pad;
  const std::pair<chart_slot, const char*> buttons[] = {
      {c_save, "Save Profile"}, {c_load, "Load Profile"}, {c_reset, "Reset Profile"}, {c_delete, "Delete Profile"}};
  // Lower left corners run -1.15, -0.56, 0.03 and 0.62; the last button ends at 1.14, inside the
  // frame's 1.2.
  float x = -1.15f;
  for (const auto& [s, caption] : buttons) {
    gui_rect* r = w->add_rect(x, -1.25f, x + 0.52f, -1.12f, kind_wide_picture_button);
    r->set_text(caption);
    w->slots[s] = r;
    x += 0.59f;
  }
  pc::chart_state& c = pc::chart();
  // Must come before load_points, which changes nothing without a vehicle or path; otherwise the
  // points of the vehicle edited before would remain.
  c.points.reset();
  c.held = 0;
  load_points();
  w->custom_draw = true;
}

void pressed(gui_window* w) {
  const gui_rect* pad = slot<gui_rect>(w, c_pad);
  if (!pad || w->current() != pad) return;
  pc::chart_state& c = pc::chart();
  // The offsets count from the pad's lower left corner: an offset_x of 1.35 is -1.05 + 1.35 = 0.30
  // on the chart. A press away from the points stores 0, which makes the following drags do
  // nothing.
  c.held = pc::point_at(c.points, pad->x1 + pad->offset_x, pad->y1 + pad->offset_y);
}

void dragged(gui_window* w) {
  const gui_rect* pad = slot<gui_rect>(w, c_pad);
  pc::chart_state& c = pc::chart();
  if (!pad || w->current() != pad || c.held < 1 || c.held > thrust_profile::points) return;
  // Only the height follows the pointer; the throttle position is fixed. The held point is not
  // cleared on release, so its highlight and value stay until the next press or opening.
  c.points.efficiency[c.held - 1] = pad->y1 + pad->offset_y;
}

void clicked(gui_window* w) {
  vehicle* v = g_scene.current_vehicle;
  pc::chart_state& c = pc::chart();
  if (is(w, c_save)) {
    if (!v) return;
    // The file is written before load_profile, so that the vehicle reads the new points.
    if (const auto path = profile_path(*v)) save_thrust_profile(path->c_str(), c.points);
    v->load_profile();
  } else if (is(w, c_load)) {
    load_points();
  } else if (is(w, c_reset)) {
    reset_efficiencies();
  } else if (is(w, c_delete)) {
    // Deleting removes the user's file: asked first.
    const auto path = v ? profile_path(*v) : std::nullopt;
    // With a file present nothing is reset yet: delete_answered finishes the job, and a refusal
    // leaves points and file as they were.
    if (path && platform::path_exists(*path)) {
      (w->parent ? *w->parent : g_gui)
          .message_box(w, "Delete Profile", "Delete the vehicle's profile.csv? It runs without a profile then.", 0,
                       delete_tag, "");
      return;
    }
    reset_efficiencies();
    if (v) v->load_profile();
  }
}

void delete_answered() {
  const draw_2d& d = g_draw_2d;
  // The answer lies in state shared by message boxes, so the tag must match this window's question
  // and the result must be 1.
  if (d.msgbox_tag != delete_tag || d.msgbox_result != 1) return;
  reset_efficiencies();
  vehicle* v = g_scene.current_vehicle;
  if (!v) return;
  // Deleted before load_profile, or the vehicle would read the old file back.
  if (const auto path = profile_path(*v)) g_file_util.delete_file(*path);
  v->load_profile();
}

void draw_chart() {
  draw_2d& d = g_draw_2d;
  const pc::chart_state& c = pc::chart();
  const thrust_profile& p = c.points;
  // Static, so the buffer is shared between calls. A drawing uses 128 vertices: 2 axes, 42 tick
  // marks and 20 curve segments, two vertices each.
  static color_vertex lines[line_capacity];
  int n = 0;
  auto line = [&](float x1, float y1, float x2, float y2, std::uint32_t colour) {
    if (n + 2 > line_capacity) return;
    lines[n++] = {x1, y1, 0, colour};
    lines[n++] = {x2, y2, 0, colour};
  };
  line(-1, 0, 1, 0, black);
  line(0, -1, 0, 1, black);
  d.begin_text(font_normal);
  char text[160];
  if (const vehicle* v = g_scene.current_vehicle) {
    const pc::operating_point o = pc::operating(p, v->throttle);
    // The min and max with 0 keep the corners in order when the efficiency is negative and the bar
    // hangs below the axis.
    d.fill_rect(o.x - 0.01f, std::min(0.0f, o.efficiency), o.x + 0.01f, std::max(0.0f, o.efficiency), bar_white);
    std::snprintf(text, sizeof text, "Throttle vs. Efficiency - %s", v->name);
    d.draw_text_at(-1, 0.85f, text, black, 1, 1, font_normal);
    // The throttle is printed on the chart's -1 to 1 scale: a control of 0.75 reads 0.50. The
    // factor 1.945 turns metres per second into knots.
    std::snprintf(text, sizeof text, "Throttle = %4.2f, Speed %4.2f kt", static_cast<double>(o.x),
                  static_cast<double>(v->speed * 1.945f));
    d.draw_text_at(-1, 0.75f, text, black, 1, 1, font_normal);
  }
  for (int k = -10; k <= 10; ++k) {
    const float t = 0.1f * static_cast<float>(k);
    line(t, -0.015f, t, 0.015f, black);
    line(-0.01f, t, 0.01f, t, black);
    // Labels every second mark and skips 0, where both axes would write at the origin. Odd
    // negative k gives a remainder of -1, hence the test against 0 and not for 1.
    if (k % 2 != 0 || k == 0) continue;
    std::snprintf(text, sizeof text, "%3.1f", static_cast<double>(t));
    d.draw_text_at(t, 0.02f, text, black, 1, 1, font_normal);
    d.draw_text_at(0.02f, t, text, black, 1, 1, font_normal);
  }
  d.draw_text_at(1, 0.1f, "Throttle", black, 1, 1, font_normal);
  d.draw_text_at(0.1f, 1, "Efficiency", black, 1, 1, font_normal);
  for (int i = 0; i + 1 < thrust_profile::points; ++i)
    line(p.throttle[i], p.efficiency[i], p.throttle[i + 1], p.efficiency[i + 1], red);
  for (int i = 0; i < thrust_profile::points; ++i) {
    const float x = p.throttle[i], y = p.efficiency[i];
    // held is 1-based, so 0 matches no point here.
    if (i + 1 == c.held) {
      d.fill_rect(x - 0.015f, y - 0.015f, x + 0.015f, y + 0.015f, yellow);
      std::snprintf(text, sizeof text, "%4.2f", static_cast<double>(y));
      d.draw_text_at(x - 0.1f, y, text, black, 1, 1, font_normal);
    } else {
      d.fill_rect(x - 0.01f, y - 0.01f, x + 0.01f, y + 0.01f, red);
    }
  }
  d.end_text(font_normal);
  d.draw_vertices(gfx::primitive::line_list, {lines, static_cast<std::size_t>(n)});
}

}  // namespace

// A release on the pad also reaches clicked, which matches buttons only and so leaves the dragged
// point alone.
void performance_chart_window_proc(gui_window* w, int event) {
  switch (event) {
    case gui_event::open: lay_out(w); break;
    case gui_event::pressed: pressed(w); break;
    case gui_event::released: clicked(w); break;
    case gui_event::dragged: dragged(w); break;
    case gui_event::custom_draw: draw_chart(); break;
    case gui_event::reshown: load_points(); break;
    case gui_event::message_box_answer: delete_answered(); break;
    default: break;
  }
}
