// Flexible vertex format codes: the vertex layout they stand for.
#include "platform/gfx/device.h"

namespace gfx {

// Each set has two bits from bit 16 up, and the codes are not in order of size: 0 means two
// components, so a code that leaves the bits clear gets 2D coordinates. For set 1 the shift is 18.
int fvf_texcoord_components(std::uint32_t code, int set) {
  switch ((code >> (set * 2 + 16)) & 3) {
    case 0: return 2;
    case 1: return 3;
    case 2: return 4;
    default: return 1;
  }
}

bool fvf_elements(std::uint32_t code, std::vector<vertex_element>& out) {
  // A failure may come after the position was added, so go by the result, not by whether `out` is
  // empty.
  out.clear();
  constexpr std::uint32_t known = fvf::position_mask | fvf::normal | fvf::psize | fvf::diffuse | fvf::specular |
                                  fvf::tex_count_mask | fvf::lastbeta_ubyte4 | fvf::lastbeta_color | 0xFFFF0000u;
  if (code & ~known) return false;
  std::uint32_t pos = code & fvf::position_mask;
  int tex_count = static_cast<int>((code & fvf::tex_count_mask) >> fvf::tex_count_shift);
  if (tex_count > 8) return false;
  bool ubyte4 = code & fvf::lastbeta_ubyte4, colour = code & fvf::lastbeta_color;
  if (ubyte4 && colour) return false;
  std::uint16_t offset = 0;
  auto add = [&](decl_type t, decl_usage u, int index) {
    vertex_element e;
    e.stream = 0;
    e.offset = offset;
    e.type = t;
    e.usage = u;
    e.usage_index = static_cast<std::uint8_t>(index);
    out.push_back(e);
    offset = static_cast<std::uint16_t>(offset + decl_type_size(t));
  };
  int betas = 0;
  switch (pos) {
    case fvf::xyz: add(decl_type::float3, decl_usage::position, 0); break;
    case fvf::xyzrhw: add(decl_type::float4, decl_usage::position_t, 0); break;
    case fvf::xyzw: add(decl_type::float4, decl_usage::position, 0); break;
    case fvf::xyzb1:
    case fvf::xyzb2:
    case fvf::xyzb3:
    case fvf::xyzb4:
    case fvf::xyzb5:
      add(decl_type::float3, decl_usage::position, 0);
      // The blended positions step by two from xyzrhw: xyzb3 lies six above it, giving 3.
      betas = static_cast<int>((pos - fvf::xyzrhw) / 2);
      break;
    default: return false;
  }
  if ((ubyte4 || colour) && betas == 0) return false;
  // With either flag the last beta holds matrix indices, not a weight: xyzb4 with ubyte4 gives
  // three weights and one index element. Five plain weights fit no float type and are refused.
  int weights = betas - ((ubyte4 || colour) ? 1 : 0);
  if (weights > 4) return false;
  if (weights > 0) add(static_cast<decl_type>(weights - 1), decl_usage::blend_weight, 0);
  if (ubyte4) add(decl_type::ubyte4, decl_usage::blend_indices, 0);
  if (colour) add(decl_type::color, decl_usage::blend_indices, 0);
  if (code & fvf::normal) add(decl_type::float3, decl_usage::normal, 0);
  if (code & fvf::psize) add(decl_type::float1, decl_usage::psize, 0);
  if (code & fvf::diffuse) add(decl_type::color, decl_usage::color, 0);
  if (code & fvf::specular) add(decl_type::color, decl_usage::color, 1);
  // The cast relies on float1 to float4 being numbered 0 to 3, as for the weights above.
  for (int i = 0; i < tex_count; ++i)
    add(static_cast<decl_type>(fvf_texcoord_components(code, i) - 1), decl_usage::texcoord, i);
  return true;
}

// Elements are packed without gaps, so the end of the last one is the stride: xyz with diffuse
// puts the colour at 12, size 4, giving 16. A refused code gives 0.
std::uint32_t fvf_vertex_size(std::uint32_t code) {
  std::vector<vertex_element> e;
  if (!fvf_elements(code, e)) return 0;
  const vertex_element& last = e.back();
  return last.offset + static_cast<std::uint32_t>(decl_type_size(last.type));
}

}  // namespace gfx
