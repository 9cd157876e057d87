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
// - Pixel centres lie on whole pixel coordinates, as in Direct3D 9: a pre-transformed vertex at
//   (10, 20) is the centre of pixel (10, 20), and transformed geometry is placed the same way.
// - The fixed-function pipeline (no shaders set) follows Direct3D's rules and defaults: lights,
//   materials, fog, texture stages, texture coordinate generation, vertex blending, point sprites
//   and user clip planes.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/format.h"
#include "platform/gfx/light.h"
#include "platform/gfx/resource.h"
#include "platform/gfx/result.h"
#include "platform/math.h"
#include "platform/window.h"

namespace gfx {

enum class backend { gl, record };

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
  // rs::full_pixels_only takes effect (the pixel programs can read a pixel's sample coverage).
  bool full_pixels_only = false;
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
  antialiased_line_enable = 176, two_sided_stencil_mode = 185, ccw_stencil_fail = 186, ccw_stencil_zfail = 187,
  ccw_stencil_pass = 188, ccw_stencil_func = 189, blend_factor = 193, depth_bias = 195,
  separate_alpha_blend_enable = 206, src_blend_alpha = 207, dest_blend_alpha = 208, blend_op_alpha = 209,
  // Ours: a fixed-function draw into a multisampled target leaves the pixels its triangle covers
  // only in part (edges, outlines) untouched. Off by default; ignored without
  // device_caps::full_pixels_only.
  full_pixels_only = 210,
};
constexpr std::size_t render_state_count = 211;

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
                        src_alpha_sat = 11, both_src_alpha = 12, both_inv_src_alpha = 13, blend_factor = 14,
                        inv_blend_factor = 15;
}
namespace stencil_op {
constexpr std::uint32_t keep = 1, zero = 2, replace = 3, incr_sat = 4, decr_sat = 5, invert = 6, incr = 7, decr = 8;
}
namespace material_source { constexpr std::uint32_t material = 0, color1 = 1, color2 = 2; }
namespace vertex_blend_mode {
constexpr std::uint32_t disable = 0, weights1 = 1, weights2 = 2, weights3 = 3, tweening = 255, weights0 = 256;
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
// Texture coordinate index: the set number in the low bits, a generation mode in the high ones.
namespace tci {
constexpr std::uint32_t pass_through = 0, camera_space_normal = 0x10000, camera_space_position = 0x20000,
                        camera_space_reflection_vector = 0x30000, sphere_map = 0x40000;
}
// Texture transform flags.
namespace ttf {
constexpr std::uint32_t disable = 0, count1 = 1, count2 = 2, count3 = 3, count4 = 4, projected = 256;
}

enum class primitive : std::uint32_t {
  point_list = 1, line_list = 2, line_strip = 3, triangle_list = 4, triangle_strip = 5, triangle_fan = 6,
};
// Vertices a draw of `count` primitives reads.
std::uint32_t primitive_vertex_count(primitive type, std::uint32_t count);

// Transform numbers.
enum class ts : std::uint32_t { view = 2, projection = 3, texture0 = 16, world = 256 };
constexpr ts texture_matrix(int stage) { return static_cast<ts>(16 + stage); }
constexpr ts world_matrix(int index) { return static_cast<ts>(256 + index); }
constexpr int world_matrix_count = 256;

// Flexible vertex format bits.
namespace fvf {
constexpr std::uint32_t position_mask = 0x400E, xyz = 0x002, xyzrhw = 0x004, xyzb1 = 0x006, xyzb2 = 0x008,
                        xyzb3 = 0x00A, xyzb4 = 0x00C, xyzb5 = 0x00E, xyzw = 0x4002, normal = 0x010, psize = 0x020,
                        diffuse = 0x040, specular = 0x080, tex_count_mask = 0xF00, tex_count_shift = 8,
                        tex1 = 0x100, tex2 = 0x200, tex3 = 0x300, tex4 = 0x400, lastbeta_ubyte4 = 0x1000,
                        lastbeta_color = 0x8000;
constexpr std::uint32_t texcoord_size1(int set) { return 3u << (set * 2 + 16); }
constexpr std::uint32_t texcoord_size2(int /*set*/) { return 0; }
constexpr std::uint32_t texcoord_size3(int set) { return 1u << (set * 2 + 16); }
constexpr std::uint32_t texcoord_size4(int set) { return 2u << (set * 2 + 16); }
}  // namespace fvf
// Bytes of one vertex of an FVF code; 0 when the code is not valid.
std::uint32_t fvf_vertex_size(std::uint32_t code);
// Components (1 to 4) of texture coordinate set `set` of an FVF code.
int fvf_texcoord_components(std::uint32_t code, int set);
// The declaration of an FVF code; false when the code is not valid.
bool fvf_elements(std::uint32_t code, std::vector<vertex_element>& out);

constexpr int light_slot_count = 1024;
constexpr int max_active_lights = 8;

constexpr int max_clip_planes = 6;
constexpr int max_render_targets = 4;
constexpr int max_streams = 4;
// Float constant registers of the stand-alone vertex and pixel programs.
constexpr int shader_constant_count = 32;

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

// Stand-alone vertex and pixel programs are GLSL (version 330) bodies; the device puts a prologue
// before each that declares:
// - vertex programs: the inputs in_position, in_blend_weight, in_blend_indices, in_normal,
//   in_psize, in_color0, in_color1, in_texcoord0..7 and in_tangent (vec4 each, bound to the
//   elements of the vertex declaration by usage), the constant registers `uniform vec4 vc[32]`,
//   the outputs v_diffuse, v_specular (vec4), v_tex[8] (vec4) and v_fog (float), and
//   `void set_position(vec4 clip)`, which a program calls with its Direct3D clip-space position
//   (depth 0..1): it applies the device's conventions and the user clip planes (clip space);
// - pixel programs: the same inputs v_diffuse, v_specular, v_tex[8], v_fog, the constant
//   registers `uniform vec4 pc[32]` and the output `out vec4 frag_color`. A sampler uniform named
//   s0 .. s15 reads the texture and sampler states of that stage. `uniform vec4 qm_fog` holds the
//   fog colour render state, with w 1 when fog is on: a program that takes the fixed fog blends
//   toward it by v_fog itself (the device adds nothing after a program).
// Other uniforms are set by name (set_uniform_*), and keep their values across programs; a
// matrix set by name is seen by GLSL so that `v * M` is the program's row-vector product.
class device {
 public:
  virtual ~device();
  backend kind() const { return kind_; }
  const device_caps& caps() const { return caps_; }
  const present_params& params() const { return params_; }
  std::uint32_t behavior() const { return behavior_; }

  // ---- Frame.
  // Back to the power-on states, the back buffer as target and a new presentation.
  result reset(const present_params& params);
  result begin_scene();
  result end_scene();
  bool in_scene() const { return in_scene_; }
  // Clears the viewport of the current targets.
  result clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil);
  // Shows the back buffer in a window (null: the device window), scaled to its client area.
  virtual result present(platform::wnd target = nullptr) = 0;
  // As present into the device window, but the frame is only queued: it is shown before the
  // next begin_scene, clear, draw, present or reset. Work between them that draws nothing
  // (the simulation's step) then overlaps the renderer finishing the frame.
  virtual result queue_present() { return present(nullptr); }
  // Hands the draws queued so far to the renderer, which may start on them while more are
  // queued. Nothing waits.
  void submit() {
    trace("submit");
    do_submit();
  }
  // The back buffer as ARGB pixels, top row first.
  virtual result read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) = 0;

  // ---- States. The base keeps the values; back ends apply them when they draw.
  result set_render_state(rs state, std::uint32_t value);
  std::uint32_t render_state(rs state) const;
  result set_sampler_state(int sampler, ss state, std::uint32_t value);
  std::uint32_t sampler_state(int sampler, ss state) const;
  result set_texture_stage_state(int stage, tss state, std::uint32_t value);
  std::uint32_t texture_stage_state(int stage, tss state) const;
  // Every state back to its power-on default.
  void reset_states();

  // ---- Transforms, lights, material, clip planes.
  result set_transform(ts state, const mat4& m);
  result get_transform(ts state, mat4& out) const;
  const mat4& transform(ts state) const;  // identity for unknown numbers
  result set_light(int index, const light& l);
  result get_light(int index, light& out) const;
  // At most max_active_lights are on at once; a light never set is a white directional light.
  result light_enable(int index, bool on);
  result get_light_enable(int index, bool& on) const;
  const std::vector<int>& active_lights() const { return active_lights_; }
  result set_material(const material& m);
  const material& get_material() const { return material_; }
  // Plane a, b, c, d: world space for the fixed-function pipeline, clip space for programs.
  result set_clip_plane(int index, const float* plane);
  result get_clip_plane(int index, float* plane) const;

  // ---- Viewport and scissor.
  result set_viewport(const ::viewport& vp);
  const ::viewport& get_viewport() const { return viewport_; }
  result set_scissor_rect(const rect& r);
  const rect& get_scissor_rect() const { return scissor_; }

  // ---- Textures.
  result set_texture(int stage, texture_ptr tex);
  const texture_ptr& get_texture(int stage) const;

  // ---- Vertex input and draws.
  result set_fvf(std::uint32_t code);
  std::uint32_t get_fvf() const;
  result set_vertex_declaration(vertex_declaration_ptr decl);
  const vertex_declaration_ptr& get_vertex_declaration() const { return declaration_; }
  result set_stream_source(int stream, vertex_buffer_ptr vb, std::uint32_t offset, std::uint32_t stride);
  result get_stream_source(int stream, vertex_buffer_ptr& vb, std::uint32_t& offset, std::uint32_t& stride) const;
  result set_indices(index_buffer_ptr ib);
  const index_buffer_ptr& get_indices() const { return indices_; }
  result draw_primitive(primitive type, std::uint32_t start_vertex, std::uint32_t count);
  result draw_indexed_primitive(primitive type, int base_vertex, std::uint32_t min_index, std::uint32_t num_vertices,
                                std::uint32_t start_index, std::uint32_t count);
  // Draws vertices from memory; stream 0 is unset afterwards.
  result draw_primitive_from_memory(primitive type, std::uint32_t count, const void* vertices, std::uint32_t stride);
  // Draws indexed vertices from memory; stream 0 and the index buffer are unset afterwards.
  result draw_indexed_primitive_from_memory(primitive type, std::uint32_t min_index, std::uint32_t num_vertices,
                                            std::uint32_t count, const void* indices, format index_format,
                                            const void* vertices, std::uint32_t stride);
  result set_software_vertex_processing(bool on);
  bool software_vertex_processing() const { return software_vertex_processing_; }

  // ---- Resources. levels 0 makes a full mip chain.
  result create_texture(int width, int height, int levels, std::uint32_t usage, format fmt, pool p, texture_ptr& out);
  result create_cube_texture(int edge, int levels, std::uint32_t usage, format fmt, pool p, texture_ptr& out);
  result create_volume_texture(int width, int height, int depth, int levels, std::uint32_t usage, format fmt, pool p,
                               texture_ptr& out);
  result create_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, pool p,
                              vertex_buffer_ptr& out);
  result create_index_buffer(std::uint32_t length, std::uint32_t usage, format fmt, pool p, index_buffer_ptr& out);
  result create_vertex_declaration(std::span<const vertex_element> elements, vertex_declaration_ptr& out);
  result create_render_target(int width, int height, format fmt, int multisample, bool lockable, surface_ptr& out);
  result create_depth_stencil_surface(int width, int height, format fmt, int multisample, surface_ptr& out);
  // A render-to-surface helper with its own depth buffer (format::unknown: none).
  result create_render_to_surface(int width, int height, format fmt, format depth_fmt, render_to_surface_ptr& out);
  // GLSL source as described above; `errors` gets the compiler's messages on failure.
  result create_vertex_shader(std::string_view glsl, shader_ptr& out, std::string* errors = nullptr);
  result create_pixel_shader(std::string_view glsl, shader_ptr& out, std::string* errors = nullptr);

  // ---- Targets.
  result set_render_target(int index, surface_ptr target);  // index 0 also resets the viewport
  result get_render_target(int index, surface_ptr& out) const;
  result set_depth_stencil_surface(surface_ptr ds);
  result get_depth_stencil_surface(surface_ptr& out) const;
  result get_back_buffer(surface_ptr& out) const;
  // Pixels of a colour surface (render target or not) as ARGB, top row first.
  result read_surface(const surface_ptr& s, std::vector<std::uint32_t>& argb);

  // ---- Programs.
  result set_vertex_shader(shader_ptr vs);
  const shader_ptr& get_vertex_shader() const { return vertex_shader_; }
  result set_pixel_shader(shader_ptr ps);
  const shader_ptr& get_pixel_shader() const { return pixel_shader_; }
  result set_vertex_shader_constant_f(int start, const float* values, int count4);
  result get_vertex_shader_constant_f(int start, float* values, int count4) const;
  result set_pixel_shader_constant_f(int start, const float* values, int count4);
  result get_pixel_shader_constant_f(int start, float* values, int count4) const;
  result set_uniform_floats(std::string_view name, const float* values, int count);
  result set_uniform_matrix(std::string_view name, const mat4& m);
  result set_uniform_matrices(std::string_view name, const mat4* m, int count);
  result set_uniform_int(std::string_view name, int value);

  // Named uniform values as the programs see them.
  struct uniform_value {
    std::vector<float> floats;
    std::vector<int> ints;
    std::uint64_t version = 0;
  };
  const uniform_value* find_uniform(std::string_view name) const;

 protected:
  device(backend kind, const present_params& params, std::uint32_t behavior);

  // Everything a draw needs besides the device states.
  struct draw_call {
    primitive type = primitive::triangle_list;
    std::uint32_t primitive_count = 0;
    std::uint32_t vertex_count = 0;  // vertices read by a non-indexed draw
    std::uint32_t start_vertex = 0;
    bool indexed = false;
    int base_vertex = 0;
    std::uint32_t min_index = 0, num_vertices = 0, start_index = 0, index_count = 0;
    // Draws from memory.
    const void* vertices = nullptr;
    std::uint32_t stride = 0;
    const void* indices = nullptr;
    format index_format = format::index16;
  };

  // Record back end: one log line per call (printf style); nothing elsewhere.
  virtual void trace(const char* /*fmt*/, ...) __attribute__((format(printf, 2, 3))) {}
  virtual result do_reset() = 0;
  virtual void do_submit() {}
  virtual result do_begin_scene() { return ok; }
  virtual result do_clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) = 0;
  virtual result do_draw(const draw_call& call) = 0;
  virtual std::shared_ptr<texture> make_texture(const texture_desc& desc);
  virtual std::shared_ptr<vertex_buffer> make_vertex_buffer(std::uint32_t length, std::uint32_t usage,
                                                            std::uint32_t fvf, pool p);
  virtual std::shared_ptr<index_buffer> make_index_buffer(std::uint32_t length, std::uint32_t usage, format fmt,
                                                          pool p);
  // Checks and prepares a program; the record back end takes any source with a main function.
  virtual result make_shader(shader_stage stage, std::string_view glsl, shader_ptr& out, std::string& errors);
  // Reads a render-target texture level back into its memory copy.
  virtual void fetch_render_target(texture& /*tex*/, int /*face*/, int /*level*/) {}
  // Called after the back buffer was re-made by a reset.
  void make_back_buffer_surfaces(int width, int height, format depth_fmt, bool with_depth);

  std::uint32_t next_id() { return ++last_id_; }
  template <class T>
  std::shared_ptr<T> stamp(std::shared_ptr<T> r) {
    r->id_ = next_id();
    return r;
  }
  static void set_resource_id(resource& r, std::uint32_t id) { r.id_ = id; }

  backend kind_;
  present_params params_;
  std::uint32_t behavior_;
  device_caps caps_;
  std::array<std::uint32_t, render_state_count> render_states_{};
  std::array<std::array<std::uint32_t, sampler_state_count>, sampler_count> sampler_states_{};
  std::array<std::array<std::uint32_t, stage_state_count>, stage_count> stage_states_{};

  mat4 view_ = mat4::identity(), projection_ = mat4::identity();
  std::array<mat4, stage_count> texture_matrices_{};
  std::vector<mat4> world_;  // world_matrix_count
  int highest_world_set_ = 0;
  std::vector<light> lights_;  // light_slot_count
  std::vector<std::uint8_t> light_set_;
  std::vector<int> active_lights_;
  material material_{};
  std::array<std::array<float, 4>, max_clip_planes> clip_planes_{};
  ::viewport viewport_{0, 0, 1, 1, 0.0f, 1.0f};
  rect scissor_{};
  std::array<texture_ptr, sampler_count> textures_{};
  std::uint32_t fvf_ = 0;
  vertex_declaration_ptr declaration_;
  struct stream {
    vertex_buffer_ptr buffer;
    std::uint32_t offset = 0, stride = 0;
  };
  std::array<stream, max_streams> streams_{};
  index_buffer_ptr indices_;
  bool software_vertex_processing_ = false;
  std::array<surface_ptr, max_render_targets> render_targets_{};
  surface_ptr depth_stencil_;
  surface_ptr back_buffer_, auto_depth_;
  shader_ptr vertex_shader_, pixel_shader_;
  std::array<float, shader_constant_count * 4> vs_constants_{}, ps_constants_{};
  std::unordered_map<std::string, uniform_value> uniforms_;
  std::uint64_t uniform_version_ = 0;
  std::uint64_t state_version_ = 0;  // bumped by every state change (back ends compare it)
  bool in_scene_ = false;
  // Resources that call back into the device check this first.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);

 private:
  uniform_value& uniform_slot(std::string_view name);
  result check_draw_input(std::uint32_t first_vertex, std::uint32_t vertex_count) const;
  result check_indices(const draw_call& call) const;
  std::uint32_t last_id_ = 0;
  std::unordered_map<std::uint32_t, vertex_declaration_ptr> fvf_declarations_;
};

// One render state set for a scope; the value it had comes back at the scope's end.
class scoped_render_state {
 public:
  scoped_render_state(device* d, rs state, std::uint32_t value)
      : device_(d), state_(state), saved_(d ? d->render_state(state) : 0) {
    if (device_) device_->set_render_state(state_, value);
  }
  ~scoped_render_state() {
    if (device_) device_->set_render_state(state_, saved_);
  }
  scoped_render_state(const scoped_render_state&) = delete;
  scoped_render_state& operator=(const scoped_render_state&) = delete;

 private:
  device* device_;
  rs state_;
  std::uint32_t saved_;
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
  int max_texture_size = 8192;
  bool fog = true;  // table (with W and Z) and vertex fog
  bool bump_env_map = true;
  bool volume_textures = true;
  bool full_pixels_only = true;
  std::vector<format> refused_texture_formats;
  format unlockable_format = format::unknown;  // textures of this format refuse every lock
};
record_adapter_config& record_config();

}  // namespace gfx
