// The file side of the scenery object designer: the names the user types or chooses for object
// files, the reference lines that add a placement file to "objects.txt", and the removal of the
// last of them. The Scenery Files window (g_gui.procs.scenery_files) works through these.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class gui_window;

namespace scenery_files {

// Longest scenery folder name kept.
constexpr std::size_t scenery_name_limit = 39;
// Longest object file name kept (a reference line must stay readable: 255 characters a line).
constexpr std::size_t object_file_name_limit = 119;
// Largest objects.txt that "Remove last file" rewrites; a larger one is left alone.
constexpr std::size_t objects_file_limit = std::size_t{64} << 20;

// One path component the program may create: not empty, not "." or "..", without a separator,
// drive, control character or space, at most `limit` characters.
bool name_usable(std::string_view name, std::size_t limit);

// The file a Save Absolute/Relative answer names: the prefix ("abs_", "rel_") unless the text
// holds it, ".txt" unless it holds it ("harbour" gives "abs_harbour.txt").
std::string placement_file_name(std::string_view chosen, std::string_view prefix);

// Where a file the system chooser returned lies against the scenery's native folder (both
// compared lower-cased): inside it as one plain name (`name` set, lower-cased), with a space in
// what follows the folder, or elsewhere (outside, or in a folder below it).
enum class chosen_place { inside, space, outside };
chosen_place chosen_in_folder(const std::string& path, const std::string& folder, std::string& name);

// The last non-empty line of objects.txt: its number (from 1) and its name (cut at its first
// space and its first TAB).
struct last_entry {
  int line_number = 0;
  std::string name;
};
std::optional<last_entry> find_last_entry(const std::string& text);
// The text without line `line_number` and every line after it (each kept line ends in "\n").
std::string without_lines_from(const std::string& text, int line_number);

// "Remove last file" on the file itself: the whole file read (up to the limit), its last entry
// found; then, confirmed, rewritten whole from that same read. A file not read whole, or that
// changed since, is left alone (logged). Names the scenery folder.
std::optional<last_entry> read_last_entry(const std::string& scenery);
bool remove_last_entry(const std::string& scenery, const last_entry& entry);

// The reference line of a placement file appended to objects.txt (the file rewritten whole);
// false, logged, when it could not be written.
bool append_reference(const std::string& scenery, const std::string& line);

}  // namespace scenery_files

// The callback of the "Scenery Files" window (g_gui.procs.scenery_files).
void scenery_files_window_proc(gui_window* w, int event);
