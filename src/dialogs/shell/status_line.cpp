/*
 * Gathers the camera's and vehicle's values once per drawn frame, formats them into one string,
 * breaks that into rows and draws them with the status message and the console. The values go from
 * draw_status_line through status_line_text to status_line_rows, which relies on the two spaces
 * the formatter puts between fields. The state object carries the message, its end time and the
 * last camera position from one call to the next. The free camera's speed comes from that
 * position, so a call has to follow every frame for the speed to be right.
 */
#include "dialogs/shell/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/d3d_app.h"
#include "gui/camera_overlay.h"
#include "gui/draw_2d.h"
#include "panels/shown_value.h"
#include "scene/scene.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie.h"

namespace {

constexpr std::uint32_t box_fill = 0x400040FF;
constexpr std::uint32_t box_outline = 0x80FFFFFF;
constexpr std::uint32_t console_white = 0xFFFFFFFF;
constexpr std::int32_t message_ms = 5000;
constexpr int console_lines = 10;

// When format_clock returns false, dashes take the field's place, so the number of fields in the
// line stays the same.
std::string clock_text(float hours) {
  char out[16];
  return camera_overlay::format_clock(out, sizeof out, hours) ? out : "--:--:--";
}

std::string angle_text(float degrees, char positive, char negative) {
  char out[24];
  return camera_overlay::format_angle(out, sizeof out, degrees, positive, negative) ? out : "--:--.---";
}

// A float into an int without overflow: what a broken value would show.
int whole(float v) { return std::isfinite(v) && std::fabs(v) < 1e9f ? static_cast<int>(v) : 0; }

}  // namespace

// Fields are set apart by exactly two spaces and hold only single spaces inside, because
// status_line_rows cuts at the double ones. A mode other than 1 or 2 gives an empty string, and
// then no row is drawn.
std::string status_line_text(const status_line_values& v) {
  char line[256];
  switch (v.mode) {
    case 1: std::snprintf(line, sizeof line, "%d fps", v.fps); break;
    case 2: {
      // The fraction is dropped before the wrap: -90.5 becomes -90 and then 270. One turn is added
      // at most, so the input is expected above -360.
      int heading = whole(v.heading_degrees);
      if (heading < 0) heading += 360;
      // Metres per second to knots: 10 m/s gives 19.45. A speed that is not finite, or is huge,
      // reads as zero.
      const float knots = std::isfinite(v.speed) && std::fabs(v.speed) < 1e9f ? 1.945f * v.speed : 0.0f;
      // A vehicle at rest reads "0.0", never "-0.0".
      std::snprintf(line, sizeof line, "%s  %s  %s  %d m  %03d deg  %s kts  %d fps", clock_text(v.time_of_day).c_str(),
                    angle_text(v.longitude, 'E', 'W').c_str(), angle_text(v.latitude, 'N', 'S').c_str(),
                    whole(v.height), heading, shown_value::fixed(knots, 1).c_str(), v.fps);
      break;
    }
    default: line[0] = 0; break;
  }
  return line;
}

// Fills each row greedily and measures the joined text, separator included, before a field is
// added to it.
std::vector<std::string> status_line_rows(const std::string& line, float room,
                                          const std::function<float(const std::string&)>& width_of) {
  std::vector<std::string> rows;
  std::size_t from = 0;
  while (from < line.size()) {
    // In "12 m  090 deg" the gap is at 4, the field is "12 m" and the next search starts at 6.
    const std::size_t gap = line.find("  ", from);
    const std::string field = line.substr(from, gap == std::string::npos ? std::string::npos : gap - from);
    from = gap == std::string::npos ? line.size() : line.find_first_not_of(' ', gap);
    // Trailing spaces leave nothing to find; going to the end of the line stops the loop.
    if (from == std::string::npos) from = line.size();
    if (field.empty()) continue;
    // The first field of a row is taken unmeasured, so one wider than the room still gets a row of
    // its own.
    if (!rows.empty() && width_of(rows.back() + "  " + field) <= room)
      rows.back() += "  " + field;
    else
      rows.push_back(field);
  }
  return rows;
}

// Radians to degrees. A current vehicle without a mass frame reads 0, not the camera's heading.
float status_line_heading(const scene& s) {
  if (const vehicle* veh = s.current_vehicle) return veh->mass_frame ? 57.29578f * veh->mass_frame->get_heading() : 0.0f;
  return 57.29578f * s.main_camera.get_heading();
}

void draw_status_line(const scene& s, scene_proxie& w, draw_2d& d, status_line_state& state) {
  // In the menu nothing is drawn and the pending text waits for the next drawn frame.
  if (g_app.in_menu) return;
  const float W = d.screen_scale_x, H = d.screen_scale_y;
  const float x0 = 0.02f - W, x1 = W - 0.02f, y0 = H - 0.1f, y1 = H - 0.02f;
  const std::int32_t now = w.now_ms;

  if (!w.status_text.empty()) {
    if (g_app.use_verbose)
      w.push_message(w.status_text);
    else {
      // Cut to 127 bytes; a newer text replaces the one still showing and starts the time again.
      state.message = w.status_text.substr(0, 127);
      state.shown_until = now + message_ms;
    }
    w.status_text.clear();
  }

  // What the line shows of the camera and the vehicle.
  const frame& cam = s.main_camera;
  status_line_values v;
  v.mode = w.status_mode;
  v.fps = w.fps;
  v.time_of_day = w.time_of_day;
  w.world_to_geo(v.longitude, v.latitude, cam.get_x(), cam.world.m[3][2]);
  // A set camera_world replaces the main camera for the height only; the position and the speed
  // stay with main_camera.
  const mat4* active = w.camera_world ? w.camera_world : &cam.world;
  v.height = active->m[3][1] + w.origin_y - w.water_level;
  const vec3 position{cam.get_x(), cam.get_y(), cam.get_z()};
  const float seconds = w.frame_seconds.load(std::memory_order_relaxed);
  v.heading_degrees = status_line_heading(s);
  if (const vehicle* veh = s.current_vehicle) {
    v.speed = veh->speed;
  } else {
    // Half a metre in 0.02 s gives 25 m/s. The first frame has no earlier position and reads 0, as
    // does a frame of no duration.
    v.speed = state.has_position && seconds > 0 ? length(position - state.last_position) / seconds : 0.0f;
  }
  // Stored while a vehicle is current too, so that leaving it does not measure a jump from an old
  // position.
  state.last_position = position;
  state.has_position = true;
  const std::string line = status_line_text(v);

  // The line's rows: the compass ribbon stands at the top's middle while the camera's overlay
  // shows, and a row that reached it would go under it.
  const bool ribbon = g_app.see_controls;
  const float room = (ribbon ? -camera_overlay::compass_ribbon_half_width - 0.06f : x1) - (x0 + 0.05f);
  auto width_of = [&d](const std::string& text) {
    float width = 0, height = 0;
    d.text_extent(text.c_str(), true, width, height);
    return width;
  };
  const std::vector<std::string> rows = line.empty() ? std::vector<std::string>{} : status_line_rows(line, room, width_of);
  // The box's length by the characters, or the widest text where the font is larger than that;
  // beside the ribbon, the widest text's alone.
  float widest = 0;
  std::size_t longest = 0;
  for (const std::string& row : rows) {
    widest = std::max(widest, width_of(row));
    longest = std::max(longest, row.size());
  }
  // A text taken in this frame gives -5000 and shows at once; at 0 it is gone.
  const bool message = now - state.shown_until < 0;
  if (message) widest = std::max(widest, width_of(state.message));
  d.begin_text(font_bold);
  float y = y0;  // the bottom of the row being drawn
  for (const std::string& row : rows) {
    d.draw_text_rgba(x0 + 0.05f, y, x1, y + 0.08f, row.c_str(), 1, 1, 1, 1, true, 0);
    y -= 0.08f;
  }
  // The loop has stepped one row too far down, so one row is added back. Without rows the message
  // still keeps its place one row below the line's.
  const float bottom = rows.empty() ? y0 : y + 0.08f;
  if (message) {
    d.draw_text_rgba(x0 + 0.05f, bottom - 0.08f, W, bottom, state.message.c_str(), 1, 1, 0, 1, true, 0);
    const float by_characters = 0.025f * static_cast<float>(std::max(state.message.size(), longest)) + 0.1f;
    const float width = ribbon ? widest + 0.1f : std::max(by_characters, widest + 0.1f);
    if (width > 0.05f) {
      d.fill_rect(x0, bottom - 0.08f, width - W, y1, box_fill);
      d.draw_rect(x0, bottom - 0.08f, width - W, y1, box_outline);
    }
  } else {
    const float by_characters = 0.025f * static_cast<float>(longest) + 0.05f;
    // With no rows this is exactly 0.05, which the test below rejects, so no empty box is drawn.
    const float width = rows.empty() ? by_characters : ribbon ? widest + 0.1f : std::max(by_characters, widest + 0.1f);
    if (width > 0.05f) {
      d.fill_rect(x0, bottom, x0 + width, y1, box_fill);
      d.draw_rect(x0, bottom, x0 + width, y1, box_outline);
    }
  }
  d.end_text(font_bold);

  // The console: the newest lines of the message log at the bottom, older ones above.
  if (w.message_count > 0 && g_app.use_console) {
    d.begin_text(font_bold_18);
    const float x = -0.98f * W;
    float y = -0.99f * H, right = x;
    const int n = std::min({w.message_count, console_lines, scene_proxie::message_lines});
    // Entry 0 is the newest and is drawn at the bottom; y ends as the top edge of the box.
    for (int i = 0; i < n; ++i) {
      d.draw_text_at(x, y, w.message_log[i], console_white, 1, 1, font_bold_18);
      right = std::max(right, g_text_end_x);
      y += 0.1f;
    }
    d.fill_rect(x - 0.05f, -0.99f * H, right + 0.05f, y, box_fill);
    d.draw_rect(x - 0.05f, -0.99f * H, right + 0.05f, y, box_outline);
    d.end_text(font_bold_18);
  }
}
