/*
 * Captures a device's pipeline state in an object, writes it back later, and lists where two
 * captures differ. The constructor only reads from the device; apply takes a second capture of the
 * present state and sends just the settings that differ from the stored ones. Order matters in
 * apply: lights go off before others come on, and render targets are set before the viewport. A
 * new piece of state needs code in the constructor, apply and differences alike, or it is silently
 * left out of one of them.
 */
#include "platform/gfx/state_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gfx {

namespace {

// Bitwise comparison for structs without an equality operator. It is stricter than comparing
// values: 0.0 and -0.0 differ, and padding bytes count too. In apply a mismatch of that kind costs
// only a redundant call, but differences would report it.
template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Builds a label such as "light 3"; snprintf cuts text that would exceed the buffer rather than
// overrunning it.
std::string name_of(const char* what, int i) {
  char text[48];
  std::snprintf(text, sizeof text, "%s %d", what, i);
  return text;
}

// The same for state with two indices: "sampler_state 0 5" is sampler 0, state number 5.
std::string name_of(const char* what, int i, int j) {
  char text[48];
  std::snprintf(text, sizeof text, "%s %d %d", what, i, j);
  return text;
}

}  // namespace

// Takes the whole capture in one go through a const device, so building a state_block does not
// alter what it records. The three main matrices are read in the initialiser list, the rest in the
// body.
state_block::state_block(const device& d)
    : view_(d.transform(ts::view)), projection_(d.transform(ts::projection)), world_(d.transform(ts::world)) {
  for (std::size_t i = 0; i < render_state_count; ++i) render_states_[i] = d.render_state(static_cast<rs>(i));
  for (int s = 0; s < sampler_count; ++s)
    for (std::size_t i = 0; i < sampler_state_count; ++i)
      sampler_states_[static_cast<std::size_t>(s)][i] = d.sampler_state(s, static_cast<ss>(i));
  for (int s = 0; s < stage_count; ++s)
    for (std::size_t i = 0; i < stage_state_count; ++i)
      stage_states_[static_cast<std::size_t>(s)][i] = d.texture_stage_state(s, static_cast<tss>(i));
  for (int s = 0; s < texture_matrix_count; ++s) texture_matrices_[static_cast<std::size_t>(s)] = d.transform(texture_matrix(s));
  material_ = d.get_material();
  for (int i = 0; i < light_count; ++i) {
    light_slot& l = lights_[static_cast<std::size_t>(i)];
    // Remembers whether the device had a light to give for this slot; l.value is compared or
    // restored only when set is true.
    l.set = d.get_light(i, l.value) == ok;
  }
  active_lights_ = d.active_lights();
  for (int i = 0; i < max_clip_planes; ++i) d.get_clip_plane(i, clip_planes_[static_cast<std::size_t>(i)].data());
  viewport_ = d.get_viewport();
  scissor_ = d.get_scissor_rect();
  for (int s = 0; s < sampler_count; ++s) textures_[static_cast<std::size_t>(s)] = d.get_texture(s);
  // Used by differences; apply restores the vertex format through declaration_.
  fvf_ = d.get_fvf();
  declaration_ = d.get_vertex_declaration();
  for (int i = 0; i < max_streams; ++i) {
    stream_slot& s = streams_[static_cast<std::size_t>(i)];
    // Buffer, offset and stride are kept together because they are also set together by one call.
    d.get_stream_source(i, s.buffer, s.offset, s.stride);
  }
  indices_ = d.get_indices();
  for (int i = 0; i < max_render_targets; ++i) d.get_render_target(i, targets_[static_cast<std::size_t>(i)]);
  d.get_depth_stencil_surface(depth_stencil_);
  vertex_shader_ = d.get_vertex_shader();
  pixel_shader_ = d.get_pixel_shader();
  d.get_vertex_shader_constant_f(0, vs_constants_.data(), shader_constant_count);
  d.get_pixel_shader_constant_f(0, ps_constants_.data(), shader_constant_count);
}

// Brings the device back to the captured state. The object itself is not changed, so one capture
// can be applied repeatedly.
void state_block::apply(device& d) const {
  // Describes the device before the first call below and is not refreshed as settings change. A
  // comparison with it holds only if no earlier call in this function altered that setting as a
  // side effect.
  const state_block now(d);
  for (std::size_t i = 0; i < render_state_count; ++i)
    if (now.render_states_[i] != render_states_[i]) d.set_render_state(static_cast<rs>(i), render_states_[i]);
  for (int s = 0; s < sampler_count; ++s)
    for (std::size_t i = 0; i < sampler_state_count; ++i) {
      const std::uint32_t v = sampler_states_[static_cast<std::size_t>(s)][i];
      // Sent only on a difference, so applying a block to a device that already matches makes
      // hardly any set calls.
      if (now.sampler_states_[static_cast<std::size_t>(s)][i] != v) d.set_sampler_state(s, static_cast<ss>(i), v);
    }
  for (int s = 0; s < stage_count; ++s)
    for (std::size_t i = 0; i < stage_state_count; ++i) {
      const std::uint32_t v = stage_states_[static_cast<std::size_t>(s)][i];
      if (now.stage_states_[static_cast<std::size_t>(s)][i] != v) d.set_texture_stage_state(s, static_cast<tss>(i), v);
    }
  if (!same_bytes(now.view_, view_)) d.set_transform(ts::view, view_);
  if (!same_bytes(now.projection_, projection_)) d.set_transform(ts::projection, projection_);
  if (!same_bytes(now.world_, world_)) d.set_transform(ts::world, world_);
  for (int s = 0; s < texture_matrix_count; ++s) {
    const mat4& m = texture_matrices_[static_cast<std::size_t>(s)];
    if (!same_bytes(now.texture_matrices_[static_cast<std::size_t>(s)], m)) d.set_transform(texture_matrix(s), m);
  }
  if (!same_bytes(now.material_, material_)) d.set_material(material_);
  for (int i = 0; i < light_count; ++i) {
    const light_slot& l = lights_[static_cast<std::size_t>(i)];
    const light_slot& n = now.lights_[static_cast<std::size_t>(i)];
    // A slot never given a light stays as the pass left it: the device has no way to unset one.
    if (l.set && (!n.set || !same_bytes(n.value, l.value))) d.set_light(i, l.value);
  }
  // Off first, so that the lights to come back find room.
  for (int i : now.active_lights_)
    if (std::find(active_lights_.begin(), active_lights_.end(), i) == active_lights_.end()) d.light_enable(i, false);
  // Enables only lights that were off before. One that is on in both captures is touched by
  // neither loop.
  for (int i : active_lights_)
    if (std::find(now.active_lights_.begin(), now.active_lights_.end(), i) == now.active_lights_.end())
      d.light_enable(i, true);
  for (int i = 0; i < max_clip_planes; ++i)
    if (now.clip_planes_[static_cast<std::size_t>(i)] != clip_planes_[static_cast<std::size_t>(i)])
      d.set_clip_plane(i, clip_planes_[static_cast<std::size_t>(i)].data());
  // The targets before the viewport: a first target resets it.
  for (int i = 0; i < max_render_targets; ++i) {
    const surface_ptr& t = targets_[static_cast<std::size_t>(i)];
    // A null first target is never passed to the device, while the further targets may be cleared
    // with null. If the capture had no first target, the present one stays bound.
    if (now.targets_[static_cast<std::size_t>(i)] != t && (t || i > 0)) d.set_render_target(i, t);
  }
  if (now.depth_stencil_ != depth_stencil_) d.set_depth_stencil_surface(depth_stencil_);
  // Reads the viewport from the device again instead of from now. If the saved and earlier
  // viewports were equal but the target change above reset it, comparing with now would skip the
  // call and leave the wrong viewport.
  if (!same_bytes(d.get_viewport(), viewport_)) d.set_viewport(viewport_);
  if (!same_bytes(now.scissor_, scissor_)) d.set_scissor_rect(scissor_);
  for (int s = 0; s < sampler_count; ++s)
    if (now.textures_[static_cast<std::size_t>(s)] != textures_[static_cast<std::size_t>(s)])
      d.set_texture(s, textures_[static_cast<std::size_t>(s)]);
  if (now.declaration_ != declaration_) d.set_vertex_declaration(declaration_);
  for (int i = 0; i < max_streams; ++i) {
    const stream_slot& s = streams_[static_cast<std::size_t>(i)];
    const stream_slot& n = now.streams_[static_cast<std::size_t>(i)];
    // A change in one of the three resends them all, as the device takes them in a single call.
    if (n.buffer != s.buffer || n.offset != s.offset || n.stride != s.stride)
      d.set_stream_source(i, s.buffer, s.offset, s.stride);
  }
  if (now.indices_ != indices_) d.set_indices(indices_);
  if (now.vertex_shader_ != vertex_shader_) d.set_vertex_shader(vertex_shader_);
  if (now.pixel_shader_ != pixel_shader_) d.set_pixel_shader(pixel_shader_);
  // The constants are compared and sent as one block: a single changed register resends all
  // shader_constant_count of them. The same goes for the pixel shader below.
  if (now.vs_constants_ != vs_constants_) d.set_vertex_shader_constant_f(0, vs_constants_.data(), shader_constant_count);
  if (now.ps_constants_ != ps_constants_) d.set_pixel_shader_constant_f(0, ps_constants_.data(), shader_constant_count);
}

// Returns labels in a fixed order, empty when no difference is found. The tests are symmetric, so
// swapping the two blocks gives the same list. Numbers in the labels are the enum values or slot
// indices used in the loops, not symbolic names.
std::vector<std::string> state_block::differences(const state_block& o) const {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < render_state_count; ++i)
    if (render_states_[i] != o.render_states_[i]) out.push_back(name_of("render_state", static_cast<int>(i)));
  for (int s = 0; s < sampler_count; ++s)
    for (std::size_t i = 0; i < sampler_state_count; ++i)
      if (sampler_states_[static_cast<std::size_t>(s)][i] != o.sampler_states_[static_cast<std::size_t>(s)][i])
        out.push_back(name_of("sampler_state", s, static_cast<int>(i)));
  for (int s = 0; s < stage_count; ++s)
    for (std::size_t i = 0; i < stage_state_count; ++i)
      if (stage_states_[static_cast<std::size_t>(s)][i] != o.stage_states_[static_cast<std::size_t>(s)][i])
        out.push_back(name_of("stage_state", s, static_cast<int>(i)));
  if (!same_bytes(view_, o.view_)) out.emplace_back("view");
  if (!same_bytes(projection_, o.projection_)) out.emplace_back("projection");
  if (!same_bytes(world_, o.world_)) out.emplace_back("world");
  for (int s = 0; s < texture_matrix_count; ++s)
    if (!same_bytes(texture_matrices_[static_cast<std::size_t>(s)], o.texture_matrices_[static_cast<std::size_t>(s)]))
      out.push_back(name_of("texture_matrix", s));
  if (!same_bytes(material_, o.material_)) out.emplace_back("material");
  for (int i = 0; i < light_count; ++i) {
    const light_slot& a = lights_[static_cast<std::size_t>(i)];
    const light_slot& b = o.lights_[static_cast<std::size_t>(i)];
    // A slot that one block never saw given a light is no difference: nothing can unset it (a
    // light switched on in an empty slot takes the default light), and whether it shines is
    // "lights on".
    if (a.set && b.set && !same_bytes(a.value, b.value)) out.push_back(name_of("light", i));
  }
  // Sorted copies, because the order in which lights were enabled is not a difference: {2, 0}
  // equals {0, 2}. This agrees with apply, which tests only for membership.
  std::vector<int> on = active_lights_, other_on = o.active_lights_;
  std::sort(on.begin(), on.end());
  std::sort(other_on.begin(), other_on.end());
  if (on != other_on) out.emplace_back("lights on");
  for (int i = 0; i < max_clip_planes; ++i)
    if (clip_planes_[static_cast<std::size_t>(i)] != o.clip_planes_[static_cast<std::size_t>(i)])
      out.push_back(name_of("clip_plane", i));
  if (!same_bytes(viewport_, o.viewport_)) out.emplace_back("viewport");
  if (!same_bytes(scissor_, o.scissor_)) out.emplace_back("scissor");
  for (int s = 0; s < sampler_count; ++s)
    if (textures_[static_cast<std::size_t>(s)] != o.textures_[static_cast<std::size_t>(s)]) out.push_back(name_of("texture", s));
  // Format code and declaration share one label, so a change in both is reported once.
  if (fvf_ != o.fvf_ || declaration_ != o.declaration_) out.emplace_back("vertex declaration");
  for (int i = 0; i < max_streams; ++i) {
    const stream_slot& a = streams_[static_cast<std::size_t>(i)];
    const stream_slot& b = o.streams_[static_cast<std::size_t>(i)];
    // One label covers the stream's buffer, offset and stride, without saying which of them
    // changed.
    if (a.buffer != b.buffer || a.offset != b.offset || a.stride != b.stride) out.push_back(name_of("stream", i));
  }
  if (indices_ != o.indices_) out.emplace_back("indices");
  for (int i = 0; i < max_render_targets; ++i)
    if (targets_[static_cast<std::size_t>(i)] != o.targets_[static_cast<std::size_t>(i)]) out.push_back(name_of("render_target", i));
  if (depth_stencil_ != o.depth_stencil_) out.emplace_back("depth_stencil");
  if (vertex_shader_ != o.vertex_shader_) out.emplace_back("vertex_shader");
  if (pixel_shader_ != o.pixel_shader_) out.emplace_back("pixel_shader");
  // Reported as a whole, without the register that differs, unlike the indexed states above.
  if (vs_constants_ != o.vs_constants_) out.emplace_back("vertex_constants");
  if (ps_constants_ != o.ps_constants_) out.emplace_back("pixel_constants");
  return out;
}

}  // namespace gfx
