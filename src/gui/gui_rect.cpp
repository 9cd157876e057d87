// The rect: construction, kinds, colour sets and schemes, setters, pointer and ray tests, text
// files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/d3d_app.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "platform/files.h"
#include "platform/window.h"

gui_rect::gui_rect() = default;

gui_rect::~gui_rect() {
  delete[] text;
  delete[] tooltip;
  text = tooltip = nullptr;
  picture.reset();
  picture_selected.reset();
  picture_hovered.reset();
  icon.reset();
}

// Replaces the buffer, so the old text is lost even when the size is unchanged. The trailing
// parentheses zero the new array, which makes it an empty string at once. A size of 0 or less
// leaves no buffer, and set_text then does nothing.
void gui_rect::alloc_text(int size) {
  delete[] text;
  text = nullptr;
  text_size_ = 0;
  if (size <= 0) return;
  text = new char[static_cast<std::size_t>(size)]();
  text_size_ = size;
}

// Cuts the text to fit: a buffer of 8 keeps at most 7 characters and the terminator. Null counts
// as an empty text, and a rect without a buffer ignores the call.
void gui_rect::set_text(const char* t) {
  if (!text || text_size_ <= 0) return;
  std::snprintf(text, static_cast<std::size_t>(text_size_), "%s", t ? t : "");
}

void gui_rect::set_corners(float a, float b, float c, float d) {
  x1 = a;
  y1 = b;
  x2 = c;
  y2 = d;
}

// Keeps its own copy, sized to the string and its terminator, so the caller's string need not
// outlive the call. Null removes the tooltip.
void gui_rect::set_tooltip(const char* t) {
  delete[] tooltip;
  tooltip = nullptr;
  if (!t) return;
  const std::size_t n = std::strlen(t);
  tooltip = new char[n + 1];
  std::memcpy(tooltip, t, n + 1);
}

// ---------------------------------------------------------------- kinds

namespace {

struct kind_defaults {
  unsigned set;
  int text_size;
};

// Maps a kind to its starting colour set and text size; set_geometry applies both. A kind not
// listed gets set 4 and no text buffer, so set_text has no effect on it until alloc_text is
// called.
kind_defaults defaults_of(int kind) {
  switch (kind) {
    case kind_background: return {0, 0};
    case kind_title_bar: return {1, gui_text_size};
    case kind_close_box:
    case kind_size_box: return {2, 0};
    case kind_up_arrow:
    case kind_down_arrow:
    case kind_left_arrow:
    case kind_right_arrow: return {2, gui_text_size};
    case kind_check_box: return {0, gui_text_size};
    case kind_push_button: return {2, gui_text_size};
    case kind_text_area: return {3, gui_area_text_size};
    case kind_label: return {0, gui_text_size};
    case kind_h_thumb:
    case kind_v_thumb: return {2, 0};
    case kind_track: return {4, 0};
    case kind_list_area: return {3, 0};
    case kind_list_line:
    case kind_picture: return {3, gui_text_size};
    case kind_hot_zone: return {4, 0};
    case kind_heading: return {1, gui_text_size};
    case kind_menu_item: return {4, gui_text_size};
    case kind_drop_down_field: return {3, gui_text_size};
    case kind_position_pad: return {1, 0};
    case kind_knob: return {6, gui_text_size};
    case kind_edit_field: return {3, gui_edit_text_size};
    case kind_marker_box: return {5, 0};
    case kind_tab: return {1, gui_text_size};
    case kind_gradient_panel: return {0, 0};
    case kind_wide_picture_button: return {6, gui_text_size};
    case kind_big_button: return {8, gui_text_size};
    case kind_light_tile_button: return {6, gui_text_size};
    case kind_grey_tile_button:
    case kind_dark_tile_button: return {7, gui_text_size};
    default:
      if (kind >= kind_corner_upper_left && kind <= kind_edge_top) return {0, 0};
      return {4, 0};
  }
}

}  // namespace

// Makes the rect into kind k: corners, colour set, behaviour flags, text buffer, then pictures. A
// case changes only the flags it names, so a rect given a second kind keeps flags of the first; a
// push button turned into a label is still filled and bevelled. Custom colours belong after this
// call, because set_colors overwrites the fill.
void gui_rect::set_geometry(float a, float b, float c, float d, int k) {
  set_corners(a, b, c, d);
  kind = k;
  const kind_defaults def = defaults_of(k);
  set_colors(def.set);
  switch (k) {
    case kind_background:
      filled = outlined = bevelled = true;
      shows_selected = false;
      break;
    case kind_title_bar:
      filled = outlined = bevelled = true;
      shows_selected = false;
      text_left = font_bold = true;
      break;
    case kind_close_box:
    case kind_size_box:
    case kind_up_arrow:
    case kind_down_arrow:
    case kind_left_arrow:
    case kind_right_arrow:
    case kind_h_thumb:
    case kind_v_thumb: filled = bevelled = true; break;
    case kind_check_box: break;
    case kind_push_button: filled = bevelled = hover_tracked = true; break;
    case kind_text_area:
      filled = outlined = true;
      text_centred = false;
      break;
    case kind_label: pressable = false; break;
    case kind_track: filled = outlined = true; break;
    case kind_list_area:
      pressable = false;
      filled = outlined = true;
      break;
    case kind_list_line: text_left = true; break;
    case kind_picture:
      pressable = false;
      outlined = untinted = font_bold = true;
      text_centred = false;
      break;
    case kind_hot_zone: hover_tracked = true; break;
    case kind_heading:
      pressable = false;
      filled = outlined = text_left = font_bold = true;
      break;
    case kind_menu_item:
      filled = hover_tracked = true;
      text_centred = false;
      break;
    case kind_drop_down_field:
      pressable = false;
      filled = outlined = true;
      break;
    case kind_position_pad:
      on_top = true;
      // The pad's offset starts at half its size, the centre: a pad from x 0.2 to 0.6 starts with
      // offset_x 0.2.
      offset_x = (c - a) / 2;
      offset_y = (d - b) / 2;
      break;
    case kind_knob: hover_tracked = font_bold = true; break;
    case kind_edit_field: filled = outlined = editable = true; break;
    case kind_marker_box:
      filled = false;
      outlined = true;
      break;
    case kind_tab: hover_tracked = font_bold = true; break;
    case kind_gradient_panel:
      shows_selected = false;
      gradient = true;
      filled = false;
      outlined = true;
      // Set 0 gives the scheme's fill alpha, 205 or 225, so the panel is made opaque here, after
      // set_colors has run.
      fill[3] = 255;
      break;
    case kind_wide_picture_button:
    case kind_light_tile_button: font_medium = hover_tracked = true; break;
    case kind_big_button: filled = bevelled = font_large = hover_tracked = untinted = true; break;
    case kind_grey_tile_button:
    case kind_dark_tile_button: font_medium = hover_tracked = untinted = true; break;
    default:
      if (k >= kind_corner_upper_left && k <= kind_edge_top) {
        hover_tracked = true;
      } else {
        filled = outlined = true;
        pressable = false;
      }
      break;
  }
  // A text buffer the rect had is released first.
  alloc_text(def.text_size);
  struct pictures {
    int kind, normal, selected;
  };
  // Each row pairs a kind with the resource numbers of its normal and selected pictures; a
  // selected number of 0 loads no second picture, as for the knob.
  static constexpr pictures picture_table[] = {{kind_knob, 174, 0},
                                               {kind_wide_picture_button, 227, 243},
                                               {kind_light_tile_button, 230, 246},
                                               {kind_grey_tile_button, 229, 245},
                                               {kind_dark_tile_button, 228, 244}};
  for (const pictures& p : picture_table) {
    if (p.kind != k) continue;
    g_draw_2d.load_resource_texture(p.normal, picture, 1);
    if (p.selected) g_draw_2d.load_resource_texture(p.selected, picture_selected, 1);
  }
}

// ---------------------------------------------------------------- colours

namespace {

struct rgb {
  int r, g, b;
};
struct set_colors_entry {
  rgb fill, line, text;
};
struct scheme {
  int fill_alpha;
  set_colors_entry sets[6];  // sets 0 to 4, then set 8
  std::uint32_t gradient_top, gradient_bottom;
};

constexpr rgb black{0, 0, 0}, white{255, 255, 255};

constexpr scheme schemes[8] = {
    // Air Force
    {225,
     {{{195, 225, 255}, black, black},
      {{47, 75, 138}, black, white},
      {{229, 226, 221}, black, black},
      {{255, 255, 255}, black, black},
      {{229, 226, 221}, black, black},
      {{47, 75, 138}, black, white}},
     0xFF00007F,
     0xFF00FFFF},
    // Navy Blue
    {205,
     {{{20, 91, 155}, white, white},
      {{0, 56, 70}, black, white},
      {{0, 56, 70}, white, white},
      {{255, 255, 255}, black, black},
      {{0, 56, 70}, white, white},
      {{0, 56, 70}, white, white}},
     0xFF003846,
     0xFF145B9B},
    // Army Green
    {205,
     {{{93, 102, 55}, white, white},
      {{39, 48, 29}, black, white},
      {{121, 125, 100}, white, white},
      {{255, 255, 255}, black, black},
      {{39, 48, 29}, white, white},
      {{39, 48, 29}, white, white}},
     0xFF27301D,
     0xFF5D6637},
    // Army Brown
    {205,
     {{{188, 164, 112}, white, white},
      {{74, 58, 46}, black, white},
      {{74, 58, 46}, white, white},
      {{255, 255, 255}, black, black},
      {{105, 86, 55}, white, white},
      {{74, 58, 46}, white, white}},
     0xFF4A3A2E,
     0xFFBCA470},
    // Dark Blue
    {205,
     {{{0, 56, 70}, white, white},
      {{0, 82, 100}, black, white},
      {{0, 82, 100}, white, white},
      {{20, 91, 155}, white, white},
      {{0, 82, 100}, white, white},
      {{0, 82, 100}, white, white}},
     0xFF005264,
     0xFF003846},
    // Dark Green
    {205,
     {{{0, 70, 46}, white, white},
      {{0, 100, 62}, black, white},
      {{0, 100, 62}, white, white},
      {{0, 50, 41}, white, white},
      {{0, 100, 62}, white, white},
      {{0, 100, 62}, white, white}},
     0xFF00643E,
     0xFF00462E},
    // Dark Grey
    {205,
     {{{40, 40, 40}, white, white},
      {{80, 80, 80}, black, white},
      {{80, 80, 80}, white, white},
      {{40, 40, 40}, white, white},
      {{80, 80, 80}, white, white},
      {{80, 80, 80}, white, white}},
     0xFF505050,
     0xFF282828},
    // Grey White
    {225,
     {{{255, 255, 255}, black, black},
      {{127, 127, 127}, black, white},
      {{225, 225, 225}, black, black},
      {{255, 255, 255}, black, black},
      {{225, 225, 225}, black, black},
      {{127, 127, 127}, black, white}},
     0xFF7F7F7F,
     0xFF7F7F7F},
};

void put(std::int32_t* dst, const rgb& c) {
  dst[0] = c.r;
  dst[1] = c.g;
  dst[2] = c.b;
}

}  // namespace

// Loads a numbered colour set. Sets 5 to 7 are fixed: they ignore the scheme, write only the
// colours listed for them and leave the other selected and hover colours as they were. Sets 0 to 4
// and 8 come from the current scheme and have their selected and hover colours computed. The
// colours are copied in, so a rect keeps its old ones after a scheme change until this runs again.
void gui_rect::set_colors(unsigned set) {
  if (set >= 5 && set <= 7) {
    fill[0] = fill[1] = fill[2] = fill[3] = 255;
    line[3] = text_color[3] = 255;
    if (set == 5) {
      put(line, black);
      put(text_color, white);
      put(selected_text, white);
      put(hover_text, white);
    } else if (set == 6) {
      put(line, black);
      put(text_color, black);
      put(selected_fill, {255, 255, 0});
      put(hover_fill, {255, 255, 0});
    } else {
      put(line, white);
      put(text_color, white);
      put(selected_fill, {255, 255, 0});
      put(hover_fill, {255, 255, 0});
      put(selected_text, {255, 255, 0});
      put(hover_text, {255, 255, 0});
    }
    return;
  }
  int s = g_app.color_scheme;
  if (s < 0 || s > 7) s = 0;
  const scheme& sc = schemes[s];
  // Set 8 sits at index 5 of the row because sets 5 to 7 have no entry there. A number above 8
  // skips this block and only has its state colours recomputed from the present fill.
  if (set <= 4 || set == 8) {
    const set_colors_entry& e = sc.sets[set == 8 ? 5 : set];
    put(fill, e.fill);
    put(line, e.line);
    put(text_color, e.text);
    fill[3] = sc.fill_alpha;
    line[3] = text_color[3] = 255;
    if (set <= 1) {
      gradient_top = sc.gradient_top;
      gradient_bottom = sc.gradient_bottom;
    }
  }
  // The sum of the channels decides whether hovering darkens or lightens. A fill of 47, 75, 138
  // adds up to 260, so it is dark: selected becomes 111, 139, 202 and hover 175, 203, 255, the
  // last capped from 266. A fill of 229, 226, 221 adds up to 676 and hovers at 101, 98, 93.
  const bool light = fill[0] + fill[1] + fill[2] > 360;
  for (int i = 0; i < 3; ++i) {
    selected_fill[i] = std::min(fill[i] + 64, 255);
    hover_fill[i] = light ? std::max(fill[i] - 128, 0) : std::min(fill[i] + 128, 255);
    selected_line[i] = line[i];
    selected_text[i] = text_color[i];
    hover_line[i] = 255 - line[i];
    hover_text[i] = 255 - text_color[i];
  }
}

namespace {
// The alpha goes to a separate reference because the normal, selected and hover colours of a part
// share one alpha, held in the fourth element of the normal colour.
void store(std::int32_t* colour, std::int32_t& alpha, int r, int g, int b, int a) {
  colour[0] = r;
  colour[1] = g;
  colour[2] = b;
  alpha = a;
}
}  // namespace

void gui_rect::set_fill_color(int r, int g, int b, int a) { store(fill, fill[3], r, g, b, a); }
// Changing the selected or hover fill also changes the alpha of the normal fill, since all three
// store it in fill[3]; the last call decides.
void gui_rect::set_selected_fill_color(int r, int g, int b, int a) { store(selected_fill, fill[3], r, g, b, a); }
void gui_rect::set_hover_fill_color(int r, int g, int b, int a) { store(hover_fill, fill[3], r, g, b, a); }
void gui_rect::set_line_color(int r, int g, int b, int a) { store(line, line[3], r, g, b, a); }
void gui_rect::set_selected_line_color(int r, int g, int b, int a) { store(selected_line, line[3], r, g, b, a); }
void gui_rect::set_hover_line_color(int r, int g, int b, int a) { store(hover_line, line[3], r, g, b, a); }
void gui_rect::set_text_color(int r, int g, int b, int a) { store(text_color, text_color[3], r, g, b, a); }
void gui_rect::set_selected_text_color(int r, int g, int b, int a) {
  store(selected_text, text_color[3], r, g, b, a);
}
void gui_rect::set_hover_text_color(int r, int g, int b, int a) { store(hover_text, text_color[3], r, g, b, a); }

// ---------------------------------------------------------------- pointer and ray tests

void gui_rect::pointer_offset(float& dx, float& dy) const {
  dx = dy = 0;
  if (kind == kind_h_thumb) {
    dx = offset_x;
  } else if (kind == kind_v_thumb || kind == kind_list_line) {
    dy = offset_y;
  } else if (follows_offset) {
    dx = offset_x;
    dy = offset_y;
  }
}

// Tests the pointer for hovering and, on a hit, sets the cursor for grips and knobs and makes this
// rect the tooltip rect. The box is wider by gui_pixel_x and gui_pixel_y on each side and includes
// its border, unlike the strict box in contains. It ignores pressable, so an unpressable rect can
// still hover.
bool gui_rect::hover_test(float x, float y) {
  if (!visible) return false;
  if (hover_tracked) {
    float dx, dy;
    pointer_offset(dx, dy);
    const bool over = x1 + dx - gui_pixel_x <= x && x <= x2 + dx + gui_pixel_x && y1 + dy - gui_pixel_y <= y &&
                      y <= y2 + dy + gui_pixel_y;
    if (!over) return false;
    if (kind == kind_knob || (kind >= kind_corner_upper_left && kind <= kind_corner_lower_right)) {
      platform::set_cursor(platform::cursor_shape::move);
      g_draw_2d.resize_cursor_shown = true;
    } else if (kind == kind_edge_left || kind == kind_edge_right) {
      platform::set_cursor(platform::cursor_shape::size_we);
      g_draw_2d.resize_cursor_shown = true;
    } else if (kind == kind_edge_bottom || kind == kind_edge_top) {
      platform::set_cursor(platform::cursor_shape::size_ns);
      g_draw_2d.resize_cursor_shown = true;
    }
    g_tooltip_rect = this;
    return true;
  }
  // A movable rect that does not track hovering only changes the cursor: it reports no hit, and
  // its offset is not added.
  if (movable && x1 - gui_pixel_x <= x && x <= x2 + gui_pixel_x && y1 - gui_pixel_y <= y && y <= y2 + gui_pixel_y)
    platform::set_cursor(platform::cursor_shape::move);
  return false;
}

// The press test: hidden and unpressable rects never match, and a point exactly on the border is
// outside, so two rects sharing an edge do not both claim it.
bool gui_rect::contains(float x, float y) const {
  if (!visible || !pressable) return false;
  float dx, dy;
  pointer_offset(dx, dy);
  return x1 + dx < x && x < x2 + dx && y1 + dy < y && y < y2 + dy;
}

// Intersects a ray with one triangle. u and v are the barycentric coordinates multiplied by det,
// so the range checks compare with det instead of dividing. distance is written only on a hit.
bool gui_rect::ray_triangle_hit(const vec3& origin, const vec3& direction, const vec3& c0, const vec3& c1,
                                const vec3& c2, float& distance) {
  const vec3 e1 = c1 - c0, e2 = c2 - c0;
  const vec3 p = cross(direction, e2);
  const float det = dot(e1, p);
  // A determinant near zero means the ray runs along the plane, and a negative one means it meets
  // the back; both are misses, so the corner order decides which side can be hit.
  if (det < 0.00001f) return false;
  const vec3 t = origin - c0;
  const float u = dot(t, p);
  if (u < 0 || u > det) return false;
  const vec3 q = cross(t, e1);
  const float v = dot(direction, q);
  if (v < 0 || u + v > det) return false;
  const vec3 n = cross(e1, e2);
  const float dn = dot(direction, n);
  if (dn == 0) return false;
  distance = dot(t, n) / dn;
  return true;
}

// Moves the rect's corners to world space and tests the two triangles that share the diagonal from
// (x1, y1) to (x2, y2). Both run round the rect in the same direction, which the one-sided
// triangle test needs; with one reversed, each side of the rect would respond over only half its
// area.
bool gui_rect::hit_test_ray(const vec3& origin, const vec3& direction, const mat4& world, float& distance) const {
  if (!visible || !pressable) return false;
  float dx, dy;
  pointer_offset(dx, dy);
  const vec3 a = transform_coord({x1 + dx, y1 + dy, 0}, world), b = transform_coord({x1 + dx, y2 + dy, 0}, world),
             c = transform_coord({x2 + dx, y1 + dy, 0}, world), d = transform_coord({x2 + dx, y2 + dy, 0}, world);
  return ray_triangle_hit(origin, direction, a, b, d, distance) || ray_triangle_hit(origin, direction, d, c, a, distance);
}

// ---------------------------------------------------------------- text files

// Reads a text file by the text-window rules into `out` (capacity L); false when it cannot be
// opened. At most L - 2 characters are read; the last stored one becomes the terminator only at
// the end of the file, so a text stopped by the limit keeps its last character.
bool read_gui_text_file(const char* path, bool from_marker, char* out, int capacity) {
  std::FILE* f = path ? platform::open_file(path, "rb") : nullptr;
  if (!f) return false;
  int c = 0;
  if (from_marker) {
    // Without an @ in the file this runs to the end, the line skip below does not start, and the
    // result is an empty text with a return of true.
    while ((c = std::fgetc(f)) != EOF && c != '@') {
    }
    // The text starts on the line after the marker, whether lines end in CR LF or LF alone.
    while (c != EOF && c != '\n') c = std::fgetc(f);
  }
  int n = 0, column = 0;
  bool limited = false;
  const int limit = capacity - 2;
  for (;;) {
    if (n >= limit) {
      limited = true;
      break;
    }
    c = std::fgetc(f);
    if (c == EOF) break;
    if (c == '\n' || c == '\r') {
      out[n++] = static_cast<char>(c);
      column = 0;
    } else if (c == '\t') {
      // Tab stops lie every 16 columns. A tab at column 5 adds 11 spaces to reach 16, while one
      // already on a stop, the line start included, adds nothing.
      if (column % 16 == 0) continue;
      while (column % 16 != 0 && n < limit) {
        out[n++] = ' ';
        ++column;
      }
    } else {
      out[n++] = static_cast<char>(c);
      ++column;
    }
  }
  (void)limited;
  out[n] = 0;
  std::fclose(f);
  return true;
}

// Loads a file into an edit field or text area; other kinds ignore the call. The offset returns to
// zero even when the file cannot be opened, and the text is then emptied.
void gui_rect::load_text_file(const char* path, bool from_marker) {
  if (kind != kind_edit_field && kind != kind_text_area) return;
  offset_x = offset_y = 0;
  const int capacity = kind == kind_edit_field ? gui_edit_text_size : gui_area_text_size;
  std::vector<char> buffer(static_cast<std::size_t>(capacity), 0);
  if (!read_gui_text_file(path, from_marker, buffer.data(), capacity)) {
    if (text) text[0] = 0;
    return;
  }
  set_text(buffer.data());
}
