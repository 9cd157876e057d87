// The imports of the older folder layouts, run at start-up, and the navaid file written from the
// navigation database.
//
// An older scenery (scenery.cfg or scenery.ini, elevation and depth bitmaps, models and graphics
// folders, an object list in the old object names with its group files, sound and port lists, an
// object bitmap with its definition files) is converted in place, once the user agreed, into an
// elevation tile (map.hdr and map.bin), a flat folder, one objects.txt in the current names and
// titles.txt. Everything is read and worked out first; the new files are then written together
// (each beside its place, then renamed in), and only after that are the old files moved, renamed
// and deleted: an import that fails before leaves the folder as it was, to be offered again.
//
// An older vehicle (plane.cfg, gyro.cfg, heli.cfg, boat.cfg, balloon.cfg or car.cfg) gets a
// vehicle.cfg, parts.cfg and readme.txt in the current keys and its picture as vehicle.jpg,
// vehicle.cfg last, so that a vehicle whose import failed is offered again.
//
// The arithmetic of the conversions is single precision, as the older program did it, so that a
// converted scenery lies exactly where it used to.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class scene;
class scene_proxie;

// What the configuration step reads and works out; every later step of one import uses it.
struct scenery_import_settings {
  std::string import_name;   // the folder under "scenery"
  bool ini_form = false;     // read from scenery.ini (elevations in dtm.bmp), else scenery.cfg (map.bmp)
  std::int32_t divisor = 1;  // N: 1 for the cfg form
  float sample_spacing = 0;  // metres between source samples (the ini form's value over N)
  float height_step = 0;     // metres per grey level of the elevation and depth bitmaps
  float west = 0;            // degrees
  float north_neg = 0;       // the north edge's latitude, sign reversed, as the files store it
  float deg_north = 0;       // degrees of latitude per source cell
  float deg_east = 0;        // degrees of longitude per source cell
};

// One import of one older scenery folder.
class scenery_import {
 public:
  static constexpr int source_side = 1024;  // the source grid is always 1024 x 1024
  static constexpr int columns = 4096;      // the tile's columns
  static constexpr int max_group_depth = 12;
  static constexpr int name_length = 39;
  static constexpr int definition_capacity = 200;
  static constexpr int entry_capacity = 10000;
  static constexpr std::size_t max_line = 255;
  // Group files opened and object lines written by one import: files that name each other, or a
  // bitmap full of large definitions, would otherwise multiply beyond any end.
  static constexpr int max_group_opens = 4096;
  static constexpr long max_object_lines = 1048576;
  static constexpr const char* marker = "// Imported Scenery - objects are placed above water";

  scenery_import(scene_proxie& world, std::string_view name);

  // Reads the configuration and works out the geographic settings; with `convert` also the
  // elevation tile (header text and grid, held until the files are written). False (logged)
  // when the configuration is missing or describes no place on the globe.
  bool import_scenery_elevations(bool convert);
  // Composes the new object list and titles, writes them (and the tile) together, indexes a
  // converted scenery, then moves, renames and deletes the old files. False (logged) with the
  // folder unchanged when an input can't be read whole or a file can't be written.
  bool import_scenery_files();

  // The parts, each adding to objects_text. The object list ("objects.txt" with its groups)
  // under the three header lines; false when it can't be opened.
  bool import_object_file();
  // Rewrites an old object's name and values into the current form, in place.
  void map_imported_object(std::string& name, float (&v)[7]) const;
  // name + "." + the first extension under which that file exists in the folder (or will, once
  // its models and graphics are moved in); else the first extension, and false.
  bool resolve_scenery_file(std::string& name, std::initializer_list<const char*> extensions) const;
  // The sound objects of a sound list (program path); false when it can't be opened.
  bool import_sound_objects(const std::string& sound_list);
  // The objects of an object bitmap (program path) and the definition files; false when the
  // bitmap can't be read.
  bool place_bitmap_objects(const std::string& bitmap);
  // Moves a file of the folder into the sub-folder `kept` (a read-only one too); a failure is
  // logged and the file stays.
  void keep_scenery_file(std::string_view file, const std::string& kept) const;

  // The name of the sub-folder the older files are kept in once converted: "older", or the first
  // of "older_2", "older_3", ... that the folder does not hold yet (an import done again).
  static constexpr const char* kept_folder = "older";
  std::string kept_folder_name() const;
  std::string kept_folder_used;  // the one this import's file step made

  scenery_import_settings settings;
  // What an input held that the import could not take (a bitmap cut short, lines of a list that
  // are no object lines): logged as found, and told to the user at the end.
  std::vector<std::string> damage;
  void note_damage(const std::string& text);
  std::string objects_text;  // the new objects.txt as composed so far
  std::string header_text;   // map.hdr, once the elevations are converted
  std::vector<std::int16_t> grid;  // map.bin's cells, rows x columns
  // map.bin as written: the grid's 16-bit values, little-endian, row 0 first.
  std::string tile_bytes() const;
  int rows = 0;
  bool failed = false;  // an input could not be read whole: nothing may be written

 private:
  struct group_transform {
    float dx = 0, dy = 0, dz = 0, al = 0, sx = 1, sy = 1, sz = 1;
  };
  bool convert_object_list(const std::string& path, const group_transform* group, int depth);
  // The whole of an input up to `limit` bytes; false when it can't be read. A longer input that
  // the import would replace or delete fails the import (`failed`); one that stays is left out.
  enum class input { replaced, kept };
  bool read_input(const std::string& path, std::size_t limit, std::string& out, input kind = input::replaced);
  bool object_line_left();
  void write_object(const std::string& name, const float (&v)[7]);
  bool exists_in_folder(const std::string& file) const;
  std::string path(std::string_view file) const;  // "scenery\<name>\<file>"
  std::string owner() const;  // "Scenery import [name]", for log lines

  scene_proxie& world_;
  std::string folder_;  // "scenery\<name>"
  std::vector<std::string> open_groups_;
  int group_opens_ = 0;
  long object_lines_ = 0;
  bool said_depth_ = false, said_budget_ = false;
};

// The pixel rows of an 8-bit bitmap (a program path) into the buffer, width bytes a row one
// after the other in stored order (the bottom row first), as many as the buffer holds; each row
// is read one byte past its first pixel. A bitmap stored top-down gives no rows. False when the
// file can't be opened or is no bitmap. What made rows stay empty (a header that is no bitmap's,
// a file cut short, rows stored top-down) is logged and, with `damage`, said there.
bool read_bmp_rows(const std::string& path, std::span<std::uint8_t> buffer, std::string* damage = nullptr);

// Asks the user, then converts the older scenery folder; true when it was converted. Without
// `convert` the folder already has its elevation tile and only the older files are converted.
bool import_scenery(scene_proxie& world, std::string_view name, bool convert);

// Converts the older vehicle folder and indexes it; true when it was added to the index.
bool import_vehicle(scene_proxie& world, std::string_view name);
// -1 for a negative value, else 1.
float sign_of(float value);

// Writes "scenery\<loaded scenery>\navaids.txt" with the stations of "tools\earth_nav.dat" that
// lie strictly inside the bounds (degrees); false (logged) when the database is missing or the
// file can't be written.
bool write_navaids_file(scene_proxie& world, float west, float east, float north, float south);

// Fills the world's and the scene's import hooks with the imports above.
void link_imports(scene& s, scene_proxie& world);
