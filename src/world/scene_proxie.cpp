#include "world/scene_proxie.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/random.h"
#include "app/d3d_app.h"
#include "world/date_value.h"
#include "world/frame_passes.h"

scene_proxie::scene_proxie() {
  for (auto& row : buffet_vectors)
    for (auto& v : row) {
      v.z = 1.0f - 2.0f * static_cast<float>(rand15()) / 32767.0f;
      v.y = 1.0f - 2.0f * static_cast<float>(rand15()) / 32767.0f;
      v.x = 1.0f - 2.0f * static_cast<float>(rand15()) / 32767.0f;
    }
  for (int i = 0; i < 4; ++i) shadow_view_projection[i] = shadow_view[i] = mat4::identity();

  sun_light.type = gfx::light_type::directional;
  sun_light.diffuse = {0.5f, 0.5f, 0.5f, 0};
  sun_light.specular = {1, 1, 1, 0};
  sun_light.ambient = {0.5f, 0.5f, 0.5f, 0};
  sun_light.direction = {0.577f, -0.577f, 0.577f};
  sun_light.range = 1000;
  white_material.diffuse = white_material.ambient = {1, 1, 1, 1};
  glass_material.diffuse = glass_material.ambient = {1, 1, 1, 0.1f};
  bright_material.diffuse = bright_material.ambient = {1, 1, 1, 1};
  install_height_map_queries();
}

void scene_proxie::set_date_from_clock() {
  if (!local_clock) return;
  const platform::civil_time t = local_clock();
  set_date_from_clock(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

void scene_proxie::set_date_from_clock(int year, int month, int day, int hour, int minute, int second) {
  time_of_day = static_cast<float>(hour) + static_cast<float>(minute) / 60.0f + static_cast<float>(second) / 3600.0f;
  date_value = encode_date_value(day_of_year_of(month, day), year - 2005);
}

void scene_proxie::update_clock() {
  now_ms = clock_source();
  const bool backwards = now_ms < last_tick;
  if (backwards) {
    g_app.log_message("Timer has looped, restart the program to avoid errors.");
    platform::post_quit_message(0);
  }
  float elapsed = static_cast<float>(static_cast<std::int64_t>(now_ms) - last_tick);
  last_tick = now_ms;

  frame_ms = 0.9f * frame_ms + 0.1f * elapsed;
  // The average is not clamped, but after a backwards tick it can reach zero or below: the
  // frame rate then reads 0 instead of dividing by it.
  if (frame_ms > 0) {
    // Rounded: cut off, 16.9 frames a second read 16 beside the 17 that the display presents.
    float rate = 1000.0f / frame_ms;
    fps = rate < 1e9f ? static_cast<int>(rate + 0.5f) : 1000000000;
  } else {
    fps = 0;
  }

  elapsed = std::clamp(elapsed, 1.0f, 100.0f);
  frame_seconds = 0.9f * frame_seconds + 0.1f * elapsed / 1000.0f;
  const clock_step step = clock_step_of(frame_seconds, sim_rate, fps, g_app.max_step);
  sim_seconds = step.sim_seconds;
  sub_steps = step.sub_steps;
  sub_step_seconds = step.sub_step_seconds;
  ++frame_count;

  // A backwards tick restarts the hold, or the time of day would stand still until the tick
  // came back to where it was.
  if (!time_hold_set_ || backwards) {
    time_hold_ = now_ms;
    time_hold_set_ = true;
  }
  if (now_ms - time_hold_ > 1000) {
    time_of_day += sim_rate * static_cast<float>(now_ms - time_hold_) / 3600000.0f;
    time_hold_ = now_ms;
    // A long stall at a high rate can pass midnight more than once.
    while (time_of_day >= 24.0f) {
      time_of_day -= 24.0f;
      date_value += 0.06575342f;
    }
  }

  if (night != cube_night_) {
    if (reload_reflection_cube) reload_reflection_cube(night);
    cube_night_ = night;
  }
}

int scene_proxie::push_message(std::string_view text) {
  const std::string_view line = text.substr(0, message_width - 1);
  std::string shown(line);
  if (message_count > 0 && newest_repeats > 0 && line == newest_message) {
    // The count goes on the line; a line too long for it gives way at its end.
    const std::string count = " (x" + std::to_string(++newest_repeats) + ")";
    shown = std::string(line.substr(0, message_width - 1 - count.size())) + count;
  } else {
    std::memmove(message_log[1], message_log[0], (message_lines - 1) * message_width);
    newest_message = line;
    newest_repeats = 1;
    ++message_count;
  }
  std::memcpy(message_log[0], shown.data(), shown.size());
  std::memset(message_log[0] + shown.size(), 0, message_width - shown.size());
  return message_count;
}

void scene_proxie::clear_messages() {
  std::memset(message_log, 0, sizeof message_log);
  message_count = 0;
  newest_message.clear();
  newest_repeats = 0;
}

bool scene_proxie::reset_device() {
  if (scene_lost_device) scene_lost_device();
  bool ok = g_app.device && g_app.check_result(g_app.device->reset(g_app.present_params), __FILE__, __LINE__);
  if (!ok) {
    g_app.idle = true;
    platform::post_quit_message(0);
    return false;
  }
  if (scene_reset_device) scene_reset_device();
  return true;
}

void scene_proxie::loading_message(const char* format, ...) {
  char text[120];
  std::va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format ? format : "", args);
  va_end(args);
  if (n < 0) text[0] = 0;
  loading_text = text;
  status_text = loading_text;
  if (paint_loading) paint_loading(loading_text.c_str());
}

