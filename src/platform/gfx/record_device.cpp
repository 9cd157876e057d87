// The record back end: no GPU. Keeps a back buffer in memory and logs every call, so draw
// sequences can be tested headless by comparing logs.
#include "platform/gfx/record_device.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace gfx {

// Returns the one configuration shared by the whole process, for the caller to change. Adapters
// copy it when they are made, so later changes reach only adapters made afterwards.
record_adapter_config& record_config() {
  static record_adapter_config config;
  return config;
}

namespace {

// Answers each query from its own copy of the configuration, which lets a test play a machine with
// missing features.
class record_adapter final : public adapter {
 public:
  explicit record_adapter(const record_adapter_config& c) : config_(c) {}
  backend kind() const override { return backend::record; }
  display_mode current_display_mode() override { return config_.mode; }
  bool multisample_supported(int samples, format, bool) override { return samples <= 1 || config_.multisample; }
  bool texture_format_supported(format texture_format, format) override {
    // The list names what is refused, so an empty list supports every texture format.
    const auto& refused = config_.refused_texture_formats;
    return std::find(refused.begin(), refused.end(), texture_format) == refused.end();
  }
  bool depth_format_supported(format depth, format) override {
    // These two formats depend on the stencil setting; other depth formats are accepted.
    if (depth == format::d24s8 || depth == format::d24x4s4) return config_.stencil;
    return true;
  }
  std::string description() override { return "Recording device"; }
  std::uint64_t video_memory_bytes() override { return config_.video_memory_bytes; }
  result create_device(const present_params& params, std::uint32_t behavior, std::unique_ptr<device>& out) override {
    if (config_.fail_all_devices) return not_available;
    // With this setting on, a device is made only if behaviour bit 0x20 is set. A refusal leaves
    // out untouched.
    if (config_.fail_hardware_vertex_processing && (behavior & 0x20) == 0) return not_available;
    out = std::make_unique<record_device>(params, behavior, config_);
    return ok;
  }

 private:
  record_adapter_config config_;
};

}  // namespace

std::unique_ptr<adapter> make_record_adapter() { return std::make_unique<record_adapter>(record_config()); }

// The limits are fixed numbers, apart from those the configuration sets, so logs do not depend on
// the machine. The configuration is read here and not kept, except for the unlockable format.
record_device::record_device(const present_params& params, std::uint32_t behavior, const record_adapter_config& c)
    : device(backend::record, params, behavior) {
  caps_.adapter_description = "Recording device";
  caps_.max_texture_width = caps_.max_texture_height = c.max_texture_size;
  caps_.max_volume_extent = c.volume_textures ? 2048 : 0;
  caps_.max_simultaneous_textures = 8;
  caps_.max_texture_blend_stages = 8;
  caps_.max_user_clip_planes = 6;
  caps_.max_active_lights = 8;
  caps_.max_vertex_blend_matrices = 4;
  caps_.max_vertex_blend_matrix_index = 255;
  caps_.max_vertex_index = 0xFFFFFFFF;
  caps_.max_point_size = 256.0f;
  caps_.vertex_shader_major = caps_.pixel_shader_major = 3;
  caps_.fog_table = caps_.fog_vertex = caps_.fog_w = caps_.fog_z = c.fog;
  caps_.bump_env_map = c.bump_env_map;
  caps_.volume_map = c.volume_textures;
  caps_.full_pixels_only = c.full_pixels_only;
  caps_.texture_memory_bytes = c.texture_memory_bytes;
  unlockable_ = c.unlockable_format;
  // Reads params_, so it relies on the base constructor having stored the parameters.
  size_back_buffer();
  reset_states();
  trace("create_device");
}

std::shared_ptr<texture> record_device::make_texture(const texture_desc& desc) {
  auto t = device::make_texture(desc);
  // An unlockable format of unknown means that no texture refuses locks; without the second test,
  // textures of unknown format would.
  if (desc.fmt == unlockable_ && unlockable_ != format::unknown) t->refuse_locks();
  return t;
}

// Used at creation and at reset. A size of zero or less falls back to 640 by 480, which makes
// 307200 pixels, and assign sets them all to 0 even if the size has not changed.
void record_device::size_back_buffer() {
  width_ = params_.back_buffer_width > 0 ? params_.back_buffer_width : 640;
  height_ = params_.back_buffer_height > 0 ? params_.back_buffer_height : 480;
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
  make_back_buffer_surfaces(width_, height_, params_.depth_format, params_.auto_depth_stencil);
}

// ---- the call log, written when read

namespace {

constexpr std::size_t max_line = 511;  // a line is cut there, as it always was

// One conversion of a printf format, as written after its '%'.
struct conversion {
  std::string_view flags, width, precision;  // width and precision: digits, "*" or empty
  bool has_precision = false;
  char length = 0;                           // 0, 'h' (h, hh), 'l', 'q' (ll), 'z', 'j', 't', 'L'
  char kind = 0;                             // the conversion letter; '%' for a plain percent
};

// These tests all reject the terminating zero, so a scan that uses them stops at the end of the
// format.
bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0' || c == '\''; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_length(char c) { return c == 'h' || c == 'l' || c == 'z' || c == 'j' || c == 't' || c == 'L'; }

// Reads the conversion after the '%' at p and moves p past it. Every call of the device walks its
// format once, so this is kept to plain character tests.
conversion read_conversion(const char*& p) {
  // The views point into the format text, which must outlive the result. For %-08.3lf the parts
  // are flags -0, width 8, precision 3, length l and kind f.
  conversion c;
  auto span = [&p](bool (*in)(char)) {
    const char* start = p;
    while (in(*p)) ++p;
    return std::string_view(start, static_cast<std::size_t>(p - start));
  };
  c.flags = span(is_flag);
  c.width = *p == '*' ? std::string_view(p++, 1) : span(is_digit);
  if (*p == '.') {
    ++p;
    c.has_precision = true;
    c.precision = *p == '*' ? std::string_view(p++, 1) : span(is_digit);
  }
  const std::string_view length = span(is_length);
  // hh becomes h, which loses nothing: both arrive promoted to int and are read that way.
  if (!length.empty()) c.length = length == "ll" ? 'q' : length[0];
  // A format that ends inside a conversion gives kind 0 and leaves p on the terminator, so the
  // callers' loops still stop.
  c.kind = *p ? *p++ : 0;
  return c;
}

bool is_signed(char kind) { return kind == 'd' || kind == 'i' || kind == 'c'; }
bool is_unsigned(char kind) { return kind == 'u' || kind == 'x' || kind == 'X' || kind == 'o'; }
bool is_floating(char kind) {
  switch (kind) {
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A': return true;
    default: return false;
  }
}

// Appends the raw bytes with no type mark or padding. take must therefore ask for the same types
// in the same order.
template <typename T>
void put(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
T take(const std::string& in, std::size_t& at) {
  T value;
  // Copied out because a value can start at any offset, for instance after a string of odd length,
  // where a direct read could be misaligned.
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return value;
}

// The type read must be the one passed, so the length selects it. Each result is widened to long
// long, so the stored size does not depend on the length. The list is passed by reference so that
// the caller's position moves on.
long long signed_argument(char length, va_list& args) {
  switch (length) {
    case 'l': return va_arg(args, long);
    case 'q': return va_arg(args, long long);
    case 'z': return va_arg(args, std::make_signed_t<std::size_t>);
    case 'j': return va_arg(args, std::intmax_t);
    case 't': return va_arg(args, std::ptrdiff_t);
    default: return va_arg(args, int);  // int, and the promoted short and char
  }
}

unsigned long long unsigned_argument(char length, va_list& args) {
  switch (length) {
    case 'l': return va_arg(args, unsigned long);
    case 'q': return va_arg(args, unsigned long long);
    case 'z': return va_arg(args, std::size_t);
    case 'j': return va_arg(args, std::uintmax_t);
    case 't': return static_cast<unsigned long long>(va_arg(args, std::ptrdiff_t));
    default: return va_arg(args, unsigned);
  }
}

// A conversion's text from its stored argument; the star width and precision were stored before it.
void write_conversion(std::string& line, const conversion& c, const std::string& in,
                      std::size_t& at) {
  // The conversion is rebuilt because its argument was widened when stored: %5u becomes %5llu.
  std::string spec = "%";
  spec += c.flags;
  // A negative star width comes out as -8, which printf reads as the left-align flag and width 8,
  // just as it treats a negative argument.
  if (c.width == "*")
    spec += std::to_string(take<int>(in, at));
  else
    spec += c.width;
  if (c.has_precision) {
    // A star precision is taken even when it is not used, as at must move past it to reach the
    // argument.
    const int precision = c.precision == "*" ? take<int>(in, at) : std::atoi(std::string(c.precision).c_str());
    // A negative precision counts as none; a string's was applied when it was stored.
    if (precision >= 0 && c.kind != 's') spec += "." + std::to_string(precision);
  }
  // snprintf cuts a piece to 511 characters here; log() applies the same limit to the whole line.
  char piece[max_line + 1];
  if (is_signed(c.kind)) {
    const long long v = take<long long>(in, at);
    if (c.kind == 'c') {
      spec += 'c';
      std::snprintf(piece, sizeof piece, spec.c_str(), static_cast<int>(v));
    } else {
      spec += "ll";
      spec += c.kind;
      std::snprintf(piece, sizeof piece, spec.c_str(), v);
    }
  } else if (is_unsigned(c.kind)) {
    spec += "ll";
    spec += c.kind;
    std::snprintf(piece, sizeof piece, spec.c_str(), take<unsigned long long>(in, at));
  } else if (is_floating(c.kind)) {
    spec += c.kind;
    std::snprintf(piece, sizeof piece, spec.c_str(), take<double>(in, at));
  } else if (c.kind == 's') {
    const auto size = take<std::size_t>(in, at);
    const std::string text = in.substr(at, size);
    at += size;
    spec += 's';
    std::snprintf(piece, sizeof piece, spec.c_str(), text.c_str());
  } else if (c.kind == 'p') {
    spec += 'p';
    std::snprintf(piece, sizeof piece, spec.c_str(), reinterpret_cast<void*>(take<std::uintptr_t>(in, at)));
  } else {
    // For these kinds trace() stores no value, so returning without a take keeps at in step.
    return;
  }
  line += piece;
}

}  // namespace

// Stores the format pointer and the raw arguments and leaves the formatting to log(), which keeps
// calls cheap. The format must stay valid until then, as a literal does; strings are copied, so
// they may go at once. With a 64-bit size_t, %d %s with 3 and "ab" stores 8 + 8 + 2 = 18 bytes.
void record_device::trace(const char* fmt, ...) {
  // Has to come before the first put, so that the size noted is where this line's arguments begin.
  pending_.push_back({fmt, arguments_.size()});
  va_list args;
  va_start(args, fmt);
  for (const char* p = fmt; *p;) {
    if (*p++ != '%') continue;
    const conversion c = read_conversion(p);
    // Star width, star precision and value are read in the order printf defines; write_conversion
    // takes them back in the same order.
    if (c.width == "*") put(arguments_, va_arg(args, int));
    int precision = -1;
    if (c.precision == "*") {
      precision = va_arg(args, int);
      put(arguments_, precision);
    } else if (c.has_precision) {
      precision = std::atoi(std::string(c.precision).c_str());
    }
    if (is_signed(c.kind)) {
      put(arguments_, signed_argument(c.length, args));
    } else if (is_unsigned(c.kind)) {
      put(arguments_, unsigned_argument(c.length, args));
    } else if (is_floating(c.kind)) {
      put(arguments_, c.length == 'L' ? static_cast<double>(va_arg(args, long double)) : va_arg(args, double));
    } else if (c.kind == 's') {
      const char* text = va_arg(args, const char*);
      if (!text) text = "(null)";
      // With a precision, the string need not be terminated, so no more than that many characters
      // may be looked at.
      const std::size_t size = precision >= 0 ? strnlen(text, static_cast<std::size_t>(precision)) : std::strlen(text);
      put(arguments_, size);
      arguments_.append(text, size);
    } else if (c.kind == 'p') {
      put(arguments_, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)));
    } else if (c.kind == 'n') {
      (void)va_arg(args, void*);  // writes nothing back here
    }
  }
  va_end(args);
}

// Formats the pending calls and appends them to the lines made earlier, so the log stays in call
// order and each call is formatted once. The members change although the method is const, as this
// is only delayed work.
const std::vector<std::string>& record_device::log() const {
  for (const pending_line& pending : pending_) {
    std::string line;
    std::size_t at = pending.start;
    for (const char* p = pending.fmt; *p;) {
      const char* text = p;
      while (*p && *p != '%') ++p;
      line.append(text, static_cast<std::size_t>(p - text));
      if (!*p) break;
      ++p;
      // trace() split the format with the same function, so both see the same conversions and the
      // arguments line up.
      const conversion c = read_conversion(p);
      if (c.kind == '%')
        line += '%';
      else
        write_conversion(line, c, arguments_, at);
    }
    if (line.size() > max_line) line.resize(max_line);
    log_.push_back(std::move(line));
  }
  // Emptied together, because each pending line holds an offset into arguments_.
  pending_.clear();
  arguments_.clear();
  return log_;
}

// Pending calls are dropped as well, or they would turn up at the next log().
void record_device::clear_log() {
  log_.clear();
  pending_.clear();
  arguments_.clear();
}

// The pixels go back to 0 even if the size stays the same. New parameters must be in params_
// before this runs.
result record_device::do_reset() {
  size_back_buffer();
  return ok;
}

result record_device::do_clear(std::uint32_t flags, std::uint32_t argb, float, std::uint32_t) {
  // Only the back buffer is kept as pixels; a clear of it fills the viewport.
  if ((flags & clear_target) && render_targets_[0] == back_buffer_) {
    // Rows are width_ pixels apart: in a buffer 640 wide, a viewport at x 10, y 5 starts at pixel
    // 5 * 640 + 10 = 3210.
    for (std::uint32_t y = viewport_.y; y < viewport_.y + viewport_.height; ++y)
      for (std::uint32_t x = viewport_.x; x < viewport_.x + viewport_.width; ++x)
        pixels_[static_cast<std::size_t>(y) * width_ + x] = argb;
  }
  return ok;
}

// Draws succeed without touching pixels_, so what they would have rendered does not show in
// read_back_buffer.
result record_device::do_draw(const draw_call&) { return ok; }

result record_device::present(platform::wnd target) {
  // The title is a temporary that ends with the statement, which is fine because trace() copies
  // its characters.
  if (target)
    trace("present %s", platform::window_title(target).c_str());
  else
    trace("present");
  return ok;
}

result record_device::read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) {
  // Hands out a copy, row after row from y = 0 with no padding, so later clears do not change it.
  argb = pixels_;
  width = width_;
  height = height_;
  return ok;
}

}  // namespace gfx
