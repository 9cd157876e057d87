// The record back end: no GPU. Keeps a back buffer in memory and logs every call, so draw
// sequences can be tested headless by comparing logs.
#include <cstdio>

#include "platform/gfx/record_device.h"

#include <algorithm>

namespace gfx {

record_adapter_config& record_config() {
  static record_adapter_config config;
  return config;
}

namespace {

class record_adapter final : public adapter {
 public:
  explicit record_adapter(const record_adapter_config& c) : config_(c) {}
  backend kind() const override { return backend::record; }
  display_mode current_display_mode() override { return config_.mode; }
  bool multisample_supported(int samples, format, bool) override { return samples <= 1 || config_.multisample; }
  bool texture_format_supported(format texture_format, format) override {
    const auto& refused = config_.refused_texture_formats;
    return std::find(refused.begin(), refused.end(), texture_format) == refused.end();
  }
  bool depth_format_supported(format depth, format) override {
    if (depth == format::d24s8 || depth == format::d24x4s4) return config_.stencil;
    return true;
  }
  std::string description() override { return "Recording device"; }
  std::uint64_t video_memory_bytes() override { return config_.video_memory_bytes; }
  result create_device(const present_params& params, std::uint32_t behavior, std::unique_ptr<device>& out) override {
    if (config_.fail_all_devices) return not_available;
    if (config_.fail_hardware_vertex_processing && (behavior & 0x20) == 0) return not_available;
    out = std::make_unique<record_device>(params, behavior, config_);
    return ok;
  }

 private:
  record_adapter_config config_;
};

}  // namespace

std::unique_ptr<adapter> make_record_adapter() { return std::make_unique<record_adapter>(record_config()); }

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
  caps_.texture_memory_bytes = c.texture_memory_bytes;
  unlockable_ = c.unlockable_format;
  size_back_buffer();
  reset_states();
  log_.push_back("create_device");
}

std::shared_ptr<texture> record_device::make_texture(const texture_desc& desc) {
  auto t = device::make_texture(desc);
  if (desc.fmt == unlockable_ && unlockable_ != format::unknown) t->refuse_locks();
  return t;
}

void record_device::size_back_buffer() {
  width_ = params_.back_buffer_width > 0 ? params_.back_buffer_width : 640;
  height_ = params_.back_buffer_height > 0 ? params_.back_buffer_height : 480;
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
  make_back_buffer_surfaces(width_, height_, params_.depth_format, params_.auto_depth_stencil);
}

void record_device::trace(const char* fmt, ...) {
  char line[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  log_.emplace_back(line);
}

result record_device::do_reset() {
  size_back_buffer();
  return ok;
}

result record_device::do_clear(std::uint32_t flags, std::uint32_t argb, float, std::uint32_t) {
  // Only the back buffer is kept as pixels; a clear of it fills the viewport.
  if ((flags & clear_target) && render_targets_[0] == back_buffer_) {
    for (std::uint32_t y = viewport_.y; y < viewport_.y + viewport_.height; ++y)
      for (std::uint32_t x = viewport_.x; x < viewport_.x + viewport_.width; ++x)
        pixels_[static_cast<std::size_t>(y) * width_ + x] = argb;
  }
  return ok;
}

result record_device::do_draw(const draw_call&) { return ok; }

result record_device::present(platform::wnd target) {
  if (target)
    trace("present %s", platform::window_title(target).c_str());
  else
    trace("present");
  return ok;
}

result record_device::read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) {
  argb = pixels_;
  width = width_;
  height = height_;
  return ok;
}

}  // namespace gfx
