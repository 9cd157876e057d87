// A device's states taken at one moment and put back later, as Direct3D's state blocks do: a
// pass that draws with its own states (an off-screen instrument picture in the middle of a frame)
// leaves the caller's on every path. Taken: every render, sampler and texture-stage state, the
// view, projection, first world and texture transforms, the material, lights 0 to 7 and which
// lights are on, the clip planes, viewport and scissor, the textures of every stage, the vertex
// input (format, declaration, streams, indices), the targets and the programs with their
// constant registers.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

class state_block {
 public:
  explicit state_block(const device& d);

  // Sets back what differs now from what was taken (nothing else, so a device that kept its
  // states hears no call).
  void apply(device& d) const;
  // What differs between two blocks, one short name each ("render_state 28", "texture 1",
  // "light 0"); empty when they are equal.
  std::vector<std::string> differences(const state_block& other) const;

  static constexpr int light_count = 8;
  static constexpr int texture_matrix_count = stage_count;

 private:
  struct light_slot {
    bool set = false;  // the slot was ever given a light
    light value{};
  };
  struct stream_slot {
    vertex_buffer_ptr buffer;
    std::uint32_t offset = 0, stride = 0;
  };

  std::array<std::uint32_t, render_state_count> render_states_{};
  std::array<std::array<std::uint32_t, sampler_state_count>, sampler_count> sampler_states_{};
  std::array<std::array<std::uint32_t, stage_state_count>, stage_count> stage_states_{};
  mat4 view_, projection_, world_;
  std::array<mat4, texture_matrix_count> texture_matrices_;
  material material_{};
  std::array<light_slot, light_count> lights_{};
  std::vector<int> active_lights_;
  std::array<std::array<float, 4>, max_clip_planes> clip_planes_{};
  ::viewport viewport_{};
  rect scissor_{};
  std::array<texture_ptr, sampler_count> textures_{};
  std::uint32_t fvf_ = 0;
  vertex_declaration_ptr declaration_;
  std::array<stream_slot, max_streams> streams_{};
  index_buffer_ptr indices_;
  std::array<surface_ptr, max_render_targets> targets_{};
  surface_ptr depth_stencil_;
  shader_ptr vertex_shader_, pixel_shader_;
  std::array<float, shader_constant_count * 4> vs_constants_{}, ps_constants_{};
};

}  // namespace gfx
