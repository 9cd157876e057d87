// The GPS pages but the map: Position, Compass, Time, Goto, Mark and Menu, each redrawn from the
// unit's fields on every draw of its window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "navigation/gps_page_parts.h"
#include "navigation/nav_format.h"
#include "world/scene_proxie.h"

namespace gps_parts {

void line_batch::add(float x1, float y1, float x2, float y2, std::uint32_t colour) {
  // A line takes two vertices, so the 256 of the scratch list hold 128 lines. With 254 stored a
  // last pair still fits at 254 and 255; after that each call does nothing.
  if (n_ + 2 > gps_unit::line_capacity) return;
  u_.line_vertices[n_++] = {x1, y1, 0, colour};
  u_.line_vertices[n_++] = {x2, y2, 0, colour};
}

// Nothing is drawn on destruction, so lines collected without a call to this are lost. Batches of
// one unit write to the same scratch list, each from its start, so one must be drawn before
// another begins to collect.
void line_batch::draw(draw_2d& d) {
  d.draw_vertices(gfx::primitive::line_list, {u_.line_vertices, static_cast<std::size_t>(n_)});
  n_ = 0;
}

system_time local_date_time() {
  system_time t;
  g_scene_proxie.get_local_date_time(t);
  return t;
}

}  // namespace gps_parts

using gps_parts::line_batch;
using gps_parts::text_size;

namespace {

constexpr std::uint32_t white = 0xFFFFFFFF, black = 0xFF000000, red = 0xFFFF0000;
// Not multiplied by row_scale: the bar keeps its height while the rows below it stretch.
constexpr float title_height = 0.08f;
constexpr float degree = 0.017453292f;

// The title bar over the display with the page's name.
void page_frame(const gps_unit& u, draw_2d& d, const char* title) {
  // y grows upwards, so the bar stands on top of the display area and the pages can measure their
  // rows down from u.top.
  const float t2 = u.top + title_height;
  d.fill_rect(u.left, u.top, u.right, t2, u.title_color);
  d.draw_bevel(u.left, u.top, u.right, t2, false, black, white);
  d.draw_text_box_rgba(u.left, u.top, u.right, t2, title, 1, 1, 1, 1, true, text_flag::centre);
}

// A value text: centred in the box from (x1, y) to (x2, y + 0.08), inside a batch of kind 3.
void value_text(const gps_unit& u, draw_2d& d, float x1, float x2, float y, const char* text) {
  d.draw_text_kind(x1, y, x2, y + 0.08f, text, u.text_color, 1, 1, font_bold_24, text_flag::centre);
}

// A list text at its row, inside a batch of kind 4.
void list_text(const gps_unit& u, draw_2d& d, float y, const char* text, std::uint32_t colour) {
  // y is the row's lower edge, as for the highlight bar of the list pages; the offset lifts the
  // text off it.
  d.draw_text_at(u.left + 0.35f, y + 0.03f * u.row_scale, text, colour, 1, 1, font_bold_18);
}

// The texts live in the struct itself, so pointers to them, such as the Mark page's row table,
// hold only as long as the struct does.
struct position_texts {
  char latitude[24], longitude[24], elevation[32], time[text_size], date[text_size];
};

position_texts position_of(const gps_unit& u) {
  position_texts t;
  nav::format_latitude(t.latitude, sizeof t.latitude, u.latitude);
  nav::format_longitude(t.longitude, sizeof t.longitude, u.longitude);
  // position.y counts from the scene's moving origin; origin_y has to be added to get the
  // elevation.
  const float feet = (u.position.y + g_scene_proxie.origin_y) * nav::feet_per_metre;
  // Converting a NaN or an out-of-range float to int is undefined, so a non-finite height shows 0
  // and others are limited to a thousand million either way, which an int holds. The fraction is
  // cut off: 1234.9 shows as 1234.
  std::snprintf(t.elevation, sizeof t.elevation, "ELEV %d ft",
                std::isfinite(feet) ? static_cast<int>(std::clamp(feet, -1e9f, 1e9f)) : 0);
  const system_time now = gps_parts::local_date_time();
  nav::format_clock(t.time, sizeof t.time, now, "%X");
  nav::format_clock(t.date, sizeof t.date, now, "%x");
  return t;
}

void bearing_text(const gps_unit& u, char* out, std::size_t size) {
  // update() leaves goto_bearing at its last value when the goto is cleared, so the index decides
  // whether it is shown.
  if (u.goto_index > 0)
    std::snprintf(out, size, "BRG %3.1f~", static_cast<double>(nav::heading_degrees(u.goto_bearing)));
  else
    std::snprintf(out, size, "BRG --- ~");
}

void distance_text(const gps_unit& u, char* out, std::size_t size) {
  // As with the bearing, goto_distance goes stale without a goto. At 1852 m to the mile, 9260 m
  // gives 5.00, padded to five characters.
  if (u.goto_index > 0)
    std::snprintf(out, size, "DST %5.2f nm", static_cast<double>(u.goto_distance / nav::metres_per_nautical_mile));
  else
    std::snprintf(out, size, "DST --- nm");
}

void heading_text(const gps_unit& u, char* out, std::size_t size) {
  // This is the course update() took from the movement; for a step of 0.1 m or less it is the
  // source's own heading instead.
  std::snprintf(out, size, "HDG %3.1f~", static_cast<double>(nav::heading_degrees(u.heading)));
}

void speed_text(const gps_unit& u, char* out, std::size_t size) {
  std::snprintf(out, size, "SPD %3.1f kt", static_cast<double>(u.speed * nav::knots_per_metre_second));
}

void trip_text(const gps_unit& u, char* out, std::size_t size) {
  std::snprintf(out, size, "TRIP %5.2f nm", static_cast<double>(u.trip / nav::metres_per_nautical_mile));
}

// The goto's distance and the trip, each a row across the display.
void distance_and_trip(const gps_unit& u, draw_2d& d, float distance_y, float trip_y) {
  // Both rows go through value_text, so the caller must have the font_bold_24 batch open.
  char text[32];
  distance_text(u, text, sizeof text);
  value_text(u, d, u.left, u.right, distance_y, text);
  trip_text(u, text, sizeof text);
  value_text(u, d, u.left, u.right, trip_y, text);
}

// A point on an ellipse of radii (rx, ry) round (x, y) at a screen angle (counter-clockwise from
// the right, radians).
void on_ellipse(float x, float y, float rx, float ry, float angle, float& px, float& py) {
  px = x + rx * std::cos(angle);
  py = y + ry * std::sin(angle);
}

}  // namespace

// Both map pages share one drawer. A page number outside the enum draws nothing, not even a title
// bar.
void gps_unit::draw_page(draw_2d& d) {
  switch (page) {
    case page_position: draw_position_page(d); break;
    case page_compass: draw_compass_page(d); break;
    case page_map_north_up:
    case page_map_head_up: draw_map_page(d); break;
    case page_time: draw_time_page(d); break;
    case page_goto: draw_goto_page(d); break;
    case page_mark: draw_mark_page(d); break;
    case page_menu: draw_menu_page(d); break;
    default: break;
  }
}

void gps_unit::draw_position_page(draw_2d& d) {
  page_frame(*this, d, "Position");
  const float s = row_scale;
  line_batch lines(*this);
  for (int k = 1; k <= 4; ++k) lines.add(left, top - 0.2f * s * k, right, top - 0.2f * s * k, text_color);
  // The divider ends at the fourth line: rows 1 to 4 have two columns, while rows 5 and 6 below
  // take the full width.
  lines.add(centre_x, top, centre_x, top - 0.8f * s, text_color);
  lines.draw(d);

  const position_texts p = position_of(*this);
  char text[text_size];
  // Rows count from 1. At s = 1, row 1 has its text box from top - 0.15 to top - 0.07, inside the
  // cell that ends at the line at top - 0.2; row 2 starts at top - 0.35.
  auto row = [&](int i) { return top - 0.15f * s - 0.2f * s * static_cast<float>(i - 1); };
  d.begin_text(font_bold_24);
  value_text(*this, d, left, centre_x, row(1), p.latitude);
  value_text(*this, d, centre_x, right, row(1), p.longitude);
  speed_text(*this, text, sizeof text);
  value_text(*this, d, left, centre_x, row(2), text);
  value_text(*this, d, centre_x, right, row(2), p.elevation);
  value_text(*this, d, left, centre_x, row(3), p.time);
  value_text(*this, d, centre_x, right, row(3), p.date);
  heading_text(*this, text, sizeof text);
  value_text(*this, d, left, centre_x, row(4), text);
  bearing_text(*this, text, sizeof text);
  value_text(*this, d, centre_x, right, row(4), text);
  distance_and_trip(*this, d, row(5), row(6));
  d.end_text(font_bold_24);
}

void gps_unit::draw_compass_page(draw_2d& d) {
  page_frame(*this, d, "Compass");
  // The rose fills and draws its own batch before this page starts one; with the two interleaved
  // they would overwrite each other's vertices.
  draw_compass_rose(d);
  const float s = row_scale;
  line_batch lines(*this);
  // The rose is centred 0.4 s above the bottom, so this line closes a box of 0.8 s around it. The
  // lines are measured from the bottom but the text rows from the top, so they match only while
  // the display height and row_scale keep their proportion.
  lines.add(left, bottom + 0.8f * s, right, bottom + 0.8f * s, text_color);
  lines.add(left, bottom + s, right, bottom + s, text_color);
  lines.add(centre_x, bottom + 0.8f * s, centre_x, top, text_color);
  lines.draw(d);

  char text[text_size];
  d.begin_text(font_bold_24);
  bearing_text(*this, text, sizeof text);
  value_text(*this, d, left, centre_x, top - 0.2f * s, text);
  distance_text(*this, text, sizeof text);
  value_text(*this, d, centre_x, right, top - 0.2f * s, text);
  heading_text(*this, text, sizeof text);
  value_text(*this, d, left, centre_x, top - 0.4f * s, text);
  speed_text(*this, text, sizeof text);
  value_text(*this, d, centre_x, right, top - 0.4f * s, text);
  d.end_text(font_bold_24);
}

void gps_unit::draw_compass_rose(draw_2d& d) {
  const float s = row_scale;
  const float cx = centre_x, cy = bottom + 0.4f * s;
  // Radius pairs: a circle is 4/3 as tall as it is wide on the 4:3 screen.
  const float letter_x = 0.14f * s, letter_y = 0.18666667f * s;
  const float inner_x = 0.18f * s, inner_y = 0.24f * s;
  const float outer_x = 0.22f * s, outer_y = 0.29333335f * s;
  const float marker_x = 0.26f * s, marker_y = 0.34666666f * s;
  // At most 76 lines gather here: the lubber line, two for the cross, 37 ticks and 36 ring pieces.
  // That is 152 of the 256 vertices; many more ticks would be dropped silently.
  line_batch lines(*this);

  // 1. The lubber line over the card.
  lines.add(cx, cy + outer_y, cx, cy + outer_y + 0.12f * s, text_color);

  // 2. The goto's letter on the marker ring and the arrow towards it, else a cross.
  const float off_course = heading - goto_bearing;
  if (goto_index > 0) {
    float mx = 0, my = 0;
    // Bearings run clockwise from the top, screen angles counter-clockwise from the right, hence
    // heading minus bearing plus 90 degrees. Heading 30 and bearing 90 give -60 + 90 = 30 degrees:
    // upper right, 60 degrees clockwise from the top.
    on_ellipse(cx, cy, marker_x, marker_y, off_course + 90 * degree, mx, my);
    d.fill_rect(mx - 0.025f, my - 0.03f, mx + 0.025f, my + 0.03f, title_color);
    // goto_index is 1-based, so 1 gives A and 3 gives C, the same letters as on the Goto page.
    const char letter[2] = {static_cast<char>('A' + goto_index - 1), 0};
    d.draw_text_box_kind(mx - 0.025f, my - 0.03f, mx + 0.025f, my + 0.03f, letter, white, 1, 1, font_bold,
                         text_flag::centre);
    if (gfx::device* dev = g_app.device.get()) {
      const mat4 saved = dev->transform(gfx::ts::world);
      // The arrow is drawn pointing up round the origin. It is turned first and only then narrowed
      // to 0.75 for the 4:3 screen, so it keeps its shape at each angle; narrowing before the turn
      // would distort it. The move to the rose's centre follows, and the saved transform applies
      // last.
      dev->set_transform(gfx::ts::world, mat4::rotation_z(off_course) * mat4::scaling(0.75f, 1, 1) *
                                             mat4::translation(cx, cy, 0) * saved);
      d.fill_triangle_up(-0.06f, 0.1f, 0.06f, 0.25f, red, false);
      d.fill_rect(-0.02f, -0.25f, 0.02f, 0.1f, red);
      // Without this the card and whatever is drawn later would be turned and moved with the
      // arrow.
      dev->set_transform(gfx::ts::world, saved);
    }
  } else {
    lines.add(cx - 0.075f, cy, cx + 0.075f, cy, text_color);
    lines.add(cx, cy - 0.1f, cx, cy + 0.1f, text_color);
  }

  // 3. The card: 37 ticks a tenth of a turn apart (each 9 degrees short of its step), the ring
  // between them, and the cardinal letters.
  static constexpr char letters[] = "ENWSENWS";
  d.begin_text(font_bold_18);
  float last_x = 0, last_y = 0;
  for (int k = 0; k <= 36; ++k) {
    // Adding the heading turns the card against the unit's turn. At heading 0 step 0 lies at the
    // right; at heading 90 degrees it lies at the top, under the lubber line.
    const float theta = heading + static_cast<float>(k) * 10 * degree;
    float ix = 0, iy = 0, ox = 0, oy = 0;
    on_ellipse(cx, cy, inner_x, inner_y, theta - 9 * degree, ix, iy);
    on_ellipse(cx, cy, outer_x, outer_y, theta - 9 * degree, ox, oy);
    lines.add(ix, iy, ox, oy, text_color);
    // Each piece joins this tick's outer end to the one before. Step 36 falls on step 0 again,
    // which closes the ring.
    if (k > 0) lines.add(last_x, last_y, ox, oy, text_color);
    last_x = ox;
    last_y = oy;
    if (k % 9 == 0) {
      float lx = 0, ly = 0;
      on_ellipse(cx, cy, letter_x, letter_y, theta, lx, ly);
      // Every ninth step is a quarter turn: 0 is E, 9 is N, 18 is W and 27 is S, counter-clockwise
      // as the screen angle grows. Step 36 draws E once more in the same place.
      const char letter[2] = {letters[k / 9], 0};
      d.draw_text_kind(lx - 0.05f, ly - 0.05f, lx + 0.05f, ly + 0.05f, letter, text_color, 1, 1, font_bold_18,
                       text_flag::centre);
    }
  }
  lines.draw(d);
  d.end_text(font_bold_18);
}

void gps_unit::draw_time_page(draw_2d& d) {
  page_frame(*this, d, "Time");
  const float s = row_scale;
  line_batch lines(*this);
  for (int k = 1; k <= 5; ++k) lines.add(left, top - 0.2f * s * k, right, top - 0.2f * s * k, text_color);
  // Only the fourth row is split, for ELAPSE and TOTAL side by side.
  lines.add(centre_x, top - 0.6f * s, centre_x, top - 0.8f * s, text_color);
  lines.draw(d);

  auto row = [&](int i) { return top - 0.15f * s - 0.2f * s * static_cast<float>(i - 1); };
  const bool with_goto = goto_index > 0;
  const system_time now = gps_parts::local_date_time();
  // text is longer than clock to leave room for the label put before it.
  char clock[text_size], text[text_size + 16], duration[32];
  nav::format_clock(clock, sizeof clock, now, "%X");
  d.begin_text(font_bold_24);
  value_text(*this, d, left, right, row(1), clock);
  if (with_goto) {
    // Time to go at the present speed (a metre an hour at the least), and the time of day then.
    const float hours = goto_distance / std::max(1.0f, speed * 3600);
    // With 18520 m to go at 10 m/s, hours is 18520 / 36000, about 0.514, which gives 1852 seconds.
    // Standing still divides by 1 instead of 0 and gives a very long but finite time.
    nav::format_duration(duration, sizeof duration, hours * 3600);
    std::snprintf(text, sizeof text, "TTG   %s", duration);
    value_text(*this, d, left, right, row(2), text);
    // clock is reused for the arrival, which is possible because the present time has been drawn
    // already.
    nav::format_arrival(clock, sizeof clock, now, g_scene_proxie.time_of_day, hours);
    std::snprintf(text, sizeof text, "ETA   %s", clock);
    value_text(*this, d, left, right, row(3), text);
    nav::format_duration(duration, sizeof duration, leg_time);
    std::snprintf(text, sizeof text, "ELAPSE   %s", duration);
  } else {
    value_text(*this, d, left, right, row(2), "TTG   --:--:--");
    value_text(*this, d, left, right, row(3), "ETA   --:--:--");
    std::snprintf(text, sizeof text, "ELAPSE   --:--:--");
  }
  // Both branches leave the ELAPSE text in the buffer for this call, so nothing may write to it in
  // between.
  value_text(*this, d, left, centre_x, row(4), text);
  // Shown without a goto too, as update() goes on counting total_time then if running is set.
  nav::format_duration(duration, sizeof duration, total_time);
  std::snprintf(text, sizeof text, "TOTAL   %s", duration);
  value_text(*this, d, centre_x, right, row(4), text);
  distance_and_trip(*this, d, row(5), row(6));
  d.end_text(font_bold_24);

  if (with_goto) {
    // The bearing pointer at the right end of the distance row.
    const float x = right - 0.15f, y = row(5) + 0.05f * s;
    d.draw_circle(x, y, 0.07f, text_color, 18, 0, 0.75f);
    // The same difference that turns the arrow on the compass rose, so both pointers agree.
    d.fill_chevron(x, y, 0.05f, 1, heading - goto_bearing, red);
  }
}

void gps_unit::draw_goto_page(draw_2d& d) {
  page_frame(*this, d, "Goto");
  const int count = std::clamp(g_scene_proxie.route_count, 0, scene_proxie::route_capacity);
  // Row 0 is MOB and rows 1 to count are the waypoints, so count itself is a valid cursor. The
  // limit is applied on each draw because the route can shrink while the page is open.
  cursor = std::clamp(cursor, 0, count);
  const float s = row_scale, step = 0.15f * s;
  // Scrolled so that the cursor's row stays on the display, as its lowest row when the list is
  // longer.
  const float scroll = std::max(0.0f, step * static_cast<float>(cursor + 1) - (top - bottom) + 0.01f);
  d.begin_text(font_bold_18);
  for (int i = 0; i <= count; ++i) {
    // y is the row's lower edge. With a display 1.22 high, a step of 0.15 and the cursor on row 9,
    // scroll is 1.5 - 1.22 + 0.01 = 0.29 and that row lands 0.01 above the bottom. The margin
    // keeps rounding from making the test below skip the cursor's own row.
    const float y = top + scroll - step * static_cast<float>(i + 1);
    if (y < bottom || y > top) continue;
    char text[16];
    if (i == 0)
      std::snprintf(text, sizeof text, "MOB");
    else
      std::snprintf(text, sizeof text, "WPT %c", static_cast<char>('A' + i - 1));
    std::uint32_t colour = text_color;
    if (i == cursor) {
      // The bar goes down before the row's text, which would otherwise be covered.
      d.fill_rect(left, y, right, y + step, highlight_color);
      colour = white;
    }
    list_text(*this, d, y, text, colour);
  }
  d.end_text(font_bold_18);
}

void gps_unit::draw_mark_page(draw_2d& d) {
  page_frame(*this, d, "Mark");
  const int count = std::clamp(g_scene_proxie.route_count, 0, scene_proxie::route_capacity);
  const position_texts p = position_of(*this);
  char name[16];
  // The letter the next waypoint will get: A for an empty route, C when there are two.
  std::snprintf(name, sizeof name, "WPT %c", static_cast<char>('A' + count));
  const char* rows[] = {name, p.latitude, p.longitude, p.elevation, p.time, p.date};
  const float s = row_scale;
  d.begin_text(font_bold_18);
  // Six texts at a pitch of 0.1 s, closer than the 0.15 s of the selectable lists; the last stands
  // at top - 0.65 s.
  float y = top - 0.15f * s;
  for (const char* text : rows) {
    list_text(*this, d, y, text, text_color);
    y -= 0.1f * s;
  }
  d.end_text(font_bold_18);
}

void gps_unit::draw_menu_page(draw_2d& d) {
  page_frame(*this, d, "Menu");
  // The order must match the case numbers in run_menu_entry(), which acts on the same cursor. A
  // new entry needs a row, a case and a larger menu_rows; a missing text would leave a null
  // pointer here.
  static constexpr const char* rows[menu_rows] = {"CLEAR GOTO",   "BACK TRACK",  "DELETE WPT", "ELAPSE RESET",
                                                  "TRIP RESET",   "CLEAR TRACK", "CLEAR ALL"};
  // The cursor is shared with the Goto page and may arrive beyond this list: 12 becomes 6, the
  // last row.
  cursor = std::clamp(cursor, 0, menu_rows - 1);
  const float s = row_scale, step = 0.15f * s;
  d.begin_text(font_bold_18);
  for (int i = 0; i < menu_rows; ++i) {
    // Seven rows of 0.15 s take 1.05 s, which fits the default display height of 1.22, so this
    // list needs no scrolling.
    const float y = top - step * static_cast<float>(i + 1);
    std::uint32_t colour = text_color;
    if (i == cursor) {
      d.fill_rect(left, y, right, y + step, highlight_color);
      colour = white;
    }
    list_text(*this, d, y, rows[i], colour);
  }
  d.end_text(font_bold_18);
}
