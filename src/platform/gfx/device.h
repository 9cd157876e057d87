// The graphics device: a Direct3D 9 style device over OpenGL 3.3 core ("gl") or over memory
// with a log of every call ("record", for headless tests).
//
// Conventions, kept here and nowhere else:
// - Matrices are row-major with row vectors (v * M), left-handed; the device converts at the
//   boundary. Projections map depth to [0, 1]; the device remaps it for GL.
// - Everything is drawn upside down in GL terms, so every render target (the back buffer
//   included) holds its top row first in memory, as the program's textures do (v = 0 is the top
//   row). Presenting flips the back buffer into the window; read-backs return the top row first.
// - State numbers and their values are those the program's formulas and files use (the
//   Direct3D 9 numbering), so state tables and logs compare directly.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/result.h"
#include "platform/window.h"

namespace gfx {

enum class backend { gl, record };

enum class format : std::uint32_t {
  unknown = 0,
  r8g8b8 = 20,
  a8r8g8b8 = 21,
  x8r8g8b8 = 22,
  r5g6b5 = 23,
  x1r5g5b5 = 24,
  a1r5g5b5 = 25,
  a4r4g4b4 = 26,
  a8 = 28,
  l8 = 50,
  v8u8 = 60,
  d16 = 80,
  d24s8 = 75,
  d24x8 = 77,
  d24x4s4 = 79,
  d32 = 71,
  r32f = 114,
  a32b32g32r32f = 116,
  a16b16g16r16f = 113,
  dxt1 = 0x31545844,
  dxt3 = 0x33545844,
  dxt5 = 0x35545844,
};
const char* format_name(format f);

struct display_mode {
  int width = 0;
  int height = 0;
  int refresh_rate = 0;
  format fmt = format::unknown;
};

struct present_params {
  int back_buffer_width = 0;  // 0: the device window's client size
  int back_buffer_height = 0;
  format back_buffer_format = format::unknown;
  bool windowed = true;
  bool auto_depth_stencil = true;
  format depth_format = format::d24x8;
  bool discard_depth_stencil = false;
  int multisample = 0;  // 0 or the number of samples
  bool vsync = false;
  int refresh_rate = 0;
  platform::wnd device_window = nullptr;
};

// What the device can do, in the terms the program's capability report uses.
struct device_caps {
  std::string adapter_description;
  int max_texture_width = 0;
  int max_texture_height = 0;
  int max_volume_extent = 0;
  int max_simultaneous_textures = 0;
  int max_texture_blend_stages = 0;
  int max_user_clip_planes = 0;
  int max_active_lights = 0;
  int max_vertex_blend_matrices = 0;
  int max_vertex_blend_matrix_index = 0;
  std::uint32_t max_vertex_index = 0;
  float max_point_size = 0;
  int vertex_shader_major = 0, vertex_shader_minor = 0;
  int pixel_shader_major = 0, pixel_shader_minor = 0;
  bool fog_table = false;
  bool fog_vertex = false;
  bool fog_w = false;
  bool fog_z = false;
  bool bump_env_map = false;
  bool volume_map = false;
  std::uint64_t texture_memory_bytes = 0;
};

// Render-state numbers (values as the program stores them).
enum class rs : std::uint32_t {
  zenable = 7, fill_mode = 8, shade_mode = 9, zwrite_enable = 14, alpha_test_enable = 15, last_pixel = 16,
  src_blend = 19, dest_blend = 20, cull_mode = 22, zfunc = 23, alpha_ref = 24, alpha_func = 25,
  dither_enable = 26, alpha_blend_enable = 27, fog_enable = 28, specular_enable = 29, fog_color = 34,
  fog_table_mode = 35, fog_start = 36, fog_end = 37, fog_density = 38, range_fog_enable = 48,
  stencil_enable = 52, stencil_fail = 53, stencil_zfail = 54, stencil_pass = 55, stencil_func = 56,
  stencil_ref = 57, stencil_mask = 58, stencil_write_mask = 59, texture_factor = 60,
  wrap0 = 128, clipping = 136, lighting = 137, ambient = 139, fog_vertex_mode = 140, color_vertex = 141,
  local_viewer = 142, normalize_normals = 143, diffuse_material_source = 145, specular_material_source = 146,
  ambient_material_source = 147, emissive_material_source = 148, vertex_blend = 151, clip_plane_enable = 152,
  point_size = 154, point_size_min = 155, point_sprite_enable = 156, point_scale_enable = 157,
  point_scale_a = 158, point_scale_b = 159, point_scale_c = 160, multisample_antialias = 161,
  multisample_mask = 162, point_size_max = 166, indexed_vertex_blend_enable = 167, color_write_enable = 168,
  tween_factor = 170, blend_op = 171, scissor_test_enable = 174, slope_scale_depth_bias = 175,
  antialiased_line_enable = 176, two_sided_stencil_mode = 185, blend_factor = 193, depth_bias = 195,
  separate_alpha_blend_enable = 206, src_blend_alpha = 207, dest_blend_alpha = 208, blend_op_alpha = 209,
};
constexpr std::size_t render_state_count = 210;

// Sampler-state numbers.
enum class ss : std::uint32_t {
  address_u = 1, address_v = 2, address_w = 3, border_color = 4, mag_filter = 5, min_filter = 6,
  mip_filter = 7, mip_lod_bias = 8, max_mip_level = 9, max_anisotropy = 10,
};
constexpr std::size_t sampler_state_count = 14;
constexpr int sampler_count = 16;

// Texture-stage-state numbers.
enum class tss : std::uint32_t {
  color_op = 1, color_arg1 = 2, color_arg2 = 3, alpha_op = 4, alpha_arg1 = 5, alpha_arg2 = 6,
  bump_env_mat00 = 7, bump_env_mat01 = 8, bump_env_mat10 = 9, bump_env_mat11 = 10, texcoord_index = 11,
  bump_env_lscale = 22, bump_env_loffset = 23, texture_transform_flags = 24, color_arg0 = 26,
  alpha_arg0 = 27, result_arg = 28, constant = 32,
};
constexpr std::size_t stage_state_count = 33;
constexpr int stage_count = 8;

// Common state values.
namespace cull { constexpr std::uint32_t none = 1, cw = 2, ccw = 3; }
namespace fill { constexpr std::uint32_t point = 1, wireframe = 2, solid = 3; }
namespace shade { constexpr std::uint32_t flat = 1, gouraud = 2; }
namespace cmp {
constexpr std::uint32_t never = 1, less = 2, equal = 3, less_equal = 4, greater = 5, not_equal = 6,
                        greater_equal = 7, always = 8;
}
namespace blend {
constexpr std::uint32_t zero = 1, one = 2, src_color = 3, inv_src_color = 4, src_alpha = 5, inv_src_alpha = 6,
                        dest_alpha = 7, inv_dest_alpha = 8, dest_color = 9, inv_dest_color = 10,
                        src_alpha_sat = 11, blend_factor = 14, inv_blend_factor = 15;
}
namespace blend_op { constexpr std::uint32_t add = 1, subtract = 2, rev_subtract = 3, min = 4, max = 5; }
namespace fog_mode { constexpr std::uint32_t none = 0, exp = 1, exp2 = 2, linear = 3; }
namespace texop {
constexpr std::uint32_t disable = 1, select_arg1 = 2, select_arg2 = 3, modulate = 4, modulate2x = 5,
                        modulate4x = 6, add = 7, add_signed = 8, add_signed2x = 9, subtract = 10, add_smooth = 11,
                        blend_diffuse_alpha = 12, blend_texture_alpha = 13, blend_factor_alpha = 14,
                        blend_texture_alpha_pm = 15, blend_current_alpha = 16, premodulate = 17,
                        modulate_alpha_add_color = 18, modulate_color_add_alpha = 19,
                        modulate_inv_alpha_add_color = 20, modulate_inv_color_add_alpha = 21, bump_env_map = 22,
                        bump_env_map_luminance = 23, dot_product3 = 24, multiply_add = 25, lerp = 26;
}
namespace texarg {
constexpr std::uint32_t diffuse = 0, current = 1, texture = 2, tfactor = 3, specular = 4, temp = 5, constant = 6,
                        complement = 0x10, alpha_replicate = 0x20;
}
namespace texfilter { constexpr std::uint32_t none = 0, point = 1, linear = 2, anisotropic = 3; }
namespace texaddress { constexpr std::uint32_t wrap = 1, mirror = 2, clamp = 3, border = 4, mirror_once = 5; }

// Clear flags.
constexpr std::uint32_t clear_target = 1, clear_zbuffer = 2, clear_stencil = 4;

struct float_bits {
  static std::uint32_t from(float f);
  static float to(std::uint32_t u);
};

class device;

// The adapter: what the display offers before and besides a device.
class adapter {
 public:
  virtual ~adapter() = default;
  virtual backend kind() const = 0;
  virtual display_mode current_display_mode() = 0;
  virtual bool multisample_supported(int samples, format fmt, bool windowed) = 0;
  virtual bool texture_format_supported(format texture_format, format display_format) = 0;
  virtual bool depth_format_supported(format depth_format, format display_format) = 0;
  virtual std::string description() = 0;
  // Total local video memory in bytes, 0 when unknown.
  virtual std::uint64_t video_memory_bytes() = 0;
  virtual result create_device(const present_params& params, std::uint32_t behavior, std::unique_ptr<device>& out) = 0;
};

// An adapter of the given kind; null when the back end cannot start (no display for gl).
std::unique_ptr<adapter> create_adapter(backend kind);

class device {
 public:
  virtual ~device() = default;
  backend kind() const { return kind_; }
  const device_caps& caps() const { return caps_; }
  const present_params& params() const { return params_; }
  std::uint32_t behavior() const { return behavior_; }

  // Frame.
  virtual result reset(const present_params& params) = 0;
  virtual result begin_scene() = 0;
  virtual result end_scene() = 0;
  virtual result clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) = 0;
  // Shows the back buffer in a window (null: the device window), scaled to its client area.
  virtual result present(platform::wnd target = nullptr) = 0;
  // The back buffer as ARGB pixels, top row first.
  virtual result read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) = 0;

  // States. The base keeps the values; back ends apply them when they draw.
  result set_render_state(rs state, std::uint32_t value);
  std::uint32_t render_state(rs state) const;
  result set_sampler_state(int sampler, ss state, std::uint32_t value);
  std::uint32_t sampler_state(int sampler, ss state) const;
  result set_texture_stage_state(int stage, tss state, std::uint32_t value);
  std::uint32_t texture_stage_state(int stage, tss state) const;

  // Every state back to its power-on default.
  void reset_states();

 protected:
  device(backend kind, const present_params& params, std::uint32_t behavior);
  // Called after a state value was stored (the record back end logs it).
  virtual void on_render_state(rs, std::uint32_t) {}
  virtual void on_sampler_state(int, ss, std::uint32_t) {}
  virtual void on_texture_stage_state(int, tss, std::uint32_t) {}

  backend kind_;
  present_params params_;
  std::uint32_t behavior_;
  device_caps caps_;
  std::array<std::uint32_t, render_state_count> render_states_{};
  std::array<std::array<std::uint32_t, sampler_state_count>, sampler_count> sampler_states_{};
  std::array<std::array<std::uint32_t, stage_state_count>, stage_count> stage_states_{};
};

// The record back end keeps its log in memory; tests read it through this interface.
class record_log {
 public:
  virtual ~record_log() = default;
  virtual const std::vector<std::string>& log() const = 0;
  virtual void clear_log() = 0;
};

// Settings of record adapters created after the call (tests use them to play other hardware).
struct record_adapter_config {
  bool multisample = true;
  bool stencil = true;
  bool fail_hardware_vertex_processing = false;
  bool fail_all_devices = false;
  display_mode mode{1280, 1024, 60, format::x8r8g8b8};
  std::uint64_t video_memory_bytes = 256ull << 20;
  std::uint64_t texture_memory_bytes = 256ull << 20;
};
record_adapter_config& record_config();

}  // namespace gfx
