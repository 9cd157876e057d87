// The designer's texture table and map: scenery.txt and txt.bmp in the terrain's own form, the
// rule-based generation of a map, and the volume of the table's textures that the texture view
// samples.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/designer_state.h"
#include "environment/bitmap_rows.h"
#include "environment/terrain.h"
#include "environment/terrain_io.h"
#include "environment/text_words.h"
#include "platform/gfx/effect.h"
#include "platform/files.h"
#include "platform/gfx/image.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// Keeps the designer's texture table, the per-cell map of texture indices and the volume texture
// that the texture view samples, all held in designer_state. Opening runs in a fixed order: the
// effect, a zeroed map sized to the grid, the table from scenery.txt, the map from txt.bmp or
// generated from the rules, and last the volume, whose slices are loaded by the names just read.
// Slice i, table entry i and map value i mean the same texture, so an index must keep its meaning
// across all three. Edits stay in memory until one of the write functions is called.
constexpr int volume_size = 256;

// Copies a name into a fixed slot only when it fits with its terminator: 39 characters are taken,
// 40 are refused. A refused name leaves the slot as it was, so the caller must not count the
// entry.
bool copy_name(char (&slot)[designer_state::name_size], std::string_view word, const char* file) {
  if (word.size() >= static_cast<std::size_t>(designer_state::name_size)) {
    // The word is a view with no terminator of its own, so its length goes with it, cut to 80
    // characters for the log.
    g_app.log_message("Scenery designer: %s: the name \"%.*s\" is longer than %d characters and is ignored", file,
                      static_cast<int>(std::min<std::size_t>(word.size(), 80)), word.data(),
                      designer_state::name_size - 1);
    return false;
  }
  std::memcpy(slot, word.data(), word.size());
  slot[word.size()] = '\0';
  return true;
}

// As "%x" reads a word: an optional "0x", then hexadecimal digits.
bool hex_word(std::string_view w, std::uint32_t& out) {
  // The prefix is dropped only when something follows it. A bare "0x" therefore reads as the digit
  // 0, stops at the x and yields 0.
  if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) w.remove_prefix(2);
  std::uint64_t v = 0;
  std::size_t digits = 0;
  for (char c : w) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    // The mask keeps the low 32 bits at each digit, so a longer word drops its leading digits:
    // "123456789" gives 0x23456789.
    v = (v << 4 | static_cast<std::uint64_t>(digit)) & 0xFFFFFFFFu;
    ++digits;
  }
  out = static_cast<std::uint32_t>(v);
  // Reading stops at the first other character, so "ffzz" gives 0xff and succeeds, while "zz" has
  // no digit and fails.
  return digits > 0;
}

}  // namespace

designer_state::designer_state() = default;
designer_state::~designer_state() = default;

// Empties the table before looking for the file, so a missing or unreadable scenery.txt leaves no
// entries of the previous scenery behind. False means there was no text to read; a text that
// breaks off part way returns true with the entries completed so far.
bool designer_read_scenery_txt(designer_state& d) {
  d.num_textures = 0;
  d.num_arrays = 0;
  std::memset(d.texture_name, 0, sizeof d.texture_name);
  std::memset(d.texture_rules, 0, sizeof d.texture_rules);
  std::memset(d.array_dims, 0, sizeof d.array_dims);
  std::memset(d.array_name, 0, sizeof d.array_name);
  std::memset(d.texture_bits, 0, sizeof d.texture_bits);
  g_scene_proxie.scenery_name = d.scenery_name;

  std::string path, name = "scenery.txt";
  if (!g_file_util.resolve_resource(path, name)) return false;
  const auto native = g_file_util.resolve(path);
  std::string text;
  if (!native || !read_file_bounded(*native, file_limits::scenery_table, text)) return false;
  const char* file = native->c_str();

  text_words words(text);
  // Returns true so that each failed read can end the function in one statement while the entries
  // already counted stay usable.
  auto stop = [&](const char* what) {
    g_app.log_message("Scenery designer: %s: cannot read %s; the rest of the table is left empty", file, what);
    return true;
  };
  std::int32_t count = 0, width = 0;
  if (!words.integer(count) || !words.integer(width)) return stop("the table's first line");
  // A limit of 0 leaves the stated width as it is.
  if (g_app.caps.max_volume_extent > 0) width = std::min(width, g_app.caps.max_volume_extent);
  d.max_texture_width = width;
  // The arrays have max_table slots, so the stated count is held to 0..16 before it is used as a
  // loop bound.
  count = std::clamp(count, 0, designer_state::max_table);
  range_tally held(file);
  for (int i = 0; i < count; ++i) {
    float* rule = d.texture_rules[i];
    for (int k = 0; k < 5; ++k)
      if (!words.number(rule[k])) return stop("a texture line");
    held.hold(rule[0], value_range{"texture altitude", -1e6f, 1e6f}, 0);
    held.hold(rule[1], value_range{"texture altitude", -1e6f, 1e6f}, 0);
    held.hold(rule[2], value_range{"texture slope", -1e6f, 1e6f}, 0);
    held.hold(rule[3], value_range{"texture slope", -1e6f, 1e6f}, 0);
    held.hold(rule[4], value_range{"texture probability", 0, 1}, 0);
    const std::string_view w = words.word();
    if (words.failed()) return stop("a texture name");
    terrain_io::take_table_name(d.texture_name[i], w, "Scenery designer", file);
    // The count is raised only after the whole line has been read, so a line that breaks off after
    // three numbers is never counted as a texture.
    d.num_textures = i + 1;
  }
  if (!words.integer(count)) return stop("the number of arrays");
  count = std::clamp(count, 0, designer_state::max_table);
  for (int i = 0; i < count; ++i) {
    float* p = d.array_dims[i];
    for (int k = 0; k < 4; ++k)
      if (!words.number(p[k])) return stop("an array line");
    const std::string_view bits = words.word();
    if (words.failed() || !hex_word(bits, d.texture_bits[i])) return stop("an array's texture bits");
    const std::string_view w = words.word();
    if (words.failed()) return stop("an array name");
    terrain_io::take_table_name(d.array_name[i], w, "Scenery designer", file);
    d.num_arrays = i + 1;
  }
  return true;
}

bool designer_write_scenery_txt(designer_state& d) {
  const std::string text = terrain_io::scenery_txt_text({d.num_textures, d.max_texture_width, d.texture_rules,
                                                      d.texture_name, d.num_arrays, d.array_dims, d.texture_bits,
                                                      d.array_name});
  return designer_write_file(d.folder_path("scenery.txt"), text);
}

// Needs the map allocated and a grid held. It copies bitmap row r to map row r and returns true
// even when the sizes differ; cells the bitmap does not cover keep what the map held before.
bool designer_read_texture_map(designer_state& d) {
  if (!d.texture_map || !d.has_grid()) return false;
  bitmap_rows bmp;
  std::string native;
  std::FILE* f = designer_open_bitmap(d.folder_path("txt.bmp"), bmp, native);
  if (!f) return false;
  const char* file = native.c_str();
  if (bmp.width != d.columns || bmp.height < d.rows)
    g_app.log_message("Scenery designer: %s is %d x %d pixels for a grid of %d x %d; what fits is read", file,
                      bmp.width, bmp.height, d.columns, d.rows);
  const int rows = std::min(bmp.height, d.rows);
  const auto columns = static_cast<std::size_t>(d.columns);
  // Each row takes the narrower of the two widths: a 300-pixel row for a 400-column grid sets 300
  // cells and leaves the last 100 alone. The destination still advances by the grid's own column
  // count.
  const std::size_t take = std::min(columns, static_cast<std::size_t>(bmp.width));
  for (int r = 0; r < rows; ++r)
    read_bitmap_row(f, bmp, static_cast<std::uint64_t>(r), &d.texture_map[static_cast<std::size_t>(r) * columns],
                    take);
  std::fclose(f);
  return true;
}

// Clamps the map in memory as well as in the file. With three textures left the highest index is
// 2, so a cell holding 5 becomes 2; with an empty table every cell becomes 0.
bool designer_write_texture_map(designer_state& d) {
  if (!d.texture_map || !d.has_grid()) return false;
  // A texture removed since the map was painted leaves no index the table lacks.
  const auto top = static_cast<std::uint8_t>(std::clamp(d.num_textures - 1, 0, 255));
  std::uint8_t* map = d.texture_map.get();
  for (std::size_t k = 0, n = d.cells(); k < n; ++k) map[k] = std::min(map[k], top);
  return designer_write_file(d.folder_path("txt.bmp"), terrain::texture_map_bitmap(map, d.rows, d.columns));
}

void designer_clear_texture_map(designer_state& d) {
  if (d.texture_map) std::fill_n(d.texture_map.get(), d.cells(), std::uint8_t{0});
}

// Overwrites the whole map, painted cells included, with what terrain_io::map_textures makes of
// the rules. It works on a copy of the rules, because the slope limits are rescaled for the call
// and the table must keep the values scenery.txt holds.
void designer_generate_texture_map(designer_state& d) {
  if (!d.texture_map) return;
  std::fill_n(d.texture_map.get(), d.cells(), std::uint8_t{0});
  float rules[designer_state::max_table][5];
  std::memcpy(rules, d.texture_rules, sizeof rules);
  const int textures = std::clamp(d.num_textures, 0, designer_state::max_table);
  for (int t = 0; t < textures; ++t) {
    // The slope limit becomes a squared height difference over one cell: a slope of 5 with 30
    // metre cells is 150 metres, passed on as 22500.
    rules[t][2] = (rules[t][2] * d.cell_size) * (rules[t][2] * d.cell_size);
    rules[t][3] = (rules[t][3] * d.cell_size) * (rules[t][3] * d.cell_size);
  }
  terrain_io::map_textures(d.elevations.get(), d.rows, d.columns, rules, textures, d.texture_map.get());
}

void designer_add_texture(designer_state& d, const std::string& file_name) {
  if (d.num_textures >= designer_state::max_textures) return;
  // scenery.txt holds a name as one word.
  if (file_name.empty() || file_name.find_first_of(" \t\r\n") != std::string::npos) {
    g_app.log_message("Scenery designer: the texture \"%.80s\" is not added: its name is not one word",
                      file_name.c_str());
    return;
  }
  const int i = std::max(d.num_textures, 0);
  // The name is checked before anything else is written, so a refused one leaves the count and the
  // rules untouched.
  if (!copy_name(d.texture_name[i], file_name, "the texture table")) return;
  float* rule = d.texture_rules[i];
  // The defaults are altitudes 0 to 1000, slopes 0 to 5 and probability 1.
  rule[0] = 0;
  rule[1] = 1000;
  rule[2] = 0;
  rule[3] = 5;
  rule[4] = 1;
  d.num_textures = i + 1;
  designer_load_texture_slice(d, i);
}

namespace {

// Texture i of the table into slice i of the locked volume; false when its file is not found.
bool fill_slice(designer_state& d, const gfx::locked_box& box, int i) {
  std::string path, name = d.texture_name[i];
  if (!g_file_util.resolve_resource(path, name)) return false;
  gfx::texture_load_options opt;
  // Size and format are fixed to match the volume, so that the pixels can be copied into the slice
  // without conversion.
  opt.width = opt.height = volume_size;
  opt.mip_levels = 1;
  opt.fmt = gfx::format::r5g6b5;
  opt.memory_pool = gfx::pool::managed;
  opt.color_key = 0xFF000000;
  gfx::texture_ptr tex;
  if (create_texture_from_file_ex(*g_app.device, path, opt, tex) != gfx::ok || !tex) {
    g_app.log_message("Scenery designer: the texture %s cannot be decoded; its slice stays empty", path.c_str());
    // Still true: false is kept for a file that was not found, which designer_load_volume_texture
    // logs with its own message.
    return true;
  }
  d.textures[i] = tex;
  gfx::locked_rect lr;
  if (tex->lock_rect(0, lr) != gfx::ok || !lr.bits) return true;
  // Slices lie slice_pitch bytes apart. The caller must hold the lock on the volume and pass an i
  // below max_textures.
  auto* slice = static_cast<std::uint8_t*>(box.bits) + static_cast<std::size_t>(box.slice_pitch) * i;
  const int w = std::min(volume_size, tex->level_width(0)), h = std::min(volume_size, tex->level_height(0));
  // Rows are copied one at a time because the two pitches may differ. A pixel takes 2 bytes in
  // this format, so a full row is 512 bytes.
  for (int y = 0; y < h; ++y)
    std::memcpy(slice + static_cast<std::size_t>(box.row_pitch) * y,
                static_cast<const std::uint8_t*>(lr.bits) + static_cast<std::size_t>(lr.pitch) * y,
                static_cast<std::size_t>(w) * 2);
  tex->unlock_rect(0);
  return true;
}

}  // namespace

// Rebuilds the volume from the current table, so the table must be read first. The volume has 8
// slices however many textures there are, which lets designer_add_texture fill a later one without
// recreating it. True means that the volume exists, not that every slice was filled.
bool designer_load_volume_texture(designer_state& d) {
  for (auto& t : d.textures) t.reset();
  d.volume_texture.reset();
  if (!g_app.device) return false;
  const gfx::result r = g_app.device->create_volume_texture(volume_size, volume_size, designer_state::max_textures, 1,
                                                            0, gfx::format::r5g6b5, gfx::pool::managed,
                                                            d.volume_texture);
  if (!g_app.check_result(static_cast<std::int32_t>(r), "scenery designer", __LINE__) || !d.volume_texture) {
    d.volume_texture.reset();
    return false;
  }
  gfx::locked_box box;
  if (d.volume_texture->lock_box(0, box) != gfx::ok || !box.bits) return true;
  // Entries past the eighth stay in the table but get no slice.
  const int n = std::min(d.num_textures, designer_state::max_textures);
  for (int i = 0; i < n; ++i)
    if (!fill_slice(d, box, i))
      g_app.log_message("Failed to load %s\\%s", g_scene_proxie.scenery_name.c_str(), d.texture_name[i]);
  d.volume_texture->unlock_box(0);
  return true;
}

// Replaces one slice of an existing volume. Without a volume or a device it does nothing, and the
// entry is loaded with the rest when designer_load_volume_texture next runs.
void designer_load_texture_slice(designer_state& d, int index) {
  if (!d.volume_texture || index < 0 || index >= designer_state::max_textures || !g_app.device) return;
  gfx::locked_box box;
  if (d.volume_texture->lock_box(0, box) != gfx::ok || !box.bits) return;
  fill_slice(d, box, index);
  d.volume_texture->unlock_box(0);
}

// The grid's size must be settled before this call, because the map is allocated from cells(). A
// failure to build the effect returns before the map, the table or the volume is touched.
bool designer_open_textures(designer_state& d) {
  d.texture_effect.reset();
  const std::string source =
      g_scene_proxie.shader_source ? g_scene_proxie.shader_source("shaders/texture_editor.effect") : std::string();
  std::string errors;
  if (!g_app.device || source.empty() ||
      gfx::effect::create(*g_app.device, source, d.texture_effect, &errors) != gfx::ok || !d.texture_effect) {
    d.texture_effect.reset();
    g_app.log_message("Failed to load IDR_TEXTURE_EDITOR_CSO");
    if (!errors.empty()) g_app.log_message("%s", errors.c_str());
    return false;
  }
  // At least one byte is allocated, so the pointer is non-null even without a grid; null then
  // means only that the allocation failed.
  d.texture_map.reset(new (std::nothrow) std::uint8_t[std::max<std::size_t>(d.cells(), 1)]);
  if (!d.texture_map) return false;
  std::fill_n(d.texture_map.get(), d.cells(), std::uint8_t{0});
  designer_reload_texture_map(d);
  return designer_load_volume_texture(d);
}

// The table is read first because generating or writing the map depends on its rules and count.
// The volume's slices are not reloaded here.
void designer_reload_texture_map(designer_state& d) {
  designer_read_scenery_txt(d);
  if (!designer_read_texture_map(d)) {
    designer_generate_texture_map(d);
    // A missing map is replaced at once; one that was refused stays for the user to mend.
    if (d.has_grid() && !platform::path_exists(d.folder_path("txt.bmp"))) designer_write_texture_map(d);
  }
}

// Frees the effect, the volume, the map and the loaded textures but keeps the table's names and
// rules. With the map gone, the functions that read, write, generate or store it return without
// effect.
void designer_release_textures(designer_state& d) {
  d.texture_effect.reset();
  d.volume_texture.reset();
  d.texture_map.reset();
  for (auto& t : d.textures) t.reset();
}
