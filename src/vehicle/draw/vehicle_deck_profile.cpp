// deck.dds and profile.dds: loaded from the vehicle's folder when they are there, otherwise drawn
// from the body's model, written whole and used at once. A cache not made yet is no error; a
// file that is there and will not load is logged by the texture loader.
#include "vehicle/draw/vehicle_deck_profile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "platform/file_io.h"
#include "platform/gfx/device.h"
#include "platform/gfx/image.h"
#include "scene_graph/frame.h"
#include "vehicle/record/vehicle.h"
#include "world/scene_proxie_pictures.h"

namespace {

// Plain load, no texture cache: the file's own format.
constexpr int plain_texture = 0;

// The cache file in the vehicle's folder when it exists, loaded as a plain texture; null when it
// is missing (no log line) or does not load (logged by the loader).
gfx::texture_ptr load_cached(const std::string& path) {
  std::string found = path;
  if (!g_file_util.file_exists(found)) return nullptr;
  gfx::texture_ptr t;
  g_app.load_texture(path, t, plain_texture, false);
  return t;
}

// Writes the pixels as a DDS file of A8R8G8B8 texels, whole or not at all; false (logged) when
// the folder cannot be written. A picture with nothing of the model in it (a device that draws
// nothing, a failed draw) is not kept: it would stand for the hull at every later load.
bool save_picture(const std::string& path, const std::vector<std::uint32_t>& argb, int width, int height) {
  if (std::all_of(argb.begin(), argb.end(), [](std::uint32_t texel) { return texel == 0; })) {
    g_app.log_message("The picture %.200s drawn from the model is empty: not kept", path.c_str());
    return false;
  }
  std::vector<std::uint8_t> bytes;
  const std::optional<std::string> native = g_file_util.resolve_for_writing(path);
  const bool saved = native && gfx::encode_image(gfx::image_file::dds, argb.data(), width, height, bytes) &&
                     platform::write_file_atomic(*native, std::string(bytes.begin(), bytes.end()));
  if (!saved) g_app.log_message("Cannot write %.200s: the picture made from the model serves this run only", path.c_str());
  return saved;
}

enum class read_result { read, wrong_shape, locked };

// Level 0 of a texture of 256 x 256 texels of 32 bits as words, top row first.
read_result profile_texels(gfx::texture& t, std::vector<std::uint32_t>& texels) {
  constexpr int side = model_pictures::side;
  if (t.width() != side || t.height() != side ||
      (t.fmt() != gfx::format::a8r8g8b8 && t.fmt() != gfx::format::x8r8g8b8))
    return read_result::wrong_shape;
  gfx::locked_rect lr;
  if (t.lock_rect(0, lr, nullptr, gfx::lock_flag::read_only) != gfx::ok) return read_result::locked;
  texels.resize(static_cast<std::size_t>(side) * side);
  for (int row = 0; row < side; ++row)
    std::memcpy(&texels[static_cast<std::size_t>(row) * side],
                static_cast<const std::uint8_t*>(lr.bits) + static_cast<std::ptrdiff_t>(row) * lr.pitch,
                sizeof(std::uint32_t) * side);
  t.unlock_rect(0);
  return read_result::read;
}

}  // namespace

void load_deck_texture(vehicle& v) {
  if (!g_app.hide_water && v.hide_water == 0) return;
  const std::optional<std::string> path = v.folder_path("deck.dds");
  if (!path) return;
  if ((v.deck_texture = load_cached(*path))) return;
  if (!v.body_frame || !g_app.device) return;

  const float height = std::max(1.0f, v.body_frame->box_max.y - v.body_frame->box_min.y);
  gfx::texture_ptr made;
  if (!model_pictures::render_model_top_view(*v.body_frame, made, (v.boat_alt + v.deck_alt) / height)) return;
  gfx::surface_ptr level;
  std::vector<std::uint32_t> argb;
  if (made->surface_level(0, level) != gfx::ok || g_app.device->read_surface(level, argb) != gfx::ok) return;
  if (save_picture(*path, argb, made->width(), made->height())) {
    // The file as every later load will see it.
    g_app.load_texture(*path, v.deck_texture, plain_texture, false);
  }
  if (!v.deck_texture) v.deck_texture = std::move(made);
}

void delete_deck_texture(vehicle& v) {
  v.deck_texture.reset();
  // The checked name keeps the deletion inside the vehicle's own folder.
  if (const std::optional<std::string> path = v.folder_path("deck.dds")) g_file_util.delete_file(*path);
}

void load_profile_texture(vehicle& v) {
  if (v.type != vehicle_type::boat && v.type != vehicle_type::sub) return;
  const std::optional<std::string> path = v.folder_path("profile.dds");
  if (!path) return;
  constexpr int side = model_pictures::side;

  std::vector<std::uint32_t> texels;
  bool from_file = false;
  if (gfx::texture_ptr cached = load_cached(*path)) {
    const read_result r = profile_texels(*cached, texels);
    // One made by hand in another shape is made again from the model; one that cannot be read
    // now leaves the profile as it is.
    if (r == read_result::wrong_shape)
      g_app.log_message("%.200s is not %d x %d texels of 32 bits: made again from the model", path->c_str(), side,
                        side);
    from_file = r != read_result::wrong_shape;
  }
  if (!from_file) {
    gfx::surface_ptr picture;
    if (!v.body_frame || !model_pictures::render_model_side_view(*v.body_frame, picture) ||
        g_app.device->read_surface(picture, texels) != gfx::ok)
      return;  // no profile, no catamaran test
    save_picture(*path, texels, side, side);
  }
  if (!texels.empty()) v.scan_profile(texels.data(), side, side);
  v.check_catamaran();
}
