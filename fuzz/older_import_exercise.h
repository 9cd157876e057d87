// What the import fuzz targets run on one input, shared with the corpus test, in a private working
// folder with the program's globals on their null back ends and every question answered OK:
//  - older_scenery: the input as an older scenery's configuration (read alone), as an elevation
//    bitmap (read into the 1024 x 1024 buffer), and as every list of a folder with a tile and a
//    fixed configuration (the object list, a group, the sound and port lists, a definition file,
//    the object bitmap), which is then imported; the folder must end converted whole;
//  - older_vehicle: the input as an older boat's and plane's file (and the plane's picture); the
//    vehicle.cfg written must begin with its header line;
//  - earth_nav: the input as the navigation database; the file written must begin with its header
//    and every station read back from it must lie inside the bounds.
// A broken rule aborts.
#pragma once
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "design/import_scenery.h"
#include "platform/files.h"
#include "platform/window.h"
#include "world/scene_proxie.h"

namespace older_import_fuzz {

inline void check(bool holds) {
  if (!holds) std::abort();
}

// A folder of its own as the working folder (the fuzz targets; the test has its own tree).
inline void initialize() {
  g_app.log_file_name.clear();
  char folder[] = "/tmp/quelmar_import_fuzz_XXXXXX";
  if (!::mkdtemp(folder) || ::chdir(folder) != 0) std::abort();
}

inline std::string text_of(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

inline void write(const std::string& path, const std::string& text) {
  check(platform::write_whole_file(path, text));
}

inline void remove_tree(const std::string& folder) {
  for (const auto& e : platform::list_matches(folder + "\\*")) {
    const std::string p = folder + "\\" + e.name;
    if (e.directory)
      remove_tree(p);
    else
      platform::remove_file(p);
  }
  platform::remove_empty_directory(folder);
}

inline void exercise_older_scenery(const std::uint8_t* data, std::size_t size) {
  const std::string text = text_of(data, size);
  platform::answer_questions(platform::question_answer::ok);
  check(platform::make_directory("scenery"));
  // The configuration alone.
  remove_tree("scenery\\cfg");
  check(platform::make_directory("scenery\\cfg"));
  write("scenery\\cfg\\scenery.cfg", text);
  {
    scenery_import job(g_scene_proxie, "cfg");
    if (job.import_scenery_elevations(false)) {
      const scenery_import_settings& s = job.settings;
      check(std::isfinite(s.deg_east) && s.deg_east > 0 && std::isfinite(s.deg_north) && s.deg_north > 0);
      check(job.rows >= 1 && job.rows <= scenery_import::columns);
    }
  }
  // The elevation bitmap.
  write("scenery\\cfg\\map.bmp", text);
  std::vector<std::uint8_t> bytes(1024 * 1024);
  read_bmp_rows("scenery\\cfg\\map.bmp", bytes);
  // The lists of a folder that has its tile: the file step alone.
  remove_tree("scenery\\obj");
  check(platform::make_directory("scenery\\obj"));
  write("scenery\\obj\\scenery.ini", "400 spacing 4 divisor 2 step 0 unused -41 west -36 north\r\n");
  write("scenery\\obj\\map.hdr", "data_format = int16\r\n");
  write("scenery\\obj\\map.bin", "");
  for (const char* name : {"objects.txt", "g.txt", "radio.txt", "ports.txt", "p001.def", "obj.bmp"})
    write(std::string("scenery\\obj\\") + name, text);
  const bool converted = import_scenery(g_scene_proxie, "obj", false);
  platform::forget_listings();
  check(converted == !platform::path_exists("scenery\\obj\\scenery.ini"));
  if (converted) {
    check(platform::path_exists("scenery\\obj\\objects.txt") && !platform::path_exists("scenery\\obj\\radio.txt"));
    std::string titles;
    check(platform::read_whole_file("scenery\\obj\\titles.txt", titles) && titles == text);
  }
}

inline void exercise_older_vehicle(const std::uint8_t* data, std::size_t size) {
  const std::string text = text_of(data, size);
  check(platform::make_directory("vehicles"));
  for (const char* kind : {"boat", "plane"}) {
    const std::string folder = std::string("vehicles\\older_") + kind;
    remove_tree(folder);
    check(platform::make_directory(folder));
    write(folder + "\\" + kind + ".cfg", text);
    if (std::string(kind) == "plane") write(folder + "\\glider.jpg", text);
    const int before = g_scene_proxie.vehicle_index_count;
    const bool indexed = import_vehicle(g_scene_proxie, std::string("older_") + kind);
    std::string cfg;
    check(platform::read_whole_file(folder + "\\vehicle.cfg", cfg));
    check(cfg.rfind(std::string("Automatically saved configuration file for older_") + kind + "\r\n", 0) == 0);
    check(indexed == (g_scene_proxie.vehicle_index_count == before + 1));
    g_scene_proxie.vehicle_index_count = before;
  }
}

inline void exercise_earth_nav(const std::uint8_t* data, std::size_t size) {
  check(platform::make_directory("tools") && platform::make_directory("scenery") &&
        platform::make_directory("scenery\\nav"));
  write("tools\\earth_nav.dat", text_of(data, size));
  platform::remove_file("scenery\\nav\\navaids.txt");
  const std::string saved = g_scene_proxie.scenery_name;
  g_scene_proxie.scenery_name = "nav";
  check(write_navaids_file(g_scene_proxie, -123, -122, 48, 47));
  std::string out;
  check(platform::read_whole_file("scenery\\nav\\navaids.txt", out));
  check(out.rfind("// Rovance - NavAids File \r\n// \r\n", 0) == 0);
  check(g_scene_proxie.load_navaids());
  for (int i = 0; i < g_scene_proxie.navaid_count; ++i) {
    const navaid& n = g_scene_proxie.navaids[i];
    check(n.kind >= 1 && n.kind <= 3);
    // Six decimals may round a station just inside onto a bound.
    check(n.east >= -123 && n.east <= -122 && n.north >= 47 && n.north <= 48);
  }
  g_scene_proxie.navaid_count = 0;
  g_scene_proxie.scenery_name = saved;
}

inline void reset() {
  // The log would fill with the refusals of bad inputs.
  g_app.log_text.clear();
}

}  // namespace older_import_fuzz
