// Files and folders named the way the program names them.
//
// Program paths use the backslash (forward slashes are accepted too) and are relative to the
// working folder; the content was made on a file system that ignores case. So every component of
// a path is looked up without regard to case, and * and ? wildcards match the same way (the first
// match in sorted order wins). Folder listings are cached; the cache entry of a folder is dropped
// whenever this layer writes into it and whenever the folder's modification time changes.
#pragma once
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct dir_entry {
  std::string name;
  bool directory = false;  // a folder, or a link to one
  bool link = false;       // a symbolic link
};

// Case-insensitive match of a name against a pattern with * and ?. A trailing ".*" also matches
// a name without a dot, so "*.*" matches every name.
bool wildcard_match(std::string_view pattern, std::string_view name);

// The native path of an existing file or folder, or nothing when no entry matches.
std::optional<std::string> find_path(std::string_view program_path);

// The native path at which to create or replace a file or folder: components that exist are
// matched as above, missing ones are kept as written.
std::string path_for_writing(std::string_view program_path);

// Entries of the pattern's folder whose names match its last component, sorted by name ignoring
// case; "." and ".." are never listed. Empty when the folder does not exist.
std::vector<dir_entry> list_matches(std::string_view pattern);

bool path_exists(std::string_view program_path);  // patterns accepted
bool is_directory(std::string_view program_path);

// fopen over program paths. Modes that write create the file beside its existing siblings.
std::FILE* open_file(std::string_view program_path, const char* mode);
bool read_whole_file(std::string_view program_path, std::string& out);
// Written whole or not at all (temporary file + rename).
bool write_whole_file(std::string_view program_path, const std::string& data);

bool make_directory(std::string_view program_path);  // true when it exists afterwards
bool remove_file(std::string_view program_path);
bool remove_empty_directory(std::string_view program_path);
// Moves a file; fails rather than replace an existing target.
bool move_file_no_replace(std::string_view from, std::string_view to);

// Drops every cached listing (after the tree was changed outside this layer).
void forget_listings();
// Drops the cached listing of one native folder.
void forget_listing(const std::string& native_folder);

// A program path as the user finds it on this system, for the texts the user reads: its folders
// separated by "/" ("situations/# Last Position.txt").
std::string shown_path(std::string_view program_path);

// The system's folder for temporary files (TMPDIR or /tmp), without a trailing slash.
std::string temporary_folder();
// Creates a new private file (mode 0600) with a unique name in the temporary folder holding the
// data; its native path, or empty on failure.
std::string write_private_temporary(std::string_view prefix, std::string_view suffix, const std::string& data);

}  // namespace platform
