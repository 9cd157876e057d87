// The designer's elevation tile: the header and grid files of the designed scenery, their load
// (as stored, or stretched as the terrain reads them), reload, save and release.
#include <algorithm>
#include <charconv>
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
#include "platform/clock.h"
#include "platform/files.h"

// The mask drops the sign bit, so ticks are never negative; they wrap to 0 after about 24.8 days.
// Code that compares two ticks has to allow for the wrap.
std::function<std::int32_t()> designer_tick_ms = [] { return platform::tick_ms() & 0x7FFFFFFF; };

namespace {

// The words of a text, split at white space, at most `limit` of them.
std::vector<std::string> words_of(const std::string& text, std::size_t limit) {
  std::vector<std::string> words;
  std::size_t i = 0;
  // Compares the characters directly, so neither the locale nor a negative char value affects the
  // split.
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
  while (words.size() < limit) {
    while (i < text.size() && space(text[i])) ++i;
    if (i >= text.size()) break;
    std::size_t j = i;
    while (j < text.size() && !space(text[j])) ++j;
    words.emplace_back(text, i, j - i);
    i = j;
  }
  return words;
}

// A row or column count: a whole number from 1 to the terrain's largest side.
bool grid_side(const std::string& word, std::int32_t& out) {
  const char* first = word.c_str();
  const char* last = first + word.size();
  // from_chars does not accept a leading plus sign, so it is stepped over first.
  if (first != last && *first == '+') ++first;
  long long v = 0;
  const auto r = std::from_chars(first, last, v);
  // The whole word must be used up, so "12.5" and "12a" are refused. Parsing into a long long lets
  // a count too big for 32 bits reach the range check, and out is untouched on failure.
  if (r.ec != std::errc() || r.ptr != last || v < 1 || v > terrain::max_grid_side) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// Reads with a decimal point whatever the locale. Unlike grid_side it accepts trailing characters,
// so "12.5x" gives 12.5; "inf" and "nan" parse but are refused by the finite check.
bool decimal(const std::string& word, float& out) {
  const char* first = word.c_str();
  const char* last = first + word.size();
  if (first != last && *first == '+') ++first;
  const auto r = std::from_chars(first, last, out);
  return r.ec == std::errc() && std::isfinite(out);
}

// Joins the bytes low first, independent of the machine's byte order, then reads the result as
// signed: F1 D8 becomes 0xD8F1, which is -9999.
std::int16_t le16(const unsigned char* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | p[1] << 8));
}

// Reads up to `count` heights from the file into `to`; how many it held.
std::size_t read_heights(std::FILE* f, std::int16_t* to, std::size_t count) {
  // The buffer holds at most 65536 heights, so a large grid is read in pieces instead of being
  // held twice.
  std::vector<unsigned char> raw(std::min<std::size_t>(count, std::size_t{1} << 16) * 2);
  std::size_t done = 0;
  while (done < count) {
    const std::size_t want = std::min(count - done, raw.size() / 2);
    // Counts whole 2-byte items, so an odd last byte is dropped. Cells past the end of the file
    // are not written, and the callers rely on what they already hold there.
    const std::size_t got = std::fread(raw.data(), 2, want, f);
    for (std::size_t k = 0; k < got; ++k) to[done + k] = le16(&raw[2 * k]);
    done += got;
    if (got < want) break;
  }
  return done;
}

}  // namespace

std::string designer_state::folder_path(const char* file) const {
  return std::string("scenery\\") + scenery_name + "\\" + file;
}

// The extension brings its own dot: scenery A with elevation B and ".hdr" gives scenery\A\B.hdr.
std::string designer_state::tile_path(const char* extension) const {
  return std::string("scenery\\") + scenery_name + "\\" + elevation_name + extension;
}

bool designer_write_file(const std::string& name, const std::string& data) {
  const auto native = g_file_util.resolve_for_writing(name);
  if (!native || !platform::write_whole_file(*native, data)) {
    g_app.log_message("Scenery designer: could not write %s; the file stays as it was", name.c_str());
    return false;
  }
  return true;
}

// On success the caller owns the open file and must close it; on null there is nothing to close. A
// file that cannot be found or opened gives null without a message, while a refused one is logged
// with its reason.
std::FILE* designer_open_bitmap(const std::string& path, bitmap_rows& bmp, std::string& native) {
  const auto found = g_file_util.resolve(path);
  std::FILE* f = found ? std::fopen(found->c_str(), "rb") : nullptr;
  if (!f) return nullptr;
  native = *found;
  const char* why = nullptr;
  bool ok = read_bitmap_header(f, bmp, why);
  // Each check runs only while ok still holds, so the first reason found is the one logged.
  if (ok && bmp.bits != 8) why = "not 8 bits per pixel", ok = false;
  if (ok && (bmp.width <= 0 || bmp.height <= 0)) why = "empty or top-down picture", ok = false;
  if (ok && bmp.width > terrain::max_grid_side) why = "wider than any grid", ok = false;
  if (ok) return f;
  std::fclose(f);
  g_app.log_message("Scenery designer: %s is refused (%s); nothing is read from it", native.c_str(), why);
  return nullptr;
}

// Cuts towards zero and limits to 16 bits: -12.7 gives -12 and 40000 gives 32767. NaN, the one
// value unequal to itself, gives 0. Both cases are handled before the cast, where they would be
// undefined.
std::int16_t designer_height(float metres) {
  if (!(metres == metres)) return 0;
  return static_cast<std::int16_t>(std::clamp(std::trunc(metres), -32768.0f, 32767.0f));
}

void elevation_header_line(std::string& out, const char* key, const std::string& value) {
  char buf[64];
  // Padding the key to 23 characters leaves a blank before the equals sign for any shorter key.
  // Each line then splits into key, sign and value, which parse_elevation_header counts on, so a
  // value must be one word.
  std::snprintf(buf, sizeof buf, "%-23s= ", key);
  out += buf;
  out += value;
  out += "\r\n";
}

std::string elevation_header_text(float west, float south, float east, float north, std::int32_t rows,
                                  std::int32_t columns) {
  auto fixed = [](float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%8.6f", static_cast<double>(v));
    return std::string(buf);
  };
  std::string out;
  elevation_header_line(out, "file_title", "has_depth");
  elevation_header_line(out, "data_format", "int16");
  elevation_header_line(out, "map_projection", "Lat/Lon");
  elevation_header_line(out, "left_map_x", fixed(west));
  elevation_header_line(out, "lower_map_y", fixed(south));
  elevation_header_line(out, "right_map_x", fixed(east));
  elevation_header_line(out, "upper_map_y", fixed(north));
  elevation_header_line(out, "number_of_rows", std::to_string(rows));
  elevation_header_line(out, "number_of_columns", std::to_string(columns));
  elevation_header_line(out, "elev_m_unit", "meters");
  elevation_header_line(out, "elev_m_minimum", "-64");
  elevation_header_line(out, "elev_m_maximum", "1024");
  elevation_header_line(out, "elev_m_missing_flag", "-9999");
  return out;
}

// The counterpart of le16: low byte first on any machine. Going through an unsigned value keeps
// the shift free of sign bits.
std::string elevation_grid_bytes(const std::int16_t* cells, std::size_t count) {
  std::string bin(count * 2, '\0');
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = static_cast<std::uint16_t>(cells[i]);
    bin[2 * i] = static_cast<char>(v & 0xff);
    bin[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return bin;
}

// Accepts a header only after every check has passed. A refused one may already carry part of the
// box or the row count, so callers must look at accepted before using any other field.
elevation_header parse_elevation_header(const std::string& text, const char* file) {
  elevation_header h;
  const std::vector<std::string> w = words_of(text, 27);
  if (w.size() < 27) {
    g_app.log_message("Scenery designer: %s has %zu words where 27 are needed; no grid", file, w.size());
    return h;
  }
  // Numbered from 1, so the value on line n is word 3n. The keys themselves are not compared.
  auto word = [&](int n) -> const std::string& { return w[static_cast<std::size_t>(n - 1)]; };
  if (word(6) != "int16") {
    g_app.log_message("Scenery designer: %s names the data format \"%.40s\", not int16; no grid", file,
                      word(6).c_str());
    return h;
  }
  // The box must have a positive extent both ways. Longitudes may run to 360 either side, so a box
  // across the 180th meridian can be given as 170 to 190.
  if (!decimal(word(12), h.west) || !decimal(word(15), h.south) || !decimal(word(18), h.east) ||
      !decimal(word(21), h.north) ||
      !(h.south >= -90 && h.south < h.north && h.north <= 90 && h.west >= -360 && h.west < h.east && h.east <= 360)) {
    g_app.log_message("Scenery designer: %s gives an empty or invalid box (%.24s to %.24s east, %.24s to %.24s north); "
                      "no grid",
                      file, word(12).c_str(), word(18).c_str(), word(15).c_str(), word(21).c_str());
    return h;
  }
  if (!grid_side(word(24), h.rows) || !grid_side(word(27), h.columns) ||
      std::int64_t{h.rows} * h.columns > terrain::max_grid_cells) {
    g_app.log_message("Scenery designer: %s gives a grid of %.24s rows and %.24s columns (each at least 1, at most "
                      "%lld cells); no grid",
                      file, word(24).c_str(), word(27).c_str(), static_cast<long long>(terrain::max_grid_cells));
    return h;
  }
  h.accepted = true;
  return h;
}

void designer_select_scenery(designer_state& d, const std::string& name) {
  // Set first because folder_path builds the pattern from it. Names longer than the field are cut
  // to fit.
  std::snprintf(d.scenery_name, sizeof d.scenery_name, "%s", name.c_str());
  std::string pattern = d.folder_path("*.bin");
  // Without a match the previous elevation_name stays.
  if (!g_file_util.complete_wildcard(pattern)) return;
  const std::size_t slash = pattern.rfind('\\');
  // Only the bare name is kept, since tile_path adds folder and extension again: scenery\A\B.bin
  // leaves B.
  std::string file = pattern.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string::npos) file.resize(dot);
  std::snprintf(d.elevation_name, sizeof d.elevation_name, "%s", file.c_str());
}

void designer_load_elevations(designer_state& d, bool stretch) {
  // A loaded grid is never replaced here; designer_release_elevations has to run before another
  // tile can be loaded.
  if (d.elevations) return;
  const std::string header_name = d.tile_path(".hdr");
  const auto header_path = g_file_util.resolve(header_name);
  std::string text;
  if (!header_path || !read_file_bounded(*header_path, file_limits::elevation_header, text)) return;
  const elevation_header h = parse_elevation_header(text, header_path->c_str());
  if (!h.accepted) return;
  d.left_map_x = h.west;
  d.lower_map_y = h.south;
  d.right_map_x = h.east;
  d.upper_map_y = h.north;
  d.rows = h.rows;
  d.columns = h.columns;
  // Metres per row, from the north-south extent alone. The header check guarantees at least one
  // row, so the division is defined.
  d.cell_size = (d.upper_map_y - d.lower_map_y) * terrain::metres_per_degree / static_cast<float>(d.rows);

  const std::size_t cells = d.cells();
  // The nothrow form gives null when a large grid does not fit in memory, which is reported below
  // instead of throwing.
  d.elevations.reset(new (std::nothrow) std::int16_t[cells]);
  if (!d.elevations) {
    g_app.log_message("Scenery designer: no memory for the %d x %d grid of %s", d.rows, d.columns,
                      header_path->c_str());
    return;
  }
  // Zeroes cover the cells a short data file does not reach, and the whole grid if the file cannot
  // be opened.
  std::fill_n(d.elevations.get(), cells, std::int16_t{0});

  const std::string data_name = d.tile_path(".bin");
  const auto data_path = g_file_util.resolve(data_name);
  std::FILE* f = data_path ? std::fopen(data_path->c_str(), "rb") : nullptr;
  if (f) {
    const auto columns = static_cast<std::size_t>(d.columns);
    std::size_t got = 0;
    if (!stretch) {
      got = read_heights(f, d.elevations.get(), cells);
    } else {
      std::vector<std::int16_t> stored(columns);
      std::vector<float> line(columns);
      const auto outside = designer_height(-d.cell_size);
      // Row 0 lies on the southern edge and each row steps north. The latitude is in radians
      // because its cosine, which shrinks towards the poles, sets the row's stretch.
      float lat = d.lower_map_y / terrain::degrees_per_radian;
      const float dlat =
          (d.upper_map_y / terrain::degrees_per_radian - d.lower_map_y / terrain::degrees_per_radian) /
          static_cast<float>(d.rows);
      for (int r = 0; r < d.rows; ++r) {
        // Cleared for each row, so a file that ends early leaves zeroes rather than a copy of the
        // row before.
        std::fill(stored.begin(), stored.end(), std::int16_t{0});
        got += read_heights(f, stored.data(), columns);
        // Missing cells enter the stretch as 0, so the marker is not treated as a real depth. The
        // unstretched path above keeps the marker.
        for (std::size_t j = 0; j < columns; ++j)
          line[j] = stored[j] == designer_state::missing ? 0.0f : static_cast<float>(stored[j]);
        terrain_io::stretch_row(line.data(), d.columns, std::cos(lat), outside, d.elevations.get() + r * columns);
        lat += dlat;
      }
    }
    std::fclose(f);
    if (got < cells)
      g_app.log_message("Scenery designer: %s ends %zu values short of %d x %d; they are 0", data_path->c_str(),
                        cells - got, d.rows, d.columns);
  }
  designer_update_height_range(d);
  designer_build_palettes(d);
}

// Overwrites the cells in place with the heights as stored, without a stretch and without reading
// the header again, so the file must still match the grid's size.
void designer_reload_elevations(designer_state& d) {
  if (!d.has_grid()) return;
  const auto data_path = g_file_util.resolve(d.tile_path(".bin"));
  if (std::FILE* f = data_path ? std::fopen(data_path->c_str(), "rb") : nullptr) {
    const std::size_t got = read_heights(f, d.elevations.get(), d.cells());
    std::fclose(f);
    if (got < d.cells())
      g_app.log_message("Scenery designer: %s ends %zu values short; those cells keep their heights",
                        data_path->c_str(), d.cells() - got);
  }
  // Runs even if the file could not be opened, so the range also fits heights edited since the
  // last update.
  designer_update_height_range(d);
}

bool designer_write_header(const designer_state& d) {
  if (!d.has_grid()) return false;
  return designer_write_file(d.tile_path(".hdr"), elevation_header_text(d.left_map_x, d.lower_map_y, d.right_map_x,
                                                                       d.upper_map_y, d.rows, d.columns));
}

// Writes the cells as they are held; a stretch applied on loading is not undone.
bool designer_write_elevations(const designer_state& d) {
  if (!d.has_grid()) return false;
  return designer_write_file(d.tile_path(".bin"), elevation_grid_bytes(d.elevations.get(), d.cells()));
}

void designer_update_height_range(designer_state& d) {
  // The range starts at -255 to 255 and only widens: heights from 10 to 900 give -255 to 900.
  // Without a grid this default stands.
  d.height_min = -255;
  d.height_max = 255;
  if (!d.elevations) return;
  const std::int16_t* e = d.elevations.get();
  for (std::size_t k = 0, n = d.cells(); k < n; ++k) {
    // Leaves out everything below -9998, so a marker of -9999 does not drag the minimum down;
    // -9998 itself still counts.
    if (e[k] < -9998) continue;
    d.height_min = std::min<std::int32_t>(d.height_min, e[k]);
    d.height_max = std::max<std::int32_t>(d.height_max, e[k]);
  }
}

// Frees the grid and what was built for drawing it, after which designer_load_elevations can run
// again. The names, box and grid size stay as they were.
void designer_release_elevations(designer_state& d) {
  d.elevations.reset();
  d.vertex_buffer.reset();
  d.index_buffer.reset();
  d.vertices.clear();
  // clear alone keeps the capacity, so this asks for the memory back as well.
  d.vertices.shrink_to_fit();
  d.vertex_count = d.index_count = 0;
}
