// What the GL back end's source files share: the context, the GL forms of the
// formats, and the GL resources.
#pragma once
#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx::gl {

// Makes the shared context current when no context is (on its hidden window); false without one.
bool make_context_current();
// Changes whenever the shared context is dropped: GL names made under an older value are gone.
std::uint64_t context_generation();

struct features {
  bool s3tc = false;
  bool anisotropic = false;
  bool mirror_clamp = false;
  float max_anisotropy = 1.0f;
};
const features& context_features();

// How a format is held and uploaded in GL.
struct format_info {
  GLenum internal = 0;
  GLenum pixel_format = 0;
  GLenum pixel_type = 0;
  GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool compressed = false;  // uploaded as compressed blocks
  bool decode = false;      // DXT without the extension: decoded to BGRA bytes on upload
};
format_info format_for(format f);

GLenum texture_target(texture_type t);

class gl_texture final : public texture {
 public:
  explicit gl_texture(const texture_desc& d);
  ~gl_texture() override;
  // The GL texture with every changed level uploaded.
  GLuint name();
  // The GPU drew into a level: the memory copy is stale until read back.
  void gpu_wrote(int face, int level);
  // Unique to this texture among all made in the process (GL names are reused after deletion).
  std::uint64_t serial() const { return serial_; }

 protected:
  void fetch_level(int face, int level) override;
  void level_changed(int face, int level) override;
  bool generate_mips_on_device() override;

 private:
  void upload(int face, int level);
  GLuint name_ = 0;
  std::uint64_t generation_ = 0;
  std::uint64_t serial_;
  std::vector<std::uint8_t> dirty_, gpu_newer_;
  bool any_dirty_ = false;
};

// The GL copy of a buffer's bytes: made on first use (again after a context loss), and brought up
// to date over the range written since.
class gl_buffer_object {
 public:
  ~gl_buffer_object();
  void changed(std::uint32_t offset, std::uint32_t size);
  GLuint name(const std::uint8_t* data, std::uint32_t length, std::uint32_t usage, GLenum target);

 private:
  GLuint name_ = 0;
  std::uint64_t generation_ = 0;
  std::uint32_t dirty_begin_ = 0, dirty_end_ = 0;
};

class gl_vertex_buffer final : public vertex_buffer {
 public:
  using vertex_buffer::vertex_buffer;
  GLuint name() { return gl_.name(data(), length(), usage(), GL_ARRAY_BUFFER); }

 protected:
  void changed(std::uint32_t offset, std::uint32_t size) override { gl_.changed(offset, size); }

 private:
  gl_buffer_object gl_;
};

class gl_index_buffer final : public index_buffer {
 public:
  using index_buffer::index_buffer;
  GLuint name() { return gl_.name(data(), length(), usage(), GL_ELEMENT_ARRAY_BUFFER); }

 protected:
  void changed(std::uint32_t offset, std::uint32_t size) override { gl_.changed(offset, size); }

 private:
  gl_buffer_object gl_;
};

// A compiled GL shader object of a stand-alone program or of a fixed-function variant.
class gl_shader final : public shader {
 public:
  gl_shader(shader_stage stage, std::string source, GLuint object, std::uint64_t serial);
  ~gl_shader() override;
  GLuint object() const { return object_; }
  std::uint64_t serial() const { return serial_; }

 private:
  GLuint object_;
  std::uint64_t generation_;
  std::uint64_t serial_;
};

// Serial numbers of shaders released since the device last looked (their programs can go).
std::vector<std::uint64_t>& released_shader_serials();

// The text every stand-alone program gets before its own.
std::string program_prologue(shader_stage stage);
// Compiles one stage; 0 and the messages on failure.
GLuint compile(GLenum stage, const std::string& source, std::string& errors);

}  // namespace gfx::gl
