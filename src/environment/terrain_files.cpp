// The scenery folder's texture table ("scenery.txt") and texture map ("txt.bmp").
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "environment/bitmap_rows.h"
#include "environment/terrain.h"
#include "environment/terrain_io.h"
#include "platform/files.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// 14 + 40 + 256 * 4 = 1078, the offset at which texture_map_bitmap declares the pixels to start.
constexpr std::uint32_t bitmap_header_bytes = 1078;  // file header, info header, 256 colours

// As a default-formatted text stream writes a float: six significant digits, no trailing zeros,
// whatever the process locale is.
std::string number_text(float v) {
  // to_chars writes no terminating zero, so the string is built from the returned end. 0.5 gives
  // "0.5" and 1234567 gives "1.23457e+06".
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

// Both helpers store the low byte first, as the bitmap format requires, and overwrite bytes in
// place, so the string must already be long enough. 1078 is 436 in hexadecimal and put32 stores it
// as 36 04 00 00.
void put16(std::string& out, std::size_t at, std::uint32_t v) {
  out[at] = static_cast<char>(v & 0xff);
  out[at + 1] = static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) out[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xff);
}
// White-space separated words of a text, in order.
class word_reader {
 public:
  // The reader keeps only a view, and the words it hands out point into the same text, which must
  // therefore outlive both.
  explicit word_reader(std::string_view text) : text_(text) {}
  bool next(std::string_view& word) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (at_ < text_.size() && space(text_[at_])) ++at_;
    // At the end of the text the caller's word is left as it was, so only the return value tells
    // that nothing was read.
    if (at_ >= text_.size()) return false;
    std::size_t end = at_;
    while (end < text_.size() && !space(text_[end])) ++end;
    word = text_.substr(at_, end - at_);
    at_ = end;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The word is copied because strtoll needs a terminating zero, which a view does not have. Digits
// at the start are enough: "12abc" reads as 12. Numbers beyond 32 bits are held to the nearest
// limit, and out changes only on success.
bool parse_int(std::string_view w, std::int32_t& out) {
  std::string s(w);
  char* end = nullptr;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str()) return false;
  out = static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  return true;
}

bool parse_float(std::string_view w, float& out) {
  std::string s(w);
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  // strtof accepts "nan" and "inf" and turns an overflow such as 1e50 into infinity. All of these
  // are refused, so no such value gets into the table.
  if (end == s.c_str() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// As "%x" reads: an optional "0x", then hexadecimal digits.
bool parse_hex(std::string_view w, std::uint32_t& out) {
  std::string s(w);
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 16);
  // strtoull accepts a minus sign and wraps the value, so the sign is refused separately. The test
  // for an empty parse comes first, before s[0] is looked at.
  if (end == s.c_str() || s[0] == '-') return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- scenery.txt

bool terrain::read_scenery_txt() {
  // Everything is cleared before the file is opened, so a missing file or a table that breaks off
  // leaves no entries of the previous scenery. Only a file that cannot be found or read gives
  // false; a table that breaks off gives true with the entries read so far.
  num_textures = 0;
  num_arrays = 0;
  std::memset(texture_rules, 0, sizeof texture_rules);
  std::memset(texture_names, 0, sizeof texture_names);
  std::memset(array_params, 0, sizeof array_params);
  std::memset(array_names, 0, sizeof array_names);
  std::memset(array_texture_bits, 0, sizeof array_texture_bits);

  std::string path, name = "scenery.txt";
  if (!g_file_util.resolve_resource(path, name)) return false;
  const auto native = g_file_util.resolve(path);
  std::string text;
  if (!native || !read_file_bounded(*native, file_limits::scenery_table, text)) return false;
  const char* file = native->c_str();

  word_reader words(text);
  std::string_view w;
  // stop logs and returns true, so the readers below turn its result into false with !stop(what).
  // A failed read thus logs once, and the caller only has to return.
  auto stop = [&](const char* what) {
    g_app.log_message("Terrain: %s: cannot read %s; the rest of the table is left empty", file, what);
    return true;
  };
  auto read_int = [&](std::int32_t& out, const char* what) { return (words.next(w) && parse_int(w, out)) || !stop(what); };
  auto read_float = [&](float& out, const char* what) {
    return (words.next(w) && parse_float(w, out)) || !stop(what);
  };
  auto read_name = [&](char (&slot)[name_size], const char* what) {
    if (!words.next(w)) return !stop(what);
    terrain_io::take_table_name(slot, w, "Terrain", file);
    return true;
  };

  std::int32_t count = 0, width = 0;
  if (!read_int(count, "the number of textures") || !read_int(width, "the texture width")) return true;
  if (width < 1) {
    // A width below one pixel sizes no texture; the one the terrain has stays.
    g_app.log_message("Terrain: %s: the texture width %d is refused; %d stays", file, width, max_texture_width);
    width = max_texture_width;
  }
  // The device's largest extent caps the width only if it is known, that is, above zero.
  if (g_app.caps.max_volume_extent > 0) width = std::min(width, g_app.caps.max_volume_extent);
  max_texture_width = width;
  count = std::clamp(count, 0, max_textures);
  texture_slices = 16;
  // The slopes are scaled by the cell size, so import_elevations has to run before this function.
  const float cs = cell_size;
  // The table's numbers held to what a texture or an array can have, said in one line.
  range_tally held(file);
  for (int i = 0; i < count; ++i) {
    // The five numbers are lowest and highest altitude, lowest and highest slope, and probability,
    // in the order of the file.
    float* rule = texture_rules[i];
    for (int k = 0; k < 5; ++k)
      if (!read_float(rule[k], "a texture line")) return true;
    // A bound far past any terrain means none; held, it still does, and its square stays finite.
    held.hold(rule[0], value_range{"texture altitude", -1e6f, 1e6f}, 0);
    held.hold(rule[1], value_range{"texture altitude", -1e6f, 1e6f}, 0);
    held.hold(rule[2], value_range{"texture slope", -1e6f, 1e6f}, 0);
    held.hold(rule[3], value_range{"texture slope", -1e6f, 1e6f}, 0);
    held.hold(rule[4], value_range{"texture probability", 0, 1}, 0);
    // A slope is kept as the square of its rise over one cell: 0.5 with cells of 100 metres
    // becomes 50 * 50 = 2500. scenery_txt_text takes the root and divides by the cell size to get
    // back 0.5, so the two must change together.
    rule[2] = (rule[2] * cs) * (rule[2] * cs);
    rule[3] = (rule[3] * cs) * (rule[3] * cs);
    if (!read_name(texture_names[i], "a texture name")) return true;
    // The count grows only after the name has been read, so a line that breaks off is not counted
    // even though some of its numbers are already in the slot.
    num_textures = i + 1;
  }
  if (!read_int(count, "the number of arrays")) return true;
  count = std::clamp(count, 0, max_arrays);
  for (int i = 0; i < count; ++i) {
    // The four numbers are element width, element height, array size and number of elements.
    float* p = array_params[i];
    for (int k = 0; k < 4; ++k)
      if (!read_float(p[k], "an array line")) return true;
    if (!words.next(w) || !parse_hex(w, array_texture_bits[i])) {
      stop("an array's texture bits");
      return true;
    }
    if (!read_name(array_names[i], "an array name")) return true;
    // The size is raised to its minimum before the range check, which therefore never meets a
    // value below its lower bound.
    p[2] = std::max(p[2], min_array_size);
    held.hold(p[0], value_range{"array element width", 0, 1000}, 0);
    held.hold(p[1], value_range{"array element height", 0, 1000}, 0);
    // The upper bounds here and for the elements are built with std::max, so they cannot fall
    // below the lower ones, whatever the limits are set to.
    held.hold(p[2], value_range{"array size", min_array_size, std::max(min_array_size, 100000.0f)}, 0);
    held.hold(p[3], value_range{"array elements", 0, static_cast<float>(std::max(max_array_num, 0))}, 0);
    num_arrays = i + 1;
  }
  return true;
}

// The slopes are converted back in a copy, so the table in use keeps its squared form. The cell
// size must still be the one the table was read with, or the written slopes come out different.
std::string terrain::scenery_txt_text() const {
  float rules[max_textures][5];
  const int textures = std::clamp(num_textures, 0, max_textures);
  for (int i = 0; i < textures; ++i) {
    std::memcpy(rules[i], texture_rules[i], sizeof rules[i]);
    rules[i][2] = std::sqrt(texture_rules[i][2]) / cell_size;
    rules[i][3] = std::sqrt(texture_rules[i][3]) / cell_size;
  }
  return terrain_io::scenery_txt_text({num_textures, max_texture_width, rules, texture_names, num_arrays, array_params,
                           array_texture_bits, array_names});
}

// Writes the layout that read_scenery_txt takes apart: counts first, then one line per entry. The
// reader splits at white space, so each name has to be a single, non-empty word; otherwise all
// later words shift.
std::string terrain_io::scenery_txt_text(const texture_table_view& t) {
  std::string out;
  const int textures = std::clamp(t.num_textures, 0, max_entries);
  const int arrays = std::clamp(t.num_arrays, 0, max_entries);
  // strnlen stops at the end of the slot, so even a name that fills it without a terminating zero
  // is read within bounds.
  auto name_of = [](const char (&slot)[name_size]) { return std::string(slot, strnlen(slot, name_size)); };
  out += std::to_string(t.num_textures) + "\t" + std::to_string(t.max_texture_width) + "\n";
  for (int i = 0; i < textures; ++i) {
    const float* r = t.rules[i];
    out += number_text(r[0]) + "\t" + number_text(r[1]) + "\t" + number_text(r[2]) + "\t" + number_text(r[3]) +
           "\t" + number_text(r[4]) + "\t" + name_of(t.names[i]) + "\n";
  }
  out += "\n" + std::to_string(t.num_arrays) + "\n";
  for (int i = 0; i < arrays; ++i) {
    const float* p = t.arrays[i];
    // "0x", eight digits and the terminating zero need 11 bytes. Bits for textures 2 and 3 come
    // out as 0x0000000c, which parse_hex reads back.
    char bits[16];
    std::snprintf(bits, sizeof bits, "0x%08x", t.bits[i]);
    out += number_text(p[0]) + "\t" + number_text(p[1]) + "\t" + number_text(p[2]) + "\t" + number_text(p[3]) + "\t" +
           bits + "\t" + name_of(t.array_names[i]) + "\n";
  }
  // These notes can follow the table because the reader returns after the last array and never
  // reaches them.
  out +=
      "\n"
      "// description of scenery texture files\n"
      "\n"
      "num_textures, max_texture_width\n"
      "min_alt, max_alt, min_slope, max_slope, probability, texture_name\n"
      "...\n"
      "num_arrays\n"
      "width, height, array_size, elements, texture_bits, texture_name\n"
      "...\n"
      "\n"
      "Notes:\n"
      "\n"
      "texture_width is the maximum width in meters this texture can cover.\n"
      "probability is the brobability this texture is used even if conditions are met.\n"
      "texture_bits is a binary combination of power of two of texture index for\n"
      "which this array is active, for example if array is to be active for\n"
      "texture index 2 and 3 texture_bits = 4+8 = 0x0C\n"
      "\n";
  return out;
}

// Fits a word into a fixed slot, cutting it to name_size - 1 characters so that the terminating
// zero always has room. The message prints with a length because a view has no terminator, and
// shows at most 80 characters.
void terrain_io::take_table_name(char (&slot)[name_size], std::string_view word, const char* owner,
                                 const char* file) {
  constexpr auto longest = static_cast<std::size_t>(name_size - 1);
  if (word.size() > longest) {
    g_app.log_message("%s: %s: the name \"%.*s\" is longer than %zu characters and is cut", owner, file,
                      static_cast<int>(std::min<std::size_t>(word.size(), 80)), word.data(), longest);
    word = word.substr(0, longest);
  }
  std::memcpy(slot, word.data(), word.size());
  slot[word.size()] = '\0';
}

// The table is rebuilt from memory, so comments or other text that someone added to the file are
// replaced by the standard notes.
bool terrain::write_scenery_txt() const {
  const std::string name = "scenery\\" + g_scene_proxie.scenery_name + "\\scenery.txt";
  const auto native = g_file_util.resolve_for_writing(name);
  if (!native || !platform::write_whole_file(*native, scenery_txt_text())) {
    g_app.log_message("Terrain: could not write %s", name.c_str());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- txt.bmp

std::string terrain::texture_map_bitmap(const std::uint8_t* map, int rows, int cols) {
  // Bitmap rows are padded to a multiple of four bytes: 5 columns take 8 bytes, 8 columns stay at
  // 8.
  const std::size_t stride = (static_cast<std::size_t>(cols) + 3) & ~std::size_t{3};
  const std::size_t image = static_cast<std::size_t>(rows) * stride;
  // Each row starts one byte late, so the last one can end past the declared size.
  const std::size_t length = rows > 0 ? bitmap_header_bytes + 1 + (static_cast<std::size_t>(rows) - 1) * stride +
                                            static_cast<std::size_t>(cols)
                                      : bitmap_header_bytes;
  // The whole buffer starts as zeros, so fields not set below have their bitmap defaults: no
  // compression, and a used-colours count of 0, which means all 256. The row padding is zero as
  // well.
  std::string out(length, '\0');
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, static_cast<std::uint32_t>(image + bitmap_header_bytes));
  put32(out, 10, bitmap_header_bytes);
  put32(out, 14, 40);
  put32(out, 18, static_cast<std::uint32_t>(cols));
  // A positive height means that rows are stored bottom-up, so row 0 of the map is the lowest row
  // of the picture. read_texture_map refuses a negative height.
  put32(out, 22, static_cast<std::uint32_t>(rows));
  put16(out, 26, 1);
  put16(out, 28, 8);
  put32(out, 34, static_cast<std::uint32_t>(image));
  for (int n = 0; n < 256; ++n) {
    std::uint32_t b = 0, g = 0, r = 0;
    // The colours only make the picture readable in an image editor; the pixel bytes are the
    // texture numbers themselves. Number 3 gets red 48 and green 96. From 8 on green is fixed at
    // 255, because 32 * 8 = 256 no longer fits a byte. From 16 on the colours are greys.
    if (n == 0) {
      b = 165, g = 91, r = 31;
    } else if (n < 16) {
      r = static_cast<std::uint32_t>(16 * n);
      g = n >= 8 ? 255u : static_cast<std::uint32_t>(32 * n);
    } else {
      b = g = r = static_cast<std::uint32_t>(n);
    }
    // The palette follows the 14 and 40 byte headers, with four bytes per colour in the order
    // blue, green, red and an unused zero.
    const std::size_t at = 54 + 4 * static_cast<std::size_t>(n);
    out[at] = static_cast<char>(b);
    out[at + 1] = static_cast<char>(g);
    out[at + 2] = static_cast<char>(r);
  }
  for (int r = 0; r < rows; ++r)
    std::memcpy(&out[bitmap_header_bytes + 1 + static_cast<std::size_t>(r) * stride],
                map + static_cast<std::size_t>(r) * static_cast<std::size_t>(cols), static_cast<std::size_t>(cols));
  return out;
}

bool terrain::write_texture_map() const {
  const std::string name = "scenery\\" + g_scene_proxie.scenery_name + "\\txt.bmp";
  // The size is tested together with the map because texture_map_bitmap reads rows * cols bytes
  // from it without a check.
  if (!texture_map || rows <= 0 || cols <= 0) {
    g_app.log_message("Terrain: no texture map to write as %s", name.c_str());
    return false;
  }
  const auto native = g_file_util.resolve_for_writing(name);
  if (!native || !platform::write_whole_file(*native, texture_map_bitmap(texture_map.get(), rows, cols))) {
    g_app.log_message("Terrain: could not write %s", name.c_str());
    return false;
  }
  return true;
}

// Loads the saved texture map into the current grid, whose size must already be set. The picture
// goes into a separate buffer first, so a refused file leaves the present maps untouched.
bool terrain::read_texture_map() {
  const std::string name = "scenery\\" + g_scene_proxie.scenery_name + "\\txt.bmp";
  const auto native = g_file_util.resolve(name);
  if (!native) return false;
  // Only the headers and the rows the grid holds are read, each where it lies: the file's own
  // size never decides what is allocated.
  std::FILE* f = std::fopen(native->c_str(), "rb");
  if (!f) return false;
  // Closes the file on every way out, including the many refusals below.
  struct closer {
    std::FILE* f;
    ~closer() { std::fclose(f); }
  } closing{f};
  const char* file = native->c_str();
  if (rows <= 0 || cols <= 0) {
    g_app.log_message("Terrain: %s is not read: there is no elevation grid", file);
    return false;
  }
  auto refuse = [&](const char* why) {
    g_app.log_message("Terrain: %s is refused (%s); a new texture map is computed", file, why);
    return false;
  };
  bitmap_rows bmp;
  const char* why = nullptr;
  if (!read_bitmap_header(f, bmp, why)) return refuse(why);
  if (bmp.bits != 8) return refuse("not 8 bits per pixel");
  const std::int32_t width = bmp.width, height = bmp.height;
  if (height < 0) return refuse("rows stored top-down");
  if (width <= 0 || height == 0) return refuse("empty picture");
  // Checked before the width is used for any size or offset, which keeps those sums small.
  if (width > max_grid_side) return refuse("wider than any grid");
  const std::uint64_t stride = bmp.stride(), size = bmp.file_size;
  // Only the part shared by picture and grid is taken. A picture 300 wide and 200 high on a grid
  // of 256 by 256 gives 200 rows of 256 bytes; the other 56 rows stay at texture 0.
  const int read_rows = std::min(height, rows);
  const std::size_t row_bytes = static_cast<std::size_t>(std::min(width, cols));
  if (size < bmp.row_start(static_cast<std::uint64_t>(read_rows - 1)) + row_bytes)
    return refuse("file shorter than its rows");

  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(read_rows) * row_bytes);
  for (int r = 0; r < read_rows; ++r)
    if (read_bitmap_row(f, bmp, static_cast<std::uint64_t>(r), &pixels[static_cast<std::size_t>(r) * row_bytes],
                        row_bytes) != row_bytes)
      return refuse("a row cannot be read");
  // Up to one extra row of bytes passes without a message, which covers the extra byte that
  // texture_map_bitmap can write. Anything beyond that is only logged.
  const std::uint64_t picture = bmp.row_start(static_cast<std::uint64_t>(height));
  if (size > picture + stride)
    g_app.log_message("Terrain: %s holds %llu bytes past its picture; they are not read", file,
                      static_cast<unsigned long long>(size - picture));

  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
  // Maps already present are reused, which is sound because import_elevations drops them when the
  // number of cells changes.
  if (!texture_map) texture_map.reset(new (std::nothrow) std::uint8_t[cells]);
  if (!flatten_map) flatten_map.reset(new (std::nothrow) std::uint8_t[cells]);
  if (!texture_map || !flatten_map) {
    g_app.log_message("Terrain: no memory for the texture map of %s", file);
    return false;
  }
  // The picture carries no flattening, so flatten_map starts clear and any flattening has to be
  // applied after this call.
  std::fill_n(texture_map.get(), cells, std::uint8_t{0});
  std::fill_n(flatten_map.get(), cells, std::uint8_t{0});
  for (int r = 0; r < read_rows; ++r)
    std::memcpy(&texture_map[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols)],
                &pixels[static_cast<std::size_t>(r) * row_bytes], row_bytes);
  // Texture numbers above 15 are held to 15 for every cell that has a neighbour in the next row
  // and column, so a stray 200 in the picture becomes 15.
  for (int r = 0; r + 1 < rows; ++r)
    for (int c = 0; c + 1 < cols; ++c) {
      std::uint8_t& v = texture_map[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols) +
                                    static_cast<std::size_t>(c)];
      v = std::min<std::uint8_t>(v, 15);
    }
  return true;
}
