// The OpenGL back end (see device.h).
#pragma once
#include <array>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/gfx/device.h"

typedef void* SDL_GLContext;

namespace gfx {

std::unique_ptr<adapter> make_gl_adapter();

class gl_device : public device {
 public:
  gl_device(const present_params& params, std::uint32_t behavior, SDL_GLContext context, const device_caps& caps);
  ~gl_device() override;

  result present(platform::wnd target) override;
  result queue_present() override;
  result read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) override;

  // Makes the shared context current on the device window (after a present into another window).
  void make_current();
  unsigned back_buffer_framebuffer() const { return fbo_; }
  int back_buffer_width() const { return width_; }
  int back_buffer_height() const { return height_; }
  // Programs linked so far (fixed-function variants and stand-alone pairs).
  std::size_t program_count() const { return programs_.size(); }

 protected:
  result do_reset() override;
  void do_submit() override;
  result do_begin_scene() override;
  result do_clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) override;
  result do_draw(const draw_call& call) override;
  std::shared_ptr<texture> make_texture(const texture_desc& desc) override;
  std::shared_ptr<vertex_buffer> make_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                                    pool p) override;
  std::shared_ptr<index_buffer> make_index_buffer(std::uint32_t length, std::uint32_t usage, format fmt,
                                                  pool p) override;
  result make_shader(shader_stage stage, std::string_view glsl, shader_ptr& out, std::string& errors) override;

 public:
  // What selects a fixed-function shader variant: one byte per setting, no padding.
  struct vertex_key {
    std::uint8_t rhw, xyzw, normal, diffuse, specular, psize, blend_matrices, indexed;
    std::uint8_t lighting, local_viewer, normalize, specular_on, flat;
    std::uint8_t sources[4];  // diffuse, ambient, specular, emissive
    std::uint8_t light_count, light_types[8];
    std::uint8_t fog_vertex, range_fog, fog_from_specular;
    std::uint8_t points, point_scale;
    std::uint8_t stage_count;
    std::uint8_t texgen[8], set[8], set_dims[8], transform[8];
  };
  struct pixel_key {
    std::uint8_t stage_count, flat, point_sprite, specular_add, alpha_func, fog_pixel, fog_table, full_mask;
    std::uint8_t sampler[8], project[8], bumped[8], luminance[8];
    std::uint8_t color_op[8], color_arg[8][3], alpha_op[8], alpha_arg[8][3], result[8];
  };

 private:
  // A linked pair of stages with the uniform locations the device sets.
  struct program {
    unsigned name = 0;
    bool linked = false;
    // Fixed-function uniforms.
    int world = -1, view = -1, proj = -1, normal_matrix = -1, tex_matrix = -1, material = -1, ambient = -1;
    int light_diffuse = -1, light_specular = -1, light_ambient = -1, light_position = -1, light_direction = -1;
    int light_attenuation = -1, light_spot = -1, fog = -1, point = -1, point_scale = -1, clip_planes = -1;
    int viewport = -1, pixel_offset = -1, tfactor = -1, stage_constant = -1, bump = -1, bump_luminance = -1;
    int fog_color = -1, alpha_ref = -1;
    bool bones = false;
    // Stand-alone programs.
    int vc = -1, pc = -1, qm_pixel_offset = -1, qm_clip_planes = -1, qm_fog = -1;
    struct named_uniform {
      std::string name;
      int location;
      unsigned type;
      int size;
      std::uint64_t version;
    };
    std::vector<named_uniform> named;
  };
  // GL raster state derived from the render states (compared before it is applied).
  struct raster_state {
    std::uint32_t values[48];
  };
  struct fixed_shader_entry {
    unsigned object = 0;
    std::uint64_t serial = 0;
  };
  bool create_back_buffer();
  void destroy_back_buffer();
  void resolve();
  bool bind_targets();
  void mark_targets_drawn();
  void apply_fixed_states(bool has_depth);
  void apply_samplers(int count);
  program* select_program(const draw_call& call, bool& fixed_vertex, bool& fixed_pixel);
  void upload_fixed_uniforms(program& p, bool fixed_vertex, bool fixed_pixel);
  void upload_named_uniforms(program& p);
  bool bind_vertex_input(const draw_call& call);
  const fixed_shader_entry* fixed_shader(bool vertex, const void* key, std::size_t size);
  void purge_released_programs();
  unsigned private_depth(int width, int height);

  SDL_GLContext context_;
  // The back buffer blitted into a window (made current), not yet swapped.
  result draw_into_window(platform::wnd wnd);
  // Blits and swaps the frame queued for queued_window_, if any.
  result show_queued();
  platform::wnd queued_window_ = nullptr;  // a frame queue_present left to show
  unsigned fbo_ = 0, color_rb_ = 0, depth_rb_ = 0;
  unsigned resolve_fbo_ = 0, resolve_rb_ = 0;  // when multisampled
  int width_ = 0, height_ = 0, samples_ = 0;

  unsigned vao_ = 0, stream_vbo_ = 0, stream_ibo_ = 0, bone_ubo_ = 0;
  unsigned target_fbo_ = 0;
  // What target_fbo_ holds, per attachment (kind, texture serial or 0, GL name, face target,
  // level), and whether it was complete. Attaching again on every draw makes a driver treat the
  // framebuffer as new: a software renderer then ends its batch of work at every draw.
  std::array<std::uint64_t, 5 * (max_render_targets + 1)> attached_{};
  bool attached_valid_ = false, attached_complete_ = false;
  unsigned samplers_[sampler_count] = {};
  std::map<std::pair<int, int>, unsigned> private_depths_;
  std::unordered_map<std::string, fixed_shader_entry> fixed_shaders_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::unique_ptr<program>> programs_;
  // The light types the fixed-function programs take, slot by slot: as many slots as were ever
  // on at once, the lights on first, the rest lit by nothing.
  std::vector<std::uint8_t> light_slot_types_;
  std::uint64_t shader_serial_ = 0;
  std::string fixed_vertex_text_, fixed_pixel_text_;
  int target_width_ = 1, target_height_ = 1;
  bool target_has_depth_ = false;
  bool raster_dirty_ = true;
  // Whether the window takes the multisampled picture resolved and flipped in one blit.
  enum { untried, taken, refused } direct_resolve_ = untried;
  // Whether some stencil may hold other values than 0: a draw tested or wrote it, or a clear set
  // another value.
  bool stencil_used_ = false;
  raster_state raster_{};
  std::array<std::array<std::uint32_t, sampler_state_count + 1>, sampler_count> sampler_cache_{};
  std::array<bool, sampler_count> sampler_cache_valid_{};
  std::uint32_t enabled_attributes_ = 0;
  program* current_program_ = nullptr;
  unsigned current_program_name_ = 0;
};

}  // namespace gfx

namespace gfx {
// Drops the shared GL context (before the window system shuts down).
void release_gl_context();
}  // namespace gfx
