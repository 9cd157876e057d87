// The joystick side of input_manager: devices, the per-frame poll, axis functions and the
// scheme files.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_io.h"
#include "platform/gfx/result.h"
#include "platform/math.h"
#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/input_manager.h"
#include "app/input_world.h"

namespace {

// Zero counts as positive, so the result is never 0.
float sign_of(float v) { return v < 0 ? -1.0f : 1.0f; }

// Device values of axis a (assignment-code order) that grow the other way from the program's
// sense: Y, Z and both sliders are negated.
constexpr bool axis_negated[8] = {false, true, true, false, false, false, true, true};

// The number a line starts with, as a scan of "%f" finds it.
bool leading_number(const std::string& line, double& v) {
  // For "119\t[kbd_actions]" this finds 119 and ignores the rest. Without a finite number v is
  // left alone.
  const char* start = line.c_str();
  char* end = nullptr;
  double d = std::strtod(start, &end);
  if (end == start || !std::isfinite(d)) return false;
  v = d;
  return true;
}

// A value outside 16 bits becomes 0, which means unassigned for a button or axis code and no axes
// for a usable mask. Fractions are cut off.
std::uint16_t to_code(double v) {
  if (v < 0 || v > 65535) return 0;
  return static_cast<std::uint16_t>(v);
}

// Clamped before the cast, because converting a double that does not fit an int is undefined.
int to_count(double v) { return static_cast<int>(std::clamp(v, 0.0, 1000000.0)); }

}  // namespace

// ------------------------------------------------------------------ text cursor

bool text_cursor::read_line(std::string& line) {
  if (at_end()) return false;
  std::size_t end = text_.find('\n', pos_);
  // The last line may lack its line end and is still returned; an empty line returns true with
  // empty text.
  std::size_t stop = end == std::string::npos ? text_.size() : end;
  std::size_t len = stop - pos_;
  if (len > 0 && text_[stop - 1] == '\r') --len;
  // Measured after the carriage return is taken off. The position still moves past the whole line,
  // so the cut part does not turn up as the next line.
  cut_ = len > 255;
  line.assign(text_, pos_, std::min<std::size_t>(len, 255));
  pos_ = end == std::string::npos ? text_.size() : end + 1;
  return true;
}

bool text_cursor::read_number(double& value) {
  // Works on a copy of the position, so each failing return leaves the cursor where it was.
  std::size_t p = pos_;
  while (p < text_.size() && std::strchr(" \t\r\n\v\f", text_[p])) ++p;
  if (p >= text_.size()) return false;
  char c = text_[p];
  // Plain decimal numbers only: no "nan" or "inf" reaches a table.
  if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.')) return false;
  std::string token;
  while (p < text_.size() && !std::strchr(" \t\r\n\v\f", text_[p])) token += text_[p++];
  char* end = nullptr;
  double d = std::strtod(token.c_str(), &end);
  // Catches what the first-character test lets through: a lone "-", "-inf", or a number such as
  // 1e999 that overflows to infinity.
  if (end == token.c_str() || !std::isfinite(d)) return false;
  // Like a scan, the number ends where the digits do; the rest of the token stays unread.
  pos_ = p - (token.size() - static_cast<std::size_t>(end - token.c_str()));
  value = d;
  return true;
}

// ------------------------------------------------------------------ devices

void input_manager::clear_joystick_devices() {
  // Assignments, usable axes and gains are left alone here, so they outlast a restart that keeps
  // assignments.
  joystick_count = 0;
  std::memset(found_axes, 0, sizeof found_axes);
  for (auto& c : device_caps) c = platform::joystick_caps{};
  for (auto& d : devices) d.reset();
}

std::int32_t input_manager::init_directinput(bool keep_assignments) {
  // The result is ignored, so the joysticks start with or without a head tracker.
  start_trackir();
  direct_input = false;
  clear_joystick_devices();
  if (!platform::init_joysticks(joystick_backend)) return gfx::fail;
  direct_input = true;

  int attached = platform::attached_joystick_count();
  // i counts attached devices and joystick_count opened ones, so the slots have no gaps: if the
  // second of three fails to open, the third takes slot 1.
  for (int i = 0; i < attached && joystick_count < max_joysticks; ++i) {
    auto d = platform::joystick_device::open(i);
    if (d) devices[joystick_count++] = std::move(d);  // a device that cannot be opened is skipped
  }
  // direct_input stays true here, so release_devices still shuts the joystick system down.
  if (joystick_count == 0) {
    g_app.use_joystick = false;
    return gfx::fail;
  }

  for (int i = 0; i < joystick_count; ++i) {
    enum_joystick = i;
    device_caps[i] = devices[i]->caps();
    // Bit 7 is masked off because in found_axes it marks a hat, which is added from the caps
    // instead.
    found_axes[i] = static_cast<std::uint16_t>(devices[i]->axis_kinds() & 0x7F);
    if (device_caps[i].hats > 0) found_axes[i] |= 0x80;
  }

  if (!keep_assignments) {
    for (int i = 0; i < max_joysticks; ++i) usable_axes[i] = usable_from_found(found_axes[i]);
    // The default axis functions come from the first joystick alone. Codes are axis index + 1, so
    // 1 to 8 belong to device 0.
    std::uint16_t f = found_axes[0];
    if (f & platform::axis_kind_x) axis_assign[0] = 1;
    if (f & platform::axis_kind_y) axis_assign[1] = 2;
    // Z is preferred to a slider for the engine, and Z rotation to X rotation for the rudder. With
    // neither present the earlier assignment stays.
    if (f & platform::axis_kind_z)
      axis_assign[2] = 3;
    else if (f & platform::axis_kind_slider)
      axis_assign[2] = 7;
    if (f & platform::axis_kind_rz)
      axis_assign[3] = 6;
    else if (f & platform::axis_kind_rx)
      axis_assign[3] = 4;
  }

  acquire_joysticks(true);
  return 0;
}

void input_manager::acquire_joysticks(bool acquire) {
  for (int i = 0; i < joystick_count; ++i) {
    if (!devices[i]) continue;
    if (acquire)
      devices[i]->acquire();
    else
      devices[i]->unacquire();
  }
  // Set even with no devices; it opens the device part of poll_joysticks.
  acquired = acquire;
}

std::int32_t input_manager::read_joystick_state(platform::joystick_state& state, int joystick) {
  // An empty slot returns 0, the same as success, and leaves the state as it was.
  if (joystick < 0 || joystick >= max_joysticks || !devices[joystick]) return 0;
  platform::joystick_device& d = *devices[joystick];
  // A failed poll costs this frame: the device is acquired again and the next call tries anew.
  if (!d.poll()) {
    d.acquire();
    return gfx::fail;
  }
  return d.read(state) ? 0 : gfx::fail;
}

void input_manager::poll_joysticks(float* view_pitch, float* view_heading, bool camera_attached) {
  if (acquired) {
    for (int i = 0; i < joystick_count; ++i) {
      // After a failed read the smoothed values keep their last position instead of dropping to
      // zero.
      if (read_joystick_state(states[i], i) != 0) continue;
      const platform::joystick_state& st = states[i];
      float* s = smoothed[i];
      for (int a = 0; a < 8; ++a) {
        if (!(usable_axes[i] & (1u << a))) continue;
        int slot = table_slot_of_axis[a];
        float raw = static_cast<float>(axis_negated[a] ? -st.axes[a] : st.axes[a]);
        // Each frame keeps three quarters of the old value. A steady raw value of 1000 at gain 1
        // gives 0.25, then 0.4375, and settles at 1.0. Being applied per frame, the smoothing is
        // quicker at higher frame rates.
        s[slot] = 0.75f * s[slot] + 0.00025f * gain[i][slot] * raw;
      }
      bool moved = false;
      for (int k = 0; k < 8; ++k) {
        s[k] = std::clamp(s[k], -1.0f, 1.0f);
        if (s[k] != 0) moved = true;
      }
      // Latches once an axis leaves zero. Until then buttons, hat and axis controls are ignored.
      joystick_live = joystick_live || moved;
      if (!joystick_live) continue;

      for (int b = 0; b < platform::joystick_buttons; ++b) {
        if (!st.buttons[b]) continue;
        // Button 0 of the second joystick has code 257. The clock is shared by all buttons, so
        // after one action a second button in the same frame finds 0 ms elapsed and waits.
        if (run_joystick_action(i * 256 + b + 1, g_input_world->now_ms - last_button_time))
          last_button_time = g_input_world->now_ms;
      }

      std::uint32_t hat = st.hats[0];
      // The hat is a direction in hundredths of a degree, and a value above 36000 turns nothing.
      // For 9000 the angle is 1.5708, so heading falls by the frame time and pitch barely changes;
      // for 0 pitch rises by it.
      if (!held && (usable_axes[i] & 0x100) && hat <= 36000 && view_pitch && view_heading) {
        float a = static_cast<float>(hat) / 5729.578f;
        float t = g_input_world->frame_seconds;
        *view_heading = wrap_angle(*view_heading - std::sin(a) * t);
        *view_pitch = wrap_angle(*view_pitch + std::cos(a) * t);
      }
    }
  }
  // Runs after the hat, so tracker angles replace the hat's turn. Note that read_trackir takes
  // heading first, the reverse of this method.
  if (head_tracking_active && head_tracking_enabled && camera_attached) read_trackir(view_heading, view_pitch);
  gather_axis_controls();
}

void input_manager::gather_axis_controls() {
  // Cleared each frame, so a function without a live axis, or the whole set while held, reads as
  // inactive.
  std::memset(axis_active, 0, sizeof axis_active);
  std::memset(axis_value, 0, sizeof axis_value);
  if (!joystick_live || held) return;
  int n = std::min<int>(axis_function_count, frame_axis_functions);
  for (int f = 0; f < n; ++f) {
    int code = axis_assign[f];
    if (code == 0) continue;
    // Code 262 splits into joystick 1 and axis 5, whose smoothed value is in slot 7. A multiple of
    // 256 gives axis -1 and is rejected below.
    int j = code / 256, a = code % 256 - 1;
    if (j < 0 || j >= max_joysticks || a < 0 || a > 7) continue;
    if (!(usable_axes[j] & (1u << a))) continue;
    axis_active[f] = true;
    float v = smoothed[j][table_slot_of_axis[a]];
    if (dead_zone >= 1) {
      axis_value[f] = 0;  // the whole travel is dead; the formula would give values past full deflection
    } else if (dead_zone > 0.01f) {
      // Rescales the travel outside the dead zone so that it starts at 0 and still reaches 1. With
      // a zone of 0.2, -0.6 becomes -0.5 and 0.1 becomes 0.
      float d = (std::fabs(v) - dead_zone) / (1 - dead_zone);
      axis_value[f] = d > 0 ? sign_of(v) * d : 0;
    } else {
      axis_value[f] = v;
    }
  }
}

bool input_manager::get_joystick_name(int joystick, std::string& name) const {
  name.clear();
  if (joystick < 0 || joystick >= max_joysticks || !devices[joystick]) return false;
  name = devices[joystick]->name();
  return true;
}

void input_manager::release_devices() {
  // Devices are let go and destroyed before the system that opened them shuts down. A second call
  // finds no devices and direct_input false, so it does not shut down twice.
  for (auto& d : devices)
    if (d) d->unacquire();
  acquired = false;
  clear_joystick_devices();
  if (direct_input) platform::shutdown_joysticks();
  direct_input = false;
  stop_trackir();
}

// ------------------------------------------------------------------ scheme files

void input_manager::read_input_blocks(const std::string& line, int count, text_cursor& in, bool& joystick_blocks) {
  // One log line a block for what it held that no table takes.
  auto report = [&line](const char* block, int dropped) {
    if (dropped > 0) g_app.log_message("Input block %s: %d values out of range dropped", block, dropped);
  };
  const bool block = line.find("[joysticks_num]") != std::string::npos ||
                     line.find("[joystick_actions]") != std::string::npos ||
                     line.find("[joystick_axes]") != std::string::npos ||
                     line.find("[kbd_actions]") != std::string::npos;
  // Ordinary lines leave here, before a large number on them could be logged as a row count.
  if (!block) return;
  if (count > max_scheme_lines) {
    g_app.log_message("Input block \"%.40s\": %d rows, only %d read", line.c_str(), count, max_scheme_lines);
    count = max_scheme_lines;
  }
  auto code_of = [](double v, int& dropped) {
    if (v < 0 || v > 65535) ++dropped;
    return to_code(v);
  };
  if (line.find("[joysticks_num]") != std::string::npos) {
    // Joystick blocks apply only if the count and each name match the opened devices in order,
    // since the codes refer to slots. Names are read to the end after a mismatch to keep the
    // cursor in step.
    joystick_blocks = count == joystick_count;
    for (int i = 0; i < count; ++i) {
      std::string name, mine;
      if (!in.read_line(name)) {
        joystick_blocks = false;
        break;
      }
      if (!get_joystick_name(i, mine) || mine != name) joystick_blocks = false;
    }
  }
  if (joystick_blocks && line.find("[joystick_actions]") != std::string::npos) {
    int dropped = 0;
    for (int k = 0; k < count; ++k) {
      double axis = 0, button = 0;
      // Row k sets axis function k and button action k, two unrelated lists sharing a row. A
      // missing number ends the block, and rows already applied stay.
      if (!in.read_number(axis) || !in.read_number(button)) break;
      if (k >= max_button_actions) continue;  // rows past the table are read and dropped
      axis_assign[k] = code_of(axis, dropped);
      button_assign[k] = code_of(button, dropped);
    }
    report("[joystick_actions]", dropped);
  }
  if (joystick_blocks && line.find("[joystick_axes]") != std::string::npos) {
    int dropped = 0;
    for (int k = 0; k < count; ++k) {
      double row[9];
      bool whole = true;
      // Once one number fails the rest are not read, and an incomplete row changes nothing.
      for (double& x : row) whole = whole && in.read_number(x);
      if (!whole) break;
      if (k >= max_joysticks) continue;
      usable_axes[k] = code_of(row[0], dropped);
      // Kept within a float's reach; any usable gain is far inside.
      for (int a = 0; a < 8; ++a) gain[k][table_slot_of_axis[a]] = static_cast<float>(std::clamp(row[1 + a], -1e6, 1e6));
    }
    report("[joystick_axes]", dropped);
  }
  if (line.find("[kbd_actions]") != std::string::npos) {
    // Both tables are emptied first, so an action the block does not list ends up unbound.
    std::memset(key_to_action, 0, sizeof key_to_action);
    std::memset(action_to_key, 0, sizeof action_to_key);
    int dropped = 0;
    for (int r = 0; r < count; ++r) {
      double index = 0, key = 0;
      if (!in.read_number(index) || !in.read_number(key)) break;
      // Tested as doubles, before the casts, which need values that fit.
      if (index < 0 || index >= max_actions || key < 0 || key >= key_codes) {
        ++dropped;
        continue;
      }
      int i = static_cast<int>(index), k = static_cast<int>(key);
      // The file counts actions from 0 and key_to_action from 1: row "14 322" stores 15 under key
      // 322.
      action_to_key[i] = k;
      if (k > 0) key_to_action[k] = i + 1;  // key code 0 stands for an unbound action
    }
    report("[kbd_actions]", dropped);
  }
}

bool input_manager::read_scheme(const std::string& path) {
  std::string text;
  auto native = g_file_util.resolve(path);
  // A scheme holds the lines of the settings file's input lists: no more is read.
  if (!native || !read_file_bounded(*native, file_limits::settings, text)) {
    g_app.log_message("The scheme %.200s could not be read", path.c_str());
    return false;
  }
  text_cursor in(std::move(text));
  // Starts false, so without a matching [joysticks_num] block ahead of them the other joystick
  // blocks are passed over.
  bool joystick_blocks = false;
  int count = 0;
  std::string line;
  for (int n = 0; n < max_scheme_lines && in.read_line(line); ++n) {
    double v = 0;
    // The count is kept from line to line, so it may also stand on a line before the block's key.
    if (leading_number(line, v)) count = to_count(v);
    read_input_blocks(line, count, in, joystick_blocks);
  }
  return true;
}

std::string input_manager::scheme_text() const {
  std::string out;
  char buf[256];
  // Without joysticks only the keys are written, and reading such a scheme leaves the joystick
  // assignments alone. The names go first because the reader needs them to accept the next two
  // blocks.
  if (joystick_count > 0) {
    std::snprintf(buf, sizeof buf, "%d\t[joysticks_num]\r\n", joystick_count);
    out += buf;
    for (int i = 0; i < joystick_count; ++i) {
      std::string name;
      get_joystick_name(i, name);
      out += name + "\r\n";
    }
    out += "\r\n";
    std::snprintf(buf, sizeof buf, "%d\t[joystick_actions]\r\n", max_button_actions);
    out += buf;
    for (int k = 0; k < max_button_actions; ++k) {
      std::snprintf(buf, sizeof buf, "%u\t%u\r\n", axis_assign[k], button_assign[k]);
      out += buf;
    }
    out += "\r\n";
    std::snprintf(buf, sizeof buf, "%d\t[joystick_axes]\r\n", max_joysticks);
    out += buf;
    for (int j = 0; j < max_joysticks; ++j) {
      std::snprintf(buf, sizeof buf, "%u", usable_axes[j]);
      out += buf;
      for (int a = 0; a < 8; ++a) {
        // Gains are written in axis order through the same slot table the reader uses, so each
        // returns to its own slot; %g keeps six significant digits.
        std::snprintf(buf, sizeof buf, "\t%g", gain[j][table_slot_of_axis[a]]);
        out += buf;
      }
      out += "\r\n";
    }
  }
  out += "\r\n";
  std::snprintf(buf, sizeof buf, "%d\t[kbd_actions]\r\n", action_count);
  out += buf;
  for (int i = 0; i < action_count; ++i) {
    std::snprintf(buf, sizeof buf, "%d\t%d\r\n", i, action_to_key[i]);
    out += buf;
  }
  return out;
}

bool input_manager::write_scheme(const std::string& path) const {
  auto native = g_file_util.resolve_for_writing(path);
  // A path that cannot be resolved returns false before the text is built.
  return native && platform::write_file_atomic(*native, scheme_text());
}
