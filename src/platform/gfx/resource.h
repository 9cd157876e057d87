// Device resources: textures, surfaces, vertex and index buffers, vertex declarations, shaders
// and render-to-surface helpers. Every resource is held through a std::shared_ptr: dropping the
// last pointer releases it (the program's Release is `ptr.reset()`). Resources keep a memory
// copy of their contents, so locks work the same on every back end; the GL back end uploads
// what changed before it draws and reads back what the GPU drew before a lock.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/format.h"
#include "platform/gfx/result.h"
#include "platform/math.h"

namespace gfx {

class device;
class texture;
class surface;
class vertex_buffer;
class index_buffer;
class vertex_declaration;
class shader;
class render_to_surface;

using texture_ptr = std::shared_ptr<texture>;
using surface_ptr = std::shared_ptr<surface>;
using vertex_buffer_ptr = std::shared_ptr<vertex_buffer>;
using index_buffer_ptr = std::shared_ptr<index_buffer>;
using vertex_declaration_ptr = std::shared_ptr<vertex_declaration>;
using shader_ptr = std::shared_ptr<shader>;
using render_to_surface_ptr = std::shared_ptr<render_to_surface>;

enum class pool : std::uint32_t { default_pool = 0, managed = 1, system_memory = 2, scratch = 3 };

namespace usage {
constexpr std::uint32_t render_target = 0x1, depth_stencil = 0x2, write_only = 0x8, software_processing = 0x10,
                        points = 0x40, dynamic = 0x200, autogen_mipmap = 0x400;
}
namespace lock_flag {
constexpr std::uint32_t read_only = 0x10, no_overwrite = 0x1000, discard = 0x2000;
}
// Mip filters of render_to_surface::end_scene and of mip generation.
namespace filter {
constexpr std::uint32_t none = 1, point = 2, linear = 3, box = 5;
}

enum class texture_type { plain, cube, volume };
enum class cube_face : int { positive_x = 0, negative_x, positive_y, negative_y, positive_z, negative_z };

struct rect {
  int left = 0, top = 0, right = 0, bottom = 0;
};
struct box {
  int left = 0, top = 0, right = 0, bottom = 0, front = 0, back = 0;
};
struct locked_rect {
  int pitch = 0;
  void* bits = nullptr;
};
struct locked_box {
  int row_pitch = 0;
  int slice_pitch = 0;
  void* bits = nullptr;
};
struct surface_desc {
  format fmt = format::unknown;
  std::uint32_t usage = 0;
  pool memory_pool = pool::default_pool;
  int multisample = 0;
  int width = 0;
  int height = 0;
};

class resource {
 public:
  resource() = default;
  resource(const resource&) = delete;
  resource& operator=(const resource&) = delete;
  virtual ~resource() = default;
  // Serial number given by the device that made it (the record log names resources by it).
  std::uint32_t id() const { return id_; }

 private:
  friend class device;
  std::uint32_t id_ = 0;
};

struct texture_desc {
  texture_type type = texture_type::plain;
  int width = 1, height = 1, depth = 1;
  int levels = 1;  // resolved: never 0
  std::uint32_t usage = 0;
  format fmt = format::unknown;
  pool memory_pool = pool::managed;
};

// Number of levels of a full mip chain down to 1 x 1 (x 1).
int full_mip_count(int width, int height, int depth = 1);

class texture : public resource, public std::enable_shared_from_this<texture> {
 public:
  explicit texture(const texture_desc& desc);

  const texture_desc& desc() const { return desc_; }
  texture_type type() const { return desc_.type; }
  format fmt() const { return desc_.fmt; }
  int width() const { return desc_.width; }
  int height() const { return desc_.height; }
  int depth() const { return desc_.depth; }
  int levels() const { return desc_.levels; }
  int faces() const { return desc_.type == texture_type::cube ? 6 : 1; }
  bool is_render_target() const { return (desc_.usage & usage::render_target) != 0; }
  bool is_depth_stencil() const { return (desc_.usage & usage::depth_stencil) != 0; }
  int level_width(int level) const;
  int level_height(int level) const;
  int level_depth(int level) const;

  result level_desc(int level, surface_desc& out) const;
  // Plain textures. A rectangle locks part of the level (pitch of the whole level).
  result lock_rect(int level, locked_rect& out, const rect* area = nullptr, std::uint32_t flags = 0);
  result unlock_rect(int level);
  // Cube textures.
  result lock_face_rect(cube_face face, int level, locked_rect& out, const rect* area = nullptr,
                        std::uint32_t flags = 0);
  result unlock_face_rect(cube_face face, int level);
  // Volume textures.
  result lock_box(int level, locked_box& out, const box* area = nullptr, std::uint32_t flags = 0);
  result unlock_box(int level);
  // A texture whose memory cannot be reached (a lost or busy surface on the record back end).
  void refuse_locks() { refuse_locks_ = true; }

  result surface_level(int level, surface_ptr& out);
  result face_surface(cube_face face, int level, surface_ptr& out);

  // Fills levels 1.. from level 0 with a 2 x 2 (x 2) box filter; on the GPU for render targets.
  result generate_mip_sub_levels();

  // Direct access for loaders and tests: the bytes of one face's level (all slices of a volume
  // level), top row first, allocated on first use and brought up to date with the GPU.
  std::uint8_t* level_data(int face, int level);
  std::size_t level_size(int level) const;
  std::size_t level_pitch(int level) const;
  // After writing through level_data.
  void level_written(int face, int level);

 protected:
  // Back-end hooks: bring the memory copy up to date before a read, note a change after a write.
  virtual void fetch_level(int /*face*/, int /*level*/) {}
  virtual void level_changed(int /*face*/, int /*level*/) {}
  // True when the back end generated the levels itself.
  virtual bool generate_mips_on_device() { return false; }
  std::vector<std::uint8_t>& storage(int face, int level) { return storage_[face * desc_.levels + level]; }

 private:
  bool refuse_locks_ = false;
  result lock_level(int face, int level, const box* area, std::uint32_t flags, void*& bits, int& pitch,
                    int& slice_pitch);
  // A rectangle of a plain or cube face level, locked as a one-slice box.
  result lock_level_rect(int face, int level, locked_rect& out, const rect* area, std::uint32_t flags);
  result unlock_level(int face, int level);

  texture_desc desc_;
  std::vector<std::vector<std::uint8_t>> storage_;
  std::vector<std::uint8_t> locked_;
  std::vector<std::uint8_t> read_only_lock_;
};

// A 2D picture: a level (or cube face level) of a texture, a stand-alone render target or
// depth-stencil surface (held in a hidden one-level texture), or the device's back buffer or
// automatic depth buffer.
class surface : public resource {
 public:
  enum class kind { texture_level, stand_alone, back_buffer, auto_depth };
  surface(kind k, texture_ptr owner, int face, int level, const surface_desc& desc);

  kind what() const { return kind_; }
  surface_desc desc() const { return desc_; }
  int width() const { return desc_.width; }
  int height() const { return desc_.height; }
  format fmt() const { return desc_.fmt; }
  // The texture this surface is a level of; null for the other kinds.
  texture_ptr container() const { return kind_ == kind::texture_level ? owner_ : nullptr; }
  // The texture holding the pixels (also for stand-alone surfaces); null for the device's own.
  const texture_ptr& storage() const { return owner_; }
  int face() const { return face_; }
  int level() const { return level_; }

  result lock_rect(locked_rect& out, const rect* area = nullptr, std::uint32_t flags = 0);
  result unlock_rect();

 private:
  kind kind_;
  texture_ptr owner_;
  int face_, level_;
  surface_desc desc_;
};

// The one range of a buffer's bytes that may be locked at a time.
class buffer_lock {
 public:
  // Size 0 locks from offset to the end; invalid_call while locked or past the end.
  result lock(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t size, void*& data,
              std::uint32_t flags);
  // invalid_call when nothing is locked; `written` is false after a read-only lock.
  result unlock(bool& written);
  std::uint32_t offset() const { return offset_; }
  std::uint32_t size() const { return size_; }

 private:
  bool locked_ = false, read_only_ = false;
  std::uint32_t offset_ = 0, size_ = 0;
};

class vertex_buffer : public resource {
 public:
  vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, pool p);
  std::uint32_t length() const { return static_cast<std::uint32_t>(data_.size()); }
  std::uint32_t usage() const { return usage_; }
  std::uint32_t fvf() const { return fvf_; }
  pool memory_pool() const { return pool_; }
  // size 0 locks from offset to the end.
  result lock(std::uint32_t offset, std::uint32_t size, void*& data, std::uint32_t flags = 0);
  result unlock();
  const std::uint8_t* data() const { return data_.data(); }

 protected:
  virtual void changed(std::uint32_t /*offset*/, std::uint32_t /*size*/) {}

 private:
  std::vector<std::uint8_t> data_;
  std::uint32_t usage_, fvf_;
  pool pool_;
  buffer_lock lock_;
};

// The largest of `count` indices of `fmt` at `indices` (0 for none).
std::uint32_t max_index(const void* indices, std::uint32_t count, format fmt);

class index_buffer : public resource {
 public:
  index_buffer(std::uint32_t length, std::uint32_t usage, format fmt, pool p);
  std::uint32_t length() const { return static_cast<std::uint32_t>(data_.size()); }
  std::uint32_t usage() const { return usage_; }
  format fmt() const { return fmt_; }
  int index_size() const { return fmt_ == format::index32 ? 4 : 2; }
  pool memory_pool() const { return pool_; }
  result lock(std::uint32_t offset, std::uint32_t size, void*& data, std::uint32_t flags = 0);
  result unlock();
  const std::uint8_t* data() const { return data_.data(); }
  std::uint32_t index(std::uint32_t i) const;
  // Largest index of the whole buffer, and of `count` indices from `first`.
  std::uint32_t max_index() const;
  std::uint32_t max_index(std::uint32_t first, std::uint32_t count) const;

 protected:
  virtual void changed(std::uint32_t /*offset*/, std::uint32_t /*size*/) {}

 private:
  std::vector<std::uint8_t> data_;
  std::uint32_t usage_;
  format fmt_;
  mutable bool max_known_ = false;
  mutable std::uint32_t max_ = 0;
  // Ranges asked for before, until the next write: one buffer often serves many vertex ranges
  // (the sea's blocks), each drawn every frame.
  mutable std::unordered_map<std::uint64_t, std::uint32_t> range_max_;
  pool pool_;
  buffer_lock lock_;
};

// Vertex element types and meanings (values as the program's vertex declarations use them).
enum class decl_type : std::uint8_t {
  float1 = 0, float2 = 1, float3 = 2, float4 = 3, color = 4, ubyte4 = 5, short2 = 6, short4 = 7, ubyte4n = 8,
  short2n = 9, short4n = 10, ushort2n = 11, ushort4n = 12, float16_2 = 15, float16_4 = 16, unused = 17,
};
enum class decl_usage : std::uint8_t {
  position = 0, blend_weight = 1, blend_indices = 2, normal = 3, psize = 4, texcoord = 5, tangent = 6,
  binormal = 7, position_t = 9, color = 10, fog = 11,
};
int decl_type_size(decl_type t);

struct vertex_element {
  std::uint16_t stream = 0;
  std::uint16_t offset = 0;
  decl_type type = decl_type::float3;
  std::uint8_t method = 0;
  decl_usage usage = decl_usage::position;
  std::uint8_t usage_index = 0;
};

class vertex_declaration : public resource {
 public:
  vertex_declaration(std::vector<vertex_element> elements, std::uint32_t fvf);
  const std::vector<vertex_element>& elements() const { return elements_; }
  // The FVF code it was made from; 0 for declarations given element by element.
  std::uint32_t fvf() const { return fvf_; }
  const vertex_element* find(decl_usage u, int index) const;

 private:
  std::vector<vertex_element> elements_;
  std::uint32_t fvf_;
};

enum class shader_stage { vertex, pixel };

// A stand-alone vertex or pixel program: GLSL source that follows the device's shader
// conventions (see shader_conventions in device.h).
class shader : public resource {
 public:
  shader(shader_stage stage, std::string source) : stage_(stage), source_(std::move(source)) {}
  shader_stage stage() const { return stage_; }
  const std::string& source() const { return source_; }

 private:
  shader_stage stage_;
  std::string source_;
};

// Draws a scene into a surface of a given size and format with its own depth buffer, then puts
// the device's targets and viewport back.
class render_to_surface {
 public:
  render_to_surface(device& dev, std::weak_ptr<void> device_alive, int width, int height, format fmt,
                    surface_ptr depth);
  render_to_surface(const render_to_surface&) = delete;
  render_to_surface& operator=(const render_to_surface&) = delete;
  ~render_to_surface();

  int width() const { return width_; }
  int height() const { return height_; }
  format fmt() const { return fmt_; }
  const surface_ptr& depth_surface() const { return depth_; }

  // The surface must have this object's size and format. A null viewport covers the surface.
  result begin_scene(const surface_ptr& target, const ::viewport* vp = nullptr);
  // A mip filter other than none fills the target texture's lower levels.
  result end_scene(std::uint32_t mip_filter);

 private:
  device* dev_;
  std::weak_ptr<void> alive_;
  int width_, height_;
  format fmt_;
  surface_ptr depth_;
  bool active_ = false;
  surface_ptr target_, saved_target_, saved_depth_;
  ::viewport saved_viewport_{};
};

}  // namespace gfx
