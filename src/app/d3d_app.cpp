/*
 * Keeps the application's log, window size, graphics device and default render states. The window
 * mode and display mode go into build_present_params, whose result is used to create the device
 * or, after a resize, is left in present_params for the reset_world callback. report_caps then
 * turns the device's and adapter's abilities into flags and limits. The log is gathered in memory
 * and, once open_log_file has succeeded, written to disk line by line as well; if that stream is
 * not open at the end, save_log writes the whole text.
 */
#include "app/d3d_app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/file_io.h"
#include "platform/files.h"

namespace {
// Bits of the device's behaviour word. create_device adds the multithreaded bit at each call, so
// the behavior field itself does not gain it there.
constexpr std::uint32_t create_multithreaded = 0x04;
constexpr std::uint32_t create_software_vertex_processing = 0x20;
const char* can_text(bool b) { return b ? "Can do" : "Cant do"; }
}  // namespace

const char* result_name(std::int32_t result) { return gfx::result_name(result); }

// The display size is the client area of a maximised window: the maximised size less a frame on
// both sides and, in height, the caption. With 1936 x 1056, frames of 8 and a caption of 23 it is
// 1920 x 1017. The log's memory is reserved in full, and log_message_v stays below that size, so
// its appends do not reallocate.
d3d_app::d3d_app() {
  display_width = platform::system_metric(platform::metric::cx_maximized) -
                  2 * platform::system_metric(platform::metric::cx_frame);
  display_height = platform::system_metric(platform::metric::cy_maximized) -
                   2 * platform::system_metric(platform::metric::cy_frame) -
                   platform::system_metric(platform::metric::cy_caption);
  window_width = display_width;
  window_height = display_height;
  log_text.reserve(log_capacity);
}

// The log is saved last, so that messages from the release of the device and textures still get
// into it.
d3d_app::~d3d_app() {
  release_device();
  clear_texture_cache();
  save_log();
}

void d3d_app::refresh_display_metrics() {
  // Compared before the new metrics are read: a side that still equals the old display size
  // follows the display, and one that was set otherwise stays. With a display of 1920 x 1017 and a
  // window of 1920 x 800, a change to 2560 x 1377 gives 2560 x 800.
  bool width_default = window_width == display_width, height_default = window_height == display_height;
  display_width = platform::system_metric(platform::metric::cx_maximized) -
                  2 * platform::system_metric(platform::metric::cx_frame);
  display_height = platform::system_metric(platform::metric::cy_maximized) -
                   2 * platform::system_metric(platform::metric::cy_frame) -
                   platform::system_metric(platform::metric::cy_caption);
  if (width_default) window_width = display_width;
  if (height_default) window_height = display_height;
}

void d3d_app::fit_window_size_to_display() {
  // A display smaller than the smallest window takes the display's size.
  auto fit = [](int v, int lowest, int display) {
    // A metric of 0 or less gives no usable upper bound, so only the smallest size is enforced.
    if (display <= 0) return std::max(v, lowest);
    // std::clamp needs its lower bound not to exceed its upper one, hence the min: with a lowest
    // of 640 on a display of 480 both bounds are 480.
    return std::clamp(v, std::min(lowest, display), display);
  };
  // Full screen takes the whole screen; a window, the display's maximised client area.
  const bool full_screen = window_mode == 0;
  const int most_w = full_screen ? platform::system_metric(platform::metric::cx_screen) : display_width;
  const int most_h = full_screen ? platform::system_metric(platform::metric::cy_screen) : display_height;
  const int w = fit(window_width, min_window_width, most_w);
  const int h = fit(window_height, min_window_height, most_h);
  if (w == window_width && h == window_height) return;
  log_message("The window size %d x %d does not fit the display of %d x %d; %d x %d is used", window_width,
              window_height, most_w, most_h, w, h);
  window_width = w;
  window_height = h;
}

// ---------------------------------------------------------------- log

void d3d_app::log_message(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  log_message_v(format, args);
  va_end(args);
}

void d3d_app::log_message_v(const char* format, std::va_list args) {
  char line[256];
  // Leave room for the line end within the 256-character line buffer.
  int n = std::vsnprintf(line, sizeof line - 1, format, args);
  if (n < 0) return;
  // The length is measured again because vsnprintf returns the untruncated one: a message of 400
  // characters gives n = 400 while 254 are stored. Those, the line end and the closing zero fill
  // the 256 bytes exactly.
  std::size_t len = std::strlen(line);
  line[len++] = '\n';
  line[len] = 0;
  // A line that would bring the log to its capacity is dropped whole, from the file as well as
  // from memory. A shorter one may still fit afterwards.
  if (log_text.size() + len >= log_capacity) return;
  log_text.append(line, len);
  if (log_stream.is_open() && !log_stream.append(std::string_view(line, len))) {
    // A full disk, say: the rest of the run is kept in memory and written whole at the end.
    log_stream.close();
  }
}

// Zero is the only result taken as success; any other value is logged with the place of the call,
// and false is returned for the caller to act on. The file may be null.
bool d3d_app::check_result(std::int32_t result, const char* file, int line) {
  if (result == 0) return true;
  char text[240];
  std::snprintf(text, sizeof text, "%s %s line %d", result_name(result), file ? file : "", line);
  log_message("%s", text);
  return false;
}

void d3d_app::save_log() {
  if (log_file_name.empty()) return;
  // Written as it went: nothing is left to write.
  if (log_stream.is_open()) {
    log_stream.close();
    return;
  }
  // Reached when the stream was never opened or was closed after a failed write; memory then holds
  // every line the log accepted, so the file is replaced as a whole.
  platform::write_file_atomic(log_file_name, log_text);
}

bool d3d_app::open_log_file() {
  // An empty name means that no log file is wanted, which counts as success.
  if (log_file_name.empty()) return true;
  // The first append writes what was logged before the file was opened; from then on log_message_v
  // adds each line by itself.
  if (!log_stream.open(log_file_name) || !log_stream.append(log_text)) {
    const std::string why = log_stream.error();
    // Closed before the failure is logged, or log_message_v would try the same stream again. With
    // the stream closed, save_log makes another attempt at the end.
    log_stream.close();
    log_message("%.120s could not be written: %.100s", log_file_name.c_str(), why.c_str());
    report_unwritten(log_file_name, why);
    return false;
  }
  return true;
}

// Reports a file once per run, however often writing it fails, by its exact name. The message goes
// to the standard error stream and through tell_user, which keeps a list of its own: a file the
// user has already been told about gets only the stderr line.
void d3d_app::report_unwritten(const std::string& file, const std::string& why) {
  for (const std::string& f : unwritten_files)
    if (f == file) return;
  unwritten_files.push_back(file);
  const char* program = title.empty() ? "quelmar" : title.c_str();
  const std::string shown = platform::shown_path(file);
  std::fprintf(stderr, "%s: %s could not be written%s%s\n", program, shown.c_str(), why.empty() ? "" : ": ",
               why.c_str());
  tell_user(file, shown + " could not be written" + (why.empty() ? "" : ": " + why));
}

// Adds one line per file to the pending notice. The first text for a file wins; a later one is
// dropped even if it says something else.
void d3d_app::tell_user(const std::string& file, const std::string& text) {
  for (const std::string& f : told_files)
    if (f == file) return;
  told_files.push_back(file);
  notice_for_user += text + "\n";
}

// ---------------------------------------------------------------- device

bool d3d_app::create_device() {
  d3d = gfx::create_adapter(backend);
  if (!d3d) return false;
  // Needs the adapter just created, which it asks about multisampling, the display mode and the
  // depth formats.
  build_present_params();
  std::unique_ptr<gfx::device> dev;
  gfx::result r = d3d->create_device(present_params, behavior | create_multithreaded, dev);
  if (!check_result(r, __FILE__, __LINE__)) {
    // The second attempt has the vertices processed in software. The field is changed too, so it
    // describes the device that was asked for last.
    behavior = create_software_vertex_processing;
    r = d3d->create_device(present_params, create_software_vertex_processing | create_multithreaded, dev);
    if (!check_result(r, __FILE__, __LINE__)) return false;
  }
  // The member is replaced only after success, and before report_caps, which reads the device
  // through it.
  device = std::move(dev);
  report_caps();
  return true;
}

void d3d_app::build_present_params() {
  can_antialias = d3d && d3d->multisample_supported(4, gfx::format::a8r8g8b8, false);
  // The user's choice stays as set (the settings file keeps it); the device only gets what it can do.

  present_params = gfx::present_params{};
  present_params.windowed = windowed;
  present_params.auto_depth_stencil = true;
  // A stopgap when a stencil is wanted: the search at the end replaces d24x8 if the adapter
  // supports a format with stencil bits.
  present_params.depth_format = want_stencil ? gfx::format::d24x8 : gfx::format::d16;
  present_params.device_window = main_window;
  present_params.multisample = use_anti_aliasing && can_antialias ? 4 : 0;

  if (windowed) {
    // A window shares the desktop's mode, so its format is taken from there. Full screen instead
    // uses the size that show_window_by_mode has put into display_mode.
    if (d3d) display_mode = d3d->current_display_mode();
    int w = 0, h = 0;
    platform::client_size(main_window, w, h);
    present_params.back_buffer_width = w;
    present_params.back_buffer_height = h;
    present_params.back_buffer_format = display_mode.fmt;
  } else {
    present_params.back_buffer_width = display_mode.width;
    present_params.back_buffer_height = display_mode.height;
    present_params.back_buffer_format = display_mode.fmt;
    present_params.refresh_rate = display_mode.refresh_rate;
  }
  present_params.vsync = use_vertical_sync;

  can_stencil = false;
  if (want_stencil && d3d) {
    // Tried in order of preference, and the first supported format wins. If neither is, the depth
    // buffer stays d24x8 and can_stencil stays false.
    for (gfx::format f : {gfx::format::d24s8, gfx::format::d24x4s4}) {
      if (d3d->depth_format_supported(f, display_mode.fmt)) {
        present_params.depth_format = f;
        present_params.discard_depth_stencil = true;
        can_stencil = true;
        break;
      }
    }
  }
}

void d3d_app::report_caps() {
  // Without a device the default capabilities stand in, so the limits below are still assigned.
  caps = device ? device->caps() : gfx::device_caps{};
  // Table fog needs a depth to look up as well, from either w or z.
  can_table_fog = caps.fog_table && (caps.fog_w || caps.fog_z);
  can_vertex_fog = caps.fog_vertex;
  can_bump_maps = caps.bump_env_map;
  // The smaller side is kept, so a square texture of this size fits both limits.
  max_texture_size = caps.max_texture_width < caps.max_texture_height ? caps.max_texture_width : caps.max_texture_height;
  max_volume_size = caps.max_volume_extent;
  max_textures = caps.max_simultaneous_textures;
  max_stages = caps.max_texture_blend_stages;
  // Shifting by 20 turns bytes into whole megabytes: 536870912 becomes 512.
  texture_memory = static_cast<int>(caps.texture_memory_bytes >> 20);
  can_volume_textures = caps.volume_map;
  max_clip_planes = caps.max_user_clip_planes;
  max_active_lights = caps.max_active_lights;
  // Major and minor become one number: 1.1 is 11 and 2.0 is 20. Shaders therefore count as
  // available from 1.1 on, for vertices and pixels both.
  vertex_shader_version = caps.vertex_shader_major * 10 + caps.vertex_shader_minor;
  pixel_shader_version = caps.pixel_shader_major * 10 + caps.pixel_shader_minor;
  can_shaders = vertex_shader_version > 10 && pixel_shader_version > 10;

  gfx::display_mode mode = d3d ? d3d->current_display_mode() : gfx::display_mode{};
  can_a8r8g8b8 = d3d && d3d->texture_format_supported(gfx::format::a8r8g8b8, mode.fmt);
  can_v8u8 = d3d && d3d->texture_format_supported(gfx::format::v8u8, mode.fmt);
  // Indices of 16 bits end at 65535, so a higher maximum needs 32-bit ones.
  can_32bit_indices = caps.max_vertex_index > 0xFFFF;

  read_video_memory();

  log_message("%s", "");
  log_message("------------------------------------------------");
  log_message("Adapter is %s", caps.adapter_description.c_str());
  log_message("Texture memory = %d MB", texture_memory);
  log_message("Video memory = %d MB", video_memory);
  log_message("%s", "");
  log_message("Max texture size = %d", max_texture_size);
  log_message("Max volume size = %d", max_volume_size);
  log_message("Max textures = %d", max_textures);
  log_message("Max stages = %d", max_stages);
  log_message("Max clip planes = %d", max_clip_planes);
  log_message("Max active lights = %d", max_active_lights);
  log_message("%s", "");
  log_message("Vertex Shader Version = %d", vertex_shader_version);
  log_message("Pixel Shader Version = %d", pixel_shader_version);
  log_message("%s", "");
  log_message("Adapter %s A8R8G8B8", can_text(can_a8r8g8b8));
  log_message("Adapter %s V8U8", can_text(can_v8u8));
  log_message("%s", "");
  log_message("Adapter %s VertexFog", can_text(can_vertex_fog));
  log_message("Adapter %s TableFog", can_text(can_table_fog));
  log_message("Adapter %s BumpMaps", can_text(can_bump_maps));
  log_message("Adapter %s Shaders", can_text(can_shaders));
  log_message("Adapter %s VolumeTex", can_text(can_volume_textures));
  log_message("Adapter %s ShadowVolume", can_text(can_stencil));
  log_message("Adapter %s 32BitIndexBuffers", can_text(can_32bit_indices));
  log_message("Adapter %s FullSceneAntiAliasing", can_text(can_antialias));
  log_message("------------------------------------------------");
  log_message("%s", "");

  // Volume textures are limited by the scarcer memory: 256 MB for textures and 2048 MB of video
  // memory give a cap of 512. This follows the log lines, which therefore show the adapter's own
  // limit, and it only ever lowers the value.
  int smaller = texture_memory < video_memory ? texture_memory : video_memory;
  int cap = smaller < 512 ? 512 : 1024;
  if (max_volume_size > cap) max_volume_size = cap;
}

void d3d_app::read_video_memory() {
  video_memory = d3d ? static_cast<int>(d3d->video_memory_bytes() >> 20) : 0;
}

// The device goes before the adapter that created it.
void d3d_app::release_device() {
  device.reset();
  d3d.reset();
}

bool d3d_app::reset_after_resize() {
  // While the left button is held, as when a window edge is dragged, the reset is only noted in
  // reset_pending. It returns true although nothing was reset; the work is done by a later call
  // with the button up.
  if (platform::left_button_is_down()) {
    reset_pending = true;
    return true;
  }
  reset_pending = false;
  // With no device yet there is nothing to reset, which is no failure: create_device builds its
  // own parameters.
  if (!device) return true;
  build_present_params();
  return reset_world ? reset_world() : true;
}

// ---------------------------------------------------------------- window sizing

void d3d_app::show_window_by_mode() {
  if (window_mode == 0) {
    windowed = false;
    // Full screen takes its resolution from the window size, and build_present_params reads it
    // from display_mode during the reset that apply_window_style starts.
    display_mode.width = window_width;
    display_mode.height = window_height;
    apply_window_style();
    return;
  }
  if (window_mode == 1) {
    windowed = true;
    if (window_width < display_width || window_height < display_height) {
      int w = window_width, h = window_height;
      int x = (display_width - window_width) / 2;
      // A margin under 50 pixels is not kept; the window fills that direction instead. On a
      // display 1920 wide, a window of 1850 would leave 35 a side and becomes 1920 at 0, while one
      // of 1600 keeps its width and stands at 160. Height is treated separately in the same way.
      if (x < 50) {
        w = display_width;
        x = 0;
      }
      int y = (display_height - window_height) / 2;
      if (y < 50) {
        h = display_height;
        y = 0;
      }
      platform::set_window_placement(main_window, x, y, w, h);
      platform::show_window(main_window, platform::show_command::show);
      return;
    }
  }
  // Reached by a window at least as large as the display in both directions, and by modes other
  // than 0 and 1.
  platform::show_window(main_window, platform::show_command::maximize);
}

bool d3d_app::apply_window_style() {
  platform::set_window_style(main_window, windowed ? platform::style_overlapped_window : platform::style_popup);
  if (windowed) {
    platform::set_window_placement(main_window, 0, 0, display_width, display_height);
    platform::show_window(main_window, platform::show_command::show);
  }
  // The style and size are settled first, because in windowed mode the reset measures the client
  // area for its back buffer.
  return reset_after_resize();
}

void d3d_app::fit_window_to_mode() {
  // Without an adapter the mode is compared with itself, so the window simply takes the mode's
  // size at the corner.
  gfx::display_mode current = d3d ? d3d->current_display_mode() : display_mode;
  if (current.width == display_mode.width && current.height == display_mode.height) {
    platform::set_window_placement(main_window, 0, 0, display_mode.width, display_mode.height);
    return;
  }
  // The mode's size is meant for the client area, so the borders are added before centring. For
  // 1280 x 720 on a desktop of 1920 x 1080, with frames of 8 and a caption of 23, the window is
  // 1296 x 759 at 312, 160.
  int outer_w = display_mode.width + 2 * platform::system_metric(platform::metric::cx_frame);
  int outer_h = display_mode.height + 2 * platform::system_metric(platform::metric::cy_frame) +
                platform::system_metric(platform::metric::cy_caption);
  platform::set_window_placement(main_window, (current.width - outer_w) / 2, (current.height - outer_h) / 2, outer_w,
                                 outer_h);
}

// ---------------------------------------------------------------- render states

void d3d_app::set_default_render_states(bool ordinary_culling) {
  if (!device) return;
  gfx::device& d = *device;
  for (int s = 0; s < 8; ++s) {
    d.set_sampler_state(s, gfx::ss::min_filter, gfx::texfilter::linear);
    d.set_sampler_state(s, gfx::ss::mag_filter, gfx::texfilter::linear);
    // States are passed as 32-bit words, so a float goes in by its bit pattern and not as a
    // converted integer.
    d.set_sampler_state(s, gfx::ss::mip_lod_bias, gfx::float_bits::from(lod_bias));
  }
  // The same condition as in build_present_params, so the state agrees with the samples the device
  // was given.
  d.set_render_state(gfx::rs::multisample_antialias, use_anti_aliasing && can_antialias ? 1 : 0);
  d.set_render_state(gfx::rs::shade_mode, gfx::shade::gouraud);
  d.set_render_state(gfx::rs::zenable, 1);
  d.set_render_state(gfx::rs::alpha_blend_enable, 1);
  d.set_render_state(gfx::rs::src_blend, gfx::blend::src_alpha);
  d.set_render_state(gfx::rs::dest_blend, gfx::blend::inv_src_alpha);
  // At stage 0 the current colour is the lit vertex colour, so the texture is multiplied by the
  // lighting, and its alpha by the vertex alpha.
  d.set_texture_stage_state(0, gfx::tss::color_op, gfx::texop::modulate);
  d.set_texture_stage_state(0, gfx::tss::color_arg1, gfx::texarg::texture);
  d.set_texture_stage_state(0, gfx::tss::color_arg2, gfx::texarg::current);
  d.set_texture_stage_state(0, gfx::tss::alpha_op, gfx::texop::modulate);
  d.set_texture_stage_state(0, gfx::tss::alpha_arg1, gfx::texarg::texture);
  d.set_texture_stage_state(0, gfx::tss::alpha_arg2, gfx::texarg::current);
  for (int s = 1; s <= 3; ++s) {
    d.set_texture_stage_state(s, gfx::tss::color_op, gfx::texop::disable);
    d.set_texture_stage_state(s, gfx::tss::alpha_op, gfx::texop::disable);
  }
  // With a reference of 1 only pixels of alpha 0 are rejected. They then leave no depth behind, so
  // the holes in a cut-out texture do not hide what is drawn later.
  d.set_render_state(gfx::rs::alpha_test_enable, 1);
  d.set_render_state(gfx::rs::alpha_ref, 1);
  d.set_render_state(gfx::rs::alpha_func, gfx::cmp::greater_equal);
  d.set_render_state(gfx::rs::lighting, 1);
  d.set_render_state(gfx::rs::specular_enable, 0);
  d.set_render_state(gfx::rs::dither_enable, 1);
  d.set_render_state(gfx::rs::fog_table_mode, gfx::fog_mode::exp);
  d.set_render_state(gfx::rs::fog_vertex_mode, gfx::fog_mode::none);
  // Exponential fog leaves e^-2.3, about a tenth, of an object's own colour at the visibility
  // distance. A visibility of 10000 gives a density of 0.00023.
  d.set_render_state(gfx::rs::fog_density, gfx::float_bits::from(2.3f / visibility));
  d.set_render_state(gfx::rs::fog_color, fog_color);
  d.set_render_state(gfx::rs::fog_enable, 1);
  d.set_render_state(gfx::rs::fill_mode, wireframe ? gfx::fill::wireframe : gfx::fill::solid);
  // The two modes are kept opposite, since a mirrored view reverses the winding of each triangle.
  if (ordinary_culling) {
    cull_mode = gfx::cull::ccw;
    mirror_cull_mode = gfx::cull::cw;
  } else {
    cull_mode = gfx::cull::cw;
    mirror_cull_mode = gfx::cull::ccw;
  }
  d.set_render_state(gfx::rs::cull_mode, static_cast<std::uint32_t>(cull_mode));
}

// Selects the same pair as ordinary culling, without touching the other states. The fields change
// even when there is no device, so code that reads them sees the new choice.
void d3d_app::set_cull_ccw() {
  cull_mode = gfx::cull::ccw;
  mirror_cull_mode = gfx::cull::cw;
  if (device) device->set_render_state(gfx::rs::cull_mode, gfx::cull::ccw);
}
