// The situation's weather page: the weather and clock a situation will start with, edited in the
// record (g_situation) while a situation window hosts the page. Nothing reaches the world or a
// file until the situation is applied or saved.
#include <algorithm>
#include <cmath>
#include <string>

#include "dialogs/weather/weather_maps.h"
#include "dialogs/weather/weather_windows.h"
#include "gui/gui.h"
#include "world/date_value.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace {

using namespace weather_slots;

constexpr int rain_count_scale = 1024;  // the record keeps precipitation as particle counts

// The casts are unchecked: labels must be read with page_rect and sliders or the list with
// page_child, by the slot layout in weather_slots. An unfilled slot gives null.
gui_rect* page_rect(const gui_window* w, int slot) { return static_cast<gui_rect*>(w->slots[slot]); }
gui_window* page_child(const gui_window* w, int slot) { return static_cast<gui_window*>(w->slots[slot]); }
void page_caption(const gui_window* w, int slot, const std::string& text) {
  if (gui_rect* r = page_rect(w, slot)) r->set_text(text.c_str());
}
void page_thumb(const gui_window* w, int slider, float thumb) {
  if (gui_window* s = page_child(w, slider_slot + slider)) s->set_slider_value(thumb);
}

// The page's time slider maps as the Forecast window's does.
constexpr int page_time = ws_forecast_time;
// The sliders of the left column from top to bottom; refresh walks the same list. Time and date
// stand in the right column and are handled apart.
constexpr int page_column[] = {ws_wind_from, ws_wind_speed, ws_wave_height, ws_visibility,
                               ws_clouds,    ws_cloud_base, ws_fog_altitude};
// The date slider's year: the year index of the last date shown.
int page_year_index = 0;

// One mapping from slider to record field serves both showing and dragging, so the two cannot
// disagree. The date has no field of its own here, as it is packed into time_offset: callers use
// the result unchecked and must not pass ws_date.
float* record_field(int i) {
  situation& s = g_situation;
  switch (i) {
    case ws_wind_from: return &s.wind_beta;
    case ws_wind_speed: return &s.wind_speed;
    case ws_wave_height: return &s.wave_height;
    case ws_visibility: return &s.fog_air;
    case ws_clouds: return &s.low_clouds;
    case ws_cloud_base: return &s.cloud_base;
    case ws_fog_altitude: return &s.fog_alt;
    case page_time: return &s.time_of_day;
    default: return nullptr;
  }
}

// Reads the record, so a new value must be stored before this is called.
void show_record_value(const gui_window* w, int i) {
  const float v = *record_field(i);
  const slider_map& m = weather_map(static_cast<weather_slider>(i));
  page_caption(w, i, slider_caption(m, v));
  page_thumb(w, i, m.thumb(v));
}

// The caption takes day, month and year, but the thumb stands for the day of the year alone; the
// year cannot be seen from the slider's position.
void show_date(const gui_window* w, int day_of_year, int day, int month, int year) {
  page_caption(w, ws_date, date_caption(day, month, year));
  page_thumb(w, ws_date, weather_map(ws_date).thumb(static_cast<float>(day_of_year)));
}

void refresh(gui_window* w) {
  const situation& s = g_situation;
  for (int i : page_column) show_record_value(w, i);
  show_record_value(w, page_time);
  const date_parts d = decode_date_value(s.time_offset);
  // Kept for drag, which gets only a day from the slider and needs a year to encode the date.
  // Index 0 is 2005.
  page_year_index = d.year_index;
  show_date(w, d.day_of_year, d.day, d.month, d.year_index + 2005);
  // Counts go back to the scale of the presets: 1024 becomes 1 and 512 becomes 0.5. A negative
  // count reads as none, so it cannot pick a precipitation line.
  const auto level = [](std::int32_t count) { return count > 0 ? static_cast<float>(count) / rain_count_scale : 0.0f; };
  // The record holds no line number; the line is worked out from the levels, the cloud cover and
  // the visibility. Thunder counts only when the stored level is exactly 1.
  const int line = precipitation_line_for(level(s.rain_level), level(s.hail_level), level(s.snow_level),
                                          s.thunder_level == 1, s.low_clouds <= 0, s.fog_air);
  if (gui_window* list = page_child(w, weather_slots::list)) list->select_list_text(precipitation_names[line]);
}

void build(gui_window* w) {
  const float* r = g_situation.map_rect;
  const float x0 = r[0], y0 = r[1], x1 = r[2], y1 = r[3];
  // The page measures 1.5 W by 1.75 H, so the layout below scales with the map rectangle. The left
  // column spans 0.06 to 0.68 W and the right one 0.82 to 1.44 W.
  const float W = (x1 - x0) / 1.5f, H = (y1 - y0) / 1.75f;
  w->clear();
  w->open = true;
  w->reset_frame(x0, y0, x1, y1, style_panel);
  // Slots left from an earlier build would point at rects and children that clear has dropped, so
  // they are emptied before the new ones are stored.
  w->slots.fill(nullptr);
  w->add_rect(x0, y0, x1, y1, kind_marker_box)->set_fill_color(255, 255, 255, 128);

  // The page is as narrow as the editor's column and its texts as large as the screen's fonts:
  // they are set in the small font, and a caption may use its whole half of the page.
  const auto add_slider = [&](int i, float left, float right, float top) {
    // A caption reaches 0.05 W beyond its slider on both sides but stays 0.01 W inside the page.
    // The left captions end at 0.73 W and the right ones begin at 0.77 W, so they do not meet.
    gui_rect* caption = w->add_rect(std::max(x0 + 0.01f * W, left - 0.05f * W), top - 0.1f * H,
                                    std::min(x1 - 0.01f * W, right + 0.05f * W), top, kind_label);
    caption->font_small = true;
    w->slots[i] = caption;
    w->add_child();
    gui_window* slider = w->last_child();
    slider->set_frame(left, top - 0.22f * H, right, top - 0.12f * H, style_slider_h);
    w->slots[slider_slot + i] = slider;
  };
  float top = y1 - 0.05f * H;
  for (int i : page_column) {
    add_slider(i, x0 + 0.06f * W, x0 + 0.68f * W, top);
    // Seven sliders at this pitch put the last top at 1.49 H below the page's edge and its lower
    // side at 1.71 H, just within the 1.75 H.
    top -= 0.24f * H;
  }

  const float left = x1 - 0.68f * W, right = x1 - 0.06f * W, head = y1 - 0.1f * H;
  w->add_rect(left, head - 0.08f, right, head, kind_heading)->set_text("Precipitation");
  w->add_child();
  gui_window* list = w->last_child();
  // The list ends 0.9 H below the page's top; the time slider's caption starts at 0.97 H, so a
  // taller list would run into it.
  list->set_frame(left, head - 0.8f * H, right, head - 0.08f, style_list);
  list->line_style[7] = true;  // the small font
  for (const char* name : precipitation_names) list->add_list_line(name);
  w->slots[weather_slots::list] = list;

  add_slider(page_time, left, right, y1 - 0.97f * H);
  add_slider(ws_date, left, right, y1 - 1.21f * H);
  gui_rect* now = w->add_rect(left, y1 - 1.67f * H, right, y1 - 1.51f * H, kind_wide_picture_button);
  now->font_medium = false;
  now->font_small = true;
  now->set_text("Set Time to Now");
  // The controls are still without values here; the reshown event fills them through refresh, the
  // same way as when the page is shown again.
  w->send(gui_event::reshown);
}

// Finds which slider moved by comparing the dragged child with the stored ones. Sliders this page
// lacks have null slots and cannot match, and a drag of the list ends with i at -1.
void drag(gui_window* w) {
  const gui_window* c = w->current_child_window();
  int i = -1;
  for (int k = 0; c && k < ws_count; ++k)
    if (page_child(w, slider_slot + k) == c) i = k;
  if (i < 0) return;
  const slider_map& m = weather_map(static_cast<weather_slider>(i));
  const float v = m.value(c->slider_value());
  if (i == ws_date) {
    // The date map already gives whole days: a thumb at 51 is 51 * 365 / 255 = 73.
    const int day = static_cast<int>(v);
    int month = 1, day_of_month = 1;
    month_and_day_of(day, month, day_of_month);
    page_caption(w, ws_date, date_caption(day_of_month, month, page_year_index + 2005));
    // Only the day comes from the slider; the year stays that of the last date shown.
    g_situation.time_offset = encode_date_value(day, page_year_index);
    return;
  }
  *record_field(i) = v;
  // The caption alone is renewed, since the thumb is already where the user dragged it.
  page_caption(w, i, slider_caption(m, v));
}

void choose_precipitation(gui_window* w) {
  const gui_window* list = page_child(w, weather_slots::list);
  if (!list || w->current_child_window() != list) return;
  const gui_rect* r = list->current();
  // The line is found by its text, so the list's lines must be spelled as in precipitation_names.
  // No selection or an unknown text gives -1 and changes nothing.
  const int line = precipitation_line_of(r ? r->text : nullptr);
  if (line < 0) return;
  situation& s = g_situation;
  const precipitation_preset p = preset_of_line(line);
  // A preset level of 1 is stored as 1024, which refresh reads back as 1.
  s.rain_level = static_cast<std::int32_t>(p.rain * rain_count_scale);
  s.hail_level = static_cast<std::int32_t>(p.hail * rain_count_scale);
  s.snow_level = static_cast<std::int32_t>(p.snow * rain_count_scale);
  s.thunder_level = p.thunder ? 1 : 0;
  // A preset sets more than precipitation: "Rain" also brings visibility 5000 and cover 0.5. The
  // fog altitude is set to the cloud base, which itself stays, so these three sliders must be
  // shown again.
  s.fog_air = p.visibility;
  s.low_clouds = p.cover;
  s.fog_alt = s.cloud_base;
  for (int i : {ws_visibility, ws_clouds, ws_fog_altitude}) show_record_value(w, i);
}

void set_time_to_now(gui_window* w) {
  const scene_proxie& world = g_scene_proxie;
  // Every press in the page arrives here, so the button is told by its text. Without a clock
  // function the record stays as it was.
  if (!w->current_text_is("Set Time to Now") || !world.local_clock) return;
  const platform::civil_time t = world.local_clock();
  situation& s = g_situation;
  // The time is kept in hours with a fraction: 13:30:36 becomes 13.51.
  s.time_of_day = static_cast<float>(t.hour) + static_cast<float>(t.minute) / 60.0f +
                  static_cast<float>(t.second) / 3600.0f;
  const int day = day_of_year_of(t.month, t.day);
  // Set along with the record, so that a later drag of the date stays in this year.
  page_year_index = t.year - 2005;
  s.time_offset = encode_date_value(day, page_year_index);
  show_date(w, day, t.day, t.month, t.year);
  show_record_value(w, page_time);
}

}  // namespace

void situation_weather_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build(w); break;
    case gui_event::released: set_time_to_now(w); break;
    case gui_event::reshown: refresh(w); break;
    case gui_event::child_released: choose_precipitation(w); break;
    case gui_event::child_dragged: drag(w); break;
    default: break;
  }
}
