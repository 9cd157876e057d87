// The three tabbed weather windows (Weather and Time, Forecast, Advanced; requests 18, 19 and
// 20 switch between them) and the situation's weather page, which a situation window hosts over
// g_situation.map_rect.
#pragma once

class gui_window;

void weather_and_time_window_proc(gui_window* w, int event);
void advanced_weather_window_proc(gui_window* w, int event);
void forecast_weather_window_proc(gui_window* w, int event);
void situation_weather_window_proc(gui_window* w, int event);

// The control slots the windows keep their labels and children in (gui_window::slots): the
// label of slider i at i, the slider at slider_slot + i; i is a weather_slider or, in the
// Advanced window, an advanced_slider.
namespace weather_slots {
constexpr int slider_slot = 16;
constexpr int list = 40, year = 41, hour = 42, cloud_layer_box = 43, real_weather_box = 44, first_switch = 45,
              second_switch = 46;
}  // namespace weather_slots
