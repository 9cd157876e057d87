// GL textures, buffers and shader objects: memory copies uploaded when used, GPU drawings read
// back when locked.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gfx/gl_internal.h"

namespace gfx::gl {

namespace {

// Uploads and read-backs bind textures here, so the units the draws use stay as they are.
constexpr GLenum scratch_unit = GL_TEXTURE0 + 47;

// Cube faces have consecutive GL targets, so face 2 gives POSITIVE_X + 2; for other types the face
// is ignored. Image calls such as glTexImage2D and glGetTexImage need this target, while binding
// needs texture_target().
GLenum face_target(const texture& t, int face) {
  return t.type() == texture_type::cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : texture_target(t.type());
}

}  // namespace

// Each braced assignment replaces the whole struct, swizzle included, so swizzle() has to come
// after it. A format without a case comes back as a default format_info, and upload() does nothing
// when internal is zero.
format_info format_for(format f) {
  format_info i;
  auto swizzle = [&](GLint r, GLint g, GLint b, GLint a) {
    i.swizzle[0] = r;
    i.swizzle[1] = g;
    i.swizzle[2] = b;
    i.swizzle[3] = a;
  };
  switch (f) {
    case format::a8r8g8b8: i = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; break;
    case format::x8r8g8b8:
      i = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
      // The fourth byte is still uploaded as alpha, whatever it holds; sampling alpha as one keeps
      // the texture opaque.
      swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      break;
    case format::r8g8b8: i = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; break;
    case format::r5g6b5: i = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; break;
    case format::x1r5g5b5:
      i = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
      swizzle(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      break;
    case format::a1r5g5b5: i = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; break;
    case format::a4r4g4b4: i = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; break;
    case format::a8:
      i = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      // The single channel is stored as red and sampled as alpha with black colour, so a stored
      // 255 reads as (0, 0, 0, 1).
      swizzle(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
      break;
    case format::l8:
      i = {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
      swizzle(GL_RED, GL_RED, GL_RED, GL_ONE);
      break;
    case format::v8u8:
      i = {GL_RG8_SNORM, GL_RG, GL_BYTE};
      swizzle(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
      break;
    case format::r32f:
      i = {GL_R32F, GL_RED, GL_FLOAT};
      swizzle(GL_RED, GL_ONE, GL_ONE, GL_ONE);
      break;
    case format::a32b32g32r32f: i = {GL_RGBA32F, GL_RGBA, GL_FLOAT}; break;
    case format::a16b16g16r16f: i = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT}; break;
    case format::dxt1:
    case format::dxt3:
    case format::dxt5:
      // With driver support the blocks go to GL as they are, and no pixel format or type is
      // needed. Otherwise the decode flag makes upload() expand them to 32-bit pixels first.
      if (context_features().s3tc) {
        i.internal = f == format::dxt1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                     : f == format::dxt3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                         : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        i.compressed = true;
      } else {
        i = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
        i.decode = true;
      }
      break;
    case format::d16: i = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT}; break;
    // GL keeps 24 bits here but exchanges 32-bit integers with memory and rescales between the
    // two.
    case format::d32: i = {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT}; break;
    case format::d24s8:
    case format::d24x8:
    case format::d24x4s4: i = {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8}; break;
    default: break;
  }
  return i;
}

GLenum texture_target(texture_type t) {
  switch (t) {
    case texture_type::cube: return GL_TEXTURE_CUBE_MAP;
    case texture_type::volume: return GL_TEXTURE_3D;
    default: return GL_TEXTURE_2D;
  }
}

// ---------------------------------------------------------------- textures

gl_texture::gl_texture(const texture_desc& d) : texture(d) {
  // Serials start at 1 and are not handed out again, unlike GL names, which GL may reuse after a
  // delete. The atomic counter lets textures be constructed on several threads.
  static std::atomic<std::uint64_t> made{0};
  serial_ = ++made;
  // One flag for each face and level, at face * levels + level: in a cube with 3 levels, face 2
  // level 1 is entry 7 of 18.
  std::size_t n = static_cast<std::size_t>(faces()) * levels();
  dirty_.assign(n, 0);
  gpu_newer_.assign(n, 0);
}

// The name is deleted only in the context generation that made it. In a later one the same number
// could belong to another object.
gl_texture::~gl_texture() {
  if (name_ && generation_ == context_generation() && make_context_current()) glDeleteTextures(1, &name_);
}

// The memory copy becomes the newest one: an upload falls due and a pending read-back is
// cancelled, since fetch_level() would otherwise write the older drawing over the new pixels.
void gl_texture::level_changed(int face, int level) {
  dirty_[static_cast<std::size_t>(face) * levels() + level] = 1;
  gpu_newer_[static_cast<std::size_t>(face) * levels() + level] = 0;
  any_dirty_ = true;
}

// Only marks the level. The costly read waits until fetch_level() is called for it.
void gl_texture::gpu_wrote(int face, int level) {
  gpu_newer_[static_cast<std::size_t>(face) * levels() + level] = 1;
}

// Expects the texture to be bound on the active unit with an unpack alignment of 1, as name()
// arranges before it calls this.
void gl_texture::upload(int face, int level) {
  format_info fi = format_for(fmt());
  if (!fi.internal) return;
  GLenum target = face_target(*this, face);
  int w = level_width(level), h = level_height(level), d = level_depth(level);
  auto& s = storage(face, level);
  // A null pointer makes glTexImage allocate the level without defining its contents.
  const void* data = s.empty() ? nullptr : s.data();
  std::vector<std::uint32_t> decoded;
  if (fi.decode && data) {
    decoded.resize(static_cast<std::size_t>(w) * h);
    level_to_argb(fmt(), s.data(), w, h, decoded.data());
    data = decoded.data();
  }
  if (fi.compressed) {
    std::vector<std::uint8_t> zeros;
    // An empty compressed level is sent as zero blocks, so its contents are defined, unlike the
    // null pointer passed on for other formats.
    if (!data) {
      zeros.assign(level_size(level), 0);
      data = zeros.data();
    }
    glCompressedTexImage2D(target, level, fi.internal, w, h, 0, static_cast<GLsizei>(level_size(level)), data);
  } else if (type() == texture_type::volume) {
    glTexImage3D(target, level, static_cast<GLint>(fi.internal), w, h, d, 0, fi.pixel_format, fi.pixel_type, data);
  } else {
    glTexImage2D(target, level, static_cast<GLint>(fi.internal), w, h, 0, fi.pixel_format, fi.pixel_type, data);
  }
}

// Returns the GL name, first creating the texture or sending changed levels. The right context
// must already be current. When it creates or uploads, it leaves scratch_unit active, so a caller
// has to select its own unit afterwards.
GLuint gl_texture::name() {
  // A name from an earlier context died with it, so it is forgotten rather than deleted, and the
  // block below rebuilds the texture from the memory copies.
  if (name_ && generation_ != context_generation()) name_ = 0;
  if (!name_) {
    glGenTextures(1, &name_);
    generation_ = context_generation();
    GLenum target = texture_target(type());
    glActiveTexture(scratch_unit);
    glBindTexture(target, name_);
    // Rows are read without padding. With GL's default alignment of 4, a 3-texel r8g8b8 row of 9
    // bytes would be stepped over as 12.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL otherwise expects the chain to go on down to 1x1, and a shorter one would be incomplete
    // for mipmapped sampling.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels() - 1);
    format_info fi = format_for(fmt());
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, fi.swizzle);
    // A new GL texture needs its levels defined whether or not they are marked, which is why the
    // dirty flags can be cleared afterwards.
    for (int f = 0; f < faces(); ++f)
      for (int l = 0; l < levels(); ++l) upload(f, l);
    std::fill(dirty_.begin(), dirty_.end(), 0);
    any_dirty_ = false;
  }
  if (any_dirty_) {
    glActiveTexture(scratch_unit);
    glBindTexture(texture_target(type()), name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int f = 0; f < faces(); ++f)
      for (int l = 0; l < levels(); ++l)
        if (dirty_[static_cast<std::size_t>(f) * levels() + l]) upload(f, l);
    std::fill(dirty_.begin(), dirty_.end(), 0);
    any_dirty_ = false;
  }
  return name_;
}

// Brings a level drawn by the GPU back into memory; does nothing when the memory copy is already
// current.
void gl_texture::fetch_level(int face, int level) {
  std::size_t i = static_cast<std::size_t>(face) * levels() + level;
  if (!gpu_newer_[i]) return;
  // Cleared before the checks below, so a read that cannot take place is not tried again and the
  // memory keeps its earlier contents.
  gpu_newer_[i] = 0;
  if (!name_ || generation_ != context_generation() || !make_context_current()) return;
  format_info fi = format_for(fmt());
  // These formats are not read back; for a decoded one, GL holds 32-bit pixels where the memory
  // copy holds blocks.
  if (fi.compressed || fi.decode || is_depth(fmt())) return;
  glActiveTexture(scratch_unit);
  glBindTexture(texture_target(type()), name_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(face_target(*this, face), level, fi.pixel_format, fi.pixel_type, storage(face, level).data());
}

// Returns false, with nothing generated, for textures that are not render targets or when no
// context can be made current.
bool gl_texture::generate_mips_on_device() {
  if (!is_render_target() || !make_context_current()) return false;
  // Sends pending changes first, so the new levels are filtered from the current level 0.
  name();
  glActiveTexture(scratch_unit);
  glBindTexture(texture_target(type()), name_);
  glGenerateMipmap(texture_target(type()));
  // Levels from 1 down now exist only on the GPU; marking them lets fetch_level() read them later.
  // Level 0 was only a source and keeps its flag.
  for (int f = 0; f < faces(); ++f)
    for (int l = 1; l < levels(); ++l) gpu_wrote(f, l);
  return true;
}

// ---------------------------------------------------------------- buffers

gl_buffer_object::~gl_buffer_object() {
  if (name_ && generation_ == context_generation() && make_context_current()) glDeleteBuffers(1, &name_);
}

// Keeps one range that covers all changes: bytes 0 to 16 and then 64 to 80 become 0 to 80, and the
// gap is sent again too. An empty range is replaced, not merged, or its old start would stretch
// the new one.
void gl_buffer_object::changed(std::uint32_t offset, std::uint32_t size) {
  if (dirty_end_ <= dirty_begin_) {
    dirty_begin_ = offset;
    dirty_end_ = offset + size;
  } else {
    dirty_begin_ = std::min(dirty_begin_, offset);
    dirty_end_ = std::max(dirty_end_, offset + size);
  }
}

// `data` is the whole memory copy and is read only when something has to be sent; length and usage
// count only on creation. The buffer is bound only on those paths, so callers cannot rely on the
// binding. For an element array target, binding also changes the current vertex array object.
GLuint gl_buffer_object::name(const std::uint8_t* data, std::uint32_t length, std::uint32_t usage_flags,
                              GLenum target) {
  if (name_ && generation_ != context_generation()) name_ = 0;
  if (!name_) {
    glGenBuffers(1, &name_);
    generation_ = context_generation();
    glBindBuffer(target, name_);
    glBufferData(target, length, data, (usage_flags & usage::dynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    dirty_begin_ = dirty_end_ = 0;
  } else if (dirty_end_ > dirty_begin_) {
    glBindBuffer(target, name_);
    glBufferSubData(target, dirty_begin_, dirty_end_ - dirty_begin_, data + dirty_begin_);
    dirty_begin_ = dirty_end_ = 0;
  }
  return name_;
}

// ---------------------------------------------------------------- shaders

std::vector<std::uint64_t>& released_shader_serials() {
  // Never destroyed: shaders held by global objects are released after static destruction began.
  static auto* serials = new std::vector<std::uint64_t>;
  return *serials;
}

gl_shader::gl_shader(shader_stage stage, std::string source, GLuint object, std::uint64_t serial)
    : shader(stage, std::move(source)), object_(object), generation_(context_generation()), serial_(serial) {}

// The serial is queued even when the GL object can no longer be deleted, so the list also covers
// shaders from earlier contexts.
gl_shader::~gl_shader() {
  released_shader_serials().push_back(serial_);
  if (object_ && generation_ == context_generation() && make_context_current()) glDeleteShader(object_);
}

// This text goes in front of a shader's own source. GLSL wants #version first, so the source must
// not bring its own, and the closing #line makes error messages count from the source's first
// line.
std::string program_prologue(shader_stage stage) {
  // set_position() turns a depth range of 0 to w into GL's -w to w: z = 0 gives -w and z = w gives
  // w. It flips y, and it scales the pixel offset by w so that the offset stays constant after the
  // perspective divide. Clip distances use the position before these changes.
  if (stage == shader_stage::vertex)
    return "#version 330 core\n"
           "layout(location = 0) in vec4 in_position;\n"
           "layout(location = 1) in vec4 in_blend_weight;\n"
           "layout(location = 2) in vec4 in_blend_indices;\n"
           "layout(location = 3) in vec4 in_normal;\n"
           "layout(location = 4) in vec4 in_psize;\n"
           "layout(location = 5) in vec4 in_color0;\n"
           "layout(location = 6) in vec4 in_color1;\n"
           "layout(location = 7) in vec4 in_texcoord0;\n"
           "layout(location = 8) in vec4 in_texcoord1;\n"
           "layout(location = 9) in vec4 in_texcoord2;\n"
           "layout(location = 10) in vec4 in_texcoord3;\n"
           "layout(location = 11) in vec4 in_texcoord4;\n"
           "layout(location = 12) in vec4 in_texcoord5;\n"
           "layout(location = 13) in vec4 in_texcoord6;\n"
           "layout(location = 14) in vec4 in_texcoord7;\n"
           "layout(location = 15) in vec4 in_tangent;\n"
           "uniform vec4 vc[32];\n"
           "out vec4 v_diffuse;\n"
           "out vec4 v_specular;\n"
           "out vec4 v_tex[8];\n"
           "out float v_fog;\n"
           "out float gl_ClipDistance[6];\n"
           "uniform vec4 qm_pixel_offset;\n"
           "uniform vec4 qm_clip_planes[6];\n"
           "void set_position(vec4 p) {\n"
           "  gl_Position = vec4(p.x + p.w * qm_pixel_offset.x, -p.y + p.w * qm_pixel_offset.y, 2.0 * p.z - p.w, p.w);\n"
           "  for (int i = 0; i < 6; ++i) gl_ClipDistance[i] = dot(p, qm_clip_planes[i]);\n"
           "}\n"
           "#line 1\n";
  // The v_ inputs must match the vertex outputs above in name and type, or the program will not
  // link.
  return "#version 330 core\n"
         "in vec4 v_diffuse;\n"
         "in vec4 v_specular;\n"
         "in vec4 v_tex[8];\n"
         "in float v_fog;\n"
         "uniform vec4 pc[32];\n"
         "uniform vec4 qm_fog;\n"
         "layout(location = 0) out vec4 frag_color;\n"
         "#line 1\n";
}

// Returns the shader object, or 0 with the compiler's log in `errors`. On success `errors` is left
// untouched.
GLuint compile(GLenum stage, const std::string& source, std::string& errors) {
  GLuint s = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint status = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &status);
  if (status) return s;
  GLint length = 0;
  glGetShaderiv(s, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the terminating zero and may be 0. At least one zero byte is
  // kept, so the strlen() below finds an end and trims the terminator.
  errors.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(s, length, nullptr, errors.data());
  errors.resize(std::strlen(errors.c_str()));
  glDeleteShader(s);
  return 0;
}

}  // namespace gfx::gl
