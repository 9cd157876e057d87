// The settings file "qmr.ini": one number and a bracketed key a line, then the input lists.
// The options live in the objects that use them; this file only carries them between runs.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/input_manager.h"
#include "app/sound_manager.h"
#include "app/speech.h"
#include "gui/draw_2d.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/window.h"
#include "scene/scene.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// Picks how a value is read, stored and written. The first three kinds name the accessor a row
// fills in; wide_fov has no accessor, because its on/off value stands for a camera angle and goes
// through the camera's own setter.
enum class form { flag, integer, number, wide_fov };

// Where a key's value lives in the running program.
using flag_ref = bool& (*)(scene&);
using int_ref = int& (*)(scene&);
using float_ref = float& (*)(scene&);

// One row of the table below. The kind decides which accessor is set; the others stay null, so
// code must switch on the kind before it calls one. The accessors take the scene as an argument
// because the table is built before there is a scene to point into.
struct setting {
  const char* key;
  form kind;
  flag_ref flag = nullptr;
  int_ref integer = nullptr;
  float_ref number = nullptr;
  bool early = false;        // also taken by the early read
  bool blank_after = false;  // the writer leaves an empty line after it
  // What the value may be (numbers and integers): one outside is held to the nearest bound.
  float low = -std::numeric_limits<float>::max(), high = std::numeric_limits<float>::max();
};

// The key text is made from the macro's first argument, so renaming that argument changes the file
// format, while the expression after it can change freely. The lambdas capture nothing, which is
// what lets them convert to plain function pointers.
#define FLAG(k, expr) setting{"[" #k "]", form::flag, [](scene& s) -> bool& { (void)s; return expr; }}
#define INT(k, expr) setting{"[" #k "]", form::integer, nullptr, [](scene& s) -> int& { (void)s; return expr; }}
#define NUM(k, expr) \
  setting{"[" #k "]", form::number, nullptr, nullptr, [](scene& s) -> float& { (void)s; return expr; }}

// This and the next two helpers take a row by value and return the changed copy, so they can be
// nested in any order around a row of the constant table.
setting early(setting s) {
  s.early = true;
  return s;
}
setting blank(setting s) {
  s.blank_after = true;
  return s;
}
// The bounds are inclusive and matter for integers and numbers; apply does not look at them for a
// flag.
setting within(setting s, float low, float high) {
  s.low = low;
  s.high = high;
  return s;
}

// In file order; the readers try them in this order too.
const setting settings[] = {
    early(within(INT(window_mode, g_app.window_mode), 0, 2)),
    early(INT(window_width, g_app.window_width)),
    blank(early(INT(window_height, g_app.window_height))),
    early(FLAG(music_on, g_sound_manager.music_on)),
    early(FLAG(speech_on, g_speech.speech_on)),
    blank(early(FLAG(sound_on, g_sound_manager.sound_on))),
    FLAG(use_joystick, g_app.use_joystick),
    blank(within(NUM(dead_zone, g_input_manager.dead_zone), 0, 1)),
    within(INT(volume_wind, g_sound_manager.volume_wind), -10000, 0),
    within(INT(volume_wave, g_sound_manager.volume_wave), -10000, 0),
    within(INT(volume_engine, g_sound_manager.volume_engine), -10000, 0),
    within(INT(volume_sounds, g_sound_manager.volume_sounds), -10000, 0),
    blank(within(INT(volume_music, g_sound_manager.volume_music), 0, 1000)),
    within(INT(sleep_time, g_app.sleep_time), 0, 1000),
    within(INT(replay_time, g_app.replay_time), 10, 60000),
    within(INT(color_scheme, g_app.color_scheme), 0, 7),
    within(NUM(transparency, g_draw_2d.alpha_limit), 0, 255),
    blank(within(NUM(dampening, g_scene_proxie.dampening), 0, 1)),
    FLAG(use_refmap, s.terrain.use_refmap),
    FLAG(use_refrac, s.terrain.use_refrac),
    FLAG(use_waves, s.terrain.use_waves),
    FLAG(use_tiles, s.terrain.grid_mode),
    FLAG(use_displacement, s.terrain.wake_displacement),
    blank(FLAG(use_objects_in_ref, s.terrain.use_objects_in_ref)),
    FLAG(use_vertical_sync, g_app.use_vertical_sync),
    FLAG(use_anti_aliasing, g_app.use_anti_aliasing),
    FLAG(use_caustics, g_app.use_caustics),
    FLAG(use_offset, g_app.use_offset),
    FLAG(use_arrays, g_app.use_arrays),
    FLAG(use_plants, g_app.use_plants),
    FLAG(use_shadow, g_app.use_shadow),
    FLAG(use_curvature, g_app.use_curvature),
    FLAG(use_verbose, g_app.use_verbose),
    FLAG(use_console, g_app.use_console),
    FLAG(see_controls, g_app.see_controls),
    FLAG(hide_mouse, g_app.hide_mouse),
    FLAG(use_info, g_app.use_info),
    FLAG(use_buffet, g_app.use_buffet),
    FLAG(use_simple_mesh, g_app.use_simple_mesh),
    FLAG(use_double_sided, g_app.use_double_sided),
    FLAG(limited_ammo, g_app.limited_ammo),
    FLAG(collision_horn, g_app.collision_horn),
    FLAG(check_collision, g_app.check_collision),
    FLAG(check_limits, g_app.check_limits),
    FLAG(loop_waypoints, g_app.loop_waypoints),
    FLAG(hide_water, g_app.hide_water),
    FLAG(see_panel_outside, g_app.see_panel_outside),
    FLAG(pass_under_bridge, g_app.pass_under_bridge),
    FLAG(controls_autozero, g_app.controls_autozero),
    FLAG(resume_realtime, g_app.resume_realtime),
    FLAG(wave_reduction, g_app.wave_reduction),
    FLAG(auto_save, g_app.auto_save),
    FLAG(see_labels, g_app.see_labels),
    FLAG(see_tips, g_app.see_tips),
    FLAG(see_waypoints, g_app.see_waypoints),
    FLAG(check_the_news, g_app.check_the_news),
    setting{"[wide_fov]", form::wide_fov},
    FLAG(real_effects, g_app.real_effects),
    FLAG(use_3d_arrays, g_app.use_3d_arrays),
    FLAG(use_tide, g_app.use_tide),
    FLAG(use_dense, g_app.use_dense),
    FLAG(use_forecast, g_app.use_forecast),
    blank(FLAG(full_color, g_app.full_color)),
    within(INT(num_anchors, s.num_anchors), 0, scene::max_anchors_per_side),
    blank(within(NUM(size_anchor, s.size_anchor), 1, 100000)),
    within(NUM(max_objects_alt, g_scene_proxie.max_objects_alt), 0, 100000),
    within(NUM(max_objects_dist, g_scene_proxie.max_objects_dist), 0, 1000000),
    within(NUM(array_complexity, g_scene_proxie.array_complexity), 0, 1),
    within(NUM(shadow_alt, g_scene_proxie.shadow_alt), 0, 100000),
    blank(within(NUM(dense_alt, g_scene_proxie.dense_alt), 0, 100000)),
    within(NUM(buffet_cell_size, g_scene_proxie.buffet_cell_size), 0.1f, 1000),
    within(NUM(buffet_scale_x, g_scene_proxie.buffet_scale_x), 0, 150),
    blank(within(NUM(buffet_scale_y, g_scene_proxie.buffet_scale_y), 0, 150)),
    within(NUM(min_array_size, s.terrain.min_array_size), 1, 100000),
    within(INT(max_array_num, s.terrain.max_array_num), 0, 1000000),
    blank(FLAG(array_is_dry, s.terrain.array_is_dry)),
    FLAG(use_scenery_scan, g_app.use_scenery_scan),
    FLAG(always_in_view, g_app.always_in_view),
    FLAG(use_tile_objects, g_app.use_tile_objects),
    blank(FLAG(show_cloud_layer, g_app.show_cloud_layer)),
    FLAG(use_external_camera, g_app.use_external_camera),
    FLAG(use_external_map, g_app.use_external_map),
    FLAG(use_external_radar, g_app.use_external_radar),
    blank(FLAG(use_external_horiz, g_app.use_external_horiz)),
    FLAG(use_nmea_out, g_app.use_nmea_out),
    within(INT(nmea_port, g_app.nmea_port), 1, 65535),
    blank(within(INT(nmea_flags, g_app.nmea_flags), 0, 127)),
};
// Adding or removing a row stops the build until this count is changed too. The first three rows
// must also stay the window keys, in this order, since settings_text fills them by position.
static_assert(std::size(settings) == 87);

#undef FLAG
#undef INT
#undef NUM

// The number a line starts with, as a "%f" scan takes it (blanks skipped, sign, fraction,
// exponent, "inf" and "nan"), in the C locale whatever the process's locale is.
bool leading_number(std::string_view line, double& out) {
  // Text after the number is ignored, so "0.5", a tab and "[dead_zone]" give 0.5. A line that
  // starts with its key gives no number at all.
  std::size_t p = 0;
  while (p < line.size() && std::isspace(static_cast<unsigned char>(line[p]))) ++p;
  bool negative = false;
  // The sign is taken here because from_chars does not accept a leading plus.
  if (p < line.size() && (line[p] == '+' || line[p] == '-')) negative = line[p++] == '-';
  // from_chars would take a minus of its own, so without this test "--5" would be read as 5.
  if (p < line.size() && (line[p] == '+' || line[p] == '-')) return false;
  double v = 0;
  // Out of a double's range counts as no number.
  auto r = std::from_chars(line.data() + p, line.data() + line.size(), v, std::chars_format::general);
  // On failure out is left untouched.
  if (r.ec != std::errc()) return false;
  out = negative ? -v : v;
  return true;
}

// Integers pass through a float and are truncated toward zero; kept within int's reach.
bool to_integer(double v, int& out) {
  // A NaN or an infinity has no integer to become, and casting one to int is undefined.
  if (!std::isfinite(v)) return false;
  constexpr double reach = 2147483520.0;  // the largest float below 2^31
  // The clamp comes before the cast because 2147483647 rounds up to 2^31 as a float, which no int
  // can hold. So 3000000000 gives 2147483520, and -2.7 gives -2. Passing through a float also
  // rounds whole numbers above 2^24: 16777217 becomes 16777216.
  out = static_cast<int>(std::trunc(static_cast<float>(std::clamp(v, -reach, reach))));
  return true;
}

bool to_number(double v, float& out) {
  // A finite double such as 1e39 is refused here, as it would not fit a float. The integer path
  // clamps such a value instead.
  if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max()) return false;
  out = static_cast<float>(v);
  return true;
}

// Row counts of the list sections; a count that is no count reads no rows.
int to_count(double v) {
  // Written as a negated comparison so that a NaN, which fails every comparison, also gives 0.
  if (!(v > 0)) return 0;
  // The cap keeps the cast in range, even for infinity. A fraction is dropped: 2.9 gives 2 rows,
  // 0.5 gives none.
  return static_cast<int>(std::min(v, 1000000.0));
}

// Stores one value through the row's accessor. A value that is no number is logged and leaves the
// setting as it was; flags take anything, and whatever is not zero turns them on.
void apply(const setting& k, double v, scene& s, const char* file) {
  switch (k.kind) {
    case form::flag:
      k.flag(s) = v != 0;  // a NaN counts as on
      break;
    case form::wide_fov:
      s.main_camera.set_wide_fov(v != 0);
      break;
    case form::integer: {
      if (!std::isfinite(v)) {
        g_app.log_message("%s: %s is not a number; it keeps its value", file, k.key);
        break;
      }
      // Narrowing a double beyond float's range is undefined, so it is clamped first. Rows without
      // bounds of their own rely on this and on the clamp in to_integer.
      float held = static_cast<float>(std::clamp(v, -double{std::numeric_limits<float>::max()},
                                                 double{std::numeric_limits<float>::max()}));
      // The range is applied before the fraction is dropped, so for [nmea_port] a value of 0.5 is
      // first raised to 1 and does not end up as 0.
      hold_to_range(held, value_range{k.key, k.low, k.high}, file, 0);
      int i = 0;
      to_integer(held, i);
      k.integer(s) = i;
      break;
    }
    case form::number: {
      float f = 0;
      if (!to_number(v, f)) {
        g_app.log_message("%s: %s is not a number; it keeps its value", file, k.key);
        break;
      }
      hold_to_range(f, value_range{k.key, k.low, k.high}, file, 0);
      k.number(s) = f;
      break;
    }
  }
}

// "%g": six significant digits, C locale.
std::string general(float v) {
  char buf[32];
  // The result is not checked because six digits, a sign and an exponent always fit in 32
  // characters. The float 0.1 is written as "0.1" and not with its stray double digits, and
  // 1000000 becomes "1e+06", which leading_number reads back.
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

constexpr int max_lines = 1024;

}  // namespace

// Each line is matched against the table and stored at once, so when a key appears twice the later
// line wins. With full false, rows not marked early and the input lists are passed over.
void scene::apply_settings_text(const std::string& text, bool full) {
  text_cursor in(text);
  // Declared outside the loop because read_input_blocks must remember it from one line to the
  // next.
  bool joystick_blocks = false;  // opened only by a [joysticks_num] list that matches
  std::string line;
  // The limit counts the lines this loop reads, skipped ones included.
  for (int n = 0; n < max_lines && in.read_line(line); ++n) {
    if (in.last_line_cut()) {
      // Taking its first part could store a value the line never meant; later lines still count.
      g_app.log_message("%s: skipped a line of more than 255 characters", settings_file.c_str());
      continue;
    }
    double v = 0;
    // A key without its own number has no value to take.
    if (!leading_number(line, v)) continue;
    for (const setting& k : settings) {
      if (!full && !k.early) continue;
      // The brackets are part of the search, so a key cannot match inside a longer one. The loop
      // does not stop at a match: a line naming two keys gives its number to both.
      if (line.find(k.key) != std::string::npos) apply(k, v, *this, settings_file.c_str());
    }
    // It gets the cursor itself, so the rows that follow a list's count line can be read there
    // without passing through the table.
    if (full) g_input_manager.read_input_blocks(line, to_count(v), in, joystick_blocks);
  }
  // Done after the last line, because mode, width and height arrive on separate lines and can only
  // be fitted together.
  g_app.fit_window_size_to_display();
}

// False when the file is not found or the bounded read fails. Both callers then apply nothing, and
// the settings keep the values they already have.
bool scene::read_settings_file(std::string& text) const {
  const auto native = platform::find_path(settings_file);
  return native && read_file_bounded(*native, file_limits::settings, text);
}

void scene::read_early_settings() {
  std::string text;
  if (read_settings_file(text)) apply_settings_text(text, false);
}

void scene::read_settings() {
  std::string text;
  if (read_settings_file(text)) apply_settings_text(text, true);
}

// Hands out pointers to the live values, so a write through one takes effect directly, without the
// range check and messages of apply. They are good only while the scene and the program's global
// objects exist.
std::vector<scene::setting_place> scene::setting_places() {
  std::vector<setting_place> out;
  for (const setting& k : settings) {
    setting_place& p = out.emplace_back(setting_place{k.key});
    switch (k.kind) {
      case form::flag: p.flag = &k.flag(*this); break;
      // This is the camera's angle itself, not the 0 or 1 that the file holds.
      case form::wide_fov: p.number = &main_camera.fov_value; break;
      case form::integer: p.integer = &k.integer(*this); break;
      case form::number: p.number = &k.number(*this); break;
    }
  }
  return out;
}

// The base field of view: zooming in does not make a wide view normal.
bool scene::is_wide_fov() const { return main_camera.fov_value > 0.8f; }

// Builds the whole file in table order, in the form apply_settings_text reads. Values come from
// the running program, so what the read held to a range is written back as held.
std::string scene::settings_text() const {
  scene& s = const_cast<scene&>(*this);  // the value table hands out references; nothing changes
  std::string out;
  // The value must come first, since leading_number looks for it at the start of the line.
  auto put = [&out](const std::string& value, const char* key) {
    out += value;
    out += '\t';
    out += key;
    out += "\r\n";
  };
  // The window keys: the mode the device runs in and the window's outer size (the kept size
  // while it runs full screen).
  int width = g_app.window_width, height = g_app.window_height;
  if (g_app.windowed) {
    using platform::metric;
    using platform::system_metric;
    int cw = g_app.present_params.back_buffer_width, ch = g_app.present_params.back_buffer_height;
    // Without a back buffer size the window's client area is measured instead.
    if (cw <= 0 || ch <= 0) platform::client_size(g_app.main_window, cw, ch);
    // Adds the borders on both sides, and the caption to the height: a client area of 800 by 600
    // with frames of 4 and a caption of 20 is written as 808 by 628.
    width = cw + 2 * system_metric(metric::cx_frame);
    height = ch + 2 * system_metric(metric::cy_frame) + system_metric(metric::cy_caption);
  }
  const std::string window_values[3] = {g_app.windowed ? "1" : "0", std::to_string(width), std::to_string(height)};
  for (std::size_t i = 0; i < std::size(settings); ++i) {
    const setting& k = settings[i];
    std::string value;
    // The first three rows skip their accessors, which hold the stored window values and not the
    // ones worked out above.
    if (i < 3) {
      value = window_values[i];
    } else {
      switch (k.kind) {
        case form::flag: value = k.flag(s) ? "1" : "0"; break;
        case form::wide_fov: value = is_wide_fov() ? "1" : "0"; break;
        case form::integer: value = std::to_string(k.integer(s)); break;
        case form::number: value = general(k.number(s)); break;
      }
    }
    put(value, k.key);
    if (k.blank_after) out += "\r\n";
  }
  // The input lists follow the table, where the full read passes them to read_input_blocks.
  out += g_input_manager.scheme_text();
  return out;
}

// Tests both files without writing their contents, so the user can hear of a loss before it
// happens. One failure does not stop the test of the other file.
void scene::tell_unwritable_files() {
  const struct {
    std::string file;
    const char* loss;
  } kept[] = {{settings_file, "the settings of this run will be lost"},
              {last_position_file, "Resume will not come back to this run"}};
  for (const auto& k : kept) {
    std::string why;
    if (platform::can_write_file(platform::path_for_writing(k.file), why)) continue;
    g_app.log_message("%s cannot be written (%s): %s", k.file.c_str(), why.c_str(), k.loss);
    g_app.tell_user(k.file, platform::shown_path(k.file) + " cannot be written (" + why + "): " + k.loss);
  }
}

void scene::write_settings() {
  if (platform::write_whole_file(settings_file, settings_text())) return;
  // Fetched before the log and report calls, so that nothing they do can replace the reason.
  const std::string why = platform::last_write_error();
  g_app.log_message("Could not write %s (%s); the previous settings stay", settings_file.c_str(), why.c_str());
  g_app.report_unwritten(settings_file, why + "; the settings of this run are lost");
}
