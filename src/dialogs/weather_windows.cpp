// The three tabbed weather windows. Weather and Time writes the live world and tells the
// session's players; Advanced writes the current, the gusts and the tide; Forecast edits the
// forecast record that the sky moves the weather toward.
#include "dialogs/weather_windows.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/d3d_app.h"
#include "dialogs/weather_maps.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "environment/sky.h"
#include "environment/terrain.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "world/date_value.h"
#include "world/scene_proxie.h"

namespace {

using namespace weather_slots;

// Used both in the radian and degree sums and as the half turn between where a current comes from
// and where it flows to.
constexpr float pi_f = 3.14159265f;

// ---------------------------------------------------------------- building blocks

gui_rect* slot_rect(const gui_window* w, int slot) { return static_cast<gui_rect*>(w->slots[slot]); }
// The cast is unchecked: a slot must hold the type its reader asks for. Slots 0 upward by slider
// index hold label rectangles, and slider_slot + i holds the child window of the same slider. An
// empty slot stays null through the cast, which the callers test for.
gui_window* slot_child(const gui_window* w, int slot) { return static_cast<gui_window*>(w->slots[slot]); }

// An empty slot is skipped silently, so a caption can be set for a slider that the window was not
// given.
void set_caption(const gui_window* w, int slot, const std::string& text) {
  if (gui_rect* r = slot_rect(w, slot)) r->set_text(text.c_str());
}
void set_thumb(const gui_window* w, int slider, float thumb) {
  if (gui_window* s = slot_child(w, slider_slot + slider)) s->set_slider_value(thumb);
}
// The slider index whose child is the window's current one; -1 for any other child.
int current_slider(const gui_window* w, int count) {
  // A null current child ends the loop at once. Without that test it would equal the first empty
  // slot and be reported as that slider.
  const gui_window* c = w->current_child_window();
  for (int i = 0; c && i < count; ++i)
    if (slot_child(w, slider_slot + i) == c) return i;
  return -1;
}

gui_window* add_child_window(gui_window* w, float x0, float y0, float x1, float y1, int style) {
  // add_child() hands nothing back here, so the new child is fetched as the last one; no other
  // child may be added between the two calls.
  w->add_child();
  gui_window* c = w->last_child();
  c->set_frame(x0, y0, x1, y1, style);
  return c;
}

// A label and its slider, stored in the slots of slider i.
void add_labelled_slider(gui_window* w, int i, float x0, float y0, float x1, float y1, float step) {
  // The slider index ties label and slider together: current_slider() turns a child back into the
  // index, and set_caption() and set_thumb() start from it. The slider has the label's shape moved
  // down by step.
  w->slots[i] = w->add_rect(x0, y0, x1, y1, kind_label);
  w->slots[slider_slot + i] = add_child_window(w, x0, y0 - step, x1, y1 - step, style_slider_h);
}

// The left column of the three windows: label over slider, 0.12 apart, from the top.
void add_left_column(gui_window* w, const int* sliders, int count) {
  // Each row takes 0.24, a label and then its slider. The first label spans 1.04 to 1.14 and its
  // slider 0.92 to 1.02; the eighth slider ends at -0.76, which leaves room for the check boxes
  // below, whose top is at -0.9.
  float y0 = 1.04f, y1 = 1.14f;
  for (int n = 0; n < count; ++n) {
    add_labelled_slider(w, sliders[n], -0.94f, y0, -0.12f, y1, 0.12f);
    y0 -= 0.24f;
    y1 -= 0.24f;
  }
}

// Must come first in each build: it clears the window's contents and empties the slots, so that no
// pointer from an earlier build is left for the helpers to follow. The callers then fill the slots
// again.
void lay_out_frame(gui_window* w, const char* title) {
  w->clear();
  w->open = true;
  w->set_frame(-1, -1.35f, 1, 1.28f, style_dialog);
  w->set_title(title);
  w->slots.fill(nullptr);
  // With its tab row under the frame the window is 2.73 high: on a lower screen it is scaled
  // down, and centred, so that the tabs stay in reach.
  constexpr float top = 1.28f, bottom = -1.45f;
  // The window keeps its size while screen_scale_y is at least about 1.393 (2.73 / 1.96). At 1.0
  // the scale is 1.96 / 2.73, about 0.718, and the position becomes 0.085 x 0.718, about 0.061,
  // which brings the middle of frame and tabs, at -0.085, to zero.
  const float s = std::min(1.0f, 0.98f * 2 * g_draw_2d.screen_scale_y / (top - bottom));
  if (s < 1) {
    w->set_scale(s, s);
    w->set_position(0, -0.5f * (top + bottom) * s);
  }
}

// Gives the rectangle back so that the caller can keep it in a slot or set its toggle and checked
// state.
gui_rect* add_button(gui_window* w, float x0, float y0, float x1, float y1, int kind, const char* text) {
  gui_rect* r = w->add_rect(x0, y0, x1, y1, kind);
  r->set_text(text);
  return r;
}

// The tabs hang just below the frame's bottom edge at -1.35. tab_request() recognises them by
// these texts, so a text changed here must be changed there too.
void add_tabs(gui_window* w) {
  add_button(w, -0.95f, -1.45f, -0.55f, -1.35f, kind_tab, "Weather");
  add_button(w, -0.5f, -1.45f, -0.1f, -1.35f, kind_tab, "Forecast");
  add_button(w, -0.05f, -1.45f, 0.35f, -1.35f, kind_tab, "Advanced");
}

// A tab's request (18, 19, 20) when the current rect is one; 0 otherwise.
int tab_request(const gui_window* w) {
  // The kind is tested before the text, so another control with the same word is not taken for a
  // tab. The result 0 doubles as false in the click handlers' conditions.
  const gui_rect* r = w->current();
  if (!r || r->kind != kind_tab) return 0;
  return w->current_text_is("Weather") ? 18 : w->current_text_is("Forecast") ? 19 : w->current_text_is("Advanced") ? 20 : 0;
}
void switch_tab(gui_window* w, int request) {
  // Nothing is opened here: the request is left in g_draw_2d and this window is marked closed.
  g_draw_2d.g_gui_request = request;
  w->open = false;
}

// The heading sits directly on top of the list. The lines are added in the order of
// precipitation_names, the array that select_precipitation() indexes to find the text to select.
void add_precipitation_list(gui_window* w, float x0, float y0, float x1, float y1, float heading_height) {
  add_button(w, x0, y1, x1, y1 + heading_height, kind_heading, "Precipitation");
  gui_window* list = add_child_window(w, x0, y0, x1, y1, style_list);
  for (const char* name : precipitation_names) list->add_list_line(name);
  w->slots[weather_slots::list] = list;
}
void select_precipitation(const gui_window* w, int line) {
  // A negative line, meaning no match, leaves the present selection as it is.
  if (gui_window* list = slot_child(w, weather_slots::list); list && line >= 0)
    list->select_list_text(precipitation_names[line]);
}
// The list's line the user chose, when the released child is the list; -1 otherwise.
int chosen_precipitation(const gui_window* w) {
  // The choice is found by the text of the list's current line and not by its position, so it
  // depends on the list showing exactly the strings of precipitation_names.
  const gui_window* list = slot_child(w, weather_slots::list);
  if (!list || w->current_child_window() != list) return -1;
  const gui_rect* r = list->current();
  return precipitation_line_of(r ? r->text : nullptr);
}

// A spin box's text read as a whole number within [low, high]: false, and the text left for the
// caller to put back, when it is none; a number outside is held at the end (logged).
bool read_whole_number(const gui_window* spin, const char* what, int low, int high, int& out) {
  // Without an edit field or a text there is nothing to read, and the result is false with no log
  // line.
  const gui_rect* f = spin ? spin->find_rect(kind_edit_field) : nullptr;
  if (!f || !f->text) return false;
  const char* p = f->text;
  while (*p == ' ') ++p;
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would be mistaken for an overflow.
  errno = 0;
  const long n = std::strtol(p, &end, 10);
  while (end && *end == ' ') ++end;
  // Blanks around the number are accepted, anything else after it is not: "2012 " passes, while
  // "20x2" and an empty field are refused. For the empty field strtol leaves end at p.
  if (end == p || !end || *end != '\0') {
    g_app.log_message("%s: \"%.40s\" is not a whole number; the value stays", what, f->text);
    return false;
  }
  // A number too large for long counts as the end of long's range, so it goes through the same
  // limits as any other and is held at low or high.
  const long held = errno == ERANGE ? (n < 0 ? LONG_MIN : LONG_MAX) : n;
  out = static_cast<int>(held < low ? low : held > high ? high : held);
  // The two differ exactly when a limit was applied: with 1900 to 2200, "2500" gives held 2500 and
  // out 2200. This is logged but still counts as success, so the caller must write the box again
  // to show the number really used.
  if (out != held) g_app.log_message("%s %.40s is held at %d", what, f->text, out);
  return true;
}
// The callers use this after reading a box too, to replace a refused or limited entry with the
// value in force.
void set_spin_text(const gui_window* w, int slot, int value) {
  if (gui_window* s = slot_child(w, slot)) s->set_text(std::to_string(value).c_str());
}

// ---------------------------------------------------------------- Weather and Time

constexpr int weather_column[] = {ws_wind_from, ws_wind_speed, ws_wave_height, ws_visibility,
                                  ws_clouds,    ws_cloud_base, ws_fog_altitude, ws_cloud_thickness};

// The year index of the last date shown, which the date slider keeps.
int shown_year_index = 0;
// A real-weather answer is awaited: the window refreshes once it is in.
bool awaiting_real_weather = false;

// The sea is reached through the scene's terrain object, which serves as a sea here.
sea& world_sea() { return g_scene.terrain; }
// May be null, so each use tests the pointer; reading the cover or the thickness without clouds
// gives 0.
clouds* world_clouds() { return g_scene.sky.clouds; }
// A layer that does not exist counts as one with no intensity.
float intensity(const rain* r) { return r ? r->get_intensity() : 0.0f; }
// The sending function is optional; when none is set, changes stay in this world and nothing is
// sent.
void send_weather() {
  if (g_scene_proxie.send_weather_message) g_scene_proxie.send_weather_message();
}
void reset_waves() {
  // In design mode the new wind or wave values are stored but the waves are left running as they
  // are.
  if (!g_app.design_mode) world_sea().reset_waves(false);
}

// The live value that a slider of the window stands for.
float world_value(int i) {
  // The date is not served here: it has its own decoding and caption in show_world_date(), and
  // ws_date would fall to the default 0.
  const scene_proxie& w = g_scene_proxie;
  const clouds* c = world_clouds();
  switch (i) {
    case ws_wind_from: return w.wind_beta.load();
    case ws_wind_speed: return w.wind_speed.load();
    case ws_wave_height: return world_sea().wave_height;
    case ws_visibility: return w.fog_air;
    case ws_clouds: return c ? c->get_cover() : 0.0f;
    case ws_cloud_base: return w.cloud_base;
    case ws_fog_altitude: return w.fog_alt;
    case ws_cloud_thickness: return c ? c->puff_size : 0.0f;
    case ws_time: return w.time_of_day;
    default: return 0;
  }
}

// Caption and thumb both come from one reading of the world, so they agree even when the value was
// changed elsewhere.
void show_world_value(const gui_window* w, int i) {
  const float v = world_value(i);
  set_caption(w, i, slider_caption(weather_map(static_cast<weather_slider>(i)), v));
  set_thumb(w, i, weather_map(static_cast<weather_slider>(i)).thumb(v));
}

void show_world_date(const gui_window* w) {
  // The stored date counts years from 2005, so index 7 is shown as 2012. The index is remembered
  // because the date slider gives only a day of the year and needs a year to go with it.
  const date_parts d = decode_date_value(g_scene_proxie.date_value);
  shown_year_index = d.year_index;
  set_caption(w, ws_date, date_caption(d.day, d.month, d.year_index + 2005));
  set_thumb(w, ws_date, weather_map(ws_date).thumb(static_cast<float>(d.day_of_year)));
  set_spin_text(w, year, d.year_index + 2005);
}

// Copies the world into every control and writes nothing to the world except the remembered year
// index. It runs after a build and whenever the world was changed by something other than these
// controls.
void refresh_weather(gui_window* w) {
  const scene_proxie& world = g_scene_proxie;
  for (int i : weather_column) show_world_value(w, i);
  show_world_value(w, ws_time);
  show_world_date(w);
  set_spin_text(w, hour, world.daylight_saving);
  if (gui_rect* r = slot_rect(w, cloud_layer_box)) r->checked = g_app.show_cloud_layer;
  if (gui_rect* r = slot_rect(w, real_weather_box)) r->checked = g_app.update_real_weather;
  const sky& s = g_scene.sky;
  const clouds* c = world_clouds();
  // The sky counts as clear only at a cover of exactly 0, which is also the value used when there
  // are no clouds. Missing precipitation layers count as 0 in the same way.
  select_precipitation(w, precipitation_line_for(intensity(s.drop_layer), intensity(s.hail_layer),
                                                 intensity(s.snow_layer), s.thunder != 0,
                                                 (c ? c->get_cover() : 0.0f) == 0, world.fog_air));
}

void build_weather(gui_window* w) {
  lay_out_frame(w, "Weather and Time");
  // The count is given by hand and must match the length of weather_column, since the helper sees
  // only a pointer.
  add_left_column(w, weather_column, 8);
  add_button(w, 0.1f, -0.95f, 0.75f, -0.8f, kind_wide_picture_button, "Set Time to Now");
  add_button(w, 0.1f, -1.2f, 0.75f, -1.05f, kind_wide_picture_button, "Get Real Weather");
  add_precipitation_list(w, 0.12f, 0.24f, 0.74f, 1.04f, 0.08f);
  w->slots[year] = add_child_window(w, 0.12f, 0.0f, 0.42f, 0.1f, style_spin_box);
  add_button(w, 0.42f, 0.0f, 0.59f, 0.08f, kind_label, "Hour +");
  w->slots[hour] = add_child_window(w, 0.59f, 0.0f, 0.74f, 0.1f, style_spin_box);
  add_labelled_slider(w, ws_date, 0.12f, -0.15f, 0.74f, -0.05f, 0.12f);
  add_labelled_slider(w, ws_time, 0.12f, -0.39f, 0.74f, -0.29f, 0.12f);
  w->slots[cloud_layer_box] = add_button(w, -0.74f, -1.0f, -0.04f, -0.9f, kind_check_box, "Show Cloud Layer");
  w->slots[real_weather_box] = add_button(w, -0.74f, -1.15f, -0.04f, -1.05f, kind_check_box, "Update Real Weather");
  add_tabs(w);
  // The ticks keep the actual wave height up to date and pick up a real-weather answer that comes
  // late.
  w->wants_tick = true;
  // The sliders and boxes are created without values; this event leads to refresh_weather(), which
  // fills them. It has to follow the last control stored in a slot.
  w->send(gui_event::reshown);
}

void drag_weather(gui_window* w) {
  // The whole enum is searched, though this window has no ws_forecast_time slider: its slot is
  // empty and cannot match.
  const int i = current_slider(w, ws_count);
  if (i < 0) return;
  scene_proxie& world = g_scene_proxie;
  const slider_map& m = weather_map(static_cast<weather_slider>(i));
  const float v = m.value(slot_child(w, slider_slot + i)->slider_value());
  // Differs from the slider's value only for the cloud cover, where the caption shows what the
  // clouds report after the change.
  float shown = v;
  switch (i) {
    case ws_wind_from:
      // Speed and direction are set together, so the part that the slider does not touch is read
      // back and passed on unchanged.
      world.set_wind(world.wind_speed.load(), v);
      reset_waves();
      break;
    case ws_wind_speed:
      world.set_wind(v, world.wind_beta.load());
      // The sea follows the wind; its own slider shows it at the next refresh.
      world_sea().wave_height = coupled_wave_height(v);
      // Wave height and sea state are both in place before the waves are reset.
      world_sea().bump = coupled_sea_state(v);
      reset_waves();
      break;
    case ws_wave_height:
      world_sea().wave_height = v;
      reset_waves();
      break;
    case ws_visibility: world.fog_air = v; break;
    case ws_clouds:
      if (clouds* c = world_clouds()) {
        // A design tool owns the screen: the value is kept, the cloud field is not rebuilt.
        if (g_app.design_mode)
          c->cover = v;
        else
          c->set_cover(v);
        shown = c->get_cover();
      }
      break;
    case ws_cloud_base: world.cloud_base = v; break;
    case ws_fog_altitude: world.fog_alt = v; break;
    case ws_cloud_thickness:
      // The thickness goes through the rebuild of the puff quad; world_value() reads it back from
      // puff_size.
      if (clouds* c = world_clouds()) c->build_puff_quad(v);
      break;
    case ws_date: {
      // The fraction is dropped, so the date moves by whole days: 45.7 is day 45. Caption and
      // stored date both use this day with the remembered year.
      const int day = static_cast<int>(v);
      int month = 1, day_of_month = 1;
      month_and_day_of(day, month, day_of_month);
      set_caption(w, ws_date, date_caption(day_of_month, month, shown_year_index + 2005));
      world.date_value = encode_date_value(day, shown_year_index);
      break;
    }
    case ws_time: world.time_of_day = v; break;
    default: break;
  }
  // The date's caption was written in its own case; the map's plain number would overwrite it.
  if (i != ws_date) set_caption(w, i, slider_caption(m, shown));
  // Sent at every drag step, which is why release_weather_child() sends nothing for a slider.
  send_weather();
}

void apply_preset(gui_window* w, int line) {
  scene_proxie& world = g_scene_proxie;
  sky& s = g_scene.sky;
  // All three layers are written, zeros included, so that the precipitation of the line chosen
  // before stops. The fog altitude is put at the cloud base, and in design mode the cloud cover
  // stays as it was.
  const precipitation_preset p = preset_of_line(line);
  if (s.drop_layer) s.drop_layer->set_intensity(p.rain);
  if (s.hail_layer) s.hail_layer->set_intensity(p.hail);
  if (s.snow_layer) s.snow_layer->set_intensity(p.snow);
  s.thunder = p.thunder ? 1 : 0;
  world.fog_air = p.visibility;
  world.fog_alt = world.cloud_base;
  if (clouds* c = world_clouds(); c && !g_app.design_mode) c->set_cover(p.cover);
  // The preset bypasses the sliders, so those it affects are shown again from the world.
  for (int i : {ws_visibility, ws_clouds, ws_fog_altitude, ws_cloud_thickness}) show_world_value(w, i);
}

// The world's clock set, and shown on the date and time sliders and the year box.
void show_clock(gui_window* w, const zone_time& t) {
  // Day, month and day of the year in t must already agree, because the stored date uses one and
  // the caption the others; clock_at_zone() and wrap_into_day() provide for that. Telling the
  // players is left to the caller.
  scene_proxie& world = g_scene_proxie;
  world.time_of_day = t.time_of_day;
  world.date_value = encode_date_value(t.day_of_year, t.year - 2005);
  shown_year_index = t.year - 2005;
  set_thumb(w, ws_date, weather_map(ws_date).thumb(static_cast<float>(t.day_of_year)));
  set_caption(w, ws_date, date_caption(t.day, t.month, t.year));
  show_world_value(w, ws_time);
  set_spin_text(w, year, t.year);
}

void release_weather_child(gui_window* w) {
  scene_proxie& world = g_scene_proxie;
  const gui_window* c = w->current_child_window();
  // The precipitation list is tried first, then the two spin boxes. Each of these branches ends in
  // send_weather(), even when a typed text was refused and nothing changed.
  if (const int line = chosen_precipitation(w); line >= 0) {
    apply_preset(w, line);
  } else if (c && c == slot_child(w, year)) {
    const date_parts d = decode_date_value(world.date_value);
    int typed = 0;
    if (read_whole_number(c, "The year", 1900, 2200, typed)) {
      // Only the year is replaced; the day of the year is taken over from the stored date.
      world.date_value = encode_date_value(d.day_of_year, typed - 2005);
      shown_year_index = typed - 2005;
      set_caption(w, ws_date, date_caption(d.day, d.month, typed));
    }
    // Runs after a refusal too: the box then returns to the old year, and after a limited entry it
    // shows the limit.
    set_spin_text(w, year, shown_year_index + 2005);
  } else if (c && c == slot_child(w, hour)) {
    int offset = 0;
    if (read_whole_number(c, "The hour offset", -12, 14, offset)) {
      const date_parts d = decode_date_value(world.date_value);
      // Only the change of offset moves the clock, so entering the same number twice has no
      // further effect. With offset 1 in force at 23:00, typing 3 gives 25.0, which
      // wrap_into_day() turns into 1:00 of the next day.
      zone_time t{world.time_of_day + static_cast<float>(offset - world.daylight_saving), d.day_of_year,
                  d.year_index + 2005, d.month, d.day};
      wrap_into_day(t);
      // Stored after the difference was taken; set any earlier, the difference would be zero and
      // the clock would not move.
      world.daylight_saving = offset;
      show_clock(w, t);
    }
    set_spin_text(w, hour, world.daylight_saving);
  } else {
    // A slider let go: its drag has told the players already.
    return;
  }
  send_weather();
}

void set_time_to_now(gui_window* w) {
  scene_proxie& world = g_scene_proxie;
  // Without a source for UTC the button does nothing, and the world's date and time stay.
  if (!world.utc_clock) return;
  // The zone follows from the camera's longitude: at 20 degrees east, 20 / 15 is 1.33 and gives
  // zone 1, so 23:30 UTC becomes 0:30 of the next day.
  show_clock(w, clock_at_zone(world.utc_clock(), zone_of_longitude(world.camera_east)));
  send_weather();
}

void get_real_weather(gui_window* w) {
  scene_proxie& world = g_scene_proxie;
  // The date is set from the clock before the weather is asked for. The request itself is made
  // only if a fetch function is set.
  world.set_date_from_clock();
  if (world.fetch_web_weather) world.fetch_web_weather(world.camera_north, world.camera_east);
  world.play_scene_sound(sky::beep_sound, 0);
  if (g_scene.sky.web_weather_pending()) {
    // The answer comes in a later frame; the tick shows it and tells the players.
    awaiting_real_weather = true;
    return;
  }
  // Reached when no answer is outstanding, so the window can show the world and tell the players
  // at once.
  w->send(gui_event::reshown);
  send_weather();
}

void click_weather(gui_window* w) {
  if (const int request = tab_request(w)) {
    // The world's state is sent once more before the window closes for another tab.
    send_weather();
    switch_tab(w, request);
  } else if (w->current_text_is("Set Time to Now")) {
    set_time_to_now(w);
  } else if (w->current_text_is("Get Real Weather")) {
    get_real_weather(w);
  } else {
    // Any click not recognised by its text ends here, and both boxes are read whichever was
    // clicked; the one that did not change just writes its old value again.
    if (const gui_rect* r = slot_rect(w, cloud_layer_box)) g_app.show_cloud_layer = r->checked;
    if (const gui_rect* r = slot_rect(w, real_weather_box)) g_app.update_real_weather = r->checked;
  }
}

void tick_weather(gui_window* w) {
  // Both conditions are needed: the flag says that this window asked, the sky says that the
  // request has ended. Clearing the flag makes the refresh happen once per request.
  if (awaiting_real_weather && !g_scene.sky.web_weather_pending()) {
    awaiting_real_weather = false;
    w->send(gui_event::reshown);
    send_weather();
  }
  const float h = world_sea().actual_wave_height;
  char text[96];
  // This replaces the slider's own caption at each tick, so the label tells the actual height
  // while the thumb stands for the set one. For 1 m it reads 3.3 ft and 0.73 x sqrt(39.24), about
  // 4.6 sec. The fmax keeps a negative height from reaching the square root.
  std::snprintf(text, sizeof text, "Act Wave Height %3.1f ft ( %3.1f sec )", static_cast<double>(h * 3.28084f),
                static_cast<double>(0.73f * std::sqrt(std::fmax(0.0f, 4 * 9.81f * h))));
  set_caption(w, ws_wave_height, text);
}

// ---------------------------------------------------------------- Advanced

constexpr int advanced_column[] = {as_current_from,     as_current_speed, as_gust_size,     as_horizontal_speed,
                                   as_vertical_speed,   as_mean_level,    as_tide_amplitude};

// Kept beside the world's x and z parts because those lose the direction at speed 0. While the
// window is in use, the speed can be dragged to 0 and up again and the current still flows the
// same way.
struct current_state {
  float speed = 0;         // m/s
  float from_degrees = 0;  // where the water comes from
  float direction = 0;     // radians toward which it flows
};
current_state current;
// The water level at which the mean-level slider stands in its middle; the slider's value is the
// distance from it.
float level_base = 0;
bool level_base_set = false;

float advanced_value(int i) {
  const scene_proxie& w = g_scene_proxie;
  switch (i) {
    case as_current_from: return current.from_degrees;
    case as_current_speed: return current.speed;
    case as_gust_size: return w.buffet_cell_size;
    case as_horizontal_speed: return w.buffet_scale_x;
    case as_vertical_speed: return w.buffet_scale_y;
    // The one value here that is relative; drag_advanced() adds the base again when it writes.
    case as_mean_level: return w.tide_alt - level_base;
    case as_tide_amplitude: return w.tide_amp;
    case as_time: return w.time_of_day;
    default: return 0;
  }
}

void show_mean_level(const gui_window* w) {
  // Takes the set level and the present water level together, which the one-value captions of the
  // maps cannot do.
  set_caption(w, as_mean_level, mean_level_caption(g_scene_proxie.tide_alt, g_scene_proxie.water_level));
}

void refresh_advanced(gui_window* w) {
  const scene_proxie& world = g_scene_proxie;
  current.speed = std::sqrt(world.current_x * world.current_x + world.current_z * world.current_z);
  // atan2 gives the direction of flow from -pi to pi; adding pi turns it round and brings it to 0
  // to 360 degrees. A current of x 1, z 0 flows toward 90 and so comes from 270, and the next line
  // turns that back into pi / 2. With no current at all, atan2 gives 0 and the slider shows 180.
  current.from_degrees = (std::atan2(world.current_x, world.current_z) + pi_f) * 57.29578f;
  current.direction = current.from_degrees / 57.29578f - pi_f;
  for (int i : advanced_column) {
    const slider_map& m = advanced_map(static_cast<advanced_slider>(i));
    const float v = advanced_value(i);
    // The mean level is left out because its caption comes from show_mean_level(); its thumb is
    // still set here.
    if (i != as_mean_level) set_caption(w, i, slider_caption(m, v));
    set_thumb(w, i, m.thumb(v));
  }
  show_mean_level(w);
  set_caption(w, as_time, slider_caption(advanced_map(as_time), world.time_of_day));
  set_thumb(w, as_time, advanced_map(as_time).thumb(world.time_of_day));
  // The tick repeats the mean-level caption, whose actual level can change while the window is
  // open.
  w->wants_tick = true;
}

void build_advanced(gui_window* w) {
  lay_out_frame(w, "Advanced Weather");
  // The count must match the length of advanced_column. The time slider is placed separately in
  // the right column.
  add_left_column(w, advanced_column, 7);
  add_labelled_slider(w, as_time, 0.1f, -0.4f, 0.75f, -0.3f, 0.12f);
  gui_rect* buffets = add_button(w, 0.1f, -0.95f, 0.75f, -0.8f, kind_wide_picture_button, "Wind Buffets");
  // As toggles these buttons carry a checked state, which starts from the program's switch and is
  // read back in click_advanced().
  buffets->toggle = true;
  buffets->checked = g_app.use_buffet;
  gui_rect* tide = add_button(w, 0.1f, -1.2f, 0.75f, -1.05f, kind_wide_picture_button, "Dynamic Tide");
  tide->toggle = true;
  tide->checked = g_app.use_tide;
  w->slots[first_switch] = buffets;
  w->slots[second_switch] = tide;
  add_tabs(w);
  w->send(gui_event::reshown);
}

void drag_advanced(gui_window* w) {
  const int i = current_slider(w, as_count);
  if (i < 0) return;
  scene_proxie& world = g_scene_proxie;
  const slider_map& m = advanced_map(static_cast<advanced_slider>(i));
  const float v = m.value(slot_child(w, slider_slot + i)->slider_value());
  switch (i) {
    case as_current_from:
      current.from_degrees = v;
      // Adding a half turn gives the direction of flow. For 270 this is 450 degrees, a full turn
      // more than refresh_advanced() would store, which makes no difference to sine and cosine.
      current.direction = (v + 180) / 57.29578f;
      world.current_x = current.speed * std::sin(current.direction);
      world.current_z = current.speed * std::cos(current.direction);
      break;
    case as_current_speed:
      current.speed = v;
      // Uses the remembered direction and not the one in the world's x and z, which would be lost
      // at speed 0.
      world.current_x = v * std::sin(current.direction);
      world.current_z = v * std::cos(current.direction);
      break;
    case as_gust_size: world.buffet_cell_size = v; break;
    case as_horizontal_speed: world.buffet_scale_x = v; break;
    case as_vertical_speed: world.buffet_scale_y = v; break;
    // The base stays fixed during the drag, so each step is measured from the same level and the
    // steps do not add up.
    case as_mean_level: world.tide_alt = v + level_base; break;
    case as_tide_amplitude: world.tide_amp = v; break;
    case as_time: world.time_of_day = v; break;
    default: break;
  }
  if (i == as_mean_level || i == as_tide_amplitude) show_mean_level(w);
  // The mean level already has its two-level caption from the line above.
  if (i != as_mean_level) set_caption(w, i, slider_caption(m, v));
}

// The mean-level slider let go: the level it reached becomes the new middle.
void release_advanced_child(gui_window* w) {
  // The other sliders need nothing on release, since their drag wrote the values.
  if (current_slider(w, as_count) != as_mean_level) return;
  // With a base of 2 and a drag of +5 the level is 7; 7 becomes the base and the thumb returns to
  // the middle. Repeated drags can so go further than one slider length. The level itself does not
  // change here.
  level_base = g_scene_proxie.tide_alt;
  set_thumb(w, as_mean_level, advanced_map(as_mean_level).thumb(0));
  g_scene.terrain.update_level_of_detail();
}

void click_advanced(gui_window* w) {
  if (const int request = tab_request(w)) {
    switch_tab(w, request);
  } else if (w->current_text_is("Wind Buffets")) {
    g_app.use_buffet = w->current()->checked;
  } else if (w->current_text_is("Dynamic Tide")) {
    g_app.use_tide = w->current()->checked;
  }
}

// ---------------------------------------------------------------- Forecast

constexpr int forecast_column[] = {ws_wind_from, ws_wind_speed, ws_wave_height, ws_visibility,
                                   ws_clouds,    ws_cloud_base, ws_fog_altitude, ws_cloud_thickness};

// Returns a reference, so one switch serves both reading and writing the record. Any index without
// a case means the time of day, so pass only the sliders this window has.
float& forecast_field(int i) {
  weather_values& t = g_scene_proxie.weather_target;
  switch (i) {
    case ws_wind_from: return t.wind_direction;
    case ws_wind_speed: return t.wind_speed;
    case ws_wave_height: return t.wave_height;
    case ws_visibility: return t.visibility;
    case ws_clouds: return t.cloud_cover;
    case ws_cloud_base: return t.cloud_base;
    case ws_fog_altitude: return t.fog_alt;
    case ws_cloud_thickness: return t.cloud_thickness;
    default: return t.time_of_day;
  }
}

// The Forecast window shares the maps of Weather and Time, so equal values give equal captions and
// thumbs in both.
void show_forecast_value(const gui_window* w, int i) {
  const float v = forecast_field(i);
  const slider_map& m = weather_map(static_cast<weather_slider>(i));
  set_caption(w, i, slider_caption(m, v));
  set_thumb(w, i, m.thumb(v));
}

void refresh_forecast(gui_window* w) {
  for (int i : forecast_column) show_forecast_value(w, i);
  show_forecast_value(w, ws_forecast_time);
  // The record holds the precipitation as one code, not as separate layers, so the line is found
  // from the code's band.
  select_precipitation(w, precipitation_line_of_code(g_scene_proxie.weather_target.weather_class));
}

void build_forecast(gui_window* w) {
  lay_out_frame(w, "Forecast Weather");
  // The count must match the length of forecast_column.
  add_left_column(w, forecast_column, 8);
  add_labelled_slider(w, ws_forecast_time, 0.1f, -0.4f, 0.75f, -0.3f, 0.12f);
  gui_rect* enable = add_button(w, 0.1f, -0.95f, 0.75f, -0.8f, kind_wide_picture_button, "Enable forecast");
  enable->toggle = true;
  enable->checked = g_app.use_forecast;
  w->slots[first_switch] = enable;
  add_button(w, 0.1f, -1.2f, 0.75f, -1.05f, kind_wide_picture_button, "Generate Forecast");
  add_precipitation_list(w, 0.12f, 0.24f, 0.74f, 1.04f, 0.08f);
  add_tabs(w);
  // Fills the new controls from the record, and so must come after all of them are in their slots.
  w->send(gui_event::reshown);
}

void drag_forecast(gui_window* w) {
  const int i = current_slider(w, ws_count);
  if (i < 0) return;
  const slider_map& m = weather_map(static_cast<weather_slider>(i));
  const float v = m.value(slot_child(w, slider_slot + i)->slider_value());
  // Written to the forecast record alone; the live world is not touched by the drag.
  forecast_field(i) = v;
  set_caption(w, i, slider_caption(m, v));
  if (i == ws_wind_speed) {
    // As with the live wind, the wave height follows the wind speed, and its slider is brought
    // along at once. Dragging the wave height afterwards sets it freely until the wind is moved
    // again.
    forecast_field(ws_wave_height) = coupled_wave_height(v);
    show_forecast_value(w, ws_wave_height);
  }
}

void release_forecast_child(gui_window* w) {
  const int line = chosen_precipitation(w);
  if (line < 0) return;
  weather_values& t = g_scene_proxie.weather_target;
  const precipitation_preset p = preset_of_line(line);
  // The line is stored as its code, which refresh_forecast() turns back into a line. Visibility
  // and cover come from the same presets as in the live window, and the fog altitude is put at the
  // record's cloud base.
  t.weather_class = forecast_code_of_line(line);
  t.visibility = p.visibility;
  t.cloud_cover = p.cover;
  t.fog_alt = t.cloud_base;
  for (int i : {ws_visibility, ws_clouds, ws_fog_altitude, ws_cloud_thickness}) show_forecast_value(w, i);
}

void click_forecast(gui_window* w) {
  if (const int request = tab_request(w)) {
    switch_tab(w, request);
  } else if (w->current_text_is("Enable forecast")) {
    g_app.use_forecast = w->current()->checked;
  } else if (w->current_text_is("Generate Forecast")) {
    g_scene.sky.random_weather();
    // The controls do not follow the record by themselves, so they are read again after
    // random_weather().
    w->send(gui_event::reshown);
  }
}

}  // namespace

// Turns the window's events into calls: open builds the controls, reshown fills them from the
// world, drags write to the world, and releases handle the list, the boxes and the buttons. Build
// and refresh are separate so that the refresh can be repeated without making new controls.
void weather_and_time_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_weather(w); break;
    case gui_event::released: click_weather(w); break;
    case gui_event::tick: tick_weather(w); break;
    case gui_event::reshown: refresh_weather(w); break;
    case gui_event::child_released: release_weather_child(w); break;
    case gui_event::child_dragged: drag_weather(w); break;
    default: break;
  }
}

void advanced_weather_window_proc(gui_window* w, int event) {
  if (!w) return;
  // The mean-level slider is centred on the level the program had when the window first ran.
  if (!level_base_set) {
    // Taken at the first event of whatever kind, before the dispatch below, because
    // refresh_advanced() already subtracts it. Reopening the window keeps the base, including one
    // moved by a release of the slider.
    level_base = g_scene_proxie.tide_alt;
    level_base_set = true;
  }
  switch (event) {
    case gui_event::open: build_advanced(w); break;
    case gui_event::released: click_advanced(w); break;
    // Only the caption is renewed; the thumb is left alone so that a tick does not disturb a drag.
    case gui_event::tick: show_mean_level(w); break;
    case gui_event::reshown: refresh_advanced(w); break;
    case gui_event::child_released: release_advanced_child(w); break;
    case gui_event::child_dragged: drag_advanced(w); break;
    default: break;
  }
}

// Has no tick case: what it shows changes through its own controls, or is read again on reshown.
void forecast_weather_window_proc(gui_window* w, int event) {
  if (!w) return;
  switch (event) {
    case gui_event::open: build_forecast(w); break;
    case gui_event::released: click_forecast(w); break;
    case gui_event::reshown: refresh_forecast(w); break;
    case gui_event::child_released: release_forecast_child(w); break;
    case gui_event::child_dragged: drag_forecast(w); break;
    default: break;
  }
}
