// The scenery import's sequence: the question, the configuration, the elevation tile, and the
// file step that writes the new files together before anything old is moved or deleted.
#include "design/import_scenery.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "design/designer_state.h"
#include "design/staged_files.h"
#include "platform/file_io.h"
#include "platform/files.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace {

// One degree is 60 arc minutes of 1852 m each, which gives 111120 m. A source spacing of 111.12 m
// therefore becomes 0.001 degrees of latitude per cell.
constexpr float metres_per_degree = 111120.0f;
constexpr float degrees_per_radian = 57.29578f;
// 255 grey levels of this many metres still fit the tile's 16-bit heights.
constexpr float max_height_step = 128;
// 65536 bytes. A configuration longer than this is not cut: read_input sets failed and the import
// stops.
constexpr std::size_t configuration_limit = std::size_t{64} << 10;
constexpr std::size_t titles_limit = file_limits::scenery_list;

// Whitespace-separated words of a text.
std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t end = at;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    // After trailing white space end equals at, and the test keeps an empty word out of the list.
    if (end > at) out.emplace_back(text, at, end - at);
    at = end;
  }
  return out;
}

// A number at the start of a word, as a stream reads it; false when there is none.
bool leading_float(const std::string& word, float& out) {
  char* end = nullptr;
  out = std::strtof(word.c_str(), &end);
  return end != word.c_str();
}
bool leading_int(const std::string& word, std::int32_t& out) {
  char* end = nullptr;
  // Parsed in the wider type and then clamped, so an oversized number saturates instead of
  // wrapping: 5000000000 becomes 2147483647.
  const long long v = std::strtoll(word.c_str(), &end, 10);
  out = static_cast<std::int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
  return end != word.c_str();
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 may be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// %g writes at most six significant digits, so -122.333336 goes into the tile header as -122.333.
std::string general(float v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

}  // namespace

// The folder keeps the whole name so that paths reach the real directory, while the name used for
// logs, the tile title and the scenery index is cut to 39 characters.
scenery_import::scenery_import(scene_proxie& world, std::string_view name)
    : world_(world), folder_("scenery\\" + std::string(name)) {
  settings.import_name = std::string(name.substr(0, name_length));
}

std::string scenery_import::path(std::string_view file) const { return folder_ + "\\" + std::string(file); }

std::string scenery_import::owner() const { return "Scenery import [" + settings.import_name + "]"; }

// Recording damage does not fail the import. The texts collect here and import_scenery shows them
// once the file step has succeeded.
void scenery_import::note_damage(const std::string& text) {
  g_app.log_message("%s: %s", owner().c_str(), text.c_str());
  damage.push_back(text);
}

// Tries older, then older_2, older_3 and so on until a name is free. The bound ends the search at
// older_999, which is returned without being looked up.
std::string scenery_import::kept_folder_name() const {
  std::string name = kept_folder;
  for (int n = 2; n < 1000 && platform::path_exists(path(name)); ++n)
    name = std::string(kept_folder) + "_" + std::to_string(n);
  return name;
}

// A false result has two meanings: the input is absent or unreadable, which a caller may accept,
// or it was too long. In the second case failed is also set for an input of kind replaced, so
// callers must look at that flag before falling back to something else.
bool scenery_import::read_input(const std::string& program_path, std::size_t limit, std::string& out, input kind) {
  out.clear();
  const auto native = g_file_util.resolve(program_path);
  if (!native || platform::is_directory(program_path)) return false;
  const platform::read_extent got = platform::read_file_prefix(*native, limit, out);
  if (got == platform::read_extent::failed) return false;
  if (got == platform::read_extent::whole) return true;
  // The part already read is dropped, so no caller can take a truncated text for the whole input.
  out.clear();
  if (kind == input::kept) {
    g_app.log_message("%s: %.200s is longer than %zu bytes and is left out", owner().c_str(), program_path.c_str(),
                      limit);
    return false;
  }
  g_app.log_message("%s: %.200s is longer than %zu bytes and is not converted; nothing was changed", owner().c_str(),
                    program_path.c_str(), limit);
  // import_scenery_files checks this flag after all its reading and before it stages anything,
  // which is what makes the logged "nothing was changed" hold.
  failed = true;
  return false;
}

// ---------------------------------------------------------------- configuration and elevations

bool scenery_import::import_scenery_elevations(bool convert) {
  scenery_import_settings& s = settings;
  std::string text;
  bool found = false;
  std::vector<std::string> w;
  // Value n sits at word 2n because the labels take the odd places: in "30 spacing 5 step",
  // word(1) is "5". Past the end it returns an empty string, which the number parsers reject, so a
  // file that is too short fails the same test as a malformed one. The lambda refers to w, so it
  // sees whichever file was split last.
  auto word = [&](std::size_t value) -> const std::string& {
    static const std::string none;
    return 2 * value < w.size() ? w[2 * value] : none;
  };
  // Every value is followed by one word, its label.
  if (read_input(path("scenery.cfg"), configuration_limit, text)) {
    found = true;
    w = words_of(text);
    std::int32_t ignored = 0;
    // The first two values only have to be integers; they are not used. The other four go straight
    // into the settings, so these may be partly filled when the test fails, and the import ends
    // there.
    if (!leading_int(word(0), ignored) || !leading_int(word(1), ignored) || !leading_float(word(2), s.sample_spacing) ||
        !leading_float(word(3), s.height_step) || !leading_float(word(4), s.west) ||
        !leading_float(word(5), s.north_neg)) {
      g_app.log_message("%s: scenery.cfg does not hold its six values; nothing was changed", owner().c_str());
      return false;
    }
    s.ini_form = false;
    s.divisor = 1;
  } else if (!failed && read_input(path("scenery.ini"), configuration_limit, text)) {
    // Reached only when scenery.cfg could not be read at all. One that is too long has set failed,
    // and the import stops rather than fall back to this form.
    found = true;
    w = words_of(text);
    std::int32_t ignored = 0;
    if (!leading_float(word(0), s.sample_spacing) || !leading_int(word(1), s.divisor) ||
        !leading_float(word(2), s.height_step) || !leading_int(word(3), ignored) || !leading_float(word(4), s.west) ||
        !leading_float(word(5), s.north_neg)) {
      g_app.log_message("%s: scenery.ini does not hold its six values; nothing was changed", owner().c_str());
      return false;
    }
    // Checked before the division below, where zero would give an infinite spacing and a negative
    // number a reversed one.
    if (s.divisor <= 0) {
      g_app.log_message("%s: the divisor %d of scenery.ini is not a positive number; nothing was changed",
                        owner().c_str(), s.divisor);
      return false;
    }
    // The ini form gives the spacing of a coarser grid: 60 m with a divisor of 2 means source
    // samples 30 m apart. From here on both forms are treated alike.
    s.sample_spacing = s.sample_spacing / static_cast<float>(s.divisor);
    s.ini_form = true;
  }
  if (!found) {
    // When failed is set, read_input has already logged the reason.
    if (!failed) g_app.log_message("%s: neither scenery.cfg nor scenery.ini can be read; nothing was changed",
                                   owner().c_str());
    return false;
  }
  // The finite checks are needed because strtof accepts words such as "inf" and "nan", and a NaN
  // would pass every one of the plain comparisons.
  if (!std::isfinite(s.sample_spacing) || s.sample_spacing <= 0 || !std::isfinite(s.height_step) ||
      s.height_step <= 0 || s.height_step > max_height_step) {
    g_app.log_message("%s: the sample spacing %g or the height step %g is outside its range (above 0; the step up "
                      "to %g m); nothing was changed",
                      owner().c_str(), static_cast<double>(s.sample_spacing), static_cast<double>(s.height_step),
                      static_cast<double>(max_height_step));
    return false;
  }
  s.deg_north = s.sample_spacing / metres_per_degree;
  // Cosine of the latitude half way down the box. The stored latitude has its sign reversed, so
  // going south adds to it: a north edge at 45 is stored as -45, and with 0.001 degrees per cell
  // the middle is -45 + 0.512 = -44.488, whose cosine is about 0.7134. The cosine is the same for
  // either sign.
  const float middle = std::cos((s.north_neg + 512.0f * s.deg_north) / degrees_per_radian);
  // A degree of longitude is shorter than one of latitude by that cosine, so the same distance on
  // the ground covers more degrees: 0.001 / 0.7134 is about 0.0014.
  s.deg_east = s.deg_north / middle;
  rows = 0;
  const float product = middle * 4.0f * static_cast<float>(source_side);
  // The row count makes tile cells span equal degrees both ways, since the box is lower than it is
  // wide by the cosine: 0.7134 * 4096 gives 2922 rows for 4096 columns. The range test comes
  // before the cast because converting a NaN or out-of-range float to int is undefined; rows then
  // stays 0 and is refused below.
  if (product >= 1 && product < 65536) rows = static_cast<int>(product);
  const float north = -s.north_neg, south = -s.north_neg - 1024.0f * s.deg_north;
  const float east = s.west + 1024.0f * s.deg_east;
  // Comparisons with a NaN are false, so a box with unusable numbers fails here too. A cosine at
  // or below zero shows up as a deg_east that is not positive.
  const bool on_globe = std::isfinite(s.west) && std::isfinite(east) && std::isfinite(north) &&
                        std::isfinite(south) && s.west >= -180 && east <= 180 && north <= 90 && south >= -90 &&
                        s.deg_east > 0;
  if (!on_globe || rows < 1) {
    g_app.log_message("%s: the box west %g, south %g, east %g, north %g lies off the globe or too near a pole; "
                      "nothing was changed",
                      owner().c_str(), static_cast<double>(s.west), static_cast<double>(south),
                      static_cast<double>(east), static_cast<double>(north));
    return false;
  }
  // Leaving here keeps grid empty, which the file step takes as the sign to write no tile and add
  // no index entry.
  if (!convert) return true;

  // Source heights, row after row; the last 2049 values stay 0 (the row below the last and the
  // right neighbour of the last column).
  constexpr std::size_t side = source_side;
  std::vector<std::uint8_t> bytes(side * side);
  // Heights are packed 1024 to a row, not 1025; the extra room lies at the end. The interpolation
  // reads up to p[1025], at most index 1049600 of the 1050625 values.
  std::vector<float> h((side + 1) * (side + 1), 0.0f);
  const float step = s.height_step;
  // A bitmap that is damaged is told; one that is missing is the older layout's way of saying
  // "flat" or "no depths".
  auto read_bitmap = [&](const char* file) {
    std::string damaged;
    const bool read = read_bmp_rows(path(file), bytes, &damaged);
    // read_bmp_rows has logged the damage itself, so the text is added directly; note_damage would
    // log it a second time.
    if (!damaged.empty()) damage.push_back(damaged);
    return read;
  };
  if (read_bitmap(s.ini_form ? "dtm.bmp" : "map.bmp")) {
    const float water = world_.outside_depth;
    // Grey 0 marks water and takes the world's outside depth; any other grey is land. With a step
    // of 2 m, grey 100 becomes 200 m.
    for (std::size_t i = 0; i < side * side; ++i) h[i] = bytes[i] ? step * static_cast<float>(bytes[i]) : water;
  } else {
    g_app.log_message("%s: no elevation bitmap; the land is flat at 0 m", owner().c_str());
  }
  std::string title = s.import_name;
  // Cleared so that rows missing from a damaged depth bitmap read as depth 0 and not as leftover
  // elevation greys.
  std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
  if (read_bitmap("depth.bmp")) {
    // Land is never negative because the step is positive, so depths replace water cells alone,
    // and only where the outside depth is below zero.
    for (std::size_t i = 0; i < side * side; ++i)
      if (h[i] < 0) h[i] = -step * static_cast<float>(bytes[i]);
    title = "has_depth";
  }
  // The title is one word of the header.
  for (char& c : title)
    if (std::isspace(static_cast<unsigned char>(c))) c = '_';

  grid.assign(static_cast<std::size_t>(rows) * columns, 0);
  // Distance between tile samples in source cells: 1024 / 2922 is about 0.35 down the rows, and
  // 1024 / 4096 is 0.25 along the columns.
  const float row_step = static_cast<float>(source_side) / static_cast<float>(rows);
  const float column_step = static_cast<float>(source_side) / static_cast<float>(columns);
  for (int r = 0; r < rows; ++r) {
    const float fy = static_cast<float>(r) * row_step;
    const int iy = static_cast<int>(fy);
    const float wy = fy - static_cast<float>(iy);
    std::int16_t* out = &grid[static_cast<std::size_t>(r) * columns];
    const float* row = &h[static_cast<std::size_t>(iy) * side];
    for (int k = 0; k < columns; ++k) {
      const float fx = static_cast<float>(k) * column_step;
      const int ix = static_cast<int>(fx);
      const float wx = fx - static_cast<float>(ix);
      const float* p = row + ix;
      // Each source cell is split into two triangles along the diagonal from p[0] to p[1025], and
      // the height lies on the plane of the triangle that holds the point. Both formulas agree on
      // the diagonal, so there is no step. With corners p[0] = 10, p[1] = 20, p[1024] = 30,
      // p[1025] = 60 and wx = 0.75, wy = 0.25, the first gives 10 + 7.5 + 10 = 27.5.
      const float H = wy <= wx ? p[0] + (p[1] - p[0]) * wx + (p[1025] - p[1]) * wy
                               : p[0] + (p[1025] - p[1024]) * wx + (p[1024] - p[0]) * wy;
      // The cast drops the fraction towards zero, so 27.5 is stored as 27. The clamp must come
      // first, as a float outside the 16-bit range has no defined conversion.
      out[k] = static_cast<std::int16_t>(std::clamp(H, -32768.0f, 32767.0f));
    }
  }

  header_text.clear();
  elevation_header_line(header_text, "file_title", title);
  elevation_header_line(header_text, "data_format", "int16");
  elevation_header_line(header_text, "map_projection", "Lat/Lon");
  elevation_header_line(header_text, "left_map_x", general(s.west));
  elevation_header_line(header_text, "lower_map_y", general(south));
  elevation_header_line(header_text, "right_map_x", general(east));
  elevation_header_line(header_text, "upper_map_y", general(north));
  elevation_header_line(header_text, "number_of_rows", std::to_string(rows));
  elevation_header_line(header_text, "number_of_columns", std::to_string(columns));
  elevation_header_line(header_text, "elev_m_unit", "meters");
  // The limits follow from the 255 grey levels and are not measured from the grid: a step of 2 m
  // gives -510 to 510.
  elevation_header_line(header_text, "elev_m_minimum", general(-255.0f * step));
  elevation_header_line(header_text, "elev_m_maximum", general(255.0f * step));
  elevation_header_line(header_text, "elev_m_missing_flag", "-9999");
  return true;
}

std::string scenery_import::tile_bytes() const { return elevation_grid_bytes(grid.data(), grid.size()); }

// ---------------------------------------------------------------- the file step

bool scenery_import::import_scenery_files() {
  // An object list that already went through an import keeps its places: a second pass would
  // shift every object again and map the current names as if they were old ones.
  const bool converted_before = g_file_util.file_contains(path("objects.txt"), marker);
  objects_text.clear();
  if (converted_before) {
    g_app.log_message("%s: objects.txt was converted before and stays as it is", owner().c_str());
  } else {
    // The three calls append to objects_text in this order, which becomes the order of the new
    // list. Their results are not tested, so a missing list or bitmap does not stop the import.
    import_object_file();
    import_sound_objects(path("radio.txt"));
    place_bitmap_objects(path("obj.bmp"));
  }
  std::string titles;
  // ports.txt becomes titles.txt unchanged. Without it, an existing titles.txt is left alone.
  const bool has_ports = read_input(path("ports.txt"), titles_limit, titles);
  if (failed) return false;

  // The new files, together: none is in place unless all could be written.
  staged_files out(owner());
  if (!converted_before && !out.stage(path("objects.txt"), objects_text)) return false;
  if (has_ports && !out.stage(path("titles.txt"), titles)) return false;
  if (!grid.empty()) {
    if (!out.stage(path("map.bin"), tile_bytes()) || !out.stage(path("map.hdr"), header_text)) return false;
  }
  // The older files are kept in a sub-folder of their own, so that an import that went wrong can
  // be done again from them: first the lists the new ones replace, put back when the new ones
  // cannot be put in place.
  const std::string kept = kept_folder_name();
  const bool keeping = platform::make_directory(path(kept));
  if (keeping) kept_folder_used = kept;
  if (!keeping)
    g_app.log_message("%s: the folder %.200s could not be made; the older files are deleted", owner().c_str(),
                      path(kept).c_str());
  // Records just the files that were really moved, so that a failed commit puts back exactly
  // those.
  std::vector<std::string> set_aside;
  // An empty string stands for a list that gets no new version; the test of its first character
  // skips it.
  for (const char* replaced : {converted_before ? "" : "objects.txt", has_ports ? "titles.txt" : ""}) {
    const std::string older = path(kept + "\\" + replaced);
    if (keeping && *replaced && platform::path_exists(path(replaced)) && !platform::is_directory(path(replaced)) &&
        platform::move_file_no_replace(path(replaced), older))
      set_aside.push_back(replaced);
  }
  if (!out.commit()) {
    for (const std::string& f : set_aside) platform::move_file_no_replace(path(kept + "\\" + f), path(f));
    platform::remove_empty_directory(path(kept));
    return false;
  }

  // With a full index the scenery gets no entry in this run, but its files are still converted and
  // the import succeeds.
  if (!grid.empty() && world_.scenery_count < scene_proxie::scenery_capacity) {
    const scenery_import_settings& s = settings;
    const int i = world_.scenery_count++;
    // Zeroing the slot and copying at most its size less one leaves the name terminated.
    std::memset(world_.scenery_names[i], 0, sizeof world_.scenery_names[i]);
    std::memcpy(world_.scenery_names[i], s.import_name.data(),
                std::min(s.import_name.size(), sizeof world_.scenery_names[i] - 1));
    world_.scenery_left[i] = s.west;
    // The edges are worked out again from the settings and must match the formulas for south and
    // east in import_scenery_elevations, or the index would disagree with map.hdr.
    world_.scenery_lower[i] = -s.north_neg - 1024.0f * s.deg_north;
    world_.scenery_right[i] = s.west + 1024.0f * s.deg_east;
    world_.scenery_upper[i] = -s.north_neg;
  }

  // Only now is anything else old moved. A model or picture whose name is taken in the folder
  // stays in its sub-folder (logged).
  g_file_util.move_folder(path("models"), folder_);
  g_file_util.move_folder(path("graphics"), folder_);
  for (const auto& e : platform::list_matches(path("group*.*"))) {
    if (e.directory) continue;
    // Group3.TXT becomes fixed_group3.txt.
    const std::string to = "fixed_" + lower(e.name);
    if (!platform::move_file_no_replace(path(e.name), path(to)))
      g_app.log_message("%s: %.120s keeps its name: %.120s exists", owner().c_str(), e.name.c_str(), to.c_str());
  }
  // An empty name tells keep_scenery_file to delete instead of move.
  const std::string into = keeping ? kept : "";
  for (const auto& e : platform::list_matches(path("*.txt"))) {
    // Names are compared in lower case and by substring, so the new lists stay whatever their
    // case, and so does a file such as my_objects.txt.
    const std::string name = lower(e.name);
    if (!e.directory && name.find("titles.txt") == std::string::npos &&
        name.find("objects.txt") == std::string::npos)
      keep_scenery_file(e.name, into);
  }
  // Names the *.txt pattern does not cover; absent ones are skipped. The two configuration files
  // come last, so an interruption before them leaves the folder with the configuration another
  // attempt needs.
  for (const char* f : {"txt.bmp", "obj.bmp", "map.bmp", "nav.bmp", "simple.bmp", "depth.bmp", "texture.bmp",
                        "topo.bmp", "scenery.ini", "scenery.cfg"})
    keep_scenery_file(f, into);
  platform::forget_listings();
  return true;
}

// An absent file or a directory is passed over. With an empty `kept` the move is skipped and the
// file is deleted, which also happens when the move fails, for instance because the name is taken
// there.
void scenery_import::keep_scenery_file(std::string_view file, const std::string& kept) const {
  const std::string p = path(file);
  if (!platform::path_exists(p) || platform::is_directory(p)) return;
  // A file that cannot be kept goes, as the older layout's files always went: left in place it
  // would have the folder offered for import again.
  if (!kept.empty() && platform::move_file_no_replace(p, path(kept + "\\" + std::string(file)))) return;
  if (!platform::remove_file(p))
    g_app.log_message("%s: %.200s could not be deleted (%s)", owner().c_str(), p.c_str(), std::strerror(errno));
}

// ---------------------------------------------------------------- asking and sequencing

bool import_scenery(scene_proxie& world, std::string_view name, bool convert) {
  scenery_import job(world, name);
  // Refers into job, which lives until the function returns. This is the name cut to 39
  // characters.
  const std::string& folder = job.settings.import_name;
  const std::string text = "Ok to import the [" + folder + "] scenery";
  const bool ok = platform::ask_ok_cancel("Scenery Import Required", text, platform::question_icon::information,
                                          g_app.main_window);
  // Tells a question that could not be shown from one the user cancelled; the two are logged
  // differently.
  const std::string not_shown = platform::question_error();
  if (not_shown.empty())
    g_app.log_message("%s: %s", text.c_str(), ok ? "OK" : "Cancel");
  else
    g_app.log_message("%s: the question could not be shown (%s); not imported", text.c_str(), not_shown.c_str());
  if (!ok) return false;
  world.play_scene_sound(7, 0);
  // Must run before the file step, which takes the grid, header text, row count and edges from the
  // same job.
  if (!job.import_scenery_elevations(convert)) return false;
  world.play_scene_sound(7, 0);
  if (!job.import_scenery_files()) return false;
  world.play_scene_sound(8, 0);
  g_app.log_message("Scenery [%s] imported", folder.c_str());
  // Reached only after a successful import; when a step fails, the damage found so far stays in
  // the log.
  if (!job.damage.empty()) {
    // What went wrong is the user's to know, with the way to do it again.
    std::string told = "The [" + folder + "] scenery was imported, but some of its files were damaged:\n";
    for (const std::string& d : job.damage) told += "- " + d + "\n";
    // Empty when the sub-folder could not be made, in which case the older files were deleted and
    // there is nothing to move back.
    if (job.kept_folder_used.empty())
      told += "Its older files could not be kept.";
    else
      told += "Its older files are kept in " +
              platform::shown_path("scenery\\" + folder + "\\" + job.kept_folder_used) +
              ": move them back into the scenery's folder to import it again.";
    platform::show_notice("Scenery Import Damaged", told, platform::question_icon::warning, g_app.main_window);
  }
  return true;
}
