#include "platform/gfx/device.h"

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

const char* format_name(format f) {
  switch (f) {
    case format::unknown: return "UNKNOWN";
    case format::r8g8b8: return "R8G8B8";
    case format::a8r8g8b8: return "A8R8G8B8";
    case format::x8r8g8b8: return "X8R8G8B8";
    case format::r5g6b5: return "R5G6B5";
    case format::x1r5g5b5: return "X1R5G5B5";
    case format::a1r5g5b5: return "A1R5G5B5";
    case format::a4r4g4b4: return "A4R4G4B4";
    case format::a8: return "A8";
    case format::l8: return "L8";
    case format::v8u8: return "V8U8";
    case format::d16: return "D16";
    case format::d24s8: return "D24S8";
    case format::d24x8: return "D24X8";
    case format::d24x4s4: return "D24X4S4";
    case format::d32: return "D32";
    case format::r32f: return "R32F";
    case format::a32b32g32r32f: return "A32B32G32R32F";
    case format::a16b16g16r16f: return "A16B16G16R16F";
    case format::dxt1: return "DXT1";
    case format::dxt3: return "DXT3";
    case format::dxt5: return "DXT5";
  }
  return "UNKNOWN";
}

device::device(backend kind, const present_params& params, std::uint32_t behavior)
    : kind_(kind), params_(params), behavior_(behavior) {
  reset_states();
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
}

result device::set_render_state(rs state, std::uint32_t value) {
  auto i = static_cast<std::size_t>(state);
  if (i >= render_state_count) return invalid_call;
  render_states_[i] = value;
  on_render_state(state, value);
  return ok;
}

std::uint32_t device::render_state(rs state) const {
  auto i = static_cast<std::size_t>(state);
  return i < render_state_count ? render_states_[i] : 0;
}

result device::set_sampler_state(int sampler, ss state, std::uint32_t value) {
  auto i = static_cast<std::size_t>(state);
  if (sampler < 0 || sampler >= sampler_count || i >= sampler_state_count) return invalid_call;
  sampler_states_[sampler][i] = value;
  on_sampler_state(sampler, state, value);
  return ok;
}

std::uint32_t device::sampler_state(int sampler, ss state) const {
  auto i = static_cast<std::size_t>(state);
  if (sampler < 0 || sampler >= sampler_count || i >= sampler_state_count) return 0;
  return sampler_states_[sampler][i];
}

result device::set_texture_stage_state(int stage, tss state, std::uint32_t value) {
  auto i = static_cast<std::size_t>(state);
  if (stage < 0 || stage >= stage_count || i >= stage_state_count) return invalid_call;
  stage_states_[stage][i] = value;
  on_texture_stage_state(stage, state, value);
  return ok;
}

std::uint32_t device::texture_stage_state(int stage, tss state) const {
  auto i = static_cast<std::size_t>(state);
  if (stage < 0 || stage >= stage_count || i >= stage_state_count) return 0;
  return stage_states_[stage][i];
}

}  // namespace gfx
