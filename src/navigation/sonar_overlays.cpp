// What the sonar draws over its pages: the text columns of the source, range, depth, own motion
// and position, the separators, the depth colour bar and its labels, the forward fan's angle and
// range labels, and the depth scales of the history (in metres on the echo sounder, in feet on
// the sonar's history page). Every draw takes the own data anew.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "navigation/nav_format.h"
#include "navigation/nav_scene.h"
#include "navigation/naval_sonar.h"
#include "scene_graph/camera.h"
#include "world/scene_proxie.h"

namespace {

// Turns the sonar's state into text, lines and one textured bar on the screen. The two page draws
// take a fresh own_texts from take_texts, format it into stack buffers and write it between
// begin_text and end_text of a single font. Lines gather in a segments object, which fills the
// vertex array of the naval_sonar itself, and reach the device only when its draw is called. The
// metre and feet scales differ only in unit and share draw_depth_scale. Lengths are held in metres
// and turned into feet just before they are formatted or scaled.
constexpr std::uint32_t green = 0xFF00FF00, white = 0xFFFFFFFF;
constexpr int text_size = 48;

gfx::texture_ptr colour_ramp() {
  return g_scene_proxie
      .global_textures[texture_slot::colour_ramp];
}

// What the text columns show, taken at the draw.
struct own_texts {
  // Points at a string literal, so the struct owns nothing here and can be returned by value.
  const char* source;
  char latitude[text_size], longitude[text_size];
  float heading_degrees, knots;
  float camera_depth_ft, camera_alt_ft;  // water over the camera, camera over the bottom
};

// "33:30:00S": whole degrees, minutes and seconds of |v|.
void degrees_minutes_seconds(char* out, float v, char positive, char negative) {
  // Each part is cut off, not rounded: 10.2578125 leaves 0.2578125 of a degree, which is 15.47
  // minutes and so 15, then 928.125 - 900 = 28.125 seconds and so 28.
  double a = std::fabs(static_cast<double>(v));
  // Written as a negated test so that not a number fails it too and never reaches the casts to
  // int. Such a value prints as zero with the negative letter.
  if (!(a <= 360)) a = 0;
  const int d = static_cast<int>(a);
  const int m = static_cast<int>(60 * (a - d));
  const int s = static_cast<int>(3600 * (a - d) - 60 * m);
  std::snprintf(out, text_size, "%02d:%02d:%02d%c", d, m, s, v >= 0 ? positive : negative);
}

// The flag changes only the notation of the position: the page texts ask for seconds, the forward
// header takes the nav formatters.
own_texts take_texts(bool seconds) {
  own_texts t{};
  // Read once, so that the ship flag, heading, speed and position all belong to the same reading.
  const sonar_source s = sonar_source_now();
  const scene_proxie& w = g_scene_proxie;
  t.source = s.ship ? "SHIP" : "CAMERA";
  t.heading_degrees = nav::heading_degrees(s.heading);
  t.knots = s.speed * nav::knots_per_metre_second;
  float east = 0, north = 0;
  w.world_to_geo(east, north, s.x, s.z);
  if (seconds) {
    degrees_minutes_seconds(t.latitude, north, 'N', 'S');
    degrees_minutes_seconds(t.longitude, east, 'E', 'W');
  } else {
    nav::format_latitude(t.latitude, text_size, north);
    nav::format_longitude(t.longitude, text_size, east);
  }
  // The camera's heights: the water surface and the bottom under it.
  vec3 c{s.x, s.y, s.z};
  // With no camera the source's own position stays in c, and both heights are then measured from
  // there.
  if (const camera* cam = g_nav_scene.camera_now()) c = cam->get_position();
  float water = 0, bottom = 0;
  w.water_height(c.x, c.z, water);
  w.terrain_height(c.x, c.z, bottom);
  // Heights grow upwards: a camera at -10 under a surface at 0 and over a bottom at -30 has 10 m
  // of water above it and 20 m below, before the conversion to feet. A camera above the surface
  // gives a negative depth.
  t.camera_depth_ft = (water - c.y) * nav::feet_per_metre;
  t.camera_alt_ft = (c.y - bottom) * nav::feet_per_metre;
  return t;
}

// The result has to go unchanged to begin_text, to each text and to end_text, which is why callers
// keep it in a local.
int page_font(float s) { return s < 1.2f ? font_small : font_normal; }

// A label's value that a text can show: not a number shows as 0, beyond the int's range at it.
int whole(float v) { return std::isfinite(v) ? static_cast<int>(std::clamp(v, -2e9f, 2e9f)) : 0; }

// Holds only a reference and a count, while the vertices lie in the sonar's shared array. Two
// batches filled at the same time would overwrite each other, so each function finishes its own
// before returning. Without a call to draw nothing appears.
class segments {
 public:
  explicit segments(naval_sonar& s) : s_(s) {}
  void add(float x1, float y1, float x2, float y2, std::uint32_t c) {
    // Checks room for both ends at once, so a full array drops the whole line and never leaves a
    // single vertex that would break the pairing.
    if (n_ + 2 > naval_sonar::line_capacity) return;
    s_.line_vertices[n_++] = {x1, y1, 0, c};
    s_.line_vertices[n_++] = {x2, y2, 0, c};
  }
  void draw() {
    g_draw_2d.draw_vertices(gfx::primitive::line_list, {s_.line_vertices, static_cast<std::size_t>(n_)});
    // Emptied after drawing, so a further add starts a new batch instead of repeating the old
    // lines.
    n_ = 0;
  }

 private:
  naval_sonar& s_;
  int n_ = 0;
};

}  // namespace

// Adds or takes one turn at most, so the angle must lie between -360 and 720 degrees. For example
// -90 becomes 270, while exactly 360 stays 360.
float radians_to_degrees_360(float angle) {
  float d = angle * nav::degrees_per_radian;
  if (d < 0) d += 360;
  if (d > 360) d -= 360;
  return d;
}

void naval_sonar::draw_page_texts(float s, int page, float range, float depth) {
  draw_2d& d = g_draw_2d;
  const own_texts t = take_texts(true);
  const int font = page_font(s);
  const float x = text_column_x;
  char text[text_size];
  // Captures the font opened just below, so no text on the page can be drawn with a different one.
  auto put = [&](float px, float py, const char* what, std::uint32_t c) { d.draw_text_at(px, py, what, c, 1, 1, font); };
  d.begin_text(font);
  put(x, 0.715f * s, "SOURCE", text_color);
  put(x + 0.12f * s, 0.715f * s, t.source, green);
  std::snprintf(text, sizeof text, "RANGE %d M", whole(range));
  put(x, 0.665f * s, text, text_color);
  std::snprintf(text, sizeof text, "DEPTH %3.1f FT", static_cast<double>(depth * nav::feet_per_metre));
  put(x, 0.615f * s, text, text_color);
  put(x, 0.04f * s, "SHIP", green);
  std::snprintf(text, sizeof text, "SPD %3.1f KT", static_cast<double>(t.knots));
  put(x, 0, text, green);
  std::snprintf(text, sizeof text, "HDG %3.1f~", static_cast<double>(t.heading_degrees));
  put(x, -0.04f * s, text, green);
  put(x, -0.08f * s, t.latitude, green);
  put(x, -0.12f * s, t.longitude, green);
  const char* labels[4] = {"DEPTH", "ALT", "HDG", "SPD"};
  char values[4][text_size];
  std::snprintf(values[0], text_size, "%3.1f FT", static_cast<double>(t.camera_depth_ft));
  std::snprintf(values[1], text_size, "%3.1f FT", static_cast<double>(t.camera_alt_ft));
  std::snprintf(values[2], text_size, "%3.1f~", static_cast<double>(t.heading_degrees));
  std::snprintf(values[3], text_size, "%3.1f KT", static_cast<double>(t.knots));
  for (int i = 0; i < 4; ++i) {
    // The four rows go down from -0.22 s to -0.37 s in steps of 0.05 s.
    const float y = (-0.22f - 0.05f * static_cast<float>(i)) * s;
    put(x, y, labels[i], text_color);
    put(x + 0.1f * s, y, values[i], text_color);
  }
  if (page == sonar_synthetic_2d || page == sonar_synthetic_3d)
    put(-0.58f * s, -0.51f * s, page == sonar_synthetic_2d ? "MODE: 2D SYNTH" : "MODE: 3D SYNTH", text_color);
  // Lines are only gathered while the text is open and are drawn after end_text.
  segments lines(*this);
  lines.add(separator_x, picture_bottom, separator_x, picture_top, text_color);
  lines.add(separator_x, 0.6f * s, column_right, 0.6f * s, text_color);
  lines.add(separator_x, 0.1f * s, column_right, 0.1f * s, text_color);
  // The ramp's u runs from 1 at the bottom to 0 at the top, matching the depth labels, which have
  // the greatest depth lowest.
  draw_color_bar(0.52f * s, 0.15f * s, column_right, 0.56f * s, 1, 1, 0, 0, d.current_white, colour_ramp());
  const float depth_ft = depth * nav::feet_per_metre;
  for (int i = 0; i <= 5; ++i) {
    // Six labels, 0.076 s apart, counted from the bottom. A depth of 100 ft reads 100, 80, 60, 40,
    // 20, 0 going up, while the history page counts from 0% up to 100%.
    const float y = 0.14f * s + static_cast<float>(i) * (0.52f * s - 0.14f * s) / 5;
    if (page == sonar_history)
      std::snprintf(text, sizeof text, "%d%%", 20 * i);
    else
      std::snprintf(text, sizeof text, "%03d FT", whole(depth_ft * static_cast<float>(5 - i) / 5));
    put(x, y, text, text_color);
  }
  d.end_text(font);
  lines.draw();
}

// Works in two passes, measuring everything first and drawing afterwards, because one shrink
// factor has to hold for the whole header.
void naval_sonar::draw_forward_texts(float s, float range, float depth) {
  draw_2d& d = g_draw_2d;
  const own_texts t = take_texts(false);
  const int font = page_font(s);
  char range_text[text_size], depth_text[text_size], values[4][text_size];
  std::snprintf(range_text, text_size, "%d M", whole(range));
  std::snprintf(depth_text, text_size, "%3.1f FT", static_cast<double>(depth * nav::feet_per_metre));
  std::snprintf(values[0], text_size, "%3.1f FT", static_cast<double>(t.camera_depth_ft));
  std::snprintf(values[1], text_size, "%3.1f FT", static_cast<double>(t.camera_alt_ft));
  std::snprintf(values[2], text_size, "%3.1f~", static_cast<double>(t.heading_degrees));
  std::snprintf(values[3], text_size, "%3.1f KT", static_cast<double>(t.knots));
  struct column {
    float x, end;  // the column's start and where the next column or a line begins
    // A null row ends its column: both loops over the table stop there, so no text may follow one.
    const char* rows[4];
    std::uint32_t first, others;
  };
  // The positions are multiplied by s when used. The rows point into t and the buffers above,
  // which must be filled first and live until the last draw.
  const column columns[] = {
      {-0.58f, -0.44f, {"SOURCE", "MODE", "RANGE", "DEPTH"}, text_color, text_color},
      {-0.44f, -0.3f, {t.source, "FORWARD", range_text, depth_text}, green, text_color},
      {-0.28f, -0.14f, {"DEPTH", "ALT", "HDG", "SPD"}, text_color, text_color},
      {-0.14f, 0.0f, {values[0], values[1], values[2], values[3]}, text_color, text_color},
      {0.02f, 0.16f, {"POS", "", nullptr, nullptr}, green, green},
      {0.16f, 0.34f, {t.latitude, t.longitude, nullptr, nullptr}, green, green},
  };
  // The font grows with the screen faster than the columns: where a text would reach the next
  // column or line, every text of the header is drawn as much smaller as the widest needs.
  auto fit_into = [&d, font](const char* text, float room, float& factor) {
    // Only ever lowers the factor: a text 0.26 wide in a room of 0.13 gives 0.5, and a smaller
    // factor from an earlier text stays.
    float width = 0, height = 0;
    d.text_extent_of_kind(text, font, width, height);
    if (width > room) factor = std::min(factor, room / width);
  };
  // Starts at 1, so texts are never enlarged. The 0.01 s taken from each column's room keeps a gap
  // before its neighbour.
  float fit = 1;
  for (const column& c : columns)
    for (int row = 0; row < 4 && c.rows[row]; ++row) fit_into(c.rows[row], (c.end - c.x - 0.01f) * s, fit);
  d.begin_text(font);
  for (const column& c : columns)
    for (int row = 0; row < 4 && c.rows[row]; ++row)
      d.draw_text_at(c.x * s, forward_text_top - 0.05f * s * static_cast<float>(row), c.rows[row],
                     row == 0 ? c.first : c.others, fit, fit, font);
  // The bar's labels end before the bar, the same way.
  const float depth_ft = depth * nav::feet_per_metre;
  // All six are kept, since the common factor is known only after the last has been measured.
  char labels[6][text_size];
  float bar_fit = 1;
  for (int i = 0; i <= 5; ++i) {
    std::snprintf(labels[i], text_size, "%03d FT", whole(depth_ft * static_cast<float>(5 - i) / 5));
    fit_into(labels[i], (0.54f - 0.44f - 0.01f) * s, bar_fit);
  }
  for (int i = 0; i <= 5; ++i)
    d.draw_text_at(0.44f * s, 0.3f * s + static_cast<float>(i) * (0.68f * s - 0.3f * s) / 5, labels[i], text_color,
                   bar_fit, bar_fit, font);
  d.end_text(font);
  draw_color_bar(0.54f * s, 0.29f * s, 0.6f * s, 0.71f * s, 1, 1, 0, 0, d.current_white, colour_ramp());
  segments lines(*this);
  for (float x : {-0.59f, -0.3f, 0.0f, 0.34f}) lines.add(x * s, 0.75f * s, x * s, 0.52f * s, text_color);
  lines.add(-0.59f * s, 0.52f * s, 0.342f * s, 0.52f * s, text_color);
  lines.draw();
}

// per_unit is the share of the box's height that one unit of depth takes, and y1 is the top, where
// depth is zero. With 0.01 per unit, a step of 20 and a height of 1.5, marks lie 0.3 apart, and
// 20, 40, 60 and 80 are labelled.
void naval_sonar::draw_depth_scale(float x0, float y0, float x1, float y1, float per_unit, float label_drop,
                                   const char* depth_text) {
  draw_2d& d = g_draw_2d;
  const float step = scale_step(per_unit);
  const float spacing = per_unit * step * (y1 - y0);
  // A label that rounding alone puts at the very bottom is left out.
  const float fit = spacing > 0 ? std::ceil((y1 - y0) / spacing - 1e-3f) : 1;
  // The bound is exclusive, so 1 means no labels and 127 at most 126. The clamp and the finite
  // test also keep the cast to int within range.
  const int marks = std::isfinite(fit) ? static_cast<int>(std::clamp(fit, 1.0f, 127.0f)) : 1;
  segments lines(*this);
  lines.add(x1 - 0.05f, y0 + 0.02f, x1 - 0.05f, y1 - 0.02f, white);
  d.begin_text(font_bold);
  char text[text_size];
  for (int j = 1; j < marks; ++j) {
    const float y = y1 - static_cast<float>(j) * spacing;
    std::snprintf(text, sizeof text, "%d", whole(step * static_cast<float>(j)));
    d.draw_text_at(x1 - 0.16f, y - label_drop, text, white, 1, 1, font_bold);
    lines.add(x1 - 0.08f, y, x1 - 0.02f, y, white);
  }
  d.end_text(font_bold);
  lines.draw();
  d.draw_text_box_kind(x0 + 0.05f, y1 - 0.15f, x0 + 0.6f, y1, depth_text, white, 1, 1, font_bold_24, 0);
}

void naval_sonar::draw_metre_scale(float x0, float y0, float x1, float y1) {
  char text[text_size];
  std::snprintf(text, sizeof text, "Depth %3.1f m", static_cast<double>(source_y() - bottom_height));
  draw_depth_scale(x0, y0, x1, y1, sounder_scale, 0.03f, text);
}

// A foot covers less of the height than a metre, so the scale is divided by the same factor that
// multiplies the depth in the title: 0.02 per metre becomes about 0.0061 per foot.
void naval_sonar::draw_feet_scale(float x0, float y0, float x1, float y1) {
  char text[text_size];
  std::snprintf(text, sizeof text, "Depth %3.1f ft",
                static_cast<double>((source_y() - bottom_height) * nav::feet_per_metre));
  draw_depth_scale(x0, y0, x1, y1, sounder_scale / nav::feet_per_metre, 0.01f, text);
}

// Writes five angles outside the arc, then five ranges along the edge given by a0, each range at
// both x and -x.
void naval_sonar::draw_fan_labels(float cx, float cy, float r, float a0, float range, std::uint32_t colour) {
  draw_2d& d = g_draw_2d;
  char text[text_size];
  auto put = [&](float x, float y) {
    // Centres the text roughly, by 0.01 to the left per character. It reads the shared buffer, so
    // the text must be formatted before each call.
    d.draw_text_at(x - 0.01f * static_cast<float>(std::strlen(text)), y, text, colour, 1, 1, font_small);
  };
  d.begin_text(font_small);
  // The vertical radius is longer, 0.8 for an r of 0.6, so that the fan looks round on a 4:3
  // surface.
  const float ry = r / 0.75f;
  for (int i = 0; i < 5; ++i) {
    // Runs from -60 to 60 degrees in steps of 30, measured from straight up. The sign is dropped
    // in the text, so both sides read alike.
    const float a = (static_cast<float>(i) - 2) * pi / 6;
    // Rounded: a whole number of degrees must not read one less.
    std::snprintf(text, sizeof text, "%d~", static_cast<int>(std::lround(radians_to_degrees_360(std::fabs(a)))));
    put(cx + (r + 0.03f) * std::cos(pi / 2 - a), cy + (ry + 0.03f) * std::sin(pi / 2 - a));
  }
  for (int i = 1; i <= 5; ++i) {
    // Fifths of the range: 500 is labelled 100, 200, 300, 400 and 500.
    const float f = 0.2f * static_cast<float>(i);
    std::snprintf(text, sizeof text, "%d", whole(f * range));
    const float x = cx + f * r * std::cos(a0), y = cy + f * ry * std::sin(a0) - 0.08f;
    put(x, y);
    put(-x, y);
  }
  d.end_text(font_small);
}

// The texture lies turned: u changes with height and v with width. Six vertices form two triangles
// that share a diagonal.
void naval_sonar::draw_color_bar(float x0, float y0, float x1, float y1, float v_left, float u_bottom,
                                 float v_right, float u_top, std::uint32_t colour, const gfx::texture_ptr& texture) {
  gfx::device* dev = g_app.device.get();
  if (!dev) return;
  const textured_vertex v[6] = {{x0, y0, 0, colour, u_bottom, v_left}, {x1, y0, 0, colour, u_bottom, v_right},
                                {x1, y1, 0, colour, u_top, v_right},   {x1, y1, 0, colour, u_top, v_right},
                                {x0, y1, 0, colour, u_top, v_left},    {x0, y0, 0, colour, u_bottom, v_left}};
  dev->set_texture(0, texture);
  dev->set_fvf(draw_2d::textured_fvf);
  dev->draw_primitive_from_memory(gfx::primitive::triangle_list, 2, v, sizeof(textured_vertex));
  // Empties the stage so that the bar's texture does not stay bound for later draws, such as the
  // lines.
  dev->set_texture(0, nullptr);
}
