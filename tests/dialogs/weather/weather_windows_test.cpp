// The weather windows worked through the toolkit on a test root: slider thumbs dragged, list
// lines and buttons clicked, spin boxes typed in; checked in the live world (the sea, the clouds,
// the precipitation layers, the wind), in the forecast record, in the situation record for the
// page, and in the weather messages a connected session sends.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "dialogs/dialogs_fixture.h"
#include "dialogs/weather/weather_maps.h"
#include "dialogs/weather/weather_windows.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "environment/sky.h"
#include "environment/terrain.h"
#include "gui/draw_2d.h"
#include "gui/gui.h"
#include "net/game_messages.h"
#include "net/net_session.h"
#include "platform/byte_order.h"
#include "platform/random.h"
#include "support/forecast_draws.h"
#include "scene/scene.h"
#include "support/loopback_server.h"
#include "support/sky_fixture.h"
#include "world/date_value.h"
#include "world/scene_proxie.h"
#include "world/situation.h"

namespace weather_windows_test {

// The message number of a typed character, WM_CHAR on Windows. type_into passes it to the root
// with the character code in the next argument.
constexpr int wm_char = 258;

// What the windows change of the world and the application, put back afterwards.
struct world_values {
  // SetUp fills this struct by position, so its fields and the list there must keep the same
  // order. Neighbours of the same type, such as current_x and current_z, would swap without a
  // compile error.
  float wind_speed, wind_beta, current_x, current_z, buffet_cell_size, buffet_scale_x, buffet_scale_y;
  float tide_alt, tide_amp, water_level, time_of_day, date_value, cloud_base, camera_east;
  int daylight_saving;
  weather_values target;
  float wave_height, bump;
  int thunder;
  bool design_mode, use_buffet, use_forecast, update_real_weather, show_cloud_layer, use_tide;
  std::function<platform::civil_time()> utc_clock, local_clock;
  std::int32_t now_ms;
};

class WeatherWindows : public dialogs_test {
 protected:
  void SetUp() override {
    dialogs_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    // The order follows the fields of world_values, from wind_speed to now_ms. A new field needs
    // its value at the same place here and its own line in TearDown.
    saved_ = {w.wind_speed.load(), w.wind_beta.load(), w.current_x, w.current_z, w.buffet_cell_size,
              w.buffet_scale_x, w.buffet_scale_y, w.tide_alt, w.tide_amp, w.water_level, w.time_of_day,
              w.date_value, w.cloud_base, w.camera_east, w.daylight_saving, w.weather_target,
              g_scene.terrain.wave_height, g_scene.terrain.bump, g_scene.sky.thunder, g_app.design_mode,
              g_app.use_buffet, g_app.use_forecast, g_app.update_real_weather, g_app.show_cloud_layer,
              g_app.use_tide, w.utc_clock, w.local_clock, w.now_ms};
    // A sky that already has clouds is used as it is. The flag records that this fixture made one,
    // so that TearDown releases what was created here and leaves an earlier sky standing.
    if (!g_scene.sky.clouds) {
      g_scene.sky.create();
      created_sky_ = true;
    }
    // In design mode changes to wave height and cover leave the running sea and the cloud field as
    // they are, which would fail the tests that check them. The test of that mode turns it on for
    // itself.
    g_app.design_mode = false;
    g_situation.reset();
    // The main screen of a running situation, tall enough for the windows at their full size:
    // windows open beside each other.
    root.style = style_menu_bar;
    saved_scale_ = g_draw_2d.screen_scale_y;
    g_draw_2d.screen_scale_y = 1.4f;
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    // This must come before now_ms is put back further down: afterwards the clock the test reached
    // would be lost, and the next recording could start too early to get a message out.
    latest_clock() = std::max(latest_clock(), w.now_ms);
    const world_values& s = saved_;
    // The wind goes back through its setter, as speed and direction together. The components
    // wind_x and wind_z are not among the saved values.
    w.set_wind(s.wind_speed, s.wind_beta);
    w.current_x = s.current_x, w.current_z = s.current_z;
    w.buffet_cell_size = s.buffet_cell_size, w.buffet_scale_x = s.buffet_scale_x, w.buffet_scale_y = s.buffet_scale_y;
    w.tide_alt = s.tide_alt, w.tide_amp = s.tide_amp, w.water_level = s.water_level;
    w.time_of_day = s.time_of_day, w.date_value = s.date_value, w.daylight_saving = s.daylight_saving;
    w.cloud_base = s.cloud_base, w.camera_east = s.camera_east;
    w.weather_target = s.target;
    g_scene.terrain.wave_height = s.wave_height, g_scene.terrain.bump = s.bump;
    g_scene.sky.thunder = s.thunder;
    g_app.design_mode = s.design_mode, g_app.use_buffet = s.use_buffet, g_app.use_forecast = s.use_forecast;
    g_app.update_real_weather = s.update_real_weather, g_app.show_cloud_layer = s.show_cloud_layer;
    g_app.use_tide = s.use_tide;
    w.utc_clock = s.utc_clock, w.local_clock = s.local_clock, w.now_ms = s.now_ms;
    g_draw_2d.screen_scale_y = saved_scale_;
    if (created_sky_) g_scene.sky.release();
    g_situation.reset();
    dialogs_test::TearDown();
  }

  gui_window* open(gui_window_proc proc) {
    root.open_child(proc, 0);
    return child(proc);
  }
  // Captions and sliders share one slot array: the caption of slider i is in slot i, the slider
  // itself at slider_slot + i. The slots are cast without a check, so the index must belong to the
  // kind of thing asked for.
  static gui_window* slider(const gui_window* w, int i) {
    return static_cast<gui_window*>(w->slots[weather_slots::slider_slot + i]);
  }
  static gui_window* slot_window(const gui_window* w, int slot) { return static_cast<gui_window*>(w->slots[slot]); }
  // A missing rect or text reads as an empty string, so the comparison in the test fails instead
  // of reading through a null pointer.
  static const char* caption(const gui_window* w, int i) {
    const gui_rect* r = static_cast<const gui_rect*>(w->slots[i]);
    return r && r->text ? r->text : "";
  }
  // The thumb of slider i taken by the pointer and moved until the slider reads `value`.
  void drag(const gui_window* w, int i, float value) {
    // A slider or thumb that is not there is a fatal failure, but ASSERT leaves just this helper.
    // The calling test goes on with nothing dragged, so its later checks may fail as well.
    const gui_window* s = slider(w, i);
    ASSERT_NE(s, nullptr) << i;
    const gui_rect* t = s->find_rect(kind_h_thumb);
    ASSERT_NE(t, nullptr);
    // The pointer takes the thumb 0.03 right of its left edge where it now stands, offset_x
    // included, and halfway up.
    const float x = t->x1 + t->offset_x + 0.03f, y = 0.5f * (t->y1 + t->y2);
    root.hover(x, y);
    root.press(x, y);
    // The thumb's offset times value_scale is its reading, so the pointer moves by the difference
    // between the wanted offset and the present one. With a scale of 500 and the thumb at 0.08, a
    // value of 100 needs an offset of 0.2, a move of 0.12. The 0.03 of the grip cancels out.
    root.drag_to(x + value / t->value_scale - t->offset_x, y);
    // The release is part of the drag: the mean level slider takes its new base and centres its
    // thumb when it is let go.
    root.release();
  }
  // A press and release at the middle of a rect of the window (or one of its children).
  void click_rect(const gui_rect* r, float dy = 0) {
    ASSERT_NE(r, nullptr);
    // A rect's corners do not include scrolling, so choose_line passes the line's offset_y as dy
    // to hit it where it is shown.
    click(0.5f * (r->x1 + r->x2), 0.5f * (r->y1 + r->y2) + dy);
  }
  void click_text(const gui_window* w, const char* text) {
    // Rects and children count from 1. The first rect with exactly this text is clicked, so a text
    // that occurs twice reaches the earlier one.
    for (int i = 1; i <= w->rect_count; ++i)
      if (const gui_rect* r = w->rect_at(i); r->text && std::strcmp(r->text, text) == 0) return click_rect(r);
    ADD_FAILURE() << "no rect " << text;
  }
  // A line of the window's precipitation list clicked.
  void choose_line(const gui_window* w, const char* line) {
    const gui_window* list = slot_window(w, weather_slots::list);
    ASSERT_NE(list, nullptr);
    const gui_rect* area = list->find_rect(kind_list_area);
    const gui_rect* down = list->find_rect(kind_down_arrow);
    ASSERT_TRUE(area && down);
    for (int i = 1; i <= list->rect_count; ++i)
      if (const gui_rect* r = list->rect_at(i); r->kind == kind_list_line && std::strcmp(r->text, line) == 0) {
        // Scrolled with the list's arrows until the whole line shows.
        for (int step = 0; step < 20; ++step) {
          // Here y grows upward and y2 is the upper edge. A line reaching above the list area
          // needs the up arrow, one reaching below it the down arrow. With an area from 0 to 0.3
          // and a line from -0.10 to -0.05, the down arrow is clicked until offset_y is about
          // 0.10. The 1e-4 absorbs rounding, and the limit of 20 steps ends the loop if the arrows
          // move nothing.
          if (r->y2 + r->offset_y > area->y2 + 1e-4f)
            click_rect(list->find_rect(kind_up_arrow));
          else if (r->y1 + r->offset_y < area->y1 - 1e-4f)
            click_rect(down);
          else
            break;
        }
        return click_rect(r, r->offset_y);
      }
    ADD_FAILURE() << "no line " << line;
  }
  // Gives an empty string both when the window has no list and when no line is selected.
  static std::string selected_line(const gui_window* w) {
    const gui_window* list = slot_window(w, weather_slots::list);
    const char* t = list ? list->selected_list_text() : nullptr;
    return t ? t : "";
  }
  // Text typed into a spin box: its field clicked, the old text erased, the new typed, the field
  // clicked again to hand it over.
  void type_into(const gui_window* spin, const char* text) {
    const gui_rect* field = spin->find_rect(kind_edit_field);
    ASSERT_NE(field, nullptr);
    click_rect(field);
    // Character 8 is the backspace. The length is taken once, before the first one is sent,
    // because the field's text shrinks while the loop runs.
    for (std::size_t i = std::strlen(field->text); i > 0; --i) root.handle_key_message(nullptr, wm_char, 8);
    // The cast to unsigned char keeps a character above 127 from being widened to a negative code.
    for (const char* p = text; *p; ++p) root.handle_key_message(nullptr, wm_char, static_cast<unsigned char>(*p));
    click_rect(field);
  }
  static const char* spin_text(const gui_window* spin) {
    const gui_rect* f = spin->find_rect(kind_edit_field);
    return f && f->text ? f->text : "";
  }

  // The weather messages a connected session sends. The session sends the weather a few times a
  // second and keeps the time of its last send across tests, while each test puts the clock back:
  // each recording starts a turn after the latest clock any test of the suite reached.
  void record_messages(bool connected) {
    std::int32_t& now = g_scene_proxie.now_ms;
    // The clock moves a full send interval past the later of the present time and the latest one
    // reached, so the session's rate limit does not hold back the first message. A second call
    // within a test steps on again, which the drag test relies on when it goes from unconnected to
    // connected.
    now = std::max(now, latest_clock()) + net_session::weather_send_interval_ms;
    latest_clock() = now;
    g_net_session.active = g_net_session.connected = connected;
    // Takes the place of the session's transport, so that messages end up in `sent`. The bytes are
    // copied because a span does not own what it points to.
    g_net_session.transmit = [this](std::span<const std::uint8_t> m, int, bool) { sent.emplace_back(m.begin(), m.end()); };
  }
  // The message type is read from the header, the first four bytes in little-endian order, so a
  // recorded message must be at least that long. The comparison adds 1 for a weather message and 0
  // for another type.
  int weather_messages() const {
    int n = 0;
    for (const auto& m : sent) n += net::header_type(platform::load_le32(m.data())) == net::weather;
    return n;
  }
  std::vector<std::vector<std::uint8_t>> sent;
  // As a member it is constructed before SetUp runs and destroyed after TearDown, outside the
  // changes both of them make to the sky.
  sky_world_guard sky_values;
  // GoogleTest makes a new fixture object for each test, so a plain member would start again at 0.
  // The static inside the function lasts for the whole run and is shared by the derived fixtures
  // too.
  static std::int32_t& latest_clock() {
    static std::int32_t latest = 0;
    return latest;
  }

 private:
  world_values saved_{};
  float saved_scale_ = 1;
  bool created_sky_ = false;
};

// ---------------------------------------------------------------- Weather and Time

TEST_F(WeatherWindows, DragsWriteTheLiveWorldAndTheirCaptions) {
  scene_proxie& world = g_scene_proxie;
  sea& water = g_scene.terrain;
  world.set_wind(4, 1.0f);
  water.wave_height = 3;
  water.bump = 0.9f;
  gui_window* w = open(weather_and_time_window_proc);
  ASSERT_NE(w, nullptr);
  // The thumb stands at ten times the wind speed: 4 gives 40, and the drag to 100 below gives 10.
  EXPECT_EQ(slider(w, ws_wind_speed)->slider_value(), 40);

  // Wind speed: the vector follows, and the sea with it whatever was set before.
  drag(w, ws_wind_speed, 100);
  EXPECT_NEAR(world.wind_speed, 10, 1e-3f);
  EXPECT_NEAR(world.wind_x, 10 * std::sin(1.0f), 1e-3f);
  EXPECT_NEAR(world.wind_z, 10 * std::cos(1.0f), 1e-3f);
  // The sea started at 3 and 0.9, so these values show that the wind replaced both: a speed of 10
  // couples to a wave height of 1.25 and a sea state of 0.5.
  EXPECT_NEAR(water.wave_height, 1.25f, 1e-3f);
  EXPECT_NEAR(water.bump, 0.5f, 1e-4f);
  EXPECT_NEAR(water.actual_wave_height, std::sqrt(1.25f / 0.06f), 1e-3f);  // the sea was reset
  EXPECT_STREQ(caption(w, ws_wind_speed), "Wind Speed 19 kt");

  // Wind direction: toward the east, so the wind comes from the west.
  drag(w, ws_wind_from, 63.75f);
  // A quarter of the slider's 255 is a quarter turn, pi / 2. The world keeps the direction the
  // wind blows toward, the caption the one it comes from, so 90 degrees reads as 270.
  EXPECT_NEAR(world.wind_beta, 3.14159265f / 2, 1e-3f);
  EXPECT_NEAR(world.wind_x, 10, 1e-2f);
  EXPECT_NEAR(world.wind_z, 0, 1e-2f);
  EXPECT_STREQ(caption(w, ws_wind_from), "Wind From 270");

  drag(w, ws_wave_height, 0);
  EXPECT_FLOAT_EQ(water.wave_height, 0.1f);
  drag(w, ws_visibility, 249);
  EXPECT_NEAR(world.fog_air, 25028, 1);
  // Searching backwards from position 0 tests for a prefix. The last digit is left open because
  // the dragged thumb may land a fraction off, just as the check above allows 1 m.
  EXPECT_EQ(std::string(caption(w, ws_visibility)).rfind("Visibility 2502", 0), 0u) << caption(w, ws_visibility);
  drag(w, ws_clouds, 127.5f);
  EXPECT_NEAR(g_scene.sky.clouds->get_cover(), 0.5f, 1e-3f);
  EXPECT_STREQ(caption(w, ws_clouds), "Clouds 50 %");
  drag(w, ws_cloud_thickness, 100);
  EXPECT_NEAR(g_scene.sky.clouds->puff_size, 2000, 0.5f);
  drag(w, ws_time, 255);
  // 255 * 0.0941 is 23.9955, so the right end of the slider stays just short of midnight.
  EXPECT_NEAR(world.time_of_day, 255 * 0.0941f, 1e-3f);

  // The date slider at its start: day 0 of the year shown, read as 1 January.
  world.date_value = encode_date_value(100, 6);
  // The date was written straight into the world, behind the window's back. The event makes the
  // window read it again, so the drag starts from year index 6.
  w->send(gui_event::reshown);
  drag(w, ws_date, 0);
  // One year is 24 units of the date value, and day 0 adds nothing: year index 6, counted from
  // 2005, gives 144.
  EXPECT_FLOAT_EQ(world.date_value, 6 * 24.0f);
  EXPECT_STREQ(caption(w, ws_date), "Date = 01 / 01 / 2011");
}

// Design mode splits the setting from its effect: sliders and presets still write wave height,
// cover and rain intensity, while the running waves and the cloud puffs are not rebuilt.
TEST_F(WeatherWindows, InDesignModeTheSeaAndTheCloudFieldStay) {
  sea& water = g_scene.terrain;
  clouds& c = *g_scene.sky.clouds;
  c.set_cover(0.2f);
  water.wave_height = 2;
  // Brings the actual waves in line with the height of 2 before design mode begins, so that the
  // value remembered next is a settled one.
  water.reset_waves(false);
  const float waves = water.actual_wave_height;
  const int puffs = c.puff_count;
  g_app.design_mode = true;
  gui_window* w = open(weather_and_time_window_proc);
  drag(w, ws_wave_height, 100);
  drag(w, ws_wind_speed, 200);
  // The second drag overrides the first: the wave height dragged to 100 gives way to the one
  // coupled to a wind of 20.
  EXPECT_FLOAT_EQ(water.wave_height, coupled_wave_height(20));
  EXPECT_FLOAT_EQ(water.actual_wave_height, waves);
  drag(w, ws_clouds, 255);
  EXPECT_FLOAT_EQ(c.get_cover(), 1);
  EXPECT_EQ(c.puff_count, puffs);
  choose_line(w, "Rain");
  // Outside design mode a preset also sets the cover, 0.5 for hail with thunder in the next test.
  // Here it stays at the 1 dragged before, while the rain itself is switched on.
  EXPECT_FLOAT_EQ(c.get_cover(), 1);  // the preset leaves the cover alone
  EXPECT_FLOAT_EQ(g_scene.sky.drop_layer->get_intensity(), 1);
}

TEST_F(WeatherWindows, PresetsSetThePrecipitationAndTheRefreshFindsTheLine) {
  scene_proxie& world = g_scene_proxie;
  sky& s = g_scene.sky;
  world.cloud_base = 800;
  gui_window* w = open(weather_and_time_window_proc);
  choose_line(w, "Hail + Thunders");
  EXPECT_FLOAT_EQ(s.hail_layer->get_intensity(), 1);
  EXPECT_FLOAT_EQ(s.drop_layer->get_intensity(), 0);
  EXPECT_EQ(s.thunder, 1);
  EXPECT_FLOAT_EQ(world.fog_air, 5000);
  // The preset puts the fog altitude at the cloud base, which is why the test sets that to 800
  // beforehand.
  EXPECT_FLOAT_EQ(world.fog_alt, 800);
  EXPECT_NEAR(s.clouds->get_cover(), 0.5f, 1e-6f);
  EXPECT_STREQ(caption(w, ws_visibility), "Visibility 5000 m");
  choose_line(w, "Clear");
  EXPECT_FLOAT_EQ(s.hail_layer->get_intensity(), 0);
  EXPECT_EQ(s.thunder, 0);
  EXPECT_FLOAT_EQ(world.fog_air, 25000);
  EXPECT_FLOAT_EQ(s.clouds->get_cover(), 0);
  // Snow and hail both on: the refresh shows snow.
  s.snow_layer->set_intensity(1);
  s.hail_layer->set_intensity(1);
  w->send(gui_event::reshown);
  EXPECT_EQ(selected_line(w), "Snow");
}

TEST_F(WeatherWindows, SpinBoxesTakeWholeNumbersOnly) {
  scene_proxie& world = g_scene_proxie;
  world.date_value = encode_date_value(74, 5);  // 15 March 2010
  world.daylight_saving = 1;
  world.time_of_day = 10;
  gui_window* w = open(weather_and_time_window_proc);
  const gui_window* year = slot_window(w, weather_slots::year);
  const gui_window* hour = slot_window(w, weather_slots::hour);
  EXPECT_STREQ(spin_text(year), "2010");

  type_into(year, "2020");
  EXPECT_EQ(decode_date_value(world.date_value).year_index, 15);
  // The year changes and the day number stays. Day 74 is 15 March in a year of 365 days (31 + 28 +
  // 15). In the leap year 2020 it would be the 14th, yet the caption still says the 15th: the date
  // value counts no leap days.
  EXPECT_EQ(decode_date_value(world.date_value).day_of_year, 74);
  EXPECT_STREQ(caption(w, ws_date), "Date = 15 / 03 / 2020");

  // Text that is no whole number changes nothing; the box shows the year again.
  const float before = world.date_value;
  type_into(year, "20x");
  EXPECT_EQ(world.date_value, before);
  EXPECT_STREQ(spin_text(year), "2020");
  type_into(year, "99999");
  // Whole numbers out of range are clamped, not refused: 99999 becomes the year 2200, index 195,
  // and below an hour offset of -40 becomes -12.
  EXPECT_EQ(decode_date_value(world.date_value).year_index, 2200 - 2005);

  type_into(hour, "3");
  EXPECT_EQ(world.daylight_saving, 3);
  // The time moves by the change of the offset, not by the offset itself: from 1 to 3 is two
  // hours, so 10:00 becomes 12:00.
  EXPECT_FLOAT_EQ(world.time_of_day, 12);
  EXPECT_STREQ(caption(w, ws_time), "Time of Day 12:00");
  type_into(hour, "abc");
  EXPECT_EQ(world.daylight_saving, 3);
  EXPECT_STREQ(spin_text(hour), "3");
  type_into(hour, "-40");
  EXPECT_EQ(world.daylight_saving, -12);
}

TEST_F(WeatherWindows, TheHourOffsetKeepsTheTimeWithinTheDayAndMovesTheDate) {
  scene_proxie& world = g_scene_proxie;
  // The new time is the old one plus the change of offset, brought back into 0 to 24 with the date
  // moved along. From 1 to -12 is -13 hours: 1.5 becomes -11.5, then 12.5 on the day before. From
  // 0 to 14, 23 becomes 37, then 13 on the day after, which from day 365 is 1 January of the next
  // year. In the third case -0.5 becomes 23.5 on the last day of 2009. The fourth stays within its
  // day.
  const struct {
    float time_of_day;
    int day_of_year, year_index, offset_before;
    const char* typed;
    float time_after;
    const char *date, *time;
  } cases[] = {
      {1.5f, 74, 5, 1, "-12", 12.5f, "Date = 14 / 03 / 2010", "Time of Day 12:30"},
      {23, 365, 5, 0, "14", 13, "Date = 01 / 01 / 2011", "Time of Day 13:00"},
      {0.5f, 1, 5, 0, "-1", 23.5f, "Date = 31 / 12 / 2009", "Time of Day 23:30"},
      {10, 74, 5, 1, "3", 12, "Date = 15 / 03 / 2010", "Time of Day 12:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    world.date_value = encode_date_value(c.day_of_year, c.year_index);
    world.daylight_saving = c.offset_before;
    world.time_of_day = c.time_of_day;
    gui_window* w = open(weather_and_time_window_proc);
    // Recording starts once the window is open, so that the messages counted come from the typed
    // offset. Their exact number is left open: at least one must go out.
    record_messages(true);
    type_into(slot_window(w, weather_slots::hour), c.typed);
    EXPECT_EQ(world.daylight_saving, std::atoi(c.typed));
    EXPECT_FLOAT_EQ(world.time_of_day, c.time_after);
    EXPECT_STREQ(caption(w, ws_date), c.date);
    EXPECT_STREQ(caption(w, ws_time), c.time);
    EXPECT_GE(weather_messages(), 1);
    sent.clear();
  }
}

TEST_F(WeatherWindows, SetTimeToNowWrapsIntoTheDayAtTheCameraZone) {
  scene_proxie& world = g_scene_proxie;
  struct now_case {
    platform::civil_time utc;
    float east;
    float time_of_day;
    int day_of_year, year;
    const char* date, *time;
  };
  // The zone is the longitude divided by 15 and rounded: 30 gives 2, -100 gives -7. 10 June is day
  // 161, so 23:30 plus two hours is 25.5, or 1.5 on day 162, and 03:00 less seven hours is 20:00
  // on day 160. The third case crosses into 2027.
  const now_case cases[] = {
      {{2026, 6, 10, 23, 30, 0}, 30, 1.5f, 162, 2026, "Date = 11 / 06 / 2026", "Time of Day 01:30"},
      {{2026, 6, 10, 3, 0, 0}, -100, 20, 160, 2026, "Date = 09 / 06 / 2026", "Time of Day 20:00"},
      {{2026, 12, 31, 23, 30, 0}, 30, 1.5f, 1, 2027, "Date = 01 / 01 / 2027", "Time of Day 01:30"},
  };
  gui_window* w = open(weather_and_time_window_proc);
  for (const now_case& c : cases) {
    world.utc_clock = [&c] { return c.utc; };
    world.camera_east = c.east;
    // An offset of 1 shows that the button neither adds it nor resets it: if it were added, the
    // first case would read 2.5 instead of 1.5.
    world.daylight_saving = 1;
    click_text(w, "Set Time to Now");
    EXPECT_FLOAT_EQ(world.time_of_day, c.time_of_day);
    EXPECT_EQ(decode_date_value(world.date_value).day_of_year, c.day_of_year);
    EXPECT_EQ(decode_date_value(world.date_value).year_index + 2005, c.year);
    EXPECT_STREQ(caption(w, ws_date), c.date);
    EXPECT_STREQ(caption(w, ws_time), c.time);
    EXPECT_EQ(world.daylight_saving, 1);
  }
}

TEST_F(WeatherWindows, BoxesSetTheCloudLayerAndTheRealWeatherFlags) {
  g_app.show_cloud_layer = true;
  g_app.update_real_weather = false;
  gui_window* w = open(weather_and_time_window_proc);
  click_text(w, "Show Cloud Layer");
  EXPECT_FALSE(g_app.show_cloud_layer);
  click_text(w, "Update Real Weather");
  EXPECT_TRUE(g_app.update_real_weather);
  EXPECT_FALSE(g_app.show_cloud_layer);
}

TEST_F(WeatherWindows, TabsGoRoundByTheirRequests) {
  record_messages(true);
  gui_window* w = open(weather_and_time_window_proc);
  click_text(w, "Forecast");
  // A tab closes its own window and leaves a request number behind. The next window opens when the
  // root dispatches that request, so each click here is followed by dispatch_request.
  EXPECT_FALSE(w->open);
  EXPECT_EQ(weather_messages(), 1);
  EXPECT_EQ(g_draw_2d.g_gui_request, 19);
  root.dispatch_request();
  gui_window* f = child(forecast_weather_window_proc);
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->open);
  click_text(f, "Advanced");
  EXPECT_EQ(g_draw_2d.g_gui_request, 20);
  root.dispatch_request();
  gui_window* a = child(advanced_weather_window_proc);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->open);
  EXPECT_FALSE(f->open);
  click_text(a, "Weather");
  EXPECT_EQ(g_draw_2d.g_gui_request, 18);
  root.dispatch_request();
  EXPECT_TRUE(child(weather_and_time_window_proc)->open);
  EXPECT_EQ(weather_messages(), 1);  // only the Weather window tells the players
}

TEST_F(WeatherWindows, OnlyAConnectedSessionGetsOneMessageADrag) {
  gui_window* w = open(weather_and_time_window_proc);
  record_messages(false);
  drag(w, ws_wind_speed, 120);
  EXPECT_TRUE(sent.empty());
  record_messages(true);
  drag(w, ws_wind_speed, 150);
  // A drag is a press, a move and a release, yet a single message leaves. Recording anew has moved
  // the clock on by an interval, so the rate limit is not what holds back the first one.
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), 152u);
  EXPECT_EQ(net::header_type(platform::load_le32(sent[0].data())), net::weather);
  // Pins the message layout: 152 bytes in all, with the wind speed as a little-endian float at
  // byte 16. Thumb 150 is a speed of 15.
  EXPECT_NEAR(platform::load_le_float(sent[0].data() + 16), 15, 1e-3f);  // the wind speed
  // The other two windows tell nobody.
  sent.clear();
  gui_window* a = open(advanced_weather_window_proc);
  drag(a, as_current_speed, 100);
  gui_window* f = open(forecast_weather_window_proc);
  drag(f, ws_wind_speed, 100);
  EXPECT_TRUE(sent.empty());
}

// "Get Real Weather" against a weather service on the loopback interface: the frame goes on while
// the answer is on its way; the window refreshes and the players hear once it has been applied,
// or once the service has failed, which changes nothing.
class RealWeather : public WeatherWindows {
 protected:
  void SetUp() override {
    WeatherWindows::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_environment_ = w.read_environment;
    saved_timeouts_[0] = w.web_connect_timeout_ms, saved_timeouts_[1] = w.web_total_timeout_ms;
    // Whatever other variable is asked for gets `address`. It is read when the call comes, through
    // the captured fixture, so a test can start its server after SetUp and fill it in then.
    w.read_environment = [this](const char* name) {
      return std::string(name) == "QUELMAR_WEATHER_KEY" ? std::string("0123456789abcdef") : address;
    };
    w.local_clock = [] { return platform::civil_time{2026, 7, 1, 12, 0, 0}; };
  }
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    // A test may end with its request still pending. This call comes first, while the replaced
    // environment reader and the timeouts are still in place.
    g_scene.sky.finish_web_weather();
    w.read_environment = saved_environment_;
    w.web_connect_timeout_ms = saved_timeouts_[0], w.web_total_timeout_ms = saved_timeouts_[1];
    WeatherWindows::TearDown();
  }
  // Frames of the sky and the window until the answer has been taken.
  void frames_until_answered(gui_window* w) {
    // The limit of 2000 passes of 5 ms lets a request that gets no answer end the wait after
    // roughly ten seconds instead of hanging the run.
    for (int i = 0; i < 2000 && g_scene.sky.web_weather_pending(); ++i) {
      g_scene.sky.poll_web_weather();
      w->tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more tick lets the window notice the answer even when nothing was pending and the loop
    // made no pass.
    w->tick();
  }
  std::string address;

 private:
  std::function<std::string(const char*)> saved_environment_;
  long saved_timeouts_[2] = {};
};

TEST_F(RealWeather, TheAnswerIsAppliedThenShownAndSent) {
  no_proxy_for_loopback direct;
  // The comma before the last brace is not strict JSON. The test expects the wind to be read from
  // such an answer all the same.
  const std::string body = "{\"wind\":{\"speed\":10,\"deg\":0},}";
  loopback_server server("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body);
  address = server.address();
  g_scene_proxie.set_wind(3, 0);
  gui_window* w = open(weather_and_time_window_proc);
  record_messages(true);
  click_text(w, "Get Real Weather");
  // The answer is taken when the sky is polled, which has not happened yet, so this check does not
  // depend on how fast the server replies.
  EXPECT_TRUE(sent.empty()) << "nothing is sent before the answer";
  frames_until_answered(w);
  EXPECT_FLOAT_EQ(g_scene_proxie.wind_speed, 10);
  EXPECT_STREQ(caption(w, ws_wind_speed), "Wind Speed 19 kt");
  EXPECT_EQ(weather_messages(), 1);
}

TEST_F(RealWeather, AFailedRequestChangesNothingAndStillTellsThePlayers) {
  no_proxy_for_loopback direct;
  loopback_server server("", true);
  address = server.address();
  // Short timeouts make the failure arrive well within the ten seconds that frames_until_answered
  // waits.
  g_scene_proxie.web_connect_timeout_ms = g_scene_proxie.web_total_timeout_ms = 300;
  g_scene_proxie.set_wind(3, 0);
  gui_window* w = open(weather_and_time_window_proc);
  record_messages(true);
  click_text(w, "Get Real Weather");
  frames_until_answered(w);
  EXPECT_FLOAT_EQ(g_scene_proxie.wind_speed, 3);
  EXPECT_EQ(weather_messages(), 1);
  EXPECT_NE(g_app.log_text.find("No real weather: the weather service did not answer"), std::string::npos);
}

// ---------------------------------------------------------------- Advanced

TEST_F(WeatherWindows, AdvancedShowsAndSetsTheCurrentGustsAndTide) {
  scene_proxie& world = g_scene_proxie;
  g_app.use_buffet = false;  // the box turns them on
  world.current_x = 0, world.current_z = 2;  // toward north
  world.tide_amp = 2;
  gui_window* a = open(advanced_weather_window_proc);
  EXPECT_STREQ(caption(a, as_current_from), "Current From 180");
  EXPECT_FLOAT_EQ(slider(a, as_tide_amplitude)->slider_value(), 50);
  // Without flow there is no direction to compute, and the window treats it as northward. That is
  // why the speed drag below produces a current along z alone.
  world.current_x = world.current_z = 0;  // still water reads the same
  a->send(gui_event::reshown);
  EXPECT_STREQ(caption(a, as_current_from), "Current From 180");
  EXPECT_STREQ(caption(a, as_current_speed), "Current Speed 0.0 kt");

  drag(a, as_current_speed, 50);
  EXPECT_NEAR(world.current_z, 2, 1e-4f);  // it keeps flowing north
  // The slider gives the direction the current comes from, in degrees: 63.75 of 255 is 90, the
  // east, so the water flows toward negative x.
  drag(a, as_current_from, 63.75f);        // from the east: flowing west
  EXPECT_NEAR(world.current_x, -2, 1e-3f);
  EXPECT_NEAR(world.current_z, 0, 1e-3f);
  drag(a, as_gust_size, 9);
  EXPECT_FLOAT_EQ(world.buffet_cell_size, 1);
  drag(a, as_vertical_speed, 100);
  EXPECT_NEAR(world.buffet_scale_y, 4, 1e-4f);

  click_text(a, "Wind Buffets");
  EXPECT_TRUE(g_app.use_buffet);
}

TEST_F(WeatherWindows, MeanLevelMovesInStepsFromItsBase) {
  scene_proxie& world = g_scene_proxie;
  gui_window* a = open(advanced_weather_window_proc);
  // The slider's base is the level where it was last let go, by whichever test did that: let go
  // in the middle, it makes its base the level.
  drag(a, as_mean_level, 127.5f);
  const float start = world.tide_alt;
  drag(a, as_mean_level, 255);
  // The middle of the slider, 127.5, means no change, and a unit is 0.1 m: the right end adds
  // 127.5 * 0.1 = 12.75. The release makes that level the new base, so the second drag adds the
  // same again, 25.5 in total.
  EXPECT_NEAR(world.tide_alt, start + 12.75f, 1e-3f);
  EXPECT_FLOAT_EQ(slider(a, as_mean_level)->slider_value(), 127.5f);  // centred again on release
  drag(a, as_mean_level, 255);
  EXPECT_NEAR(world.tide_alt, start + 25.5f, 1e-3f);
  // TearDown restores the level but not the slider's base, which outlives the test. Letting go in
  // the middle at the old level brings the base back to it too.
  world.tide_alt = start;
  a->send(gui_event::reshown);
  drag(a, as_mean_level, 127.5f);
}

TEST_F(WeatherWindows, WithoutDynamicTideTheActualLevelIsTheMean) {
  scene_proxie& world = g_scene_proxie;
  g_app.use_tide = true;
  world.tide_amp = 2;
  world.tide_alt = 1;
  gui_window* a = open(advanced_weather_window_proc);
  click_text(a, "Dynamic Tide");
  EXPECT_FALSE(g_app.use_tide);
  // The levels are compared after one sky update and one window tick, not straight after the
  // click. 1 m then reads as 3.3 ft for the mean and for the actual level.
  g_scene.sky.update_colors();
  a->tick();
  EXPECT_FLOAT_EQ(world.water_level, world.tide_alt);
  EXPECT_STREQ(caption(a, as_mean_level), "Mean Water Level 3.3 (Act 3.3) ft");
}

// ---------------------------------------------------------------- Forecast

TEST_F(WeatherWindows, ForecastEditsTheRecordOnly) {
  scene_proxie& world = g_scene_proxie;
  world.weather_target.cloud_base = 700;
  const float wind = world.wind_speed;
  gui_window* f = open(forecast_weather_window_proc);
  choose_line(f, "Hail + Thunders");
  EXPECT_FLOAT_EQ(world.weather_target.weather_class, 7.5f);
  EXPECT_FLOAT_EQ(world.weather_target.fog_alt, 700);
  f->send(gui_event::reshown);
  EXPECT_EQ(selected_line(f), "Hail + Thunders");
  // The record holds the weather as a number, and a band of numbers belongs to one line: 7.5 is
  // written for hail with thunder, while 7.0 reads back as plain hail.
  world.weather_target.weather_class = 7.0f;
  f->send(gui_event::reshown);
  EXPECT_EQ(selected_line(f), "Hail");

  drag(f, ws_wind_speed, 200);
  EXPECT_NEAR(world.weather_target.wind_speed, 20, 1e-3f);
  // The forecast couples the sea to the wind as the live window does: a wind of 20 gives waves of
  // 5, which the wave slider shows at 20 per metre, thumb 100. The live wind must not move.
  EXPECT_NEAR(world.weather_target.wave_height, 5, 1e-3f);
  EXPECT_NEAR(slider(f, ws_wave_height)->slider_value(), 100, 1e-2f);
  EXPECT_EQ(world.wind_speed, wind);

  click_text(f, "Enable forecast");
  EXPECT_TRUE(g_app.use_forecast);
}

TEST_F(WeatherWindows, GenerateDrawsAForecastSixHoursAhead) {
  scene_proxie& world = g_scene_proxie;
  world.time_of_day = 21;
  // The tick seeds the generator, so it must equal the first argument of draw_forecast below, as
  // the time of day must equal the second. Six hours after 21:00 wraps to 3:00.
  world.now_ms = 4242;
  gui_window* f = open(forecast_weather_window_proc);
  click_text(f, "Generate Forecast");
  // Every draw in its place: the generator seeded with the tick, then one value after another.
  forecast_draws want = draw_forecast(4242, 21);
  expect_forecast(world.weather_target, want.target);
  // Comparing the next number of both generators shows that they stand at the same place. This
  // call draws one itself, so nothing else may draw between the button and this line.
  EXPECT_EQ(rand15(), want.after.next());  // no draw more, none fewer
  const float speed = want.target.wind_speed;
  EXPECT_FLOAT_EQ(world.weather_target.time_of_day, 3);
  EXPECT_STREQ(caption(f, ws_forecast_time), "Time of Day 03:00");
  EXPECT_EQ(caption(f, ws_wind_speed), slider_caption(weather_map(ws_wind_speed), speed));
}

// ---------------------------------------------------------------- the situation's weather page

class WeatherPage : public WeatherWindows {
 protected:
  gui_window* open_page(float x0, float y0, float x1, float y1) {
    // The rectangle has to be in the situation before the page opens, since the page lays itself
    // out from it. An existing page is sent the open event, so it is built again with the new
    // rectangle.
    float* r = g_situation.map_rect;
    r[0] = x0, r[1] = y0, r[2] = x1, r[3] = y1;
    // The test root hosts it as a situation window does: built again on each opening.
    if (gui_window* p = child(situation_weather_window_proc)) {
      p->send(gui_event::open);
      return p;
    }
    root.open_child(situation_weather_window_proc, 0);
    return child(situation_weather_window_proc);
  }
};

TEST_F(WeatherPage, PresetsAndSlidersWriteTheSituation) {
  situation& s = g_situation;
  s.cloud_base = 900;
  s.wind_speed = 3;
  s.wave_height = 2;
  gui_window* p = open_page(-0.68f, -0.66f, -0.18f, 0.12f);
  ASSERT_NE(p, nullptr);
  choose_line(p, "Rain + Thunders");
  // The situation keeps precipitation as levels, 1024 for rain switched on, where the live layer
  // takes an intensity of 1.
  EXPECT_EQ(s.rain_level, 1024);
  EXPECT_EQ(s.hail_level, 0);
  EXPECT_EQ(s.snow_level, 0);
  EXPECT_EQ(s.thunder_level, 1);
  EXPECT_FLOAT_EQ(s.fog_air, 5000);
  EXPECT_FLOAT_EQ(s.low_clouds, 0.5f);
  EXPECT_FLOAT_EQ(s.fog_alt, 900);
  p->send(gui_event::reshown);
  EXPECT_EQ(selected_line(p), "Rain + Thunders");

  drag(p, ws_wind_speed, 100);
  EXPECT_NEAR(s.wind_speed, 10, 1e-3f);
  // A wind of 10 would couple to waves of 1.25, so the starting height of 2 shows that nothing was
  // coupled.
  EXPECT_FLOAT_EQ(s.wave_height, 2);  // the page does not couple the sea to the wind
  drag(p, ws_forecast_time, 255);
  EXPECT_NEAR(s.time_of_day, 255 * 0.09412f, 1e-3f);
}

TEST_F(WeatherPage, TheLineFollowsCoverAndVisibility) {
  situation& s = g_situation;
  s.rain_level = s.hail_level = s.snow_level = 0;
  s.thunder_level = 0;
  struct line_case {
    float cover, visibility;
    const char* line;
  };
  // Without precipitation, a cover of 0 gives Clear. With some cover the visibility decides: 20000
  // is Scattered, and 14999 lies just under the limit of 15000 and is Cloudy. The page is opened
  // anew in each pass to read the changed record.
  for (const line_case& c : {line_case{0, 20000, "Clear"}, line_case{0.2f, 20000, "Scattered"},
                             line_case{0.2f, 14999, "Cloudy"}}) {
    s.low_clouds = c.cover;
    s.fog_air = c.visibility;
    gui_window* p = open_page(-0.68f, -0.66f, -0.18f, 0.12f);
    EXPECT_EQ(selected_line(p), c.line) << c.cover << " " << c.visibility;
  }
}

TEST_F(WeatherPage, ARectangleTwiceAsWideDoublesEveryDistanceAcross) {
  // Collects the left edges of the page's rects, then of its child windows, measured from the
  // rectangle's own left side. The numbers are copied out because the second opening rebuilds the
  // same page. An element 0.1 in from the left at width 0.5 must stand 0.2 in at width 1.
  const auto lefts = [&](float x0, float x1) {
    gui_window* p = open_page(x0, -0.66f, x1, 0.12f);
    std::vector<float> xs;
    for (int i = 1; i <= p->rect_count; ++i) xs.push_back(p->rect_at(i)->x1 - x0);
    for (int i = 1; i <= p->child_count; ++i) xs.push_back(p->child_at(i)->frame_corners[0] - x0);
    return xs;
  };
  const std::vector<float> narrow = lefts(-0.5f, 0.0f), wide = lefts(-0.5f, 0.5f);
  ASSERT_EQ(narrow.size(), wide.size());
  for (std::size_t i = 0; i < narrow.size(); ++i) EXPECT_NEAR(wide[i], 2 * narrow[i], 1e-4f) << i;
}

TEST_F(WeatherPage, SetTimeToNowLeavesTheLiveClockAlone) {
  scene_proxie& world = g_scene_proxie;
  world.time_of_day = 7;
  world.date_value = 100;
  world.local_clock = [] { return platform::civil_time{2026, 3, 2, 14, 45, 0}; };
  gui_window* p = open_page(-0.68f, -0.66f, -0.18f, 0.12f);
  click_text(p, "Set Time to Now");
  EXPECT_FLOAT_EQ(g_situation.time_of_day, 14.75f);
  // The situation's date is kept in time_offset, in the same encoding as the live date value: 2
  // March is day 61 (31 + 28 + 2), and 2026 is index 21.
  EXPECT_EQ(decode_date_value(g_situation.time_offset).day_of_year, 61);
  EXPECT_EQ(decode_date_value(g_situation.time_offset).year_index, 21);
  EXPECT_STREQ(caption(p, ws_date), "Date = 02 / 03 / 2026");
  EXPECT_STREQ(caption(p, ws_forecast_time), "Time of Day 14:45");
  EXPECT_EQ(world.time_of_day, 7);
  EXPECT_EQ(world.date_value, 100);
}

}  // namespace weather_windows_test
