// Drawing on the GL back end: the fixed-function shader variant of the current states (one
// GLSL source with #defines), stand-alone programs, the GL raster state, samplers, vertex input
// and the draw calls.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/gfx/gl_device.h"
#include "platform/gfx/gl_internal.h"

namespace gfx {

namespace {

// The bytes of a key become the cache id in fixed_shader. Padding bytes would hold arbitrary
// values, so equal settings could give different ids and compile the same variant twice. These
// asserts stop the build if a new, wider field brings padding in.
static_assert(std::has_unique_object_representations_v<gl_device::vertex_key>);
static_assert(std::has_unique_object_representations_v<gl_device::pixel_key>);

// Float-valued render and stage states are stored as raw 32-bit patterns. Reading one as an
// integer without this conversion gives a meaningless number.
float to_float(std::uint32_t bits) { return float_bits::to(bits); }

// Writes four floats in the order red, green, blue, alpha, each from 0 to 1. For example
// 0x80FF4000 gives 1.0, about 0.251, 0.0 and about 0.502.
void argb_to_rgba(std::uint32_t argb, float* out) {
  out[0] = ((argb >> 16) & 255) / 255.0f;
  out[1] = ((argb >> 8) & 255) / 255.0f;
  out[2] = (argb & 255) / 255.0f;
  out[3] = (argb >> 24) / 255.0f;
}

// Repeats each block between a line holding just `marker` and a line holding just "//@end"
// `count` times, with `token` replaced by the copy's number.
std::string repeat_blocks(const std::string& text, const std::string& marker, const std::string& token, int count) {
  // Lines of an open block are held back in `block` and written only when its end line is met. A
  // count of 0 therefore removes the block, and a block that never ends is dropped.
  std::string out, block;
  bool inside = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    // The last line may lack a newline; it then runs to the end of the text.
    std::size_t next = end == std::string::npos ? text.size() : end + 1;
    // The line keeps its newline for the output; only `trimmed`, used for comparing with the
    // markers, loses the white space around it.
    std::string_view line(text.data() + pos, next - pos);
    std::string_view trimmed = line;
    while (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t')) trimmed.remove_prefix(1);
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r' || trimmed.back() == ' '))
      trimmed.remove_suffix(1);
    // Blocks do not nest: a marker met inside an open block is plain text. An end line outside a
    // block of this marker is copied through, so a pass over one marker leaves the blocks of
    // another whole for the next pass.
    if (!inside && trimmed == marker) {
      inside = true;
      block.clear();
    } else if (inside && trimmed == "//@end") {
      inside = false;
      for (int i = 0; i < count; ++i) {
        std::string copy = block, number = std::to_string(i);
        // The search goes on behind the number just put in, so replaced text is not scanned again.
        // With token "$L", copy 2 turns LIGHT$L_TYPE into LIGHT2_TYPE, the form of the names
        // fixed_shader defines.
        for (std::size_t at = copy.find(token); at != std::string::npos; at = copy.find(token, at + number.size()))
          copy.replace(at, token.size(), number);
        out += copy;
      }
    } else if (inside) {
      block.append(line);
    } else {
      out.append(line);
    }
    pos = next;
  }
  return out;
}

void define(std::string& s, const char* name, int value) {
  s += "#define ";
  s += name;
  s += ' ';
  s += std::to_string(value);
  s += '\n';
}

void define(std::string& s, const std::string& name, int value) { define(s, name.c_str(), value); }

// Types not listed, such as the packed colour and the four-part ones, count as 4. The result
// serves as the size of float attributes, as the number of blend weights and as the dimensions of
// a texture coordinate set.
int components(decl_type t) {
  switch (t) {
    case decl_type::float1: return 1;
    case decl_type::float2:
    case decl_type::short2:
    case decl_type::short2n:
    case decl_type::ushort2n:
    case decl_type::float16_2: return 2;
    case decl_type::float3: return 3;
    default: return 4;
  }
}

// Maps a vertex element to its fixed attribute slot, or -1 for one the shaders do not take.
// Colours 0 and 1 go to 5 and 6, texture coordinates 0 to 7 go to 7 to 14, and tangent fills slot
// 15, the last of the 16 that bind_vertex_input tracks. Plain and pre-transformed positions share
// slot 0.
int attribute_location(const vertex_element& e) {
  switch (e.usage) {
    case decl_usage::position:
    case decl_usage::position_t: return e.usage_index == 0 ? 0 : -1;
    case decl_usage::blend_weight: return 1;
    case decl_usage::blend_indices: return 2;
    case decl_usage::normal: return e.usage_index == 0 ? 3 : -1;
    case decl_usage::psize: return 4;
    case decl_usage::color: return e.usage_index < 2 ? 5 + e.usage_index : -1;
    case decl_usage::texcoord: return e.usage_index < 8 ? 7 + e.usage_index : -1;
    case decl_usage::tangent: return 15;
    default: return -1;
  }
}

// Handles one factor at a time. The two "both" modes set source and destination together and must
// go through resolve_blend; here they would fall to the default, GL_ONE.
GLenum gl_blend(std::uint32_t b) {
  switch (b) {
    case blend::zero: return GL_ZERO;
    case blend::one: return GL_ONE;
    case blend::src_color: return GL_SRC_COLOR;
    case blend::inv_src_color: return GL_ONE_MINUS_SRC_COLOR;
    case blend::src_alpha: return GL_SRC_ALPHA;
    case blend::inv_src_alpha: return GL_ONE_MINUS_SRC_ALPHA;
    case blend::dest_alpha: return GL_DST_ALPHA;
    case blend::inv_dest_alpha: return GL_ONE_MINUS_DST_ALPHA;
    case blend::dest_color: return GL_DST_COLOR;
    case blend::inv_dest_color: return GL_ONE_MINUS_DST_COLOR;
    case blend::src_alpha_sat: return GL_SRC_ALPHA_SATURATE;
    case blend::blend_factor: return GL_CONSTANT_COLOR;
    case blend::inv_blend_factor: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

// When the source asks for one of the "both" modes, it decides both factors and `dst` is ignored.
// Otherwise each factor is translated separately.
void resolve_blend(std::uint32_t src, std::uint32_t dst, GLenum& gsrc, GLenum& gdst) {
  if (src == blend::both_src_alpha) {
    gsrc = GL_SRC_ALPHA;
    gdst = GL_ONE_MINUS_SRC_ALPHA;
  } else if (src == blend::both_inv_src_alpha) {
    gsrc = GL_ONE_MINUS_SRC_ALPHA;
    gdst = GL_SRC_ALPHA;
  } else {
    gsrc = gl_blend(src);
    gdst = gl_blend(dst);
  }
}

GLenum gl_blend_op(std::uint32_t op) {
  switch (op) {
    case blend_op::subtract: return GL_FUNC_SUBTRACT;
    case blend_op::rev_subtract: return GL_FUNC_REVERSE_SUBTRACT;
    case blend_op::min: return GL_MIN;
    case blend_op::max: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// Both APIs list the comparisons in the same order, and GL's constants are consecutive, so adding
// an offset is enough: 4 gives GL_NEVER + 3, which is GL_LEQUAL. Values outside 1 to 8 pass
// everything.
GLenum gl_compare(std::uint32_t c) { return c >= 1 && c <= 8 ? GL_NEVER + (c - 1) : GL_ALWAYS; }

// GL's plain GL_INCR and GL_DECR stop at the ends of the range, so they match the saturating
// operations; the wrapping ones need the _WRAP forms. Unknown values keep the stencil unchanged.
GLenum gl_stencil_op(std::uint32_t op) {
  switch (op) {
    case stencil_op::zero: return GL_ZERO;
    case stencil_op::replace: return GL_REPLACE;
    case stencil_op::incr_sat: return GL_INCR;
    case stencil_op::decr_sat: return GL_DECR;
    case stencil_op::invert: return GL_INVERT;
    case stencil_op::incr: return GL_INCR_WRAP;
    case stencil_op::decr: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Mirroring once needs a driver feature; without it the coordinate is clamped to the edge, which
// differs only where the mirrored copy would have shown.
GLenum gl_address(std::uint32_t a) {
  switch (a) {
    case texaddress::mirror: return GL_MIRRORED_REPEAT;
    case texaddress::clamp: return GL_CLAMP_TO_EDGE;
    case texaddress::border: return GL_CLAMP_TO_BORDER;
    case texaddress::mirror_once:
      return gl::context_features().mirror_clamp ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
  }
}

GLenum gl_primitive(primitive p) {
  switch (p) {
    case primitive::point_list: return GL_POINTS;
    case primitive::line_list: return GL_LINES;
    case primitive::line_strip: return GL_LINE_STRIP;
    case primitive::triangle_strip: return GL_TRIANGLE_STRIP;
    case primitive::triangle_fan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

// Row-major 3 x 3 inverse transpose of the upper-left part of m (m itself when singular).
void normal_matrix(const mat4& m, float out[9]) {
  float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  // Guards the division below. The determinant shrinks with the cube of a uniform scale, so a
  // scale of 1e-7 gives about 1e-21 and already counts as singular.
  if (std::fabs(det) < 1e-20f) {
    const float copy[9] = {a, b, c, d, e, f, g, h, i};
    std::memcpy(out, copy, sizeof copy);
    return;
  }
  // For a scale of 2 along x only, the determinant is 2 and the diagonal of the result is 0.5, 1,
  // 1. Normals are thus tilted the opposite way to the stretch and stay perpendicular to the
  // surface.
  float k = 1.0f / det;
  // The inverse's transpose is the cofactor matrix over the determinant.
  const float cof[9] = {(e * i - f * h) * k, -(d * i - f * g) * k, (d * h - e * g) * k,
                        -(b * i - c * h) * k, (a * i - c * g) * k,  -(a * h - b * g) * k,
                        (b * f - c * e) * k,  -(a * f - c * d) * k, (a * e - b * d) * k};
  std::memcpy(out, cof, sizeof cof);
}

}  // namespace

// ---------------------------------------------------------------- shader variants

void gl_device::purge_released_programs() {
  // Called at the start of every program selection, and cheap when nothing was released. A program
  // goes as soon as either of its two shaders is gone, because its key can then no longer be asked
  // for.
  auto& released = gl::released_shader_serials();
  if (released.empty()) return;
  for (auto it = programs_.begin(); it != programs_.end();) {
    bool gone = std::find(released.begin(), released.end(), it->first.first) != released.end() ||
                std::find(released.begin(), released.end(), it->first.second) != released.end();
    if (gone) {
      // Clears the pointer before the program object is destroyed by the erase. The GL name needs
      // no reset: a program in use is only flagged by glDeleteProgram, and its name stays taken
      // until another program is made current.
      if (current_program_ == it->second.get()) current_program_ = nullptr;
      glDeleteProgram(it->second->name);
      it = programs_.erase(it);
    } else {
      ++it;
    }
  }
  // The list is cleared only after the whole walk, since one released shader may belong to several
  // programs.
  released.clear();
}

// Returns the compiled variant for a key, building it on first use, or null if it does not
// compile. `key` must point to a vertex_key when `vertex` is true and to a pixel_key otherwise.
// The text is the version line, a #define for each setting, then the shared source with its blocks
// repeated. The returned pointer survives later insertions, because unordered_map does not move
// its elements.
const gl_device::fixed_shader_entry* gl_device::fixed_shader(bool vertex, const void* key, std::size_t size) {
  // The leading letter keeps vertex and pixel keys with equal bytes apart in the one map.
  std::string id(1, vertex ? 'v' : 'p');
  id.append(static_cast<const char*>(key), size);
  auto found = fixed_shaders_.find(id);
  // An entry with object 0 is a variant that failed earlier. Returning null here avoids compiling
  // it again, and printing the same error, on every draw.
  if (found != fixed_shaders_.end()) return found->second.object ? &found->second : nullptr;

  // GLSL demands that the version line come before everything but comments and white space, so the
  // defines are appended after it.
  std::string text = "#version 330 core\n";
  int light_count = 0, stage_count = 0;
  if (vertex) {
    vertex_key k;
    std::memcpy(&k, key, sizeof k);
    define(text, "RHW", k.rhw);
    define(text, "XYZW", k.xyzw);
    define(text, "HAS_NORMAL", k.normal);
    define(text, "HAS_DIFFUSE", k.diffuse);
    define(text, "HAS_SPECULAR", k.specular);
    define(text, "HAS_PSIZE", k.psize);
    define(text, "BLEND_MATRICES", k.blend_matrices);
    define(text, "INDEXED", k.indexed);
    define(text, "LIGHTING", k.lighting);
    define(text, "LOCAL_VIEWER", k.local_viewer);
    define(text, "NORMALIZE", k.normalize);
    define(text, "SPECULAR_ON", k.specular_on);
    define(text, "DIFFUSE_SOURCE", k.sources[0]);
    define(text, "AMBIENT_SOURCE", k.sources[1]);
    define(text, "SPECULAR_SOURCE", k.sources[2]);
    define(text, "EMISSIVE_SOURCE", k.sources[3]);
    define(text, "FOG_VERTEX", k.fog_vertex);
    define(text, "RANGE_FOG", k.range_fog);
    define(text, "FOG_FROM_SPECULAR", k.fog_from_specular);
    define(text, "POINTS", k.points);
    define(text, "POINT_SCALE", k.point_scale);
    // The qualifier is a define because GLSL 3.30 requires the outputs of one stage and the inputs
    // of the next to agree on interpolation. The pixel branch emits the same line from its own
    // key.
    text += k.flat ? "#define COLOR_QUALIFIER flat\n" : "#define COLOR_QUALIFIER\n";
    light_count = k.light_count;
    for (int i = 0; i < light_count; ++i) define(text, "LIGHT" + std::to_string(i) + "_TYPE", k.light_types[i]);
    stage_count = k.stage_count;
    for (int s = 0; s < stage_count; ++s) {
      std::string p = "STAGE" + std::to_string(s);
      define(text, p + "_TEXGEN", k.texgen[s]);
      define(text, p + "_SET", k.set[s]);
      define(text, p + "_SET_DIMS", k.set_dims[s]);
      define(text, p + "_TRANSFORM", k.transform[s]);
    }
    // Restarts the line count, so that compile messages give positions in the expanded shader text
    // and not ones shifted by the defines, whose number varies with the key.
    text += "#line 1\n";
    // The light pass runs first and leaves the stage blocks alone; the stage pass then expands
    // those. A count of 0, as without lighting, takes the blocks out entirely.
    text += repeat_blocks(repeat_blocks(fixed_vertex_text_, "//@light", "$L", light_count), "//@stage", "$S",
                          stage_count);
  } else {
    pixel_key k;
    std::memcpy(&k, key, sizeof k);
    define(text, "POINT_SPRITE", k.point_sprite);
    define(text, "SPECULAR_ADD", k.specular_add);
    define(text, "ALPHA_FUNC", k.alpha_func);
    define(text, "FOG_PIXEL", k.fog_pixel);
    define(text, "FOG_TABLE", k.fog_table);
    define(text, "FULL_MASK", k.full_mask);
    // An #extension line must come before any text that is not a preprocessor directive, so it is
    // placed among the defines. "require" makes the compile fail where the driver lacks the
    // extension.
    if (k.full_mask) text += "#extension GL_ARB_gpu_shader5 : require\n";
    text += k.flat ? "#define COLOR_QUALIFIER flat\n" : "#define COLOR_QUALIFIER\n";
    stage_count = k.stage_count;
    for (int s = 0; s < stage_count; ++s) {
      std::string p = "STAGE" + std::to_string(s);
      define(text, p + "_SAMPLER", k.sampler[s]);
      define(text, p + "_PROJECT", k.project[s]);
      define(text, p + "_BUMPED", k.bumped[s]);
      define(text, p + "_LUMINANCE", k.luminance[s]);
      define(text, p + "_COLOR_OP", k.color_op[s]);
      define(text, p + "_COLOR_ARG0", k.color_arg[s][0]);
      define(text, p + "_COLOR_ARG1", k.color_arg[s][1]);
      define(text, p + "_COLOR_ARG2", k.color_arg[s][2]);
      define(text, p + "_ALPHA_OP", k.alpha_op[s]);
      define(text, p + "_ALPHA_ARG0", k.alpha_arg[s][0]);
      define(text, p + "_ALPHA_ARG1", k.alpha_arg[s][1]);
      define(text, p + "_ALPHA_ARG2", k.alpha_arg[s][2]);
      define(text, p + "_RESULT", k.result[s]);
    }
    text += "#line 1\n";
    text += repeat_blocks(fixed_pixel_text_, "//@stage", "$S", stage_count);
  }
  std::string errors;
  fixed_shader_entry entry;
  entry.object = gl::compile(vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER, text, errors);
  // Only a compiled shader gets a serial, and counting starts at 1. Serials form the key of
  // programs_, where a GL name would not do: GL may hand out a deleted name again.
  if (entry.object)
    entry.serial = ++shader_serial_;
  else
    std::fprintf(stderr, "fixed-function %s shader: %s\n", vertex ? "vertex" : "pixel", errors.c_str());
  auto& slot = fixed_shaders_[id];
  slot = entry;
  return slot.object ? &slot : nullptr;
}

// Finds or links the program for the current states and this draw. Each stage is either the shader
// set on the device or a fixed-function variant chosen by a key, so mixed pairs are possible. The
// two serials then look up the linked program. Returns null when a variant does not compile or the
// pair does not link, which makes do_draw fail. A vertex declaration must be set.
gl_device::program* gl_device::select_program(const draw_call& call, bool& fixed_vertex, bool& fixed_pixel) {
  purge_released_programs();
  fixed_vertex = !vertex_shader_;
  fixed_pixel = !pixel_shader_;
  const vertex_element* pos_t = declaration_->find(decl_usage::position_t, 0);
  const vertex_element* pos = declaration_->find(decl_usage::position, 0);
  // Pre-transformed vertices are already in screen space. Below, this switches off blending,
  // lighting, generated texture coordinates and computed vertex fog.
  bool rhw = pos_t != nullptr;
  auto rs_of = [&](rs s) { return render_states_[static_cast<std::size_t>(s)]; };
  auto tss_of = [&](int stage, tss s) { return stage_states_[stage][static_cast<std::size_t>(s)]; };

  // Active texture stages of the fixed pixel pipeline.
  int stages = 0;
  while (stages < stage_count && tss_of(stages, tss::color_op) != texop::disable) ++stages;
  // Two sources of fog compete: a table mode, when set, wins over the vertex mode in both keys
  // below.
  bool fog_on = rs_of(rs::fog_enable) != 0;
  std::uint32_t table_mode = rs_of(rs::fog_table_mode), vertex_mode = rs_of(rs::fog_vertex_mode);

  std::uint64_t vs_serial = 0, ps_serial = 0;
  GLuint vs_object = 0, ps_object = 0;
  if (fixed_vertex) {
    // The key starts out all zero and settings that do not apply stay so. Without that, leftovers
    // from unused stages or lights would split one variant into many.
    vertex_key k{};
    k.rhw = rhw;
    k.xyzw = !rhw && pos && pos->type == decl_type::float4;
    k.normal = declaration_->find(decl_usage::normal, 0) != nullptr;
    k.diffuse = declaration_->find(decl_usage::color, 0) != nullptr;
    k.specular = declaration_->find(decl_usage::color, 1) != nullptr;
    k.psize = declaration_->find(decl_usage::psize, 0) != nullptr;
    const vertex_element* weights = declaration_->find(decl_usage::blend_weight, 0);
    int weight_count = weights ? components(weights->type) : 0;
    // Needs both the render state and indices in the vertex; either alone leaves blending
    // unindexed.
    bool indexed = rs_of(rs::indexed_vertex_blend_enable) && declaration_->find(decl_usage::blend_indices, 0);
    std::uint32_t vb = rs_of(rs::vertex_blend);
    if (!rhw) {
      // There is one matrix more than there are weights, and the weights are limited to those the
      // vertex really carries. With two weights asked for and a float1 in the vertex, min(2, 1) +
      // 1 gives 2 matrices.
      if (vb >= vertex_blend_mode::weights1 && vb <= vertex_blend_mode::weights3)
        k.blend_matrices = static_cast<std::uint8_t>(std::min<int>(static_cast<int>(vb), weight_count) + 1);
      else if (vb == vertex_blend_mode::weights0 && indexed)
        k.blend_matrices = 1;
      // A single matrix without indices is the ordinary world transform, so it shares the
      // unblended variant.
      if (k.blend_matrices == 1 && !indexed) k.blend_matrices = 0;
      k.indexed = k.blend_matrices > 0 && indexed;
    }
    k.lighting = !rhw && rs_of(rs::lighting);
    k.local_viewer = rs_of(rs::local_viewer) != 0;
    k.normalize = rs_of(rs::normalize_normals) != 0;
    k.specular_on = rs_of(rs::specular_enable) != 0;
    // Flat shading is keyed only when the other stage is fixed-function too. A stand-alone shader
    // does not see the COLOR_QUALIFIER define, and differing interpolation on the two sides would
    // break the link.
    k.flat = fixed_pixel && rs_of(rs::shade_mode) == shade::flat;
    if (k.lighting && rs_of(rs::color_vertex)) {
      const rs sources[4] = {rs::diffuse_material_source, rs::ambient_material_source, rs::specular_material_source,
                             rs::emissive_material_source};
      for (int i = 0; i < 4; ++i) {
        std::uint32_t v = rs_of(sources[i]);
        // A material colour is read from the vertex only if the vertex has that colour. If ambient
        // asks for the second colour and the declaration has none, its source stays 0.
        if ((v == material_source::color1 && k.diffuse) || (v == material_source::color2 && k.specular))
          k.sources[i] = static_cast<std::uint8_t>(v);
      }
    }
    if (k.lighting) {
      // A light switched off keeps its slot, lit by nothing (see upload_fixed_uniforms): a lamp
      // leaving the camera's reach would otherwise make every lit draw of the frame compile and
      // link a program of its own, a stall of the frame on a software renderer.
      if (light_slot_types_.size() < active_lights_.size()) light_slot_types_.resize(active_lights_.size());
      // Only the slots of lights now on take a new type. If three were once on and two are now,
      // slot 2 keeps its last type and the count stays 3, so the key is unchanged.
      for (std::size_t i = 0; i < active_lights_.size(); ++i)
        light_slot_types_[i] = static_cast<std::uint8_t>(lights_[active_lights_[i]].type);
      k.light_count = static_cast<std::uint8_t>(light_slot_types_.size());
      // The key has room for eight types, so no more than eight lights may be on at once.
      std::copy(light_slot_types_.begin(), light_slot_types_.end(), k.light_types);
    }
    // Without a table mode, fog is computed per vertex if a vertex mode is set and the vertices
    // still need transforming. Otherwise the amount comes from the specular colour.
    if (fog_on && table_mode == fog_mode::none) {
      if (vertex_mode != fog_mode::none && !rhw) {
        k.fog_vertex = static_cast<std::uint8_t>(vertex_mode);
        k.range_fog = rs_of(rs::range_fog_enable) != 0;
      } else {
        k.fog_from_specular = 1;
      }
    }
    k.points = call.type == primitive::point_list;
    k.point_scale = k.points && rs_of(rs::point_scale_enable);
    // A stand-alone pixel shader may read any coordinate set, whatever the colour operations say,
    // so all stages are then produced.
    k.stage_count = static_cast<std::uint8_t>(fixed_pixel ? stages : stage_count);
    for (int s = 0; s < k.stage_count; ++s) {
      std::uint32_t tci = tss_of(s, tss::texcoord_index);
      // The state packs two values: the upper 16 bits choose how coordinates are generated, the
      // lower 16 which set is read. 0x00020001 means mode 2 with set 1. Sets above 7 become 7, and
      // modes above 3 become 0.
      std::uint32_t mode = tci >> 16;
      int set = static_cast<int>(tci & 0xFFFF);
      if (set > 7) set = 7;
      k.texgen[s] = static_cast<std::uint8_t>(rhw || mode > 3 ? 0 : mode);
      k.set[s] = static_cast<std::uint8_t>(set);
      const vertex_element* tc = declaration_->find(decl_usage::texcoord, set);
      k.set_dims[s] = static_cast<std::uint8_t>(tc ? components(tc->type) : 0);
      // The low three bits hold the number of coordinates, 0 for no transform. The vertex stage
      // needs only on or off; the count itself matters to the pixel key when projecting.
      k.transform[s] = (tss_of(s, tss::texture_transform_flags) & 7) != 0;
    }
    const fixed_shader_entry* e = fixed_shader(true, &k, sizeof k);
    if (!e) return nullptr;
    vs_object = e->object;
    vs_serial = e->serial;
  } else {
    auto* s = static_cast<gl::gl_shader*>(vertex_shader_.get());
    vs_object = s->object();
    vs_serial = s->serial();
  }
  if (fixed_pixel) {
    pixel_key k{};
    k.stage_count = static_cast<std::uint8_t>(stages);
    // The mirror of the vertex key's rule: flat only when both stages are fixed-function, so the
    // two variants always agree.
    k.flat = fixed_vertex && rs_of(rs::shade_mode) == shade::flat;
    k.point_sprite = call.type == primitive::point_list && rs_of(rs::point_sprite_enable);
    k.specular_add = rs_of(rs::specular_enable) != 0;
    std::uint32_t func = rs_of(rs::alpha_func);
    // 0 stands for no test. A test that always passes is folded into it, which saves a variant
    // with the same result.
    k.alpha_func = rs_of(rs::alpha_test_enable) && func != cmp::always ? static_cast<std::uint8_t>(func) : 0;
    if (rs_of(rs::full_pixels_only) && rs_of(rs::multisample_antialias) && caps_.full_pixels_only) {
      // Asked rarely (a mark in the depth buffer), so the query costs nothing worth keeping.
      GLint samples = 0;
      // Reads the sample count of the framebuffer now bound, so bind_targets has to run before
      // this function, as it does in do_draw.
      glGetIntegerv(GL_SAMPLES, &samples);
      // One bit per sample: 4 samples give 15. The count is capped at 8, giving 255, the most the
      // byte can hold.
      if (samples > 1) k.full_mask = static_cast<std::uint8_t>((1u << std::min(samples, 8)) - 1);
    }
    // 2 means the pixel stage works out the fog from the table mode. It is used only with fixed
    // vertex processing; behind a stand-alone vertex shader the value is 1 even if a table mode is
    // set.
    if (fog_on) {
      if (!fixed_vertex) {
        k.fog_pixel = 1;
      } else if (table_mode != fog_mode::none) {
        k.fog_pixel = 2;
        k.fog_table = static_cast<std::uint8_t>(table_mode);
      } else {
        k.fog_pixel = 1;
      }
    }
    for (int s = 0; s < stages; ++s) {
      const texture_ptr& t = textures_[s];
      // The kind of texture bound selects the sampler type in the shader: 0 none, 1
      // two-dimensional, 2 cube, 3 volume. Binding another kind therefore picks another variant.
      k.sampler[s] = !t ? 0 : t->type() == texture_type::cube ? 2 : t->type() == texture_type::volume ? 3 : 1;
      std::uint32_t flags = tss_of(s, tss::texture_transform_flags);
      // Keeps the coordinate count, which tells the shader what to divide by. The projected flag
      // without a count leaves the setting at 0.
      if ((flags & ttf::projected) && (flags & 7)) k.project[s] = static_cast<std::uint8_t>(flags & 7);
      // A bump operation disturbs the coordinates of the stage after it, so each stage looks back
      // at its predecessor; stage 0 has none.
      if (s > 0) {
        std::uint32_t prev = tss_of(s - 1, tss::color_op);
        k.bumped[s] = prev == texop::bump_env_map || prev == texop::bump_env_map_luminance;
        k.luminance[s] = prev == texop::bump_env_map_luminance;
      }
      // Limited before narrowing to a byte: 257 would otherwise wrap to 1 and turn into a
      // different, valid operation.
      k.color_op[s] = static_cast<std::uint8_t>(std::min<std::uint32_t>(tss_of(s, tss::color_op), 26));
      k.color_arg[s][0] = static_cast<std::uint8_t>(tss_of(s, tss::color_arg0) & 0x3F);
      k.color_arg[s][1] = static_cast<std::uint8_t>(tss_of(s, tss::color_arg1) & 0x3F);
      k.color_arg[s][2] = static_cast<std::uint8_t>(tss_of(s, tss::color_arg2) & 0x3F);
      k.alpha_op[s] = static_cast<std::uint8_t>(std::min<std::uint32_t>(tss_of(s, tss::alpha_op), 26));
      k.alpha_arg[s][0] = static_cast<std::uint8_t>(tss_of(s, tss::alpha_arg0) & 0x3F);
      k.alpha_arg[s][1] = static_cast<std::uint8_t>(tss_of(s, tss::alpha_arg1) & 0x3F);
      k.alpha_arg[s][2] = static_cast<std::uint8_t>(tss_of(s, tss::alpha_arg2) & 0x3F);
      // Two outcomes only: 5 when the stage writes the temporary register, 1 for any other value.
      k.result[s] = tss_of(s, tss::result_arg) == texarg::temp ? 5 : 1;
    }
    const fixed_shader_entry* e = fixed_shader(false, &k, sizeof k);
    if (!e) return nullptr;
    ps_object = e->object;
    ps_serial = e->serial;
  } else {
    auto* s = static_cast<gl::gl_shader*>(pixel_shader_.get());
    ps_object = s->object();
    ps_serial = s->serial();
  }

  auto key = std::make_pair(vs_serial, ps_serial);
  auto found = programs_.find(key);
  // A pair that failed to link is kept too, with `linked` false, so it is not linked again on
  // every draw.
  if (found != programs_.end()) return found->second->linked ? found->second.get() : nullptr;

  auto p = std::make_unique<program>();
  p->name = glCreateProgram();
  glAttachShader(p->name, vs_object);
  glAttachShader(p->name, ps_object);
  glLinkProgram(p->name);
  GLint status = 0;
  glGetProgramiv(p->name, GL_LINK_STATUS, &status);
  p->linked = status != 0;
  if (!p->linked) {
    char text[1024] = {};
    glGetProgramInfoLog(p->name, sizeof text, nullptr, text);
    std::fprintf(stderr, "program link failed: %s\n", text);
  } else {
    GLuint n = p->name;
    // glUniform1i below writes to the program in use, so the new one must be made current first.
    // Recording its name lets do_draw skip a second glUseProgram.
    glUseProgram(n);
    current_program_name_ = n;
    // A uniform the program lacks, or that the linker removed, gets -1. GL silently ignores
    // uploads to -1, which is why one structure and one upload path can serve every kind of
    // program.
    auto loc = [n](const char* name) { return glGetUniformLocation(n, name); };
    p->world = loc("u_world");
    p->view = loc("u_view");
    p->proj = loc("u_proj");
    p->normal_matrix = loc("u_normal_matrix");
    p->tex_matrix = loc("u_tex_matrix");
    p->material = loc("u_material");
    p->ambient = loc("u_ambient");
    p->light_diffuse = loc("u_light_diffuse");
    p->light_specular = loc("u_light_specular");
    p->light_ambient = loc("u_light_ambient");
    p->light_position = loc("u_light_position");
    p->light_direction = loc("u_light_direction");
    p->light_attenuation = loc("u_light_attenuation");
    p->light_spot = loc("u_light_spot");
    p->fog = loc("u_fog");
    p->point = loc("u_point");
    p->point_scale = loc("u_point_scale");
    p->clip_planes = loc("u_clip_planes");
    p->viewport = loc("u_viewport");
    p->pixel_offset = loc("u_pixel_offset");
    p->tfactor = loc("u_tfactor");
    p->stage_constant = loc("u_stage_constant");
    p->bump = loc("u_bump");
    p->bump_luminance = loc("u_bump_luminance");
    p->fog_color = loc("u_fog_color");
    p->alpha_ref = loc("u_alpha_ref");
    p->vc = loc("vc");
    p->pc = loc("pc");
    p->qm_pixel_offset = loc("qm_pixel_offset");
    p->qm_clip_planes = loc("qm_clip_planes");
    p->qm_fog = loc("qm_fog");
    GLuint block = glGetUniformBlockIndex(n, "bone_palette");
    // The block exists only in programs that use the palette. It is tied to binding point 0, the
    // same one upload_fixed_uniforms attaches the buffer to.
    if (block != GL_INVALID_INDEX) {
      glUniformBlockBinding(n, block, 0);
      p->bones = true;
    }
    // Texture unit and stage number are the same. Sampler settings are stored in the program, so
    // setting them once after the link is enough.
    for (int s = 0; s < stage_count; ++s) {
      std::string name = "u_tex" + std::to_string(s);
      GLint l = loc(name.c_str());
      if (l >= 0) glUniform1i(l, s);
    }
    // Uniforms of stand-alone programs: samplers s0..s15 read their stage, the rest by name.
    GLint count = 0;
    glGetProgramiv(n, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
      char name[256];
      GLsizei length = 0;
      GLint size = 0;
      GLenum type = 0;
      glGetActiveUniform(n, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
      std::string text(name, static_cast<std::size_t>(length));
      // GL reports an array under the name of its first element. Cutting the suffix turns
      // "weights[0]" into "weights", the plain name used for the lookup in find_uniform.
      if (text.size() > 3 && text.compare(text.size() - 3, 3, "[0]") == 0) text.resize(text.size() - 3);
      // Built-in names and those the device fills itself are left out, so a value set by name
      // cannot overwrite them.
      if (text.rfind("gl_", 0) == 0 || text.rfind("u_", 0) == 0 || text.rfind("qm_", 0) == 0 || text == "vc" ||
          text == "pc")
        continue;
      GLint location = loc(text.c_str());
      // Members of uniform blocks are listed as active too but have no location; they are filled
      // through a buffer.
      if (location < 0) continue;
      // Only "s" followed by nothing but digits counts: "s3" reads unit 3, while "scale" is an
      // ordinary uniform. Numbers from sampler_count up are not bound.
      if (text.size() >= 2 && text[0] == 's' && std::all_of(text.begin() + 1, text.end(), ::isdigit)) {
        int unit = std::atoi(text.c_str() + 1);
        if (unit < sampler_count) glUniform1i(location, unit);
      }
      // Version 0 means nothing uploaded yet, so a value needs a different version to reach the
      // program.
      p->named.push_back({text, location, type, size, 0});
    }
  }
  // The pointer is taken before ownership moves into the map. It stays valid until the purge
  // removes the entry, since the program itself lives on the heap.
  program* result = p->linked ? p.get() : nullptr;
  programs_.emplace(key, std::move(p));
  return result;
}

// ---------------------------------------------------------------- uniforms

void gl_device::upload_fixed_uniforms(program& p, bool fixed_vertex, bool fixed_pixel) {
  // `p` must be the program in use, as glUniform writes there. Everything is sent again on each
  // draw without comparing. The vertex and pixel halves are chosen separately, so a fixed-function
  // stage can be paired with a stand-alone one.
  auto rs_of = [&](rs s) { return render_states_[static_cast<std::size_t>(s)]; };
  float vp[4] = {static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                 static_cast<float>(viewport_.width), static_cast<float>(viewport_.height)};
  // Half a pixel in normalized device coordinates, which are 2 units across: in a viewport 800
  // wide a pixel is 2/800, so half of one is 1/800.
  float offset[4] = {1.0f / vp[2], 1.0f / vp[3], 0.0f, 0.0f};
  // Planes not enabled pass everything (some GL drivers clip by every distance written).
  std::uint32_t clip_enable = rs_of(rs::clip_plane_enable);
  float planes[max_clip_planes * 4];
  for (int i = 0; i < max_clip_planes; ++i) {
    const float keep_all[4] = {0, 0, 0, 1};
    const float* src = (clip_enable & (1u << i)) ? clip_planes_[i].data() : keep_all;
    std::copy(src, src + 4, planes + 4 * i);
  }
  // The fourth value tells whether the projection is a perspective one: that matrix element makes
  // w depend on z, and it is 0 in an orthographic projection.
  float fog[4] = {to_float(rs_of(rs::fog_start)), to_float(rs_of(rs::fog_end)), to_float(rs_of(rs::fog_density)),
                  projection_.m[2][3] != 0.0f ? 1.0f : 0.0f};
  if (fixed_vertex) {
    // Sends the first four world matrices, the most that unindexed blending can use (three weights
    // and one more). GL_TRUE makes GL transpose them, as they are stored by rows.
    glUniformMatrix4fv(p.world, 4, GL_TRUE, world_[0].data());
    glUniformMatrix4fv(p.view, 1, GL_TRUE, view_.data());
    glUniformMatrix4fv(p.proj, 1, GL_TRUE, projection_.data());
    float n[9];
    // World comes first, then view, because vectors multiply from the left. Normals end up in eye
    // space, where the lights are placed too.
    normal_matrix(world_[0] * view_, n);
    glUniformMatrix3fv(p.normal_matrix, 1, GL_TRUE, n);
    glUniformMatrix4fv(p.tex_matrix, stage_count, GL_TRUE, texture_matrices_[0].data());
    const material& m = material_;
    // Five vectors in a fixed order: diffuse, ambient, specular, emissive, then the power in the
    // first component of the last.
    float mat[20] = {m.diffuse.r,  m.diffuse.g,  m.diffuse.b,  m.diffuse.a,  m.ambient.r,  m.ambient.g,  m.ambient.b,
                     m.ambient.a,  m.specular.r, m.specular.g, m.specular.b, m.specular.a, m.emissive.r, m.emissive.g,
                     m.emissive.b, m.emissive.a, m.power,      0.0f,         0.0f,         0.0f};
    glUniform4fv(p.material, 5, mat);
    float ambient[4];
    argb_to_rgba(rs_of(rs::ambient), ambient);
    glUniform4fv(p.ambient, 1, ambient);
    // Variants without lighting have no such uniform, so the whole conversion is skipped for them.
    if (p.light_diffuse >= 0 && !light_slot_types_.empty()) {
      // Eight slots of four floats each, the same limit as the light types in the vertex key.
      // Components not written below stay 0.
      float d[32] = {}, s[32] = {}, a[32] = {}, pos[32] = {}, dir[32] = {}, att[32] = {}, spot[32] = {};
      // A slot without a light adds exact zeros: no colour, out of range (no attenuation), no
      // direction (a sun that lights nothing), a cone that holds nothing. It sits at the eye (or
      // far ahead of a distant viewer), so the half vector of its highlight is never zero.
      const bool local_viewer = rs_of(rs::local_viewer) != 0;
      // Fills only the slots past the lights now on: with three slots and one light, slots 1 and 2
      // are done here and slot 0 in the next loop.
      for (std::size_t i = active_lights_.size(); i < light_slot_types_.size(); ++i) {
        pos[4 * i + 2] = local_viewer ? 0.0f : -1e30f;
        pos[4 * i + 3] = -1.0f;
        att[4 * i] = 1.0f;
        spot[4 * i] = spot[4 * i + 1] = 1.0f;
      }
      for (std::size_t i = 0; i < active_lights_.size(); ++i) {
        // Walks active_lights_ in the same order as select_program, so the data in slot i belongs
        // to the type compiled in for slot i.
        const light& l = lights_[active_lights_[i]];
        float* q;
        q = d + 4 * i, q[0] = l.diffuse.r, q[1] = l.diffuse.g, q[2] = l.diffuse.b, q[3] = l.diffuse.a;
        q = s + 4 * i, q[0] = l.specular.r, q[1] = l.specular.g, q[2] = l.specular.b, q[3] = l.specular.a;
        q = a + 4 * i, q[0] = l.ambient.r, q[1] = l.ambient.g, q[2] = l.ambient.b, q[3] = l.ambient.a;
        // Lights are moved to eye space. The position takes the translation of the view matrix,
        // the direction only its rotation and scale.
        vec3 cp = transform_coord(l.position, view_);
        vec3 cd = transform_normal(l.direction, view_);
        float len = length(cd);
        // A zero direction is left as it is, since normalizing it would divide by zero.
        if (len > 0.0f) cd = cd * (1.0f / len);
        q = pos + 4 * i, q[0] = cp.x, q[1] = cp.y, q[2] = cp.z, q[3] = l.range;
        q = dir + 4 * i, q[0] = cd.x, q[1] = cd.y, q[2] = cd.z, q[3] = l.falloff;
        q = att + 4 * i, q[0] = l.attenuation0, q[1] = l.attenuation1, q[2] = l.attenuation2;
        // The angles cover the full cone, while the test against the axis needs half of it. A phi
        // of 90 degrees gives the cosine of 45 degrees, about 0.707.
        q = spot + 4 * i, q[0] = std::cos(l.theta * 0.5f), q[1] = std::cos(l.phi * 0.5f);
      }
      GLsizei n_lights = static_cast<GLsizei>(light_slot_types_.size());
      glUniform4fv(p.light_diffuse, n_lights, d);
      glUniform4fv(p.light_specular, n_lights, s);
      glUniform4fv(p.light_ambient, n_lights, a);
      glUniform4fv(p.light_position, n_lights, pos);
      glUniform4fv(p.light_direction, n_lights, dir);
      glUniform4fv(p.light_attenuation, n_lights, att);
      glUniform4fv(p.light_spot, n_lights, spot);
    }
    // The application's limit is cut to what the device can draw.
    float point_max = std::min(to_float(rs_of(rs::point_size_max)), caps_.max_point_size);
    float point[4] = {to_float(rs_of(rs::point_size)), to_float(rs_of(rs::point_size_min)), point_max, 0.0f};
    glUniform4fv(p.point, 1, point);
    float scale[4] = {to_float(rs_of(rs::point_scale_a)), to_float(rs_of(rs::point_scale_b)),
                      to_float(rs_of(rs::point_scale_c)), 0.0f};
    glUniform4fv(p.point_scale, 1, scale);
    glUniform4fv(p.clip_planes, max_clip_planes, planes);
    glUniform4fv(p.viewport, 1, vp);
    glUniform2fv(p.pixel_offset, 1, offset);
    if (p.bones) {
      glBindBuffer(GL_UNIFORM_BUFFER, bone_ubo_);
      // Uploads only the matrices up to the highest one set, at 64 bytes for 16 floats: a highest
      // index of 3 sends 256 bytes. They go in as stored, by rows, with no transposing as
      // glUniformMatrix4fv does above.
      glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(highest_world_set_ + 1) * 64, world_.data());
      glBindBufferBase(GL_UNIFORM_BUFFER, 0, bone_ubo_);
    }
  } else {
    glUniform4fv(p.vc, shader_constant_count, vs_constants_.data());
    glUniform4fv(p.qm_pixel_offset, 1, offset);
    glUniform4fv(p.qm_clip_planes, max_clip_planes, planes);
  }
  // Sent outside both branches because a fixed-function stage on either side may read it.
  glUniform4fv(p.fog, 1, fog);
  if (fixed_pixel) {
    float tf[4];
    argb_to_rgba(rs_of(rs::texture_factor), tf);
    glUniform4fv(p.tfactor, 1, tf);
    // Only the luminance array is cleared, because just two of its four components are written for
    // each stage; the other arrays are filled completely.
    float constants[32], bump[32], lum[32] = {};
    for (int s = 0; s < stage_count; ++s) {
      const auto& st = stage_states_[s];
      argb_to_rgba(st[static_cast<std::size_t>(tss::constant)], constants + 4 * s);
      bump[4 * s + 0] = to_float(st[static_cast<std::size_t>(tss::bump_env_mat00)]);
      bump[4 * s + 1] = to_float(st[static_cast<std::size_t>(tss::bump_env_mat01)]);
      bump[4 * s + 2] = to_float(st[static_cast<std::size_t>(tss::bump_env_mat10)]);
      bump[4 * s + 3] = to_float(st[static_cast<std::size_t>(tss::bump_env_mat11)]);
      lum[4 * s + 0] = to_float(st[static_cast<std::size_t>(tss::bump_env_lscale)]);
      lum[4 * s + 1] = to_float(st[static_cast<std::size_t>(tss::bump_env_loffset)]);
    }
    glUniform4fv(p.stage_constant, stage_count, constants);
    glUniform4fv(p.bump, stage_count, bump);
    glUniform4fv(p.bump_luminance, stage_count, lum);
    float fc[4];
    argb_to_rgba(rs_of(rs::fog_color), fc);
    glUniform4fv(p.fog_color, 1, fc);
    // Only the low eight bits count, and the value stays on the 0 to 255 scale: 0x180 gives 128.
    glUniform1f(p.alpha_ref, static_cast<float>(rs_of(rs::alpha_ref) & 255));
  } else {
    glUniform4fv(p.pc, shader_constant_count, ps_constants_.data());
    float fog_color[4];
    argb_to_rgba(rs_of(rs::fog_color), fog_color);
    // Alpha is not needed for the fog colour, so it carries the on/off switch of fog to
    // stand-alone pixel shaders.
    fog_color[3] = rs_of(rs::fog_enable) ? 1.0f : 0.0f;
    glUniform4fv(p.qm_fog, 1, fog_color);
  }
}

void gl_device::upload_named_uniforms(program& p) {
  for (auto& u : p.named) {
    const uniform_value* v = find_uniform(u.name);
    // Uniform values are kept per program in GL, so each program remembers the version it last
    // received. A name never set keeps the value it has had since linking.
    if (!v || v->version == u.version) continue;
    u.version = v->version;
    std::vector<float> f = v->floats;
    if (f.empty())
      for (int i : v->ints) f.push_back(static_cast<float>(i));
    // Counts whole elements and never exceeds the declared array size. Ten floats for a vec3 array
    // of four give min(4, 3) = 3 elements, and the last float is dropped.
    auto count = [&](int per) { return std::min<int>(u.size, static_cast<int>(f.size()) / per); };
    switch (u.type) {
      case GL_FLOAT:
        if (count(1) > 0) glUniform1fv(u.location, count(1), f.data());
        break;
      case GL_FLOAT_VEC2:
        if (count(2) > 0) glUniform2fv(u.location, count(2), f.data());
        break;
      case GL_FLOAT_VEC3:
        if (count(3) > 0) glUniform3fv(u.location, count(3), f.data());
        break;
      case GL_FLOAT_VEC4:
        if (count(4) > 0) glUniform4fv(u.location, count(4), f.data());
        break;
      case GL_FLOAT_MAT4:
        if (count(16) > 0) glUniformMatrix4fv(u.location, count(16), GL_TRUE, f.data());
        break;
      case GL_FLOAT_MAT3: {
        // From the 4 x 4 matrices the program sets.
        int n = std::min<int>(u.size, static_cast<int>(f.size()) / 16);
        // Drops the fourth row and column of each matrix. Element k, row r, column c is read at 16
        // * k + 4 * r + c, so 1, 2, 1 reads float 25. Fewer than 16 floats upload nothing.
        std::vector<float> m3;
        for (int k = 0; k < n; ++k)
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) m3.push_back(f[16 * k + 4 * r + c]);
        if (n > 0) glUniformMatrix3fv(u.location, n, GL_TRUE, m3.data());
        break;
      }
      // Every type not listed above goes up as integers, samplers and booleans included. Values
      // set as floats are cut toward zero, so 1.9 becomes 1.
      default: {
        std::vector<int> ints = v->ints;
        if (ints.empty())
          for (float x : v->floats) ints.push_back(static_cast<int>(x));
        int n = std::min<int>(u.size, static_cast<int>(ints.size()));
        if (n > 0) glUniform1iv(u.location, n, ints.data());
      }
    }
  }
}

// ---------------------------------------------------------------- raster state and samplers

void gl_device::apply_fixed_states(bool has_depth) {
  auto rs_of = [&](rs s) { return render_states_[static_cast<std::size_t>(s)]; };
  // All states are first gathered here and compared with those last applied. Any difference sets
  // the whole group again, not just what changed. The structure starts at zero because the
  // comparison also covers the entries left unused.
  raster_state r{};
  std::uint32_t* v = r.values;
  // The stencil test stays off when the depth surface has no stencil part, whatever the render
  // state says.
  bool stencil_target = has_depth && depth_stencil_ && has_stencil(depth_stencil_->fmt());
  v[0] = rs_of(rs::alpha_blend_enable) != 0;
  v[1] = rs_of(rs::src_blend);
  v[2] = rs_of(rs::dest_blend);
  v[3] = rs_of(rs::blend_op);
  v[4] = rs_of(rs::separate_alpha_blend_enable) != 0;
  v[5] = rs_of(rs::src_blend_alpha);
  v[6] = rs_of(rs::dest_blend_alpha);
  v[7] = rs_of(rs::blend_op_alpha);
  v[8] = rs_of(rs::blend_factor);
  v[9] = has_depth && rs_of(rs::zenable) != 0;
  v[10] = rs_of(rs::zwrite_enable) != 0;
  v[11] = rs_of(rs::zfunc);
  v[12] = stencil_target && rs_of(rs::stencil_enable) != 0;
  v[13] = rs_of(rs::stencil_func);
  v[14] = rs_of(rs::stencil_ref);
  v[15] = rs_of(rs::stencil_mask);
  v[16] = rs_of(rs::stencil_write_mask);
  v[17] = rs_of(rs::stencil_fail);
  v[18] = rs_of(rs::stencil_zfail);
  v[19] = rs_of(rs::stencil_pass);
  v[20] = rs_of(rs::two_sided_stencil_mode) != 0;
  v[21] = rs_of(rs::ccw_stencil_func);
  v[22] = rs_of(rs::ccw_stencil_fail);
  v[23] = rs_of(rs::ccw_stencil_zfail);
  v[24] = rs_of(rs::ccw_stencil_pass);
  v[25] = rs_of(rs::cull_mode);
  v[26] = rs_of(rs::fill_mode);
  v[27] = rs_of(rs::color_write_enable);
  v[28] = rs_of(rs::scissor_test_enable) != 0;
  // The scissor and viewport are read from the members when applied. They are copied here so that
  // the comparison notices a change; any further state used below needs an entry for the same
  // reason.
  v[29] = static_cast<std::uint32_t>(scissor_.left);
  v[30] = static_cast<std::uint32_t>(scissor_.top);
  v[31] = static_cast<std::uint32_t>(scissor_.right);
  v[32] = static_cast<std::uint32_t>(scissor_.bottom);
  v[33] = viewport_.x;
  v[34] = viewport_.y;
  v[35] = viewport_.width;
  v[36] = viewport_.height;
  v[37] = float_bits::from(viewport_.min_z);
  v[38] = float_bits::from(viewport_.max_z);
  v[39] = rs_of(rs::depth_bias);
  v[40] = rs_of(rs::slope_scale_depth_bias);
  v[41] = rs_of(rs::clip_plane_enable) & ((1u << max_clip_planes) - 1);
  v[42] = rs_of(rs::multisample_antialias) != 0;
  // Stands before the early return, so a draw with the stencil test on is noted even when no state
  // has changed.
  if (v[12]) stencil_used_ = true;
  if (!raster_dirty_ && std::memcmp(&r, &raster_, sizeof r) == 0) return;
  raster_ = r;
  raster_dirty_ = false;

  if (v[0]) {
    glEnable(GL_BLEND);
    GLenum src, dst, src_a, dst_a;
    resolve_blend(v[1], v[2], src, dst);
    if (v[4])
      resolve_blend(v[5], v[6], src_a, dst_a);
    else
      src_a = src, dst_a = dst;
    glBlendFuncSeparate(src, dst, src_a, dst_a);
    // With separate alpha blending off, alpha follows the colour operation, as it does for the
    // factors above.
    glBlendEquationSeparate(gl_blend_op(v[3]), gl_blend_op(v[4] ? v[7] : v[3]));
    float bf[4];
    argb_to_rgba(v[8], bf);
    glBlendColor(bf[0], bf[1], bf[2], bf[3]);
  } else {
    glDisable(GL_BLEND);
  }
  if (v[9]) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(gl_compare(v[11]));
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  // Depth is written only with the depth test on. In GL this mask also governs clears of the depth
  // buffer, not only draws.
  glDepthMask(v[9] && v[10] ? GL_TRUE : GL_FALSE);
  if (v[12]) {
    glEnable(GL_STENCIL_TEST);
    // Direct3D's clockwise triangles are GL's front faces here (see glFrontFace).
    glStencilFuncSeparate(GL_FRONT, gl_compare(v[13]), static_cast<GLint>(v[14]), v[15]);
    glStencilOpSeparate(GL_FRONT, gl_stencil_op(v[17]), gl_stencil_op(v[18]), gl_stencil_op(v[19]));
    // With two-sided stencil on, back faces take their own function and operations but share the
    // reference value and the masks. Otherwise both faces are set alike, which replaces whatever
    // an earlier two-sided draw left behind.
    if (v[20]) {
      glStencilFuncSeparate(GL_BACK, gl_compare(v[21]), static_cast<GLint>(v[14]), v[15]);
      glStencilOpSeparate(GL_BACK, gl_stencil_op(v[22]), gl_stencil_op(v[23]), gl_stencil_op(v[24]));
    } else {
      glStencilFuncSeparate(GL_BACK, gl_compare(v[13]), static_cast<GLint>(v[14]), v[15]);
      glStencilOpSeparate(GL_BACK, gl_stencil_op(v[17]), gl_stencil_op(v[18]), gl_stencil_op(v[19]));
    }
    glStencilMask(v[16]);
  } else {
    glDisable(GL_STENCIL_TEST);
  }
  // Targets are upside down in GL, which turns Direct3D's clockwise into GL's counter-clockwise.
  if (v[25] == cull::cw) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
  } else if (v[25] == cull::ccw) {
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  } else {
    glDisable(GL_CULL_FACE);
  }
  glPolygonMode(GL_FRONT_AND_BACK, v[26] == fill::point ? GL_POINT : v[26] == fill::wireframe ? GL_LINE : GL_FILL);
  // Bits 1, 2, 4 and 8 let red, green, blue and alpha through, so 7 writes colour and leaves alpha
  // alone.
  glColorMask(v[27] & 1 ? GL_TRUE : GL_FALSE, v[27] & 2 ? GL_TRUE : GL_FALSE, v[27] & 4 ? GL_TRUE : GL_FALSE,
              v[27] & 8 ? GL_TRUE : GL_FALSE);
  if (v[28]) {
    glEnable(GL_SCISSOR_TEST);
    // A negative corner is moved to 0 and the size is measured from there: left -10 and right 50
    // give a width of 50. An inverted rectangle gives size 0, since GL rejects negative sizes. The
    // top serves directly as GL's y because the targets are upside down.
    int left = std::max(0, scissor_.left), top = std::max(0, scissor_.top);
    glScissor(left, top, std::max(0, scissor_.right - left), std::max(0, scissor_.bottom - top));
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
  glViewport(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y), static_cast<GLsizei>(viewport_.width),
             static_cast<GLsizei>(viewport_.height));
  glDepthRange(viewport_.min_z, viewport_.max_z);
  float bias = to_float(v[39]), slope = to_float(v[40]);
  // A bias of 0.0001 becomes about 1678 of GL's units. The offset is enabled for points and lines
  // as well, since the fill mode can turn triangles into either.
  if (bias != 0.0f || slope != 0.0f) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    glEnable(GL_POLYGON_OFFSET_LINE);
    glEnable(GL_POLYGON_OFFSET_POINT);
    // Direct3D's bias is in depth units; GL's in steps of a 24-bit depth buffer.
    glPolygonOffset(slope, bias * 16777216.0f);
  } else {
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_POLYGON_OFFSET_LINE);
    glDisable(GL_POLYGON_OFFSET_POINT);
  }
  // A plane switched off here also receives a plane that passes everything in
  // upload_fixed_uniforms.
  for (int i = 0; i < max_clip_planes; ++i) {
    if (v[41] & (1u << i))
      glEnable(GL_CLIP_DISTANCE0 + i);
    else
      glDisable(GL_CLIP_DISTANCE0 + i);
  }
  if (v[42])
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
}

void gl_device::apply_samplers(int count) {
  // Binds units 0 to count - 1 only. Higher units keep what they had, as the current program is
  // not expected to read them.
  for (int s = 0; s < count; ++s) {
    const texture_ptr& t = textures_[s];
    glActiveTexture(GL_TEXTURE0 + s);
    if (!t) {
      glBindTexture(GL_TEXTURE_2D, 0);
      continue;
    }
    auto* gt = static_cast<gl::gl_texture*>(t.get());
    GLuint name = gt->name();
    // name() may first upload changed levels, so the unit is selected again before the texture is
    // bound to it.
    glActiveTexture(GL_TEXTURE0 + s);
    glBindTexture(gl::texture_target(t->type()), name);
    glBindSampler(static_cast<GLuint>(s), samplers_[s]);
    std::array<std::uint32_t, sampler_state_count + 1> key{};
    std::copy(sampler_states_[s].begin(), sampler_states_[s].end(), key.begin());
    // The minification filter chosen below depends on whether the texture has mipmaps, so this
    // belongs in the key: the same states with another texture may need a different filter.
    key[sampler_state_count] = t->levels() > 1;
    // Sampler objects keep their settings, so a stage is set up again only when its key changes.
    if (sampler_cache_valid_[s] && sampler_cache_[s] == key) continue;
    sampler_cache_[s] = key;
    sampler_cache_valid_[s] = true;
    GLuint sm = samplers_[s];
    auto st = [&](ss which) { return sampler_states_[s][static_cast<std::size_t>(which)]; };
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_S, static_cast<GLint>(gl_address(st(ss::address_u))));
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_T, static_cast<GLint>(gl_address(st(ss::address_v))));
    glSamplerParameteri(sm, GL_TEXTURE_WRAP_R, static_cast<GLint>(gl_address(st(ss::address_w))));
    float border[4];
    argb_to_rgba(st(ss::border_color), border);
    glSamplerParameterfv(sm, GL_TEXTURE_BORDER_COLOR, border);
    std::uint32_t mag = st(ss::mag_filter), min = st(ss::min_filter), mip = st(ss::mip_filter);
    // Only point and none give hard pixels; anisotropic filtering also falls under linear.
    glSamplerParameteri(sm, GL_TEXTURE_MAG_FILTER, mag == texfilter::point || mag == texfilter::none ? GL_NEAREST : GL_LINEAR);
    bool min_linear = min != texfilter::point && min != texfilter::none;
    GLint min_mode;
    // A texture with one level gets a filter without mipmaps, whatever the state says. Linear
    // minification with point mipmaps gives GL_LINEAR_MIPMAP_NEAREST.
    if (mip == texfilter::none || t->levels() == 1)
      min_mode = min_linear ? GL_LINEAR : GL_NEAREST;
    else if (mip == texfilter::point)
      min_mode = min_linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
      min_mode = min_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sm, GL_TEXTURE_MIN_FILTER, min_mode);
    glSamplerParameterf(sm, GL_TEXTURE_LOD_BIAS, to_float(st(ss::mip_lod_bias)));
    // The state names the largest level allowed, and larger levels have lower numbers, so it
    // becomes GL's minimum: 2 keeps levels 0 and 1 from being used.
    glSamplerParameterf(sm, GL_TEXTURE_MIN_LOD, static_cast<float>(st(ss::max_mip_level)));
    const auto& f = gl::context_features();
    if (f.anisotropic) {
      // Applies only if the minification filter is anisotropic. A setting of 0 is raised to 1, the
      // lowest GL accepts, and the result is then cut to the driver's maximum.
      float aniso = min == texfilter::anisotropic ? static_cast<float>(std::max<std::uint32_t>(1, st(ss::max_anisotropy))) : 1.0f;
      glSamplerParameterf(sm, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(aniso, f.max_anisotropy));
    }
  }
}

// ---------------------------------------------------------------- vertex input and draws

bool gl_device::bind_vertex_input(const draw_call& call) {
  // The attribute setup and the index buffer binding are stored in the vertex array object, so it
  // must be bound before anything below.
  glBindVertexArray(vao_);
  if (call.vertices) {
    // Vertices from memory are uploaded from the first one on, so that indices need no shifting: a
    // minimum index of 10 with 20 vertices uploads 30.
    std::uint32_t vertices = call.indexed ? call.min_index + call.num_vertices : call.vertex_count;
    glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices) * call.stride, call.vertices, GL_STREAM_DRAW);
  }
  std::uint32_t enabled = 0;
  for (const auto& e : declaration_->elements()) {
    int location = attribute_location(e);
    // If two elements map to the same slot, the first in the declaration wins.
    if (location < 0 || (enabled & (1u << location))) continue;
    std::uint32_t stride, offset;
    if (call.vertices) {
      stride = call.stride;
      offset = e.offset;
    } else {
      const stream& s = streams_[e.stream];
      auto* vb = static_cast<gl::gl_vertex_buffer*>(s.buffer.get());
      // glVertexAttribPointer remembers the buffer bound at the time of the call, so each
      // element's buffer is bound just before it. Every stream the declaration names needs a
      // buffer here.
      glBindBuffer(GL_ARRAY_BUFFER, vb->name());
      stride = s.stride;
      offset = s.offset + e.offset;
    }
    if (call.vertices) glBindBuffer(GL_ARRAY_BUFFER, stream_vbo_);
    const void* pointer = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
    auto loc = static_cast<GLuint>(location);
    switch (e.type) {
      // The colour is a 32-bit ARGB value, which lies in memory as blue, green, red, alpha on a
      // little-endian machine; GL_BGRA puts the parts back in order.
      case decl_type::color: glVertexAttribPointer(loc, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer); break;
      // Not normalized: a byte of 3 arrives as 3.0, as blend indices need. The ubyte4n form scales
      // 255 to 1.0 instead.
      case decl_type::ubyte4: glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, pointer); break;
      case decl_type::ubyte4n: glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer); break;
      case decl_type::short2: glVertexAttribPointer(loc, 2, GL_SHORT, GL_FALSE, stride, pointer); break;
      case decl_type::short4: glVertexAttribPointer(loc, 4, GL_SHORT, GL_FALSE, stride, pointer); break;
      case decl_type::short2n: glVertexAttribPointer(loc, 2, GL_SHORT, GL_TRUE, stride, pointer); break;
      case decl_type::short4n: glVertexAttribPointer(loc, 4, GL_SHORT, GL_TRUE, stride, pointer); break;
      case decl_type::ushort2n: glVertexAttribPointer(loc, 2, GL_UNSIGNED_SHORT, GL_TRUE, stride, pointer); break;
      case decl_type::ushort4n: glVertexAttribPointer(loc, 4, GL_UNSIGNED_SHORT, GL_TRUE, stride, pointer); break;
      case decl_type::float16_2: glVertexAttribPointer(loc, 2, GL_HALF_FLOAT, GL_FALSE, stride, pointer); break;
      case decl_type::float16_4: glVertexAttribPointer(loc, 4, GL_HALF_FLOAT, GL_FALSE, stride, pointer); break;
      default:
        glVertexAttribPointer(loc, components(e.type), GL_FLOAT, GL_FALSE, stride, pointer);
        break;
    }
    enabled |= 1u << location;
  }
  // Switches only the slots that differ from the previous draw. enabled_attributes_ has to mirror
  // the vertex array object exactly, or a slot would stay on with an outdated pointer.
  for (int i = 0; i < 16; ++i) {
    bool on = enabled & (1u << i), was = enabled_attributes_ & (1u << i);
    if (on && !was) glEnableVertexAttribArray(static_cast<GLuint>(i));
    if (!on && was) glDisableVertexAttribArray(static_cast<GLuint>(i));
  }
  enabled_attributes_ = enabled;
  if (call.indexed) {
    if (call.indices) {
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_ibo_);
      int size = call.index_format == format::index32 ? 4 : 2;
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(call.index_count) * size, call.indices,
                   GL_STREAM_DRAW);
    } else {
      auto* ib = static_cast<gl::gl_index_buffer*>(indices_.get());
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->name());
    }
  }
  return true;
}

// Runs a draw in a fixed order. The targets are bound first because program selection may ask for
// their sample count and the states need to know if there is depth. The program must be in use
// before its uniforms are sent. Any failure on the way returns before something is drawn.
result gl_device::do_draw(const draw_call& call) {
  if (!gl::make_context_current()) return invalid_call;
  if (!bind_targets()) return invalid_call;
  bool fixed_vertex = true, fixed_pixel = true;
  program* p = select_program(call, fixed_vertex, fixed_pixel);
  if (!p) return invalid_call;
  if (current_program_name_ != p->name) {
    glUseProgram(p->name);
    current_program_name_ = p->name;
  }
  current_program_ = p;
  upload_fixed_uniforms(*p, fixed_vertex, fixed_pixel);
  if (!p->named.empty()) upload_named_uniforms(*p);
  apply_fixed_states(target_has_depth_);
  // Repeats the stage count of select_program, so the units bound match the samplers the variant
  // reads. A stand-alone pixel shader may read any of them.
  int stages = 0;
  if (fixed_pixel) {
    while (stages < stage_count && stage_states_[stages][static_cast<std::size_t>(tss::color_op)] != texop::disable)
      ++stages;
  } else {
    stages = sampler_count;
  }
  apply_samplers(stages);
  bind_vertex_input(call);
  GLenum mode = gl_primitive(call.type);
  if (!call.indexed) {
    // Vertices from memory sit at the start of the stream buffer, so start_vertex applies only to
    // bound buffers.
    glDrawArrays(mode, call.vertices ? 0 : static_cast<GLint>(call.start_vertex), static_cast<GLsizei>(call.vertex_count));
  } else {
    GLenum type = call.index_format == format::index32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    int size = call.index_format == format::index32 ? 4 : 2;
    if (call.indices) {
      // The indices were just uploaded to the start of their buffer, hence the offset of 0.
      glDrawElements(mode, static_cast<GLsizei>(call.index_count), type, nullptr);
    } else {
      // GL wants a byte offset: start index 100 with 16-bit indices gives 200. The base vertex is
      // added to each index after it is read.
      const void* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(call.start_index) * size);
      glDrawElementsBaseVertex(mode, static_cast<GLsizei>(call.index_count), type, offset, call.base_vertex);
    }
  }
  // Reached only when a draw was issued; the early returns above leave the targets unmarked.
  mark_targets_drawn();
  return ok;
}

}  // namespace gfx
