// The compound windows: scroll layout, list windows, menus, sliders and text windows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "platform/files.h"
#include "platform/window.h"

namespace {

// Height of one list line before line_height_factor. Placing lines, working out the scroll range
// and fitting the window to its lines all use the same product, so they stay in step only while
// they share this value.
constexpr float line_unit = 0.08f;

// A file name as the GUI shows it: the file system's UTF-8 turned into the program's
// Windows-1252 (bytes that are not UTF-8 were written in Windows-1252 and stay as they are).
// False, and a log line, for a name the program's text cannot hold.
bool gui_name(const std::string& native, std::string& out) {
  // Bytes that fail as UTF-8 are passed through unconverted and are not put to the round-trip test
  // below.
  if (!platform::valid_utf8(native)) {
    out = native;
    return true;
  }
  out = platform::cp1252_from_utf8(native);
  // Converting back must give the same bytes. A character lost on the way makes the two differ,
  // and the name is refused, since the shortened form would no longer lead to the file.
  if (platform::utf8_from_cp1252(out) == native) return true;
  g_app.log_message("The file name %.200s is left out of the list: it has characters the program cannot show",
                    out.c_str());
  return false;
}

// The name without the part the pattern's extension matched: "*.cfg" shows "race.v2.cfg" as
// "race.v2"; a wildcard extension takes from the first dot it matches ("*.*": "a.b" is "a").
std::string without_pattern_extension(std::string_view pattern, const std::string& name) {
  // Only the last path component is searched for a dot, so a dot in a folder name is not taken for
  // the start of an extension.
  const std::size_t sep = pattern.find_last_of("\\/");
  const std::string_view last = sep == std::string_view::npos ? pattern : pattern.substr(sep + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return name;
  const std::string_view extension = last.substr(dot + 1);
  // Dots are tried from the left and everything behind the dot must match. With "*.cfg",
  // "race.v2.cfg" first tests "v2.cfg", which fails, then "cfg", which matches and leaves
  // "race.v2".
  for (std::size_t at = name.find('.'); at != std::string::npos; at = name.find('.', at + 1))
    if (platform::wildcard_match(extension, std::string_view(name).substr(at + 1))) return name.substr(0, at);
  return name;
}

// Position of a thumb for a move, held within its travel; a scale of 0 counts the quotient as 0.
float thumb_position(const gui_rect& t, float distance) {
  // Inverse of the list formula in update_scroll: lines shift by (travel - offset) * value_scale,
  // so a shift of `distance` needs the offset travel - distance / value_scale. A thumb at full
  // travel therefore shows the start of the list, and one at 0 the end.
  const float q = t.value_scale != 0 ? distance / t.value_scale : 0;
  // The upper bound is raised to 0 for a negative travel because std::clamp requires its low bound
  // not to exceed its high one.
  return std::clamp(t.travel - q, 0.0f, std::max(t.travel, 0.0f));
}

}  // namespace

// ---------------------------------------------------------------- layout

void gui_window::update_scroll() {
  // On sliders the first and last track rects fill the space on either side of the thumb, so their
  // inner edges follow it whenever it moves.
  if (style == style_slider_h || style == style_slider_full) {
    gui_rect* t = find_rect(kind_h_thumb);
    gui_rect* a = find_rect(kind_track);
    gui_rect* b = find_last_rect(kind_track);
    if (!t || !a || !b) return;
    a->x2 = t->x1 + t->offset_x;
    b->x1 = t->x2 + t->offset_x;
  } else if (style == style_slider_v) {
    gui_rect* t = find_rect(kind_v_thumb);
    gui_rect* a = find_rect(kind_track);
    gui_rect* b = find_last_rect(kind_track);
    if (!t || !a || !b) return;
    a->y2 = t->y1 + t->offset_y;
    b->y1 = t->y2 + t->offset_y;
  } else if (style == style_text_window) {
    gui_rect* area = find_rect(kind_text_area);
    gui_rect* ht = find_rect(kind_h_thumb);
    gui_rect* vt = find_rect(kind_v_thumb);
    if (!area || !ht || !vt) return;
    // The horizontal thumb rests at 0 for the left edge of the text, while the vertical one rests
    // at full travel for the top, hence the different forms of the two lines.
    area->offset_x = -ht->offset_x * ht->value_scale;
    area->offset_y = -(vt->offset_y - vt->travel) * vt->value_scale;
    d3d_font* font = g_draw_2d.fonts[area->font_fixed ? 2 : 0];
    int size[2] = {0, 0}, star[2] = {0, 0};
    if (font) {
      font->measure_text(area->text ? area->text : "", size);
      font->measure_text("*", star);
    }
    float vw = 640, vh = 480;
    if (g_app.device) {
      const viewport& vp = g_app.device->get_viewport();
      if (vp.width > 0 && vp.height > 0) vw = static_cast<float>(vp.width), vh = static_cast<float>(vp.height);
    }
    // How far the text overruns its area, in screen units, plus a small margin. With a 640 pixel
    // viewport and screen_scale_x of 1, text 960 pixels wide measures 3.0; in an area 1.5 wide
    // that leaves 1.56 to scroll.
    const float ew = 2 * g_draw_2d.screen_scale_x * static_cast<float>(size[0]) / vw - (area->x2 - area->x1) + 0.06f;
    const float eh = 2 * g_draw_2d.screen_scale_y * static_cast<float>(size[1]) / vh - (area->y2 - area->y1) + 0.08f;
    // The scale is overrun per unit of thumb travel. Text that fits gives a negative overrun,
    // which is held at 0 so that the thumb then moves nothing.
    ht->value_scale = ht->travel > 0 ? std::max(0.0f, ew / ht->travel) : 0;
    vt->value_scale = vt->travel > 0 ? std::max(0.0f, eh / vt->travel) : 0;
    // A wrapped text with few but very wide lines measures low, so the vertical scale is kept at
    // least as large as the horizontal one to leave it room to scroll.
    if (area->word_wrap) vt->value_scale = std::max(vt->value_scale, ht->value_scale);
    // Text size counted in "*" characters, which text_window_key uses to size its steps. The floor
    // of 1 prevents a division by zero when there is no font.
    text_columns = size[0] / std::max(1, star[0]);
    text_rows = size[1] / std::max(1, star[1]);
  } else if (style == style_list) {
    gui_rect* vt = find_rect(kind_v_thumb);
    gui_rect* area = find_rect(kind_list_area);
    if (!vt || !area) return;
    // Distance the lines are scrolled; it is 0 or negative while the thumb is within its travel,
    // so subtracting it below moves the lines up.
    const float d = (vt->offset_y - vt->travel) * vt->value_scale;
    int n = 0;
    for (int i = 1; i <= rect_count; ++i) {
      gui_rect* r = rect_at(i);
      if (!r || r->kind != kind_list_line) continue;
      ++n;
      r->offset_y = -d;
      // A line shows only when it lies wholly inside the area; one cut by the upper or lower edge
      // is hidden.
      r->visible = area->y1 <= r->y1 + r->offset_y && area->y2 >= r->y2 + r->offset_y;
    }
    // With 20 lines, a line_height_factor of 1 and a travel of 0.5 this is (18 * 0.08 - 0.5) / 0.5
    // = 1.88, so the full travel moves the lines by 0.94. A list too short to scroll gets 0.
    vt->value_scale = vt->travel > 0
                          ? std::max(0.0f, ((static_cast<float>(n) - 2) * line_unit * line_height_factor - vt->travel) /
                                               vt->travel)
                          : 0;
  }
}

// ---------------------------------------------------------------- lists

void gui_window::add_list_line(const char* t) {
  // Lines hang from the top of the area (y2, as y grows upwards), each one starting at the lower
  // edge of the line before it. They are placed unscrolled; update_scroll then applies the offset
  // and recalculates the range for the new count.
  gui_rect* area = find_rect(kind_list_area);
  if (style != style_list || !area) return;
  const gui_rect* last = find_last_rect(kind_list_line);
  const float top = last ? last->y1 : area->y2;
  add_rect();
  gui_rect* r = last_rect();
  r->set_geometry(area->x1, top - line_unit * line_height_factor, area->x2, top, kind_list_line);
  r->set_text(t);
  // The window's line_style flags are copied at the moment of adding, so changing them later
  // affects only lines added afterwards.
  r->font_fixed = line_style[0];
  r->text_centred = line_style[1];
  r->text_left = line_style[2];
  r->word_wrap = line_style[3];
  r->font_bold = line_style[4];
  r->font_medium = line_style[5];
  r->font_large = line_style[6];
  r->font_small = line_style[7];
  r->font_huge = line_style[8];
  update_scroll();
}

void gui_window::add_folder_names(const char* pattern) {
  if (!pattern || !g_file_util.name_allowed(pattern)) return;
  for (const platform::dir_entry& e : platform::list_matches(pattern)) {
    std::string name;
    if (e.name == "." || e.name == ".." || !e.directory || !gui_name(e.name, name)) continue;
    // Names of one or two characters get no line, the same limit add_file_names applies.
    if (name.size() > 2) add_list_line(name.c_str());
  }
}

// The two modes differ in more than the text shown: `exclude` is a case-sensitive substring test
// that applies only with whole_names, and otherwise the pattern's extension is cut off. The full
// name is kept beside the text for selected_list_file.
void gui_window::add_file_names(const char* pattern, bool whole_names, const char* exclude) {
  if (!pattern || !g_file_util.name_allowed(pattern)) return;
  for (const platform::dir_entry& e : platform::list_matches(pattern)) {
    std::string name;
    if (e.name == "." || e.name == ".." || !gui_name(e.name, name) || name.size() <= 2) continue;
    if (whole_names) {
      if (exclude && *exclude && name.find(exclude) != std::string::npos) continue;
      add_list_line(name.c_str());
    } else {
      add_list_line(without_pattern_extension(pattern, name).c_str());
    }
    // The line may show less than the name: the file is found by what it really is.
    if (gui_rect* line = last_rect(); line && line->kind == kind_list_line) line->file_name = name;
  }
}

// Lines share the rect array with the area, track, arrows and thumb, so they are counted by kind.
// Rects are numbered from 1, which leaves 0 free to mean "none" in the current, selected and
// hovered indices.
int gui_window::count_list_lines() const {
  int n = 0;
  for (int i = 1; i <= rect_count; ++i)
    if (const gui_rect* r = rect_at(i); r && r->kind == kind_list_line) ++n;
  return n;
}

void gui_window::remove_last_list_line() {
  // Only a line goes: a list without lines keeps its area, track, arrows and thumb.
  if (const gui_rect* r = last_rect(); r && r->kind == kind_list_line && find_rect(kind_list_area)) {
    // Indices to the rect about to go are cleared first; otherwise they would point past the end,
    // or at whatever rect is next added under that number.
    if (current_rect == rect_count) current_rect = 0;
    if (selected_rect == rect_count) selected_rect = 0;
    if (hovered_rect == rect_count) hovered_rect = 0;
    remove_last_rect();
  }
  update_scroll();
}

// Rects are taken from the end until no line is left, so this relies on the lines standing behind
// the list's fixed rects. Anything placed after the first line goes with them.
void gui_window::clear_list() {
  while (rect_count > 0 && find_rect(kind_list_line)) remove_last_rect();
  current_rect = selected_rect = 0;
  update_scroll();
}

namespace {
// Rect index of the 0-based list line; 0 when there is none.
int line_index(const gui_window& w, int line) {
  if (line < 0) return 0;
  int n = 0;
  for (int i = 1; i <= w.rect_count; ++i)
    if (const gui_rect* r = w.rect_at(i); r && r->kind == kind_list_line && n++ == line) return i;
  return 0;
}
}  // namespace

// A negative line clears the selection; a line number beyond the end leaves it as it was.
void gui_window::select_list_line(int line) {
  if (style != style_list) return;
  // Brings value_scale up to date with the present line count before thumb_position divides by it.
  // The call at the end then moves the lines to the new thumb position.
  update_scroll();
  if (line < 0) {
    current_rect = selected_rect = 0;
    return;
  }
  const int idx = line_index(*this, line);
  if (!idx) return;
  current_rect = selected_rect = idx;
  gui_rect* r = rect_at(idx);
  gui_rect* area = find_rect(kind_list_area);
  gui_rect* vt = find_rect(kind_v_thumb);
  // The list scrolls only when the line is not fully in view: moving upward it lands at the top
  // edge, otherwise at the bottom. For area y1 = 0, line y1 = -0.5, travel 0.5 and scale 1.88 the
  // distance is 0.508 and the thumb goes to about 0.23. The 0.008 keeps the line clear of the
  // edge, so the visibility test passes.
  if (area && vt && (area->y1 > r->y1 + r->offset_y || r->y2 + r->offset_y > area->y2)) {
    const float pos = select_upward ? thumb_position(*vt, area->y2 - r->y2 - 0.008f)
                                    : thumb_position(*vt, area->y1 + 0.008f - r->y1);
    vt->offset_y = vt->committed_y = pos;
  }
  update_scroll();
}

// Picks the first line whose whole text matches without regard to case; with no match nothing
// changes. Unlike select_list_line it scrolls even when the line is already in view, bringing it
// to the top as far as the travel allows.
void gui_window::select_list_text(const char* t) {
  if (style != style_list || !t) return;
  update_scroll();
  for (int i = 1; i <= rect_count; ++i) {
    gui_rect* r = rect_at(i);
    if (!r || r->kind != kind_list_line || !r->text || strcasecmp(r->text, t) != 0) continue;
    current_rect = selected_rect = i;
    gui_rect* area = find_rect(kind_list_area);
    if (gui_rect* vt = find_rect(kind_v_thumb); vt && area)
      vt->offset_y = vt->committed_y = thumb_position(*vt, area->y2 - r->y2 - 0.008f);
    update_scroll();
    return;
  }
}

int gui_window::selected_list_index() const {
  if (style != style_list || !selected_rect) return -1;
  int n = 0;
  for (int i = 1; i <= rect_count; ++i) {
    const gui_rect* r = rect_at(i);
    if (!r || r->kind != kind_list_line) continue;
    if (i == selected_rect) return n;
    ++n;
  }
  return -1;
}

// The current line takes precedence over the selected one. The result is never null, but it points
// into the rect's own text, so copy it before changing the list.
const char* gui_window::selected_list_text() const {
  if (const gui_rect* r = current(); r && r->kind == kind_list_line && r->text) return r->text;
  if (const gui_rect* r = rect_at(selected_rect); r && r->text) return r->text;
  return "";
}

std::string gui_window::selected_list_file() const {
  const gui_rect* r = current();
  if (!r || r->kind != kind_list_line || !r->text) r = rect_at(selected_rect);
  if (!r) return {};
  return !r->file_name.empty() ? r->file_name : std::string(r->text ? r->text : "");
}

// Goes by selected_rect, not current_rect. With no selection the index is 0, which matches no
// rect, so every line loses its bold.
void gui_window::bold_selected_line() {
  for (int i = 1; i <= rect_count; ++i)
    if (gui_rect* r = rect_at(i); r && r->kind == kind_list_line) r->font_bold = i == selected_rect;
}

void gui_window::set_lines_bold(bool bold) {
  for (int i = 1; i <= rect_count; ++i)
    if (gui_rect* r = rect_at(i); r && r->kind == kind_list_line) r->font_bold = bold;
}

// Sets only the thumb; the lines follow at the next update_scroll.
void gui_window::scroll_list_to_end() {
  if (gui_rect* vt = find_rect(kind_v_thumb)) vt->offset_y = vt->committed_y = 0;
}

// Works through the selection, so the line given also becomes the selected one and may be scrolled
// into view.
void gui_window::set_list_line_text(int line, const char* t) {
  select_list_line(line);
  if (gui_rect* r = current()) r->set_text(t);
}

// Only text and file name change places; the rects stay put. Selection and bold therefore belong
// to the position and not to the text that was there before the sort.
void gui_window::sort_list() {
  std::vector<gui_rect*> lines;
  for (int i = 1; i <= rect_count; ++i)
    if (gui_rect* r = rect_at(i); r && r->kind == kind_list_line && r->text) lines.push_back(r);
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
      // Equal texts must not be swapped: each swap calls for another pass, and two equal lines
      // would keep the loop running for ever.
      if (strcasecmp(lines[i]->text, lines[i + 1]->text) <= 0) continue;
      // A copy is needed because the next set_text replaces the text it is taken from.
      const std::string a = lines[i]->text;
      lines[i]->set_text(lines[i + 1]->text);
      lines[i + 1]->set_text(a.c_str());
      std::swap(lines[i]->file_name, lines[i + 1]->file_name);
      swapped = true;
    }
  }
}

// Relies on rects 1 to 5 being area, track, down arrow, up arrow and thumb, in that order. The top
// left corner stays fixed and the window grows downwards, so lines already hung from the top keep
// their places.
void gui_window::fit_list_to_lines() {
  if (rect_count < 5) return;
  gui_rect* area = rect_at(1);
  const float x1 = area->x1, y2 = area->y2, x2 = area->x2 + 0.06f;
  // At least four lines' height is kept: with a line_height_factor of 1 that is 0.32, which still
  // leaves the thumb a travel of 0.048.
  const int n = std::max(4, count_list_lines());
  const float h = line_unit * line_height_factor * static_cast<float>(n);
  const float y1 = y2 - h;
  width = x2 - x1;
  height = y2 - y1;
  rect_at(1)->set_geometry(x1, y1, x2 - 0.06f, y2, kind_list_area);
  rect_at(2)->set_geometry(x2 - 0.06f, y1, x2, y2, kind_track);
  rect_at(3)->set_geometry(x2 - 0.054f, y1 + 0.008f, x2 - 0.006f, y1 + 0.088f, kind_down_arrow);
  rect_at(4)->set_geometry(x2 - 0.054f, y2 - 0.088f, x2 - 0.006f, y2 - 0.008f, kind_up_arrow);
  gui_rect* vt = rect_at(5);
  vt->set_geometry(x2 - 0.054f, y1 + 0.096f, x2 - 0.006f, y1 + 0.176f, kind_v_thumb);
  // The 0.272 is the thumb's own height of 0.08 plus 0.096 at each end for the arrows and gaps.
  // Ten lines at factor 1 give 0.8 - 0.272 = 0.528.
  vt->travel = h - 0.272f;
  vt->offset_y = vt->committed_y = vt->travel;
}

void gui_window::list_key(int code) {
  int step = 0;
  switch (code) {
    case 33: step = -10; break;
    case 34: step = 10; break;
    case 37:
    case 38: step = -1; break;
    case 39:
    case 40: step = 1; break;
    default: break;
  }
  if (step) {
    // Must be set before select_list_line, which reads it to choose the edge where the line
    // appears.
    select_upward = code == 33 || code == 37 || code == 38;
    const int n = count_list_lines();
    // An empty list leaves early, since the clamp below would get an upper bound of -1, under its
    // lower one.
    if (n == 0) {
      select_list_line(-1);
      return;
    }
    select_list_line(std::clamp(selected_list_index() + step, 0, n - 1));
    return;
  }
  // Adding 32 turns a capital ASCII letter into its small one, so a line starting with "B" (66)
  // answers to code 66 and to 98. The unsigned char keeps codes above 127 positive.
  auto matches = [code](const gui_rect* r) {
    if (!r || r->kind != kind_list_line || !r->text || !r->text[0]) return false;
    const int c = static_cast<unsigned char>(r->text[0]);
    return c == code || c + 32 == code;
  };
  // Trying the line after the selected one first lets a repeated key walk through neighbours with
  // the same initial. When that line does not match, the search below starts again from the top.
  if (selected_rect && selected_rect < rect_count) {
    const gui_rect* next = rect_at(selected_rect + 1);
    if (matches(next)) {
      const std::string t = next->text;
      select_list_text(t.c_str());
      return;
    }
  }
  int line = 0;
  for (int i = 1; i <= rect_count; ++i) {
    const gui_rect* r = rect_at(i);
    if (!r || r->kind != kind_list_line) continue;
    if (matches(r)) {
      select_list_line(line);
      return;
    }
    ++line;
  }
}

// ---------------------------------------------------------------- menus

void gui_window::add_menu(const char* name, gui_window_proc proc) {
  if (style != style_menu_bar) return;
  int n = 0;
  for (int i = 1; i <= rect_count; ++i)
    if (const gui_rect* r = rect_at(i); r && r->kind == kind_menu_item) ++n;
  const float sx = g_draw_2d.screen_scale_x, sy = g_draw_2d.screen_scale_y;
  // Titles are 0.3 wide and run from the left screen edge at -sx. The third one, with sx = 1,
  // spans -0.4 to -0.1.
  const float x1 = static_cast<float>(n) * 0.3f - sx;
  add_rect();
  gui_rect* title = last_rect();
  title->set_geometry(x1, sy - 0.1f, x1 + 0.3f, sy, kind_menu_item);
  title->set_text(name);
  title->visible = false;
  add_child();
  gui_window* menu = last_child();
  // The pull-down window takes exactly the frame of its title; add_menu_item extends it downwards
  // from there.
  menu->set_frame(x1, sy - 0.1f, x1 + 0.3f, sy, style_pull_down);
  menu->callback = proc;
  // Rect 2 is the rest of the bar and is pushed along to begin where the newest title ends.
  if (gui_rect* band = rect_at(2)) band->x1 = x1 + 0.3f;
}

void gui_window::add_menu_item(const char* name) {
  if (style != style_pull_down) return;
  const gui_rect* hot = find_rect(kind_hot_zone);
  if (!hot) return;
  // Counting starts at 1 so that the first item falls one step of 0.1 below the hot zone instead
  // of on it; the third drops by 0.3.
  int n = 1;
  for (int i = 1; i <= rect_count; ++i)
    if (const gui_rect* r = rect_at(i); r && r->kind == kind_menu_item) ++n;
  const float hx1 = hot->x1, hy1 = hot->y1, hx2 = hot->x2, hy2 = hot->y2;
  const float drop = 0.1f * static_cast<float>(n);
  add_rect();
  gui_rect* item = last_rect();
  item->set_geometry(hx1, hy1 - drop, hx2, hy2 - drop, kind_menu_item);
  item->set_text(name);
  item->visible = false;
  // The fillers (the menu's outline) go to the end and reach down to the new item.
  std::vector<gui_rect*> kept, fillers;
  for (int i = 1; i <= rect_count; ++i) {
    gui_rect* r = rect_at(i);
    (r && r->kind == kind_filler ? fillers : kept).push_back(r);
  }
  for (gui_rect* f : fillers) f->y1 = hy1 - drop;
  kept.insert(kept.end(), fillers.begin(), fillers.end());
  // Both groups together hold the same rect_count pointers as before, so this only reorders them
  // and cannot overrun the array.
  std::copy(kept.begin(), kept.end(), rects.begin());
}

// ---------------------------------------------------------------- sliders

float gui_window::slider_value() const {
  if (style == style_slider_h || style == style_slider_full) {
    const gui_rect* t = find_rect(kind_h_thumb);
    return t ? t->offset_x * t->value_scale : 0;
  }
  if (style == style_slider_v) {
    const gui_rect* t = find_rect(kind_v_thumb);
    return t ? t->offset_y * t->value_scale : 0;
  }
  return 0;
}

void gui_window::set_slider_value(float value) {
  const bool vertical = style == style_slider_v;
  if (!vertical && style != style_slider_h && style != style_slider_full) return;
  gui_rect* t = find_rect(vertical ? kind_v_thumb : kind_h_thumb);
  if (!t) return;
  // Inverse of slider_value, limited to the travel. With a scale of 100 and a travel of 0.5, a
  // value of 75 asks for 0.75, is held at 0.5 and reads back as 50.
  const float pos = std::clamp(t->value_scale != 0 ? value / t->value_scale : 0.0f, 0.0f, std::max(t->travel, 0.0f));
  if (vertical)
    t->offset_y = t->committed_y = pos;
  else
    t->offset_x = t->committed_x = pos;
  update_scroll();
}

// ---------------------------------------------------------------- text windows

void gui_window::append_text(const char* t) {
  // Appends only where the area already has a text; a null `t` still adds the line break.
  if (style == style_text_window)
    if (gui_rect* area = find_rect(kind_text_area); area && area->text) {
      std::string s = area->text;
      s += '\n';
      s += t ? t : "";
      area->set_text(s.c_str());  // cut at the area's size
    }
  update_scroll();
}

void gui_window::set_text(const char* t) {
  if (style == style_text_window) {
    if (gui_rect* area = find_rect(kind_text_area)) area->set_text(t);
  } else if (style == style_spin_box) {
    if (gui_rect* f = find_rect(kind_edit_field)) f->set_text(t);
  }
  update_scroll();
}

void gui_window::text_window_key(int key) {
  if (style != style_text_window) return;
  gui_rect* vt = find_rect(kind_v_thumb);
  gui_rect* ht = find_rect(kind_h_thumb);
  // One row or column of text corresponds to travel divided by the count, so longer texts get
  // smaller thumb steps. With a travel of 0.5 and 50 rows, code 38 moves the thumb by 0.01 and
  // code 33 by 0.05.
  const float rows = static_cast<float>(std::max(1, text_rows)), cols = static_cast<float>(std::max(1, text_columns));
  switch (key) {
    case 33: step_thumb(vt, true, vt ? 5 * vt->travel / rows : 0); break;
    case 34: step_thumb(vt, true, vt ? -5 * vt->travel / rows : 0); break;
    case 38: step_thumb(vt, true, vt ? vt->travel / rows : 0); break;
    case 40: step_thumb(vt, true, vt ? -vt->travel / rows : 0); break;
    // The signs are reversed from the vertical case because the horizontal thumb starts at 0 and
    // the vertical one at full travel.
    case 37: step_thumb(ht, false, ht ? -ht->travel / cols : 0); break;
    case 39: step_thumb(ht, false, ht ? ht->travel / cols : 0); break;
    default: break;
  }
  update_scroll();
}

void gui_window::load_text_file(const char* path, bool from_marker) {
  if (style != style_text_window) return;
  std::vector<char> buffer(gui_area_text_size, 0);
  // When the file cannot be opened the window keeps the text it had.
  if (read_gui_text_file(path, from_marker, buffer.data(), gui_area_text_size)) set_text(buffer.data());
}
