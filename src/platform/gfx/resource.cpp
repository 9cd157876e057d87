/*
 * Keeps textures, vertex buffers and index buffers as plain byte vectors in memory and hands out
 * pointers into them through locks. A lock validates its range and marks it held; the matching
 * unlock reports a write through the hooks level_changed or changed, which a derived class can
 * override to note that its own copy is stale. Surfaces own no pixels and forward their locks to
 * the texture that holds them. Mip generation, index maxima and the render-to-surface helper build
 * on the same storage, and failures come back as invalid_call rather than exceptions.
 */
#include "platform/gfx/resource.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/gfx/device.h"

namespace gfx {

// ---------------------------------------------------------------- texture

texture::texture(const texture_desc& desc) : desc_(desc) {
  // One slot for each face and level, at face * levels + level: in a cube with 4 levels, face 2
  // level 1 is slot 9 of 24. The slots start empty and get their bytes on first access, so a level
  // nobody touches costs no pixel memory.
  std::size_t n = static_cast<std::size_t>(faces()) * desc_.levels;
  storage_.resize(n);
  locked_.assign(n, 0);
  read_only_lock_.assign(n, 0);
}

// Each level halves the size, rounding down but never below 1: a 256 x 2 texture has a level 3 of
// 32 x 1, where 2 >> 3 alone would give 0.
int texture::level_width(int level) const { return std::max(1, desc_.width >> level); }
int texture::level_height(int level) const { return std::max(1, desc_.height >> level); }
// Only volumes shrink in depth; for plain and cube textures this is 1 whatever the description
// says, so size and box arithmetic can treat them as one slice.
int texture::level_depth(int level) const {
  return desc_.type == texture_type::volume ? std::max(1, desc_.depth >> level) : 1;
}

std::size_t texture::level_pitch(int level) const { return row_pitch(desc_.fmt, level_width(level)); }

std::size_t texture::level_size(int level) const {
  // Depth formats are counted at 4 bytes a texel in memory, whatever their own layout.
  std::size_t per_slice = is_depth(desc_.fmt) ? static_cast<std::size_t>(level_width(level)) * level_height(level) * 4
                                              : level_bytes(desc_.fmt, level_width(level), level_height(level));
  return per_slice * static_cast<std::size_t>(level_depth(level));
}

result texture::level_desc(int level, surface_desc& out) const {
  if (level < 0 || level >= desc_.levels) return invalid_call;
  out.fmt = desc_.fmt;
  out.usage = desc_.usage;
  out.memory_pool = desc_.memory_pool;
  out.multisample = 0;
  out.width = level_width(level);
  out.height = level_height(level);
  return ok;
}

// Takes no lock and ignores refuse_locks, so it also reaches depth formats and levels that
// lock_level turns away. The pointer is null for a face or level out of range. Whoever writes
// through it must call level_written afterwards, since no unlock will report the change.
std::uint8_t* texture::level_data(int face, int level) {
  if (face < 0 || face >= faces() || level < 0 || level >= desc_.levels) return nullptr;
  auto& s = storage(face, level);
  if (s.size() != level_size(level)) s.assign(level_size(level), 0);
  fetch_level(face, level);
  return s.data();
}

void texture::level_written(int face, int level) {
  if (face < 0 || face >= faces() || level < 0 || level >= desc_.levels) return;
  level_changed(face, level);
}

// Common path of all texture locks; the public methods only check the texture type first. Nothing
// is marked as locked until every check has passed, so a refused lock needs no unlock and leaves
// `bits` null.
result texture::lock_level(int face, int level, const box* area, std::uint32_t flags, void*& bits, int& pitch,
                           int& slice_pitch) {
  bits = nullptr;
  if (refuse_locks_) return invalid_call;
  if (face < 0 || face >= faces() || level < 0 || level >= desc_.levels || is_depth(desc_.fmt)) return invalid_call;
  std::size_t i = static_cast<std::size_t>(face) * desc_.levels + level;
  // Each face and level holds one lock at a time, even if the second area would not overlap the
  // first.
  if (locked_[i]) return invalid_call;
  int w = level_width(level), h = level_height(level), d = level_depth(level);
  box b{0, 0, w, h, 0, d};
  if (area) b = *area;
  // Right, bottom and back are exclusive, so a full 64 x 64 level is 0, 0, 64, 64. Empty and
  // inverted boxes are refused.
  if (b.left < 0 || b.top < 0 || b.front < 0 || b.right > w || b.bottom > h || b.back > d || b.left >= b.right ||
      b.top >= b.bottom || b.front >= b.back)
    return invalid_call;
  bool dxt = is_compressed(desc_.fmt);
  // Compressed texels are stored in 4 x 4 blocks, so an area can only start on a block corner. Its
  // right and bottom are left free, as small levels such as 2 x 2 end inside a block.
  if (dxt && (b.left % 4 || b.top % 4)) return invalid_call;
  auto& s = storage(face, level);
  if (s.size() != level_size(level)) s.assign(level_size(level), 0);
  // With discard the caller gives up the old contents, so bringing them up to date would be wasted
  // work.
  if (!(flags & lock_flag::discard)) fetch_level(face, level);
  std::size_t row = row_pitch(desc_.fmt, w);
  std::size_t slice = row * static_cast<std::size_t>(row_count(desc_.fmt, h));
  std::size_t offset = static_cast<std::size_t>(b.front) * slice;
  // Top and left are turned into whole blocks: for dxt1, left 8 and top 4 skip one row of blocks
  // plus 2 * 8 bytes. The other compressed formats use 16 bytes a block.
  if (dxt)
    offset += static_cast<std::size_t>(b.top / 4) * row + static_cast<std::size_t>(b.left / 4) * (desc_.fmt == format::dxt1 ? 8 : 16);
  else
    offset += static_cast<std::size_t>(b.top) * row + static_cast<std::size_t>(b.left) * bytes_per_texel(desc_.fmt);
  bits = s.data() + offset;
  // Pitches are those of the whole level even for a partial lock, so the caller steps from row to
  // row across texels outside its area.
  pitch = static_cast<int>(row);
  slice_pitch = static_cast<int>(slice);
  locked_[i] = 1;
  read_only_lock_[i] = (flags & lock_flag::read_only) ? 1 : 0;
  return ok;
}

result texture::lock_level_rect(int face, int level, locked_rect& out, const rect* area, std::uint32_t flags) {
  box b, *pb = nullptr;
  if (area) {
    b = box{area->left, area->top, area->right, area->bottom, 0, 1};
    pb = &b;
  }
  // Plain and cube levels have a single slice, so the slice pitch has no place in locked_rect and
  // is dropped.
  int slice = 0;
  return lock_level(face, level, pb, flags, out.bits, out.pitch, slice);
}

result texture::unlock_level(int face, int level) {
  if (face < 0 || face >= faces() || level < 0 || level >= desc_.levels) return invalid_call;
  std::size_t i = static_cast<std::size_t>(face) * desc_.levels + level;
  if (!locked_[i]) return invalid_call;
  locked_[i] = 0;
  // The flag was stored at lock time because unlock receives no flags. A read-only lock skips the
  // hook, which keeps a mere look at the pixels from counting as a change.
  if (!read_only_lock_[i]) level_changed(face, level);
  return ok;
}

result texture::lock_rect(int level, locked_rect& out, const rect* area, std::uint32_t flags) {
  out = {};
  if (desc_.type != texture_type::plain) return invalid_call;
  return lock_level_rect(0, level, out, area, flags);
}

result texture::unlock_rect(int level) {
  if (desc_.type != texture_type::plain) return invalid_call;
  return unlock_level(0, level);
}

result texture::lock_face_rect(cube_face face, int level, locked_rect& out, const rect* area, std::uint32_t flags) {
  out = {};
  if (desc_.type != texture_type::cube) return invalid_call;
  return lock_level_rect(static_cast<int>(face), level, out, area, flags);
}

result texture::unlock_face_rect(cube_face face, int level) {
  if (desc_.type != texture_type::cube) return invalid_call;
  return unlock_level(static_cast<int>(face), level);
}

result texture::lock_box(int level, locked_box& out, const box* area, std::uint32_t flags) {
  out = {};
  if (desc_.type != texture_type::volume) return invalid_call;
  return lock_level(0, level, area, flags, out.bits, out.row_pitch, out.slice_pitch);
}

result texture::unlock_box(int level) {
  if (desc_.type != texture_type::volume) return invalid_call;
  return unlock_level(0, level);
}

// The texture must already be held by a shared_ptr, as shared_from_this throws otherwise. Each
// call makes a new surface object, so two surfaces of the same level share pixels but compare
// unequal as pointers.
result texture::surface_level(int level, surface_ptr& out) {
  out.reset();
  if (desc_.type != texture_type::plain || level < 0 || level >= desc_.levels) return invalid_call;
  surface_desc d;
  level_desc(level, d);
  // The surface holds its texture, as a Direct3D surface holds its container.
  out = std::make_shared<surface>(surface::kind::texture_level, shared_from_this(), 0, level, d);
  return ok;
}

result texture::face_surface(cube_face face, int level, surface_ptr& out) {
  out.reset();
  int f = static_cast<int>(face);
  if (desc_.type != texture_type::cube || f < 0 || f >= 6 || level < 0 || level >= desc_.levels) return invalid_call;
  surface_desc d;
  level_desc(level, d);
  out = std::make_shared<surface>(surface::kind::texture_level, shared_from_this(), f, level, d);
  return ok;
}

namespace {

// One 2 x 2 (x 2) box-filtered level from the one above.
template <class T, int N>
void box_filter(const std::uint8_t* src, int sw, int sh, int sd, std::uint8_t* dst, int dw, int dh, int dd) {
  const T* s = reinterpret_cast<const T*>(src);
  T* d = reinterpret_cast<T*>(dst);
  for (int z = 0; z < dd; ++z)
    for (int y = 0; y < dh; ++y)
      for (int x = 0; x < dw; ++x)
        for (int c = 0; c < N; ++c) {
          double sum = 0;
          int n = 0;
          for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 2; ++j)
              for (int i = 0; i < 2; ++i) {
                // Clamping to the last texel handles sides that are already 1: both samples then
                // read the same column, row or slice. A flat texture thus counts each texel twice
                // in the 8 samples, which leaves the average unchanged. With an odd width of 5 the
                // target has 2 columns, made from 0-1 and 2-3, and column 4 is not read.
                int sx = std::min(2 * x + i, sw - 1), sy = std::min(2 * y + j, sh - 1), sz = std::min(2 * z + k, sd - 1);
                sum += static_cast<double>(s[((static_cast<std::size_t>(sz) * sh + sy) * sw + sx) * N + c]);
                ++n;
              }
          double v = sum / n;
          // The cast to an integer cuts towards zero, so half is added away from zero first: 2.5
          // becomes 3 and, for signed channels, -2.5 becomes -3. Floats are stored as they are.
          if constexpr (std::is_integral_v<T>) v = v < 0 ? v - 0.5 : v + 0.5;
          d[((static_cast<std::size_t>(z) * dh + y) * dw + x) * N + c] = static_cast<T>(v);
        }
}

}  // namespace

// Each level is made from the one just above it, so levels must be filled in rising order. A
// single-level texture succeeds at once, whatever its format.
result texture::generate_mip_sub_levels() {
  if (desc_.levels <= 1) return ok;
  // The back end is asked before the format check, so it may handle formats that the filter below
  // cannot.
  if (generate_mips_on_device()) return ok;
  format f = desc_.fmt;
  if (is_compressed(f) || is_depth(f)) return invalid_call;
  for (int face = 0; face < faces(); ++face) {
    for (int level = 1; level < desc_.levels; ++level) {
      // Both pointers stay usable together because every level has its own vector; allocating the
      // target does not move the source.
      const std::uint8_t* src = level_data(face, level - 1);
      std::uint8_t* dst = level_data(face, level);
      int sw = level_width(level - 1), sh = level_height(level - 1), sd = level_depth(level - 1);
      int dw = level_width(level), dh = level_height(level), dd = level_depth(level);
      switch (f) {
        case format::a8r8g8b8:
        case format::x8r8g8b8: box_filter<std::uint8_t, 4>(src, sw, sh, sd, dst, dw, dh, dd); break;
        case format::r8g8b8: box_filter<std::uint8_t, 3>(src, sw, sh, sd, dst, dw, dh, dd); break;
        case format::a8:
        case format::l8: box_filter<std::uint8_t, 1>(src, sw, sh, sd, dst, dw, dh, dd); break;
        // Signed channels need the signed type: averaging -1 and 1 as unsigned bytes would mix 255
        // and 1 and give 128 instead of 0.
        case format::v8u8: box_filter<std::int8_t, 2>(src, sw, sh, sd, dst, dw, dh, dd); break;
        case format::r32f: box_filter<float, 1>(src, sw, sh, sd, dst, dw, dh, dd); break;
        case format::a32b32g32r32f: box_filter<float, 4>(src, sw, sh, sd, dst, dw, dh, dd); break;
        default: {
          // Packed formats: through 8-bit channels.
          std::size_t sn = static_cast<std::size_t>(sw) * sh * sd, dn = static_cast<std::size_t>(dw) * dh * dd;
          std::vector<std::uint32_t> a(sn), b(dn);
          int bpp = bytes_per_texel(f);
          // Every texel has a fixed byte size here, as compressed formats were refused above: at 2
          // bytes a texel, texel 3 is read from byte 6.
          for (std::size_t i = 0; i < sn; ++i) a[i] = texel_to_argb(f, src + i * bpp);
          box_filter<std::uint8_t, 4>(reinterpret_cast<const std::uint8_t*>(a.data()), sw, sh, sd,
                                      reinterpret_cast<std::uint8_t*>(b.data()), dw, dh, dd);
          for (std::size_t i = 0; i < dn; ++i) argb_to_texel(f, b[i], dst + i * bpp);
        }
      }
      level_changed(face, level);
    }
  }
  return ok;
}

// ---------------------------------------------------------------- surface

surface::surface(kind k, texture_ptr owner, int face, int level, const surface_desc& desc)
    : kind_(k), owner_(std::move(owner)), face_(face), level_(level), desc_(desc) {}

result surface::lock_rect(locked_rect& out, const rect* area, std::uint32_t flags) {
  out = {};
  // Without an owning texture there is no memory copy to lock, as with the device's own back
  // buffer.
  if (!owner_) return invalid_call;
  if (owner_->type() == texture_type::cube)
    return owner_->lock_face_rect(static_cast<cube_face>(face_), level_, out, area, flags);
  return owner_->lock_rect(level_, out, area, flags);
}

result surface::unlock_rect() {
  if (!owner_) return invalid_call;
  if (owner_->type() == texture_type::cube) return owner_->unlock_face_rect(static_cast<cube_face>(face_), level_);
  return owner_->unlock_rect(level_);
}

// ---------------------------------------------------------------- buffers

result buffer_lock::lock(std::vector<std::uint8_t>& bytes, std::uint32_t offset, std::uint32_t size, void*& data,
                         std::uint32_t flags) {
  data = nullptr;
  // An offset equal to the length is accepted and, with size 0, locks zero bytes.
  if (locked_ || offset > bytes.size()) return invalid_call;
  if (size == 0) size = static_cast<std::uint32_t>(bytes.size()) - offset;
  // The sum is taken in 64 bits because it could wrap in 32: offset 16 with size 0xFFFFFFF8 would
  // come to 8 and pass.
  if (static_cast<std::uint64_t>(offset) + size > bytes.size()) return invalid_call;
  locked_ = true;
  read_only_ = (flags & lock_flag::read_only) != 0;
  // Offset and the resolved size, never the 0 shorthand, outlive the unlock, because the buffers
  // read them afterwards to report the written range.
  offset_ = offset;
  size_ = size;
  data = bytes.data() + offset;
  return ok;
}

result buffer_lock::unlock(bool& written) {
  if (!locked_) return invalid_call;
  locked_ = false;
  written = !read_only_;
  return ok;
}

vertex_buffer::vertex_buffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, pool p)
    : data_(length, 0), usage_(usage), fvf_(fvf), pool_(p) {}

result vertex_buffer::lock(std::uint32_t offset, std::uint32_t size, void*& data, std::uint32_t flags) {
  return lock_.lock(data_, offset, size, data, flags);
}

result vertex_buffer::unlock() {
  bool written = false;
  if (lock_.unlock(written) != ok) return invalid_call;
  if (written) changed(lock_.offset(), lock_.size());
  return ok;
}

index_buffer::index_buffer(std::uint32_t length, std::uint32_t usage, format fmt, pool p)
    : data_(length, 0), usage_(usage), fmt_(fmt), pool_(p) {}

result index_buffer::lock(std::uint32_t offset, std::uint32_t size, void*& data, std::uint32_t flags) {
  return lock_.lock(data_, offset, size, data, flags);
}

result index_buffer::unlock() {
  bool written = false;
  if (lock_.unlock(written) != ok) return invalid_call;
  if (written) {
    // Both cached maxima describe the old indices, so they go before the hook runs. A read-only
    // lock keeps them.
    max_known_ = false;
    range_max_.clear();
    changed(lock_.offset(), lock_.size());
  }
  return ok;
}

namespace {
// One loop a width, so that it runs in vector registers: drawing checks every index it draws.
template <typename T>
std::uint32_t largest(const std::uint8_t* bytes, std::uint32_t count) {
  T m = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    T v;
    // Copying through memcpy reads an index from any address, so callers may pass indices that are
    // not aligned to their size.
    std::memcpy(&v, bytes + sizeof(T) * i, sizeof(T));
    m = std::max(m, v);
  }
  return m;
}
}  // namespace

std::uint32_t max_index(const void* indices, std::uint32_t count, format fmt) {
  const auto* bytes = static_cast<const std::uint8_t*>(indices);
  return fmt == format::index32 ? largest<std::uint32_t>(bytes, count) : largest<std::uint16_t>(bytes, count);
}

// Takes an index position, not a byte offset, and does no range check: `i` must be below length()
// / index_size().
std::uint32_t index_buffer::index(std::uint32_t i) const {
  if (fmt_ == format::index32) {
    std::uint32_t v;
    std::memcpy(&v, data_.data() + 4 * static_cast<std::size_t>(i), 4);
    return v;
  }
  std::uint16_t v;
  std::memcpy(&v, data_.data() + 2 * static_cast<std::size_t>(i), 2);
  return v;
}

std::uint32_t index_buffer::max_index(std::uint32_t first, std::uint32_t count) const {
  std::uint32_t total = length() / index_size();
  // Ranges running past the end are cut: with 6 indices, first 4 and count 5 cover only indices 4
  // and 5. A range that starts at or past the end yields 0.
  std::uint32_t end = first + count > total ? total : first + count;
  if (first >= end) return 0;
  // First goes in the high half and the cut count in the low half, so different ranges cannot
  // share a key, and requests that were cut to the same range share one entry.
  const std::uint64_t key = static_cast<std::uint64_t>(first) << 32 | (end - first);
  if (auto it = range_max_.find(key); it != range_max_.end()) return it->second;
  // Bounds the cache for callers whose ranges keep changing. Emptying it costs only a rescan,
  // since each entry can be computed again from the bytes.
  if (range_max_.size() >= 4096) range_max_.clear();
  const std::uint32_t m = gfx::max_index(data_.data() + static_cast<std::size_t>(first) * index_size(), end - first, fmt_);
  range_max_.emplace(key, m);
  return m;
}

std::uint32_t index_buffer::max_index() const {
  if (!max_known_) {
    max_ = max_index(0, length() / index_size());
    max_known_ = true;
  }
  return max_;
}

// ---------------------------------------------------------------- declarations

int decl_type_size(decl_type t) {
  switch (t) {
    case decl_type::float1: return 4;
    case decl_type::float2: return 8;
    case decl_type::float3: return 12;
    case decl_type::float4: return 16;
    case decl_type::color:
    case decl_type::ubyte4:
    case decl_type::short2:
    case decl_type::ubyte4n:
    case decl_type::short2n:
    case decl_type::ushort2n:
    case decl_type::float16_2: return 4;
    case decl_type::short4:
    case decl_type::short4n:
    case decl_type::ushort4n:
    case decl_type::float16_4: return 8;
    default: return 0;
  }
}

vertex_declaration::vertex_declaration(std::vector<vertex_element> elements, std::uint32_t fvf)
    : elements_(std::move(elements)), fvf_(fvf) {}

// The first match wins if a usage and index occur twice. The pointer leads into this declaration's
// own list and is good only while the declaration lives.
const vertex_element* vertex_declaration::find(decl_usage u, int index) const {
  for (const auto& e : elements_)
    if (e.usage == u && e.usage_index == index) return &e;
  return nullptr;
}

// ---------------------------------------------------------------- render to surface

render_to_surface::render_to_surface(device& dev, std::weak_ptr<void> device_alive, int width, int height,
                                     format fmt, surface_ptr depth)
    : dev_(&dev), alive_(std::move(device_alive)), width_(width), height_(height), fmt_(fmt), depth_(std::move(depth)) {}

// A scene left open is closed here, so the device does not keep drawing into the helper's target.
// No mips are made on this path.
render_to_surface::~render_to_surface() {
  if (active_) end_scene(filter::none);
}

result render_to_surface::begin_scene(const surface_ptr& target, const ::viewport* vp) {
  // The device is held by a plain pointer, so alive_ must be checked before each use of dev_.
  // Scenes of one helper do not nest.
  if (alive_.expired() || active_ || !target) return invalid_call;
  if (target->width() != width_ || target->height() != height_ || target->fmt() != fmt_) return invalid_call;
  // The old targets and viewport must be read before set_render_target replaces them. If that call
  // fails, the saved pointers are dropped so that they do not keep surfaces alive.
  dev_->get_render_target(0, saved_target_);
  dev_->get_depth_stencil_surface(saved_depth_);
  saved_viewport_ = dev_->get_viewport();
  result r = dev_->set_render_target(0, target);
  if (r != ok) {
    saved_target_.reset();
    saved_depth_.reset();
    return r;
  }
  dev_->set_depth_stencil_surface(depth_);
  if (vp) dev_->set_viewport(*vp);
  target_ = target;
  active_ = true;
  dev_->begin_scene();
  return ok;
}

result render_to_surface::end_scene(std::uint32_t mip_filter) {
  if (!active_) return invalid_call;
  active_ = false;
  // The device went away during the scene, so there is nothing to restore; only the held surfaces
  // are released.
  if (alive_.expired()) {
    saved_target_.reset();
    saved_depth_.reset();
    target_.reset();
    return invalid_call;
  }
  dev_->end_scene();
  if (saved_target_) dev_->set_render_target(0, saved_target_);
  dev_->set_depth_stencil_surface(saved_depth_);
  // Comes after the targets, because in Direct3D setting a render target resets the viewport.
  dev_->set_viewport(saved_viewport_);
  // Runs once the old targets are back and while target_ still keeps the texture alive. A
  // stand-alone surface has no container and gets no mips. The filter's value only switches
  // generation on; it is not passed along.
  if (mip_filter != filter::none && target_) {
    if (texture_ptr tex = target_->container()) tex->generate_mip_sub_levels();
  }
  saved_target_.reset();
  saved_depth_.reset();
  target_.reset();
  return ok;
}

}  // namespace gfx
