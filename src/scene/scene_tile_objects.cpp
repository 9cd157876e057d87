// The generated object file of a scenery ("tile_objects.txt"): objects spread over every tile by
// the ground texture under them, or converted from a list of objects at geographic positions.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/text_stream.h"
#include "environment/text_words.h"
#include "platform/files.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/mesh.h"
#include "world/scene_proxie.h"
#include "world/value_range.h"

namespace {

// Builds the text of a scenery's generated object file: an index of object types, then a list of
// positions that name a type by its place in the index. One path reads an object file for each
// ground texture and repeats its objects over the matching tiles; the other reads a list of
// positions, merges equal types into the scene's model tables and writes those out. Both use the
// same append helpers, so their output has one format. The order of the types must not change
// between the two sections.
constexpr const char* failure_text =
    "// Failed to save tile_objects.txt because too many tile objects were found.\r\n"
    "// Reduce the number of objects in each tile_name.txt file.\r\n"
    "// Then delete tile_objects.txt and run the program again.\r\n";
constexpr const char* index_header = "\r\n[object_index]\r\n\r\n";
constexpr const char* list_header = "\r\n[object_list]\r\n\r\n";
constexpr std::size_t name_limit = 39;        // per-texture object names
constexpr std::size_t type_name_limit = 119;  // names of the scene's type table
constexpr std::size_t line_limit = 255;       // lines of the converted list

// One object of a per-texture file, as the generation places it in every matching tile.
struct tile_type {
  std::string name;
  float p[5];
  int texture;
  float xc, zc;  // cells inside the tile
  // Cells from a tile's first cell to the one under the object, counted row by row over the whole
  // map, so adding a tile's origin gives the cell to test.
  std::int64_t offset;
  bool inside;  // the position lies within its tile
};

void append_type(std::string& out, const std::string& name, const float* p) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "\t%f\t%f\t%f\t%f\t%f\r\n", p[0], p[1], p[2], p[3], p[4]);
  out += name;
  out += buf;
}

void append_instance(std::string& out, float x, float z, int type) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%f\t%f\t%d\r\n", x, z, type);
  out += buf;
}

// Sizes of some object kinds are given for a tile of another size: scale them with the tile. The
// first rule whose keyword the name holds decides which numbers scale (none for some kinds).
struct rescale_rule {
  // Unused entries are null, which the lookup in rescale treats as no match.
  const char* keywords[3];
  int scaled[3];
  int count;
};
// Order matters, because only the first matching rule acts: a name holding both "decal" and
// "runway" meets "decal" first and keeps its numbers, although "runway" alone would scale p[2],
// p[3] and p[4].
constexpr rescale_rule rescale_rules[] = {
    {{"[Path"}, {2, 3}, 2},
    {{"[LightArray]"}, {1, 0}, 2},
    {{"[Decal", "[Beam]", "[Blink]"}, {}, 0},
    {{"array"}, {1, 4}, 2},
    {{"decal"}, {}, 0},
    {{"patch", "runway", "group"}, {2, 3, 4}, 3},
    {{"road", "track"}, {2, 3}, 2},
};

// A factor of 0 means no scaling. With f = 2, "road_a" with p[2] = 10 and p[3] = 50 ends with 20
// and 100.
void rescale(tile_type& t, float f) {
  auto has = [&](const char* word) { return word && t.name.find(word) != std::string::npos; };
  if (f == 0 || has("[Fire]") || has("[Smoke]") || has("[Light]") || has("[Thermal]")) return;
  for (const rescale_rule& r : rescale_rules) {
    if (!has(r.keywords[0]) && !has(r.keywords[1]) && !has(r.keywords[2])) continue;
    for (int i = 0; i < r.count; ++i) t.p[r.scaled[i]] *= f;
    return;
  }
}

// The text of a ".txt" resource found by resolve_resource, restored when only its scrambled
// form (".txtx") exists.
bool read_resource(const std::string& path, std::string& text) {
  const auto native = g_file_util.resolve(path);
  if (!native || !read_file_bounded(*native, file_limits::tile_types, text)) return false;
  if (!path.empty() && (path.back() == 'x' || path.back() == 'X')) {
    auto plain = file_util::unscramble(text);
    if (!plain) {
      g_app.log_message("Tile objects: %s is damaged and is skipped", path.c_str());
      return false;
    }
    text = std::move(*plain);
  }
  return true;
}

}  // namespace

// Collects the types of all textures before walking the tiles, so the index is complete first.
// When a limit is met, failure_text replaces the whole result.
std::string scene::tile_objects_text() {
  const int T = terrain.tile_cells;
  const float c = terrain.cell_size;
  const int R = terrain.rows, C = terrain.cols;
  std::vector<tile_type> types;
  float factor = 0;

  const int textures = std::clamp(terrain.num_textures, 0, ::terrain::max_textures);
  auto too_many = [&] { return types.size() >= static_cast<std::size_t>(tile_type_limit); };
  for (int k = 0; k < textures && !too_many(); ++k) {
    const char* tex = terrain.texture_names[k];
    std::string base(tex, strnlen(tex, ::terrain::name_size));
    base = base.substr(0, base.find('.'));
    if (base.empty()) continue;
    std::string path, name = base + ".txt";
    std::string text;
    if (!g_file_util.resolve_resource(path, name) || !read_resource(path, text)) continue;

    text_stream in(text);
    while (!in.at_end() && !too_many()) {
      const std::string line = in.rest_of_line();
      // Object names start at 'A' (65) or above, which includes '['. Lines starting with a digit,
      // blank or slash are searched only for the tile size.
      if (line.empty() || static_cast<unsigned char>(line[0]) < 65) {
        const std::size_t m = line.find("tile size =");
        // The marker is 11 characters long and one more is skipped after it; the check keeps start
        // within the line, at worst on its terminator. For "// tile size = 800" m is 3 and parsing
        // starts at 15, on the 8.
        if (m != std::string::npos && m + 12 <= line.size()) {
          const char* start = line.c_str() + m + 12;
          char* stop = nullptr;
          const float size = std::strtof(start, &stop);
          if (stop != start && std::isfinite(size) && size > 100) {
            // With 8 cells of 100 to a tile and a size of 400 the factor is 8 * 100 / 400 = 2. It
            // stays in force for the lines that follow until another size is read.
            factor = static_cast<float>(T) * c / size;
            if (std::fabs(factor - 1) < 0.01f) factor = 0;
          }
        }
        continue;
      }
      text_words words(line);
      tile_type t{};
      const std::string_view word = words.word();
      float x = 0, z = 0;
      bool ok = words.number(x) && words.number(z);
      for (float& v : t.p) ok = ok && words.number(v);
      if (!ok) {
        g_app.log_message("Tile objects: %s: the line \"%.80s\" cannot be read; the rest of the file is skipped",
                          path.c_str(), line.c_str());
        break;
      }
      if (word.size() > name_limit) {
        g_app.log_message("Tile objects: %s: the name \"%.*s\" is longer than %zu characters and is skipped",
                          path.c_str(), static_cast<int>(std::min<std::size_t>(word.size(), 80)), word.data(),
                          name_limit);
        continue;
      }
      t.name = std::string(word);
      t.texture = k;
      t.xc = x * static_cast<float>(T);
      t.zc = z * static_cast<float>(T);
      // Outside its tile the object would test the ground of another tile, or beyond the map.
      t.inside = x >= 0 && x <= 1 && z >= 0 && z <= 1;
      // With T = 8, C = 100, x = 0.5 and z = 0.25 the offset is 2 * 100 + 4 = 204. A type outside
      // its tile keeps its place in the index but gets no instances.
      t.offset = t.inside ? static_cast<std::int64_t>(t.zc) * C + static_cast<std::int64_t>(t.xc) : 0;
      rescale(t, factor);
      types.push_back(std::move(t));
    }
  }
  if (too_many()) {
    g_app.log_message("Tile objects: %d or more object types were found", tile_type_limit);
    return failure_text;
  }

  std::string out = index_header;
  for (const tile_type& t : types) append_type(out, t.name, t.p);
  out += list_header;
  const std::uint8_t* map = terrain.texture_map.get();
  // A step of zero or less would keep the tile loops from ending; in these cases the result is an
  // index with an empty list.
  if (!map || T <= 0 || R <= 0 || C <= 0) return out;
  const std::int64_t cells = static_cast<std::int64_t>(R) * C;
  std::int64_t written = 0;
  // The strict bounds leave out the last strip of tiles, so an object at x or z = 1, on the first
  // cell of the next tile, still lies on the map. With R = 64 and T = 8 the last r is 48.
  for (int r = 0; r < R - T; r += T) {
    for (int s = 0; s < C - T; s += T) {
      const std::int64_t origin = static_cast<std::int64_t>(r) * C + s;
      for (std::size_t p = 0; p < types.size(); ++p) {
        const tile_type& t = types[p];
        const std::int64_t cell = t.offset + origin;
        // One cell decides: the object appears when the texture right under it is its own,
        // whatever the rest of the tile holds.
        if (!t.inside || cell < 0 || cell >= cells || map[cell] != t.texture) continue;
        append_instance(out, (static_cast<float>(s) + t.xc) * c, (static_cast<float>(r) + t.zc) * c,
                        static_cast<int>(p));
        if (++written > tile_instance_limit) {
          g_app.log_message("Tile objects: more than %d object instances were found", tile_instance_limit);
          return failure_text;
        }
      }
    }
  }
  return out;
}

bool scene::generate_tile_objects(const std::string& file_name) {
  const std::string name = "scenery\\" + g_scene_proxie.scenery_name + "\\" + file_name;
  const auto native = g_file_util.resolve_for_writing(name);
  // The text is built only if the name resolves. The failure text is written like a normal result
  // and also returns true.
  if (native && platform::write_whole_file(*native, tile_objects_text())) return true;
  g_app.log_message("Tile objects: could not write %s", name.c_str());
  return false;
}

// Fills the scene's model and instance tables from the source, writes them out, then sets the
// counts back to zero. What the tables held before the call is gone.
bool scene::convert_generated_objects(const std::string& source_name, const std::string& target_name) {
  // The entries are about to name other models: the meshes cached in them go first.
  delete_models();
  instance_count = 0;
  file_instance_count = 0;

  const std::string folder = "scenery\\" + g_scene_proxie.scenery_name + "\\";
  const auto source = g_file_util.resolve(folder + source_name);
  std::string text;
  // An unreadable source ends here with the old models already deleted and the instance counts at
  // zero.
  if (!source || !read_file_bounded(*source, file_limits::generated_objects, text)) return false;

  // Types by name, so that merging stays linear in the number of lines.
  std::unordered_map<std::string, std::vector<int>> by_name;
  text_stream in(text);
  range_tally held(source->c_str());
  int line_number = 0;
  // Each line adds at most one type and one instance, so this test keeps both indexes inside their
  // tables; lines left when a table is full are not read.
  while (!in.at_end() && model_count < model_capacity && instance_count < instance_capacity) {
    const std::string line = in.rest_of_line();
    ++line_number;
    if (line.size() > line_limit) {
      g_app.log_message("Tile objects: %s: line %d is longer than %zu characters and is skipped", source_name.c_str(),
                        line_number, line_limit);
      continue;
    }
    if (line.find_first_not_of(" \t") == std::string::npos || line.find("//") != std::string::npos) continue;
    text_words words(line);
    const std::string name(words.word());
    float east = 0, north = 0, p[5];
    bool ok = words.number(east) && words.number(north);
    for (float& v : p) ok = ok && words.number(v);
    if (!ok || name.size() > type_name_limit) {
      g_app.log_message("Tile objects: %s: line %d cannot be read and is skipped", source_name.c_str(), line_number);
      continue;
    }
    held.hold(east, ranges::longitude, 0);
    held.hold(north, ranges::latitude, 0);

    int type = -1;
    std::vector<int>& same = by_name[name];
    for (int j : same) {
      const auto& q = model_params[static_cast<std::size_t>(j)];
      // p[0] and p[1] take no part. Under one name, p[2] = 10 and 10.0005 share a type when p[3]
      // and p[4] agree too, while 10.002 starts a new one.
      if (std::fabs(q[2] - p[2]) < 0.001f && std::fabs(q[3] - p[3]) < 0.001f && std::fabs(q[4] - p[4]) < 0.001f) {
        type = j;
        break;
      }
    }
    if (type < 0) {
      type = model_count++;
      model_names[static_cast<std::size_t>(type)] = name;
      auto& q = model_params[static_cast<std::size_t>(type)];
      for (int i = 0; i < 5; ++i) q[static_cast<std::size_t>(i)] = p[i];
      q[5] = 0;
      same.push_back(type);
    }
    const std::size_t n = static_cast<std::size_t>(instance_count++);
    instance_types[n] = type;
    instance_record& rec = instances[n];
    rec = instance_record{};
    if (geo_to_grid) {
      geo_to_grid(east, north, rec.east, rec.north);
    } else {
      rec.east = east;
      rec.north = north;
    }
    // The record's layout: longitude and latitude, then p0..p4.
    rec.values[0] = east;
    rec.values[1] = north;
    std::memcpy(rec.values + 2, p, sizeof p);
  }

  std::string out = index_header;
  for (int i = 0; i < model_count; ++i)
    append_type(out, model_names[static_cast<std::size_t>(i)], model_params[static_cast<std::size_t>(i)].data());
  out += list_header;
  for (int i = 0; i < instance_count; ++i) {
    const std::size_t n = static_cast<std::size_t>(i);
    append_instance(out, instances[n].east, instances[n].north, instance_types[n]);
  }
  // The loader reads the target afterwards into the same tables.
  model_count = 0;
  instance_count = 0;
  file_instance_count = 0;

  const std::string target = folder + target_name;
  const auto native = g_file_util.resolve_for_writing(target);
  if (!native || !platform::write_whole_file(*native, out)) {
    g_app.log_message("Tile objects: could not write %s", target.c_str());
    return false;
  }
  return true;
}
