#include "platform/gfx/device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gfx {

std::uint32_t float_bits::from(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

float float_bits::to(std::uint32_t u) {
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

std::uint32_t primitive_vertex_count(primitive type, std::uint32_t count) {
  switch (type) {
    case primitive::point_list: return count;
    case primitive::line_list: return count * 2;
    case primitive::line_strip: return count + 1;
    case primitive::triangle_list: return count * 3;
    case primitive::triangle_strip:
    case primitive::triangle_fan: return count + 2;
  }
  return 0;
}

namespace {

bool valid_primitive(primitive p) {
  auto v = static_cast<std::uint32_t>(p);
  return v >= 1 && v <= 6;
}

std::uint32_t id_of(const resource* r) { return r ? r->id() : 0; }

// A surface in the log: its own number, or its texture's with the face and level.
std::string surface_name(const surface* s) {
  char text[48];
  if (s && s->what() == surface::kind::texture_level)
    std::snprintf(text, sizeof text, "#%u/%d/%d", s->storage()->id(), s->face(), s->level());
  else
    std::snprintf(text, sizeof text, "#%u", s ? s->id() : 0u);
  return text;
}

bool colour_target(const surface& s) {
  switch (s.what()) {
    case surface::kind::back_buffer: return true;
    case surface::kind::auto_depth: return false;
    default: return s.storage() && s.storage()->is_render_target();
  }
}

bool depth_target(const surface& s) {
  if (s.what() == surface::kind::auto_depth) return true;
  if (s.what() == surface::kind::back_buffer) return false;
  return s.storage() && s.storage()->is_depth_stencil();
}

}  // namespace

device::device(backend kind, const present_params& params, std::uint32_t behavior)
    : kind_(kind), params_(params), behavior_(behavior) {
  reset_states();
}

device::~device() { alive_.reset(); }

void device::make_back_buffer_surfaces(int width, int height, format depth_fmt, bool with_depth) {
  surface_desc d;
  d.fmt = format::x8r8g8b8;
  d.usage = usage::render_target;
  d.width = width;
  d.height = height;
  d.multisample = params_.multisample;
  back_buffer_ = stamp(std::make_shared<surface>(surface::kind::back_buffer, nullptr, 0, 0, d));
  auto_depth_.reset();
  if (with_depth) {
    d.fmt = depth_fmt;
    d.usage = usage::depth_stencil;
    auto_depth_ = stamp(std::make_shared<surface>(surface::kind::auto_depth, nullptr, 0, 0, d));
  }
}

void device::reset_states() {
  auto f = [](float v) { return float_bits::from(v); };
  render_states_.fill(0);
  auto set = [&](rs s, std::uint32_t v) { render_states_[static_cast<std::size_t>(s)] = v; };
  set(rs::zenable, params_.auto_depth_stencil ? 1 : 0);
  set(rs::fill_mode, fill::solid);
  set(rs::shade_mode, shade::gouraud);
  set(rs::zwrite_enable, 1);
  set(rs::last_pixel, 1);
  set(rs::src_blend, blend::one);
  set(rs::dest_blend, blend::zero);
  set(rs::cull_mode, cull::ccw);
  set(rs::zfunc, cmp::less_equal);
  set(rs::alpha_func, cmp::always);
  set(rs::fog_end, f(1.0f));
  set(rs::fog_density, f(1.0f));
  set(rs::stencil_fail, 1);
  set(rs::stencil_zfail, 1);
  set(rs::stencil_pass, 1);
  set(rs::stencil_func, cmp::always);
  set(rs::stencil_mask, 0xFFFFFFFF);
  set(rs::stencil_write_mask, 0xFFFFFFFF);
  set(rs::texture_factor, 0xFFFFFFFF);
  set(rs::clipping, 1);
  set(rs::lighting, 1);
  set(rs::color_vertex, 1);
  set(rs::local_viewer, 1);
  set(rs::diffuse_material_source, 1);
  set(rs::specular_material_source, 2);
  set(rs::point_size, f(1.0f));
  set(rs::point_size_min, f(1.0f));
  set(rs::point_scale_a, f(1.0f));
  set(rs::multisample_antialias, 1);
  set(rs::multisample_mask, 0xFFFFFFFF);
  set(rs::point_size_max, f(64.0f));
  set(rs::color_write_enable, 0xF);
  set(rs::blend_op, blend_op::add);
  set(rs::blend_factor, 0xFFFFFFFF);
  set(rs::src_blend_alpha, blend::one);
  set(rs::dest_blend_alpha, blend::zero);
  set(rs::blend_op_alpha, blend_op::add);

  for (auto& s : sampler_states_) {
    s.fill(0);
    s[static_cast<std::size_t>(ss::address_u)] = texaddress::wrap;
    s[static_cast<std::size_t>(ss::address_v)] = texaddress::wrap;
    s[static_cast<std::size_t>(ss::address_w)] = texaddress::wrap;
    s[static_cast<std::size_t>(ss::mag_filter)] = texfilter::point;
    s[static_cast<std::size_t>(ss::min_filter)] = texfilter::point;
    s[static_cast<std::size_t>(ss::mip_filter)] = texfilter::none;
    s[static_cast<std::size_t>(ss::max_anisotropy)] = 1;
  }
  for (int i = 0; i < stage_count; ++i) {
    auto& s = stage_states_[i];
    s.fill(0);
    s[static_cast<std::size_t>(tss::color_op)] = i == 0 ? texop::modulate : texop::disable;
    s[static_cast<std::size_t>(tss::color_arg1)] = texarg::texture;
    s[static_cast<std::size_t>(tss::color_arg2)] = texarg::current;
    s[static_cast<std::size_t>(tss::alpha_op)] = i == 0 ? texop::select_arg1 : texop::disable;
    s[static_cast<std::size_t>(tss::alpha_arg1)] = texarg::texture;
    s[static_cast<std::size_t>(tss::alpha_arg2)] = texarg::current;
    s[static_cast<std::size_t>(tss::texcoord_index)] = static_cast<std::uint32_t>(i);
    s[static_cast<std::size_t>(tss::color_arg0)] = texarg::current;
    s[static_cast<std::size_t>(tss::alpha_arg0)] = texarg::current;
    s[static_cast<std::size_t>(tss::result_arg)] = texarg::current;
  }

  view_ = projection_ = mat4::identity();
  texture_matrices_.fill(mat4::identity());
  world_.assign(world_matrix_count, mat4::identity());
  highest_world_set_ = 0;
  lights_.assign(light_slot_count, light{});
  light_set_.assign(light_slot_count, 0);
  active_lights_.clear();
  material_ = material{};
  for (auto& p : clip_planes_) p.fill(0.0f);
  textures_.fill(nullptr);
  fvf_ = 0;
  declaration_.reset();
  streams_.fill(stream{});
  indices_.reset();
  vertex_shader_.reset();
  pixel_shader_.reset();
  vs_constants_.fill(0.0f);
  ps_constants_.fill(0.0f);
  uniforms_.clear();
  software_vertex_processing_ = false;
  render_targets_.fill(nullptr);
  render_targets_[0] = back_buffer_;
  depth_stencil_ = params_.auto_depth_stencil ? auto_depth_ : nullptr;
  int w = back_buffer_ ? back_buffer_->width() : 1, h = back_buffer_ ? back_buffer_->height() : 1;
  viewport_ = ::viewport{0, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 0.0f, 1.0f};
  scissor_ = rect{0, 0, w, h};
  ++state_version_;
}


// ---------------------------------------------------------------- frame

result device::reset(const present_params& params) {
  params_ = params;
  in_scene_ = false;
  result r = do_reset();
  reset_states();
  trace("reset %dx%d ms=%d", back_buffer_ ? back_buffer_->width() : 0, back_buffer_ ? back_buffer_->height() : 0,
        params.multisample);
  return r;
}

result device::begin_scene() {
  trace("begin_scene");
  if (in_scene_) return invalid_call;
  result r = do_begin_scene();
  if (r == ok) in_scene_ = true;
  return r;
}

result device::end_scene() {
  trace("end_scene");
  if (!in_scene_) return invalid_call;
  in_scene_ = false;
  return ok;
}

result device::clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) {
  trace("clear %u %08X %g %u", flags, argb, z, stencil);
  if ((flags & (clear_zbuffer | clear_stencil)) && !depth_stencil_) return invalid_call;
  if ((flags & clear_stencil) && !has_stencil(depth_stencil_->fmt())) return invalid_call;
  if (flags & clear_zbuffer) z = std::clamp(z, 0.0f, 1.0f);
  return do_clear(flags, argb, z, stencil);
}

// ---------------------------------------------------------------- states

result device::set_render_state(rs state, std::uint32_t value) {
  auto i = static_cast<std::size_t>(state);
  trace("render_state %u %u", static_cast<unsigned>(i), value);
  if (i >= render_state_count) return invalid_call;
  render_states_[i] = value;
  ++state_version_;
  return ok;
}

std::uint32_t device::render_state(rs state) const {
  auto i = static_cast<std::size_t>(state);
  return i < render_state_count ? render_states_[i] : 0;
}

result device::set_sampler_state(int sampler, ss state, std::uint32_t value) {
  auto i = static_cast<std::size_t>(state);
  trace("sampler_state %d %u %u", sampler, static_cast<unsigned>(i), value);
  if (sampler < 0 || sampler >= sampler_count || i >= sampler_state_count) return invalid_call;
  sampler_states_[sampler][i] = value;
  ++state_version_;
  return ok;
}

std::uint32_t device::sampler_state(int sampler, ss state) const {
  auto i = static_cast<std::size_t>(state);
  if (sampler < 0 || sampler >= sampler_count || i >= sampler_state_count) return 0;
  return sampler_states_[sampler][i];
}

result device::set_texture_stage_state(int stage, tss state, std::uint32_t value) {
  auto i = static_cast<std::size_t>(state);
  trace("stage_state %d %u %u", stage, static_cast<unsigned>(i), value);
  if (stage < 0 || stage >= stage_count || i >= stage_state_count) return invalid_call;
  stage_states_[stage][i] = value;
  ++state_version_;
  return ok;
}

std::uint32_t device::texture_stage_state(int stage, tss state) const {
  auto i = static_cast<std::size_t>(state);
  if (stage < 0 || stage >= stage_count || i >= stage_state_count) return 0;
  return stage_states_[stage][i];
}

// ---------------------------------------------------------------- transforms, lights, material

result device::set_transform(ts state, const mat4& m) {
  auto n = static_cast<std::uint32_t>(state);
  const float* v = m.data();
  trace("set_transform %u %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g %g", n, v[0], v[1], v[2], v[3], v[4], v[5],
        v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13], v[14], v[15]);
  if (state == ts::view) {
    view_ = m;
  } else if (state == ts::projection) {
    projection_ = m;
  } else if (n >= 16 && n < 16 + stage_count) {
    texture_matrices_[n - 16] = m;
  } else if (n >= 256 && n < 256 + world_matrix_count) {
    world_[n - 256] = m;
    highest_world_set_ = std::max(highest_world_set_, static_cast<int>(n - 256));
  } else {
    return invalid_call;
  }
  ++state_version_;
  return ok;
}

const mat4& device::transform(ts state) const {
  static const mat4 identity = mat4::identity();
  auto n = static_cast<std::uint32_t>(state);
  if (state == ts::view) return view_;
  if (state == ts::projection) return projection_;
  if (n >= 16 && n < 16 + stage_count) return texture_matrices_[n - 16];
  if (n >= 256 && n < 256 + world_matrix_count) return world_[n - 256];
  return identity;
}

result device::get_transform(ts state, mat4& out) const {
  auto n = static_cast<std::uint32_t>(state);
  bool known = state == ts::view || state == ts::projection || (n >= 16 && n < 16 + stage_count) ||
               (n >= 256 && n < 256 + world_matrix_count);
  if (!known) return invalid_call;
  out = transform(state);
  return ok;
}

result device::set_light(int index, const light& l) {
  trace("set_light %d type=%u diffuse=%g,%g,%g pos=%g,%g,%g dir=%g,%g,%g range=%g", index,
        static_cast<unsigned>(l.type), l.diffuse.r, l.diffuse.g, l.diffuse.b, l.position.x, l.position.y,
        l.position.z, l.direction.x, l.direction.y, l.direction.z, l.range);
  if (index < 0 || index >= light_slot_count) return invalid_call;
  auto t = static_cast<std::uint32_t>(l.type);
  if (t < 1 || t > 3 || l.range < 0.0f) return invalid_call;
  lights_[index] = l;
  light_set_[index] = 1;
  ++state_version_;
  return ok;
}

result device::get_light(int index, light& out) const {
  if (index < 0 || index >= light_slot_count || !light_set_[index]) return invalid_call;
  out = lights_[index];
  return ok;
}

result device::light_enable(int index, bool on) {
  trace("light_enable %d %d", index, on ? 1 : 0);
  if (index < 0 || index >= light_slot_count) return invalid_call;
  auto it = std::find(active_lights_.begin(), active_lights_.end(), index);
  if (!on) {
    if (it != active_lights_.end()) active_lights_.erase(it);
  } else if (it == active_lights_.end()) {
    if (static_cast<int>(active_lights_.size()) >= max_active_lights) return invalid_call;
    if (!light_set_[index]) {
      light l;
      l.type = light_type::directional;
      l.diffuse = {1, 1, 1, 0};
      l.direction = {0, 0, 1};
      lights_[index] = l;
      light_set_[index] = 1;
    }
    active_lights_.push_back(index);
  }
  ++state_version_;
  return ok;
}

result device::get_light_enable(int index, bool& on) const {
  if (index < 0 || index >= light_slot_count || !light_set_[index]) return invalid_call;
  on = std::find(active_lights_.begin(), active_lights_.end(), index) != active_lights_.end();
  return ok;
}

result device::set_material(const material& m) {
  trace("set_material diffuse=%g,%g,%g,%g ambient=%g,%g,%g,%g specular=%g,%g,%g emissive=%g,%g,%g power=%g",
        m.diffuse.r, m.diffuse.g, m.diffuse.b, m.diffuse.a, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a,
        m.specular.r, m.specular.g, m.specular.b, m.emissive.r, m.emissive.g, m.emissive.b, m.power);
  material_ = m;
  ++state_version_;
  return ok;
}

result device::set_clip_plane(int index, const float* plane) {
  if (index < 0 || index >= max_clip_planes || !plane) {
    trace("set_clip_plane %d", index);
    return invalid_call;
  }
  trace("set_clip_plane %d %g %g %g %g", index, plane[0], plane[1], plane[2], plane[3]);
  std::copy(plane, plane + 4, clip_planes_[index].begin());
  ++state_version_;
  return ok;
}

result device::get_clip_plane(int index, float* plane) const {
  if (index < 0 || index >= max_clip_planes || !plane) return invalid_call;
  std::copy(clip_planes_[index].begin(), clip_planes_[index].end(), plane);
  return ok;
}

// ---------------------------------------------------------------- viewport, scissor

result device::set_viewport(const ::viewport& vp) {
  trace("set_viewport %u %u %u %u %g %g", vp.x, vp.y, vp.width, vp.height, vp.min_z, vp.max_z);
  const surface_ptr& rt = render_targets_[0];
  std::uint32_t w = rt ? static_cast<std::uint32_t>(rt->width()) : 1, h = rt ? static_cast<std::uint32_t>(rt->height()) : 1;
  if (vp.width == 0 || vp.height == 0 || vp.x + vp.width > w || vp.y + vp.height > h) return invalid_call;
  if (!(vp.min_z >= 0.0f && vp.max_z <= 1.0f && vp.min_z <= vp.max_z)) return invalid_call;
  viewport_ = vp;
  ++state_version_;
  return ok;
}

result device::set_scissor_rect(const rect& r) {
  trace("set_scissor_rect %d %d %d %d", r.left, r.top, r.right, r.bottom);
  if (r.left > r.right || r.top > r.bottom) return invalid_call;
  scissor_ = r;
  ++state_version_;
  return ok;
}

// ---------------------------------------------------------------- textures

result device::set_texture(int stage, texture_ptr tex) {
  trace("set_texture %d #%u", stage, id_of(tex.get()));
  if (stage < 0 || stage >= sampler_count) return invalid_call;
  if (tex && tex->is_depth_stencil()) return invalid_call;
  textures_[stage] = std::move(tex);
  ++state_version_;
  return ok;
}

const texture_ptr& device::get_texture(int stage) const {
  static const texture_ptr none;
  return stage >= 0 && stage < sampler_count ? textures_[stage] : none;
}

// ---------------------------------------------------------------- vertex input

result device::set_fvf(std::uint32_t code) {
  trace("set_fvf 0x%X", code);
  if (code == 0) {
    fvf_ = 0;
    declaration_.reset();
    ++state_version_;
    return ok;
  }
  auto found = fvf_declarations_.find(code);
  if (found == fvf_declarations_.end()) {
    std::vector<vertex_element> elements;
    if (!fvf_elements(code, elements)) return invalid_call;
    auto decl = stamp(std::make_shared<vertex_declaration>(std::move(elements), code));
    found = fvf_declarations_.emplace(code, decl).first;
  }
  fvf_ = code;
  declaration_ = found->second;
  ++state_version_;
  return ok;
}

std::uint32_t device::get_fvf() const { return declaration_ ? declaration_->fvf() : 0; }

result device::set_vertex_declaration(vertex_declaration_ptr decl) {
  trace("set_vertex_declaration #%u", id_of(decl.get()));
  fvf_ = decl ? decl->fvf() : 0;
  declaration_ = std::move(decl);
  ++state_version_;
  return ok;
}

result device::set_stream_source(int index, vertex_buffer_ptr vb, std::uint32_t offset, std::uint32_t stride) {
  trace("set_stream_source %d #%u %u %u", index, id_of(vb.get()), offset, stride);
  if (index < 0 || index >= max_streams) return invalid_call;
  if (vb && (offset > vb->length() || offset % 4 != 0)) return invalid_call;
  streams_[index] = stream{std::move(vb), offset, stride};
  ++state_version_;
  return ok;
}

result device::get_stream_source(int index, vertex_buffer_ptr& vb, std::uint32_t& offset,
                                 std::uint32_t& stride) const {
  if (index < 0 || index >= max_streams) return invalid_call;
  vb = streams_[index].buffer;
  offset = streams_[index].offset;
  stride = streams_[index].stride;
  return ok;
}

result device::set_indices(index_buffer_ptr ib) {
  trace("set_indices #%u", id_of(ib.get()));
  indices_ = std::move(ib);
  ++state_version_;
  return ok;
}

result device::set_software_vertex_processing(bool on) {
  trace("set_software_vertex_processing %d", on ? 1 : 0);
  software_vertex_processing_ = on;
  return ok;
}

// Every stream the declaration reads must hold the vertices the draw reads.
result device::check_draw_input(std::uint32_t first_vertex, std::uint32_t vertex_count) const {
  if (!declaration_ || declaration_->elements().empty()) return invalid_call;
  for (const auto& e : declaration_->elements()) {
    const stream& s = streams_[e.stream];
    if (!s.buffer || s.stride == 0) return invalid_call;
    std::uint64_t end = s.offset + static_cast<std::uint64_t>(first_vertex + vertex_count - 1) * s.stride +
                        e.offset + decl_type_size(e.type);
    if (end > s.buffer->length()) return invalid_call;
  }
  return ok;
}

result device::check_indices(const draw_call& call) const {
  std::uint32_t max_index;
  if (call.indices) {
    max_index = gfx::max_index(call.indices, call.index_count, call.index_format);
  } else {
    if (!indices_) return invalid_call;
    std::uint64_t end = (static_cast<std::uint64_t>(call.start_index) + call.index_count) * indices_->index_size();
    if (end > indices_->length()) return invalid_call;
    max_index = indices_->max_index();
    // The whole buffer may serve several vertex ranges: look at the drawn indices only when needed.
    std::int64_t last = call.base_vertex + static_cast<std::int64_t>(max_index);
    if (last < 0 || last > 0xFFFFFFFFll || check_draw_input(static_cast<std::uint32_t>(last), 1) != ok)
      max_index = indices_->max_index(call.start_index, call.index_count);
  }
  std::int64_t last = call.base_vertex + static_cast<std::int64_t>(max_index);
  if (call.base_vertex < 0 || last < 0 || last > 0xFFFFFFFFll) return invalid_call;
  if (call.vertices) {
    std::uint64_t end = (static_cast<std::uint64_t>(last) + 1) * call.stride;
    return end <= static_cast<std::uint64_t>(call.stride) * (call.min_index + call.num_vertices) ? ok : invalid_call;
  }
  return check_draw_input(static_cast<std::uint32_t>(last), 1);
}

result device::draw_primitive(primitive type, std::uint32_t start_vertex, std::uint32_t count) {
  trace("draw_primitive %u %u %u", static_cast<unsigned>(type), start_vertex, count);
  if (!valid_primitive(type) || count == 0) return invalid_call;
  draw_call c;
  c.type = type;
  c.primitive_count = count;
  c.vertex_count = primitive_vertex_count(type, count);
  c.start_vertex = start_vertex;
  if (check_draw_input(start_vertex, c.vertex_count) != ok) return invalid_call;
  return do_draw(c);
}

result device::draw_indexed_primitive(primitive type, int base_vertex, std::uint32_t min_index,
                                      std::uint32_t num_vertices, std::uint32_t start_index, std::uint32_t count) {
  trace("draw_indexed_primitive %u %d %u %u %u %u", static_cast<unsigned>(type), base_vertex, min_index, num_vertices,
        start_index, count);
  if (!valid_primitive(type) || count == 0 || !declaration_) return invalid_call;
  draw_call c;
  c.type = type;
  c.primitive_count = count;
  c.indexed = true;
  c.base_vertex = base_vertex;
  c.min_index = min_index;
  c.num_vertices = num_vertices;
  c.start_index = start_index;
  c.index_count = primitive_vertex_count(type, count);
  if (check_indices(c) != ok) return invalid_call;
  c.index_format = indices_->fmt();
  return do_draw(c);
}

result device::draw_primitive_from_memory(primitive type, std::uint32_t count, const void* vertices,
                                          std::uint32_t stride) {
  trace("draw_primitive_from_memory %u %u %u", static_cast<unsigned>(type), count, stride);
  streams_[0] = stream{};
  ++state_version_;
  if (!valid_primitive(type) || count == 0 || !vertices || stride == 0 || !declaration_) return invalid_call;
  for (const auto& e : declaration_->elements())
    if (e.stream != 0 || e.offset + decl_type_size(e.type) > static_cast<int>(stride)) return invalid_call;
  draw_call c;
  c.type = type;
  c.primitive_count = count;
  c.vertex_count = primitive_vertex_count(type, count);
  c.vertices = vertices;
  c.stride = stride;
  return do_draw(c);
}

result device::draw_indexed_primitive_from_memory(primitive type, std::uint32_t min_index, std::uint32_t num_vertices,
                                                  std::uint32_t count, const void* indices, format index_format,
                                                  const void* vertices, std::uint32_t stride) {
  trace("draw_indexed_primitive_from_memory %u %u %u %u %s %u", static_cast<unsigned>(type), min_index, num_vertices,
        count, format_name(index_format), stride);
  streams_[0] = stream{};
  indices_.reset();
  ++state_version_;
  if (!valid_primitive(type) || count == 0 || !vertices || !indices || stride == 0 || !declaration_ ||
      (index_format != format::index16 && index_format != format::index32))
    return invalid_call;
  for (const auto& e : declaration_->elements())
    if (e.stream != 0 || e.offset + decl_type_size(e.type) > static_cast<int>(stride)) return invalid_call;
  draw_call c;
  c.type = type;
  c.primitive_count = count;
  c.indexed = true;
  c.min_index = min_index;
  c.num_vertices = num_vertices;
  c.index_count = primitive_vertex_count(type, count);
  c.vertices = vertices;
  c.stride = stride;
  c.indices = indices;
  c.index_format = index_format;
  if (check_indices(c) != ok) return invalid_call;
  return do_draw(c);
}

// ---------------------------------------------------------------- resources

std::shared_ptr<texture> device::make_texture(const texture_desc& desc) { return std::make_shared<texture>(desc); }

std::shared_ptr<vertex_buffer> device::make_vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                                          pool p) {
  return std::make_shared<vertex_buffer>(length, usage, fvf, p);
}

std::shared_ptr<index_buffer> device::make_index_buffer(std::uint32_t length, std::uint32_t usage, format fmt, pool p) {
  return std::make_shared<index_buffer>(length, usage, fmt, p);
}

result device::make_shader(shader_stage stage, std::string_view glsl, shader_ptr& out, std::string& errors) {
  if (glsl.find("main") == std::string_view::npos) {
    errors = "no main function";
    return shader_compile_failed;
  }
  out = std::make_shared<shader>(stage, std::string(glsl));
  return ok;
}

namespace {

// What Direct3D accepts for a texture of this type, usage, format and pool.
bool texture_allowed(texture_type type, std::uint32_t use, format fmt, pool p) {
  bool rt = use & usage::render_target, ds = use & usage::depth_stencil;
  if (rt && ds) return false;
  if ((rt || ds) && p != pool::default_pool) return false;
  if ((use & usage::dynamic) && p == pool::managed) return false;
  if (ds) return is_depth(fmt) && type != texture_type::volume;
  if (!is_texture_format(fmt)) return false;
  if (rt && is_compressed(fmt)) return false;
  if (type == texture_type::volume && (rt || is_compressed(fmt))) return false;
  return true;
}

}  // namespace

int full_mip_count(int width, int height, int depth) {
  int n = 1;
  int m = std::max({width, height, depth});
  while (m > 1) {
    m >>= 1;
    ++n;
  }
  return n;
}

result device::create_texture(int width, int height, int levels, std::uint32_t use, format fmt, pool p,
                              texture_ptr& out) {
  out.reset();
  int full = full_mip_count(width, height);
  bool fits = width > 0 && height > 0 && width <= caps_.max_texture_width && height <= caps_.max_texture_height;
  if (!fits || levels < 0 || levels > full || !texture_allowed(texture_type::plain, use, fmt, p)) {
    trace("create_texture %dx%d levels=%d usage=0x%X %s pool=%u -> failed", width, height, levels, use,
          format_name(fmt), static_cast<unsigned>(p));
    return invalid_call;
  }
  texture_desc d;
  d.width = width;
  d.height = height;
  d.levels = levels == 0 ? full : levels;
  d.usage = use;
  d.fmt = fmt;
  d.memory_pool = p;
  out = stamp(make_texture(d));
  trace("create_texture %dx%d levels=%d usage=0x%X %s pool=%u -> #%u", width, height, d.levels, use,
        format_name(fmt), static_cast<unsigned>(p), out->id());
  return ok;
}

result device::create_cube_texture(int edge, int levels, std::uint32_t use, format fmt, pool p, texture_ptr& out) {
  out.reset();
  int full = full_mip_count(edge, edge);
  bool fits = edge > 0 && edge <= caps_.max_texture_width;
  if (!fits || levels < 0 || levels > full || !texture_allowed(texture_type::cube, use, fmt, p)) {
    trace("create_cube_texture %d levels=%d usage=0x%X %s pool=%u -> failed", edge, levels, use, format_name(fmt),
          static_cast<unsigned>(p));
    return invalid_call;
  }
  texture_desc d;
  d.type = texture_type::cube;
  d.width = d.height = edge;
  d.levels = levels == 0 ? full : levels;
  d.usage = use;
  d.fmt = fmt;
  d.memory_pool = p;
  out = stamp(make_texture(d));
  trace("create_cube_texture %d levels=%d usage=0x%X %s pool=%u -> #%u", edge, d.levels, use, format_name(fmt),
        static_cast<unsigned>(p), out->id());
  return ok;
}

result device::create_volume_texture(int width, int height, int depth, int levels, std::uint32_t use, format fmt,
                                     pool p, texture_ptr& out) {
  out.reset();
  int full = full_mip_count(width, height, depth);
  int limit = caps_.max_volume_extent;
  bool fits = width > 0 && height > 0 && depth > 0 && width <= limit && height <= limit && depth <= limit;
  if (!fits || levels < 0 || levels > full || !texture_allowed(texture_type::volume, use, fmt, p)) {
    trace("create_volume_texture %dx%dx%d levels=%d usage=0x%X %s pool=%u -> failed", width, height, depth, levels,
          use, format_name(fmt), static_cast<unsigned>(p));
    return invalid_call;
  }
  texture_desc d;
  d.type = texture_type::volume;
  d.width = width;
  d.height = height;
  d.depth = depth;
  d.levels = levels == 0 ? full : levels;
  d.usage = use;
  d.fmt = fmt;
  d.memory_pool = p;
  out = stamp(make_texture(d));
  trace("create_volume_texture %dx%dx%d levels=%d usage=0x%X %s pool=%u -> #%u", width, height, depth, d.levels, use,
        format_name(fmt), static_cast<unsigned>(p), out->id());
  return ok;
}

result device::create_vertex_buffer(std::uint32_t length, std::uint32_t use, std::uint32_t code, pool p,
                                    vertex_buffer_ptr& out) {
  out.reset();
  std::uint32_t vertex = code ? fvf_vertex_size(code) : 0;
  if (length == 0 || (code && (vertex == 0 || length < vertex)) || p == pool::scratch) {
    trace("create_vertex_buffer %u usage=0x%X fvf=0x%X pool=%u -> failed", length, use, code,
          static_cast<unsigned>(p));
    return invalid_call;
  }
  out = stamp(make_vertex_buffer(length, use, code, p));
  trace("create_vertex_buffer %u usage=0x%X fvf=0x%X pool=%u -> #%u", length, use, code, static_cast<unsigned>(p),
        out->id());
  return ok;
}

result device::create_index_buffer(std::uint32_t length, std::uint32_t use, format fmt, pool p,
                                   index_buffer_ptr& out) {
  out.reset();
  if (length == 0 || (fmt != format::index16 && fmt != format::index32) || p == pool::scratch ||
      (fmt == format::index32 && caps_.max_vertex_index <= 0xFFFF)) {
    trace("create_index_buffer %u usage=0x%X %s pool=%u -> failed", length, use, format_name(fmt),
          static_cast<unsigned>(p));
    return invalid_call;
  }
  out = stamp(make_index_buffer(length, use, fmt, p));
  trace("create_index_buffer %u usage=0x%X %s pool=%u -> #%u", length, use, format_name(fmt),
        static_cast<unsigned>(p), out->id());
  return ok;
}

result device::create_vertex_declaration(std::span<const vertex_element> elements, vertex_declaration_ptr& out) {
  out.reset();
  bool valid = !elements.empty();
  for (std::size_t i = 0; valid && i < elements.size(); ++i) {
    const auto& e = elements[i];
    if (e.stream >= max_streams || decl_type_size(e.type) == 0 || e.usage_index > 15) valid = false;
    for (std::size_t j = 0; valid && j < i; ++j)
      if (elements[j].usage == e.usage && elements[j].usage_index == e.usage_index) valid = false;
  }
  if (!valid) {
    trace("create_vertex_declaration %zu elements -> failed", elements.size());
    return invalid_call;
  }
  out = stamp(std::make_shared<vertex_declaration>(std::vector<vertex_element>(elements.begin(), elements.end()), 0));
  trace("create_vertex_declaration %zu elements -> #%u", elements.size(), out->id());
  return ok;
}

result device::create_render_target(int width, int height, format fmt, int multisample, bool lockable,
                                    surface_ptr& out) {
  out.reset();
  texture_ptr tex;
  if (is_compressed(fmt) || create_texture(width, height, 1, usage::render_target, fmt, pool::default_pool, tex) != ok) {
    trace("create_render_target %dx%d %s -> failed", width, height, format_name(fmt));
    return invalid_call;
  }
  surface_desc d;
  tex->level_desc(0, d);
  d.multisample = multisample;
  out = stamp(std::make_shared<surface>(surface::kind::stand_alone, tex, 0, 0, d));
  trace("create_render_target %dx%d %s ms=%d lockable=%d -> #%u", width, height, format_name(fmt), multisample,
        lockable ? 1 : 0, out->id());
  return ok;
}

result device::create_depth_stencil_surface(int width, int height, format fmt, int multisample, surface_ptr& out) {
  out.reset();
  texture_ptr tex;
  if (!is_depth(fmt) || create_texture(width, height, 1, usage::depth_stencil, fmt, pool::default_pool, tex) != ok) {
    trace("create_depth_stencil_surface %dx%d %s -> failed", width, height, format_name(fmt));
    return invalid_call;
  }
  surface_desc d;
  tex->level_desc(0, d);
  d.multisample = multisample;
  out = stamp(std::make_shared<surface>(surface::kind::stand_alone, tex, 0, 0, d));
  trace("create_depth_stencil_surface %dx%d %s -> #%u", width, height, format_name(fmt), out->id());
  return ok;
}

result device::create_render_to_surface(int width, int height, format fmt, format depth_fmt,
                                        render_to_surface_ptr& out) {
  out.reset();
  if (width <= 0 || height <= 0 || !is_texture_format(fmt) || is_compressed(fmt) ||
      (depth_fmt != format::unknown && !is_depth(depth_fmt))) {
    trace("create_render_to_surface %dx%d %s %s -> failed", width, height, format_name(fmt), format_name(depth_fmt));
    return invalid_call;
  }
  surface_ptr depth;
  if (depth_fmt != format::unknown) {
    result r = create_depth_stencil_surface(width, height, depth_fmt, 0, depth);
    if (r != ok) return r;
  }
  out = std::make_shared<render_to_surface>(*this, std::weak_ptr<void>(alive_), width, height, fmt, depth);
  trace("create_render_to_surface %dx%d %s %s", width, height, format_name(fmt), format_name(depth_fmt));
  return ok;
}

result device::create_vertex_shader(std::string_view glsl, shader_ptr& out, std::string* errors) {
  out.reset();
  std::string text;
  result r = make_shader(shader_stage::vertex, glsl, out, text);
  if (errors) *errors = text;
  if (r != ok) {
    out.reset();
    trace("create_vertex_shader -> failed");
    return r;
  }
  set_resource_id(*out, next_id());
  trace("create_vertex_shader -> #%u", out->id());
  return ok;
}

result device::create_pixel_shader(std::string_view glsl, shader_ptr& out, std::string* errors) {
  out.reset();
  std::string text;
  result r = make_shader(shader_stage::pixel, glsl, out, text);
  if (errors) *errors = text;
  if (r != ok) {
    out.reset();
    trace("create_pixel_shader -> failed");
    return r;
  }
  set_resource_id(*out, next_id());
  trace("create_pixel_shader -> #%u", out->id());
  return ok;
}

// ---------------------------------------------------------------- targets

result device::set_render_target(int index, surface_ptr target) {
  trace("set_render_target %d %s", index, surface_name(target.get()).c_str());
  if (index < 0 || index >= max_render_targets) return invalid_call;
  if (!target && index == 0) return invalid_call;
  if (target && !colour_target(*target)) return invalid_call;
  render_targets_[index] = std::move(target);
  if (index == 0) {
    const auto& rt = render_targets_[0];
    viewport_ = ::viewport{0, 0, static_cast<std::uint32_t>(rt->width()), static_cast<std::uint32_t>(rt->height()),
                           0.0f, 1.0f};
  }
  ++state_version_;
  return ok;
}

result device::get_render_target(int index, surface_ptr& out) const {
  if (index < 0 || index >= max_render_targets) return invalid_call;
  out = render_targets_[index];
  return out ? ok : not_found;
}

result device::set_depth_stencil_surface(surface_ptr ds) {
  trace("set_depth_stencil_surface %s", surface_name(ds.get()).c_str());
  if (ds && !depth_target(*ds)) return invalid_call;
  depth_stencil_ = std::move(ds);
  ++state_version_;
  return ok;
}

result device::get_depth_stencil_surface(surface_ptr& out) const {
  out = depth_stencil_;
  return out ? ok : not_found;
}

result device::get_back_buffer(surface_ptr& out) const {
  out = back_buffer_;
  return out ? ok : invalid_call;
}

result device::read_surface(const surface_ptr& s, std::vector<std::uint32_t>& argb) {
  if (!s) return invalid_call;
  if (s->what() == surface::kind::back_buffer) {
    int w = 0, h = 0;
    return read_back_buffer(argb, w, h);
  }
  const texture_ptr& tex = s->storage();
  if (!tex || is_depth(s->fmt())) return invalid_call;
  const std::uint8_t* data = tex->level_data(s->face(), s->level());
  argb.resize(static_cast<std::size_t>(s->width()) * s->height());
  if (tex->type() == texture_type::volume) return invalid_call;
  return level_to_argb(s->fmt(), data, s->width(), s->height(), argb.data()) ? ok : invalid_call;
}

// ---------------------------------------------------------------- programs

result device::set_vertex_shader(shader_ptr vs) {
  trace("set_vertex_shader #%u", id_of(vs.get()));
  if (vs && vs->stage() != shader_stage::vertex) return invalid_call;
  vertex_shader_ = std::move(vs);
  ++state_version_;
  return ok;
}

result device::set_pixel_shader(shader_ptr ps) {
  trace("set_pixel_shader #%u", id_of(ps.get()));
  if (ps && ps->stage() != shader_stage::pixel) return invalid_call;
  pixel_shader_ = std::move(ps);
  ++state_version_;
  return ok;
}

result device::set_vertex_shader_constant_f(int start, const float* values, int count4) {
  trace("set_vertex_shader_constant_f %d %d", start, count4);
  if (start < 0 || count4 < 0 || start + count4 > shader_constant_count || (count4 && !values)) return invalid_call;
  std::copy(values, values + 4 * count4, vs_constants_.begin() + 4 * start);
  ++state_version_;
  return ok;
}

result device::get_vertex_shader_constant_f(int start, float* values, int count4) const {
  if (start < 0 || count4 < 0 || start + count4 > shader_constant_count || (count4 && !values)) return invalid_call;
  std::copy(vs_constants_.begin() + 4 * start, vs_constants_.begin() + 4 * (start + count4), values);
  return ok;
}

result device::set_pixel_shader_constant_f(int start, const float* values, int count4) {
  trace("set_pixel_shader_constant_f %d %d", start, count4);
  if (start < 0 || count4 < 0 || start + count4 > shader_constant_count || (count4 && !values)) return invalid_call;
  std::copy(values, values + 4 * count4, ps_constants_.begin() + 4 * start);
  ++state_version_;
  return ok;
}

result device::get_pixel_shader_constant_f(int start, float* values, int count4) const {
  if (start < 0 || count4 < 0 || start + count4 > shader_constant_count || (count4 && !values)) return invalid_call;
  std::copy(ps_constants_.begin() + 4 * start, ps_constants_.begin() + 4 * (start + count4), values);
  return ok;
}

device::uniform_value& device::uniform_slot(std::string_view name) {
  auto it = uniforms_.find(std::string(name));
  if (it == uniforms_.end()) it = uniforms_.emplace(std::string(name), uniform_value{}).first;
  it->second.version = ++uniform_version_;
  return it->second;
}

// The values of a uniform as the record log shows them: " v0 v1 ..." (nothing to format for
// the other back ends, which log nothing).
static std::string uniform_values_text(backend kind, const float* values, int count) {
  std::string text;
  if (kind != backend::record) return text;
  char number[32];
  for (int i = 0; values && i < count; ++i) {
    std::snprintf(number, sizeof number, " %g", values[i]);
    text += number;
  }
  return text;
}

result device::set_uniform_floats(std::string_view name, const float* values, int count) {
  trace("set_uniform %.*s %d%s", static_cast<int>(name.size()), name.data(), count,
        uniform_values_text(kind(), values, count).c_str());
  if (name.empty() || count <= 0 || !values) return invalid_call;
  uniform_value& u = uniform_slot(name);
  u.ints.clear();
  u.floats.assign(values, values + count);
  return ok;
}

result device::set_uniform_matrix(std::string_view name, const mat4& m) { return set_uniform_matrices(name, &m, 1); }

result device::set_uniform_matrices(std::string_view name, const mat4* m, int count) {
  trace("set_uniform_matrix %.*s %d%s", static_cast<int>(name.size()), name.data(), count,
        uniform_values_text(kind(), m && count > 0 ? m->data() : nullptr, 16 * count).c_str());
  if (name.empty() || count <= 0 || !m) return invalid_call;
  uniform_value& u = uniform_slot(name);
  u.ints.clear();
  u.floats.assign(m->data(), m->data() + 16 * count);
  return ok;
}

result device::set_uniform_int(std::string_view name, int value) {
  trace("set_uniform_int %.*s %d", static_cast<int>(name.size()), name.data(), value);
  if (name.empty()) return invalid_call;
  uniform_value& u = uniform_slot(name);
  u.floats.clear();
  u.ints.assign(1, value);
  return ok;
}

const device::uniform_value* device::find_uniform(std::string_view name) const {
  auto it = uniforms_.find(std::string(name));
  return it == uniforms_.end() ? nullptr : &it->second;
}

}  // namespace gfx
